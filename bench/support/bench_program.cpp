#include "support/bench_program.h"

#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/misc.h"
#include "shell/startup.h"

void OpenBenchProgram() {
  static QTemporaryDir* folder = nullptr;
  if (dm) return;
  folder = new QTemporaryDir();
  InitMisc(folder->path() + "/");
  InstallModelHooks();
  dm = new Tdm();
  (void)dm->DataModuleCreate();
}
