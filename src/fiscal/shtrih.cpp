/*
 * Drives a Shtrih-M cash register by setting properties on one driver object, calling its methods
 * by name and reading the answers back as properties. An operation usually selects the logical
 * device first, then calls once or goes through RunWithRetry, which repeats the call while
 * CheckResult answers -1. The driver object is shared state: a status call leaves mode, date and
 * model in its properties, so they must be read after that call and before another call can change
 * them. The constructor loads the stored settings into the object and the driver, and SaveSettings
 * stores the port, baud rate and timeout the driver then holds.
 */
#include "fiscal/shtrih.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "platform/driver_object.h"
#include "services/program_settings.h"
#include "services/program_settings.h"

namespace {

// ECRMode values the program acts on.
constexpr int kModeShiftExpired = 3;  // open shift, 24 hours over
constexpr int kModeShiftClosed = 4;
constexpr int kModeDocumentOpen = 8;

// A rate's position is its driver code, so the order is part of the protocol: 9600 at index 2 is
// code 2.
const int kBaudRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

}  // namespace

int ShtrihBaudRateOfCode(int code) {
  return code >= 0 && code < int(std::size(kBaudRates)) ? kBaudRates[code] : 115200;
}

int ShtrihCodeOfBaudRate(int baud) {
  const auto it = std::find(std::begin(kBaudRates), std::end(kBaudRates), baud);
  return it == std::end(kBaudRates) ? -1 : int(it - std::begin(kBaudRates));
}

// The constants make each range start where it should: 151 * 150 - 22350 = 300 ms, 249 gives
// 15000, 250 * 15000 - 3720000 = 30000 and 255 gives 105000.
int ShtrihTimeoutOfCode(int code) {
  code = std::clamp(code, 0, 255);
  if (code <= 150) return code;
  if (code <= 249) return code * 150 - 22350;
  return code * 15000 - 3720000;
}

// Integer division rounds down, so a value may not read back as written: 1000 ms gives 700 / 150 +
// 151 = 155, which reads as 900. The cap of 249 keeps 15..30 s out of the next range: 20000 ms
// would otherwise give 282 instead of 249, which is 15 s.
int ShtrihCodeOfTimeout(int ms) {
  if (ms >= 30000) return std::min((ms - 30000) / 15000 + 250, 255);
  if (ms >= 300) return std::min((ms - 300) / 150 + 151, 249);
  // 151..299 ms have no code of their own: the nearest below is 150.
  return std::clamp(ms, 100, 150);
}

int ShtrihLineLengthOfModel(int model) {
  switch (model) {
    case 0: case 1: case 4: case 8: return 36;
    case 2: return 24;
    case 3: return 20;
    case 6: return 32;
    case 7: case 14: return 50;
    case 9: return 48;
    default: return 40;
  }
}

std::unique_ptr<TFR> MakeShtrih(const QString& name) {
  if (!IsShtrihDriverInstalled()) return nullptr;
  return std::make_unique<TShtrih>(name);
}

// ---------------------------------------------------------------------------

TShtrih::TShtrih(const QString& name) : TFR(name), drv_(CreateDriverObject(kShtrihProgId)) { LoadSettings(); }

TShtrih::~TShtrih() {
  // The driver's own errors have nowhere to go from a destructor.
  try {
    Call(QStringLiteral("Disconnect"));
  } catch (const EDriverObjectError&) {
  }
}

QVariant TShtrih::Get(const QString& property) { return drv_->GetProperty(property); }

int TShtrih::GetInt(const QString& property) { return Get(property).toInt(); }

void TShtrih::Put(const QString& property, const QVariant& value) { drv_->SetProperty(property, value); }

// Returns the method's own result code. RunWithRetry ignores it and lets CheckResult read the
// ResultCode property instead.
int TShtrih::Call(const QString& method) { return drv_->Invoke(method).toInt(); }

// LastResult changes only here, so after a call made through RunWithRetry it still holds the code
// of an earlier operation.
bool TShtrih::CallKept(const QString& method) {
  LastResult = Call(method);
  return LastResult == 0;
}

// On true the status properties are fresh, and callers read ECRMode and the others straight from
// the driver.
bool TShtrih::ReadStatus() { return SelectLogicalDevice() && RunWithRetry(QStringLiteral("GetECRStatus")); }

// ---------------------------------------------------------------------------
// Connection helpers

bool TShtrih::SelectLogicalDevice() {
  if (!USE_LD) return true;
  // Asks which device is active first, so SetActiveLD is sent only when the number differs from
  // LD.
  Call(QStringLiteral("GetActiveLD"));
  if (GetInt(QStringLiteral("LDNumber")) == LD) return true;
  Put(QStringLiteral("LDNumber"), LD);
  return CallKept(QStringLiteral("SetActiveLD"));
}

void TShtrih::SetPassword(int value) {
  Password = value;
  Put(QStringLiteral("Password"), value);
}

int TShtrih::GetComNumber() { return SelectLogicalDevice() ? GetInt(QStringLiteral("ComNumber")) : 1; }

void TShtrih::SetComNumber(int port) {
  // The port belongs to a register on this computer used without a logical device; otherwise the
  // call changes nothing. SetBaudRate keeps the same condition.
  if (LOCAL && !USE_LD) Put(QStringLiteral("ComNumber"), port);
}

int TShtrih::GetBaudRate() {
  return SelectLogicalDevice() ? ShtrihBaudRateOfCode(GetInt(QStringLiteral("BaudRate"))) : 115200;
}

void TShtrih::SetBaudRate(int baud) {
  const int code = ShtrihCodeOfBaudRate(baud);
  // A rate without a code, such as 14400, leaves the driver's present rate in place.
  if (LOCAL && !USE_LD && code >= 0) Put(QStringLiteral("BaudRate"), code);
}

int TShtrih::GetTimeout() { return SelectLogicalDevice() ? ShtrihTimeoutOfCode(GetInt(QStringLiteral("Timeout"))) : 0; }

void TShtrih::SetTimeout(int ms) {
  if (SelectLogicalDevice()) Put(QStringLiteral("Timeout"), ShtrihCodeOfTimeout(ms));
}

// Uses the UModel the driver already holds and does not ask the device, so a status call should
// come before it.
int TShtrih::GetLineLength() { return ShtrihLineLengthOfModel(GetInt(QStringLiteral("UModel"))); }

bool TShtrih::IsDriverVersionOK() {
  // Accepts 4.12 and up: 4.11 fails, 5.0 passes without a look at the minor number, and a version
  // that can't be read counts as old.
  bool ok = false;
  const int major = Get(QStringLiteral("DriverMajorVersion")).toInt(&ok);
  if (!ok || major < 4) return false;
  if (major > 4) return true;
  const int minor = Get(QStringLiteral("DriverMinorVersion")).toInt(&ok);
  return ok && minor >= 12;
}

// True only means that the driver carried out the call without raising an error; how the device
// answered is in ResultCode, which FindDevice reads next.
bool TShtrih::CallMethod(const QString& method) {
  try {
    drv_->Invoke(method);
    return true;
  } catch (const EDriverObjectError&) {
    return false;
  }
}

int TShtrih::CheckResult() {
  // Kept in a field because the calls below can change ResultCode, while RunWithRetry still needs
  // to tell a paper question from a busy device.
  checkedCode_ = GetInt(QStringLiteral("ResultCode"));
  switch (checkedCode_) {
    case 0: return 0;
    case 6:
    case 80: return -1;
    case 88:
      // Printing has to be resumed before the interrupted command is tried again.
      Call(QStringLiteral("ContinuePrint"));
      return -1;
    case 70: return 1;
    // The cashier decides: agreeing repeats the command, cancelling makes it a failure.
    case 107: return AskYesCancel(QStringLiteral("Ошибка кассы! Вставьте чековую ленту!")) ? -1 : 1;
    case 108: return AskYesCancel(QStringLiteral("Ошибка кассы! Вставьте контрольную ленту!")) ? -1 : 1;
    default: break;
  }
  const int code = GetInt(QStringLiteral("ResultCode"));
  if (code == -1) {
    // A slow link: the next try, and the next start, wait longer.
    if (GetTimeout() < 6000) {
      // The stored value is the one read back, after rounding: 900 ms becomes 1400, which the
      // driver holds as code 158, that is 1350. Growth stops once the timeout reaches 6000.
      SetTimeout(std::max(GetTimeout() + 500, 1000));
      TSettings::SetInt(kFrSection, Name, ShtrihKey::TIMEOUT, GetTimeout());
    }
    ShowMsg(QStringLiteral("Нет связи с кассой. Возможно, стоит увеличить период ожидания в настройках!"));
  } else if (code != -2 && code != -8) {
    ShowMsg(QStringLiteral("Ошибка кассы! %1 %2").arg(code).arg(Get(QStringLiteral("ResultCodeDescription")).toString()));
  }
  return 1;
}

bool TShtrih::RunWithRetry(const QString& method) {
  // The device answers "busy" only while it finishes printing; one that keeps
  // answering it must not hold the cashier for ever. A paper question the
  // cashier answers starts the count again.
  QElapsedTimer busy;
  busy.start();
  for (;;) {
    // The time limit is tested after a try, so the command is sent at least once even with a
    // RetryLimitMs of 0.
    Call(method);
    const int result = CheckResult();
    if (result != -1) return result == 0;
    if (checkedCode_ == 107 || checkedCode_ == 108)
      busy.restart();
    else if (busy.elapsed() >= RetryLimitMs)
      return false;  // GetErrorText gives the device's description
    // With the default 200 ms pause and 30 s limit a busy device is asked about 150 times at most.
    if (RetryPauseMs > 0) QThread::msleep(RetryPauseMs);
  }
}

// ---------------------------------------------------------------------------
// TFR operations

void TShtrih::SetCashier(const QString& text) {
  TFR::SetCashier(text);
  // Text before the first "&" is the INN and the rest is the name: "123&Anna" gives "123" and
  // "Anna". Without "&" the whole text is the name and the INN is emptied.
  const int amp = text.indexOf(QLatin1Char('&'));
  CashierInn = amp >= 0 ? text.left(amp) : QString();
  const QString name = amp >= 0 ? text.mid(amp + 1) : text;
  // The INN is already set at this point, so PrintCheque sends it even when the name is not
  // written to the device.
  if (!SET_NAME || name.isEmpty() || !SelectLogicalDevice()) return;
  // Addresses the name cell in the row of the current operator. It runs again before WriteTable so
  // that the target does not depend on what GetFieldStruct left in the properties.
  const auto selectField = [this] {
    const QVariant row = Get(QStringLiteral("OperatorNumber"));
    Put(QStringLiteral("RowNumber"), row);
    Put(QStringLiteral("TableNumber"), 2);
    Put(QStringLiteral("FieldNumber"), 2);
    Put(QStringLiteral("Password"), Password);
  };
  selectField();
  Call(QStringLiteral("GetFieldStruct"));
  if (GetInt(QStringLiteral("ResultCode")) != 0) return;
  // The device states the size of its field, and a longer name is cut to it.
  Put(QStringLiteral("ValueOfFieldString"), name.left(GetInt(QStringLiteral("FieldSize"))));
  selectField();
  Call(QStringLiteral("WriteTable"));
}

bool TShtrih::CancelCheck() {
  if (!ReadStatus()) return false;
  // With no open document there is nothing to cancel, and that counts as success.
  if (GetInt(QStringLiteral("ECRMode")) != kModeDocumentOpen) return true;
  return RunWithRetry(QStringLiteral("CancelCheck"));
}

bool TShtrih::CashIncome(const TDecimal& sum) {
  if (!SelectLogicalDevice()) return false;
  Put(QStringLiteral("Summ1"), sum.ToDouble());
  return RunWithRetry(QStringLiteral("CashIncome"));
}

bool TShtrih::CashOutcome(const TDecimal& sum) {
  if (!SelectLogicalDevice()) return false;
  Put(QStringLiteral("Summ1"), sum.ToDouble());
  return RunWithRetry(QStringLiteral("CashOutcome"));
}

// Sets number only on success, so a caller can tell a failed read from any real number.
bool TShtrih::ReadLastDocNumber(int& number) {
  if (!SelectLogicalDevice()) return false;
  Put(QStringLiteral("Password"), Password);
  if (Call(QStringLiteral("FNGetStatus")) != 0) return false;
  number = GetInt(QStringLiteral("DocumentNumber"));
  return true;
}

int TShtrih::GetLastDocNumber() {
  // Without the status no number: a made-up one would let the workplace take
  // an unprinted cheque for printed under an earlier document's number.
  int number = -1;
  return ReadLastDocNumber(number) ? number : -1;
}

bool TShtrih::Connect() {
  if (!SelectLogicalDevice()) return false;
  Put(QStringLiteral("Password"), Password);
  return CallKept(QStringLiteral("Connect"));
}

bool TShtrih::IsConnected() {
  if (!SelectLogicalDevice()) return false;
  Put(QStringLiteral("Password"), Password);
  return CallKept(QStringLiteral("CheckConnection"));
}

// Gives the device's date at midnight; the time of day comes from GetTime. A failed status gives
// an invalid value, which SetDateTime relies on.
QDateTime TShtrih::GetDate() {
  if (!SelectLogicalDevice() || Call(QStringLiteral("GetECRStatus")) != 0) return QDateTime();
  return QDateTime(Get(QStringLiteral("Date")).toDate(), QTime(0, 0));
}

QString TShtrih::GetErrorText() {
  // A text set by the program wins over the driver's description of its last result.
  if (!ErrorText.isEmpty()) return TFR::GetErrorText();
  return Get(QStringLiteral("ResultCodeDescription")).toString();
}

bool TShtrih::FindDevice() {
  // The search can leave other values in these properties, so they are remembered and put back
  // when no device answers.
  const QVariant port = Get(QStringLiteral("ComNumber"));
  const QVariant rate = Get(QStringLiteral("BaudRate"));
  if (!CallMethod(QStringLiteral("FindDevice"))) {
    SetErrorText(QStringLiteral("Метод FindDevice не поддерживается драйвером. Возможно, стоит обновить драйвер кассы!"));
    return false;
  }
  if (GetInt(QStringLiteral("ResultCode")) == 0) return true;
  Put(QStringLiteral("ComNumber"), port);
  Put(QStringLiteral("BaudRate"), rate);
  return false;
}

bool TShtrih::ZReport() {
  if (!ReadStatus()) return false;
  if (GetInt(QStringLiteral("ECRMode")) == kModeShiftClosed) {
    ShowMsg(QStringLiteral("Не было операций с момента последнего отчета!"));
    return true;
  }
  return RunWithRetry(QStringLiteral("PrintReportWithCleaning"));
}

QString TShtrih::GetSerialNumber() {
  if (!SelectLogicalDevice()) return QString();
  Put(QStringLiteral("Password"), Password);
  if (Call(QStringLiteral("FNGetSerial")) == 0) return Get(QStringLiteral("SerialNumber")).toString();
  // When the fiscal storage gives no serial number, the number from the settings stands in.
  return TSettings::GetValue(kSettingChequeKkmNum);
}

bool TShtrih::XReport() { return ReadStatus() && RunWithRetry(QStringLiteral("PrintReportWithoutCleaning")); }

int TShtrih::GetModel() {
  if (!SelectLogicalDevice() || Call(QStringLiteral("GetECRStatus")) != 0) return -1;
  const QString model = QString::number(GetInt(QStringLiteral("UModel")));
  // The serial number is part of the hash, so the value identifies one register and not just its
  // model.
  return int(HashText(model + QLatin1Char(' ') + Get(QStringLiteral("SerialNumber")).toString()));
}

QString TShtrih::GetDeviceName() {
  if (!SelectLogicalDevice() || Call(QStringLiteral("GetECRStatus")) != 0) return QString();
  const QString description = Get(QStringLiteral("UDescription")).toString().trimmed();
  return description + QStringLiteral(" № ") + Get(QStringLiteral("SerialNumber")).toString();
}

int TShtrih::GetNextDocNumber() {
  // Without the status or the last number the EGAIS cheque would go out
  // under a wrong number: no number then.
  if (!ReadStatus()) return -1;
  // The mode is read before ReadLastDocNumber, whose own driver call could change the properties.
  const bool closed = GetInt(QStringLiteral("ECRMode")) == kModeShiftClosed;
  int last = 0;
  if (!ReadLastDocNumber(last)) return -1;
  // After document 41 the next cheque is 42 in an open shift and 43 in a closed one.
  return last + (closed ? 2 : 1);  // opening the shift takes a number
}

int TShtrih::GetCheckShiftNumber() { return GetShiftNumber(); }

bool TShtrih::OpenDrawer() {
  if (!SelectLogicalDevice()) return false;
  Put(QStringLiteral("Password"), Password);
  return CallKept(QStringLiteral("OpenDrawer"));
}

bool TShtrih::OpenShift(bool checkFirst) {
  if (!checkFirst) return SelectLogicalDevice() && RunWithRetry(QStringLiteral("FNOpenSession"));
  if (!ReadStatus()) return false;
  // Any mode but "closed" passes, an expired shift included; PrintCheque deals with that one
  // before it gets here.
  if (GetInt(QStringLiteral("ECRMode")) != kModeShiftClosed) return true;
  Put(QStringLiteral("Password"), Password);
  const bool opened = RunWithRetry(QStringLiteral("FNOpenSession"));
  if (OpenShiftWaitMs > 0) QThread::msleep(OpenShiftWaitMs);
  return opened;
}

void TShtrih::LoadSettings() {
  const auto str = [this](const QString& key, const QString& def = QString()) {
    return TSettings::GetValue(kFrSection, Name, key, def);
  };
  const auto num = [this](const QString& key, int def) { return TSettings::GetInt(kFrSection, Name, key, def); };
  const auto flag = [this](const QString& key, bool def) { return TSettings::GetBool(kFrSection, Name, key, def); };
  UNAME = str(FrKey::UNAME);
  Port = num(FrKey::PORT, -1);
  Rate = num(FrKey::RATE, -1);
  Password = num(FrKey::PASSWORD, kShtrihDefaultPassword);
  MAXLENGTH = num(ShtrihKey::MAXLENGTH, 100);
  // Held back until the end, because SetTimeout may have to select the logical device and needs
  // USE_LD and LD loaded first.
  const int timeout = num(ShtrihKey::TIMEOUT, 1000);
  LOCAL = flag(ShtrihKey::LOCAL, true);
  QR = num(ShtrihKey::QR, 1);
  ALCO = flag(FrKey::ALCO, false);
  TABACCO = flag(FrKey::TABACCO, false);
  PIVO = flag(FrKey::PIVO, false);
  DEFAULT = flag(FrKey::DEFAULT, false);
  USE_FN = flag(FrKey::USE_FN, true);
  SET_NAME = flag(ShtrihKey::SET_NAME, true);
  if (IsListed()) {
    NDS = flag(FrKey::NDS, false);
    USE_LD = flag(ShtrihKey::USE_LD, false);
    LD = num(ShtrihKey::LD, -1);
    const QString org = str(FrKey::ORG);
    Org = TOrg();
    if (!org.isEmpty()) dm->GetOrg(org, Org);
    PODR_ID = str(FrKey::PODR_ID);
    // Must follow the loading of SET_NAME, Password, USE_LD and LD, since SetCashier uses them to
    // write the name to the device.
    SetCashier(str(FrKey::OPNAME));
  } else {
    NDS = TSettings::GetBool(kSettingNds, false);
    USE_LD = false;
  }
  // Port and rate go to the driver only as a pair; with either one unset the driver keeps its own.
  if (Port != -1 && Rate != -1 && LOCAL && !USE_LD) {
    SetComNumber(Port);
    SetBaudRate(Rate);
  }
  SetTimeout(timeout);
}

void TShtrih::SaveSettings() {
  const auto put = [this](const QString& key, const QString& value) {
    TSettings::SetValue(kFrSection, Name, key, value);
  };
  const auto putInt = [&put](const QString& key, int value) { put(key, QString::number(value)); };
  const auto putFlag = [this](const QString& key, bool value) { TSettings::SetBool(kFrSection, Name, key, value); };
  put(FrKey::UNAME, UNAME);
  if (IsListed()) {
    put(FrKey::OPNAME, Cashier);
    put(FrKey::ORG, Org.ID);
    put(FrKey::PODR_ID, PODR_ID);
  }
  putFlag(ShtrihKey::LOCAL, LOCAL);
  // Taken from the driver and not from the field, so a port or rate found by FindDevice is what
  // gets stored.
  Port = GetComNumber();
  putInt(FrKey::PORT, Port);
  Rate = GetBaudRate();
  putInt(FrKey::RATE, Rate);
  putInt(FrKey::PASSWORD, Password);
  putInt(ShtrihKey::TIMEOUT, GetTimeout());
  putInt(ShtrihKey::MAXLENGTH, MAXLENGTH);
  putInt(ShtrihKey::QR, QR);
  putFlag(ShtrihKey::SET_NAME, SET_NAME);
  putFlag(FrKey::USE_FN, USE_FN);
  putFlag(ShtrihKey::USE_LD, USE_LD);
  putInt(ShtrihKey::LD, LD);
}

bool TShtrih::CheckPrinterState() {
  if (!ReadStatus()) return false;
  (void)GetInt(QStringLiteral("ECRMode"));
  bool result = true;
  switch (GetInt(QStringLiteral("ECRAdvancedMode"))) {
    case 1:
    case 2:
      SetErrorText(QStringLiteral("Необходимо вставить чековую ленту в кассу!"));
      result = false;
      break;
    case 3:  // paper is back: go on printing
      Call(QStringLiteral("ContinuePrint"));
      result = RunWithRetry(QStringLiteral("GetECRStatus"));
      break;
    default: break;
  }
  // An old driver only brings a warning and does not change the result.
  if (!IsDriverVersionOK()) ShowMsg(kShtrihOldDriverText);
  return result;
}

// A register that is not attached to this computer needs no port or rate here.
bool TShtrih::IsConfigured() { return (Port != -1 && Rate != -1) || !LOCAL; }

QString TShtrih::GetINN() { return QString(); }

bool TShtrih::IsShiftExpired() { return ReadStatus() && GetInt(QStringLiteral("ECRMode")) == kModeShiftExpired; }

bool TShtrih::SetDateTime(const QDateTime& when) {
  const QDateTime at = when.isValid() ? when : QDateTime::currentDateTime();
  const QDate day = at.date();
  const QDate deviceDay = GetDate().date();
  // With the device at 10 May, 11 May is accepted and 12 May refused; earlier dates pass. A device
  // date that can't be read is refused too, as there is nothing to compare with.
  if (!deviceDay.isValid() || day > deviceDay.addDays(1)) {
    SetErrorText(QStringLiteral("Запрещено переводить дату более чем на один день вперед! Проверьте системную дату!"));
    return false;
  }
  if (Get(QStringLiteral("Date")).toDate() != day) {
    Put(QStringLiteral("Date"), day);
    // ConfirmDate runs only after a successful SetDate, so LastResult holds the first failure of
    // the two, or 0.
    if (CallKept(QStringLiteral("SetDate"))) (void)CallKept(QStringLiteral("ConfirmDate"));
    if (LastResult != 0) return false;
  }
  Put(QStringLiteral("Time"), at.time());
  return CallKept(QStringLiteral("SetTime"));
}

int TShtrih::GetShiftNumber() {
  if (!ReadStatus()) return -1;
  // The driver's number is one behind the one reported: SessionNumber 17 gives shift 18.
  return GetInt(QStringLiteral("SessionNumber")) + 1;
}

QString TShtrih::GetModeText() {
  if (!SelectLogicalDevice()) return QString();
  if (!RunWithRetry(QStringLiteral("GetECRStatus"))) return QStringLiteral("Не удалось получить состояние кассы");
  return Get(QStringLiteral("ECRModeDescription")).toString();
}

QTime TShtrih::GetTime() {
  if (!SelectLogicalDevice() || Call(QStringLiteral("GetECRStatus")) != 0) return QTime();
  return Get(QStringLiteral("Time")).toTime();
}

QString TShtrih::GetDriverVersion() { return Get(QStringLiteral("DriverVersion")).toString(); }

QDateTime TShtrih::GetDateValue() { return GetDate(); }
