#include "cashdesk/cheque_edit.h"

#include "cashdesk/cheque_items.h"
#include "core/datamodule.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "egais/egais_refs.h"

bool TypedNumber(const QString& text, QString& normalised, double& value) {
  (void)NormalizeDecimalPoint(text, normalised);
  return TryTextToFloat(normalised, value);
}

bool DiscountCells(QString& price, QString& discount, double percent, const QString& kind, const QString& volume) {
  double p = 0;
  if (!TryTextToFloat(price, p)) return false;
  double x = 0;
  double undiscounted = p;
  if (discount.endsWith(QLatin1Char('%'))) {
    if (!TryTextToFloat(discount.chopped(1), x)) x = 0;
    undiscounted = p * 100 / (100 - x);
  } else {
    if (!TryTextToFloat(discount, x)) x = 0;
    undiscounted = p + x;
  }
  discount = FormatNumberGrouped(1, percent) + QLatin1Char('%');
  price = QString::number((100 - percent) * undiscounted / 100, 'f', 2);
  if (kind.isEmpty() || !IsForm11KindCode(kind)) return true;
  double minimum = 0;
  QString message;  // the cashier sees the lowered discount instead
  if (CheckMinPrice(kind, price, QStringLiteral("1"), volume, minimum, message)) return true;
  if (minimum >= undiscounted) {
    // Already at or below the minimum without a discount: none is given,
    // never a negative one that would raise the price.
    price = QString::number(undiscounted, 'f', 2);
    discount = QStringLiteral("0.00%");
    return true;
  }
  price = QString::number(minimum, 'f', 2);
  discount = QString::number((1 - minimum / undiscounted) * 100, 'f', 2) + QLatin1Char('%');
  return true;
}

void LogStornoRow(Tdm& db, const TChequeModel& cheque, int gridRow, qint64 date) {
  QList<QVariant> values{date};
  // The storno flag itself is not kept: every row of the log is a storno.
  for (int col = ccName; col <= ccFreePrice; ++col)
    if (col != ccStorno) values << cheque.Cell(gridRow, col);
  TUnitOfWork unit(db);
  TPreparedSQL(db, QStringLiteral("INSERT INTO storno (date, goods, amount, price, discount, tax, sum, goods_id, mark, "
                                  "barcode, code, ss) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
      .Exec(values);
  unit.Commit();
}
