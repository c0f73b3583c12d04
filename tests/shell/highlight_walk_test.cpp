// Every list, grid and tree of every window acts on the row it shows
// highlighted: a walk over the main window's pages and tabs and the windows
// their buttons open, trying in every view the ways a user takes the
// highlight away.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <iostream>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "egais/hall/forms/acs_egais.h"
#include "egais/hall/forms/awr_egais.h"
#include "egais/hall/forms/peresort_egais.h"
#include "egais/hall/forms/tts_egais.h"
#include "egais/page/forms/main_egais.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/page_goods.h"
#include "refbooks/goods_groups.h"
#include "services/hint.h"
#include "services/users.h"
#include "shell/forms/main.h"
#include "support/fake_utm.h"
#include "support/item_views.h"
#include "support/test_env.h"
#include "utm/utm_int.h"

namespace {

// Buttons that leave the program's own windows: the browser, the printer,
// files opened in other programs, the end of the run.
bool LeavesTheProgram(const QAbstractButton* b) {
  const QString name = b->objectName() + QLatin1Char(' ') + b->text();
  for (const char* word : {"Help", "help", "Site", "site", "Print", "print", "Печат", "Выход", "Справка", "Excel",
                           "Export", "Экспорт", "Выгруз"})
    if (name.contains(QString::fromUtf8(word))) return true;
  return false;
}

class HighlightWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
    for (int id = 0; id < HintPageCount; ++id) Hints().ShownHints << id;
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))",
                     {"ООО Ромашка", "7701234567"}, true);
    // Rows for the lists to show.
    p.db->ExecSQL("INSERT INTO goods_group (name) VALUES ('Вино'), ('Пиво'), ('Пустая группа')", true);
    p.db->ExecSQL("INSERT INTO goods (name, price, barcode, parent) VALUES ('Кагор', '350', '4600000000017', 1), "
                  "('Жигулёвское', '90', '4600000000024', 2), ('Сок', '60', '4600000000031', NULL)",
                  true);
    p.db->ExecSQL("INSERT INTO postav (name, inn) VALUES ('Поставщик', '7700000001'), ('Другой', '7700000003')", true);
    p.db->ExecSQL("INSERT INTO proizv (name, inn) VALUES ('Производитель', '7700000002'), ('Иной', '7700000004')",
                  true);
    for (int i = 0; i < 4; ++i) fake.AddOutDocument("WayBill_v4", "<WayBill/>");
    // Boxes are closed, value requests cancelled: nothing is changed.
    p.ui.defaultAnswer = 0;
  }
  void TearDown() override {
    DialogExec = [](QDialog& dialog) { return dialog.exec(); };
    CurrentUser.Reset();
  }

  TTestProgram p;
  TFakeUtm fake;
};

TEST_F(HighlightWalk, EveryViewOfEveryWindowKeepsTheCurrentRowHighlighted) {
  TMainForm main;
  main.UTM->SetHostPort(fake.Host(), QString::number(fake.Port()));
  main.resize(1280, 720);
  main.show();
  main.FormShow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  QStringList breaches, checked, windows;
  // Every page and tab of a window shown in turn, its views walked.
  std::function<void(QWidget*, const QString&)> walk = [&](QWidget* window, const QString& where) {
    breaches << WalkItemViews(window, where, &checked);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
      if (!tabs->isVisible()) continue;
      const int was = tabs->currentIndex();
      for (int t = 0; t < tabs->count(); ++t) {
        if (!tabs->isTabEnabled(t) || !tabs->isTabVisible(t)) continue;
        tabs->setCurrentIndex(t);
        QApplication::processEvents();
        breaches << WalkItemViews(window, where + QStringLiteral(" / ") + tabs->tabText(t), &checked);
      }
      tabs->setCurrentIndex(was);
    }
  };
  // A modal window opened from a page is walked while it is up, then closed.
  DialogExec = [&](QDialog& dialog) {
    const QString name = dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className())
                                                        : dialog.objectName();
    windows << name;
    dialog.show();
    QApplication::processEvents();
    walk(&dialog, name);
    dialog.hide();
    return int(QDialog::Rejected);
  };
  // What opens outside ExecDialog (a file dialog, a button's menu) is closed.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
  });
  closer.start(100);

  const int pages = main.Notebook->count();
  for (int i = 0; i < pages; ++i) {
    main.SetPageIndex(i);
    QApplication::processEvents();
    const QString page = main.CurrentPageName();
    QWidget* pageWidget = main.Notebook->widget(i);
    walk(&main, page);
    // The windows its buttons open.
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton* b : pageWidget->findChildren<QAbstractButton*>()) buttons << b;
    for (const QPointer<QAbstractButton>& b : buttons) {
      if (!b) continue;
      if (main.Notebook->currentIndex() != i) main.SetPageIndex(i);
      QApplication::processEvents();
      if (!b->isVisible() || !b->isEnabled() || LeavesTheProgram(b)) continue;
      if (auto* tool = qobject_cast<QToolButton*>(b.data()); tool && tool->menu()) continue;
      const QWidgetList before = QApplication::topLevelWidgets();
      b->click();
      QApplication::processEvents();
      // A window shown beside the main one is walked and closed.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (before.contains(w) || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        windows << name;
        walk(w, name);
        w->close();
      }
    }
  }
  closer.stop();

  EXPECT_TRUE(breaches.isEmpty()) << breaches.join('\n').toStdString();
  // The walk reached the lists the faults were seen on.
  for (const char* view : {"UTMGrid", "tvGoodsGroups"})
    EXPECT_TRUE(checked.filter(QString::fromLatin1(view)).size() > 0) << view << "\n"
                                                                      << checked.join('\n').toStdString();
  EXPECT_GT(windows.size(), 10) << windows.join('\n').toStdString();
  std::cout << "windows: " << windows.size() << ", views tried: " << checked.size() << "\n";
}

// The transport module's documents: the buttons of the "УТМ" tab act on the
// document shown highlighted, and on none when none is.
TEST_F(HighlightWalk, TheUtmTabDeletesAndOpensTheHighlightedDocument) {
  TMainForm main;
  main.UTM->SetHostPort(fake.Host(), QString::number(fake.Port()));
  main.resize(1280, 720);
  main.show();
  auto* page = main.Page<TPageEgais>();
  main.SetPageIndex(TMainForm::PageNames().indexOf(page->objectName()));
  page->PageControlEgais->setCurrentWidget(page->TabUTM);
  QApplication::processEvents();
  QTableWidget* grid = page->UTMGrid;
  ASSERT_EQ(grid->rowCount(), 4);
  auto urlOf = [&](int row) { return QUrl(grid->item(row, 1)->text()).path(); };
  auto deletes = [&] {
    QStringList paths;
    for (const TFakeUtmRequest& r : fake.Requests())
      if (r.Method == "DELETE") paths << r.Path;
    return paths;
  };
  QStringList opened;
  DialogExec = [&](QDialog& dialog) {
    opened << dialog.windowTitle();
    return int(QDialog::Rejected);
  };

  // A click under the rows: the 4th stays highlighted and is the one deleted.
  ClickRow(grid, 3);
  ASSERT_TRUE(ClickUnderRows(grid));
  EXPECT_EQ(HighlightedRow(grid), 3);
  const QString fourth = urlOf(3);
  fake.ClearRequests();
  p.ui.Clear();
  p.ui.answers = {1};
  page->btnDeleteUTMClick();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить документ из УТМ?"});
  EXPECT_EQ(deletes(), QStringList{fourth});
  ASSERT_EQ(grid->rowCount(), 3);

  // Ctrl+click on the highlighted row: it stays highlighted and opens.
  ClickRow(grid, 1);
  ClickRow(grid, 1, true);
  EXPECT_TRUE(HighlightBreach(grid).isEmpty()) << HighlightBreach(grid).toStdString();
  EXPECT_EQ(HighlightedRow(grid), 1);
  fake.ClearRequests();
  page->btnOpenUTMClick();
  ASSERT_FALSE(fake.Requests().isEmpty());
  EXPECT_EQ(fake.Requests().last().Path, urlOf(1));

  // Nothing highlighted: neither button does anything.
  grid->selectionModel()->clear();
  QApplication::processEvents();
  ASSERT_EQ(HighlightedRow(grid), -1);
  fake.ClearRequests();
  p.ui.Clear();
  p.ui.answers = {1};
  page->btnDeleteUTMClick();
  page->btnOpenUTMClick();
  EXPECT_TRUE(p.ui.Texts().isEmpty()) << p.ui.Texts().join('|').toStdString();
  EXPECT_TRUE(fake.Requests().isEmpty());
  EXPECT_EQ(grid->rowCount(), 3);
}

// The goods-group trees of the goods page and of the goods chooser: the
// group buttons act on the group shown highlighted, and on none when none is.
TEST_F(HighlightWalk, TheGoodsGroupButtonsActOnTheHighlightedGroup) {
  TMainForm main;
  main.resize(1280, 720);
  main.show();
  auto* goodsPage = main.Page<TPageGoods>();
  TFormGoodsChoice chooser;
  const struct {
    const char* where;
    std::function<QTreeWidget*()> open;
    std::function<void()> edit, remove;
  } trees[] = {
      {"goods page",
       [&] {
         main.SetPageIndex(TMainForm::PageNames().indexOf(goodsPage->objectName()));
         QApplication::processEvents();
         return goodsPage->tvGoodsGroups;
       },
       [&] { goodsPage->btnEditGoodsGroupClick(); }, [&] { goodsPage->btnDeleteGoodsGroupClick(); }},
      {"goods chooser",
       [&] {
         chooser.resize(900, 600);
         chooser.show();
         QApplication::processEvents();
         return chooser.tvGoodsGroups;
       },
       [&] { chooser.btnEditGoodsGroupClick(); }, [&] { chooser.btnDeleteGoodsGroupClick(); }},
  };
  QString edited;
  DialogExec = [&](QDialog& dialog) {
    if (auto* editor = dynamic_cast<TFormGoodsGroupEdit*>(&dialog)) edited = editor->GroupId;
    return int(QDialog::Rejected);
  };
  for (const auto& t : trees) {
    p.db->ExecSQL("INSERT OR IGNORE INTO goods_group (id, name) VALUES (3, 'Пустая группа')", true);
    TouchGoodsGroups();
    QTreeWidget* tree = t.open();
    tree->expandAll();
    auto click = [&](const QString& id, bool ctrl) {
      QTreeWidgetItem* node = FindGroupNode(tree, id);
      ASSERT_TRUE(node) << t.where << " " << id.toStdString();
      tree->scrollToItem(node);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::KeyboardModifiers(),
                        tree->visualItemRect(node).center());
      QApplication::processEvents();
    };
    // A click under the groups leaves "Пустая группа" highlighted; it is the one deleted.
    click("3", false);
    ASSERT_TRUE(ClickUnderRows(tree)) << t.where;
    EXPECT_EQ(GroupNodeId(HighlightedItem(tree)), "3") << t.where;
    p.ui.Clear();
    p.ui.answers = {1};
    t.remove();
    EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить группу?"}) << t.where;
    EXPECT_EQ(Rows("SELECT count(*) FROM goods_group WHERE id=3"), QStringList{"0"}) << t.where;

    // Ctrl+click on "Вино": it stays highlighted and is the one opened.
    click("1", false);
    click("1", true);
    EXPECT_EQ(GroupNodeId(HighlightedItem(tree)), "1") << t.where;
    edited.clear();
    t.edit();
    EXPECT_EQ(edited, "1") << t.where;

    // No group highlighted: "Не выбрана группа!" and nothing changes.
    tree->setCurrentItem(nullptr);
    QApplication::processEvents();
    ASSERT_EQ(HighlightedItem(tree), nullptr) << t.where;
    p.ui.Clear();
    p.ui.answers = {1, 1};
    edited = "none";
    t.edit();
    t.remove();
    EXPECT_EQ(p.ui.Texts(), (QStringList{"Не выбрана группа!", "Не выбрана группа!"})) << t.where;
    EXPECT_EQ(edited, "none") << t.where;
    EXPECT_EQ(Rows("SELECT count(*) FROM goods_group"), QStringList{"2"}) << t.where;
  }
}

// The lines grids of the trading-hall documents: "Удалить" removes the line
// shown highlighted, whatever took the highlight away; in the transfer form,
// where several lines may be chosen, one chosen line is the one removed.
TEST_F(HighlightWalk, TheTradeHallLinesGridsDeleteTheHighlightedLine) {
  TUTM utm;
  utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
  TFormPeresort_egais peresort;
  TFormACS_egais acs;
  TFormAWR_egais awr;
  TFormTTS_egais tts;
  peresort.Utm = acs.Utm = awr.Utm = tts.Utm = &utm;
  auto lines = [](int cells) {
    TAcsRows rows;
    for (const char* name : {"А", "Б", "В", "Г"}) {
      QStringList row(cells);
      row[0] = QString::number(rows.size() + 1);
      row[1] = QString::fromUtf8(name);
      rows << row;
    }
    return rows;
  };
  const struct {
    const char* form;
    TTradeHallForm* window;
    std::function<void()> fill, remove;
  } forms[] = {
      {"re-grading", &peresort, [&] { peresort.SetRows(lines(6)); }, [&] { peresort.btnDeleteClick(); }},
      {"charge-on", &acs, [&] { acs.SetRows(lines(7)); }, [&] { acs.btnDeleteClick(); }},
      {"write-off", &awr, [&] { awr.SetRows(lines(9)); }, [&] { awr.btnDeleteClick(); }},
      {"transfer", &tts, [&] { tts.SetRows(lines(7)); }, [&] { tts.btnDeleteClick(); }},
  };
  for (const auto& f : forms) {
    f.window->resize(1000, 700);
    f.window->show();
    QApplication::processEvents();
    auto* grid = f.window->findChild<QTableWidget*>("grid");
    ASSERT_TRUE(grid) << f.form;
    auto names = [&] {
      QStringList out;
      for (int r = 0; r < grid->rowCount(); ++r) out << grid->item(r, 1)->text();
      return out;
    };
    // Line 3, then a click under the lines: line 3 stays highlighted and goes.
    f.fill();
    ClickRow(grid, 2);
    ASSERT_TRUE(ClickUnderRows(grid)) << f.form;
    EXPECT_EQ(HighlightedRow(grid), 2) << f.form;
    p.ui.Clear();
    p.ui.answers = {1};
    f.remove();
    EXPECT_EQ(names(), (QStringList{"А", "Б", "Г"})) << f.form;

    // Lines 1 and 4 clicked with Ctrl, then Ctrl+click takes 4 off: the
    // line removed is the one highlighted.
    f.fill();
    ClickRow(grid, 0);
    ClickRow(grid, 3, true);
    ClickRow(grid, 3, true);
    EXPECT_TRUE(HighlightBreach(grid).isEmpty()) << f.form << ": " << HighlightBreach(grid).toStdString();
    const int highlighted = HighlightedRow(grid);
    ASSERT_GE(highlighted, 0) << f.form;
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1) << f.form;
    const QString gone = grid->item(highlighted, 1)->text();
    p.ui.Clear();
    p.ui.answers = {1};
    f.remove();
    EXPECT_EQ(p.ui.Texts().size(), 1) << f.form;
    EXPECT_FALSE(names().contains(gone)) << f.form;
    EXPECT_EQ(names().size(), 3) << f.form;

    // No line highlighted: nothing is asked, nothing removed.
    grid->selectionModel()->clear();
    QApplication::processEvents();
    p.ui.Clear();
    p.ui.answers = {1};
    f.remove();
    EXPECT_TRUE(p.ui.Texts().isEmpty()) << f.form << ": " << p.ui.Texts().join('|').toStdString();
    EXPECT_EQ(names().size(), 3) << f.form;
    p.ui.answers = {0, 0, 0};
    f.window->hide();
  }
}

}  // namespace
