#pragma once
// The text grids a declaration moves its sections through: the section-1
// grid (two header rows, then a two-row block per producer, with merged
// cells) and the invoice-lines grid (one header row, a line per row, a pick
// list for a column). Editors show them in a view; tests fill them directly.
#include <QAbstractTableModel>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QVector>

class TDeclGrid : public QAbstractTableModel {
 public:
  // fixedRows: 2 for the section-1 grid, 1 for the invoice-lines grid.
  TDeclGrid(int fixedRows, int colCount, QObject* parent = nullptr);

  int FixedRows() const { return fixedRows_; }
  int RowCount() const { return int(cells_.size()); }
  int ColCount() const { return cols_; }
  // New rows are empty; dropping rows drops their spans too.
  void SetRowCount(int rows);

  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);

  // A cell that covers cols × rows cells from (col, row); 1 × 1 removes it.
  void SetSpan(int col, int row, int cols, int rows);
  QSize CellSpan(int col, int row) const;

  QStringList PickList(int col) const { return pickLists_.value(col); }
  void SetPickList(int col, const QStringList& items) { pickLists_[col] = items; }

  // Where the editor's cursor goes and whether it opens the cell editor.
  void FocusCell(int col, int row) { focus_ = QPoint(col, row); }
  QPoint Focus() const { return focus_; }
  bool EditorMode = false;

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QSize span(const QModelIndex& index) const override;

 private:
  static quint64 Key(int col, int row) { return (quint64(quint32(row)) << 32) | quint32(col); }
  int fixedRows_;
  int cols_;
  QVector<QStringList> cells_;  // by row
  QHash<quint64, QSize> spans_;
  QHash<int, QStringList> pickLists_;
  QPoint focus_;
};
