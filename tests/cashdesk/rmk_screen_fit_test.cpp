// The cash workplace on a 1280×720 screen: every enabled button inside the
// window and no operation caption ("товар", "ящик", "возврат"...) cut.
#include <gtest/gtest.h>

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

}  // namespace
