// The cheque grid read into the typed positions that the registers print.
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "cashdesk/cheque_items.h"

namespace {

TEST(ChequeItemsTest, FromGrid) {
  QStandardItemModel grid(0, 17);
  auto addRow = [&grid](const QString& name, const QString& qty, const QString& price, const QString& vat,
                        const QString& storno, const QString& reg) {
    QList<QStandardItem*> row;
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
  EXPECT_EQ(items[0].row, 0);
  EXPECT_EQ(items[0].name, "Хлеб");
  EXPECT_EQ(items[0].quantity, TDecimal::FromInt(2));
  EXPECT_EQ(items[0].price, TDecimal::FromUnits(4550, 2));
  EXPECT_EQ(items[0].vat, vat20);  // empty counts as the first code
  EXPECT_EQ(items[0].goodsKind, "1");
  EXPECT_EQ(items[0].registerName, "Касса 1");
  EXPECT_FALSE(items[0].cancelled);
  EXPECT_TRUE(items[1].cancelled);
  EXPECT_EQ(items[2].row, 3);
  EXPECT_EQ(items[2].quantity, TDecimal::FromUnits(15, 1));
  EXPECT_EQ(items[2].vat, vat10);
  EXPECT_EQ(items[2].registerName, "Касса 2");
}

}  // namespace
