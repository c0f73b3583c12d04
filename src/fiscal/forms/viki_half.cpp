/*
 * Builds the link controls of one Viki Print register and moves values between them and a TViki
 * object. LoadFrom fills the controls and keeps the register in fr_, which both buttons then act
 * on, so that register must outlive its use here. StoreTo writes to the register passed to it, not
 * to fr_. The whole widget stays disabled while fr_ is null, and a periodic check that is switched
 * off is held in the register as an interval of -1.
 */
#include "fiscal/forms/viki_half.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "fiscal/viki.h"

TVikiDeviceHalf::TVikiDeviceHalf(QWidget* parent) : TFRDeviceHalf(parent) {
  setObjectName(QStringLiteral("VikiDeviceHalf"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* link = new QGroupBox(QStringLiteral("Связь с кассой"), this);
  auto* grid = new QGridLayout(link);

  edVikiPort = new QComboBox(link);
  edVikiPort->setObjectName(QStringLiteral("edVikiPort"));
  edVikiPort->setEditable(true);
  edVikiPort->setInsertPolicy(QComboBox::NoInsert);
  edVikiPort->setMinimumContentsLength(14);
  cbVikiRate = new QComboBox(link);
  cbVikiRate->setObjectName(QStringLiteral("cbVikiRate"));
  cbVikiRate->addItems({"2400", "4800", "9600", "19200", "38400", "57600", "115200"});
  edVikiPassword = new QLineEdit(link);
  edVikiPassword->setObjectName(QStringLiteral("edVikiPassword"));
  edVikiPassword->setMaxLength(4);
  edVikiPassword->setEchoMode(QLineEdit::Password);
  cbVikiCheckConnection = new QCheckBox(QStringLiteral("Периодически проверять"), link);
  cbVikiCheckConnection->setObjectName(QStringLiteral("cbVikiCheckConnection"));
  udVikiCheckInterval = new QSpinBox(link);
  udVikiCheckInterval->setObjectName(QStringLiteral("udVikiCheckInterval"));
  // The edit inside the spin box is created by Qt, so it has to be looked up as a child before it
  // can be given an object name of its own.
  udVikiCheckInterval->findChild<QLineEdit*>()->setObjectName(QStringLiteral("edVikiCheckInterval"));
  // The range also limits values set from code: setValue raises anything below 10 to 10.
  udVikiCheckInterval->setRange(10, 86400);
  cbVikiUse_FN = new QCheckBox(QStringLiteral("Использовать функции ФН 1.05"), link);
  cbVikiUse_FN->setObjectName(QStringLiteral("cbVikiUse_FN"));
  btnVikiConnect = MakeNamedButton(link, "btnVikiConnect", QStringLiteral("Проверить"));
  btnVikiConnect1 = MakeNamedButton(link, "btnVikiConnect1", QStringLiteral("Услуги"));

  grid->addWidget(new QLabel(QStringLiteral("Порт"), link), 0, 0);
  grid->addWidget(edVikiPort, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Скорость"), link), 0, 2);
  grid->addWidget(cbVikiRate, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Пароль"), link), 1, 0);
  grid->addWidget(edVikiPassword, 1, 1);
  auto* check = new QHBoxLayout;
  check->addWidget(cbVikiCheckConnection);
  check->addWidget(new QLabel(QStringLiteral("каждые"), link));
  check->addWidget(udVikiCheckInterval);
  check->addWidget(new QLabel(QStringLiteral("секунд"), link));
  check->addStretch(1);
  grid->addLayout(check, 2, 0, 1, 4);
  grid->addWidget(cbVikiUse_FN, 3, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnVikiConnect);
  buttons->addWidget(btnVikiConnect1);
  buttons->addStretch(1);
  grid->addLayout(buttons, 4, 0, 1, 4);
  grid->setColumnStretch(4, 1);
  root->addWidget(link);
  // Inside a dialog a push button is auto-default, so Enter in one of the fields could otherwise
  // press one of these two.
  for (QPushButton* b : {btnVikiConnect, btnVikiConnect1}) b->setAutoDefault(false);

  connect(btnVikiConnect, &QPushButton::clicked, this, &TVikiDeviceHalf::btnVikiConnectClick);
  connect(btnVikiConnect1, &QPushButton::clicked, this, &TVikiDeviceHalf::btnVikiConnect1Click);
  connect(cbVikiCheckConnection, &QCheckBox::toggled, this, &TVikiDeviceHalf::cbVikiCheckConnectionChange);
  // The box starts unchecked and toggled fires on a change only, so this direct call is what
  // disables the interval at the start.
  cbVikiCheckConnectionChange();
  setEnabled(false);  // until a register is shown
}

// The cast decides everything: a register of another class leaves fr_ null and the controls
// disabled with their old contents, and the button handlers then do nothing.
void TVikiDeviceHalf::LoadFrom(TFR& fr) {
  fr_ = dynamic_cast<TViki*>(&fr);
  setEnabled(fr_ != nullptr);
  if (!fr_) return;
  edVikiPort->clear();
  edVikiPort->addItems(TViki::AvailablePorts());
  // Adding items to an empty combo box selects the first one, so the register's port is set
  // afterwards. The box is editable, so a port absent from the list still appears as text.
  edVikiPort->setCurrentText(fr_->PortName);
  const QString rate = QString::number(fr_->Rate);
  // A rate outside the fixed list, say 14400, is appended so that findText below finds it.
  // Otherwise the index would be -1 and StoreLink would read an empty text as 0.
  if (cbVikiRate->findText(rate) < 0) cbVikiRate->addItem(rate);
  cbVikiRate->setCurrentIndex(cbVikiRate->findText(rate));
  edVikiPassword->setText(fr_->Password);
  cbVikiCheckConnection->setChecked(fr_->KeepAliveInterval >= 0);
  cbVikiCheckConnectionChange();
  // With checks off the spin box keeps its earlier value, as -1 is no interval to show. A stored 5
  // appears as 10, and the next StoreTo writes that 10 back.
  if (fr_->KeepAliveInterval >= 0) udVikiCheckInterval->setValue(fr_->KeepAliveInterval);
  cbVikiUse_FN->setChecked(fr_->USE_FN);
}

// Shared by StoreTo and the link test. The port is trimmed because it may be typed by hand, while
// the rate comes from a fixed choice and converts directly.
void TVikiDeviceHalf::StoreLink(TViki& fr) {
  fr.PortName = edVikiPort->currentText().trimmed();
  fr.Rate = cbVikiRate->currentText().toInt();
}

void TVikiDeviceHalf::StoreTo(TFR& fr) {
  auto* viki = dynamic_cast<TViki*>(&fr);
  if (!viki) return;
  StoreLink(*viki);
  viki->Password = edVikiPassword->text();
  viki->USE_FN = cbVikiUse_FN->isChecked();
  viki->KeepAliveInterval = cbVikiCheckConnection->isChecked() ? udVikiCheckInterval->value() : -1;
}

void TVikiDeviceHalf::btnVikiConnectClick() {
  if (!fr_) return;
  // Only the port and rate go into the register before the test; the password, the interval and
  // the storage option wait for StoreTo.
  StoreLink(*fr_);
  ShowMsg(fr_->Connect() ? QStringLiteral("Соединение установлено!") : QStringLiteral("Не удалось связаться с кассой!"));
  // RefreshDevice is optional, and it is called after a failed attempt as well as a successful
  // one.
  if (RefreshDevice) RefreshDevice();
}

void TVikiDeviceHalf::btnVikiConnect1Click() {
  if (fr_) (void)fr_->ServiceCommand();
}

void TVikiDeviceHalf::cbVikiCheckConnectionChange() {
  udVikiCheckInterval->setEnabled(cbVikiCheckConnection->isChecked());
}
