// Entry point of every test program: a QApplication on the offscreen
// platform, so that model code and windows can be tested alike.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/forms/highlight.h"
#include "core/nodes.h"
#include "services/forms/edit_grid.h"
#include "services/program_run.h"
#include "shell/forms/startup.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  // The offscreen platform's own screen, and beside it the small screen of
  // 1280×720 the screen-fit tests put windows on.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZORNY_FIXTURES_DIR "/offscreen_screens.json");
  QApplication app(argc, argv);
  // As the program's application does: every list acts on the row it shows highlighted.
  KeepItemViewsHighlighted(&app);
  Tdm::SkipDiskSync = true;  // the tests' databases are thrown away
  InstallModelHooks();
  // The grids' cell editors end their edits as in the program.
  InstallCellEditGuard();
  // A path handed to GetValue reads nothing: the test that does it fails.
  TNode::PathAsName = [](const QString& name) {
    ADD_FAILURE() << "GetValue was given a path: " << name.toStdString();
  };
  RegisterMainPages();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
