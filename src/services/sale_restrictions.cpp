/*
 * Loads, checks and saves three sale restrictions: minimum prices, forbidden hours and forbidden
 * dates, each a switch with rows kept as name and value pairs in the settings.
 * CheckSaleRestrictions returns the first problem and passes over restrictions that are off. The
 * save functions check nothing, so the check has to come before them. SaveSaleRestrictions runs
 * the three saves inside one batch.
 */
#include "services/sale_restrictions.h"

#include "core/datamodule.h"

const QString kDateSubsection = QStringLiteral("DATE");

// The query has no ORDER BY, so callers can't count on getting rows in the order they were saved.
QList<QStringList> LoadSettingRows(const QString& section, const QString& subsection) {
  TPreparedSQL q(*dm, QStringLiteral("SELECT name, value FROM settings WHERE section=? AND subsection=?"));
  q.Open({section, subsection});
  QList<QStringList> rows;
  while (q.Next()) rows.append({q.Text(0), q.Text(1)});
  return rows;
}

// ---------------------------------------------------------------------------
// Sale restrictions

namespace {

// The kind code plus one column for each entry of MinPriceSubsections; the two must change
// together.
constexpr int kPriceColumns = 8;

// value() gives an empty string past the end, so a short row reads as blank cells.
QString Cell(const QStringList& row, int column) { return row.value(column); }

TSettingsProblem Problem(const QString& message, const char* control, int row = -1, int column = -1) {
  return TSettingsProblem{message, QString::fromLatin1(control), row, column};
}

}  // namespace

// Gathers the subsections into one row per kind code, with subsection c in cell c + 1. A code
// priced 300 in MINPRICE and 150 in MINPRICE_025 gives a single row with 300 in cell 1, 150 in
// cell 3 and the other prices blank.
QList<QStringList> LoadMinPrices() {
  QList<QStringList> prices;
  const QStringList& subs = MinPriceSubsections();
  for (int c = 0; c < subs.size(); ++c) {
    for (const QStringList& nameValue : LoadSettingRows(kEgaisSection, subs[c])) {
      const QString& code = nameValue[0];
      int row = -1;
      // The first subsection has no earlier rows to match. Later ones are searched, and a code
      // first met there still gets its own row.
      if (c > 0)
        for (int r = 0; r < prices.size() && row < 0; ++r)
          if (prices[r][0] == code) row = r;
      if (row < 0) {
        row = int(prices.size());
        QStringList empty;
        for (int k = 0; k < kPriceColumns; ++k) empty << QString();
        empty[0] = code;
        prices.append(empty);
      }
      prices[row][c + 1] = nameValue[1];
    }
  }
  return prices;
}

TSettingsProblem CheckMinPrices(const QList<QStringList>& prices) {
  static const char* const columnTexts[] = {"0.5 литра", "0.1 литра", "0.25 литра", "0.375 литра",
                                            "0.7 литра", "0.75 литра", "1 литр"};
  if (prices.isEmpty()) return Problem(QStringLiteral("Не заполнены минимальные цены!"), "GridPrice");
  for (int i = 0; i < prices.size(); ++i) {
    const QStringList& r = prices[i];
    // Messages count rows from 1, while the returned problem carries the zero-based i for focusing
    // the cell.
    const int n = i + 1;  // the rows are counted below the header row
    if (!IsValidMinPriceCode(Cell(r, 0)))
      return Problem(QStringLiteral("Неверный код вида в строке %1!").arg(n), "GridPrice", i, 0);
    for (int c = 1; c < kPriceColumns; ++c)
      if (!IsValidMinPriceText(Cell(r, c)))
        return Problem(
            QStringLiteral("Неверная цена за %1 в строке %2!").arg(QString::fromUtf8(columnTexts[c - 1])).arg(n),
            "GridPrice", i, c);
  }
  return {};
}

void SaveMinPrices(bool on, const QList<QStringList>& prices) {
  TSettings::SetBool(kSettingMinPrice, on);
  const QStringList& subs = MinPriceSubsections();
  // Clearing first drops codes that were removed from the grid; writing alone would leave their
  // old prices behind.
  for (const QString& sub : subs) TSettings::DeleteSection(kEgaisSection, sub);
  // Prices are written even when the restriction is off, so they survive switching it off, unlike
  // periods and dates.
  for (int c = 0; c < subs.size(); ++c)
    for (const QStringList& r : prices) TSettings::SetValue(kEgaisSection, subs[c], Cell(r, 0), Cell(r, c + 1));
}

QList<QStringList> LoadSalePeriods() { return LoadSettingRows(kEgaisSection, kPeriodSubsection); }

TSettingsProblem CheckSalePeriods(const QList<QStringList>& periods) {
  if (periods.isEmpty()) return Problem(QStringLiteral("Не заполнены периоды запрета!"), "GridTime");
  for (int i = 0; i < periods.size(); ++i) {
    if (!IsValidSaleTimeText(Cell(periods[i], 0)))
      return Problem(QStringLiteral("Неверное время начала в строке %1!").arg(i + 1), "GridTime", i, 0);
    if (!IsValidSaleTimeText(Cell(periods[i], 1)))
      return Problem(QStringLiteral("Неверное время окончания в строке %1!").arg(i + 1), "GridTime", i, 1);
  }
  return {};
}

void SaveSalePeriods(bool on, const QList<QStringList>& periods) {
  TSettings::SetBool(kSettingCheckSaleTime, on);
  TSettings::DeleteSection(kEgaisSection, kPeriodSubsection);
  // When off, nothing is written after the deletion, so the stored periods are gone and must be
  // entered again.
  if (on)
    for (const QStringList& r : periods) TSettings::SetValue(kEgaisSection, kPeriodSubsection, Cell(r, 0), Cell(r, 1));
}

QStringList LoadSaleDates() {
  QStringList dates;
  TSettings::LoadNames(kEgaisSection, kDateSubsection, dates);
  return dates;
}

void SaveSaleDates(bool on, const QStringList& dates) {
  TSettings::SetBool(kSettingCheckSaleDate, on);
  TSettings::DeleteSection(kEgaisSection, kDateSubsection);
  // The date is the setting's name, which is what LoadSaleDates reads back; the value "1" carries
  // no information there.
  if (on)
    for (const QString& date : dates) TSettings::SetValue(kEgaisSection, kDateSubsection, date, QStringLiteral("1"));
}

// The rows are loaded whatever the switches say, so prices kept while their restriction is off
// still reach the caller.
TSaleRestrictions LoadSaleRestrictions() {
  TSaleRestrictions r;
  r.PriceOn = TSettings::GetBool(kSettingMinPrice, false);
  r.Prices = LoadMinPrices();
  r.TimeOn = TSettings::GetBool(kSettingCheckSaleTime, false);
  r.Periods = LoadSalePeriods();
  r.DateOn = TSettings::GetBool(kSettingCheckSaleDate, false);
  r.Dates = LoadSaleDates();
  return r;
}

TSettingsProblem CheckSaleRestrictions(const TSaleRestrictions& r) {
  if (r.PriceOn)
    if (TSettingsProblem p = CheckMinPrices(r.Prices); !p.Ok()) return p;
  if (r.TimeOn)
    if (TSettingsProblem p = CheckSalePeriods(r.Periods); !p.Ok()) return p;
  // Dates are only checked for being present; their text is not examined here.
  if (r.DateOn && r.Dates.isEmpty()) return Problem(QStringLiteral("Не заполнены даты запрета!"), "lbDates");
  return {};
}

void SaveSaleRestrictions(const TSaleRestrictions& r) {
  TSettingsBatch batch;
  SaveMinPrices(r.PriceOn, r.Prices);
  SaveSalePeriods(r.TimeOn, r.Periods);
  SaveSaleDates(r.DateOn, r.Dates);
  batch.Commit();
}
