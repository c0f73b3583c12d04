#pragma once
// A recording fiscal register for the workplace tests: every call is kept
// with its arguments, results are scripted per operation, the error text is
// handed out once (as a driver does) and the mode text is fixed.
//
//   auto* fr = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>()));
//   fr->results["CashIncome"] = false;
//   fr->errorText = "Нет бумаги";
//   ...
//   EXPECT_EQ(fr->calls, QStringList{"CashIncome 100.5"});
#include <QFile>
#include <QHash>
#include <functional>
#include <QStringList>

#include "fiscal/fr_int.h"

class TFakeFR : public TFR {
 public:
  using TFR::TFR;

  QStringList calls;             // "Operation args"
  QHash<QString, bool> results;  // operation -> result; true when not scripted
  QString errorText;             // given by the next GetErrorText, then cleared
  QString modeText;
  // What the workplace's set-up reads.
  bool configured = true;
  QString inn;
  bool shiftExpired = false;
  // What the cheque closing reads; with recordReads those reads are kept in
  // calls too ("IsShiftExpired", "GetSerialNumber", ...).
  QString serial;
  int nextDoc = 0, checkShift = 0, lastDoc = 0, shift = 0;
  bool recordReads = false;
  // What the settings tabs read; FindDevice's result is scripted in results
  // and a found device counts as connected.
  bool connected = true;
  QDateTime deviceTime;

  bool CancelCheck() override { return Call(QStringLiteral("CancelCheck")); }
  bool CashIncome(const TDecimal& sum) override { return Call(QStringLiteral("CashIncome"), sum.ToString()); }
  bool CashOutcome(const TDecimal& sum) override { return Call(QStringLiteral("CashOutcome"), sum.ToString()); }
  int GetLastDocNumber() override { return printFile.isEmpty() ? lastDoc : int(PrintedDocuments().size()); }
  bool PrintCheque(bool isReturn, bool cash, bool openDrawer, const QString&, const TDecimal& given, bool byRegister) override {
    printedItems << ChequeItems(byRegister).size();
    if (onPrint) onPrint(false);
    if (!printFile.isEmpty() && results.value(QStringLiteral("PrintCheque"), true)) {
      // One line a document, on disk at once: the register remembers what it
      // printed when the program does not.
      QString line = QStringLiteral("%1 %2 %3").arg(QLatin1String(isReturn ? "return" : "sale"), QLatin1String(cash ? "cash" : "card"),
                                                    given.ToString());
      for (const TChequeItem& item : ChequeItems(byRegister))
        line += QStringLiteral(" %1x%2").arg(item.quantity.ToString(), item.price.ToString());
      QFile f(printFile);
      if (f.open(QIODevice::Append)) f.write((line + u'\n').toUtf8());
      f.close();
      if (onPrint) onPrint(true);
    }
    return Call(QStringLiteral("PrintCheque"), recordReads ? QStringLiteral("%1 %2 %3 %4 %5")
                                                                 .arg(isReturn)
                                                                 .arg(cash)
                                                                 .arg(openDrawer)
                                                                 .arg(given.ToString())
                                                                 .arg(byRegister)
                                                           : QStringLiteral("%1 %2").arg(isReturn).arg(cash));
  }
  QList<int> printedItems;  // how many positions each PrintCheque printed
  // With printFile the register keeps each printed document as a line of
  // that file (it outlives a killed program), and its last document number
  // is their count. onPrint runs before a document is printed (false) and
  // after (true).
  QString printFile;
  std::function<void(bool printed)> onPrint;
  QStringList PrintedDocuments() const {
    QFile f(printFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  bool Connect() override { return Call(QStringLiteral("Connect")); }
  bool IsConnected() override { return connected; }
  QDateTime GetDate() override { return deviceTime; }
  QString GetErrorText() override { return std::exchange(errorText, QString()); }
  bool FindDevice() override {
    const bool found = Call(QStringLiteral("FindDevice"));
    connected = connected || found;
    return found;
  }
  bool ZReport() override { return Call(QStringLiteral("ZReport")); }
  QString GetSerialNumber() override { return Read(QStringLiteral("GetSerialNumber"), serial); }
  bool XReport() override { return Call(QStringLiteral("XReport")); }
  int GetModel() override { return 0; }
  QString GetDeviceName() override { return QStringLiteral("fake"); }
  int GetNextDocNumber() override { return Read(QStringLiteral("GetNextDocNumber"), nextDoc); }
  int GetCheckShiftNumber() override { return Read(QStringLiteral("GetCheckShiftNumber"), checkShift); }
  bool OpenDrawer() override { return Call(QStringLiteral("OpenDrawer")); }
  bool OpenShift(bool) override { return Call(QStringLiteral("OpenShift")); }
  bool PrintEgaisSlip(const TNode&, bool) override { return Call(QStringLiteral("PrintEgaisSlip")); }
  void SetCashier(const QString& text) override {
    TFR::SetCashier(text);
    calls << QStringLiteral("SetCashier ") + text;
  }
  void LoadSettings() override { calls << QStringLiteral("LoadSettings"); }
  void SaveSettings() override { calls << QStringLiteral("SaveSettings"); }
  bool CheckPrinterState() override { return Call(QStringLiteral("CheckPrinterState")); }
  bool IsConfigured() override { return configured; }
  QString GetINN() override { return inn; }
  bool IsShiftExpired() override { return Read(QStringLiteral("IsShiftExpired"), shiftExpired); }
  bool SetDateTime(const QDateTime& when) override {
    return Call(QStringLiteral("SetDateTime"), when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
  }
  int GetShiftNumber() override { return shift; }
  QString GetModeText() override { return modeText; }
  QTime GetTime() override { return deviceTime.time(); }
  QString GetDriverVersion() override { return QString(); }
  QDateTime GetDateValue() override { return QDateTime(); }

 private:
  template <typename T> T Read(const QString& op, T value) {
    if (recordReads) calls << op;
    return value;
  }
  bool Call(const QString& op, const QString& args = QString()) {
    calls << (args.isEmpty() ? op : op + u' ' + args);
    return results.value(op, true);
  }
};
