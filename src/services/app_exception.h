#pragma once
// The program's handling of an exception that escaped an event handler, as a
// seam below the application object: a main window may put its own handler
// in place of the default one and show the same texts through its own
// message layer (the cash workplace's large windows).
#include <QString>
#include <exception>
#include <functional>

class QObject;

struct TMessageLayer {
  std::function<void(const QString&)> show;
  std::function<bool(const QString&)> ask;
};

// The default handling with its messages through layer; the application
// object installs it.
extern std::function<void(QObject* sender, const std::exception& e, const TMessageLayer& layer)> HandleAppException;
// The handler a main window installs in place of the default one; empty: the default.
extern std::function<void(QObject* sender, const std::exception& e)> AppExceptionHandler;
