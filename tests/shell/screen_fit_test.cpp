// Every window fits a 1280×720 screen with its frame: the main window on each
// page and each tab of a page, the settings window and the windows a user
// opens most on each tab lie within the screen with their frame as first
// shown (and the main window after a restart), shrink to what the screen
// leaves them, show every enabled button inside (a button in a scrolled area
// counts by its area) and cut no title or caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/tagsform.h"
#include "reports/forms/page_goods_report.h"
#include "services/forms/hint.h"
#include "services/hint.h"
#include "services/users.h"
#include "shell/forms/main.h"
#include "shell/forms/main_settings.h"
#include "support/screen_fit.h"
#include "support/test_env.h"

namespace {

class ScreenFit : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
    Hints().ShownHints = {4, 8, 10, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))",
                     {"ООО Ромашка", "7701234567"}, true);
    // A few rows, so the lists and reports show their columns as a user sees them.
    p.db->ExecSQL("INSERT INTO goods (name, price, barcode, not_alco) VALUES "
                  "('Вино столовое полусладкое красное \"Кагор\"', '350.50', '4600000000017', 1)",
                  true);
  }
  TTestProgram p;
};

TEST_F(ScreenFit, EveryWindowPageAndTabFits1280x720) {
  TMainForm main;
  main.FormShow();
  const struct {
    const char* window;
    std::function<QStringList()> misfits;
  } windows[] = {
      {"main window",
       [&] {
         // Every page, then the turnover sheet and the sales report with
         // their optional columns shown.
         const int pages = main.Notebook->count();
         return WindowMisfits(main, pages + 2, [&](int i) {
           if (i < pages) {
             main.SetPageIndex(i);
             return main.CurrentPageName();
           }
           if (i == pages) {
             auto* sheet = main.Page<TPageVedomost>();
             main.SetPageIndex(TMainForm::PageNames().indexOf("tpVedomost"));
             sheet->cbShowVolume2->setChecked(true);
             sheet->cbShowPrice2->setChecked(true);
             sheet->cbShowVolume2Change();
             return QStringLiteral("tpVedomost with volumes and prices");
           }
           auto* sales = main.Page<TPageSales>();
           main.SetPageIndex(TMainForm::PageNames().indexOf("tpSales"));
           sales->cbShowVolume3->setChecked(true);
           sales->cbShowVolume3Change();
           return QStringLiteral("tpSales with volumes");
         });
       }},
      {"settings window",
       [&] {
         TSettingsForm settings;
         settings.FormShow();
         return WindowMisfits(settings, 1, [&](int) { return QStringLiteral("settings"); });
       }},
      {"price tags",
       [&] {
         TFormTags tags;
         return WindowMisfits(tags, 1, [&](int) {
           tags.FormShow();
           return QStringLiteral("tags");
         });
       }},
      {"document editor",
       [&] {
         TFormDocEdit* editor = FormDocEdit();
         editor->Org = main.Org;
         editor->DocId.clear();
         editor->Tip = DocPurchase;
         return WindowMisfits(*editor, 1, [&](int) { return QStringLiteral("purchase"); });
       }},
  };
  for (const auto& w : windows) {
    const QStringList misfits = w.misfits();
    EXPECT_TRUE(misfits.isEmpty()) << w.window << ":\n" << misfits.join('\n').toStdString();
  }
}

// A geometry stored on a screen with more room, or without the frame's
// height, is brought back within the screen with its frame when the main
// window is made again; one that fits stays as it was.
TEST_F(ScreenFit, TheMainWindowAfterARestartFitsWithItsFrame) {
  QScreen* small = SmallScreen();
  ASSERT_TRUE(small);
  const QRect a = small->availableGeometry();
  const struct {
    int left, top, width, height;
    bool kept;
  } stored[] = {
      {8, 40, 1264, 720, false},  // as a window manager left it: the screen's height, 40 pixels down
      {0, 0, 1280, 720, false},
      {600, 300, 1000, 600, false},  // partly beyond the right and the bottom
      {100, 50, 1000, 600, true},
  };
  for (const auto& g : stored) {
    const QString at = QStringLiteral("%1,%2 %3x%4").arg(g.left).arg(g.top).arg(g.width).arg(g.height);
    TSettings::SetValue("MainForm", "SIZE", "LEFT", QString::number(a.x() + g.left));
    TSettings::SetValue("MainForm", "SIZE", "TOP", QString::number(a.y() + g.top));
    TSettings::SetValue("MainForm", "SIZE", "WIDTH", QString::number(g.width));
    TSettings::SetValue("MainForm", "SIZE", "HEIGHT", QString::number(g.height));
    TMainForm main;
    EXPECT_EQ(main.screen(), small) << at.toStdString();
    EXPECT_EQ(OffScreen(main), QString()) << at.toStdString();
    if (g.kept) {
      EXPECT_EQ(main.pos(), a.topLeft() + QPoint(g.left, g.top)) << at.toStdString();
      EXPECT_EQ(main.size(), QSize(g.width, g.height)) << at.toStdString();
    } else {
      // As much of the stored size as the screen leaves.
      EXPECT_EQ(main.width(), std::min(g.width, WindowRoom(&main).width())) << at.toStdString();
      EXPECT_EQ(main.height(), std::min(g.height, WindowRoom(&main).height())) << at.toStdString();
    }
  }
}

}  // namespace
