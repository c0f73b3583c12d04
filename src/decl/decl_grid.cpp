/*
 * Stores a grid of texts by row and presents it as a Qt table model, so that code and views work
 * on the same cells. Code writes through SetCell(), which adds rows as needed, and edits from a
 * view reach it through setData(). Row changes and cell changes are announced to attached views.
 * Merged cells are kept apart from the texts, keyed by their top left cell.
 */
#include "decl/decl_grid.h"

TDeclGrid::TDeclGrid(int fixedRows, int colCount, QObject* parent)
    : QAbstractTableModel(parent), fixedRows_(fixedRows), cols_(colCount) {
  SetRowCount(fixedRows);
}

void TDeclGrid::SetRowCount(int rows) {
  rows = std::max(rows, 0);
  const int old = RowCount();
  if (rows == old) return;
  if (rows > old) {
    // Qt takes the first and last new row, inclusive: growing from 2 to 5 rows announces rows 2 to
    // 4.
    beginInsertRows(QModelIndex(), old, rows - 1);
    while (cells_.size() < rows) cells_.append(QStringList(QVector<QString>(cols_)));
    endInsertRows();
    return;
  }
  beginRemoveRows(QModelIndex(), rows, old - 1);
  cells_.resize(rows);
  for (auto it = spans_.begin(); it != spans_.end();) {
    // The key's upper half is the row. A span that starts above the cut stays, even if it reaches
    // past it.
    if (int(it.key() >> 32) >= rows)
      it = spans_.erase(it);
    else
      ++it;
  }
  endRemoveRows();
}

QString TDeclGrid::Cell(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0 || col >= cols_) return QString();
  return cells_[row][col];
}

void TDeclGrid::SetCell(int col, int row, const QString& text) {
  if (row < 0 || col < 0 || col >= cols_) return;
  if (row >= RowCount()) SetRowCount(row + 1);
  // Equal text sends no signal, though the grid may already have grown to hold the row.
  if (cells_[row][col] == text) return;
  cells_[row][col] = text;
  const QModelIndex i = index(row, col);
  Q_EMIT dataChanged(i, i);
}

void TDeclGrid::SetSpan(int col, int row, int cols, int rows) {
  if (cols <= 1 && rows <= 1)
    spans_.remove(Key(col, row));
  else
    spans_.insert(Key(col, row), QSize(cols, rows));
}

QSize TDeclGrid::CellSpan(int col, int row) const { return spans_.value(Key(col, row), QSize(1, 1)); }

int TDeclGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TDeclGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant TDeclGrid::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
  return Cell(index.column(), index.row());
}

bool TDeclGrid::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  SetCell(index.column(), index.row(), value.toString());
  return true;
}

Qt::ItemFlags TDeclGrid::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // This stops only the view's editor; SetCell() still writes the header rows.
  if (index.row() >= fixedRows_) f |= Qt::ItemIsEditable;
  return f;
}

QSize TDeclGrid::span(const QModelIndex& index) const {
  return index.isValid() ? CellSpan(index.column(), index.row()) : QSize(1, 1);
}
