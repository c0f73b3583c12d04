/*
 * Restyles one QTableWidgetItem in place. The bold styles set a fixed background and a bold font,
 * and their Right variants then go through SetAlignment as well. The plain bold styles leave the
 * cell's alignment as it was, and the two alignment styles leave font and background alone.
 */
#include "services/forms/kgrid_print.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTableWidgetItem>

namespace {

// Replaces only the horizontal part: setTextAlignment overwrites both, so a vertical flag already
// on the cell is carried over, and a cell without one gets AlignVCenter.
void SetAlignment(QTableWidgetItem* cell, Qt::Alignment horizontal) {
  const Qt::Alignment vertical = Qt::Alignment(cell->textAlignment()) & Qt::AlignVertical_Mask;
  cell->setTextAlignment(horizontal | (vertical ? vertical : Qt::AlignVCenter));
}

// Bold alone: italics and underlines of the cell go.
void Bold(QTableWidgetItem* cell, const QColor& background) {
  QFont f = cell->font();
  f.setBold(true);
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  cell->setFont(f);
  cell->setBackground(QBrush(background));
}

}  // namespace

void TKGridPrint::SilverBold(QTableWidgetItem* cell) { Bold(cell, TKGridPrint::Silver); }
void TKGridPrint::SilverBoldRight(QTableWidgetItem* cell) {
  Bold(cell, TKGridPrint::Silver);
  SetAlignment(cell, Qt::AlignRight);
}
void TKGridPrint::CreamBold(QTableWidgetItem* cell) { Bold(cell, TKGridPrint::Cream); }
void TKGridPrint::CreamBoldRight(QTableWidgetItem* cell) {
  Bold(cell, TKGridPrint::Cream);
  SetAlignment(cell, Qt::AlignRight);
}
void TKGridPrint::WhiteBold(QTableWidgetItem* cell) { Bold(cell, TKGridPrint::White); }
void TKGridPrint::WhiteBoldRight(QTableWidgetItem* cell) {
  Bold(cell, TKGridPrint::White);
  SetAlignment(cell, Qt::AlignRight);
}
void TKGridPrint::AlignRight(QTableWidgetItem* cell) { SetAlignment(cell, Qt::AlignRight); }
void TKGridPrint::AlignCenter(QTableWidgetItem* cell) { SetAlignment(cell, Qt::AlignHCenter); }
