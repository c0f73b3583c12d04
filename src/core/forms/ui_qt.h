#pragma once
// The user interface of the running program: real Qt message boxes and dialogs.
#include "core/ui.h"

class TQtUserInterface : public TUserInterface {
 public:
  int MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                 const QStringList& buttons) override;
  bool AskValue(const TValueRequest& request, QVariant& value) override;
};
