/*
 * Shows the EGAIS receipt settings and writes them back. Each showing refills the fields from
 * TSettings, so edits that were not confirmed are forgotten. OK goes through done, which stores
 * the values only after CheckAndStore has accepted them and otherwise keeps the dialog open. The
 * test print works from the fields as they stand and stores nothing, so a printer or a code size
 * can be tried before it is confirmed.
 */
#include "egais/cheques/forms/cheque_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "egais/cheques/forms/egais_slip.h"
#include "fiscal/fr_int.h"
#include "utm/utm_int.h"

namespace {

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// A maxLength of 0 sets no limit of its own, as the address and size fields ask; QLineEdit's
// default then applies.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

// Blanks and control characters off both ends, as every stored text.
QString Trimmed(const QString& text) {
  // "  12 " gives b = 2 and e = 4, hence "12"; text of blanks alone lets b meet e and gives an
  // empty string. Comparing b with e first also keeps the index inside the text.
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] <= QLatin1Char(' ')) ++b;
  while (e > b && text[e - 1] <= QLatin1Char(' ')) --e;
  return text.mid(b, e - b);
}

// The whole text has to be a number that fits an int: "25" passes, while "25 mm" and empty text do
// not.
bool IsIntegerText(const QString& text) {
  bool ok = false;
  text.toInt(&ok);
  return ok;
}

// A receipt as the transport module gives it, for the test print; its sign
// is 256 hexadecimal digits.
QString SampleReceipt() {
  // The address is escaped because an & or < in it would break the XML. The sign is 16 digits
  // repeated 16 times: 16 x 16 = 256.
  return QStringLiteral("<A><url>") + kSampleEgaisChequeUrl.toHtmlEscaped() + QStringLiteral("</url><sign>") +
         QStringLiteral("3F8A91C2D4E5B6A7").repeated(16) + QStringLiteral("</sign><ver>1</ver></A>");
}

}  // namespace

TFormChequeSettings::TFormChequeSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormChequeSettings"));
  setWindowTitle(QStringLiteral("Настройка квитанции ЕГАИС"));
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  root->addLayout(form);

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  cbPrinterA4 = MakeCheck(this, "cbPrinterA4", QStringLiteral(" A4"));
  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(ComboBox1, 1);
  printerRow->addWidget(cbPrinterA4);
  form->addRow(QStringLiteral("Принтер"), printerRow);

  Edit2 = MakeEdit(this, "Edit2", 128);
  form->addRow(QStringLiteral("Название торговой точки"), Edit2);
  Edit3 = MakeEdit(this, "Edit3", 0);
  form->addRow(QStringLiteral("Адрес"), Edit3);
  Edit4 = MakeEdit(this, "Edit4", 128);
  form->addRow(QStringLiteral("№ кассы"), Edit4);
  Edit5 = MakeEdit(this, "Edit5", 0);
  Edit5->setMaximumWidth(80);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(Edit5);
  sizeRow->addWidget(new QLabel(QStringLiteral("мм"), this));
  sizeRow->addStretch(1);
  form->addRow(QStringLiteral("Размер штрихкода"), sizeRow);

  cbDontPrint = MakeCheck(this, "cbDontPrint", QStringLiteral("Не печатать квитанции"));
  cbAskChequeNum = MakeCheck(this, "cbAskChequeNum", QStringLiteral("Не устанавливать номер чека автоматически"));
  cbScannerError = MakeCheck(this, "cbScannerError", QStringLiteral("Вводить штрихкод в отдельном окне"));
  for (QCheckBox* box : {cbDontPrint, cbAskChequeNum, cbScannerError}) root->addWidget(box);
  connect(cbDontPrint, &QCheckBox::toggled, this, &TFormChequeSettings::cbDontPrintChange);

  auto* buttons = new QHBoxLayout;
  btnTest = MakeNamedButton(this, "btnTest", QStringLiteral("Тест"));
  // The caption has a Cyrillic О and a Latin K.
  Button3 = MakeNamedButton(this, "Button3", QStringLiteral("ОK"));
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Закрыть"));
  buttons->addWidget(btnTest);
  buttons->addStretch(1);
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);
  root->addLayout(buttons);
  connect(btnTest, &QPushButton::clicked, this, &TFormChequeSettings::btnTestClick);
  connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  Button3->setDefault(true);

  setSizeGripEnabled(false);
  resize(520, 300);
  // Fixed at the layout's own size but no narrower than 520: a hint of 430 x 310 becomes 520 x
  // 310.
  setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

void TFormChequeSettings::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormChequeSettings::FormShow() {
  ComboBox1->clear();
  ComboBox1->addItems(QPrinterInfo::availablePrinterNames());
  const QString printer = TSettings::GetValue(kSettingChequePrinter);
  // Filling an empty combo box selects its first entry. Clearing that leaves nothing selected when
  // the stored printer is not in the list, so the user has to choose one instead of printing to
  // whichever comes first.
  ComboBox1->setCurrentIndex(-1);
  for (int i = 0; i < ComboBox1->count(); ++i)
    if (ComboBox1->itemText(i).compare(printer, Qt::CaseInsensitive) == 0) ComboBox1->setCurrentIndex(i);
  Edit2->setText(TSettings::GetValue(kSettingChequeShopName));
  Edit3->setText(TSettings::GetValue(kSettingChequeShopAddress));
  Edit4->setText(TSettings::GetValue(kSettingChequeKkmNum));
  const QString width = TSettings::GetValue(kSettingChequeBarcodeWidth);
  Edit5->setText(width.isEmpty() ? QStringLiteral("25") : width);
  cbPrinterA4->setChecked(TSettings::GetBool(kSettingChequeA4, false));
  cbDontPrint->setChecked(TSettings::GetBool(kSettingChequeDontPrint, false));
  cbAskChequeNum->setChecked(TSettings::GetBool(kSettingChequeAskNum, false));
  cbScannerError->setChecked(TSettings::GetBool(kSettingChequeScannerError, false));
  // toggled fires only on a change, so a box that keeps its state would not update the fields that
  // depend on it; hence the direct call.
  cbDontPrintChange();
}

void TFormChequeSettings::cbDontPrintChange() {
  const bool print = !cbDontPrint->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(cbPrinterA4),
                     static_cast<QWidget*>(btnTest)})
    w->setEnabled(print);
}

// All checks run before the first value is stored, so a refusal leaves the settings as they were.
// The printer and the code size matter only when receipts are printed; the shop name, address and
// till number are required either way.
bool TFormChequeSettings::CheckAndStore() {
  const bool print = !cbDontPrint->isChecked();
  const auto refuse = [](QWidget* field, const QString& text) {
    ShowErrorMsg(text);
    field->setFocus();
    return false;
  };
  if (print && ComboBox1->currentIndex() < 0) return refuse(ComboBox1, QStringLiteral("Не выбран принтер!"));
  if (print && !IsIntegerText(Edit5->text())) return refuse(Edit5, QStringLiteral("Неверно указан размер штрихкода!"));
  if (Edit2->text().isEmpty()) return refuse(Edit2, QStringLiteral("Не указано наименование торговой точки!"));
  if (Edit3->text().isEmpty()) return refuse(Edit3, QStringLiteral("Не указан адрес торговой точки!"));
  if (Edit4->text().isEmpty()) return refuse(Edit4, QStringLiteral("Не указан номер кассы!"));
  // With printing off no printer needs to be selected; the current text is then empty and is
  // stored so.
  TSettings::SetValue(kSettingChequePrinter, Trimmed(ComboBox1->currentText()));
  TSettings::SetValue(kSettingChequeBarcodeWidth, Trimmed(Edit5->text()));
  TSettings::SetValue(kSettingChequeShopName, Trimmed(Edit2->text()));
  TSettings::SetValue(kSettingChequeShopAddress, Trimmed(Edit3->text()));
  TSettings::SetValue(kSettingChequeKkmNum, Trimmed(Edit4->text()));
  const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  TSettings::SetValue(kSettingChequeAskNum, flag(cbAskChequeNum->isChecked()));
  TSettings::SetValue(kSettingChequeA4, flag(cbPrinterA4->isChecked()));
  TSettings::SetValue(kSettingChequeScannerError, flag(cbScannerError->isChecked()));
  TSettings::SetValue(kSettingChequeDontPrint, flag(cbDontPrint->isChecked()));
  return true;
}

// accept and reject both end here. Only an accepted result is checked and stored, and returning
// without the base call keeps the dialog open for correction.
void TFormChequeSettings::done(int result) {
  if (result == QDialog::Accepted && !CheckAndStore()) return;
  QDialog::done(result);
}

// The shop name, address and till number may still be empty here, as only the printer and the code
// size are checked.
void TFormChequeSettings::btnTestClick() {
  if (ComboBox1->currentIndex() < 0) {
    ShowErrorMsg(QStringLiteral("Не выбран принтер!"));
    return;
  }
  bool ok = false;
  const int size = Edit5->text().toInt(&ok);
  if (!ok) {
    ShowErrorMsg(QStringLiteral("Неверно указан размер штрихкода!"));
    Edit5->setFocus();
    return;
  }
  std::unique_ptr<TNode> receipt =
      TNode::CreateFromString("TN_Receipt", QString(), SampleReceipt(), false);
  (void)DrawEgaisSlip(*receipt, cbPrinterA4->isChecked(), ComboBox1->currentText(), Edit2->text(), Edit3->text(),
                      Edit4->text(), QStringLiteral("7701234567"), QStringLiteral("770101001"),
                      QStringLiteral("3027"), QStringLiteral("693"), size);
}
