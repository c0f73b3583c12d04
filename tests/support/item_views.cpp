/*
 * Tries the highlight rule on real views by sending them mouse clicks and comparing the selection
 * model's current index with its selected ones. WalkItemViews drives the rest: for each usable
 * view it sets a current row, clicks under the rows, then Ctrl+clicks, and asks HighlightBreach
 * after each step. Events are processed after every gesture, so a view or page may have changed
 * before the next check.
 */
#include "support/item_views.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>

namespace {

QString Name(const QAbstractItemView* view) {
  QString name = view->objectName();
  if (name.isEmpty()) name = QString::fromLatin1(view->metaObject()->className());
  if (view->parentWidget() && !view->parentWidget()->objectName().isEmpty())
    name = view->parentWidget()->objectName() + QLatin1Char('/') + name;
  return name;
}

QString Describe(const QModelIndex& index) {
  return index.isValid() ? QStringLiteral("row %1").arg(index.row()) : QStringLiteral("none");
}

// The first column the view shows.
int ShownColumn(const QAbstractItemView* view, const QModelIndex& parent) {
  // Row 0 under parent stands for its whole column: a hidden column gives an empty rectangle and
  // is passed over. Column 0 is the answer when nothing is shown.
  const QAbstractItemModel* model = view->model();
  for (int c = 0; c < model->columnCount(parent); ++c) {
    const QModelIndex i = model->index(0, c, parent);
    if (i.isValid() && !view->visualRect(i).isEmpty()) return c;
  }
  return 0;
}

}  // namespace

QString HighlightBreach(const QAbstractItemView* view) {
  const QItemSelectionModel* selection = view->selectionModel();
  // A view that cannot select has no highlight to keep, so it counts as keeping the rule.
  if (!selection || view->selectionMode() == QAbstractItemView::NoSelection) return QString();
  const QModelIndex current = selection->currentIndex();
  // The current cell itself must be selected; another selected cell in its row is not enough.
  if (current.isValid() && !selection->isSelected(current))
    return QStringLiteral("current %1 not highlighted, %2 cells highlighted")
        .arg(Describe(current))
        .arg(selection->selectedIndexes().size());
  if (!current.isValid() && selection->hasSelection()) return QStringLiteral("rows highlighted with none current");
  return QString();
}

QPoint RowPoint(const QAbstractItemView* view, int row, const QModelIndex& parent) {
  const QModelIndex index = view->model()->index(row, ShownColumn(view, parent), parent);
  // A cell 200 pixels wide is hit 12 pixels from its left edge, one 10 wide at 5.
  const QRect rect = view->visualRect(index);
  // Left of the centre: a wide cell's middle may hold a button or a box.
  return QPoint(rect.left() + qMin(rect.width() / 2, 12), rect.center().y());
}

void ClickRow(QAbstractItemView* view, int row, bool ctrl, const QModelIndex& parent) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::KeyboardModifiers(),
                    RowPoint(view, row, parent));
  QApplication::processEvents();
}

bool ClickUnderRows(QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  const int rows = model->rowCount();
  if (rows == 0) return false;
  // The last row shown, whatever is expanded under it.
  QModelIndex last = model->index(rows - 1, ShownColumn(view, QModelIndex()));
  if (auto* tree = qobject_cast<const QTreeView*>(view))
    for (QModelIndex below = tree->indexBelow(last); below.isValid(); below = tree->indexBelow(below)) last = below;
  const int bottom = view->visualRect(last).bottom();
  QWidget* area = view->viewport();
  // With a viewport 100 high, a last row ending at 95 leaves room and the click lands at y 98; one
  // ending at 96 does not.
  if (bottom + 4 >= area->height()) return false;
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(3, area->height() - 2));
  QApplication::processEvents();
  return true;
}

QStringList WalkItemViews(QWidget* window, const QString& where, QStringList* checked) {
  QStringList breaches;
  for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
    // A QHeaderView is itself a QAbstractItemView, so the search finds the headers of tables and
    // trees too.
    if (qobject_cast<QHeaderView*>(view) || !view->isVisible() || !view->model()) continue;
    if (view->model()->rowCount() == 0 || view->selectionMode() == QAbstractItemView::NoSelection) continue;
    const QString name = where + QStringLiteral(": ") + Name(view);
    // The second row where there is one, else the only row.
    const int row = qMin(1, view->model()->rowCount() - 1);
    auto check = [&](const char* gesture) {
      const QString breach = HighlightBreach(view);
      if (!breach.isEmpty()) breaches << name + QStringLiteral(", ") + QLatin1String(gesture) + QStringLiteral(": ") + breach;
    };
    view->setCurrentIndex(view->model()->index(row, ShownColumn(view, QModelIndex())));
    QApplication::processEvents();
    check("row put current");
    if (ClickUnderRows(view)) check("click under the rows");
    // Ctrl+click on whatever row is highlighted now, else on the one put current.
    const QModelIndex current = view->currentIndex();
    if (!view->isVisible()) continue;  // a click may have changed the page
    ClickRow(view, current.isValid() ? current.row() : row, true, current.isValid() ? current.parent() : QModelIndex());
    check("Ctrl+click on the highlighted row");
    // Reached only after the last gesture, so a view hidden by the click under its rows is not
    // counted.
    if (checked) *checked << name;
  }
  return breaches;
}
