/*
 * Stands in for a real register behind the TFR interface by giving fixed answers: commands return
 * true, numbers are 0 and texts are mostly empty. No state is held between calls, so no order of
 * calls is needed and a printed cheque changes no later answer. Only the date, the time and the
 * serial number are looked up when asked.
 */
#pragma once
// The demo register (type 0): every operation succeeds at once without a
// device, so the workplace's own flow can be tried. Nothing is printed or kept.
#include "fiscal/fr_int.h"

class TDemoFR : public TFR {
 public:
  using TFR::TFR;

  bool CancelCheck() override { return true; }
  bool CashIncome(const TDecimal&) override { return true; }
  bool CashOutcome(const TDecimal&) override { return true; }
  int GetLastDocNumber() override { return 0; }
  bool PrintCheque(bool, bool, bool, const QString&, const TDecimal&, bool) override { return true; }
  bool Connect() override { return true; }
  bool IsConnected() override { return true; }
  QDateTime GetDate() override;
  QString GetErrorText() override { return QString(); }
  bool FindDevice() override { return true; }
  bool ZReport() override { return true; }
  // SYSTEM/CHEQUE/KKM_NUM, so that EGAIS cheques can be tried too.
  QString GetSerialNumber() override;
  bool XReport() override { return true; }
  int GetModel() override { return 0; }
  QString GetDeviceName() override { return QStringLiteral("демо"); }
  // Goes through GetLastDocNumber, as the check shift number goes through GetShiftNumber, so each
  // pair stays equal if one is changed.
  int GetNextDocNumber() override { return GetLastDocNumber(); }
  int GetCheckShiftNumber() override { return GetShiftNumber(); }
  bool OpenDrawer() override { return true; }
  bool OpenShift(bool) override { return true; }
  bool PrintEgaisSlip(const TNode&, bool) override { return true; }
  void LoadSettings() override {}
  void SaveSettings() override {}
  bool CheckPrinterState() override { return true; }
  bool IsConfigured() override { return true; }
  QString GetINN() override { return QString(); }
  // Must stay false: no shift is tracked here, so ZReport could not clear an expired one.
  bool IsShiftExpired() override { return false; }
  bool SetDateTime(const QDateTime&) override { return true; }
  int GetShiftNumber() override { return 0; }
  QString GetModeText() override { return QString(); }
  QTime GetTime() override;
  QString GetDriverVersion() override { return QStringLiteral("ФР не установлен"); }
  QDateTime GetDateValue() override { return GetDate(); }
};
