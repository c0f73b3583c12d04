/*
 * Checks a cheque's lines before it is sent, keeps the price and sold-mark records that go with
 * it, and reads stored cheques back. CheckChequeEgais walks the lines and gathers price changes in
 * a list that ApplyChequePrices later writes. Its rest check takes the balance from an installed
 * lookup and corrects it by the day's bottles, counted from the text in utm_cheque. The same table
 * supplies the numbers for a new cheque, the test for a number already used and the cheque shown
 * for viewing.
 */
#include "egais/cheques/cheque_egais.h"

#include <QHash>
#include <cmath>

#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/program_settings.h"

namespace {

// Built at first use, so installing the lookup does not depend on the order in which static
// objects are initialised. It is empty until SetChequeGoodsRest is called.
TGoodsRestLookup& GoodsRest() {
  static TGoodsRestLookup lookup;
  return lookup;
}

// Length alone tells the two kinds of id apart, so a goods id must not be 19 characters long.
bool IsAlccodeId(const QString& id) { return id.size() == 19; }

// Midnight in local time. The start of the following day serves as an exclusive upper bound.
qint64 DayStart(const QDate& day) { return DateTimeToUnix(QDateTime(day, QTime(0, 0))); }

// Every mark's alccode once per registering: a 150-character mark may cost a
// request to the vendor.
class TMarkAlccodes {
 public:
  // An empty answer is cached too, so a mark without an alccode is not looked up again.
  QString Of(const QString& mark) {
    auto it = cache_.find(mark);
    if (it == cache_.end()) it = cache_.insert(mark, GetMarkAlccode(mark));
    return *it;
  }
  // The marks that new_marks knows, through one prepared statement: a day
  // of cheques holds thousands of them. The others go the long way in Of.
  void Prefetch(const QStringList& marks) {
    TPreparedSQL known(*dm, QStringLiteral("SELECT alccode FROM new_marks WHERE id=?"));
    for (const QString& mark : marks) {
      if (mark.size() < 68 || cache_.contains(mark)) continue;
      // The query uses the corrected layout, but the cache key stays the mark as read, because Of
      // searches by that.
      const QString code = known.FirstValue({MarkIdValue(FixMarkLayout(mark))});
      // A miss is left out of the cache; storing the empty code would stop Of from trying the
      // longer lookup.
      if (!code.isEmpty()) cache_.insert(mark, code);
    }
  }

 private:
  QHash<QString, QString> cache_;
};

// Bottles sold and returned today, by alccode, from the text of the stored
// cheques: each Bottle's first barcode and price after it.
struct TDayTally {
  QHash<QString, int> Sold, Returned;
};

// The value of the attribute name found first at or after from; from moves past it.
QString AttrAfter(const QString& text, const QString& name, qsizetype from, int maxLength) {
  const qsizetype at = text.indexOf(name, from);
  if (at < 0) return QString();
  qsizetype v = at + name.size();
  while (v < text.size() && (text[v] == QLatin1Char('=') || text[v] == QLatin1Char('"') || text[v] == QLatin1Char(' ')))
    ++v;
  // The cut comes before the search for the closing quote, so a long value is shortened:
  // price="-120.50" with maxLength 1 gives just the minus sign.
  QString value = text.mid(v, maxLength);
  const qsizetype quote = value.indexOf(QLatin1Char('"'));
  if (quote >= 0) value.truncate(quote);
  return value;
}

// Works in two passes: the first collects the marks of all the cheques, so that Prefetch can
// resolve them in one batch, and the second counts them. The marks and returned lists run in
// parallel and must grow together.
TDayTally ReadDayTally(const QString& org, const QString& podr, const QDate& today, TMarkAlccodes& alccodes) {
  TDayTally tally;
  TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM utm_cheque WHERE org IS %s AND podr IS %s AND date>=%d",
                               {NullIfEmpty(org), NullIfEmpty(podr), DayStart(today)});
  const QString bottle = QStringLiteral("Bottle"), barcode = QStringLiteral("barcode"), price = QStringLiteral("price");
  QStringList marks;
  QList<bool> returned;
  for (q->First(); !q->Eof(); q->Next()) {
    const QString text = QString::fromUtf8(q->Field(0).AsBlob());
    for (qsizetype at = text.indexOf(bottle); at >= 0; at = text.indexOf(bottle, at + bottle.size())) {
      marks.append(AttrAfter(text, barcode, at, 150));
      // Returns are stored with a negative price, so the first character is enough to tell them
      // from sales.
      returned.append(AttrAfter(text, price, at, 1) == QLatin1String("-"));
    }
  }
  alccodes.Prefetch(marks);
  for (qsizetype i = 0; i < marks.size(); ++i) {
    const QString alccode = alccodes.Of(marks[i]);
    // A bottle whose alccode cannot be found enters neither count.
    if (alccode.isEmpty()) continue;
    ++(returned[i] ? tally.Returned : tally.Sold)[alccode];
  }
  return tally;
}

}  // namespace

void SetChequeGoodsRest(TGoodsRestLookup lookup) { GoodsRest() = std::move(lookup); }

bool IsChequeNumberFree(const QString& org, const QString& podr, const QString& number, const QString& shift,
                        const QDate& today) {
  // IS also matches NULL, so an empty organisation or subdivision finds the rows stored without
  // one; with = they would never match.
  return dm->GetFirstValueFmt("SELECT id FROM utm_cheque WHERE org IS %s AND podr IS %s AND date>=%d AND date<%d "
                              "AND num=%s AND shift=%s",
                              {NullIfEmpty(org), NullIfEmpty(podr), DayStart(today), DayStart(today.addDays(1)),
                               number, shift},
                              QString())
      .isEmpty();
}

// A refusal can leave the changes of earlier lines in prices, so the list is complete only when no
// refusal is returned.
std::optional<TChequeRefusal> CheckChequeEgais(TUTM& utm, const QList<TChequeEgaisLine>& lines,
                                               const TChequeCheckOptions& options, const QDate& today,
                                               QList<TChequePriceChange>& prices) {
  prices.clear();
  QStringList marks;
  TMarkAlccodes alccodes;
  std::optional<TDayTally> tally;
  const bool minPrice = TSettings::GetBool(kSettingMinPrice, false);
  const bool checkRest = TSettings::GetBool(kSettingCheckRest, false);
  for (int i = 0; i < lines.size(); ++i) {
    const TChequeEgaisLine& line = lines[i];
    const int row = i + 1;
    if (line.Barcode.size() < 8) return TChequeRefusal{row, QStringLiteral("Неверный штрихкод в строке %1!").arg(row)};
    double price = 0;
    if (!TryTextToFloat(line.Price, price))
      return TChequeRefusal{row, QStringLiteral("Неверная цена в строке %1!").arg(row), true};
    TGoods goods;
    // The goods record is loaded inside the condition. For an empty id, an alccode or an unknown
    // id, hasGoods is false and the checks below must not rely on goods.
    const bool hasGoods = !line.Id.isEmpty() && !IsAlccodeId(line.Id) && !(goods = dm->GetGoods(line.Id)).ID.isEmpty();
    // A line without a mark passes only for known goods whose kind code IsForm12OnlyKindCode
    // accepts.
    if (!line.Mark.isEmpty())
      marks.append(line.Mark);
    else if (!hasGoods || !IsForm12OnlyKindCode(goods.VID))
      return TChequeRefusal{row, QStringLiteral("Не занесена марка в строке %1!").arg(row)};

    // The minimum is set per kind code for half a litre, and 2 * volume is the number of half
    // litres. With a minimum of 300, a 0.7 bottle must cost 420, so 419 is refused. A minimum or
    // volume that is not a number, or a zero volume, skips the check.
    if (minPrice && hasGoods) {
      const QString minText = TSettings::GetValue(QStringLiteral("EGAIS"), QStringLiteral("MINPRICE"), goods.VID, QString());
      double minimum = 0, volume = 0;
      if (TryTextToFloat(minText, minimum) && TryTextToFloat(goods.VOLUME, volume) && volume != 0 &&
          price < 2 * volume * minimum)
        return TChequeRefusal{
            row, QStringLiteral("Цена меньше минимальной %1 рублей за 0.5 литра в строке %2!").arg(minText).arg(row),
            true};
    }
    if (options.DoubleControl && !options.IsReturn && !line.Mark.isEmpty()) {
      QString message;
      if (!utm.CheckSoldMarks(line.Mark, row, message)) return TChequeRefusal{row, message};
    }
    // The prices are compared as text, so 100 and 100.00 count as a change.
    if (line.Price != line.OldPrice && !line.Id.isEmpty()) prices.append({IsAlccodeId(line.Id), line.Id, line.Price});

    if (!options.IsReturn && !line.Mark.isEmpty() && checkRest) {
      const QString alccode = alccodes.Of(line.Mark);
      // Without an installed lookup the rest counts as 0, so a sale passes only if enough returns
      // were made that day.
      const double restValue = GoodsRest() ? GoodsRest()(utm.Org.ID, utm.PodrId, alccode) : 0;
      const int rest = int(std::lround(restValue));
      int inCheque = 0;
      // Counts the lines with the same id, this one included, so every line is tested against the
      // quantity of the whole cheque.
      for (const TChequeEgaisLine& other : lines)
        if (other.Id == line.Id) ++inCheque;
      if (!tally) tally = ReadDayTally(utm.Org.ID, utm.PodrId, today, alccodes);
      const int sold = tally->Sold.value(alccode), returned = tally->Returned.value(alccode);
      // With a rest of 5, 1 returned, 4 sold and 3 in the cheque the result is -1 and the line is
      // refused; with 2 in the cheque it is 0 and passes.
      if (rest + returned - sold - inCheque < 0)
        return TChequeRefusal{row, QStringLiteral("Строка %1: нет товара на остатках! Текущий остаток %2, продано за "
                                                  "смену %3, возвращено за смену %4, в текущем чеке %5. Отключить "
                                                  "контроль остатков можно в настройках.")
                                       .arg(row)
                                       .arg(rest)
                                       .arg(sold)
                                       .arg(returned)
                                       .arg(inCheque)};
    }
  }

  if (options.CheckMarksOnBalance && !options.IsReturn && !marks.isEmpty()) {
    const qsizetype before = marks.size();
    // FilterMarks shortens the list itself, hence the size kept beforehand. If it returns false,
    // the cheque goes through without this check.
    if (utm.FilterMarks(marks) && marks.size() < before) {
      for (int i = 0; i < lines.size(); ++i) {
        const QString& mark = lines[i].Mark;
        // A mark gone from the list identifies the line to report.
        if (mark.isEmpty() || marks.contains(mark)) continue;
        return TChequeRefusal{i + 1, QStringLiteral("Марка %1 в строке %2 не найдена в остатках ЕГАИС. Отключить "
                                                    "контроль можно в настройках")
                                         .arg(mark)
                                         .arg(i + 1)};
      }
    }
  }
  return std::nullopt;
}

void ApplyChequePrices(const QList<TChequePriceChange>& prices) {
  if (prices.isEmpty()) return;
  TUnitOfWork unit;
  for (const TChequePriceChange& c : prices) {
    if (c.Alccode) {
      TQueryPtr q = dm->OpenSQLFmt("SELECT price FROM utm_alccodes WHERE id=%s", {c.Id});
      if (q->IsEmpty())
        dm->ExecSQLFmt("INSERT INTO utm_alccodes (id, price) VALUES (%s, %s)", {c.Id, c.Price}, false);
      else if (q->Field(0).AsString() != c.Price)
        dm->ExecSQLFmt("UPDATE utm_alccodes SET price=%s WHERE id=%s", {c.Price, c.Id}, false);
    } else {
      // IS NOT also holds for a NULL price, where <> would leave the row unchanged.
      dm->ExecSQLFmt("UPDATE goods SET price=%s WHERE id=%s AND price IS NOT %s", {c.Price, c.Id, c.Price}, false);
    }
  }
  unit.Commit();
}

void StoreChequeSoldMarks(const QList<TChequeEgaisLine>& lines, bool isReturn, const QString& chequeId) {
  TUnitOfWork unit;
  for (const TChequeEgaisLine& line : lines) {
    if (line.Mark.isEmpty()) continue;
    // A return deletes the row that the sale inserted, so both branches must build the key in the
    // same way.
    if (isReturn)
      dm->ExecSQLFmt("DELETE FROM sold_marks WHERE marka=%s", {MarkIdValue(line.Mark)}, false);
    else
      dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES(%s, %s)",
                     {MarkIdValue(line.Mark), chequeId.toLongLong()}, false);
  }
  unit.Commit();
}

QList<TEgaisChequeLine> EgaisChequeLines(const QList<TChequeEgaisLine>& lines) {
  QList<TEgaisChequeLine> out;
  out.reserve(lines.size());
  for (int i = 0; i < lines.size(); ++i) out.append({i + 1, lines[i].Barcode, lines[i].Price, lines[i].Mark});
  return out;
}

// Id and OldPrice stay empty in the lines, so they serve for viewing and not for another pass
// through the checks.
TStoredChequeEgais LoadStoredChequeEgais(const QString& id) {
  TQueryPtr q = dm->OpenSQLFmt("SELECT num, date, data FROM utm_cheque WHERE id=%s", {id.toLongLong()});
  if (q->IsEmpty()) throw Exception(QStringLiteral("Чек не найден в базе данных. Id:") + id);
  q->First();
  TStoredChequeEgais c;
  c.Number = q->Field(0).AsString();
  c.Date = q->Field(1).AsLargeInt();
  std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_CHEQUE", q->Field(2).AsBlob(), false, false);
  c.Shift = tree->GetValue(QStringLiteral("shift"));
  // The lines in document order: bottles and items without marks as they stand.
  for (const auto& child : tree->Children) {
    TChequeEgaisLine line;
    const bool bottle = child->Name == QLatin1String("Bottle");
    if (!bottle && child->Name != QLatin1String("nopdf")) continue;
    line.Barcode = child->GetValue(QStringLiteral("ean"));
    line.Volume = child->GetValue(QStringLiteral("volume"));
    if (bottle) {
      line.Mark = child->GetValue(QStringLiteral("barcode"));
      // The name is sought in goods by alccode, then by barcode, and last through GetAlccodeName.
      const QString alccode = GetMarkAlccode(line.Mark);
      QString name;
      if (!alccode.isEmpty()) name = dm->GetFirstValueFmt("SELECT name FROM goods WHERE alccode=%s", {alccode}, QString());
      if (name.isEmpty() && !line.Barcode.isEmpty())
        name = dm->GetFirstValueFmt("SELECT name FROM goods WHERE barcode=%s", {line.Barcode}, QString());
      line.Name = name.isEmpty() ? GetAlccodeName(alccode) : name;
    } else {
      line.Name = child->GetValue(QStringLiteral("bname"));
    }
    line.Price = child->GetValue(QStringLiteral("price"));
    double price = 0;
    // One negative price makes the whole cheque a return.
    if (TryTextToFloat(line.Price, price) && price < 0) c.IsReturn = true;
    c.Lines.append(line);
  }
  // The form keeps prices positive on a return as well, so "-120.00" becomes "120.00".
  if (c.IsReturn)
    for (TChequeEgaisLine& line : c.Lines)
      if (line.Price.startsWith(QLatin1Char('-'))) line.Price.remove(0, 1);
  return c;
}

void ProposeChequeNumbers(const QString& org, const QString& podr, const QDate& today, int& chequeNo, int& shiftNo) {
  chequeNo = 1;
  shiftNo = 1;
  // The id decides between cheques with the same time.
  TQueryPtr q = dm->OpenSQLFmt("SELECT num, shift, date FROM utm_cheque WHERE org IS %s AND podr IS %s "
                               "ORDER BY date DESC, id DESC LIMIT 1",
                               {NullIfEmpty(org), NullIfEmpty(podr)});
  if (q->IsEmpty()) return;
  q->First();
  bool ok = false;
  const int shift = q->Field(1).AsString().toInt(&ok);
  // If the newest cheque is number 17 of shift 4, the proposal is 18 and 4 on the same day, but 1
  // and 5 on a later one.
  if (UnixToDateTime(q->Field(2).AsLargeInt()).date() == today) {
    const int num = q->Field(0).AsString().toInt(&ok);
    chequeNo = ok ? num + 1 : 1;
    // The shift is converted again because ok now holds the outcome for the cheque number. Text
    // that is not a number falls back to 1.
    shiftNo = q->Field(1).AsString().toInt(&ok);
    if (!ok) shiftNo = 1;
  } else {
    shiftNo = ok ? shift + 1 : 1;
  }
}
