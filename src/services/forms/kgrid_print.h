#pragma once
// Cell styles of the report grids: bold headings on silver, cream or white,
// and the alignments. Each takes one text cell of a report grid.
class QTableWidgetItem;

class TKGridPrint {
 public:
  static void SilverBold(QTableWidgetItem* cell);
  static void SilverBoldRight(QTableWidgetItem* cell);
  static void CreamBold(QTableWidgetItem* cell);
  static void CreamBoldRight(QTableWidgetItem* cell);
  static void WhiteBold(QTableWidgetItem* cell);
  static void WhiteBoldRight(QTableWidgetItem* cell);
  static void AlignRight(QTableWidgetItem* cell);
  static void AlignCenter(QTableWidgetItem* cell);
};
