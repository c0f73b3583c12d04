// Entry point of every test program: a QApplication on the offscreen
// platform, so that model code and windows can be tested alike.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "services/program_run.h"
#include "shell/forms/startup.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  Tdm::SkipDiskSync = true;  // the tests' databases are thrown away
  InstallModelHooks();
  RegisterMainPages();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
