/*
 * Measures whether a window, its buttons and its texts fit a small screen. WindowMisfits drives
 * the rest: it shows the window there, checks its first placement, resizes it once to the room
 * available, then goes through the views and their tabs and gathers a line for each misfit. The
 * program's screen fitting is installed for the whole application meanwhile, and is removed with
 * the window hidden at the end.
 */
#include "support/screen_fit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QTimer>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QWindow>

#include "core/forms/misc_forms.h"
#include "reports/forms/report_grid.h"

namespace {

QString NameOf(const QWidget* w, const QString& text) {
  return w->objectName().isEmpty() ? text : w->objectName();
}

bool Shown(const QWidget* w, const QWidget& window) { return w->isVisibleTo(&window) && w->isVisible(); }

// The widest line of a (possibly multi-line) button text.
int TextWidth(const QFontMetrics& fm, const QString& text) {
  int widest = 0;
  // '&' marks a shortcut letter and is dropped before measuring: "&Save\nall" counts as the wider
  // of "Save" and "all".
  for (const QString& line : QString(text).remove(QLatin1Char('&')).split(QLatin1Char('\n')))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

}  // namespace

QStringList ButtonsOutside(QWidget& window) {
  QStringList outside;
  const QRect frame = window.rect();
  for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || !b->isEnabled()) continue;
    // The walk goes on up to the window, so with nested scroll areas the outermost one stands for
    // the button.
    QWidget* shown = b;
    for (QWidget* w = b->parentWidget(); w && w != &window; w = w->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) shown = area;
    // Mapped into the window's own coordinates, where its rectangle starts at 0,0.
    const QRect r(shown->mapTo(&window, QPoint(0, 0)), shown->size());
    if (!frame.contains(r)) outside << NameOf(b, b->text());
  }
  return outside;
}

QStringList TextsCut(QWidget& window) {
  QStringList cut;
  for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    if (!Shown(b, window) || b->text().isEmpty() || qobject_cast<QHeaderView*>(b->parentWidget())) continue;
    // The button's own margins and frame: what its size hint adds to the text.
    const int frame = 8;
    // A text 70 pixels wide needs a button of at least 78.
    if (TextWidth(b->fontMetrics(), b->text()) + frame > b->width())
      cut << QStringLiteral("button %1 \"%2\" %3px").arg(NameOf(b, QString()), b->text()).arg(b->width());
  }
  for (QTableView* view : window.findChildren<QTableView*>()) {
    if (!Shown(view, window)) continue;
    if (auto* grid = qobject_cast<TReportGrid*>(view)) {
      // Titles sit in the grid's fixed rows, word-wrapped.
      QFont bold = grid->font();
      bold.setBold(true);
      const QFontMetrics fm(bold);
      for (int r = 0; r < grid->FixedRows(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
          if (grid->isColumnHidden(c) || grid->Text(r, c).isEmpty())
            continue;
          int width = 0;
          // A merged title has the width of all the columns it spans: starting at column 2 and
          // spanning 3, it gets columns 2, 3 and 4. The bound keeps the sum inside the grid.
          for (int k = c; k < std::min(grid->columnCount(), c + grid->MergeAt(r, c).width()); ++k) width += grid->columnWidth(k);
          int widest = 0;
          // Wrapping breaks between words, so a single word wider than the cell has to be looked
          // for apart from the height.
          for (const QString& word : grid->Text(r, c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, fm.horizontalAdvance(word));
          // The height of 10000 leaves the wrapped text free to grow, so need tells how high it
          // becomes at this width. The floor of 1 keeps the rectangle valid in a very narrow cell.
          const QRect need = fm.boundingRect(QRect(0, 0, std::max(1, width - 4), 10000),
                                             Qt::TextWordWrap | Qt::AlignCenter, grid->Text(r, c));
          if (widest + 4 > width || need.height() > grid->rowHeight(r))
            cut << QStringLiteral("%1 title \"%2\" %3x%4").arg(grid->objectName(), grid->Text(r, c)).arg(width).arg(
                       grid->rowHeight(r));
        }
      // A report grid's titles were checked in its fixed rows, so its header is not looked at.
      continue;
    }
    QHeaderView* h = view->horizontalHeader();
    if (!h->isVisible() || !view->model()) continue;
    const QFontMetrics fm(h->font());
    for (int c = 0; c < h->count(); ++c) {
      // A section of no width shows no title that could be cut.
      if (h->isSectionHidden(c) || h->sectionSize(c) == 0) continue;
      const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
      if (title.isEmpty()) continue;
      // The section's text margins, and the sort arrow's room where sorting is on.
      const int room = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) +
                       (h->isSortIndicatorShown() ? h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) : 0);
      if (TextWidth(fm, title) + room > h->sectionSize(c))
        cut << QStringLiteral("%1 column \"%2\" %3px").arg(NameOf(view, QString()), title).arg(h->sectionSize(c));
    }
  }
  return cut;
}

QScreen* SmallScreen() {
  for (QScreen* s : QGuiApplication::screens())
    if (s->geometry().size() == kSmallScreen) return s;
  return nullptr;
}

void PlaceOnSmallScreen(QWidget& window) {
  QScreen* small = SmallScreen();
  if (!small) return;
  window.setScreen(small);
  window.move(small->availableGeometry().topLeft() + QPoint(0, 40));
}

QString OffScreen(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return QStringLiteral("no screen");
  const QRect available = screen->availableGeometry();
  const QRect outer = FrameOnScreen(&window);
  if (available.contains(outer)) return {};
  // The position is told relative to the available area: a frame at x 1910 on a screen whose area
  // begins at 1920 reads as -10.
  return QStringLiteral("%1x%2 with its frame at %3,%4 of %5x%6")
      .arg(outer.width())
      .arg(outer.height())
      .arg(outer.x() - available.x())
      .arg(outer.y() - available.y())
      .arg(available.width())
      .arg(available.height());
}

QString ShowOnSmallScreen(QWidget& window) {
  // Notes the size the window has as its platform window is shown, after
  // the program's own fitting (installed after this filter, so it runs first).
  class TPlacedSize : public QObject {
   public:
    explicit TPlacedSize(QWidget& window) : window_(window) {}
    QSize placed;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // A filter on the application sees the events of every object, so this picks out the
      // window's own QWindow. The handle is asked for at each event, since it may not exist before
      // the window is first shown.
      if (event->type() == QEvent::Show && watched->isWindowType() && watched == window_.windowHandle())
        placed = window_.size();
      return false;
    }

   private:
    QWidget& window_;
  } placed(window);
  // Qt calls the filter installed last first, so any fitting already in place is taken off and put
  // back after placed; otherwise the size could be noted before the fitting.
  RemoveScreenFit();
  qApp->installEventFilter(&placed);
  // The program fits its windows to the screen as they are shown (shell/forms/startup).
  InstallScreenFit();
  window.hide();  // shown anew on the small screen
  PlaceOnSmallScreen(window);
  window.show();
  QApplication::processEvents();
  // The filter is a local object and is taken off before it goes out of scope.
  qApp->removeEventFilter(&placed);
  // An invalid size means no Show event was noted; that reads as no change, just as an equal size
  // does.
  if (!placed.placed.isValid() || placed.placed == window.size()) return QString();
  return QStringLiteral("placed at %1x%2, then %3x%4")
      .arg(placed.placed.width())
      .arg(placed.placed.height())
      .arg(window.width())
      .arg(window.height());
}

QStringList WindowMisfits(QWidget& window, int views, const std::function<QString(int)>& select) {
  QStringList misfits;
  // Reported as a misfit, so that a run without the screen fails instead of passing with nothing
  // tried.
  if (!SmallScreen()) return {QStringLiteral("no screen of 1280x720 to try the window on")};
  if (const QString grown = ShowOnSmallScreen(window); !grown.isEmpty())
    misfits << QStringLiteral("first shown: ") + grown;
  if (const QString off = OffScreen(window); !off.isEmpty()) misfits << QStringLiteral("first shown: ") + off;
  const QSize room = WindowRoom(&window).size();
  // The only resize: the views are all held against this one size.
  window.resize(room);
  auto check = [&](const QString& view) {
    // Lets layouts and queued changes settle before anything is measured.
    QApplication::processEvents();
    const QSize least = window.minimumSizeHint();
    if (least.width() > room.width() || least.height() > room.height())
      misfits << QStringLiteral("%1: minimum %2x%3 in %4x%5").arg(view).arg(least.width()).arg(least.height()).arg(room.width()).arg(room.height());
    // A view whose minimum is larger can push the window past room. Nothing sets the size back
    // between views, so later ones may be reported for the same growth.
    if (window.size() != room)
      misfits << QStringLiteral("%1: size %2x%3 in %4x%5").arg(view).arg(window.width()).arg(window.height()).arg(room.width()).arg(room.height());
    for (const QString& b : ButtonsOutside(window)) misfits << QStringLiteral("%1: outside %2").arg(view, b);
    // Panels may scroll up and down; one that scrolls sideways hides part of every line.
    for (QScrollArea* area : window.findChildren<QScrollArea*>())
      if (Shown(area, window) && area->horizontalScrollBar()->isVisible())
        misfits << QStringLiteral("%1: %2 scrolls sideways").arg(view, NameOf(area, QStringLiteral("scroll area")));
    for (const QString& t : TextsCut(window)) misfits << QStringLiteral("%1: cut %2").arg(view, t);
  };
  for (int i = 0; i < views; ++i) {
    const QString view = select(i);
    check(view);
    // Every tab of the tab widgets this view shows (nested ones are reached
    // when their own tab is shown).
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
      if (!Shown(tabs, window)) continue;
      const int current = tabs->currentIndex();
      for (int t = 0; t < tabs->count(); ++t) {
        // The current tab was covered by the check of the view itself, and a disabled or hidden
        // one cannot be reached by the user.
        if (t == current || !tabs->isTabEnabled(t) || !tabs->isTabVisible(t)) continue;
        // A tab that opens a window of its own as it is shown (a hint) gets it closed.
        QTimer closer;
        // setCurrentIndex does not return while such a dialog runs its own event loop, but the
        // timer fires inside that loop. It repeats every 50 ms, so a second dialog after the first
        // is closed too.
        QObject::connect(&closer, &QTimer::timeout, [] {
          if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        closer.start(50);
        tabs->setCurrentIndex(t);
        closer.stop();
        check(view + QStringLiteral(" / ") + tabs->tabText(t));
      }
      // The tab the view opened with is put back, so that the remaining tab widgets and views are
      // tried from there.
      tabs->setCurrentIndex(current);
    }
  }
  // Leaves neither a shown window nor the application-wide fitting to the next test.
  window.hide();
  RemoveScreenFit();
  return misfits;
}
