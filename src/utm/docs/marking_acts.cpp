// The marking documents we build and post (register-1 write-offs by marks,
// fixation and release of marks), and the repeal requests and answers about
// registered documents, which are posted first and stored once posted.
#include "core/containers.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/errors.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "services/show_messages.h"
#include "utm/mark_kinds.h"
#include "utm/utm_docs.h"
#include "utm/utm_envelope.h"
#include "utm/utm_int.h"

namespace {

// The identity of a stored row, or a new one for a new document.
bool MuIdentity(const QString& id, QString& identity) {
  // An empty id stands for a document not stored yet. Both Save methods write the identity chosen
  // here into the XML and also hand it to SaveMU, so the document and its row carry the same one.
  if (id.isEmpty()) {
    identity = dm->NewUuidHex();
    return true;
  }
  // A stored document keeps the identity it already has: saving it again rebuilds the XML around
  // the old value instead of issuing a new one.
  TQueryPtr row = dm->OpenSQLFmt("SELECT identity FROM utm_mu WHERE id=%s", {id});
  if (row->IsEmpty()) {
    // Rewriting a row that is gone would store nothing and report success.
    AddMessage(QStringLiteral("Не найден документ с Id:") + id);
    return false;
  }
  identity = row->Field(0).AsString();
  return true;
}

QString Verdict(bool accept) { return accept ? QStringLiteral("Accepted") : QStringLiteral("Rejected"); }

}  // namespace

// Builds the whole act in memory and hands it to SaveMU; nothing is posted here, SendStoredMU does
// that from the stored bytes. The grid's cells are read by position: 0 is the position's identity,
// 5 the quantity, 6 the sum, 7 the form 2 id and 9 the key under which marks holds the position's
// marks. A change of the grid's columns must be matched here.
bool TUTM::SaveActWriteOff(QString& id, const QString& number, const QString& kind, const QString& note,
                           const QDateTime& date, const TUtmGridRows& grid, const TMarksList& marks) {
  QString identity;
  if (!MuIdentity(id, identity)) return false;
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, QStringLiteral("ActWriteOff_v3"), GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:ActWriteOff_v3"));
  xml.WriteNode(QStringLiteral("awr:Identity"), identity);
  xml.OpenNode(QStringLiteral("awr:Header"));
  xml.WriteNode(QStringLiteral("awr:ActNumber"), number);
  xml.WriteNode(QStringLiteral("awr:ActDate"), FormatUtmDate(date));
  xml.WriteNode(QStringLiteral("awr:TypeWriteOff"), kind);
  xml.WriteNode(QStringLiteral("awr:Note"), note);
  xml.Close(QStringLiteral("awr:Header"));
  xml.OpenNode(QStringLiteral("awr:Content"));
  for (const QStringList& row : grid) {
    xml.OpenNode(QStringLiteral("awr:Position"));
    // QStringList::value gives an empty string for a column the row lacks, so a short row does not
    // read out of range.
    xml.WriteNode(QStringLiteral("awr:Identity"), row.value(0));
    const QString quantity = row.value(5);
    // A position without a quantity is written as 1, so the element is present in each position.
    xml.WriteNode(QStringLiteral("awr:Quantity"), quantity.isEmpty() ? QStringLiteral("1") : FormatUtmNumber(quantity, 4));
    const QString sum = row.value(6);
    // The test is on the text: an empty sum and exactly "0" leave the element out, while a text
    // such as "0.00" is still written.
    if (!sum.isEmpty() && sum != QLatin1String("0"))
      xml.WriteNode(QStringLiteral("awr:SumSale"), FormatUtmNumber(sum, 2));
    xml.OpenNode(QStringLiteral("awr:InformF1F2"));
    xml.OpenNode(QStringLiteral("awr:InformF2"));
    xml.WriteNode(QStringLiteral("pref:F2RegId"), row.value(7));
    xml.Close(QStringLiteral("awr:InformF2"));
    xml.Close(QStringLiteral("awr:InformF1F2"));
    // A key without marks writes no list: the register's schema refuses one.
    if (const TMyStringList* group = row.value(9).isEmpty() ? nullptr : marks.GetMarks(row.value(9)))
      WriteExciseMarkList(xml, QStringLiteral("awr:MarkCodeInfo"), group->Items());
    xml.Close(QStringLiteral("awr:Position"));
  }
  // awr:Content and the act's own element are still open here; closing the outermost element by
  // name is relied on to end them too. The other builders in this file finish the same way.
  xml.Close(QStringLiteral("ns:Documents"));
  return SaveMU(id, muWriteOff, xml.Bytes(), date, number, identity);
}

// One builder serves both fixation and release, as the two documents differ here only in the type
// name. The kind is also what SaveMU files the row under, so it decides which type SendStoredMU
// later posts.
bool TUTM::SaveActFixBarCode(QString& id, const QString& number, int kind, const TFixBarCodeItems& lists,
                             const QDateTime& date, const QString& note) {
  QString identity;
  if (!MuIdentity(id, identity)) return false;
  // Whatever is not muFixBarCode becomes a release, so callers must pass only one of the two
  // kinds.
  const QString type = kind == muFixBarCode ? QStringLiteral("ActFixBarCode") : QStringLiteral("ActUnFixBarCode");
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:") + type);
  xml.WriteNode(QStringLiteral("awr:Identity"), identity);
  xml.OpenNode(QStringLiteral("awr:Header"));
  xml.WriteNode(QStringLiteral("awr:Number"), number);
  xml.WriteNode(QStringLiteral("awr:ActDate"), FormatUtmDate(date));
  xml.WriteNode(QStringLiteral("awr:Note"), note);
  xml.Close(QStringLiteral("awr:Header"));
  xml.OpenNode(QStringLiteral("awr:Content"));
  for (qsizetype i = 0; i < lists.size(); ++i) {
    xml.OpenNode(QStringLiteral("awr:Position"));
    // Positions are numbered from 1 in list order: the item at index 0 gets identity "1".
    xml.WriteNode(QStringLiteral("awr:Identity"), QString::number(i + 1));
    xml.WriteNode(QStringLiteral("awr:Inform2RegId"), lists[i].F2RegId);
    WriteMarkList(xml, QStringLiteral("awr:MarkInfo"), QStringLiteral("ce:amc"), lists[i].Marks);
    xml.Close(QStringLiteral("awr:Position"));
  }
  xml.Close(QStringLiteral("ns:Documents"));
  return SaveMU(id, kind, xml.Bytes(), date, number, identity);
}

// Posts the bytes exactly as they were saved, without rebuilding the document. A missing row
// throws, unlike the other failures: a refused post or a vid outside the table returns false.
bool TUTM::SendStoredMU(const QString& id) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT vid, data FROM utm_mu WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Не найден документ с Id:") + id);
  // The type makes both the address and the file name: vid "1" goes to opt/in/ActWriteOff_v3 as
  // ActWriteOff_v3.xml. For the acts built above it must equal the element written into the stored
  // document.
  static const struct {
    const char* vid;
    const char* type;
  } kPosts[] = {
      {"0", "ActFixBarCode"},
      {"1", "ActWriteOff_v3"},
      {"2", "ActUnFixBarCode"},
      // The inventory's local record goes as the register asks for a
      // write-off of the second format; no window posts one.
      {"3", "ActWriteOff_v2"},
  };
  const QString vid = row->Field(0).AsString();
  for (const auto& post : kPosts) {
    if (vid != QLatin1String(post.vid)) continue;
    const QString type = QLatin1String(post.type);
    QString replyId;
    if (!SendXml(row->Field(1).AsBlob(), GetURL(QStringLiteral("opt/in/") + type), replyId,
                 type + QStringLiteral(".xml")))
      return false;
    // Reached only after a successful post, so a failed one leaves the row unmarked. The replyId
    // is kept with the document it belongs to.
    MarkMUSent(id, replyId);
    return true;
  }
  return false;
}

namespace {

// A repeal request: ns:<type> with our FSRAR id, the number, the date and
// the register's id of the document to repeal under regIdName.
QByteArray RepealRequest(TUTM& utm, const QString& type, const QString& number, const QDateTime& date,
                         const QString& regIdName, const QString& regId) {
  // The two callers differ only in the type and in the element that names the repealed document:
  // qp:WBRegId for a waybill, qp:AWORegId for a write-off act.
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, utm.GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:") + type);
  xml.WriteNode(QStringLiteral("qp:ClientId"), utm.GetFsrarId());
  xml.WriteNode(QStringLiteral("qp:RequestNumber"), number);
  xml.WriteNode(QStringLiteral("qp:RequestDate"), FormatUtmDateTime(date));
  xml.WriteNode(regIdName, regId);
  xml.Close(QStringLiteral("ns:Documents"));
  return xml.Bytes();
}

}  // namespace

// The result tells whether the request was posted, not whether it was stored. Once SendXml
// succeeds the module has the request, so a failure to store it is only shown as a message;
// returning false would invite a second post of the same request.
bool TUTM::SendRequestRepealWB(const QString& ttnId, const QString& number) {
  // The register knows the waybill by the id from its form 2 registration, not by our ttnId. Until
  // ProcessFormBReg has stored that registration there is nothing to refer to, and no request is
  // sent.
  const QString wbRegId = GetWBRegId(ttnId);
  if (wbRegId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена справка 2 к ТТН!"));
    return false;
  }
  // The time is cut to midnight, and the same value goes into the document and to StoreAct: a
  // request made at 14:35 is dated 00:00 of that day in both.
  const QDateTime requestDate(Now().date(), QTime(0, 0));
  const QByteArray document = RepealRequest(*this, QStringLiteral("RequestRepealWB"), number, requestDate,
                                            QStringLiteral("qp:WBRegId"), wbRegId);
  QString replyId;
  if (!SendXml(document, GetURL(QStringLiteral("opt/in/RequestRepealWB")), replyId,
               QStringLiteral("@RequestRepealWB.xml")))
    return false;
  if (!StoreAct(ttnId, vidRepealRequest, replyId, document, requestDate))
    AddMessage(QStringLiteral("Не удалось сохранить отзыв в базе данных!"));
  return true;
}

// Follows the same path as the waybill's repeal, with the same meaning of the result, but the
// register's id comes from the ticket received for the act, so an act without such a ticket cannot
// be repealed.
bool TUTM::SendRequestRepealAWO(const QString& muId, const QString& number) {
  const QString awoRegId = GetMUTicketRegId(muId);
  if (awoRegId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена квитанция о приемки акта!"));
    return false;
  }
  const QDateTime requestDate(Now().date(), QTime(0, 0));
  const QByteArray document = RepealRequest(*this, QStringLiteral("RequestRepealAWO"), number, requestDate,
                                            QStringLiteral("qp:AWORegId"), awoRegId);
  QString replyId;
  if (!SendXml(document, GetURL(QStringLiteral("opt/in/RequestRepealAWO")), replyId,
               QStringLiteral("@RequestRepealAWO.xml")))
    return false;
  if (!StoreMUAct(muId, document, replyId, requestDate))
    AddMessage(QStringLiteral("Не удалось сохранить отзыв в базе данных!"));
  return true;
}

// Answers a change of quantities in a waybill, accepting or refusing it. As with the repeals, true
// means posted, even when the answer could not be stored afterwards. The ticket takes the
// waybill's own number, which is empty if the row is not found.
bool TUTM::SendConfirmTicket(const QString& ttnId, bool accept) {
  const QString number = dm->GetFirstValueFmt("SELECT num FROM utm_ttn where id=%s", {ttnId}, QString());
  const QString wbRegId = GetWBRegId(ttnId);
  if (wbRegId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена справка 2 к ТТН!"));
    return false;
  }
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, QStringLiteral("ConfirmTicket"), GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:ConfirmTicket"));
  xml.OpenNode(QStringLiteral("wt:Header"));
  xml.WriteNode(QStringLiteral("wt:IsConfirm"), Verdict(accept));
  xml.WriteNode(QStringLiteral("wt:TicketNumber"), number);
  xml.WriteNode(QStringLiteral("wt:TicketDate"), FormatUtmDate(Now()));
  xml.WriteNode(QStringLiteral("wt:WBRegId"), wbRegId);
  xml.WriteNode(QStringLiteral("wt:Note"), accept ? QStringLiteral("Принимаем изменения количества")
                                                  : QStringLiteral("Не принимаем изменений количества"));
  xml.Close(QStringLiteral("ns:Documents"));
  const QByteArray document = xml.Bytes();
  QString replyId;
  // The address names WayBillTicket although the document's element is ConfirmTicket, so the
  // address cannot be derived from the type as SendStoredMU does.
  if (!SendXml(document, GetURL(QStringLiteral("opt/in/WayBillTicket")), replyId,
               QStringLiteral("@TTNConfirmTicket1.xml")))
    return false;
  // Our own answer is filed as a confirmation received, in one unit of work.
  bool stored = false;
  // This member is read below when deciding on the commit. It is cleared first so that a value
  // left by earlier processing cannot commit the writes of a failed one, and cleared again at the
  // end for whoever runs next.
  KeepWritesOnFailure = false;
  try {
    RegisterUtmDocNodes();
    std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_CONFIRM_TICKET", document, false, false);
    TUnitOfWork work;
    stored = ProcessConfirmTicket(*tree, document, replyId);
    // A failed result is still committed when KeepWritesOnFailure was set during processing. In
    // that case stored stays false, so the user sees the message below although some writes were
    // kept.
    if (stored || KeepWritesOnFailure) work.Commit();
  } catch (const std::exception& e) {
    // The answer is already posted, so an error in filing it is shown and goes no further; the
    // method still returns true.
    AddMessage(ExceptionMessage(e));
  }
  KeepWritesOnFailure = false;
  if (!stored) AddMessage(QStringLiteral("Не удалось сохранить квитанцию в базе данных!"));
  return true;
}

// Answers a request to cancel a waybill's posting. The order is again register id, post, store;
// accept reaches both the document's verdict and StoreRepealAnswer, so the stored answer agrees
// with the one sent.
bool TUTM::SendConfirmRepealWB(const QString& ttnId, bool accept) {
  const QString number = dm->GetFirstValueFmt("SELECT num FROM utm_ttn where id=%s", {ttnId}, QString());
  const QString wbRegId = GetWBRegId(ttnId);
  if (wbRegId.isEmpty()) {
    AddMessage(QStringLiteral("Не найдена справка 2 к ТТН!"));
    return false;
  }
  // Taken once, so that the date in the document and the stored one cannot differ when midnight
  // passes during the post.
  const QDateTime today(Now().date(), QTime(0, 0));
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, QStringLiteral("ConfirmRepealWB"), GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:ConfirmRepealWB"));
  xml.OpenNode(QStringLiteral("wt:Header"));
  xml.WriteNode(QStringLiteral("wt:IsConfirm"), Verdict(accept));
  xml.WriteNode(QStringLiteral("wt:ConfirmNumber"), number);
  xml.WriteNode(QStringLiteral("wt:ConfirmDate"), FormatUtmDate(today));
  xml.WriteNode(QStringLiteral("wt:WBRegId"), wbRegId);
  xml.WriteNode(QStringLiteral("wt:Note"), accept ? QStringLiteral("Подтверждаем отмену проведения ТТН")
                                                  : QStringLiteral("Отказ отмены проведения ТТН"));
  xml.Close(QStringLiteral("ns:Documents"));
  const QByteArray document = xml.Bytes();
  QString replyId;
  if (!SendXml(document, GetURL(QStringLiteral("opt/in/ConfirmRepealWB")), replyId,
               QStringLiteral("@ConfirmRepealWB.xml")))
    return false;
  if (!StoreRepealAnswer(ttnId, accept, replyId, document, today))
    AddMessage(QStringLiteral("Не удалось сохранить ответ в базе данных!"));
  return true;
}
