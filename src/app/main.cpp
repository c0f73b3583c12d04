// The program entry.
#include "core/forms/sound_qt.h"
#include "core/forms/ui_qt.h"
#include "core/large_memory.h"
#include "core/misc.h"
#include "platform/driver_plugins.h"
#include "shell/forms/application.h"
#include "shell/forms/startup.h"
#include "shell/translate_strings.h"

int main(int argc, char** argv) {
  SettleHeap();
  // A driver library tried before the program loads it (see LoadDriverPlugins):
  // no window, no database, nothing but the library.
  if (argc == 3 && qstrcmp(argv[1], kDriverProbeArgument) == 0) return RunDriverProbe(argc, argv);
  TApplication app(argc, argv);
  InitMisc();
  LoadTranslations();
  TQtUserInterface ui;
  SetUserInterface(&ui);
  TQtSound sound;
  SetSoundOutput(&sound);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  int rc = RunProgram(args);
  SetSoundOutput(nullptr);
  SetUserInterface(nullptr);
  return rc;
}
