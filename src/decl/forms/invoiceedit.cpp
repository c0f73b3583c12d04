/*
 * Edits the number, date, supplier and return flag of one supplier invoice. The caller fills
 * Postav, Invoice, Period and ShowVozvrat before showing the dialog, and a non-empty Invoice.Ttn
 * selects editing instead of adding. FormShow moves the values into the fields and empties
 * Invoice.Ttn, and btnOk1Click writes it back only after its checks pass. A caller can therefore
 * tell a cancelled dialog by the empty number.
 */
#include "decl/forms/invoiceedit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "refbooks/forms/docedit.h"
#include "services/forms/date_edit.h"

TFormInvoiceEdit::TFormInvoiceEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormInvoiceEdit"));
  auto* form = new QFormLayout(this);
  edNum = new QLineEdit(this);
  edNum->setObjectName(QStringLiteral("edNum"));
  form->addRow(QStringLiteral("Номер"), edNum);
  DateEdit1 = new TDateEdit(this);
  DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
  DateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  DateEdit1->setCalendarPopup(true);
  form->addRow(QStringLiteral("от"), DateEdit1);
  auto* postav = new QHBoxLayout;
  edPostav = new QLineEdit(this);
  edPostav->setObjectName(QStringLiteral("edPostav"));
  edPostav->setReadOnly(true);
  edPostav->setMinimumWidth(460);
  btnPostav = new QToolButton(this);
  btnPostav->setText(QStringLiteral("..."));
  postav->addWidget(edPostav);
  postav->addWidget(btnPostav);
  form->addRow(QStringLiteral("Поставщик"), postav);
  cbVozvrat = new QCheckBox(QStringLiteral("Возврат поставщику"), this);
  cbVozvrat->setObjectName(QStringLiteral("cbVozvrat"));
  form->addRow(QString(), cbVozvrat);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk1 = MakeNamedButton(this, "btnOk1", QStringLiteral("ОК"));
  btnCancel = MakeNamedButton(this, "btnCancel", QStringLiteral("Отмена"));
  buttons->addWidget(btnOk1);
  buttons->addWidget(btnCancel);
  form->addRow(buttons);
  connect(btnPostav, &QToolButton::clicked, this, &TFormInvoiceEdit::edPostavButtonClick);
  connect(btnOk1, &QPushButton::clicked, this, &TFormInvoiceEdit::btnOk1Click);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // These fields share eventFilter: Enter steps to the next one, and typing in the supplier field
  // opens the chooser.
  for (QWidget* w : {static_cast<QWidget*>(edNum), static_cast<QWidget*>(DateEdit1), static_cast<QWidget*>(edPostav),
                     static_cast<QWidget*>(cbVozvrat)})
    w->installEventFilter(this);
}

void TFormInvoiceEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs at each showing, so the fields always start from what the caller has set. The return box is
// visible only for forms with returns.
void TFormInvoiceEdit::FormShow() {
  cbVozvrat->setVisible(ShowVozvrat);
  if (!Invoice.Ttn.isEmpty()) {
    edNum->setText(Invoice.Ttn);
    DateEdit1->setDate(UnixToDate(Invoice.DateZak));
    cbVozvrat->setChecked(Invoice.Vozvrat);
    edPostav->setText(KontrToText(Postav));
    edPostav->setCursorPosition(0);
    setWindowTitle(QStringLiteral("Редактирование накладной поставщика"));
    // Emptied once the number is in the field; from here on only btnOk1Click can fill it, which
    // makes it the sign of acceptance.
    Invoice.Ttn.clear();
    edPostav->setFocus();
    return;
  }
  edNum->clear();
  // A new invoice starts on the first date of the report's period.
  DateEdit1->setDate(PeriodStartDate(Period));
  cbVozvrat->setChecked(false);
  edPostav->clear();
  setWindowTitle(QStringLiteral("Добавление накладной поставщика"));
  edPostav->setFocus();
  // Adding begins with the supplier, so its chooser opens at once.
  edPostavButtonClick();
}

void TFormInvoiceEdit::edPostavButtonClick() {
  // The chooser works on a copy, so giving up the choice leaves Postav as it was.
  TKontr k = Postav;
  if (!ChoosePostav(k)) return;
  Postav = k;
  edPostav->setText(KontrToText(Postav));
  edPostav->setCursorPosition(0);
  edNum->setFocus();
}

bool TFormInvoiceEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == edPostav && IsTextKey(key->key())) {
      edPostavButtonClick();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();
      // Consumed here, so Enter does not also press a default button of the dialog.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormInvoiceEdit::btnOk1Click() {
  if (edNum->text().trimmed().isEmpty()) {
    ShowMsg(QStringLiteral("Не указан номер!"));
    edNum->setFocus();
    return;
  }
  QDate date = DateEdit1->date();
  // A year typed with two digits is moved into this century before the period check: 0024 becomes
  // 2024.
  if (date.year() < 100) date = QDate(2000 + date.year(), date.month(), date.day());
  if (!IsDateInPeriod(Period, date)) {
    ShowMsg(QStringLiteral("Дата накладной не попадает в период отчета!"));
    DateEdit1->setFocus();
    return;
  }
  Invoice.Ttn = edNum->text().trimmed();
  Invoice.DateZak = DateToUnix(date);
  // Where returns do not apply the flag is saved as false, whatever the hidden box holds.
  Invoice.Vozvrat = ShowVozvrat && cbVozvrat->isChecked();
  accept();
}
