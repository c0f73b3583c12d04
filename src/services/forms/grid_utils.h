#pragma once
// Finding a code in a grid, the cache of embedded pictures that cell drawing
// uses (each picture decoded once per run), column widths, money cells and
// stored column layouts.
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/forms/highlight.h"

class QAbstractItemView;
class QPainter;
class QRect;
class QObject;
class QWidget;
class QTableView;
class QTableWidget;

// A read-only string grid of whole-row single selection with a title row,
// rows one line high; widths set from column 0 on, a width of 0 hides its column.
// Its current row stays highlighted, as in every view (core/forms/highlight.h).
QTableWidget* MakeStringGrid(QWidget* parent, const char* name, const QStringList& titles,
                             const QList<int>& widths = {});

// Enter (VK_RETURN) in a list grid opens the current row like a double
// click; the key is then used up (set to 0).
void GridEnterOpensRow(QObject* grid, int& key);

// Looks for code from the first row (fromStart) or below the current row:
// in the text columns as an upper-cased substring, or by its alccode in the
// alccode columns (services/grid_utils.h). The row found becomes current at
// column 1; False with the position unchanged when none.
bool FindCodeInGrid(QTableWidget* grid, const QString& code, bool fromStart, const QList<int>& textColumns,
                    const QList<int>& alccodeColumns);

// Loads the embedded picture name into the cache unless it is there; a name
// with no picture raises Exception and adds nothing.
void CachePicture(const QString& name);
// The cached picture (owned by the cache) and its size; each caches first.
const QPixmap& GetCachedPicture(const QString& name);
int GetCachedPictureWidth(const QString& name);
int GetCachedPictureHeight(const QString& name);
// How many pictures were decoded so far (the cache's size).
int CachedPictureCount();
// Draws the cached picture centred in a grid cell, made smaller when the
// cell is.
void DrawCellPicture(QPainter* painter, const QRect& cell, const QString& name);

// How every grid sizes its columns, from the titles alone (never from the
// rows, which may not be loaded): a column is never narrower than its title
// unless the user narrowed it by hand, and nameColumn (logical; -1 for none)
// takes the width the other columns leave free, giving it back when the view
// shrinks. Call once the columns have their default widths.
void FitGridColumns(QTableView* grid, int nameColumn = -1);
// The width a column's title needs.
int ColumnTitleWidth(const QTableView* grid, int logical);
// Gives a column the width of a stored layout. A width below the title that
// is not the program's old default was set by hand and is kept; the old
// default, saved along with another column's change, gives way to the title.
void SetStoredColumnWidth(QTableView* grid, int logical, int width);
// The width to store: the name column's own, without the spare it was given.
int ColumnWidthToStore(const QTableView* grid, int logical);
// Calls resized (while context lives) when a column's width changes, except
// by the fit itself: a layout is not changed by the window's size.
void OnColumnResized(QTableView* grid, QObject* context, const std::function<void()>& resized);

// Cells of columns holding stored money texts show them as MoneyDisplayText
// does; an editor opened on such a cell still gets the stored text.
void ShowMoneyColumns(QAbstractItemView* grid, const QList<int>& columns);
// Cells of columns holding stored prices show them as PriceDisplayText does.
void ShowPriceColumns(QAbstractItemView* grid, const QList<int>& columns);

// A list grid's stored columns (named by its model's fields): moves them to
// their stored positions and gives them their stored widths; later moves and
// resizes raise moved and sized, which must outlive the grid.
void LoadListColumns(QWidget* root, const char* gridName, const char* names, const char* widths, bool& moved,
                     bool& sized);
// Writes the widths when sized, the order when moved.
void SaveListColumns(QWidget* root, const char* gridName, const char* names, const char* widths, bool moved,
                     bool sized);
