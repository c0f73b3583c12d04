// Tickets: the register's results for the documents we sent, and the
// confirmations of our discrepancy acts. Their handlers are not built yet
// (see acts.cpp).
#include "core/datamodule.h"
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

void RegisterUtmTicketDocNodes() {
  using namespace nodeschema;
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_tickets", {
      // Confirmation or refusal of a discrepancy act.
      {"TN_CONFIRM_TICKET",
       {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_CONFIRM_TICKET.Document")}},
      {"TN_CONFIRM_TICKET.Document", {Child("ns:ConfirmTicket", "TN_CONFIRM_TICKET.Content")}},
      {"TN_CONFIRM_TICKET.Content", {Child("wt:Header", "TN_CONFIRM_TICKET.Header")}},
      {"TN_CONFIRM_TICKET.Header",
       {Elem("wt:IsConfirm"), Elem("wt:TicketNumber"), Elem("wt:TicketDate"), Elem("wt:WBRegId"),
        ElemOpt("wt:Note")}},

      // Ticket: the register's result for a sent document, routed by DocType.
      {"TN_TICKET", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TICKET.Document")}},
      {"TN_TICKET.Document", {Child("ns:Ticket", "TN_TICKET.Content")}},
      {"TN_TICKET.Content",
       {Elem("tc:TicketDate"), ElemOpt("tc:Identity"), Elem("tc:DocId"), Elem("tc:TransportId"),
        ElemOpt("tc:RegID"), ElemOpt("tc:DocHash"), Elem("tc:DocType"), ChildOpt("tc:Result", "TN_TICKET.Result"),
        ChildOpt("tc:OperationResult", "TN_TICKET.OpResult")}},
      {"TN_TICKET.Result", {Elem("tc:Conclusion"), Elem("tc:ConclusionDate"), Elem("tc:Comments")}},
      {"TN_TICKET.OpResult",
       {Elem("tc:OperationName"), Elem("tc:OperationResult"), Elem("tc:OperationComment"),
        ElemOpt("tc:OperationDate")}},
  });
}

}  // namespace

bool TUTM::ProcessTicket(TNode& tree, const QByteArray& stream, const QString& url) {
  return NoteUnhandled(*this, "ProcessTicket", tree, stream, url);
}

bool TUTM::ProcessConfirmTicket(TNode& tree, const QByteArray& stream, const QString& url) {
  return NoteUnhandled(*this, "ProcessConfirmTicket", tree, stream, url);
}

namespace {

// The register's id of a document from the newest ticket stored for it.
QString TicketRegId(const char* column, const QString& id, int vidA, int vidB) {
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

}  // namespace

int TUTM::GetTicketVid(const QString& docType) {
  const QString type = UtmLower(docType);
  for (const TUtmDocFamily* family : UtmDocFamilies())
    for (const TUtmTicketKind& k : family->TicketKinds)
      if (type == QLatin1String(k.DocType)) return k.Vid;
  // Every query is answered the same way.
  if (type.startsWith(QLatin1String("query"))) return vidQueryTicket;
  return -1;
}

QString TUTM::GetTTSTicketRegId(const QString& ttsId) const {
  return TicketRegId("tts", ttsId, vidShopWriteOffReceipt, vidShopWriteOffTicket);
}

QString TUTM::GetMUTicketRegId(const QString& muId) const {
  return TicketRegId("mu", muId, vidWriteOffTicket, vidWriteOffReceipt);
}

const TUtmDocFamily& TicketDocs() {
  static const TUtmDocFamily family{
      .Name = "tickets",
      .RegisterNodes = RegisterUtmTicketDocNodes,
      .Incoming = {
          {"ticket", "TN_TICKET", UtmMethod<&TUTM::ProcessTicket>},
          {"waybillticket", "TN_CONFIRM_TICKET", UtmMethod<&TUTM::ProcessConfirmTicket>},
      },
      // Before "ticket", which it contains.
      .Captions = {{"waybillticket", "Квитанция к ТТН"}, {"ticket", "Квитанция"}},
      // In the list of queries and answers every ticket is one.
      .QueryCaptions = {{"ticket", "Квитанция"}},
      // Our confirmation of a discrepancy act.
      .TicketKinds = {{"waybillticket", vidConfirmTicketTicket}},
  };
  return family;
}
