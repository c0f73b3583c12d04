#pragma once
// The editable text grids of the settings windows: made alike, read and
// filled as rows of texts, rows added and deleted by their buttons.
#include <QList>
#include <QStringList>

class QTableWidget;
class QWidget;

// An editable grid of the settings windows: the titles as its header row,
// single cell selection that stays on the current cell, rows one line high.
QTableWidget* MakeEditGrid(QWidget* parent, const char* name, const QStringList& titles);
// The cells of every row as text (missing cells empty), and back; columns
// from rightAlignedFrom on are aligned right.
QList<QStringList> GridTextRows(const QTableWidget* grid);
void SetGridTextRows(QTableWidget* grid, const QList<QStringList>& rows, int rightAlignedFrom = -1);
// Appends an empty row, puts the cursor into its first column and focuses the grid.
void GridAppendRow(QTableWidget* grid);
// Deletes the current row, when there is one.
void GridDeleteCurrentRow(QTableWidget* grid);
