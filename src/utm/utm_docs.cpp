#include "utm/utm_docs.h"

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/nodes.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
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

namespace {

// How the fields of an organisation are called to the user, and the field of
// the organisation's card that holds each (none for what the card does not
// show).
struct TOrgFieldWords {
  const char* Name;
  const char* Caption;
  const char* CardField;
};
constexpr TOrgFieldWords kOrgFieldWords[] = {
    {"ClientRegId", "FSRAR_ID", "FSRAR_ID"},
    {"FullName", "полное наименование", "Полное наименование"},
    {"address", "адрес", "Адрес"},
    {"Country", "код страны", nullptr},
    {"RegionCode", "код региона", "Регион"},
    {"description", "адрес", "Адрес"},
};

const TOrgFieldWords* WordsOf(const QString& name) {
  for (const TOrgFieldWords& w : kOrgFieldWords)
    if (SameNodeName(name, QLatin1String(w.Name))) return &w;
  return nullptr;
}

// The required fields of node's class that node leaves empty, its required
// children's included.
void EmptyRequired(const TNode& node, QStringList& names) {
  for (const TNodeInfo& info : NodeChildInfos(node.ClassName())) {
    if (!info.Required) continue;
    if (info.NodeClass.IsNone()) {
      if (node.GetValue(info.Name).trimmed().isEmpty()) names << info.Name;
    } else if (const TNode* child = node.FindNode(info.Name)) {
      EmptyRequired(*child, names);
    } else {
      names << info.Name;
    }
  }
}

}  // namespace

QStringList OwnOrgProblems(const QString& docType, const QByteArray& document) {
  const TUtmOwnOrg* own = nullptr;
  for (const TUtmDocFamily* family : UtmDocFamilies())
    for (const TUtmOwnOrg& o : family->OwnOrgs)
      if (docType.compare(QLatin1String(o.DocType), Qt::CaseInsensitive) == 0) own = &o;
  if (!own) return {};
  RegisterUtmDocNodes();
  // What is no such document at all is left to the module to answer.
  const std::unique_ptr<TNode> tree = BuildUtmTree(TNodeClass(own->NodeClass), document);
  if (!tree) return {};
  TNode* block = tree->FindNode(QString::fromUtf8(own->Path));
  if (!block) return {};
  QStringList names;
  if (TNode* org = GetOrgNode(block))
    EmptyRequired(*org, names);
  else
    names << QStringLiteral("ClientRegId") << QStringLiteral("FullName") << QStringLiteral("address");
  if (names.isEmpty()) return {};
  QStringList captions, cardFields;
  for (const QString& name : names) {
    const TOrgFieldWords* w = WordsOf(name);
    const QString caption = w ? QString::fromUtf8(w->Caption) : name;
    if (!captions.contains(caption)) captions << caption;
    if (w && w->CardField) {
      const QString field = QStringLiteral("«%1»").arg(QString::fromUtf8(w->CardField));
      if (!cardFields.contains(field)) cardFields << field;
    }
  }
  const QString party = QString::fromUtf8(own->Party);
  QStringList lines{QStringLiteral("Документ не отправлен: у %1 (вашей организации) не заполнено: %2. "
                                   "ЕГАИС не примет документ без этого.")
                        .arg(party, captions.join(QStringLiteral(", ")))};
  lines << QStringLiteral("Откройте документ, нажмите кнопку «…» у поля «%1» и заполните %2.")
               .arg(QString::fromUtf8(own->Field),
                    cardFields.isEmpty() ? QStringLiteral("карточку") : cardFields.join(QStringLiteral(", ")));
  lines << QStringLiteral("Чтобы новые документы получали эти данные, заполните их в реквизитах организации "
                          "(«Изменить реквизиты», поле «Адрес»: регион выбирается в редакторе адреса) "
                          "или в карточке подразделения.");
  return lines;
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
