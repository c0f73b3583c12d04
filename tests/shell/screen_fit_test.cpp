// Every window fits a 1280×720 screen: the main window on each page and each
// tab of a page, the settings window and the windows a user opens most on each
// tab, opened at that size, shrink to it, show every enabled button inside (a
// button in a scrolled area counts by its area) and cut no title or caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QStackedWidget>
#include <QTabWidget>

#include "core/datamodule.h"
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

}  // namespace
