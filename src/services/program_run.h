#pragma once
// The running process: the single-instance guard, the restart and the
// update's replacement helper, the program's own path and arguments, and the
// start mode (EGAIS or the cash workplace) kept in the settings store.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/settings.h"

// The start-up's settings (read through TSettings's start-up operations).
inline constexpr TSettingKey kSettingFirstLaunch{"SYSTEM", "", "FIRST_LAUNCH"};  // empty: first launch
inline constexpr TSettingKey kSettingMode{"SYSTEM", "", "MODE"};  // 1 EGAIS, 2 cash workplace
inline constexpr TSettingKey kSettingRmkUsedAsMain{"RMK", "", "USED_AS_MAIN"};

class TProgramRun {
 public:
  static bool IsAlreadyRunning();
  [[nodiscard]] static bool RestartProgram(int seconds);
  [[nodiscard]] static bool RunUpdate();  // services/update.cpp
  static void InitStartup();
  static bool IsFirstLaunch();
  static void SetFirstLaunch(bool value);
  static bool NeedModeChoice();
  static bool IsModeRmk();
  static void SetModeRmk(bool unused = true);
  static void SetModeEgais(bool unused = true);
  static bool IsRmkUsedAsMain();
};

// The name of the single-instance lock for a program folder (with its
// trailing separator): "zorny" and the decimal value of every byte of the
// folder's text.
QString InstanceLockName(const QString& programFolder);

// The single-instance guard: a lock named by InstanceLockName in the
// program's database folder (created when missing), held for the life of
// the process. Failed: the lock could not be taken for another reason than
// a running copy (the folder cannot be written, ...); error tells why.
enum class TInstanceGuard { Taken, AlreadyRunning, Failed };
TInstanceGuard TakeInstanceLock(QString& error);
QString InstanceLockPath();

// Starts the program again after a pause; replaceable so that tests can see
// the command without restarting anything. Returns False when it could not start.
using TRestartLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetRestartLauncher(TRestartLauncher launcher);  // empty = the real one
// Starts a detached process through the launcher above (the restart and the
// update's replacement helper go this way).
[[nodiscard]] bool LaunchDetachedProgram(const QString& program, const QStringList& arguments);
// The executable that a restart starts (the running one unless set).
void SetProgramExecutable(const QString& path);
QString ProgramExecutable();

// The command-line arguments of this run without the program name (set by
// the start-up; empty until then).
void SetProgramArguments(const QStringList& args);
QStringList ProgramArguments();

// Gives up the single-instance lock (for tests; the program keeps it to its end).
void ReleaseInstanceLock();
