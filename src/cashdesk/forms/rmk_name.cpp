/*
 * Shows a product name in a modal dialog and returns the text the cashier accepted, or an empty
 * one. ConfirmProductName puts the key table and the name into the one shared form and runs it;
 * showing it calls FormShow, which brings the form back to its viewing state. Keys arrive through
 * keyPressEvent, or through eventFilter while the memo has the focus, and both hand them to
 * FormKeyDown, which runs the same slots as the buttons. An enabled memo is what tells correcting
 * from viewing. done ends the dialog, and FormClose there writes the outcome into Name.
 */
#include "cashdesk/forms/rmk_name.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashdesk/keysettings.h"
#include "core/forms/ui_qt.h"
#include "core/keys.h"
#include "services/scanner.h"

namespace {

// Entries of the key table that drive the dialog.
constexpr int kKeyConfirm = 8;   // ОПЛАТА ЧЕКА НАЛИЧНЫМИ
constexpr int kKeyCorrect = 9;   // ОПЛАТА ЧЕКА КАРТОЙ
constexpr int kKeyReject = 11;   // СБРОС

}  // namespace

TFormRMKname::TFormRMKname(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormRMKname"));
  setWindowTitle(QStringLiteral("Наименование товара из интернет-сервиса"));
  resize(760, 360);
  QFont f = font();
  f.setPixelSize(24);
  setFont(f);

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Without the filter the editor would get the keys first during a correction, and the confirm
  // and reject keys would not reach FormKeyDown.
  Memo->installEventFilter(this);
  // While viewing the memo is disabled, yet the name must read as clearly.
  QPalette pal = Memo->palette();
  pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::Text));
  Memo->setPalette(pal);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto make = [&](const char* name) {
    auto* b = new QPushButton(Panel1);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(200, 80);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The keys drive the dialog; the focus stays with it or the memo.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
  };
  SpeedButton1 = make("SpeedButton1");
  SpeedButton2 = make("SpeedButton2");
  SpeedButton3 = make("SpeedButton3");
  SpeedButton1->setText(QStringLiteral("ПРАВИЛЬНО"));
  SpeedButton2->setText(QStringLiteral("ИСПРАВИТЬ"));
  SpeedButton3->setText(QStringLiteral("НЕПРАВИЛЬНО"));
  connect(SpeedButton1, &QAbstractButton::clicked, this, &TFormRMKname::SpeedButton1Click);
  connect(SpeedButton2, &QAbstractButton::clicked, this, &TFormRMKname::SpeedButton2Click);
  connect(SpeedButton3, &QAbstractButton::clicked, this, &TFormRMKname::SpeedButton3Click);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(SpeedButton1);
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(SpeedButton3);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(Memo, 1);
  layout->addWidget(Panel1);
}

// Example: key text F5 with the label ПРАВИЛЬНО is stored as F5~~ПРАВИЛЬНО and shown with F5 on
// the first line. Without a key table the first line stays empty.
void TFormRMKname::SetCaption(QAbstractButton* button, int entry, const QString& label) {
  QString keyText;
  if (KeySetting) {
    const TKS item = KeySetting->GetButton(entry);
    keyText = KeyToText(item.key, item.shift);
  }
  const QString caption = keyText + QStringLiteral("~~") + label;
  button->setProperty("Caption", caption);
  button->setText(QString(caption).replace(QStringLiteral("~~"), QStringLiteral("\n")));
}

void TFormRMKname::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for instance when a minimised window is
  // restored; resetting then would throw away a correction in progress.
  if (!event->spontaneous()) FormShow();
}

void TFormRMKname::FormShow() {
  Memo->setPlainText(Name);
  Memo->setEnabled(false);
  SpeedButton2->setEnabled(true);
  SetCaption(SpeedButton1, kKeyConfirm, QStringLiteral("ПРАВИЛЬНО"));
  SetCaption(SpeedButton2, kKeyCorrect, QStringLiteral("ИСПРАВИТЬ"));
  SetCaption(SpeedButton3, kKeyReject, QStringLiteral("НЕПРАВИЛЬНО"));
  setFocus();
}

void TFormRMKname::SpeedButton1Click() { done(QDialog::Accepted); }

void TFormRMKname::SpeedButton3Click() { done(QDialog::Rejected); }

void TFormRMKname::SpeedButton2Click() {
  if (Memo->isEnabled()) {
    done(QDialog::Accepted);
    return;
  }
  Memo->setEnabled(true);
  Memo->setFocus();
  // Corrections mostly add to the end of the name.
  Memo->moveCursor(QTextCursor::End);
  SetCaption(SpeedButton1, kKeyConfirm, QStringLiteral("СОХРАНИТЬ"));
  SetCaption(SpeedButton3, kKeyReject, QStringLiteral("ОТМЕНИТЬ"));
  SpeedButton2->setEnabled(false);
}

bool TFormRMKname::FormKeyDown(int key, int shift) {
  // Enter accepts at once only while viewing. During a correction it is looked up like other keys
  // and, if the table does not claim it, goes on to the memo as a line break.
  if (!Memo->isEnabled() && key == VK_RETURN) {
    SpeedButton1Click();
    return true;
  }
  const int entry = KeySetting ? KeySetting->FindKey(key, shift) : -1;
  if (entry == kKeyConfirm) {
    SpeedButton1Click();
  } else if (entry == kKeyCorrect) {
    // During a correction the key is consumed without effect, so it does not reach the memo.
    if (SpeedButton2->isEnabled()) SpeedButton2Click();
  } else if (entry == kKeyReject) {
    SpeedButton3Click();
  } else {
    return false;
  }
  return true;
}

void TFormRMKname::FormClose() {
  // The pair is replaced before the single character so that one break gives one space: the lines
  // Milk and 1 l become Milk 1 l. A rejected dialog empties Name.
  Name = result() == QDialog::Accepted
             ? Memo->toPlainText().replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ')
             : QString();
}

void TFormRMKname::done(int result) {
  // FormClose reads result(), which QDialog::done would set too late, so it is stored beforehand.
  setResult(result);
  FormClose();
  QDialog::done(result);
}

bool TFormRMKname::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Memo && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (FormKeyDown(VirtualKeyOf(*key), KeyShiftOf(key->modifiers()))) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFormRMKname::keyPressEvent(QKeyEvent* event) {
  // Keys of the table only: Esc and Enter do nothing of their own here.
  if (!FormKeyDown(VirtualKeyOf(*event), KeyShiftOf(event->modifiers()))) event->ignore();
}

TFormRMKname* FormRMKname() {
  static TFormRMKname* form = new TFormRMKname();
  return form;
}

bool ConfirmProductName(const QString& code, const QString& name, const TKeySetting& keys, QString& result) {
  Q_UNUSED(code);
  TFormRMKname* form = FormRMKname();
  form->KeySetting = &keys;
  form->Name = name;
  (void)ExecDialog(*form);
  result = form->Name;
  // A name accepted after all its text was deleted also counts as refused.
  return !result.isEmpty();
}
