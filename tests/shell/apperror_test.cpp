// The application's exception handler.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/datamodule.h"
#include "core/misc.h"
#include "shell/forms/application.h"
#include "support/test_env.h"

namespace {

// Feeds exceptions straight into the application's handler and checks the boxes shown, the exit
// codes asked for and the settings left behind. Each test queues its answers in p.ui before the
// call, since the handler asks its questions while it runs. SetUp swaps the static
// TerminateProgram hook for one that only records the code, so the test process outlives a
// requested exit. The hook and FormSizeSavingOff are global, so TearDown puts the hook back and
// clears the flag for later tests.
class AppErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TApplication::TerminateProgram;
    TApplication::TerminateProgram = [this](int code) { exitCodes << code; };
    FormSizeSavingOff = false;
  }
  void TearDown() override {
    TApplication::TerminateProgram = saved_;
    FormSizeSavingOff = false;
  }
  TTestProgram p;
  QList<int> exitCodes;
  std::function<void(int)> saved_;
};

TEST_F(AppErrorTest, KnownSQLiteErrorShowsItsTextAndOffersToEnd) {
  QString russian;
  ASSERT_TRUE(TranslateSQLiteError("database is locked", russian));
  // The first answer goes to the error text, the second to the recommendation: 1 there records
  // exit code 1, 2 records nothing.
  for (int answer : {1, 2}) {
    p.ui.Clear();
    exitCodes.clear();
    p.ui.answers = {1, answer};
    TApplication::HandleException(nullptr, EDatabaseError("step: database is locked", 5));
    EXPECT_EQ(p.ui.Texts(), (QStringList{russian, "Рекомендуется завершить работу программы!"}));
    // As std::vector: Qt 6.4 compares two empty QLists through memcmp on null
    // data, which the sanitizer build reports.
    EXPECT_EQ(std::vector<int>(exitCodes.begin(), exitCodes.end()), answer == 1 ? std::vector<int>{1} : std::vector<int>{});
  }
}

TEST_F(AppErrorTest, OtherErrorAsksToContinue) {
  p.ui.answers = {1, 1};
  TApplication::HandleException(nullptr, Exception("Деление на ноль"));
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Необрабатываемая ошибка: Exception: Деление на ноль Деление на ноль",
                                       "Продолжить работу?"}));
  EXPECT_TRUE(exitCodes.isEmpty());

  // The question is now whether to go on, so the meaning flips: answer 2 ends the program with
  // code 1.
  p.ui.Clear();
  p.ui.answers = {1, 2};
  TApplication::HandleException(nullptr, std::runtime_error("bad"));
  EXPECT_EQ(p.ui.Texts().first(), "Необрабатываемая ошибка: std::runtime_error: bad bad");
  EXPECT_EQ(exitCodes, QList<int>{1});
}

TEST_F(AppErrorTest, LayoutLoopDropsTheStoredSizeAndStopsStoringSizes) {
  p.db->ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES "
                "('FormGoodsEdit', 'SIZE', 'WIDTH', '500'), ('FormGoodsEdit', 'SIZE', 'HEIGHT', '400'), "
                "('FormGoodsEdit', '', 'OTHER', '1'), ('MainForm', 'SIZE', 'WIDTH', '900')",
                true);
  p.ui.answers = {2};
  TApplication::HandleException(nullptr, ELayoutLoop("size loop", "FormGoodsEdit"));
  EXPECT_TRUE(FormSizeSavingOff);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Ошибка установки размера формы. Рекомендуется перезапустить программу!"});
  EXPECT_TRUE(exitCodes.isEmpty());
  // Of this form's three rows the two under SIZE are gone and OTHER stays; MainForm keeps its own
  // size.
  EXPECT_EQ(p.db->GetFirstValue("SELECT COUNT(*) FROM settings WHERE section='FormGoodsEdit'", ""), "1");
  EXPECT_EQ(p.db->GetFirstValue("SELECT COUNT(*) FROM settings WHERE section='MainForm'", ""), "1");
  p.ui.answers = {1};
  TApplication::HandleException(nullptr, ELayoutLoop("size loop", "FormGoodsEdit"));
  EXPECT_EQ(exitCodes, QList<int>{1});
}

}  // namespace
