/*
 * Keeps the per-kind tables that let the register forms find a kind's controls and dialog by its
 * name, and gives those forms a few shared pieces. Start-up code fills the tables through the Set
 * functions, and the forms later look kinds up through MakeFRDeviceHalf and ShowFRDialog. The rest
 * builds named widgets or runs one operation on a register and tells the user the result.
 */
#include "fiscal/forms/fr_forms.h"

#include <QDateTime>
#include <QHash>
#include <QLineEdit>
#include <QSpinBox>

#include "core/misc.h"
#include "core/misc_dates.h"
#include "fiscal/fr_int.h"

namespace {
// The table is built on the first call, so a kind that registers itself during static
// initialisation still finds it ready.
QHash<QString, TFRDeviceHalfMaker>& DeviceHalfMakers() {
  static QHash<QString, TFRDeviceHalfMaker> makers;
  return makers;
}
QHash<QString, TFRDialog>& Dialogs() {
  static QHash<QString, TFRDialog> dialogs;
  return dialogs;
}
}  // namespace

// A second maker for the same kind replaces the first.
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

// False also comes back when the dialog was shown and not accepted; HasFRDialog tells the two
// cases apart.
bool ShowFRDialog(const QString& kind, QWidget* parent, const QString& name) {
  const auto it = Dialogs().constFind(kind);
  return it != Dialogs().cend() && (*it)(parent, name);
}

QSpinBox* MakeFRUpDown(QWidget* parent, const char* name, const char* editName, int min, int max, int step) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(min, max);
  box->setSingleStep(step);
  // QSpinBox creates its line edit itself, so it has to be looked up as a child before it can be
  // named.
  if (editName) box->findChild<QLineEdit*>()->setObjectName(QString::fromLatin1(editName));
  return box;
}

QLineEdit* MakeFRShown(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}

void OpenFRShiftAndTell(TFR& fr) {
  if (fr.OpenShift(false))
    ShowMsg(QStringLiteral("Операция произведена!"));
  else
    ShowMsg(QStringLiteral("Не удалось открыть смену!\r\n") + fr.GetErrorText());
}

// True means the time was readable and was sent, not that the register took it: a refusal by the
// device also returns true, and with tell off the caller has to read GetErrorText to notice it.
bool SetFRDateTimeFrom(TFR& fr, const QDate& day, const QString& time, bool tell) {
  QDateTime when;
  if (!TryTimeOnDate(time, when, day)) {
    ShowMsg(QStringLiteral("Неверный формат времени!"));
    return false;
  }
  const bool ok = fr.SetDateTime(when);
  if (tell)
    ShowMsg(ok ? QStringLiteral("Дата изменена!")
               : QStringLiteral("Не удалось изменить дату и время! ") + fr.GetErrorText());
  return true;
}
