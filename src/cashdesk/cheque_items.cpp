/*
 * Holds the cheque as rows of cell texts and derives from them what the registers, the EGAIS
 * sender and the screen need. Edits come in through SetCell and SetGridRowCount, which tell the
 * attached views; the other functions only read. Numbers stay text in the cells and are parsed to
 * exact decimals at each use, so text that is no number is handled where it is read. Grid rows
 * count from 1 here, model rows from 0.
 */
#include "cashdesk/cheque_items.h"


#include "core/misc_numbers.h"

namespace {

// The columns after the seventh have no name here: their pointers are null, and headerData turns
// them into an empty string.
const char* const kHeaders[kChequeColumns] = {"№", "Товар", "Кол-во", "Цена", "Скидка", "Налог", "Сумма"};

}  // namespace

int TChequeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TChequeModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kChequeColumns; }

QVariant TChequeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const QString& cell = rows_.at(index.row()).at(index.column());
  // The cashier reads the price and the sum as figures; the cells keep the
  // texts that the cheque stores, prints and sends.
  if (role == Qt::DisplayRole && (index.column() == ccPrice || index.column() == ccSum)) return PriceDisplayText(cell);
  return cell;
}

QVariant TChequeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kChequeColumns) return {};
  return kHeaders[section] ? QString::fromUtf8(kHeaders[section]) : QString();
}

QString TChequeModel::Cell(int gridRow, int column) const {
  if (gridRow < 1 || gridRow > rows_.size() || column < 0 || column >= kChequeColumns) return {};
  return rows_.at(gridRow - 1).at(column);
}

// Writing past the end adds the rows between as empty positions: with 2 positions, SetCell(5, ...)
// asks for 6 grid rows and leaves 5 positions, of which 3 and 4 are blank.
void TChequeModel::SetCell(int gridRow, int column, const QString& text) {
  if (gridRow < 1 || column < 0 || column >= kChequeColumns) return;
  if (gridRow >= GridRowCount()) SetGridRowCount(gridRow + 1);
  rows_[gridRow - 1][column] = text;
  const QModelIndex i = index(gridRow - 1, column);
  Q_EMIT dataChanged(i, i);
}

void TChequeModel::SetGridRowCount(int gridRows) {
  // One less for the header, so 1, 0 and negative counts all empty the cheque.
  const int n = qMax(0, gridRows - 1);
  // Needed before the begin calls below: with nothing to change their first row would lie after
  // their last.
  if (n == rows_.size()) return;
  if (n < rows_.size()) {
    // Views must hear of the change before rows_ is resized. Both ends count: going from 5
    // positions to 3 removes model rows 3 to 4.
    beginRemoveRows({}, n, int(rows_.size()) - 1);
    rows_.resize(n);
    endRemoveRows();
  } else {
    beginInsertRows({}, int(rows_.size()), n - 1);
    rows_.resize(n);
    endInsertRows();
  }
}

QList<TChequeItem> ChequeItemsFromGrid(const QAbstractItemModel& grid) {
  QList<TChequeItem> items;
  auto cell = [&grid](int row, int column) { return grid.data(grid.index(row, column), Qt::EditRole).toString(); };
  for (int row = 0; row < grid.rowCount(); ++row) {
    const auto quantity = TDecimal::Parse(cell(row, ccQuantity));
    const auto price = TDecimal::Parse(cell(row, ccPrice));
    // Skipped rows leave gaps in the numbering: if the second of three positions has no price yet,
    // the items carry rows 1 and 3. Use item.row, not the list index, to get back to the grid.
    if (!quantity || !price) continue;
    TChequeItem item;
    item.row = row + 1;
    item.name = cell(row, ccName);
    item.quantity = *quantity;
    item.price = *price;
    item.vat = cell(row, ccVat).toInt();  // empty is "0"
    item.cancelled = cell(row, ccStorno) == u"1";
    item.exciseMark = cell(row, ccExciseMark);
    item.markingCode = cell(row, ccMarkingCode);
    item.goodsKind = cell(row, ccGoodsKind);
    item.registerName = cell(row, ccRegister);
    item.taxSystem = cell(row, ccTaxSystem);
    items << item;
  }
  return items;
}

// 1234567.5 becomes "1234567.50" and then "1 234 567,50".
QString MoneyText(const TDecimal& value) {
  // Grouped from the exact text, as FormatNumberGrouped groups a double's.
  QString digits = value.ToString(TDecimal::kMoneyScale);
  // The minus is set aside before grouping, or it would count as a digit and -123 would come out
  // as "- 123".
  const bool negative = digits.startsWith(u'-');
  if (negative) digits.remove(0, 1);
  const qsizetype dot = digits.indexOf(u'.');
  QString grouped;
  for (qsizetype k = 0; k < dot; ++k) {
    // A blank goes where a multiple of three digits is left before the point: with seven digits,
    // at k = 1 and k = 4.
    if (k > 0 && (dot - k) % 3 == 0) grouped += u' ';
    grouped += digits[k];
  }
  grouped += u',' + digits.mid(dot + 1);
  // No "-0,00".
  return negative && value.Rounded(TDecimal::kMoneyScale).Sign() != 0 ? u'-' + grouped : grouped;
}

std::optional<TDecimal> ChequeNumber(const QString& cell) { return TDecimal::Parse(cell); }

// "2" and "1 234,50" give "2 469,00". A product too large for the decimal type also gives "?"
// instead of an exception.
QString RowSumText(const QString& quantity, const QString& price) {
  const auto q = ChequeNumber(quantity), p = ChequeNumber(price);
  if (!q || !p) return QStringLiteral("?");
  try {
    return MoneyText(q->Mul(*p, TDecimal::kMoneyScale));
  } catch (const EDecimalOverflow&) {
    return QStringLiteral("?");
  }
}

// Adds up the sum cells as they stand rather than multiplying again, so the total agrees with the
// rounded sums shown in the rows. A "?" is no number and is passed over.
TDecimal ChequeTotal(const TChequeModel& cheque) {
  TDecimal total;
  for (int row = 1; row < cheque.GridRowCount(); ++row) {
    if (cheque.Cell(row, ccStorno) == u"1") continue;
    if (const auto value = ChequeNumber(cheque.Cell(row, ccSum))) total += *value;
  }
  return total;
}

// For a total of 500 and 300 given, the missing 200,00 is shown as "Карта"; for 700 given, 200,00
// is shown as "Сдача". On the short display names and values need the same number of lines, as
// they are read side by side.
TChangeTexts ChangeTexts(const TDecimal& total, const TDecimal& given, bool shortDisplay) {
  TChangeTexts t;
  const QString tt = MoneyText(total), gt = MoneyText(given);
  if (shortDisplay) {
    if (given.IsZero()) {
      t.names = QStringLiteral("Итого:");
      t.values = tt;
    } else if (given > total) {
      t.names = QStringLiteral("Итого:\r\nДано:\r\nСдача:");
      t.values = tt + QStringLiteral("\r\n") + gt + QStringLiteral("\r\n") + MoneyText(given - total);
    } else if (given < total) {
      t.names = QStringLiteral("Итого:\r\nДано:\r\nКарта:");
      t.values = tt + QStringLiteral("\r\n") + gt + QStringLiteral("\r\n") + MoneyText(total - given);
    } else {
      t.names = QStringLiteral("Итого:\r\nДано:");
      t.values = tt + QStringLiteral("\r\n") + gt;
    }
    return t;
  }
  t.total = tt;
  if (given.IsZero()) return t;
  if (given > total)
    t.given = QStringLiteral("Дано: ") + gt + QStringLiteral(" Сдача: ") + MoneyText(given - total);
  else if (given < total)
    t.given = QStringLiteral("Дано: ") + gt + QStringLiteral(" Карта: ") + MoneyText(total - given);
  else
    t.given = QStringLiteral("Дано: ") + gt + QStringLiteral(" Без сдачи");
  return t;
}

TChequeCellLook ChequeCellLook(int gridRow, int column, bool storno) {
  static const QColor kLight(245, 245, 240);
  TChequeCellLook look;
  // The header returns early, so neither striping nor the storno colour reaches it.
  if (gridRow == 0) {
    look.background = kLight;
    look.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    return look;
  }
  look.alignment = Qt::AlignTop | (column == ccName ? Qt::AlignLeft : Qt::AlignRight);
  look.wrap = true;
  if (gridRow % 2 == 0) look.background = kLight;
  if (storno) look.text = QColor(255, 0, 0);
  return look;
}

// Unlike ChequeItemsFromGrid this leaves no row out: cancelled positions and those without a price
// go too, the former flagged.
QList<TEgaisChequeLine> EgaisChequeLines(const TChequeModel& cheque) {
  QList<TEgaisChequeLine> lines;
  for (int row = 1; row < cheque.GridRowCount(); ++row)
    lines.append({row, cheque.Cell(row, ccBarcode), cheque.Cell(row, ccPrice), cheque.Cell(row, ccExciseMark),
                  cheque.Cell(row, ccStorno) == QLatin1String("1")});
  return lines;
}
