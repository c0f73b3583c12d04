#include "shell/startup.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <memory>

#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "core/dbase.h"
#include "core/misc.h"
#include "core/settings.h"
#include "decl/lists.h"
#include "egais/lists.h"
#include "egais/marks.h"
#include "refbooks/gepir.h"
#include "refbooks/lists.h"
#include "refbooks/rests.h"
#include "shell/errorreport.h"
#include "shell/lists.h"
#include "shell/scanner.h"
#include "utm/nodes_utm.h"

namespace {

std::unique_ptr<QLockFile> instanceLock;
TRestartLauncher restartLauncher;
QString programExecutable;
QStringList programArguments;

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

bool LaunchDetachedProgram(const QString& program, const QStringList& arguments) {
  return restartLauncher ? restartLauncher(program, arguments) : LaunchDetached(program, arguments);
}

void SetProgramArguments(const QStringList& args) { programArguments = args; }
QStringList ProgramArguments() { return programArguments; }

void SetProgramExecutable(const QString& path) { programExecutable = path; }

QString ProgramExecutable() {
  return programExecutable.isEmpty() ? QCoreApplication::applicationFilePath() : programExecutable;
}

QString InstanceLockPath() {
  return QDir(ProgramFolder + QStringLiteral("DB"))
      .filePath(InstanceLockName(QDir::toNativeSeparators(ProgramFolder)));
}

// The lock sits beside the database: only those who may open the database
// can write there, and every user starting this copy meets the same lock.
TInstanceGuard TakeInstanceLock(QString& error) {
  if (instanceLock) return TInstanceGuard::Taken;  // this process already holds it
  const QString path = InstanceLockPath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("Не удалось создать папку базы данных ") + QDir::toNativeSeparators(folder);
    return TInstanceGuard::Failed;
  }
  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(0);  // held for the life of the process, however long
  if (lock->tryLock(0)) {
    instanceLock = std::move(lock);
    return TInstanceGuard::Taken;
  }
  switch (lock->error()) {
    case QLockFile::LockFailedError:
      return TInstanceGuard::AlreadyRunning;
    case QLockFile::PermissionError:
      error = QStringLiteral("Нет права записи в папку базы данных ") + QDir::toNativeSeparators(folder);
      break;
    default:
      error = QStringLiteral("Не удалось создать файл блокировки ") + QDir::toNativeSeparators(path);
      break;
  }
  return TInstanceGuard::Failed;
}

// A guard that cannot be taken counts as a running copy: two copies on one
// database are worse than a refused start.
bool TSettings::IsAlreadyRunning() {
  QString error;
  return TakeInstanceLock(error) != TInstanceGuard::Taken;
}

// The pause and the new start run in a detached shell; the paths travel as
// arguments, never as script text, so no folder name can change the command.
bool TSettings::RestartProgram(int seconds) {
  QStringList args{QStringLiteral("-c"), QStringLiteral("sleep \"$1\"; exec \"$2\""), QStringLiteral("sh"),
                   QString::number(seconds), ProgramExecutable()};
  bool started = LaunchDetachedProgram(QStringLiteral("sh"), args);
  if (QCoreApplication::instance()) QCoreApplication::quit();
  return started;
}

void TSettings::InitStartup() { LoadScannerSettings(); }

bool TSettings::IsFirstLaunch() {
  return GetValue(kSettingFirstLaunch).isEmpty();
}

void TSettings::SetFirstLaunch(bool value) {
  SetBool(kSettingFirstLaunch, value);
}

bool TSettings::NeedModeChoice() {
  return IsFirstLaunch() &&
         GetValue(kSettingMode).isEmpty();
}

bool TSettings::IsModeRmk() { return GetInt(kSettingMode, 0) == 2; }

void TSettings::SetModeRmk(bool) {
  SetValue(kSettingMode, QStringLiteral("2"));
  SetValue(kSettingRmkUsedAsMain, QStringLiteral("1"));
}

void TSettings::SetModeEgais(bool) {
  SetValue(kSettingMode, QStringLiteral("1"));
}

bool TSettings::IsRmkUsedAsMain() {
  return GetBool(kSettingRmkUsedAsMain, false);
}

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

void InstallModelHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Tdm::ErrorReportHook = SendErrorReport;
  Tdm::AddTablesHook(CreateRestsIndexes);
  SetMarkAlccodeLookup(GetMarkAlccode);
  RegisterRefbookLists();
  RegisterDeclLists();
  RegisterEgaisLists();
  RegisterShellLists();
  RegisterUtmEnvelopeNodes();
  RegisterUtmNodes();
  RegisterUtmCommonNodes();
  RegisterUtmWaybillNodes();
  RegisterUtmRegisterNodes();
  RegisterUtmReplyNodes();
  RegisterGepirNodes();
  SetUpgradeServices({RebuildAllRests, MarkIdValue});
}
