#include "services/forms/grid_utils.h"

#include <QAbstractItemView>
#include <QHash>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>

#include "core/errors.h"
#include "core/forms/query_model.h"
#include "core/keys.h"
#include "core/misc.h"
#include "services/grid_utils.h"
#include "services/main_layout.h"

bool FindCodeInGrid(QTableWidget* grid, const QString& code, bool fromStart, const QList<int>& textColumns,
                    const QList<int>& alccodeColumns) {
  if (code.isEmpty()) return false;
  const QString alccode = FindCodeAlccode(code, !alccodeColumns.isEmpty());
  const int from = fromStart ? 0 : grid->currentRow() + 1;
  const int row = FindCodeRow(
      [grid](int r, int c) {
        const QTableWidgetItem* item = grid->item(r, c);
        return item ? item->text() : QString();
      },
      grid->rowCount(), from, code, alccode, textColumns, alccodeColumns);
  if (row < 0) return false;
  grid->setCurrentCell(row, qMin(1, grid->columnCount() - 1));
  return true;
}

namespace {

// Never emptied: a picture once drawn is drawn again on the next repaint.
struct TPictureCache {
  QHash<QString, QPixmap> pictures;
};

TPictureCache& Cache() {
  static TPictureCache cache;
  return cache;
}

}  // namespace

void CachePicture(const QString& name) {
  if (Cache().pictures.contains(name)) return;
  QPixmap picture;
  if (!picture.loadFromData(LoadResource(name)))
    throw Exception(QStringLiteral("Ресурс не найден: ") + name);
  Cache().pictures.insert(name, picture);
}

const QPixmap& GetCachedPicture(const QString& name) {
  CachePicture(name);
  return *Cache().pictures.constFind(name);
}

int GetCachedPictureWidth(const QString& name) { return GetCachedPicture(name).width(); }
int GetCachedPictureHeight(const QString& name) { return GetCachedPicture(name).height(); }
int CachedPictureCount() { return int(Cache().pictures.size()); }

void GridEnterOpensRow(QObject* grid, int& key) {
  if (key != VK_RETURN) return;
  key = 0;
  if (auto* view = qobject_cast<QAbstractItemView*>(grid)) Q_EMIT view->doubleClicked(view->currentIndex());
}

namespace {

// A list grid's columns are named by their model's fields.
struct TListGrid {
  QHeaderView* header = nullptr;
  QStringList fields;  // by logical index
};

TListGrid FindListGrid(QWidget* root, const char* name) {
  TListGrid g;
  auto* view = root->findChild<QTableView*>(QString::fromLatin1(name));
  auto* model = view ? qobject_cast<TQueryModel*>(view->model()) : nullptr;
  if (!model) return g;
  g.header = view->horizontalHeader();
  g.fields = model->Columns();
  return g;
}

}  // namespace

// Moves the columns to their stored positions and gives them their stored
// widths; later moves and resizes raise the page's flags.
void LoadListColumns(QWidget* root, const char* gridName, const char* names, const char* widths, bool& moved,
                     bool& sized) {
  TListGrid g = FindListGrid(root, gridName);
  if (!g.header) return;
  QStringList visual;
  for (int v = 0; v < g.header->count(); ++v) visual << g.fields.value(g.header->logicalIndex(v));
  const QStringList order = ApplyStoredColumnOrder(visual, StoredColumnNames(names, g.header->count()));
  for (int n = 0; n < order.size(); ++n) {
    const int logical = int(g.fields.indexOf(order[n]));
    if (logical >= 0) g.header->moveSection(g.header->visualIndex(logical), n);
  }
  for (int n = 0; n < g.header->count(); ++n) {
    const int w = StoredColumnValue(widths, n, 0);
    if (w > 0) g.header->resizeSection(g.header->logicalIndex(n), w);
  }
  moved = sized = false;
  QObject::connect(g.header, &QHeaderView::sectionMoved, root, [&moved] { moved = true; });
  QObject::connect(g.header, &QHeaderView::sectionResized, root, [&sized] { sized = true; });
}

void SaveListColumns(QWidget* root, const char* gridName, const char* names, const char* widths, bool moved,
                     bool sized) {
  TListGrid g = FindListGrid(root, gridName);
  if (!g.header) return;
  if (sized)
    for (int n = 0; n < g.header->count(); ++n)
      SaveColumnValue(widths, n, QString::number(g.header->sectionSize(g.header->logicalIndex(n))));
  if (moved)
    for (int n = 0; n < g.header->count(); ++n) SaveColumnValue(names, n, g.fields.value(g.header->logicalIndex(n)));
}

