/*
 * Turns registered sales into one XML tree and saves it once at the end. For each day and, within
 * it, each place, two queries run: accepted write-offs, unpacked by TEgaisSalesReader, then
 * cheques, unpacked here. Both paths end in Line, which opens the place's document at its first
 * product; Day closes it. The tree, the shift number and the lookup caches last for the whole run,
 * so one writer object serves one file.
 */
#include "reports/regional_sales.h"

#include <QHash>
#include <memory>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "reports/journal.h"

namespace {

constexpr qint64 kDay = 86400;

// vid is a literal that tells which table a row came from. Both halves take org, date and podr in
// the same order, so the caller passes the three twice.
const QString kWriteOffSql = QStringLiteral(
    "SELECT 0 AS vid, num, date, data, id FROM utm_tts WHERE status=3 AND vid=3 AND org=%s AND date=%d AND "
    "podr=%s UNION ALL SELECT 1 AS vid, num, date, data, id FROM utm_mu WHERE status=3 AND vid=1 AND org=%s AND "
    "date=%d AND podr=%s ORDER BY date, id");
const QString kChequeSql =
    QStringLiteral("SELECT id, date, data, num FROM utm_cheque WHERE org=%s AND date>=%d AND date<%d AND podr=%s ");

// SumSale ÷ Quantity of a position; empty when either is no number or the
// quantity is 0.
QString PerUnit(const QString& sum, const QString& quantity) {
  double s = 0, q = 0;
  // q is compared with 0 only once both texts have parsed; 300 over 2 gives 150.
  if (!TryTextToFloat(sum, s) || !TryTextToFloat(quantity, q) || q == 0) return QString();
  return FloatToStrG(s / q);
}

class TRegionalWriter {
 public:
  TRegionalWriter(Tdm& db, const TRegionalSalesOptions& o) : db_(db), o_(o), shift_(o.FirstShift) {}

  bool Run(const QString& fileName) {
    x_.OpenNode(QStringLiteral("data"));
    for (QDate day = o_.From; day <= o_.To; day = day.addDays(1))
      for (const TRegionalSalesOptions::TPlace& place : o_.Places) Day(DateToUnix(day), place);
    return x_.SaveToFile(fileName);
  }

 private:
  void Day(qint64 day, const TRegionalSalesOptions::TPlace& place) {
    place_ = &place;
    open_ = false;
    const SqlArg podr = NullIfEmpty(place.Id);
    const TSqlText offs = db_.FormatSQL(kWriteOffSql, {NullIfEmpty(o_.OrgId), day, podr, NullIfEmpty(o_.OrgId), day, podr});
    TPreparedSQL r(db_, offs.Sql);
    r.Open(offs.Params);
    while (r.Next()) {
      const qint64 date = r.Int64(2);
      reader_.Read(r, date, true, QStringLiteral("выгрузку"), [&](const TEgaisSale& s) { Sale(s, date); });
    }
    // The end is exclusive: a cheque stamped at the next midnight belongs to the next day.
    // Write-offs are matched by the exact day stamp instead.
    const TSqlText cheques = db_.FormatSQL(kChequeSql, {NullIfEmpty(o_.OrgId), day, day + kDay, podr});
    TPreparedSQL c(db_, cheques.Sql);
    c.Open(cheques.Params);
    while (c.Next()) Cheque(c);
    // A day and place without a line has opened nothing, so it leaves no document and uses up no
    // shift number.
    if (open_) {
      x_.Close(QStringLiteral("table"));
      x_.Close(QStringLiteral("document"));
    }
  }

  void Sale(const TEgaisSale& s, qint64 date) {
    const QString name = NodeValueAt(s.Product, QStringLiteral("FullName"));
    // A marked position is split into one line per mark: a sum of 900 for 3 gives 300 on each
    // line, with quantity 1. Without marks it stays one line with the full sum and quantity.
    if (s.ByMark || s.HasMarkInfo) {
      const QString perUnit = PerUnit(s.SumSale, s.Quantity);
      for (const QString& mark : s.Marks)
        Line(date, name, perUnit, QStringLiteral("1"), s.AlcCode, mark, Barcode(s.AlcCode));
    } else {
      Line(date, name, s.SumSale, s.Quantity, s.AlcCode, QString(), Barcode(s.AlcCode));
    }
  }

  void Cheque(const TPreparedSQL& c) {
    const qint64 date = c.Int64(1);
    const std::unique_ptr<TNode> cheque =
        TNode::CreateFromBlob(TNodeClass("TN_CHEQUE"), c.Value(2).toByteArray(), false, false);
    // Names the cheque in the log when a mark's card is not found, as in "Чек № 5 от 10.06.2024".
    const QString document = QStringLiteral("Чек № ") + ReportValueText(c.Value(3)) + QStringLiteral(" от ") +
                             UnixToDateText(date);
    for (TNodeIterator it = cheque->GetIterator(QStringLiteral("Bottle")); it.Next();) {
      const QString price = it.GetValue(QStringLiteral("price"));
      if (price.contains(QLatin1Char('-'))) continue;  // a return
      const QString mark = it.GetValue(QStringLiteral("barcode"));
      QString alccode;
      const TNode* card = reader_.MarkCard(mark, document, alccode);
      if (!card) continue;
      // One bottle per line; its goods barcode comes from the cheque's own ean, not from the goods
      // table as for write-offs.
      Line(date, card->GetValue(QStringLiteral("FullName")), price, QStringLiteral("1"), alccode, mark,
           it.GetValue(QStringLiteral("ean")));
    }
  }

  void Line(qint64 date, const QString& name, const QString& sum, const QString& quantity, const QString& alccode,
            const QString& mark, const QString& barcode) {
    // With FirstShift 5 the first day and place that has a line gets number 5 and the next one
    // that has a line gets 6, without gaps.
    if (!open_) {
      open_ = true;
      x_.OpenNodeWithAttrs(QStringLiteral("document"),
                           {QStringLiteral("barcode"), QStringLiteral("number"), QStringLiteral("date"),
                            QStringLiteral("INN"), QStringLiteral("KPP")},
                           {QString(), QString::number(shift_++), UnixToDateText(date), o_.Inn, place_->Kpp});
      x_.OpenNode(QStringLiteral("table"));
    }
    x_.OpenNodeWithAttrs(QStringLiteral("product"),
                         {QStringLiteral("name"), QStringLiteral("itemcode"), QStringLiteral("tax"),
                          QStringLiteral("sumstring"), QStringLiteral("quantity"), QStringLiteral("codeOKE"),
                          QStringLiteral("AlcoCode"), QStringLiteral("excisemark")},
                         {name, QString(), QStringLiteral("0"), sum, quantity, QStringLiteral("796"), alccode, mark});
    x_.WriteNode(QStringLiteral("barcode"), barcode);
    x_.Close(QStringLiteral("product"));
  }

  // The goods barcode of an alcohol code, looked up once per code.
  QString Barcode(const QString& alccode) {
    // An empty result is stored too, so a code without goods is queried only once per run.
    auto it = barcodes_.constFind(alccode);
    if (it != barcodes_.constEnd()) return *it;
    TPreparedSQL q(db_, QStringLiteral("SELECT barcode FROM goods WHERE alccode=? LIMIT 1"));
    q.Open({alccode});
    return *barcodes_.insert(alccode, q.Next() ? ReportValueText(q.Value(0)) : QString());
  }

  Tdm& db_;
  const TRegionalSalesOptions& o_;
  TXMLWrite x_{QStringLiteral("utf-8")};
  TEgaisSalesReader reader_;
  QHash<QString, QString> barcodes_;
  // Points into o_.Places; Day sets it before Line reads the KPP.
  const TRegionalSalesOptions::TPlace* place_ = nullptr;
  bool open_ = false;
  int shift_;
};

}  // namespace

bool WriteRegionalSales(Tdm& db, const TRegionalSalesOptions& options, const QString& fileName) {
  return TRegionalWriter(db, options).Run(fileName);
}
