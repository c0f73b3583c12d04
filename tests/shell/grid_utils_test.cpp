// Grid helpers: finding a code, sorting, numbering, report cells, pictures,
// column widths and money cells.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>

#include "core/datamodule.h"
#include "core/errors.h"
#include "services/forms/edit_grid.h"
#include "services/forms/grid_utils.h"
#include "services/forms/kgrid_print.h"
#include "services/forms/ui_utils.h"
#include "services/grid_utils.h"
#include "support/test_env.h"

namespace {

void Fill(QTableWidget& grid, const QList<QStringList>& rows) {
  grid.setRowCount(int(rows.size()));
  grid.setColumnCount(rows.isEmpty() ? 0 : int(rows[0].size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) grid.setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

QStringList Column(const QTableWidget& grid, int col) {
  QStringList out;
  for (int r = 0; r < grid.rowCount(); ++r) out << (grid.item(r, col) ? grid.item(r, col)->text() : QString());
  return out;
}

// The string and edit grids act on their current row: a click under the rows
// or Ctrl+click on the highlighted row leaves it highlighted.
TEST(GridUtils, TheMadeGridsKeepTheCurrentRowHighlighted) {
  const struct {
    const char* what;
    std::function<QTableWidget*()> make;
  } grids[] = {
      {"string grid", [] { return MakeStringGrid(nullptr, "Grid", {"А", "Б"}); }},
      {"edit grid", [] { return MakeEditGrid(nullptr, "Grid", {"А", "Б"}); }},
  };
  for (const auto& g : grids) {
    std::unique_ptr<QTableWidget> grid(g.make());
    Fill(*grid, {{"1", "а"}, {"2", "б"}, {"3", "в"}});
    grid->resize(300, 300);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get())) << g.what;
    QWidget* area = grid->viewport();
    const QPoint row1 = grid->visualItemRect(grid->item(1, 1)).center();
    for (const auto& [how, ctrl] : {std::pair{"under the rows", false}, std::pair{"Ctrl+click", true}}) {
      QTest::mouseClick(area, Qt::LeftButton, {}, row1);
      QTest::mouseClick(area, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                        ctrl ? row1 : QPoint(5, area->height() - 5));
      EXPECT_EQ(grid->currentRow(), 1) << g.what << ", " << how;
      EXPECT_TRUE(grid->item(1, 1)->isSelected()) << g.what << ", " << how;
    }
  }
}

// Text columns 1 and 5, alccode column 6, as the EGAIS document windows have them.
TEST(GridUtils, FindCodeInGridByTextBarcodeAndAlccode) {
  TTestProgram p;
  p.db->ExecSQL("INSERT INTO goods (name, barcode, alccode) VALUES ('Вино', '4600000000012', "
                "'0000000000000012345')",
                true);
  QTableWidget grid;
  Fill(grid, {
                 {"1", "ВОДКА СТОЛИЧНАЯ", "", "", "", "партия 1", "0000000000000099999"},
                 {"2", "ВИНО КРАСНОЕ", "", "", "", "", "0000000000000012345"},
                 {"3", "ВОДКА ПШЕНИЧНАЯ", "", "", "", "", "0000000000000055555"},
                 {"4", "Сок", "", "", "", "", ""},
             });
  const QList<int> text{1, 5}, alc{6};
  EXPECT_TRUE(FindCodeInGrid(&grid, "водка", true, text, alc));
  EXPECT_EQ(grid.currentRow(), 0);
  EXPECT_EQ(grid.currentColumn(), 1);
  EXPECT_TRUE(FindCodeInGrid(&grid, "водка", false, text, alc));
  EXPECT_EQ(grid.currentRow(), 2);
  EXPECT_FALSE(FindCodeInGrid(&grid, "водка", false, text, alc));
  EXPECT_EQ(grid.currentRow(), 2);  // unchanged
  EXPECT_TRUE(FindCodeInGrid(&grid, "4600000000012", true, text, alc));  // a barcode of the goods
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_TRUE(FindCodeInGrid(&grid, "0000000000000055555", true, text, alc));  // an alccode as typed
  EXPECT_EQ(grid.currentRow(), 2);
  EXPECT_TRUE(FindCodeInGrid(&grid, "ПАРТИЯ", true, text, alc));  // the second text column
  EXPECT_EQ(grid.currentRow(), 0);
  struct Case {
    QString code;
    QList<int> alc;
  } misses[] = {{"", alc}, {"4600000000012", {}}, {"4600000000099", alc}, {"ничего", alc}};
  for (const auto& c : misses) EXPECT_FALSE(FindCodeInGrid(&grid, c.code, true, text, c.alc)) << c.code.toStdString();
}

TEST(GridUtils, CellsCompareAsNumbersDatesOrTexts) {
  struct Case {
    QString a, b;
    int sign;
  } cases[] = {{"9", "10", -1},         {"2,5", "2.4", 1},      {"01.02.2024", "15.01.2024", 1},
               {"яблоко", "Арбуз", 1},  {"abc", "ABC", 0},      {"5", "текст", -1},
               // Figures as grids show them, whatever blank parts the groups.
               {"95,00", "1 234,00", -1}, {"1\u00a0234,50", "999,99", 1}, {"1\u2009000", "950", 1},
               {"1\u202f000,00", "1 000", 0}};
  for (const auto& c : cases) {
    const int r = CompareGridCells(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " " << c.b.toStdString();
  }
}

TEST(GridUtils, SortClickTitleAndNumber) {
  QTableWidget grid;
  Fill(grid, {{"", "10", "в"}, {"", "9", "а"}, {"", "2,5", "б"}});
  ResetGridSortMarks(&grid);  // no sort column: nothing changes
  EXPECT_EQ(GridSortColumn(&grid), -1);
  EXPECT_EQ(Column(grid, 1), (QStringList{"10", "9", "2,5"}));
  ClickGridTitle(&grid, true, 1);
  EXPECT_EQ(Column(grid, 1), (QStringList{"2,5", "9", "10"}));
  EXPECT_EQ(Column(grid, 2), (QStringList{"б", "а", "в"}));  // rows move whole
  ClickGridTitle(&grid, true, 1);  // the second click sorts descending
  EXPECT_EQ(Column(grid, 1), (QStringList{"10", "9", "2,5"}));
  SortGridRowsByColumn(&grid, 2);  // keeps the descending order
  EXPECT_EQ(Column(grid, 2), (QStringList{"в", "б", "а"}));
  NumberGridRows(&grid, 0);
  EXPECT_EQ(Column(grid, 0), (QStringList{"1", "2", "3"}));
  ResetGridSortMarks(&grid);
  EXPECT_EQ(GridSortColumn(&grid), -1);
  EXPECT_FALSE(grid.horizontalHeader()->isSortIndicatorShown());
}

TEST(GridUtils, ReportCellStylesAndReset) {
  QTableWidgetItem cell("x");
  QFont italic = cell.font();
  italic.setItalic(true);
  cell.setFont(italic);
  TKGridPrint::SilverBoldRight(&cell);
  EXPECT_TRUE(cell.font().bold());
  EXPECT_FALSE(cell.font().italic());
  EXPECT_EQ(cell.background().color(), QColor(192, 192, 192));
  EXPECT_EQ(Qt::Alignment(cell.textAlignment()) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  TKGridPrint::CreamBold(&cell);
  EXPECT_EQ(cell.background().color(), QColor(255, 251, 240));
  TKGridPrint::AlignCenter(&cell);
  EXPECT_EQ(Qt::Alignment(cell.textAlignment()) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  QTableWidget grid;
  Fill(grid, {{"Наименование", "Кол-во"}, {"", ""}, {"Вино", "1"}, {"Сок", "2"}});
  grid.setProperty("FixedRows", 2);
  grid.setSpan(2, 0, 1, 2);
  ResetKGrid(&grid);
  EXPECT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.item(0, 0)->text(), "Наименование");
  EXPECT_EQ(grid.item(2, 0), nullptr);
  EXPECT_EQ(grid.columnSpan(2, 0), 1);
}

TEST(GridUtils, PicturesAreDecodedOncePerName) {
  const int before = CachedPictureCount();
  EXPECT_GT(GetCachedPictureWidth("st_ok"), 0);
  EXPECT_EQ(CachedPictureCount(), before + 1);
  EXPECT_GT(GetCachedPictureHeight("st_ok"), 0);
  (void)GetCachedPicture("st_ok");
  EXPECT_EQ(CachedPictureCount(), before + 1);
  EXPECT_THROW(CachePicture("no_such_picture"), Exception);
  EXPECT_EQ(CachedPictureCount(), before + 1);
}

TEST(GridUtils, ReadStreamText) {
  QByteArray bytes("ответ");
  QBuffer whole(&bytes);
  whole.open(QIODevice::ReadOnly);
  whole.seek(3);
  EXPECT_EQ(ReadStreamText(whole, 1000), "ответ");  // from position 0, all of it
  QByteArray zero("abc\0def", 7);
  QBuffer cut(&zero);
  cut.open(QIODevice::ReadOnly);
  EXPECT_EQ(ReadStreamText(cut, 100), "abc");
  EXPECT_EQ(ReadStreamText(cut, 2), "ab");
}

}  // namespace

namespace {

// A grid of four titled columns at the narrow widths a page gives them.
struct TFitGrid {
  TFitGrid() {
    model.setHorizontalHeaderLabels({"№", "Наименование", "Подразделение", "дата окончания"});
    model.setRowCount(3);
    grid.setModel(&model);
    grid.verticalHeader()->hide();
    for (int c = 0; c < 4; ++c) grid.setColumnWidth(c, kNarrow);
    grid.resize(900, 200);
  }
  int Width(int c) const { return grid.columnWidth(c); }
  int Title(int c) const { return ColumnTitleWidth(&grid, c); }
  int Sum() const {
    int s = 0;
    for (int c = 0; c < 4; ++c) s += grid.columnWidth(c);
    return s;
  }
  // Drags column c's edge to width as the user does: between a press and a
  // release on the titles.
  void DragTo(int c, int width) {
    QWidget* titles = grid.horizontalHeader()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), titles->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), titles->mapToGlobal(QPointF(1, 1)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(titles, &press);
    grid.horizontalHeader()->resizeSection(c, width);
    QCoreApplication::sendEvent(titles, &release);
  }
  static constexpr int kNarrow = 30;
  QStandardItemModel model;
  QTableView grid;
};

}  // namespace

// Without the fit the titles are cut beside spare room; with it every column
// shows its title and the name column takes the rest, from the titles alone.
TEST(GridUtils, ColumnsAreNeverNarrowerThanTheirTitlesAndTheNameTakesTheSpare) {
  TFitGrid g;
  g.grid.show();
  ASSERT_LT(g.Width(2), g.Title(2));  // the fault: "Подразделение" cut
  FitGridColumns(&g.grid, 1);
  for (int c = 0; c < 4; ++c) EXPECT_GE(g.Width(c), g.Title(c)) << c;
  EXPECT_EQ(g.Sum(), g.grid.viewport()->width());  // no room left over, none lacking
  EXPECT_EQ(g.Width(3), g.Title(3));              // the last column does not stretch
  // The name column gives the room back when the window shrinks and takes it
  // again when it grows, never below its title.
  const int wide = g.Width(1);
  g.grid.resize(600, 200);
  EXPECT_EQ(g.Sum(), g.grid.viewport()->width());
  EXPECT_LT(g.Width(1), wide);
  g.grid.resize(100, 200);
  EXPECT_EQ(g.Width(1), g.Title(1));
  g.grid.resize(900, 200);
  EXPECT_EQ(g.Width(1), wide);
  // Hiding a column hands its room to the name column.
  const int third = g.Width(2);
  g.grid.setColumnHidden(2, true);
  EXPECT_EQ(g.Width(1), wide + third);
  g.grid.setColumnHidden(2, false);
  EXPECT_EQ(g.Width(1), wide);
  // The program narrowing a column does not cut its title.
  g.grid.setColumnWidth(3, 10);
  EXPECT_EQ(g.Width(3), g.Title(3));
  // The user may: a column narrowed by hand stays so, the name column fills in.
  g.DragTo(3, 40);
  EXPECT_EQ(g.Width(3), 40);
  EXPECT_EQ(g.Sum(), g.grid.viewport()->width());
  // The name column's own width is stored, not the spare it was given.
  EXPECT_EQ(ColumnWidthToStore(&g.grid, 1), g.Title(1));
  g.DragTo(1, 700);
  EXPECT_EQ(ColumnWidthToStore(&g.grid, 1), 700);
  EXPECT_EQ(ColumnWidthToStore(&g.grid, 3), 40);
}

// The fit lives with its header. A header replaced, or a window destroyed
// with its fitted grid shown, sends the fit events while half destroyed: it
// then calls neither (the sanitizer build tells).
TEST(GridUtils, FitOutlivesNeitherItsHeaderNorItsGrid) {
  {
    TFitGrid g;
    g.grid.show();
    FitGridColumns(&g.grid, 1);
    g.grid.setHorizontalHeader(new QHeaderView(Qt::Horizontal, &g.grid));
    g.grid.resize(500, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.grid.horizontalHeader()->findChild<QObject*>("ColumnFit"), nullptr);
  }
  QStandardItemModel model(2, 3);
  auto window = std::make_unique<QWidget>();
  auto* grid = new QTableView(window.get());
  grid->setModel(&model);
  FitGridColumns(grid, 1);
  window->resize(400, 300);
  window->show();
  QCoreApplication::processEvents();
  window.reset();
}

// A stored width wins, unless it is the program's old narrow default saved
// along with another column: that one gives way to the title.
TEST(GridUtils, StoredWidthsWinExceptTheOldDefaultBelowTheTitle) {
  TFitGrid g;
  FitGridColumns(&g.grid, 1);
  SetStoredColumnWidth(&g.grid, 2, TFitGrid::kNarrow);  // the old default: raised
  SetStoredColumnWidth(&g.grid, 3, 40);                 // narrowed by hand: kept
  SetStoredColumnWidth(&g.grid, 0, 150);                // wider than the title: kept
  EXPECT_EQ(g.Width(2), g.Title(2));
  EXPECT_EQ(g.Width(3), 40);
  EXPECT_EQ(g.Width(0), 150);
  g.grid.setColumnWidth(3, 35);  // and it stays a column the user sized
  EXPECT_EQ(g.Width(3), 35);
  // Only a change that is not the fit's own counts as a change of the layout.
  int changes = 0;
  OnColumnResized(&g.grid, &g.grid, [&changes] { ++changes; });
  g.grid.resize(500, 200);
  g.grid.show();
  g.grid.resize(700, 200);
  EXPECT_EQ(changes, 0);
  g.grid.setColumnWidth(0, 160);
  EXPECT_GE(changes, 1);
}

// Money cells show the one money format; an editor gets the stored text.
TEST(GridUtils, MoneyColumnsShowTheMoneyFormat) {
  QTableWidget grid(1, 2);
  grid.setItem(0, 0, new QTableWidgetItem("1234.5"));
  grid.setItem(0, 1, new QTableWidgetItem("1234.5"));
  ShowMoneyColumns(&grid, {1});
  auto shown = [&](int c) {
    auto* d = qobject_cast<QStyledItemDelegate*>(grid.itemDelegateForIndex(grid.model()->index(0, c)));
    return d->displayText(grid.item(0, c)->data(Qt::DisplayRole), QLocale::c());
  };
  EXPECT_EQ(shown(0), "1234.5");
  EXPECT_EQ(shown(1), Shown("1 234,50"));
  EXPECT_EQ(grid.item(0, 1)->text(), "1234.5");
}
