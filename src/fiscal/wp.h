#pragma once
// The register of a shop without a fiscal register: the cheque is drawn as
// plain text on a receipt or an A4 printer. What only a fiscal register can
// do is refused; the rest answers without a device. It reads the workplace's
// program-wide keys and has no settings of its own name.
#include "fiscal/fr_int.h"

class QPainter;

class TWP : public TFR {
 public:
  TWP();

  bool CancelCheck() override { return true; }
  bool CashIncome(const TDecimal&) override { return Refuse(); }
  bool CashOutcome(const TDecimal&) override { return Refuse(); }
  int GetLastDocNumber() override { return 0; }
  bool PrintCheque(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                   const TDecimal& cashGiven, bool byRegister) override;
  bool Connect() override { return true; }
  bool IsConnected() override { return true; }
  QDateTime GetDate() override;
  QString GetErrorText() override;
  bool FindDevice() override { return true; }
  bool ZReport() override { return Refuse(); }
  QString GetSerialNumber() override { return KkmNum; }
  bool XReport() override { return Refuse(); }
  int GetModel() override { return 1; }
  QString GetDeviceName() override { return QStringLiteral("windows-принтер"); }
  int GetNextDocNumber() override { return GetLastDocNumber(); }
  int GetCheckShiftNumber() override { return GetShiftNumber(); }
  bool OpenDrawer() override { return Refuse(); }
  bool OpenShift(bool) override { return true; }
  bool PrintEgaisSlip(const TNode&, bool) override { return Refuse(); }
  void LoadSettings() override;
  void SaveSettings() override;
  bool CheckPrinterState() override { return true; }
  bool IsConfigured() override;
  QString GetINN() override { return QString(); }
  bool IsShiftExpired() override { return false; }
  bool SetDateTime(const QDateTime&) override { return true; }
  int GetShiftNumber() override { return 0; }
  QString GetModeText() override { return QString(); }
  QTime GetTime() override;
  QString GetDriverVersion() override { return QString(); }
  QDateTime GetDateValue() override { return GetDate(); }

  // One text block at top in the column, word-wrapped; gives its bottom.
  // A font name switches to the cheque's fixed-width face, a size other than
  // 0 sets the size; otherwise the previous line's font stays. alignment: 0
  // left, 1 centre, 2 right. Only while a cheque is being drawn.
  int DrawLine(const QString& text, int top, int size, const QString& fontName, int alignment);

  QString ShopName;
  QString ShopAddress;
  QString Kpp;
  QString KkmNum;
  int PageWidth = 0;  // printer pixels: the A4 column, else the page's width
  QString PrinterName;
  bool A4 = false;

 private:
  bool Refuse();
  bool DrawCheque(bool isReturn, bool cash, const TDecimal& cashGiven);
  QPainter* canvas_ = nullptr;
};
