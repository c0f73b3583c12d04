// The program entry.
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "shell/forms/application.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  InitMisc();
  TQtUserInterface ui;
  SetUserInterface(&ui);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  int rc = RunProgram(args);
  SetUserInterface(nullptr);
  return rc;
}
