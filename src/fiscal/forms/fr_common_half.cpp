/*
 * Edits the settings that registers have in common. LoadFrom comes first and keeps a pointer to
 * the register, which must outlive its use here. A chosen organisation goes into that register at
 * once, while name, subdivision, cashier and categories wait for StoreTo. cbPodr and podr_ hold
 * the same subdivisions in the same order, so an index in one is valid in the other.
 */
#include "fiscal/forms/fr_common_half.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/settings.h"
#include "fiscal/fr_int.h"
#include "services/forms/user_combo.h"
#include "services/users.h"

namespace {

QCheckBox* MakeBox(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

TFRCommonHalf::TFRCommonHalf(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FRCommonHalf"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout;
  root->addLayout(form);
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  form->addRow(QStringLiteral("Наименование"), edName);
  edOrg = new QLineEdit(this);
  edOrg->setObjectName(QStringLiteral("edOrg"));
  // Read-only because the text stands for an organisation picked by its ID; ShowOrg alone fills
  // it.
  edOrg->setReadOnly(true);
  connect(edOrg->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, this,
          &TFRCommonHalf::edOrgButtonClick);
  form->addRow(QStringLiteral("Организация"), edOrg);
  cbPodr = new QComboBox(this);
  cbPodr->setObjectName(QStringLiteral("cbPodr"));
  form->addRow(QStringLiteral("Подразделение"), cbPodr);
  cbUsers = new QComboBox(this);
  cbUsers->setObjectName(QStringLiteral("cbUsers"));
  form->addRow(QStringLiteral("Кассир"), cbUsers);
  cbAlco = MakeBox(this, "cbAlco", QStringLiteral("Использовать для маркированного алкоголя"));
  cbTabacco = MakeBox(this, "cbTabacco", QStringLiteral("Использовать для маркированного табака"));
  cbPivo = MakeBox(this, "cbPivo", QStringLiteral("Использовать для алкоголя и пива из справочника товаров"));
  cbDefault = MakeBox(this, "cbDefault", QStringLiteral("Использовать по умолчанию"));
  cbNDS = MakeBox(this, "cbNDS", QStringLiteral("Плательщик НДС"));
  for (QCheckBox* box : {cbAlco, cbTabacco, cbPivo, cbDefault, cbNDS}) root->addWidget(box);
  root->addStretch(1);
  SetButtonGlyphs(this, {{"edOrg", "edit_btn"}});
}

void TFRCommonHalf::ShowOrg() {
  cbPodr->clear();
  // Without an organisation the combo and podr_ are emptied together, so StoreTo finds index -1
  // and stores no subdivision.
  if (!fr_ || fr_->Org.ID.isEmpty()) {
    edOrg->clear();
    podr_.Clear();
    return;
  }
  edOrg->setText(fr_->Org.NAME + QStringLiteral(" ИНН ") + fr_->Org.INN);
  podr_.Load(fr_->Org.ID);
  QStringList items;
  podr_.FillItems(items, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
  cbPodr->addItems(items);
  // Qt selects the first item when a combo is filled, so -1 is set explicitly if the stored
  // subdivision is not among this organisation's.
  int selected = -1;
  for (int i = 0; i < podr_.Count(); ++i)
    if (podr_.GetId(i) == fr_->PODR_ID) selected = i;
  cbPodr->setCurrentIndex(selected);
}

void TFRCommonHalf::LoadFrom(TFR& fr) {
  fr_ = &fr;
  edName->setText(fr.UNAME);
  ShowOrg();
  TUser::FillUserCombo(cbUsers, fr.Cashier);
  cbAlco->setChecked(fr.ALCO);
  cbTabacco->setChecked(fr.TABACCO);
  cbPivo->setChecked(fr.PIVO);
  cbDefault->setChecked(fr.DEFAULT);
  // Read from the settings under Name, the key StoreTo writes to; UNAME is just the editable
  // caption.
  cbNDS->setChecked(TSettings::GetBool(kFrSection, fr.Name, FrKey::NDS, false));
}

void TFRCommonHalf::edOrgButtonClick() {
  if (!fr_ || !ChooseOrg) return;
  // The chooser works on a copy, so cancelling it, or an answer without an ID, leaves the register
  // as it was. After a choice dm->GetOrg fills the register's own record by ID.
  TOrg org = fr_->Org;
  if (!ChooseOrg(window(), org) || org.ID.isEmpty()) return;
  dm->GetOrg(org.ID, fr_->Org);
  ShowOrg();
}

bool TFRCommonHalf::CheckInput() {
  if (edName->text().isEmpty()) {
    ShowMsg(QStringLiteral("Не указано наименование!"));
    edName->setFocus();
    return false;
  }
  if (edOrg->text().isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана организация!"));
    edOrg->setFocus();
    return false;
  }
  // With PivoCounts false the beer box alone is not enough: another category or the default has to
  // be ticked.
  if (!cbDefault->isChecked() && !cbAlco->isChecked() && !cbTabacco->isChecked() &&
      !(PivoCounts && cbPivo->isChecked())) {
    ShowMsg(QStringLiteral("Не выбран ни один из вариантов использования кассы!"));
    return false;
  }
  return true;
}

void TFRCommonHalf::StoreTo(TFR& fr) {
  if (cbAlco->isChecked()) SetAlcoFR(&fr);
  if (cbTabacco->isChecked()) SetTabaccoFR(&fr);
  if (cbPivo->isChecked()) SetPivoFR(&fr);
  if (cbDefault->isChecked()) SetDefaultFR(&fr);
  const int podr = cbPodr->currentIndex();
  // The index is -1 when nothing is selected, which gives an empty ID. The upper bound guards
  // podr_ against an index beyond its rows.
  fr.PODR_ID = podr >= 0 && podr < podr_.Count() ? podr_.GetId(podr) : QString();
  fr.UNAME = edName->text();
  fr.SetCashier(GetUserOperatorText(cbUsers->currentText()));
  TSettings::SetBool(kFrSection, fr.Name, FrKey::NDS, cbNDS->isChecked());
}
