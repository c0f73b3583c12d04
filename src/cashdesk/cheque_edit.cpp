#include "cashdesk/cheque_edit.h"

#include "cashdesk/cheque_items.h"
#include "core/datamodule.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "egais/egais_refs.h"

bool TypedNumber(const QString& text, QString& normalised, double& value) {
  (void)NormalizeDecimalPoint(text, normalised);
  if (!TryTextToFloat(normalised, value)) return false;
  normalised = StoredNumberText(normalised);  // "1 234.50" is kept as "1234.50"
  return true;
}

int TypedNumberLength(const QString& text) {
  const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  int length = 0;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const bool blank = IsDigitGroupBlank(text[k]);
    if (!(blank && k > 0 && k + 1 < text.size() && isDigit(text[k - 1]) && isDigit(text[k + 1]))) ++length;
  }
  return length;
}

bool DiscountCells(QString& price, QString& discount, double percent, const QString& kind, const QString& volume) {
  const auto p = TDecimal::Parse(price);
  if (!p) return false;
  // Exact: a price times a share rounds once, to the kopeck.
  constexpr int kWorkScale = TDecimal::kMaxScale / 2;
  const TDecimal hundred = TDecimal::FromInt(100);
  TDecimal undiscounted = *p;
  if (discount.endsWith(QLatin1Char('%'))) {
    const TDecimal x = TDecimal::Parse(discount.chopped(1)).value_or(TDecimal());
    // A discount of the whole price leaves nothing to scale back.
    if (const auto u = p->Mul(hundred, p->Scale()).Div(hundred - x, kWorkScale)) undiscounted = *u;
  } else {
    undiscounted += TDecimal::Parse(discount).value_or(TDecimal());
  }
  const TDecimal share = hundred - TDecimal::FromDouble(percent).value_or(TDecimal());
  discount = FormatNumberGrouped(1, percent) + QLatin1Char('%');
  price = share.Mul(undiscounted, kWorkScale).Div(hundred, TDecimal::kMoneyScale)->ToString(TDecimal::kMoneyScale);
  if (kind.isEmpty() || !IsForm11KindCode(kind)) return true;
  double minimumValue = 0;
  QString message;  // the cashier sees the lowered discount instead
  if (CheckMinPrice(kind, price, QStringLiteral("1"), volume, minimumValue, message)) return true;
  const TDecimal minimum = TDecimal::FromDouble(minimumValue).value_or(TDecimal());
  if (minimum >= undiscounted) {
    // Already at or below the minimum without a discount: none is given,
    // never a negative one that would raise the price.
    price = undiscounted.ToString(TDecimal::kMoneyScale);
    discount = QStringLiteral("0.00%");
    return true;
  }
  price = minimum.ToString(TDecimal::kMoneyScale);
  const TDecimal kept = *minimum.Mul(hundred, minimum.Scale()).Div(undiscounted, kWorkScale);
  discount = (hundred - kept).ToString(TDecimal::kMoneyScale) + QLatin1Char('%');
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
