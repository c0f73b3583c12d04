#include "core/ui.h"

namespace {

// Answers every box as closed and every value request as cancelled: used
// until the program or a test installs its own.
class TSilentUI : public TUserInterface {
 public:
  int MessageBox(TMsgKind, const QString&, const QString&, const QStringList&) override { return 0; }
  bool AskValue(const TValueRequest&, QVariant&) override { return false; }
};

TSilentUI silent;
TUserInterface* current = &silent;

}  // namespace

TUserInterface& UI() { return *current; }

TUserInterface* SetUserInterface(TUserInterface* ui) {
  TUserInterface* prev = current == &silent ? nullptr : current;
  current = ui ? ui : &silent;
  return prev;
}
