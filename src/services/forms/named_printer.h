#pragma once
// The installed printer of a name (a CUPS printer here), at high resolution.
#include <QPagedPaintDevice>
#include <QString>
#include <memory>

// Null when no printer of that name is installed. InstallFormHooks makes it
// the PrinterByName hook of services/slip_paint.h.
std::unique_ptr<QPagedPaintDevice> OpenNamedPrinter(const QString& name);
