#include "services/forms/kgrid_print.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTableWidgetItem>

namespace {

const QColor kSilver(192, 192, 192);
const QColor kCream(255, 251, 240);
const QColor kWhite(255, 255, 255);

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

void TKGridPrint::SilverBold(QTableWidgetItem* cell) { Bold(cell, kSilver); }
void TKGridPrint::SilverBoldRight(QTableWidgetItem* cell) {
  Bold(cell, kSilver);
  SetAlignment(cell, Qt::AlignRight);
}
void TKGridPrint::CreamBold(QTableWidgetItem* cell) { Bold(cell, kCream); }
void TKGridPrint::CreamBoldRight(QTableWidgetItem* cell) {
  Bold(cell, kCream);
  SetAlignment(cell, Qt::AlignRight);
}
void TKGridPrint::WhiteBold(QTableWidgetItem* cell) { Bold(cell, kWhite); }
void TKGridPrint::WhiteBoldRight(QTableWidgetItem* cell) {
  Bold(cell, kWhite);
  SetAlignment(cell, Qt::AlignRight);
}
void TKGridPrint::AlignRight(QTableWidgetItem* cell) { SetAlignment(cell, Qt::AlignRight); }
void TKGridPrint::AlignCenter(QTableWidgetItem* cell) { SetAlignment(cell, Qt::AlignHCenter); }
