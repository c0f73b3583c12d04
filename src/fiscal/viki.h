#pragma once
// The Viki Print register on a serial line. A command is one frame: STX, the
// password, a packet id (0x20..0xF0, one more for every command), the
// two-character command, its parameters each ended by FS, ETX and the XOR of
// everything after STX as two hex digits. The device answers with a frame of
// the same id carrying a two-digit error code ("00" = success) and data
// fields; texts travel in CP866.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "fiscal/fr_int.h"

class QSerialPort;

// The Viki Print keys beside the shared ones of FrKey.
namespace VikiKey {
inline const QString CHECK_CON = QStringLiteral("CHECK_CON");  // periodic link check on [0]
inline const QString CHECK_INT = QStringLiteral("CHECK_INT");  // its period, seconds [10]
}  // namespace VikiKey

inline const QString kVikiDefaultPassword = QStringLiteral("KVOX");
inline constexpr int kVikiDefaultRate = 57600;
inline constexpr int kVikiFirstPacketId = 0x20;
inline constexpr int kVikiLastPacketId = 0xF0;

class TViki : public TFR {
 public:
  explicit TViki(const QString& name);
  ~TViki() override;

  int Timeout = 10000;         // reply timeout, ms
  int FindTimeout = 500;       // the ACK wait per port of the search, ms
  int KeepAliveInterval = -1;  // seconds between link checks; -1 = off
  // The system's name of the port ("ttyUSB0") or its device path.
  QString PortName;
  int Rate = kVikiDefaultRate;
  QString Password = kVikiDefaultPassword;
  bool NDS = false;
  bool USE_FN = true;
  int LineWidth = 32;  // characters per printed line, read by CheckPrinterState
  int PacketId = kVikiFirstPacketId;
  qint64 LastExchange = 0;  // Tick() of the last valid reply
  qint64 LastCheck = 0;     // Tick() of the last link check
  bool Busy = false;        // a command is under way
  // The last command: its error code ("99" = no valid reply), name,
  // parameters as sent, and the reply's data fields.
  QString ErrorCode;
  QString LastCommand;
  QStringList SentParams;
  QList<QByteArray> ReplyFields;

  // The system's serial ports in the order FindDevice tries them.
  static std::function<QStringList()> AvailablePorts;
  // A monotonic clock in milliseconds.
  static qint64 Tick();

  // CP866, with bytes that would end a field or the frame made blanks.
  static QByteArray ToOem(const QString& text);
  // The value rounded to digits places: 3 with 4 → "3.0000", 2.999 with 2 → "3.00".
  static QString FormatNumber(int digits, const TDecimal& value);
  // A request frame; parameters are sent as they are.
  static QByteArray BuildFrame(const QByteArray& password, int packetId, const QByteArray& command,
                               const QList<QByteArray>& params);

  // One command and its reply within timeoutMs (Timeout when negative).
  // Afterwards ErrorCode, ReplyFields and, without a valid reply, the error
  // text describe the result; true for "00".
  bool Send(const QByteArray& command, const QList<QByteArray>& params = {}, int timeoutMs = -1);
  int ReplyInt(int i) const;  // -1 when missing or no number
  QString ReplyText(int i) const;
  bool EnsureConnected();
  // n for a port "ttyS<n-1>" (a stored bare port number), else -1.
  int GetPortNumber() const;
  // The periodic link check: "00" once its period has passed since the last
  // reply (or the last check); false when the link is lost.
  bool KeepAlive();

  bool GetStatus(int& fatal, int& current, int& document);
  bool IsDocumentOpen();
  bool IsShiftOpenFlag();
  int GetLineLength();  // -1 without an answer
  // The text of the first of bits that is set in word, or empty.
  static QString FirstFlagText(int word, const QList<std::pair<int, const char*>>& bits);
  bool WaitPrinterReady(int seconds);
  // Alignment: 0 left, 1 centre, 2 right.
  bool PrintText(const QString& text, int alignment);
  bool ServiceCommand();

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
  // EnsureConnected, then Send.
  bool Command(const QByteArray& command, const QList<QByteArray>& params = {});
  bool OpenPort(QSerialPort& port, const QString& name);
  // ENQ, then whether the first byte within ms is ACK.
  static bool Enquire(QSerialPort& port, int ms);
  bool ReadReply(int timeoutMs);
  bool ParseReply(const QByteArray& frame);
  // A cash deposit ('4') or payout ('5') document.
  bool CashDocument(char type, const TDecimal& sum);
  bool ReadLastDocNumber(int& number);
  // "78": the shift's number and whether it is open.
  bool ReadShift(int& number, bool& open);
  bool IsListed() const { return !IsSingleRegisterName(Name); }
  QByteArray CashierOem() const { return ToOem(Cashier); }
  std::unique_ptr<QSerialPort> port_;
  bool connected_ = false;
};

std::unique_ptr<TFR> MakeViki(const QString& name);
