#pragma once
// What the grid helpers decide without a grid: the code a search looks
// for, which row it finds, the order rows sort in, a stream read as text.
// The widget side is services/forms/grid_utils.h.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

// The alccode a typed code stands for: the alccode of an excise mark (68
// characters or more), a 19-digit code itself, or, when the grid has
// alccode columns, the alccodes of the goods with that barcode (8 digits or
// more; several as "|code|" joined). Empty when none.
QString FindCodeAlccode(const QString& code, bool hasAlccodeColumns);

// Cell (row, col) of the rows searched.
using TGridCell = std::function<QString(int row, int col)>;
// The first row in [from, rowCount) where a text column contains code
// (both upper-cased) or, when alccode is given and no text column matched,
// an alccode column matches it (BarcodeMatches); -1 when none.
int FindCodeRow(const TGridCell& cell, int rowCount, int from, const QString& code, const QString& alccode,
                const QList<int>& textColumns, const QList<int>& alccodeColumns);

// Orders two cells for a sort: numbers by value, read as the program reads
// numbers ("." or "," as the decimal separator, blanks between digit groups:
// "1 234,50"), dates dd.MM.yyyy by date, other texts case-insensitively;
// numbers come before texts.
int CompareGridCells(const QString& a, const QString& b);
// The row indexes in sorted order (stable: equal keys keep their order).
QList<int> SortedRowOrder(const std::function<QString(int row)>& key, int rowCount, bool descending);

// At most maxLen bytes from position 0 of the stream (all of a shorter one),
// cut at the first zero byte, as UTF-8 text.
QString ReadStreamText(QIODevice& stream, qint64 maxLen);
// Clears list and adds items in order.
void SetStringsFromArray(QStringList& list, const QStringList& items);
