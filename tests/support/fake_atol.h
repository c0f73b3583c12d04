#pragma once
// An ATOL register behind the recording driver objects of both drivers:
// "AddIn.Fptr10" (driver 10) and "AddIn.FprnM45" (driver 8). One device
// state stands behind both; every method answers its queued code (0 when
// none is queued) and, on success, moves the device as a register would: a
// receipt opens and closes, each closed document takes the next number, a
// shift opens and closes.
//
// Driver 10's LIBFPTR_ constants are whatever the object says: each name the
// driver reads gets a number of its own on its first read, far from the
// fiscal tag numbers. Calls10() shows the names in place of those numbers
// and leaves the constant reads out:
//
//   TFakeAtol dev;
//   TAtol fr("ATOL");
//   ...
//   dev.Calls10()  // {"setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL)", "openReceipt()", ...}
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "platform/fake_driver_object.h"

class TFakeAtol {
 public:
  explicit TFakeAtol(bool with10 = true, bool with8 = true);
  ~TFakeAtol();
  TFakeAtol(const TFakeAtol&) = delete;
  TFakeAtol& operator=(const TFakeAtol&) = delete;

  TFakeDriverObject drv10, drv8;

  // The device: an open shift 7, last document 120, paper in, both document
  // flags of checkDocumentClosed true.
  bool shiftOpen = true;
  bool shiftExpired = false;
  int shift = 7;
  int lastDoc = 120;
  bool receiptOpen = false;
  bool paper = true;
  bool documentClosed = true;
  bool documentPrinted = true;
  int mode = 1, submode = 0;
  QDateTime clock{QDate(2026, 12, 17), QTime(10, 30, 0)};
  QString model = QStringLiteral("69");
  QString modelName = QStringLiteral("АТОЛ 30Ф");
  QString serial = QStringLiteral("00106108886521");
  QString fnSerial = QStringLiteral("9960440300123456");
  // Status flags by driver 10's parameter name (LIBFPTR_PARAM_COVER_OPENED,
  // ...) or driver 8's property name (PrinterOverheatError, ...); unset is false.
  QHash<QString, bool> statusFlags;
  // Driver 10's single settings as applied.
  QHash<QString, QString> settings;  // by setting name

  // The codes the next calls of method answer, in order (either driver).
  void Queue(const QString& method, const QList<int>& codes);
  // The description of a code ("Ошибка <code>" when not given).
  QHash<int, QString> descriptions;

  // The number of a LIBFPTR_ name (given on first use).
  int Const(const QString& name);
  // The name of a number given to a LIBFPTR_ name; empty for others.
  QString ConstName(int number) const { return names_.value(number); }
  // What driver 10's parameter holds now (set by the program or a query).
  QVariant Param(const QString& name) { return params_.value(Const(name)); }
  QVariant Param(int tag) const { return params_.value(tag); }
  // Driver 10's calls, readable (constant reads left out).
  QStringList Calls10() const;
  // Driver 8's calls.
  QStringList Calls8() const { return drv8.Log(); }
  void ClearCalls() {
    drv10.ClearCalls();
    drv8.ClearCalls();
  }

 private:
  int Answer(const QString& method, TFakeDriverObject& d, bool driver10);
  void FillStatus();
  void Fill8();
  QString ArgText(const QVariant& value) const;
  QHash<QString, QList<int>> queued_;
  QHash<QString, int> numbers_;
  QHash<int, QString> names_;
  QHash<int, QVariant> params_;
  bool opened_ = false;
  int lastCode_ = 0;
  bool with10_, with8_;
};
