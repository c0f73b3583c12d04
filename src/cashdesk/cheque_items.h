#pragma once
// The workplace's cheque grid and the positions it hands to the registers:
// the drivers never read the grid, they get typed items.
#include <QList>

#include "fiscal/fr_int.h"

class QAbstractItemModel;

// Columns of the cheque grid (its model rows are the positions; the header
// row is the model's header).
enum TChequeColumn {
  ccName = 1,
  ccQuantity = 2,     // decimal text, "," or "."
  ccPrice = 3,        // decimal text
  ccVat = 5,          // "0".."5", empty counts as "0"
  ccStorno = 8,       // "1" when the position was cancelled
  ccExciseMark = 9,   // 68 or 150 characters
  ccMarkingCode = 13, // pack code or GS1 DataMatrix code
  ccGoodsKind = 14,   // "0".."6"
  ccRegister = 15,    // name of the register that prints the row (list mode)
  ccTaxSystem = 16,   // "0".."5" or empty
};

// Every row whose quantity and price read as numbers, cancelled ones too
// (TFR::ChequeItems leaves those out).
QList<TChequeItem> ChequeItemsFromGrid(const QAbstractItemModel& grid);
