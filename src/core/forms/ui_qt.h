#pragma once
// The user interface of the running program: real Qt message boxes and dialogs.
#include <functional>

#include "core/ui.h"

class QDialog;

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

// Every modal window of the program runs through ExecDialog; tests replace
// DialogExec to answer a window as its user would instead of waiting.
extern std::function<int(QDialog&)> DialogExec;
int ExecDialog(QDialog& dialog);
