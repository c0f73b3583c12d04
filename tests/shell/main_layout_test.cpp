// The main window's stored layout and the report grids' headers.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "refbooks/forms/page_docs.h"
#include "reports/forms/main_reports.h"
#include "reports/forms/report_grid.h"
#include "shell/forms/main_layout.h"
#include "shell/forms/main.h"
#include "services/forms/grid_utils.h"
#include "services/hint.h"
#include "services/main_layout.h"
#include "support/test_env.h"

namespace {

// Each test gets a fresh fixture with two organisations in the database. The ID of the second one
// is kept, so that a test can select an organisation other than the first.
class MainLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))", {"ООО Ромашка", "7701234567"}, true);
    p.db->ExecSQLFmt("INSERT INTO org (name, inn, uuid) VALUES (\"%s\", \"%s\", randomblob(16))", {"ООО Лютик", "7707654321"}, true,
                     &secondOrg);
  }
  // Queues the "yes" before closing, because close() asks its question at once and needs the
  // answer to go through. The tests look for the stored layout only after this call.
  void Close(TMainForm& f) {
    p.ui.answers = {1};  // "Завершить работу программы?"
    EXPECT_TRUE(f.close());
  }
  QString Cell(TReportGrid* g, int row, int column) { return g->Text(row, column); }
  TTestProgram p;
  QString secondOrg;
};

TEST_F(MainLayoutTest, SurvivesARestart) {
  {
    // The inner block stands for the first run of the program. This window is closed and destroyed
    // before a second one is built on the same database, so whatever the second one shows must
    // have come from the settings.
    TMainForm f;
    f.SelectOrg(secondOrg);
    f.btnMenuCloseClick();
    auto* journal = f.Page<TPageJournal>();
    journal->DateEdit1->setDate(QDate(2024, 1, 1));
    journal->DateEdit2->setDate(QDate(2024, 3, 31));
    journal->rbJournalMode2->setChecked(true);
    journal->KGridJournal->setColumnWidth(3, 321);
    auto* vedomost = f.Page<TPageVedomost>();
    vedomost->DateEdit3->setDate(QDate(2023, 5, 1));
    vedomost->DateEdit4->setDate(QDate(2023, 5, 31));
    vedomost->cbShowVolume2->setChecked(true);
    vedomost->cbShowPrice2->setChecked(true);
    vedomost->KGridVedomost->setColumnWidth(18, 99);
    auto* sales = f.Page<TPageSales>();
    sales->DateEdit5->setDate(QDate(2022, 2, 1));
    sales->DateEdit6->setDate(QDate(2022, 2, 28));
    sales->cbShowVolume3->setChecked(true);
    sales->KGridSales->setColumnWidth(27, 140);
    Close(f);
  }
  // The settings hold text: dates as dd.mm.yyyy, the closed menu as SHORT, and the second journal
  // mode as "0", so the stored number is not the button's number.
  EXPECT_EQ(TSettings::GetValue("MainForm", "", "MENU", ""), "SHORT");
  EXPECT_EQ(TSettings::GetValue("MainForm", "", "ORG", ""), secondOrg);
  EXPECT_EQ(TSettings::GetValue("MainForm", "JOURNAL", "BD", ""), "01.01.2024");
  EXPECT_EQ(TSettings::GetValue("MainForm", "JOURNAL", "MODE", ""), "0");
  EXPECT_EQ(TSettings::GetValue("MainForm", "NEW_JOURNAL_GRID_COL_WIDTH", "3", ""), "321");
  EXPECT_FALSE(TSettings::GetValue("MainForm", "SIZE", "WIDTH", "").isEmpty());

  // The second run. Dates, switches and widths are checked before FormShow, so they have to be
  // restored while the window is being built.
  TMainForm f;
  auto* journal = f.Page<TPageJournal>();
  EXPECT_EQ(journal->DateEdit1->date(), QDate(2024, 1, 1));
  EXPECT_EQ(journal->DateEdit2->date(), QDate(2024, 3, 31));
  EXPECT_TRUE(journal->rbJournalMode2->isChecked());
  EXPECT_EQ(journal->KGridJournal->columnWidth(3), 321);
  // Column 0 was not resized in the first run and still has its designed width.
  EXPECT_EQ(journal->KGridJournal->columnWidth(0), 30);
  auto* vedomost = f.Page<TPageVedomost>();
  EXPECT_EQ(vedomost->DateEdit3->date(), QDate(2023, 5, 1));
  EXPECT_EQ(vedomost->DateEdit4->date(), QDate(2023, 5, 31));
  EXPECT_TRUE(vedomost->cbShowVolume2->isChecked());
  EXPECT_TRUE(vedomost->cbShowPrice2->isChecked());
  EXPECT_EQ(vedomost->KGridVedomost->columnWidth(18), 99);
  auto* sales = f.Page<TPageSales>();
  EXPECT_EQ(sales->DateEdit5->date(), QDate(2022, 2, 1));
  EXPECT_EQ(sales->DateEdit6->date(), QDate(2022, 2, 28));
  EXPECT_TRUE(sales->cbShowVolume3->isChecked());
  EXPECT_EQ(sales->KGridSales->columnWidth(27), 140);
  // The menu and the organisation come back at the first showing.
  f.FormShow();
  // The window was never shown, so isVisible() would be false for every child; isVisibleTo() asks
  // whether the panel would appear along with its window.
  EXPECT_FALSE(f.TextPanel->isVisibleTo(&f));
  EXPECT_EQ(f.Org.ID, secondOrg);
}

TEST_F(MainLayoutTest, DefaultsFollowTheJournalPeriod) {
  TMainForm f;
  const QDate today = NowLocal().date();
  const QDate first(today.year(), today.month(), 1);
  // One month on and one day back gives the last day whatever the month's length: 01.02.2024
  // becomes 01.03.2024 and then 29.02.2024. It also carries over the end of the year.
  const QDate last = first.addMonths(1).addDays(-1);
  // With nothing stored, all three report pages start on the first day of the current month.
  for (QDateEdit* d : {f.Page<TPageJournal>()->DateEdit1, f.Page<TPageVedomost>()->DateEdit3,
                       f.Page<TPageSales>()->DateEdit5})
    EXPECT_EQ(d->date(), first) << d->objectName().toStdString();
  for (QDateEdit* d : {f.Page<TPageJournal>()->DateEdit2, f.Page<TPageVedomost>()->DateEdit4,
                       f.Page<TPageSales>()->DateEdit6})
    EXPECT_EQ(d->date(), last) << d->objectName().toStdString();
  EXPECT_TRUE(f.Page<TPageJournal>()->rbJournalMode1->isChecked());
  EXPECT_FALSE(f.Page<TPageVedomost>()->cbShowVolume2->isChecked());

  // A stored journal period becomes the others' default.
  TSettings::SetValue("MainForm", "JOURNAL", "BD", "01.07.2021");
  TSettings::SetValue("MainForm", "JOURNAL", "ED", "30.09.2021");
  // Only the journal's dates are stored, yet the sales period takes its start and the turnover
  // sheet its end from them; today's month is no longer used.
  const TReportPeriods p2 = LoadReportPeriods(today);
  EXPECT_EQ(p2.Sales.From, QDate(2021, 7, 1));
  EXPECT_EQ(p2.Vedomost.To, QDate(2021, 9, 30));
}

// The limit lies between 25 and 26: a stored width of 25 or less, or a text that is no number,
// falls back to the designed width, while 26 is kept.
TEST_F(MainLayoutTest, NarrowStoredReportWidthsAreIgnored) {
  struct Case {
    const char* stored;
    int expected;
  };
  for (const Case& c : {Case{"25", 80}, Case{"26", 26}, Case{"0", 80}, Case{"abc", 80}, Case{"300", 300}}) {
    TSettings::SetValue("MainForm", "VEDOMOST_GRID_COL_WIDTH", "4", c.stored);
    TSettings::SetValue("MainForm", "NEW_JOURNAL_GRID_COL_WIDTH", "1", c.stored);
    // A new window for each case, as the stored widths are applied while it is being built.
    TMainForm f;
    EXPECT_EQ(f.Page<TPageVedomost>()->KGridVedomost->columnWidth(4), c.expected) << c.stored;
    // The same stored values go to a journal column whose designed width is 100, so the table's
    // 80, which stands for "ignored", is turned into 100 here.
    EXPECT_EQ(f.Page<TPageJournal>()->KGridJournal->columnWidth(1), c.expected == 80 ? 100 : c.expected) << c.stored;
  }
}

// Stored names are placed one after another by moving, not swapping. For "summa", "date" the list
// first becomes summa, id, num, date, kontr, and then date moves to position 1: summa, date, id,
// num, kontr. Columns that are not stored keep their relative order behind them.
TEST(MainLayout, StoredColumnOrder) {
  const QStringList fields = {"id", "num", "date", "kontr", "summa"};
  struct Case {
    QStringList stored;
    QStringList expected;
  };
  const QList<Case> cases = {
      {{}, fields},
      {{"summa", "date"}, {"summa", "date", "id", "num", "kontr"}},
      // A name that matches nothing leaves that position as it is.
      {{"date", "nothing", "id"}, {"date", "num", "id", "kontr", "summa"}},
      {{"num", "id", "date", "kontr", "summa"}, {"num", "id", "date", "kontr", "summa"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyStoredColumnOrder(fields, c.stored), c.expected) << c.stored.join(",").toStdString();

  // The ordering above works on plain lists; the test program is needed from here on because names
  // are now read from the stored settings.
  TTestProgram p;
  TSettings::SetValue("MainForm", "GRID_DOC_COL_NAME", "0", "summa");
  TSettings::SetValue("MainForm", "GRID_DOC_COL_NAME", "2", "num");  // after the gap: not read
  EXPECT_EQ(StoredColumnNames(kDocColNames, 5), QStringList{"summa"});
}

TEST_F(MainLayoutTest, ImportPresets) {
  struct Case {
    const char* stored;  // nullptr: no row
    const char* checked;
  };
  // A missing row and an empty value both select rbChangeDoc, while the unknown "7" selects no
  // button at all.
  for (const Case& c : {Case{nullptr, "rbChangeDoc"}, Case{"", "rbChangeDoc"}, Case{"0", "rbAllDoc"},
                        Case{"1", "rbChangeDoc"}, Case{"2", "rbDontChangeDoc"}, Case{"3", "rbAllDocErase"},
                        Case{"7", nullptr}}) {
    // Removes the row of the previous case; the nullptr case depends on there being none.
    TSettings::DeleteSection("IMPORT", "DOC");
    if (c.stored)
      p.db->ExecSQLFmt("INSERT INTO settings (section, subsection, name, value) "
                       "VALUES (\"IMPORT\", \"DOC\", \"\", \"%s\")",
                       {QString::fromLatin1(c.stored)}, true);
    TMainForm f;
    auto* page = f.Page<TPage1C>();
    // All four buttons are compared, so a second checked one would be noticed too. The test of
    // c.checked comes first because the case "7" has no name to compare with.
    for (QRadioButton* b : {page->rbAllDoc, page->rbChangeDoc, page->rbDontChangeDoc, page->rbAllDocErase})
      EXPECT_EQ(b->isChecked(), c.checked && b->objectName() == QLatin1String(c.checked))
          << (c.stored ? c.stored : "none") << " " << b->objectName().toStdString();
    EXPECT_EQ(page->DateEdit9->isEnabled(), page->rbAllDocErase->isChecked());
  }
  // Switch numbers start at 1 and the list at 0: "2" is boxes[1] and "11" is boxes[10]. Only "0"
  // turns a box off; the "x" stored for switch 3 leaves it checked.
  TSettings::SetValue("IMPORT", "SPR", "2", "0");
  TSettings::SetValue("IMPORT", "SPR", "11", "0");
  TSettings::SetValue("IMPORT", "SPR", "3", "x");
  TMainForm f;
  const QList<QCheckBox*>& boxes = f.Page<TPage1C>()->ImportSwitches;
  ASSERT_EQ(boxes.size(), 11);
  EXPECT_EQ(boxes[1]->objectName(), "cbSeekCode");
  EXPECT_EQ(boxes[10]->objectName(), "cbChangeVolume");
  for (int i = 0; i < 11; ++i) EXPECT_EQ(boxes[i]->isChecked(), i != 1 && i != 10) << i;
}

TEST_F(MainLayoutTest, ReportGridHeaders) {
  TMainForm f;
  TReportGrid* j = f.Page<TPageJournal>()->KGridJournal;
  ASSERT_EQ(j->columnCount(), 7);
  EXPECT_EQ(j->rowCount(), 3);  // the two header rows and one empty report row
  EXPECT_EQ(Cell(j, 0, 0), "№ п/п");
  EXPECT_EQ(Cell(j, 0, 6), "Количество (штук)");
  // The second header row numbers the columns from 1, so column 3 reads "4".
  EXPECT_EQ(Cell(j, 1, 3), "4");
  EXPECT_GE(j->rowHeight(0), 50);
  // The designed widths; a column whose title word is wider on this screen
  // font is widened to it.
  const int widths[] = {30, 100, 100, 250, 70, 70, 70};
  for (int c = 0; c < 7; ++c) EXPECT_GE(j->columnWidth(c), widths[c]) << c;
  EXPECT_EQ(j->columnWidth(3), 250);

  TReportGrid* v = f.Page<TPageVedomost>()->KGridVedomost;
  // 19 columns are the hidden column 0 and six groups of three, which start at 1, 4, 7, 10, 13 and
  // 16. Each group title spans its three columns.
  ASSERT_EQ(v->columnCount(), 19);
  EXPECT_TRUE(v->isColumnHidden(0));
  EXPECT_EQ(Cell(v, 0, 1), "Товар");
  EXPECT_EQ(v->columnSpan(0, 1), 3);
  EXPECT_EQ(Cell(v, 0, 16), "Остаток из Корректировки");
  EXPECT_EQ(v->columnSpan(0, 16), 3);
  EXPECT_EQ(Cell(v, 1, 9), "В текущих ценах");
  EXPECT_EQ(Cell(v, 1, 2), "Наименование");
  EXPECT_EQ(v->columnWidth(2), 200);
  // The litre column shows with its switch, at its width.
  EXPECT_TRUE(v->isColumnHidden(3));
  f.Page<TPageVedomost>()->cbShowVolume2->setChecked(true);
  EXPECT_EQ(v->columnWidth(3), 80);
  EXPECT_GE(v->rowHeight(1), 50);

  TReportGrid* s = f.Page<TPageSales>()->KGridSales;
  ASSERT_EQ(s->columnCount(), 28);
  EXPECT_TRUE(s->isColumnHidden(0));
  const QStringList groups = {"Товар", "Остаток на начало", "Закупка", "Возврат поставщику", "Продажа",
                              "Возврат покупателя", "Прочее поступление", "Прочий расход", "Остаток"};
  // Group k starts at column 1 + 3k: "Продажа", with k = 4, covers columns 13 to 15, and the last
  // group covers 25 to 27, which makes 28 columns with the hidden one.
  for (int k = 0; k < groups.size(); ++k) {
    EXPECT_EQ(Cell(s, 0, 1 + 3 * k), groups[k]);
    EXPECT_EQ(s->columnSpan(0, 1 + 3 * k), 3);
  }
  // Columns 9, 15 and 27 are the third ones of their groups: purchase and sale show a cost, the
  // remainder shows current prices.
  EXPECT_EQ(Cell(s, 1, 9), "Стоимость");
  EXPECT_EQ(Cell(s, 1, 15), "Стоимость");
  EXPECT_EQ(Cell(s, 1, 27), "В текущих ценах");
}

}  // namespace

namespace {

TEST_F(MainLayoutTest, ListGridColumnsKeepTheirOrderAndWidths) {
  // Names and widths are stored by position on the screen. Position 0 holds "itogo" with a width
  // of 123, so both belong to the model's column 6.
  TSettings::SetValue("MainForm", "GRID_DOC_COL_NAME", "0", "itogo");
  TSettings::SetValue("MainForm", "GRID_DOC_COL_WIDTH", "0", "123");
  {
    TMainForm f;
    QHeaderView* h = f.Page<TPageDocs>()->DBGridDoc->horizontalHeader();
    EXPECT_EQ(h->logicalIndex(0), 6);  // the sum first
    EXPECT_EQ(h->logicalIndex(1), 0);
    EXPECT_EQ(h->sectionSize(6), 123);
    // Restoring the stored order must not count as a move by the user, or closing would write a
    // layout that nobody changed.
    EXPECT_FALSE(f.Page<TPageDocs>()->DocColsMoved);
    // The visual order is 6, 0, 1, 2, 3, 4, 5 at this point. Column 2 goes from place 3 to place
    // 1, giving 6, 2, 0, 1, 3, 4, 5, which is the list of names expected after closing.
    h->moveSection(h->visualIndex(2), 1);  // the number second
    EXPECT_TRUE(f.Page<TPageDocs>()->DocColsMoved);
    EXPECT_FALSE(f.Page<TPageDocs>()->DocColsSized);
    Close(f);
  }
  EXPECT_EQ(TSettings::GetValueList("MainForm", "GRID_DOC_COL_NAME"),
            (QStringList{"itogo", "num", "tip_name", "date_p", "podr_name", "postav_name", "ttn"}));
  // The widths were not touched in that run: the stored ones stay.
  EXPECT_EQ(TSettings::GetValueList("MainForm", "GRID_DOC_COL_WIDTH"), QStringList{"123"});
}

// On a shown window every list grid shows its titles whole ("Подразделение"
// of the journal, "дата окончания" of the licences were cut beside spare
// room) and its name column ends at the grid's right edge.
TEST_F(MainLayoutTest, ListGridsShowTheirTitlesAndTheNameColumnTakesTheSpare) {
  Hints().ShownHints = {4, 19};  // the hint pages are modal
  TMainForm f;
  // A fixed size, because the room left for the name column depends on the window's width.
  f.resize(1280, 800);
  f.show();
  int grids = 0;
  for (const char* page : {"tpRekvizity", "tpDocs", "tpGoods", "tpPostav"}) {
    f.SetPageIndex(TMainForm::PageNames().indexOf(page));
    // Lets the new page be laid out; before that the grid and column widths are not final.
    QCoreApplication::processEvents();
    for (QTableView* grid : f.Notebook->currentWidget()->findChildren<QTableView*>()) {
      if (!grid->isVisible()) continue;
      ++grids;
      const QHeaderView* h = grid->horizontalHeader();
      int sum = 0;
      for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        sum += h->sectionSize(c);
        EXPECT_GE(h->sectionSize(c), ColumnTitleWidth(grid, c))
            << page << " " << grid->objectName().toStdString() << " "
            << grid->model()->headerData(c, Qt::Horizontal).toString().toStdString();
      }
      // A sum below the viewport's width would mean an empty strip to the right of the last
      // column.
      EXPECT_GE(sum, grid->viewport()->width()) << page << " " << grid->objectName().toStdString();
    }
  }
  // Without this count the test would also pass if no grid had been visible and nothing had been
  // measured.
  EXPECT_EQ(grids, 5);  // subdivisions, licences, documents, goods, suppliers
  Close(f);
}

}  // namespace
