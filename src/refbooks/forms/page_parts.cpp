/*
 * Builds a grid with a button column inside a group box; MakeGridBox makes the column, AddButton
 * then fills it from the top down.
 */
#include "refbooks/forms/page_parts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QPushButton* AddButton(QWidget* parent, QVBoxLayout* column, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  column->addWidget(b);
  return b;
}

QTableView* MakeGridBox(QGroupBox* box, const char* gridName, QVBoxLayout*& buttons) {
  auto* l = new QHBoxLayout(box);
  auto* grid = new QTableView(box);
  grid->setObjectName(QString::fromLatin1(gridName));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Only the edit key starts an editor, which leaves double clicks free for the pages' own
  // handlers.
  grid->setEditTriggers(QAbstractItemView::EditKeyPressed);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->horizontalHeader()->setStretchLastSection(true);
  l->addWidget(grid, 1);
  buttons = new QVBoxLayout;
  // The box's layout takes ownership of the column; callers only add to it.
  l->addLayout(buttons);
  return grid;
}
