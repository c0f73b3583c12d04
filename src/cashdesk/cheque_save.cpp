/*
 * Stores a printed cheque in the database and, separately, keeps the note of a sale that is not
 * stored yet. SaveSoldCheque walks the rows of each register part, settles which goods each one
 * sells, inserts the lines, raises the day document's total and moves the stock rests, with all
 * writes sharing one unit of work. The note is JSON in a single rmk_grid cell under row
 * kUnsavedRow, beside the parked positions of the same cheque. KeepUnsavedSale has to run before
 * printing; SaveSoldCheque then clears the note together with the positions, while DropUnsavedSale
 * removes the note alone.
 */
#include "cashdesk/cheque_save.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "cashdesk/cheque_items.h"
#include "cashdesk/cheque_park.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "refbooks/gepir.h"
#include "refbooks/rests.h"

namespace {

// The parked cheque's record of a printed sale not stored yet (row -1 is
// the return marker, positions start at 1).
constexpr int kUnsavedRow = -2;

// An empty id becomes NULL, not the 0 that toLongLong would give. DayDocument relies on this to
// find documents that have no organisation or subdivision.
QVariant IdValue(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

// Call it directly after the INSERT whose id is wanted; another insert in between would change the
// answer.
QString NewId(Tdm& db) { return db.GetLastInsertId(); }

// False for the two words a goods may carry instead of a number. CompleteGoods leaves such a
// goods' price alone, while an empty price passes and gets filled.
bool IsDeclaredPrice(const QString& price) { return price != u"свободная" && price != u"разная"; }

// The day document of the register, found or made; lastLine the number of
// its last line so far.
QString DayDocument(Tdm& db, const TSaleRegisterPart& part, const TChequeSale& sale, int tip, int& lastLine) {
  // org and podr are compared with IS because either may be NULL: "=" never matches NULL, so each
  // sale of such a register would start another day document.
  QString id = TPreparedSQL(db, QStringLiteral("SELECT id FROM doc WHERE org IS ?1 AND podr IS ?2 AND tip=?3 AND "
                                               "date=?4 AND num=?5 LIMIT 1"))
                   .FirstValue({IdValue(part.org), IdValue(part.podr), tip, sale.date, sale.label});
  lastLine = 0;
  if (!id.isEmpty()) {
    qint64 last = 0;
    if (TryStrToInt64(TPreparedSQL(db, QStringLiteral("SELECT max(num) FROM doc_table WHERE doc=?")).FirstValue({id.toLongLong()}),
                      last))
      lastLine = int(last);
    return id;
  }
  TPreparedSQL(db, QStringLiteral("INSERT INTO doc (org, podr, tip, date, num) VALUES (?, ?, ?, ?, ?)"))
      .Exec({IdValue(part.org), IdValue(part.podr), tip, sale.date, sale.label});
  return NewId(db);
}

// Empty when no goods carries the alccode; SaveSoldCheque then keeps the line's own goods or has
// one created.
QString GoodsIdByAlccode(Tdm& db, const QString& alccode) {
  return TPreparedSQL(db, QStringLiteral("SELECT id FROM goods WHERE alccode=? LIMIT 1")).FirstValue({alccode});
}

// The first goods of the barcode; empty for none or no barcode.
QString GoodsIdByBarcode(Tdm& db, const QString& barcode) {
  // Searching for an empty barcode could hit a goods stored with an empty one and sell that
  // instead.
  if (barcode.isEmpty()) return QString();
  return TPreparedSQL(db, QStringLiteral("SELECT id FROM goods WHERE barcode=? ORDER BY id LIMIT 1")).FirstValue({barcode});
}

// set is pasted into the statement as SQL, so it must be a fixed fragment, with data passed
// through values in the order of its question marks. The id is appended last to fit the closing
// id=?.
void UpdateGoods(Tdm& db, const QString& set, const QList<QVariant>& values, const QString& id) {
  TPreparedSQL(db, QStringLiteral("UPDATE goods SET %1 WHERE id=?").arg(set)).Exec(QList<QVariant>(values) << id.toLongLong());
}

// The goods book learns the alccode, kind, barcode and price of a known goods.
void CompleteGoods(Tdm& db, const TChequeModel& c, int row, const QString& g, const QString& alccode,
                   const QString& price, bool isReturn, bool ownLine) {
  // A snapshot: the conditions below test the goods as it was before this method's own updates.
  const TGoods goods = db.GetGoods(g);
  if (!alccode.isEmpty()) {
    // Only an empty alccode is filled in; a goods that already has a different one keeps it.
    if (goods.ALCCODE.isEmpty()) UpdateGoods(db, QStringLiteral("alccode=?, not_alco=0"), {alccode}, g);
    if (!IsForm11KindCode(goods.VID)) UpdateGoods(db, QStringLiteral("vid=?, not_alco=0"), {QStringLiteral("200")}, g);
    std::unique_ptr<TNode> card;
    if (LoadUtmProduct(alccode, card)) {
      int factor = 1;
      QString id;
      // factor and id are not read afterwards, since the goods is already settled; CreateGoods, in
      // contrast, needs the id.
      ImportEgaisProduct(card.get(), factor, card->ClassName() == u"TN_PRODUCT_V2", id, true, true, false);
    }
    // Being inside the alccode branch, this teaches a barcode only to goods sold with an alccode.
    const QString barcode = c.Cell(row, ccBarcode);
    if (ownLine && !barcode.isEmpty() && goods.BARCODE.isEmpty()) UpdateGoods(db, QStringLiteral("barcode=?"), {barcode}, g);
  }
  // Runs after the alccode branch, so for a goods sold in fractions the 6 replaces a not_alco=0
  // written above.
  if (IsFractionalQuantity(c.Cell(row, ccQuantity)) && goods.NOT_ALCO != u"6")
    UpdateGoods(db, QStringLiteral("not_alco=6"), {}, g);
  // A return may carry an old price, so it never changes the goods book. The prices are compared
  // as text: "100" and "100.00" count as different and lead to an update.
  if (ownLine && !isReturn && goods.PRICE != price && IsDeclaredPrice(goods.PRICE))
    UpdateGoods(db, QStringLiteral("price=?"), {price}, g);
}

// The producer of an online product by FSRAR id, made when missing.
QString OnlineProducer(Tdm& db, const TALCO& p) {
  if (p.producer_id.isEmpty()) return QString();
  // A producer already in the table is used as it is; its name, inn and kpp are not refreshed.
  QString id = TPreparedSQL(db, QStringLiteral("SELECT id FROM proizv WHERE fsrar_id=? LIMIT 1")).FirstValue({p.producer_id});
  if (!id.isEmpty()) return id;
  TPreparedSQL(db, QStringLiteral("INSERT INTO proizv (fsrar_id, inn, kpp, name) VALUES (?, ?, ?, ?)"))
      .Exec({p.producer_id, p.producer_inn, p.producer_kpp, p.producer_name});
  return NewId(db);
}

// A goods for a position sold without one; its new id.
QString CreateGoods(Tdm& db, const TChequeModel& c, int row, const QString& alccode, const QString& price,
                    const TChequeSale& sale) {
  const QString barcode = c.Cell(row, ccBarcode), name = c.Cell(row, ccName), code = c.Cell(row, ccQuickCode);
  if (alccode.isEmpty()) {
    const QString marking = c.Cell(row, ccMarkingCode);
    // A marking code decides before the quantity does: a marked position of 0.5 gets 5 or 4, not
    // 6.
    const int kind = !marking.isEmpty()                         ? (GetCodeKind(marking) == ckPackMark ? 5 : 4)
                     : IsFractionalQuantity(c.Cell(row, ccQuantity)) ? 6
                                                                   : 1;
    // sale.freePrice has effect only here; a goods with an alccode gets the price it was sold at.
    TPreparedSQL(db, QStringLiteral("INSERT INTO goods (barcode, name, price, code, not_alco) VALUES (?, ?, ?, ?, ?)"))
        .Exec({barcode, name, sale.freePrice ? QStringLiteral("свободная") : price, code, kind});
    return NewId(db);
  }
  // The sources are tried in order: the UTM card, the online lookup if allowed, and last the bare
  // cells of the position. An import that yields no id falls through to the next source.
  std::unique_ptr<TNode> card;
  if (LoadUtmProduct(alccode, card)) {
    int factor = 1;
    QString id;
    ImportEgaisProduct(card.get(), factor, card->ClassName() == u"TN_PRODUCT_V2", id, true, false, false);
    if (!id.isEmpty()) {
      UpdateGoods(db, QStringLiteral("price=?, barcode=?"), {price, barcode}, id);
      return id;
    }
  }
  if (sale.onlineLookup && TGepir::FindByAlccode(alccode)) {
    // The lookup leaves its result in a shared static, so it is copied before further work.
    const TALCO p = TGepir::ALCO;
    const QString producer = OnlineProducer(db, p);
    double volume = 0;
    (void)TryTextToFloat(p.volume, volume);
    TPreparedSQL(db, QStringLiteral("INSERT INTO goods (barcode, name, price, code, alccode, vid, volume, gradus, proizv, "
                                    "not_alco) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"))
        .Exec({barcode, name, price, code, alccode, p.vid, volume, p.abv, IdValue(producer)});
    return NewId(db);
  }
  TPreparedSQL(db, QStringLiteral("INSERT INTO goods (barcode, name, price, code, alccode, not_alco) VALUES (?, ?, ?, ?, ?, 0)"))
      .Exec({barcode, name, price, code, alccode});
  return NewId(db);
}

}  // namespace

QString StoredSumText(const QString& cell) {
  const auto value = TDecimal::Parse(cell);
  return value ? value->ToString() : cell;
}

// The price 90 with "10%" gives 90 * 100 / (100 - 10) = 100; with the discount "10" it gives 90 +
// 10 = 100.
QString UndiscountedPriceText(const QString& price, const QString& discount) {
  const auto p = TDecimal::Parse(price);
  // Only this exit keeps the price text untouched. Past it the result goes through MoneyText, even
  // when an unreadable discount counts as 0.
  if (discount.isEmpty() || !p) return price;
  TDecimal undiscounted = *p;
  if (discount.endsWith(u'%')) {
    const TDecimal d = TDecimal::Parse(discount.chopped(1)).value_or(TDecimal());
    // A discount of the whole price leaves nothing to scale back.
    const auto scaled = p->Mul(TDecimal::FromInt(100), p->Scale()).Div(TDecimal::FromInt(100) - d, TDecimal::kMaxScale / 2);
    if (d != TDecimal::FromInt(100) && scaled) undiscounted = *scaled;
  } else {
    undiscounted += TDecimal::Parse(discount).value_or(TDecimal());
  }
  return MoneyText(undiscounted);
}

// For totals 100 and 50, cash 200 is split into 100 and 100, the change of 50 falling to the
// second register. Cash 80 goes whole to the first and leaves the second to the card; cash of
// exactly 100 does the same, as nothing is left.
QList<TRegisterPayment> SplitPayment(const QList<TDecimal>& totals, bool cash, const TDecimal& given) {
  QList<TRegisterPayment> parts;
  TDecimal left = given;
  for (int k = 0; k < totals.size(); ++k) {
    TRegisterPayment p;
    if (!cash || given.IsZero()) {
      p.cash = cash;
    } else if (k == totals.size() - 1 || left < totals[k]) {
      // The last takes what cash is left (its change included); a register
      // the cash does not reach is paid by card.
      p.cash = left.Sign() > 0;
      if (p.cash) p.given = left;
      left = TDecimal();
    } else {
      p.given = totals[k];
      left -= totals[k];
    }
    parts << p;
  }
  return parts;
}

// Rounding the stored double to money scale first drops its binary error before adding:
// 0.30000000000000004 counts as 0.30, and 0.10 more gives 0.40.
double AddedTotal(double stored, const TDecimal& added) {
  const TDecimal before = TDecimal::FromDouble(stored, TDecimal::kMoneyScale).value_or(TDecimal());
  return (before + added).Rounded(TDecimal::kMoneyScale).ToDouble();
}

void SaveSoldCheque(const TChequeModel& c, const TChequeSale& sale, const QList<TSaleRegisterPart>& parts,
                    const TParkedCheque& parked, const TChequeModel* left) {
  Tdm& db = *dm;
  TUnitOfWork unit(db);
  TOwnDocWrites own;
  // The type is part of the day document's key, so sales and returns of one day go into separate
  // documents.
  const int tip = sale.isReturn ? 3 : 2;
  TPreparedSQL line(db, QStringLiteral("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, "
                                       "smena, time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  for (const TSaleRegisterPart& part : parts) {
    // Collected for each part, because each has its own organisation and subdivision to book
    // against.
    TRestList rests;
    QString doc;
    int lineNo = 0;
    TDecimal added;
    for (int row : part.rows) {
      // Comes before the cancelled check, so a part whose rows are all cancelled still gets its
      // day document, with no lines and an unchanged total.
      if (doc.isEmpty()) doc = DayDocument(db, part, sale, tip, lineNo);
      // Skipped before lineNo grows, so cancelled rows leave no gaps in the numbering.
      if (c.Cell(row, ccStorno) == u"1") continue;
      const QString price = UndiscountedPriceText(c.Cell(row, ccPrice), c.Cell(row, ccDiscount));
      const QString mark = c.Cell(row, ccExciseMark);
      const auto known = sale.alccodes.constFind(mark);
      // An alccode already looked up in this payment wins over the one read from the mark, even if
      // it is empty.
      const QString alccode = mark.isEmpty()                     ? QString()
                              : known != sale.alccodes.cend() ? *known
                                                              : GetMarkAlccode(mark);
      ++lineNo;
      double amount = 0;
      // A quantity that is no number is stored as 0; the line is still written with its sum.
      if (!TryTextToFloat(c.Cell(row, ccQuantity), amount)) amount = 0;
      QString g = c.Cell(row, ccGoodsId);
      // The mark names another goods than the line: the line's barcode and
      // price are that other goods' and teach the mark's goods nothing.
      bool otherGoods = false;
      if (!alccode.isEmpty()) {
        if (g.isEmpty()) {
          g = GoodsIdByAlccode(db, alccode);
        } else if (TPreparedSQL(db, QStringLiteral("SELECT id FROM goods WHERE id=? AND alccode=?"))
                       .FirstValue({g.toLongLong(), alccode})
                       .isEmpty()) {
          // With goods 7 on the line and the mark's alccode held by goods 12, goods 12 is sold. If
          // no goods holds it, 7 stays, and CompleteGoods gives it the alccode when it has none.
          const QString other = GoodsIdByAlccode(db, alccode);
          otherGoods = !other.isEmpty();
          if (otherGoods) g = other;
        }
      } else if (g.isEmpty()) {
        // A barcode the goods book holds by now (an earlier position of this
        // or another cheque named it) sells that goods, never a second one.
        g = GoodsIdByBarcode(db, c.Cell(row, ccBarcode));
      }
      if (!g.isEmpty())
        CompleteGoods(db, c, row, g, alccode, price, sale.isReturn, !otherGoods);
      else
        g = CreateGoods(db, c, row, alccode, price, sale);
      const QString sum = StoredSumText(c.Cell(row, ccSum));
      // A sum that is no number is kept in the line as text but adds nothing to the document's
      // total.
      if (const auto sumValue = TDecimal::Parse(sum)) added += *sumValue;
      // The cheque column receives the register's fiscal document number, not the number of the
      // parked cheque.
      line.Exec({doc.toLongLong(), lineNo, g.toLongLong(), amount, price, sum, part.cash ? 0 : 1, sale.user,
                 part.docNumber, part.shiftNumber, sale.time});
      // The amount is added with the same sign for sales and returns; the direction is chosen
      // once, when the collected rests are booked below.
      rests.AddAmount(g, amount);
    }
    // No document means that the part had no rows at all.
    if (doc.isEmpty()) continue;
    // The document's total grows by the new lines: summing every line of a
    // day of thousands of cheques at each sale would slow the cashier down.
    // Summed exactly: a double total drifts off the cents after many sales.
    TPreparedSQL stored(db, QStringLiteral("SELECT coalesce(itogo, 0) FROM doc WHERE id=?"));
    stored.Open({doc.toLongLong()});
    const double before = stored.Next() ? stored.Double(0) : 0;
    TPreparedSQL(db, QStringLiteral("UPDATE doc SET itogo=? WHERE id=?")).Exec({AddedTotal(before, added), doc.toLongLong()});
    if (sale.isReturn)
      AddDocRests(part.org, part.podr, sale.date, rests);
    else
      SubtractDocRests(part.org, part.podr, sale.date, rests);
  }
  // There is no row filter, so the return marker and the unsaved sale's note go too, in the same
  // commit that stores the lines. It must precede the parking of left, whose new records it would
  // otherwise delete.
  TPreparedSQL(db, QStringLiteral("DELETE FROM rmk_grid WHERE cheque=?1 OR ?2")).Exec({parked.number, parked.single ? 1 : 0});
  if (left) ParkChequeRows(db, parked, *left, 0);
  unit.Commit();
}

namespace {

// The member names must match those in UnsavedRegisterFrom. The cash is written as decimal text,
// because a JSON number read as a double could lose exactness.
QJsonObject UnsavedRegisterJson(const TUnsavedRegister& r) {
  return {{QStringLiteral("before"), r.before},
          {QStringLiteral("reversal"), r.reversal},
          {QStringLiteral("printed"), r.printed},
          {QStringLiteral("doc"), r.docNumber},
          {QStringLiteral("shift"), r.shiftNumber},
          {QStringLiteral("cash"), r.payment.cash},
          {QStringLiteral("given"), r.payment.given.ToString()}};
}

TUnsavedRegister UnsavedRegisterFrom(const QJsonValue& v) {
  TUnsavedRegister r;
  if (v.isString()) {
    // Written before the mark came ahead of printing: "document shift" of a printed sale.
    const QStringList parts = v.toString().split(u' ');
    // "15 3" gives document 15 and shift 3; before and reversal stay at -1, as this form never
    // held them.
    r.printed = true;
    r.docNumber = parts.value(0).toInt();
    r.shiftNumber = parts.value(1).toInt();
    return r;
  }
  const QJsonObject o = v.toObject();
  // A missing member reads as -1, which keeps "unknown" apart from a real document number 0.
  r.before = o.value(QStringLiteral("before")).toInt(-1);
  r.reversal = o.value(QStringLiteral("reversal")).toInt(-1);
  r.printed = o.value(QStringLiteral("printed")).toBool();
  r.docNumber = o.value(QStringLiteral("doc")).toInt();
  r.shiftNumber = o.value(QStringLiteral("shift")).toInt();
  r.payment.cash = o.value(QStringLiteral("cash")).toBool(true);
  r.payment.given = TDecimal::Parse(o.value(QStringLiteral("given")).toString()).value_or(TDecimal());
  return r;
}

}  // namespace

void KeepUnsavedSale(const TParkedCheque& parked, const TUnsavedSale& sale) {
  QJsonObject registers;
  for (auto it = sale.registers.cbegin(); it != sale.registers.cend(); ++it)
    registers.insert(it.key(), UnsavedRegisterJson(it.value()));
  // FindUnsavedSale reads date and time through toString, so they must stay text; a JSON number
  // there would come back as 0.
  const QJsonObject o{{QStringLiteral("cash"), sale.cash},
                      {QStringLiteral("return"), sale.isReturn},
                      {QStringLiteral("egais"), sale.egais},
                      {QStringLiteral("date"), QString::number(sale.date)},
                      {QStringLiteral("time"), QString::number(sale.time)},
                      {QStringLiteral("registers"), registers}};
  // Delete and insert share one unit, so a failed insert leaves the previous note in place.
  TUnitOfWork unit;
  // Values bind by parameter number, not by position in the text: cheque, single, row, although ?3
  // stands first.
  TPreparedSQL(*dm, QStringLiteral("DELETE FROM rmk_grid WHERE row=?3 AND (cheque=?1 OR ?2)"))
      .Exec({parked.number, parked.single ? 1 : 0, kUnsavedRow});
  TPreparedSQL(*dm, QStringLiteral("INSERT INTO rmk_grid (row, col, value, cheque) VALUES (?, 0, ?, ?)"))
      .Exec({kUnsavedRow, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), parked.number});
  unit.Commit();
}

bool FindUnsavedSale(const TParkedCheque& parked, TUnsavedSale& sale) {
  const QString text = TPreparedSQL(*dm, QStringLiteral("SELECT value FROM rmk_grid WHERE row=?3 AND (cheque=?1 OR ?2)"))
                           .FirstValue({parked.number, parked.single ? 1 : 0, kUnsavedRow});
  // sale is left untouched when there is no note.
  if (text.isEmpty()) return false;
  // Text that does not parse yields an empty object: the sale is still reported as found, with
  // cash true, zero dates and no registers.
  const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
  // Reset first, or registers already in the caller's object would mix with the loaded ones.
  sale = TUnsavedSale();
  sale.cash = o.value(QStringLiteral("cash")).toBool(true);
  sale.isReturn = o.value(QStringLiteral("return")).toBool();
  sale.egais = o.value(QStringLiteral("egais")).toBool();
  sale.date = o.value(QStringLiteral("date")).toString().toLongLong();
  sale.time = o.value(QStringLiteral("time")).toString().toLongLong();
  const QJsonObject registers = o.value(QStringLiteral("registers")).toObject();
  for (auto it = registers.begin(); it != registers.end(); ++it) sale.registers.insert(it.key(), UnsavedRegisterFrom(it.value()));
  return true;
}

// The cheque's positions and its return marker stay parked.
void DropUnsavedSale(const TParkedCheque& parked) {
  TUnitOfWork unit;
  TPreparedSQL(*dm, QStringLiteral("DELETE FROM rmk_grid WHERE row=?3 AND (cheque=?1 OR ?2)"))
      .Exec({parked.number, parked.single ? 1 : 0, kUnsavedRow});
  unit.Commit();
}

// Gives the numbers as they were written, without the single cheque rule, so with one cheque
// configured a number may differ from the current one.
QList<int> UnsavedSaleCheques() {
  QList<int> numbers;
  TPreparedSQL q(*dm, QStringLiteral("SELECT DISTINCT cheque FROM rmk_grid WHERE row=? ORDER BY cheque"));
  q.Open({kUnsavedRow});
  while (q.Next()) numbers << int(q.Int64(0));
  return numbers;
}
