// The cheque grid read into the typed positions that the registers print.
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "cashdesk/cheque_items.h"
#include "support/test_env.h"

namespace {

// Four grid rows go in and three positions come out: a row without a price is left out, while a
// cancelled one stays in the list with its flag set, so callers must check cancelled themselves.
TEST(ChequeItemsTest, FromGrid) {
  QStandardItemModel grid(0, 17);
  auto addRow = [&grid](const QString& name, const QString& qty, const QString& price, const QString& vat,
                        const QString& storno, const QString& reg) {
    QList<QStandardItem*> row;
    // Each column needs an item before the setText calls below, which go through the pointers in
    // row. appendRow then gives the items to the grid, which deletes them.
    for (int col = 0; col < 17; ++col) row << new QStandardItem();
    row[ccName]->setText(name);
    row[ccQuantity]->setText(qty);
    row[ccPrice]->setText(price);
    row[ccVat]->setText(vat);
    row[ccStorno]->setText(storno);
    row[ccRegister]->setText(reg);
    row[ccGoodsKind]->setText("1");
    grid.appendRow(row);
  };
  addRow("Хлеб", "2", "45,50", "", "", "Касса 1");
  addRow("Водка", "1", "600", "5", "1", "Касса 1");  // cancelled
  addRow("Сыр", "0,350", "", "1", "", "Касса 1");    // no price
  addRow("Молоко", "1.5", "80.00", "1", "", "Касса 2");

  const QList<TChequeItem> items = ChequeItemsFromGrid(grid);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].row, 1);  // grid rows count the header
  EXPECT_EQ(items[0].name, "Хлеб");
  EXPECT_EQ(items[0].quantity, TDecimal::FromInt(2));
  // Units and scale: 4550 with 2 decimals is 45.50. The comma here and the point in the "1.5" of
  // the last row both work as the decimal separator.
  EXPECT_EQ(items[0].price, TDecimal::FromUnits(4550, 2));
  EXPECT_EQ(items[0].vat, vat20);  // empty counts as the first code
  EXPECT_EQ(items[0].goodsKind, "1");
  EXPECT_EQ(items[0].registerName, "Касса 1");
  EXPECT_FALSE(items[0].cancelled);
  EXPECT_TRUE(items[1].cancelled);
  // The number is that of the grid row, not of the place in the list: the row dropped for want of
  // a price was 3, so the numbers go 1, 2, 4.
  EXPECT_EQ(items[2].row, 4);
  EXPECT_EQ(items[2].quantity, TDecimal::FromUnits(15, 1));
  EXPECT_EQ(items[2].vat, vat10);
  EXPECT_EQ(items[2].registerName, "Касса 2");
}

// The grid shows prices and sums as figures that never break over two lines;
// the cells, and the registers' items, keep the cheque's own texts.
TEST(ChequeItemsTest, PricesAndSumsAreShownAsFigures) {
  const struct {
    const char* price;  // as the cheque holds it
    const char* shownPrice;
    const char* shownSum;  // of one piece
  } cases[] = {{"1240.50", "1 240,50", "1 240,50"}, {"45", "45,00", "45,00"},      {"150.5", "150,50", "150,50"},
               {"1 240,50", "1 240,50", "1 240,50"}, {"1099.9", "1 099,90", "1 099,90"}, {"12.126", "12,13", "12,13"},
               {"", "", "?"}};
  TChequeModel cheque;
  int row = 0;
  for (const auto& c : cases) {
    ++row;
    cheque.SetCell(row, ccQuantity, "1");
    cheque.SetCell(row, ccPrice, c.price);
    // With a quantity of one the sum is the price rounded to two decimals, so 12.126 gives 12,13;
    // an empty price gives "?" instead of a number.
    cheque.SetCell(row, ccSum, RowSumText("1", c.price));
    // Model indexes count positions from 0, while SetCell and Cell count the header as row 0,
    // hence the minus one.
    const QModelIndex price = cheque.index(row - 1, ccPrice), sum = cheque.index(row - 1, ccSum);
    EXPECT_EQ(cheque.data(price, Qt::DisplayRole).toString(), Shown(c.shownPrice)) << c.price;
    EXPECT_EQ(cheque.data(sum, Qt::DisplayRole).toString(), Shown(c.shownSum)) << c.price;
    EXPECT_EQ(cheque.data(price, Qt::EditRole).toString(), c.price);
    EXPECT_EQ(cheque.Cell(row, ccPrice), c.price);
  }
  // The registers get the price the cheque holds, not the one shown.
  const QList<TChequeItem> items = ChequeItemsFromGrid(cheque);
  // Seven rows were filled, but the last has an empty price and yields no item. The sixth keeps
  // all three decimals, 12.126, though the grid shows 12,13.
  ASSERT_EQ(items.size(), 6);
  EXPECT_EQ(items[5].price, TDecimal::FromUnits(12126, 3));
}

// Sums, totals and what the totals show, on the cheque model.
TEST(ChequeItemsTest, SumsTotalsAndChange) {
  EXPECT_EQ(RowSumText("1,5", "100"), "150,00");
  EXPECT_EQ(RowSumText("2", "1234.5"), "2 469,00");
  EXPECT_EQ(RowSumText("1", ""), "?");
  EXPECT_EQ(RowSumText("одна", "10"), "?");

  TChequeModel cheque;
  // The header counts as a grid row even in an empty cheque, so GridRowCount is rowCount plus one.
  EXPECT_EQ(cheque.GridRowCount(), 1);
  // Writing past the last row makes the model grow; below, even the empty text set in row 4 adds a
  // position.
  cheque.SetCell(1, ccSum, "1 000,00");
  cheque.SetCell(2, ccSum, "50,00");
  cheque.SetCell(2, ccStorno, "1");  // cancelled: not counted
  cheque.SetCell(3, ccSum, "?");     // no number: adds nothing
  cheque.SetCell(4, ccSum, "");
  cheque.SetCell(0, ccName, "заголовок");  // the header is no position
  EXPECT_EQ(cheque.GridRowCount(), 5);
  EXPECT_EQ(cheque.rowCount(), 4);
  EXPECT_EQ(cheque.Cell(1, ccSum), "1 000,00");
  EXPECT_EQ(cheque.data(cheque.index(0, ccSum), Qt::DisplayRole).toString(), Shown("1 000,00"));
  // The caption is still the model's own, although text was written to the name cell of row 0
  // above.
  EXPECT_EQ(cheque.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Товар");
  EXPECT_EQ(cheque.headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), "");
  EXPECT_EQ(ChequeTotal(cheque), TDecimal::FromInt(1000));
  // The count includes the header, so 2 keeps one position. Reading a cell of a removed row gives
  // an empty text.
  cheque.SetGridRowCount(2);
  EXPECT_EQ(cheque.Cell(2, ccSum), "");
  cheque.Clear();
  EXPECT_EQ(cheque.rowCount(), 0);

  const struct {
    int total, given;
    bool shortDisplay;
    // In the short display names and values are parallel lists, one line per entry, so their line
    // breaks must match for each caption to stand beside its sum.
    const char *names, *values, *line;
  } cases[] = {
      {1000, 1000, false, "", "", "Дано: 1 000,00 Без сдачи"},
      {1000, 1500, false, "", "", "Дано: 1 500,00 Сдача: 500,00"},
      {1000, 400, false, "", "", "Дано: 400,00 Карта: 600,00"},
      {1000, 0, false, "", "", ""},
      {1000, 0, true, "Итого:", "1 000,00", ""},
      {1000, 1000, true, "Итого:\r\nДано:", "1 000,00\r\n1 000,00", ""},
      {1000, 1500, true, "Итого:\r\nДано:\r\nСдача:", "1 000,00\r\n1 500,00\r\n500,00", ""},
      {1000, 400, true, "Итого:\r\nДано:\r\nКарта:", "1 000,00\r\n400,00\r\n600,00", ""},
  };
  for (const auto& c : cases) {
    // The difference decides the wording: 1500 given for 1000 leaves 500 change, 400 leaves 600
    // for the card, and 0 means no payment is shown yet.
    const TChangeTexts t = ChangeTexts(TDecimal::FromInt(c.total), TDecimal::FromInt(c.given), c.shortDisplay);
    EXPECT_EQ(t.names, QString::fromUtf8(c.names)) << c.given;
    EXPECT_EQ(t.values, QString::fromUtf8(c.values)) << c.given;
    EXPECT_EQ(t.given, QString::fromUtf8(c.line)) << c.given;
    // The total has its own field only in the normal display; the short one carries it as the
    // first line of values.
    EXPECT_EQ(t.total, c.shortDisplay ? "" : "1 000,00");
  }
}

TEST(ChequeItemsTest, CellLook) {
  const QColor light(245, 245, 240), red(255, 0, 0);
  const struct {
    int row, column;
    bool storno;
    // An empty initializer makes an invalid QColor, which is not equal to black: the look then
    // sets no colour of its own.
    QColor background, text;
    Qt::Alignment alignment;
    bool wrap;
  } cases[] = {
      {0, ccSum, false, light, {}, Qt::AlignHCenter | Qt::AlignVCenter, false},  // header
      {2, ccName, false, light, {}, Qt::AlignTop | Qt::AlignLeft, true},         // even
      {3, ccSum, false, {}, {}, Qt::AlignTop | Qt::AlignRight, true},            // odd
      {3, ccQuantity, true, {}, red, Qt::AlignTop | Qt::AlignRight, true},       // cancelled
      {4, ccName, true, light, red, Qt::AlignTop | Qt::AlignLeft, true},
  };
  // The stripe and the cancelled state are independent: row 4 has both the light background and
  // the red text, row 3 only the red text when cancelled.
  for (const auto& c : cases) {
    const TChequeCellLook look = ChequeCellLook(c.row, c.column, c.storno);
    EXPECT_EQ(look.background, c.background) << c.row;
    EXPECT_EQ(look.text, c.text) << c.row;
    EXPECT_EQ(look.alignment, c.alignment) << c.row;
    EXPECT_EQ(look.wrap, c.wrap) << c.row;
  }
}

}  // namespace
