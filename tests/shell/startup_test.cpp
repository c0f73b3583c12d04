// The program's start-up: single instance, new database, the first-launch
// road with the mode window and the restart, the main window by mode.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QTableView>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QPointer>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/settings.h"
#include "fiscal/demo_fr.h"
#include "fiscal/fr_int.h"
#include "core/forms/query_model.h"
#include "refbooks/forms/page_docs.h"
#include "refbooks/forms/page_rekvizity.h"
#include "refbooks/forms/orgchoice.h"
#include "services/program_run.h"
#include "shell/forms/main.h"
#include "shell/forms/startup.h"
#include "shell/startup.h"
#include "support/upgrade_fixture.h"
#include "utm/nodes_utm.h"
#include "support/test_env.h"

namespace {

void CloseAll() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->close();
}

struct Launch {
  QString program;
  QStringList args;
};

// Runs the start-up with the restart replaced by a recorder; `onLoop` runs
// once the first window is up and must end the loop (close the window).
struct StartupRun {
  QList<Launch> launches;
  int rc = -1;

  void Run(const QStringList& args, std::function<void()> onLoop) {
    SetRestartLauncher([this](const QString& p, const QStringList& a) {
      launches.append({p, a});
      return true;
    });
    // After onLoop, every window that comes up (the first-run dialogs of the
    // main window included) is closed, so the start-up always comes back.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] { CloseAll(); });
    // Bound to a context of this run: a start-up that ends before its
    // message loop leaves no pending call behind for the next run.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
      onLoop();
      closer.start();
    });
    rc = RunProgram(args);
    closer.stop();
    SetRestartLauncher(nullptr);
    ReleaseInstanceLock();
  }
};

QWidget* TopLevel(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

QString Setting(const QString& dbPath, const QString& sql) {
  Tdm t;
  t.OpenDatabaseFile(dbPath);
  return t.GetFirstValue(sql, "<none>");
}

}  // namespace

TEST(Startup, InstanceLockNameFollowsTheFolderBytes) {
  EXPECT_EQ(InstanceLockName("C:\\A\\"), "zorny6758926592");
  // Cyrillic letters count by their bytes; a deep folder still gives a usable name.
  EXPECT_EQ(InstanceLockName("/Я/"), "zorny4720817547");
  EXPECT_LE(InstanceLockName(QString(300, 'x')).size(), 200);
  EXPECT_NE(InstanceLockName(QString(300, 'x')), InstanceLockName(QString(301, 'x')));
}

TEST(Startup, FirstLaunchAsksModeStoresItAndRestarts) {
  TTestProgram p(false, QStringLiteral("Моя программа"));
  SetProgramExecutable(p.Folder() + "zorny");
  StartupRun run;
  run.Run({}, [] {
    QWidget* w = TopLevel("FormModeChoice");
    ASSERT_NE(w, nullptr);
    w->findChild<QPushButton*>("btnEGAIS")->click();
  });
  EXPECT_EQ(run.rc, 0);
  const QString db = p.Folder() + "DB/zorny.sqlite";
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE section='DATAMODULE' AND name='VER'"),
            QString::number(Tdm::SchemaVersion));
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE section='SYSTEM' AND name='MODE'"), "1");
  EXPECT_EQ(Setting(db, "SELECT count(*) FROM sqlite_master WHERE type='table'"), "61");  // the scheme's 57 and the ledger's 4
  ASSERT_EQ(run.launches.size(), 1);
  EXPECT_EQ(run.launches[0].program, "sh");
  // The pause and the path are arguments of a fixed script, never part of it.
  EXPECT_EQ(run.launches[0].args,
            (QStringList{"-c", "sleep \"$1\"; exec \"$2\"", "sh", "5", p.Folder() + "zorny"}));

  // The second run finds the mode and opens the accounting main window
  // (its close question is answered Да).
  p.ui.defaultAnswer = 1;
  StartupRun second;
  bool sawMain = false;
  second.Run({}, [&] {
    sawMain = TopLevel("MainForm") != nullptr && TopLevel("FormModeChoice") == nullptr;
    CloseAll();
  });
  EXPECT_TRUE(sawMain);
  EXPECT_TRUE(second.launches.isEmpty());
  SetProgramExecutable(QString());
}

TEST(Startup, ModeWindowClosedWithoutChoiceEndsWithoutRestart) {
  TTestProgram p(false);
  StartupRun run;
  run.Run({}, [] { CloseAll(); });
  EXPECT_TRUE(run.launches.isEmpty());
  EXPECT_EQ(Setting(p.Folder() + "DB/zorny.sqlite", "SELECT value FROM settings WHERE name='MODE'"), "<none>");
}

TEST(Startup, CashModeOpensTheCashWorkplaceAndUpdateArgumentIsReported) {
  TTestProgram p(false);
  StartupRun first;
  first.Run({}, [] { TopLevel("FormModeChoice")->findChild<QPushButton*>("btnRMK")->click(); });
  // One organisation and the demo register in the database the program made.
  {
    Tdm t;
    t.OpenDatabaseFile(p.Folder() + "DB/zorny.sqlite");
    t.ExecSQL("INSERT INTO org (id, name, inn, kpp, uuid) "
              "VALUES (1, 'ООО \"Ромашка\"', '7701000001', '770101001', randomblob(16))", true);
    t.ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES ('FR', '', 'TYPE', '0')", true);
    t.ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES ('SYSTEM', '', 'BARCODE_INTERVAL', '50')", true);
    // The marking notice of the workplace's start was switched off before.
    t.ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES ('RMK', '', 'SHOW_MARKIROVKA_INFO', '0')",
              true);
  }
  p.ui.defaultAnswer = 1;
  StartupRun second;
  bool sawRmk = false;
  QString orgPanel, clockPanel;
  int registers = 0;
  bool demo = false;
  second.Run({"update", "343"}, [&] {
    QWidget* rmk = TopLevel("FormRMK");
    sawRmk = rmk != nullptr && TopLevel("MainForm") == nullptr;
    if (rmk) {
      orgPanel = rmk->findChild<QLabel*>("StatusPanel1")->text();
      clockPanel = rmk->findChild<QLabel*>("StatusPanel0")->text();
    }
    registers = RegisterList().Count();
    demo = registers == 1 && dynamic_cast<TDemoFR*>(RegisterList()[0]) != nullptr;
    CloseAll();
  });
  EXPECT_TRUE(sawRmk);
  EXPECT_EQ(orgPanel, "ООО \"Ромашка\" ИНН 7701000001 КПП 770101001   ");
  EXPECT_TRUE(QRegularExpression("^ \\d\\d:\\d\\d [а-я]+ \\d\\d\\.\\d\\d\\.\\d\\d$").match(clockPanel).hasMatch())
      << clockPanel.toStdString();
  EXPECT_TRUE(demo) << registers;
  ClearFRList();
  EXPECT_TRUE(p.ui.Texts().contains("Обновление успешно установлено!"));
  const QString db = p.Folder() + "DB/zorny.sqlite";
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE section='RMK' AND name='USED_AS_MAIN'"), "1");
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE name='FIRST_LAUNCH'"), "0");
  // A first argument that only looks like "update" is a normal start.
  p.ui.Clear();
  StartupRun third;
  third.Run({"UPDATE"}, [] { CloseAll(); });
  EXPECT_FALSE(p.ui.Texts().contains("Обновление успешно установлено!"));
}

TEST(Startup, SecondCopyFromTheSameFolderIsRefused) {
  TTestProgram p(false);
  // Another copy holds the guard of this folder, beside the database.
  EXPECT_EQ(InstanceLockPath(),
            p.Folder() + "DB/" + InstanceLockName(QDir::toNativeSeparators(p.Folder())));
  QDir().mkpath(p.Folder() + "DB");
  QLockFile other(InstanceLockPath());
  ASSERT_TRUE(other.tryLock(0));
  StartupRun run;
  run.Run({}, [] { CloseAll(); });
  EXPECT_EQ(run.rc, 0);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Программа уже запущена!"});
  EXPECT_FALSE(QFile::exists(p.Folder() + "DB/zorny.sqlite"));  // the database is not opened
  other.unlock();
}

// A guard that cannot be taken refuses the start instead of letting two
// copies share the database.
TEST(Startup, GuardThatCannotBeTakenRefusesTheStart) {
  struct Case {
    const char* what;
    std::function<void(const QString& folder)> spoil;
  } cases[] = {
      {"DB is a file", [](const QString& folder) {
         QFile f(folder + "DB");
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       }},
      {"DB is read-only", [](const QString& folder) {
         QDir().mkpath(folder + "DB");
         QFile::setPermissions(folder + "DB", QFile::ReadOwner | QFile::ExeOwner);
       }},
  };
  for (const auto& c : cases) {
    TTestProgram p(false);
    c.spoil(p.Folder());
    QFileInfo db(p.Folder() + "DB");
    if (db.isDir() && QFileInfo(p.Folder() + "DB/.").isWritable()) continue;  // root writes anyway
    StartupRun run;
    run.Run({}, [] { CloseAll(); });
    EXPECT_EQ(run.rc, 0) << c.what;
    ASSERT_EQ(p.ui.Texts().size(), 1) << c.what;
    EXPECT_TRUE(p.ui.Texts()[0].startsWith("Не удалось проверить, не запущена ли уже программа: "))
        << p.ui.Texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(p.Folder() + "DB/zorny.sqlite")) << c.what;
    QFile::setPermissions(p.Folder() + "DB", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

// Another program's database in DB/ is refused with a message and left as
// it was; the start-up returns instead of aborting.
TEST(Startup, ForeignDatabaseIsRefusedAndLeftAsItWas) {
  const char* const foreign[] = {
      "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes (text) VALUES ('x');",
      "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT); INSERT INTO settings VALUES ('a', 'b');",
  };
  for (const char* script : foreign) {
    TTestProgram p(false);
    const QString path = p.Folder() + "DB/zorny.sqlite";
    QDir().mkpath(p.Folder() + "DB");
    {
      Tdm other;
      other.OpenDatabaseFile(path);
      for (const QString& sql : QString(script).split(';', Qt::SkipEmptyParts))
        if (!sql.trimmed().isEmpty()) other.ExecSQL(TSqlText(sql, {}), false);
      other.Commit();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    StartupRun run;
    run.Run({}, [] { CloseAll(); });
    EXPECT_EQ(run.rc, 0) << script;
    ASSERT_EQ(p.ui.boxes.size(), 1) << script;
    EXPECT_TRUE(p.ui.boxes[0].text.contains("принадлежит другой программе")) << p.ui.boxes[0].text.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << script;
  }
}

// An error later in the start-up (here the login's read of a users table of
// another layout) ends the program with its text, not with an abort.
TEST(Startup, ExceptionDuringStartupEndsWithAMessage) {
  TTestProgram p(false);
  StartupRun first;
  first.Run({}, [] { TopLevel("FormModeChoice")->findChild<QPushButton*>("btnEGAIS")->click(); });
  {
    Tdm t;
    t.OpenDatabaseFile(p.Folder() + "DB/zorny.sqlite");
    t.ExecSQL(TSqlText("ALTER TABLE users RENAME COLUMN name TO login", {}), false);
    t.ExecSQL(TSqlText("INSERT INTO users (login, password) VALUES ('u', 'p')", {}), true);
  }
  p.ui.Clear();
  StartupRun run;
  run.Run({}, [] {});
  EXPECT_EQ(run.rc, 1);
  ASSERT_FALSE(p.ui.boxes.isEmpty());
  EXPECT_TRUE(p.ui.LastText().startsWith("Ошибка при запуске программы:\n")) << p.ui.LastText().toStdString();
  EXPECT_TRUE(p.ui.LastText().contains("name")) << p.ui.LastText().toStdString();
}

// The first showing of the accounting main window at the first launch: the
// first-run window, then the new-organisation dialog with ExitOnCancel. When
// it gives no organisation the program ends without the close question and
// the launch stays the first; with one the window is ready, the launch is
// stored and closing asks as usual.
TEST(Startup, FirstShowingWithAndWithoutAnOrganisation) {
  for (const bool give : {false, true}) {
    TTestProgram p(false);
    StartupRun first;
    first.Run({}, [] { TopLevel("FormModeChoice")->findChild<QPushButton*>("btnEGAIS")->click(); });
    const QString db = p.Folder() + "DB/zorny.sqlite";
    ASSERT_EQ(Setting(db, "SELECT count(*) FROM settings WHERE name='FIRST_LAUNCH'"), "0");
    p.ui.Clear();
    p.ui.defaultAnswer = 1;
    MainFormReady = false;
    bool exitOnCancel = false, sawStart = false;
    TFormOrgCreate::Play = [&](TFormOrgCreate& d) {
      exitOnCancel = d.ExitOnCancel;
      if (!give) return int(QDialog::Rejected);
      QString id;
      dm->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))",
                     {"ООО Новая", "7701234567"}, true,
                     &id);
      dm->GetOrg(id, d.Org);
      return int(QDialog::Accepted);
    };
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (QWidget* start = TopLevel("StartForm")) {
        sawStart = true;
        start->findChild<QPushButton*>("Button1")->click();
      } else if (MainFormReady) {
        if (QWidget* main = TopLevel("MainForm")) main->close();
      }
    });
    driver.start();
    const int rc = RunProgram({});
    driver.stop();
    ReleaseInstanceLock();
    TFormOrgCreate::Play = nullptr;

    EXPECT_EQ(rc, 0) << give;
    EXPECT_TRUE(sawStart) << give;
    EXPECT_TRUE(exitOnCancel) << give;
    EXPECT_EQ(MainFormReady, give);
    EXPECT_EQ(p.ui.Texts().count("Завершить работу программы?"), give ? 1 : 0);
    EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE name='FIRST_LAUNCH'"), give ? "0" : "<none>");
    // The list orders are stored at close, not on the road that ends the program.
    EXPECT_EQ(Setting(db, "SELECT count(*) FROM settings WHERE name='ORDER'"), give ? "3" : "0");
  }
  MainFormReady = false;
}

// The road of a new user, with the real dialogs: the first start finds no
// organisation; "Занести данные вручную" leads to the new-organisation
// dialog, the organisation appears on the organisation page, a subdivision
// and a licence are added through their cards, a second organisation is
// created in the chooser, and switching between the two shows each one's
// subdivisions, licences and documents.
TEST(Startup, NewUserEntersAnOrganisationByHandAndSwitchesBetweenTwo) {
  TTestProgram p(false);
  StartupRun first;
  first.Run({}, [] { TopLevel("FormModeChoice")->findChild<QPushButton*>("btnEGAIS")->click(); });
  p.ui.Clear();
  p.ui.defaultAnswer = 1;  // Да to every question, the close question included
  MainFormReady = false;

  auto click = [](QWidget* root, const char* name) {
    auto* b = root ? root->findChild<QAbstractButton*>(name) : nullptr;
    EXPECT_TRUE(b) << name;
    // Queued: a button that opens a modal window must not hold up the driver.
    if (b) QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
  };
  auto text = [](QWidget* root, const char* name, const QString& value) {
    root->findChild<QLineEdit*>(name)->setText(value);
  };
  auto main = [] { return qobject_cast<TMainForm*>(TopLevel("MainForm")); };
  auto rows = [](const char* list) { return dm->ListQuery(list).RecordCount(); };
  // The chooser a choice was made in. It hides before its caller switches
  // the organisation and is gone after: the road goes on once it is gone.
  QPointer<QWidget> choosing;
  // Chooses once the chooser's grid holds the name: the grid of a chooser
  // that has just made an organisation shows the new one a moment later.
  auto chooseOrg = [&](const QString& name) {
    QWidget* choice = TopLevel("FormOrgChoice");
    if (!choice) return false;
    auto* grid = choice->findChild<QTableView*>("dbgOrg");
    auto* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->index(r, 0).data().toString() == name) {
        grid->setCurrentIndex(model->index(r, 0));
        choosing = choice;
        click(choice, "btnSelect");
        return true;
      }
    return false;
  };
  auto chosen = [&] { return choosing.isNull() && !TopLevel("FormOrgChoice"); };
  auto openChooser = [&] {
    TMainForm* m = main();
    QTimer::singleShot(0, m, [m] { m->MenuLabelClick(m->findChild<QWidget*>("Label_choice_org")); });
  };
  struct Seen {
    QString org;
    int podr = -1, lic = -1, docs = -1;
  };
  // What the organisation page and the documents page show now.
  auto look = [&] {
    TMainForm* m = main();
    Seen s;
    s.org = m->Page<TPageRekvizity>()->edOrg->text();
    s.podr = rows("sqPodr");
    s.lic = rows("sqLic");
    m->SetPageIndex(int(TMainForm::PageNames().indexOf("tpDocs")));
    s.docs = m->Page<TPageDocs>()->Model->rowCount();
    m->SetPageIndex(0);
    return s;
  };
  Seen onFirst, onSecond, backOnFirst;
  QString firstId;

  const QList<std::function<bool()>> steps = {
      [&] {
        QWidget* start = TopLevel("StartForm");
        if (start) click(start, "Button1");  // "Занести данные вручную"
        return start != nullptr;
      },
      [&] {
        QWidget* create = TopLevel("FormOrgCreate");
        if (!create) return false;
        text(create, "edName", "ООО Первая");
        text(create, "edINN", "7707083893");
        text(create, "edKPP", "770701001");
        click(create, "btnOK");
        return true;
      },
      [&] {
        if (!MainFormReady || !main() || TopLevel("FormOrgCreate")) return false;
        onFirst.org = main()->Page<TPageRekvizity>()->edOrg->text();
        click(main(), "btnAddPodr");
        return true;
      },
      [&] {
        QWidget* card = TopLevel("FormPodrEdit");
        if (!card) return false;
        text(card, "edName", "Магазин у дома");
        text(card, "edKpp", "770702001");
        text(card, "edFSRAR_ID", "030000123456");
        click(card, "btnOk");
        return true;
      },
      [&] {
        if (TopLevel("FormPodrEdit") || rows("sqPodr") != 1) return false;
        click(main(), "btnAddLic");
        return true;
      },
      [&] {
        QWidget* card = TopLevel("FormLicEdit");
        if (!card) return false;
        text(card, "edSer", "77РПА0001234");
        text(card, "edVidano", "Департамент торговли");
        card->findChild<QDateEdit*>("deBegin")->setDate(QDate(2024, 1, 15));
        card->findChild<QDateEdit*>("deEnd")->setDate(QDate(2029, 1, 14));
        click(card, "btnOk");
        return true;
      },
      [&] {
        if (TopLevel("FormLicEdit") || rows("sqLic") != 1) return false;
        firstId = main()->Org.ID;
        dm->ExecSQLFmt("INSERT INTO doc (tip, org, num, date) VALUES (0, %s, \"1\", %d)",
                       {firstId, int(QDateTime::currentSecsSinceEpoch())}, true);
        onFirst = look();
        openChooser();
        return true;
      },
      [&] {
        QWidget* choice = TopLevel("FormOrgChoice");
        if (choice) click(choice, "btnCreate");
        return choice != nullptr;
      },
      [&] {
        QWidget* create = TopLevel("FormOrgCreate");
        if (!create) return false;
        text(create, "edName", "ИП Второй");
        text(create, "edINN", "500100732259");
        click(create, "btnOK");
        return true;
      },
      [&] { return !TopLevel("FormOrgCreate") && chooseOrg("ИП Второй"); },
      [&] {
        if (!chosen()) return false;
        onSecond = look();
        openChooser();
        return true;
      },
      [&] { return chooseOrg("ООО Первая"); },
      [&] {
        if (!chosen()) return false;
        backOnFirst = look();
        main()->close();
        return true;
      },
  };
  int step = 0;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (QWidget* hint = TopLevel("FormHint")) {  // a page's first visit brings its hint
      click(hint, "Button2");
      return;
    }
    if (step < steps.size() && steps[step]()) ++step;
  });
  // A road that stops somewhere still ends.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { CloseAll(); });
  driver.start();
  guard.start(60000);
  const int rc = RunProgram({});
  driver.stop();
  guard.stop();
  ReleaseInstanceLock();
  MainFormReady = false;

  EXPECT_EQ(rc, 0);
  ASSERT_EQ(step, steps.size()) << "stopped at step " << step;
  EXPECT_EQ(onFirst.org, "ООО Первая");
  EXPECT_EQ(onFirst.podr, 1);
  EXPECT_EQ(onFirst.lic, 1);
  EXPECT_EQ(onFirst.docs, 1);
  EXPECT_EQ(onSecond.org, "ИП Второй");
  EXPECT_EQ(onSecond.podr, 0);
  EXPECT_EQ(onSecond.lic, 0);
  EXPECT_EQ(onSecond.docs, 0);
  EXPECT_EQ(backOnFirst.org, onFirst.org);
  EXPECT_EQ(backOnFirst.podr, 1);
  EXPECT_EQ(backOnFirst.lic, 1);
  EXPECT_EQ(backOnFirst.docs, 1);
  const QString db = p.Folder() + "DB/zorny.sqlite";
  EXPECT_EQ(Setting(db, "SELECT group_concat(name || ':' || inn || ':' || ifnull(kpp, '') || ':' || length(uuid), "
                        "'|') FROM (SELECT * FROM org ORDER BY id)"),
            "ООО Первая:7707083893:770701001:16|ИП Второй:500100732259::16");
  EXPECT_EQ(Setting(db, "SELECT org || ':' || name || ':' || kpp || ':' || fsrar_id FROM podr"),
            firstId + ":Магазин у дома:770702001:030000123456");
  EXPECT_EQ(Setting(db, "SELECT org || ':' || ser || ':' || vidano FROM lic"),
            firstId + ":77РПА0001234:Департамент торговли");
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE name='FIRST_LAUNCH'"), "0");
  // The organisation chosen last is the one the next start opens.
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE section='MainForm' AND name='ORG'"), firstId);
}

TEST(Startup, CorruptDatabaseIsReportedAndNotOverwritten) {
  TTestProgram p(false);
  QDir().mkpath(p.Folder() + "DB");
  QFile f(p.Folder() + "DB/zorny.sqlite");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray junk = QByteArray("SQLite format 3") + QByteArray(2048, '\x07');
  f.write(junk);
  f.close();
  StartupRun run;
  run.Run({}, [] { CloseAll(); });
  ASSERT_FALSE(p.ui.boxes.isEmpty());
  EXPECT_TRUE(p.ui.boxes[0].text.startsWith("Файл базы данных поврежден!") ||
              p.ui.boxes[0].text.startsWith("Невозможно открыть файл базы данных!"))
      << p.ui.boxes[0].text.toStdString();
  QFile g(p.Folder() + "DB/zorny.sqlite");
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), junk);
}

TEST(Startup, FailedUpgradeEndsTheProgramBeforeLogin) {
  TTestProgram p(false);
  RegisterUtmNodes();
  InstallModelHooks();
  const QString db = p.Folder() + "DB/zorny.sqlite";
  QDir().mkpath(p.Folder() + "DB");
  {
    // A database of version 30 whose step from 33 cannot insert its rights set.
    Tdm old;
    old.OpenDatabaseFile(db);
    LoadUpgradeFixture(old, "v30");
    RunSqlScript(old, "INSERT INTO rmk_rights (id, name) VALUES (1, 'Кассир')");
  }
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [] { CloseAll(); });
  closer.start();
  const int rc = RunProgram({});
  closer.stop();
  ReleaseInstanceLock();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(p.ui.LastText(), "Не удалось обновить базу данных. Работа программы будет прекращена!");
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE section='DATAMODULE' AND name='VER'"), "33");
}
