#pragma once
// Spreadsheet export: a grid's rows written into a new .xlsx file, which
// the desktop's spreadsheet program then opens.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/datamodule_queries.h"

struct TSheetCell {
  QString Text;
  bool AsNumber = false;  // written as a number when the text reads as one
  bool Bold = false;
};

// Cells merged into one, in sheet rows below the title (0 = first row
// after the title) and sheet columns; the text stays in the first cell.
struct TSheetMerge {
  int Row = 0, Column = 0, LastRow = 0, LastColumn = 0;
};

struct TSheetData {
  QString Title;           // the first row, merged over every column
  int ColumnCount = 0;
  QList<int> Widths;       // column widths in grid pixels; 0 hides the column
  int HeaderRows = 1;      // the first rows below the title, grey with borders
  QVector<QVector<TSheetCell>> Rows;  // header rows, then data rows
  QList<TSheetMerge> Merges;
};

// Writes the sheet: the title merged, bold and centred in row 1; the header
// rows grey, bordered, wrapped and centred; then the data, where a cell
// wraps exactly when its text holds a blank. The file appears whole or not
// at all: false with error set when it cannot be written (rows past the
// sheet's last row too).
[[nodiscard]] bool WriteSheetXlsx(const TSheetData& data, const QString& path, QString& error);

// The rows of a list query re-run from its current statement, as the texts
// its grid shows for the given fields (computed fields included).
QVector<QStringList> ListQueryRows(TListQuery& q, const QStringList& fields);

// A new file name for an export under the title in the temporary folder.
QString NewExportPath(const QString& title);
