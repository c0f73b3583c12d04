/*
 * Edits one user record in a dialog and offers the add, edit and delete actions for a users list.
 * The caller sets UserId before running the dialog; showing it makes FormShow load the record, or
 * defaults for an empty id, into the controls. Rights travel as a bit mask through the check
 * boxes, and ApplyRules corrects them after each click. Closing goes through done, which saves or
 * asks about changes according to Modified. The filling_ flag keeps the profile combo's handler
 * quiet while code refills it.
 */
#include "services/forms/useredit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/forms/rmkrights.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "services/users.h"

namespace {

// Takes direct children only, in the order they were created, so an item's position equals its
// caption's position in ProgramRightCaptions. That position is also its bit number, so inserting a
// caption in the middle shifts the meaning of stored masks.
QList<QCheckBox*> CheckItems(QWidget* group) {
  return group->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
}

// The list's current user, or a message when it has none.
QString ListedUser(TQueryModel* users) {
  const QString id = users->rowCount() > 0 ? users->CurrentId() : QString();
  if (id.isEmpty()) ShowMsg(QStringLiteral("Не выбран пользователь!"));
  return id;
}

}  // namespace

void CreateProgramUser(QWidget* parent) {
  TFormUserEdit edit(parent);
  edit.UserId.clear();
  ExecDialog(edit);
}

void EditListedUser(QWidget* parent, TQueryModel* users) {
  const QString id = ListedUser(users);
  if (id.isEmpty()) return;
  TFormUserEdit edit(parent);
  // Must be set before the dialog is shown, because FormShow reads it then to choose between
  // loading a user and starting an empty one.
  edit.UserId = id;
  ExecDialog(edit);
}

void DeleteListedUser(TQueryModel* users) {
  const QString id = ListedUser(users);
  if (id.isEmpty()) return;
  // An empty result means there is nothing to report; otherwise it is the text to show the user.
  const QString refusal = DeleteProgramUser(id);
  if (!refusal.isEmpty()) ShowMsg(refusal);
}

// Bit i drives box i: mask 5 (binary 101) checks boxes 0 and 2 and clears the others.
// GetCheckGroupBits is the inverse and gives 5 back.
void SetCheckGroupBits(QWidget* group, int mask) {
  const auto items = CheckItems(group);
  for (int i = 0; i < items.size(); ++i) items[i]->setChecked((mask >> i) & 1);
}

int GetCheckGroupBits(QWidget* group) {
  int mask = 0;
  const auto items = CheckItems(group);
  for (int i = 0; i < items.size(); ++i)
    if (items[i]->isChecked()) mask |= 1 << i;
  return mask;
}

TFormUserEdit::TFormUserEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormUserEdit"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 12, 12, 12);

  auto* form = new QFormLayout;
  auto makeEdit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(this);
    // textEdited fires for typing but not for setText, so filling the form from code does not
    // count as a change.
    connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
    return e;
  };
  edName = makeEdit("edName");
  edName->setMaxLength(100);
  edPassword = makeEdit("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  edConfirm = makeEdit("edConfirm");
  edConfirm->setEchoMode(QLineEdit::Password);
  edINN = makeEdit("edINN");
  edINN->setMaxLength(12);
  form->addRow(QStringLiteral("Имя"), edName);
  form->addRow(QStringLiteral("Пароль"), edPassword);
  form->addRow(QStringLiteral("Подтверждение"), edConfirm);
  form->addRow(QStringLiteral("ИНН"), edINN);
  root->addLayout(form);

  cbRights = new QGroupBox(QStringLiteral("Настройки доступа"), this);
  cbRights->setObjectName(QStringLiteral("cbRights"));
  auto* rightsLayout = new QVBoxLayout(cbRights);
  for (const QString& caption : ProgramRightCaptions()) {
    auto* item = new QCheckBox(caption, cbRights);
    item->installEventFilter(this);
    rightsLayout->addWidget(item);
    // clicked, unlike toggled, is not emitted by setChecked, so ApplyRules can change the boxes
    // without calling itself again.
    connect(item, &QCheckBox::clicked, this, [this] {
      Modified = true;
      ApplyRules();
    });
  }
  cbRMK = new QComboBox(this);
  cbRMK->setObjectName(QStringLiteral("cbRMK"));
  rightsLayout->addWidget(cbRMK);
  connect(cbRMK, qOverload<int>(&QComboBox::activated), this, &TFormUserEdit::cbRMKSelect);
  root->addWidget(cbRights);
  root->addStretch(1);

  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));

  resize(420, 400);
}

void TFormUserEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; reloading then would discard what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TFormUserEdit::FormShow() {
  filling_ = true;
  setWindowTitle(UserId.isEmpty() ? QStringLiteral("Добавление пользователя")
                                  : QStringLiteral("Редактирование пользователя"));
  TUserData user;
  // A failed load also falls back to a fresh TUserData, so no half-read values reach the controls.
  if (UserId.isEmpty() || !LoadUserData(UserId, user)) user = TUserData();
  edName->setText(user.Name);
  edINN->setText(user.Inn);
  edPassword->clear();
  edConfirm->clear();
  SetCheckGroupBits(cbRights, user.Rights);
  // Has to precede FillProfiles, which builds the list and its selection from this id.
  RmkRightsId = user.RmkRightsId;
  FillProfiles();
  edName->setFocus();
  ApplyRules();
  filling_ = false;
  // Comes last because ApplyRules above raises Modified; otherwise closing an untouched form would
  // ask about saving.
  Modified = false;
}

void TFormUserEdit::ApplyRules() {
  Modified = true;
  const auto items = cbRights->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
  const TRightsState st = ApplyRightsRules(GetCheckGroupBits(cbRights));
  // Starts at 1, so box 0 is never changed or locked here; it still counts in the mask passed to
  // ApplyRightsRules.
  for (int i = 1; i < items.size(); ++i) {
    items[i]->setChecked((st.checked >> i) & 1);
    items[i]->setEnabled(!((st.locked >> i) & 1));
  }
  cbRMK->setVisible(st.profileVisible);
}

void TFormUserEdit::FillProfiles() {
  // The previous value is restored rather than false, so a call from within FormShow does not end
  // its filling state early.
  const bool was = filling_;
  filling_ = true;
  const TProfileList list = BuildProfileList(RmkRightsId);
  cbRMK->clear();
  cbRMK->addItems(list.Items);
  RmkRightsIds = list.Ids;
  cbRMK->setCurrentIndex(list.Selected);
  filling_ = was;
}

// Puts the combo back on the current profile after a command item was picked but not carried
// through; an id missing from the list gives -1, no selection.
void TFormUserEdit::SelectProfileItem() { cbRMK->setCurrentIndex(RmkRightsIds.indexOf(RmkRightsId)); }

void TFormUserEdit::cbRMKSelect(int index) {
  if (filling_ || index < 0) return;
  Modified = true;
  const QString text = cbRMK->itemText(index);
  // Profiles come first in the combo, one per entry of RmkRightsIds, and the rows after them are
  // commands told apart by caption. With 3 ids, rows 0 to 2 choose a profile and row 3 is the
  // first command.
  if (index < RmkRightsIds.size()) {
    RmkRightsId = RmkRightsIds[index];
    FillProfiles();
  } else if (text == QStringLiteral("Добавить новую настройку")) {
    TFormRMKRights editor(this);
    if (ExecDialog(editor) == QDialog::Accepted) {
      RmkRightsId = editor.ID;
      FillProfiles();
    } else {
      SelectProfileItem();
    }
  } else if (text.contains(QStringLiteral("Редактировать настройку"))) {
    TFormRMKRights editor(this);
    editor.ID = RmkRightsId;
    if (ExecDialog(editor) == QDialog::Accepted)
      FillProfiles();
    else
      SelectProfileItem();
  } else if (text.contains(QStringLiteral("Удалить настройку"))) {
    if (DeleteRmkProfile(UserId, RmkRightsId)) {
      RmkRightsId = QStringLiteral("1");
      FillProfiles();
    } else {
      SelectProfileItem();
    }
  }
}

bool TFormUserEdit::SaveUser() {
  TUserData user;
  user.Id = UserId;
  user.Name = edName->text();
  user.Inn = edINN->text();
  user.Password = edPassword->text();
  user.Confirm = edConfirm->text();
  user.Rights = GetCheckGroupBits(cbRights);
  user.RmkRightsId = RmkRightsId;
  QString focus;
  if (!ValidateUser(user, &focus)) {
    // Validation works on user, so the password texts are copied back from it for the edits to
    // match. focus then names the widget to go to, which relies on the object names given in the
    // constructor.
    edPassword->setText(user.Password);
    edConfirm->setText(user.Confirm);
    if (auto* w = findChild<QWidget*>(focus)) w->setFocus();
    ShowMsg(QStringLiteral("Не удалось записать данные!"));
    return false;
  }
  ::SaveUser(user);
  // The id is taken back after saving, so a form opened for a new user no longer has an empty
  // UserId.
  UserId = user.Id;
  RmkRightsId = user.RmkRightsId;
  Modified = false;
  return true;
}

void TFormUserEdit::done(int r) {
  if (r == QDialog::Accepted) {
    // Returning without QDialog::done keeps the window open with its input when the save is
    // refused.
    if (!SaveUser()) return;
  } else if (Modified) {
    if (!ConfirmSaveChanges([this] { return SaveUser(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  QDialog::done(r);
}

bool TFormUserEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter moves to the next control, and consuming the key keeps it from reaching the dialog's
    // default button. The filter is installed on the edits and the right boxes only.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
