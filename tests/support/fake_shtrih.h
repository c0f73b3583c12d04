#pragma once
// A Shtrih-M register behind the recording driver object: it answers every
// method the driver code calls with a result code (queued per method, 0 when
// none is queued), keeps the device's state in the driver's properties and
// moves it as a register would: a shift opens and closes, each closed
// document takes the next number, the subtotal grows with every item.
//
//   TFakeShtrih dev;                       // registered as "Addin.DrvFR"
//   dev.Queue("FNOperation", {80, 0});     // busy once, then done
//   TShtrih fr("SHTRIH");
//   ...
//   EXPECT_TRUE(dev.drv.Log().contains("FNCloseCheckEx()"));
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/fake_driver_object.h"

class TFakeShtrih {
 public:
  // The device: open shift (ECRMode 2), model 0 (36 characters a line),
  // shift 6, last document 120, driver 4.15 unless said otherwise.
  explicit TFakeShtrih(bool registered = true);
  ~TFakeShtrih();
  TFakeShtrih(const TFakeShtrih&) = delete;
  TFakeShtrih& operator=(const TFakeShtrih&) = delete;

  TFakeDriverObject drv;

  // The codes the next calls of method answer, in order.
  void Queue(const QString& method, const QList<int>& codes);
  // ResultCodeDescription of a code ("Ошибка <code>" when not given).
  QHash<int, QString> descriptions;

  // State, read and written through the driver's properties.
  void Set(const QString& property, const QVariant& value) { drv.SetValue(property, value); }
  int Int(const QString& property) const { return drv.Value(property).toInt(); }
  // The driver's calls since the last ClearCalls, without the ResultCode reads.
  QStringList Calls() const;

  // With documentsFile the device keeps each closed cheque as a line of that
  // file ("sale card 0", "return cash 100": kind, payment, cash given), which
  // outlives a killed program, and its last document number is 120 plus
  // their count.
  QString documentsFile;
  QStringList Documents() const;
  // Runs as each method is called, before it answers.
  std::function<void(const QString& method)> onCall;

 private:
  int Answer(const QString& method);
  QHash<QString, QList<int>> queued_;
  bool registered_;
};
