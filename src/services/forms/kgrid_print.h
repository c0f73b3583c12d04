#pragma once
// Cell styles of the report grids: bold headings on silver, cream or white,
// and the alignments. Each takes one text cell of a report grid.
#include <QColor>

class QTableWidgetItem;

class TKGridPrint {
 public:
  // The backgrounds, for grids whose cells are not items.
  static inline const QColor Silver{192, 192, 192};
  static inline const QColor Cream{255, 251, 240};
  static inline const QColor White{255, 255, 255};

  static void SilverBold(QTableWidgetItem* cell);
  static void SilverBoldRight(QTableWidgetItem* cell);
  static void CreamBold(QTableWidgetItem* cell);
  static void CreamBoldRight(QTableWidgetItem* cell);
  static void WhiteBold(QTableWidgetItem* cell);
  static void WhiteBoldRight(QTableWidgetItem* cell);
  static void AlignRight(QTableWidgetItem* cell);
  static void AlignCenter(QTableWidgetItem* cell);
};
