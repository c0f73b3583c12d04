// Every window fits a 1280×720 screen: the main window on each page and the
// settings window on each tab, opened at that size, shrink to it and show
// every enabled button inside (a button in a scrolled area counts by its area).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QStackedWidget>
#include <QTabWidget>

#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "services/forms/hint.h"
#include "services/hint.h"
#include "services/users.h"
#include "shell/forms/main.h"
#include "shell/forms/main_settings.h"
#include "support/test_env.h"

namespace {

constexpr QSize kScreen(1280, 720);

// The enabled buttons of window that lie outside it, by object name or text.
QStringList ButtonsOutside(QWidget& window) {
  QStringList outside;
  const QRect frame = window.rect();
  for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || !b->isEnabled()) continue;
    QWidget* shown = b;
    for (QWidget* w = b->parentWidget(); w && w != &window; w = w->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) shown = area;
    const QRect r(shown->mapTo(&window, QPoint(0, 0)), shown->size());
    if (!frame.contains(r)) outside << (b->objectName().isEmpty() ? b->text() : b->objectName());
  }
  return outside;
}

class ScreenFit : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
    Hints().ShownHints = {4, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))",
                     {"ООО Ромашка", "7701234567"}, true);
  }
  // Shows window at the screen's size and lists what does not fit on each
  // of its views (count of them, select(i) shows view i, its name).
  void Check(QWidget& window, int count, const std::function<QString(int)>& select) {
    window.resize(kScreen);
    window.show();
    for (int i = 0; i < count; ++i) {
      const QString view = select(i);
      QApplication::processEvents();
      const QSize least = window.minimumSizeHint();
      EXPECT_TRUE(least.width() <= kScreen.width() && least.height() <= kScreen.height())
          << view.toStdString() << ": " << least.width() << "x" << least.height();
      EXPECT_TRUE(window.size() == kScreen) << view.toStdString() << ": " << window.width() << "x" << window.height();
      EXPECT_EQ(ButtonsOutside(window), QStringList()) << view.toStdString();
    }
    window.hide();
  }
  TTestProgram p;
};

TEST_F(ScreenFit, EveryWindowAndPageFits1280x720) {
  TMainForm main;
  main.FormShow();
  const struct {
    const char* window;
    std::function<void()> check;
  } windows[] = {
      {"main window",
       [&] {
         Check(main, main.Notebook->count(), [&](int i) {
           main.SetPageIndex(i);
           return main.CurrentPageName();
         });
       }},
      {"settings window",
       [&] {
         TSettingsForm settings;
         settings.FormShow();
         Check(settings, settings.PageControl1->count(), [&](int i) {
           settings.PageControl1->setCurrentIndex(i);
           return settings.PageControl1->tabText(i);
         });
       }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    w.check();
  }
}

}  // namespace
