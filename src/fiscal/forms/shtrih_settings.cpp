/*
 * Edits one Shtrih-M register in a modal dialog that joins the device half with the common half.
 * ShowShtrihSettings finds or creates the register and sets it on the dialog before showing it;
 * FormShow then links it and fills both halves. On "ОК", done asks FormCloseQuery, which checks
 * the input, moves both halves into the register and saves it.
 */
#include "fiscal/forms/shtrih_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "fiscal/forms/fr_common_half.h"
#include "fiscal/forms/shtrih_half.h"
#include "fiscal/shtrih.h"

TFormShtrihSettings::TFormShtrihSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormShtrihSettings"));
  setWindowTitle(QStringLiteral("Настройки Штрих-М"));
  auto* root = new QVBoxLayout(this);
  auto* halves = new QHBoxLayout;
  Device = new TShtrihDeviceHalf(this);
  Common = new TFRCommonHalf(this);
  halves->addWidget(Device, 3);
  halves->addWidget(Common, 2);
  root->addLayout(halves, 1);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  // Without rewriting the cashier's name no cashier is chosen.
  connect(Device->cbShtrihSetOpname, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) Common->cbUsers->setCurrentIndex(-1);
  });
  SetButtonGlyphs(this, {{"btnOk", "st_ok"}, {"btnCancel", "red_x"}});
  resize(1000, 600);
}

void TFormShtrihSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored; loading then would link again and overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TFormShtrihSettings::FormShow() {
  if (!IsShtrihDriverInstalled() || !Shtrih) {
    ShowMsg(QStringLiteral("Не установлен драйвер Штрих-М!"));
    Common->edName->setFocus();
    return;
  }
  Device->Prepare(*Shtrih);
  Common->LoadFrom(*Shtrih);
  // Ticking the box first makes the next call produce a change. With SET_NAME false,
  // ShowDeviceState unticks it, toggled fires and the cashier chosen by LoadFrom is cleared; a box
  // that was already off would send no signal.
  if (Common->cbUsers->count() > 0) Device->cbShtrihSetOpname->setChecked(true);
  Device->ShowDeviceState();
  Common->edName->setFocus();
}

bool TFormShtrihSettings::FormCloseQuery() {
  if (!Shtrih) return false;
  // A password that is no number is refused before anything is stored.
  if (!Device->CheckInput() || !Common->CheckInput()) return false;
  // Connect uses what the register holds now, since the controls are handed over only further
  // down. Answering no leaves the dialog open with nothing stored.
  if (!Shtrih->Connect() &&
      !AskYesNo(QStringLiteral("Нет связи с кассой Штрих с установленными настройками. Сохранить настройки?")))
    return false;
  Common->StoreTo(*Shtrih);
  Shtrih->NDS = Common->cbNDS->isChecked();
  Device->StoreTo(*Shtrih);
  // Saving comes last because it stores what both halves have just put into the register.
  Shtrih->SaveSettings();
  return true;
}

// Returning without calling the base keeps the dialog open. Cancel skips the checks.
void TFormShtrihSettings::done(int r) {
  if (r == QDialog::Accepted && !FormCloseQuery()) return;
  QDialog::done(r);
}

bool ShowShtrihSettings(QWidget* parent, const QString& name) {
  TFR* fr = nullptr;
  // The loop runs to the end, so the last register wins if two share the name.
  for (TFR* listed : RegisterList())
    if (listed->Name == name) fr = listed;
  if (!fr) {
    std::unique_ptr<TFR> made = MakeShtrih(name);
    if (!made) {
      ShowMsg(QStringLiteral("Не установлен драйвер Штрих-М!"));
      return false;
    }
    // The list takes over ownership and the new register stays in it even if the dialog is
    // cancelled.
    fr = RegisterList().Add(std::move(made));
  }
  // A listed register of another kind under this name ends here without a message.
  auto* shtrih = dynamic_cast<TShtrih*>(fr);
  if (!shtrih) return false;
  TFormShtrihSettings dialog(parent);
  dialog.Shtrih = shtrih;
  return ExecDialog(dialog) == QDialog::Accepted;
}
