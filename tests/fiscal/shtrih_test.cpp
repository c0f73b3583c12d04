// The Shtrih-M register on a scripted device: the driver calls of every
// operation in their order, the result-code policy with its retries and
// questions, the connection codes, the settings, and the cheque and receipt
// printing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "fiscal/shtrih.h"
#include "services/program_settings.h"
#include "support/fake_shtrih.h"
#include "support/fr_samples.h"
#include "support/test_env.h"

// Drives the Shtrih-M register against a fake driver object and compares what happened as text.
// Each case builds a fresh Rig, scripts the device (Queue for result codes, Set for property
// values, FailOn for members the driver refuses), runs one operation and matches the driver log,
// joined with "|", against an expected string. Because whole strings are compared, an added, lost
// or reordered driver call fails the case. The operation's result, the messages shown and the
// error text are checked beside the log. This printer stands outside the unnamed namespace so that
// gtest finds it by argument lookup and shows a QString as readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

// A program folder, the device and its register, the retry bound small.
struct Rig {
  TTestProgram p;
  TFakeShtrih dev;
  std::unique_ptr<TShtrih> fr;
  // The settings callback runs when the program folder already exists but the register does not.
  // Values stored there are therefore what the constructor reads, as the tests with a listed
  // register need.
  explicit Rig(const QString& name = "SHTRIH", const std::function<void()>& settings = {}) {
    if (settings) settings();
    fr = std::make_unique<TShtrih>(name);
    // These bounds keep a retried command in the range of milliseconds: after a busy answer the
    // register pauses 5 ms and gives up at about 40 ms. The wait around opening a shift is
    // switched off.
    fr->RetryLimitMs = 40;
    fr->RetryPauseMs = 5;
    fr->OpenShiftWaitMs = 0;
    // Whatever the constructor did to the driver is dropped here, so expected logs begin with the
    // operation under test.
    dev.drv.ClearCalls();
  }
  // Leaves out the ResultCode reads, which would otherwise follow nearly each command. Use Log()
  // where the number of those reads matters, as in the result-code test.
  QString Calls() const { return dev.Calls().join("|"); }
  QString Log() const { return dev.drv.Log().join("|"); }
  QString Texts() const { return p.ui.Texts().join("|"); }
};

TEST(Shtrih, CodeTables) {
  // The index is the driver's code: 0 stands for 2400 and 6 for 115200. Later expectations such as
  // "set BaudRate=6" rely on this table.
  const int bauds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
  for (int code = 0; code < 7; ++code) {
    EXPECT_EQ(ShtrihBaudRateOfCode(code), bauds[code]);
    EXPECT_EQ(ShtrihCodeOfBaudRate(bauds[code]), code);
  }
  // A code outside the table reads as 115200, while a rate without a code, such as 14400 below,
  // gives -1 rather than the nearest one.
  EXPECT_EQ(ShtrihBaudRateOfCode(9), 115200);
  EXPECT_EQ(ShtrihBaudRateOfCode(-1), 115200);
  EXPECT_EQ(ShtrihCodeOfBaudRate(14400), -1);

  // Reading: each range as it stands.
  const struct {
    // Up to 150 the code is the time in ms. From 151 to 249 the rows fit steps of 150 ms: 155
    // gives (155 - 149) * 150 = 900. From 250 the steps are 15000 ms: 255 gives (255 - 248) *
    // 15000 = 105000, and a larger code is read as 255.
    int code, ms;
  } reads[] = {{0, 0}, {100, 100}, {150, 150}, {151, 300}, {155, 900}, {249, 15000}, {250, 30000}, {255, 105000},
               {300, 105000}};
  for (const auto& r : reads) EXPECT_EQ(ShtrihTimeoutOfCode(r.code), r.ms) << r.code;
  // Writing: a code of the value's own range, rounded down, never above 255.
  const struct {
    // The rows at the edges matter most: 299 ms still gives 150, because the next code already
    // means 300 ms, and 29999 gives 249 (15000 ms), because 250 means 30000. Values under 100 ms
    // are raised to 100.
    int ms, code;
  } writes[] = {{0, 100},      {50, 100},     {100, 100},    {150, 150},     {151, 150},    {250, 150},
                {299, 150},    {300, 151},    {1000, 155},   {15000, 249},   {15150, 249},  {29999, 249},
                {30000, 250},  {44999, 250},  {45000, 251},  {105000, 255},  {900000, 255}};
  for (const auto& w : writes) {
    EXPECT_EQ(ShtrihCodeOfTimeout(w.ms), w.code) << w.ms;
    // A value written and read back must not grow, or repeated loading and saving would lengthen
    // the timeout step by step. The exception is a request under 100 ms, which comes back as 100.
    EXPECT_LE(ShtrihTimeoutOfCode(ShtrihCodeOfTimeout(w.ms)), std::max(w.ms, 100)) << w.ms;
  }

  const struct {
    // The width is in characters per line. Numbers outside the model list, such as -1 and 100,
    // fall back to 40. Model 0 with its 36 characters is the one the text printing test counts
    // with.
    int model, width;
  } widths[] = {{0, 36}, {1, 36}, {4, 36}, {8, 36}, {2, 24}, {3, 20}, {6, 32}, {7, 50}, {14, 50}, {9, 48},
                {5, 40}, {-1, 40}, {100, 40}};
  for (const auto& w : widths) EXPECT_EQ(ShtrihLineLengthOfModel(w.model), w.width) << w.model;
}

// One command through RunWithRetry per row, its codes scripted: the driver
// log with every ResultCode read, the questions, the result, the error text
// and the timeout stored after a lost link.
TEST(Shtrih, ResultCodePolicy) {
  // One attempt is the call and one read of ResultCode. Rows with a second read are the codes that
  // go past the busy, paper and silent cases into the general error branch, so the log also shows
  // which branch was taken.
  const char* const kRun = "PrintString()|get ResultCode";
  const QString noLink = "Нет связи с кассой. Возможно, стоит увеличить период ожидания в настройках!";
  const struct {
    const char* what;
    QList<int> codes;
    // Replies to the questions shown, in order: 1 is Да and repeats the command, 2 is Отмена and
    // ends it with the device's error kept. An empty list means the row expects no question.
    QList<int> answers;
    // The device's timeout as a driver code: 155 is 900 ms and 189 is (189 - 149) * 150 = 6000 ms.
    // At 900 ms a lost link adds 500 ms; at 6000 ms the value is read but neither raised nor
    // stored.
    int timeoutCode;
    QString log;
    QString texts;
    bool result;
    QString error;
    QString storedTimeout;
  } cases[] = {
      {"success", {0}, {}, 155, kRun, "", true, "Ошибок нет", ""},
      {"busy 6, then done", {6, 0}, {}, 155, QString(kRun) + "|" + kRun, "", true, "Ошибок нет", ""},
      {"busy 80, then done", {80, 80, 0}, {}, 155, QString(kRun) + "|" + kRun + "|" + kRun, "", true, "Ошибок нет", ""},
      {"88 goes on printing", {88, 0}, {}, 155, QString(kRun) + "|ContinuePrint()|" + kRun, "", true, "Ошибок нет", ""},
      {"70 fails silently", {70}, {}, 155, kRun, "", false, "Ошибка 70", ""},
      {"no paper, Да", {107, 0}, {1}, 155, QString(kRun) + "|" + kRun, "Ошибка кассы! Вставьте чековую ленту!", true,
       "Ошибок нет", ""},
      {"no paper, Отмена", {107}, {2}, 155, kRun, "Ошибка кассы! Вставьте чековую ленту!", false, "Ошибка 107", ""},
      {"no control tape, Да", {108, 0}, {1}, 155, QString(kRun) + "|" + kRun,
       "Ошибка кассы! Вставьте контрольную ленту!", true, "Ошибок нет", ""},
      // 900 ms read back, 1400 written (code 158), 1350 read back and stored.
      {"lost link lengthens the timeout", {-1}, {}, 155,
       QString(kRun) + "|get ResultCode|get Timeout|get Timeout|set Timeout=158|get Timeout", noLink, false,
       "Ошибка -1", "1350"},
      {"lost link at 6000 ms", {-1}, {}, 189, QString(kRun) + "|get ResultCode|get Timeout", noLink, false,
       "Ошибка -1", ""},
      {"-2 says nothing", {-2}, {}, 155, QString(kRun) + "|get ResultCode", "", false, "Ошибка -2", ""},
      {"-8 says nothing", {-8}, {}, 155, QString(kRun) + "|get ResultCode", "", false, "Ошибка -8", ""},
      {"any other code", {33}, {}, 155, QString(kRun) + "|get ResultCode|get ResultCodeDescription",
       "Ошибка кассы! 33 Ошибка 33", false, "Ошибка 33", ""},
  };
  for (const auto& c : cases) {
    Rig r;
    r.dev.Queue("PrintString", c.codes);
    // Set after the register is built, so the row's own code is in force whatever the constructor
    // left on the device.
    r.dev.Set("Timeout", c.timeoutCode);
    r.p.ui.answers = c.answers;
    EXPECT_EQ(r.fr->RunWithRetry("PrintString"), c.result) << c.what;
    // The log is compared before GetErrorText is called, so anything that call might read from the
    // driver stays out of the expected string.
    EXPECT_EQ(r.Log(), c.log) << c.what;
    EXPECT_EQ(r.Texts(), c.texts) << c.what;
    EXPECT_EQ(r.fr->GetErrorText(), c.error) << c.what;
    // The empty default tells "nothing was stored" apart from a stored number; just the row that
    // lengthens the timeout expects a value here.
    EXPECT_EQ(TSettings::GetValue("FR", "SHTRIH", "TIMEOUT", ""), c.storedTimeout) << c.what;
  }
}

// A device that keeps answering busy stops the command after the bound,
// with the device's description; a paper question starts the count again.
TEST(Shtrih, BusyDeviceIsBounded) {
  Rig r;
  // A thousand busy answers are far more than the bound allows, so the queue cannot run dry and
  // turn the command into a success.
  r.dev.Queue("FNOperation", QList<int>(1000, 80));
  r.fr->RetryLimitMs = 60;
  r.fr->RetryPauseMs = 10;
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(r.fr->RunWithRetry("FNOperation"));
  // Without the bound, a thousand tries with 10 ms pauses would take about 10 seconds, so staying
  // under 2 seconds shows that the limit ended the loop.
  EXPECT_LT(timer.elapsed(), 2000);
  const int tries = r.dev.drv.Log().count("FNOperation()");
  // 60 ms with pauses of 10 ms gives about six tries. The range from 3 to 20 leaves room for
  // sleeps that run long on a loaded machine.
  EXPECT_GE(tries, 3);
  EXPECT_LE(tries, 20);
  EXPECT_EQ(r.fr->GetErrorText(), "Ошибка 80");
  EXPECT_EQ(r.Texts(), "");
}

// Every operation with the device in a given state: the driver calls
// (ResultCode reads left out), the texts shown, the result and the error text.
TEST(Shtrih, Operations) {
  const QString oldDriver =
      "Установлена старая версия драйвера Штрих-М. Касса может работать некорректно. Обновите драйвер!";
  // One row of the table. setup runs on a finished Rig and may change both the device and the
  // register; op returns a QVariant so that bool, number, text and date results fit in the same
  // column.
  struct Case {
    const char* what;
    std::function<void(TFakeShtrih&, TShtrih&)> setup;
    std::function<QVariant(TShtrih&)> op;
    QString calls;
    QVariant result;
    QString texts;
    QString error;
  };
  const auto none = [](TFakeShtrih&, TShtrih&) {};
  // The cases show what the modes mean to the register: 3 is a shift over 24 hours, 4 a closed
  // shift, 8 a document left open. Without this helper the device reports an open shift within its
  // 24 hours.
  const auto mode = [](int m) { return [m](TFakeShtrih& d, TShtrih&) { d.Set("ECRMode", m); }; };
  // Queues one code for one driver method; methods with nothing queued succeed. The lambda keeps
  // the bare pointer, so the method name must be a string literal.
  const auto fails = [](const char* method, int code) {
    return [method, code](TFakeShtrih& d, TShtrih&) { d.Queue(method, {code}); };
  };
  // The prefix of operations that decide by the shift state: the status is requested first, since
  // ECRMode is a property filled by that request.
  const QString status = "GetECRStatus()|get ECRMode";
  // Some rows carry a rule. With 120 as the last document, the next is 121 in an open shift but
  // 122 in a closed one, because opening the shift takes a number too. Unread numbers come back as
  // -1. FindDevice reads port and rate first and writes them back (1 and code 6) when the search
  // fails. SetDateTime sends the date just when the day differs, confirms it before setting the
  // time, and refuses a jump of two days ahead before writing anything.
  const Case cases[] = {
      {"Connect", none, [](TShtrih& f) { return f.Connect(); }, "set Password=30|Connect()", true, "", "Ошибок нет"},
      {"Connect fails", fails("Connect", -1), [](TShtrih& f) { return f.Connect(); }, "set Password=30|Connect()", false,
       "", "Ошибка -1"},
      {"IsConnected", none, [](TShtrih& f) { return f.IsConnected(); }, "set Password=30|CheckConnection()", true, "",
       "Ошибок нет"},
      {"CancelCheck, a document open", mode(8), [](TShtrih& f) { return f.CancelCheck(); }, status + "|CancelCheck()",
       true, "", "Ошибок нет"},
      {"CancelCheck, none open", none, [](TShtrih& f) { return f.CancelCheck(); }, status, true, "", "Ошибок нет"},
      {"CashIncome", none, [](TShtrih& f) { return f.CashIncome(*TDecimal::Parse("150.50")); },
       "set Summ1=150.5|CashIncome()", true, "", "Ошибок нет"},
      {"CashOutcome fails", fails("CashOutcome", 70), [](TShtrih& f) { return f.CashOutcome(TDecimal::FromInt(99)); },
       "set Summ1=99|CashOutcome()", false, "", "Ошибка 70"},
      {"GetLastDocNumber", none, [](TShtrih& f) { return f.GetLastDocNumber(); },
       "set Password=30|FNGetStatus()|get DocumentNumber", 120, "", "Ошибок нет"},
      {"GetLastDocNumber unread", fails("FNGetStatus", 1), [](TShtrih& f) { return f.GetLastDocNumber(); },
       "set Password=30|FNGetStatus()", -1, "", "Ошибка 1"},
      {"GetNextDocNumber, open shift", none, [](TShtrih& f) { return f.GetNextDocNumber(); },
       status + "|set Password=30|FNGetStatus()|get DocumentNumber", 121, "", "Ошибок нет"},
      {"GetNextDocNumber, shift closed", mode(4), [](TShtrih& f) { return f.GetNextDocNumber(); },
       status + "|set Password=30|FNGetStatus()|get DocumentNumber", 122, "", "Ошибок нет"},
      {"GetNextDocNumber, no status", fails("GetECRStatus", 70), [](TShtrih& f) { return f.GetNextDocNumber(); },
       "GetECRStatus()", -1, "", "Ошибка 70"},
      {"GetNextDocNumber, no last number", fails("FNGetStatus", 1), [](TShtrih& f) { return f.GetNextDocNumber(); },
       status + "|set Password=30|FNGetStatus()", -1, "", "Ошибка 1"},
      {"GetDate", none, [](TShtrih& f) { return f.GetDate(); }, "GetECRStatus()|get Date",
       QDateTime(QDate(2026, 12, 17), QTime(0, 0)), "", "Ошибок нет"},
      {"GetDate unread", fails("GetECRStatus", 70), [](TShtrih& f) { return f.GetDate(); }, "GetECRStatus()",
       QDateTime(), "", "Ошибка 70"},
      {"FindDevice", none, [](TShtrih& f) { return f.FindDevice(); }, "get ComNumber|get BaudRate|FindDevice()", true,
       "", "Ошибок нет"},
      {"FindDevice finds nothing", fails("FindDevice", 2), [](TShtrih& f) { return f.FindDevice(); },
       "get ComNumber|get BaudRate|FindDevice()|set ComNumber=1|set BaudRate=6", false, "", "Ошибка 2"},
      {"FindDevice unknown to the driver", [](TFakeShtrih& d, TShtrih&) { d.drv.FailOn("FindDevice", "нет"); },
       [](TShtrih& f) { return f.FindDevice(); }, "get ComNumber|get BaudRate|FindDevice()", false, "",
       "Метод FindDevice не поддерживается драйвером. Возможно, стоит обновить драйвер кассы!"},
      {"ZReport", none, [](TShtrih& f) { return f.ZReport(); }, status + "|PrintReportWithCleaning()", true, "",
       "Ошибок нет"},
      {"ZReport, shift closed", mode(4), [](TShtrih& f) { return f.ZReport(); }, status, true,
       "Не было операций с момента последнего отчета!", "Ошибок нет"},
      {"GetSerialNumber", none, [](TShtrih& f) { return f.GetSerialNumber(); },
       "set Password=30|FNGetSerial()|get SerialNumber", "0012345678901234", "", "Ошибок нет"},
      {"GetSerialNumber from the settings", fails("FNGetSerial", 1), [](TShtrih& f) { return f.GetSerialNumber(); },
       "set Password=30|FNGetSerial()", "9960440300123456", "", "Ошибка 1"},
      {"XReport", none, [](TShtrih& f) { return f.XReport(); }, "GetECRStatus()|PrintReportWithoutCleaning()", true,
       "", "Ошибок нет"},
      {"GetModel", none, [](TShtrih& f) { return f.GetModel(); }, "GetECRStatus()|get UModel|get SerialNumber",
       int(HashText(QString("0 0012345678901234"))), "", "Ошибок нет"},
      {"GetModel unread", fails("GetECRStatus", 70), [](TShtrih& f) { return f.GetModel(); }, "GetECRStatus()", -1,
       "", "Ошибка 70"},
      {"GetDeviceName", none, [](TShtrih& f) { return f.GetDeviceName(); },
       "GetECRStatus()|get UDescription|get SerialNumber", "ШТРИХ-М-01Ф № 0012345678901234", "", "Ошибок нет"},
      {"GetCheckShiftNumber", none, [](TShtrih& f) { return f.GetCheckShiftNumber(); },
       "GetECRStatus()|get SessionNumber", 7, "", "Ошибок нет"},
      {"GetShiftNumber unread", fails("GetECRStatus", 70), [](TShtrih& f) { return f.GetShiftNumber(); },
       "GetECRStatus()", -1, "", "Ошибка 70"},
      {"OpenDrawer", none, [](TShtrih& f) { return f.OpenDrawer(); }, "set Password=30|OpenDrawer()", true, "",
       "Ошибок нет"},
      {"OpenShift checked, closed", mode(4), [](TShtrih& f) { return f.OpenShift(true); },
       status + "|set Password=30|FNOpenSession()", true, "", "Ошибок нет"},
      {"OpenShift checked, open", none, [](TShtrih& f) { return f.OpenShift(true); }, status, true, "", "Ошибок нет"},
      {"OpenShift unchecked", none, [](TShtrih& f) { return f.OpenShift(false); }, "FNOpenSession()", true, "",
       "Ошибок нет"},
      {"CheckPrinterState", none, [](TShtrih& f) { return f.CheckPrinterState(); },
       status + "|get ECRAdvancedMode|get DriverMajorVersion|get DriverMinorVersion", true, "", "Ошибок нет"},
      {"CheckPrinterState, no paper, old driver",
       [](TFakeShtrih& d, TShtrih&) {
         // State 2 means no paper and makes the check fail, yet the driver version is still read
         // afterwards and its warning shown. Version 4.11 counts as old. The warning alone does
         // not fail the check, as the row with the unset version shows.
         d.Set("ECRAdvancedMode", 2);
         d.Set("DriverMinorVersion", 11);
         d.Set("DriverMajorVersion", 4);
       },
       [](TShtrih& f) { return f.CheckPrinterState(); },
       status + "|get ECRAdvancedMode|get DriverMajorVersion|get DriverMinorVersion", false, oldDriver,
       "Необходимо вставить чековую ленту в кассу!"},
      {"CheckPrinterState, paper back", [](TFakeShtrih& d, TShtrih&) { d.Set("ECRAdvancedMode", 3); },
       [](TShtrih& f) { return f.CheckPrinterState(); },
       status + "|get ECRAdvancedMode|ContinuePrint()|GetECRStatus()|get DriverMajorVersion|get DriverMinorVersion",
       true, "", "Ошибок нет"},
      {"CheckPrinterState, version unset", [](TFakeShtrih& d, TShtrih&) { d.Set("DriverMajorVersion", QVariant()); },
       [](TShtrih& f) { return f.CheckPrinterState(); }, status + "|get ECRAdvancedMode|get DriverMajorVersion", true,
       oldDriver, "Ошибок нет"},
      {"IsConfigured without port", none, [](TShtrih& f) { return f.IsConfigured(); }, "", false, "", "Ошибок нет"},
      {"IsShiftExpired", mode(3), [](TShtrih& f) { return f.IsShiftExpired(); }, status, true, "", "Ошибок нет"},
      {"GetModeText", none, [](TShtrih& f) { return f.GetModeText(); }, "GetECRStatus()|get ECRModeDescription",
       "Открытая смена, 24 часа не кончились", "", "Ошибок нет"},
      {"GetModeText unread", fails("GetECRStatus", 70), [](TShtrih& f) { return f.GetModeText(); }, "GetECRStatus()",
       "Не удалось получить состояние кассы", "", "Ошибка 70"},
      {"GetTime", none, [](TShtrih& f) { return f.GetTime(); }, "GetECRStatus()|get Time", QTime(10, 30), "",
       "Ошибок нет"},
      {"GetDriverVersion", none, [](TShtrih& f) { return f.GetDriverVersion(); }, "get DriverVersion", "4.15.0.850",
       "", "Ошибок нет"},
      {"GetINN", none, [](TShtrih& f) { return f.GetINN(); }, "", "", "", "Ошибок нет"},
      {"SetCashier writes the operator",
       none, [](TShtrih& f) {
         // The text is split at "&": the digits before it become CashierInn, the rest is the name
         // for the device. The name goes to table 2, field 2, in the row of the current operator
         // (30) and is cut to the field size the driver reports, here 21 characters, which ends it
         // at "Сергеевн".
         f.SetCashier("770123456703&Иванова Анна Сергеевна, старший кассир");
         return f.CashierInn;
       },
       "get OperatorNumber|set RowNumber=30|set TableNumber=2|set FieldNumber=2|set Password=30|GetFieldStruct()|"
       "get FieldSize|set ValueOfFieldString=Иванова Анна Сергеевн|get OperatorNumber|set RowNumber=30|"
       "set TableNumber=2|set FieldNumber=2|set Password=30|WriteTable()",
       "770123456703", "", "Ошибок нет"},
      {"SetCashier, no field", fails("GetFieldStruct", 1),
       [](TShtrih& f) {
         // Without "&" there is no INN, so CashierInn stays empty. The refused field query also
         // stops the operation before WriteTable, because the allowed length is unknown.
         f.SetCashier("Иванов");
         return f.CashierInn;
       },
       "get OperatorNumber|set RowNumber=30|set TableNumber=2|set FieldNumber=2|set Password=30|GetFieldStruct()", "",
       "", "Ошибка 1"},
      {"SetCashier without SET_NAME", [](TFakeShtrih&, TShtrih& f) { f.SET_NAME = false; },
       [](TShtrih& f) {
         // With SET_NAME off the device is not touched, but Cashier still keeps the whole text,
         // INN part included.
         f.SetCashier("770123456703&Иванов");
         return f.Cashier;
       },
       "", "770123456703&Иванов", "", "Ошибок нет"},
      {"SetDateTime, same day", none,
       [](TShtrih& f) { return f.SetDateTime(QDateTime(QDate(2026, 12, 17), QTime(11, 5, 7))); },
       "GetECRStatus()|get Date|get Date|set Time=11:05:07.000|SetTime()", true, "", "Ошибок нет"},
      {"SetDateTime, next day", none,
       [](TShtrih& f) { return f.SetDateTime(QDateTime(QDate(2026, 12, 18), QTime(0, 0, 1))); },
       "GetECRStatus()|get Date|get Date|set Date=2026-12-18|SetDate()|ConfirmDate()|set Time=00:00:01.000|SetTime()",
       true, "", "Ошибок нет"},
      {"SetDateTime, date refused", fails("SetDate", 1),
       [](TShtrih& f) { return f.SetDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 0))); },
       "GetECRStatus()|get Date|get Date|set Date=2026-12-16|SetDate()", false, "", "Ошибка 1"},
      {"SetDateTime, two days ahead", none,
       [](TShtrih& f) { return f.SetDateTime(QDateTime(QDate(2026, 12, 19), QTime(9, 0))); },
       "GetECRStatus()|get Date", false, "",
       "Запрещено переводить дату более чем на один день вперед! Проверьте системную дату!"},
      {"CallMethod", none, [](TShtrih& f) { return f.CallMethod("ShowProperties"); }, "ShowProperties()", true, "",
       "Ошибок нет"},
      {"CallMethod unknown", [](TFakeShtrih& d, TShtrih&) { d.drv.FailOn("ShowProperties", "нет"); },
       [](TShtrih& f) { return f.CallMethod("ShowProperties"); }, "ShowProperties()", false, "", "Ошибок нет"},
  };
  for (const Case& c : cases) {
    Rig r;
    // The stored register number is what GetSerialNumber falls back to when the device does not
    // give its own. It is set for each row, so the rows that do read the device also show that the
    // device's number wins.
    TSettings::SetValue("SYSTEM", "CHEQUE", "KKM_NUM", "9960440300123456");
    c.setup(r.dev, *r.fr);
    const QVariant result = c.op(*r.fr);
    EXPECT_EQ(r.Calls(), c.calls) << c.what;
    EXPECT_EQ(result, c.result) << c.what << " " << result.toString().toStdString();
    EXPECT_EQ(r.Texts(), c.texts) << c.what;
    EXPECT_EQ(r.fr->GetErrorText(), c.error) << c.what;
  }
}

// An error of the driver object itself reaches the caller, except where the
// driver says it does not support a member.
TEST(Shtrih, DriverErrorsReachTheCaller) {
  Rig r;
  r.dev.drv.FailOn("Connect", "Неизвестное имя: Connect");
  // A failing result code makes Connect return false, but a refusal by the driver object itself is
  // thrown. Callers have to be ready for both.
  EXPECT_THROW(r.fr->Connect(), EDriverObjectError);
  EXPECT_TRUE(IsShtrihDriverInstalled());
  // A null registration stands for a computer without the driver. Building the register directly
  // then throws, while MakeShtrih turns the same situation into nullptr for callers that only want
  // to know whether a register is available.
  RegisterDriverObject("Addin.DrvFR", nullptr);
  EXPECT_FALSE(IsShtrihDriverInstalled());
  EXPECT_THROW(TShtrih("SHTRIH"), EDriverObjectError);
  EXPECT_EQ(MakeShtrih("SHTRIH"), nullptr);
  // The driver is registered again before the register is released, and the log is emptied so that
  // the single Disconnect() of the destructor is what remains in it.
  r.dev.drv.RegisterAs("Addin.DrvFR");
  r.dev.drv.ClearCalls();
  r.fr.reset();
  EXPECT_EQ(r.Log(), "Disconnect()");
}

// A listed register through a logical device: each operation selects it
// first, port and rate stay the driver's own.
TEST(Shtrih, LogicalDevice) {
  Rig r("Касса 2", [] {
    TSettings::SetValue("FR", "Касса 2", "USE_LD", "1");
    TSettings::SetValue("FR", "Касса 2", "LD", "2");
    TSettings::SetValue("FR", "Касса 2", "PORT", "3");
    TSettings::SetValue("FR", "Касса 2", "RATE", "115200");
  });
  // The device is moved off logical device 2, so the first operation has to switch. Connect then
  // logs the whole selection, while the next call finds 2 active and skips the last two steps.
  r.dev.Set("LDNumber", 0);
  r.dev.drv.ClearCalls();
  EXPECT_TRUE(r.fr->Connect());
  EXPECT_EQ(r.Calls(), "GetActiveLD()|get LDNumber|set LDNumber=2|SetActiveLD()|set Password=30|Connect()");
  r.dev.drv.ClearCalls();
  EXPECT_TRUE(r.fr->IsConnected());  // already the active one
  EXPECT_EQ(r.Calls(), "GetActiveLD()|get LDNumber|set Password=30|CheckConnection()");
  r.dev.drv.ClearCalls();
  // Neither call reaches the driver, although PORT and RATE are also stored for this register:
  // with a logical device, port and rate belong to that device's own entry.
  r.fr->SetComNumber(5);
  r.fr->SetBaudRate(9600);
  EXPECT_EQ(r.Calls(), "");

  // The logical device cannot be selected.
  r.dev.Queue("SetActiveLD", {4, 4, 4});
  // Port 7 and rate code 2 (9600) differ from the fallbacks on purpose. When the selection fails,
  // the getters must answer 1 and 115200 and not the values of whichever device happens to be
  // active.
  r.dev.Set("ComNumber", 7);
  r.dev.Set("BaudRate", 2);
  // The register writes LDNumber=2 before the refused SetActiveLD, so the property would look as
  // if 2 were active. Setting it back to 0 before each call forces a new selection, and each of
  // the three calls uses up one queued code 4.
  r.dev.Set("LDNumber", 0);
  EXPECT_FALSE(r.fr->Connect());
  EXPECT_EQ(r.fr->LastResult, 4);
  r.dev.Set("LDNumber", 0);
  EXPECT_EQ(r.fr->GetComNumber(), 1);
  r.dev.Set("LDNumber", 0);
  EXPECT_EQ(r.fr->GetBaudRate(), 115200);
}

// Settings: the defaults, what loading writes to the driver, the keys saved.
TEST(Shtrih, Settings) {
  {
    Rig r;
    // A register with nothing stored for it. These defaults are what a new installation works
    // with, and without a port it counts as not configured.
    EXPECT_EQ(r.fr->Password, kShtrihDefaultPassword);
    EXPECT_EQ(r.fr->MAXLENGTH, 100);
    EXPECT_TRUE(r.fr->LOCAL);
    EXPECT_EQ(r.fr->QR, 1);
    EXPECT_TRUE(r.fr->SET_NAME);
    EXPECT_TRUE(r.fr->USE_FN);
    EXPECT_FALSE(r.fr->NDS);
    EXPECT_FALSE(r.fr->IsConfigured());
    // The register named SHTRIH takes its VAT flag from the common setting; the listed register in
    // the last block has an NDS key of its own.
    TSettings::SetBool(kSettingNds, true);
    TSettings::SetValue("FR", "SHTRIH", "PORT", "3");
    TSettings::SetValue("FR", "SHTRIH", "RATE", "115200");
    TSettings::SetValue("FR", "SHTRIH", "TIMEOUT", "5000");
    r.fr->LoadSettings();
    // 115200 goes out as code 6. 5000 ms goes out as 149 + 5000 / 150 = 149 + 33 = 182, which the
    // device reads as 4950 ms.
    EXPECT_EQ(r.Calls(), "set ComNumber=3|set BaudRate=6|set Timeout=182");
    EXPECT_TRUE(r.fr->NDS);
    EXPECT_TRUE(r.fr->IsConfigured());
  }
  {
    // Not attached here: port and rate are never written.
    Rig r("SHTRIH", [] {
      TSettings::SetValue("FR", "SHTRIH", "LOCAL", "0");
      TSettings::SetValue("FR", "SHTRIH", "PORT", "3");
      TSettings::SetValue("FR", "SHTRIH", "RATE", "115200");
    });
    r.fr->LoadSettings();
    // Port and rate are stored, yet the timeout alone is written: 155 is the default of 900 ms.
    EXPECT_EQ(r.Calls(), "set Timeout=155");
    EXPECT_TRUE(r.fr->IsConfigured());
  }
  {
    // A listed register: its organisation, subdivision, cashier and VAT flag.
    Rig r("Касса 1", [] {
      // The organisation row must exist before the register is built, since the constructor
      // resolves ORG=7 to the record whose name is checked below.
      dm->ExecSQL("INSERT INTO org (id, name, inn, kpp, uuid) VALUES (7, 'ООО Ромашка', '7701000001', '770101001', "
                  "randomblob(16))",
                  true);
      for (const auto& [key, value] : QList<std::pair<QString, QString>>{{"ORG", "7"}, {"PODR_ID", "12"},
                                                                         {"OPNAME", "770123456703&Иванов"},
                                                                         {"NDS", "1"}, {"SET_NAME", "0"},
                                                                         {"UNAME", "Касса у входа"}})
        TSettings::SetValue("FR", "Касса 1", key, value);
    });
    EXPECT_EQ(r.fr->Org.NAME, "ООО Ромашка");
    EXPECT_EQ(r.fr->PODR_ID, "12");
    EXPECT_EQ(r.fr->Cashier, "770123456703&Иванов");
    EXPECT_EQ(r.fr->CashierInn, "770123456703");
    EXPECT_TRUE(r.fr->NDS);
    // Changed in memory only, then saved: the stored keys below must show these three values and
    // leave the ones read at the start, such as ORG and PODR_ID, as they were.
    r.fr->Password = 1234;
    r.fr->MAXLENGTH = 64;
    r.fr->QR = 0;
    r.fr->SaveSettings();
    // Joins the register's keys, sorted by name, into one string, so a key that is added or no
    // longer saved shows up as well as a wrong value. PORT, RATE and TIMEOUT were not stored
    // beforehand and appear here after saving.
    const QString keys = dm->GetFirstValue(
        "SELECT group_concat(name || '=' || value, ' ') FROM (SELECT * FROM settings WHERE section='FR' AND "
        "subsection='Касса 1' ORDER BY name)",
        QString());
    EXPECT_EQ(keys,
              "LD=-1 LOCAL=1 MAXLENGTH=64 NDS=1 OPNAME=770123456703&Иванов ORG=7 PASSWORD=1234 PODR_ID=12 PORT=1 "
              "QR=0 RATE=115200 SET_NAME=0 TIMEOUT=900 UNAME=Касса у входа USE_FN=1 USE_LD=0");
  }
}

// ---------------------------------------------------------------------------
// Printing

TChequeItem Item(int row, const QString& quantity, const QString& price, const QString& name = "Водка Пшеничная 0,5 л") {
  return SampleChequeItem(row, quantity, price, name);
}

const QString kMark68 = kSampleMark68;
const QString kPack = kSamplePackCode;

// One item of a sale with USE_FN: its calls from Quantity to CheckSubTotal.
QString FnItem(const QString& quantity, const QString& price, const QString& tax, const QString& name, int sign,
               const QString& checkType = "1") {
  // tax is a whole log piece and must end with "|", since it is joined without a separator. The
  // sign is 2 for excise goods and 1 otherwise; checkType is 1 for a sale and 2 for a return. The
  // text ends at FNOperation(), so callers append the mark's calls or the subtotal themselves.
  return "set Quantity=" + quantity + "|set Price=" + price + "|set Department=1|" + tax +
         "set StringForPrinting=" + name + "|set CheckType=" + checkType + "|set PaymentTypeSign=4|set PaymentItemSign=" +
         QString::number(sign) + "|FNOperation()";
}

QString Close(const QString& summ1, const QString& summ2, const QString& taxType = "") {
  // The payment part before the closing command: summ1 is paid in cash, summ2 by card. The caller
  // adds FNCloseCheckEx() or CloseCheck(), and a non-empty taxType must end with "|". The
  // comparison is case-sensitive, so the spelling StringforPrinting has to match what the register
  // sends here.
  return "set StringforPrinting=|set Summ1=" + summ1 + "|set Summ2=" + summ2 +
         "|set Summ3=0|set Summ4=0|set Tax1=0|set Tax2=0|set Tax3=0|set Tax4=0|set StringforPrinting=|" + taxType;
}

TEST(Shtrih, PrintCheque) {
  const QString vodka = "Водка Пшеничная 0,5 л";
  // Follows each item that was accepted, after its mark if one was sent. A refused item must
  // therefore leave the log without it.
  const QString subtotal = "|CheckSubTotal()|get Summ1";
  struct Case {
    const char* what;
    std::function<void(TFakeShtrih&, TShtrih&)> setup;
    QList<TChequeItem> items;
    bool isReturn, cash;
    // The cash handed over, for a total of 750 in the first rows: 1000 goes out whole as Summ1,
    // 500 leaves 250 for Summ2, and 0 with cash set means the exact total in cash. With cash off
    // the total goes to Summ2.
    QString given;
    QString calls;
    bool result;
    QString error;
  };
  const auto none = [](TFakeShtrih&, TShtrih&) {};
  TChequeItem marked = Item(1, "1", "750");
  marked.exciseMark = kMark68;
  marked.goodsKind = "0";
  TChequeItem pack = Item(2, "1", "120", "Сигареты");
  pack.markingCode = kPack;
  pack.goodsKind = "4";
  // The row numbers 1, 3 and 4 differ from the positions in the lists, so the refusal of mixed tax
  // systems proves that it names the item's own row, 4, and not its place as the second item. Tax
  // system "1" is sent as TaxType=2.
  TChequeItem taxed1 = Item(1, "1", "100"), taxed2 = Item(3, "1", "200"), untaxed = Item(4, "1", "50");
  taxed1.taxSystem = taxed2.taxSystem = "1";
  // The price of 999 is unlike the others, so a cancelled row that slipped into the items or the
  // total would be noticed.
  TChequeItem cancelled = Item(2, "1", "999");
  cancelled.cancelled = true;
  // Checks on the goods come before the first item, so mixed tax systems or a pack code without
  // USE_FN leave nothing on the device. The old driver is noticed later, when TLVDataHex is
  // refused after its item was registered; the cheque then stops without being closed. A shift
  // over 24 hours prints the Z report and returns false with no error text, so that cheque is not
  // printed. An unsent excise mark still leaves the item marked as excise goods.
  const Case cases[] = {
      {"cash above the total", none, {Item(1, "2", "375")}, false, true, "1000",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("2", "375", "set Tax1=0|", vodka, 1) + subtotal +
           "|" + Close("1000", "0") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"card", none, {Item(1, "2", "375")}, false, false, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("2", "375", "set Tax1=0|", vodka, 1) + subtotal +
           "|" + Close("0", "750") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"mixed payment", none, {Item(1, "2", "375")}, false, true, "500",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("2", "375", "set Tax1=0|", vodka, 1) + subtotal +
           "|" + Close("500", "250") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"return with USE_FN, VAT and tax system", [](TFakeShtrih&, TShtrih& f) { f.NDS = true; }, {taxed1, taxed2},
       true, true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("1", "100", "set Tax1=1|", vodka, 1, "2") +
           subtotal + "|" + FnItem("1", "200", "set Tax1=1|", vodka, 1, "2") + subtotal + "|" +
           Close("300", "0", "set TaxType=2|") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"mixed tax systems", none, {taxed1, untaxed}, false, true, "0", "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode",
       false, "В чеке товары с разными системами налогообложения. Пробейте позицию в строке 4 другим чеком!"},
      {"excise mark not sent, still excise goods", none, {marked}, false, true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("1", "750", "set Tax1=0|", vodka, 2) + subtotal +
           "|" + Close("750", "0") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"excise mark sent", [](TFakeShtrih&, TShtrih&) { TSettings::SetBool(kSettingAlcoMarkirovkaFr, true); }, {marked},
       false, true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("1", "750", "set Tax1=0|", vodka, 2) +
           "|set TLVDataHex=8A041900C514" + QString::fromLatin1(kMark68.mid(8, 23).toLatin1().toHex().toUpper()) +
           "|FNSendTLVOperation()" + subtotal + "|" + Close("750", "0") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"pack code on an old driver",
       [](TFakeShtrih& d, TShtrih&) { d.drv.FailOn("TLVDataHex", "Неизвестное имя: TLVDataHex"); }, {pack}, false,
       true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("1", "120", "set Tax1=0|", "Сигареты", 2) +
           "|set TLVDataHex=8A041500444D04307719744B4162312D32636441423A5A2020",
       false, "Для регистрации марки необходимо установить драйвер версии 4.14.0.801 или новее!"},
      {"pack code without USE_FN", [](TFakeShtrih&, TShtrih& f) { f.USE_FN = false; }, {pack}, false, true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode", false,
       "Для регистрации пачки необходимо в настройках на закладке Штрих-М включить режим Использовать функции ФН 1.05!"},
      {"without USE_FN, a return", [](TFakeShtrih&, TShtrih& f) { f.USE_FN = false; }, {Item(1, "1", "80")}, true,
       false, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|set CheckType=2|OpenCheck()|set Quantity=1|set Price=80|"
       "set Department=1|set Tax1=0|set StringForPrinting=" +
           vodka + "|set Tax2=0|set Tax3=0|set Tax4=0|set DiscountValue=0|set ChargeValue=0|ReturnSale()" + subtotal +
           "|" + Close("0", "80") + "CloseCheck()",
       true, "Ошибок нет"},
      {"only cancelled rows", none, {cancelled}, false, true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + Close("0", "0") + "FNCloseCheckEx()", true,
       "Ошибок нет"},
      {"shift over 24 hours", [](TFakeShtrih& d, TShtrih&) { d.Set("ECRMode", 3); }, {Item(1, "1", "80")}, false,
       true, "0", "GetECRStatus()|get ECRMode|GetECRStatus()|get ECRMode|PrintReportWithCleaning()", false,
       "Ошибок нет"},
      {"shift closed: opened first", [](TFakeShtrih& d, TShtrih&) { d.Set("ECRMode", 4); }, {Item(1, "1", "80")},
       false, true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|GetECRStatus()|get ECRMode|set Password=30|FNOpenSession()|"
       "GetECRStatus()|get ECRMode|" +
           FnItem("1", "80", "set Tax1=0|", vodka, 1) + subtotal + "|" + Close("80", "0") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"a document left open is cancelled", [](TFakeShtrih& d, TShtrih&) { d.Set("ECRMode", 8); },
       {Item(1, "1", "80")}, false, true, "0",
       "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|GetECRStatus()|get ECRMode|CancelCheck()|GetECRStatus()|" +
           FnItem("1", "80", "set Tax1=0|", vodka, 1) + subtotal + "|" + Close("80", "0") + "FNCloseCheckEx()",
       true, "Ошибок нет"},
      {"item refused", [](TFakeShtrih& d, TShtrih&) { d.Queue("FNOperation", {70}); }, {Item(1, "1", "80")}, false,
       true, "0", "GetECRStatus()|get ECRMode|get ECRMode|get ECRMode|" + FnItem("1", "80", "set Tax1=0|", vodka, 1),
       false, "Ошибка 70"},
  };
  for (const Case& c : cases) {
    Rig r;
    c.setup(r.dev, *r.fr);
    r.fr->Items = c.items;
    // Each case gets one cancelled row more, so the expected logs also prove that such rows are
    // skipped next to ordinary ones.
    r.fr->Items << cancelled;
    // The third argument is false here, and no row expects the drawer to open, not even after a
    // cash payment.
    EXPECT_EQ(r.fr->PrintCheque(c.isReturn, c.cash, false, "", *TDecimal::Parse(c.given), false), c.result) << c.what;
    EXPECT_EQ(r.Calls(), c.calls) << c.what;
    EXPECT_EQ(r.fr->GetErrorText(), c.error) << c.what;
    // Even the refused cheques show no message of their own; the reason is left in GetErrorText
    // for the caller to present.
    EXPECT_EQ(r.Texts(), "") << c.what;
  }
}

// The cheque's VAT by the position's code with NDS on, the buyer's contact,
// the cashier's INN (dropped for good by a driver without tags) and the
// drawer after a cash sale.
TEST(Shtrih, PrintChequeTaxesContactAndCashier) {
  Rig r;
  r.fr->NDS = true;
  // With SET_NAME off, SetCashier writes nothing to the operator table but still takes the INN,
  // which is what this test needs from it.
  r.fr->SET_NAME = false;
  r.fr->SetCashier("770123456703&Иванов");
  // The index is the position's VAT code, the value the Tax1 to expect: code 3 gives 5 and code 5
  // gives 0. The loop below goes one further, to 6, which has no entry.
  const int taxes[] = {1, 2, 3, 5, 6, 0};
  for (int vat = 0; vat <= 6; ++vat) {
    TChequeItem item = Item(vat + 1, "1", "10");
    item.vat = vat;
    r.fr->Items << item;
  }
  // The driver refuses the tag used to send the cashier's INN. The cheque must still be printed,
  // so this refusal is not treated as a failed sale.
  r.dev.drv.FailOn("TagNumber", "Неизвестное имя: TagNumber");
  ASSERT_TRUE(r.fr->PrintCheque(false, true, true, "buyer@example.ru", TDecimal(), false));
  QStringList tax1;
  // Collects the tax values in the order sent; "set Tax1=" is 9 characters long. Seven items give
  // six values here, and the payment adds the seventh.
  for (const QString& line : r.dev.Calls())
    if (line.startsWith("set Tax1=")) tax1 << line.mid(9);
  QStringList expected;
  for (int t : taxes) expected << QString::number(t);
  expected << "0";  // the payment's
  EXPECT_EQ(tax1, expected);  // a VAT code outside 0..5 leaves Tax1 as it was
  const QString calls = r.Calls();
  // The buyer's address is sent after the last item and before the payment, while the cheque is
  // still open. Seven items at 10 make the 70 in Summ1.
  EXPECT_TRUE(calls.contains("CheckSubTotal()|get Summ1|set CustomerEmail=buyer@example.ru|FNSendCustomerEmail()|"
                             "set TagNumber=1203|set StringforPrinting=|set Summ1=70|set Summ2=0"))
      << calls.toStdString();
  // The drawer opens after the closing command, so a cheque that could not be closed would not
  // reach this step.
  EXPECT_TRUE(calls.endsWith("FNCloseCheckEx()|set Password=30|OpenDrawer()")) << calls.toStdString();
  // The INN is cleared in the register object, so its next cheques have nothing to send through
  // the missing tag.
  EXPECT_TRUE(r.fr->CashierInn.isEmpty());
}

TEST(Shtrih, PrintTextAndQRCode) {
  Rig r;
  // Alignment 1 centres and 2 moves to the right, on the 36 characters of model 0: 15 characters
  // get (36 - 15) / 2 = 10 spaces before them, and the 5 of "ИТОГО" get 31.
  EXPECT_TRUE(r.fr->PrintText("Квитанция ЕГАИС", 1));
  EXPECT_TRUE(r.fr->PrintText("ИТОГО", 2));
  EXPECT_EQ(r.Calls(), "get UModel|set Password=30|set StringForPrinting=          Квитанция ЕГАИС|PrintString()|"
                       "get UModel|set Password=30|set StringForPrinting=" + QString(31, ' ') + "ИТОГО|PrintString()");
  r.dev.drv.ClearCalls();
  const QString longText = QString("0123456789").repeated(4);  // 40 characters on 36 a line
  // Text wider than the line is cut at 36 characters, and each piece is aligned by itself: the
  // remaining 4 get (36 - 4) / 2 = 16 spaces. The model is read once for the whole text, not for
  // each line.
  EXPECT_TRUE(r.fr->PrintText(longText, 1));
  EXPECT_EQ(r.Calls(), "get UModel|set Password=30|set StringForPrinting=" + longText.left(36) +
                           "|PrintString()|set Password=30|set StringForPrinting=" + QString(16, ' ') + longText.mid(36) +
                           "|PrintString()");
  r.dev.drv.ClearCalls();
  // An empty text succeeds without printing a line. To feed an empty line a caller has to pass a
  // space, as the receipt does.
  EXPECT_TRUE(r.fr->PrintText("", 0));
  EXPECT_EQ(r.Calls(), "get UModel");

  // 64 bytes are 128 hex digits: two blocks, the second empty.
  r.dev.drv.ClearCalls();
  const QString text = QString("A").repeated(64);
  EXPECT_TRUE(r.fr->PrintQRCode(text, 1));
  // A text that fills its block exactly is still followed by an empty one, so code that changes
  // the block split must keep this edge in mind. BarcodeDataLength counts the 64 bytes of the
  // text, not the hex digits.
  EXPECT_EQ(r.Calls(), "set BlockType=0|set BlockNumber=0|set BlockDataHex=" + QString("41").repeated(64) +
                           "|LoadBlockData()|set BlockType=0|set BlockNumber=1|set BlockDataHex=|LoadBlockData()|"
                           "set BarcodeType=3|set BarcodeDataLength=64|set BarcodeStartBlockNumber=0|"
                           "set BarcodeParameter1=0|set BarcodeParameter2=0|set BarcodeParameter3=5|"
                           "set BarcodeParameter5=0|set BarcodeAlignment=0|Print2DBarcode()");
  r.dev.drv.ClearCalls();
  // A refused first block ends the operation: the second is not loaded and no barcode is printed
  // from incomplete data.
  r.dev.Queue("LoadBlockData", {1});
  EXPECT_FALSE(r.fr->PrintQRCode(text, 1));
  EXPECT_EQ(r.Calls(), "set BlockType=0|set BlockNumber=0|set BlockDataHex=" + QString("41").repeated(64) +
                           "|LoadBlockData()");
  r.dev.drv.ClearCalls();
  // With 0 as the second argument the driver draws the code from the text in one call, without
  // loading blocks.
  EXPECT_TRUE(r.fr->PrintQRCode("https://check.egais.ru?id=1", 0));
  EXPECT_EQ(r.Calls(), "set BarCodeType=3|set LineNumber=260|set FirstLineNumber=1|"
                       "set BarCode=https://check.egais.ru?id=1|PrintBarCodeGraph()");
}

TEST(Shtrih, PrintEgaisSlip) {
  Rig r;
  // A closed shift makes the receipt open one before its first line, which the check on the start
  // of the log relies on.
  r.dev.Set("ECRMode", 4);
  std::unique_ptr<TNode> reply(
      TNode::CreateFromString("TN_Receipt", QString(), "<A><url>https://check.egais.ru?id=1</url><sign>AB12</sign></A>",
                              false));
  ASSERT_TRUE(reply);
  EXPECT_TRUE(r.fr->PrintEgaisSlip(*reply, true));
  const QStringList printed = [&] {
    QStringList lines;
    // Keeps just the printed text: "set StringForPrinting=" is 22 characters long. The QR code
    // does not appear in this list, so its place is checked separately below.
    for (const QString& call : r.dev.Calls())
      if (call.startsWith("set StringForPrinting=")) lines << call.mid(22);
    return lines;
  }();
  // The single spaces are the empty lines between the parts. The QR code is printed after the
  // first of them, then come the address and the signature from the reply, and the last space
  // feeds the paper before the cut.
  EXPECT_EQ(printed, (QStringList{QString(10, ' ') + "Квитанция ЕГАИС", " ", " ", "https://check.egais.ru?id=1", " ",
                                  "AB12", " "}));
  const QString calls = r.Calls();
  EXPECT_TRUE(calls.startsWith("GetECRStatus()|get ECRMode|GetECRStatus()|get ECRMode|set Password=30|FNOpenSession()|"
                               "get UModel"))
      << calls.toStdString();
  EXPECT_TRUE(calls.contains("set StringForPrinting= |PrintString()|set BlockType=0")) << calls.toStdString();
  EXPECT_TRUE(calls.endsWith("PrintString()|CutCheck()")) << calls.toStdString();

  r.dev.drv.ClearCalls();
  // The QR code is refused this time. The receipt then reports failure and the paper is not cut,
  // so an incomplete slip is not separated as if it were finished.
  r.dev.Queue("Print2DBarcode", {70});
  EXPECT_FALSE(r.fr->PrintEgaisSlip(*reply, true));
  EXPECT_FALSE(r.Calls().contains("CutCheck()"));
}

}  // namespace
