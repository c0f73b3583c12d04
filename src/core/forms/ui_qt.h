#pragma once
// The user interface of the running program: real Qt message boxes and dialogs.
#include <functional>

#include "core/ui.h"

class QDialog;
class QWidget;

class TQtUserInterface : public TUserInterface {
 public:
  int MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                 const QStringList& buttons) override;
  bool AskValue(const TValueRequest& request, QVariant& value) override;

  // The value dialogs live with the shell, above this folder; the start-up
  // installs them here. Without one every value request is cancelled.
  using TValueDialog = std::function<bool(const TValueRequest& request, QVariant& value)>;
  static inline TValueDialog ValueDialog;
};

// The window a box or dialog about to open belongs to: the active window
// while it is shown, else the top modal dialog (right after a box closes no
// shown window is active yet), else the main window. A box or dialog with no owner may open behind
// our windows, or be hidden by the window manager while the program waits
// on it. Null only while no window of ours is shown.
QWidget* DialogOwner();

// Every modal window of the program runs through ExecDialog; tests replace
// DialogExec to answer a window as its user would instead of waiting. A
// dialog made without a parent (the forms made once and reused) belongs to
// DialogOwner() while it runs.
extern std::function<int(QDialog&)> DialogExec;
int ExecDialog(QDialog& dialog);
