#pragma once
// Spreadsheet export: a grid's rows written into a new .xlsx file, which
// the desktop's spreadsheet program then opens.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/datamodule_queries.h"

struct TSheetData {
  QString Title;
  QStringList Headers;
  QList<double> Widths;  // column widths in characters; missing ones take a default
  QVector<QStringList> Rows;
  QSet<int> NumberColumns;  // written as numbers when they read as one
};

// Writes the sheet: the title in the first row, the headers as a coloured
// row with borders, then the rows. The file appears whole or not at all.
// False with error set when it cannot be written.
[[nodiscard]] bool WriteSheetXlsx(const TSheetData& data, const QString& path, QString& error);

// The rows of a list query re-run from its current statement, as the texts
// its grid shows for the given fields (computed fields included).
QVector<QStringList> ListQueryRows(TListQuery& q, const QStringList& fields);

// A new file name for an export under the title in the temporary folder.
QString NewExportPath(const QString& title);
