#pragma once
// The Shtrih-M register, driven through the maker's driver object
// "Addin.DrvFR": the program puts properties, calls a method and reads
// ResultCode (0 = success). The order of those calls is the contract with the
// driver, so every operation keeps it exactly.
#include <memory>

#include "fiscal/fr_int.h"

class TDriverObject;

inline const QString kShtrihProgId = QStringLiteral("Addin.DrvFR");
inline const QString kShtrihOldDriverText = QStringLiteral(
    "Установлена старая версия драйвера Штрих-М. Касса может работать некорректно. Обновите драйвер!");
// The factory password of the register's system administrator.
inline constexpr int kShtrihDefaultPassword = 30;

// The Shtrih-M keys beside the shared ones of FrKey.
namespace ShtrihKey {
inline const QString MAXLENGTH = QStringLiteral("MAXLENGTH");  // longest item name printed [100]
inline const QString TIMEOUT = QStringLiteral("TIMEOUT");      // the driver's timeout, ms [1000]
inline const QString LOCAL = QStringLiteral("LOCAL");          // attached to this computer [1]
inline const QString QR = QStringLiteral("QR");                // 0 PrintBarCodeGraph, 1 Print2DBarcode [1]
inline const QString SET_NAME = QStringLiteral("SET_NAME");    // write the cashier into the operator table [1]
inline const QString USE_LD = QStringLiteral("USE_LD");        // through a logical device of the driver [0]
inline const QString LD = QStringLiteral("LD");                // that device's number [-1]
}  // namespace ShtrihKey

// The driver's connection codes. Baud: codes 0..6 are 2400..115200; any other
// code reads as 115200, a baud outside the table has no code (-1).
int ShtrihBaudRateOfCode(int code);
int ShtrihCodeOfBaudRate(int baud);
// Timeout: codes 0..150 are milliseconds, 151..249 steps of 150 ms from 300,
// 250..255 steps of 15 s from 30 s. A value is written as a code of its own
// range, rounded down, at least 100 ms and at most code 255.
int ShtrihTimeoutOfCode(int code);
int ShtrihCodeOfTimeout(int ms);
// Characters per printed line by the driver's UModel.
int ShtrihLineLengthOfModel(int model);

class TShtrih : public TFR {
 public:
  // Makes the driver object (raises when the driver is not installed), then
  // reads the settings.
  explicit TShtrih(const QString& name);
  ~TShtrih() override;

  // How long a command the device keeps answering "busy" is repeated, the
  // pause between tries, and the wait after a shift is opened.
  int RetryLimitMs = 30000;
  int RetryPauseMs = 200;
  int OpenShiftWaitMs = 3000;

  int LastResult = 0;  // the code the last Boolean operation kept
  int Password = kShtrihDefaultPassword;
  QString CashierInn;  // sent as fiscal tag 1203
  int MAXLENGTH = 100;
  bool LOCAL = true;
  int QR = 1;
  bool SET_NAME = true;
  bool USE_FN = true;
  bool NDS = false;
  bool USE_LD = false;
  int LD = -1;
  // PORT and RATE as stored (-1 when unset).
  int Port = -1;
  int Rate = -1;

  // Connection helpers.
  bool SelectLogicalDevice();
  void SetPassword(int value);
  int GetComNumber();
  void SetComNumber(int port);
  int GetBaudRate();
  void SetBaudRate(int baud);
  int GetTimeout();
  void SetTimeout(int ms);
  int GetLineLength();
  bool IsDriverVersionOK();
  // A parameterless method by name; false when the driver has no such method
  // or the call fails.
  bool CallMethod(const QString& method);
  // 0 success, -1 try again, 1 failure, from ResultCode.
  int CheckResult();
  bool RunWithRetry(const QString& method);

  // Printing (alignment: 0 left, 1 centre, 2 right; method: the QR setting).
  bool PrintText(const QString& text, int alignment);
  bool PrintQRCode(const QString& text, int method);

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
  QVariant Get(const QString& property);
  int GetInt(const QString& property);
  void Put(const QString& property, const QVariant& value);
  int Call(const QString& method);
  // Calls a method and keeps the code it returns.
  bool CallKept(const QString& method);
  // Selects the logical device and reads the status with retry.
  bool ReadStatus();
  bool ReadLastDocNumber(int& number);
  bool IsListed() const { return !IsSingleRegisterName(Name); }
  std::unique_ptr<TDriverObject> drv_;
  int checkedCode_ = 0;  // the ResultCode CheckResult acted on
};

// A register of kind "SHTRIH"; none when the driver is not installed.
std::unique_ptr<TFR> MakeShtrih(const QString& name);
