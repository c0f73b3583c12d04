// Transfers between register 1 and the trading hall (register 2). The
// documents of the trading hall (transfers, charge-ons, shop write-offs)
// share the table utm_tts and its status machine.
#include "utm/docs/transfers.h"

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

void RegisterUtmTransferDocNodes() {
  using namespace nodeschema;
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_transfers", {
      // Transfers to the trading hall and back. The return's positions are
      // declared as tts:Position; prefixes play no part in matching.
      {"TN_TTS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TTS.Document")}},
      {"TN_TTS.Document", {Child("ns:TransferToShop", "TN_TTS.TTS")}},
      {"TN_TTS.TTS",
       {Elem("tts:Identity"), Child("tts:Header", "TN_TTS.Header"), Child("tts:Content", "TN_TTS.Content")}},
      {"TN_TTS.Header", {Elem("tts:TransferNumber"), Elem("tts:TransferDate"), Elem("tts:Note")}},
      {"TN_TTS.Content", {Child("tts:Position", "TN_TTS.Position")}},
      {"TN_TTS.Position",
       {Elem("tts:Identity"), Elem("tts:ProductCode"), Elem("tts:Quantity"), Child("tts:InformF2", "TN_TTS.F2")}},
      {"TN_TTS.F2", {Elem("pref:F2RegId")}},

      {"TN_TFS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TFS.Document")}},
      {"TN_TFS.Document", {Child("ns:TransferFromShop", "TN_TFS.TFS")}},
      {"TN_TFS.TFS",
       {Elem("tfs:Identity"), Child("tfs:Header", "TN_TFS.Header"), Child("tfs:Content", "TN_TFS.Content")}},
      {"TN_TFS.Header", {Elem("tfs:TransferNumber"), Elem("tfs:TransferDate"), Elem("tfs:Note")}},
      {"TN_TFS.Content", {Child("tts:Position", "TN_TFS.Position")}},
      {"TN_TFS.Position",
       {Elem("tfs:Identity"), Elem("tfs:ProductCode"), Elem("tfs:Quantity"), Child("tfs:InformF2", "TN_TFS.F2")}},
      {"TN_TFS.F2", {Elem("pref:F2RegId")}},
  });
}

// The ticket statuses never fall back to "registered" once the register has
// accepted or rejected the document; any other change is taken in any order.
constexpr TStatusTransition kTtsTransitions[] = {
    {kAnyStatus, ttsStSent, ttsStSent},
    {ttsStAccepted, ttsStRegistered, kRefusedStatus},
    {ttsStRejected, ttsStRegistered, kRefusedStatus},
    {kAnyStatus, ttsStRegistered, ttsStRegistered},
    {kAnyStatus, ttsStAccepted, ttsStAccepted},
    {kAnyStatus, ttsStRejected, ttsStRejected},
};

}  // namespace

TStatusTable TtsTransitions() { return kTtsTransitions; }

std::optional<TTtsStatus> NextTtsStatus(TTtsStatus status, TTtsStatus event) {
  return NextStatusOf(kTtsTransitions, status, event);
}

namespace {

// The sold marks of an accepted shop write-off: one mark a position, the
// first one its MarkCodeInfo holds. A mark sold before keeps its first owner.
void StoreShopWriteOffSoldMarks(const QString& ttsId) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT data FROM utm_tts WHERE vid=%d AND status=%d AND id=%s",
                                 {int(ttsWriteOff), int(ttsStAccepted), ttsId});
  if (row->IsEmpty()) return;
  RegisterUtmDocNodes();
  const std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_AWR", row->Field(0).AsBlob(), false, false);
  TUnitOfWork work;
  TMarkRegistrar registrar;
  TPreparedSQL sold(*dm, QStringLiteral("INSERT INTO sold_marks (marka, awr_id) VALUES (?, ?) "
                                        "ON CONFLICT(marka) DO NOTHING"));
  const TNode* content = tree->FindNode(QStringLiteral("Document/ActWriteOffShop_v2/Content"));
  for (const TNode* position : utmdoc::ChildrenNamed(content, QStringLiteral("Position"))) {
    const TNode* info = position->FindNode(QStringLiteral("MarkCodeInfo"));
    if (!info) continue;
    const QString mark = info->GetValue(QStringLiteral("MarkCode"));
    if (mark.isEmpty()) continue;
    sold.Exec({registrar.RegisterCanonical(FixMarkLayout(mark), QString()), ttsId.toLongLong()});
  }
  work.Commit();
}

}  // namespace

bool TUTM::SetTTSStatus(const QString& ttsId, const QString& status) {
  if (status.isEmpty()) return true;
  if (!RecordUtmDoc(QStringLiteral("Не удалось изменить статус Перемещения в базе данных: "), [&] {
        const QString current = dm->GetFirstValueFmt("SELECT status FROM utm_tts WHERE id=%s", {ttsId}, QString());
        const std::optional<TTtsStatus> next = NextTtsStatus(TTtsStatus(current.toInt()), TTtsStatus(status.toInt()));
        if (current != status && next && QString::number(*next) != current)
          dm->ExecSQLFmt("UPDATE utm_tts SET status=%d WHERE id=%s", {int(*next), ttsId}, false);
      }))
    return false;
  // Also when the status was accepted already: a mark missed before is
  // taken now. A failure here reaches the caller.
  if (status.toInt() == ttsStAccepted) StoreShopWriteOffSoldMarks(ttsId);
  return true;
}

bool TUTM::SaveTTS(QString& id, int vid, const QString& sourceTtnId, const QByteArray& stream, const QDateTime& date,
                   const QString& num, const QString& identity) {
  const QString failure = vid == ttsToShop ? QStringLiteral("Не удалось сохранить Перемещение в торговый зал в базе данных: ")
                                           : QStringLiteral("Не удалось сохранить Возврат из торгового зала в базе данных: ");
  QString newId;
  const bool saved = RecordUtmDoc(failure, [&] {
    const qint64 unix = DateTimeToUnix(date);
    if (!id.isEmpty()) {
      dm->ExecSQLFmt("UPDATE utm_tts SET data=%s, num=\"%s\", date=%d WHERE id=%s",
                     {SqlArg::Blob(stream), num, unix, id}, false);
      return;
    }
    dm->ExecSQLFmt("INSERT INTO utm_tts (data, org, podr, vid, identity, num, date, status, ttn) "
                   "VALUES (%s, %s, %s, %d, \"%s\", \"%s\", %d, 0, %s)",
                   {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), vid, identity, num, unix,
                    NullIfEmptyLower(sourceTtnId)},
                   false, &newId);
  });
  if (saved && id.isEmpty()) id = newId;
  return saved;
}

bool TUTM::MarkTTSSent(const QString& ttsId, const QString& replyId) {
  return RecordUtmDoc(QStringLiteral("Не удалось зарегистрировать отправку Перемещения в базе данных: "), [&] {
    dm->ExecSQLFmt("UPDATE utm_tts SET status=%d, uuid=\"%s\" WHERE id=%s", {int(ttsStSent), replyId, ttsId}, false);
  });
}

namespace {

QString sqUtm_ttsCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetTtsStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetTtsKindName(int(ListIntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}

// Every document of the trading hall: transfers, charge-ons, write-offs.
void RegisterTtsLists() {
  Tdm::AddSqlVariants(ListName::sqUtm_tts,
                      UtmListVariants(QStringLiteral("SELECT utm_tts.id, utm_tts.org, utm_tts.podr, utm_tts.date, utm_tts.vid, utm_tts.uuid, utm_tts.identity, utm_tts.num, utm_tts.status, utm_tts.new_docs, utm_tts.ttn, utm_tts.doc_id FROM utm_tts WHERE utm_tts.org IS"),
                                      QStringLiteral("utm_tts")));
  Tdm::AddListQueries([](Tdm& db) {
    AddUtmListQuery(db, ListName::sqUtm_tts, "ds_UTM_tts",
                    {QStringLiteral("st_egais"), QStringLiteral("st_vid"), QStringLiteral("st_date")},
                    sqUtm_ttsCalcFields);
  });
}

}  // namespace

QString TUTM::GetTTSKindName(int kind) {
  switch (kind) {
    case vidToShopReceipt:
    case vidToShopTicket: return QStringLiteral("Перемещение в торговый зал");
    case vidFromShopReceipt:
    case vidFromShopTicket: return QStringLiteral("Возврат из торгового зала");
    case vidChargeOnReceipt:
    case vidChargeOnTicket: return QStringLiteral("Оприходование в торгового зала");
    case vidShopWriteOffReceipt:
    case vidShopWriteOffTicket: return QStringLiteral("Списание из торгового зала");
    default: return QString();
  }
}

QString TUTM::GetTTSInfo(const QString& pattern, const QString& ttsId) const {
  TQueryPtr q = dm->OpenSQLFmt("SELECT num, date FROM utm_tts WHERE id=%s", {ttsId});
  if (q->IsEmpty()) return QString();
  return pattern.arg(q->Field(0).AsString(), UnixToDateTimeText(q->Field(1).AsLargeInt()));
}

const TUtmDocFamily& TransferDocs() {
  static const TUtmDocFamily family{
      .Name = "transfers",
      .RegisterNodes = RegisterUtmTransferDocNodes,
      .RegisterLists = RegisterTtsLists,
      .TicketKinds = {{"transfertoshop", vidToShopTicket}, {"transferfromshop", vidFromShopTicket}},
  };
  return family;
}
