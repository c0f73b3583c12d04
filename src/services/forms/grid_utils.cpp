#include "services/forms/grid_utils.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>

#include "core/errors.h"
#include "core/forms/query_model.h"
#include "core/keys.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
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
void DrawCellPicture(QPainter* painter, const QRect& cell, const QString& name) {
  const QPixmap& picture = GetCachedPicture(name);
  QSize size = picture.size();
  if (size.width() > cell.width() - 4 || size.height() > cell.height() - 4)
    size.scale(cell.size() - QSize(4, 4), Qt::KeepAspectRatio);
  const QRect target(cell.x() + (cell.width() - size.width()) / 2, cell.y() + (cell.height() - size.height()) / 2,
                     size.width(), size.height());
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawPixmap(target, picture);
  painter->restore();
}

int CachedPictureCount() { return int(Cache().pictures.size()); }

void GridEnterOpensRow(QObject* grid, int& key) {
  if (key != VK_RETURN) return;
  key = 0;
  if (auto* view = qobject_cast<QAbstractItemView*>(grid)) Q_EMIT view->doubleClicked(view->currentIndex());
}

int ColumnTitleWidth(const QTableView* grid, int logical) {
  const QHeaderView* h = grid->horizontalHeader();
  return qMax(h->sectionSizeHint(logical), h->minimumSectionSize());
}

namespace {

// Watches one grid's header and viewport; a child of the header, so it lives
// and dies with the grid.
class TColumnFit : public QObject {
 public:
  TColumnFit(QTableView* grid, int nameColumn)
      : QObject(grid->horizontalHeader()), grid_(grid), header_(grid->horizontalHeader()), name_(nameColumn) {
    setObjectName(QStringLiteral("ColumnFit"));
    for (int c = 0; c < header_->count(); ++c) defaults_.insert(c, header_->sectionSize(c));
    // The spare width goes to the name column, not to the last one.
    if (name_ >= 0) header_->setStretchLastSection(false);
    nameBase_ = name_ >= 0 ? header_->sectionSize(name_) : 0;
    gridObject_ = grid_;
    headerObject_ = header_;
    headerViewport_ = header_->viewport();
    grid_->viewport()->installEventFilter(this);
    headerViewport_->installEventFilter(this);
    connect(header_, &QHeaderView::sectionResized, this, &TColumnFit::Resized);
    connect(header_, &QHeaderView::sectionCountChanged, this, [this] { Fit(); });
    if (QAbstractItemModel* m = grid_->model()) {
      connect(m, &QAbstractItemModel::headerDataChanged, this, [this] { Fit(); });
      connect(m, &QAbstractItemModel::modelReset, this, [this] { Fit(); });
    }
    Fit();
  }

  int TitleWidth(int c) const { return ColumnTitleWidth(grid_, c); }

  void SetStored(int c, int w) {
    const int title = TitleWidth(c);
    if (w < title && w != defaults_.value(c)) hand_.insert(c);
    if (c == name_) nameBase_ = w;
    Set(c, w);
    Fit();
  }

  int ToStore(int c) const { return c == name_ ? NameBase() : header_->sectionSize(c); }
  bool Fitting() const { return fitting_; }

  // Every column at least as wide as its title (unless narrowed by hand),
  // then the name column over the rest of the view.
  // A column being hidden (gone) counts as hidden already.
  void Fit(int gone = -1) {
    if (!Alive()) return;
    auto hidden = [this, gone](int c) { return c == gone || header_->isSectionHidden(c); };
    for (int c = 0; c < header_->count(); ++c)
      if (c != name_ && !hand_.contains(c) && !hidden(c) && header_->sectionSize(c) < TitleWidth(c))
        Set(c, TitleWidth(c));
    if (name_ < 0 || name_ >= header_->count() || hidden(name_)) return;
    int others = 0;
    for (int c = 0; c < header_->count(); ++c)
      if (c != name_ && !hidden(c)) others += header_->sectionSize(c);
    Set(name_, qMax(NameBase(), grid_->viewport()->width() - others));
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == headerViewport_) {
      // Between a press and its release on the titles, resizes are the user's.
      if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) byHand_ = true;
      if (e->type() == QEvent::MouseButtonRelease) {
        byHand_ = false;
        Fit();
      }
    } else if (e->type() == QEvent::Resize) {
      Fit();
    }
    return QObject::eventFilter(o, e);
  }

 private:
  // The grid and its header send events while they are destroyed (the
  // header is destroyed with the grid, or replaced): a half-destroyed one
  // is no longer of its class, and its own functions are not to be called.
  bool Alive() const {
    return qobject_cast<QTableView*>(gridObject_) && qobject_cast<QHeaderView*>(headerObject_);
  }

  // The name column's own width: as the user or the program set it, at least
  // its title unless narrowed by hand.
  int NameBase() const { return hand_.contains(name_) ? nameBase_ : qMax(nameBase_, TitleWidth(name_)); }

  void Set(int c, int w) {
    if (header_->sectionSize(c) == w) return;
    const bool was = fitting_;
    fitting_ = true;
    header_->resizeSection(c, w);
    fitting_ = was;
  }

  void Resized(int c, int, int size) {
    if (fitting_) return;
    if (size == 0) {  // a column hidden: the name column takes its room
      Fit(c);
      return;
    }
    if (byHand_) {
      hand_.insert(c);
      if (c == name_) nameBase_ = size;
      else Fit();  // the name column gives or takes what the other one took or gave
      return;
    }
    // The program set a width: the name column's becomes its own.
    if (c == name_) nameBase_ = size;
    Fit();
  }

  QTableView* grid_;
  QHeaderView* header_;
  // The same, taken while whole: only QObject's functions are called on them.
  QObject* gridObject_ = nullptr;
  QObject* headerObject_ = nullptr;
  QWidget* headerViewport_ = nullptr;  // compared only, once the fit has begun
  int name_;
  QHash<int, int> defaults_;  // the program's widths when the fit began
  QSet<int> hand_;            // columns sized by hand: their width stands
  int nameBase_ = 0;          // the name column's width without the spare
  bool byHand_ = false;
  bool fitting_ = false;
};

TColumnFit* FitOf(const QTableView* grid) {
  return dynamic_cast<TColumnFit*>(grid->horizontalHeader()->findChild<QObject*>(
      QStringLiteral("ColumnFit"), Qt::FindDirectChildrenOnly));
}

}  // namespace

void FitGridColumns(QTableView* grid, int nameColumn) {
  if (!FitOf(grid)) new TColumnFit(grid, nameColumn);
}

void SetStoredColumnWidth(QTableView* grid, int logical, int width) {
  if (TColumnFit* fit = FitOf(grid)) fit->SetStored(logical, width);
  else grid->setColumnWidth(logical, width);
}

int ColumnWidthToStore(const QTableView* grid, int logical) {
  const TColumnFit* fit = FitOf(grid);
  return fit ? fit->ToStore(logical) : grid->columnWidth(logical);
}

void OnColumnResized(QTableView* grid, QObject* context, const std::function<void()>& resized) {
  QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, context, [grid, resized] {
    const TColumnFit* fit = FitOf(grid);
    if (!fit || !fit->Fitting()) resized();
  });
}

namespace {

// Shows a stored text as shown(text) does; editors still get the stored one.
class TFigureDelegate : public QStyledItemDelegate {
 public:
  TFigureDelegate(QString (*shown)(const QString&), QObject* parent) : QStyledItemDelegate(parent), shown_(shown) {}
  QString displayText(const QVariant& value, const QLocale&) const override { return shown_(value.toString()); }

 private:
  QString (*shown_)(const QString&);
};

void ShowFigureColumns(QAbstractItemView* grid, const QList<int>& columns, QString (*shown)(const QString&)) {
  auto* delegate = new TFigureDelegate(shown, grid);
  for (int c : columns) grid->setItemDelegateForColumn(c, delegate);
}

}  // namespace

void ShowMoneyColumns(QAbstractItemView* grid, const QList<int>& columns) {
  ShowFigureColumns(grid, columns, MoneyDisplayText);
}

void ShowPriceColumns(QAbstractItemView* grid, const QList<int>& columns) {
  ShowFigureColumns(grid, columns, PriceDisplayText);
}

namespace {

// A list grid's columns are named by their model's fields.
struct TListGrid {
  QTableView* view = nullptr;
  QHeaderView* header = nullptr;
  QStringList fields;  // by logical index
};

TListGrid FindListGrid(QWidget* root, const char* name) {
  TListGrid g;
  auto* view = root->findChild<QTableView*>(QString::fromLatin1(name));
  auto* model = view ? qobject_cast<TQueryModel*>(view->model()) : nullptr;
  if (!model) return g;
  g.view = view;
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
    if (w > 0) SetStoredColumnWidth(g.view, g.header->logicalIndex(n), w);
  }
  moved = sized = false;
  QObject::connect(g.header, &QHeaderView::sectionMoved, root, [&moved] { moved = true; });
  OnColumnResized(g.view, root, [&sized] { sized = true; });
}

void SaveListColumns(QWidget* root, const char* gridName, const char* names, const char* widths, bool moved,
                     bool sized) {
  TListGrid g = FindListGrid(root, gridName);
  if (!g.header) return;
  if (sized)
    for (int n = 0; n < g.header->count(); ++n)
      SaveColumnValue(widths, n, QString::number(ColumnWidthToStore(g.view, g.header->logicalIndex(n))));
  if (moved)
    for (int n = 0; n < g.header->count(); ++n) SaveColumnValue(names, n, g.fields.value(g.header->logicalIndex(n)));
}

QTableWidget* MakeStringGrid(QWidget* parent, const char* name, const QStringList& titles, const QList<int>& widths) {
  auto* g = new QTableWidget(0, int(titles.size()), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setHorizontalHeaderLabels(titles);
  for (int c = 0; c < widths.size(); ++c) {
    g->setColumnWidth(c, widths[c]);
    if (widths[c] == 0) g->setColumnHidden(c, true);
  }
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
  g->setWordWrap(false);
  return g;
}
