/*
 * Edits the proxy settings in a dialog: a switch, four fields and two buttons. Each showing loads
 * the stored values into the controls, and the switch enables or disables the fields. Both buttons
 * end in done(), which on acceptance collects the values, checks them and saves them before the
 * dialog closes. The checks and the storage are functions outside the class, so the window only
 * moves values to and from them.
 */
#include "shell/forms/proxy_settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/misc.h"

TFormProxySettings::TFormProxySettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormProxySettings"));
  setWindowTitle(QStringLiteral("Настройки прокси"));
  auto* root = new QVBoxLayout(this);
  cbProxy = new QCheckBox(QStringLiteral("Использовать прокси-сервер"), this);
  cbProxy->setObjectName(QStringLiteral("cbProxy"));
  root->addWidget(cbProxy);
  auto* form = new QFormLayout;
  // The object name is more than a label: done() finds the field to focus by it, so it must match
  // the control names that CheckProxySettings reports.
  auto makeEdit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(this);
    return e;
  };
  edAddress = makeEdit("edAddress");
  edPort = makeEdit("edPort");
  edPort->setMaxLength(5);
  edName = makeEdit("edName");
  edPassword = makeEdit("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Адрес"), edAddress);
  form->addRow(QStringLiteral("Порт"), edPort);
  form->addRow(QStringLiteral("Имя"), edName);
  form->addRow(QStringLiteral("Пароль"), edPassword);
  root->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  Button2 = new QPushButton(QStringLiteral("Закрыть"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(Button2);
  root->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbProxy, &QCheckBox::toggled, this, &TFormProxySettings::cbProxyChange);
  resize(340, 200);
}

void TFormProxySettings::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormProxySettings::FormShow() {
  bool lost = false;
  const TProxySettings s = LoadProxySettings(&lost);
  cbProxy->setChecked(s.On);
  edAddress->setText(s.Address);
  edPort->setText(s.Port);
  edName->setText(s.User);
  // Masked, and a password-mode edit gives nothing to copy or drag.
  edPassword->setText(s.Password);
  // Qt shows a placeholder only while the field is empty, so the request to type the password
  // again disappears with the first character.
  edPassword->setPlaceholderText(lost ? QStringLiteral("введите пароль заново") : QString());
  // Called directly because toggled fires only on a change: if the box was already unchecked and
  // stays so, no signal would come to disable the fields.
  cbProxyChange();
}

TProxySettings TFormProxySettings::Values() const {
  TProxySettings s;
  s.On = cbProxy->isChecked();
  s.Address = edAddress->text();
  s.Port = edPort->text();
  s.User = edName->text();
  s.Password = edPassword->text();
  return s;
}

void TFormProxySettings::cbProxyChange() {
  for (QLineEdit* e : {edAddress, edPort, edName, edPassword}) e->setEnabled(cbProxy->isChecked());
}

void TFormProxySettings::done(int r) {
  if (r == QDialog::Accepted) {
    const TProxySettings s = Values();
    const TSettingsProblem problem = CheckProxySettings(s);
    if (!problem.Ok()) {
      ShowMsg(problem.Message);
      if (auto* w = findChild<QWidget*>(problem.Control)) w->setFocus();
      // Returning without QDialog::done keeps the dialog open with the typed values, and nothing
      // is saved. Cancelling skips the checks altogether.
      return;
    }
    SaveProxySettings(s);
  }
  QDialog::done(r);
}

bool TFormProxySettings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter moves on to the next control. Returning true stops the key here; passed on, it would
      // reach the dialog and press its default button.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
