// The settings window: its checks, the round trip of every setting, the
// users group, the proxy dialog and the tool buttons.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/http.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "core/settings.h"
#include "services/program_run.h"
#include "shell/forms/main.h"
#include "shell/forms/main_settings.h"
#include "shell/forms/proxy_settings.h"
#include "services/forms/useredit.h"
#include "shell/main_settings.h"
#include "shell/startup.h"
#include "services/users.h"
#include "support/test_env.h"
#include "utm/utm_int.h"

namespace {

// Every row of the settings table, to see that nothing was written.
QStringList AllSettings() {
  // Each row becomes "section/subsection/name=value". Sorting by all four columns gives two equal
  // tables equal lists, so a plain comparison of snapshots shows whether anything was added,
  // changed or removed.
  QStringList rows;
  TQueryPtr q = dm->OpenSQL("SELECT section, subsection, name, value FROM settings ORDER BY 1, 2, 3, 4");
  for (q->First(); !q->Eof(); q->Next())
    rows << q->Field(0).AsString() + "/" + q->Field(1).AsString() + "/" + q->Field(2).AsString() + "=" +
                q->Field(3).AsString();
  return rows;
}

// Builds one row of the price grid: the kind code and seven prices, at most one of them filled.
// The columns are 1 for 0.5 litre, 2 for 0.1, 3 for 0.25, 4 for 0.375, 5 for 0.7, 6 for 0.75 and 7
// for 1 litre; a larger number would fall outside the list.
QStringList Row8(const QString& code, int column = 0, const QString& price = QString()) {
  QStringList r{code, "", "", "", "", "", "", ""};
  if (column > 0) r[column] = price;
  return r;
}

// The forms open further dialogs through the DialogExec hook. The fixture sends it to the member
// "dialogs", where a test puts a function that plays the user; while that is empty, a nested
// dialog counts as rejected without being shown.
class SettingsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key file lives in the fixture's temporary directory, so the proxy test does not touch a
    // key outside it.
    SetSecretKeyFile(keys.filePath("secret.key"));
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
    DialogExec = [this](QDialog& d) { return dialogs ? dialogs(d) : int(QDialog::Rejected); };
  }
  // The hook captured this fixture, and the key path points into its temporary directory. Both are
  // program-wide and have to be put back before the fixture is destroyed.
  void TearDown() override {
    DialogExec = [](QDialog& d) { return d.exec(); };
    SetSecretKeyFile(QString());
    CurrentUser.Reset();
  }
  QString AddUser(const QString& name, int rights) {
    // Every user added here has rmk_rights 1, so that row is made first. OR IGNORE lets the second
    // and later calls find it already there.
    p.db->ExecSQL("INSERT OR IGNORE INTO rmk_rights (id, name) VALUES (1, 'x')", true);
    QString id;
    p.db->ExecSQLFmt("INSERT INTO users (name, password, rights, rmk_rights) VALUES (\"%s\", \"p\", %d, 1)",
                     {name, rights}, true, &id);
    return id;
  }
  // Closes the form with OK; true when it closed.
  bool PressOk(TSettingsForm& f) {
    // -1 is neither Accepted nor Rejected. If a check stops the closing, the result stays at -1,
    // and an Accepted left from an earlier closing cannot be mistaken for a new one.
    f.setResult(-1);
    f.done(QDialog::Accepted);
    return f.result() == QDialog::Accepted;
  }
  TTestProgram p;
  QTemporaryDir keys;
  std::function<int(QDialog&)> dialogs;
};

TEST_F(SettingsFormTest, FirstShowingOnANewDatabase) {
  TSettingsForm f;
  f.FormShow();
  // The form is filled from the database and read back as a whole: with nothing stored it has to
  // equal a default-constructed TProgramSettings. The lines below pin down what some of these
  // defaults are.
  EXPECT_EQ(f.Values(), TProgramSettings());
  EXPECT_EQ(f.edHost->text(), "localhost");
  EXPECT_EQ(f.edPort->text(), "8080");
  EXPECT_EQ(f.EditTimeOut->text(), "20");
  EXPECT_TRUE(f.cbGepir1->isChecked());
  EXPECT_TRUE(f.rbUTM1->isChecked());
  EXPECT_TRUE(f.rbExcel->isChecked());
  EXPECT_TRUE(f.rbGoodsGrid[0]->isChecked());
  // Row counts are never negative, so a sum of 0 proves all three grids empty.
  EXPECT_EQ(f.GridHost->rowCount() + f.GridPrice->rowCount() + f.GridTime->rowCount(), 0);
  EXPECT_EQ(f.lbVer->text(), GetProgramVersion());
  EXPECT_EQ(f.lbVer_site->text(), "Сервер не отвечает");
  EXPECT_EQ(f.PageControl1->currentIndex(), 0);
  EXPECT_TRUE(f.btnImportTTN->isHidden());
  f.PageControl1->setCurrentIndex(1);
  EXPECT_FALSE(f.btnChequeSettings->isHidden());
  // The targets of these buttons come with later modules.
  EXPECT_FALSE(f.btnSQL->isEnabled());
  EXPECT_TRUE(f.btnImportRests->isEnabled());
}

// Each failed check: its message, the control that takes the focus (and the
// grid cell), the form stays open and nothing is written.
// Every button and field of each tab shows whole at the window's first size,
// and the window may be made larger.
TEST_F(SettingsFormTest, EveryControlShowsAtItsOwnSizeAndTheWindowGrows) {
  TSettingsForm f;
  f.FormShow();
  f.show();
  for (int tab = 0; tab < f.PageControl1->count(); ++tab) {
    f.PageControl1->setCurrentIndex(tab);
    // A tab's page gets its final geometry only after the pending layout events have run.
    QApplication::processEvents();
    QWidget* page = f.PageControl1->widget(tab);
    for (QWidget* w : page->findChildren<QWidget*>()) {
      // Controls that are hidden on purpose are skipped, and only buttons and line edits are
      // measured.
      if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w))) continue;
      SCOPED_TRACE(w->objectName().toStdString());
      EXPECT_GE(w->height(), w->minimumSizeHint().height());
      EXPECT_GE(w->width(), w->minimumSizeHint().width());
      // A control may sit inside a group box, where its own position is relative to that box.
      // Mapping it to the page lets the rectangle be compared with the whole page.
      const QRect inPage(w->mapTo(page, QPoint(0, 0)), w->size());
      EXPECT_TRUE(page->rect().contains(inPage));
    }
  }
  EXPECT_TRUE(f.findChild<QRadioButton*>("rbUTM3")->isVisibleTo(&f));
  // In a window of fixed size the maximum would equal the current size.
  EXPECT_GT(f.maximumWidth(), f.width());
  EXPECT_GT(f.maximumHeight(), f.height());
}

TEST_F(SettingsFormTest, EveryCheckRefusesAndStoresNothing) {
  // One bad input with the expected message and the object name of the control that takes the
  // focus. Row and column give the grid cell and are -1 where no cell is checked.
  struct Case {
    const char* what;
    std::function<void(TProgramSettings&)> set;
    QString message;
    QString control;
    int row, column;
  };
  // These three helpers switch a part on and fill its grid, since the rows are checked only while
  // their switch is on. The rows are captured by value because the returned function is called
  // later, when the helper's argument is gone.
  auto many = [](QList<QStringList> rows) {
    return [rows](TProgramSettings& s) {
      s.ManyUtm = true;
      s.Hosts = rows;
    };
  };
  auto prices = [](QList<QStringList> rows) {
    return [rows](TProgramSettings& s) {
      s.PriceOn = true;
      s.Prices = rows;
    };
  };
  auto periods = [](QList<QStringList> rows) {
    return [rows](TProgramSettings& s) {
      s.TimeOn = true;
      s.Periods = rows;
    };
  };
  // Messages count rows from 1 and the grid from 0, so "в строке 2" goes with row 1. For a
  // duplicate address the later row is selected, not the one it repeats. The number checks also
  // refuse a negative price, 1e18, a signed hour and 24:59.
  const QList<Case> cases = {
      {"port", [](TProgramSettings& s) { s.Port = "80a"; }, "Неверный номер порта УТМ ЕГАИС!", "edPort", -1, -1},
      {"empty port", [](TProgramSettings& s) { s.Port = ""; }, "Неверный номер порта УТМ ЕГАИС!", "edPort", -1, -1},
      {"no hosts", many({}), "Не заполнены адреса УТМ!", "GridHost", -1, -1},
      {"fsrar", many({{"", "h", "8080"}}), "Не указан FSRAR_ID в строке 1!", "GridHost", 0, 0},
      {"host", many({{"1", "a", "1"}, {"2", "", "8080"}}), "Не указан адрес УТМ в строке 2!", "GridHost", 1, 1},
      {"host port", many({{"1", "h", "80x"}}), "Неверный номер порта УТМ в строке 1!", "GridHost", 0, 2},
      {"duplicate", many({{"1", "127.0.0.1", "8080"}, {"2", "127.0.0.1", "8080"}}),
       "Адрес и порт УТМ в строке 2 совпадает с адресом и портом в строке 1!", "GridHost", 1, 1},
      {"no prices", prices({}), "Не заполнены минимальные цены!", "GridPrice", -1, -1},
      {"kind", prices({Row8("999", 1, "150")}), "Неверный код вида в строке 1!", "GridPrice", 0, 0},
      {"0.5", prices({Row8("200", 1, "1x")}), "Неверная цена за 0.5 литра в строке 1!", "GridPrice", 0, 1},
      {"0.1", prices({Row8("200", 2, "-")}), "Неверная цена за 0.1 литра в строке 1!", "GridPrice", 0, 2},
      {"0.25", prices({Row8("200", 3, "a")}), "Неверная цена за 0.25 литра в строке 1!", "GridPrice", 0, 3},
      {"0.375", prices({Row8("200", 4, "a")}), "Неверная цена за 0.375 литра в строке 1!", "GridPrice", 0, 4},
      {"0.7", prices({Row8("200", 5, "a")}), "Неверная цена за 0.7 литра в строке 1!", "GridPrice", 0, 5},
      {"0.75", prices({Row8("200", 6, "a")}), "Неверная цена за 0.75 литра в строке 1!", "GridPrice", 0, 6},
      {"1", prices({Row8("200", 1, "10"), Row8("200", 7, "1.2.3")}), "Неверная цена за 1 литр в строке 2!",
       "GridPrice", 1, 7},
      {"below zero", prices({Row8("200", 1, "-500")}), "Неверная цена за 0.5 литра в строке 1!", "GridPrice", 0, 1},
      {"beyond any price", prices({Row8("200", 7, "1e18")}), "Неверная цена за 1 литр в строке 1!", "GridPrice", 0,
       7},
      {"no periods", periods({}), "Не заполнены периоды запрета!", "GridTime", -1, -1},
      {"from", periods({{"25", "23"}}), "Неверное время начала в строке 1!", "GridTime", 0, 0},
      {"to", periods({{"22", "10:60"}}), "Неверное время окончания в строке 1!", "GridTime", 0, 1},
      {"past the day's end", periods({{"22", "24:59"}}), "Неверное время окончания в строке 1!", "GridTime", 0, 1},
      {"signed", periods({{"+8", "10"}}), "Неверное время начала в строке 1!", "GridTime", 0, 0},
  };
  TSettingsForm f;
  f.show();
  const QStringList before = AllSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rereads the stored settings, so the bad values of the previous case are gone and each case
    // has just one reason to fail.
    f.FormShow();
    TProgramSettings s = LoadProgramSettings();
    // The snapshot comparison needs something to detect: 55 is a valid change, so it would appear
    // in the table if the form saved before or in spite of the failed check.
    s.Timeout = "55";  // a change that a save would write
    c.set(s);
    f.SetValues(s);
    p.ui.Clear();
    EXPECT_FALSE(PressOk(f));
    EXPECT_EQ(p.ui.Texts(), QStringList{c.message});
    EXPECT_EQ(AllSettings(), before);
    QWidget* focus = f.findChild<QWidget*>(c.control);
    ASSERT_TRUE(focus);
    // This asks the form for its own focus child, which is kept even when the window is not the
    // active one.
    EXPECT_EQ(f.focusWidget(), focus);
    if (c.row >= 0) {
      auto* grid = qobject_cast<QTableWidget*>(focus);
      EXPECT_EQ(grid->currentRow(), c.row);
      EXPECT_EQ(grid->currentColumn(), c.column);
    }
  }
}

// The same kinds of bad input that the previous test sees refused are accepted here, because the
// parts they belong to are switched off: the port by NoUtm, prices and periods by their switches
// left at off.
TEST_F(SettingsFormTest, ChecksThatDoNotApply) {
  TSettingsForm f;
  f.FormShow();
  TProgramSettings s;
  s.NoUtm = true;
  s.Port = "80a";                          // not checked without a transport module
  s.Prices = {Row8("999", 1, "x")};        // nor prices while their control is off
  s.Periods = {{"99", "99"}};
  f.SetValues(s);
  EXPECT_TRUE(PressOk(f));
  EXPECT_TRUE(p.ui.boxes.isEmpty());
  // Rows are written as they stand; the periods only while the control is on.
  EXPECT_EQ(TSettings::GetValue("EGAIS", "MINPRICE", "999", ""), "x");
  EXPECT_TRUE(TSettings::GetValueList("EGAIS", "PERIOD").isEmpty());
}

TEST_F(SettingsFormTest, EverySettingMakesTheRoundTrip) {
  // Values are picked to differ from the defaults, so that a setting lost on the way shows up:
  // port 8181 against 8080, time-out 45 against 20, Gepir1 off against on.
  TProgramSettings s;
  s.GoodsGridVariant = 2;
  s.SpreadsheetCalc = true;
  s.Gepir = true;
  s.Gepir1 = false;
  s.RmkMode = true;
  s.Host = "10.0.0.5";
  s.Port = "8181";
  s.Timeout = "45";
  s.DontCleanUtm = s.CheckRest = s.DontCreateEmptyTtn = true;
  s.EgaisDoubleControl = s.Negais = s.NegaisRet = s.EgaisCheckMu = true;
  s.ManyUtm = true;
  s.Hosts = {{"030000000001", "10.0.0.7", "8080"}, {"030000000002", "10.0.0.8", "8080"}};
  s.PriceOn = true;
  // The cells end up in a separate subsection for each volume: "150,5" in column 1 under MINPRICE,
  // "300" in column 7 under MINPRICE_1, and "250" in column 6 under MINPRICE_075.
  s.Prices = {{"200", "150,5", "40", "", "", "", "", "300"}, {"212", "", "", "", "", "", "250", ""}};
  s.TimeOn = true;
  // The period runs over midnight and gives its start without minutes. 23:30 lies inside it and is
  // refused for sale, 12:00 lies outside and is allowed.
  s.Periods = {{"23", "8:00"}};
  s.Reg2TotalWriteOff = s.Reg2OnlyBeer = s.DontRegisterMark = true;
  {
    TSettingsForm f;
    f.FormShow();
    f.SetValues(s);
    ASSERT_TRUE(PressOk(f)) << p.ui.LastText().toStdString();
  }
  // As the rest of the program reads them.
  EXPECT_EQ(TSettings::GetValue(kSettingGoodsGridVariant), "2");
  EXPECT_EQ(TSettings::GetValue(kSettingSpreadsheet), "CALC");
  // The one switch RmkMode ends up in two settings, the mode "2" and the "used as main" flag.
  EXPECT_EQ(TSettings::GetValue(kSettingMode), "2");
  EXPECT_EQ(TSettings::GetValue(kSettingRmkUsedAsMain), "1");
  EXPECT_EQ(TSettings::GetValue(kSettingManyUtm), "1");
  EXPECT_EQ(TSettings::GetValue(kSettingNoUtm), "0");
  EXPECT_EQ(TSettings::GetValue(kSettingNegaisRet), "1");
  EXPECT_EQ(TSettings::GetValue("EGAIS", "MINPRICE", "200", ""), "150,5");  // as typed
  EXPECT_EQ(TSettings::GetValue("EGAIS", "MINPRICE_1", "200", ""), "300");
  EXPECT_EQ(TSettings::GetValue("EGAIS", "MINPRICE_075", "212", ""), "250");
  EXPECT_EQ(TSettings::GetValueList("EGAIS", "MINPRICE_025"), QStringList());  // empty cells leave no row
  QString host, port;
  ASSERT_TRUE(TSettings::GetUtmAddress("030000000002", host, port));
  EXPECT_EQ(host + ":" + port, "10.0.0.8:8080");
  EXPECT_FALSE(TSettings::IsSaleTimeAllowed(QTime(23, 30)));
  EXPECT_TRUE(TSettings::IsSaleTimeAllowed(QTime(12, 0)));
  TUTM utm;
  utm.LoadSettings("030000000001");
  EXPECT_EQ(utm.GetURL(""), "http://10.0.0.7:8080");

  // A new form can know the values only from the database. Comparing the whole structure also
  // covers the settings that are not read one by one above.
  TSettingsForm again;
  again.FormShow();
  EXPECT_EQ(again.Values(), s);
  EXPECT_TRUE(again.rbUTM2->isChecked());
  EXPECT_TRUE(again.GridHost->isEnabled());
  EXPECT_FALSE(again.edHost->isEnabled());

  // Back: the start mode clears, the single module, and with rbUTM3 the
  // multi-module switch keeps its value.
  TProgramSettings back = s;
  // Switching the mode off stores "1" over the earlier "2".
  back.RmkMode = false;
  back.NoUtm = true;
  again.SetValues(back);
  again.rbUTM3->setChecked(true);
  ASSERT_TRUE(PressOk(again));
  EXPECT_EQ(TSettings::GetValue(kSettingMode), "1");
  EXPECT_EQ(TSettings::GetValue(kSettingNoUtm), "1");
  EXPECT_EQ(TSettings::GetValue(kSettingManyUtm), "1");
}

TEST_F(SettingsFormTest, CancelWritesNothingAndTheNextShowingRereads) {
  TSettingsForm f;
  f.FormShow();
  const QStringList before = AllSettings();
  // These are changes that OK would accept, so only the way of closing keeps them out of the
  // table. The same form object then has to drop them at its next showing.
  f.edHost->setText("elsewhere");
  f.cbCheckRest->setChecked(true);
  f.done(QDialog::Rejected);
  EXPECT_EQ(AllSettings(), before);
  f.FormShow();
  EXPECT_EQ(f.edHost->text(), "localhost");
  EXPECT_FALSE(f.cbCheckRest->isChecked());
}

TEST_F(SettingsFormTest, EnablingRules) {
  TSettingsForm f;
  f.FormShow();
  // The switches form a chain: double control enables cbNEGAIS, and only a checked cbNEGAIS
  // enables cbNEGAIS_ret.
  f.cbEGAISDoubleControl->setChecked(true);
  EXPECT_TRUE(f.cbNEGAIS->isEnabled());
  EXPECT_FALSE(f.cbNEGAIS_ret->isEnabled());
  f.cbNEGAIS->setChecked(true);
  f.cbNEGAIS_ret->setChecked(true);
  f.cbEGAIS_CheckMU->setChecked(true);
  // Switching off the head of the chain has to clear the dependent boxes as well as disable them,
  // or values that no longer apply would stay checked.
  f.cbEGAISDoubleControl->setChecked(false);
  for (QCheckBox* c : {f.cbNEGAIS, f.cbNEGAIS_ret, f.cbEGAIS_CheckMU}) {
    EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  }
  // Without a transport module neither way of giving an address applies, so the single port and
  // the buttons of the host list are both disabled.
  f.rbUTM3->setChecked(true);
  EXPECT_FALSE(f.edPort->isEnabled());
  EXPECT_FALSE(f.btnCreateHost->isEnabled());
  f.cbPrice->setChecked(true);
  EXPECT_TRUE(f.btnDeletePrice->isEnabled());
  EXPECT_FALSE(f.GridTime->isEnabled());
  // The grid buttons: a new row becomes current; deleting takes the current one.
  f.btnCreatePrice->click();
  // The second click makes row 1 current; the delete button then takes that row and one is left.
  f.btnCreatePrice->click();
  EXPECT_EQ(f.GridPrice->rowCount(), 2);
  EXPECT_EQ(f.GridPrice->currentRow(), 1);
  f.btnDeletePrice->click();
  EXPECT_EQ(f.GridPrice->rowCount(), 1);
  // The time-out steps within 20 to 200.
  f.EditTimeOut->setText("200");
  // At either end of the range a step changes nothing: 200 stays 200 and 20 stays 20. Inside it
  // the step is 1.
  f.UpDown1Up->click();
  EXPECT_EQ(f.EditTimeOut->text(), "200");
  f.EditTimeOut->setText("20");
  f.UpDown1Down->click();
  EXPECT_EQ(f.EditTimeOut->text(), "20");
  f.UpDown1Up->click();
  EXPECT_EQ(f.EditTimeOut->text(), "21");
}

TEST_F(SettingsFormTest, UsersGroup) {
  TSettingsForm f;
  f.FormShow();
  EXPECT_FALSE(f.btnEdit->isEnabled());
  // A new user through the user editor.
  dialogs = [](QDialog& d) {
    auto* edit = qobject_cast<TFormUserEdit*>(&d);
    // An empty UserId is how the editor is told to make a new user; for an existing one it holds
    // the ID, as checked further down.
    EXPECT_TRUE(edit && edit->UserId.isEmpty());
    return int(QDialog::Rejected);
  };
  f.btnCreate->click();
  const QString admin = AddUser("admin", RightAdmin);
  const QString clerk = AddUser("clerk", RightDoc);
  // The two users were inserted straight into the table, so the form has to be told to read the
  // list again before its buttons and rows are right.
  f.UpdateUserButtons();
  EXPECT_TRUE(f.btnDelete->isEnabled());
  EXPECT_EQ(f.UsersModel->rowCount(), 2);
  EXPECT_EQ(f.UsersModel->headerData(0, Qt::Horizontal).toString(), "Имя");

  // (With nobody logged in every user counts as having full rights.)
  LoadCurrentUser(admin);
  // Deleting works on the current row, so the user is looked up by ID and does not depend on the
  // order of the list.
  f.UsersModel->SetCurrentRow(f.UsersModel->RowOfId(admin));
  f.btnDelete->click();
  EXPECT_EQ(p.ui.LastText(),
            "Единственного администратора можно удалить только после удаления всех остальных пользователей!");
  EXPECT_EQ(f.UsersModel->rowCount(), 2);

  // The clerk is logged in and then deletes the own entry. This is allowed, and it has to end the
  // login too: the current ID becomes empty and the rights 0.
  LoadCurrentUser(clerk);
  f.UsersModel->SetCurrentRow(f.UsersModel->RowOfId(clerk));
  QString edited;
  dialogs = [&edited](QDialog& d) {
    edited = qobject_cast<TFormUserEdit*>(&d)->UserId;
    return int(QDialog::Rejected);
  };
  f.btnEdit->click();
  EXPECT_EQ(edited, clerk);
  f.btnDelete->click();
  EXPECT_EQ(f.UsersModel->rowCount(), 1);
  EXPECT_TRUE(CurrentUserId.isEmpty());
  EXPECT_EQ(CurrentUserRights, 0);
  // The last one may go; then there is nobody to edit.
  f.UsersModel->SetCurrentRow(0);
  // The administrator is the only user left by now, so the rule that refused this deletion before
  // no longer applies.
  f.btnDelete->click();
  EXPECT_FALSE(f.btnEdit->isEnabled());
  p.ui.Clear();
  // The slot is called directly because click() does nothing on a disabled button, and the slot
  // has a check of its own.
  f.btnEditClick();
  EXPECT_EQ(p.ui.LastText(), "Не выбран пользователь!");
}

TEST_F(SettingsFormTest, ProxyDialog) {
  TFormProxySettings d;
  d.FormShow();
  EXPECT_FALSE(d.edAddress->isEnabled());
  // Off: closes with empty fields and stores the switch off.
  d.setResult(-1);
  d.done(QDialog::Accepted);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(TSettings::GetValue(kSettingProxy), "0");

  d.FormShow();
  d.cbProxy->setChecked(true);
  EXPECT_TRUE(d.edPassword->isEnabled());
  // Taken after the first closing has stored the switch, so the refused attempts below must leave
  // exactly this state.
  const QStringList before = AllSettings();
  struct Case {
    QString address, port, message, focus;
  };
  // With the proxy on, an address and a numeric port are required; a few lines above, the same
  // empty fields were accepted with the proxy off.
  for (const Case& c : QList<Case>{{"", "3128", "Не указан адрес!", "edAddress"},
                                   {"proxy.local", "", "Неверно указан порт!", "edPort"},
                                   {"proxy.local", "31a", "Неверно указан порт!", "edPort"}}) {
    d.edAddress->setText(c.address);
    d.edPort->setText(c.port);
    d.setResult(-1);
    p.ui.Clear();
    d.done(QDialog::Accepted);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(p.ui.LastText(), c.message);
    EXPECT_EQ(AllSettings(), before);
  }
  d.edAddress->setText("proxy.local");
  d.edPort->setText("3128");
  d.edName->setText("ivan");
  d.edPassword->setText("секрет");
  d.done(QDialog::Accepted);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The password is stored in protected form, not as typed. ApplyProxy turns it back into plain
  // text for the connection, and the next showing of the dialog does so for its masked field.
  const QString stored = TSettings::GetValue(kSettingProxyPassword);
  EXPECT_TRUE(IsProtectedSecret(stored));
  EXPECT_FALSE(stored.contains("секрет"));
  THttpProxy proxy;
  TSettings::ApplyProxy(proxy);
  EXPECT_EQ(proxy.Host, "proxy.local");
  EXPECT_EQ(proxy.Port, 3128);
  EXPECT_EQ(proxy.Password, "секрет");

  TFormProxySettings again;
  again.FormShow();
  EXPECT_EQ(again.edPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(again.Values().Password, "секрет");

  // Reached from the settings window after its question.
  TSettingsForm f;
  f.FormShow();
  bool opened = false;
  dialogs = [&opened](QDialog& d) {
    opened = qobject_cast<TFormProxySettings*>(&d);
    return int(QDialog::Rejected);
  };
  // Answer 2 declines the question, so the dialog must not open; answer 1 agrees.
  p.ui.answers = {2};
  f.btnProxy->click();
  EXPECT_FALSE(opened);
  p.ui.answers = {1};
  f.btnProxy->click();
  EXPECT_TRUE(opened);
}

TEST_F(SettingsFormTest, RightsButtonLeavesTheDatabaseFolderToItsOwner) {
  const QString folder = DatabaseFolder();
  ASSERT_TRUE(QFileInfo(folder).isDir());
  QDir(folder).mkpath("sub");
  QFile extra(QDir(folder).filePath("sub/extra.txt"));
  ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
  extra.close();
  QTemporaryDir outside;
  QFile target(outside.filePath("target"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.close();
  ::chmod(QFile::encodeName(target.fileName()).constData(), 0644);
  // A link inside the folder to a file outside it: the button's walk through the folder must not
  // change what lies behind the link.
  ASSERT_TRUE(QFile::link(target.fileName(), QDir(folder).filePath("link")));
  // The starting modes are set explicitly, because those of newly made files and folders depend on
  // the umask of the process.
  for (const QString& path : {folder, QDir(folder).filePath("sub")})
    ::chmod(QFile::encodeName(path).constData(), 0777);
  ::chmod(QFile::encodeName(extra.fileName()).constData(), 0666);

  TSettingsForm f;
  f.FormShow();
  p.ui.answers = {2};
  f.btnUnblockFolder->click();
  // lstat reports on the path itself and does not follow links. The mask 07777 keeps the
  // set-group-ID bit next to the ordinary permissions. If the call fails, the zeroed structure
  // gives 0, which matches none of the expected modes.
  auto mode = [](const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 07777);
  };
  EXPECT_EQ(mode(folder), 0777);  // Нет: nothing changes

  p.ui.answers = {1};
  f.btnUnblockFolder->click();
  const QString group = QFileInfo(folder).group();
  EXPECT_EQ(p.ui.LastText(), "Обработка выполнена. Каталог базы данных открыт для чтения и записи пользователям "
                             "группы \"" + group + "\". Перезапустите программу!");
  // The last box is the final report, so the question asked before it is the last but one.
  EXPECT_TRUE(p.ui.boxes[p.ui.boxes.size() - 2].text.startsWith("Если база данных находится в режиме Только для чтения"));
  // The group reads and writes, the others nothing.
  EXPECT_EQ(mode(folder), 02770);
  EXPECT_EQ(mode(QDir(folder).filePath("sub")), 02770);
  EXPECT_EQ(mode(extra.fileName()), 0660);
  EXPECT_EQ(mode(QDir(folder).filePath("zorny.sqlite")), 0660);
  EXPECT_EQ(mode(target.fileName()), 0644);  // a link's target is left alone

  QString error, missingGroup;
  // A path that does not exist has to be reported as a failure with a text, not passed over in
  // silence.
  EXPECT_FALSE(ShareWithGroup(outside.filePath("missing"), missingGroup, error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(SettingsFormTest, RecalculationAsksAndReports) {
  TSettingsForm f;
  f.FormShow();
  p.ui.answers = {2};
  f.btnRecalc->click();
  // After a "no" the question is the only box, so neither a recalculation report nor an error
  // followed.
  EXPECT_EQ(p.ui.Texts(), QStringList{"Произвести полный пересчет остатков?"});
  p.ui.answers = {1};
  f.btnRecalc->click();
  EXPECT_EQ(p.ui.LastText(), "Пересчет закончен!");
}

TEST_F(SettingsFormTest, MainWindowOpensItAndTakesTheNewSettings) {
  p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))", {"ООО Ромашка", "7701234567"}, true);
  TMainForm main;
  bool shown = false;
  // Plays the user inside the settings window. The hook replaces the normal showing, so FormShow
  // is called by hand to load the values before they are changed. Returning the form's own result
  // lets the main window see Accepted only if the checks passed.
  dialogs = [&shown](QDialog& d) {
    auto* f = qobject_cast<TSettingsForm*>(&d);
    shown = f != nullptr;
    if (!f) return int(QDialog::Rejected);
    f->FormShow();
    f->edHost->setText("192.168.1.9");
    f->edPort->setText("9090");
    f->rbCalc->setChecked(true);
    f->done(QDialog::Accepted);
    return f->result();
  };
  main.btnSettingsClick();
  EXPECT_TRUE(shown);
  // The main window's existing UTM object has to use the new address straight away, without a
  // restart.
  EXPECT_EQ(main.UTM->GetURL(""), "http://192.168.1.9:9090");
  EXPECT_EQ(TSettings::GetSpreadsheetCaption(), "В Calc");
}

}  // namespace

namespace {

// A failure in the middle of the write leaves every setting as it was.
TEST_F(SettingsFormTest, AFailedWriteLeavesNothingHalfWritten) {
  const QStringList before = AllSettings();
  // The temporary trigger lets other settings through and aborts at NO_UTM, so the write breaks
  // off at a chosen row while the changed host and time-out belong to the same save.
  p.db->ExecSQL("CREATE TEMP TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.name = 'NO_UTM' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                true);
  TProgramSettings s;
  s.Host = "changed";
  s.Timeout = "99";
  s.NoUtm = true;
  EXPECT_ANY_THROW(SaveProgramSettings(s));
  p.db->ExecSQL("DROP TRIGGER refuse", true);
  // The commit comes before the comparison on purpose: rows of the failed save still pending in a
  // transaction would become permanent here and show up in the snapshot.
  p.db->Commit();
  EXPECT_EQ(AllSettings(), before);
  EXPECT_EQ(TSettings::GetValue(kSettingUtmHost), "");
}

}  // namespace
