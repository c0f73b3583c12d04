#include "services/forms/edit_grid.h"

#include <QHeaderView>
#include <QTableWidget>

#include "core/forms/query_model.h"
#include "services/forms/grid_utils.h"

QTableWidget* MakeEditGrid(QWidget* parent, const char* name, const QStringList& titles) {
  auto* g = new QTableWidget(0, int(titles.size()), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setHorizontalHeaderLabels(titles);
  g->verticalHeader()->setDefaultSectionSize(22);
  g->verticalHeader()->hide();
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  FitGridColumns(g);
  return g;
}

QList<QStringList> GridTextRows(const QTableWidget* grid) {
  QList<QStringList> rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->item(r, c);
      row << (item ? item->text() : QString());
    }
    rows << row;
  }
  return rows;
}

void SetGridTextRows(QTableWidget* grid, const QList<QStringList>& rows, int rightAlignedFrom) {
  grid->setRowCount(0);
  grid->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c) {
      auto* item = new QTableWidgetItem(rows[r].value(c));
      if (rightAlignedFrom >= 0 && c >= rightAlignedFrom) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c, item);
    }
}

void GridAppendRow(QTableWidget* grid) {
  const int row = grid->rowCount();
  grid->setRowCount(row + 1);
  grid->setCurrentCell(row, 0);
  grid->setFocus();
}

void GridDeleteCurrentRow(QTableWidget* grid) {
  const int row = grid->currentRow();
  if (row >= 0 && row < grid->rowCount()) grid->removeRow(row);
}
