#pragma once
// One line of a retail EGAIS cheque as its sender reads it.
#include <QString>

// Row is the line's row in the seller's grid (the number messages name);
// Mark is empty for goods without an excise mark.
struct TEgaisChequeLine {
  int Row = 0;
  QString Ean, Price, Mark;
  bool Cancelled = false;  // taken off the cheque at the cash desk
};
