// The clock's link check of the Viki Print registers.
#include <utility>

#include "cashdesk/forms/rmk.h"
#include "fiscal/viki.h"

void TFormRMK::CheckVikiLinks() {
  // The question runs its own event loop, in which the clock keeps ticking.
  if (askingLink_) return;
  for (TFR* fr : RegisterList()) {
    auto* viki = dynamic_cast<TViki*>(fr);
    if (!viki || viki->KeepAliveInterval < 0 || viki->KeepAlive()) continue;
    // Off while asked, and after "Нет" until the register is set up again.
    const int interval = std::exchange(viki->KeepAliveInterval, -1);
    const quint64 changes = RegisterList().Changes();
    askingLink_ = true;
    const bool goOn = Ask(QStringLiteral("Нет связи с кассой! Продолжать проверку связи?"));
    askingLink_ = false;
    if (goOn && RegisterList().Changes() == changes) viki->KeepAliveInterval = interval;
    return;
  }
}
