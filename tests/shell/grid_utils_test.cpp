// Grid helpers: finding a code, sorting, numbering, report cells, pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QHeaderView>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/errors.h"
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
               {"яблоко", "Арбуз", 1},  {"abc", "ABC", 0},      {"5", "текст", -1}};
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
