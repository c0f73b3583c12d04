#pragma once
// The start-up's window part.
#include <QStringList>

// The value dialogs for the Qt user interface (core/forms/ui_qt.h).
void InstallFormHooks();
// The windows of other subsystems that the EGAIS page opens (part of the above).
void InstallEgaisPageWindows();

// Each subsystem registers its main-window pages and menu rows; runs before
// the main window is built (again: the rows are replaced, not repeated).
void RegisterMainPages();

// Runs the start-up and, when it gets that far, the message loop of the main
// window. args are the command-line arguments without the program name.
// Returns the process exit code. Expects a QApplication (TApplication) and an
// installed user interface.
int RunProgram(const QStringList& args);
