/*
 * Gathers, corrects and checks the lines of a trading-hall write-off. Lines come from the
 * register-2 rests reply, the program's sales, the stored loose marks or an imported text file,
 * and each source yields rows in one shared column layout built by Line. Product details come from
 * the reply or from stored product cards, prices and the program's own rests from the database
 * through dm. CorrectWriteOffShop then moves excess quantities to other products with the same
 * barcode, and CheckWriteOffShop renumbers and validates the rows. No state is kept here between
 * calls: the rows travel by reference, and AwrShopImportRefusal has to return empty before
 * ImportWriteOffShop is run.
 */
#include "egais/hall/awr_egais.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <memory>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/hall/awr_v3.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/utm_int.h"

namespace {

const QString kReg2Products = QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:Products");

// The pointers lead into reply's own tree, so reply must outlive the list.
QList<TNode*> ShopPositions(const TNode& reply) {
  return utmdoc::ChildrenNamed(reply.FindNode(kReg2Products), QStringLiteral("ShopPosition"));
}

// An absent Product node gives an empty string, so callers compare and copy without a null check.
QString ProductValue(const TNode* position, const char* name) {
  const TNode* product = position->FindNode(QStringLiteral("Product"));
  return product ? product->GetValue(QString::fromLatin1(name)) : QString();
}

// Any other unit type, a missing one included, counts as unpacked and is then reckoned in
// decalitres.
bool Packed(const TNode* position) { return ProductValue(position, "UnitType") == QLatin1String("Packed"); }

// A line in the form's columns, the sum and mark given or empty.
QStringList Line(int number, const QString& name, const QString& kind, const QString& capacity,
                 const QString& quantity, const QString& alccode, const QString& mark = QString(),
                 const QString& sum = QString()) {
  // The order must match the as* column constants, because callers fill cells later by those
  // indexes. The ninth cell, the picture, starts empty.
  return {QString::number(number), name, kind, capacity, quantity, alccode, mark, sum, QString()};
}

// A decimal number written with a point, as the reply and the goods hold it.
bool PointNumber(const QString& text, double& value) {
  bool ok = false;
  value = text.trimmed().toDouble(&ok);
  return ok;
}

// The register-2 rest of alccode: the first position's quantity, 0 when
// there is none; a quantity that is no number raises.
double Reg2Rest(const QList<TNode*>& positions, const QString& alccode) {
  for (const TNode* position : positions)
    if (ProductValue(position, "AlcCode") == alccode)
      return TextToFloatDef(position->GetValue(QStringLiteral("Quantity")), -1);
  return 0;
}

// Overwrites only the four product cells; number, quantity, mark and sum stay as the caller set
// them.
void AppendCard(QStringList& line, const TNode& card) {
  line[asName] = card.GetValue(QStringLiteral("FullName"));
  line[asKind] = card.GetValue(QStringLiteral("ProductVCode"));
  line[asCapacity] = card.GetValue(QStringLiteral("Capacity"));
  line[asAlccode] = card.GetValue(QStringLiteral("AlcCode"));
}

// The lines' marks with the first line that holds each.
QHash<QString, int> MarkLines(const TAcsRows& rows) {
  // The values are row indexes from 0, so messages to the user add 1. Rows without a mark are left
  // out, otherwise all of them would collide on the empty key.
  QHash<QString, int> marks;
  for (qsizetype r = 0; r < rows.size(); ++r) {
    const QString mark = rows[r].value(asMark);
    if (!mark.isEmpty() && !marks.contains(mark)) marks.insert(mark, int(r));
  }
  return marks;
}

}  // namespace

// For these two kinds CheckWriteOffShop demands a quantity of exactly 1 on every line, marked or
// not.
bool AwrKindByMarks(int kindIndex) { return kindIndex == 5 || kindIndex == 6; }

// Variant 1 lets through only the listed codes, so an empty list passes nothing; variant 2 lets
// through all but the listed ones, so an empty list passes everything. Any other variant switches
// the filter off.
bool AwrKindPasses(const TAwrSettings& s, const QString& code) {
  switch (s.FilterVariant) {
    case 1:
      return s.Codes.contains(code);
    case 2:
      return !s.Codes.contains(code);
    default:
      return true;
  }
}

// Builds a fresh list from the positions of the reply, numbering by the rows kept so far, so
// skipped positions leave no gaps.
TAcsRows AwrAllRestsLines(const TNode& reply, const TAwrSettings& s) {
  TAcsRows rows;
  for (const TNode* position : ShopPositions(reply)) {
    const QString kind = ProductValue(position, "ProductVCode");
    const QString quantity = position->GetValue(QStringLiteral("Quantity"));
    // Negative rests are recognised by the minus sign in the text; a zero rest still gets a line.
    if (!AwrKindPasses(s, kind) || quantity.contains(QLatin1Char('-'))) continue;
    const QString alccode = ProductValue(position, "AlcCode");
    QStringList line = Line(int(rows.size() + 1), ProductValue(position, "FullName"), kind,
                            ProductValue(position, "Capacity"), quantity, alccode);
    // Goods whose price is the word for "free" have no figure to multiply and are excluded in the
    // query, which leaves the price empty.
    const QString price = dm->GetFirstValueFmt(
        "SELECT price FROM goods WHERE AlcCode=\"%s\" AND price<>\"свободная\"", {alccode}, QString());
    double p = 0, q = 0;
    // The sum is filled only when both texts are numbers: 3 units at 150.5 make 451.5, while a
    // missing price leaves the cell empty.
    if (PointNumber(price, p) && PointNumber(quantity, q)) line[asSum] = FormatNumberGrouped(2, q * p);
    rows.append(line);
  }
  return rows;
}

// Appends to rows what register 2 holds beyond the program's stock, continuing the numbering of
// lines already there. Positions where the program holds as much or more give no line.
void AwrDifferenceLines(const TNode& reply, const TAwrSettings& s, const QString& orgId, const QString& podrId,
                        bool onlyBeer, bool byMarks, TAcsRows& rows, bool& marksLeftOut) {
  marksLeftOut = false;
  for (const TNode* position : ShopPositions(reply)) {
    const QString kind = ProductValue(position, "ProductVCode");
    if (onlyBeer && IsAlcoKindCode(kind)) continue;
    if (!AwrKindPasses(s, kind)) continue;
    double egais = 0;
    if (!TryTextToFloat(position->GetValue(QStringLiteral("Quantity")), egais)) continue;
    const QString alccode = ProductValue(position, "AlcCode");
    // The subdivision is compared with IS because an empty one becomes NULL, and NULL never equals
    // anything with "=".
    TQueryPtr program = dm->OpenSQLFmt(
        "SELECT rests.amount, goods.volume FROM rests INNER JOIN goods ON rests.goods=goods.id WHERE "
        "goods.alccode=\"%s\" AND amount>=0 AND org=%s AND podr IS %s AND date=0",
        {alccode, orgId, NullIfEmpty(podrId)});
    const bool packed = Packed(position);
    // Unpacked goods carry the capacity 10 and count in decalitres, the
    // program's units by the goods' volume.
    const QString capacity = packed ? ProductValue(position, "Capacity") : QStringLiteral("10");
    // Without a stock row in the program the whole register-2 rest is the difference.
    double difference = egais;
    if (!program->IsEmpty()) {
      const double amount = TextToFloatDef(program->Field(0).AsString(), -1);
      // Packed goods compare unit for unit. Unpacked ones are converted first: 12 decalitres in
      // the register against 40 units of 1.5 litres is 12 - 40 × 1.5 ÷ 10 = 6.
      difference = egais - (packed ? amount : UnpackedDecalitres(amount, program->Field(1).AsString()));
    }
    // Packed goods are written off in whole units, so 5.7 becomes 5 and 0.7 becomes 0, which the
    // next test drops. The small threshold also keeps floating-point residue of unpacked goods
    // from becoming a line.
    if (packed) difference = std::trunc(difference);
    if (difference <= 0.00001) continue;
    // Tested after the difference, so marksLeftOut is set only when a strong-alcohol line would
    // really have been added, not merely because the reply contains such a product.
    if (byMarks && IsAlcoKindCode(kind)) {
      marksLeftOut = true;
      continue;
    }
    rows.append(Line(int(rows.size() + 1), ProductValue(position, "FullName"), kind, capacity,
                     packed ? QString::number(qint64(difference)) : FloatToStrG(difference), alccode));
  }
}

// Makes one line per goods row sold in the period, so two goods sharing an alccode stay separate
// lines. Name, kind and capacity come from the product card, not from the goods; a product without
// a card is reported and left out.
TAcsRows AwrSalesLines(const QDate& first, const QDate& last, const TAwrSettings& s, const QString& orgId,
                       const QString& podrId, bool onlyBeer, bool byMarks, TUTM* utm, TNode* reply) {
  TAcsRows rows;
  bool stored = false;
  // An invalid first date becomes 0 and so sets no real lower bound. Goods without an alccode are
  // excluded, since the card is looked up by it.
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT SUM(doc_table.amount) AS am1, goods.alccode AS alccode, goods.id AS id, goods.vid AS vid, "
      "goods.volume AS volume, SUM(doc_table.sum) AS sum FROM doc_table INNER JOIN doc ON doc_table.doc=doc.id "
      "INNER JOIN goods ON doc_table.goods=goods.id WHERE doc.date>=%d AND doc.date<=%d AND doc.tip=2 AND "
      "doc.org=%s AND doc.podr IS %s and goods.alccode<>\"\" GROUP BY goods.id",
      {first.isValid() ? DateToUnix(first) : 0, last.isValid() ? DateToUnix(last) : 0, orgId,
       NullIfEmpty(podrId)});
  for (q->First(); !q->Eof(); q->Next()) {
    const QString amount = q->Field(0).AsString(), alccode = q->Field(1).AsString();
    const QString vid = q->Field(3).AsString(), volume = q->Field(4).AsString();
    // Both filters judge the kind held in the program's goods, while the line later shows the kind
    // from the card.
    if ((onlyBeer || byMarks) && IsAlcoKindCode(vid)) continue;
    if (!AwrKindPasses(s, vid)) continue;
    std::unique_ptr<TNode> card;
    // At the first missing card the reply's whole product list is stored, then the lookup is
    // repeated. The stored flag keeps this to one time per call, as later products would hand over
    // the same list again.
    if (!LoadUtmProduct(alccode, card) && reply && utm && !stored) {
      stored = true;
      if (TNode* products = reply->FindNode(kReg2Products))
        (void)utm->StoreProduct(*products, QStringLiteral("rst:ShopPosition"), false);
      (void)LoadUtmProduct(alccode, card);
    }
    if (!card) {
      AddMessage(QStringLiteral("Нет информации о товаре с алкокодом ") + alccode +
                 QStringLiteral(". Запросите информацию о нем в ЕГАИС!"));
      continue;
    }
    QStringList line = Line(int(rows.size() + 1), card->GetValue(QStringLiteral("FullName")),
                            card->GetValue(QStringLiteral("ProductVCode")), QString(), QString(), alccode, QString(),
                            q->Field(5).AsString());
    if (card->GetValue(QStringLiteral("UnitType")) == QLatin1String("Packed")) {
      line[asCapacity] = card->GetValue(QStringLiteral("Capacity"));
      line[asQuantity] = amount;
    } else {
      // Litres sold as decalitres.
      line[asCapacity] = QStringLiteral("10");
      double sold = 0;
      if (TryTextToFloat(amount, sold)) line[asQuantity] = FloatToStrG(UnpackedDecalitres(sold, volume));
    }
    rows.append(line);
  }
  return rows;
}

// Adds a one-bottle line for each loose mark not yet in rows. inLines grows with every added row,
// so a mark that occurs twice among the loaded ones is also caught and reported.
void AddAwrUnregMarkLines(TAcsRows& rows, const QString& orgId, const QString& podrId) {
  QHash<QString, int> inLines = MarkLines(rows);
  // One card read per product, however many of its bottles were sold.
  QHash<QString, QStringList> products;
  for (const TUnregMark& unreg : LoadUnregMarks(orgId, podrId, false)) {
    const QString alccode = unreg.Alccode.isEmpty() ? GetMarkAlccode(unreg.Mark) : unreg.Alccode;
    if (const auto found = inLines.constFind(unreg.Mark); found != inLines.constEnd()) {
      AddMessageFmt(QStringLiteral("Бутылка с маркой %s уже занесена в строку %d"), unreg.Mark, *found + 1);
      continue;
    }
    // Texts that are not excise marks, and marks of the 150 type, are passed over without a
    // message; a mark already in the lines has been reported before this test.
    if (!IsExciseMark(unreg.Mark) || IsMark150(unreg.Mark)) continue;
    auto product = products.find(alccode);
    if (product == products.end()) {
      QString name = GetAlccodeName(alccode);
      // A template shared by all bottles of the product: number 0 is a placeholder, and number,
      // quantity, sum and mark are set on each copy. The alccode stands in for an unknown name.
      QStringList cells = Line(0, name.isEmpty() ? alccode : name, QString(), QString(), QString(), alccode);
      std::unique_ptr<TNode> card;
      if (!alccode.isEmpty() && LoadUtmProduct(alccode, card)) {
        cells[asKind] = card->GetValue(QStringLiteral("ProductVCode"));
        cells[asCapacity] = card->GetValue(QStringLiteral("Capacity"));
      }
      product = products.insert(alccode, cells);
    }
    QStringList line = *product;
    line[asNum] = QString::number(rows.size() + 1);
    line[asQuantity] = QStringLiteral("1");
    line[asSum] = unreg.Price;
    line[asMark] = unreg.Mark;
    // Inserted before the append, when rows.size() is still the index the new row will get.
    inLines.insert(unreg.Mark, int(rows.size()));
    rows.append(line);
  }
}

// Returns the first reason why an import cannot start, or an empty string. Column numbers count
// from 1, and 0 means the column is not set.
QString AwrShopImportRefusal() {
  if (!TSettings::GetBool(kSettingAwrImport, false)) return QStringLiteral("Необходимо настроить формат файла импорта!");
  const TAwrImportLayout l = LoadAwrImportLayout();
  // ImportWriteOffShop splits each line by the first character of the delimiter without testing
  // for an empty one, so this check must come first.
  if (l.Delimiter.isEmpty())
    return QStringLiteral("Не указан разделитель. Необходимо настроить формат файла импорта!");
  // A mark column can replace the quantity column, because a marked line always counts as one
  // bottle.
  if (l.Kol == 0 && l.Marka == 0)
    return QStringLiteral("Не указан номер колонки количества. Необходимо настроить формат файла импорта!");
  if (l.Alc == 0 && l.Bar == 0 && l.Kod == 0 && l.Marka == 0)
    return QStringLiteral(
        "Не указана ни одна из колонок идентификатора товара. Необходимо настроить формат файла импорта!");
  return QString();
}

// False, with message set, only when the file cannot be read. Faulty lines are reported by their
// number in the file and skipped, and the others are appended to the existing rows, so a true
// result does not mean that every line was taken.
bool ImportWriteOffShop(TAcsRows& rows, const QString& fileName, QString& message) {
  const TAwrImportLayout l = LoadAwrImportLayout();
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(fileName, kImportTextMaxBytes, bytes, refusal)) {
    message = refusal.isEmpty() ? QStringLiteral("Не удалось открыть файл!") : refusal;
    return false;
  }
  const QStringList lines = ImportedTextLines(bytes);
  const int maxColumn = l.MaxColumn();
  // With prices taken from the reference book the file's sum column is ignored, and AwrImportPrice
  // supplies the sum instead.
  const int sumColumn = l.UseSprPrice ? 0 : l.Sum;
  QHash<QString, int> inLines = MarkLines(rows);
  bool newMarksNoticed = false;
  for (int n = 1; n <= lines.size(); ++n) {
    const QStringList fields = lines[n - 1].split(l.Delimiter[0]);
    // Checked against the highest configured column, so a short line is refused whole rather than
    // read with empty cells.
    if (fields.size() < maxColumn) {
      AddMessageFmt(QStringLiteral("В строке %d недостаточно данных"), n);
      continue;
    }
    // Turns a column number from 1 into a list index: column 3 reads fields[2]. An unset column 0
    // gives an empty text.
    auto field = [&](int col) { return col > 0 ? StripQuotes(fields.value(col - 1)) : QString(); };
    double quantity = 1;
    if (l.Kol > 0) {
      const QString text = fields.value(l.Kol - 1);
      double value = 0;
      if (TryTextToFloat(text, value)) {
        quantity = value;
      } else if (l.Marka == 0) {
        // Reported only when no mark column is configured; otherwise an unreadable quantity leaves
        // the default of 1.
        AddMessageFmt(QStringLiteral("Неверное значение %s в поле \"Количество\" в строке %d"), text, n);
        continue;
      }
    }
    const QString mark = l.Marka > 0 ? FixMarkLayout(field(l.Marka)) : QString();
    QString sum = field(sumColumn);
    if (!mark.isEmpty()) {
      if (!IsExciseMark(mark)) {
        AddMessageFmt(QStringLiteral("Неверное значение %s в поле \"Марка\" в строке %d"), mark, n);
        continue;
      }
      if (IsMark150(mark)) {
        // One message covers the whole file, however many such marks it holds; each of their lines
        // is skipped.
        if (!newMarksNoticed)
          AddMessage(QStringLiteral("В файле присутствуют марки нового образца. Для их списания воспользуйтесь "
                                    "документом Списание на закладке Марочный учет"));
        newMarksNoticed = true;
        continue;
      }
      if (const auto found = inLines.constFind(mark); found != inLines.constEnd()) {
        AddMessageFmt(QStringLiteral("Марка %s из строки файла %d уже занесена в строку документа %d"), mark, n,
                      *found + 1);
        continue;
      }
      // A mark identifies a single bottle, so the quantity read from the file is overridden.
      quantity = 1;
    }
    // A price that cannot be determined is only reported; the line is still added.
    if (l.UseSprPrice && !AwrImportPrice(fields, l, mark, sum))
      AddMessageFmt(QStringLiteral("Не удалось определить цену товара в строке %d"), n);
    std::unique_ptr<TNode> card;
    // The lookups run in the order alccode, barcode, code and stop at the first card found, so a
    // later column matters only when the earlier ones fail or are not set.
    const bool carded = (l.Alc > 0 && LoadUtmProduct(field(l.Alc), card)) ||
                        (l.Bar > 0 && LoadUtmProductByBarcode(field(l.Bar), card)) ||
                        (l.Kod > 0 && LoadUtmProductByCode(field(l.Kod), card));
    QStringList line = Line(int(rows.size() + 1), QString(), QString(), QString(), QString(), QString(), mark, sum);
    if (carded) {
      AppendCard(line, *card);
    } else if (mark.isEmpty()) {
      AddMessageFmt(QStringLiteral("Не найден товар в строке %d"), n);
      continue;
    } else {
      // The mark carries an alccode of its own, so a marked line survives without a match in the
      // product columns. If that product has no card either, the alccode serves as the name too.
      const QString alccode = GetMarkAlccode(mark);
      if (LoadUtmProduct(alccode, card))
        AppendCard(line, *card);
      else
        line[asName] = line[asAlccode] = alccode;
    }
    line[asQuantity] = FloatToStrG(quantity);
    if (!mark.isEmpty()) inLines.insert(mark, int(rows.size()));
    rows.append(line);
  }
  return true;
}

// Lowers unmarked lines that exceed the register-2 rest by moving the excess to other goods with
// the same barcode. Example: 10 wanted, rest 6, another product with 3 free: a line of 3 is added
// and 1 remains uncovered, so the old line becomes 6 with clean and 7 without it.
void CorrectWriteOffShop(TAcsRows& rows, const TNode& reply, bool clean) {
  const QList<TNode*> positions = ShopPositions(reply);
  // Fixed before the loop, so the replacement lines appended below are not themselves corrected;
  // they were already cut to what is free.
  const qsizetype count = rows.size();
  for (qsizetype r = 0; r < count; ++r) {
    double wanted = 0;
    // Marked lines are left alone, because the mark ties the bottle to its product.
    if (!rows[r].value(asMark).isEmpty() || !TryTextToFloat(rows[r].value(asQuantity), wanted)) continue;
    // Copies, not references: appending to rows may move its cells in memory.
    const QString alccode = rows[r].value(asAlccode), name = rows[r].value(asName);
    const double rest = Reg2Rest(positions, alccode);
    if (wanted <= rest) continue;
    double excess = wanted - rest;
    const QString barcode =
        dm->GetFirstValueFmt("SELECT barcode FROM goods WHERE alccode=\"%s\"", {alccode}, QString());
    if (!barcode.isEmpty()) {
      TQueryPtr others = dm->OpenSQLFmt(
          "SELECT alccode, name, vid, volume FROM goods WHERE (barcode=\"%s\") AND (alccode<>\"\") AND "
          "(alccode<>\"%s\")",
          {barcode, alccode});
      for (others->First(); !others->Eof() && excess > 0; others->Next()) {
        const QString other = others->Field(0).AsString();
        double free = Reg2Rest(positions, other);
        if (free > 0)
          for (const QStringList& row : rows) {
            double q = 0;
            // Quantities already in the document, including replacements added for earlier lines,
            // reduce what is free; otherwise two short lines could use up the same rest twice.
            if (row.value(asAlccode) == other && TryTextToFloat(row.value(asQuantity), q)) free -= q;
          }
        if (free <= 0) continue;
        const double moved = free >= excess ? excess : free;
        excess -= moved;
        QStringList line = Line(int(rows.size() + 1), others->Field(1).AsString(), others->Field(2).AsString(),
                                others->Field(3).AsString(), FloatToStrG(moved), other);
        AddMessageFmt(QStringLiteral("Добавлен товар %s вместо товар %s. Количество %s"), line[asName], name,
                      line[asQuantity]);
        rows.append(line);
      }
      // Reached even when no substitute had anything free: clean then still cuts the line to the
      // rest, while without clean it keeps the wanted quantity. Without a barcode the line is not
      // touched.
      rows[r][asQuantity] = FloatToStrG(clean ? rest : rest + excess);
    }
    // Excess differs from its starting value only if something was moved, which decides between
    // the two messages.
    if (excess != wanted - rest)
      AddMessageFmt(QStringLiteral("Изменено количество товара %s. Старое количество %s, новое %s"), name,
                    FloatToStrG(wanted), rows[r][asQuantity]);
    else
      AddMessageFmt(QStringLiteral("Не удалось откорректировать товар %s. Остаток %s, списывается %s"), name,
                    FloatToStrG(rest), rows[r][asQuantity]);
  }
}

// Returns the first fault as a message, or an empty string. focus names the field for faults in
// the heading, row is the index of the faulty line or -1. The rows visited are padded and
// renumbered in place even when the check fails.
QString CheckWriteOffShop(const QString& number, const QDate& date, int kindIndex, TAcsRows& rows,
                          bool doubleControl, TUTM* utm, QString& focus, int& row) {
  row = -1;
  QString fault = CheckNumberAndDate(number, date, focus);
  if (!fault.isEmpty()) return fault;
  if (kindIndex < 0) {
    focus = QStringLiteral("cbType");
    return QStringLiteral("Не выбран вид!");
  }
  if (rows.isEmpty()) return QStringLiteral("Не заполнена табличная часть!");
  const bool sale = kindIndex == kAwrSaleKindIndex;
  QSet<QString> forbidden;
  // The forbidden kinds are loaded only for a sale; for other kinds the set stays empty and its
  // test below never matches.
  if (sale)
    for (const QString& code : LoadAwrCodeList(QString::fromLatin1(kAwrForbiddenCodes)))
      if (!code.isEmpty()) forbidden.insert(code);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // Rows may arrive with fewer cells than the form has columns; padding them first makes the
    // indexed access below valid.
    QStringList& cells = rows[i];
    while (cells.size() < asCount) cells.append(QString());
    const int line = int(i + 1);
    cells[asNum] = QString::number(line);
    row = int(i);
    const bool marked = !cells[asMark].isEmpty();
    // Compared as text, so "1.0" is refused as well. In a sale this binds only marked lines, while
    // the by-mark kinds bind every line.
    if ((AwrKindByMarks(kindIndex) || (sale && marked)) && cells[asQuantity] != QLatin1String("1"))
      return Format(QStringLiteral("Неверное количество в строке %d! Количество должно быть 1!"), {line});
    double q = 0;
    if (!TryTextToFloat(cells[asQuantity], q)) return Format(QStringLiteral("Неверное количество в строке %d!"), {line});
    if (forbidden.contains(cells[asKind])) return Format(QStringLiteral("Запрещенный вид продукции в строке %d!"), {line});
    QString message;
    if (doubleControl && marked && utm && !utm->CheckSoldMarks(cells[asMark], line, message)) return message;
    double minimum = 0;
    if (!CheckMinPrice(cells[asKind], cells[asSum], cells[asQuantity], cells[asCapacity], minimum, message))
      return message + Format(QStringLiteral(" в строке %d!"), {line});
  }
  // Clears the index left by the last line, so that a passed check points at no row.
  row = -1;
  return QString();
}

// Deletes the stored cards that exist but cannot be loaded. Products without a stored card, and
// those whose card loads, are left as they are.
void DropUnreadableCards(const QStringList& alccodes) {
  for (const QString& alccode : alccodes) {
    std::unique_ptr<TNode> card;
    if (alccode.isEmpty() || !UtmGoodsExists(alccode) || LoadUtmProduct(alccode, card)) continue;
    dm->ExecSQLFmt(QStringLiteral("DELETE FROM utm_goods WHERE id=\"%s\""), {alccode}, true);
  }
}
