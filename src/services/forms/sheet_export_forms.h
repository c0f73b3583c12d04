#pragma once
// Exporting a grid to a spreadsheet: the rows go into an .xlsx file that the
// desktop's spreadsheet program opens.
#include <QSet>
#include <QString>
#include <functional>

class QTableView;

// Exports the rows of a grid over a list query (TQueryModel) by re-running
// its query, with the grid's visible columns, titles and widths, under the
// title. forceCalc is kept for callers; the desktop chooses the program.
void ExportDBGridToSheet(QTableView* grid, const QString& title, bool forceCalc);
// Exports what a string grid shows: its visible columns in their order,
// the column titles as the header row and the cells as text, except the
// grid columns listed in numberColumns, which are written as numbers.
void ExportStringGridToSheet(QTableView* grid, const QString& title, const QSet<int>& numberColumns,
                             bool forceCalc);
// Opens a written file; the program opens it with the desktop, tests replace it.
extern std::function<void(const QString& path)> SheetOpenHook;
