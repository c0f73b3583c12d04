// The accounting main window's frame: pages, menu, rights, refresh.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/settings.h"
#include "core/datamodule_queries.h"
#include "shell/forms/hint.h"
#include "refbooks/forms/main_refbooks.h"
#include "reports/forms/main_reports.h"
#include "shell/forms/main.h"
#include "shell/hint.h"
#include "shell/users.h"
#include "support/test_env.h"

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
    MainFormReady = false;
    // The hint pages are modal; mark them as seen so that pages do not stop.
    Hints().ShownHints = {4, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))",
                     {"ООО Ромашка", "7701234567"}, true);
  }
  void TearDown() override { CurrentUser.Reset(); }
  // Logs in a user with the given rights.
  void LoginAs(int rights) {
    p.db->ExecSQL("INSERT OR IGNORE INTO rmk_rights (id, name) VALUES (1, 'x')", true);
    QString id;
    p.db->ExecSQLFmt("INSERT INTO users (name, password, rights, rmk_rights) VALUES (\"u\", \"p\", %d, 1)",
                     {rights}, true, &id);
    LoadCurrentUser(id);
  }
  bool Shown(TMainForm& f, const char* name) {
    auto* w = f.findChild<QWidget*>(name);
    EXPECT_TRUE(w) << name;
    return w && !w->isHidden();
  }
  TTestProgram p;
};

TEST_F(MainFormTest, FrameHasItsPagesAndShowsTheOrganisation) {
  TMainForm f;
  ASSERT_EQ(f.Notebook->count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.Notebook->widget(i)->objectName(), TMainForm::PageNames()[i]);
  EXPECT_EQ(f.windowTitle(), "Зорный Zudidozav");
  f.FormShow();
  EXPECT_TRUE(MainFormReady);
  EXPECT_EQ(f.Notebook->currentIndex(), 0);
  EXPECT_EQ(f.lbOrg->text(), "ООО Ромашка ИНН 7701234567");
  EXPECT_EQ(CurrentOrgName, "ООО Ромашка");
  EXPECT_FALSE(TSettings::IsFirstLaunch());
  EXPECT_EQ(f.btnSettings->toolTip(), "Настройки программы");
}

TEST_F(MainFormTest, NothingIsHiddenWithoutUsers) {
  TMainForm f;
  f.FormShow();
  for (const char* name : {"btnMessages", "btnSettings", "btnRMK", "Panel2", "Panel21", "Panel23", "Panel24",
                           "Label_1c", "Panel47"})
    EXPECT_TRUE(Shown(f, name)) << name;
}

TEST_F(MainFormTest, RightsHidePagesAndButtons) {
  constexpr int kDoc = RightDoc, kImport = RightImport, kEgais = RightEgais;
  struct Case {
    int rights;
    QStringList hidden, shown;
  } cases[] = {
      {0,
       {"btnMessages", "btnSettings", "btnRMK", "Panel2", "Panel21", "Panel23", "Panel25", "Panel24", "Panel26",
        "Panel47", "Panel48"},
       {"Panel7", "Panel22", "btnHelp"}},
      {kDoc, {"Label_1c", "btn_1c_1", "btn_1c_2", "Panel47"}, {"Panel23", "Panel24", "Label_journal"}},
      {kDoc | kImport | kEgais, {"Panel2", "btnRMK"}, {"Label_1c", "Panel47", "Panel48"}},
      {RightAdmin, {}, {"btnMessages", "btnSettings", "btnRMK", "Panel2", "Label_1c", "Panel47"}},
  };
  for (const auto& c : cases) {
    p.db->ExecSQL("DELETE FROM users", true);
    LoginAs(c.rights);
    TMainForm f;
    f.FormShow();
    for (const QString& n : c.hidden) EXPECT_FALSE(Shown(f, n.toLatin1())) << c.rights << " " << n.toStdString();
    for (const QString& n : c.shown) EXPECT_TRUE(Shown(f, n.toLatin1())) << c.rights << " " << n.toStdString();
  }
}

TEST_F(MainFormTest, RefreshPageDrivesTheScannerAndReportWarnings) {
  TMainForm f;
  f.FormShow();
  f.RefreshPage("tpGoods");
  EXPECT_TRUE(f.ScannerEnabled());
  f.Notebook->setCurrentIndex(2);  // tpCheck
  f.RefreshPage("");
  EXPECT_FALSE(f.ScannerEnabled());
  f.RefreshPage("tpGoods");
  f.RefreshPage("nonexistent");
  EXPECT_FALSE(f.ScannerEnabled());

  f.RefreshPage("tpJournal");
  EXPECT_TRUE(Shown(f, "lbWarning1"));
  f.Page<TPageJournal>()->Made = true;
  f.RefreshPage("tpJournal");
  EXPECT_FALSE(Shown(f, "lbWarning1"));

  TListQuery& postav = p.db->ListQuery("sqPostav");
  postav.Close();
  f.SetPageIndex(3);
  EXPECT_TRUE(postav.Active());
  postav.Close();
  f.SetPageIndex(3);  // already current: no second refresh
  EXPECT_FALSE(postav.Active());
}

TEST_F(MainFormTest, MenuNavigatesAndHighlights) {
  TMainForm f;
  f.FormShow();
  f.MenuLabelClick(f.findChild<QLabel*>("Label_postav"));
  EXPECT_EQ(f.CurrentPageName(), "tpPostav");
  auto color = [&](const char* label) {
    return f.findChild<QLabel*>(label)->parentWidget()->palette().color(QPalette::Window);
  };
  EXPECT_EQ(color("Label_postav"), QColor(255, 255, 255));
  f.MenuLabelClick(f.findChild<QToolButton*>("btn_doc_sales_1"));
  EXPECT_EQ(f.CurrentPageName(), "tpDocs");
  EXPECT_EQ(f.Page<TPageDocs>()->DocKind, 2);
  EXPECT_EQ(color("Label_doc_sales"), QColor(255, 255, 255));
  EXPECT_EQ(color("Label_postav"), QColor(255, 238, 185));
  f.MenuLabelClick(f.findChild<QLabel*>("Label_doc_zakup"));
  EXPECT_EQ(f.Page<TPageDocs>()->DocKind, 1);
  EXPECT_EQ(color("Label_doc_zakup"), QColor(255, 255, 255));
  f.MenuLabelClick(f.findChild<QLabel*>("Label_check"));  // a window, no page change
  EXPECT_EQ(f.CurrentPageName(), "tpDocs");
  f.MenuLabelClick(f.findChild<QToolButton*>("btn_egais1"));
  EXPECT_EQ(f.CurrentPageName(), "tpEgais");
  f.MenuLabelClick(f.findChild<QLabel*>("Label_1c"));
  EXPECT_EQ(f.CurrentPageName(), "tp1C");
}

TEST_F(MainFormTest, UnsavedDetailsAreAskedAboutWhenLeavingPageZero) {
  TMainForm f;
  f.FormShow();
  f.Page<TPageRekvizity>()->RekvChanged = true;
  p.ui.answers = {2};
  f.MenuLabelClick(f.findChild<QLabel*>("Label_goods"));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Изменены реквизиты организации. Записать?"});
  EXPECT_EQ(f.CurrentPageName(), "tpGoods");
  EXPECT_TRUE(f.RekvChanged());
}

TEST_F(MainFormTest, GroupsCollapseAndExpandInBothColumns) {
  TMainForm f;
  f.FormShow();
  f.btnExpandMenu1Click(f.findChild<QToolButton*>("btnExpandMenu2"));
  EXPECT_FALSE(Shown(f, "Panel75"));
  EXPECT_FALSE(Shown(f, "btn_decl_1"));
  EXPECT_EQ(f.findChild<QWidget*>("Panel21")->height(), 25);
  EXPECT_EQ(f.findChild<QWidget*>("Panel2")->maximumHeight(), 25);
  f.btnExpandMenu1Click(f.findChild<QLabel*>("st_ExpandMenu2"));
  EXPECT_TRUE(Shown(f, "Panel75"));
  EXPECT_EQ(f.findChild<QWidget*>("Panel21")->maximumHeight(), 72);

  f.btnMenuCloseClick();
  EXPECT_FALSE(Shown(f, "TextPanel"));
  EXPECT_TRUE(Shown(f, "IconPanel"));
  f.btnMenuOpenClick();
  EXPECT_TRUE(Shown(f, "TextPanel"));
  EXPECT_FALSE(Shown(f, "IconPanel"));
}

TEST_F(MainFormTest, StoredShortMenuStartsWithTheIconColumn) {
  TSettings::SetValue("MainForm", "", "MENU", "SHORT");
  TMainForm f;
  f.FormShow();
  EXPECT_TRUE(Shown(f, "IconPanel"));
  EXPECT_FALSE(Shown(f, "TextPanel"));
}

TEST_F(MainFormTest, ClosingAsks) {
  TMainForm f;
  p.ui.answers = {2, 1};
  EXPECT_FALSE(f.FormCloseQuery());
  EXPECT_TRUE(f.FormCloseQuery());
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Завершить работу программы?", "Завершить работу программы?"}));
}

TEST_F(MainFormTest, ScansReachTheGoodsPageOnlyWhileItIsShown) {
  TMainForm f;
  f.FormShow();
  f.SetPageIndex(6);
  EXPECT_TRUE(f.ScannerEnabled());
  f.SetPageIndex(10);  // tp1C has a before-show handler of its own
  EXPECT_FALSE(f.ScannerEnabled());
  f.SetPageIndex(6);
  f.SetPageIndex(11);
  EXPECT_FALSE(f.ScannerEnabled());
}

TEST_F(MainFormTest, HintPagesOfTheDeclarationsAndGoodsPages) {
  TMainForm f;
  f.FormShow();
  Hints().ShownHints.clear();
  // The hint window is modal: close it as soon as it is up.
  auto closeHint = [] { QTimer::singleShot(0, [] { FormHint()->reject(); }); };
  closeHint();
  f.MenuLabelClick(f.findChild<QLabel*>("Label_decl"));
  EXPECT_EQ(f.CurrentPageName(), "tpDecls");
  EXPECT_EQ(Hints().ShownHints, QList<int>{4});
  closeHint();
  f.MenuLabelClick(f.findChild<QLabel*>("Label_goods"));
  EXPECT_EQ(Hints().ShownHints, (QList<int>{4, 19}));
}

// The list pages open their list once and return to the remembered row; the
// goods list returns to it on every refresh. Buttons follow whether the list
// has rows.
TEST_F(MainFormTest, ListPagesOpenTheirListsAndReturnToTheRememberedRow) {
  struct Case {
    const char* page;
    const char* table;
    QString& (*locate)(TMainForm&);
    const char* button;
    bool locateEveryTime;
  } cases[] = {
      {"tpPostav", "postav", [](TMainForm& f) -> QString& { return f.Page<TPagePostav>()->LocateId; },
       "btnEditPostav", false},
      {"tpProizv", "proizv", [](TMainForm& f) -> QString& { return f.Page<TPageProizv>()->LocateId; },
       "btnEditProizv", false},
      {"tpGoods", "goods", [](TMainForm& f) -> QString& { return f.Page<TPageGoods>()->GoodsLocateId; },
       "btnEditGoods", true},
  };
  for (const auto& c : cases) {
    TMainForm f;
    f.FormShow();
    auto* button = new QPushButton(&f);
    button->setObjectName(c.button);
    auto& list = *p.db->FindListQuery(QString("sq") + QChar(c.table[0]).toUpper() + (c.table + 1));
    list.Close();
    f.RefreshPage(c.page);
    EXPECT_FALSE(button->isEnabled()) << c.page;
    for (const char* n : {"А", "Б", "В"})
      p.db->ExecSQLFmt(QString("INSERT INTO %s (name) VALUES (\"%s\")"),
                       {SqlArg::Trusted(c.table), QString::fromUtf8(n)}, true);
    const QString second = p.db->GetFirstValueFmt(QString("SELECT id FROM %s WHERE name=\"Б\""),
                                                  {SqlArg::Trusted(c.table)}, "");
    c.locate(f) = second;
    list.Close();
    f.RefreshPage(c.page);
    ASSERT_TRUE(list.Active()) << c.page;
    EXPECT_TRUE(button->isEnabled()) << c.page;
    EXPECT_EQ(list.FieldByName("name").AsString(), "Б") << c.page;
    list.First();
    f.RefreshPage(c.page);
    EXPECT_EQ(list.FieldByName("name").AsString(), c.locateEveryTime ? "Б" : "А") << c.page;
    // A remembered row that is gone leaves the cursor on the first row.
    c.locate(f) = "999999";
    list.Close();
    f.RefreshPage(c.page);
    EXPECT_EQ(list.RecNo(), 0) << c.page;
  }
}

TEST_F(MainFormTest, OrganisationPageButtonsFollowTheListsAndTheRight) {
  const QString org = p.db->GetFirstValue("SELECT id FROM org", "");
  struct Case {
    int rights;  // -1: nobody logged in
    bool podr;
    bool add, editPodr, editLic;
  } cases[] = {
      {-1, false, true, false, false},
      {-1, true, true, true, false},
      {RightOrg, true, true, true, false},
      {RightDoc, true, false, false, false},
  };
  for (const auto& c : cases) {
    p.db->ExecSQL("DELETE FROM podr", true);
    p.db->ExecSQL("DELETE FROM users", true);
    LoadCurrentUser(QString());
    if (c.rights >= 0) LoginAs(c.rights);
    if (c.podr) p.db->ExecSQLFmt("INSERT INTO podr (org, name) VALUES (%s, \"Склад\")", {org}, true);
    TMainForm f;
    QMap<QString, QPushButton*> b;
    for (const char* n : {"btnAddPodr", "btnEditPodr", "btnMovePodr", "btnAddLic", "btnEditLic"}) {
      b[n] = new QPushButton(f.Notebook->widget(0));
      b[n]->setObjectName(n);
    }
    p.db->ListQuery("sqPodr").Close();
    p.db->ListQuery("sqLic").Close();
    f.FormShow();
    EXPECT_EQ(b["btnAddPodr"]->isEnabled(), c.add) << c.rights;
    EXPECT_EQ(b["btnAddLic"]->isEnabled(), c.add) << c.rights;
    EXPECT_EQ(b["btnEditPodr"]->isEnabled(), c.editPodr) << c.rights;
    EXPECT_EQ(b["btnMovePodr"]->isEnabled(), c.editPodr) << c.rights;
    EXPECT_EQ(b["btnEditLic"]->isEnabled(), c.editLic) << c.rights;
  }
}

}  // namespace
