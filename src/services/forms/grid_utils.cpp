#include "services/forms/grid_utils.h"

#include <QHash>
#include <QTableWidget>

#include "core/errors.h"
#include "core/misc.h"
#include "services/grid_utils.h"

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
