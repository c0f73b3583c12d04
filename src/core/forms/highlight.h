#pragma once
// Buttons act on a list's current row, so that row is always the one shown
// highlighted, in every list, grid and tree of the program:
//   - while a row is current it is highlighted (a click on the empty part of
//     a view under its rows, or Ctrl+click or Ctrl+Space on the highlighted
//     row, would take the highlight away while the row stays current);
//   - while rows are highlighted the current row is one of them (in a view
//     where several rows may be chosen, taking the highlight off the current
//     row moves the current row to the nearest one still highlighted);
//   - with no current row nothing is highlighted.
// The application installs KeepItemViewsHighlighted once, and every item view
// is kept from then on: no form needs to remember a call.
#include <QModelIndex>

class QAbstractItemView;
class QCoreApplication;
class QTreeWidget;
class QTreeWidgetItem;

// Keeps every item view of the application (table, tree, list) as above:
// each view is taken on when it is first polished, shown or touched, and
// followed when a new model brings it a new selection model.
void KeepItemViewsHighlighted(QCoreApplication* app);

// Keeps one view as above; calling it again is harmless. The application-wide
// keeper calls it for every view.
void KeepCurrentRowHighlighted(QAbstractItemView* view);

// The current index of view when it is shown highlighted, else an invalid
// index: what a button that acts on "the row" acts on.
QModelIndex HighlightedIndex(const QAbstractItemView* view);
// Its row, -1 when no row is highlighted.
int HighlightedRow(const QAbstractItemView* view);
// The highlighted item of a tree, null when none.
QTreeWidgetItem* HighlightedItem(const QTreeWidget* tree);
