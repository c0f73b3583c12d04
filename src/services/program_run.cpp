#include "services/program_run.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <memory>

#include "core/misc.h"
#include "services/scanner.h"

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
bool TProgramRun::IsAlreadyRunning() {
  QString error;
  return TakeInstanceLock(error) != TInstanceGuard::Taken;
}

// The pause and the new start run in a detached shell; the paths travel as
// arguments, never as script text, so no folder name can change the command.
bool TProgramRun::RestartProgram(int seconds) {
  QStringList args{QStringLiteral("-c"), QStringLiteral("sleep \"$1\"; exec \"$2\""), QStringLiteral("sh"),
                   QString::number(seconds), ProgramExecutable()};
  bool started = LaunchDetachedProgram(QStringLiteral("sh"), args);
  if (QCoreApplication::instance()) QCoreApplication::quit();
  return started;
}

void TProgramRun::InitStartup() { LoadScannerSettings(); }

bool TProgramRun::IsFirstLaunch() {
  return TSettings::GetValue(kSettingFirstLaunch).isEmpty();
}

void TProgramRun::SetFirstLaunch(bool value) {
  TSettings::SetBool(kSettingFirstLaunch, value);
}

bool TProgramRun::NeedModeChoice() {
  return IsFirstLaunch() &&
         TSettings::GetValue(kSettingMode).isEmpty();
}

bool TProgramRun::IsModeRmk() { return TSettings::GetInt(kSettingMode, 0) == 2; }

void TProgramRun::SetModeRmk(bool) {
  TSettings::SetValue(kSettingMode, QStringLiteral("2"));
  TSettings::SetValue(kSettingRmkUsedAsMain, QStringLiteral("1"));
}

void TProgramRun::SetModeEgais(bool) {
  TSettings::SetValue(kSettingMode, QStringLiteral("1"));
}

bool TProgramRun::IsRmkUsedAsMain() {
  return TSettings::GetBool(kSettingRmkUsedAsMain, false);
}
