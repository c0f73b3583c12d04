// The Shtrih-M register's settings dialog on a scripted device: what it
// shows, what "ОК" stores and what it refuses, its service buttons, and its
// registration for the register list and the workplace settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "fiscal/forms/fr_common_half.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/forms/fr_forms.h"
#include "fiscal/forms/shtrih_half.h"
#include "fiscal/forms/shtrih_settings.h"
#include "fiscal/shtrih.h"
#include "shell/forms/startup.h"
#include "support/fake_shtrih.h"
#include "support/fr_samples.h"
#include "support/test_env.h"

// GoogleTest finds PrintTo through the namespace of the type. QString is in the global one, so
// this stays outside the unnamed namespace, and failed comparisons print readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

// Gives the stored keys of one register as KEY=value pairs in one line, sorted by key, so that one
// comparison covers them.
QString Stored(const QString& name) { return StoredFrSettings(name); }

// Users, an organisation with two subdivisions and a second one, two listed
// registers on the device; the first is set up in the dialog.
struct Bench {
  // Members are destroyed after the destructor body, so the program and the device are still there
  // when the body clears the list.
  TTestProgram p;
  TFakeShtrih dev;
  // Both pointers are borrowed from the register list and end with ClearFRList.
  TShtrih* fr = nullptr;
  TShtrih* other = nullptr;
  std::function<int(QDialog&)> previousExec = DialogExec;
  Bench() {
    InsertRegisterDialogSamples();
    const QList<std::pair<QString, QString>> keys = {
        {"UNAME", "Касса у входа"}, {"ORG", "1"},       {"PODR_ID", "11"},     {"OPNAME", "770123456703&Иванова А.С."},
        {"PORT", "3"},              {"RATE", "115200"}, {"TIMEOUT", "1000"},   {"NDS", "0"},
        {"DEFAULT", "1"},           {"SET_NAME", "1"},  {"MAXLENGTH", "100"}};
    // Stored before the registers are made, so that they start with these values. A later change
    // reaches a register through LoadSettings.
    for (const auto& [key, value] : keys) TSettings::SetValue("FR", "K1", key, value);
    TSettings::SetValue("FR", "K2", "ALCO", "1");
    fr = static_cast<TShtrih*>(RegisterList().Add(std::make_unique<TShtrih>("K1")));
    other = static_cast<TShtrih*>(RegisterList().Add(std::make_unique<TShtrih>("K2")));
    for (TShtrih* r : {fr, other}) r->OpenShiftWaitMs = 0;
    // Calls made during the set-up are dropped, so that a test sees its own.
    dev.drv.ClearCalls();
  }
  ~Bench() {
    ClearFRList();
    // DialogExec and ChooseOrg outlive a test. Left in place, a lambda that captured local
    // variables would be called after they are gone.
    DialogExec = previousExec;
    TFRCommonHalf::ChooseOrg = nullptr;
  }
};

// The values come from three places: the stored settings, defaults for keys that Bench leaves out,
// such as password 30, and the device with its serial number, state, version and clock.
TEST(ShtrihSettings, ShowsTheRegister) {
  Bench s;
  TFormShtrihSettings d;
  // The register is handed over before show, which fills the fields and links the device.
  d.Shtrih = s.fr;
  d.show();
  EXPECT_EQ(d.windowTitle(), "Настройки Штрих-М");
  EXPECT_EQ(s.p.ui.Texts().join("|"), "");
  EXPECT_EQ(d.Common->edName->text(), "Касса у входа");
  EXPECT_EQ(d.Common->edOrg->text(), "ООО \"Ромашка\" ИНН 7701000001");
  // Organisation 1 has two subdivisions and the entry for none comes first, so PODR_ID 11 is found
  // at index 1.
  ASSERT_EQ(d.Common->cbPodr->count(), 3);
  EXPECT_EQ(d.Common->cbPodr->itemText(1), "Магазин на Лесной КПП 770102001");
  EXPECT_EQ(d.Common->cbPodr->currentIndex(), 1);
  // OPNAME holds the INN and the name joined by &, and the box shows the name.
  EXPECT_EQ(d.Common->cbUsers->currentText(), "Иванова А.С.");
  EXPECT_TRUE(d.Common->cbDefault->isChecked());
  EXPECT_FALSE(d.Common->cbAlco->isChecked());
  EXPECT_EQ(d.Device->udShtrihPort->value(), 3);
  EXPECT_EQ(d.Device->cbShtrihRate->currentText(), "115200");
  // The stored 1000 becomes 900 because the timeout goes in steps of 150 ms and is rounded down:
  // 6*150 = 900, while 7*150 = 1050 is too much.
  EXPECT_EQ(d.Device->udShtrihTimeOut->value(), 900);
  EXPECT_EQ(d.Device->edShtrihPassword->text(), "30");
  EXPECT_EQ(d.Device->edShtrihPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.Device->edShtrihSerNomer->text(), "ШТРИХ-М-01Ф № 0012345678901234");
  EXPECT_EQ(d.Device->edShtrihState->text(), "Открытая смена, 24 часа не кончились");
  EXPECT_EQ(d.Device->edShtrihVersion->text(), "4.15.0.850");
  EXPECT_EQ(d.Device->edDateShtrih->date(), QDate(2026, 12, 17));
  EXPECT_EQ(d.Device->meTimeShtrih->text(), "10:30:00");
  EXPECT_TRUE(d.Device->rbQRVar1->isChecked());
  EXPECT_TRUE(d.Device->cbShtrihSetOpname->isChecked());
  EXPECT_TRUE(d.Device->cbShtrihUse_FN->isChecked());
  EXPECT_TRUE(d.Device->cbUseLD->isVisibleTo(&d));
  EXPECT_TRUE(d.Device->udShtrihPort->isEnabled());
  EXPECT_TRUE(s.dev.Calls().contains("Connect()"));

  // Unticking the name rewrite leaves no cashier chosen; the logical device
  // takes the port and rate away.
  d.Device->cbShtrihSetOpname->setChecked(false);
  EXPECT_EQ(d.Common->cbUsers->currentIndex(), -1);
  d.Device->cbUseLD->setChecked(true);
  EXPECT_FALSE(d.Device->udShtrihPort->isEnabled());
  EXPECT_FALSE(d.Device->cbShtrihLocal->isEnabled());
  EXPECT_TRUE(d.Device->udShtrihLD->isEnabled());
  d.Device->cbUseLD->setChecked(false);
  d.Device->cbShtrihLocal->setChecked(false);
  EXPECT_FALSE(d.Device->cbShtrihRate->isEnabled());
  // The box changes the register at once, without waiting for "ОК".
  EXPECT_FALSE(s.fr->LOCAL);
}

// An unconfigured register is searched for; an old driver is warned about.
TEST(ShtrihSettings, SearchesAndWarns) {
  Bench s;
  TSettings::SetValue("FR", "K1", "PORT", "-1");
  // The register was made with port 3, so the -1 must be loaded before the dialog opens.
  s.fr->LoadSettings();
  // The sample driver is 4.15, and a minor version of 11 brings up the warning.
  s.dev.Set("DriverMinorVersion", 11);
  // A queued code is what the next call of that name returns; 2 makes the search fail.
  s.dev.Queue("FindDevice", {2});
  TFormShtrihSettings d;
  d.Shtrih = s.fr;
  d.show();
  const QString old = kShtrihOldDriverText;
  EXPECT_EQ(s.p.ui.Texts(), (QStringList{old,
                                         "Не удалось найти подключенную кассу Штрих-М. Проверьте, включена ли касса в "
                                         "сеть и присоединена ли она к компьютеру!",
                                         old}));
  d.reject();
}

TEST(ShtrihSettings, OkStoresEveryValue) {
  Bench s;
  // Takes the place of the organisation window: it gets the present choice, changes the ID and
  // returns true for "chosen". The form must then find the name and INN by the new ID.
  TFRCommonHalf::ChooseOrg = [](QWidget*, TOrg& org) {
    EXPECT_EQ(org.ID, "1");
    org.ID = "2";
    return true;
  };
  TFormShtrihSettings d;
  d.Shtrih = s.fr;
  d.show();
  d.Common->edName->setText("Касса 2, винный отдел");
  d.Common->edOrgButtonClick();
  EXPECT_EQ(d.Common->edOrg->text(), "ИП Васильев Пётр Ильич ИНН 500100732259");
  // Organisation 2 has no subdivisions, so the entry for none is left and PODR_ID is stored empty.
  ASSERT_EQ(d.Common->cbPodr->count(), 1);
  d.Common->cbPodr->setCurrentIndex(0);
  d.Common->cbUsers->setCurrentIndex(2);
  d.Common->cbAlco->setChecked(true);
  d.Common->cbTabacco->setChecked(true);
  d.Common->cbPivo->setChecked(true);
  d.Common->cbNDS->setChecked(true);
  d.Device->udShtrihPort->setValue(5);
  d.Device->cbShtrihRate->setCurrentText("57600");
  d.Device->edShtrihPassword->setText("1234");
  // Stored as 1950: 13*150 = 1950, and 14*150 = 2100 would exceed 2000.
  d.Device->udShtrihTimeOut->setValue(2000);
  d.Device->udShtrihMaxLen->setValue(60);
  d.Device->rbQRVar0->setChecked(true);
  d.Device->cbShtrihUse_FN->setChecked(false);
  s.dev.drv.ClearCalls();
  d.btnOk->click();
  EXPECT_EQ(d.result(), QDialog::Accepted) << s.p.ui.Texts().join("|").toStdString();
  // Keys that Bench never set are written too, and LD=-1 goes with USE_LD=0. OPNAME joins the INN
  // and the name of the chosen user again.
  EXPECT_EQ(Stored("K1"),
            "ALCO=1 DEFAULT=1 LD=-1 LOCAL=1 MAXLENGTH=60 NDS=1 OPNAME=500100732259&Петров П.П. ORG=2 PASSWORD=1234 "
            "PIVO=1 PODR_ID= PORT=5 QR=0 RATE=57600 SET_NAME=1 TABACCO=1 TIMEOUT=1950 UNAME=Касса 2, винный отдел "
            "USE_FN=0 USE_LD=0");
  // The categories were taken over from the other register.
  EXPECT_EQ(TSettings::GetValue("FR", "K2", "ALCO", ""), "0");
  // The other register must change in memory as well as in the settings, or two registers would
  // hold the category until a reload.
  EXPECT_FALSE(s.other->ALCO);
  EXPECT_TRUE(s.fr->NDS);
  EXPECT_EQ(s.fr->Password, 1234);
}

// A logical device is reached by its number, so "ОК" must not send a port or rate to the driver,
// even when the disabled port field holds a new value.
TEST(ShtrihSettings, LogicalDeviceLeavesPortAndRateAlone) {
  Bench s;
  TFormShtrihSettings d;
  d.Shtrih = s.fr;
  d.show();
  d.Device->cbUseLD->setChecked(true);
  d.Device->udShtrihLD->setValue(2);
  d.Device->udShtrihPort->setValue(9);
  s.dev.drv.ClearCalls();
  d.btnOk->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(s.dev.Calls().contains("set ComNumber=9"));
  // filter finds the port being set to whatever value, while contains above matches just the one
  // text.
  EXPECT_EQ(s.dev.Calls().filter("set ComNumber").size(), 0);
  EXPECT_EQ(s.dev.Calls().filter("set BaudRate").size(), 0);
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "USE_LD", ""), "1");
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "LD", ""), "2");
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "LOCAL", ""), "0");
}

// Each refusal keeps the dialog open and stores nothing.
TEST(ShtrihSettings, Refusals) {
  const struct {
    const char* what;
    // Runs when the dialog is already open, so a queued Connect failure meets the check made by
    // "ОК" and not the link made on opening.
    std::function<void(TFormShtrihSettings&, TFakeShtrih&)> edit;
    // Replies to the questions that will be asked: 1 is "Да", 2 is "Нет".
    QList<int> answers;
    QString texts;
    bool accepted;
  } cases[] = {
      {"no name", [](TFormShtrihSettings& d, TFakeShtrih&) { d.Common->edName->clear(); }, {},
       "Не указано наименование!", false},
      {"no organisation", [](TFormShtrihSettings& d, TFakeShtrih&) { d.Common->edOrg->clear(); }, {},
       "Не выбрана организация!", false},
      {"no category", [](TFormShtrihSettings& d, TFakeShtrih&) { d.Common->cbDefault->setChecked(false); }, {},
       "Не выбран ни один из вариантов использования кассы!", false},
      {"password no number", [](TFormShtrihSettings& d, TFakeShtrih&) { d.Device->edShtrihPassword->clear(); }, {},
       "Неверный пароль!", false},
      {"no link, Нет", [](TFormShtrihSettings&, TFakeShtrih& dev) { dev.Queue("Connect", {-1}); }, {2},
       "Нет связи с кассой Штрих с установленными настройками. Сохранить настройки?", false},
      {"no link, Да", [](TFormShtrihSettings&, TFakeShtrih& dev) { dev.Queue("Connect", {-1}); }, {1},
       "Нет связи с кассой Штрих с установленными настройками. Сохранить настройки?", true},
  };
  for (const auto& c : cases) {
    Bench s;
    TFormShtrihSettings d;
    d.Shtrih = s.fr;
    d.show();
    const QString before = Stored("K1");
    // Typed before the row's own edit, so a value that slipped past a refusal would show in K1 or
    // in UNAME.
    d.Common->edName->setText("Новое имя");
    c.edit(d, s.dev);
    // Messages from the opening are dropped, or they would be joined to the text of the refusal.
    s.p.ui.Clear();
    s.p.ui.answers = c.answers;
    d.btnOk->click();
    EXPECT_EQ(s.p.ui.Texts().join("|"), c.texts) << c.what;
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.what;
    EXPECT_EQ(d.isVisible(), !c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(Stored("K1"), before) << c.what;
      EXPECT_EQ(s.fr->UNAME, "Касса у входа") << c.what;
    } else {
      EXPECT_EQ(TSettings::GetValue("FR", "K1", "UNAME", ""), "Новое имя") << c.what;
    }
  }
}

// The service buttons: the driver calls they make and what they say.
TEST(ShtrihSettings, ServiceButtons) {
  // A row presses a button and names a run of driver calls joined with |. The run is searched for
  // as one piece, so its order is tested and a call in between fails the row. With an empty run
  // the button must stop before Connect and SetTime.
  const struct {
    const char* what;
    std::function<void(TShtrihDeviceHalf&, TFakeShtrih&)> act;
    QString call;  // a driver call the button makes
    QString texts;
  } cases[] = {
      {"Определить", [](TShtrihDeviceHalf& h, TFakeShtrih&) { h.btnShtrihFind->click(); }, "FindDevice()",
       "Настройки связи успешно определены!"},
      {"Определить fails",
       [](TShtrihDeviceHalf& h, TFakeShtrih& dev) {
         dev.Queue("FindDevice", {2});
         h.btnShtrihFind->click();
       },
       "FindDevice()", "Не удалось установить связь с кассой: Ошибка 2"},
      {"Проверить",
       [](TShtrihDeviceHalf& h, TFakeShtrih&) {
         // Port 4 is passed on as it is, while the rate goes as a code, 6 for 115200, and the
         // timeout of 900 ms as 155.
         h.udShtrihPort->setValue(4);
         h.edShtrihPassword->setText("29");
         h.btnShtrihConnect->click();
       },
       "set ComNumber=4|set BaudRate=6|set Timeout=155|set Password=29|set Password=29|Connect()",
       "Связь с кассой установлена!"},
      {"Проверить, password no number",
       [](TShtrihDeviceHalf& h, TFakeShtrih&) {
         h.edShtrihPassword->clear();
         h.btnShtrihConnect->click();
       },
       "", "Неверный пароль!"},
      {"Свойства", [](TShtrihDeviceHalf& h, TFakeShtrih&) { h.Button1->click(); }, "ShowProperties()", ""},
      {"QR test", [](TShtrihDeviceHalf& h, TFakeShtrih&) { h.Button8->click(); }, "Print2DBarcode()", ""},
      {"QR test fails",
       [](TShtrihDeviceHalf& h, TFakeShtrih& dev) {
         // The two QR variants use different driver calls: variant 0 PrintBarCodeGraph and variant
         // 1, chosen by default, Print2DBarcode.
         h.rbQRVar0->setChecked(true);
         dev.Queue("PrintBarCodeGraph", {70});
         h.Button8->click();
       },
       "set BarCode=" + kSampleEgaisChequeUrl + "|PrintBarCodeGraph()",
       "Не удалось корректно напечатать QR-code: Ошибка 70"},
      {"QR test, no link",
       [](TShtrihDeviceHalf& h, TFakeShtrih& dev) {
         // The link is tested before printing, and a failure there has its own message.
         dev.Queue("CheckConnection", {-1});
         h.Button8->click();
       },
       "CheckConnection()", "Нет связи с ФР!"},
      {"Открыть смену", [](TShtrihDeviceHalf& h, TFakeShtrih&) { h.btnOpenSession->click(); }, "FNOpenSession()",
       "Операция произведена!"},
      {"Открыть смену fails",
       [](TShtrihDeviceHalf& h, TFakeShtrih& dev) {
         dev.Queue("FNOpenSession", {70});
         h.btnOpenSession->click();
       },
       "FNOpenSession()", "Не удалось открыть смену!\r\nОшибка 70"},
      {"Изменить",
       [](TShtrihDeviceHalf& h, TFakeShtrih&) {
         h.edDateShtrih->setDate(QDate(2026, 12, 17));
         // The driver gets the time with milliseconds added, 11:12:13.000. An incomplete text such
         // as 11:1 is refused before SetTime.
         h.meTimeShtrih->setText("11:12:13");
         h.btnShtrihChangeTime->click();
       },
       "set Time=11:12:13.000|SetTime()", ""},
      {"Изменить, bad time",
       [](TShtrihDeviceHalf& h, TFakeShtrih&) {
         h.meTimeShtrih->setText("11:1");
         h.btnShtrihChangeTime->click();
       },
       "", "Неверный формат времени!"},
  };
  for (const auto& c : cases) {
    Bench s;
    TFormShtrihSettings d;
    d.Shtrih = s.fr;
    d.show();
    s.p.ui.Clear();
    // Opening the dialog has already called Connect. Without this the rows that expect no Connect
    // would fail.
    s.dev.drv.ClearCalls();
    c.act(*d.Device, s.dev);
    const QString calls = s.dev.Calls().join("|");
    if (!c.call.isEmpty())
      EXPECT_TRUE(calls.contains(c.call)) << c.what << ": " << calls.toStdString();
    else
      EXPECT_FALSE(calls.contains("Connect()") || calls.contains("SetTime()")) << c.what;
    EXPECT_EQ(s.p.ui.Texts().join("|"), c.texts) << c.what;
    d.reject();
  }
}

// The workplace settings' Shtrih-M tab is the driver's controls alone, each
// once; preparing it links the register once and asks at most once, and a
// refresh only shows.
TEST(ShtrihSettings, WorkplaceTabShowsEachControlOnceAndLinksOnce) {
  Bench s;
  // The registers of Bench go away because the tab makes its own under the name SHTRIH. s.fr and
  // s.other must not be used after this.
  ClearFRList();
  InstallFormHooks();
  const TFRMaker previous = GetFRMaker("SHTRIH");
  // The maker has to be in place before Prepare makes the register. It is put back at the end,
  // since it would stay set for later tests.
  SetFRMaker("SHTRIH", MakeShtrih);
  for (const auto& [key, value] : {std::pair{"PORT", "3"}, {"RATE", "115200"}, {"LOCAL", "1"}})
    TSettings::SetValue("FR", "SHTRIH", key, value);
  TFRDeviceTab tab("SHTRIH");
  auto* half = qobject_cast<TShtrihDeviceHalf*>(tab.Half);
  ASSERT_TRUE(half);
  QMap<QString, int> buttons, captions;
  // isVisibleTo works without the tab being shown and leaves out controls that are hidden, which
  // findChildren returns as well.
  for (QPushButton* b : tab.findChildren<QPushButton*>())
    if (b->isVisibleTo(&tab)) ++buttons[b->text()];
  for (QLabel* l : tab.findChildren<QLabel*>())
    if (l->isVisibleTo(&tab)) ++captions[l->text()];
  // "Проверить" twice: the link and the QR printing; "Открыть смену" is the window's.
  EXPECT_EQ(buttons, (QMap<QString, int>{
                         {"Определить", 1}, {"Проверить", 2}, {"Свойства", 1}, {"Изменить", 1}, {"Текущее", 1}}));
  // A missing caption counts 0 and a doubled one 2, so both fail.
  for (const char* caption : {"Серийный номер", "Состояние", "Версия драйвера", "Статус операции", "Дата:", "Время:",
                              "Порт", "Скорость", "Пароль"})
    EXPECT_EQ(captions.value(caption), 1) << caption;

  const QString ask =
      "Не удалось связаться с кассой Штрих с сохраненными ранее настройками связи. Произвести поиск кассы?";
  // One failure is queued, so later calls of Connect succeed again, which the link test and the
  // second Prepare below rely on.
  s.dev.Queue("Connect", {-1});  // the stored link fails
  s.p.ui.answers = {2};          // no search
  s.dev.drv.ClearCalls();
  // False tells that there is no link, yet the register has been made and stands in the list.
  EXPECT_FALSE(tab.Prepare());
  EXPECT_EQ(s.p.ui.Texts(), QStringList{ask});
  EXPECT_EQ(s.dev.Calls().count("Connect()"), 1);
  EXPECT_EQ(s.dev.Calls().count("FindDevice()"), 0);
  ASSERT_EQ(tab.Register(), RegisterList().value(0));
  EXPECT_FALSE(half->cbUseLD->isVisibleTo(&tab));  // a single register has no logical device

  s.p.ui.Clear();
  s.dev.drv.ClearCalls();
  // Called twice to show that repeated refreshes fill the fields, serial number included, without
  // a new Connect.
  tab.Refresh();
  tab.Refresh();
  EXPECT_EQ(s.p.ui.Texts(), QStringList{});
  EXPECT_EQ(s.dev.Calls().count("Connect()"), 0);
  EXPECT_EQ(half->edShtrihSerNomer->text(), "ШТРИХ-М-01Ф № 0012345678901234");

  // The link test links once and asks nothing.
  half->btnShtrihConnect->click();
  EXPECT_EQ(s.p.ui.Texts(), QStringList{"Связь с кассой установлена!"});
  EXPECT_EQ(s.dev.Calls().count("Connect()"), 1);

  // Prepared again with a link that holds: one link, no question.
  s.p.ui.Clear();
  s.dev.drv.ClearCalls();
  EXPECT_TRUE(tab.Prepare());
  EXPECT_EQ(s.p.ui.Texts(), QStringList{});
  EXPECT_EQ(s.dev.Calls().count("Connect()"), 1);
  ClearFRList();
  SetFRMaker("SHTRIH", previous);
}

// Start-up registers the dialog for the register list and the device half
// for the workplace settings.
TEST(ShtrihSettings, RegisteredAtStartUp) {
  Bench s;
  InstallFormHooks();
  ASSERT_TRUE(HasFRDialog("SHTRIH"));
  // With a null parent no other object deletes the half, so the unique_ptr owns it.
  std::unique_ptr<TFRDeviceHalf> half(MakeFRDeviceHalf("SHTRIH", nullptr));
  ASSERT_TRUE(qobject_cast<TShtrihDeviceHalf*>(half.get()));
  EXPECT_TRUE(TFRCommonHalf::ChooseOrg != nullptr);

  QString shown;
  // Replaces the modal run, which would wait for a user. A dialog of another class gets Rejected
  // and leaves shown unchanged, so the checks below fail.
  DialogExec = [&](QDialog& d) {
    auto* dialog = qobject_cast<TFormShtrihSettings*>(&d);
    if (!dialog) return int(QDialog::Rejected);
    shown = dialog->Shtrih->Name;
    return int(QDialog::Accepted);
  };
  // K2 is already listed, so the count stays 2. K3 is not, so it gets a register of its own and
  // the count goes to 3.
  EXPECT_TRUE(ShowFRDialog("SHTRIH", nullptr, "K2"));
  EXPECT_EQ(shown, "K2");
  EXPECT_EQ(RegisterList().Count(), 2);
  EXPECT_TRUE(ShowFRDialog("SHTRIH", nullptr, "K3"));  // a new listed register
  EXPECT_EQ(shown, "K3");
  EXPECT_EQ(RegisterList().Count(), 3);
}

}  // namespace
