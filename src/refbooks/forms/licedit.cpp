/*
 * Shows the card of one retail licence, new or existing, and saves it for the organisation in Org.
 * FormShow loads the fields and clears Modified, edits set it again, and done() uses it to decide
 * whether a cancel needs a question. Saving goes through the SaveLic method both from OK and from
 * that question, so a refused save keeps the card open either way. EditLicCard wraps the whole run
 * for callers.
 */
#include "refbooks/forms/licedit.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/kontredit_common.h"
#include "refbooks/orgs.h"

TFormLicEdit::TFormLicEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormLicEdit"));
  setWindowTitle(QStringLiteral("Информация о лицензии на розничную торговлю алкоголем"));
  edSer = new QLineEdit(this);
  edSer->setObjectName(QStringLiteral("edSer"));
  edVidano = new QLineEdit(this);
  edVidano->setObjectName(QStringLiteral("edVidano"));
  deBegin = OptionalDateEdit(this, "deBegin");
  deEnd = OptionalDateEdit(this, "deEnd");
  // textEdited fires only for the user's typing, but dateChanged also fires when code sets a date.
  // That is why FormShow resets Modified after filling the edits.
  for (QLineEdit* e : {edSer, edVidano}) connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
  for (QDateEdit* d : {deBegin, deEnd}) connect(d, &QDateEdit::dateChanged, this, [this] { Modified = true; });
  for (QWidget* w : std::initializer_list<QWidget*>{edSer, edVidano, deBegin, deEnd}) w->installEventFilter(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Серия, номер"), edSer);
  form->addRow(QStringLiteral("Кем выдана"), edVidano);
  form->addRow(QStringLiteral(" Дата выдачи"), deBegin);
  form->addRow(QStringLiteral(" Дата окончания"), deEnd);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  btnOk->setText(QStringLiteral("ОК"));
  resize(520, 200);
}

void TFormLicEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormLicEdit::FormShow() {
  // A new licence uses the card's default values; its invalid dates show as "no date".
  TLicCard card;
  if (!LicId.isEmpty() && ReadLic(LicId, card)) {
    setWindowTitle(QStringLiteral("Редактирование лицензии на розничную торговлю алкоголем"));
  } else {
    setWindowTitle(QStringLiteral("Добавление лицензии на розничную торговлю алкоголем"));
  }
  edSer->setText(card.Ser);
  edVidano->setText(card.Vidano);
  SetOptionalDate(deBegin, card.Begin);
  SetOptionalDate(deEnd, card.End);
  Modified = false;
  edSer->setFocus();
}

bool TFormLicEdit::SaveLic() {
  TLicCard card{LicId, edSer->text(), edVidano->text(), OptionalDate(deBegin), OptionalDate(deEnd)};
  QString field;
  // The leading :: picks the free function; the method of the same name would hide it.
  if (!::SaveLic(Org, card, &field)) {
    FocusNamed(this, field);
    return false;
  }
  edSer->setFocus();
  // Keeping the new id makes a further save update this licence instead of adding another.
  LicId = card.Id;
  Modified = false;
  return true;
}

void TFormLicEdit::done(int r) {
  if (r == QDialog::Accepted) {
    if (!SaveLic()) return;
  } else if (Modified) {
    // The save is passed as a callback, to be run if the user agrees. A false result leaves the
    // card open.
    if (!ConfirmSaveChanges([this] { return SaveLic(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  QDialog::done(r);
}

bool TFormLicEdit::eventFilter(QObject* watched, QEvent* event) {
  if (MoveFocusOnEnter(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}

QString EditLicCard(const TOrg& org, const QString& id) {
  TFormLicEdit card;
  // Both fields must be set before ExecDialog, because FormShow reads the licence while the window
  // is being shown.
  card.Org = org;
  card.LicId = id;
  if (ExecDialog(card) != QDialog::Accepted) return QString();
  return card.LicId;
}
