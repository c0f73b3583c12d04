/*
 * Builds a dialog that edits one cash-workplace rights profile and runs its load, check and save
 * steps. FormShow fills the widgets from the profile named by ID, or clears them when ID is empty,
 * so ID has to be set before the dialog is shown. Both ways of closing pass through done, which
 * calls SaveProfile, and that writes only after CheckInput agrees. Modified decides whether
 * leaving without OK has to ask about saving.
 */
#include "services/forms/rmkrights.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "services/forms/useredit.h"
#include "services/rmk_profile.h"

TFormRMKRights::TFormRMKRights(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormRMKRights"));
  setWindowTitle(QStringLiteral("Настройка прав доступа рабочего места кассира"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 12, 12, 12);

  auto* top = new QGridLayout;
  Label1 = new QLabel(QStringLiteral("Имя настройки"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMaxLength(100);
  cbMaxSum = new QCheckBox(QStringLiteral("Ограничение суммы чека"), this);
  cbMaxSum->setObjectName(QStringLiteral("cbMaxSum"));
  edMaxSum = new QLineEdit(this);
  edMaxSum->setObjectName(QStringLiteral("edMaxSum"));
  top->addWidget(Label1, 0, 0);
  top->addWidget(edName, 0, 1);
  top->addWidget(cbMaxSum, 1, 0);
  top->addWidget(edMaxSum, 1, 1);
  top->setColumnStretch(1, 1);
  root->addLayout(top);

  cbRights = new QGroupBox(QStringLiteral("Запрет на"), this);
  cbRights->setObjectName(QStringLiteral("cbRights"));
  auto* items = new QGridLayout(cbRights);
  const QStringList& captions = RmkRightCaptions();
  // The left column takes the extra item when the count is odd: 7 captions give half = 4, so items
  // 0 to 3 go left and 4 to 6 go right.
  const int half = int(captions.size() + 1) / 2;
  for (int i = 0; i < captions.size(); ++i) {
    // Created in bit order: the check group's bits follow the creation order.
    auto* item = new QCheckBox(captions[i], cbRights);
    items->addWidget(item, i % half, i / half);
    // clicked, like textEdited below, fires for the user's actions but not for setChecked or
    // setText, so loading a profile in FormShow does not count as a change.
    connect(item, &QCheckBox::clicked, this, [this] { Modified = true; });
  }
  root->addWidget(cbRights, 1);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));

  connect(edName, &QLineEdit::textEdited, this, [this] { Modified = true; });
  connect(edMaxSum, &QLineEdit::textEdited, this, [this] { Modified = true; });
  connect(cbMaxSum, &QCheckBox::clicked, this, [this] {
    Modified = true;
    cbMaxSumChange();
    if (cbMaxSum->isChecked()) edMaxSum->setFocus();
  });
  resize(460, 300);
}

void TFormRMKRights::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Loading again then would overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TFormRMKRights::FormShow() {
  TRmkProfile profile;
  if (!ID.isEmpty() && LoadRmkProfile(ID, profile)) {
    setWindowTitle(QStringLiteral("Редактирование настройки ") + profile.Name);
    edName->setText(profile.Name);
    SetCheckGroupBits(cbRights, profile.Deny);
    cbMaxSum->setChecked(profile.MaxSum >= 1);
    edMaxSum->setText(FloatToStrG(profile.MaxSum));
  } else if (ID.isEmpty()) {
    setWindowTitle(QStringLiteral("Добавление настройки прав"));
    ClearInputs(this);
  }
  cbMaxSumChange();
  edName->setFocus();
}

void TFormRMKRights::cbMaxSumChange() { edMaxSum->setEnabled(cbMaxSum->isChecked()); }

bool TFormRMKRights::CheckInput() {
  if (edName->text().isEmpty()) {
    ShowMsg(QStringLiteral("Не указано имя!"));
    edName->setFocus();
    return false;
  }
  // A limit below one rouble would be stored and then read as no limit at all.
  double sum = 0;
  // The sum is checked only while the limit is ticked. "0.5" parses but is refused as below 1, and
  // text that does not parse is refused as well.
  if (cbMaxSum->isChecked() && (!TryTextToFloat(edMaxSum->text(), sum) || sum < 1)) {
    ShowMsg(QStringLiteral("Неверная максимальная сумма!"));
    edMaxSum->setFocus();
    return false;
  }
  return true;
}

bool TFormRMKRights::SaveProfile() {
  if (!CheckInput()) {
    ShowMsg(QStringLiteral("Не удалось записать данные!"));
    return false;
  }
  TRmkProfile profile;
  profile.Id = ID;
  profile.Name = edName->text();
  profile.Deny = GetCheckGroupBits(cbRights);
  // An unticked box stores 0, which FormShow reads back as unticked because 0 < 1. A ticked limit
  // of 500 comes back ticked with its sum.
  profile.MaxSum = cbMaxSum->isChecked() ? TextToFloatDef(edMaxSum->text(), -1) : 0;
  SaveRmkProfile(profile);
  ID = profile.Id;
  Modified = false;
  return true;
}

// Returning without calling QDialog::done keeps the dialog open. That happens when the save behind
// OK is refused, and when ConfirmSaveChanges returns false.
void TFormRMKRights::done(int r) {
  if (r == QDialog::Accepted) {
    if (!SaveProfile()) return;
  } else if (Modified) {
    bool saved = false;
    if (!ConfirmSaveChanges(
            [this, &saved] {
              saved = SaveProfile();
              return saved;
            },
            QStringLiteral("Сохранить изменения?")))
      return;
    // A profile saved on the way out counts as confirmed: the caller shows it.
    if (saved) r = QDialog::Accepted;
  }
  QDialog::done(r);
}
