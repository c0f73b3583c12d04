#pragma once
// Small helpers of the windows' grids: the sort mark of a list grid, the
// sort and numbering of the rows of a string grid (QTableWidget, whose
// header row is the fixed row), report grid reset, a picture from the
// resources, and the screen-density routines, which keep every size as
// designed.
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QSpinBox;
class QTableView;
class QTableWidget;
class QWidget;

// A button's or label's picture from the embedded picture name.
void LoadPictureFromResource(QAbstractButton* button, const QString& name);
void LoadPictureFromResource(QLabel* label, const QString& name);

// The sort arrow goes to the column of a query grid showing fieldName
// (ASCII case ignored); no other column has one.
void MarkDBGridSortColumn(QTableView* grid, const QString& fieldName);

// A report grid's fixed rows (its heading rows with their spans) are its
// first rows; the property "FixedRows" holds their number (0 when unset).
// The grid keeps them and one empty row.
void ResetKGrid(QTableWidget* grid);
// The counter of a file column (0 to 100, 0: no such column) whose number
// moves only by its arrows.
QSpinBox* MakeColumnCounter(QWidget* parent, const char* name);
// Ticked check boxes inside the group.
int CountChecked(QWidget* group);
// Makes (col, row) the current cell unless it is already.
void SelectGridCell(QTableWidget* grid, int col, int row);

// The sort state of a string grid: its column (-1 none) and order.
int GridSortColumn(const QTableWidget* grid);
bool GridSortDescending(const QTableWidget* grid);
// With a sort column set: no sort column and no arrow. Otherwise nothing.
void ResetGridSortMarks(QTableWidget* grid);
// Sets the order and sorts the rows by col.
void SortGridRows(QTableWidget* grid, int col, bool descending);
// As a click on the title of column index (isColumn) would: a new column
// sorts ascending, the sorted one turns its order.
void ClickGridTitle(QTableWidget* grid, bool isColumn, int index);
// Sorts by col in the grid's current order.
void SortGridRowsByColumn(QTableWidget* grid, int col);
// Writes 1, 2, ... into col of every row.
void NumberGridRows(QTableWidget* grid, int col);

// Windows keep their designed pixel sizes on every screen: these return
// what they are given.
void ScaleControlTree(QWidget* control);
inline int ScaleControlX(int x) { return x; }
inline int ScaleControlY(int y) { return y; }
inline int ScaleScreenX(int x) { return x; }
inline int ScaleScreenY(int y) { return y; }
