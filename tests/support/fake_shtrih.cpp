/*
 * Scripts a driver object so that code talking to a fiscal register meets a believable device. The
 * constructor fills the properties, then gives each method of one table a handler that runs the
 * test's hook, takes the next queued code and, only when that code is 0, applies the method's
 * effect. The device's state lives in the driver's own properties, so effects read their input
 * there and leave their results there. Closed cheques can also go to a file, which then decides
 * the document number.
 */
#include "support/fake_shtrih.h"

#include <QDate>
#include <QFile>
#include <QTime>

namespace {

const char* const kProgId = "Addin.DrvFR";

double Num(const TFakeDriverObject& d, const char* property) { return d.Value(property).toDouble(); }

}  // namespace

TFakeShtrih::TFakeShtrih(bool registered) : registered_(registered) {
  Set("ECRMode", 2);
  Set("ECRAdvancedMode", 0);
  Set("ECRModeDescription", "Открытая смена, 24 часа не кончились");
  Set("UModel", 0);
  Set("UDescription", "ШТРИХ-М-01Ф ");
  Set("SerialNumber", "0012345678901234");
  Set("SessionNumber", 6);
  Set("DocumentNumber", 120);
  Set("DriverMajorVersion", 4);
  Set("DriverMinorVersion", 15);
  Set("DriverVersion", "4.15.0.850");
  Set("Date", QDate(2026, 12, 17));
  Set("Time", QTime(10, 30, 0));
  Set("ComNumber", 1);
  Set("BaudRate", 6);
  Set("Timeout", 155);
  Set("OperatorNumber", 30);
  Set("FieldSize", 21);
  Set("LDNumber", 0);
  Set("ResultCode", 0);
  Set("ResultCodeDescription", "Ошибок нет");

  // Each method answers its queued code; on success it moves the device.
  const auto item = [](TFakeDriverObject& d) {
    d.SetValue("ECRMode", 8);
    // Adds one position to the running sum: with Subtotal 100, Quantity 2 and Price 50.5 it
    // becomes 201. The driver code must have set both properties before the call.
    d.SetValue("Subtotal", Num(d, "Subtotal") + Num(d, "Quantity") * Num(d, "Price"));
  };
  // An empty effect still matters: a method listed here gets a handler, so it answers queued codes
  // and sets ResultCode while the device stays as it was.
  const QHash<QString, std::function<void(TFakeDriverObject&)>> effects{
      {"FNOpenSession", [](TFakeDriverObject& d) { d.SetValue("ECRMode", 2); }},
      {"PrintReportWithCleaning",
       [](TFakeDriverObject& d) {
         d.SetValue("ECRMode", 4);
         d.SetValue("SessionNumber", d.Value("SessionNumber").toInt() + 1);
         d.SetValue("DocumentNumber", d.Value("DocumentNumber").toInt() + 1);
       }},
      {"OpenCheck", [](TFakeDriverObject& d) { d.SetValue("ECRMode", 8); }},
      {"FNOperation", item},
      {"Sale", item},
      {"ReturnSale", item},
      {"CheckSubTotal", [](TFakeDriverObject& d) { d.SetValue("Summ1", Num(d, "Subtotal")); }},
      {"CancelCheck",
       [](TFakeDriverObject& d) {
         d.SetValue("ECRMode", 2);
         d.SetValue("Subtotal", 0.0);
       }},
      {"CloseCheck", {}},
      {"FNCloseCheckEx", {}},
      {"GetECRStatus", {}}, {"FNGetStatus", {}}, {"FNGetSerial", {}}, {"Connect", {}}, {"Disconnect", {}},
      {"CheckConnection", {}}, {"CashIncome", {}}, {"CashOutcome", {}},
      {"PrintReportWithoutCleaning", {}}, {"OpenDrawer", {}}, {"PrintString", {}}, {"LoadBlockData", {}},
      {"Print2DBarcode", {}}, {"PrintBarCodeGraph", {}}, {"CutCheck", {}}, {"ContinuePrint", {}},
      {"GetActiveLD", {}}, {"SetActiveLD", {}}, {"GetFieldStruct", {}}, {"WriteTable", {}}, {"SetDate", {}},
      {"ConfirmDate", {}}, {"SetTime", {}}, {"FNSendTLVOperation", {}}, {"FNSendCustomerEmail", {}},
      {"FNSendTag", {}}, {"FindDevice", {}}, {"ShowProperties", {}}};
  // Kept apart from the table because it needs this for documentsFile. It serves both closing
  // methods, so old and new style closings leave the same trace.
  const auto closes = [this](TFakeDriverObject& d) {
    d.SetValue("ECRMode", 2);
    d.SetValue("Subtotal", 0.0);
    d.SetValue("DocumentNumber", d.Value("DocumentNumber").toInt() + 1);
    if (documentsFile.isEmpty()) return;
    const double cash = Num(d, "Summ1");
    const QString line = QStringLiteral("%1 %2 %3\n")
                             .arg(QLatin1String(d.Value("CheckType").toInt() == 2 ? "return" : "sale"),
                                  QLatin1String(cash > 0 ? "cash" : "card"), QString::number(cash));
    // The file is closed when the effect returns, so the line is written before the driver code
    // sees its result code.
    QFile f(documentsFile);
    if (f.open(QIODevice::Append)) f.write(line.toUtf8());
  };
  for (auto it = effects.cbegin(); it != effects.cend(); ++it) {
    const QString method = it.key();
    auto effect = it.value();
    if (method == "CloseCheck" || method == "FNCloseCheckEx") effect = closes;
    // Method and effect are captured by value, since the table is gone once the constructor ends.
    // The handler also holds this, so the object must stay at one address.
    drv.OnInvoke(method, [this, method, effect](TFakeDriverObject& d, const QVariantList&) {
      // The hook runs before a code is taken or any state moves, so a program stopped inside it
      // leaves the device as if the call had never happened.
      if (onCall) onCall(method);
      // The number of a device that keeps its documents on disk is theirs.
      if (!documentsFile.isEmpty()) d.SetValue("DocumentNumber", 120 + int(Documents().size()));
      // A failing code skips the effect. With two lines in the file the number is 122 here, and a
      // successful close raises it to 123 as it writes the third line.
      const int code = Answer(method);
      if (code == 0 && effect) effect(d);
      return QVariant(code);
    });
  }
  if (registered_) drv.RegisterAs(kProgId);
}

TFakeShtrih::~TFakeShtrih() {
  // Only an instance that registered itself clears the entry, so an unregistered one leaves
  // another device's registration alone.
  if (registered_) RegisterDriverObject(kProgId, nullptr);
}

void TFakeShtrih::Queue(const QString& method, const QList<int>& codes) { queued_[method] << codes; }

int TFakeShtrih::Answer(const QString& method) {
  QList<int>& queue = queued_[method];
  // Codes are used up one per call: after {80, 0} the first call fails with 80, the second
  // succeeds, and later calls get 0 from the empty queue.
  const int code = queue.isEmpty() ? 0 : queue.takeFirst();
  Set("ResultCode", code);
  Set("ResultCodeDescription",
      code == 0 ? QStringLiteral("Ошибок нет") : descriptions.value(code, QStringLiteral("Ошибка %1").arg(code)));
  return code;
}

QStringList TFakeShtrih::Documents() const {
  QFile f(documentsFile);
  // A file that can't be opened, such as one not written yet, counts as no documents, which puts
  // the document number at 120.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList TFakeShtrih::Calls() const {
  QStringList calls = drv.Log();
  calls.removeAll(QStringLiteral("get ResultCode"));
  return calls;
}
