/*
 * Drives an ATOL cash register through one of two driver objects, 8 or 10: drv_ holds the object
 * and DriverKind tells which dialect it speaks. With driver 8 an operation sets properties, calls
 * a method and reads properties back; with driver 10 it sets parameters, runs a command or query
 * and reads the answer's parameters. A value read back belongs to the last successful call, so the
 * code of that call is checked before the value is used. The constructor makes the object before
 * LoadSettings, which may push a port and speed into it.
 */
#include "fiscal/atol.h"

#include <algorithm>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/settings.h"
#include "platform/driver_object.h"
#include "services/program_settings.h"

namespace {

// Driver 8's BaudRate codes and their baud.
const std::pair<int, int> kBaudCodes[] = {{3, 1200},  {4, 2400},   {5, 4800},   {7, 9600},  {9, 14400},
                                          {10, 19200}, {12, 38400}, {14, 57600}, {18, 115200}};
// Driver 10's baud constants.
const std::pair<int, const char*> kBaudConstants[] = {
    {1200, "LIBFPTR_PORT_BR_1200"},   {2400, "LIBFPTR_PORT_BR_2400"},   {4800, "LIBFPTR_PORT_BR_4800"},
    {9600, "LIBFPTR_PORT_BR_9600"},   {19200, "LIBFPTR_PORT_BR_19200"}, {38400, "LIBFPTR_PORT_BR_38400"},
    {57600, "LIBFPTR_PORT_BR_57600"}, {115200, "LIBFPTR_PORT_BR_115200"}};

// Stands for a USB connection in the port numbers GetPortNumber and SetPortNumber exchange with
// driver 10; other values there are COM numbers.
constexpr int kUsbPort = 1000;

}  // namespace

// A code outside the table gives 115200, so the caller gets a usable speed whatever the driver
// holds. Code 9 gives 14400.
int AtolBaudRateOfCode(int code) {
  for (const auto& [c, baud] : kBaudCodes)
    if (c == code) return baud;
  return 115200;
}

// The reverse lookup does not fall back to a speed: -1 tells SetBaudRate to leave driver 8's
// setting as it is.
int AtolCodeOfBaudRate(int baud) {
  for (const auto& [code, b] : kBaudCodes)
    if (b == baud) return code;
  return -1;
}

// Driver 8 numbers COM ports from 1001, so 1003 is COM3. 1000 and below name no COM port and give
// -1. SetPortNumber adds the same 1000 back.
int AtolPortOfNumber(int number) { return number > 1000 ? number - 1000 : -1; }

// Takes a bare number ("3") or a name holding COM in either case ("com12", also after a device
// prefix). Gives -1 when neither form is found.
int AtolPortOfComFile(const QString& file) {
  bool ok = false;
  const int bare = file.trimmed().toInt(&ok);
  if (ok) return bare;
  const int at = int(file.indexOf(QStringLiteral("COM"), 0, Qt::CaseInsensitive));
  if (at < 0) return -1;
  QString digits;
  // Only the digits right after COM count, so "COM12:" gives 12. With no digit there the string
  // stays empty, toInt fails and the result is -1.
  for (const QChar c : file.mid(at + 3)) {
    if (!c.isDigit()) break;
    digits += c;
  }
  const int port = digits.toInt(&ok);
  return ok ? port : -1;
}

// Cuts by the length in UTF-8 while walking UTF-16 units, so a character is never split. With
// maxBytes 5, three Cyrillic letters of 2 bytes each are cut to two: 4 bytes fit, 6 would not.
QString CutUtf8(const QString& text, int maxBytes) {
  int bytes = 0;
  qsizetype end = 0;
  while (end < text.size()) {
    // A surrogate pair is one character of 4 bytes and has to be taken or dropped whole; end
    // therefore moves by 2 for it.
    const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size();
    const char32_t code = pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1)) : text.at(end).unicode();
    const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (bytes + size > maxBytes) break;
    bytes += size;
    end += pair ? 2 : 1;
  }
  return text.left(end);
}

// One flat list for all modes, with each mode's submodes in a row. AtolModeText finds a text by
// position, so inserting or removing an entry shifts the texts after it and calls for new kBases.
const QStringList& AtolModeTexts() {
  static const QStringList texts{
      QStringLiteral("Выбор"),
      QStringLiteral("Ожидание команды"),
      QStringLiteral("Ввод пароля"),
      QStringLiteral("Ожидание ввода номера секции"),
      QStringLiteral("ККМ ожидает сканирования штрихкода"),
      QStringLiteral("Прием платежей"),
      QStringLiteral("Ожидание команды"),
      QStringLiteral("Ввод пароля"),
      QStringLiteral("Идет печать Х-отчета"),
      QStringLiteral("Ожидание команды"),
      QStringLiteral("Ввод пароля"),
      QStringLiteral("Идет печать Z-отчета или контрольной ленты"),
      QStringLiteral("Ожидание подтверждения гашения (закрытия смены)"),
      QStringLiteral("Ввод даты с клавиатуры"),
      QStringLiteral("Ожидание подтверждения общего гашения"),
      QStringLiteral("Идет общее гашение"),
      QStringLiteral("Ввод положения точки с клавиатуры"),
      QStringLiteral("Ожидание команды"),
      QStringLiteral("Ввод пароля"),
      QStringLiteral("Ожидание команды"),
      QStringLiteral("Ввод пароля"),
      QStringLiteral("Печать отчета"),
      QStringLiteral("Ожидание ввода данных"),
      QStringLiteral("Подтверждение входа в режим доступа к ФП"),
      QStringLiteral("Ожидание команды"),
      QStringLiteral("Печать отчета"),
      QStringLiteral("Идет обнуление таблиц и гашение операционных регистров"),
      QStringLiteral("Выполняется тестовый прогон"),
      QStringLiteral("Режим ввода времени с клавиатуры"),
      QStringLiteral("Режим тестов (для технологической ККМ)"),
      QStringLiteral("Ввод даты после замены ядра"),
      QStringLiteral("Ввод времени после замены ядра"),
      QStringLiteral("Начальная инициализация ККМ"),
      QStringLiteral("Ожидание подтверждения обнуления таблиц"),
      QStringLiteral("ККМ не инициализирована"),
      QStringLiteral("Разные накопители памяти"),
      QStringLiteral(" ККМ заблокирована при вводе даты, меньшей даты последней записи ФП"),
      QStringLiteral("Подтверждение ввода даты"),
      QStringLiteral("Оповещение о переводе часов на летнее/зимнее время"),
      QStringLiteral("Блокировка при ошибке ЭКЛЗ"),
      QStringLiteral("Блокировка при аппаратных ошибках")};
  return texts;
}

QString AtolModeText(int mode, int submode) {
  // Index in AtolModeTexts of submode 0 of each mode, 0 to 7. Mode 7 submode 11 is 25 + 11 = 36,
  // the lock by a date earlier than the last record.
  static const int kBases[] = {0, 1, 6, 9, 17, 19, 24, 25};
  const int base = mode >= 0 && mode < int(std::size(kBases)) ? kBases[mode] : 0;
  // value() gives an empty string for an index outside the list, which GetModeText takes as no
  // known meaning.
  return AtolModeTexts().value(base + submode);
}

// Null means that no driver is installed. With one installed the constructor can still throw
// EDriverObjectError, when neither object can be made.
std::unique_ptr<TFR> MakeAtol(const QString& name) {
  if (!IsAtolDriverInstalled()) return nullptr;
  return std::make_unique<TAtol>(name);
}

// ---------------------------------------------------------------------------

TAtol::TAtol(const QString& name) : TFR(name) {
  // Any stored value but 8, a missing one included, means driver 10.
  DriverKind = TSettings::GetInt(kFrSection, Name, AtolKey::DRIVER, 10) == 8 ? 8 : 10;
  try {
    drv_ = CreateDriverObject(DriverKind == 8 ? kAtol8ProgId : kAtol10ProgId);
  } catch (const EDriverObjectError&) {
    // The other driver stands in; when it is missing too, that error goes up.
    const int other = DriverKind == 8 ? 10 : 8;
    drv_ = CreateDriverObject(other == 8 ? kAtol8ProgId : kAtol10ProgId);
    DriverKind = other;
    TSettings::SetValue(kFrSection, Name, AtolKey::DRIVER, QString::number(other));
  }
  // Comes last because a local register's stored port and speed are set on drv_ at once.
  LoadSettings();
}

TAtol::~TAtol() { ReleaseDriver(); }

// Does nothing when the object is already gone. It picks the closing call by DriverKind, so
// DriverKind must still describe the held object when this runs. The destructor relies on the
// errors being caught here.
void TAtol::ReleaseDriver() {
  if (!drv_) return;
  // The driver's own errors have nowhere to go while it is let go.
  try {
    if (DriverKind == 8)
      Put(QStringLiteral("DeviceEnabled"), false);
    else
      Call(QStringLiteral("Close"));
  } catch (const EDriverObjectError&) {
  }
  drv_.reset();
}

QVariant TAtol::Get(const QString& property) { return drv_->GetProperty(property); }

int TAtol::GetInt(const QString& property) { return Get(property).toInt(); }

void TAtol::Put(const QString& property, const QVariant& value) { drv_->SetProperty(property, value); }

// Gives the method's numeric result. Callers take 0 as success, and CheckDocumentClosed takes a
// negative value as failure. An error of the object itself arrives as EDriverObjectError instead.
int TAtol::Call(const QString& method, const QVariantList& args) { return drv_->Invoke(method, args).toInt(); }

// Driver 10 publishes its constants as properties, so a LIBFPTR_ name is resolved by the object
// itself and no numeric values are kept here.
QVariant TAtol::C(const char* name) { return Get(QString::fromLatin1(name)); }

void TAtol::SetParam(const QVariant& param, const QVariant& value) {
  drv_->Invoke(QStringLiteral("setParam"), {param, value});
}

// Reads from the answer of the last query or command. Call it only after that returned 0, or the
// value is left from an earlier one; the other Param readers work the same way.
int TAtol::ParamInt(const char* param) { return drv_->Invoke(QStringLiteral("getParamInt"), {C(param)}).toInt(); }

bool TAtol::ParamBool(const char* param) { return drv_->Invoke(QStringLiteral("getParamBool"), {C(param)}).toBool(); }

QString TAtol::ParamString(const char* param) {
  return drv_->Invoke(QStringLiteral("getParamString"), {C(param)}).toString();
}

QDateTime TAtol::ParamDateTime(const char* param) {
  return drv_->Invoke(QStringLiteral("getParamDateTime"), {C(param)}).toDateTime();
}

// Only hands the setting over; it takes effect with applySingleSettings, so several settings can
// be changed and applied together.
void TAtol::SetSetting(const char* setting, const QVariant& value) {
  drv_->Invoke(QStringLiteral("setSingleSetting"), {C(setting), value});
}

// The data type goes in as a parameter before queryData, which fills the parameters that ParamInt
// and its siblings read. Returns 0 when there is an answer.
int TAtol::Query(const char* dataType) {
  SetParamC("LIBFPTR_PARAM_DATA_TYPE", dataType);
  return Call(QStringLiteral("queryData"));
}

// The same two steps as Query, but addressed to the fiscal storage, with its own parameter for the
// data type.
int TAtol::StorageQuery(const char* dataType) {
  SetParamC("LIBFPTR_PARAM_FN_DATA_TYPE", dataType);
  return Call(QStringLiteral("fnQueryData"));
}

// Driver 8 only. After true, the register's content is in properties whose names depend on the
// register: CheckState after 19, SessionOpened after 18, DocNumber after 51.
bool TAtol::ReadRegister(int number) {
  PutPassword();
  Put(QStringLiteral("RegisterNumber"), number);
  return Call(QStringLiteral("GetRegister")) == 0;
}

// Driver 8 only: its cash operations need mode 1, the X report mode 2 and the Z report mode 3
// before the command itself.
bool TAtol::EnterMode(int mode) {
  PutPassword();
  Put(QStringLiteral("Mode"), mode);
  return Call(QStringLiteral("SetMode")) == 0;
}

// On false, mode and submode are left untouched, so the caller must not use them as an answer.
bool TAtol::ReadMode(int& mode, int& submode) {
  if (DriverKind == 8) {
    PutPassword();
    if (Call(QStringLiteral("GetCurrentMode")) != 0) return false;
    mode = GetInt(QStringLiteral("Mode"));
    submode = GetInt(QStringLiteral("AdvancedMode"));
    return true;
  }
  if (Query("LIBFPTR_DT_STATUS") != 0) return false;
  mode = ParamInt("LIBFPTR_PARAM_MODE");
  submode = ParamInt("LIBFPTR_PARAM_SUBMODE");
  return true;
}

// ---------------------------------------------------------------------------
// Driver choice and connection

void TAtol::SetDriver(int kind) {
  // Choosing the current driver again costs nothing, and a kind other than 8 or 10 is ignored.
  if (kind == DriverKind || (kind != 8 && kind != 10)) return;
  const QString progId = kind == 8 ? kAtol8ProgId : kAtol10ProgId;
  // The new object first: when it cannot be made, the register keeps the one it has.
  std::unique_ptr<TDriverObject> made;
  try {
    made = CreateDriverObject(progId);
  } catch (const EDriverObjectError&) {
    // Raised again with the ProgID in the text, so the user sees which driver is missing. The
    // register still works with its old object at this point.
    throw EDriverObjectError(QStringLiteral("Не удалось создать объект ") + progId);
  }
  // The old object is let go before DriverKind changes, because ReleaseDriver closes it in the way
  // of the kind it finds there.
  ReleaseDriver();
  drv_ = std::move(made);
  DriverKind = kind;
  if (kind == 8) TSettings::SetValue(kFrSection, Name, AtolKey::DRIVER, QStringLiteral("8"));
}

bool TAtol::Connect() {
  if (DriverKind == 8) {
    Put(QStringLiteral("DeviceEnabled"), true);
    // The property is read back because setting it does not prove that the device answered.
    return Get(QStringLiteral("DeviceEnabled")).toBool();
  }
  // Both passwords are given to driver 10 before the connection is opened with them.
  SetUserPassword(UserPassword);
  SetAccessPassword(AccessPassword);
  Call(QStringLiteral("Open"));
  // The code of Open is passed over; the state of the connection decides, so a connection that is
  // already open counts as success.
  return drv_->Invoke(QStringLiteral("isOpened")).toBool();
}

bool TAtol::IsConnected() {
  if (DriverKind == 8) return Get(QStringLiteral("DeviceEnabled")).toBool();
  return drv_->Invoke(QStringLiteral("isOpened")).toBool();
}

void TAtol::SetAccessPassword(const QString& text) {
  AccessPassword = text;
  if (DriverKind == 8) {
    Put(QStringLiteral("AccessPassword"), text);
    return;
  }
  SetSetting("LIBFPTR_SETTING_ACCESS_PASSWORD", text);
  Call(QStringLiteral("applySingleSettings"));
}

void TAtol::SetUserPassword(const QString& text) {
  UserPassword = text;
  // Driver 8 has no such setting here; the text is only kept, for SaveSettings and for a later
  // change to driver 10.
  if (DriverKind == 8) return;
  SetSetting("LIBFPTR_SETTING_USER_PASSWORD", text);
  Call(QStringLiteral("applySingleSettings"));
}

// Gives the COM number, kUsbPort for USB with driver 10, or -1 for another kind of connection or
// an unreadable name.
int TAtol::GetPortNumber() {
  if (DriverKind == 8) return AtolPortOfNumber(GetInt(QStringLiteral("PortNumber")));
  const QString port =
      drv_->Invoke(QStringLiteral("getSingleSetting"), {C("LIBFPTR_SETTING_PORT")}).toString();
  if (port == C("LIBFPTR_PORT_USB").toString()) return kUsbPort;
  if (port != C("LIBFPTR_PORT_COM").toString()) return -1;
  return AtolPortOfComFile(
      drv_->Invoke(QStringLiteral("getSingleSetting"), {C("LIBFPTR_SETTING_COM_FILE")}).toString());
}

void TAtol::SetPortNumber(int port) {
  if (DriverKind == 8) {
    // COM3 is stored as 1003, the form AtolPortOfNumber undoes.
    Put(QStringLiteral("PortNumber"), port + 1000);
    return;
  }
  if (port == kUsbPort) {
    SetSetting("LIBFPTR_SETTING_PORT", C("LIBFPTR_PORT_USB").toString());
  } else {
    SetSetting("LIBFPTR_SETTING_PORT", C("LIBFPTR_PORT_COM").toString());
    // The port kind and the COM name are both set before the single apply below, so the driver
    // does not see one without the other.
    SetSetting("LIBFPTR_SETTING_COM_FILE", QStringLiteral("COM%1").arg(port));
  }
  Call(QStringLiteral("applySingleSettings"));
}

int TAtol::GetBaudRate() {
  if (DriverKind == 8) return AtolBaudRateOfCode(GetInt(QStringLiteral("BaudRate")));
  const QString rate =
      drv_->Invoke(QStringLiteral("getSingleSetting"), {C("LIBFPTR_SETTING_BAUDRATE")}).toString();
  // The setting comes back as the text of the driver's constant, so it is compared with each
  // constant's text. An unknown one counts as 115200.
  for (const auto& [baud, constant] : kBaudConstants)
    if (rate == C(constant).toString()) return baud;
  return 115200;
}

void TAtol::SetBaudRate(int baud) {
  if (DriverKind == 8) {
    const int code = AtolCodeOfBaudRate(baud);
    if (code >= 0) Put(QStringLiteral("BaudRate"), code);
    return;
  }
  if (baud == 14400) baud = 19200;  // driver 10 has no 14400
  // A speed without a constant in the table goes to the driver as its plain decimal text.
  QString value = QString::number(baud);
  for (const auto& [b, constant] : kBaudConstants)
    if (b == baud) value = C(constant).toString();
  SetSetting("LIBFPTR_SETTING_BAUDRATE", value);
  Call(QStringLiteral("applySingleSettings"));
}

void TAtol::ShowProperties() {
  if (DriverKind == 8) {
    (void)CallMethod(QStringLiteral("ShowProperties"));
    return;
  }
  Call(QStringLiteral("showProperties"), {C("LIBFPTR_GUI_PARENT_NATIVE"), 0});
}

// True means only that the call raised no error; the method's own result is not looked at.
bool TAtol::CallMethod(const QString& method) {
  try {
    drv_->Invoke(method);
    return true;
  } catch (const EDriverObjectError&) {
    return false;
  }
}

QString TAtol::GetErrorText() {
  // A text set by this program, such as a refusal in SetDateTime, goes before the driver's
  // description, which would speak of some earlier call.
  if (!ErrorText.isEmpty()) return TFR::GetErrorText();
  if (DriverKind == 8) return Get(QStringLiteral("ResultDescription")).toString();
  return drv_->Invoke(QStringLiteral("errorDescription")).toString();
}

// Driver 10 only, after a command that makes a fiscal document. The check is repeated as long as
// it fails and the user agrees. The result tells whether the document was closed, not whether it
// was printed.
bool TAtol::CheckDocumentClosed() {
  const auto description = [this] { return drv_->Invoke(QStringLiteral("errorDescription")).toString(); };
  while (Call(QStringLiteral("checkDocumentClosed")) < 0) {
    if (!AskYesCancel(QStringLiteral("Ошибка кассы! ") + description() + QStringLiteral(" Повторить операцию?")))
      break;
  }
  if (!ParamBool("LIBFPTR_PARAM_DOCUMENT_CLOSED")) return false;
  if (ParamBool("LIBFPTR_PARAM_DOCUMENT_PRINTED")) return true;
  // Closed in the fiscal storage but not printed: the document stands either way.
  while (Call(QStringLiteral("continuePrint")) < 0) {
    if (!AskYesCancel(QStringLiteral("Не удалось напечатать документ: ") + description() +
                      QStringLiteral(". Повторить печать?")))
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Settings

void TAtol::SetCashier(const QString& text) {
  TFR::SetCashier(text);
  // The text may carry the INN before an ampersand: "123&Name" gives INN 123 and Name. Without one
  // the whole text is the name and the INN is empty, so no INN from a former cashier stays behind.
  const int amp = int(text.indexOf(QLatin1Char('&')));
  CashierInn = amp >= 0 ? text.left(amp) : QString();
  CashierName = amp >= 0 ? text.mid(amp + 1) : text;
}

void TAtol::LoadSettings() {
  const auto str = [this](const QString& key, const QString& def = QString()) {
    return TSettings::GetValue(kFrSection, Name, key, def);
  };
  const auto num = [this](const QString& key, int def) { return TSettings::GetInt(kFrSection, Name, key, def); };
  const auto flag = [this](const QString& key) { return TSettings::GetBool(kFrSection, Name, key, false); };
  UNAME = str(FrKey::UNAME);
  AccessPassword = str(FrKey::PASSWORD, kAtolDefaultAccessPassword);
  UserPassword = str(AtolKey::USERPASSWORD, kAtolDefaultUserPassword);
  // An access password stored in its place is the factory user password.
  if (UserPassword == kAtolDefaultAccessPassword) UserPassword = kAtolDefaultUserPassword;
  MAXLENGTH = num(AtolKey::MAXLENGTH, 100);
  TAXTYPE = num(AtolKey::TAXTYPE, 4);
  LOCAL = flag(AtolKey::LOCAL);
  ALCO = flag(FrKey::ALCO);
  TABACCO = flag(FrKey::TABACCO);
  PIVO = flag(FrKey::PIVO);
  DEFAULT = flag(FrKey::DEFAULT);
  // -1 marks a value that is not stored. Port and speed are read only for a LOCAL register; for
  // others the driver keeps the connection it has.
  int port = -1, rate = -1;
  if (LOCAL) {
    port = num(FrKey::PORT, -1);
    rate = num(FrKey::RATE, -1);
  }
  if (IsListed()) {
    SetCashier(str(FrKey::OPNAME));
    const QString org = str(FrKey::ORG);
    // Reset first, so that a register without a stored organisation does not keep the one loaded
    // before.
    Org = TOrg();
    if (!org.isEmpty()) dm->GetOrg(org, Org);
    PODR_ID = str(FrKey::PODR_ID);
    NDS = flag(FrKey::NDS);
  } else {
    // An unlisted register has no NDS flag of its own and follows the program's common one;
    // SaveSettings accordingly does not write it.
    NDS = TSettings::GetBool(kSettingNds, false);
  }
  // Both must be known, since the pair is applied together; a lone port or speed leaves the
  // driver's connection alone.
  if (port != -1 && rate != -1 && LOCAL) {
    SetPortNumber(port);
    SetBaudRate(rate);
  }
}

void TAtol::SaveSettings() {
  const auto put = [this](const QString& key, const QString& value) {
    TSettings::SetValue(kFrSection, Name, key, value);
  };
  const auto putInt = [&put](const QString& key, int value) { put(key, QString::number(value)); };
  const auto putFlag = [this](const QString& key, bool value) { TSettings::SetBool(kFrSection, Name, key, value); };
  put(FrKey::UNAME, UNAME);
  if (IsListed()) put(FrKey::OPNAME, Cashier);
  put(FrKey::ORG, Org.ID);
  put(FrKey::PODR_ID, PODR_ID);
  putFlag(AtolKey::LOCAL, LOCAL);
  // Port and speed are asked of the driver, not of a field, so changes made in the driver's own
  // properties window are stored too. An unreadable port is stored as -1, which LoadSettings takes
  // as not set.
  putInt(FrKey::PORT, GetPortNumber());
  putInt(FrKey::RATE, GetBaudRate());
  put(FrKey::PASSWORD, AccessPassword);
  put(AtolKey::USERPASSWORD, UserPassword);
  putInt(AtolKey::MAXLENGTH, MAXLENGTH);
  putInt(AtolKey::TAXTYPE, TAXTYPE);
  if (IsListed()) putFlag(FrKey::NDS, NDS);
  put(AtolKey::DRIVER, DriverKind == 10 ? QStringLiteral("10") : QStringLiteral("8"));
}

// Either a complete port and speed or a stored driver choice is enough. The constructor stores
// that choice itself when it falls back to the other driver.
bool TAtol::IsConfigured() {
  const int port = TSettings::GetInt(kFrSection, Name, FrKey::PORT, -1);
  const int rate = TSettings::GetInt(kFrSection, Name, FrKey::RATE, -1);
  return (port != -1 && rate != -1) || TSettings::GetInt(kFrSection, Name, AtolKey::DRIVER, -1) != -1;
}

// ---------------------------------------------------------------------------
// Shift, reports, cash and the device's state

bool TAtol::CancelCheck() {
  if (DriverKind == 8) {
    // Register 19 holds the state of the receipt; a CheckState of 0 means there is nothing to
    // cancel, which counts as success.
    if (ReadRegister(19) && GetInt(QStringLiteral("CheckState")) != 0) return Call(QStringLiteral("CancelCheck")) == 0;
    return true;
  }
  // Without an answer the parameters are the previous query's: not a closed receipt.
  if (Query("LIBFPTR_DT_STATUS") != 0) return false;
  if (ParamInt("LIBFPTR_PARAM_RECEIPT_TYPE") == C("LIBFPTR_RT_CLOSED").toInt()) return true;
  return Call(QStringLiteral("cancelReceipt")) == 0;
}

// Driver 8 accepts the sum only in mode 1, so a refused mode ends the operation before any money
// is recorded. Driver 10 takes the sum as a parameter and needs no mode.
bool TAtol::CashIncome(const TDecimal& sum) {
  if (DriverKind == 8) {
    if (!EnterMode(1)) return false;
    Put(QStringLiteral("Summ"), sum.ToDouble());
    return Call(QStringLiteral("CashIncome")) == 0;
  }
  SetParam("LIBFPTR_PARAM_SUM", sum.ToDouble());
  return Call(QStringLiteral("cashIncome")) == 0;
}

bool TAtol::CashOutcome(const TDecimal& sum) {
  if (DriverKind == 8) {
    if (!EnterMode(1)) return false;
    Put(QStringLiteral("Summ"), sum.ToDouble());
    return Call(QStringLiteral("CashOutcome")) == 0;
  }
  SetParam("LIBFPTR_PARAM_SUM", sum.ToDouble());
  return Call(QStringLiteral("cashOutcome")) == 0;
}

// A number read without an answer would send an EGAIS cheque out under a
// wrong one: -1 then.
int TAtol::GetLastDocNumber() {
  if (DriverKind == 8) return ReadRegister(51) ? GetInt(QStringLiteral("DocNumber")) : -1;
  if (StorageQuery("LIBFPTR_FNDT_LAST_DOCUMENT") != 0) return -1;
  return ParamInt("LIBFPTR_PARAM_DOCUMENT_NUMBER");
}

// Predicts the number of the next receipt. After document 120 with the shift open it is 121. With
// the shift not open it is 122 on driver 10 and 123 on driver 8. Gives -1 when the shift state or
// the last number cannot be read.
int TAtol::GetNextDocNumber() {
  bool opened = false;
  if (DriverKind == 8) {
    if (!ReadRegister(18)) return -1;
    opened = Get(QStringLiteral("SessionOpened")).toBool();
  } else {
    if (Query("LIBFPTR_DT_STATUS") != 0) return -1;
    opened = ParamInt("LIBFPTR_PARAM_SHIFT_STATE") == C("LIBFPTR_SS_OPENED").toInt();
  }
  const int last = GetLastDocNumber();
  if (last < 0) return -1;
  // Opening the shift takes numbers of its own.
  return last + (opened ? 1 : DriverKind == 8 ? 3 : 2);
}

int TAtol::GetShiftNumber() {
  // Driver 8's counter is one behind the shift asked for, hence the 1 added: 41 there gives 42.
  if (DriverKind == 8) return ReadRegister(21) ? GetInt(QStringLiteral("Session")) + 1 : -1;
  if (StorageQuery("LIBFPTR_FNDT_SHIFT") != 0) return -1;
  bool ok = false;
  // The number is parsed from text so that an empty or odd answer gives -1 rather than 0.
  const int number = ParamString("LIBFPTR_PARAM_SHIFT_NUMBER").toInt(&ok);
  return ok ? number : -1;
}

int TAtol::GetCheckShiftNumber() { return GetShiftNumber(); }

// The time part is midnight; GetTime gives the clock. Without an answer driver 8 yields the
// computer's date and driver 10 an invalid value, so a caller that cares must check isValid().
QDateTime TAtol::GetDate() {
  if (DriverKind == 8) {
    PutPassword();
    if (Call(QStringLiteral("GetStatus")) != 0) return QDateTime::currentDateTime();
    const int year = GetInt(QStringLiteral("Year"));
    const int month = GetInt(QStringLiteral("Month"));
    return QDateTime(QDate(year, month, GetInt(QStringLiteral("Day"))), QTime(0, 0));
  }
  if (Query("LIBFPTR_DT_DATE_TIME") != 0) return QDateTime();
  return QDateTime(ParamDateTime("LIBFPTR_PARAM_DATE_TIME").date(), QTime(0, 0));
}

// Differs between the drivers as GetDate does: the computer's time on driver 8, an invalid QTime
// on driver 10.
QTime TAtol::GetTime() {
  if (DriverKind == 8) {
    PutPassword();
    if (Call(QStringLiteral("GetStatus")) != 0) return QTime::currentTime();
    const int hour = GetInt(QStringLiteral("Hour"));
    const int minute = GetInt(QStringLiteral("Minute"));
    return QTime(hour, minute, GetInt(QStringLiteral("Second")));
  }
  if (Query("LIBFPTR_DT_DATE_TIME") != 0) return QTime();
  return ParamDateTime("LIBFPTR_PARAM_DATE_TIME").time();
}

QDateTime TAtol::GetDateValue() { return GetDate(); }

bool TAtol::FindDevice() { return false; }

bool TAtol::ZReport() {
  if (DriverKind == 8) {
    if (!EnterMode(3)) return false;
    Put(QStringLiteral("ReportType"), 1);
    return Call(QStringLiteral("Report")) == 0;
  }
  SetParamC("LIBFPTR_PARAM_REPORT_TYPE", "LIBFPTR_RT_CLOSE_SHIFT");
  // On driver 10 the shift counts as closed only when the report's document is confirmed in the
  // storage as well.
  return Call(QStringLiteral("report")) == 0 && CheckDocumentClosed();
}

bool TAtol::XReport() {
  if (DriverKind == 8) {
    if (!EnterMode(2)) return false;
    Put(QStringLiteral("ReportType"), 2);
    return Call(QStringLiteral("Report")) == 0;
  }
  SetParamC("LIBFPTR_PARAM_REPORT_TYPE", "LIBFPTR_RT_X");
  if (Call(QStringLiteral("report")) != 0) return false;
  (void)CheckDocumentClosed();  // for its questions; the report is out either way
  return true;
}

// On driver 10 this asks the fiscal storage, while GetModel and GetDeviceName take the number from
// the device's status. When the device does not answer, the number stored in the settings is used.
QString TAtol::GetSerialNumber() {
  if (DriverKind == 8) {
    if (ReadRegister(47)) return Get(QStringLiteral("SerialNumber")).toString();
  } else if (StorageQuery("LIBFPTR_FNDT_FN_INFO") == 0) {
    return ParamString("LIBFPTR_PARAM_SERIAL_NUMBER");
  }
  return TSettings::GetValue(kSettingChequeKkmNum);
}

int TAtol::GetModel() {
  QString model, serial;
  if (DriverKind == 8) {
    PutPassword();
    if (Call(QStringLiteral("GetStatus")) != 0) return -1;
    model = QString::number(GetInt(QStringLiteral("UModel")));
    serial = Get(QStringLiteral("SerialNumber")).toString();
  } else {
    if (Query("LIBFPTR_DT_STATUS") != 0) return -1;
    model = QString::number(ParamString("LIBFPTR_PARAM_MODEL").toInt());
    serial = ParamString("LIBFPTR_PARAM_SERIAL_NUMBER");
  }
  // Not a model number but a hash of model and serial number, so two devices of one model give
  // different values. It serves for comparison only.
  return int(HashText(model + QLatin1Char(' ') + serial));
}

QString TAtol::GetDeviceName() {
  if (DriverKind == 8) {
    PutPassword();
    QString text;
    // The two calls are independent: when one fails, the text has just the other's part.
    if (Call(QStringLiteral("GetDeviceMetrics")) == 0) text = Get(QStringLiteral("UDescription")).toString();
    if (Call(QStringLiteral("GetStatus")) == 0) text += QStringLiteral(" № ") + Get(QStringLiteral("SerialNumber")).toString();
    return text;
  }
  if (Query("LIBFPTR_DT_STATUS") != 0) return QString();
  const QString name = ParamString("LIBFPTR_PARAM_MODEL_NAME");
  return name + QStringLiteral(" № ") + ParamString("LIBFPTR_PARAM_SERIAL_NUMBER");
}

bool TAtol::OpenDrawer() { return Call(QStringLiteral("OpenDrawer")) == 0; }

bool TAtol::IsSessionOpened() {
  if (DriverKind == 8) return ReadRegister(18) && Get(QStringLiteral("SessionOpened")).toBool();
  if (Query("LIBFPTR_DT_STATUS") != 0) return false;
  // An expired shift has a state of its own on driver 10 and so does not count as opened here;
  // IsShiftExpired reports it.
  return ParamInt("LIBFPTR_PARAM_SHIFT_STATE") == C("LIBFPTR_SS_OPENED").toInt();
}

// With checkFirst an open shift is success and nothing is sent to open another.
bool TAtol::OpenShift(bool checkFirst) {
  if (checkFirst && IsSessionOpened()) return true;
  if (DriverKind == 8) {
    PutPassword();
    Put(QStringLiteral("Mode"), 1);
    Call(QStringLiteral("SetMode"));
    return Call(QStringLiteral("OpenSession")) == 0;
  }
  // The cashier's name (tag 1021) and INN (tag 1203) must be set before operatorLogin, which takes
  // them from the parameters. Empty ones are left out.
  if (!CashierName.isEmpty()) SetParam(1021, CashierName);
  if (!CashierInn.isEmpty()) SetParam(1203, CashierInn);
  Call(QStringLiteral("operatorLogin"));
  // A refused opening made no document: the last one's state says nothing of it.
  if (Call(QStringLiteral("openShift")) != 0) return false;
  return CheckDocumentClosed();
}

// Shows the user one message for the first trouble found and returns false. No answer from the
// device also gives false, but without a message.
bool TAtol::CheckPrinterState() {
  QString message;
  if (DriverKind == 8) {
    PutPassword();
    if (Call(QStringLiteral("GetCurrentMode")) != 0) return false;
    if (Get(QStringLiteral("OutOfPaper")).toBool()) {
      message = QStringLiteral("Ошибка кассы! Вставьте чековую ленту!");
    } else {
      // The first fault that is set gives the message; after that the empty check spares the
      // remaining reads.
      for (const char* fault :
           {"PrinterOverheatError", "PrinterCutMechanismError", "PrinterMechanismError", "PrinterConnectionFailed"})
        if (message.isEmpty() && Get(QString::fromLatin1(fault)).toBool())
          message = QStringLiteral("Ошибка кассы! Касса неисправна!");
    }
  } else {
    if (Query("LIBFPTR_DT_STATUS") != 0) return false;
    if (!ParamBool("LIBFPTR_PARAM_RECEIPT_PAPER_PRESENT")) {
      message = QStringLiteral("Ошибка кассы! Вставьте чековую ленту!");
    } else {
      static const std::pair<const char*, const char*> kFaults[] = {
          {"LIBFPTR_PARAM_COVER_OPENED", "Ошибка кассы! Открыта крышка!"},
          {"LIBFPTR_PARAM_BLOCKED", "Ошибка кассы! Касса заблокирована из-за ошибок!"},
          {"LIBFPTR_PARAM_PRINTER_OVERHEAT", "Ошибка кассы! Перегрев печатного механизма!"},
          {"LIBFPTR_PARAM_PRINTER_ERROR", "Ошибка кассы! Невосстановимая ошибка печатного механизма!"},
          {"LIBFPTR_PARAM_PRINTER_CONNECTION_LOST", "Ошибка кассы! Потеряно соединение с печатным механизмом!"}};
      // The order of the table is the order of importance: with the cover open and the head
      // overheated, only the cover is reported.
      for (const auto& [param, text] : kFaults)
        if (message.isEmpty() && ParamBool(param)) message = QString::fromUtf8(text);
    }
  }
  if (message.isEmpty()) return true;
  ShowMsg(message);
  return false;
}

QString TAtol::GetINN() { return QString(); }

bool TAtol::IsShiftExpired() {
  if (DriverKind == 8)
    return ReadRegister(18) && Get(QStringLiteral("SessionExceedLimit")).toBool() &&
           Get(QStringLiteral("SessionOpened")).toBool();
  if (Query("LIBFPTR_DT_STATUS") != 0) return false;
  return ParamInt("LIBFPTR_PARAM_SHIFT_STATE") == C("LIBFPTR_SS_EXPIRED").toInt();
}

bool TAtol::SetDateTime(const QDateTime& when) {
  // An invalid moment means the computer's clock.
  const QDateTime at = when.isValid() ? when : QDateTime::currentDateTime();
  const QDate day = at.date();
  const QDate deviceDay = GetDate().date();
  // With the device at the 10th, the 11th is accepted and the 12th refused. A date set too far
  // ahead is hard to undo, since the storage refuses dates earlier than its last record.
  if (day > deviceDay.addDays(1)) {
    SetErrorText(QStringLiteral("Запрещено переводить дату более чем на один день вперед! Проверьте системную дату!"));
    return false;
  }
  // 7.11: locked by a date earlier than the storage's last record.
  const bool setDate = deviceDay != day || GetModeCode() == u"7.11";
  // Only a change of date needs a closed shift; the time alone can be corrected while it is open.
  if (setDate && IsSessionOpened()) {
    SetErrorText(QStringLiteral("Смена открыта. Нельзя изменить дату кассы!"));
    return false;
  }
  if (DriverKind == 8) {
    if (setDate) {
      Put(QStringLiteral("Year"), day.year());
      Put(QStringLiteral("Month"), day.month());
      Put(QStringLiteral("Day"), day.day());
      int code = Call(QStringLiteral("SetDate"));
      // One repeat only, and the code of the second attempt replaces the first, so the checks
      // below judge the final outcome.
      if (code == -3893) code = Call(QStringLiteral("SetDate"));
      if (code == -3892)
        SetErrorText(QStringLiteral(
            "Попытка установить дату, меньшую даты последней записи в ФН. Необходимо установить новую дату!"));
      if (code != 0) return false;
    }
    // The time follows the date, so a refused date leaves the device's clock as it was.
    Put(QStringLiteral("hour"), at.time().hour());
    Put(QStringLiteral("minute"), at.time().minute());
    Put(QStringLiteral("second"), at.time().second());
    return Call(QStringLiteral("SetTime")) == 0;
  }
  // Driver 10 takes date and time in one value, so the date is written even when only the time
  // differs.
  SetParam("LIBFPTR_PARAM_DATE_TIME", at);
  return Call(QStringLiteral("writeDateTime")) == 0;
}

// Empty when the mode cannot be read, so a failed read never equals the 7.11 that SetDateTime
// looks for.
QString TAtol::GetModeCode() {
  int mode = 0, submode = 0;
  return ReadMode(mode, submode) ? QStringLiteral("%1.%2").arg(mode).arg(submode) : QString();
}

QString TAtol::GetModeText() {
  int mode = 0, submode = 0;
  if (!ReadMode(mode, submode)) return QString();
  QString text = QStringLiteral("Режим %1.%2").arg(mode).arg(submode);
  const QString meaning = AtolModeText(mode, submode);
  // A mode without a known text is shown by its numbers alone, without empty brackets.
  if (!meaning.isEmpty()) text += QStringLiteral(" (") + meaning + QLatin1Char(')');
  return text;
}

QString TAtol::GetDriverVersion() { return Get(QStringLiteral("Version")).toString(); }
