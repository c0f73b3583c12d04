/*
 * Runs the dialog that edits one ATOL register. ShowAtolSettings finds or creates the register and
 * sets FR, which must happen before showing, since the show event loads both halves and tries the
 * link. "ОК" goes through done to FormCloseQuery, which checks, stores and saves.
 */
#include "fiscal/forms/atol_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "fiscal/atol.h"
#include "fiscal/forms/atol_half.h"
#include "fiscal/forms/fr_common_half.h"

TFormAtolSettings::TFormAtolSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAtolSettings"));
  setWindowTitle(QStringLiteral("Настройки АТОЛ"));
  auto* root = new QVBoxLayout(this);
  auto* halves = new QHBoxLayout;
  Device = new TAtolDeviceHalf(this);
  Common = new TFRCommonHalf(this);
  halves->addWidget(Device, 3);
  halves->addWidget(Common, 2);
  root->addLayout(halves, 1);
  root->addLayout(MakeOkCancelRow(this, btnOk, Button2));
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setText(QStringLiteral("Закрыть"));
  SetButtonGlyphs(this, {{"btnOk", "st_ok"}, {"Button2", "red_x"}});
  resize(1000, 600);
}

void TFormAtolSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimising;
  // loading again then would overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TFormAtolSettings::FormShow() {
  if (!IsAtolDriverInstalled() || !FR) {
    ShowMsg(QStringLiteral("Не установлен драйвер Атол!"));
    Common->edName->setFocus();
    return;
  }
  Device->SetRegister(FR);
  Common->LoadFrom(*FR);
  SetCheckedSilently(Device->cbAtolLocal, FR->LOCAL);
  Device->cbAtolLocalChange();
  if (FR->IsConfigured() && !FR->Connect()) ShowMsg(QStringLiteral("Не удалось связаться с кассой Atol!"));
  Device->ShowDeviceState();
  Device->btnOpenSession->show();
  Common->edName->setFocus();
}

bool TFormAtolSettings::FormCloseQuery() {
  // Both checks come before anything is stored, so a refused input leaves the dialog open.
  if (!FR || !Common->CheckInput() || !Device->CheckInput()) return false;
  if (!FR->Connect() &&
      !AskYesNo(QStringLiteral("Нет связи с кассой АТОЛ с установленными настройками. Сохранить настройки?")))
    return false;
  Common->StoreTo(*FR);
  // The common half writes the VAT flag to the settings only, so the register's own field is set
  // here.
  FR->NDS = Common->cbNDS->isChecked();
  Device->StoreTo(*FR);
  FR->SaveSettings();
  return true;
}

// Only acceptance is checked; cancelling closes straight away.
void TFormAtolSettings::done(int r) {
  if (r == QDialog::Accepted && !FormCloseQuery()) return;
  QDialog::done(r);
}

bool ShowAtolSettings(QWidget* parent, const QString& name) {
  TFR* fr = nullptr;
  for (TFR* listed : RegisterList())
    if (listed->Name == name) fr = listed;
  if (!fr) {
    std::unique_ptr<TFR> made = MakeAtol(name);
    if (!made) {
      ShowMsg(QStringLiteral("Не установлен драйвер Атол!"));
      return false;
    }
    made->Kind = kAtolFrName;
    // The list takes ownership; the plain pointer it returns serves the dialog.
    fr = RegisterList().Add(std::move(made));
  }
  // A listed register of another kind under this name ends here without a dialog.
  auto* atol = dynamic_cast<TAtol*>(fr);
  if (!atol) return false;
  TFormAtolSettings dialog(parent);
  dialog.FR = atol;
  return ExecDialog(dialog) == QDialog::Accepted;
}
