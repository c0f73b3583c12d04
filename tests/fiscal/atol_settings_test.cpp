// The ATOL register's settings dialog on a scripted device: what it shows,
// what "ОК" stores and what it refuses, the driver switch, its service
// buttons, and its registration for the register list and the workplace
// settings' ATOL tab.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "fiscal/atol.h"
#include "fiscal/forms/atol_half.h"
#include "fiscal/forms/atol_settings.h"
#include "fiscal/forms/fr_common_half.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/forms/fr_forms.h"
#include "shell/forms/startup.h"
#include "support/fake_atol.h"
#include "support/fr_samples.h"
#include "support/test_env.h"

// Presses the widgets of the register's settings dialog and of its half in the workplace tab, then
// compares fields, message texts, stored FR keys and driver calls. A Bench writes the settings,
// then creates two registers on a scripted device. Tests that open a dialog on a register set FR
// before show(), since show() fills the fields and opens the link. Answers to questions are put
// into p.ui.answers before the click that asks. The register list, DialogExec and ChooseOrg are
// global, so the Bench destructor resets them. PrintTo stays outside the unnamed namespace so that
// GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

QString Stored(const QString& name) { return StoredFrSettings(name); }

// Users, an organisation with two subdivisions and a second one, two listed
// ATOL registers on the device; the first is set up in the dialog.
struct Bench {
  // Declared first, so it is built before the device and destroyed after it; the settings and
  // sample rows written in the constructor need it.
  TTestProgram p;
  std::optional<TFakeAtol> dev;
  // The register list owns both registers through unique_ptr; these are plain pointers into it.
  // They stay null when no driver is present. WorkplaceTab empties the list and from then on uses
  // neither them nor Calls(), which reads fr.
  TAtol* fr = nullptr;
  TAtol* other = nullptr;
  // Kept for the destructor: RegisteredAtStartUp puts in a lambda that refers to a local of its
  // own, which must not be called after that test.
  std::function<int(QDialog&)> previousExec = DialogExec;
  explicit Bench(bool with10 = true, bool with8 = true, const QString& driver = "10") {
    dev.emplace(with10, with8);
    InsertRegisterDialogSamples();
    // OPNAME holds the cashier's INN and name, parted by "&"; the dialog shows the name alone.
    // MAXLENGTH and TAXTYPE are left out on purpose of the defaults: they read as 100 and 4.
    const QList<std::pair<QString, QString>> keys = {
        {"UNAME", "Касса у входа"}, {"ORG", "1"},      {"PODR_ID", "11"}, {"OPNAME", "770123456703&Иванова А.С."},
        {"PORT", "3"},              {"RATE", "115200"}, {"LOCAL", "1"},    {"NDS", "0"},
        {"DEFAULT", "1"},           {"DRIVER", driver}, {"PASSWORD", "0"}, {"USERPASSWORD", "30"}};
    for (const auto& [key, value] : keys) TSettings::SetValue("FR", "K1", key, value);
    // The second register starts with the ALCO role, so that OkStoresEveryValue can see it lose
    // the role when the first one takes it.
    TSettings::SetValue("FR", "K2", "ALCO", "1");
    TSettings::SetValue("FR", "K2", "DRIVER", "10");
    // With neither driver the TAtol constructor throws, so the registers are created only when at
    // least one is there.
    if (with10 || with8) {
      fr = static_cast<TAtol*>(RegisterList().Add(std::make_unique<TAtol>("K1")));
      other = static_cast<TAtol*>(RegisterList().Add(std::make_unique<TAtol>("K2")));
    }
    (void)IsAtolDriverInstalled();
    // Drops what the constructors and the installation check called; the tests see only what the
    // dialog causes.
    dev->ClearCalls();
  }
  // The registers go first, while the device and the program still exist: letting a register go
  // makes a call to its driver.
  ~Bench() {
    ClearFRList();
    DialogExec = previousExec;
    TFRCommonHalf::ChooseOrg = nullptr;
  }
  // Picks the log by the driver the register is on at this moment, so after a switch the same call
  // reads the other log. Without a register it reads driver 10's.
  QStringList Calls() const { return fr && fr->DriverKind == 8 ? dev->Calls8() : dev->Calls10(); }
  QString Texts() const { return p.ui.Texts().join("|"); }
};

TEST(AtolSettings, ShowsTheRegister) {
  Bench s;
  TFormAtolSettings d;
  d.FR = s.fr;
  d.show();
  EXPECT_EQ(d.windowTitle(), "Настройки АТОЛ");
  EXPECT_EQ(s.Texts(), "");
  EXPECT_EQ(d.Common->edName->text(), "Касса у входа");
  EXPECT_EQ(d.Common->edOrg->text(), "ООО \"Ромашка\" ИНН 7701000001");
  // PODR_ID 11 is entry 1; entry 0 is the one that stores an empty PODR_ID.
  EXPECT_EQ(d.Common->cbPodr->currentIndex(), 1);
  EXPECT_EQ(d.Common->cbUsers->currentText(), "Иванова А.С.");
  EXPECT_TRUE(d.Common->cbDefault->isChecked());
  EXPECT_EQ(d.Device->udAtolPort->text(), "3");
  EXPECT_EQ(d.Device->cbAtolRate->currentText(), "115200");
  EXPECT_TRUE(d.Device->cbAtolLocal->isChecked());
  EXPECT_TRUE(d.Device->udAtolPort->isEnabled());
  EXPECT_EQ(d.Device->edAtolPassword->text(), "0");
  EXPECT_EQ(d.Device->edAtolPassword1->text(), "30");
  EXPECT_EQ(d.Device->edAtolPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.Device->edAtolPassword1->echoMode(), QLineEdit::Password);
  // Nothing is stored under MAXLENGTH, so this is the register's default.
  EXPECT_EQ(d.Device->udAtolMaxLen->value(), 100);
  EXPECT_TRUE(d.Device->cbAtolUse_FN->isChecked());
  EXPECT_FALSE(d.Device->udAtolTaxType->isVisibleTo(&d));  // driver 8 only
  // From here to the clock the values come from the device, not from the settings; they are there
  // only because show() got a link.
  EXPECT_EQ(d.Device->edAtolSerNomer->text(), "АТОЛ 30Ф № 00106108886521");
  EXPECT_EQ(d.Device->edAtolState->text(), "Режим 1.0 (Ожидание команды)");
  EXPECT_EQ(d.Device->edAtolVersion->text(), "10.9.5.0");
  EXPECT_EQ(d.Device->edAtolError->text(), "Ошибок нет");
  EXPECT_EQ(d.Device->edDateAtol->date(), QDate(2026, 12, 17));
  EXPECT_EQ(d.Device->meTimeAtol->text(), "10:30:00");
  EXPECT_TRUE(d.Device->btnOpenSession->isVisibleTo(&d));
  EXPECT_TRUE(s.Calls().contains("Open()"));

  // The box acts at once on the register object, before any "ОК"; that is why the register's own
  // LOCAL is checked here.
  d.Device->cbAtolLocal->setChecked(false);
  EXPECT_FALSE(d.Device->cbAtolRate->isEnabled());
  EXPECT_FALSE(s.fr->LOCAL);
  d.reject();
}

// The dialog's edge cases: no driver, a USB register, a link that fails.
TEST(AtolSettings, WhatItShowsBySituation) {
  {
    // No driver means no register either: FR stays unset, and show() has to cope with that by
    // giving its message and hiding the service buttons.
    Bench s(false, false);
    TFormAtolSettings d;
    d.show();
    EXPECT_EQ(s.Texts(), "Не установлен драйвер Атол!");
    EXPECT_FALSE(d.Device->btnOpenSession->isVisibleTo(&d));
  }
  {
    Bench s;
    s.dev->settings["LIBFPTR_SETTING_PORT"] = QString::number(s.dev->Const("LIBFPTR_PORT_USB"));
    // Connect() calls Open() and then asks isOpened(), so answering false here is enough to make
    // the link fail.
    s.dev->drv10.OnInvoke("isOpened", [](TFakeDriverObject&, const QVariantList&) { return QVariant(false); });
    TFormAtolSettings d;
    d.FR = s.fr;
    d.show();
    EXPECT_EQ(d.Device->udAtolPort->text(), "USB");
    EXPECT_EQ(d.Device->cbAtolRate->currentText(), "");
    EXPECT_EQ(s.Texts(), "Не удалось связаться с кассой Atol!");
    EXPECT_EQ(d.Device->edAtolSerNomer->text(), "");
    // Only the separators of the time field are left, since no clock could be read.
    EXPECT_EQ(d.Device->meTimeAtol->text(), "::");
    // Saved with "Локально": USB stays USB.
    d.Common->edName->setText("Касса у окна");
    s.p.ui.answers = {1};  // save without a link
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << s.Texts().toStdString();
    // 1000 is the port number by which the register means USB; stored as such, it survives a save
    // although the field shows the word and no number.
    EXPECT_EQ(TSettings::GetValue("FR", "K1", "PORT", ""), "1000");
  }
}

// Changes the fields and then looks in three places: the calls the driver got, the stored section
// and the register object itself.
TEST(AtolSettings, OkStoresEveryValue) {
  Bench s;
  // Takes the place of the organisation picker. Returning true means that one was chosen, and only
  // its ID is filled in.
  TFRCommonHalf::ChooseOrg = [](QWidget*, TOrg& org) {
    org.ID = "2";
    return true;
  };
  TFormAtolSettings d;
  d.FR = s.fr;
  d.show();
  d.Common->edName->setText("Касса 2, винный отдел");
  d.Common->edOrgButtonClick();
  d.Common->cbPodr->setCurrentIndex(0);
  d.Common->cbUsers->setCurrentIndex(2);
  d.Common->cbAlco->setChecked(true);
  d.Common->cbNDS->setChecked(true);
  d.Device->udAtolPort->setValue(5);
  d.Device->cbAtolRate->setCurrentText("9600");
  d.Device->edAtolPassword->setText("7");
  d.Device->edAtolPassword1->setText("31");
  d.Device->udAtolMaxLen->setValue(60);
  // Without this, calls left over from show() could satisfy the checks below.
  s.dev->ClearCalls();
  d.btnOk->click();
  EXPECT_EQ(d.result(), QDialog::Accepted) << s.Texts().toStdString();
  const QStringList calls = s.Calls();
  // Driver 10 takes its own constant for a rate, not the number 9600.
  const QString br9600 = QString::number(s.dev->Const("LIBFPTR_PORT_BR_9600"));
  EXPECT_TRUE(calls.contains("setSingleSetting(LIBFPTR_SETTING_COM_FILE, COM5)")) << calls.join("\n").toStdString();
  EXPECT_TRUE(calls.contains("setSingleSetting(LIBFPTR_SETTING_BAUDRATE, " + br9600 + ")"));
  EXPECT_TRUE(calls.contains("setSingleSetting(LIBFPTR_SETTING_ACCESS_PASSWORD, 7)"));
  // TAXTYPE was not touched and is stored with its default 4; PODR_ID is empty because entry 0 was
  // chosen.
  EXPECT_EQ(Stored("K1"), "ALCO=1 DEFAULT=1 DRIVER=10 LOCAL=1 MAXLENGTH=60 NDS=1 OPNAME=500100732259&Петров П.П. ORG=2 "
                          "PASSWORD=7 PODR_ID= PORT=5 RATE=9600 TAXTYPE=4 UNAME=Касса 2, винный отдел USERPASSWORD=31");
  // One register holds the ALCO role: giving it to K1 turned the stored 1 of K2 into 0.
  EXPECT_EQ(TSettings::GetValue("FR", "K2", "ALCO", ""), "0");
  EXPECT_TRUE(s.fr->NDS);
}

// Without "Локально" neither port nor rate goes to the driver; what it
// reports is saved.
TEST(AtolSettings, NotLocalLeavesPortAndRateAlone) {
  Bench s;
  TFormAtolSettings d;
  d.FR = s.fr;
  d.show();
  d.Device->cbAtolLocal->setChecked(false);
  d.Device->udAtolPort->setValue(9);
  // Not a number, yet accepted: the rate is checked only with "Локально". The typed port 9 is
  // dropped in the same way, and the driver's 3 is saved.
  d.Device->cbAtolRate->setCurrentText("скорость");
  s.dev->ClearCalls();
  d.btnOk->click();
  EXPECT_EQ(d.result(), QDialog::Accepted) << s.Texts().toStdString();
  EXPECT_EQ(s.Calls().filter("setSingleSetting(LIBFPTR_SETTING_COM_FILE").size(), 0);
  EXPECT_EQ(s.Calls().filter("setSingleSetting(LIBFPTR_SETTING_BAUDRATE").size(), 0);
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "LOCAL", ""), "0");
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "PORT", ""), "3");
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "RATE", ""), "115200");
}

// Each refusal keeps the dialog open and stores nothing.
TEST(AtolSettings, Refusals) {
  // One row per refusal. A row with answers is also the one whose link is made to fail before
  // "ОК".
  const struct {
    const char* what;
    std::function<void(TFormAtolSettings&)> change;
    QList<int> answers;
    QString texts;
    // Object name of the field that must get the focus; null where the row does not check it.
    const char* focus;
  } cases[] = {
      {"no name", [](TFormAtolSettings& d) { d.Common->edName->clear(); }, {}, "Не указано наименование!", "edName"},
      {"no organisation", [](TFormAtolSettings& d) { d.Common->edOrg->clear(); }, {}, "Не выбрана организация!",
       "edOrg"},
      {"no use", [](TFormAtolSettings& d) { d.Common->cbDefault->setChecked(false); }, {},
       "Не выбран ни один из вариантов использования кассы!", nullptr},
      {"a rate that is no number", [](TFormAtolSettings& d) { d.Device->cbAtolRate->setCurrentText("96OO"); }, {},
       "Неверное значение скорости!", nullptr},
      {"no link, not saved",
       [](TFormAtolSettings&) {},
       {2}, "Нет связи с кассой АТОЛ с установленными настройками. Сохранить настройки?", nullptr},
  };
  for (const auto& c : cases) {
    Bench s;
    TFormAtolSettings d;
    d.FR = s.fr;
    d.show();
    c.change(d);
    if (c.answers.size()) {
      // Broken only after show(), so opening the dialog still succeeds and adds no message of its
      // own; the failure first appears on "ОК".
      s.dev->drv10.OnInvoke("isOpened", [](TFakeDriverObject&, const QVariantList&) { return QVariant(false); });
    }
    const QString before = Stored("K1");
    s.p.ui.answers = c.answers;
    d.btnOk->click();
    EXPECT_NE(d.result(), QDialog::Accepted) << c.what;
    EXPECT_TRUE(d.isVisible()) << c.what;
    // Compares everything said since the Bench was made, so it also proves that show() was silent.
    EXPECT_EQ(s.Texts(), c.texts) << c.what;
    EXPECT_EQ(Stored("K1"), before) << c.what;
    if (c.focus) {
      // Asks the dialog for its focus child instead of the application, which works without an
      // active window.
      EXPECT_EQ(d.focusWidget() ? d.focusWidget()->objectName() : "", c.focus) << c.what;
    }
  }
}

// "Использовать функции ФН 1.05" switches the driver object, or, without the
// other driver, says so and turns back.
TEST(AtolSettings, DriverSwitch) {
  {
    // Only driver 8 is present, and the register is on it. The refused switch must leave the
    // register where it was.
    Bench s(false, true, "8");
    TFormAtolSettings d;
    d.FR = s.fr;
    d.show();
    EXPECT_FALSE(d.Device->cbAtolUse_FN->isChecked());
    EXPECT_TRUE(d.Device->udAtolTaxType->isVisibleTo(&d));
    d.Device->cbAtolUse_FN->setChecked(true);
    EXPECT_FALSE(d.Device->cbAtolUse_FN->isChecked());
    EXPECT_EQ(s.fr->DriverKind, 8);
    EXPECT_EQ(s.Texts(), "Не установлена 10 версия драйверов Атол! Использование функций ФН 1.05 невозможно из-за "
                         "ошибок в ранних версиях драйверов АТОЛ!");
  }
  Bench s;
  TFormAtolSettings d;
  d.FR = s.fr;
  d.show();
  d.Device->cbAtolUse_FN->setChecked(false);
  EXPECT_EQ(s.fr->DriverKind, 8);
  EXPECT_TRUE(d.Device->udAtolTaxType->isVisibleTo(&d));
  // The switch to 8 is stored at once, without "ОК". SetDriver(10) does not store its number, so
  // the way back is checked after the click at the end.
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "DRIVER", ""), "8");
  // Back to 10, its link failing: the driver's window on Да, then the link again.
  s.dev->drv10.OnInvoke("isOpened", [](TFakeDriverObject&, const QVariantList&) { return QVariant(false); });
  s.p.ui.answers = {1};
  s.dev->ClearCalls();
  d.Device->cbAtolUse_FN->setChecked(true);
  EXPECT_EQ(s.fr->DriverKind, 10);
  EXPECT_EQ(s.p.ui.LastText(), "Не удалось связаться с кассой Atol. Открыть форму настройки кассы?");
  const QStringList calls = s.dev->Calls10();
  // One attempt by the switch itself and one after the driver's window was shown.
  EXPECT_EQ(calls.count("Open()"), 2);
  EXPECT_TRUE(calls.contains("ShowProperties()"));
  s.p.ui.answers = {1};  // saved without a link
  d.btnOk->click();
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "DRIVER", ""), "10");
}

TEST(AtolSettings, ServiceButtons) {
  Bench s;
  TFormAtolSettings d;
  d.FR = s.fr;
  d.show();
  s.p.ui.Clear();
  s.dev->ClearCalls();

  // Connecting first hands the fields to the driver: port 3 goes out as COM3.
  d.Device->btnAtolConnect->click();
  EXPECT_EQ(s.p.ui.LastText(), "Соединение установлено!");
  EXPECT_TRUE(s.Calls().contains("setSingleSetting(LIBFPTR_SETTING_COM_FILE, COM3)"));
  d.Device->cbAtolRate->setCurrentText("");
  s.dev->ClearCalls();
  d.Device->btnAtolConnect->click();
  EXPECT_EQ(s.p.ui.LastText(), "Неверное значение скорости!");
  // The rate is checked before the driver is touched, so a wrong one leaves the log empty.
  EXPECT_EQ(s.Calls(), QStringList{});
  d.Device->cbAtolRate->setCurrentText("115200");

  d.Device->Button7->click();
  EXPECT_TRUE(s.Calls().contains("showProperties(LIBFPTR_GUI_PARENT_NATIVE, 0)"));

  d.Device->meTimeAtol->setText("25:00:00");
  d.Device->btnAtolChangeTime->click();
  EXPECT_EQ(s.p.ui.LastText(), "Неверный формат времени!");
  // The same day as the device's clock, so only the time changes, which is allowed with the shift
  // open. The next day, tried below, needs a closed shift.
  d.Device->edDateAtol->setDate(QDate(2026, 12, 17));
  d.Device->meTimeAtol->setText("11:15:30");
  d.Device->btnAtolChangeTime->click();
  EXPECT_EQ(s.p.ui.LastText(), "Дата изменена!");
  EXPECT_EQ(s.dev->clock, QDateTime(QDate(2026, 12, 17), QTime(11, 15, 30)));
  d.Device->edDateAtol->setDate(QDate(2026, 12, 18));
  d.Device->btnAtolChangeTime->click();
  EXPECT_EQ(s.p.ui.LastText(), "Не удалось изменить дату и время! Смена открыта. Нельзя изменить дату кассы!");

  d.Device->btnCurrentTime2->click();
  EXPECT_EQ(d.Device->edDateAtol->date(), QDate::currentDate());

  s.dev->shiftOpen = false;
  d.Device->btnOpenSession->click();
  EXPECT_EQ(s.p.ui.LastText(), "Операция произведена!");
  // The shift is open by now, but the button does not ask first: the driver is called and its code
  // -7 reaches the text.
  s.dev->Queue("openShift", {-7});
  d.Device->btnOpenSession->click();
  EXPECT_EQ(s.p.ui.LastText(), "Не удалось открыть смену!\r\nОшибка -7");
  d.reject();
}

TEST(AtolSettings, RegisteredAtStartUp) {
  Bench s;
  InstallFormHooks();
  ASSERT_TRUE(HasFRDialog("ATOL"));
  // Made without a parent, so nothing else deletes it and the test has to own it.
  std::unique_ptr<TFRDeviceHalf> half(MakeFRDeviceHalf("ATOL", nullptr));
  ASSERT_TRUE(qobject_cast<TAtolDeviceHalf*>(half.get()));
  QString shown;
  // Replaces the modal run of a dialog, which would block the test. It notes the register's name
  // and accepts; both returns are cast to int because a lambda's return types must agree.
  DialogExec = [&](QDialog& d) {
    auto* dialog = qobject_cast<TFormAtolSettings*>(&d);
    if (!dialog) return int(QDialog::Rejected);
    shown = dialog->FR->Name;
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(ShowFRDialog("ATOL", nullptr, "K2"));
  EXPECT_EQ(shown, "K2");
  EXPECT_TRUE(ShowFRDialog("ATOL", nullptr, "K3"));  // a new listed register
  EXPECT_EQ(shown, "K3");
  // K3 had no register before: accepting its dialog added one at the end of the list, after K1 and
  // K2.
  EXPECT_EQ(RegisterList().Count(), 3);
  EXPECT_EQ(RegisterList()[2]->Kind, "ATOL");
}

// The workplace settings' ATOL tab: the half without its own state, USB kept
// on saving, the driver chosen by the box.
TEST(AtolSettings, WorkplaceTab) {
  Bench s;
  // The tab works on the single register "ATOL", not on the Bench's two. The maker set below lets
  // that register be created.
  ClearFRList();
  InstallFormHooks();
  SetFRMaker("ATOL", MakeAtol);
  TSettings::SetValue("FR", "ATOL", "DRIVER", "10");
  s.dev->settings["LIBFPTR_SETTING_PORT"] = QString::number(s.dev->Const("LIBFPTR_PORT_USB"));
  TFRDeviceTab tab("ATOL");
  auto* half = qobject_cast<TAtolDeviceHalf*>(tab.Half);
  ASSERT_TRUE(half);
  EXPECT_TRUE(tab.Prepare());
  EXPECT_FALSE(half->gbState->isVisibleTo(&tab));
  EXPECT_EQ(tab.edSerial->text(), "АТОЛ 30Ф № 00106108886521");
  EXPECT_EQ(half->udAtolPort->text(), "USB");
  half->cbAtolLocal->setChecked(true);
  EXPECT_TRUE(tab.CheckInput());  // USB needs no rate
  tab.Save();
  EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "LOCAL", ""), "1");
  // Saved with "Локально" set, USB is still kept as 1000 and not replaced by a COM number.
  EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "PORT", ""), "1000");
  EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "DRIVER", ""), "10");
  half->cbAtolUse_FN->setChecked(false);  // driver 8 from now on, on its own port
  // Driver 8 has a port setting of its own, so the USB set for driver 10 does not show here. With
  // a COM port the rate matters again, and "96OO" with two letters is refused.
  EXPECT_EQ(half->udAtolPort->text(), "3");
  half->cbAtolRate->setCurrentText("96OO");
  EXPECT_FALSE(tab.CheckInput());
  EXPECT_EQ(s.p.ui.LastText(), "Неверное значение скорости!");
  half->cbAtolRate->setCurrentText("9600");
  tab.Save();
  EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "DRIVER", ""), "8");
  EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "RATE", ""), "9600");
  // Leaves no register and no maker behind for the tests that follow.
  ClearFRList();
  SetFRMaker("ATOL", nullptr);
}

}  // namespace
