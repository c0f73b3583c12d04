#include "shell/startup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <memory>

#include "cashdesk/forms/rmk.h"
#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "core/misc.h"
#include "core/settings.h"
#include "shell/forms/main.h"
#include "shell/forms/mode_choice.h"
#include "shell/scanner.h"
#include "shell/users.h"

namespace {

std::unique_ptr<QLockFile> instanceLock;
TRestartLauncher restartLauncher;
QString programExecutable;

bool LaunchDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace

QString InstanceLockName(const QString& programFolder) {
  QString name = QStringLiteral("zorny");
  const QByteArray bytes = programFolder.toUtf8();
  for (unsigned char b : bytes) name += QString::number(b);
  // A deep folder would give a name longer than a file name may be; such a
  // name is shortened to a digest of itself so that the guard still holds.
  if (name.size() > 200)
    name = QStringLiteral("zorny") +
           QString::fromLatin1(QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Sha1).toHex());
  return name;
}

void ReleaseInstanceLock() { instanceLock.reset(); }

void SetRestartLauncher(TRestartLauncher launcher) { restartLauncher = std::move(launcher); }

void SetProgramExecutable(const QString& path) { programExecutable = path; }

QString ProgramExecutable() {
  return programExecutable.isEmpty() ? QCoreApplication::applicationFilePath() : programExecutable;
}

bool TSettings::IsAlreadyRunning() {
  if (instanceLock) return false;  // this process already holds the guard
  QString path = QDir(QDir::tempPath()).filePath(InstanceLockName(QDir::toNativeSeparators(ProgramFolder)));
  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(0);  // held for the life of the process, however long
  if (lock->tryLock(0)) {
    instanceLock = std::move(lock);
    return false;
  }
  return lock->error() == QLockFile::LockFailedError;
}

// The pause and the new start run in a detached shell; the paths travel as
// arguments, never as script text, so no folder name can change the command.
bool TSettings::RestartProgram(int seconds) {
  QStringList args{QStringLiteral("-c"), QStringLiteral("sleep \"$1\"; exec \"$2\""), QStringLiteral("sh"),
                   QString::number(seconds), ProgramExecutable()};
  bool started = restartLauncher ? restartLauncher(QStringLiteral("sh"), args)
                                 : LaunchDetached(QStringLiteral("sh"), args);
  if (QCoreApplication::instance()) QCoreApplication::quit();
  return started;
}

void TSettings::InitStartup() { LoadScannerSettings(); }

bool TSettings::IsFirstLaunch() {
  return GetValue(QStringLiteral("SYSTEM"), QString(), QStringLiteral("FIRST_LAUNCH"), QString()).isEmpty();
}

void TSettings::SetFirstLaunch(bool value) {
  SetBool(QStringLiteral("SYSTEM"), QString(), QStringLiteral("FIRST_LAUNCH"), value);
}

bool TSettings::NeedModeChoice() {
  return IsFirstLaunch() &&
         GetValue(QStringLiteral("SYSTEM"), QString(), QStringLiteral("MODE"), QString()).isEmpty();
}

bool TSettings::IsModeRmk() { return GetInt(QStringLiteral("SYSTEM"), QString(), QStringLiteral("MODE"), 0) == 2; }

void TSettings::SetModeRmk(bool) {
  SetValue(QStringLiteral("SYSTEM"), QString(), QStringLiteral("MODE"), QStringLiteral("2"));
  SetValue(QStringLiteral("RMK"), QString(), QStringLiteral("USED_AS_MAIN"), QStringLiteral("1"));
}

void TSettings::SetModeEgais(bool) {
  SetValue(QStringLiteral("SYSTEM"), QString(), QStringLiteral("MODE"), QStringLiteral("1"));
}

bool TSettings::IsRmkUsedAsMain() {
  return GetBool(QStringLiteral("RMK"), QString(), QStringLiteral("USED_AS_MAIN"), false);
}

namespace {

// Opens (or creates) the database; False when the program must end.
bool CreateDataModule(std::unique_ptr<Tdm>& module) {
  module = std::make_unique<Tdm>();
  dm = module.get();
  try {
    // A new database gets its version row from the module, in the same
    // commit as its tables.
    return module->DataModuleCreate();
  } catch (const Exception& e) {
    // A damaged or foreign file is left as it is for the user to look at.
    QString text;
    if (!TranslateSQLiteError(e.Message(), text))
      text = QStringLiteral("Невозможно открыть файл базы данных!");
    ShowErrorMsg(text + QStringLiteral("\n") + QDir::toNativeSeparators(module->DatabasePath()) +
                 QStringLiteral("\n") + e.Message());
    return false;
  }
}

}  // namespace

int RunProgram(const QStringList& args) {
  // 2. One copy per program folder.
  if (TSettings::IsAlreadyRunning()) {
    ShowMsg(QStringLiteral("Программа уже запущена!"));
    return 0;
  }

  // 3. The database module comes first.
  std::unique_ptr<Tdm> module;
  struct ResetDm {
    ~ResetDm() { dm = nullptr; }
  } resetDm;
  if (!CreateDataModule(module)) return 0;

  // 4.
  TSettings::InitStartup();

  // 5. The very first launch asks for the working mode and starts again.
  if (TSettings::NeedModeChoice()) {
    {
      TFormModeChoice choice;
      choice.show();
      QObject::connect(&choice, &TFormModeChoice::Closed, qApp, &QCoreApplication::quit);
      QApplication::exec();
    }
    if (!TSettings::NeedModeChoice()) TSettings::RestartProgram(5);
    return 0;
  }

  // 6. The main window.
  std::unique_ptr<QWidget> mainWindow;
  if (TSettings::IsModeRmk())
    mainWindow = std::make_unique<TFormRMK>();
  else {
    auto* form = new TMainForm();
    MainForm = form;
    mainWindow.reset(form);
  }

  // 8. The first start after an update says so.
  if (!args.isEmpty() && args.first() == QLatin1String("update"))
    ShowMsg(QStringLiteral("Обновление успешно установлено!"));

  // 9. An older database is brought to the current schema.
  if (!UpgradeDatabase()) {
    ShowMsg(QStringLiteral("Не удалось обновить базу данных. Работа программы будет прекращена!"));
    return 0;
  }

  // Login step
  if (!Login()) return 0;

  // 12. The message loop; the program ends when the main window closes.
  mainWindow->show();
  int rc = QApplication::exec();
  MainForm = nullptr;
  mainWindow.reset();
  return rc;
}
