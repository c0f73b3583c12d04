/*
 * Helpers that work on widgets from outside: they set icons, walk child controls, draw cell text,
 * print lines and keep windows on the screen. The walks over controls go one level at a time, so a
 * matching control is dealt with as a whole and its inner parts are not visited. Printing passes a
 * callback to PaintToPrinter, which decides where the pages go. Screen fitting hangs one event
 * filter on the application; it calls FitToScreen as windows appear, and the geometry functions
 * share WindowFrameMargins for the frame.
 */
#include "core/forms/misc_forms.h"
#include "core/forms/print_file.h"
#include "core/forms/ui_qt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/misc.h"

void SetButtonGlyphs(QWidget* form, const QList<TBtnPic>& pictures) {
  for (const TBtnPic& pic : pictures) {
    // findChild looks only below form, so the form's own name is compared first.
    QWidget* w = form->objectName() == pic.Button ? form : form->findChild<QWidget*>(pic.Button);
    if (!w) throw Exception(QStringLiteral("Не найден компонент ") + pic.Button);
    QPixmap pm;
    pm.loadFromData(LoadResource(pic.Picture));
    if (auto* tool = qobject_cast<QToolButton*>(w)) {
      tool->setIcon(QIcon(pm));
    } else if (auto* push = qobject_cast<QPushButton*>(w)) {
      push->setIcon(QIcon(pm));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // An edit with a button: its action carries the picture.
      const auto actions = edit->actions();
      // An edit without actions is passed over in silence; only a missing component raises.
      if (!actions.isEmpty()) actions.first()->setIcon(QIcon(pm));
    }
  }
}

QPushButton* MakeNamedButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(QStringLiteral("ОК"), dialog);
  ok->setObjectName(QStringLiteral("btnOk"));
  cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The row has no parent yet: the caller must add it to the dialog's layout. The buttons belong
  // to the dialog already.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

void SetCheckedSilently(QCheckBox* box, bool state) {
  // Blocks every signal of the box, not just the toggle, until the function returns; the earlier
  // blocking state then comes back.
  QSignalBlocker block(box);
  box->setChecked(state);
}

QList<QWidget*> GetAllControls(QWidget* parent) {
  QList<QWidget*> out;
  // Direct children only, since the recursion does the descending; a full search would list each
  // deeper control more than once.
  const auto children = parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    out += GetAllControls(child);
    out << child;
  }
  return out;
}

namespace {

bool IsEdit(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w);
}

}  // namespace

// Enabling switches on every input it reaches, including those that were disabled before the
// matching call.
void DisableInputs(QWidget* parent, bool disable) {
  const auto children = parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : children) {
    auto* push = qobject_cast<QPushButton*>(w);
    // A push button with a picture is neither switched nor descended into. Tool and radio buttons
    // are skipped as well, while a check box, also a QAbstractButton, is caught by the first test.
    bool plainPush = push && push->icon().isNull();
    if (IsEdit(w) || qobject_cast<QListWidget*>(w) || plainPush || qobject_cast<QCheckBox*>(w) ||
        qobject_cast<QComboBox*>(w))
      w->setEnabled(!disable);
    else if (!push && !qobject_cast<QAbstractButton*>(w))
      DisableInputs(w, disable);
  }
}

// Signals are not blocked here, so change handlers of the cleared controls run.
void ClearInputs(QWidget* parent) {
  const auto children = parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : children) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
      e->clear();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
      t->clear();
    else if (auto* t2 = qobject_cast<QTextEdit*>(w))
      t2->clear();
    else if (auto* c = qobject_cast<QCheckBox*>(w))
      c->setChecked(false);
    else if (auto* cb = qobject_cast<QComboBox*>(w))
      cb->setCurrentIndex(-1);
    else
      ClearInputs(w);
  }
}

// For a cell at (0, 0) of 100 by 20, left and top alignment gives (3, 3) with size 94 by 17; right
// and vertically centred gives (0, 0) with size 96 by 20.
QRect CellTextRect(const QRect& cell, int alignment) {
  constexpr int margin = 3;
  int left = cell.left(), top = cell.top();
  // These edges lie one past the last pixel, unlike QRect::right() and bottom(), so the
  // differences below are true widths and heights.
  int right = cell.left() + cell.width(), bottom = cell.top() + cell.height();
  right -= margin;
  if (alignment & Qt::AlignRight)
    right -= 1;
  else if (!(alignment & Qt::AlignHCenter))
    left += margin;
  if (alignment & Qt::AlignBottom)
    bottom -= margin;
  else if (!(alignment & Qt::AlignVCenter))
    top += margin;
  // A cell 2 pixels wide, aligned left, has left 3 and right -1 here; right becomes 3 and the
  // width 0, which DrawCellText takes as nothing to draw.
  if (right < left) right = left;
  if (bottom < top) bottom = top;
  return QRect(left, top, right - left, bottom - top);
}

void DrawCellText(QPainter& painter, const QRect& cell, const QString& text, int alignment) {
  QRect r = CellTextRect(cell, alignment);
  if (r.isEmpty()) return;
  // The restore below drops the clip, which would otherwise cut off whatever the caller paints
  // next.
  painter.save();
  painter.setClipRect(r);
  painter.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
  painter.restore();
}

qint64 ScaleToScreenDpi(int pixels, int dpi) {
  // 10 pixels at 120 dpi are 12.5 and give 13; -10 gives -13. Multiplying as double keeps large
  // values from overflowing int.
  return qint64(std::llround(double(pixels) * dpi / 96.0));
}

qint64 ScaleToScreenDpi(int pixels) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the pixels come back unchanged, as at 96 dpi.
  int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
  return ScaleToScreenDpi(pixels, dpi);
}

void PrintStringsTo(QPrinter& printer, const QStringList& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  painter.setFont(font);
  const QRect page = painter.viewport();
  const int width = page.width();
  const int lineHeight = painter.fontMetrics().height();
  int y = 0;
  for (const QString& line : lines) {
    // The one-line height does not limit the result: a wrapped text returns a taller rectangle,
    // and that height moves y on.
    QRect r = painter.boundingRect(QRect(0, y, width, lineHeight), Qt::TextWordWrap, line);
    // The measured rectangle may be narrower than the page; drawing at full width makes the text
    // wrap where it was measured.
    r.setLeft(0);
    r.setWidth(width);
    // An empty line measures no height, and without this minimum it would vanish from the print.
    if (r.height() < lineHeight) r.setHeight(lineHeight);
    // A line that does not fit goes whole to the next page and is measured again from its top.
    // With a page height of 1000, a 30-pixel line at y 980 ends at 1009 and moves.
    if (r.bottom() > page.height()) {
      printer.newPage();
      y = 0;
      r = painter.boundingRect(QRect(0, 0, width, lineHeight), Qt::TextWordWrap, line);
      r.setLeft(0);
      r.setWidth(width);
      if (r.height() < lineHeight) r.setHeight(lineHeight);
    }
    painter.drawText(r, Qt::TextWordWrap, line);
    y = r.bottom() + 1;
  }
  painter.end();  // also when drawing failed
}

void PrintStrings(const QStringList& lines) {
  QPrinter printer;
  QPrintDialog dialog(&printer);
  if (ExecDialog(dialog) != QDialog::Accepted) return;
  // Capturing lines by reference is enough, because PaintToPrinter calls paint before it returns.
  PaintToPrinter(printer, [&lines](QPrinter* p) { PrintStringsTo(*p, lines); });
}

void ShellOpen(const QString& target) {
  // Text without a scheme is taken as a file path rather than guessed to be a web address.
  QUrl url = QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile);
  QDesktopServices::openUrl(url);
}

void OpenOrReject(QDialog* dialog, const std::function<void()>& open, const std::function<void()>& cleanup) {
  try {
    open();
  } catch (const std::exception& error) {
    ShowErrorMsg(ExceptionMessage(error));
    // Closing waits a turn because a dialog closed before its exec() starts would be shown again
    // by it. The dialog is the timer's context, so nothing runs if it is destroyed first; cleanup
    // is copied since the caller's may be gone by then.
    QTimer::singleShot(0, dialog, [dialog, cleanup] {
      cleanup();
      // The qualified name goes past any override of done.
      dialog->QDialog::done(QDialog::Rejected);
    });
  }
}

bool IsPlainEnter(const QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  const auto* k = static_cast<const QKeyEvent*>(e);
  return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier;
}

QMargins WindowFrameMargins(const QWidget* window) {
  if (window->windowFlags() & Qt::FramelessWindowHint) return {};
  QMargins reported;
  if (const QWindow* handle = window->windowHandle()) reported = handle->frameMargins();
  // Each side is compared on its own: reported margins of 1, 37, 1, 1 (left, top, right, bottom)
  // give 8, 37, 8, 8.
  return QMargins(std::max(reported.left(), kFrameAllowance.left()), std::max(reported.top(), kFrameAllowance.top()),
                  std::max(reported.right(), kFrameAllowance.right()),
                  std::max(reported.bottom(), kFrameAllowance.bottom()));
}

QRect FrameOnScreen(const QWidget* window) {
  // A window's position is its frame's; a frameless one lies where its inside does.
  if (window->windowFlags() & Qt::FramelessWindowHint) return window->geometry();
  // Only the size grows, as pos() already includes the frame: an inside of 400 by 300 with the
  // plain allowance takes 416 by 340.
  return QRect(window->pos(), window->size().grownBy(WindowFrameMargins(window)));
}

QRect WindowRoom(const QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) return {};
  return screen->availableGeometry().marginsRemoved(WindowFrameMargins(window));
}

void FitToScreen(QWidget* window) {
  if (!window || !window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QScreen* screen = window->screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  const QMargins frame = WindowFrameMargins(window);
  const QSize room = available.marginsRemoved(frame).size();
  if (window->width() > room.width() || window->height() > room.height())
    window->resize(window->size().boundedTo(room));
  // The frame's far side stays on the screen too, and where the window
  // cannot fit its title bar wins.
  const QRect outer = FrameOnScreen(window);
  QPoint at = outer.topLeft();
  // The outer max makes the left and top edges win. On a screen from 0 to 1919, a window 400 wide
  // at 1700 moves to 1520. A minimum size may still keep the window larger than its room, so outer
  // is measured after the resize.
  at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - outer.width())));
  at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - outer.height())));
  if (at != outer.topLeft()) window->move(window->pos() + (at - outer.topLeft()));
}

namespace {

// Handles a show twice, at the widget's event and at its native window's. It returns false in each
// case, so the event still reaches its receiver.
class TScreenFitFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (watched->isWidgetType()) {
      if (auto* w = static_cast<QWidget*>(watched); Fits(w)) FitToScreen(w);
    } else if (watched->isWindowType()) {
      // The window is about to reach the screen, after its own show handling
      // has shown or hidden parts of it. Its layout is settled now, so the
      // window manager places it at the size it keeps: a window that grew
      // once placed would be moved back to where it stood before the
      // placement, its title bar possibly above the screen.
      QWidget* w = WidgetOf(static_cast<QWindow*>(watched));
      if (!Fits(w)) return false;
      if (QLayout* layout = w->layout()) layout->activate();
      FitToScreen(w);
    }
    return false;
  }

 private:
  // Popups, tool tips and other special windows are left where their owners put them.
  static bool Fits(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
  }
  static QWidget* WidgetOf(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == window) return w;
    return nullptr;
  }
};

// The pointer turns null by itself when the filter dies, be it through RemoveScreenFit or with the
// application that owns it, so a later install works again.
QPointer<TScreenFitFilter>& ScreenFitFilter() {
  static QPointer<TScreenFitFilter> filter;
  return filter;
}

}  // namespace

void InstallScreenFit() {
  if (ScreenFitFilter() || !qApp) return;
  ScreenFitFilter() = new TScreenFitFilter(qApp);
  qApp->installEventFilter(ScreenFitFilter());
}

// Deleting null does nothing, and a destroyed QObject leaves the application's filter list by
// itself.
void RemoveScreenFit() { delete ScreenFitFilter().data(); }
