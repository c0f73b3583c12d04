/*
 * Shows the goods list beside a tree of goods groups and handles the cards, the groups, merging,
 * sorting, dragging goods onto a group and scanned barcodes. State runs through a few fields:
 * CurrentGroupId is the chosen group, GoodsLocateId the row to return to, ScannedBarcode the code
 * whose rows are tinted. Handlers set these first, close the shared query sqGoods where its rows
 * have changed, and ask the context to refresh; Refresh() then rebuilds tree, filter and row from
 * them. While btnShowGoods is shown the list holds the goods of one barcode, and Refresh() leaves
 * tree and filter alone.
 */
#include "refbooks/forms/page_goods.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/forms/highlight.h"
#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/keys.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/doc_save.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/filterparams.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/tipchoice.h"
#include "services/forms/sheet_export_forms.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/licedit.h"
#include "refbooks/forms/merge.h"
#include "refbooks/forms/page_parts.h"
#include "refbooks/forms/page_reflist.h"
#include "refbooks/forms/podredit.h"
#include "refbooks/forms/postavedit.h"
#include "refbooks/forms/proizvedit.h"
#include "refbooks/ref_delete.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/goods_groups.h"
#include "refbooks/goods_page.h"
#include "refbooks/goodschoice.h"
#include "refbooks/lists.h"
#include "services/forms/scanner_hook.h"
#include "services/program_settings.h"
#include "refbooks/search.h"
#include "services/forms/ui_utils.h"
#include "services/forms/hint.h"
#include "services/forms/addredit.h"
#include "services/forms/grid_utils.h"
#include "services/main_layout.h"
#include "refbooks/org_page.h"
#include "services/users.h"

namespace {

// The goods grid's cells: prices to the right, the rows of the scanned
// barcode on a light background unless selected.
class TGoodsGridDelegate : public QStyledItemDelegate {
 public:
  // The page is also the parent, so it owns the delegate and page_ needs no clean-up.
  explicit TGoodsGridDelegate(TPageGoods* page) : QStyledItemDelegate(page), page_(page) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call fills the option from the model, so it must come first or it would overwrite
    // the alignment and background set below.
    QStyledItemDelegate::initStyleOption(option, index);
    // The column is looked up by its field name through the logical index, so the right alignment
    // stays with the price when the user moves columns.
    if (page_->Model->Columns().value(index.column()) == QLatin1String("price"))
      option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    if (!(option->state & QStyle::State_Selected) && page_->IsScannedRow(index.row()))
      option->backgroundBrush = QColor(255, 248, 227);
  }

 private:
  TPageGoods* page_;
};

}  // namespace

// The order of building matters in places: the delegate is created after Model, which it reads
// when painting, and the tree and grid are filled later by Refresh(), not here.
TPageGoods::TPageGoods(TPageContext& context) : TMainPage(context, QStringLiteral("tpGoods")) {
  auto* page = new QHBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter28"));
  Splitter->setChildrenCollapsible(false);
  page->addWidget(Splitter);

  // The group tree with its buttons.
  Panel28 = new QWidget(Splitter);
  Panel28->setObjectName(QStringLiteral("Panel28"));
  auto* left = new QVBoxLayout(Panel28);
  left->setContentsMargins(0, 0, 0, 0);
  tvGoodsGroups = new QTreeWidget(Panel28);
  tvGoodsGroups->setObjectName(QStringLiteral("tvGoodsGroups"));
  tvGoodsGroups->setHeaderHidden(true);
  tvGoodsGroups->setColumnCount(1);
  // The tree's viewport, not the tree itself, receives drag and drop events, so both the
  // permission and the event filter are set on the viewport.
  tvGoodsGroups->viewport()->setAcceptDrops(true);
  tvGoodsGroups->viewport()->installEventFilter(this);
  left->addWidget(tvGoodsGroups, 1);
  auto* groupButtons = new QGridLayout;
  // The button is returned so that a call can go on to set more on it, as the tooltip below does.
  auto groupButton = [&](const char* name, const QString& text, void (TPageGoods::*handler)(), int row, int col,
                         int span) {
    auto* b = new QPushButton(text, Panel28);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    groupButtons->addWidget(b, row, col, 1, span);
    return b;
  };
  groupButton("btn_newgroup", QStringLiteral("Добавить группу"), &TPageGoods::btnAddGoodsGroupClick, 0, 0, 2);
  groupButton("btn_editgroup", QStringLiteral("Изменить группу"), &TPageGoods::btnEditGoodsGroupClick, 1, 0, 2);
  groupButton("btn_deletegroup", QStringLiteral("Удалить группу"), &TPageGoods::btnDeleteGoodsGroupClick, 2, 0, 2);
  groupButton("btnMakeGroups", QStringLiteral("Создать"), &TPageGoods::btnMakeGroupsClick, 3, 0, 1)
      ->setToolTip(QStringLiteral("Сгруппировать товары по кодам алкогольной продукции"));
  groupButton("btnMakeGroups1", QStringLiteral("Ценники"), &TPageGoods::btnMakeGroups1Click, 3, 1, 1);
  left->addLayout(groupButtons);
  // This signal also fires when code changes the current node. Methods that do so block the tree's
  // signals and call tvGoodsGroupsChange() themselves, so the list is reloaded once.
  connect(tvGoodsGroups, &QTreeWidget::currentItemChanged, this, [this] { tvGoodsGroupsChange(); });
  connect(tvGoodsGroups, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditGoodsGroupClick(); });

  auto* right = new QWidget(Splitter);
  auto* l = new QVBoxLayout(right);
  l->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout();
  auto add = [&](const char* name, const QString& text, void (TPageGoods::*handler)()) {
    auto* b = new QPushButton(text, right);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    row->addWidget(b);
    return b;
  };
  add("btnAddGoods", QStringLiteral("Добавить"), &TPageGoods::btnAddGoodsClick);
  add("btnEditGoods", QStringLiteral("Изменить"), &TPageGoods::btnEditGoodsClick);
  add("btnDeleteGoods", QStringLiteral("Удалить"), &TPageGoods::btnDeleteGoodsClick);
  add("btnFindGoods", QStringLiteral("Найти"), &TPageGoods::btnFindGoodsClick);
  add("btnMergeGoods", QStringLiteral("Убрать дубль"), &TPageGoods::btnMergeGoodsClick);
  add("btnExcelGoods", TSettings::GetSpreadsheetCaption(), &TPageGoods::btnExcelGoodsClick);
  row->addStretch(1);
  btnShowGoods = add("btnShowGoods", QStringLiteral("Все"), &TPageGoods::btnShowGoodsClick);
  // Whether this button is hidden also tells the page's mode: hidden means the normal list, shown
  // means the goods of a scanned barcode. The tests use isHidden() because isVisible() is false as
  // well while the whole page is out of sight.
  btnShowGoods->hide();
  l->addLayout(row);
  DBGridGoods = new QTableView(right);
  DBGridGoods->setObjectName(QStringLiteral("DBGridGoods"));
  Model = new TQueryModel(dm->ListQuery(ListName::sqGoods), this);
  Model->SetColumns({"code", "barcode", "vid", "name", "volume", "price", "proizv_name"},
                    {"Код", "Штрихкод", "Вид", "Наименование", "Объем", "Цена", "Производитель"});
  BindQueryView(DBGridGoods, Model);
  DBGridGoods->setItemDelegate(new TGoodsGridDelegate(this));
  DBGridGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGridGoods->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGridGoods->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridGoods->verticalHeader()->hide();
  DBGridGoods->setWordWrap(false);
  DBGridGoods->verticalHeader()->setDefaultSectionSize(DBGridGoods->fontMetrics().height() + 6);
  DBGridGoods->horizontalHeader()->setSectionsMovable(true);
  const int widths[] = {70, 110, 45, 300, 60, 70};
  // Six widths serve seven columns; the producer, the last one, gets no width here.
  for (int c = 0; c < 6; ++c) DBGridGoods->setColumnWidth(c, widths[c]);
  FitGridColumns(DBGridGoods, Model->ColumnOf(QStringLiteral("name")));
  // Key presses arrive at the grid and mouse events at its viewport, so the filter is needed on
  // both.
  DBGridGoods->installEventFilter(this);
  DBGridGoods->viewport()->installEventFilter(this);
  connect(DBGridGoods, &QTableView::doubleClicked, this, &TPageGoods::btnEditGoodsClick);
  connect(DBGridGoods->horizontalHeader(), &QHeaderView::sectionClicked, this, &TPageGoods::DBGridGoodsTitleClick);
  l->addWidget(DBGridGoods, 1);

  // The right side takes the extra space when the window grows, so the tree keeps its width.
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({TSettings::GetValue(kSettingGroupTreeWidth, QStringLiteral("216")).toInt(), 800});
}

// Handles three things: Enter in the grid opens the card, mouse events on the grid's viewport
// start a drag, and drag events on the tree's viewport end it. Returning true keeps the view's own
// handling out; events not used here go on to the base class.
bool TPageGoods::eventFilter(QObject* watched, QEvent* event) {
  // Events come while the page is still being built.
  if (!DBGridGoods || !tvGoodsGroups) return TMainPage::eventFilter(watched, event);
  if (watched == DBGridGoods && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnEditGoodsClick();
      return true;
    }
  }
  // A goods row is dragged from a data cell of the grid...
  // (The viewport gets paint and other events too: cast only mouse ones.)
  const QEvent::Type type = event->type();
  if (watched == DBGridGoods->viewport() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // Only a left press on a real cell can begin a drag; the empty area under the last row
        // gives an invalid index.
        pressed_ = mouse->button() == Qt::LeftButton && DBGridGoods->indexAt(mouse->position().toPoint()).isValid();
        pressPos_ = mouse->position().toPoint();
        break;
      case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
      case QEvent::MouseMove:
        // The distance is the sum of both directions: with a start distance of 10, moving 6 right
        // and 4 down is enough, 5 and 4 is not. Smaller moves remain ordinary clicks.
        if (pressed_ && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
          // Cleared before the drag runs, because the button release then belongs to the drag and
          // may not reach this filter; a later move would otherwise start a second drag.
          pressed_ = false;
          if (!HasRow()) break;
          auto* drag = new QDrag(DBGridGoods);
          auto* data = new QMimeData;
          // On this page the data serves to recognise the drag as a goods row: the drop checks the
          // format and then takes the goods from the grid's current row, not from this id.
          data->setData(QString::fromLatin1(GoodsMimeType), Model->CurrentId().toUtf8());
          drag->setMimeData(data);
          drag->exec(Qt::MoveAction);
          return true;
        }
        break;
      default:
        break;
    }
  }
  // ...onto a node of the tree.
  if (watched == tvGoodsGroups->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so the one cast fits both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Entering is accepted on the format alone, as Qt sends no move events to a widget that
        // refused the entry. The node under the cursor is judged on each move.
        if (drag->mimeData()->hasFormat(QString::fromLatin1(GoodsMimeType)) &&
            (event->type() == QEvent::DragEnter ||
             tvGoodsGroupsDragOver(tvGoodsGroups->itemAt(drag->position().toPoint()))))
          drag->acceptProposedAction();
        else
          drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* node = tvGoodsGroups->itemAt(drop->position().toPoint());
        // The target is tested again at the drop, since this event carries its own position.
        if (!drop->mimeData()->hasFormat(QString::fromLatin1(GoodsMimeType)) || !tvGoodsGroupsDragOver(node)) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        // The question is asked once the drag has ended; the node is found
        // again then, as the tree may have been reloaded meanwhile.
        const QString id = GroupNodeId(node);
        // The id is captured instead of the node pointer, which a reload would leave dangling.
        // With the page as context the call is dropped if the page is destroyed first.
        QTimer::singleShot(0, this, [this, id] {
          if (QTreeWidgetItem* target = FindGroupNode(tvGoodsGroups, id)) tvGoodsGroupsDragDrop(target);
        });
        return true;
      }
      default:
        break;
    }
  }
  return TMainPage::eventFilter(watched, event);
}

// An open list that is empty, or has no current row, counts as no selection. Handlers test this
// before they use CurrentId().
bool TPageGoods::HasRow() const {
  const TListQuery& q = dm->ListQuery(ListName::sqGoods);
  return q.Active() && !q.IsEmpty() && Model->CurrentRow() >= 0;
}

// The places that open a goods card call this first.
void TPageGoods::ScannerOff() {
  Context().EnableScanner(false);
}

// The new card starts in the group chosen in the tree. If it is saved, the row and the tree go to
// the new goods; if not, both stay as they were, and the list is reloaded in either case.
void TPageGoods::btnAddGoodsClick() {
  ScannerOff();
  QString id;
  if (EditGoodsCard(id, GroupNodeId(tvGoodsGroups->currentItem()))) {
    GoodsLocateId = id;
    CurrentGroupId = FormGoodsEdit()->GroupId;
  }
  // Closing drops the loaded rows, so the refresh has to read the list anew.
  dm->ListQuery(ListName::sqGoods).Close();
  Context().Refresh(objectName());
}

void TPageGoods::btnEditGoodsClick() {
  if (!HasRow()) {
    ShowMsg(QStringLiteral("Не выбран товар"));
    return;
  }
  // GoodsLocateId is set before the card opens, so the refresh returns to this row after Cancel
  // too.
  QString id = GoodsLocateId = Model->CurrentId();
  ScannerOff();
  // With no group chosen all goods are listed, so CurrentGroupId stays empty even if the card
  // moved the goods to another group.
  if (EditGoodsCard(id)) {
    GoodsLocateId = id;
    // The tree follows the goods into the group it was moved to.
    if (FormGoodsEdit()->GroupChanged && !CurrentGroupId.isEmpty()) CurrentGroupId = FormGoodsEdit()->GroupId;
  }
  dm->ListQuery(ListName::sqGoods).Close();
  Context().Refresh(objectName());
}

void TPageGoods::btnDeleteGoodsClick() {
  if (!AskYesNo(QStringLiteral("Удалить товар?"))) return;
  if (!HasRow()) {
    ShowMsg(QStringLiteral("Не выбран товар"));
    return;
  }
  const QString id = Model->CurrentId();
  // The remembered row is forgotten only when it is the goods just deleted. If another id is
  // remembered, or the deletion did not go through, the refresh returns to it.
  if (DeleteGoods(id) && GoodsLocateId == id) GoodsLocateId.clear();
  dm->ListQuery(ListName::sqGoods).Close();
  Context().Refresh(objectName());
}

void TPageGoods::btnFindGoodsClick() {
  SearchGoods(dm->ListQuery(ListName::sqGoods), QString());
}

void TPageGoods::btnMergeGoodsClick() {
  // The merge is an installed hook; without one the button has no effect. The list is reloaded
  // only when the hook reports that a merge took place.
  if (!HasRow() || !TPageRefList::Merge) return;
  if (TPageRefList::Merge(QStringLiteral("Goods"), Model->CurrentId())) {
    dm->ListQuery(ListName::sqGoods).Close();
    Context().Refresh(objectName());
  }
}

void TPageGoods::btnExcelGoodsClick() {
  ExportDBGridToSheet(DBGridGoods, QStringLiteral("Список товаров"), false);
}

// The column number is a logical index, so moved columns still give their own field. A number
// outside the list gives an empty name and the click is ignored.
void TPageGoods::DBGridGoodsTitleClick(int column) {
  const QString field = Model->Columns().value(column).toLower();
  if (field.isEmpty()) return;
  // The goods chooser follows the page's order.
  for (const char* name : {ListName::sqGoods, ListName::sqGoods1}) {
    TListQuery& list = dm->ListQuery(QString::fromLatin1(name));
    Tdm::SetMacros(list, {QStringLiteral("order")},
                   {ListOrderValue(list, SortOrderWithId(field, QStringLiteral("goods.id")))});
  }
  // Only the page's list is opened here; the chooser's list has its order set and is not opened by
  // this method.
  dm->ListQuery(ListName::sqGoods).Open();
  MarkDBGridSortColumn(DBGridGoods, field);
}

// In the normal mode the tree is brought up to date first, because choosing its node sets the
// filter the list is then opened with. In barcode mode only the row and the buttons are renewed.
void TPageGoods::Refresh() {
  // While the list shows a scanned barcode's goods, tree and filter stay.
  if (btnShowGoods->isHidden()) {
    if (TSettings::GetValue(kSettingGoodsGridVariant, QStringLiteral("0")) == QLatin1String("2")) {
      // The selection is dropped only on the change from a shown tree to a hidden one. Otherwise a
      // group nobody can see would go on narrowing the list.
      if (!Panel28->isHidden()) {
        Panel28->hide();
        {
          const QSignalBlocker block(tvGoodsGroups);
          tvGoodsGroups->setCurrentItem(nullptr);
        }
        tvGoodsGroupsChange();
      }
    } else {
      Panel28->show();
      if (GoodsGroupsChanged(GroupsLoadTime)) {
        // Refilling the tree changes its current node. Unblocked, that would run
        // tvGoodsGroupsChange() and overwrite CurrentGroupId, which SelectGroup() below still
        // needs.
        const QSignalBlocker block(tvGoodsGroups);
        FillGroupTree(tvGoodsGroups, GroupsLoadTime, QStringLiteral("Все товары"));
      }
      SelectGroup(CurrentGroupId);
    }
  }
  // Unlike the other lists, the goods list returns to its remembered row on
  // every refresh.
  EnableWidgets(window(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods", "btnMergeGoods"},
                OpenList(dm->ListQuery(ListName::sqGoods), GoodsLocateId, true));
  // The price tags button is usable only when a ShowTags handler has been installed.
  EnableWidgets(window(), {"btnMakeGroups1"}, bool(ShowTags));
  ShowHintPage(19, false);
}

// The signal is blocked and the handler called directly, so the filter is applied exactly once,
// also when the node was already the current one and no signal would come.
void TPageGoods::SelectGroup(const QString& id) {
  {
    const QSignalBlocker block(tvGoodsGroups);
    SelectGroupNode(tvGoodsGroups, id);
  }
  tvGoodsGroupsChange();
}

// The filter is built new with only the group set, so a barcode filter left by a scan is dropped.
// With no current node the group id is empty and all goods are listed.
void TPageGoods::tvGoodsGroupsChange() {
  CurrentGroupId = GroupNodeId(tvGoodsGroups->currentItem());
  TListQuery& q = dm->ListQuery(ListName::sqGoods);
  TGoodsChoiceFilter filter;
  filter.GroupId = CurrentGroupId;
  ApplyGoodsChoiceFilter(q, filter);
  EnableWidgets(window(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods"}, OpenList(q, GoodsLocateId, true));
}

// Leaves the barcode mode. Hiding the button comes first, as it is what Refresh() goes by.
// ScannedBarcode is kept, so the scanned goods remain tinted in the full list.
void TPageGoods::btnShowGoodsClick() {
  btnShowGoods->hide();
  Panel28->show();
  // Clearing the selection shows all goods.
  {
    const QSignalBlocker block(tvGoodsGroups);
    tvGoodsGroups->setCurrentItem(nullptr);
  }
  tvGoodsGroupsChange();
}

// Runs while cells are painted, so it reads the given row without moving the list's current one.
// The bounds are checked because the view may ask for a row that a reopened, shorter list no
// longer has.
bool TPageGoods::IsScannedRow(int row) const {
  if (ScannedBarcode.isEmpty() || row < 0) return false;
  const TListQuery& q = dm->ListQuery(ListName::sqGoods);
  return q.Active() && row < q.RecordCount() && q.DisplayText(row, QStringLiteral("barcode")) == ScannedBarcode;
}

// A scan ends in one of three ways: nothing found gives a message, several goods fill the list
// with just those, and a single match opens its card. An empty code is ignored and leaves the
// earlier marking in place.
void TPageGoods::OnGoodsScan(const QString& code) {
  if (code.isEmpty()) return;
  // The old marking is dropped before the lookup, and the repaint below removes it from the screen
  // even when the new code finds nothing.
  ScannedBarcode.clear();
  const TGoodsScanResult found = FindScannedGoods(code);
  DBGridGoods->viewport()->update();
  if (found.Kind == TGoodsScanResult::NotFound) {
    ShowMsg(found.Message);
    return;
  }
  TListQuery& q = dm->ListQuery(ListName::sqGoods);
  if (found.Kind == TGoodsScanResult::Several) {
    // The new filter has no group, so goods with this barcode are listed whichever group they are
    // in. Hiding the tree matches that, and showing the button stops Refresh() from putting the
    // group filter back.
    TGoodsChoiceFilter filter;
    filter.BarcodeFilter = found.Code;
    ApplyGoodsChoiceFilter(q, filter);
    q.Open();
    ScannedBarcode = found.Code;
    Panel28->hide();
    btnShowGoods->show();
    EnableWidgets(window(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods"}, !q.IsEmpty());
    ShowMsg(found.Message);
    return;
  }
  if (found.Kind != TGoodsScanResult::One) return;
  // The barcode mode must end before the refresh at the bottom; otherwise the old barcode filter
  // would stay and could leave out the goods just scanned.
  if (!btnShowGoods->isHidden()) btnShowGoodsClick();
  GoodsLocateId = found.Id;
  ScannerOff();
  QString id = found.Id;
  EditGoodsCard(id);
  // If the list is narrowed to a group, the tree moves to the group of the scanned goods, since
  // their row could not be found in another one. With all goods listed nothing has to move.
  if (!CurrentGroupId.isEmpty()) CurrentGroupId = FormGoodsEdit()->GroupId;
  q.Close();
  Context().Refresh(objectName());
}

// The root and empty space have an empty id and refuse a drop. The node for goods without a group
// has an id of its own, NoGroupMarker, so it accepts one.
bool TPageGoods::tvGoodsGroupsDragOver(const QTreeWidgetItem* node) const { return !GroupNodeId(node).isEmpty(); }

// Runs after the drag has ended, so the target and the current row are checked again. When
// DropGoodsOnGroup returns false the tree and the list stay as they are.
void TPageGoods::tvGoodsGroupsDragDrop(QTreeWidgetItem* node) {
  if (!tvGoodsGroupsDragOver(node) || !HasRow()) return;
  GoodsLocateId = Model->CurrentId();
  if (!DropGoodsOnGroup(GoodsLocateId, GroupNodeId(node), node->text(0))) return;
  // The tree follows the goods to the target group, where their row can be found again. The node
  // is read before the refresh, which may refill the tree and delete it.
  CurrentGroupId = GroupNodeId(node);
  dm->ListQuery(ListName::sqGoods).Close();
  Context().Refresh(objectName());
}

namespace {
// The highlighted node's group: empty for none highlighted, the root and "Вне групп".
QString SelectedGroup(QTreeWidget* tree) {
  const QString id = GroupNodeId(HighlightedItem(tree));
  // The node for goods without a group is no stored group, so it counts as none: it cannot be
  // edited or deleted, and a group added there gets no parent.
  return id == NoGroupMarker ? QString() : id;
}
}  // namespace

void TPageGoods::btnAddGoodsGroupClick() {
  TFormGoodsGroupEdit editor(this);
  editor.ParentId = SelectedGroup(tvGoodsGroups);
  // A non-empty parent id means a node is highlighted, so its text can be read without another
  // null check.
  if (!editor.ParentId.isEmpty()) editor.ParentName = HighlightedItem(tvGoodsGroups)->text(0);
  ExecDialog(editor);
  // Taken whatever button closed the editor: the tree goes to the group the editor ends with.
  CurrentGroupId = editor.GroupId;
  Context().Refresh(objectName());
}

void TPageGoods::btnEditGoodsGroupClick() {
  const QString id = SelectedGroup(tvGoodsGroups);
  if (id.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана группа!"));
    return;
  }
  // The editor gets just the id of the group; ParentId is set only when adding. Afterwards its
  // GroupId becomes the node to select.
  TFormGoodsGroupEdit editor(this);
  editor.GroupId = id;
  ExecDialog(editor);
  CurrentGroupId = editor.GroupId;
  Context().Refresh(objectName());
}

void TPageGoods::btnDeleteGoodsGroupClick() {
  const QString id = SelectedGroup(tvGoodsGroups);
  if (id.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана группа!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Удалить группу?"))) return;
  // After a deletion the id would point to no node, so the page goes back to all goods. If the
  // group was not deleted it stays selected.
  if (DeleteGoodsGroup(id)) CurrentGroupId.clear();
  Context().Refresh(objectName());
}

void TPageGoods::btnMakeGroupsClick() {
  if (!AskYesNo(QStringLiteral(
          "Сгруппировать группы товаров по кодам алкогольной продукции? (существующие группы будут удалены!)")))
    return;
  if (!MakeGroupsByVid()) return;
  // The old groups are gone by now, so the remembered id has to be cleared before the refresh
  // looks for it in the new tree.
  CurrentGroupId.clear();
  dm->ListQuery(ListName::sqGoods).Close();
  Context().Refresh(objectName());
  // The message comes after the refresh, so the new groups are already in place when the user
  // reads it.
  ShowMsg(QStringLiteral("Обработка закончена!"));
}

void TPageGoods::btnMakeGroups1Click() {
  if (ShowTags) ShowTags();
}

void TPageGoods::LoadLayout() {
  LoadListColumns(this, "DBGridGoods", kGoodsColNames, kGoodsColWidths, GoodsColsMoved, GoodsColsSized);
}
void TPageGoods::SaveLayout() {
  SaveListColumns(this, "DBGridGoods", kGoodsColNames, kGoodsColWidths, GoodsColsMoved, GoodsColsSized);
}
