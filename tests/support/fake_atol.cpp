/*
 * Imitates a cash register behind two driver interfaces, version 10 with numbered parameters and
 * version 8 with named properties. Both work on one set of fields for the shift, receipt, clock
 * and document number, so a test sets the state once for either driver. Most methods go through
 * Answer, which supplies a queued error code or 0, and change the state only on success. The calls
 * recorded for driver 10 can be read back as text through Calls10.
 */
#include "support/fake_atol.h"

namespace {

// The names under which the two objects are registered, so that code asking for a driver by name
// receives the imitation.
const char* const kProgId10 = "AddIn.Fptr10";
const char* const kProgId8 = "AddIn.FprnM45";
// Far from the fiscal tag numbers (1008 .. 1212) and the plain values sent.
constexpr int kFirstConstant = 100001;

}  // namespace

// Both objects are fully wired whatever the flags say. The flags only decide which of them is
// registered and can be found by name.
TFakeAtol::TFakeAtol(bool with10, bool with8) : with10_(with10), with8_(with8) {
  settings.insert("LIBFPTR_SETTING_PORT", QString::number(Const("LIBFPTR_PORT_COM")));
  settings.insert("LIBFPTR_SETTING_COM_FILE", "COM3");
  settings.insert("LIBFPTR_SETTING_BAUDRATE", QString::number(Const("LIBFPTR_PORT_BR_115200")));

  // Driver 10: constants by name, parameters and queries.
  drv10.SetFallback([this](const QString& name) {
    // Any name with this prefix is accepted and gets a number when first read, so the constants
    // need no list here. Other unknown names give an invalid value.
    return name.startsWith(QStringLiteral("LIBFPTR_"), Qt::CaseInsensitive) ? QVariant(Const(name)) : QVariant();
  });
  drv10.SetValue("Version", "10.9.5.0");
  // Parameters, settings and the other handlers up to errorDescription do not pass through Answer.
  // Queue cannot make them fail, and they leave the last error code untouched.
  drv10.OnInvoke("setParam", [this](TFakeDriverObject&, const QVariantList& a) {
    params_.insert(a.value(0).toInt(), a.value(1));
    return QVariant();
  });
  // The getters share one lookup and return the value as it was stored, without converting it to
  // the type in their name. A parameter that was never set gives an invalid value.
  for (const char* getter : {"getParamInt", "getParamBool", "getParamString", "getParamDateTime"})
    drv10.OnInvoke(getter, [this](TFakeDriverObject&, const QVariantList& a) {
      return params_.value(a.value(0).toInt());
    });
  drv10.OnInvoke("setSingleSetting", [this](TFakeDriverObject&, const QVariantList& a) {
    // Settings are kept under the constant's name instead of its number, since the numbers depend
    // on the order of first use.
    settings.insert(ConstName(a.value(0).toInt()), a.value(1).toString());
    return QVariant();
  });
  drv10.OnInvoke("getSingleSetting", [this](TFakeDriverObject&, const QVariantList& a) {
    return QVariant(settings.value(ConstName(a.value(0).toInt())));
  });
  drv10.OnInvoke("isOpened", [this](TFakeDriverObject&, const QVariantList&) { return QVariant(opened_); });
  // Describes the latest code given by Answer, so the text has to be fetched before another such
  // method is called. A code without an entry in descriptions gets a general text with its number.
  drv10.OnInvoke("errorDescription", [this](TFakeDriverObject&, const QVariantList&) {
    return QVariant(lastCode_ == 0 ? QStringLiteral("Ошибок нет")
                                   : descriptions.value(lastCode_, QStringLiteral("Ошибка %1").arg(lastCode_)));
  });
  // Reads a parameter that the caller has set before the method. A missing one reads as 0, which
  // matches no constant, because their numbers start at 100001.
  const auto param = [this](const char* name) { return params_.value(Const(name)).toInt(); };
  // What each method does to the state when it succeeds. An empty entry still answers with a code
  // and is recorded, but changes nothing.
  const QHash<QString, std::function<void()>> effects10{
      {"Open", [this] { opened_ = true; }},
      {"Close", [this] { opened_ = false; }},
      {"queryData",
       [this, param] {
         // Results go into the same map that setParam fills, and the caller then fetches them with
         // the getters.
         if (param("LIBFPTR_PARAM_DATA_TYPE") == Const("LIBFPTR_DT_STATUS")) FillStatus();
         if (param("LIBFPTR_PARAM_DATA_TYPE") == Const("LIBFPTR_DT_DATE_TIME"))
           params_.insert(Const("LIBFPTR_PARAM_DATE_TIME"), clock);
       }},
      {"fnQueryData",
       [this, param] {
         const int type = param("LIBFPTR_PARAM_FN_DATA_TYPE");
         if (type == Const("LIBFPTR_FNDT_LAST_DOCUMENT")) params_.insert(Const("LIBFPTR_PARAM_DOCUMENT_NUMBER"), lastDoc);
         if (type == Const("LIBFPTR_FNDT_SHIFT"))
           params_.insert(Const("LIBFPTR_PARAM_SHIFT_NUMBER"), QString::number(shift));
         if (type == Const("LIBFPTR_FNDT_FN_INFO")) params_.insert(Const("LIBFPTR_PARAM_SERIAL_NUMBER"), fnSerial);
       }},
      {"openReceipt", [this] { receiptOpen = true; }},
      {"closeReceipt",
       [this] {
         // Closing a receipt uses up a document number. Cancelling one, below, does not.
         receiptOpen = false;
         ++lastDoc;
       }},
      {"cancelReceipt", [this] { receiptOpen = false; }},
      {"checkDocumentClosed",
       [this] {
         params_.insert(Const("LIBFPTR_PARAM_DOCUMENT_CLOSED"), documentClosed);
         params_.insert(Const("LIBFPTR_PARAM_DOCUMENT_PRINTED"), documentPrinted);
       }},
      {"openShift",
       [this] {
         // An opened shift takes both a new shift number and a document number.
         shiftOpen = true;
         ++shift;
         ++lastDoc;
       }},
      {"report",
       [this, param] {
         // Other reports succeed without any effect. Closing keeps the shift number, which grows
         // only at the next opening.
         if (param("LIBFPTR_PARAM_REPORT_TYPE") != Const("LIBFPTR_RT_CLOSE_SHIFT")) return;
         shiftOpen = false;
         shiftExpired = false;
         ++lastDoc;
       }},
      {"writeDateTime", [this] { clock = params_.value(Const("LIBFPTR_PARAM_DATE_TIME")).toDateTime(); }},
      {"registration", {}}, {"payment", {}}, {"operatorLogin", {}}, {"continuePrint", {}}, {"cashIncome", {}},
      {"cashOutcome", {}}, {"printText", {}}, {"runCommand", {}}, {"cut", {}}, {"OpenDrawer", {}},
      {"applySingleSettings", {}}, {"showProperties", {}}};
  for (auto it = effects10.cbegin(); it != effects10.cend(); ++it) {
    // Name and effect are copied into the handler, because the table is local to the constructor
    // and the handler is called long after it has returned.
    const QString method = it.key();
    const auto effect = it.value();
    drv10.OnInvoke(method, [this, method, effect](TFakeDriverObject& d, const QVariantList&) {
      // The code is taken before the effect runs, so a queued error leaves the state as it was.
      const int code = Answer(method, d, true);
      // The document flags are read after a failed check too.
      if ((code == 0 || method == u"checkDocumentClosed") && effect) effect();
      return QVariant(code);
    });
  }

  // Driver 8: properties and methods.
  drv8.SetValue("Version", "8.16.3.4");
  drv8.SetValue("PortNumber", 1003);
  drv8.SetValue("BaudRate", 18);
  drv8.SetValue("DeviceEnabled", false);
  drv8.SetValue("ResultDescription", "Ошибок нет");
  // Shared by Delivery and CloseCheck, which both finish a receipt and use up a document number.
  const auto closes = [this](TFakeDriverObject&) {
    receiptOpen = false;
    ++lastDoc;
  };
  // These effects receive the object itself, because driver 8 returns its results in properties
  // and not in a parameter map.
  const QHash<QString, std::function<void(TFakeDriverObject&)>> effects8{
      {"GetRegister",
       [this](TFakeDriverObject& d) {
         // The caller puts a register number into a property first, and the number decides which
         // properties are filled. An unknown number changes nothing, and the call still answers 0.
         switch (d.Value("RegisterNumber").toInt()) {
           case 18:
             d.SetValue("SessionOpened", shiftOpen);
             d.SetValue("SessionExceedLimit", shiftExpired);
             break;
           case 19: d.SetValue("CheckState", receiptOpen ? 1 : 0); break;
           // Driver 8 gives a number one lower than driver 10 does: with shift at 5 it says 4.
           case 21: d.SetValue("Session", shift - 1); break;
           case 47: d.SetValue("SerialNumber", fnSerial); break;
           case 51: d.SetValue("DocNumber", lastDoc); break;
           default: break;
         }
       }},
      {"GetStatus",
       [this](TFakeDriverObject& d) {
         d.SetValue("Year", clock.date().year());
         d.SetValue("Month", clock.date().month());
         d.SetValue("Day", clock.date().day());
         d.SetValue("Hour", clock.time().hour());
         d.SetValue("Minute", clock.time().minute());
         d.SetValue("Second", clock.time().second());
         d.SetValue("UModel", model.toInt());
         d.SetValue("SerialNumber", serial);
       }},
      {"GetCurrentMode",
       [this](TFakeDriverObject& d) {
         d.SetValue("Mode", mode);
         d.SetValue("AdvancedMode", submode);
         // The same field has the opposite sense here: driver 10 reports that paper is present,
         // driver 8 that it is out.
         d.SetValue("OutOfPaper", !paper);
         // statusFlags is keyed by each driver's own names, so a flag set under a LIBFPTR_ name
         // does not appear here.
         for (const char* flag :
              {"PrinterOverheatError", "PrinterCutMechanismError", "PrinterMechanismError", "PrinterConnectionFailed"})
           d.SetValue(flag, statusFlags.value(flag));
       }},
      {"GetDeviceMetrics", [this](TFakeDriverObject& d) { d.SetValue("UDescription", modelName); }},
      {"NewDocument", [this](TFakeDriverObject&) { receiptOpen = true; }},
      {"Delivery", closes},
      {"CloseCheck", closes},
      {"CancelCheck", [this](TFakeDriverObject&) { receiptOpen = false; }},
      {"OpenSession",
       [this](TFakeDriverObject&) {
         shiftOpen = true;
         ++shift;
         ++lastDoc;
       }},
      {"Report",
       [this](TFakeDriverObject& d) {
         // Only report type 1 closes the shift.
         if (d.Value("ReportType").toInt() != 1) return;
         shiftOpen = false;
         shiftExpired = false;
         ++lastDoc;
       }},
      {"SetDate",
       [this](TFakeDriverObject& d) {
         // Changes the date and keeps the time, while SetTime does the reverse. Setting the whole
         // clock takes both calls.
         clock.setDate(QDate(d.Value("Year").toInt(), d.Value("Month").toInt(), d.Value("Day").toInt()));
       }},
      {"SetTime",
       [this](TFakeDriverObject& d) {
         clock.setTime(QTime(d.Value("hour").toInt(), d.Value("minute").toInt(), d.Value("second").toInt()));
       }},
      {"SetMode", {}}, {"Registration", {}}, {"Return", {}}, {"WriteAttribute", {}}, {"Payment", {}},
      {"CashIncome", {}}, {"CashOutcome", {}}, {"PrintString", {}}, {"PrintBarCode", {}}, {"FullCut", {}},
      {"OpenDrawer", {}}, {"ShowProperties", {}}};
  for (auto it = effects8.cbegin(); it != effects8.cend(); ++it) {
    const QString method = it.key();
    const auto effect = it.value();
    drv8.OnInvoke(method, [this, method, effect](TFakeDriverObject& d, const QVariantList&) {
      const int code = Answer(method, d, false);
      // No method is exempt here, unlike checkDocumentClosed of driver 10: any error code skips
      // the effect.
      if (code == 0 && effect) effect(d);
      return QVariant(code);
    });
  }
  if (with10_) drv10.RegisterAs(kProgId10);
  if (with8_) drv8.RegisterAs(kProgId8);
}

// The handlers hold a pointer to this object, so the registrations must not outlive it. Only the
// names that the constructor registered are cleared.
TFakeAtol::~TFakeAtol() {
  if (with10_) RegisterDriverObject(kProgId10, nullptr);
  if (with8_) RegisterDriverObject(kProgId8, nullptr);
}

// Codes are used up one per call, in order. After Queue("payment", {0, 5}) the first payment
// succeeds, the second answers 5 and later ones succeed again. The name is stored in lower case,
// so its spelling may differ in case from the call.
void TFakeAtol::Queue(const QString& method, const QList<int>& codes) { queued_[method.toLower()] << codes; }

int TFakeAtol::Answer(const QString& method, TFakeDriverObject& d, bool driver10) {
  QList<int>& queue = queued_[method.toLower()];
  lastCode_ = queue.isEmpty() ? 0 : queue.takeFirst();
  // Driver 8 offers the error text as a property, which has to be renewed after every call. Driver
  // 10 builds its text on request in errorDescription.
  if (!driver10)
    d.SetValue("ResultDescription", lastCode_ == 0 ? QStringLiteral("Ошибок нет")
                                                   : descriptions.value(lastCode_, QStringLiteral("Ошибка %1").arg(lastCode_)));
  return lastCode_;
}

// Numbers are given out in order of first use: the first name gets 100001, the next 100002. They
// are not the real driver's values and may differ between tests, so compare them through Const or
// by name. Upper-casing makes two spellings of a name share one number.
int TFakeAtol::Const(const QString& name) {
  const QString key = name.toUpper();
  auto it = numbers_.constFind(key);
  if (it != numbers_.cend()) return *it;
  const int number = kFirstConstant + int(numbers_.size());
  numbers_.insert(key, number);
  // The reverse table lets ArgText print a constant by its name.
  names_.insert(number, key);
  return number;
}

void TFakeAtol::FillStatus() {
  const auto put = [this](const char* name, const QVariant& value) { params_.insert(Const(name), value); };
  // Expiry is tested first, so an expired shift is reported as expired even if shiftOpen is set as
  // well.
  put("LIBFPTR_PARAM_SHIFT_STATE", Const(shiftExpired ? "LIBFPTR_SS_EXPIRED"
                                         : shiftOpen  ? "LIBFPTR_SS_OPENED"
                                                      : "LIBFPTR_SS_CLOSED"));
  // Any open receipt is reported as a sale, as the state does not record its kind.
  put("LIBFPTR_PARAM_RECEIPT_TYPE", Const(receiptOpen ? "LIBFPTR_RT_SELL" : "LIBFPTR_RT_CLOSED"));
  put("LIBFPTR_PARAM_MODE", mode);
  put("LIBFPTR_PARAM_SUBMODE", submode);
  put("LIBFPTR_PARAM_MODEL", model);
  put("LIBFPTR_PARAM_MODEL_NAME", modelName);
  put("LIBFPTR_PARAM_SERIAL_NUMBER", serial);
  put("LIBFPTR_PARAM_RECEIPT_PAPER_PRESENT", paper);
  for (const char* flag : {"LIBFPTR_PARAM_COVER_OPENED", "LIBFPTR_PARAM_BLOCKED", "LIBFPTR_PARAM_PRINTER_OVERHEAT",
                           "LIBFPTR_PARAM_PRINTER_ERROR", "LIBFPTR_PARAM_PRINTER_CONNECTION_LOST"})
    put(flag, statusFlags.value(flag));
}

QString TFakeAtol::ArgText(const QVariant& value) const {
  switch (value.typeId()) {
    case QMetaType::UnknownType: return QStringLiteral("<none>");
    case QMetaType::Int:
      // A number known as a constant prints as its name. Plain values stay numbers as long as they
      // lie below 100001, where the constants begin.
      return names_.value(value.toInt(), QString::number(value.toInt()));
    case QMetaType::UChar: return QString::number(value.value<uchar>());
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    case QMetaType::Double: return QString::number(value.toDouble());
    case QMetaType::Float: return QStringLiteral("%1f").arg(double(value.toFloat()));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return value.toString();
  }
}

// Gives one line per recorded call, in order, as "get name", "set name=value" or "name(arg, arg)",
// ready to compare with an expected list.
QStringList TFakeAtol::Calls10() const {
  QStringList lines;
  for (const TFakeDriverObject::TCall& call : drv10.Calls()) {
    switch (call.kind) {
      case TFakeDriverObject::ckGet:
        // Reads of constants are left out, since they would bury the real calls and only show how
        // the caller looks up its numbers.
        if (!call.name.startsWith(QStringLiteral("LIBFPTR_"), Qt::CaseInsensitive))
          lines << QStringLiteral("get ") + call.name;
        break;
      case TFakeDriverObject::ckSet:
        lines << QStringLiteral("set %1=%2").arg(call.name, ArgText(call.args.value(0)));
        break;
      case TFakeDriverObject::ckInvoke: {
        QStringList args;
        for (const QVariant& arg : call.args) args << ArgText(arg);
        lines << QStringLiteral("%1(%2)").arg(call.name, args.join(QStringLiteral(", ")));
        break;
      }
    }
  }
  return lines;
}
