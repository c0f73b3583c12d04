#pragma once
// The gestures a user takes the highlight of a list away with, and the rule
// every list, grid and tree keeps: while a row is current it is highlighted,
// and while rows are highlighted the current row is one of them.
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QWidget;

// Empty when view keeps the rule, else what it shows and what is current.
QString HighlightBreach(const QAbstractItemView* view);

// The point of row's first shown cell in view's viewport (row under parent).
QPoint RowPoint(const QAbstractItemView* view, int row, const QModelIndex& parent = QModelIndex());
// A plain or Ctrl+ click on row.
void ClickRow(QAbstractItemView* view, int row, bool ctrl = false, const QModelIndex& parent = QModelIndex());
// A click on the empty part of the view under its last row; false when the
// rows fill the view and there is no such part.
bool ClickUnderRows(QAbstractItemView* view);

// Every list, grid and tree shown in window (headers aside): with a row put
// current, a click under the rows and a Ctrl+click on the highlighted row
// each leave it keeping the rule. The breaches found, each named after
// where, the view's object name and the gesture; checked counts the views
// that had rows to try.
QStringList WalkItemViews(QWidget* window, const QString& where, QStringList* checked = nullptr);
