/*
 * Edits the settings that decide which goods fill a document and how its quantity columns are set.
 * The caller passes the settings through SetUp, which loads them into the inputs; after an
 * accepted close, Settings_ holds the edited ones. Every change by the user runs through Changed,
 * which marks the dialog modified and updates which inputs are enabled. Both ways of closing end
 * in done, where the inputs are checked and collected, and a refused check keeps the dialog open.
 */
#include "refbooks/forms/docsettings.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/ref_codes.h"
#include "refbooks/forms/goodsgroupedit.h"

TFormDocSettings::TFormDocSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormDocSettings"));
  setWindowTitle(QStringLiteral("Настройки заполнения документа"));
  auto* root = new QVBoxLayout(this);
  // Returns the widget it was given as a plain QWidget, which is why the calls cast it back to the
  // type they have just created.
  auto named = [this](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };

  auto* filter = new QGroupBox(QStringLiteral("Отбор товаров"), this);
  auto* fl = new QGridLayout(filter);
  chbVid = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("По виду"), filter), "chbVid"));
  cbVid = static_cast<QComboBox*>(named(new QComboBox(filter), "cbVid"));
  // Some kind names are long: the list opens wide, the dialog stays narrow.
  cbVid->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbVid->setMinimumContentsLength(40);
  cbGroup = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("По группе"), filter), "cbGroup"));
  edGroup = static_cast<QLineEdit*>(named(new QLineEdit(filter), "edGroup"));
  edGroup->setReadOnly(true);  // chosen, never typed
  // The field is read-only, so this action at its right end is how the user picks a group.
  connect(edGroup->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, this,
          [this] { edGroupButtonClick(); });
  cbName = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("По наименованию"), filter), "cbName"));
  edName = static_cast<QLineEdit*>(named(new QLineEdit(filter), "edName"));
  edName->setMaxLength(100);
  fl->addWidget(chbVid, 0, 0);
  fl->addWidget(cbVid, 0, 1);
  fl->addWidget(cbGroup, 1, 0);
  fl->addWidget(edGroup, 1, 1);
  fl->addWidget(cbName, 2, 0);
  fl->addWidget(edName, 2, 1);
  fl->setColumnStretch(1, 1);
  root->addWidget(filter);

  auto* kinds = new QGroupBox(QStringLiteral("Виды товаров"), this);
  auto* kl = new QHBoxLayout(kinds);
  cbAllGoods = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Все товары"), kinds), "cbAllGoods"));
  cbAlco = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Алкоголь"), kinds), "cbAlco"));
  cbPivo = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Пиво"), kinds), "cbPivo"));
  cbNotAlco = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Не алкоголь"), kinds), "cbNotAlco"));
  for (QCheckBox* b : {cbAllGoods, cbAlco, cbPivo, cbNotAlco}) kl->addWidget(b);
  kl->addStretch(1);
  root->addWidget(kinds);

  cbEmpty = static_cast<QCheckBox*>(
      named(new QCheckBox(QStringLiteral("Заполнять товарами с нулевыми остатками "), this), "cbEmpty"));
  root->addWidget(cbEmpty);

  rgAmount = static_cast<QGroupBox*>(named(new QGroupBox(QStringLiteral("Колонки Количество"), this), "rgAmount"));
  auto* rl = new QVBoxLayout(rgAmount);
  amountGroup_ = new QButtonGroup(this);
  const char* items[] = {"Фактическое количество равно учетному", "Фактическое количество равно 0",
                         "Не заполнять учетное количество"};
  for (int i = 0; i < 3; ++i) {
    rbAmount[i] = new QRadioButton(QString::fromUtf8(items[i]), rgAmount);
    rbAmount[i]->setObjectName(QStringLiteral("rbAmount%1").arg(i));
    // The button ids 0 to 2 are the AmountVar values themselves: FormShow uses the value as an
    // index into rbAmount, and SaveSettingsRecord reads it back with checkedId.
    amountGroup_->addButton(rbAmount[i], i);
    rl->addWidget(rbAmount[i]);
  }
  root->addWidget(rgAmount);
  root->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  btnCancel = MakeNamedButton(this, "btnCancel", QStringLiteral("Закрыть"));
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetButtonGlyphs(this, {{"edGroup", "edit_btn"}});

  // The product kinds of the declarations, in table order.
  for (const TAlco_code& kind : AlcoCodes)
    if (IsDeclKindCode(kind.code)) cbVid->addItem(kind.code + QStringLiteral(", ") + kind.name);

  // Connected after the kinds are added, because the first item put into an empty combo box
  // becomes current and would already emit currentIndexChanged.
  for (QCheckBox* b : {chbVid, cbGroup, cbName, cbAllGoods, cbAlco, cbPivo, cbNotAlco, cbEmpty})
    connect(b, &QCheckBox::toggled, this, [this] { Changed(); });
  connect(cbVid, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(edGroup, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(edName, &QLineEdit::textChanged, this, [this] { Changed(); });
  // Switching the choice fires this twice, for the button going off and the one going on; Changed
  // can be repeated without harm.
  connect(amountGroup_, &QButtonGroup::idToggled, this, [this] { Changed(); });
  resize(560, 0);
}

// The fields must be set before FormShow, which reads both Settings_ and RestOptions.
void TFormDocSettings::SetUp(const QString& docId, bool correction, const TDocSettings& s) {
  DocKey = docId;
  RestOptions = correction;
  Settings_ = s;
  FormShow();
}

// The setters below emit the same signals as the user's edits. loading_ makes Changed ignore them,
// so a freshly loaded dialog does not count as modified. The filter branches only tick their boxes
// and never untick them, hence the clearing first.
void TFormDocSettings::FormShow() {
  loading_ = true;
  ClearInputs(this);
  const TDocSettings& s = Settings_;
  cbAllGoods->setChecked(s.Flags[0]);
  cbAlco->setChecked(s.Flags[1]);
  cbPivo->setChecked(s.Flags[2]);
  cbNotAlco->setChecked(s.Flags[3]);
  // The flag is the reverse of the box: Flags[4] set means that goods with zero rests are left
  // out. SaveSettingsRecord reverses it again.
  cbEmpty->setChecked(!s.Flags[4]);
  // No kind is preselected, so ticking the kind filter without choosing one is refused on saving.
  cbVid->setCurrentIndex(-1);
  if (!s.Vid.isEmpty()) {
    chbVid->setChecked(true);
    // Vid holds only the start of an item's text, so the first item beginning with it is taken. If
    // none matches, the list stays without a choice.
    for (int i = 0; i < cbVid->count(); ++i)
      if (cbVid->itemText(i).startsWith(s.Vid)) {
        cbVid->setCurrentIndex(i);
        break;
      }
  }
  ChosenGroupId.clear();
  // Group id 0 stands for no group filter.
  if (s.GroupId != 0) {
    cbGroup->setChecked(true);
    ChosenGroupId = QString::number(s.GroupId);
    edGroup->setText(dm->GetFirstValueFmt("SELECT name FROM goods_group WHERE id=%d", {s.GroupId}, ""));
  }
  if (!s.Name.isEmpty()) {
    cbName->setChecked(true);
    edName->setText(s.Name);
  }
  // Keeps the index inside the three buttons: a stored 5 selects button 2, and -1 selects button
  // 0.
  rbAmount[std::clamp(s.AmountVar, 0, 2)]->setChecked(true);
  // Zero rests and the quantity columns matter for corrections of rests only.
  cbEmpty->setEnabled(RestOptions);
  rgAmount->setEnabled(RestOptions);
  loading_ = false;
  Modified = false;
  // Called directly, since Changed returned early during the loading.
  ApplyEnabling();
}

void TFormDocSettings::Changed() {
  if (loading_) return;
  Modified = true;
  ApplyEnabling();
}

// Disabling does not clear anything. Ticks under "Все товары" stay and are still saved, and a
// filter that is ticked again shows its former value.
void TFormDocSettings::ApplyEnabling() {
  for (QCheckBox* b : {cbAlco, cbPivo, cbNotAlco}) b->setEnabled(!cbAllGoods->isChecked());
  cbVid->setEnabled(chbVid->isChecked());
  edGroup->setEnabled(cbGroup->isChecked());
  edName->setEnabled(cbName->isChecked());
}

// Cancelling the chooser keeps the former group. Accepting it with an empty id clears both the id
// and the shown name.
void TFormDocSettings::edGroupButtonClick() {
  TFormGroupChoice choice(this);
  choice.btnAdd->hide();
  if (ExecDialog(choice) != QDialog::Accepted) return;
  ChosenGroupId = choice.GroupId;
  edGroup->setText(ChosenGroupId.isEmpty() ? QString() : choice.GroupName);
}

// Collects into a local record and replaces Settings_ only after every check has passed, so a
// refusal leaves the former settings whole. A filter that is not ticked keeps the record's default
// value, and its input is not checked.
bool TFormDocSettings::SaveSettingsRecord() {
  TDocSettings s;
  s.Flags[0] = cbAllGoods->isChecked();
  s.Flags[1] = cbAlco->isChecked();
  s.Flags[2] = cbPivo->isChecked();
  s.Flags[3] = cbNotAlco->isChecked();
  s.Flags[4] = !cbEmpty->isChecked();
  if (chbVid->isChecked()) {
    if (cbVid->currentText().isEmpty()) {
      ShowMsg(QStringLiteral("Не выбран вид алкогольной продукции!"));
      cbVid->setFocus();
      return false;
    }
    // Items read as code, comma, name, so "200, x" is stored as "200", the prefix that FormShow
    // looks for.
    s.Vid = cbVid->currentText().left(3);
  }
  if (cbGroup->isChecked()) {
    if (ChosenGroupId.isEmpty()) {
      ShowMsg(QStringLiteral("Не выбрана группа!"));
      edGroup->setFocus();
      return false;
    }
    s.GroupId = ChosenGroupId.toInt();
  }
  if (cbName->isChecked()) {
    s.Name = edName->text();
    if (s.Name.isEmpty()) {
      ShowMsg(QStringLiteral("Не указано наименование!"));
      edName->setFocus();
      return false;
    }
  }
  // checkedId is -1 when no button is checked; that becomes 0, the first choice.
  s.AmountVar = std::max(0, amountGroup_->checkedId());
  Settings_ = s;
  return true;
}

// Returning without QDialog::done keeps the dialog open, as after a refused check. Closing without
// changes asks nothing.
void TFormDocSettings::done(int r) {
  if (r == QDialog::Accepted) {
    if (!SaveSettingsRecord()) return;
  } else if (Modified) {
    // "Да" saves and closes as "ОК" does; "Отмена" stays.
    bool saved = false;
    // The lambda also records whether the saving succeeded, because a true result may equally mean
    // closing without saving.
    if (!ConfirmSaveChanges([this, &saved] { return saved = SaveSettingsRecord(); },
                            QStringLiteral("Сохранить изменения?")))
      return;
    // Turns the rejection into an acceptance, so that the caller sees the same result as after OK.
    if (saved) r = QDialog::Accepted;
  }
  QDialog::done(r);
}
