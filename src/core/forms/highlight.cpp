#include "core/forms/highlight.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeWidget>

namespace {

constexpr char kKeeperName[] = "HighlightKeeper";
constexpr char kWatcherName[] = "ItemViewWatcher";

bool MultiSelection(const QAbstractItemView* view) {
  const auto mode = view->selectionMode();
  return mode == QAbstractItemView::MultiSelection || mode == QAbstractItemView::ExtendedSelection ||
         mode == QAbstractItemView::ContiguousSelection;
}

// Follows one view's selection model; a new model brings a new one.
class THighlightKeeper : public QObject {
 public:
  explicit THighlightKeeper(QAbstractItemView* view) : QObject(view), view_(view) { setObjectName(kKeeperName); }

  void Follow() {
    QItemSelectionModel* selection = view_->selectionModel();
    if (selection == hooked_) return;
    if (hooked_) hooked_->disconnect(this);
    hooked_ = selection;
    if (!selection) return;
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { Mend(false); });
    connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
      // No current row any more: nothing stays highlighted (a cleared
      // selection model clears its selection first, then its current index).
      if (!current.isValid()) {
        if (hooked_ && hooked_->hasSelection() && view_->selectionMode() != QAbstractItemView::NoSelection)
          hooked_->clearSelection();
        return;
      }
      // A click moves the current index first and the selection after it:
      // the two are looked at together once the gesture is over.
      MendLater();
    });
    // What was set before the view was taken on.
    MendLater();
  }

 private:
  void MendLater() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          pending_ = false;
          Mend(true);
        },
        Qt::QueuedConnection);
  }

  // currentMoved: the current row was moved without choosing it (Ctrl+arrow
  // where several rows may be chosen); else the highlight was taken off it.
  void Mend(bool currentMoved) {
    QItemSelectionModel* selection = hooked_;
    if (mending_ || !selection || selection != view_->selectionModel()) return;
    if (view_->selectionMode() == QAbstractItemView::NoSelection) return;
    mending_ = true;
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid()) {
      // Rows highlighted with none current: the first of them becomes current.
      const QModelIndexList selected = selection->selectedIndexes();
      if (!selected.isEmpty()) selection->setCurrentIndex(selected.first(), QItemSelectionModel::NoUpdate);
    } else if (!selection->isSelected(current)) {
      const bool several = MultiSelection(view_) && selection->hasSelection();
      const QModelIndex nearest = several && !currentMoved ? NearestSelected(current) : QModelIndex();
      QItemSelectionModel::SelectionFlags flags =
          several ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
      if (view_->selectionBehavior() == QAbstractItemView::SelectRows) flags |= QItemSelectionModel::Rows;
      else if (view_->selectionBehavior() == QAbstractItemView::SelectColumns) flags |= QItemSelectionModel::Columns;
      if (nearest.isValid()) {
        // Several may be chosen and the highlight was taken off the current
        // row: the current row goes to the nearest one still chosen.
        selection->setCurrentIndex(nearest, QItemSelectionModel::NoUpdate);
      } else {
        // The current row is chosen; where several may be chosen the
        // others stay.
        selection->select(current, flags);
      }
    }
    mending_ = false;
  }

  // The chosen index nearest to current, in current's column where it can be.
  QModelIndex NearestSelected(const QModelIndex& current) const {
    QModelIndex best;
    int bestDistance = 0;
    for (const QModelIndex& i : hooked_->selectedIndexes()) {
      const int distance = (i.parent() == current.parent() ? 0 : 1 << 20) + qAbs(i.row() - current.row()) * 2 +
                           (i.column() == current.column() ? 0 : 1);
      if (!best.isValid() || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    return best;
  }

  QAbstractItemView* view_;
  QPointer<QItemSelectionModel> hooked_;
  bool mending_ = false;
  bool pending_ = false;
};

// The item view an event is about: the view itself or its viewport. A
// header is a view of its table's selection and is kept with the table.
QAbstractItemView* ViewOf(QObject* receiver) {
  if (!receiver->isWidgetType()) return nullptr;
  auto* view = qobject_cast<QAbstractItemView*>(receiver);
  if (!view && receiver->parent()) {
    view = qobject_cast<QAbstractItemView*>(receiver->parent());
    if (view && view->viewport() != receiver) view = nullptr;
  }
  if (qobject_cast<QHeaderView*>(view)) return nullptr;
  return view;
}

// Takes on every item view as it is polished, shown, painted or touched; a
// view given a new model is followed at its next paint or touch, or once its
// new selection model (made as its child) is in place.
class TItemViewWatcher : public QObject {
 public:
  explicit TItemViewWatcher(QObject* parent) : QObject(parent) { setObjectName(kWatcherName); }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Polish:
      case QEvent::Show:
      case QEvent::Paint:
      case QEvent::FocusIn:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
        if (QAbstractItemView* view = ViewOf(receiver)) KeepCurrentRowHighlighted(view);
        break;
      case QEvent::ChildAdded:
        if (QAbstractItemView* view = ViewOf(receiver)) {
          QMetaObject::invokeMethod(
              this,
              [view = QPointer<QAbstractItemView>(view)] {
                if (view) KeepCurrentRowHighlighted(view);
              },
              Qt::QueuedConnection);
        }
        break;
      default:
        break;
    }
    return false;
  }
};

}  // namespace

void KeepItemViewsHighlighted(QCoreApplication* app) {
  if (!app || app->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly)) return;
  app->installEventFilter(new TItemViewWatcher(app));
}

void KeepCurrentRowHighlighted(QAbstractItemView* view) {
  if (!view || qobject_cast<QHeaderView*>(view)) return;
  // Only the keeper bears its name among the view's children.
  auto* keeper = static_cast<THighlightKeeper*>(view->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly));
  if (!keeper) keeper = new THighlightKeeper(view);
  keeper->Follow();
}

QModelIndex HighlightedIndex(const QAbstractItemView* view) {
  const QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
  if (!selection) return QModelIndex();
  const QModelIndex current = selection->currentIndex();
  if (!current.isValid()) return QModelIndex();
  // A view that highlights nothing shows its current row by the focus frame.
  if (view->selectionMode() == QAbstractItemView::NoSelection) return current;
  return selection->isSelected(current) ? current : QModelIndex();
}

int HighlightedRow(const QAbstractItemView* view) {
  const QModelIndex index = HighlightedIndex(view);
  return index.isValid() ? index.row() : -1;
}

QTreeWidgetItem* HighlightedItem(const QTreeWidget* tree) {
  return HighlightedIndex(tree).isValid() ? tree->currentItem() : nullptr;
}
