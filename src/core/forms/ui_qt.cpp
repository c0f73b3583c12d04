#include "core/forms/ui_qt.h"

#include <QDialog>

#include <QApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

QWidget* DialogOwner() {
  // Right after a dialog closes it may still count as active until the
  // window system activates another: a hidden window owns nothing.
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  // A minimised window would take its boxes down with it.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(top) && top->isVisible() && !top->isMinimized()) return top;
  return nullptr;
}

int TQtUserInterface::MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                                 const QStringList& buttons) {
  QWidget* owner = DialogOwner();
  QMessageBox box(owner);
  // A box of no window of ours (at the start, or from a second copy of the
  // program) would open behind the windows that are there: it stays on top.
  if (!owner) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowTitle(caption);
  box.setText(text);
  switch (kind) {
    case TMsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
  }
  QList<QAbstractButton*> added;
  for (int i = 0; i < buttons.size(); ++i) {
    // Roles only place the buttons; the result is the button's position.
    auto role = buttons.size() == 1 ? QMessageBox::AcceptRole : QMessageBox::ActionRole;
    added << box.addButton(buttons[i], role);
  }
  if (!added.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
  // Esc or the frame's close button is "no button" for a question: a hidden
  // button takes them, so the box closes and none of the shown buttons is
  // reported. A box with a single OK button has nothing else to give.
  if (added.size() == 1) {
    box.setEscapeButton(added.first());
  } else {
    QPushButton* none = box.addButton(QString(), QMessageBox::RejectRole);
    none->hide();
    box.setEscapeButton(none);
  }
  // A short text would make the box narrower than its title, which the
  // frame then cuts: the box is kept as wide as the title and the frame's
  // buttons beside it.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleWidth = box.fontMetrics().horizontalAdvance(caption) + 120;
    grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
  }
  box.exec();
  int index = added.indexOf(box.clickedButton());
  if (added.size() > 1 && index < 0) return 0;
  return index + 1;
}

bool TQtUserInterface::AskValue(const TValueRequest& request, QVariant& value) {
  return ValueDialog ? ValueDialog(request, value) : false;
}

std::function<int(QDialog&)> DialogExec = [](QDialog& dialog) { return dialog.exec(); };

namespace {

// Makes a dialog without a parent the owner's for one run, as the window
// system sees it (its transient parent), not as a child widget: a form made
// once and reused must not be deleted with a window it was once shown over.
class TDialogOwnerScope {
 public:
  explicit TDialogOwnerScope(QDialog& dialog) {
    if (dialog.parentWidget()) return;
    QWidget* owner = DialogOwner();
    if (!owner || owner->window() == &dialog) return;
    QWindow* ownerWindow = owner->window()->windowHandle();
    if (!ownerWindow) return;
    dialog.winId();  // the dialog's own window, to hang on the owner's
    window_ = dialog.windowHandle();
    if (!window_) return;
    previous_ = window_->transientParent();
    window_->setTransientParent(ownerWindow);
  }
  ~TDialogOwnerScope() {
    if (window_) window_->setTransientParent(previous_);
  }
  TDialogOwnerScope(const TDialogOwnerScope&) = delete;
  TDialogOwnerScope& operator=(const TDialogOwnerScope&) = delete;

 private:
  QPointer<QWindow> window_;
  QPointer<QWindow> previous_;
};

}  // namespace

int ExecDialog(QDialog& dialog) {
  TDialogOwnerScope owner(dialog);
  return DialogExec ? DialogExec(dialog) : dialog.exec();
}
