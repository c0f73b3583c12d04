#pragma once
// The ATOL register, driven through one of the maker's two driver objects:
// "AddIn.Fptr10" (driver 10: parameters set with setParam, a method, answers
// read with getParam*; its LIBFPTR_ constants are read from the object by
// name and passed back unchanged) or the older "AddIn.FprnM45" (driver 8:
// properties put, a method that returns 0 on success). FR/<name>/DRIVER picks
// one. The order of the calls is the contract with the driver.
#include <QByteArray>
#include <QVariant>
#include <memory>

#include "fiscal/fr_int.h"

class TDriverObject;

inline const QString kAtol10ProgId = QStringLiteral("AddIn.Fptr10");
inline const QString kAtol8ProgId = QStringLiteral("AddIn.FprnM45");
// The register's factory passwords.
inline const QString kAtolDefaultAccessPassword = QStringLiteral("0");
inline const QString kAtolDefaultUserPassword = QStringLiteral("30");

// Set by IsAtolDriverInstalled: which of the two driver objects can be made.
extern bool Fptr10Installed;
extern bool FprnM45Installed;

// The ATOL keys beside the shared ones of FrKey.
namespace AtolKey {
inline const QString DRIVER = QStringLiteral("DRIVER");              // "10" or "8" [10]
inline const QString USERPASSWORD = QStringLiteral("USERPASSWORD");  // [kAtolDefaultUserPassword]
inline const QString MAXLENGTH = QStringLiteral("MAXLENGTH");        // longest item name, UTF-8 bytes [100]
inline const QString TAXTYPE = QStringLiteral("TAXTYPE");            // driver 8's tax number of every item [4]
inline const QString LOCAL = QStringLiteral("LOCAL");                // attached to this computer [0]
}  // namespace AtolKey

// Driver 8's connection codes. A baud code outside the table reads as
// 115200; a baud outside it has no code (-1). PortNumber is 1000 + the COM
// port; a value of 1000 or less reads as -1.
int AtolBaudRateOfCode(int code);
int AtolCodeOfBaudRate(int baud);
int AtolPortOfNumber(int number);
// Driver 10's COM file: "COM" followed by a number, or a bare number; -1 else.
int AtolPortOfComFile(const QString& file);
// text cut to at most maxBytes bytes of UTF-8, never inside a character.
QString CutUtf8(const QString& text, int maxBytes);

// The device state texts, indexed by a base per mode plus the submode.
const QStringList& AtolModeTexts();
// The text of a mode and submode; empty outside the table.
QString AtolModeText(int mode, int submode);

class TAtol : public TFR {
 public:
  // Makes the driver object of FR/<name>/DRIVER, or the other one when that
  // is missing (and stores the fallback); raises when neither exists. Then
  // reads the settings.
  explicit TAtol(const QString& name);
  ~TAtol() override;

  int DriverKind = 10;  // 8 or 10
  QString AccessPassword = kAtolDefaultAccessPassword;
  QString UserPassword = kAtolDefaultUserPassword;
  QString CashierName;  // fiscal tag 1021
  QString CashierInn;   // fiscal tag 1203
  bool NDS = false;     // driver 10 sends each item's VAT type
  int MAXLENGTH = 100;
  int TAXTYPE = 4;
  bool LOCAL = false;

  // Replaces the driver object by the kind's (8 or 10); raises "Не удалось
  // создать объект ..." when it cannot be made, leaving the kind as it was.
  void SetDriver(int kind);
  void SetAccessPassword(const QString& text);
  void SetUserPassword(const QString& text);
  // 1000 stands for USB; -1 when the driver's setting is neither.
  int GetPortNumber();
  void SetPortNumber(int port);
  int GetBaudRate();
  void SetBaudRate(int baud);
  // The driver's own settings window.
  void ShowProperties();
  // A parameterless method by name; false when the driver has no such method.
  bool CallMethod(const QString& method);
  // Driver 10, after each command that makes a fiscal document: asks while
  // the check fails, then whether the document is closed (and printed).
  bool CheckDocumentClosed();
  bool IsSessionOpened();
  // "mode.submode"; empty without an answer.
  QString GetModeCode();
  // alignment: 0 left, 1 centre, any other right.
  bool PrintText(const QString& text, int alignment);
  bool PrintCheque10(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                     const TDecimal& cashGiven, bool byRegister);
  bool PrintCheque8(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                    const TDecimal& cashGiven, bool byRegister);

  void SetCashier(const QString& text) override;
  bool CancelCheck() override;
  bool CashIncome(const TDecimal& sum) override;
  bool CashOutcome(const TDecimal& sum) override;
  int GetLastDocNumber() override;
  bool PrintCheque(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                   const TDecimal& cashGiven, bool byRegister) override;
  bool Connect() override;
  bool IsConnected() override;
  QDateTime GetDate() override;
  QString GetErrorText() override;
  bool FindDevice() override;
  bool ZReport() override;
  QString GetSerialNumber() override;
  bool XReport() override;
  int GetModel() override;
  QString GetDeviceName() override;
  int GetNextDocNumber() override;
  int GetCheckShiftNumber() override;
  bool OpenDrawer() override;
  bool OpenShift(bool checkFirst) override;
  bool PrintEgaisSlip(const TNode& reply, bool cut) override;
  void LoadSettings() override;
  void SaveSettings() override;
  bool CheckPrinterState() override;
  bool IsConfigured() override;
  QString GetINN() override;
  bool IsShiftExpired() override;
  bool SetDateTime(const QDateTime& when) override;
  int GetShiftNumber() override;
  QString GetModeText() override;
  QTime GetTime() override;
  QString GetDriverVersion() override;
  QDateTime GetDateValue() override;

 private:
  // Both drivers.
  QVariant Get(const QString& property);
  int GetInt(const QString& property);
  void Put(const QString& property, const QVariant& value);
  int Call(const QString& method, const QVariantList& args = {});
  // Driver 10: a LIBFPTR_ constant by its name, as the driver has it.
  QVariant C(const char* name);
  void SetParam(const QVariant& param, const QVariant& value);
  void SetParam(const char* param, const QVariant& value) { SetParam(C(param), value); }
  void SetParamC(const char* param, const char* constant) { SetParam(C(param), C(constant)); }
  int ParamInt(const char* param);
  bool ParamBool(const char* param);
  QString ParamString(const char* param);
  QDateTime ParamDateTime(const char* param);
  void SetSetting(const char* setting, const QVariant& value);
  // Driver 10's queries: queryData of the data type, fnQueryData of the
  // storage data type; the method's result.
  int Query(const char* dataType);
  int StorageQuery(const char* dataType);
  // Driver 8: Password, RegisterNumber, GetRegister = 0.
  bool ReadRegister(int number);
  void PutPassword() { Put(QStringLiteral("Password"), AccessPassword); }
  // Driver 8: Password, Mode, SetMode = 0.
  bool EnterMode(int mode);
  // The mode and submode, false without an answer.
  bool ReadMode(int& mode, int& submode);
  void ReleaseDriver();
  bool IsListed() const { return !IsSingleRegisterName(Name); }
  std::unique_ptr<TDriverObject> drv_;
};

// A register of kind "ATOL"; none when neither driver object is installed.
std::unique_ptr<TFR> MakeAtol(const QString& name);
