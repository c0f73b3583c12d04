// The cash workplace on a 1280×720 screen: every enabled button inside the
// window and no operation caption ("товар", "ящик", "возврат"...) cut; the
// workplace settings window with every one of its tabs shown, within the
// screen with its frame.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "cashdesk/forms/rmk_settings.h"
#include "rmk_fixture.h"
#include "support/screen_fit.h"

namespace {

TEST(RmkScreenFit, TheWorkplaceFits1280x720) {
  Workplace w;
  TSettings::SetValue(kSettingRmkResolution, "0");
  OpenedForm f;
  f.form.setWindowState(Qt::WindowNoState);
  const QStringList misfits = WindowMisfits(f.form, 1, [](int) { return QStringLiteral("cheque page"); });
  EXPECT_TRUE(misfits.isEmpty()) << misfits.join('\n').toStdString();
}

TEST(RmkScreenFit, TheWorkplaceSettingsWindowAndEveryTabFit1280x720) {
  Workplace w;
  TFormRMK_settings f;
  f.Org = FirstOrg();
  f.FormShow();
  // The tabs a register type, a right or the tab row's menu shows, all at once.
  for (int i = 0; i < f.PageControl->count(); ++i) f.PageControl->setTabVisible(i, true);
  const QStringList misfits = WindowMisfits(f, 1, [](int) { return QStringLiteral("settings"); });
  EXPECT_TRUE(misfits.isEmpty()) << misfits.join('\n').toStdString();
}

}  // namespace
