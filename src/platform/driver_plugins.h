#pragma once
// Finding the makers' drivers: every plugin library of a folder is loaded
// once, and each program identifier it makes becomes creatable through
// CreateDriverObject.
#include <QString>
#include <QStringList>

// The folder "drivers" beside the program (where DB/ is).
QString DriverPluginFolder();
// Loads the plugins of folder in name order and registers their identifiers.
// Gives one line for each file that is not loaded, naming it and the reason;
// nothing when the folder does not exist.
QStringList LoadDriverPlugins(const QString& folder);
