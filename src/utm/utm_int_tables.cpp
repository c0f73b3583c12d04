// Names of the codes in the EGAIS document tables, and the small lookups
// that the documents' forms and handlers read them through.
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

struct TVidName {
  TUtmDocVid vid;
  const char* name;
};

#define UTM_DOC_VID_NAME(name, code, text) {name, text},
const TVidName kVidNames[] = {UTM_DOC_VIDS(UTM_DOC_VID_NAME)};
#undef UTM_DOC_VID_NAME

// By code: the codes run from 0 without a gap.
#define UTM_DOC_STATUS_NAME(name, code, text) text,
const char* const kDocStatusNames[] = {UTM_DOC_STATUSES(UTM_DOC_STATUS_NAME)};
#undef UTM_DOC_STATUS_NAME
#define UTM_DOC_STATUS_CODE(name, code, text) code,
constexpr int kDocStatusCodes[] = {UTM_DOC_STATUSES(UTM_DOC_STATUS_CODE)};
#undef UTM_DOC_STATUS_CODE
constexpr bool CodesAreIndexes() {
  for (int i = 0; i < int(std::size(kDocStatusCodes)); ++i)
    if (kDocStatusCodes[i] != i) return false;
  return true;
}
static_assert(CodesAreIndexes(), "utm_doc status names are looked up by code");

}  // namespace

QString TUTM::GetVidName(int vid) {
  for (const TVidName& v : kVidNames)
    if (v.vid == vid) return QString::fromUtf8(v.name);
  return QString();
}

int TUTM::GetVidByName(const QString& name) {
  // Table order: the shared name of the discrepancy acts gives kind 4.
  for (const TVidName& v : kVidNames)
    if (QString::fromUtf8(v.name) == name) return v.vid;
  return -1;
}

QString TUTM::GetStatusName(int status, int vid) {
  if (vid == vidListOutgoingTtn || vid == vidListReceivedTtn) return GetTtnStatusName(status);
  if (vid == vidListToShop || vid == vidListFromShop) return GetTtsStatusName(status);
  if (status < 0 || status >= int(std::size(kDocStatusNames))) return QString();
  return QString::fromUtf8(kDocStatusNames[status]);
}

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

int TUTM::GetTicketVid(const QString& docType) {
  static const struct {
    const char* types;  // blank-separated, compared whole
    int vid;
  } kinds[] = {
      {"waybillticket", vidConfirmTicketTicket},
      {"waybillact_v4 waybillact_v3 waybillact_v2 waybillact", vidActTicket},
      {"waybill_v4 waybill_v3 waybill_v2 waybill", vidTtnTicket},
      {"transfertoshop", vidToShopTicket},
      {"transferfromshop", vidFromShopTicket},
      {"requestrepealwb", vidRepealTicket},
      {"requestrepealawo", vidRepealAwoTicket},
      {"actwriteoffshop_v2", vidShopWriteOffTicket},
      {"actwriteoff_v3", vidWriteOffTicket},
      {"actunfixbarcode", vidUnFixBarCodeTicket},
      {"actfixbarcode", vidFixBarCodeTicket},
      {"actchargeonshop_v2", vidChargeOnTicket},
  };
  const QString type = UtmLower(docType);
  for (const auto& k : kinds)
    if (QString::fromLatin1(k.types).split(QLatin1Char(' ')).contains(type)) return k.vid;
  if (type.startsWith(QLatin1String("query"))) return vidQueryTicket;
  return -1;
}

QString TUTM::GetSenderName(const QString& senderId) const {
  QString name = dm->GetFirstValueFmt("SELECT sender FROM utm_ttn WHERE sender_id=\"%s\"", {senderId}, QString());
  if (name.isEmpty())
    name = dm->GetFirstValueFmt("SELECT sender FROM utm_formbr WHERE sender_id=\"%s\"", {senderId}, QString());
  return name.isEmpty() ? senderId : name;
}

void TUTM::GetTTNInfo(const QString& ttnId, TTNInfo& info) const {
  TQueryPtr q = dm->OpenSQLFmt("SELECT num, date, inout, sender FROM utm_ttn WHERE id=%s", {ttnId});
  if (q->IsEmpty()) return;
  info.Sender = q->Field(3).AsString();
  info.Num = q->Field(0).AsString();
  info.DateText = UnixToDateTimeText(q->Field(1).AsLargeInt());
  info.Ours = IsOurTtn(q->Field(2).AsInteger());
}

QString TUTM::GetTTSInfo(const QString& pattern, const QString& ttsId) const {
  TQueryPtr q = dm->OpenSQLFmt("SELECT num, date FROM utm_tts WHERE id=%s", {ttsId});
  if (q->IsEmpty()) return QString();
  return pattern.arg(q->Field(0).AsString(), UnixToDateTimeText(q->Field(1).AsLargeInt()));
}

QString TUTM::GetTTNStatus(const QString& ttnId) const {
  return dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {ttnId}, QString());
}

QString TUTM::GetTicketRegId(const char* column, const QString& id, int vidA, int vidB) const {
  TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM utm_doc WHERE %s=%s AND vid IN (%d,%d) ORDER BY date desc",
                               {SqlArg::Trusted(QString::fromLatin1(column)), id, vidA, vidB});
  if (q->IsEmpty()) return QString();
  RegisterUtmWaybillNodes();
  std::unique_ptr<TNode> ticket;
  try {
    ticket = TNode::CreateFromBlob("TN_TICKET", q->Field(0).AsBlob(), false, false);
  } catch (const Exception&) {
    return QString();  // a stored ticket that no longer reads names no id
  }
  const TNode* content = ticket->FindNode(QStringLiteral("Document/Ticket"));
  return content ? content->GetValue(QStringLiteral("RegID")) : QString();
}

QString TUTM::GetTTSTicketRegId(const QString& ttsId) const {
  return GetTicketRegId("tts", ttsId, vidShopWriteOffReceipt, vidShopWriteOffTicket);
}

QString TUTM::GetMUTicketRegId(const QString& muId) const {
  return GetTicketRegId("mu", muId, vidWriteOffTicket, vidWriteOffReceipt);
}

QString TUTM::GetF2RegDocId(const QString& ttnId) const {
  return dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND vid=%d",
                              {Org.ID, NullIfEmpty(PodrId), ttnId, int(vidForm2Reg)}, QString());
}

QString TUTM::GetWBRegId(const QString& ttnId) const {
  const QList<SqlArg> args = {Org.ID, NullIfEmpty(PodrId), ttnId, int(vidForm2Reg)};
  const QString count =
      dm->GetFirstValueFmt("SELECT count(*) FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND vid=%d", args, QString());
  if (count == QLatin1String("0")) return QString();
  TQueryPtr q = dm->OpenSQLFmt("SELECT num FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND vid=%d", args);
  if (count == QLatin1String("1")) return q->IsEmpty() ? QString() : q->Field(0).AsString();
  // Registered more than once: the number with the largest trailing number
  // wins, the last of equals.
  QString best;
  qint64 max = 0;
  for (q->First(); !q->Eof(); q->Next()) {
    const QString num = q->Field(0).AsString();
    const qint64 n = TrailingNumber(num);
    if (n >= max) {
      max = n;
      best = num;
    }
  }
  return best;
}

qint64 TrailingNumber(const QString& text) {
  qsizetype from = text.size();
  while (from > 0 && text[from - 1] >= QLatin1Char('0') && text[from - 1] <= QLatin1Char('9')) --from;
  if (from == text.size()) return 0;
  bool ok = false;
  const qint64 n = text.mid(from).toLongLong(&ok);
  return ok ? n : 0;
}
