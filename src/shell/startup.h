#pragma once
// The program entry's start-up sequence.
#include <QString>
#include <QStringList>
#include <functional>

// Runs the start-up and, when it gets that far, the message loop of the main
// window. args are the command-line arguments without the program name.
// Returns the process exit code. Expects a QApplication (TApplication) and an
// installed user interface.
int RunProgram(const QStringList& args);

// The name of the single-instance lock for a program folder (with its
// trailing separator): "zorny" and the decimal value of every byte of the
// folder's text.
QString InstanceLockName(const QString& programFolder);

// Starts the program again after a pause; replaceable so that tests can see
// the command without restarting anything. Returns False when it could not start.
using TRestartLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetRestartLauncher(TRestartLauncher launcher);  // empty = the real one
// The executable that a restart starts (the running one unless set).
void SetProgramExecutable(const QString& path);
QString ProgramExecutable();

// Gives up the single-instance lock (for tests; the program keeps it to its end).
void ReleaseInstanceLock();
