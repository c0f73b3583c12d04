/*
 * Lets the user choose how a Shtrih-M register is reached, see its state and clock, and try it
 * out. LoadFrom or Link brings in the register, Bind keeps it in fr_, and the button handlers then
 * work on that same object. ShowDeviceState copies the register into the controls and StoreTo
 * copies the controls back, after which the caller saves the settings. The two link check boxes
 * are different: they write their flag into the register the moment they change.
 */
#include "fiscal/forms/shtrih_half.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/shtrih.h"
#include "services/forms/date_edit.h"
#include "services/mouse_cursor.h"

namespace {

QCheckBox* MakeBox(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

// Builds three groups (link, device state, printing) and connects the handlers last, once all the
// controls they touch exist. The half starts disabled and Bind enables it.
TShtrihDeviceHalf::TShtrihDeviceHalf(QWidget* parent) : TFRDeviceHalf(parent) {
  setObjectName(QStringLiteral("ShtrihDeviceHalf"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  auto* link = new QGroupBox(QStringLiteral("Связь с кассой"), this);
  auto* grid = new QGridLayout(link);
  udShtrihPort = MakeFRUpDown(link, "udShtrihPort", "edShtrihPort", 1, 256, 1);
  cbShtrihRate = new QComboBox(link);
  cbShtrihRate->setObjectName(QStringLiteral("cbShtrihRate"));
  cbShtrihRate->addItems({"2400", "4800", "9600", "19200", "38400", "57600", "115200"});
  cbShtrihLocal = MakeBox(link, "cbShtrihLocal", QStringLiteral("Локально"));
  cbUseLD = MakeBox(link, "cbUseLD", QStringLiteral("Использовать ЛУ №"));
  udShtrihLD = MakeFRUpDown(link, "udShtrihLD", "edShtrihLD", -1, 255, 1);
  edShtrihPassword = new QLineEdit(link);
  edShtrihPassword->setObjectName(QStringLiteral("edShtrihPassword"));
  edShtrihPassword->setEchoMode(QLineEdit::Password);
  // Nine digits at most keep the number inside an int: 999999999 fits, while ten digits could
  // overflow. The pattern also lets the field be empty, which PasswordOK refuses later.
  edShtrihPassword->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), this));
  udShtrihTimeOut = MakeFRUpDown(link, "udShtrihTimeOut", "edShtrihTimeOut", 100, 30000, 50);
  udShtrihMaxLen = MakeFRUpDown(link, "udShtrihMaxLen", "edShtrihMaxLen", 40, 200, 5);
  btnShtrihFind = MakeNamedButton(link, "btnShtrihFind", QStringLiteral("Определить"));
  btnShtrihConnect = MakeNamedButton(link, "btnShtrihConnect", QStringLiteral("Проверить"));
  Button1 = MakeNamedButton(link, "Button1", QStringLiteral("Свойства"));
  grid->addWidget(new QLabel(QStringLiteral("Порт"), link), 0, 0);
  grid->addWidget(udShtrihPort, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Скорость"), link), 0, 2);
  grid->addWidget(cbShtrihRate, 0, 3);
  grid->addWidget(cbShtrihLocal, 0, 4);
  grid->addWidget(cbUseLD, 1, 0, 1, 2);
  grid->addWidget(udShtrihLD, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Пароль"), link), 2, 0);
  grid->addWidget(edShtrihPassword, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Таймаут, мс"), link), 2, 2);
  grid->addWidget(udShtrihTimeOut, 2, 3);
  grid->addWidget(new QLabel(QStringLiteral("Макс. длина"), link), 3, 2);
  grid->addWidget(udShtrihMaxLen, 3, 3);
  auto* linkButtons = new QHBoxLayout;
  for (QPushButton* b : {btnShtrihFind, btnShtrihConnect, Button1}) linkButtons->addWidget(b);
  linkButtons->addStretch(1);
  grid->addLayout(linkButtons, 4, 0, 1, 5);
  root->addWidget(link);

  auto* state = new QGroupBox(QStringLiteral("Касса"), this);
  auto* stateGrid = new QGridLayout(state);
  edShtrihSerNomer = MakeFRShown(state, "edShtrihSerNomer");
  edShtrihState = MakeFRShown(state, "edShtrihState");
  edShtrihVersion = MakeFRShown(state, "edShtrihVersion");
  edShtrihError = MakeFRShown(state, "edShtrihError");
  const std::pair<const char*, QLineEdit*> shown[] = {{"Серийный номер", edShtrihSerNomer},
                                                      {"Состояние", edShtrihState},
                                                      {"Версия драйвера", edShtrihVersion},
                                                      {"Статус операции", edShtrihError}};
  int row = 0;
  // The four captions take rows 0 to 3, so row is 4 after the loop: the date and time controls
  // share row 4, and the row++ on the last of them puts the shift button on row 5.
  for (const auto& [caption, edit] : shown) {
    stateGrid->addWidget(new QLabel(QString::fromUtf8(caption), state), row, 0);
    stateGrid->addWidget(edit, row++, 1, 1, 5);
  }
  edDateShtrih = new TDateEdit(state);
  edDateShtrih->setObjectName(QStringLiteral("edDateShtrih"));
  edDateShtrih->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  edDateShtrih->setCalendarPopup(true);
  meTimeShtrih = new QLineEdit(state);
  meTimeShtrih->setObjectName(QStringLiteral("meTimeShtrih"));
  // The mask only forces digits into place, so "25:61:00" can still be typed; SetFRDateTimeFrom
  // checks the time when it is sent.
  meTimeShtrih->setInputMask(QStringLiteral("99:99:99"));
  btnShtrihChangeTime = MakeNamedButton(state, "btnShtrihChangeTime", QStringLiteral("Изменить"));
  btnCurrentTime = MakeNamedButton(state, "btnCurrentTime", QStringLiteral("Текущее"));
  btnOpenSession = MakeNamedButton(state, "btnOpenSession", QStringLiteral("Открыть смену"));
  stateGrid->addWidget(new QLabel(QStringLiteral("Дата:"), state), row, 0);
  stateGrid->addWidget(edDateShtrih, row, 1);
  stateGrid->addWidget(new QLabel(QStringLiteral("Время:"), state), row, 2);
  stateGrid->addWidget(meTimeShtrih, row, 3);
  stateGrid->addWidget(btnShtrihChangeTime, row, 4);
  stateGrid->addWidget(btnCurrentTime, row++, 5);
  stateGrid->addWidget(btnOpenSession, row, 0, 1, 2);
  root->addWidget(state);

  auto* printing = new QGroupBox(QStringLiteral("Печать"), this);
  auto* printLayout = new QGridLayout(printing);
  rbQRVar0 = new QRadioButton(QStringLiteral("PrintBarCodeGraph"), printing);
  rbQRVar0->setObjectName(QStringLiteral("rbQRVar0"));
  rbQRVar1 = new QRadioButton(QStringLiteral("Print2DBarcode"), printing);
  rbQRVar1->setObjectName(QStringLiteral("rbQRVar1"));
  Button8 = MakeNamedButton(printing, "Button8", QStringLiteral("Проверить"));
  cbShtrihSetOpname = MakeBox(printing, "cbShtrihSetOpname", QStringLiteral("Перезаписывать имя кассира"));
  cbShtrihUse_FN = MakeBox(printing, "cbShtrihUse_FN", QStringLiteral("Использовать функции ФН 1.05"));
  printLayout->addWidget(new QLabel(QStringLiteral("Функция печати QR-кода:"), printing), 0, 0);
  printLayout->addWidget(rbQRVar0, 0, 1);
  printLayout->addWidget(rbQRVar1, 0, 2);
  printLayout->addWidget(Button8, 0, 3);
  printLayout->addWidget(cbShtrihSetOpname, 1, 0, 1, 4);
  printLayout->addWidget(cbShtrihUse_FN, 2, 0, 1, 4);
  root->addWidget(printing);
  root->addStretch(1);

  connect(btnShtrihFind, &QPushButton::clicked, this, &TShtrihDeviceHalf::btnShtrihFindClick);
  connect(btnShtrihConnect, &QPushButton::clicked, this, &TShtrihDeviceHalf::btnShtrihConnectClick);
  connect(Button1, &QPushButton::clicked, this, &TShtrihDeviceHalf::Button1Click);
  connect(Button8, &QPushButton::clicked, this, &TShtrihDeviceHalf::Button8Click);
  connect(btnShtrihChangeTime, &QPushButton::clicked, this, &TShtrihDeviceHalf::btnShtrihChangeTimeClick);
  connect(btnCurrentTime, &QPushButton::clicked, this, &TShtrihDeviceHalf::btnCurrentTimeClick);
  connect(btnOpenSession, &QPushButton::clicked, this, &TShtrihDeviceHalf::btnOpenSessionClick);
  // toggled also fires when code changes the box, not just on a click, so a setChecked that
  // changes the state runs these handlers and writes to the register.
  connect(cbShtrihLocal, &QCheckBox::toggled, this, &TShtrihDeviceHalf::cbShtrihLocalChange);
  connect(cbUseLD, &QCheckBox::toggled, this, &TShtrihDeviceHalf::cbUseLDChange);
  setEnabled(false);  // until a register is shown
}

// A register of another kind is ignored and the half stays on the one it had. Bind has to come
// first because ShowDeviceState reads fr_.
void TShtrihDeviceHalf::LoadFrom(TFR& fr) {
  auto* shtrih = dynamic_cast<TShtrih*>(&fr);
  if (!shtrih) return;
  Bind(*shtrih);
  ShowDeviceState();
}

bool TShtrihDeviceHalf::Link(TFR& fr) {
  auto* shtrih = dynamic_cast<TShtrih*>(&fr);
  return shtrih && Prepare(*shtrih);
}

// Only a plain pointer is kept, so the register must outlive the half's use of it or another must
// be bound in its place. The pointer is set before the handlers are called below, since they write
// through it.
void TShtrihDeviceHalf::Bind(TShtrih& fr) {
  fr_ = &fr;
  setEnabled(true);
  // A single register is never reached through a logical device.
  cbUseLD->setVisible(!IsSingleRegisterName(fr.Name));
  udShtrihLD->setVisible(cbUseLD->isVisible());
  // The boxes are set from the register's own flags and the handlers are then called by hand, so
  // the enabled states are brought up to date even when a box did not change.
  SetCheckedSilently(cbUseLD, fr.USE_LD);
  SetCheckedSilently(cbShtrihLocal, fr.LOCAL);
  cbShtrihLocalChange();
  // This goes last because a logical device overrules the local link. With LOCAL and USE_LD both
  // set, cbShtrihLocalChange enables the port and rate and this call disables them again; in the
  // other order they would stay enabled.
  cbUseLDChange();
}

// Tries the least intrusive way first. A register that was never configured is searched for at
// once, without a question; a configured one is connected with its stored link, and only if that
// fails is the user asked about a search. An old driver brings a warning but does not stop the
// attempt.
bool TShtrihDeviceHalf::Prepare(TShtrih& fr) {
  if (!fr.IsDriverVersionOK()) ShowMsg(kShtrihOldDriverText);
  // Binding before the link attempt leaves the controls enabled when it fails, so the user can
  // correct the settings and try again.
  Bind(fr);
  const QString notFound = QStringLiteral(
      "Не удалось найти подключенную кассу Штрих-М. Проверьте, включена ли касса в сеть и присоединена ли она к "
      "компьютеру!");
  if (!fr.IsConfigured()) {
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    const bool found = fr.FindDevice();
    if (!found) ShowMsg(notFound);
    return found;
  }
  if (fr.Connect()) return true;
  if (!AskYesNo(QStringLiteral("Не удалось связаться с кассой Штрих с сохраненными ранее настройками связи. "
                               "Произвести поиск кассы?")))
    return false;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  const bool found = fr.FindDevice();
  ShowMsg(found ? QStringLiteral("Настройки связи успешно определены!") : notFound);
  return found;
}

// Copies the register into the controls, then adds what the device itself reports if it is
// connected. Handlers that talk to the device call it afterwards, so the controls follow what
// FindDevice or Connect left in the register.
void TShtrihDeviceHalf::ShowDeviceState() {
  if (!fr_) return;
  TShtrih& fr = *fr_;
  edShtrihVersion->setText(fr.GetDriverVersion());
  edShtrihError->setText(fr.GetErrorText());
  // If this changes the box, cbUseLDChange runs and adjusts which link controls are enabled.
  cbUseLD->setChecked(fr.USE_LD);
  // Only the link in use is shown: with a logical device the port and rate keep what they
  // displayed before, and with neither flag set all three stay as they are.
  if (fr.USE_LD) {
    udShtrihLD->setValue(fr.LD);
  } else if (fr.LOCAL) {
    udShtrihPort->setValue(fr.GetComNumber());
    // A rate that is not in the list gives index -1, which leaves the box with nothing selected.
    cbShtrihRate->setCurrentIndex(cbShtrihRate->findText(QString::number(fr.GetBaudRate())));
  }
  udShtrihTimeOut->setValue(fr.GetTimeout());
  udShtrihMaxLen->setValue(fr.MAXLENGTH);
  (fr.QR == 1 ? rbQRVar1 : rbQRVar0)->setChecked(true);
  cbShtrihSetOpname->setChecked(fr.SET_NAME);
  cbShtrihUse_FN->setChecked(fr.USE_FN);
  // The password goes through a number both ways, so leading zeros are lost: "0030" is stored as
  // 30 and shown as "30".
  edShtrihPassword->setText(QString::number(fr.Password));
  // With an old driver the device is not queried, and the serial number, state and clock fields
  // keep their previous contents.
  if (!fr.IsDriverVersionOK()) {
    ShowMsg(kShtrihOldDriverText);
    return;
  }
  if (fr.IsConnected()) {
    edShtrihSerNomer->setText(fr.GetDeviceName());
    edShtrihState->setText(fr.GetModeText());
    edDateShtrih->setDate(fr.GetDate().date());
    meTimeShtrih->setText(fr.GetTimePrefix());
  } else {
    // Without a connection the clock fields show the computer's time, so they hold a valid date
    // and time rather than one left from an earlier reading.
    edShtrihSerNomer->clear();
    edShtrihState->clear();
    edDateShtrih->setDate(QDate::currentDate());
    meTimeShtrih->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
  }
}

// toInt fails on an empty text as well, so a blank password is refused and 0 has to be typed as
// "0".
bool TShtrihDeviceHalf::PasswordOK() {
  bool ok = false;
  (void)edShtrihPassword->text().toInt(&ok);
  if (ok) return true;
  ShowMsg(QStringLiteral("Неверный пароль!"));
  edShtrihPassword->setFocus();
  return false;
}

bool TShtrihDeviceHalf::CheckInput() { return PasswordOK(); }

// Moves the controls into the register object without saving it. LOCAL is cleared for a logical
// device but not written in the other cases, because cbShtrihLocalChange has already put it into
// the bound register. With neither box ticked, the port, rate and LD number already in the
// register are left alone.
void TShtrihDeviceHalf::StoreTo(TFR& fr) {
  auto* shtrih = dynamic_cast<TShtrih*>(&fr);
  if (!shtrih) return;
  shtrih->USE_LD = cbUseLD->isChecked();
  if (shtrih->USE_LD) {
    shtrih->LD = udShtrihLD->value();
    shtrih->LOCAL = false;
  } else if (cbShtrihLocal->isChecked()) {
    shtrih->SetComNumber(udShtrihPort->value());
    shtrih->SetBaudRate(cbShtrihRate->currentText().toInt());
  }
  shtrih->SetPassword(edShtrihPassword->text().toInt());
  shtrih->SET_NAME = cbShtrihSetOpname->isChecked();
  shtrih->USE_FN = cbShtrihUse_FN->isChecked();
  shtrih->MAXLENGTH = udShtrihMaxLen->value();
  shtrih->SetTimeout(udShtrihTimeOut->value());
  shtrih->QR = rbQRVar1->isChecked() ? 1 : 0;
}

// The inner block ends the life of the busy cursor object before ShowDeviceState runs. The fields
// are refreshed after a failed search too, so the status line shows the register's error text.
void TShtrihDeviceHalf::btnShtrihFindClick() {
  if (!fr_) return;
  {
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    if (fr_->FindDevice())
      ShowMsg(QStringLiteral("Настройки связи успешно определены!"));
    else
      ShowMsg(QStringLiteral("Не удалось установить связь с кассой: ") + fr_->GetErrorText());
  }
  ShowDeviceState();
}

// Tries the link with the values now in the controls, so they must be in the register before
// Connect. They stay there whatever the result, but nothing is saved here. Unlike StoreTo, the
// port and rate are handed over even when the local box is off, and the printing options are not
// touched.
void TShtrihDeviceHalf::btnShtrihConnectClick() {
  if (!fr_ || !PasswordOK()) return;
  if (cbUseLD->isChecked()) {
    fr_->USE_LD = true;
    fr_->LD = udShtrihLD->value();
  } else {
    fr_->USE_LD = false;
    fr_->SetComNumber(udShtrihPort->value());
    fr_->SetBaudRate(cbShtrihRate->currentText().toInt());
  }
  fr_->SetTimeout(udShtrihTimeOut->value());
  fr_->SetPassword(edShtrihPassword->text().toInt());
  if (fr_->Connect())
    ShowMsg(QStringLiteral("Связь с кассой установлена!"));
  else
    ShowMsg(QStringLiteral("Не удалось установить связь с кассой: ") + fr_->GetErrorText());
  ShowDeviceState();
}

void TShtrihDeviceHalf::Button1Click() {
  // The driver's method is called by name and its result is dropped, so a failure is not reported
  // here.
  if (fr_) (void)fr_->CallMethod(QStringLiteral("ShowProperties"));
}

void TShtrihDeviceHalf::Button8Click() {
  if (!fr_) return;
  if (!fr_->IsConnected()) {
    ShowMsg(QStringLiteral("Нет связи с ФР!"));
    return;
  }
  // The function is taken from the radio button, not from the register's QR value, so a choice can
  // be tried on paper before it is stored.
  if (!fr_->PrintQRCode(kSampleEgaisChequeUrl, rbQRVar1->isChecked() ? 1 : 0))
    ShowMsg(QStringLiteral("Не удалось корректно напечатать QR-code: ") + fr_->GetErrorText());
}

// The state is read again even when the register refused the new time, because SetFRDateTimeFrom
// returns true once the time was sent. The refusal then shows in the status field and the device's
// clock replaces the typed values. A badly formed time stops before that and leaves the typed text
// for correction.
void TShtrihDeviceHalf::btnShtrihChangeTimeClick() {
  // Shtrih-M's driver says nothing here.
  if (fr_ && SetFRDateTimeFrom(*fr_, edDateShtrih->date(), meTimeShtrih->text(), false)) ShowDeviceState();
}

// Only fills the fields from the computer's clock; nothing reaches the register until
// btnShtrihChangeTimeClick sends them.
void TShtrihDeviceHalf::btnCurrentTimeClick() {
  edDateShtrih->setDate(QDate::currentDate());
  meTimeShtrih->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void TShtrihDeviceHalf::btnOpenSessionClick() {
  if (fr_) OpenFRShiftAndTell(*fr_);
}

// The port and rate matter only for a local link, so they follow the box. It also runs from Bind
// and cbUseLDChange, where it writes the box's state into LOCAL again.
void TShtrihDeviceHalf::cbShtrihLocalChange() {
  const bool local = cbShtrihLocal->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(udShtrihPort), static_cast<QWidget*>(cbShtrihRate)}) w->setEnabled(local);
  if (fr_) fr_->LOCAL = local;
}

// Ticking the box locks the whole local link and opens the device number. Clearing it must go
// through cbShtrihLocalChange, because the port and rate may be enabled again only if the local
// box is ticked.
void TShtrihDeviceHalf::cbUseLDChange() {
  const bool ld = cbUseLD->isChecked();
  if (ld) {
    for (QWidget* w : {static_cast<QWidget*>(udShtrihPort), static_cast<QWidget*>(cbShtrihRate),
                       static_cast<QWidget*>(cbShtrihLocal)})
      w->setEnabled(false);
    udShtrihLD->setEnabled(true);
  } else {
    cbShtrihLocal->setEnabled(true);
    udShtrihLD->setEnabled(false);
    cbShtrihLocalChange();
  }
  if (fr_) fr_->USE_LD = ld;
}
