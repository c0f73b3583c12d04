#pragma once
// The editable text grids of the settings windows: made alike, read and
// filled as rows of texts, rows added and deleted by their buttons. And how
// the cell editor of every grid ends its edit.
#include <QList>
#include <QStringList>

class QAbstractItemView;
class QTableWidget;
class QWidget;

// Installs, once for the application, the one guard through which the cell
// editor of every grid ends its edit (Enter, Tab, Shift+Tab, the focus moving
// on). The value is taken with the messages its check shows held back until
// the editor has closed: a box never runs its event loop under an editor
// being closed. A value that brought up a message or a question is refused
// as far as the key goes: the key that ended the edit does nothing more
// (Enter adds no line, Tab does not move on) and the cursor stays on the
// cell. While a box or dialog is up over an open editor, the editor stays
// open: its value is taken, and the edit goes on once the box is closed.
void InstallCellEditGuard();
// Ends the edit of the grid's open cell as Enter does, without the key going
// on. False when its value was refused (the messages have been shown); true
// when taken or when no cell was being edited.
bool EndCellEdit(QAbstractItemView* grid);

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
