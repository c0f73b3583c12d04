#include "refbooks/forms/licpostavedit.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "refbooks/forms/kontredit_common.h"
#include "refbooks/postavedit.h"

namespace {

// A date edit that can also be empty: its minimum stands for "no date".
QDateEdit* DateEdit(QWidget* parent, const char* name) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  d->setMinimumDate(QDate(1900, 1, 1));
  d->setSpecialValueText(QStringLiteral(" "));
  return d;
}

QDate DateOf(const QDateEdit* d) { return d->date() == d->minimumDate() ? QDate() : d->date(); }
void SetDate(QDateEdit* d, const QDate& date) { d->setDate(date.isValid() ? date : d->minimumDate()); }

}  // namespace

TFormLicPostavEdit::TFormLicPostavEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormLicPostavEdit"));
  edSer = new QLineEdit(this);
  edSer->setObjectName(QStringLiteral("edSer"));
  edSer->installEventFilter(this);
  edVidano = new QLineEdit(this);
  edVidano->setObjectName(QStringLiteral("edVidano"));
  deBegin = DateEdit(this, "deBegin");
  deEnd = DateEdit(this, "deEnd");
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
  if (!LicId.isEmpty() && ReadPostavLic(LicId, lic)) {
    setWindowTitle(QStringLiteral("Редактирование лицензии"));
  } else {
    setWindowTitle(QStringLiteral("Добавление лицензии"));
  }
  edSer->setText(lic.Ser);
  edVidano->setText(lic.Vidano);
  SetDate(deBegin, lic.Begin);
  SetDate(deEnd, lic.End);
  edSer->setFocus();
}

void TFormLicPostavEdit::btnOkClick() {
  TPostavLic lic;
  lic.Id = LicId;
  lic.PostavId = PostavId;
  lic.Ser = edSer->text();
  lic.Vidano = edVidano->text();
  lic.Begin = DateOf(deBegin);
  lic.End = DateOf(deEnd);
  QString field;
  if (!SavePostavLic(lic, &field)) {
    FocusNamed(this, field);
    return;
  }
  LicId = lic.Id;
  accept();
}

void TFormLicPostavEdit::btnCancelClick() { reject(); }

bool TFormLicPostavEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edSer && MoveFocusOnEnter(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}
