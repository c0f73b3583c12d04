// The demo register answers every operation at once, without a device.
#include <gtest/gtest.h>

#include <functional>

#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "fiscal/demo_fr.h"
#include "support/test_env.h"

namespace {

// One table pairs a call with its expected answer, and one loop compares them. Commands answer
// true, numbers 0 and texts empty, apart from serial number, device name and driver version.
TEST(DemoFRTest, AnswersEveryOperation) {
  TTestProgram program;
  // GetSerialNumber has to give back these digits, so the value is stored before the table is run.
  TSettings::SetValue("SYSTEM", "CHEQUE", "KKM_NUM", "9960440300123456");
  TDemoFR fr;  // no name, no settings
  // The PrintEgaisSlip row dereferences this pointer. The lambdas capture by reference, so it may
  // be null while the table is built, but it must be set before the loop calls them.
  const TNode* reply = nullptr;
  struct Case {
    const char* operation;
    // QVariant as the common return type lets bool, int and text answers share one comparison.
    std::function<QVariant()> call;
    QVariant result;
  } cases[] = {
      {"CancelCheck", [&] { return fr.CancelCheck(); }, true},
      {"CashIncome", [&] { return fr.CashIncome(TDecimal::FromInt(1000)); }, true},
      {"CashOutcome", [&] { return fr.CashOutcome(TDecimal::FromInt(1000000000)); }, true},
      {"PrintCheque", [&] { return fr.PrintCheque(false, true, true, "a@b.ru", TDecimal::FromInt(500), true); }, true},
      {"PrintCheque return", [&] { return fr.PrintCheque(true, false, false, "", TDecimal(), false); }, true},
      {"Connect", [&] { return fr.Connect(); }, true},
      {"IsConnected", [&] { return fr.IsConnected(); }, true},
      {"FindDevice", [&] { return fr.FindDevice(); }, true},
      {"ZReport", [&] { return fr.ZReport(); }, true},
      {"XReport", [&] { return fr.XReport(); }, true},
      {"OpenDrawer", [&] { return fr.OpenDrawer(); }, true},
      {"OpenShift", [&] { return fr.OpenShift(true); }, true},
      {"PrintEgaisSlip", [&] { return fr.PrintEgaisSlip(*reply, true); }, true},
      {"CheckPrinterState", [&] { return fr.CheckPrinterState(); }, true},
      {"IsConfigured", [&] { return fr.IsConfigured(); }, true},
      {"SetDateTime", [&] { return fr.SetDateTime(QDateTime()); }, true},
      {"IsShiftExpired", [&] { return fr.IsShiftExpired(); }, false},
      {"GetLastDocNumber", [&] { return fr.GetLastDocNumber(); }, 0},
      {"GetNextDocNumber", [&] { return fr.GetNextDocNumber(); }, 0},
      {"GetShiftNumber", [&] { return fr.GetShiftNumber(); }, 0},
      {"GetCheckShiftNumber", [&] { return fr.GetCheckShiftNumber(); }, 0},
      {"GetModel", [&] { return fr.GetModel(); }, 0},
      {"GetErrorText", [&] { return fr.GetErrorText(); }, ""},
      {"GetINN", [&] { return fr.GetINN(); }, ""},
      {"GetModeText", [&] { return fr.GetModeText(); }, ""},
      {"GetSerialNumber", [&] { return fr.GetSerialNumber(); }, "9960440300123456"},
      {"GetDeviceName", [&] { return fr.GetDeviceName(); }, "демо"},
      {"GetDriverVersion", [&] { return fr.GetDriverVersion(); }, "ФР не установлен"},
  };
  TNode node("Reply");
  reply = &node;
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.operation;

  // The clock of the computer, with the time of day kept.
  const QDateTime before = NowLocal();
  // Clock readings before and after the calls give bounds that hold however long the calls take.
  const QDateTime date = fr.GetDate(), dateValue = fr.GetDateValue();
  const QTime time = fr.GetTime();
  const QDateTime after = NowLocal();
  for (const QDateTime& d : {date, dateValue}) {
    EXPECT_GE(d, before);
    EXPECT_LE(d, after);
  }
  // GetTime is a separate reading, so it can differ from GetDate by some milliseconds. msecsTo is
  // negative when its argument is the earlier time, hence qAbs.
  EXPECT_LE(qAbs(time.msecsTo(date.time())), 1000);

  // SetCashier stores the text; settings are neither read nor written.
  fr.SetCashier("7707083893&Иванова");
  EXPECT_EQ(fr.Cashier, "7707083893&Иванова");
  fr.LoadSettings();
  fr.SaveSettings();
  // The register was made without a name, and LoadSettings and SaveSettings must leave it so.
  EXPECT_EQ(fr.Name, "");
}

// With KKM_NUM not set, the answer is an empty text and not an invented number.
TEST(DemoFRTest, SerialNumberEmptyWithoutTheSetting) {
  TTestProgram program;
  TDemoFR fr;
  EXPECT_EQ(fr.GetSerialNumber(), "");
}

}  // namespace
