/*
 * Shows the card of one supplier licence and saves it on OK. The caller sets LicId and PostavId
 * before running the form; FormShow fills the edits from them and btnOkClick gathers the edits
 * into a record for SavePostavLic. Only a successful save accepts the dialog, and LicId then holds
 * the saved licence. Cancelling closes at once, without asking about edits.
 */
#include "refbooks/forms/licpostavedit.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "refbooks/forms/kontredit_common.h"
#include "refbooks/postavedit.h"

TFormLicPostavEdit::TFormLicPostavEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormLicPostavEdit"));
  edSer = new QLineEdit(this);
  edSer->setObjectName(QStringLiteral("edSer"));
  // Only this edit is filtered, so Enter moves on from the number but is left to Qt in the other
  // fields, where it can press the default OK button.
  edSer->installEventFilter(this);
  edVidano = new QLineEdit(this);
  edVidano->setObjectName(QStringLiteral("edVidano"));
  deBegin = OptionalDateEdit(this, "deBegin");
  deEnd = OptionalDateEdit(this, "deEnd");
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Серия, номер"), edSer);
  form->addRow(QStringLiteral("Кем выдана"), edVidano);
  form->addRow(QStringLiteral("Дата выдачи"), deBegin);
  form->addRow(QStringLiteral("Дата окончания"), deEnd);
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOk, &QPushButton::clicked, this, &TFormLicPostavEdit::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TFormLicPostavEdit::btnCancelClick);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addLayout(row);
}

void TFormLicPostavEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormLicPostavEdit::FormShow() {
  TPostavLic lic;
  // The title follows the read, not the id alone: an id that can't be read is shown as an
  // addition.
  if (!LicId.isEmpty() && ReadPostavLic(LicId, lic)) {
    setWindowTitle(QStringLiteral("Редактирование лицензии"));
  } else {
    setWindowTitle(QStringLiteral("Добавление лицензии"));
  }
  edSer->setText(lic.Ser);
  edVidano->setText(lic.Vidano);
  SetOptionalDate(deBegin, lic.Begin);
  SetOptionalDate(deEnd, lic.End);
  edSer->setFocus();
}

void TFormLicPostavEdit::btnOkClick() {
  TPostavLic lic;
  lic.Id = LicId;
  // The supplier is handed over for existing licences too, so the caller should set PostavId in
  // both cases.
  lic.PostavId = PostavId;
  lic.Ser = edSer->text();
  lic.Vidano = edVidano->text();
  lic.Begin = OptionalDate(deBegin);
  lic.End = OptionalDate(deEnd);
  QString field;
  if (!SavePostavLic(lic, &field)) {
    // The name handed back in field must match an object name given in the constructor, or there
    // is nothing to focus.
    FocusNamed(this, field);
    return;
  }
  // Copied before accept(), so the id is in place by the time the caller's dialog run returns.
  LicId = lic.Id;
  accept();
}

void TFormLicPostavEdit::btnCancelClick() { reject(); }

bool TFormLicPostavEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edSer && MoveFocusOnEnter(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}
