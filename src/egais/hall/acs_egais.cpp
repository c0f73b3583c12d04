/*
 * Backs the editing of shop charge-on, write-off and regrading acts: it reads stored acts from
 * utm_tts, proposes lines and numbers, and checks input before use. Stored blobs are parsed into
 * node trees and flattened into text rows whose column order the screens share, so the layouts
 * built here must agree with the ac and ps column constants. Proposed lines come from comparing
 * local rests with a register-2 reply, or from that reply's negative rests. The checking functions
 * return an empty string for success, otherwise the message to show. Scanned codes are first
 * resolved to an alccode, then merged into the rows.
 */
#include "egais/hall/acs_egais.h"

#include <QDateTime>
#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "utm/docs/waybills.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

const QString kChargeOnHeader = QStringLiteral("Document/ActChargeOnShop_v2/Header");
const QString kChargeOnContent = QStringLiteral("Document/ActChargeOnShop_v2/Content");
const QString kWriteOffContent = QStringLiteral("Document/ActWriteOffShop_v2/Content");
// Unlike the stored acts above, the reply's path carries namespace prefixes, and they are part of
// the names being searched for.
const QString kReg2Products = QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:Products");

// Any vid other than ttsChargeOn is read as a write-off, so callers pass only those two kinds. The
// node classes are registered before one is looked up by name. The caller owns the tree, and the
// nodes found in it live only as long as it does.
std::unique_ptr<TNode> ParseStoredAct(const QByteArray& data, int vid) {
  RegisterUtmDocNodes();
  return TNode::CreateFromBlob(TNodeClass(vid == ttsChargeOn ? "TN_ACS" : "TN_AWR"), data, false, false);
}

// A position's product: its name from the full product, or from the bare
// alccode's card or goods (the alccode itself when neither has one).
struct TPositionProduct {
  QString Name, Kind, Capacity, Alccode;
  // Set when only an alccode is known; Kind and Capacity are then left empty.
  bool Bare = false;
};
TPositionProduct PositionProduct(const TNode& position) {
  TPositionProduct p;
  const QString bare = position.GetValue(QStringLiteral("Alccode"));
  const TNode* product = position.FindNode(QStringLiteral("Product"));
  // A filled Alccode wins even if a Product node is also present. With neither, the result is bare
  // with an empty alccode.
  if (!bare.isEmpty() || !product) {
    p.Bare = true;
    p.Alccode = bare;
    p.Name = GetAlccodeName(bare);
    if (p.Name.isEmpty()) p.Name = bare;
    return p;
  }
  p.Name = product->GetValue(QStringLiteral("FullName"));
  p.Kind = product->GetValue(QStringLiteral("ProductVCode"));
  p.Capacity = product->GetValue(QStringLiteral("Capacity"));
  // Ten litres make one decalitre, the same capacity the draught lines below are given.
  if (p.Capacity.isEmpty()) p.Capacity = QStringLiteral("10");
  p.Alccode = product->GetValue(QStringLiteral("AlcCode"));
  return p;
}

QList<TNode*> ShopPositions(const TNode& reply) {
  return utmdoc::ChildrenNamed(reply.FindNode(kReg2Products), QStringLiteral("ShopPosition"));
}

// A position without a Product yields an empty string, which Packed then treats as not packed.
QString ProductValue(const TNode* position, const char* name) {
  const TNode* product = position->FindNode(QStringLiteral("Product"));
  return product ? product->GetValue(QString::fromLatin1(name)) : QString();
}

bool Packed(const TNode* position) { return ProductValue(position, "UnitType") == QLatin1String("Packed"); }

// The register-2 rests below zero, negated: position and quantity text.
QList<std::pair<const TNode*, QString>> NegativeRests(const TNode& reply) {
  QList<std::pair<const TNode*, QString>> rests;
  for (const TNode* position : ShopPositions(reply)) {
    double q = 0;
    if (TryTextToFloat(position->GetValue(QStringLiteral("Quantity")), q) && q < 0)
      rests.append({position, FloatToStrG(-q)});
  }
  return rests;
}

}  // namespace

// The number is tested before the date, and focus names the input field of the first fault. It is
// cleared at the start so that a success leaves no old field name behind.
QString CheckNumberAndDate(const QString& number, const QDate& date, QString& focus) {
  focus.clear();
  if (number.isEmpty()) {
    focus = QStringLiteral("edNum");
    return QStringLiteral("Не указан номер!");
  }
  if (!date.isValid()) {
    focus = QStringLiteral("edDate");
    return QStringLiteral("Не указана дата!");
  }
  return QString();
}

QStringList ChargeOnKinds() {
  return {QStringLiteral("Пересортица"), QStringLiteral("Излишки"),
          QStringLiteral("Продукция, полученная до 01.01.2016")};
}

// Throws when the id is unknown. An act without a header still loads, with Note, Kind and WriteOff
// left at their defaults. The last, empty column keeps the rows as wide as the lines proposed by
// ChargeOnDifferenceLines.
TAcsStored ReadStoredChargeOn(const QString& id) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT num, date, status, data FROM utm_tts WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Оприходование не найдено в базе данных. Id:") + id);
  TAcsStored doc;
  doc.Num = row->Field(0).AsString();
  doc.Date = row->Field(1).AsLargeInt();
  doc.Status = row->Field(2).AsString();
  const std::unique_ptr<TNode> tree = ParseStoredAct(row->Field(3).AsBlob(), ttsChargeOn);
  if (const TNode* header = tree->FindNode(kChargeOnHeader)) {
    doc.Note = header->GetValue(QStringLiteral("Note"));
    doc.Kind = header->GetValue(QStringLiteral("TypeChargeOn"));
    doc.WriteOff = header->GetValue(QStringLiteral("ActWriteOff"));
  }
  for (const TNode* position : utmdoc::ChildrenNamed(tree->FindNode(kChargeOnContent), QStringLiteral("Position"))) {
    const TPositionProduct p = PositionProduct(*position);
    doc.Rows.append({position->GetValue(QStringLiteral("Identity")), p.Name, p.Bare ? QString() : p.Kind,
                     p.Bare ? QString() : p.Capacity, position->GetValue(QStringLiteral("Quantity")), p.Alccode,
                     QString()});
  }
  return doc;
}

// Works like ReadStoredChargeOn, but the rows are wider: the seventh column holds the mark code
// when the position has one, followed by the sale sum and an empty column.
TAcsStored ReadStoredWriteOffShop(const QString& id) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT num, date, status, data FROM utm_tts WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Акт списания не найден в базе данных. Id:") + id);
  TAcsStored doc;
  doc.Num = row->Field(0).AsString();
  doc.Date = row->Field(1).AsLargeInt();
  doc.Status = row->Field(2).AsString();
  const std::unique_ptr<TNode> tree = ParseStoredAct(row->Field(3).AsBlob(), ttsWriteOff);
  if (const TNode* header = tree->FindNode(QStringLiteral("Document/ActWriteOffShop_v2/Header"))) {
    doc.Note = header->GetValue(QStringLiteral("Note"));
    doc.Kind = header->GetValue(QStringLiteral("TypeWriteOff"));
  }
  for (const TNode* position : utmdoc::ChildrenNamed(tree->FindNode(kWriteOffContent), QStringLiteral("Position"))) {
    const TPositionProduct p = PositionProduct(*position);
    const TNode* mark = position->FindNode(QStringLiteral("MarkCodeInfo"));
    doc.Rows.append({position->GetValue(QStringLiteral("Identity")), p.Name, p.Bare ? QString() : p.Kind,
                     p.Bare ? QString() : p.Capacity, position->GetValue(QStringLiteral("Quantity")), p.Alccode,
                     mark ? mark->GetValue(QStringLiteral("MarkCode")) : QString(),
                     position->GetValue(QStringLiteral("SumSale")), QString()});
  }
  return doc;
}

// Numbers starting with PS belong to the regrading sequence, see NextRegradingNumber, and are left
// out. The cast makes the order numeric: as text, "9" would rank above "10". An empty result means
// there is no number to suggest, either because no act exists or because the last number is not a
// plain integer, such as "12a". An empty podrId is matched as NULL, hence IS instead of the equals
// sign.
QString NextChargeOnNumber(const QString& orgId, const QString& podrId, int vid) {
  const QString last = dm->GetFirstValueFmt(
      "SELECT num FROM utm_tts WHERE org=%s AND podr IS %s AND vid=%d AND NOT num LIKE \"PS%%\" "
      "ORDER BY CAST(num AS INTEGER) desc LIMIT 1",
      {orgId, NullIfEmpty(podrId), vid}, QString());
  qint64 n = 0;
  if (last.isEmpty() || !TryStrToInt64(last, n)) return QString();
  return QString::number(n + 1);
}

// Turns a count of units into decalitres: 20 units of 0.5 litres give 20 * 0.5 / 10 = 1. If the
// volume does not parse or is not positive, the amount is returned unchanged.
double UnpackedDecalitres(double amount, const QString& volume) {
  double litres = 0;
  return TryTextToFloat(volume, litres) && litres > 0 ? amount * litres / 10 : amount;
}

// Proposes charging on what the local rests hold beyond register 2. With 12 packed units in stock
// and 10 in the register, the line gets 2. For draught goods, 30 units of 1 litre become 3
// decalitres, so a register rest of 2.5 gives 0.5. Goods the register holds in equal or larger
// quantity produce no line.
TAcsRows ChargeOnDifferenceLines(const TNode& reply, const QString& orgId, const QString& podrId, bool onlyBeer,
                                 bool& missing) {
  missing = false;
  const QList<TNode*> positions = ShopPositions(reply);
  TAcsRows rows;
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT goods.name AS name, goods.alccode, goods.volume AS volume, goods.vid AS vid, rests.amount AS amount "
      "FROM rests INNER JOIN goods ON rests.goods=goods.id WHERE goods.alccode<>\"\" AND amount>0 AND org=%s "
      "AND podr IS %s AND date=0",
      {orgId, NullIfEmpty(podrId)});
  for (q->First(); !q->Eof(); q->Next()) {
    const QString alccode = q->Field(1).AsString(), volume = q->Field(2).AsString(), vid = q->Field(3).AsString();
    const double amount = q->Field(4).AsFloat();
    if (onlyBeer && IsAlcoKindCode(vid)) continue;
    const TNode* found = nullptr;
    // Filled by the search below, and meaningful only when found is set. A position with the right
    // alccode but an unreadable quantity does not count as a match, and the search goes on.
    double reg2 = 0;
    for (const TNode* position : positions)
      if (ProductValue(position, "AlcCode") == alccode &&
          TryTextToFloat(position->GetValue(QStringLiteral("Quantity")), reg2)) {
        found = position;
        break;
      }
    // Taken from the rows already added, so goods that are skipped leave no gaps in the numbering.
    const QString number = QString::number(rows.size() + 1);
    // Goods absent from the reply are proposed with their whole stock, described from the local
    // goods card because there is no register product to copy from. The flag tells the caller that
    // such lines exist.
    if (!found) {
      missing = true;
      rows.append({number, q->Field(0).AsString(), vid, volume, FloatToStrG(amount), alccode, QString()});
      continue;
    }
    double difference = amount - reg2;
    QString capacity = ProductValue(found, "Capacity");
    if (!Packed(found)) {
      // Draught goods: register 2 counts decalitres.
      capacity = QStringLiteral("10");
      difference = UnpackedDecalitres(amount, volume) - reg2;
    }
    // The small threshold keeps floating-point residue from a subtraction of equal amounts from
    // turning into a line.
    if (difference > 0.00001)
      rows.append({number, ProductValue(found, "FullName"), ProductValue(found, "ProductVCode"), capacity,
                   FloatToStrG(difference), ProductValue(found, "AlcCode"), QString()});
  }
  return rows;
}

// Proposes charging on exactly the shortfall: a rest of -4 gives a line with 4, which brings the
// register back to zero.
TAcsRows Reg2NegativeLines(const TNode& reply) {
  TAcsRows rows;
  for (const auto& [position, quantity] : NegativeRests(reply))
    rows.append({QString::number(rows.size() + 1), ProductValue(position, "FullName"),
                 ProductValue(position, "ProductVCode"),
                 Packed(position) ? ProductValue(position, "Capacity") : QStringLiteral("10"), quantity,
                 ProductValue(position, "AlcCode"), QString()});
  return rows;
}

// Besides checking, this changes rows: they are padded to acCount columns and renumbered from 1.
// The loop stops at the first bad quantity, so rows after it stay as they were. Faults in the
// table leave focus empty, since they have no single input field.
QString CheckChargeOn(const QString& number, const QDate& date, const QString& kind, TAcsRows& rows,
                      QString& focus) {
  QString fault = CheckNumberAndDate(number, date, focus);
  if (!fault.isEmpty()) return fault;
  if (kind.isEmpty()) {
    focus = QStringLiteral("cbType");
    return QStringLiteral("Не выбран вид!");
  }
  if (rows.isEmpty()) return QStringLiteral("Не заполнена табличная часть!");
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // Rows may arrive shorter than the table. They are padded first because the indexing below
    // needs the columns to exist.
    QStringList& row = rows[i];
    while (row.size() < acCount) row.append(QString());
    row[acNum] = QString::number(i + 1);
    double q = 0;
    if (!TryTextToFloat(row[acQuantity], q)) return Format(QStringLiteral("Неверное количество в строке %d!"), {int(i + 1)});
  }
  return QString();
}

// The length of the code decides its meaning: 68 characters or more is a mark, 19 an alccode, 13 a
// goods barcode, and other lengths are refused with a message. Only a mark fills the mark output.
// Both outputs are cleared first, so nothing remains from an earlier scan.
bool AlccodeOfCode(const QString& code, const TChooseAlccode& choose, QString& alccode, QString& mark) {
  alccode.clear();
  mark.clear();
  if (code.size() >= 68) {
    // The alccode is taken from the corrected mark, not from the raw scan, so the layout fix has
    // to come first.
    mark = FixMarkLayout(code);
    alccode = GetMarkAlccode(mark);
    return true;
  }
  if (code.size() == 19) {
    alccode = code;
    return true;
  }
  if (code.size() != 13) {
    ShowMsg(QStringLiteral("Необходимо сканировать марку или занести Alccode!"));
    return false;
  }
  const int count = CountGoodsByBarcode(code);
  if (count == 0) {
    ShowMsgFmt(QStringLiteral("Товар с штрихкодом %s не найден в справочнике товаров!"), code);
    return false;
  }
  if (count == 1) {
    // The goods without an alccode: the lookup has said so.
    alccode = GetAlccodesByBarcode(code, true);
    return !alccode.isEmpty();
  }
  // Several goods share the barcode, so the caller's chooser picks one. A missing chooser or a
  // cancelled choice ends without a message.
  if (!choose || !choose(code, alccode)) return false;
  if (alccode.isEmpty()) {
    ShowMsg(QStringLiteral("У выбранного товара не указан Alccode!"));
    return false;
  }
  return true;
}

// Returns the index of the row that was raised or added, or -1 when the matching row's quantity is
// not a whole number. The column positions are parameters because the act tables differ in layout.
// For a new row, newLine must already hold the alccode and quantity; only its first column is set
// here.
int AddScannedLine(TAcsRows& rows, const QString& alccode, int alccodeColumn, int quantityColumn,
                    const QStringList& newLine) {
  for (qsizetype r = 0; r < rows.size(); ++r) {
    if (rows[r].value(alccodeColumn) != alccode) continue;
    qint64 n = 0;
    // A text such as "1.5" stops the scan here with the row untouched. A column absent from a
    // short row reads as empty and fails too, so the assignment below only reaches a column that
    // exists.
    if (!TryStrToInt64(rows[r].value(quantityColumn).trimmed(), n)) {
      ShowMsg(QStringLiteral("Неверное количество в строке ") + QString::number(r + 1));
      return -1;
    }
    rows[r][quantityColumn] = QString::number(n + 1);
    return int(r);
  }
  QStringList line = newLine;
  // Continues from the last row's own number, not from the row count: after a row numbered 7 comes
  // 8, even if earlier rows were deleted. A number that does not parse counts as 0, giving 1.
  line[0] = QString::number(rows.isEmpty() ? 1 : rows.last().value(0).toLongLong() + 1);
  rows.append(line);
  return int(rows.size() - 1);
}

// Asks once for the whole batch, and a refusal sends nothing. Repeated codes are not merged, so a
// missing code listed twice is counted and queried twice. The result of the sending is dropped
// because a failure has already been shown to the user.
void QueryMissingProducts(TUTM& utm, const QStringList& alccodes) {
  QStringList missing;
  for (const QString& code : alccodes)
    if (!UtmGoodsExists(code)) missing << code;
  if (missing.isEmpty() ||
      !AskYesNoFmt(QStringLiteral("Для последующей отправки в ЕГАИС необходимо запросить информацию о %d товарах. "
                                  "Запросить сейчас?"),
                   int(missing.size())))
    return;
  (void)SendProductQueries(missing, [&utm](const QString& code, QString& replyId) {
    return utm.SendQueryAPByCode(code, replyId);
  });
}

// Stops at the first failed send; queries sent before it stay recorded in utm_queries. The sender
// is passed in as a function that must fill replyId on success.
bool SendProductQueries(const QStringList& alccodes, const std::function<bool(const QString&, QString&)>& send) {
  for (const QString& code : alccodes) {
    QString replyId;
    if (!send(code, replyId)) {
      ShowMsg(QStringLiteral("Не удалось отправить запрос в ЕГАИС!"));
      return false;
    }
    // The row is written after sending because its id is the reply id, which is known only then.
    // It starts with ready at 0.
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO utm_queries (id, date, note, ready, vid) VALUES (\"%s\", %d, \"%s\", 0, \"%s\")"),
                   {replyId, QDateTime::currentSecsSinceEpoch(), QStringLiteral("AlcCode: ") + code,
                    QStringLiteral("Товар")},
                   true);
  }
  return true;
}

// A regrading is stored as two acts, a charge-on and a write-off with the same number, date,
// organisation and subdivision. The id of either one opens the pair, and a missing partner throws
// the same exception as a missing act. The document is read-only as soon as one of the two has
// status "3".
TPeresortStored ReadStoredRegrading(const QString& id) {
  const QString missing = QStringLiteral("Документ не найден в базе данных. Id:") + id;
  TQueryPtr row = dm->OpenSQLFmt("SELECT num, date, status, data, vid, org, podr FROM utm_tts WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(missing);
  TPeresortStored doc;
  doc.Num = row->Field(0).AsString();
  doc.Date = row->Field(1).AsLargeInt();
  doc.ReadOnly = row->Field(2).AsString() == QLatin1String("3");
  const int vid = row->Field(4).AsInteger();
  (vid == ttsChargeOn ? doc.ChargeOnId : doc.WriteOffId) = id;
  std::unique_ptr<TNode> own = ParseStoredAct(row->Field(3).AsBlob(), vid);

  // The partner is sought in the act's own subdivision too: another
  // subdivision may keep a pair of the same number and day.
  const int partnerVid = 5 - vid;
  TQueryPtr partner = dm->OpenSQLFmt(
      "SELECT id, status, data FROM utm_tts WHERE num=%s AND vid=%d AND date=%d AND org IS %s AND podr IS %s "
      "ORDER BY id LIMIT 1",
      {doc.Num, partnerVid, doc.Date, NullIfEmpty(row->Field(5).AsString()), NullIfEmpty(row->Field(6).AsString())});
  if (partner->IsEmpty()) throw Exception(missing);
  (partnerVid == ttsChargeOn ? doc.ChargeOnId : doc.WriteOffId) = partner->Field(0).AsString();
  if (partner->Field(1).AsString() == QLatin1String("3")) doc.ReadOnly = true;
  std::unique_ptr<TNode> other = ParseStoredAct(partner->Field(2).AsBlob(), partnerVid);
  // From here on it no longer matters which act was opened. The references point into own and
  // other, which stay alive until the function returns.
  const TNode& chargeOn = vid == ttsChargeOn ? *own : *other;
  const TNode& writeOff = vid == ttsChargeOn ? *other : *own;

  if (const TNode* header = chargeOn.FindNode(kChargeOnHeader)) doc.Note = header->GetValue(QStringLiteral("Note"));
  for (const TNode* position : utmdoc::ChildrenNamed(chargeOn.FindNode(kChargeOnContent), QStringLiteral("Position"))) {
    const TPositionProduct p = PositionProduct(*position);
    // The empty third and sixth columns are places for the written-off product, filled in by the
    // next loop. Quantity comes from the charge-on alone.
    doc.Rows.append({position->GetValue(QStringLiteral("Identity")), p.Name, QString(),
                     position->GetValue(QStringLiteral("Quantity")), p.Alccode, QString()});
  }
  const QList<TNode*> written = utmdoc::ChildrenNamed(writeOff.FindNode(kWriteOffContent), QStringLiteral("Position"));
  // The acts are joined by position: the i-th written-off product belongs to the i-th charged-on
  // one, so the order of positions in both must match. Surplus write-off positions are dropped
  // after a message; if there are too few, the second product stays empty and CheckRegrading will
  // report the row.
  for (qsizetype i = 0; i < written.size(); ++i) {
    if (i >= doc.Rows.size()) {
      ShowMsg(QStringLiteral("Количество позиций в списании больше чем в оприходовании!"));
      break;
    }
    const TPositionProduct p = PositionProduct(*written[i]);
    doc.Rows[i][psName2] = p.Name;
    doc.Rows[i][psAlccode2] = p.Alccode;
  }
  return doc;
}

// Looks only at PS acts of the latest date and takes the highest number among them, comparing as
// integers: PS9 and PS10 give "11". The result comes without the PS prefix, and is empty when no
// number above zero was found.
QString NextRegradingNumber(const QString& orgId, const QString& podrId) {
  const SqlArg podr = NullIfEmpty(podrId);
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT num FROM utm_tts WHERE org=%s AND podr IS %s AND num LIKE \"PS%%\" AND date=(SELECT max(date) FROM "
      "utm_tts WHERE org=%s AND podr IS %s AND num LIKE \"PS%%\")",
      {orgId, podr, orgId, podr});
  qint64 best = 0;
  for (q->First(); !q->Eof(); q->Next()) {
    qint64 n = 0;
    // Skips the two prefix letters; numbers whose remainder is not an integer are ignored.
    if (TryStrToInt64(q->Field(0).AsString().mid(2), n) && n > best) best = n;
  }
  return best >= 1 ? QString::number(best + 1) : QString();
}

// Fills only the product to be charged on. The other product's name and alccode stay blank for the
// user to choose, and CheckRegrading refuses the act while a name is missing.
TAcsRows RegradingNegativeLines(const TNode& reply) {
  TAcsRows rows;
  for (const auto& [position, quantity] : NegativeRests(reply))
    rows.append({QString::number(rows.size() + 1), ProductValue(position, "FullName"), QString(), quantity,
                 ProductValue(position, "AlcCode"), QString()});
  return rows;
}

// Unlike CheckChargeOn, it leaves the rows unchanged. Reading through value() makes a column
// absent from a short row count as empty, so it is reported as a fault of that row. Row numbers in
// the messages start at 1.
QString CheckRegrading(const QString& number, const QDate& date, const TAcsRows& rows, QString& focus) {
  QString fault = CheckNumberAndDate(number, date, focus);
  if (!fault.isEmpty()) return fault;
  if (rows.isEmpty()) return QStringLiteral("Не заполнена табличная часть!");
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QStringList& row = rows[i];
    if (row.value(psName1).isEmpty() || row.value(psName2).isEmpty())
      return Format(QStringLiteral("Не указан товар в строке %d!"), {int(i + 1)});
    double q = 0;
    if (!TryTextToFloat(row.value(psQuantity), q))
      return Format(QStringLiteral("Неверное количество в строке %d!"), {int(i + 1)});
  }
  return QString();
}
