/*
 * Helpers that set pictures, mark, sort, number and reset grid rows, and count ticked boxes. A
 * string grid's sort column and direction are kept as dynamic properties on the grid itself, so
 * each grid carries its own state. SortGridRows writes both, and ClickGridTitle and
 * SortGridRowsByColumn read them to choose the direction before calling it.
 */
#include "services/forms/ui_utils.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include "core/forms/query_model.h"
#include "services/forms/grid_utils.h"
#include "services/grid_utils.h"

namespace {

const char* const kSortColumn = "SortColumn";
const char* const kSortDescending = "SortDescending";

}  // namespace

void LoadPictureFromResource(QAbstractButton* button, const QString& name) {
  button->setIcon(QIcon(GetCachedPicture(name)));
}

void LoadPictureFromResource(QLabel* label, const QString& name) { label->setPixmap(GetCachedPicture(name)); }

void MarkDBGridSortColumn(QTableView* grid, const QString& fieldName) {
  auto* model = qobject_cast<TQueryModel*>(grid->model());
  // Stays -1 when the grid has no query model or no column matches, and the arrow is then hidden.
  int col = -1;
  if (model) {
    const QStringList columns = model->Columns();
    for (int i = 0; i < columns.size() && col < 0; ++i)
      if (columns[i].compare(fieldName, Qt::CaseInsensitive) == 0) col = i;
  }
  QHeaderView* header = grid->horizontalHeader();
  header->setSortIndicatorShown(col >= 0);
  if (col >= 0) header->setSortIndicator(col, Qt::AscendingOrder);
}

void ResetKGrid(QTableWidget* grid) {
  const int fixed = grid->property("FixedRows").toInt();
  // With FixedRows = 2 the grid is cut to 3 rows, and row 2 is the one emptied below.
  grid->setRowCount(fixed + 1);
  for (int c = 0; c < grid->columnCount(); ++c) {
    // Only a merged cell is reset, since Qt prints a warning when a 1x1 span is set on a cell that
    // has none.
    if (grid->rowSpan(fixed, c) > 1 || grid->columnSpan(fixed, c) > 1) grid->setSpan(fixed, c, 1, 1);
    // takeItem hands the item over to the caller, so it has to be deleted here; deleting null for
    // an empty cell does nothing.
    delete grid->takeItem(fixed, c);
  }
}

QSpinBox* MakeColumnCounter(QWidget* parent, const char* name) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(0, 100);
  // The number is not typed: the arrows keep it inside the range.
  if (auto* edit = box->findChild<QLineEdit*>()) edit->setReadOnly(true);
  return box;
}

int CountChecked(QWidget* group) {
  int n = 0;
  for (const QCheckBox* box : group->findChildren<QCheckBox*>())
    if (box->isChecked()) ++n;
  return n;
}

void SelectGridCell(QTableWidget* grid, int col, int row) {
  // Returning early also leaves the present selection as it is.
  if (grid->currentRow() == row && grid->currentColumn() == col) return;
  grid->setCurrentCell(row, col);
}

int GridSortColumn(const QTableWidget* grid) {
  const QVariant v = grid->property(kSortColumn);
  // An unset property would convert to 0 and look like a sort by the first column, hence the
  // validity check.
  return v.isValid() ? v.toInt() : -1;
}

bool GridSortDescending(const QTableWidget* grid) { return grid->property(kSortDescending).toBool(); }

void ResetGridSortMarks(QTableWidget* grid) {
  if (GridSortColumn(grid) < 0) return;
  // The direction property is kept, so a later SortGridRowsByColumn still uses the last order.
  grid->setProperty(kSortColumn, -1);
  grid->horizontalHeader()->setSortIndicatorShown(false);
}

void SortGridRows(QTableWidget* grid, int col, bool descending) {
  grid->setProperty(kSortColumn, col);
  grid->setProperty(kSortDescending, descending);
  grid->horizontalHeader()->setSortIndicatorShown(true);
  grid->horizontalHeader()->setSortIndicator(col, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  const int rows = grid->rowCount(), cols = grid->columnCount();
  const QList<int> order = SortedRowOrder(
      [grid, col](int r) {
        const QTableWidgetItem* item = grid->item(r, col);
        return item ? item->text() : QString();
      },
      rows, descending);
  // Take every item out, then put the rows back in their new order.
  QList<QList<QTableWidgetItem*>> taken(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) taken[r] << grid->takeItem(r, c);
  // order[r] is the old row that moves to r: texts b, c, a sorted ascending give 2, 0, 1. The
  // items themselves move, keeping their fonts and data. The cells must be empty by now, because
  // setItem deletes an item it replaces.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (QTableWidgetItem* item = taken[order[r]][c]) grid->setItem(r, c, item);
}

void ClickGridTitle(QTableWidget* grid, bool isColumn, int index) {
  if (!isColumn || index < 0 || index >= grid->columnCount()) return;
  // Repeated clicks on one title give ascending, descending, ascending; a click on another title
  // starts at ascending.
  const bool descending = GridSortColumn(grid) == index && !GridSortDescending(grid);
  SortGridRows(grid, index, descending);
}

void SortGridRowsByColumn(QTableWidget* grid, int col) { SortGridRows(grid, col, GridSortDescending(grid)); }

void NumberGridRows(QTableWidget* grid, int col) {
  for (int r = 0; r < grid->rowCount(); ++r) {
    QTableWidgetItem* item = grid->item(r, col);
    // The grid takes ownership of the new item. Numbers follow the present row order, so they need
    // writing again after a sort.
    if (!item) grid->setItem(r, col, item = new QTableWidgetItem);
    item->setText(QString::number(r + 1));
  }
}

void ScaleControlTree(QWidget*) {}
