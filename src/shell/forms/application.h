#pragma once
// The application object. Exceptions that escape an event handler are caught
// here, in one place, and never cross into Qt's event loop.
#include <QApplication>
#include <exception>
#include <functional>

#include "core/errors.h"
#include "services/app_exception.h"

// A window whose size does not settle (its layout keeps resizing it). Names
// the window, whose stored geometry is then dropped.
class ELayoutLoop : public Exception {
 public:
  ELayoutLoop(QString message, QString controlName)
      : Exception(std::move(message)), controlName_(std::move(controlName)) {}
  QString ClassName() const override { return QStringLiteral("ELayoutLoop"); }
  const QString& ControlName() const { return controlName_; }

 private:
  QString controlName_;
};

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // The application's exception handler; also called by code that catches
  // an error at the level of an event handler and wants it reported the same way.
  static void HandleException(QObject* sender, const std::exception& e);
  // The same, with its messages and questions shown through a window's own
  // message layer (installed as HandleAppException).
  static void HandleException(QObject* sender, const std::exception& e, const TMessageLayer& layer);

  // Ends the program at once with the exit code. Tests replace it so that
  // the ending can be observed without ending the test process.
  static std::function<void(int)> TerminateProgram;
};
