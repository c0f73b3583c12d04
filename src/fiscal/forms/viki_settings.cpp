/*
 * Runs the settings dialog of one Viki Print register. ShowVikiSettings finds or creates the
 * register, hands it to the dialog through Viki and runs it; the first show loads both halves from
 * it. OK passes through done to FormCloseQuery, which writes the halves back into the same object
 * and saves it, or refuses and leaves the dialog open.
 */
#include "fiscal/forms/viki_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "fiscal/forms/fr_common_half.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/forms/fr_forms.h"
#include "fiscal/forms/viki_half.h"
#include "fiscal/viki.h"

TFormVikiSettings::TFormVikiSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormVikiSettings"));
  setWindowTitle(QStringLiteral("Настройки Viki Print"));
  auto* root = new QVBoxLayout(this);
  auto* halves = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  Device = new TFRDeviceTab(kVikiFrName, this);
  Half = qobject_cast<TVikiDeviceHalf*>(Device->Half);
  btnOpenSession = MakeNamedButton(this, "btnOpenSession", QStringLiteral("Открыть смену"));
  btnOpenSession->setAutoDefault(false);
  auto* session = new QHBoxLayout;
  session->addWidget(btnOpenSession);
  session->addStretch(1);
  left->addWidget(Device, 1);
  left->addLayout(session);
  Common = new TFRCommonHalf(this);
  // Beer alone is no use of a register here.
  Common->PivoCounts = false;
  halves->addLayout(left, 3);
  halves->addWidget(Common, 2);
  root->addLayout(halves, 1);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  connect(btnOpenSession, &QPushButton::clicked, this, &TFormVikiSettings::btnOpenSessionClick);
  SetButtonGlyphs(this, {{"btnOk", "st_ok"}, {"btnCancel", "red_x"}});
  resize(1000, 560);
}

void TFormVikiSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for example when a minimised window is
  // restored. Loading again then would overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TFormVikiSettings::FormShow() {
  if (!Viki) return;
  // The tab takes its register from Target, so this is set before Prepare.
  Device->Target = Viki;
  (void)Device->Prepare();
  Common->LoadFrom(*Viki);
  Common->edName->setFocus();
}

void TFormVikiSettings::btnOpenSessionClick() {
  if (Viki) OpenFRShiftAndTell(*Viki);
}

bool TFormVikiSettings::FormCloseQuery() {
  if (!Viki || !Common->CheckInput()) return false;
  if (!Viki->Connect() &&
      !AskYesNo(QStringLiteral("Нет связи с кассой Viki с установленными настройками. Сохранить настройки?")))
    return false;
  Common->StoreTo(*Viki);
  Viki->NDS = Common->cbNDS->isChecked();
  if (Half) Half->StoreTo(*Viki);
  // SaveSettings comes last because it works on the register object, which must already hold the
  // values of both halves.
  Viki->SaveSettings();
  return true;
}

void TFormVikiSettings::done(int r) {
  // Accepting and rejecting both end here. A refused OK returns without calling the base, so the
  // dialog stays open; Cancel skips the checks.
  if (r == QDialog::Accepted && !FormCloseQuery()) return;
  QDialog::done(r);
}

bool ShowVikiSettings(QWidget* parent, const QString& name) {
  TFR* fr = nullptr;
  // The loop runs to the end, so among registers with equal names the last one is taken.
  for (TFR* listed : RegisterList())
    if (listed->Name == name) fr = listed;
  if (!fr) {
    fr = RegisterList().Add(MakeViki(name));
    // MakeFR would set Kind, but the register is made directly here. Without it SaveFRList would
    // leave the register out of the stored list.
    fr->Kind = kVikiFrName;
  }
  auto* viki = dynamic_cast<TViki*>(fr);
  // The name may belong to a register of another class; then no dialog appears and the result is
  // false.
  if (!viki) return false;
  TFormVikiSettings dialog(parent);
  dialog.Viki = viki;
  return ExecDialog(dialog) == QDialog::Accepted;
}
