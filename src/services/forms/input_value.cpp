/*
 * Asks the user for a value and hands it back through a QVariant. AskValueQt picks the window by
 * the request's Kind; a kind it has no branch for goes to the one reused TFormInputValue, whose
 * Ask shows the control named in the request. Text travels through ValueText: FormShow copies it
 * into Edit1 and FormClose reads it back, so typed and scanned texts return the same way.
 */
#include "services/forms/input_value.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "services/forms/date_edit.h"
#include "services/forms/podbor.h"
#include "services/forms/show_messages.h"
#include "services/forms/scanner_hook.h"
#include "services/scanner.h"

TFormInputValue::TFormInputValue(QWidget* parent) : QDialog(parent) {
  setObjectName("FormInputValue");
  setWindowTitle(QStringLiteral("Ввод значения"));
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  DateTimePicker1 = new TDateEdit(this);
  DateTimePicker1->setObjectName("DateTimePicker1");
  DateTimePicker1->setDisplayFormat("dd.MM.yyyy");
  DateTimePicker1->setCalendarPopup(true);
  DateTimePicker1->setDateRange(QDate(2000, 10, 1), QDate(2100, 12, 31));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->hide();
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addWidget(DateTimePicker1);
  layout->addWidget(ComboBox1);
  layout->addLayout(buttons);
  resize(300, sizeHint().height());
}

// The value is a text for Edit1, a date for DateTimePicker1 and an index into Items for ComboBox1,
// both coming in and going out.
bool TFormInputValue::Ask(const TValueRequest& request, QVariant& value) {
  const QString control = request.Params.value("Control", "Edit1").toString();
  Edit1->setVisible(control == u"Edit1");
  DateTimePicker1->setVisible(control == u"DateTimePicker1");
  ComboBox1->setVisible(control == u"ComboBox1");
  UseScanner = request.Params.value("UseScanner").toBool();
  PromptText = request.Prompt;
  if (!request.Caption.isEmpty()) setWindowTitle(request.Caption);
  ValueText.clear();
  if (control == u"Edit1") {
    ValueText = value.toString();
  } else if (control == u"DateTimePicker1") {
    // An empty or invalid date leaves the picker on the date it last had, as the form is reused.
    if (value.toDate().isValid()) DateTimePicker1->setDate(value.toDate());
  } else {
    ComboBox1->clear();
    ComboBox1->addItems(request.Params.value("Items").toStringList());
    // A value that is no number counts as 0 and selects the first item; with no Items the index
    // stays -1, and OK returns -1.
    ComboBox1->setCurrentIndex(value.toInt());
  }
  setFixedWidth(request.Params.value("Width", 300).toInt());
  adjustSize();
  // Needs the final size, so it follows adjustSize.
  CentreOverActiveWindow(this);
  const bool ok = ExecDialog(*this) == QDialog::Accepted;
  // The picker's date goes back also on a cancel: it keeps it for the next showing.
  if (control == u"DateTimePicker1") value = DateTimePicker1->date();
  if (!ok) return false;
  if (control == u"Edit1")
    value = ValueText;
  else if (control == u"DateTimePicker1")
    value = DateTimePicker1->date();
  else
    value = ComboBox1->currentIndex();
  return true;
}

void TFormInputValue::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs at each show event; the test of Scanner keeps a repeated one from making a second scanner.
void TFormInputValue::FormShow() {
  if (UseScanner && !Scanner)
    Scanner = new TScanner(this, [this](const QString& code) { ScanDone(code); });
  Label1->setText(PromptText);
  Edit1->setText(ValueText);
  if (Edit1->isVisible()) Edit1->setFocus();
}

void TFormInputValue::ScanDone(const QString& code) {
  // Must come before accept(), which leads through done() to FormClose, where Edit1 is read into
  // ValueText.
  Edit1->setText(code);
  accept();
}

// accept() and reject() both end here, so a cancel also reads the text back and drops the scanner.
void TFormInputValue::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TFormInputValue::FormClose() {
  ValueText = Edit1->text();
  if (UseScanner && Scanner) {
    // The scan that closes the dialog runs inside the scanner's own timer
    // event, so the scanner goes once that event is over.
    Scanner->SetEnabled(false);
    Scanner->deleteLater();
    // Cleared at once, though the object lives until its deferred deletion, so that the next
    // showing makes a new scanner.
    Scanner = nullptr;
  }
}

TFormInputValue* FormInputValue() {
  static QPointer<TFormInputValue> form;
  if (!form) form = new TFormInputValue();
  return form;
}

void CentreOverActiveWindow(QWidget* dialog) {
  QWidget* owner = DialogOwner();
  // A dialog that is itself the owner would be centred on itself; the screen is used instead.
  if (owner == dialog) owner = nullptr;
  QRect area = owner ? owner->frameGeometry()
                     : (dialog->screen() ? dialog->screen()->availableGeometry() : QRect());
  // An 800x600 owner at (100, 100) has its centre at (499, 399); a 300x200 dialog, centre (149,
  // 99), moves to (350, 300).
  if (area.isValid()) dialog->move(area.center() - dialog->rect().center());
}

bool AskValueQt(const TValueRequest& request, QVariant& value) {
  if (request.Kind == u"ShowMessages") {
    ShowMessagesWindow(request.Prompt, request.Params.value("Lines").toStringList());
    return true;
  }
  if (request.Kind == u"SelectFolder") {
    const QString folder = QFileDialog::getExistingDirectory(DialogOwner(), request.Caption);
    if (folder.isEmpty()) return false;
    value = folder;
    return true;
  }
  if (request.Kind == u"OpenFile" || request.Kind == u"NewFile") {
    QFileDialog dialog(DialogOwner(), request.Caption, QString(),
                       request.Params.value(QStringLiteral("Filter")).toString());
    // AnyFile lets the user name a file that does not exist yet; with AcceptOpen the dialog does
    // not ask about overwriting one that does.
    dialog.setFileMode(request.Kind == u"NewFile" ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    value = dialog.selectedFiles().first();
    return true;
  }
  if (request.Kind == u"InputQuantityPrice") {
    // A working copy, filled up to two texts: a lone "5" becomes "5" and "". A cancel leaves value
    // as it was.
    QStringList texts = value.toStringList();
    while (texts.size() < 2) texts << QString();
    if (!FormPodbor()->Ask(texts[0], texts[1])) return false;
    value = texts;
    return true;
  }
  return FormInputValue()->Ask(request, value);
}
