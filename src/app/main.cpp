// The program entry.
#include "core/forms/sound_qt.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "shell/forms/application.h"
#include "shell/startup.h"
#include "shell/translate_strings.h"
#include "shell/upgrade_services.h"
#include "utm/nodes_utm.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  InitMisc();
  RegisterUtmEnvelopeNodes();
  RegisterUtmNodes();
  RegisterUtmCommonNodes();
  RegisterUtmWaybillNodes();
  RegisterUtmRegisterNodes();
  RegisterUtmReplyNodes();
  InstallUpgradeServices();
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
