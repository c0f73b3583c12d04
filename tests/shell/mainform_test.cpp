// The accounting main window's frame: pages, menu, rights, refresh.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "core/datamodule_queries.h"
#include "services/forms/hint.h"
#include "decl/forms/main_decl.h"
#include "decl/forms/print_decl.h"
#include "refbooks/forms/page_docs.h"
#include "refbooks/forms/page_goods.h"
#include "refbooks/forms/page_reflist.h"
#include "refbooks/forms/page_rekvizity.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/lists.h"
#include "reports/forms/main_reports.h"
#include "services/program_run.h"
#include "shell/forms/main.h"
#include "services/hint.h"
#include "services/users.h"
#include "support/test_env.h"
#include "utm/utm_int.h"

namespace {

// Drives the main window against a database prepared for each test and checks what the user would
// see: current page, hidden widgets, list order, questions asked. SetUp stores one organisation
// and marks the modal hints and the first launch as done, so showing the form does not block on a
// window. A test then changes settings, rights or rows, builds a TMainForm, usually calls
// FormShow, and acts through the same handlers the menu uses. CurrentUser, MainFormReady, the
// hints and the dialog hooks are global, so they are reset between tests or put back by the test
// that sets them.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
    // FormShow raises this global flag at its end. It is lowered here so that a test that finds it
    // set knows its own form did it.
    MainFormReady = false;
    // The hint pages are modal; mark them as seen so that pages do not stop.
    Hints().ShownHints = {4, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    // Without an organisation row the first showing would offer the new-organisation dialog. The
    // name and INN given here are also the ones the header label is compared with.
    p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))",
                     {"ООО Ромашка", "7701234567"}, true);
    // A read vendor message: the messages button shows wherever rights allow.
    p.db->ExecSQL("INSERT INTO messages (id, org, read, theme) SELECT 1, id, 1, 'x' FROM org", true);
  }
  void TearDown() override { CurrentUser.Reset(); }
  // Logs in a user with the given rights.
  void LoginAs(int rights) {
    // The user row below refers to rights set 1. OR IGNORE lets a test call LoginAs several times
    // on the same database.
    p.db->ExecSQL("INSERT OR IGNORE INTO rmk_rights (id, name) VALUES (1, 'x')", true);
    QString id;
    // The id of the new row comes back through the last argument, and the user is loaded by it.
    p.db->ExecSQLFmt("INSERT INTO users (name, password, rights, rmk_rights) VALUES (\"u\", \"p\", %d, 1)",
                     {rights}, true, &id);
    LoadCurrentUser(id);
  }
  bool Shown(TMainForm& f, const char* name) {
    auto* w = f.findChild<QWidget*>(name);
    EXPECT_TRUE(w) << name;
    // isHidden reads the widget's own flag, while isVisible would be false for everything as long
    // as the window itself is not on screen. A child of a hidden panel therefore still counts as
    // shown. A missing widget fails the test through EXPECT_TRUE even where the caller expects
    // false.
    return w && !w->isHidden();
  }
  // As a fixture member it is built before SetUp and outlives the form, which each test creates as
  // a local and which works on this database.
  TTestProgram p;
};

TEST_F(MainFormTest, FrameHasItsPagesAndShowsTheOrganisation) {
  TMainForm f;
  // Stops the test on a wrong count, because the loop below dereferences widget(i) for all twelve
  // indexes.
  ASSERT_EQ(f.Notebook->count(), 12);
  // Ties page positions to page names. Other tests pass bare indexes to SetPageIndex, so
  // reordering the pages breaks them too.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.Notebook->widget(i)->objectName(), TMainForm::PageNames()[i]);
  EXPECT_EQ(f.windowTitle(), "Зорный Zudidozav");
  f.FormShow();
  EXPECT_TRUE(MainFormReady);
  EXPECT_EQ(f.Notebook->currentIndex(), 0);
  EXPECT_EQ(f.lbOrg->text(), "ООО Ромашка ИНН 7701234567");
  EXPECT_EQ(CurrentOrgName, "ООО Ромашка");
  EXPECT_FALSE(TProgramRun::IsFirstLaunch());
  EXPECT_EQ(f.btnSettings->toolTip(), "Настройки программы");
}

// Nobody logged in means no restrictions. This differs from a logged-in user with rights 0, for
// whom most of these widgets are hidden.
TEST_F(MainFormTest, NothingIsHiddenWithoutUsers) {
  TMainForm f;
  f.FormShow();
  for (const char* name : {"btnMessages", "btnSettings", "btnRMK", "Panel2", "Panel21", "Panel23", "Panel24",
                           "Label_1c", "Panel47"})
    EXPECT_TRUE(Shown(f, name)) << name;
}

TEST_F(MainFormTest, MessagesButtonFollowsTheVendorMessages) {
  TMainForm f;
  f.FormShow();
  EXPECT_TRUE(Shown(f, "btnMessages"));
  p.db->ExecSQL("DELETE FROM messages", true);
  // The rows were deleted directly in the database, so the current organisation is selected again
  // to make the form decide anew about the button.
  f.SelectOrg(f.Org.ID);
  EXPECT_FALSE(Shown(f, "btnMessages"));
}

// The exchange with the transport module shows its line in the status bar
// while it runs, and the bar goes at its end.
TEST_F(MainFormTest, ExchangeProgressShowsInTheStatusBar) {
  TMainForm f;
  // A real show() is needed here: isVisible on the status bar is true only when the window around
  // it is visible as well.
  f.show();
  ASSERT_TRUE(f.UTM->OnProgress);
  f.UTM->OnProgress("Загрузка из УТМ: WayBill_v4, документ 1 из 3");
  EXPECT_TRUE(f.statusBar()->isVisible());
  EXPECT_EQ(f.statusBar()->currentMessage(), "Загрузка из УТМ: WayBill_v4, документ 1 из 3");
  // A null text marks the end of the exchange and takes the bar away.
  f.UTM->OnProgress(QString());
  EXPECT_FALSE(f.statusBar()->isVisible());
}

TEST_F(MainFormTest, RightsHidePagesAndButtons) {
  constexpr int kDoc = RightDoc, kImport = RightImport, kEgais = RightEgais;
  // One row per user: the rights mask, the widgets that must be hidden and those that must stay.
  // For example, the document right alone hides Label_1c and Panel47; with import and EGAIS added
  // both appear, while Panel2 and btnRMK stay hidden. The administrator loses nothing from the
  // list.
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
    // The previous pass left its user in the table, so it is removed before LoginAs inserts the
    // next one. Login comes before the form is built, so the rights already hold at its first
    // showing.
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
  // The page is switched on the notebook itself, past SetPageIndex, so the scanner is still on
  // from the goods page. Refreshing with an empty name has to turn it off.
  f.Notebook->setCurrentIndex(2);  // tpCheck
  f.RefreshPage("");
  EXPECT_FALSE(f.ScannerEnabled());
  f.RefreshPage("tpGoods");
  // An unknown page name must not leave the scanner as it was: it is on before this call and off
  // after it.
  f.RefreshPage("nonexistent");
  EXPECT_FALSE(f.ScannerEnabled());

  f.RefreshPage("tpJournal");
  EXPECT_TRUE(Shown(f, "lbWarning1"));
  // The warning is worked out on refresh from the page's Made flag, so the page is refreshed again
  // after the flag changes.
  f.Page<TPageJournal>()->Made = true;
  f.RefreshPage("tpJournal");
  EXPECT_FALSE(Shown(f, "lbWarning1"));

  TListQuery& postav = p.db->ListQuery("sqPostav");
  // The closed supplier query serves as a probe: if page 3 is refreshed, the query is open
  // afterwards.
  postav.Close();
  f.SetPageIndex(3);
  EXPECT_TRUE(postav.Active());
  postav.Close();
  f.SetPageIndex(3);  // already current: no second refresh
  EXPECT_FALSE(postav.Active());
}

TEST_F(MainFormTest, MenuNavigatesAndHighlights) {
  TSettings::SetBool(kSettingNoUtm, true);  // the EGAIS page asks no transport module here
  TMainForm f;
  f.FormShow();
  f.MenuLabelClick(f.findChild<QLabel*>("Label_postav"));
  EXPECT_EQ(f.CurrentPageName(), "tpPostav");
  // The highlight is the background of the panel around the label, not of the label. White marks
  // the current item and (255, 238, 185) the others.
  auto color = [&](const char* label) {
    return f.findChild<QLabel*>(label)->parentWidget()->palette().color(QPalette::Window);
  };
  EXPECT_EQ(color("Label_postav"), QColor(255, 255, 255));
  // A tool button and a text label can stand for the same menu item: the click on this button must
  // highlight Label_doc_sales.
  f.MenuLabelClick(f.findChild<QToolButton*>("btn_doc_sales_1"));
  EXPECT_EQ(f.CurrentPageName(), "tpDocs");
  EXPECT_EQ(f.Page<TPageDocs>()->DocKind, 2);
  EXPECT_EQ(color("Label_doc_sales"), QColor(255, 255, 255));
  EXPECT_EQ(color("Label_postav"), QColor(255, 238, 185));
  // Sales and purchases share the page tpDocs and differ by DocKind, 2 and 1. The page is already
  // current here, so the click must change the kind and the highlight without a page change.
  f.MenuLabelClick(f.findChild<QLabel*>("Label_doc_zakup"));
  EXPECT_EQ(f.Page<TPageDocs>()->DocKind, 1);
  EXPECT_EQ(color("Label_doc_zakup"), QColor(255, 255, 255));
  QString opened;
  // The hook takes the place of running the dialog modally: it notes the class name and answers
  // Rejected at once.
  DialogExec = [&](QDialog& d) {
    opened = QString::fromLatin1(d.metaObject()->className());
    return int(QDialog::Rejected);
  };
  f.MenuLabelClick(f.findChild<QLabel*>("Label_check"));  // a window, no page change
  // The hook is global and its lambda refers to the local variable opened, so it must not outlive
  // this test.
  DialogExec = nullptr;
  EXPECT_EQ(opened, "TFormCheckInfo");
  EXPECT_EQ(f.CurrentPageName(), "tpDocs");
  f.MenuLabelClick(f.findChild<QLabel*>("Label_decl"));  // "Работа с декларациями"
  EXPECT_EQ(f.CurrentPageName(), "tpDecls");
  f.MenuLabelClick(f.findChild<QToolButton*>("btn_egais1"));
  EXPECT_EQ(f.CurrentPageName(), "tpEgais");
  f.MenuLabelClick(f.findChild<QLabel*>("Label_1c"));
  EXPECT_EQ(f.CurrentPageName(), "tp1C");
}

TEST_F(MainFormTest, UnsavedDetailsAreAskedAboutWhenLeavingPageZero) {
  TMainForm f;
  f.FormShow();
  f.Page<TPageRekvizity>()->RekvChanged = true;
  // Answer 2 is No and 1 is Yes, as the closing test shows.
  p.ui.answers = {2};
  f.MenuLabelClick(f.findChild<QLabel*>("Label_goods"));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Изменены реквизиты организации. Записать?"});
  EXPECT_EQ(f.CurrentPageName(), "tpGoods");
  // Declining to save does not hold the user on the page, and the changes stay marked as unsaved.
  EXPECT_TRUE(f.RekvChanged());
}

TEST_F(MainFormTest, GroupsCollapseAndExpandInBothColumns) {
  TMainForm f;
  f.FormShow();
  // One handler serves the groups and tells them apart by the sender. btnExpandMenu2 and
  // st_ExpandMenu2 both belong to group 2, so a click on either toggles the same group.
  f.btnExpandMenu1Click(f.findChild<QToolButton*>("btnExpandMenu2"));
  EXPECT_FALSE(Shown(f, "Panel75"));
  EXPECT_FALSE(Shown(f, "btn_decl_1"));
  // A collapsed group is 25 pixels high, in Panel21 and Panel2 alike; expanding lets Panel21 grow
  // to 72 again.
  EXPECT_EQ(f.findChild<QWidget*>("Panel21")->height(), 25);
  EXPECT_EQ(f.findChild<QWidget*>("Panel2")->maximumHeight(), 25);
  f.btnExpandMenu1Click(f.findChild<QLabel*>("st_ExpandMenu2"));
  EXPECT_TRUE(Shown(f, "Panel75"));
  EXPECT_EQ(f.findChild<QWidget*>("Panel21")->maximumHeight(), 72);

  // The two menu columns exclude each other: closing the text column brings up the icons, and
  // opening it hides them.
  f.btnMenuCloseClick();
  EXPECT_FALSE(Shown(f, "TextPanel"));
  EXPECT_TRUE(Shown(f, "IconPanel"));
  f.btnMenuOpenClick();
  EXPECT_TRUE(Shown(f, "TextPanel"));
  EXPECT_FALSE(Shown(f, "IconPanel"));
}

TEST_F(MainFormTest, StoredShortMenuStartsWithTheIconColumn) {
  // Stored before the form is built, so that the form finds it when it chooses its column.
  TSettings::SetValue("MainForm", "", "MENU", "SHORT");
  TMainForm f;
  f.FormShow();
  EXPECT_TRUE(Shown(f, "IconPanel"));
  EXPECT_FALSE(Shown(f, "TextPanel"));
}

TEST_F(MainFormTest, ClosingAsks) {
  TMainForm f;
  // Answers are used up in order: the first question gets No and refuses the close, the second
  // gets Yes and allows it.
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
  // Turns the scanner on again, so that the check after page 11 does not pass merely because page
  // 10 had switched it off.
  f.SetPageIndex(6);
  f.SetPageIndex(11);
  EXPECT_FALSE(f.ScannerEnabled());
}

TEST_F(MainFormTest, HintPagesOfTheDeclarationsAndGoodsPages) {
  TMainForm f;
  f.FormShow();
  // SetUp marked hints 4 and 19 as seen. Forgetting them makes the pages show them again.
  Hints().ShownHints.clear();
  // The hint window is modal: close it as soon as it is up.
  auto closeHint = [] { QTimer::singleShot(0, [] { FormHint()->reject(); }); };
  // Queued before the click, because the click does not return while the modal hint is up. The
  // timer fires inside the hint's own event loop. It fires once, so it is armed again for the
  // second page.
  closeHint();
  f.MenuLabelClick(f.findChild<QLabel*>("Label_decl"));
  EXPECT_EQ(f.CurrentPageName(), "tpDecls");
  // A hint counts as seen once it was shown, even though its window was rejected.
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
    // Returns a reference to the page's own remembered id, so the loop can set it without knowing
    // the page type. The lambdas capture nothing and so convert to a plain function pointer.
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
    // The page's refresh must find the button under this object name for the enabled state checked
    // below to change.
    button->setObjectName(c.button);
    // Builds the query name from the table name: for "postav" it joins "sq", the capital "P" and
    // "ostav" into "sqPostav".
    auto& list = *p.db->FindListQuery(QString("sq") + QChar(c.table[0]).toUpper() + (c.table + 1));
    list.Close();
    f.RefreshPage(c.page);
    EXPECT_FALSE(button->isEnabled()) << c.page;
    for (const char* n : {"А", "Б", "В"})
      p.db->ExecSQLFmt(QString("INSERT INTO %s (name) VALUES (\"%s\")"),
                       {SqlArg::Trusted(c.table), QString::fromUtf8(n)}, true);
    // The middle row of the three is remembered, so that neither a cursor left at the start nor
    // one left at the end passes by chance.
    const QString second = p.db->GetFirstValueFmt(QString("SELECT id FROM %s WHERE name=\"Б\""),
                                                  {SqlArg::Trusted(c.table)}, "");
    c.locate(f) = second;
    // The list is closed so that the refresh opens it again, reads the new rows and looks for the
    // remembered one.
    list.Close();
    f.RefreshPage(c.page);
    ASSERT_TRUE(list.Active()) << c.page;
    EXPECT_TRUE(button->isEnabled()) << c.page;
    EXPECT_EQ(list.FieldByName("name").AsString(), "Б") << c.page;
    list.First();
    f.RefreshPage(c.page);
    // The list stayed open and the cursor was moved to the first row. Suppliers and producers
    // leave it on "А"; goods goes back to "Б".
    EXPECT_EQ(list.FieldByName("name").AsString(), c.locateEveryTime ? "Б" : "А") << c.page;
    // A remembered row that is gone leaves the cursor on the first row.
    c.locate(f) = "999999";
    list.Close();
    f.RefreshPage(c.page);
    // RecNo counts from zero, so 0 is the first row.
    EXPECT_EQ(list.RecNo(), 0) << c.page;
  }
}

TEST_F(MainFormTest, OrganisationPageButtonsFollowTheListsAndTheRight) {
  const QString org = p.db->GetFirstValue("SELECT id FROM org", "");
  // Adding depends only on the right, editing also on there being rows. Licence editing is off in
  // every case because no licence is inserted. The last case has a subdivision but the wrong
  // right, so everything is off.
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
    // Deleting the row does not touch the user already loaded in the global CurrentUser. Loading a
    // null id leaves nobody logged in, which the cases with -1 need.
    LoadCurrentUser(QString());
    if (c.rights >= 0) LoginAs(c.rights);
    if (c.podr) p.db->ExecSQLFmt("INSERT INTO podr (org, name) VALUES (%s, \"Склад\")", {org}, true);
    TMainForm f;
    QMap<QString, QPushButton*> b;
    for (const char* n : {"btnAddPodr", "btnEditPodr", "btnMovePodr", "btnAddLic", "btnEditLic"}) {
      b[n] = new QPushButton(f.Notebook->widget(0));
      b[n]->setObjectName(n);
    }
    // Both lists are closed so that FormShow opens them on the rows of this case and not of the
    // previous one.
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

// Without an organisation the new-organisation dialog is offered with
// ExitOnCancel; when it gives none the program ends: nothing more of the
// first showing runs, and closing the window asks nothing and stores nothing.
TEST_F(MainFormTest, NoOrganisationAtTheFirstShowingEndsWithoutTheCloseQuestion) {
  // Messages refer to the organisation by id, so they go first.
  p.db->ExecSQL("DELETE FROM messages", true);
  p.db->ExecSQL("DELETE FROM org", true);
  for (const bool firstLaunch : {false, true}) {
    p.ui.Clear();
    MainFormReady = false;
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", firstLaunch ? "" : "0");
    bool offered = false;
    // Replaces running the dialog: notes whether it was opened with ExitOnCancel and gives no
    // organisation.
    TFormOrgCreate::Play = [&](TFormOrgCreate& d) {
      offered = d.ExitOnCancel;
      return int(QDialog::Rejected);
    };
    // The first-run window: "Занести данные вручную".
    QTimer starter;
    // The first-run window opens somewhere inside FormShow and blocks it, so a repeating timer
    // looks for it from within that window's event loop and presses its button. When the window
    // does not come, the ticks find nothing.
    starter.setInterval(10);
    QObject::connect(&starter, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "StartForm" && w->isVisible()) w->findChild<QPushButton*>("Button1")->click();
    });
    starter.start();
    TMainForm f;
    f.FormShow();
    starter.stop();
    // The hook refers to the loop's local variable offered, so it is removed before that goes out
    // of scope.
    TFormOrgCreate::Play = nullptr;
    EXPECT_TRUE(offered) << firstLaunch;
    EXPECT_FALSE(MainFormReady) << firstLaunch;
    // The mark still has the value given above: the showing ended before the first launch was
    // recorded as done.
    EXPECT_EQ(TProgramRun::IsFirstLaunch(), firstLaunch);
    QCloseEvent close;
    QApplication::sendEvent(&f, &close);
    // A new QCloseEvent starts out accepted, so this shows that the form did not refuse it. The
    // empty list of texts below shows that it did not ask either.
    EXPECT_TRUE(close.isAccepted()) << firstLaunch;
    EXPECT_TRUE(p.ui.Texts().isEmpty()) << p.ui.Texts().join('|').toStdString();
    EXPECT_TRUE(TSettings::GetValue(kSettingPostavOrder).isEmpty());
  }
}

// The orders of the suppliers, producers and goods lists: a stored text is
// taken only when it names the grid's fields, each with an optional ASC or
// DESC; anything else gives the default.
TEST_F(MainFormTest, ListOrdersAreTakenOnlyFromTheGridFields) {
  // An accepted text is also normalised: " NAME asc ,kpp" becomes "name ASC, kpp", with spaces
  // trimmed, the field in the grid's spelling and the direction in capitals. A repeated field is
  // allowed. "id" is refused although the table has that column, since the grid does not show it,
  // and "kpp" is refused for goods.
  struct Case {
    const char* list;
    // A pointer to the key, as sqGoods and sqGoods1 share one stored order.
    const TSettingKey* key;
    const char* stored;  // nullptr: none stored
    const char* order;
  } cases[] = {
      {"sqPostav", &kSettingPostavOrder, nullptr, "name, kpp"},
      {"sqPostav", &kSettingPostavOrder, "inn DESC, name", "inn DESC, name"},
      {"sqPostav", &kSettingPostavOrder, " NAME asc ,kpp", "name ASC, kpp"},
      {"sqProizv", &kSettingProizvOrder, nullptr, "name, kpp"},
      {"sqProizv", &kSettingProizvOrder, "kpp, kpp", "kpp, kpp"},
      {"sqProizv", &kSettingProizvOrder, "name; DROP TABLE proizv", "name, kpp"},
      {"sqProizv", &kSettingProizvOrder, "id", "name, kpp"},
      {"sqProizv", &kSettingProizvOrder, "(SELECT 1)", "name, kpp"},
      {"sqProizv", &kSettingProizvOrder, "name COLLATE NOCASE", "name, kpp"},
      {"sqProizv", &kSettingProizvOrder, "name,", "name, kpp"},
      {"sqProizv", &kSettingProizvOrder, "name DESC DESC", "name, kpp"},
      {"sqGoods", &kSettingGoodsOrder, nullptr, "name"},
      {"sqGoods", &kSettingGoodsOrder, "price desc", "price DESC"},
      {"sqGoods1", &kSettingGoodsOrder, "proizv_name, code", "proizv_name, code"},
      {"sqGoods", &kSettingGoodsOrder, "kpp", "name"},
      {"sqGoods1", &kSettingGoodsOrder, "name--", "name"},
  };
  for (const auto& c : cases) {
    // Removes the orders of all lists, so that a case with nothing stored does not meet the text
    // of the case before it.
    p.db->ExecSQL("DELETE FROM settings WHERE name='ORDER'", true);
    // Must come before the form is built, since ListOrder is compared right after construction.
    if (c.stored) TSettings::SetValue(*c.key, c.stored);
    TMainForm f;
    TListQuery& q = p.db->ListQuery(c.list);
    EXPECT_EQ(ListOrder(q), c.order) << c.list << " " << (c.stored ? c.stored : "-");
    q.Close();
    q.Open();  // the order is always one SQLite accepts
    // A text that is not an order never replaces the current one.
    EXPECT_FALSE(SetListOrder(q, "name) UNION SELECT * FROM users --"));
    EXPECT_EQ(ListOrder(q), c.order);
  }
}

TEST_F(MainFormTest, ListsOpenInTheirOrderAndTheOrderIsStoredAtClose) {
  // The INN order differs from both the insertion order and the name order, so a wrong sort shows.
  // Producers all get the same name, which leaves the KPP, "77" plus the INN, to decide.
  for (const auto& [inn, name] : {std::pair{"7702", "Б"}, {"7701", "В"}, {"7703", "А"}}) {
    p.db->ExecSQLFmt("INSERT INTO postav (inn, name) VALUES (\"%s\", \"%s\")", {inn, name}, true);
    p.db->ExecSQLFmt("INSERT INTO proizv (inn, kpp, name) VALUES (\"%s\", \"%s\", \"%s\")",
                     {inn, QString("77") + inn, "Один"}, true);
  }
  for (const auto& [name, price] : {std::pair{"А", 3}, {"Б", 1}, {"В", 2}})
    p.db->ExecSQLFmt("INSERT INTO goods (name, price) VALUES (\"%s\", %d)", {name, price}, true);
  TSettings::SetValue(kSettingPostavOrder, "inn DESC");
  TSettings::SetValue(kSettingGoodsOrder, "price");
  TMainForm f;
  // Reopens the list so that the current order and filter take effect, then reads one column from
  // first row to last.
  auto column = [&](const char* list, const char* field) {
    TListQuery& q = p.db->ListQuery(list);
    q.Close();
    q.Open();
    QStringList values;
    for (q.First(); !q.Eof(); q.Next()) values << q.FieldByName(field).AsString();
    return values;
  };
  // By INN descending the rows are 7703, 7702, 7701, which are named А, Б, В.
  EXPECT_EQ(column("sqPostav", "name"), (QStringList{"А", "Б", "В"}));
  EXPECT_EQ(column("sqProizv", "kpp"), (QStringList{"777701", "777702", "777703"}));  // name, then kpp
  // Prices 1, 2, 3 belong to Б, В, А. Both goods queries must follow the one stored order.
  EXPECT_EQ(column("sqGoods", "name"), (QStringList{"Б", "В", "А"}));
  EXPECT_EQ(column("sqGoods1", "name"), (QStringList{"Б", "В", "А"}));
  // The filtered variant keeps the order.
  TListQuery& goods = p.db->ListQuery("sqGoods");
  // The condition drops Б, whose price is 1, and leaves В with 2 and А with 3, still by price.
  Tdm::SetSqlVariantMacros(goods, "--filter--", {"filter"}, {TSqlText("goods.price > 1", {})});
  EXPECT_EQ(column("sqGoods", "name"), (QStringList{"В", "А"}));

  ASSERT_TRUE(SetListOrder(p.db->ListQuery("sqPostav"), "name DESC, kpp"));
  EXPECT_EQ(column("sqPostav", "name"), (QStringList{"В", "Б", "А"}));
  p.ui.answers = {1};  // "Завершить работу программы?" Да
  QCloseEvent close;
  QApplication::sendEvent(&f, &close);
  ASSERT_TRUE(close.isAccepted());
  // Closing stores the order in force, not the one read at the start: "inn DESC" has been
  // replaced. The producers' default is written out as well, though nothing was stored for it.
  EXPECT_EQ(TSettings::GetValue(kSettingPostavOrder), "name DESC, kpp");
  EXPECT_EQ(TSettings::GetValue(kSettingProizvOrder), "name, kpp");
  EXPECT_EQ(TSettings::GetValue(kSettingGoodsOrder), "price");
}

}  // namespace

namespace {

// Every print variant of a declaration, made on the declarations page as the
// main window builds it (its subdivision list comes to be after the page).
TEST_F(MainFormTest, DeclarationPrintMakesEveryVariant) {
  // Inserted before the form is built, so that the unit is there when the page fills its
  // subdivision list.
  p.db->ExecSQL("INSERT INTO podr (org, name, kpp) SELECT id, 'Филиал', '770002002' FROM org", true);
  p.db->ExecSQL("INSERT INTO decl (org, tip, period, korr, readonly) SELECT id, 11, 20241, 0, 0 FROM org", true);
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageDecls>();
  ASSERT_TRUE(page);
  // The index is looked up by name, so this test does not depend on the page's position.
  f.SetPageIndex(int(TMainForm::PageNames().indexOf("tpDecls")));
  page->findChild<QPushButton*>("btnPrintDecl")->click();
  ASSERT_FALSE(page->PanelPrint->isHidden());
  ASSERT_EQ(page->cbPodr->count(), 2);  // the organisation and its unit
  for (int variant = 0; variant < page->cbVariant->count(); ++variant) {
    page->cbVariant->setCurrentIndex(variant);
    page->findChild<QPushButton*>("btnMake")->click();
    // The position in the variant list is itself the layout number, so inserting or reordering
    // variants in the combo box must go together with the layouts.
    EXPECT_EQ(page->PrintDecl->Layout, variant);
  }
}

}  // namespace
