#include "fiscal/forms/fr_forms.h"

#include <QHash>

namespace {
QHash<QString, TFRDeviceHalfMaker>& DeviceHalfMakers() {
  static QHash<QString, TFRDeviceHalfMaker> makers;
  return makers;
}
QHash<QString, TFRDialog>& Dialogs() {
  static QHash<QString, TFRDialog> dialogs;
  return dialogs;
}
}  // namespace

void SetFRDeviceHalfMaker(const QString& kind, TFRDeviceHalfMaker maker) {
  if (maker)
    DeviceHalfMakers().insert(kind, std::move(maker));
  else
    DeviceHalfMakers().remove(kind);
}

TFRDeviceHalf* MakeFRDeviceHalf(const QString& kind, QWidget* parent) {
  const auto it = DeviceHalfMakers().constFind(kind);
  return it == DeviceHalfMakers().cend() ? nullptr : (*it)(parent);
}

void SetFRDialog(const QString& kind, TFRDialog dialog) {
  if (dialog)
    Dialogs().insert(kind, std::move(dialog));
  else
    Dialogs().remove(kind);
}

bool HasFRDialog(const QString& kind) { return Dialogs().contains(kind); }

bool ShowFRDialog(const QString& kind, QWidget* parent, const QString& name) {
  const auto it = Dialogs().constFind(kind);
  return it != Dialogs().cend() && (*it)(parent, name);
}
