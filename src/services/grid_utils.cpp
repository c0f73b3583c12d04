/*
 * Holds the search, sorting and stream-reading logic of grids, free of widgets. A search first
 * turns the typed code into an alccode with FindCodeAlccode, and FindCodeRow then takes both.
 * Sorting fetches cell texts through a callback and yields row indexes, leaving the data itself
 * unmoved.
 */
#include "services/grid_utils.h"

#include <QDate>
#include <QIODevice>
#include <algorithm>

#include "core/dbase.h"
#include "core/misc_numbers.h"

namespace {

bool AllDigits(const QString& s) {
  // The empty check is needed because all_of is true for an empty range; only ASCII digits pass,
  // unlike QChar::isDigit.
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

QString FindCodeAlccode(const QString& code, bool hasAlccodeColumns) {
  if (code.size() >= 68) return LookupMarkAlccode(code);
  // Must come before the barcode test, which 19 digits would also satisfy.
  if (code.size() == 19 && AllDigits(code)) return code;
  if (hasAlccodeColumns && code.size() >= 8 && AllDigits(code)) return GetAlccodesByBarcode(code, false);
  return QString();
}

int FindCodeRow(const TGridCell& cell, int rowCount, int from, const QString& code, const QString& alccode,
                const QList<int>& textColumns, const QList<int>& alccodeColumns) {
  if (code.isEmpty()) return -1;
  const QString upper = code.toUpper();
  // Both kinds of column are tried before moving on, so an alccode match in row 2 wins over a text
  // match in row 5.
  for (int row = qMax(0, from); row < rowCount; ++row) {
    for (int col : textColumns)
      if (cell(row, col).toUpper().contains(upper)) return row;
    if (alccode.isEmpty()) continue;
    for (int col : alccodeColumns)
      if (BarcodeMatches(cell(row, col), alccode)) return row;
  }
  return -1;
}

int CompareGridCells(const QString& a, const QString& b) {
  double x = 0, y = 0;
  // Figures as grids show them ("1 234,50") are numbers too.
  const bool nx = TryTextToFloat(a, x), ny = TryTextToFloat(b, y);
  if (nx && ny) return x < y ? -1 : (x > y ? 1 : 0);
  // Exactly one is a number, and it goes first.
  if (nx != ny) return nx ? -1 : 1;
  const QDate da = QDate::fromString(a.trimmed(), QStringLiteral("dd.MM.yyyy")),
              db = QDate::fromString(b.trimmed(), QStringLiteral("dd.MM.yyyy"));
  if (da.isValid() && db.isValid()) return da < db ? -1 : (da > db ? 1 : 0);
  return a.compare(b, Qt::CaseInsensitive);
}

QList<int> SortedRowOrder(const std::function<QString(int row)>& key, int rowCount, bool descending) {
  QStringList keys;
  QList<int> order;
  for (int i = 0; i < rowCount; ++i) {
    keys << key(i);
    order << i;
  }
  std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
    const int c = CompareGridCells(keys[l], keys[r]);
    // Descending swaps the test instead of reversing the result, so ties stay in order: keys b, a,
    // b give 0, 2, 1, where a reversal would give 2, 0, 1.
    return descending ? c > 0 : c < 0;
  });
  return order;
}

QString ReadStreamText(QIODevice& stream, qint64 maxLen) {
  // A sequential stream cannot seek and is read from where it stands; a failed seek on any other
  // gives an empty text.
  if (!stream.seek(0) && !stream.isSequential()) return QString();
  QByteArray bytes = stream.read(qMax<qint64>(0, maxLen));
  const int zero = bytes.indexOf('\0');
  if (zero >= 0) bytes.truncate(zero);
  return QString::fromUtf8(bytes);
}

void SetStringsFromArray(QStringList& list, const QStringList& items) {
  list.clear();
  list << items;
}
