// The cash workplace's register set-up per register type on recording
// registers: each failing step with its text and the calls it leaves out,
// the cashier text, list mode and OpenRmk's offer of the settings.
#include <gtest/gtest.h>

#include <QTimer>

#include "fake_drivers.h"
#include "rmk_fixture.h"

namespace {

// Runs the form's connect methods and OpenRmk against recording registers, then compares the boxes
// shown and the calls recorded with the expected ones. A Workplace supplies the settings and
// queued box answers, and FakeDrivers applies its script to the registers it makes, so script,
// settings and answers must be in place before the connect call. Both logs are ordered, which is
// how a skipped or moved step shows up. The INN here has twelve digits with matching check digits:
// the weighted sums 242 and 234 leave 0 and 3 modulo 11, its last two digits.
const char* const kValidCashierInn = "770123456703";

}  // namespace

TEST(RmkConnect, SingleRegisterSteps) {
  const struct {
    int type;
    std::function<void(TFakeFR&)> script;
    const char* cashierInn;
    // Replies to the questions, in order: 1 runs the Z report or carries on after Viki's failed
    // check, 2 declines the report.
    QList<int> answers;
    bool result;
    // Box texts in the order shown, joined by "|"; empty means that no box appeared.
    const char* texts;
    // Calls on the one register, joined the same way, so an extra or missing step fails the row
    // just as a wrong order does.
    const char* calls;
  } cases[] = {
      {frShtrih, [](TFakeFR&) {}, kValidCashierInn, {}, true, "", "Connect|Connect|CheckPrinterState|SetCashier 770123456703&Иванов И.И."},
      // The settings form is not confirmed (no administrator): no second Connect.
      {frShtrih, [](TFakeFR& f) { f.results["Connect"] = false; }, kValidCashierInn, {}, false,
       "Не удалось связаться с кассой Штрих-М. Необходимо установить параметры кассы!", "Connect"},
      {frAtol, [](TFakeFR& f) { f.configured = false; }, kValidCashierInn, {}, false,
       "Необходимо установить параметры кассы Атол!", ""},
      {frShtrih,
       [](TFakeFR& f) {
         // errorText and modeText end up in one two-line message, and SetCashier is not reached.
         f.results["CheckPrinterState"] = false;
         f.errorText = "Нет бумаги";
         f.modeText = "Режим 4";
       },
       kValidCashierInn, {}, false, "Ошибка кассы: Нет бумаги\r\nСостояние кассы: Режим 4", "Connect|Connect|CheckPrinterState"},
      // ATOL's check shows its own message.
      {frAtol, [](TFakeFR& f) { f.results["CheckPrinterState"] = false; }, kValidCashierInn, {}, false, "",
       "Connect|Connect|CheckPrinterState"},
      {frShtrih, [](TFakeFR& f) { f.inn = "7702000002"; }, kValidCashierInn, {}, false,
       "ИНН кассы 7702000002 не соответствует ИНН организации 7701000001!", "Connect|Connect|CheckPrinterState"},
      {frAtol, [](TFakeFR&) {}, "7701000001", {}, true, "Неверно указан ИНН кассира. Исправить его можно в настройках",
       "Connect|Connect|CheckPrinterState|SetCashier Иванов И.И."},
      {frAtol, [](TFakeFR& f) { f.inn = "7701000001"; }, "", {}, true,
       "Не указан ИНН кассира. Указать его можно в настройках", "Connect|Connect|CheckPrinterState|SetCashier Иванов И.И."},
      {frShtrih, [](TFakeFR& f) { f.shiftExpired = true; }, kValidCashierInn, {2}, false,
       "Смена превысила 24 часа. Необходимо сделать отчет с гашением!",
       "Connect|Connect|CheckPrinterState|SetCashier 770123456703&Иванов И.И."},
      {frAtol,
       [](TFakeFR& f) {
         // Answer 1 starts ZReport, and its failure brings a second message. The result is false
         // even though the cashier was already set.
         f.shiftExpired = true;
         f.results["ZReport"] = false;
         f.errorText = "E";
         f.modeText = "M";
       },
       kValidCashierInn, {1}, false,
       "Смена превысила 24 часа. Необходимо сделать отчет с гашением!|Не удалось сделать отчет с гашением на кассе Атол. "
       "Ошибка кассы: E\r\nСостояние кассы: M",
       "Connect|Connect|CheckPrinterState|SetCashier 770123456703&Иванов И.И.|ZReport"},
      // Viki's cashier comes first, and a failed state check may be passed over.
      {frViki, [](TFakeFR& f) { f.configured = false; }, "", {}, false,
       "Не указан ИНН кассира. Указать его можно в настройках|Необходимо установить параметры кассы Viki!",
       "SetCashier Иванов И.И."},
      {frViki,
       [](TFakeFR& f) {
         // Answer 1 turns the failed check into a successful connect. The cashier was set before
         // the first Connect, so nothing follows CheckPrinterState.
         f.results["CheckPrinterState"] = false;
         f.errorText = "E";
         f.modeText = "M";
       },
       kValidCashierInn, {1}, true, "Ошибка кассы: E\r\nСостояние кассы: M#\r\nПопытаться начать работу?",
       "SetCashier 770123456703&Иванов И.И.|Connect|Connect|CheckPrinterState"},
      {frViki, [](TFakeFR& f) { f.results["Connect"] = false; }, kValidCashierInn, {}, false,
       "Не удалось связаться с кассой Viki. Необходимо установить параметры кассы!",
       "SetCashier 770123456703&Иванов И.И.|Connect"},
      {frWinPrinter, [](TFakeFR& f) { f.configured = false; }, "", {}, false, "Необходимо установить параметры принтера!", ""},
      {frWinPrinter, [](TFakeFR&) {}, "", {}, true, "", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The trace shows the zero-based row: 3 is the fourth row, the one without paper.
    SCOPED_TRACE(n++);
    Workplace w;
    FakeDrivers drivers;
    drivers.script = c.script;
    CurrentUser.Name = "Иванов И.И.";
    // Set anew for each row, so no INN carries over from the row before. A valid one reaches the
    // register as "INN&name"; with a missing or wrong one only the name is sent.
    CurrentUser.Inn = c.cashierInn;
    w.p.ui.answers = c.answers;
    TFormRMK form;
    // The register's own INN is compared with this organisation's, 7701000001: the row with
    // 7702000002 is refused, the one with the same number passes.
    form.Org = FirstOrg();
    EXPECT_EQ(form.ConnectByType(c.type), c.result);
    EXPECT_EQ(form.FrType, c.type);
    EXPECT_EQ(w.p.ui.Texts().join("|").toStdString(), c.texts);
    // Stops the test before made[0] is read from an empty list. One register is expected even in
    // the rows where no call is made on it.
    ASSERT_EQ(drivers.made.size(), 1);
    EXPECT_EQ(drivers.made[0]->calls.join("|").toStdString(), c.calls);
    // Every category prints on the one register, for the workplace's organisation.
    EXPECT_EQ(form.AlcoFR, drivers.made[0]);
    EXPECT_EQ(form.DefaultFR, drivers.made[0]);
    EXPECT_EQ(drivers.made[0]->Org.ID, "1");
  }
}

// Without a driver the connect ends at its message, before any register is created.
TEST(RmkConnect, DriversMustBeInstalled) {
  for (int type : {frShtrih, frAtol}) {
    Workplace w;
    FakeDrivers drivers(false);
    TFormRMK form;
    form.Org = FirstOrg();
    EXPECT_FALSE(form.ConnectByType(type));
    EXPECT_EQ(w.p.ui.Texts(), QStringList{type == frShtrih ? "Не установлен драйвер Штрих-М!" : "Не установлен драйвер Атол!"});
    EXPECT_TRUE(drivers.made.isEmpty());
  }
  EXPECT_FALSE(IsShtrihDriverInstalled());
  TFakeDriverObject old;
  // This one object name is enough for ATOL's driver to count as installed.
  old.RegisterAs("AddIn.FprnM45");
  EXPECT_TRUE(IsAtolDriverInstalled());
  // A null object under the same name takes the registration back.
  RegisterDriverObject("AddIn.FprnM45", nullptr);
  EXPECT_FALSE(IsAtolDriverInstalled());
}

TEST(RmkConnect, SlotZeroFollowsTheType) {
  Workplace w;
  FakeDrivers drivers;
  TFormRMK form;
  form.Org = FirstOrg();
  ASSERT_TRUE(form.ConnectShtrih());
  TFR* shtrih = RegisterList()[0];
  ASSERT_TRUE(form.ConnectShtrih());
  EXPECT_EQ(RegisterList()[0], shtrih);  // kept between shows
  ASSERT_TRUE(form.ConnectAtol());
  // Changing the type replaces slot 0 instead of adding a slot. Three connects made two registers:
  // one Shtrih used twice and one ATOL.
  ASSERT_EQ(RegisterList().Count(), 1);
  EXPECT_EQ(RegisterList()[0]->Name, kAtolFrName);
  EXPECT_EQ(drivers.made.size(), 2);
}

TEST(RmkConnect, RegisterList) {
  Workplace w;
  FakeDrivers drivers;
  TFormRMK form;
  form.Org = FirstOrg();
  EXPECT_FALSE(form.ConnectRegisterList());
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Нет информации о кассах!"});

  w.p.ui.boxes.clear();
  TSettings::SetValue(kFrListSection, "SHTRIH", "K1", "1");
  // This entry gets no register: three are stored, but the list below holds only K1 and K2.
  TSettings::SetValue(kFrListSection, "WP", "P", "2");
  TSettings::SetValue(kFrListSection, "ATOL", "K2", "3");
  drivers.script = [](TFakeFR& f) {
    f.ALCO = f.Name == "K2";
    // The first one's expired shift is declined: list mode goes on.
    f.shiftExpired = f.Name == "K1";
  };
  CurrentUser.Name = "Петров";
  // The same answer 2 makes the set-up of a single register return false.
  w.p.ui.answers = {2};
  EXPECT_TRUE(form.ConnectRegisterList());
  ASSERT_EQ(RegisterList().Count(), 2);
  TFR* first = RegisterList()[0];
  TFR* second = RegisterList()[1];
  EXPECT_EQ(first->Name, "K1");
  // Only K2 has ALCO set, so alcohol goes there and the other categories stay with the first
  // register.
  EXPECT_EQ(form.AlcoFR, second);
  EXPECT_EQ(form.TabaccoFR, first);
  EXPECT_EQ(form.PivoFR, first);
  EXPECT_EQ(form.DefaultFR, first);
  // The missing INN is reported once, although two registers are set up.
  EXPECT_EQ(w.p.ui.Texts(), (QStringList{"Не указан ИНН кассира. Указать его можно в настройках",
                                         "Смена кассы № 1 превысила 24 часа. Необходимо сделать отчет с гашением!"}));
  // List mode sets the cashier between the two Connects, whereas a single Shtrih gets it after the
  // state check.
  EXPECT_EQ(drivers.made[0]->calls, (QStringList{"Connect", "SetCashier Петров", "Connect", "CheckPrinterState"}));

  // A failing state check names the register by its place.
  w.p.ui.boxes.clear();
  drivers.made.clear();
  drivers.script = [](TFakeFR& f) {
    if (f.Name != "K2") return;
    f.results["CheckPrinterState"] = false;
    f.errorText = "E";
  };
  // K2 is stored with the value 3 but is reported as № 2, its place in the list. The script sets
  // no modeText, so the message ends after the colon.
  EXPECT_FALSE(form.ConnectRegisterList());
  EXPECT_EQ(w.p.ui.Texts().last(), "Ошибка кассы № 2: E\r\nСостояние кассы: ");
}

TEST(RmkConnect, OpenRmkOffersTheSettingsPerType) {
  // Indexed by the register type, so the order must follow the type constants. The null entry is
  // not read because the loop starts at frShtrih.
  const char* const questions[] = {
      nullptr,
      "Не удалось инициализировать кассу Штрих-М. Перейти в форму настроек?",
      "Не удалось инициализировать кассу Viki. Перейти в форму настроек?",
      "Не удалось инициализировать кассу Атол. Перейти в форму настроек?",
      "Не удалось инициализировать windows-printer. Перейти в форму настроек?",
      "Не удалось инициализировать кассы. Перейти в форму настроек?"};
  for (int type = frShtrih; type <= frList; ++type)
    for (int answer : {1, 2}) {
      // Type 2 with answer 1 is traced as 21.
      SCOPED_TRACE(type * 10 + answer);
      Workplace w;
      FakeDrivers drivers;
      drivers.script = [](TFakeFR& f) { f.configured = false; };
      // OpenRmk is not passed a type; it is chosen through this setting, which therefore has to be
      // stored first.
      TSettings::SetValue(kSettingFrType, QString::number(type));
      w.p.ui.answers = {answer};
      // The result is false whether the offer of the settings is accepted or declined.
      EXPECT_FALSE(OpenRmk(FirstOrg(), nullptr));
      // Guards the call to last(), which needs a list that is not empty.
      ASSERT_FALSE(w.p.ui.Texts().isEmpty());
      EXPECT_EQ(w.p.ui.Texts().last(), QString::fromUtf8(questions[type]));
      EXPECT_FALSE(FormRMK()->isVisible());
    }
}
