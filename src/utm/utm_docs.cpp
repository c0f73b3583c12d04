#include "utm/utm_docs.h"

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/nodes.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

// One line per family, in processing order. The queries and cheques load
// nothing; they stand beside the waybills so that the lists keep their order.
#define UTM_DOC_FAMILIES(X) \
  X(WayBillDocs)            \
  X(QueryDocs)              \
  X(ChequeDocs)             \
  X(FormRegDocs)            \
  X(ActDocs)                \
  X(TicketDocs)             \
  X(TransferDocs)           \
  X(ChargeOnDocs)           \
  X(WriteOffDocs)           \
  X(MarkingDocs)            \
  X(ReplyDocs)

#define UTM_DECLARE_FAMILY(f) const TUtmDocFamily& f();
UTM_DOC_FAMILIES(UTM_DECLARE_FAMILY)
#undef UTM_DECLARE_FAMILY

const std::vector<const TUtmDocFamily*>& UtmDocFamilies() {
#define UTM_LIST_FAMILY(f) &f(),
  static const std::vector<const TUtmDocFamily*> families = {UTM_DOC_FAMILIES(UTM_LIST_FAMILY)};
#undef UTM_LIST_FAMILY
  return families;
}

void RegisterUtmDocNodes() {
  for (const TUtmDocFamily* f : UtmDocFamilies())
    if (f->RegisterNodes) f->RegisterNodes();
}

void RegisterUtmDocLists() {
  for (const TUtmDocFamily* f : UtmDocFamilies())
    if (f->RegisterLists) f->RegisterLists();
}

bool RecordUtmDoc(const QString& failure, const std::function<void()>& write) {
  try {
    TUnitOfWork work;
    write();
    work.Commit();
    return true;
  } catch (const std::exception& e) {
    AddMessage(failure + ExceptionMessage(e));
    SendErrorReport(e, QString());
    return false;
  }
}

QList<QStringList> UtmListVariants(const QString& head, const QString& table) {
  return {{QStringLiteral("--main--"), head, QStringLiteral(":org"), QStringLiteral("AND %1.podr IS").arg(table),
           QStringLiteral(":podr"), QStringLiteral("ORDER BY %1.date desc, %1.id desc").arg(table)}};
}

void AddUtmListQuery(Tdm& db, const char* name, const char* dataSource, const QStringList& calcFields,
                     TUtmCalcFields calc) {
  TListQuery& q = db.AddListQuery(QString::fromLatin1(name), QString::fromLatin1(dataSource), QString());
  q.CalcFieldNames = calcFields;
  if (calc) q.OnCalcFields = calc;
}

std::optional<int> NextStatus(TStatusTable table, int state, int event) {
  for (const TStatusTransition& t : table) {
    if (t.Event != event || (t.From != kAnyStatus && t.From != state)) continue;
    if (t.To == kRefusedStatus) return std::nullopt;
    return t.To;
  }
  return std::nullopt;
}
