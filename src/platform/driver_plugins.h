#pragma once
// Finding the makers' drivers: every plugin library of a folder is loaded
// once, and each program identifier it makes becomes creatable through
// CreateDriverObject. A library is first loaded in a child process with a
// time limit, so one that crashes or hangs while it loads is left out
// instead of taking the program down; what the child said is kept beside the
// folder by a hash of the library's bytes, and a start pays for it only when
// a library is new or changed. A trial that ran out of time is no verdict:
// the library is left out for this start and tried again at the next.
#include <QString>
#include <QStringList>

// The folder "drivers" beside the program (where DB/ is).
QString DriverPluginFolder();
// Loads the plugins of folder in name order and registers their identifiers.
// Gives one line for each file that is not loaded, naming it and the reason;
// nothing when the folder does not exist.
QStringList LoadDriverPlugins(const QString& folder);

// The argument that makes the program a driver library's trial load:
//   <program> --probe-driver <library>
inline constexpr char kDriverProbeArgument[] = "--probe-driver";

// How a library is tried: program started with arguments and the library's
// path (no shell), killed after timeLimitMs. By default the running program
// itself with kDriverProbeArgument; tests point it at a helper.
struct TDriverProbeCommand {
  QString program;
  QStringList arguments;
  int timeLimitMs = 10000;
};
TDriverProbeCommand DriverProbeCommand();
void SetDriverProbeCommand(const TDriverProbeCommand& command);
// The file that keeps the trials' results for folder (beside it).
QString DriverProbeCacheFile(const QString& folder);

// The child's side, run by main before anything else when argv[1] is
// kDriverProbeArgument: loads the library argv[2] and says so on its output.
// A library that crashes or hangs does so here.
int RunDriverProbe(int argc, char** argv);
