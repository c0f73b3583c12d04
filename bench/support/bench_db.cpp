/*
 * Creates the global dm on the first call; later calls return at once, and failed creation aborts.
 */
#include "support/bench_db.h"

#include <QTemporaryDir>
#include <cstdlib>

#include "core/datamodule.h"
#include "core/misc.h"
#include "shell/startup.h"

void OpenBenchDatabase() {
  if (dm) return;
  static QTemporaryDir folder;
  InitMisc(folder.path() + "/");
  InstallModelHooks();
  dm = new Tdm();
  if (!dm->DataModuleCreate()) std::abort();
}
