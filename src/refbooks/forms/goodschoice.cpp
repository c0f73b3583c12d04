/*
 * Shows the goods list with a group tree, a quick text filter and a details panel, and hands back
 * the goods chosen. ChooseGoodsEx sets the barcode, rests mode and preset goods on the one shared
 * window before running it. Filter changes go through ApplyGoodsFilter into the query sqGoods1,
 * which belongs to dm, so dm must exist before the window. RefreshGoodsChoice brings tree, query
 * and cursor in line, and SelectCurrentRow carries the query's cursor into the grid. Closing
 * passes through done(), which reads the current row into ChosenGoods, releases the scanner and
 * stores the layout.
 */
#include "refbooks/forms/goodschoice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/forms/settings_forms.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "fiscal/fr_int.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/search.h"
#include "refbooks/goods_groups.h"
#include "refbooks/lists.h"
#include "refbooks/search.h"
#include "services/errorreport.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/scanner.h"

namespace {

// The stored layout is keyed in two ways: names by position (0, 1, 2), widths by field name, so a
// width stays with its field wherever the column is.
const QString kColName = QStringLiteral("GRID_GOODS_COL_NAME");
const QString kColWidth = QStringLiteral("GRID_GOODS_COL_WIDTH");

// The width that shows a price up to 999 999,99 whole, in the grid's font.
int PriceColumnWidth(const QTableView* grid) {
  // Item views leave this margin on both sides of the text, hence twice below: with a pixel metric
  // of 2 the margin is 3 and the column gets 8 pixels beyond the text.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  return grid->fontMetrics().horizontalAdvance(FormatNumberGrouped(2, 999999.99)) + 2 * margin + 2;
}

QString GridVariant() { return TSettings::GetValue("SYSTEM", "", "GOODS_GRID_VARIANT", "0"); }

}  // namespace

TFormGoodsChoice::TFormGoodsChoice(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormGoodsChoice"));
  setWindowTitle(QStringLiteral("Выбор товара"));
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  auto* splitter = new QSplitter(this);
  TreePanel = new QWidget(splitter);
  auto* tl = new QVBoxLayout(TreePanel);
  tvGoodsGroups = new QTreeWidget(TreePanel);
  tvGoodsGroups->setObjectName(QStringLiteral("tvGoodsGroups"));
  tvGoodsGroups->setHeaderHidden(true);
  tl->addWidget(tvGoodsGroups);
  auto* gb = new QHBoxLayout;
  btnAddGoodsGroup = button("btnAddGoodsGroup", QStringLiteral("Добавить"));
  btnEditGoodsGroup = button("btnEditGoodsGroup", QStringLiteral("Изменить"));
  btnDeleteGoodsGroup = button("btnDeleteGoodsGroup", QStringLiteral("Удалить"));
  for (auto* b : {btnAddGoodsGroup, btnEditGoodsGroup, btnDeleteGoodsGroup}) gb->addWidget(b);
  tl->addLayout(gb);

  auto* right = new QWidget(splitter);
  auto* rl = new QVBoxLayout(right);
  FastPanel = new QWidget(right);
  auto* fl = new QHBoxLayout(FastPanel);
  fl->setContentsMargins(0, 0, 0, 0);
  edFastChoice = new QLineEdit(FastPanel);
  edFastChoice->setObjectName(QStringLiteral("edFastChoice"));
  edFastChoice->installEventFilter(this);
  SpeedButton1 = new QToolButton(FastPanel);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("×"));
  SpeedButton1->setToolTip(QStringLiteral("Убрать отбор"));
  fl->addWidget(new QLabel(QStringLiteral("Отбор по коду или наименованию:"), FastPanel));
  fl->addWidget(edFastChoice, 1);
  fl->addWidget(SpeedButton1);
  rl->addWidget(FastPanel);
  cbOnlyRest = new QCheckBox(QStringLiteral("Только остатки"), right);
  cbOnlyRest->setObjectName(QStringLiteral("cbOnlyRest"));
  rl->addWidget(cbOnlyRest);

  DBGridGoods = new QTableView(right);
  DBGridGoods->setObjectName(QStringLiteral("DBGridGoods"));
  DBGridGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGridGoods->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGridGoods->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridGoods->verticalHeader()->hide();
  DBGridGoods->horizontalHeader()->setSectionsMovable(true);
  DBGridGoods->horizontalHeader()->setSectionsClickable(true);
  DBGridGoods->installEventFilter(this);
  Model = new TQueryModel(dm->ListQuery(ListName::sqGoods1), this);
  Model->SetColumns({"code", "barcode", "vid", "name", "volume", "price", "samount"},
                    {"Код", "Штрихкод", "Вид", "Наименование", "Объем", "Цена", "Остаток"});
  BindQueryView(DBGridGoods, Model);
  const int widths[] = {40, 85, 30, 152, 60, 60, 60};
  for (int i = 0; i < 7; ++i) DBGridGoods->setColumnWidth(i, widths[i]);
  const int price = Model->ColumnOf(QStringLiteral("price"));
  DBGridGoods->setColumnWidth(price, qMax(widths[price], PriceColumnWidth(DBGridGoods)));
  FitGridColumns(DBGridGoods, Model->ColumnOf(QStringLiteral("name")));
  rl->addWidget(DBGridGoods, 1);

  GoodsButtons = new QWidget(right);
  auto* bl = new QHBoxLayout(GoodsButtons);
  bl->setContentsMargins(0, 0, 0, 0);
  btnAddGoods = button("btnAddGoods", QStringLiteral("Добавить"));
  btnEditGoods = button("btnEditGoods", QStringLiteral("Изменить"));
  btnDeleteGoods = button("btnDeleteGoods", QStringLiteral("Удалить"));
  btnFindGoods = button("btnFindGoods", QStringLiteral("Найти.."));
  for (auto* b : {btnAddGoods, btnEditGoods, btnDeleteGoods, btnFindGoods}) bl->addWidget(b);
  bl->addStretch(1);
  rl->addWidget(GoodsButtons);

  auto* details = new QGridLayout;
  auto detail = [&](const char* name, const QString& caption, int row, int col) {
    auto* e = new QLineEdit(right);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    details->addWidget(new QLabel(caption, right), row, col * 2);
    details->addWidget(e, row, col * 2 + 1);
    return e;
  };
  edProizv = detail("edProizv", QStringLiteral("Производитель"), 0, 0);
  edINN = detail("edINN", QStringLiteral("ИНН"), 0, 1);
  edKPP = detail("edKPP", QStringLiteral("КПП"), 0, 2);
  edBarcode = detail("edBarcode", QStringLiteral("Штрихкод"), 1, 0);
  edCode = detail("edCode", QStringLiteral("Код"), 1, 1);
  edVid = detail("edVid", QStringLiteral("Вид"), 1, 2);
  edVolume = detail("edVolume", QStringLiteral("Объем"), 2, 0);
  edAlccode = detail("edAlccode", QStringLiteral("Alccode"), 2, 1);
  rl->addLayout(details);
  splitter->setStretchFactor(1, 1);

  auto* root = new QVBoxLayout(this);
  root->addWidget(splitter, 1);
  auto* ok = new QHBoxLayout;
  btnOK = button("btnOK", QStringLiteral("ОК"));
  btnOK->setDefault(true);
  btnCancel = button("btnCancel", QStringLiteral("Отмена"));
  ok->addStretch(1);
  ok->addWidget(btnOK);
  ok->addWidget(btnCancel);
  root->addLayout(ok);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFormGoodsChoice::SpeedButton1Click);
  // Toggles made by code while the box is hidden must not change the filter; FormShow takes over
  // the box's state at the next showing.
  connect(cbOnlyRest, &QCheckBox::toggled, this, [this](bool on) {
    if (cbOnlyRest->isVisible()) SetOnlyRests(on);
  });
  connect(DBGridGoods, &QTableView::doubleClicked, this, [this] { done(QDialog::Accepted); });
  connect(DBGridGoods->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TFormGoodsChoice::DBGridGoodsTitleClick);
  connect(DBGridGoods->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { ColumnsMoved = true; });
  OnColumnResized(DBGridGoods, this, [this] { WidthsChanged = true; });
  connect(DBGridGoods->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFormGoodsChoice::ShowDetails);
  connect(Model, &QAbstractItemModel::modelReset, this, &TFormGoodsChoice::ShowDetails);
  connect(btnFindGoods, &QPushButton::clicked, this, &TFormGoodsChoice::btnFindGoodsClick);
  connect(btnAddGoods, &QPushButton::clicked, this, &TFormGoodsChoice::btnAddGoodsClick);
  connect(btnEditGoods, &QPushButton::clicked, this, &TFormGoodsChoice::btnEditGoodsClick);
  connect(btnDeleteGoods, &QPushButton::clicked, this, &TFormGoodsChoice::btnDeleteGoodsClick);
  connect(btnAddGoodsGroup, &QPushButton::clicked, this, &TFormGoodsChoice::btnAddGoodsGroupClick);
  connect(btnEditGoodsGroup, &QPushButton::clicked, this, &TFormGoodsChoice::btnEditGoodsGroupClick);
  connect(tvGoodsGroups, &QTreeWidget::itemDoubleClicked, this, &TFormGoodsChoice::btnEditGoodsGroupClick);
  connect(btnDeleteGoodsGroup, &QPushButton::clicked, this, &TFormGoodsChoice::btnDeleteGoodsGroupClick);
  connect(tvGoodsGroups, &QTreeWidget::currentItemChanged, this, &TFormGoodsChoice::tvGoodsGroupsChange);

  resize(900, 560);
  TSettingsForms::LoadFormSize(this);
  // The stored column order (by field name) and widths.
  QHeaderView* header = DBGridGoods->horizontalHeader();
  // Moves each stored field to its position until a position has no entry: with "0" holding name,
  // name goes from visual place 3 to 0. Going from left to right keeps the places already settled.
  // Unknown fields are skipped, and qMin keeps the target within the header.
  for (int i = 0;; ++i) {
    const QString field = TSettings::GetValue(objectName(), kColName, QString::number(i), QString());
    if (field.isEmpty()) break;
    const int logical = Model->ColumnOf(field);
    if (logical >= 0) header->moveSection(header->visualIndex(logical), qMin(i, header->count() - 1));
  }
  for (int c = 0; c < Model->columnCount(); ++c) {
    const QString w = TSettings::GetValue(objectName(), kColWidth, Model->Columns()[c], QString());
    if (!w.isEmpty()) SetStoredColumnWidth(DBGridGoods, c, qMax(1, w.toInt()));
  }
  // Layouts stored with the old narrow price column cut every price from
  // 1 000 up ("1 099,…"); a price is shown whole.
  if (DBGridGoods->columnWidth(price) < PriceColumnWidth(DBGridGoods))
    SetStoredColumnWidth(DBGridGoods, price, PriceColumnWidth(DBGridGoods));
  // Applying the stored layout can raise these flags through the header signals; left set, they
  // would make SaveLayout write it back without a change by the user.
  ColumnsMoved = WidthsChanged = false;
  ChosenGoods.ID.clear();
  cbOnlyRest->blockSignals(true);
  cbOnlyRest->setChecked(TSettings::GetValue("SYSTEM", "GOODS", "ONLY_RESTS", "0") == u"1");
  cbOnlyRest->blockSignals(false);
  ApplyGoodsFilter();
}

// SaveLayout needs the header and the model's column names, so it comes before the model goes.
// Deleting the model here takes it out of the window's children, so it is not deleted twice.
TFormGoodsChoice::~TFormGoodsChoice() {
  SaveLayout();
  ClearGroupTree(tvGoodsGroups);
  delete Model;
}

// On every closing: the window lives as long as the program, which may end
// without destroying it.
void TFormGoodsChoice::SaveLayout() {
  if (WasShown) TSettingsForms::SaveFormSize(this);
  QHeaderView* header = DBGridGoods->horizontalHeader();
  // The rest column goes last before the order is stored, wherever it was dragged. That move
  // raises ColumnsMoved again, so the flags are cleared at the end.
  if (ColumnsMoved) {
    const int samount = Model->ColumnOf(QStringLiteral("samount"));
    if (samount >= 0) header->moveSection(header->visualIndex(samount), header->count() - 1);
    for (int v = 0; v < header->count(); ++v)
      TSettings::SetValue(objectName(), kColName, QString::number(v), Model->Columns()[header->logicalIndex(v)]);
  }
  if (WidthsChanged)
    for (int c = 0; c < Model->columnCount(); ++c)
      TSettings::SetValue(objectName(), kColWidth, Model->Columns()[c], QString::number(ColumnWidthToStore(DBGridGoods, c)));
  TSettings::SetValue("SYSTEM", "GOODS", "ONLY_RESTS", cbOnlyRest->isChecked() ? "1" : "0");
  ColumnsMoved = WidthsChanged = false;
}

void TFormGoodsChoice::SetBarcodeFilter(const QString& barcode) {
  if (barcode == BarcodeFilter) return;
  BarcodeFilter = barcode;
  ApplyGoodsFilter();
}

void TFormGoodsChoice::SetRestsMode(bool on) {
  if (on == RestsMode) return;
  RestsMode = on;
  // OnlyRests has a meaning only within rests mode, and its box is hidden outside it.
  if (!on) OnlyRests = false;
  ApplyGoodsFilter();
}

void TFormGoodsChoice::SetOnlyRests(bool only) {
  if (!RestsMode || only == OnlyRests) return;
  OnlyRests = only;
  ApplyGoodsFilter();
  RefreshGoodsChoice();
}

// The filter fields reach the query only here, so a changed field has no effect until this runs.
// The quick text is read from the edit itself, and text typed but not confirmed with Enter joins
// in at the next call. While the window is hidden the query is not opened; RefreshGoodsChoice does
// that at the showing.
void TFormGoodsChoice::ApplyGoodsFilter() {
  TGoodsChoiceFilter f;
  f.BarcodeFilter = BarcodeFilter;
  f.GroupId = CurrentGroupId;
  f.FastText = edFastChoice->text();
  f.RestsMode = RestsMode;
  f.RestsOrgId = RestsOrgId;
  f.RestsPodrId = RestsPodrId;
  f.OnlyRests = OnlyRests;
  ApplyGoodsChoiceFilter(dm->ListQuery(ListName::sqGoods1), f);
  if (isVisible()) {
    dm->ListQuery(ListName::sqGoods1).Open();
    SelectCurrentRow();
  }
  UpdateButtons();
}

void TFormGoodsChoice::UpdateButtons() {
  const bool rows = dm->ListQuery(ListName::sqGoods1).Active() && !dm->ListQuery(ListName::sqGoods1).IsEmpty();
  btnEditGoods->setEnabled(rows);
  btnDeleteGoods->setEnabled(rows);
}

void TFormGoodsChoice::SelectCurrentRow() {
  const int row = Model->CurrentRow();
  // The current column is kept; without a current cell column() is -1 and becomes 0.
  if (row >= 0) DBGridGoods->setCurrentIndex(Model->index(row, qMax(0, DBGridGoods->currentIndex().column())));
  // Called outright, since the grid signals no row change when the same row number now holds other
  // goods.
  ShowDetails();
}

void TFormGoodsChoice::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormGoodsChoice::FormShow() {
  // The scanner object lives from here until done(), so codes are taken only while the window is
  // open.
  Scanner = std::make_unique<TScanner>(this, [this](const QString& code) { GoodsChoiceScan(code); });
  WasShown = true;
  const int samount = Model->ColumnOf(QStringLiteral("samount"));
  DBGridGoods->setColumnHidden(samount, !RestsMode);
  if (RestsMode && DBGridGoods->columnWidth(samount) < 60) DBGridGoods->setColumnWidth(samount, 60);
  const QString order = Tdm::GetMacro(dm->ListQuery(ListName::sqGoods1), QStringLiteral("order"));
  // A sort by rest may remain from an earlier showing in rests mode; the filter is applied again
  // before the sort arrow is taken from the query's order.
  if (!RestsMode && order.contains(QLatin1String("samount"))) ApplyGoodsFilter();
  const QString sorted = ListSortField(dm->ListQuery(ListName::sqGoods1), Model->Columns());
  if (!sorted.isEmpty()) DBGridGoods->horizontalHeader()->setSortIndicator(Model->ColumnOf(sorted), Qt::AscendingOrder);
  DBGridGoods->horizontalHeader()->setSortIndicatorShown(!sorted.isEmpty());
  const bool barcode = !BarcodeFilter.isEmpty();
  // A barcode filter limits the choice to the goods of one code, so the tree, quick filter and
  // buttons are put away; variant "2" hides just the tree.
  TreePanel->setVisible(GridVariant() != u"2" && !barcode);
  FastPanel->setVisible(!barcode);
  GoodsButtons->setVisible(!barcode);
  // With goods preset the box stays hidden, which makes OnlyRests false below, so the preset row
  // is not filtered out for lack of a rest.
  cbOnlyRest->setVisible(RestsMode && !barcode && ChosenGoods.ID.isEmpty());
  const bool only = cbOnlyRest->isVisible() && cbOnlyRest->isChecked();
  if (only != OnlyRests) {
    OnlyRests = only;
    ApplyGoodsFilter();
  }
  RefreshGoodsChoice();
  if (FastPanel->isVisible()) edFastChoice->setFocus();
  else DBGridGoods->setFocus();
}

// Brings tree, query and cursor in line with CurrentGroupId and ChosenGoods. CurrentGroupId leads
// and the highlighted node follows. loadingTree_ keeps tvGoodsGroupsChange from taking the
// selections made here for the user's and running the filter in between.
void TFormGoodsChoice::RefreshGoodsChoice() {
  if (GoodsGroupsChanged(GroupTreeStamp)) {
    loadingTree_ = true;
    FillGroupTree(tvGoodsGroups, GroupTreeStamp, QStringLiteral("Все товары"));
    tvGoodsGroups->expandToDepth(0);
    SelectGroupNode(tvGoodsGroups, CurrentGroupId);
    loadingTree_ = false;
  }
  if (!ChosenGoods.ID.isEmpty()) {
    // Preset goods outside the current group would not be in the list: with group 7 open and goods
    // from group 5, the view falls back to the root.
    if (!IsGoodsInGroupView(ChosenGoods.ID, CurrentGroupId)) {
      CurrentGroupId.clear();
      loadingTree_ = true;
      SelectGroupNode(tvGoodsGroups, QString());
      loadingTree_ = false;
      ApplyGoodsFilter();
    }
  } else {
    QString selected;
    GetSelectedGroupId(tvGoodsGroups, selected);
    // selected is empty both for the root and for no highlighted node; currentItem() tells the two
    // apart.
    if (tvGoodsGroups->currentItem() && selected != CurrentGroupId) {
      loadingTree_ = true;
      SelectGroupNode(tvGoodsGroups, CurrentGroupId);
      loadingTree_ = false;
      ApplyGoodsFilter();
    }
  }
  if (!dm->ListQuery(ListName::sqGoods1).Active()) {
    try {
      dm->ListQuery(ListName::sqGoods1).Open();
    } catch (const Exception& e) {
      SendErrorReport(e, dm->ListQuery(ListName::sqGoods1).BuildSql().Sql);
      throw;
    }
  } else {
    Model->Refresh();
  }
  UpdateButtons();
  if (!ChosenGoods.ID.isEmpty()) {
    // The cursor moves in the query first; SelectCurrentRow then carries it to the grid. Goods not
    // in the list leave the cursor where it was.
    const int row = Model->RowOfId(ChosenGoods.ID);
    if (row >= 0) {
      dm->ListQuery(ListName::sqGoods1).MoveTo(row);
      DBGridGoods->setFocus();
    }
  }
  SelectCurrentRow();
}

// Only moves the cursor; the user still has to confirm. An excise mark is looked up by the alccode
// taken from it, other codes by barcode. RowOf searches the rows under the current filters, as the
// messages say, and a miss leaves the cursor alone.
void TFormGoodsChoice::GoodsChoiceScan(const QString& code) {
  const int kind = GetCodeKind(code);
  TListQuery& q = dm->ListQuery(ListName::sqGoods1);
  if (kind == ckExciseOld || kind == ckExciseNew) {
    const QString alccode = GetMarkAlccode(code);
    const int row = q.RowOf(QStringLiteral("alccode"), alccode);
    if (row < 0) {
      ShowMsgFmt(QStringLiteral("Товар с алкокодом %s не найден!\r\nПоиск с учетом отборов, для поиска по всему "
                                "справочнику сканируйте непосредственно в форме документа!"),
                 alccode);
      return;
    }
    q.MoveTo(row);
  } else {
    const QString barcode = GetCodeGtin(code);
    const int row = q.RowOf(QStringLiteral("barcode"), barcode);
    if (row < 0) {
      ShowMsgFmt(QStringLiteral("Товар с штрихкодом %s не найден!\r\nПоиск с учетом отборов, для поиска по всему "
                                "справочнику сканируйте непосредственно в форме документа!"),
                 barcode);
      return;
    }
    q.MoveTo(row);
  }
  SelectCurrentRow();
}

// column is the logical index, so it names the same field after columns were dragged. The arrow is
// always ascending; goods.id goes into the order beside the field, as rows equal in price, for
// example, would otherwise have no fixed order. ApplyGoodsFilter opens the query only in a visible
// window, hence the check after it.
void TFormGoodsChoice::DBGridGoodsTitleClick(int column) {
  const QString field = Model->Columns().value(column);
  if (field.isEmpty()) return;
  TListQuery& list = dm->ListQuery(ListName::sqGoods1);
  list.Close();
  Tdm::SetMacros(list, {QStringLiteral("order")},
                 {ListOrderValue(list, SortOrderWithId(field, QStringLiteral("goods.id")))});
  ApplyGoodsFilter();
  if (!dm->ListQuery(ListName::sqGoods1).Active()) dm->ListQuery(ListName::sqGoods1).Open();
  DBGridGoods->horizontalHeader()->setSortIndicatorShown(true);
  DBGridGoods->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
  SelectCurrentRow();
}

// An empty text is ignored: dropping the filter is the job of SpeedButton1. The focus then goes to
// the grid, where a second Enter accepts the row.
void TFormGoodsChoice::edFastChoiceEnter() {
  if (edFastChoice->text().isEmpty()) return;
  ApplyGoodsFilter();
  DBGridGoods->setFocus();
}

// ApplyGoodsFilter reads the edit, so it must be cleared first.
void TFormGoodsChoice::SpeedButton1Click() {
  edFastChoice->clear();
  ApplyGoodsFilter();
  edFastChoice->setFocus();
}

void TFormGoodsChoice::btnFindGoodsClick() {
  if (SearchGoods(dm->ListQuery(ListName::sqGoods1), QString())) SelectCurrentRow();
}

void TFormGoodsChoice::btnAddGoodsClick() {
  QString id;
  // The marker is no group id, so for goods added under it the card gets an empty group.
  const QString group = CurrentGroupId == NoGroupMarker ? QString() : CurrentGroupId;
  if (!EditGoodsCard(id, group)) return;
  // New goods may have no rest and would be missing from the list. While the box is visible,
  // unchecking it already resets OnlyRests; the assignment covers a hidden box.
  cbOnlyRest->setChecked(false);
  OnlyRests = false;
  ChosenGoods = dm->GetGoods(id);
  CurrentGroupId = dm->GetFirstValueFmt("SELECT parent FROM goods WHERE id=%s", {id.toLongLong()}, QString());
  ApplyGoodsFilter();
  RefreshGoodsChoice();
}

void TFormGoodsChoice::btnEditGoodsClick() {
  if (!dm->ListQuery(ListName::sqGoods1).Active() || dm->ListQuery(ListName::sqGoods1).IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран товар"));
    return;
  }
  QString id = Model->CurrentId();
  // The result is not looked at: goods and group are read again either way, which gives the stored
  // values after a cancel too.
  EditGoodsCard(id);
  ChosenGoods = dm->GetGoods(id);
  CurrentGroupId = dm->GetFirstValueFmt("SELECT parent FROM goods WHERE id=%s", {id.toLongLong()}, QString());
  ApplyGoodsFilter();
  RefreshGoodsChoice();
}

void TFormGoodsChoice::btnDeleteGoodsClick() {
  if (!AskYesNo(QStringLiteral("Удалить товар?"))) return;
  if (!dm->ListQuery(ListName::sqGoods1).Active() || dm->ListQuery(ListName::sqGoods1).IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран товар"));
    return;
  }
  const QString id = Model->CurrentId();
  // Otherwise RefreshGoodsChoice would go on looking for the deleted goods.
  if (DeleteGoodsRow(id) && ChosenGoods.ID == id) ChosenGoods.ID.clear();
  RefreshGoodsChoice();
}

void TFormGoodsChoice::btnAddGoodsGroupClick() {
  TFormGoodsGroupEdit editor(this);
  QString parent;
  GetSelectedGroupId(tvGoodsGroups, parent);
  if (parent == NoGroupMarker) parent.clear();
  editor.GroupId.clear();
  editor.ParentId = parent;
  editor.ParentName = parent.isEmpty() ? QString() : dm->GetGoodsGroupName(parent);
  ExecDialog(editor);
  // GroupId went in empty, and whatever it holds after the dialog becomes the current group; if
  // still empty, it means the root.
  CurrentGroupId = editor.GroupId;
  // With goods preset, RefreshGoodsChoice would follow the goods rather than the new group.
  ChosenGoods.ID.clear();
  RefreshGoodsChoice();
}

void TFormGoodsChoice::btnEditGoodsGroupClick() {
  QString id;
  GetSelectedGroupId(tvGoodsGroups, id);
  if (id.isEmpty() || id == NoGroupMarker) {
    ShowMsg(QStringLiteral("Не выбрана группа!"));
    return;
  }
  TFormGoodsGroupEdit editor(this);
  editor.GroupId = id;
  ExecDialog(editor);
  CurrentGroupId = id;
  RefreshGoodsChoice();
}

void TFormGoodsChoice::btnDeleteGoodsGroupClick() {
  QString id;
  GetSelectedGroupId(tvGoodsGroups, id);
  if (id.isEmpty() || id == NoGroupMarker) {
    ShowMsg(QStringLiteral("Не выбрана группа!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Удалить группу?"))) return;
  QString message;
  if (dm->ExecDelete(dm->FormatSQL("DELETE FROM goods_group WHERE id=%s", {id.toLongLong()}), message, true)) {
    // The refresh rebuilds the tree only after a noticed change of groups, and the deleted id must
    // not stay current.
    TouchGoodsGroups();
    CurrentGroupId.clear();
    ApplyGoodsFilter();
  } else {
    ShowMsg(message.isEmpty() ? QStringLiteral("Группа товаров не пустая. Удалить можно только пустую группу!!")
                              : message);
  }
  RefreshGoodsChoice();
}

void TFormGoodsChoice::tvGoodsGroupsChange() {
  if (loadingTree_) return;
  // While the tree has no current item the last group stays in force. An unchanged id ends the
  // call, so the query is not run again for nothing.
  QString id = CurrentGroupId;
  if (tvGoodsGroups->currentItem()) id = GroupNodeId(tvGoodsGroups->currentItem());
  if (id == CurrentGroupId) return;
  CurrentGroupId = id;
  ApplyGoodsFilter();
}

void TFormGoodsChoice::ShowDetails() {
  TListQuery& q = dm->ListQuery(ListName::sqGoods1);
  const int row = Model->CurrentRow();
  auto text = [&](const char* f) { return row < 0 ? QString() : q.DisplayText(row, QString::fromLatin1(f)); };
  edProizv->setText(text("proizv_name"));
  edINN->setText(text("proizv_inn"));
  edKPP->setText(text("proizv_kpp"));
  edBarcode->setText(text("barcode"));
  edCode->setText(text("code"));
  edVid->setText(text("vid"));
  edVolume->setText(text("volume"));
  edAlccode->setText(text("alccode"));
}

// OK, Cancel, Enter, double click and Esc all end up here, so the scanner is released and the
// layout stored whichever way the window closes. Accepting without a current row shows the message
// and closes as Rejected, so ChooseGoodsEx does not return goods that were not read.
void TFormGoodsChoice::done(int r) {
  if (r == QDialog::Accepted) {
    if (!dm->ListQuery(ListName::sqGoods1).Active() || dm->ListQuery(ListName::sqGoods1).IsEmpty() || Model->CurrentRow() < 0) {
      ShowMsg(QStringLiteral("Товар не выбран!"));
      r = QDialog::Rejected;
    } else {
      dm->ReadGoods(dm->ListQuery(ListName::sqGoods1), ChosenGoods);
    }
  }
  Scanner.reset();
  SaveLayout();
  QDialog::done(r);
}

// Returning true keeps Enter from reaching the default OK button. In the quick filter that matters
// most: Enter there applies the filter, and would otherwise accept the current row.
bool TFormGoodsChoice::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == DBGridGoods && enter) {
      done(QDialog::Accepted);
      return true;
    }
    if (watched == DBGridGoods && key == Qt::Key_Escape) {
      done(QDialog::Rejected);
      return true;
    }
    if (watched == edFastChoice && enter) {
      edFastChoiceEnter();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The window is made at the first call and reused, so group, quick text, sort order and column
// layout carry over from one choice to the next.
TFormGoodsChoice* FormGoodsChoice() {
  static TFormGoodsChoice* form = new TFormGoodsChoice();
  return form;
}

bool ChooseGoodsEx(TGoods& goods, const QString& barcodeFilter, bool restsMode, const QString& orgId,
                   const QString& podrId) {
  TFormGoodsChoice* f = FormGoodsChoice();
  f->SetBarcodeFilter(barcodeFilter);
  f->ChosenGoods = TGoods();
  f->ChosenGoods.ID = goods.ID;
  // SetRestsMode(true) returns at once when the mode is already on, so new ids would not reach the
  // query. Going from organisation 1 to 2 therefore switches the mode off, stores the ids and
  // switches it on again, which applies the filter.
  if (restsMode && (f->RestsOrgId != orgId || f->RestsPodrId != podrId)) {
    f->SetRestsMode(false);
    f->RestsOrgId = orgId;
    f->RestsPodrId = podrId;
  }
  f->SetRestsMode(restsMode);
  if (ExecDialog(*f) != QDialog::Accepted) return false;
  goods = f->ChosenGoods;
  return true;
}

bool ChooseGoods(TGoods& goods) { return ChooseGoodsEx(goods, QString(), false, QString(), QString()); }
