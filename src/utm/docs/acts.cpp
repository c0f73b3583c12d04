// Acts on a waybill, repeal requests and their answers: the other side's,
// received through the exchange, and ours, recorded when they are stored
// and sent.
#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/mark_kinds.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_envelope.h"
#include "utm/utm_int.h"

namespace {

void RegisterUtmActDocNodes() {
  using namespace nodeschema;
  // TN_OWNER, used by the Owner children below, is not declared in this table, so the common nodes
  // are registered ahead of it.
  RegisterUtmCommonNodes();
  // Version 4 has root and document classes of its own but shares the act class of version 3. The
  // separate root class is what lets ProcessWayBillAct tell the two apart, so it must not be
  // merged with TN_ACT_V3.
  RegisterNodeSchema("utm_acts", {
      // Acts on a waybill. Formats 3 and 4 share one act class, whose
      // content is optional.
      {"TN_ACT", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT.Document")}},
      {"TN_ACT.Document", {Child("ns:WayBillAct", "TN_ACT.Act")}},
      {"TN_ACT.Act", {Child("wa:Header", "TN_ACT.Header"), Child("wa:Content", "TN_ACT.Content")}},
      {"TN_ACT.Header",
       {Elem("wa:IsAccept"), Elem("wa:ACTNUMBER"), Elem("wa:ActDate"), Elem("wa:WBRegId"), ElemOpt("wa:Note")}},
      {"TN_ACT.Content", {ChildOpt("wa:Position", "TN_ACT.Position")}},
      {"TN_ACT.Position", {Elem("wa:Identity"), Elem("wa:InformBRegId"), Elem("wa:RealQuantity")}},

      {"TN_ACT_V2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT_V2.Document")}},
      {"TN_ACT_V2.Document", {Child("ns:WayBillAct_v2", "TN_ACT_V2.Act")}},
      // An acceptance without discrepancies may leave its content out.
      {"TN_ACT_V2.Act", {Child("wa:Header", "TN_ACT_V2.Header"), ChildOpt("wa:Content", "TN_ACT_V2.Content")}},
      {"TN_ACT_V2.Header",
       {Elem("wa:IsAccept"), Elem("wa:ACTNUMBER"), Elem("wa:ActDate"), Elem("wa:WBRegId"), ElemOpt("wa:Note")}},
      {"TN_ACT_V2.Content", {ChildOpt("wa:Position", "TN_ACT_V2.Position")}},
      {"TN_ACT_V2.Position", {Elem("wa:Identity"), Elem("wa:InformF2RegId"), Elem("wa:RealQuantity")}},

      {"TN_ACT_V3", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT_V3.Document")}},
      {"TN_ACT_V3.Document", {Child("ns:WayBillAct_v3", "TN_ACT_V3.Act")}},
      {"TN_ACT_V3.Act", {Child("wa:Header", "TN_ACT_V3.Header"), ChildOpt("wa:Content", "TN_ACT_V3.Content")}},
      {"TN_ACT_V3.Header",
       {Elem("wa:IsAccept"), Elem("wa:ACTNUMBER"), Elem("wa:ActDate"), Elem("wa:WBRegId"), ElemOpt("wa:Note")}},
      {"TN_ACT_V3.Content", {ChildOpt("wa:Position", "TN_ACT_V3.Position")}},
      {"TN_ACT_V3.Position",
       {Elem("wa:Identity"), Elem("wa:InformF2RegId"), Elem("wa:RealQuantity"),
        ChildOpt("wa:MarkInfo", "TN_ACT_V3.MarkInfo")}},
      {"TN_ACT_V3.MarkInfo",
       {ChildOpt("ce:amc", "TN_ACT_V3.Amc"), ChildOpt("ce:ms", "TN_ACT_V3.Amc"), OneOf("ce:amc|ce:ms")}},
      {"TN_ACT_V3.Amc", {}},

      {"TN_ACT_V4", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT_V4.Document")}},
      {"TN_ACT_V4.Document", {Child("ns:WayBillAct_v4", "TN_ACT_V3.Act")}},

      // Repeal request and its answer.
      {"TN_repeal", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_repeal.Document")}},
      {"TN_repeal.Document", {Child("ns:RequestRepealWB", "TN_repeal.Content")}},
      {"TN_repeal.Content",
       {Elem("qp:ClientId"), Elem("qp:RequestNumber"), Elem("qp:RequestDate"), Elem("qp:WBRegId")}},

      {"TN_confirm_repeal",
       {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_confirm_repeal.Document")}},
      {"TN_confirm_repeal.Document", {Child("ns:ConfirmRepealWB", "TN_confirm_repeal.Content")}},
      {"TN_confirm_repeal.Content", {Child("wt:Header", "TN_confirm_repeal.Header")}},
      {"TN_confirm_repeal.Header",
       {Elem("wt:IsConfirm"), Elem("wt:ConfirmNumber"), Elem("wt:ConfirmDate"), Elem("wt:WBRegId"),
        ElemOpt("wt:Note")}},
  });
}

}  // namespace

using namespace utmdoc;

// Files the other side's act under the waybill it names and then moves the waybill's status. False
// means that the verdict is unknown, the waybill was not found or the act could not be stored. A
// status that could not be set does not change the result, since the act is in the database by
// then.
bool TUTM::ProcessWayBillAct(TNode& tree, const QByteArray& stream, const QString& url) {
  const QString cls = tree.ClassName();
  // The version comes from the class the tree was read with, and any class not named here counts
  // as version 1. It also selects the path: 3 gives "Document/WayBillAct_v3", 1 has no suffix.
  const int version = cls == QLatin1String("TN_ACT_V4")   ? 4
                      : cls == QLatin1String("TN_ACT_V3") ? 3
                      : cls == QLatin1String("TN_ACT_V2") ? 2
                                                          : 1;
  const QString path =
      version == 1 ? QStringLiteral("Document/WayBillAct") : QStringLiteral("Document/WayBillAct_v%1").arg(version);
  TNode& act = Need(tree.FindNode(path), path);
  TNode& header = Need(act.FindNode(QStringLiteral("Header")), path + QStringLiteral("/Header"));
  const QString verdict = UtmLower(header.GetValue(QStringLiteral("IsAccept")));
  int kind;
  // "Accepted" alone does not settle the kind. With at least one position in its content the act
  // becomes vidReceivedAct and follows the discrepancy branch below; only an act without positions
  // is a plain acceptance. For "differences", version 1 has no kind of its own and is filed as
  // vidDiffActV2.
  if (verdict == QLatin1String("accepted"))
    kind = act.FindNode(QStringLiteral("Content/Position")) ? vidReceivedAct : vidAcceptAct;
  else if (verdict == QLatin1String("rejected"))
    kind = vidRejectAct;
  else if (verdict == QLatin1String("differences"))
    kind = version == 4 ? vidDiffActV4 : version == 3 ? vidDiffActV3 : vidDiffActV2;
  else
    return false;  // left in the module until a program that reads it comes

  const QString regId = header.GetValue(QStringLiteral("WBRegId"));
  const QString ttnId = WayBillByRegId(*this, regId);
  // The act names its waybill only by registration id, so without a match there is nothing to
  // attach it to.
  if (ttnId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена ТТН для акта поставщика. № справки 2:") + regId);
    return false;
  }
  // Storing comes before the status, so when it fails the status step below is not reached.
  if (!StoreOnWayBill(*this, ttnId, kind, header.GetValue(QStringLiteral("ActNumber")),
                      ParseUtmDate(header.GetValue(QStringLiteral("ActDate"))), true, docStNone, stream, url,
                      QStringLiteral("Получен акт поставщика для ТТН на возврат № %s от %s"),
                      QStringLiteral("Не удалось сохранить акт поставщика в базе данных: ")))
    return false;
  // A plain acceptance or a rejection sets its status whatever the current one is; the other kinds
  // look at it first. For example, an accepted act with a position that arrives for a waybill in
  // ttnStDiffAccepted is stored, but the status stays.
  int status;
  if (kind == vidAcceptAct) {
    status = ttnStAccepted;
  } else if (kind == vidRejectAct) {
    status = ttnStRefused;
  } else {
    // A settled waybill keeps its status when the act comes late.
    const int current = GetTTNStatus(ttnId).toInt();
    // True, because the act itself has been stored and only the status is left alone.
    if (current == ttnStDiffAccepted || current == ttnStDiffRejected || current == ttnStRejectedBySupplier)
      return true;
    status = ttnStDiffReceived;
  }
  (void)SetTTNStatus(ttnId, QString::number(status));
  return true;
}

// Takes the same steps as ProcessWayBillAct, but the status moves to ttnStRepealReceived without a
// look at the current one. StoreRepealAnswer later replaces it with the outcome.
bool TUTM::ProcessRequestRepealWB(TNode& tree, const QByteArray& stream, const QString& url) {
  const QString path = QStringLiteral("Document/RequestRepealWB");
  TNode& request = Need(tree.FindNode(path), path);
  const QString regId = request.GetValue(QStringLiteral("WBRegId"));
  const QString ttnId = WayBillByRegId(*this, regId);
  if (ttnId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена ТТН для отзыва. № справки 2:") + regId);
    return false;
  }
  // StoreAct files our own repeal requests under the same vidRepealRequest. The waybill's status
  // tells the direction: ttnStRepealReceived for theirs, ttnStRepealRequested for ours.
  if (!StoreOnWayBill(*this, ttnId, vidRepealRequest, request.GetValue(QStringLiteral("RequestNumber")),
                      ParseUtmDate(request.GetValue(QStringLiteral("RequestDate"))), true, docStNone, stream, url,
                      QStringLiteral("Получен отзыв на ТТН на возврат № %s от %s"),
                      QStringLiteral("Не удалось сохранить отзыв ТТН в базе данных: ")))
    return false;
  (void)SetTTNStatus(ttnId, QString::number(ttnStRepealReceived));
  return true;
}

namespace {

// Our act, answer or repeal request on a waybill, sent already.
void InsertSentAct(const TUTM& utm, const QString& ttnId, int vid, const QString& replyId, const QByteArray& stream,
                   const QDateTime& date) {
  // The reply id is known because the document has already gone out, so uuid is filled at once.
  // The row of a difference act is created without it and gets it in MarkActSent.
  dm->ExecSQLFmt("INSERT INTO utm_doc (data, org, podr, ttn, date, uuid, vid) VALUES (%s, %s, %s, %s, %d, \"%s\", %d)",
                 {SqlArg::Blob(stream), NullIfEmptyLower(utm.Org.ID), NullIfEmptyLower(utm.PodrId), ttnId,
                  DateTimeToUnix(date), replyId, vid},
                 false);
}

}  // namespace

// Records an act that has been sent. The insert runs as a callback of RecordUtmDoc, and the
// waybill's status is touched only after that has succeeded.
bool TUTM::StoreAct(const QString& ttnId, int vid, const QString& replyId, const QByteArray& stream,
                    const QDateTime& date) {
  if (!RecordUtmDoc(QStringLiteral("Не удалось сохранить акт в базе данных: "),
                    [&] { InsertSentAct(*this, ttnId, vid, replyId, stream, date); }))
    return false;
  // ttnStNone serves as "leave the status alone" for any other kind. An acceptance gives
  // ttnStAcceptSent, not ttnStAccepted, which is set when the other side's acceptance comes in.
  const int status = vid == vidAcceptAct       ? ttnStAcceptSent
                     : vid == vidRejectAct     ? ttnStRejectSent
                     : vid == vidRepealRequest ? ttnStRepealRequested
                                               : ttnStNone;
  if (status != ttnStNone) (void)SetTTNStatus(ttnId, QString::number(status));
  return true;
}

// The kind of the document and the waybill's status both follow accept, so the pair has to be
// changed together.
bool TUTM::StoreRepealAnswer(const QString& ttnId, bool accept, const QString& replyId, const QByteArray& stream,
                             const QDateTime& date) {
  if (!RecordUtmDoc(QStringLiteral("Не удалось сохранить акт в базе данных: "), [&] {
        InsertSentAct(*this, ttnId, accept ? vidRepealAccepted : vidRepealRejected, replyId, stream, date);
      }))
    return false;
  (void)SetTTNStatus(ttnId, QString::number(accept ? ttnStRepealAccepted : ttnStRepealRejected));
  return true;
}

// Stores a difference act that has not been sent yet, as a new row when actId is empty and over
// the existing one otherwise. Either way the waybill's status becomes ttnStDiffCreated. Sending is
// a separate step, SendStoredAct.
bool TUTM::StoreDifferenceAct(const QString& ttnId, const QByteArray& stream, int version, const QString& actId,
                              const QDateTime& date) {
  if (!RecordUtmDoc(QStringLiteral("Не удалось создать акт расхождений в базе данных: "), [&] {
        if (!actId.isEmpty()) {
          // Only the content is replaced; the date and the kind keep their first values.
          // SendStoredAct derives the format from the kind, so version must be the one the row was
          // created with.
          dm->ExecSQLFmt("UPDATE utm_doc SET data=%s WHERE id=%s", {SqlArg::Blob(stream), actId}, false);
          // Leaves the callback only; the status is still set after it.
          return;
        }
        // Any version but 3 and 4 is filed as version 2, in line with SaveDifferenceAct, which
        // turns such versions into 2 before it writes the document.
        const int vid = version == 4 ? vidDiffActV4 : version == 3 ? vidDiffActV3 : vidDiffActV2;
        dm->ExecSQLFmt("INSERT INTO utm_doc (data, org, podr, ttn, date, vid) VALUES (%s, %s, %s, %s, %d, %d)",
                       {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), ttnId,
                        DateTimeToUnix(date), vid},
                       false);
      }))
    return false;
  (void)SetTTNStatus(ttnId, QString::number(ttnStDiffCreated));
  return true;
}

// Completes a stored act after sending: the row gets the reply id and the sent status, then its
// waybill moves to ttnStDiffSent.
bool TUTM::MarkActSent(const QString& actId, const QString& replyId) {
  QString ttnId;
  if (!RecordUtmDoc(QStringLiteral("Не удалось изменить статус акта в базе данных: "), [&] {
        dm->ExecSQLFmt("UPDATE utm_doc SET uuid=\"%s\", status=%d WHERE id=%s", {replyId, int(docStSent), actId},
                       false);
        // Read in the same callback as the update, so the waybill's id is set only when the update
        // went through without an exception.
        ttnId = dm->GetFirstValueFmt("SELECT ttn FROM utm_doc WHERE id=%s", {actId}, QString());
      }))
    return false;
  // An act that gives no waybill id has no status to move.
  if (!ttnId.isEmpty()) (void)SetTTNStatus(ttnId, QString::number(ttnStDiffSent));
  return true;
}

namespace {

// The act's document type of a version: "WayBillAct" or "WayBillAct_vN".
QString ActType(int version) {
  // The same text names the XML element, the end of the service's address and, in SendWayBillAct,
  // the file, so these agree. Values below 2 give the name without a suffix: 0 and 1 "WayBillAct",
  // 4 "WayBillAct_v4".
  return version <= 1 ? QStringLiteral("WayBillAct") : QStringLiteral("WayBillAct_v%1").arg(version);
}

// Opens the act of a version up to and including its wa:Header.
void OpenAct(TXMLWrite& xml, TUTM& utm, int version) {
  // Leaves the envelope, the act and its header open. The caller writes the header's fields and
  // closes wa:Header itself; CloseAct ends the rest.
  OpenUtmEnvelope(xml, ActType(version), utm.GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:") + ActType(version));
  xml.OpenNode(QStringLiteral("wa:Header"));
}

// Closes the act: the regulator wants the unchanged ownership in version 4.
void CloseAct(TXMLWrite& xml, int version) {
  // The caller must have closed wa:Content by now, or the transport node would land inside it
  // instead of beside it.
  if (version == 4) {
    xml.OpenNode(QStringLiteral("wa:Transport"));
    xml.WriteNode(QStringLiteral("wa:ChangeOwnership"), QStringLiteral("NotChange"));
  }
  // Closing the outer node also ends what is still open within it, here the act and in version 4
  // wa:Transport.
  xml.Close(QStringLiteral("ns:Documents"));
}

// Midnight of the current day, so the date written in the act and the one stored with its row are
// the same value without a time of day.
QDateTime Today() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

}  // namespace

bool TUTM::AcceptWayBill(const QString& ttnId, const QString& actNumber) {
  return SendWayBillAct(ttnId, actNumber, true);
}

bool TUTM::RejectWayBill(const QString& ttnId, const QString& actNumber) {
  return SendWayBillAct(ttnId, actNumber, false);
}

// Builds an acceptance or rejection of the whole waybill, sends it and then records it. The result
// tells whether the act was sent, not whether it was recorded.
bool TUTM::SendWayBillAct(const QString& ttnId, const QString& actNumber, bool accept) {
  const QString wbRegId = GetWBRegId(ttnId);
  // The act refers to the waybill by its registration id, so without one it cannot be written.
  if (wbRegId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена справка 2 к ТТН!"));
    return false;
  }
  // The format is read from the text the waybill was received under, with its identity as the
  // fallback when url is empty. The act has to be in the waybill's own format, and
  // ImportWayBillFiles adds endings such as "_v3" to file names to make that format visible.
  QString source = dm->GetFirstValueFmt("SELECT url FROM utm_ttn WHERE id=%s", {ttnId}, QString());
  if (source.isEmpty()) source = dm->GetFirstValueFmt("SELECT identity FROM utm_ttn WHERE id=%s", {ttnId}, QString());
  const int version = GetDocVersion(source);
  const QDateTime actDate = Today();

  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenAct(xml, *this, version);
  xml.WriteNode(QStringLiteral("wa:IsAccept"), accept ? QStringLiteral("Accepted") : QStringLiteral("Rejected"));
  xml.WriteNode(QStringLiteral("wa:ACTNUMBER"), actNumber);
  xml.WriteNode(QStringLiteral("wa:ActDate"), FormatUtmDate(actDate));
  xml.WriteNode(QStringLiteral("wa:WBRegId"), wbRegId);
  xml.WriteNode(QStringLiteral("wa:Note"), QString());
  xml.Close(QStringLiteral("wa:Header"));
  // Empty content: an act from here lists no positions. Those with positions are written by
  // SaveDifferenceAct.
  xml.WriteNode(QStringLiteral("wa:Content"), QString());
  CloseAct(xml, version);

  // The bytes are taken once, so the stored document is the very one that was sent.
  const QByteArray document = xml.Bytes();
  QString replyId;
  if (!SendXml(document, GetURL(QStringLiteral("opt/in/") + ActType(version)), replyId,
               ActType(version) + QStringLiteral(".xml")))
    return false;
  // The act has already left, so a failed record is only logged. A false result would tell the
  // caller that nothing was sent and could lead to a second act.
  if (!StoreAct(ttnId, accept ? vidAcceptAct : vidRejectAct, replyId, document, actDate))
    AddMessage(QStringLiteral("Не удалось сохранить акт в базе данных!"));
  return true;
}

// Writes an act with the quantities really received and stores it without sending. An empty actId
// creates a new row, any other replaces the content of that row.
bool TUTM::SaveDifferenceAct(const TNode& header, const QString& actId, const QString& ttnId,
                             const QString& wbRegId, const QList<TDiffActLine>& lines, const QString& note,
                             int version, const TMarksList* missingMarks) {
  // Difference acts are written in formats 2, 3 and 4 only, so a waybill of format 1 gets an act
  // of version 2.
  if (version != 4 && version != 3) version = 2;
  const QDateTime actDate = Today();
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenAct(xml, *this, version);
  xml.WriteNode(QStringLiteral("wa:IsAccept"), QStringLiteral("Differences"));
  xml.WriteNode(QStringLiteral("wa:ACTNUMBER"), header.GetValue(QStringLiteral("NUMBER")));
  xml.WriteNode(QStringLiteral("wa:ActDate"), FormatUtmDate(actDate));
  xml.WriteNode(QStringLiteral("wa:WBRegId"), wbRegId);
  xml.WriteNode(QStringLiteral("wa:Note"), note);
  xml.Close(QStringLiteral("wa:Header"));
  xml.OpenNode(QStringLiteral("wa:Content"));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const TDiffActLine& line = lines[i];
    xml.OpenNode(QStringLiteral("wa:Position"));
    xml.WriteNode(QStringLiteral("wa:Identity"), line.Identity);
    xml.WriteNode(QStringLiteral("wa:InformF2RegId"), line.F2RegId);
    xml.WriteNode(QStringLiteral("wa:RealQuantity"), FormatUtmNumber(line.RealQuantity, 4));
    // A row whose key holds no marks writes none: the regulator refuses an
    // empty list.
    if (version > 2 && missingMarks) {
      // The marks are keyed by the row's number counted from 1: lines[0] looks up "1", lines[1]
      // looks up "2". Lines must therefore stay in the order the marks were collected in. Version
      // 2 is kept out above because its position has no wa:MarkInfo in the schema.
      if (const TMyStringList* marks = missingMarks->GetMarks(QString::number(i + 1)))
        WriteExciseMarkList(xml, QStringLiteral("wa:MarkInfo"), marks->Items());
    }
    xml.Close(QStringLiteral("wa:Position"));
  }
  xml.Close(QStringLiteral("wa:Content"));
  CloseAct(xml, version);
  // The version after the adjustment at the top is passed on, so the row's kind matches the
  // document just written.
  return StoreDifferenceAct(ttnId, xml.Bytes(), version, actId, actDate);
}

// Sends the stored bytes as they are, without building the act again. An unknown id raises an
// exception, while a failed sending returns false and leaves the row unsent, so it can be tried
// again.
bool TUTM::SendStoredAct(const QString& actId) {
  TQueryPtr q = dm->OpenSQLFmt("SELECT data, vid FROM utm_doc WHERE id=%s", {actId});
  if (q->IsEmpty()) throw Exception(QStringLiteral("Не найден акт расхождений с Id:") + actId);
  const int vid = q->FieldByName(QStringLiteral("vid")).AsInteger();
  // The reverse of the choice in StoreDifferenceAct: the kind gives the version and the version
  // gives the address. A new kind of difference act has to be added in both places, or it would go
  // out as version 1.
  const int version = vid == vidDiffActV4 ? 4 : vid == vidDiffActV3 ? 3 : vid == vidDiffActV2 ? 2 : 1;
  QString replyId;
  if (!SendXml(q->FieldByName(QStringLiteral("data")).AsBlob(), GetURL(QStringLiteral("opt/in/") + ActType(version)),
               replyId, QStringLiteral("TTNAct1.xml")))
    return false;
  (void)MarkActSent(actId, replyId);
  // True even when MarkActSent fails, because the act has been sent by then.
  return true;
}

const TUtmDocFamily& ActDocs() {
  // One handler serves the four act formats, since ProcessWayBillAct reads the version from the
  // class of the tree. A further format needs its schema, its row in Incoming and its case in that
  // method.
  const TUtmDocHandler act = UtmMethod<&TUTM::ProcessWayBillAct>;
  // Built on the first call and shared by later ones, so the returned reference stays valid. The
  // tickets of all four act formats map to one kind, and those of repeal requests have their own.
  static const TUtmDocFamily family{
      .Name = "acts",
      .RegisterNodes = RegisterUtmActDocNodes,
      .Incoming = {
          {"waybillact", "TN_ACT", act},
          {"waybillact_v2", "TN_ACT_V2", act},
          {"waybillact_v3", "TN_ACT_V3", act},
          {"waybillact_v4", "TN_ACT_V4", act},
          {"requestrepealwb", "TN_repeal", UtmMethod<&TUTM::ProcessRequestRepealWB>},
      },
      .Captions = {{"waybillact", "Акт поставщика"}, {"requestrepealwb", "Отзыв ТТН"}},
      .TicketKinds = {{"waybillact_v4", vidActTicket},
                      {"waybillact_v3", vidActTicket},
                      {"waybillact_v2", vidActTicket},
                      {"waybillact", vidActTicket},
                      {"requestrepealwb", vidRepealTicket}},
  };
  return family;
}
