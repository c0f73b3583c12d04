#pragma once
// What the main window's goods page runs besides its widgets: the goods a
// scanned code finds, moving a goods row into another group, grouping the
// goods by their alcohol kind code and deleting an empty group. The list's
// condition by group or scanned barcode is the goods chooser's
// (refbooks/goodschoice.h).
#include <QString>

// The goods a scan on the page finds.
struct TGoodsScanResult {
  enum TKind {
    Nothing,   // an empty code
    NotFound,  // Message says which code
    One,       // Id: the goods row
    Several,   // Code: the barcode shared by several goods rows; Message to show
  };
  TKind Kind = Nothing;
  QString Id, Code, Message;
};

// An excise mark finds its goods by the mark's alcohol code; any other code
// by its barcode (a pack or DataMatrix code by its GTIN).
TGoodsScanResult FindScannedGoods(const QString& code);

// Drops the goods row on a group node: targetNodeId is the node's id (a
// group id or NoGroupMarker), caption the node's text. A row already in that
// group says "Товар уже находится в этой группе!"; otherwise the user is
// asked and, on Да, the row moves in one unit of work (a failure says "Не
// удалось перенести товар в новую группу!" and nothing changes). True when
// the question was answered Да.
bool DropGoodsOnGroup(const QString& goodsId, const QString& targetNodeId, const QString& caption);

// Replaces every group by one group per alcohol kind code and puts each goods
// row into the group of its kind; goods without a kind stay without a group.
// One unit of work; false (after the database's message) when it failed and
// nothing changed.
bool MakeGroupsByVid();

// Deletes an empty group; a group that goods or subgroups refer to is
// refused with "Группа товаров не пустая. Удалить можно только пустую
// группу!!". True when deleted (the change stamp then moves).
bool DeleteGoodsGroup(const QString& groupId);
