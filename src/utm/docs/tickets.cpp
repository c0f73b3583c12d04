// Tickets: the register's results for the documents we sent, and the
// confirmations of our discrepancy acts. Their handlers are not built yet
// (see acts.cpp).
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
  return Unhandled("ProcessTicket", tree, stream, url);
}

bool TUTM::ProcessConfirmTicket(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessConfirmTicket", tree, stream, url);
}

const TUtmDocFamily& TicketDocs() {
  static const TUtmDocFamily family{
      .Name = "tickets",
      .RegisterNodes = RegisterUtmTicketDocNodes,
      .Incoming = {
          {"ticket", "TN_TICKET", [](TUTM& u, TNode& t, const QByteArray& s, const QString& url) { return u.ProcessTicket(t, s, url); }},
          {"waybillticket", "TN_CONFIRM_TICKET", [](TUTM& u, TNode& t, const QByteArray& s, const QString& url) { return u.ProcessConfirmTicket(t, s, url); }},
      },
      // Before "ticket", which it contains.
      .Captions = {{"waybillticket", "Квитанция к ТТН"}, {"ticket", "Квитанция"}},
      // In the list of queries and answers every ticket is one.
      .QueryCaptions = {{"ticket", "Квитанция"}},
  };
  return family;
}
