// The program's start-up: single instance, new database, the first-launch
// road with the mode window and the restart, the main window by mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QPushButton>
#include <QTimer>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/settings.h"
#include "shell/forms/startup.h"
#include "shell/startup.h"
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
    QTimer::singleShot(0, [&] {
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
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE section='DATAMODULE' AND name='VER'"), "51");
  EXPECT_EQ(Setting(db, "SELECT value FROM settings WHERE section='SYSTEM' AND name='MODE'"), "1");
  EXPECT_EQ(Setting(db, "SELECT count(*) FROM sqlite_master WHERE type='table'"), "57");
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
  p.ui.defaultAnswer = 1;
  StartupRun second;
  bool sawRmk = false;
  second.Run({"update", "343"}, [&] {
    sawRmk = TopLevel("FormRMK") != nullptr && TopLevel("MainForm") == nullptr;
    CloseAll();
  });
  EXPECT_TRUE(sawRmk);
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
  // Another copy holds the guard of this folder.
  QLockFile other(QDir(QDir::tempPath()).filePath(InstanceLockName(QDir::toNativeSeparators(p.Folder()))));
  ASSERT_TRUE(other.tryLock(0));
  StartupRun run;
  run.Run({}, [] { CloseAll(); });
  EXPECT_EQ(run.rc, 0);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Программа уже запущена!"});
  EXPECT_FALSE(QDir(p.Folder() + "DB").exists());  // the database is not opened
  other.unlock();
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
