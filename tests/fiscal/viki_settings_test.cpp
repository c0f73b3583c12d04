// The Viki Print register's settings dialog on a pseudo-terminal device: what
// it shows, what "ОК" stores and what it refuses, its buttons, and its
// registration for the register list and the workplace settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "fiscal/forms/fr_common_half.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/forms/fr_forms.h"
#include "fiscal/forms/viki_half.h"
#include "fiscal/forms/viki_settings.h"
#include "fiscal/viki.h"
#include "shell/forms/startup.h"
#include "support/fake_viki.h"
#include "support/test_env.h"

// Shows the dialog, edits its fields and clicks its buttons as a user would, then compares the
// fields, the fake device's frames, the recorded messages and the rows of the settings table.
// Every case runs on a fresh Bench, which stores the settings first and creates the registers
// after, since a register reads its settings when constructed. The dialog gets its register
// through Viki before show(), because showing it already starts the link. Bench also replaces
// process-wide hooks and restores them at its end, so two of them must not overlap. PrintTo makes
// QString values readable in failed comparisons.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

// Gives a register's settings as one line of "name=value" pairs sorted by name. The inner SELECT
// does the sorting, because group_concat on its own promises no order and the expected strings
// depend on it.
QString Stored(const QString& name) {
  return dm->GetFirstValue("SELECT group_concat(name || '=' || value, ' ') FROM (SELECT * FROM settings WHERE "
                           "section='FR' AND subsection='" + name + "' ORDER BY name)",
                           QString());
}

// Users, an organisation with a subdivision, two listed Viki Print
// registers; the first, on the device, is set up in the dialog.
struct Bench {
  TTestProgram p;
  TFakeViki dev;
  TViki* fr = nullptr;
  TViki* other = nullptr;
  // Both hooks are copied while the members are initialised, before the constructor body replaces
  // AvailablePorts, so the destructor has the real ones to put back.
  std::function<int(QDialog&)> previousExec = DialogExec;
  std::function<QStringList()> previousPorts = TViki::AvailablePorts;
  Bench() {
    InstallFormHooks();
    dm->ExecSQL("INSERT INTO org (id, name, inn, kpp, uuid) VALUES "
                "(1, 'ООО \"Ромашка\"', '7701000001', '770101001', randomblob(16))",
                true);
    dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (11, 1, '770102001', 'Магазин на Лесной')", true);
    dm->ExecSQL("INSERT INTO users (id, name, inn, rights) VALUES (1, 'Администратор', '', 127), "
                "(2, 'Иванова А.С.', '770123456703', 16)",
                true);
    // PASSWORD, CHECK_CON and USE_FN are left out on purpose of the defaults: the dialog must then
    // show KVOX, the check off and the fiscal-storage functions on. OPNAME joins INN and name with
    // "&" and matches the second user above.
    const QList<std::pair<QString, QString>> keys = {
        {"UNAME", "Касса у входа"}, {"ORG", "1"},      {"PODR_ID", "11"}, {"OPNAME", "770123456703&Иванова А.С."},
        {"PORT", dev.Path()},       {"RATE", "57600"}, {"NDS", "0"},      {"DEFAULT", "1"}};
    for (const auto& [key, value] : keys) TSettings::SetValue("FR", "K1", key, value);
    // The second register starts with the ALCO mark, so that OkStoresEveryValue can see it fall to
    // 0 when the first register takes it.
    TSettings::SetValue("FR", "K2", "ALCO", "1");
    TViki::AvailablePorts = [this] { return QStringList{"ttyS0", dev.Path()}; };
    // The list owns the registers; fr and other only point into it and are valid until
    // ClearFRList. The settings above must be in place by now, as the constructor reads them.
    fr = static_cast<TViki*>(RegisterList().Add(std::make_unique<TViki>("K1")));
    other = static_cast<TViki*>(RegisterList().Add(std::make_unique<TViki>("K2")));
    for (TViki* r : {fr, other}) {
      r->Kind = "VIKI";
      // Milliseconds, kept short so that the cases with a device that does not answer end quickly.
      r->Timeout = 300;
      r->FindTimeout = 150;
    }
  }
  ~Bench() {
    // The destructor body runs before the members are destroyed, so the registers go while the
    // device and the test program are still there.
    ClearFRList();
    DialogExec = previousExec;
    TViki::AvailablePorts = previousPorts;
  }
  QString Texts() const { return p.ui.Texts().join("|"); }
};

TEST(VikiSettings, ShowsTheRegister) {
  Bench s;
  TFormVikiSettings d;
  d.Viki = s.fr;
  d.show();
  ASSERT_TRUE(d.Half);
  EXPECT_EQ(d.windowTitle(), "Настройки Viki Print");
  EXPECT_EQ(s.Texts(), "");
  EXPECT_EQ(s.dev.Commands().value(0), "ENQ");
  EXPECT_EQ(d.Common->edName->text(), "Касса у входа");
  EXPECT_EQ(d.Common->edOrg->text(), "ООО \"Ромашка\" ИНН 7701000001");
  EXPECT_EQ(d.Common->cbPodr->currentText(), "Магазин на Лесной КПП 770102001");
  EXPECT_EQ(d.Common->cbUsers->currentText(), "Иванова А.С.");
  EXPECT_TRUE(d.Common->cbDefault->isChecked());
  EXPECT_EQ(d.Half->edVikiPort->currentText(), s.dev.Path());
  // The stored port is one of the two that AvailablePorts returns, so it is selected in the list
  // and not added as a third entry.
  EXPECT_EQ(d.Half->edVikiPort->count(), 2);
  EXPECT_TRUE(d.Half->edVikiPort->isEditable());
  EXPECT_EQ(d.Half->cbVikiRate->currentText(), "57600");
  EXPECT_EQ(d.Half->edVikiPassword->text(), "KVOX");
  EXPECT_EQ(d.Half->edVikiPassword->maxLength(), 4);
  EXPECT_EQ(d.Half->edVikiPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(d.Half->cbVikiCheckConnection->isChecked());
  EXPECT_FALSE(d.Half->udVikiCheckInterval->isEnabled());
  EXPECT_TRUE(d.Half->cbVikiUse_FN->isChecked());
  EXPECT_EQ(d.Device->edSerial->text(), "Viki VIKI PRINT 57 Ф\n0496000000123\n");
  EXPECT_EQ(d.Device->edState->toPlainText(), "Смена открыта");
  EXPECT_EQ(d.Device->edDate->date(), QDate::currentDate());
  d.Half->cbVikiCheckConnection->setChecked(true);
  EXPECT_TRUE(d.Half->udVikiCheckInterval->isEnabled());
  d.reject();
}

// A stored link that fails offers the search; an unconfigured register is searched for.
TEST(VikiSettings, SearchesForTheDevice) {
  {
    // The inner block destroys the first Bench before the second one is built, since both fill the
    // same register list and replace the same hooks.
    Bench s;
    s.dev.ack = false;
    // 1 stands for "Да" and goes to the question about a search; the second text only reports that
    // the search found nothing.
    s.p.ui.answers = {1};
    TFormVikiSettings d;
    d.Viki = s.fr;
    d.show();
    EXPECT_EQ(s.Texts(),
              "Не удалось связаться с кассой Viki с сохраненными ранее настройками связи. Произвести поиск кассы?|"
              "Не удалось найти подключенную кассу Viki. Проверьте, включена ли касса в сеть и присоединена ли она к "
              "компьютеру!");
    EXPECT_TRUE(d.Device->edSerial->text().isEmpty());
    // An empty time field still returns the colons of its input pattern, so they and the blanks
    // are stripped before the test for emptiness.
    EXPECT_TRUE(d.Device->edTime->text().remove(':').trimmed().isEmpty());
    d.reject();
  }
  Bench s;
  // Without a port the register counts as unconfigured, and the search starts with no question. Of
  // ttyS0 and the device's path, the one that answers becomes PortName.
  s.fr->PortName.clear();
  TFormVikiSettings d;
  d.Viki = s.fr;
  d.show();
  EXPECT_EQ(s.Texts(), "");
  EXPECT_EQ(s.fr->PortName, s.dev.Path());
  EXPECT_TRUE(s.fr->IsConnected());
  d.reject();
}

TEST(VikiSettings, OkStoresEveryValue) {
  // The interval is 30 in both rows, but with the check off only CHECK_CON=0 is stored and
  // CHECK_INT is absent.
  const struct {
    bool check;
    int interval;
    const char* stored;
  } rows[] = {{true, 30, "CHECK_CON=1 CHECK_INT=30"}, {false, 30, "CHECK_CON=0"}};
  for (const auto& row : rows) {
    Bench s;
    TFormVikiSettings d;
    d.Viki = s.fr;
    d.show();
    d.Common->edName->setText("Касса 2");
    // The first user has no INN, so OPNAME is stored as the bare name, without the "INN&" part it
    // had before.
    d.Common->cbUsers->setCurrentIndex(0);
    d.Common->cbAlco->setChecked(true);
    d.Common->cbNDS->setChecked(true);
    d.Half->edVikiPort->setCurrentText("ttyUSB1");
    d.Half->cbVikiRate->setCurrentText("115200");
    d.Half->edVikiPassword->setText("1234");
    d.Half->cbVikiUse_FN->setChecked(false);
    d.Half->cbVikiCheckConnection->setChecked(row.check);
    // setValue works on a disabled spin box too, so in the second row 30 really is in the field
    // and only the check box keeps it from being stored.
    d.Half->udVikiCheckInterval->setValue(row.interval);
    d.btnOk->click();
    // The messages are not compared here; they are printed only when the dialog was not accepted,
    // to show what stopped it.
    EXPECT_EQ(d.result(), QDialog::Accepted) << s.Texts().toStdString();
    // The check's pair stands between ALCO and DEFAULT because the names are sorted. DEFAULT, ORG
    // and PODR_ID keep the values Bench stored.
    EXPECT_EQ(Stored("K1"), QString("ALCO=1 ") + row.stored +
                                " DEFAULT=1 NDS=1 OPNAME=Администратор ORG=1 PASSWORD=1234 PODR_ID=11 PORT=ttyUSB1 "
                                "RATE=115200 UNAME=Касса 2 USE_FN=0");
    // The register in the list takes the new values at once, without being created again; -1 means
    // no link check.
    EXPECT_EQ(s.fr->KeepAliveInterval, row.check ? row.interval : -1);
    EXPECT_EQ(TSettings::GetValue("FR", "K2", "ALCO", ""), "0");
    EXPECT_TRUE(s.fr->NDS);
  }
}

// Each refusal keeps the dialog open and stores nothing.
TEST(VikiSettings, Refusals) {
  // In answers 1 is "Да" and 2 is "Нет"; an empty list means that the row expects a message
  // without a choice. The last row is the counterpart: the same question as the row before,
  // answered so that the settings are saved.
  const struct {
    const char* what;
    std::function<void(TFormVikiSettings&, TFakeViki&)> edit;
    QList<int> answers;
    QString texts;
    bool accepted;
  } cases[] = {
      {"no name", [](TFormVikiSettings& d, TFakeViki&) { d.Common->edName->clear(); }, {}, "Не указано наименование!",
       false},
      {"no organisation", [](TFormVikiSettings& d, TFakeViki&) { d.Common->edOrg->clear(); }, {},
       "Не выбрана организация!", false},
      {"beer alone",
       [](TFormVikiSettings& d, TFakeViki&) {
         // Bench stores DEFAULT=1, so this use has to be switched off first. The beer mark alone
         // does not count as a use of the register.
         d.Common->cbDefault->setChecked(false);
         d.Common->cbPivo->setChecked(true);
       },
       {}, "Не выбран ни один из вариантов использования кассы!", false},
      {"no link, Нет", [](TFormVikiSettings&, TFakeViki& dev) { dev.ack = false; }, {2},
       "Нет связи с кассой Viki с установленными настройками. Сохранить настройки?", false},
      {"no link, Да", [](TFormVikiSettings&, TFakeViki& dev) { dev.ack = false; }, {1},
       "Нет связи с кассой Viki с установленными настройками. Сохранить настройки?", true},
  };
  for (const auto& c : cases) {
    Bench s;
    TFormVikiSettings d;
    d.Viki = s.fr;
    d.show();
    const QString before = Stored("K1");
    // Every case changes the name, so a save always alters the stored line and the comparison
    // below can tell the two outcomes apart. The row's own edit comes after it, or "no name" would
    // have its cleared field filled again.
    d.Common->edName->setText("Новое имя");
    c.edit(d, s.dev);
    // The device stops answering only after show(), so what is recorded from here on comes from
    // the click on "ОК" and not from the opening.
    s.p.ui.Clear();
    s.p.ui.answers = c.answers;
    d.btnOk->click();
    EXPECT_EQ(s.Texts(), c.texts) << c.what;
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.what;
    EXPECT_EQ(d.isVisible(), !c.accepted) << c.what;
    EXPECT_EQ(Stored("K1") == before, !c.accepted) << c.what;
  }
}

TEST(VikiSettings, Buttons) {
  // frames are the commands the button itself causes, in order; texts is what the user is told.
  const struct {
    const char* what;
    std::function<void(TFormVikiSettings&, TFakeViki&)> act;
    const char* frames;
    QString texts;
  } cases[] = {
      {"Проверить",
       [](TFormVikiSettings& d, TFakeViki&) {
         // A pseudo-terminal passes bytes at whatever speed is set, so the device answers at 9600
         // as well.
         d.Half->cbVikiRate->setCurrentText("9600");
         d.Half->btnVikiConnect->click();
       },
       "ENQ", "Соединение установлено!"},
      {"Проверить, no port",
       [](TFormVikiSettings& d, TFakeViki&) {
         d.Half->edVikiPort->setCurrentText("/nonexistent/ttyV0");
         d.Half->btnVikiConnect->click();
       },
       "", "Не удалось связаться с кассой!"},
      {"Определить while linked", [](TFormVikiSettings& d, TFakeViki&) { d.Device->btnFind->click(); }, "",
       "Соединение с кассой уже установлено!"},
      {"Услуги", [](TFormVikiSettings& d, TFakeViki&) { d.Half->btnVikiConnect1->click(); }, "AA", ""},
      {"Открыть смену", [](TFormVikiSettings& d, TFakeViki&) { d.btnOpenSession->click(); }, "23",
       "Операция произведена!"},
      {"Открыть смену fails",
       [](TFormVikiSettings& d, TFakeViki& dev) {
         // The scripted code 01 makes "23" fail once. The message then carries the command and its
         // parameter, which is the cashier as stored in OPNAME.
         dev.Queue("23", "01");
         d.btnOpenSession->click();
       },
       "23", "Не удалось открыть смену!\r\nФункция невыполнима при данном статусе ККТ. Код операции: 23 ,770123456703&Иванова А.С."},
      {"Текущее",
       [](TFormVikiSettings& d, TFakeViki&) {
         d.Device->edTime->clear();
         d.Device->btnCurrentTime->click();
       },
       "", ""},
      {"Изменить, shift open",
       [](TFormVikiSettings& d, TFakeViki&) {
         d.Device->edTime->setText("11:12:13");
         d.Device->btnChangeTime->click();
       },
       "00", "Не удалось изменить дату и время! Смена не закрыта. Нельзя изменить дату!"},
      {"Изменить",
       [](TFormVikiSettings& d, TFakeViki& dev) {
         // 0 is a closed shift. With it the change goes past the status "00" that stopped the row
         // above and reaches "13" and "14".
         dev.current = 0;
         d.Device->edDate->setDate(QDate::currentDate());
         d.Device->edTime->setText("11:12:13");
         d.Device->btnChangeTime->click();
       },
       "00|13|14", "Дата изменена!"},
  };
  for (const auto& c : cases) {
    Bench s;
    TFormVikiSettings d;
    d.Viki = s.fr;
    d.show();
    // Opening the dialog has already sent its ENQ and readings, so both records are emptied before
    // the button is pressed.
    s.p.ui.Clear();
    s.dev.Clear();
    c.act(d, s.dev);
    // The refresh after a button reads the device again: only the button's own frames count.
    QStringList frames = s.dev.Commands();
    // Extra frames are dropped from the end, so with "00|13|14" the first three remain.
    // SkipEmptyParts makes "" count as no frames; a plain split would give one empty part.
    while (!frames.isEmpty() && frames.size() > QString(c.frames).split('|', Qt::SkipEmptyParts).size())
      frames.removeLast();
    EXPECT_EQ(frames.join("|"), c.frames) << c.what;
    EXPECT_EQ(s.Texts(), c.texts) << c.what;
    d.reject();
  }
}

// Start-up registers the dialog for the register list and the device half
// for the workplace settings' Viki Print tab.
TEST(VikiSettings, RegisteredAtStartUp) {
  Bench s;
  ASSERT_TRUE(HasFRDialog("VIKI"));
  // The half is made without a parent, so the unique_ptr is its only owner and deletes it.
  std::unique_ptr<TFRDeviceHalf> half(MakeFRDeviceHalf("VIKI", nullptr));
  ASSERT_TRUE(qobject_cast<TVikiDeviceHalf*>(half.get()));
  EXPECT_TRUE(HasFRMaker("VIKI"));
  QString shown;
  // Takes the place of the modal loop, which would wait for a user. It notes which register the
  // dialog was given and accepts; a dialog of another class is rejected, which would make
  // ShowFRDialog fail. Bench restores the hook.
  DialogExec = [&](QDialog& d) {
    auto* dialog = qobject_cast<TFormVikiSettings*>(&d);
    if (!dialog) return int(QDialog::Rejected);
    shown = dialog->Viki->Name;
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(ShowFRDialog("VIKI", nullptr, "K2"));
  EXPECT_EQ(shown, "K2");
  // K3 is not in the list, which holds K1 and K2, so the call adds it as the third register, at
  // index 2, with its Kind set.
  EXPECT_TRUE(ShowFRDialog("VIKI", nullptr, "K3"));
  EXPECT_EQ(RegisterList().Count(), 3);
  EXPECT_EQ(RegisterList()[2]->Kind, "VIKI");
}

}  // namespace
