// Tickets: the transport module's receipts and the register's results for
// the documents we sent, and the confirmations of our discrepancy acts. Each
// is stored once on the document it answers and moves that document's status.
#include <optional>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// Declares the trees ProcessConfirmTicket and ProcessTicket read. Whatever is marked Opt here can
// be absent, so its reader has to cope with an empty value or a null node.
void RegisterUtmTicketDocNodes() {
  using namespace nodeschema;
  // Both trees refer to TN_OWNER, which the schema below does not declare itself.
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

      // Ticket: the register's result for a sent document, routed by DocType
      // (required for that); its date may be left out.
      {"TN_TICKET", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TICKET.Document")}},
      {"TN_TICKET.Document", {Child("ns:Ticket", "TN_TICKET.Content")}},
      {"TN_TICKET.Content",
       {ElemOpt("tc:TicketDate"), ElemOpt("tc:Identity"), Elem("tc:DocId"), Elem("tc:TransportId"),
        ElemOpt("tc:RegID"), ElemOpt("tc:DocHash"), Elem("tc:DocType"), ChildOpt("tc:Result", "TN_TICKET.Result"),
        ChildOpt("tc:OperationResult", "TN_TICKET.OpResult")}},
      {"TN_TICKET.Result", {Elem("tc:Conclusion"), Elem("tc:ConclusionDate"), Elem("tc:Comments")}},
      {"TN_TICKET.OpResult",
       {Elem("tc:OperationName"), Elem("tc:OperationResult"), Elem("tc:OperationComment"),
        ElemOpt("tc:OperationDate")}},
  });
}

}  // namespace

using namespace utmdoc;

namespace {

// What every ticket says, read once.
struct TTicket {
  // Conclusion and Operation are kept in lower case for the comparisons below. Operation stays
  // empty when the verdict comes from tc:Result, because that node names no operation.
  QString TransportId, RegId, DateText, Conclusion, Operation;
  bool Receipt = false;  // the module's verdict (tc:Result), not the register's

  // Result is looked for first, and OperationResult counts only without it. With neither node the
  // conclusion stays empty and Verdict gives docStNone, so the ticket can still be stored but
  // moves no status.
  explicit TTicket(TNode& tree) {
    TNode& t = Need(tree.FindNode(QStringLiteral("Document/Ticket")), QStringLiteral("Document/Ticket"));
    TransportId = t.GetValue(QStringLiteral("TransportId"));
    RegId = t.GetValue(QStringLiteral("RegID"));
    DateText = t.GetValue(QStringLiteral("TicketDate"));
    // A ticket without its own date is dated by its result.
    if (const TNode* result = t.FindNode(QStringLiteral("Result"))) {
      // The node's presence alone makes the ticket a receipt, whatever its conclusion says. The
      // processing methods use this flag to turn a ticket kind into the matching receipt kind.
      Receipt = true;
      Conclusion = UtmLower(result->GetValue(QStringLiteral("Conclusion")));
      // The date matters beyond display: StoreTicket uses its text as part of the key that
      // recognises a ticket stored before.
      if (DateText.isEmpty()) DateText = result->GetValue(QStringLiteral("ConclusionDate"));
    } else if (const TNode* op = t.FindNode(QStringLiteral("OperationResult"))) {
      Conclusion = UtmLower(op->GetValue(QStringLiteral("OperationResult")));
      Operation = UtmLower(op->GetValue(QStringLiteral("OperationName")));
      if (DateText.isEmpty()) DateText = op->GetValue(QStringLiteral("OperationDate"));
    }
  }
  // The verdict stored with the ticket; a waybill's ticket tells an
  // unconfirmed waybill apart.
  int Verdict(bool wayBill) const {
    // Rejection is tested before the operation, so a rejected "unconfirm" is docStRejected, not
    // docStUnconfirmed. An empty or unknown conclusion falls to docStNone on the next line.
    if (Conclusion == QLatin1String("rejected")) return docStRejected;
    if (Conclusion != QLatin1String("accepted")) return docStNone;
    // An accepted "unconfirm" means the confirmation was withdrawn, so for a waybill it becomes
    // docStUnconfirmed. With wayBill false the same ticket gives plain docStAccepted.
    return wayBill && Operation == QLatin1String("unconfirm") ? docStUnconfirmed : docStAccepted;
  }
};

// Stores a ticket once on its document (column ttn, tts or mu of utm_doc,
// table the document's table) and flags the document; False when it was
// there already. Raises on a failure, leaving nothing.
bool StoreTicket(const TUTM& utm, const char* column, const char* table, const QString& docId, const TTicket& t,
                 int verdict, int kind, const QByteArray& stream, const QString& url) {
  // The column name comes from the callers' literals, not from the ticket's text.
  const SqlArg col = SqlArg::Trusted(QString::fromLatin1(column));
  // Opened before the duplicate check so that the check, the insert and the flag belong to one
  // unit. The early return leaves without a commit, having written nothing.
  TUnitOfWork work;
  // A ticket counts as known when the same document already has a row with the same transport id
  // and the same date text. A receipt and a later ticket share the transport id and are told apart
  // by the date text in num.
  if (!dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE org=%s AND podr=%s AND %s=%s AND uuid=\"%s\" AND num=\"%s\"",
                            {NullIfEmpty(utm.Org.ID), NullIfEmpty(utm.PodrId), col, docId, t.TransportId, t.DateText},
                            QString())
           .isEmpty())
    return false;
  // The ticket's date goes in twice: as received into num, where the duplicate check compares it,
  // and parsed into date, by which TicketRegId finds the newest. The whole stream is kept because
  // TicketRegId reads the RegID back out of it.
  dm->ExecSQLFmt("INSERT INTO utm_doc (data, org, podr, %s, uuid, num, date, status, vid, url, new) "
                 "VALUES (%s, %s, %s, %s, \"%s\", \"%s\", %d, %d, %d, \"%s\", 1)",
                 {col, SqlArg::Blob(stream), NullIfEmptyLower(utm.Org.ID), NullIfEmptyLower(utm.PodrId), docId,
                  t.TransportId, t.DateText, ParseUtmDate(t.DateText), verdict, kind, url},
                 false);
  // Runs before the commit, so a ticket row and the flag on its document appear together or not at
  // all.
  FlagNewDocs(table, docId);
  work.Commit();
  return true;
}

// Which status a ticket gives a waybill; rows are tried in order.
struct TTtnTicketRule {
  // True for a waybill of ours, false for one we received; ProcessTicketTTN works this out while
  // it looks for the waybill.
  bool Ours;
  // A result of TTicket::Verdict(true), so docStUnconfirmed can occur here.
  int Verdict;
  int Kind;               // -1: any
  const char* Operation;  // nullptr: any
  int Status;
};
// An accepted "confirm" ticket of kind vidTtnTicket on a received waybill matches the first row
// and gives ttnStAccepted. An accepted vidTtnReceipt on ours matches no row and leaves the status
// alone. No two of these rows fit the same ticket; a new row that overlaps one must be placed with
// the order in mind.
constexpr TTtnTicketRule kTtnTicketRules[] = {
    {false, docStAccepted, vidTtnTicket, "confirm", ttnStAccepted},
    {false, docStRejected, vidActTicket, nullptr, ttnStActRejected},
    {false, docStRejected, vidRepealTicket, nullptr, ttnStRepealRejected},
    {false, docStUnconfirmed, vidTtnTicket, nullptr, ttnStUnconfirmed},
    {true, docStAccepted, vidConfirmTicketTicket, nullptr, ttnStDiffAccepted},
    {true, docStAccepted, vidTtnTicket, "confirm", ttnStAccepted},
    {true, docStUnconfirmed, -1, nullptr, ttnStRejectedBySupplier},
    {true, docStRejected, -1, "confirm", ttnStRejectedByEgais},
};

// Returns the status of the first row whose four conditions all hold. No match is a normal outcome
// and means the ticket is stored without moving the waybill.
std::optional<int> TtnTicketStatus(bool ours, int verdict, int kind, const QString& operation) {
  for (const TTtnTicketRule& r : kTtnTicketRules)
    if (r.Ours == ours && r.Verdict == verdict && (r.Kind < 0 || r.Kind == kind) &&
        (!r.Operation || operation == QLatin1String(r.Operation)))
      return r.Status;
  return std::nullopt;
}

}  // namespace

// Sorts a ticket by its DocType to the waybill, trading hall or mark accounting method. The result
// says whether the ticket is dealt with, which is not the same as whether its document was found.
bool TUTM::ProcessTicket(TNode& tree, const QByteArray& stream, const QString& url) {
  TNode& ticket = Need(tree.FindNode(QStringLiteral("Document/Ticket")), QStringLiteral("Document/Ticket"));
  // GetTicketVid yields ticket kinds by document type alone; whether it is really a receipt is
  // found out later from the ticket's content.
  const int kind = GetTicketVid(ticket.GetValue(QStringLiteral("DocType")));
  // The three methods return false both for a missing document and for a failed store. This
  // separate flag singles out the failed store, the one case of the two in which the ticket must
  // stay.
  bool storeFailed = false;
  switch (kind) {
    case vidActTicket:
    case vidTtnTicket:
    case vidConfirmTicketTicket:
    case vidRepealTicket: (void)ProcessTicketTTN(kind, tree, stream, url, &storeFailed); break;
    case vidToShopTicket:
    case vidFromShopTicket:
    case vidChargeOnTicket:
    case vidShopWriteOffTicket: (void)ProcessTicketTTS(kind, tree, stream, url, &storeFailed); break;
    case vidFixBarCodeTicket:
    case vidWriteOffTicket:
    case vidUnFixBarCodeTicket:
    case vidRepealAwoTicket:
    case vidRepealAwoReceipt: (void)ProcessTicketMU(kind, tree, stream, url, &storeFailed); break;
    default: return false;  // about a query or nothing we know: left in the module
  }
  // A ticket about a document we do not keep is logged and let go; one we
  // could not store stays for the next exchange.
  return !storeFailed;
}

// Finds the waybill, stores the ticket on it, then moves its status. The kind is taken by value
// because it may turn into a receipt kind on the way. Only a failure inside the try block is
// reported through storeFailed; an exception from the lookups goes to the caller.
bool TUTM::ProcessTicketTTN(int kind, TNode& tree, const QByteArray& stream, const QString& url, bool* storeFailed) {
  const TTicket t(tree);
  // Becomes false when the ticket lands on a placeholder, which stores it but keeps the status
  // rules from running.
  bool result = true;
  QString ttnId;
  bool ours = false;
  const SqlArg org = NullIfEmpty(Org.ID), podr = NullIfEmpty(PodrId);
  // The sent waybill itself, our act on a received one, the waybill by its
  // registration number, then any row that carries the replyId.
  const auto lookup = [&](const char* sql, const QList<SqlArg>& args, bool isOurs) {
    // The first query that finds a waybill wins: later calls return at once, leaving both ttnId
    // and ours as that query set them. The order of the calls below is therefore their priority.
    if (!ttnId.isEmpty()) return;
    ttnId = dm->GetFirstValueFmt(QString::fromLatin1(sql), args, QString());
    ours = isOurs;
  };
  // A waybill with inout of 2 or more counts as ours; 0 and 1 are received ones. The uuid column
  // is compared with the ticket's transport id.
  lookup("SELECT id FROM utm_ttn WHERE utm_ttn.org=%s AND utm_ttn.podr=%s AND utm_ttn.uuid=\"%s\" AND "
         "utm_ttn.inout>=2",
         {org, podr, t.TransportId}, true);
  // Here the transport id belongs to a document we attached to a received waybill, so the search
  // goes through utm_doc and returns the waybill it hangs on.
  lookup("SELECT utm_ttn.id FROM utm_doc INNER JOIN utm_ttn ON utm_doc.ttn=utm_ttn.id WHERE utm_ttn.org=%s AND "
         "utm_ttn.podr=%s AND utm_doc.uuid=\"%s\" AND utm_ttn.inout<2",
         {org, podr, t.TransportId}, false);
  // RegID is optional. Without it these searches would compare num with an empty text and could
  // pick an unrelated waybill.
  if (!t.RegId.isEmpty()) {
    // The registration number is looked up in num of the waybill's vidForm2Reg document, first
    // among received waybills and then among ours.
    lookup("SELECT utm_ttn.id FROM utm_doc INNER JOIN utm_ttn ON utm_doc.ttn=utm_ttn.id WHERE utm_ttn.org=%s AND "
           "utm_ttn.podr=%s AND utm_doc.num=\"%s\" AND utm_doc.vid=%d AND utm_ttn.inout<2",
           {org, podr, t.RegId, int(vidForm2Reg)}, false);
    lookup("SELECT utm_ttn.id FROM utm_doc INNER JOIN utm_ttn ON utm_doc.ttn=utm_ttn.id WHERE utm_ttn.org=%s AND "
           "utm_ttn.podr=%s AND utm_doc.num=\"%s\" AND utm_doc.vid=%d AND utm_ttn.inout>1",
           {org, podr, t.RegId, int(vidForm2Reg)}, true);
  }
  lookup("SELECT id FROM utm_ttn WHERE org=%s AND podr=%s AND uuid=\"%s\"", {org, podr, t.TransportId}, true);
  if (ttnId.isEmpty()) {
    // The last resort takes the waybill from a document row without a condition on inout, so the
    // direction has to be read separately.
    ttnId = dm->GetFirstValueFmt("SELECT ttn FROM utm_doc WHERE org=%s AND podr=%s AND uuid=\"%s\"",
                                 {org, podr, t.TransportId}, QString());
    const QString inout =
        ttnId.isEmpty() ? QString() : dm->GetFirstValueFmt("SELECT inout FROM utm_ttn WHERE id=%s", {ttnId}, QString());
    // Anything but "0" or "1" counts as ours, an empty answer included. When no waybill was found
    // at all, the block below sets this back to false.
    ours = inout != QLatin1String("0") && inout != QLatin1String("1");
  }

  if (ttnId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена ТТН для квитанции с replyId ") + t.TransportId);
    // Kept on a placeholder of a waybill to us, unless it answers our
    // confirmation, which cannot be about one we have not received.
    if (kind != vidConfirmTicketTicket)
      (void)StoreEmptyWayBill(QString(), QString(), ttnId, false, QString(), ParseUtmDate(t.DateText), t.RegId);
    // The placeholder stands for a waybill sent to us, so the message must speak of a received
    // one.
    ours = false;
    result = false;
    // There is no row to attach the ticket to. storeFailed is left unset, so ProcessTicket treats
    // this as a ticket about an unknown document.
    if (ttnId.isEmpty()) return false;
  }

  const int verdict = t.Verdict(true);
  // Done before storing, so the row gets the receipt kind and the rule for vidTtnTicket no longer
  // applies. An accepted receipt thus does not make our waybill accepted; the register's own
  // ticket does.
  if (t.Receipt && ours && kind == vidTtnTicket) kind = vidTtnReceipt;
  try {
    // False means the ticket was stored before. That only leaves out the message: the status is
    // still worked out below, so a repeated ticket can complete a change that did not happen the
    // first time.
    if (StoreTicket(*this, "ttn", "utm_ttn", ttnId, t, verdict, kind, stream, url)) {
      TTNInfo info;
      GetTTNInfo(ttnId, info);
      AddMessageFmt(ours ? QStringLiteral("Получена квитанция для ТТН на возврат № %s от %s")
                         : QStringLiteral("Получена квитанция для ТТН № %s от %s"),
                    info.Num, info.DateText);
    }
  } catch (const std::exception& e) {
    SendErrorReport(e, QString());
    AddMessage((ours ? QStringLiteral("Не удалось сохранить квитанцию для нашей ТТН в базе данных: ")
                     : QStringLiteral("Не удалось сохранить квитанцию для ТТН поставщика в базе данных: ")) +
               ExceptionMessage(e));
    // Tells ProcessTicket to keep the ticket for another exchange; the pointer may be null.
    if (storeFailed) *storeFailed = true;
    return false;
  }
  // The ticket is now on the placeholder, but its status is not moved by a ticket for a waybill we
  // do not have yet.
  if (!result) return false;
  if (const std::optional<int> status = TtnTicketStatus(ours, verdict, kind, t.Operation))
    (void)SetTTNStatus(ttnId, QString::number(*status));
  return true;
}

// Handles transfers, charge-ons and shop write-offs alike, since they share utm_tts. The transport
// id is matched with uuid, which MarkTTSSent filled with the reply id, so a document not marked as
// sent cannot be found here.
bool TUTM::ProcessTicketTTS(int kind, TNode& tree, const QByteArray& stream, const QString& url, bool* storeFailed) {
  const TTicket t(tree);
  const QString ttsId = dm->GetFirstValueFmt("SELECT id FROM utm_tts WHERE org=%s AND podr=%s AND uuid=\"%s\"",
                                             {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), t.TransportId}, QString());
  if (ttsId.isEmpty()) {
    AddMessage(QStringLiteral("Для квитанции с replyId ") + t.TransportId + QStringLiteral(" нет документа ") +
               GetTTSKindName(kind));
    // No placeholder is made for these documents. storeFailed stays unset, so the ticket is let go
    // after the message.
    return false;
  }
  // ProcessTicket passes in just the four ticket kinds of this group, so the last branch stands
  // for vidShopWriteOffTicket.
  if (t.Receipt)
    kind = kind == vidToShopTicket     ? vidToShopReceipt
           : kind == vidFromShopTicket ? vidFromShopReceipt
           : kind == vidChargeOnTicket ? vidChargeOnReceipt
                                       : vidShopWriteOffReceipt;
  const int verdict = t.Verdict(false);
  try {
    // A ticket stored before gives no second message, yet the status below is still applied.
    if (StoreTicket(*this, "tts", "utm_tts", ttsId, t, verdict, kind, stream, url))
      AddMessage(GetTTSInfo(QStringLiteral("Получена квитанция к документу ") + GetTTSKindName(kind) +
                                QStringLiteral(" № %1 от %2"),
                            ttsId));
  } catch (const std::exception& e) {
    AddMessage(QStringLiteral("Не удалось сохранить квитанцию к документу в базе данных: ") + ExceptionMessage(e));
    SendErrorReport(e, QString());
    if (storeFailed) *storeFailed = true;
    return false;
  }
  // An accepted receipt means ttsStRegistered, an accepted ticket ttsStAccepted. If the receipt
  // comes second, SetTTSStatus keeps ttsStAccepted, because the transition table refuses the step
  // back.
  const bool receipt = kind == vidToShopReceipt || kind == vidFromShopReceipt || kind == vidChargeOnReceipt ||
                       kind == vidShopWriteOffReceipt;
  // A verdict of docStNone matches neither branch: the ticket is kept and the status stays as it
  // was.
  if (verdict == docStAccepted)
    (void)SetTTSStatus(ttsId, QString::number(receipt ? ttsStRegistered : ttsStAccepted));
  else if (verdict == docStRejected)
    (void)SetTTSStatus(ttsId, QString::number(ttsStRejected));
  return true;
}

// Works like ProcessTicketTTS for the documents in utm_mu, with one difference: a repeal ticket
// answers a request, while the row to change is the write-off.
bool TUTM::ProcessTicketMU(int kind, TNode& tree, const QByteArray& stream, const QString& url, bool* storeFailed) {
  const TTicket t(tree);
  const SqlArg org = NullIfEmpty(Org.ID), podr = NullIfEmpty(PodrId);
  // A ticket about our repeal request names the request; the write-off it
  // repeals is what the ticket is stored on.
  const bool repeal = kind == vidRepealAwoTicket || kind == vidRepealAwoReceipt;
  // A repeal request is a row of utm_doc with its own uuid, and its mu column leads to the
  // write-off. The other kinds are found directly by the uuid in utm_mu.
  const QString muId =
      repeal ? dm->GetFirstValueFmt("SELECT mu FROM utm_doc WHERE org=%s AND podr=%s AND uuid=\"%s\"",
                                    {org, podr, t.TransportId}, QString())
             : dm->GetFirstValueFmt("SELECT id FROM utm_mu WHERE org=%s AND podr=%s AND uuid=\"%s\"",
                                    {org, podr, t.TransportId}, QString());
  if (muId.isEmpty()) {
    AddMessage(QStringLiteral("Для квитанции с replyId ") + t.TransportId +
               QStringLiteral(" нет документа марочного учета"));
    return false;
  }
  // The repeal flag covers both repeal kinds, so a kind that arrives as vidRepealAwoReceipt stays
  // one. What is left for the last branch is vidUnFixBarCodeTicket.
  if (t.Receipt)
    kind = kind == vidFixBarCodeTicket ? vidFixBarCodeReceipt
           : kind == vidWriteOffTicket ? vidWriteOffReceipt
           : repeal                    ? vidRepealAwoReceipt
                                       : vidUnFixBarCodeReceipt;
  const int verdict = t.Verdict(false);
  try {
    if (StoreTicket(*this, "mu", "utm_mu", muId, t, verdict, kind, stream, url)) {
      QString pattern;
      switch (kind) {
        case vidFixBarCodeTicket:
        case vidFixBarCodeReceipt: pattern = QStringLiteral("Получена квитанция к акту фиксации марок № %s от %s"); break;
        case vidWriteOffTicket:
        case vidWriteOffReceipt: pattern = QStringLiteral("Получена квитанция к списанию  № %s от %s"); break;
        case vidRepealAwoTicket:
        case vidRepealAwoReceipt: pattern = QStringLiteral("Получена квитанция к акту отмены списания № %s от %s"); break;
        default: pattern = QStringLiteral("Получена квитанция к акту отмены фиксации марок № %s от %s");
      }
      // Read just for the message; if the row has gone, the message is left out and processing
      // goes on.
      TQueryPtr mu = dm->OpenSQLFmt("SELECT num, date FROM utm_mu WHERE id=%s", {muId});
      if (!mu->IsEmpty())
        AddMessageFmt(pattern, mu->Field(0).AsString(), UnixToDateTimeText(mu->Field(1).AsLargeInt()));
    }
  } catch (const std::exception& e) {
    AddMessage(QStringLiteral("Не удалось сохранить квитанцию к документу в базе данных: ") + ExceptionMessage(e));
    SendErrorReport(e, QString());
    if (storeFailed) *storeFailed = true;
    return false;
  }
  // Stays empty when the verdict is docStNone, and then no status is written.
  std::optional<int> status;
  if (verdict == docStAccepted) {
    // A repeal goes through two steps on the write-off: the accepted receipt gives
    // muStRepealRequested, the accepted ticket muStRepealed. For a mark fixing or a write-off the
    // receipt gives muStRegistered and the ticket muStAccepted.
    switch (kind) {
      case vidRepealAwoReceipt: status = muStRepealRequested; break;
      case vidRepealAwoTicket: status = muStRepealed; break;
      case vidFixBarCodeReceipt:
      case vidWriteOffReceipt: status = muStRegistered; break;
      default: status = muStAccepted;  // the tickets and the release's receipt
    }
  } else if (verdict == docStRejected) {
    // muId is the write-off, so a refused repeal needs its own status; muStRejected would say that
    // the write-off itself had been refused.
    status = repeal ? muStRepealRejected : muStRejected;
  }
  if (status) (void)SetMUStatus(muId, QString::number(*status));
  return true;
}

// Takes the answer to a discrepancy act, found by the waybill's registration number instead of a
// transport id. Unlike ProcessTicket, it returns false for a waybill we do not have, even when the
// answer was stored on a placeholder.
bool TUTM::ProcessConfirmTicket(TNode& tree, const QByteArray& stream, const QString& url) {
  const QString path = QStringLiteral("Document/ConfirmTicket/Header");
  TNode& header = Need(tree.FindNode(path), path);
  const QString answer = UtmLower(header.GetValue(QStringLiteral("IsConfirm")));
  const int verdict = answer == QLatin1String("rejected")   ? docStRejected
                      : answer == QLatin1String("accepted") ? docStAccepted
                                                            : docStNone;
  const QString regId = header.GetValue(QStringLiteral("WBRegId"));
  const qint64 date = ParseUtmDate(header.GetValue(QStringLiteral("TicketDate")));
  bool result = true;
  QString ttnId = WayBillByRegId(*this, regId);
  if (ttnId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена ТТН для квитанции подтверждения акта расхождений. № справки 2:") + regId);
    // Kept on a placeholder while it stays in the module to be tried again.
    (void)StoreEmptyWayBill(QString(), QString(), ttnId, false, QString(), date, QString());
    // This path writes the placeholder and the answer and still returns false, so the writes have
    // to outlast a result that reads as a failure.
    KeepWritesOnFailure = true;
    result = false;
    if (ttnId.isEmpty()) return false;
  }
  if (!StoreOnWayBill(*this, ttnId, vidConfirmTicket, header.GetValue(QStringLiteral("TicketNumber")), date, false,
                      verdict, stream, url,
                      QStringLiteral("Получена квитанция подтверждения акта расхождений для ТТН на возврат № %s от %s"),
                      QStringLiteral("Не удалось сохранить квитанцию подтверждения акта расхождений в базе данных: ")))
    return false;
  // Stored on a placeholder only: the status is left alone, and false keeps the document in the
  // module.
  if (!result) return false;
  (void)SetTTNStatus(ttnId, QString::number(verdict == docStAccepted ? ttnStDiffAccepted : ttnStDiffRejected));
  return true;
}

namespace {

// The register's id of a document from the newest ticket stored for it.
QString TicketRegId(const char* column, const QString& id, int vidA, int vidB) {
  // Only the first row is read, so the newest date decides between a ticket and a receipt. An
  // older one is not tried when the newest carries no id.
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
  // RegID is optional in the schema, so an empty text also means a ticket that was read well but
  // names no id.
  return content ? content->GetValue(QStringLiteral("RegID")) : QString();
}

}  // namespace

// Compares the whole lower-cased type with the ticket kinds of every document family, so the names
// in those tables must be in lower case. "TransferToShop" becomes "transfertoshop" and gives
// vidToShopTicket. The families come before the query prefix, so a family could claim a type that
// starts with "query".
int TUTM::GetTicketVid(const QString& docType) {
  const QString type = UtmLower(docType);
  for (const TUtmDocFamily* family : UtmDocFamilies())
    for (const TUtmTicketKind& k : family->TicketKinds)
      if (type == QLatin1String(k.DocType)) return k.Vid;
  // Every query is answered the same way.
  if (type.startsWith(QLatin1String("query"))) return vidQueryTicket;
  // Falls into the default branch of ProcessTicket, which returns false.
  return -1;
}

// Gives an id for shop write-offs only, as other kinds of trading hall document have tickets with
// different vid values. The result is empty until a ticket naming the id is stored.
QString TUTM::GetTTSTicketRegId(const QString& ttsId) const {
  return TicketRegId("tts", ttsId, vidShopWriteOffReceipt, vidShopWriteOffTicket);
}

// Limited to write-offs in the same way: tickets for fixing or releasing marks and for repeals are
// not searched.
QString TUTM::GetMUTicketRegId(const QString& muId) const {
  return TicketRegId("mu", muId, vidWriteOffTicket, vidWriteOffReceipt);
}

// Built on the first call and kept for the life of the program, so the reference stays valid.
// "waybillticket" plays two parts: in Incoming it is an answer we receive, in TicketKinds it is
// the DocType of a ticket about a confirmation we sent.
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
