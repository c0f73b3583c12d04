// Retail cheques: sent in one step (TUTM::PostCheque), stored in utm_cheque.
#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/myxmlwrite.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "utm/negais.h"
#include "core/datamodule_queries.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

// Sends retail cheques to the transport module, stores them in utm_cheque, and files the barcodes
// that come back for unreadable marks. SendChequeEgais and SendChequeRMK follow the same path:
// build the XML, register it with TNEGAIS, post it, confirm or cancel the registration, then call
// StoreCheque. The registration has to be settled after the post, because only the receipt
// supplies the url that Confirm needs. ProcessReplyBarcode is independent of that path and reads
// the module's outgoing list. The cheque list and schema are registered through ChequeDocs.
void RegisterUtmNodes() {
  using namespace nodeschema;
  RegisterNodeSchema("utm", {
      // The retail cheque has no envelope: the root Cheque carries its data
      // in attributes, and every item is an empty element with attributes.
      {"TN_CHEQUE",
       {Attr("inn"), Attr("kpp"), Attr("address"), Attr("name"), Attr("kassa"), Attr("shift"),
        Attr("number"), Attr("datetime"), ChildOpt("Bottle", "TN_CHEQUE.Bottle"),
        ChildOpt("nopdf", "TN_CHEQUE.Nopdf")}},
      {"TN_CHEQUE.Bottle", {Attr("price"), Attr("barcode"), AttrOpt("ean"), AttrOpt("volume")}},
      {"TN_CHEQUE.Nopdf",
       {Attr("code"), Attr("price"), Attr("bname"), Attr("volume"), Attr("ean"), Attr("count"),
        AttrOpt("alc")}},
  });
}

// Inserts one cheque row and reports the outcome through id alone: the new row's id, or "-1" when
// RecordUtmDoc fails. Both senders compare id with "-1" to decide whether to warn the user, so
// that value must stay in step with them.
void TUTM::StoreCheque(const QString& num, const QString& shift, QString& id, const QByteArray& stream,
                       const QDateTime& date, const QString& url) {
  QString newId;
  id = RecordUtmDoc(QStringLiteral("Не удалось сохранить чек в базе данных: "),
                    [&] {
                      // org and podr go into the statement without quotes, unlike num, shift and
                      // url, so NullIfEmptyLower has to return a complete SQL value.
                      dm->ExecSQLFmt("INSERT INTO utm_cheque (data, org, podr, num, shift, date, url) "
                                     "VALUES (%s, %s, %s, \"%s\", \"%s\", %d, \"%s\")",
                                     {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), num,
                                      shift, DateTimeToUnix(date), url},
                                     false, &newId);
                    })
           ? newId
           : QStringLiteral("-1");
}

// Starts out empty. SendChequeEgais tests it before the call and treats an unset printer like a
// failed print.
TUTM::TSlipPrinter TUTM::PrintSlip;

namespace {

// The cheque's own data, the same for the copy sent and the copy stored.
void OpenCheque(TXMLWrite& w, const TOrg& org, const QDateTime& moment, const QString& kpp, const QString& kassa,
                const QString& number, const QString& shift) {
  // Names and values are two parallel lists matched by position, so an attribute added to one
  // needs its value at the same place in the other.
  w.OpenNodeWithAttrs(QStringLiteral("Cheque"),
                      {QStringLiteral("inn"), QStringLiteral("datetime"), QStringLiteral("kpp"),
                       QStringLiteral("kassa"), QStringLiteral("address"), QStringLiteral("name"),
                       QStringLiteral("number"), QStringLiteral("shift")},
                      {org.INN, FormatChequeDateTime(moment), kpp, kassa,
                       TSettings::GetValue(kSettingChequeShopAddress), TSettings::GetValue(kSettingChequeShopName),
                       number, shift});
}

// The sign is glued on as text, "-" for a return and nothing for a sale, so the price itself is
// expected without a minus.
QString ChequePrice(const QString& sign, const QString& price) { return sign + FormatUtmNumber(price, 2); }

// The form writes ean always, the cash desk only when the line has one.
void WriteBottle(TXMLWrite& w, const TEgaisChequeLine& line, const QString& sign, bool eanAlways) {
  // Each attribute is appended to both lists in the same step; the optional ean would otherwise
  // shift the price onto the wrong name.
  QStringList names{QStringLiteral("barcode")}, values{line.Mark};
  if (eanAlways || !line.Ean.isEmpty()) {
    names << QStringLiteral("ean");
    values << line.Ean;
  }
  names << QStringLiteral("price");
  values << ChequePrice(sign, line.Price);
  w.WriteEmptyNode(QStringLiteral("Bottle"), names, values);
}

// A refusal of the module: its text, then the lines whose marks it names.
void LogChequeError(const QString& errorBody, const QList<TEgaisChequeLine>& bottles) {
  // The match is a plain substring search, and an empty mark would be found in any text. Both
  // callers therefore pass just the lines that have a mark.
  const QString text = ExtractUtmError(errorBody);
  AddMessage(text);
  for (const TEgaisChequeLine& line : bottles)
    if (text.contains(line.Mark))
      AddMessage(QStringLiteral("Ошибка при проверке ЕГАИС марки в строке № ") + QString::number(line.Row));
}

}  // namespace

// Splits the lines into marked bottles, which are sent, and plain ones, which appear only in the
// stored copy. Returns false when registration or posting fails, and nothing is stored then. Once
// the module has accepted the cheque the result is true even if printing or storing fails; id
// stays "-1" if the row was not written. A cheque with no marked line skips the module and is
// stored with an empty url.
bool TUTM::SendChequeEgais(const QString& number, const QString& shift, bool isReturn,
                           const QList<TEgaisChequeLine>& lines, const QDateTime& chequeDate, QString& id) {
  id = QStringLiteral("-1");
  QList<TEgaisChequeLine> bottles;
  bool hasPlain = false;
  for (const TEgaisChequeLine& line : lines) {
    if (line.Mark.isEmpty())
      hasPlain = true;
    else
      bottles.append(line);
  }
  const QString sign = isReturn ? QStringLiteral("-") : QString();
  // A return carries the date given by the caller, a sale the current time. The value is taken
  // once so that the sent XML, the stored copy and the date column agree.
  const QDateTime moment = isReturn ? chequeDate : Now();
  const QString kassa = TSettings::GetValue(kSettingChequeKkmNum);

  TXMLWrite sent(QStringLiteral("utf-8"));
  OpenCheque(sent, Org, moment, Org.KPP, kassa, number, shift);
  // Holds the original row numbers of the sent bottles. With a plain line in row 1 and marks in
  // rows 2 and 3, the XML has two Bottle elements and rows is {2, 3}. The list is passed on only
  // when plain lines were left out.
  QList<int> rows;
  for (const TEgaisChequeLine& line : bottles) {
    WriteBottle(sent, line, sign, true);
    rows.append(line.Row);
  }
  sent.Close();
  const QByteArray sentBytes = sent.Bytes();

  QString url;
  if (!bottles.isEmpty()) {
    QString registrationId;
    const qint32 r = TNEGAIS::RegisterCheque(sentBytes, GetFsrarId(), Org.UUID, hasPlain ? &rows : nullptr,
                                             registrationId);
    // Nothing has been posted or registered at this point, so there is nothing to cancel.
    if (r == TNEGAIS::rcRefused) return false;
    std::unique_ptr<TNode> receipt;
    QString errorBody;
    if (!PostCheque(sentBytes, GetURL(QStringLiteral("xml")), QStringLiteral("@Cheque.xml"), receipt, errorBody)) {
      // Only rcRegistered leaves a registration to settle. Other results that are not a refusal
      // let the cheque go out, but neither Cancel nor Confirm is called for them.
      if (r == TNEGAIS::rcRegistered) TNEGAIS::Cancel(registrationId);
      if (!errorBody.isEmpty()) LogChequeError(errorBody, bottles);
      return false;
    }
    url = receipt->GetValue(QStringLiteral("url"));
    if (r == TNEGAIS::rcRegistered) TNEGAIS::Confirm(registrationId, url);
    // The cheque is already accepted here, so a missing or failing printer gives a message and the
    // code goes on to store the cheque.
    if (!PrintSlip || !PrintSlip(*receipt, Org.INN, Org.KPP, number, shift))
      AddMessage(QStringLiteral("Чек был отправлен в ЕГАИС, но напечатать его не удалось!"));
  }

  QByteArray stored = sentBytes;
  // A cheque of marked lines alone is stored byte for byte as sent. With plain lines a second XML
  // is built under the same header, walking all lines in their original order and adding a nopdf
  // element for goods found by barcode.
  if (hasPlain) {
    TXMLWrite copy(QStringLiteral("utf-8"));
    OpenCheque(copy, Org, moment, Org.KPP, kassa, number, shift);
    for (const TEgaisChequeLine& line : lines) {
      if (!line.Mark.isEmpty()) {
        WriteBottle(copy, line, sign, true);
        continue;
      }
      TGoods goods;
      if (!GetGoodsByBarcode(line.Ean, goods)) continue;
      QStringList names{QStringLiteral("code"), QStringLiteral("price"), QStringLiteral("bname"),
                        QStringLiteral("volume"), QStringLiteral("ean"), QStringLiteral("count")};
      QStringList values{goods.VID, ChequePrice(sign, line.Price), goods.NAME, goods.VOLUME, line.Ean,
                         QStringLiteral("1")};
      if (!goods.ALCCODE.isEmpty()) {
        names << QStringLiteral("alccode");
        values << goods.ALCCODE;
      }
      copy.WriteEmptyNode(QStringLiteral("nopdf"), names, values);
    }
    copy.Close();
    stored = copy.Bytes();
  }
  StoreCheque(number, shift, id, stored, moment, url);
  // The wording depends on whether anything was sent: without bottles the cheque never left the
  // program, so the message must not say it did.
  if (id == QLatin1String("-1"))
    AddMessage(bottles.isEmpty() ? QStringLiteral("Не удалось сохранить пивной чек в базе данных!")
                                 : QStringLiteral("Чек был отправлен в ЕГАИС, но сохранить его в базе данных не удалось!"));
  return true;
}

// The cash desk variant. The caller supplies the cash register number, the KPP comes from its own
// setting, and a return is stamped with the current time too. Cancelled and unmarked lines are
// left out of both the sent and the stored cheque, which are the same bytes. No slip is printed;
// the receipt is handed back to the caller instead.
bool TUTM::SendChequeRMK(const QString& kassa, const QString& number, const QString& shift,
                         const QList<TEgaisChequeLine>& lines, bool isReturn, QString& id,
                         std::unique_ptr<TNode>& receipt) {
  id = QStringLiteral("-1");
  // Drops whatever the caller's pointer held, so a refused registration cannot leave the receipt
  // of an earlier cheque in it.
  receipt.reset();
  const QString sign = isReturn ? QStringLiteral("-") : QString();
  const QDateTime moment = Now();
  TXMLWrite w(QStringLiteral("utf-8"));
  OpenCheque(w, Org, moment, TSettings::GetValue(kSettingRmkKpp), kassa, number, shift);
  QList<TEgaisChequeLine> bottles;
  for (const TEgaisChequeLine& line : lines) {
    if (line.Cancelled || line.Mark.isEmpty()) continue;
    WriteBottle(w, line, sign, false);
    // Kept solely for LogChequeError, so that a mark named in the error text can be traced back to
    // its row.
    bottles.append(line);
  }
  w.Close();
  const QByteArray bytes = w.Bytes();

  QString registrationId;
  const qint32 r = TNEGAIS::RegisterCheque(bytes, GetFsrarId(), Org.UUID, nullptr, registrationId);
  if (r == TNEGAIS::rcRefused) return false;
  QString errorBody;
  if (!PostCheque(bytes, GetURL(QStringLiteral("xml")), QStringLiteral("@Cheque.xml"), receipt, errorBody)) {
    if (r == TNEGAIS::rcRegistered) TNEGAIS::Cancel(registrationId);
    if (!errorBody.isEmpty()) LogChequeError(errorBody, bottles);
    return false;
  }
  const QString url = receipt->GetValue(QStringLiteral("url"));
  if (r == TNEGAIS::rcRegistered) TNEGAIS::Confirm(registrationId, url);
  StoreCheque(number, shift, id, bytes, moment, url);
  if (id == QLatin1String("-1"))
    AddMessage(QStringLiteral("Чек был отправлен в ЕГАИС, но сохранить его в базе данных не удалось!"));
  return true;
}

// Goes through the module's list and picks replies by their url, compared in lower case. A reply
// that cannot be fetched or has no Marks node is skipped and the loop goes on to the next one.
void TUTM::ProcessReplyBarcode() {
  std::unique_ptr<TNode> list;
  if (!GetOutList(list)) return;
  for (const TNode* entry : UtmListUrls(*list)) {
    const QString& url = entry->Text;
    if (!UtmLower(url).contains(QLatin1String("replybarcode"))) continue;
    std::unique_ptr<TNode> tree;
    if (!GetNode(url, "TN_BARCODE", tree)) continue;
    TNode* marks = tree->FindNode(QStringLiteral("Document/ReplyBarcode/Marks"));
    if (!marks) continue;
    // One answer is one unit of work: its marks are filed together or not at all.
    TUnitOfWork unit;
    TNodeIterator it = marks->GetIterator(QStringLiteral("Mark"));
    while (it.Prev())
      StoreUnreadableMark(it.GetValue(QStringLiteral("Type")) + QLatin1Char('-') + it.GetValue(QStringLiteral("Rank")) +
                              it.GetValue(QStringLiteral("Number")),
                          it.GetValue(QStringLiteral("Barcode")));
    unit.Commit();
  }
}

namespace {

QString sqUtm_chequeCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? ListDateTimeText(q, row, "date") : QString();
}

void RegisterChequeLists() {
  // The select ends in "org IS", so it is not a complete statement by itself; the condition's
  // value has to follow.
  Tdm::AddSqlVariants(ListName::sqUtm_cheque,
                      UtmListVariants(QStringLiteral("SELECT utm_cheque.id, utm_cheque.org, utm_cheque.podr, utm_cheque.date, utm_cheque.num, utm_cheque.shift, utm_cheque.url FROM utm_cheque WHERE utm_cheque.org IS"),
                                      QStringLiteral("utm_cheque")));
  Tdm::AddListQueries([](Tdm& db) {
    AddUtmListQuery(db, ListName::sqUtm_cheque, "dsUtm_cheque", {QStringLiteral("st_date")}, sqUtm_chequeCalcFields);
  });
}

}  // namespace

const TUtmDocFamily& ChequeDocs() {
  // Has no ticket kinds, since a cheque gets its receipt directly from PostCheque.
  static const TUtmDocFamily family{
      .Name = "cheques",
      .RegisterNodes = RegisterUtmNodes,
      .RegisterLists = RegisterChequeLists,
  };
  return family;
}
