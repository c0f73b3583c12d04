#pragma once
// Exporting a grid to a spreadsheet: the rows go into an .xlsx file that the
// desktop's spreadsheet program opens. Row 1 is the title, then the header,
// then the data; a write error ends the export with its message and no file.
#include <QSet>
#include <QString>
#include <functional>

class QTableView;
class TMarksList;
struct TSheetData;

// Exports every column of a grid over a list query (TQueryModel), hidden
// ones as hidden sheet columns, by re-running its query; the "itogo" and
// "volume" columns as numbers. forceCalc is kept for callers; the desktop
// chooses the program.
void ExportDBGridToSheet(QTableView* grid, const QString& title, bool forceCalc);
// Exports what a string grid shows: its visible columns in their order,
// the column titles as the header row and the cells as text, except the
// grid columns listed in numberColumns, which are written as numbers.
void ExportStringGridToSheet(QTableView* grid, const QString& title, const QSet<int>& numberColumns,
                             bool forceCalc);// As ExportStringGridToSheet, with the marks of each row (by the text of its
// keyColumn) one under the other in the last column, titled "марка"; only
// the key column and visible titled columns are exported.
void ExportGridWithMarksToSheet(QTableView* grid, const TMarksList& marks, const QString& title,
                                const QSet<int>& numberColumns, int keyColumn, bool forceCalc);
// Writes the sheet to a new export file and opens it; an error is shown.
void WriteSheetAndOpen(const TSheetData& data);
// Opens a written file; the program opens it with the desktop (and says
// where the file is when it cannot), tests replace it.
extern std::function<void(const QString& path)> SheetOpenHook;
