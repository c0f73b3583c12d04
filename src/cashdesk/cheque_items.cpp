#include "cashdesk/cheque_items.h"

#include <QAbstractItemModel>

QList<TChequeItem> ChequeItemsFromGrid(const QAbstractItemModel& grid) {
  QList<TChequeItem> items;
  auto cell = [&grid](int row, int column) { return grid.data(grid.index(row, column)).toString(); };
  for (int row = 0; row < grid.rowCount(); ++row) {
    const auto quantity = TDecimal::Parse(cell(row, ccQuantity));
    const auto price = TDecimal::Parse(cell(row, ccPrice));
    if (!quantity || !price) continue;
    TChequeItem item;
    item.row = row;
    item.name = cell(row, ccName);
    item.quantity = *quantity;
    item.price = *price;
    item.vat = cell(row, ccVat).toInt();  // empty is "0"
    item.cancelled = cell(row, ccStorno) == u"1";
    item.exciseMark = cell(row, ccExciseMark);
    item.markingCode = cell(row, ccMarkingCode);
    item.goodsKind = cell(row, ccGoodsKind);
    item.registerName = cell(row, ccRegister);
    item.taxSystem = cell(row, ccTaxSystem);
    items << item;
  }
  return items;
}
