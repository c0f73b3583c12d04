/*
 * Edits one ATOL register through a set of controls that ShowDeviceState fills and StoreTo writes
 * back. LoadFrom or SetRegister has to hand over the register first; until then the handlers that
 * need one return at once. The local flag, the driver choice and the connection check act on the
 * register straight away, while the name length and tax code wait for StoreTo. Refresh then brings
 * the screen up to date, through the enclosing tab when that tab shows the state. The port box
 * keeps COM number, USB and nothing in one integer, and the rules for the rate depend on which of
 * them is set.
 */
#include "fiscal/forms/atol_half.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "fiscal/atol.h"
#include "fiscal/forms/fr_device_tab.h"
#include "platform/driver_object.h"
#include "services/forms/date_edit.h"

namespace {

// Lies outside the COM range 1 to 255, so one integer can hold either. TAtolPortBox::Port() in the
// header spells out the same 1000; the two have to change together.
constexpr int kUsb = 1000;

// The pattern allows nine digits at most and also none, so an empty password counts as valid:
// "123456789" can be typed, a tenth digit or a letter cannot. The validator is a child of the edit
// and is freed with it.
QLineEdit* MakePassword(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setEchoMode(QLineEdit::Password);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edit));
  return edit;
}

// Two digits per part, as in "09:05:07", fill the input mask of meTimeAtol exactly.
QString TimeText(const QTime& time) { return time.toString(QStringLiteral("hh:mm:ss")); }

}  // namespace

// ---------------------------------------------------------------------------

TAtolPortBox::TAtolPortBox(QWidget* parent) : QSpinBox(parent) {
  // The range has to reach 1000 for USB, so it also admits 0 and 256 to 999, which are no ports.
  // Typing and stepping keep those out; code that calls setValue must clamp for itself, as
  // ShowDeviceState does.
  setRange(-1, kUsb);
  setValue(-1);
}

// Steps stay within 1 to 255: ten up from 250 gives 255, one down from 1 stays at 1. USB is
// therefore never reached by stepping, only by typing it or setting it. From blank or USB the step
// size is ignored.
void TAtolPortBox::stepBy(int steps) {
  // The arrows walk the COM ports; from "USB" or nothing they start at the first.
  if (value() < 1 || value() == kUsb)
    setValue(1);
  else
    setValue(std::clamp(value() + steps, 1, 255));
}

// Both -1 and 0 show as blank. valueFromText reads a blank back as -1, and "USB" back as 1000, so
// the two methods have to agree.
QString TAtolPortBox::textFromValue(int value) const {
  if (value == kUsb) return QStringLiteral("USB");
  return value < 1 ? QString() : QString::number(value);
}

// Whatever is neither "USB" nor a number from 1 to 255 becomes -1, the blank value. A typed "1000"
// does not mean USB: it is over 255 and gives -1 too.
int TAtolPortBox::valueFromText(const QString& text) const {
  if (text.compare(QStringLiteral("USB"), Qt::CaseInsensitive) == 0) return kUsb;
  bool ok = false;
  const int port = text.toInt(&ok);
  return ok && port >= 1 && port <= 255 ? port : -1;
}

// Decides at each keystroke: "u" and "us" are unfinished, "usb" is complete in either case, "25"
// passes and "256" is refused.
QValidator::State TAtolPortBox::validate(QString& text, int&) const {
  // Has to come before the "USB" test: every string starts with an empty one, so a blank field
  // would otherwise count as unfinished instead of valid.
  if (text.isEmpty()) return QValidator::Acceptable;
  if (QStringLiteral("USB").startsWith(text, Qt::CaseInsensitive))
    return text.size() == 3 ? QValidator::Acceptable : QValidator::Intermediate;
  bool ok = false;
  const int port = text.toInt(&ok);
  return ok && port >= 1 && port <= 255 ? QValidator::Acceptable : QValidator::Invalid;
}

// ---------------------------------------------------------------------------

TAtolDeviceHalf::TAtolDeviceHalf(QWidget* parent) : TFRDeviceHalf(parent) {
  setObjectName(QStringLiteral("AtolDeviceHalf"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  auto* link = new QGroupBox(QStringLiteral("Настройки связи"), this);
  auto* grid = new QGridLayout(link);
  udAtolPort = new TAtolPortBox(link);
  udAtolPort->setObjectName(QStringLiteral("udAtolPort"));
  // QSpinBox creates its line edit itself, so the edit can only be looked up and named afterwards.
  udAtolPort->findChild<QLineEdit*>()->setObjectName(QStringLiteral("edAtolPort"));
  cbAtolRate = new QComboBox(link);
  cbAtolRate->setObjectName(QStringLiteral("cbAtolRate"));
  // Rates off the list can be typed, which is why RateOK and RateAccepted parse the text and do
  // not use the selected index. It also lets ShowDeviceState leave the field blank.
  cbAtolRate->setEditable(true);
  cbAtolRate->addItems({"2400", "4800", "9600", "19200", "38400", "57600", "115200"});
  edAtolPassword = MakePassword(link, "edAtolPassword");
  edAtolPassword1 = MakePassword(link, "edAtolPassword1");
  cbAtolLocal = new QCheckBox(QStringLiteral("Локально"), link);
  cbAtolLocal->setObjectName(QStringLiteral("cbAtolLocal"));
  btnAtolConnect = MakeNamedButton(link, "btnAtolConnect", QStringLiteral("Проверить"));
  Button7 = MakeNamedButton(link, "Button7", QStringLiteral("Настроить"));
  grid->addWidget(new QLabel(QStringLiteral("Порт"), link), 0, 0);
  grid->addWidget(udAtolPort, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Скорость"), link), 0, 2);
  grid->addWidget(cbAtolRate, 0, 3);
  grid->addWidget(cbAtolLocal, 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("Пароль доступа"), link), 1, 0);
  grid->addWidget(edAtolPassword, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Пароль пользователя"), link), 1, 2);
  grid->addWidget(edAtolPassword1, 1, 3);
  auto* linkButtons = new QHBoxLayout;
  linkButtons->addWidget(btnAtolConnect);
  linkButtons->addWidget(Button7);
  linkButtons->addStretch(1);
  grid->addLayout(linkButtons, 2, 0, 1, 5);
  root->addWidget(link);

  gbState = new QGroupBox(QStringLiteral("Касса"), this);
  auto* stateGrid = new QGridLayout(gbState);
  edAtolSerNomer = MakeFRShown(gbState, "edAtolSerNomer");
  edAtolError = MakeFRShown(gbState, "edAtolError");
  edAtolVersion = MakeFRShown(gbState, "edAtolVersion");
  edAtolState = MakeFRShown(gbState, "edAtolState");
  const std::pair<const char*, QLineEdit*> shown[] = {{"Серийный №", edAtolSerNomer},
                                                      {"Статус операции", edAtolError},
                                                      {"Версия драйвера", edAtolVersion},
                                                      {"Состояние", edAtolState}};
  // Counts on past the loop: the four captions take rows 0 to 3, the clock group row 4 and
  // btnOpenSession row 5.
  int row = 0;
  for (const auto& [caption, edit] : shown) {
    stateGrid->addWidget(new QLabel(QString::fromUtf8(caption), gbState), row, 0);
    stateGrid->addWidget(edit, row++, 1, 1, 5);
  }
  auto* clock = new QGroupBox(QStringLiteral("Дата и время"), gbState);
  auto* clockRow = new QHBoxLayout(clock);
  edDateAtol = new TDateEdit(clock);
  edDateAtol->setObjectName(QStringLiteral("edDateAtol"));
  edDateAtol->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  edDateAtol->setCalendarPopup(true);
  // The earliest date stands for "no date": the field shows blank.
  edDateAtol->setMinimumDate(QDate(2000, 1, 1));
  // One space, because Qt takes an empty special text to mean that there is none and would show
  // the earliest date itself.
  edDateAtol->setSpecialValueText(QStringLiteral(" "));
  meTimeAtol = new QLineEdit(clock);
  meTimeAtol->setObjectName(QStringLiteral("meTimeAtol"));
  // The separators belong to the text, so an empty field reads as "::" and isEmpty() does not
  // detect it.
  meTimeAtol->setInputMask(QStringLiteral("99:99:99;_"));
  btnAtolChangeTime = MakeNamedButton(clock, "btnAtolChangeTime", QStringLiteral("Изменить"));
  btnCurrentTime2 = MakeNamedButton(clock, "btnCurrentTime2", QStringLiteral("Текущее"));
  clockRow->addWidget(new QLabel(QStringLiteral("Дата:"), clock));
  clockRow->addWidget(edDateAtol);
  clockRow->addWidget(new QLabel(QStringLiteral("Время:"), clock));
  clockRow->addWidget(meTimeAtol);
  clockRow->addWidget(btnAtolChangeTime);
  clockRow->addWidget(btnCurrentTime2);
  clockRow->addStretch(1);
  stateGrid->addWidget(clock, row++, 0, 1, 6);
  btnOpenSession = MakeNamedButton(gbState, "btnOpenSession", QStringLiteral("Открыть смену"));
  btnOpenSession->hide();  // until the driver check passes
  stateGrid->addWidget(btnOpenSession, row, 0, 1, 2);
  root->addWidget(gbState);

  auto* options = new QGroupBox(QStringLiteral("Печать"), this);
  auto* optionGrid = new QGridLayout(options);
  udAtolMaxLen = MakeFRUpDown(options, "udAtolMaxLen", "edAtolMaxLen", 40, 200, 5);
  udAtolTaxType = MakeFRUpDown(options, "udAtolTaxType", "eaAtolStavka", 0, 99, 1);
  Label55 = new QLabel(QStringLiteral("Код ставки Без НДС"), options);
  Label55->setObjectName(QStringLiteral("Label55"));
  cbAtolUse_FN = new QCheckBox(QStringLiteral("Использовать функции ФН 1.05"), options);
  cbAtolUse_FN->setObjectName(QStringLiteral("cbAtolUse_FN"));
  optionGrid->addWidget(new QLabel(QStringLiteral("Максимальная длина наименования"), options), 0, 0);
  optionGrid->addWidget(udAtolMaxLen, 0, 1);
  optionGrid->addWidget(Label55, 1, 0);
  optionGrid->addWidget(udAtolTaxType, 1, 1);
  optionGrid->addWidget(cbAtolUse_FN, 2, 0, 1, 2);
  optionGrid->setColumnStretch(2, 1);
  root->addWidget(options);
  root->addStretch(1);

  // toggled fires for changes made in code as well as for clicks. A plain setChecked on
  // cbAtolUse_FN would run the whole driver switch, connection attempt included.
  connect(cbAtolLocal, &QCheckBox::toggled, this, &TAtolDeviceHalf::cbAtolLocalChange);
  connect(cbAtolUse_FN, &QCheckBox::toggled, this, &TAtolDeviceHalf::cbAtolUse_FNChange);
  connect(Button7, &QPushButton::clicked, this, &TAtolDeviceHalf::Button7Click);
  connect(btnAtolConnect, &QPushButton::clicked, this, &TAtolDeviceHalf::btnAtolConnectClick);
  connect(btnCurrentTime2, &QPushButton::clicked, this, &TAtolDeviceHalf::btnCurrentTime2Click);
  connect(btnOpenSession, &QPushButton::clicked, this, &TAtolDeviceHalf::btnOpenSessionClick);
  connect(btnAtolChangeTime, &QPushButton::clicked, this, &TAtolDeviceHalf::btnAtolChangeTimeClick);
  // Inside a dialog Qt makes push buttons auto-default, so Enter in a field could press one of
  // them. This runs last because it reaches only the buttons that exist by then.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

// The flag and the group's visibility change together: ShowDeviceState fills the group only when
// the flag is set, and Refresh picks its target by it.
void TAtolDeviceHalf::SetOwnState(bool own) {
  ownState_ = own;
  gbState->setVisible(own);
}

// A register of another kind leaves fr_ null, which turns the handlers that need it into no-ops.
// cbAtolLocalChange is called directly because port and rate must be enabled or disabled even when
// the box keeps its value and no toggled would come.
void TAtolDeviceHalf::LoadFrom(TFR& fr) {
  fr_ = dynamic_cast<TAtol*>(&fr);
  if (!fr_) return;
  SetCheckedSilently(cbAtolLocal, fr_->LOCAL);
  cbAtolLocalChange();
  ShowDeviceState();
}

void TAtolDeviceHalf::ShowDeviceState() {
  if (!fr_) return;
  TAtol& fr = *fr_;
  // The tax code and its label are shown for driver 8 alone, though the value is loaded and stored
  // for either driver.
  const bool driver8 = fr.DriverKind == 8;
  for (QWidget* w : {static_cast<QWidget*>(Label55), static_cast<QWidget*>(udAtolTaxType)}) w->setVisible(driver8);
  if (ownState_) {
    edAtolVersion->setText(fr.GetDriverVersion());
    edAtolError->setText(fr.GetErrorText());
  }
  const int port = fr.GetPortNumber();
  // -1 and 1000 pass unchanged, anything else is forced into the COM range: 0 becomes 1, 300
  // becomes 255. Without the clamp 300 would fit the spin box's range and show a port that
  // validate refuses.
  udAtolPort->setValue(port == -1 || port == kUsb ? port : std::clamp(port, 1, 255));
  // With USB or no port there is no rate to show, so the driver is not asked for one.
  cbAtolRate->setEditText(port == -1 || port == kUsb ? QString() : QString::number(fr.GetBaudRate()));
  udAtolMaxLen->setValue(fr.MAXLENGTH);
  udAtolTaxType->setValue(fr.TAXTYPE);
  edAtolPassword->setText(fr.AccessPassword);
  edAtolPassword1->setText(fr.UserPassword);
  SetCheckedSilently(cbAtolUse_FN, fr.DriverKind == 10);
  if (!ownState_) return;
  if (fr.IsConnected()) {
    edAtolSerNomer->setText(fr.GetDeviceName());
    edAtolState->setText(fr.GetModeText());
    edDateAtol->setDate(fr.GetDate().date());
    meTimeAtol->setText(fr.GetTimePrefix());
  } else {
    edAtolSerNomer->clear();
    edAtolState->clear();
    // The minimum date is the one shown as blank, so an unconnected register shows no date left
    // over from an earlier link.
    edDateAtol->setDate(edDateAtol->minimumDate());
    meTimeAtol->clear();
  }
}

// The tab's Refresh calls LoadFrom on this half, which ends in ShowDeviceState, so both are
// redrawn. LoadFrom and ShowDeviceState must not call Refresh, or the two would go round
// endlessly.
void TAtolDeviceHalf::Refresh() {
  auto* tab = qobject_cast<TFRDeviceTab*>(parentWidget());
  if (!ownState_ && tab)
    tab->Refresh();  // the tab shows the state and refreshes this half with it
  else
    ShowDeviceState();
}

// Surrounding spaces are ignored, so "9600 " gives 9600. Text that is no number passes on USB with
// rate -1, which SendLink takes as "leave the rate alone"; on a COM port it brings the message and
// moves the focus. A blank port counts as COM 1 here and so needs a rate.
bool TAtolDeviceHalf::RateOK(int& rate) {
  bool ok = false;
  rate = cbAtolRate->currentText().trimmed().toInt(&ok);
  if (ok) return true;
  rate = -1;
  if (udAtolPort->Port() == kUsb) return true;  // USB has no rate
  ShowMsg(QStringLiteral("Неверное значение скорости!"));
  cbAtolRate->setFocus();
  return false;
}

// Repeats the conditions of CheckInput and RateOK without message or focus change; a new rule for
// the rate has to go into both places.
bool TAtolDeviceHalf::RateAccepted() const {
  bool ok = false;
  (void)cbAtolRate->currentText().trimmed().toInt(&ok);
  return ok || !cbAtolLocal->isChecked() || udAtolPort->Port() == kUsb;
}

// Without the local flag port and rate are disabled and not sent, so their content does not
// matter.
bool TAtolDeviceHalf::CheckInput() {
  int rate = 0;
  return !cbAtolLocal->isChecked() || RateOK(rate);
}

// A blank port goes out as 1, since Port() raises it. The -1 that RateOK gives for USB is held
// back here and never reaches the driver.
void TAtolDeviceHalf::SendLink(TAtol& fr, int rate) {
  fr.SetPortNumber(udAtolPort->Port());
  if (rate >= 0) fr.SetBaudRate(rate);
}

void TAtolDeviceHalf::StoreTo(TFR& fr) {
  auto* atol = dynamic_cast<TAtol*>(&fr);
  if (!atol) return;
  // Set first because the next test reads it. A rate that fails skips only the port and rate, and
  // the rest is still stored, so callers run CheckInput beforehand.
  atol->LOCAL = cbAtolLocal->isChecked();
  int rate = 0;
  if (atol->LOCAL && RateOK(rate)) SendLink(*atol, rate);
  atol->MAXLENGTH = udAtolMaxLen->value();
  atol->TAXTYPE = udAtolTaxType->value();
  atol->SetAccessPassword(edAtolPassword->text());
  atol->SetUserPassword(edAtolPassword1->text());
  atol->SetDriver(cbAtolUse_FN->isChecked() ? 10 : 8);
}

// The flag reaches the register at once and does not wait for StoreTo.
void TAtolDeviceHalf::cbAtolLocalChange() {
  const bool local = cbAtolLocal->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(udAtolPort), static_cast<QWidget*>(cbAtolRate)}) w->setEnabled(local);
  if (fr_) fr_->LOCAL = local;
}

void TAtolDeviceHalf::cbAtolUse_FNChange() {
  if (!fr_) return;
  const bool on = cbAtolUse_FN->isChecked();
  try {
    // Each direction needs its own driver installed. If it is absent, the register keeps its
    // driver and the box goes back, but the connection attempt below still runs.
    if (on && Fptr10Installed) {
      fr_->SetDriver(10);
    } else if (!on && FprnM45Installed) {
      fr_->SetDriver(8);
    } else {
      ShowMsg(on ? QStringLiteral("Не установлена 10 версия драйверов Атол! Использование функций ФН 1.05 невозможно "
                                  "из-за ошибок в ранних версиях драйверов АТОЛ!")
                 : QStringLiteral("Не установлена 8 версия драйверов Атол!"));
      // Put back silently: a toggled signal here would enter this handler again with the opposite
      // choice.
      SetCheckedSilently(cbAtolUse_FN, !on);
    }
  } catch (const EDriverObjectError&) {
    // A failed switch leaves the box showing the driver the register really has. The exception
    // then goes on, so no connection is tried.
    SetCheckedSilently(cbAtolUse_FN, fr_->DriverKind == 10);
    throw;
  }
  if (!fr_->Connect() &&
      AskYesNo(QStringLiteral("Не удалось связаться с кассой Atol. Открыть форму настройки кассы?"))) {
    (void)fr_->CallMethod(QStringLiteral("ShowProperties"));
    (void)fr_->Connect();
  }
  Refresh();
}

// The driver's own window can change the link settings, so the controls are read again afterwards.
void TAtolDeviceHalf::Button7Click() {
  if (!fr_) return;
  fr_->ShowProperties();
  Refresh();
}

// Sends what is typed before connecting, so the check tries the values on screen, not the stored
// ones. A bad rate stops it before port, rate or passwords are touched. Without the local flag
// only the passwords are sent.
void TAtolDeviceHalf::btnAtolConnectClick() {
  if (!fr_) return;
  if (cbAtolLocal->isChecked()) {
    int rate = 0;
    if (!RateOK(rate)) return;
    SendLink(*fr_, rate);
  }
  fr_->SetAccessPassword(edAtolPassword->text());
  fr_->SetUserPassword(edAtolPassword1->text());
  if (fr_->Connect())
    ShowMsg(QStringLiteral("Соединение установлено!"));
  else
    ShowMsg(QStringLiteral("Не удалось связаться с кассой!\r\n") + fr_->GetErrorText());
  Refresh();
}

// Fills the fields only; the register's clock changes when btnAtolChangeTimeClick sends them.
void TAtolDeviceHalf::btnCurrentTime2Click() {
  edDateAtol->setDate(QDate::currentDate());
  meTimeAtol->setText(TimeText(QTime::currentTime()));
}

void TAtolDeviceHalf::btnOpenSessionClick() {
  if (fr_) OpenFRShiftAndTell(*fr_);
}

// The result is dropped because Refresh reads the clock back from the register, whether or not the
// change took.
void TAtolDeviceHalf::btnAtolChangeTimeClick() {
  if (!fr_) return;
  (void)SetFRDateTimeFrom(*fr_, edDateAtol->date(), meTimeAtol->text(), true);
  Refresh();
}
