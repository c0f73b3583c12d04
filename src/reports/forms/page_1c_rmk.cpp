/*
 * Edits the list of cash registers with their exchange folders, and starts the sales import and
 * the goods export for the registers that are marked. LoadRmkPage fills the grid model, both check
 * lists, the options and the goods list from storage. Grid edits stay in the model until
 * btnAddRMK1Click stores them and reads them back. Both exchange runs first save the options and
 * check marks and then read the registers from storage again, so unsaved grid rows take no part.
 * The goods list on screen and goods_ describe the same entries and must change together, tied by
 * the line number kept in goods_.
 */
#include "reports/forms/page_1c_rmk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/goods_groups.h"
#include "services/forms/date_edit.h"
#include "services/forms/main_page.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"

namespace {

// The order is shared with the titles in headerData and with the columns data and setData choose
// between; colCount must stay last, since columnCount returns it.
enum { colName, colPodr, colDir, colPodrId, colCount };

const QString kExch = QStringLiteral("EXCH");
const QString kGroupFilter = QStringLiteral("GROUP_FILTER"), kGoodsFilter = QStringLiteral("GOODS_FILTER");

// Reads back the register id that FillCheckLists put under Qt::UserRole; the visible text is only
// the name.
QString RmkId(const QListWidgetItem* item) { return item->data(Qt::UserRole).toString(); }

}  // namespace

// ---- the grid

void TRmkGridModel::SetRows(const QList<TRmkNetRow>& rows) {
  // The reset tells the view that all its indexes are void, so persistent indexes held by an open
  // folder editor become invalid too.
  beginResetModel();
  Rows = rows;
  endResetModel();
}

// Qt wants the first and last new row, both inclusive, before the list grows: with 3 rows present
// the call announces 3 to 3.
void TRmkGridModel::AppendRow() {
  beginInsertRows(QModelIndex(), Rows.size(), Rows.size());
  Rows.append(TRmkNetRow());
  endInsertRows();
}

// Removes the row from the editing copy only; the stored list changes when btnAddRMK1Click runs. A
// row out of range is ignored.
void TRmkGridModel::DeleteRow(int row) {
  if (row < 0 || row >= Rows.size()) return;
  beginRemoveRows(QModelIndex(), row, row);
  Rows.removeAt(row);
  endRemoveRows();
}

// A flat table: only the invalid root index has children, so a valid parent must report none.
int TRmkGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows.size(); }
int TRmkGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TRmkGridModel::data(const QModelIndex& index, int role) const {
  // Display and edit role give the same text, so an editor reads exactly what the cell shows, and
  // data() without a role works as well.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
  const TRmkNetRow& r = Rows[index.row()];
  switch (index.column()) {
    case colName: return r.Name;
    case colPodr: return r.PodrName;
    case colDir: return r.Directory;
    // The hidden subdivision id, which the delegate reads to find the line of its pick list.
    default: return r.PodrId;
  }
}

// Writes one field of the row. The subdivision's name and id are separate columns, so a caller
// that changes one has to write the other too, as GridRMKPickListSelect does.
bool TRmkGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  TRmkNetRow& r = Rows[index.row()];
  const QString text = value.toString();
  switch (index.column()) {
    case colName: r.Name = text; break;
    case colPodr: r.PodrName = text; break;
    case colDir: r.Directory = text; break;
    default: r.PodrId = text; break;
  }
  // Without this signal the view would go on showing the old text after a change made from code,
  // such as a picked folder.
  Q_EMIT dataChanged(index, index);
  return true;
}

QVariant TRmkGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  // Indexed by column number, so the order must follow the enum at the top.
  static const char* titles[] = {"Касса", "Подразделение", "Каталог", "podr_id"};
  // The range check comes before the array access; a section outside 0 to 3 gets an empty
  // QVariant.
  return section >= 0 && section < colCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags TRmkGridModel::flags(const QModelIndex& index) const {
  return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// Chooses the editor by column: a combo box for the subdivision, a panel with edit and button for
// the folder, the standard editor for the rest. setEditorData and setModelData rely on the same
// split.
QWidget* TRmkGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.column() == colPodr) {
    auto* box = new QComboBox(parent);
    box->addItems(PickList);
    return box;
  }
  if (index.column() == colDir) {
    // The folder cell: its text and the ellipsis button of the folder dialog.
    auto* panel = new QWidget(parent);
    // The panel lies over the cell; unfilled, it would let the cell's own text show through around
    // its children.
    panel->setAutoFillBackground(true);
    auto* l = new QHBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* edit = new QLineEdit(panel);
    auto* button = new QToolButton(panel);
    button->setObjectName(QStringLiteral("GridRMKButton"));
    button->setText(QStringLiteral("..."));
    l->addWidget(edit, 1);
    l->addWidget(button);
    // The view gives the focus to the panel; the proxy passes it on to the edit, so that typing
    // can begin at once.
    panel->setFocusProxy(edit);
    // A plain QModelIndex must not be kept beyond the current call. The persistent one follows its
    // row when others are inserted or deleted, and turns invalid when its own row goes.
    const QPersistentModelIndex at(index);
    connect(button, &QToolButton::clicked, this, [this, at, edit] {
      // The constructor of the tab makes itself the delegate's parent, and this cast depends on
      // it; under another parent the button does nothing.
      auto* tab = qobject_cast<TRmkExchangeTab*>(this->parent());
      if (!tab || !at.isValid()) return;
      tab->GridRMKButtonClick(at);
      // GridRMKButtonClick writes the folder into the model. The edit takes the model's text, so
      // closing the editor writes back the same folder.
      edit->setText(at.data().toString());
    });
    return panel;
  }
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void TRmkGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    // The line of the row's subdivision; a deleted one shows none.
    const int line = PickIds.indexOf(index.sibling(index.row(), colPodrId).data().toString());
    // An id that is not in PickIds gives -1, which clears the combo box. setModelData then leaves
    // the row alone unless the user picks a line.
    box->setCurrentIndex(line);
    return;
  }
  if (index.column() == colDir) {
    // The panel holds a single QLineEdit, so a search by type is enough.
    editor->findChild<QLineEdit*>()->setText(index.data().toString());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

// A subdivision goes through the tab instead of straight to the model, because one choice changes
// two columns. With nothing selected the row keeps its old subdivision.
void TRmkGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    if (auto* tab = qobject_cast<TRmkExchangeTab*>(parent()); tab && box->currentIndex() >= 0)
      tab->GridRMKPickListSelect(index.row(), box->currentIndex());
    return;
  }
  if (index.column() == colDir) {
    model->setData(index, editor->findChild<QLineEdit*>()->text(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- the tab

namespace {

// Makes a button whose object name equals the member's name, which lets it be found by findChild.
// Check, Radio, Date and CheckList follow the same pattern.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& text) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(QString::fromLatin1(name));
  return r;
}

QDateEdit* Date(QWidget* parent, const char* name) {
  // Both periods start as today to today; LoadRmkPage restores the options but not these dates.
  auto* d = new TDateEdit(NowLocal().date(), parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  return d;
}

// The option of a period with its two dates, "по" between them, kept
// together at the left.
QHBoxLayout* PeriodRow(QWidget* parent, QRadioButton* option, QDateEdit* from, QDateEdit* to) {
  auto* row = new QHBoxLayout;
  row->addWidget(option);
  row->addWidget(from);
  row->addWidget(new QLabel(QStringLiteral("по"), parent));
  row->addWidget(to);
  row->addStretch(1);
  return row;
}

QListWidget* CheckList(QWidget* parent, const char* name) {
  // Starts empty; the check boxes belong to the items that FillCheckLists adds.
  auto* l = new QListWidget(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

}  // namespace

// Keeps references to the context and the goods list, so both must outlive the tab. The two group
// builders create the widgets that the connections below use, and have to run before them.
TRmkExchangeTab::TRmkExchangeTab(TPageContext& context, TNamedStringList& exchangeGoods, QWidget* parent)
    : QWidget(parent), context_(context), goods_(exchangeGoods) {
  setObjectName(QStringLiteral("TabSheet3"));
  auto* root = new QVBoxLayout(this);

  auto* top = new QHBoxLayout();
  GridRMK = new QTableView(this);
  GridRMK->setObjectName(QStringLiteral("GridRMK"));
  GridModel = new TRmkGridModel(GridRMK);
  // The tab must be the parent, since the delegate reaches GridRMKButtonClick and
  // GridRMKPickListSelect through parent().
  GridDelegate = new TRmkGridDelegate(this);
  GridRMK->setModel(GridModel);
  GridRMK->setItemDelegate(GridDelegate);
  // Comes after setModel, because the header has no columns to hide before that.
  GridRMK->setColumnHidden(colPodrId, true);
  // Moving to a cell is already enough to open its editor; no double click is needed.
  GridRMK->setEditTriggers(QAbstractItemView::AllEditTriggers);
  GridRMK->setSelectionBehavior(QAbstractItemView::SelectItems);
  GridRMK->setColumnWidth(colName, 160);
  GridRMK->setColumnWidth(colPodr, 260);
  // With the id column hidden, the last visible section is the folder, so long paths get the
  // remaining width.
  GridRMK->horizontalHeader()->setStretchLastSection(true);
  GridRMK->verticalHeader()->setDefaultSectionSize(26);
  top->addWidget(GridRMK, 1);
  auto* gridButtons = new QVBoxLayout();
  btnAddRMK = Button(this, "btnAddRMK", QStringLiteral("Добавить"));
  btnDeleteRMK = Button(this, "btnDeleteRMK", QStringLiteral("Удалить"));
  btnAddRMK1 = Button(this, "btnAddRMK1", QStringLiteral("Записать"));
  btnHelp4 = Button(this, "btnHelp4", QStringLiteral("?"));
  btnHelp4->setToolTip(QStringLiteral("Информация"));
  for (QPushButton* b : {btnAddRMK, btnDeleteRMK, btnAddRMK1}) gridButtons->addWidget(b);
  gridButtons->addStretch(1);
  gridButtons->addWidget(btnHelp4);
  top->addLayout(gridButtons);
  root->addLayout(top, 2);

  auto* groups = new QHBoxLayout();
  groups->addWidget(BuildImportGroup(), 1);
  groups->addWidget(BuildExportGroup(), 1);
  root->addLayout(groups, 3);

  connect(btnAddRMK, &QPushButton::clicked, this, &TRmkExchangeTab::btnAddRMKClick);
  connect(btnDeleteRMK, &QPushButton::clicked, this, &TRmkExchangeTab::btnDeleteRMKClick);
  connect(btnAddRMK1, &QPushButton::clicked, this, &TRmkExchangeTab::btnAddRMK1Click);
  connect(btnHelp4, &QPushButton::clicked, this, &TRmkExchangeTab::btnHelp4Click);
  // Qt drops the bool argument of toggled for these slots, which read the state of all controls
  // themselves. One slot can therefore serve four buttons.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cbEIall, rbEINew, rbEIperiod, cbEIclear})
    connect(b, &QAbstractButton::toggled, this, &TRmkExchangeTab::cbEIallChange);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cbEOall, rbEOgoods, rbEOperiod, cbEOallgoods})
    connect(b, &QAbstractButton::toggled, this, &TRmkExchangeTab::cbEOallChange);
  connect(btnEOadd, &QPushButton::clicked, this, &TRmkExchangeTab::btnEOaddClick);
  connect(btnEOgroup, &QPushButton::clicked, this, &TRmkExchangeTab::btnEOgroupClick);
  connect(btnEOdelete, &QPushButton::clicked, this, &TRmkExchangeTab::btnEOdeleteClick);
  connect(btnEI, &QPushButton::clicked, this, &TRmkExchangeTab::btnEIClick);
  connect(btnEO, &QPushButton::clicked, this, &TRmkExchangeTab::ExchangeOut);
  rbEINew->setChecked(true);
  rbEOgoods->setChecked(true);
  // setChecked emits toggled only on a change, so the enabled states are also set by direct calls.
  cbEIallChange();
  cbEOallChange();
}

// The radio buttons get the group box as parent, and Qt makes radio buttons of one parent
// exclusive. That keeps this pair independent of the pair in the export group.
QWidget* TRmkExchangeTab::BuildImportGroup() {
  auto* box = new QGroupBox(QStringLiteral("Загрузка продаж"), this);
  box->setObjectName(QStringLiteral("gbEI"));
  auto* l = new QGridLayout(box);
  clbEIrmk = CheckList(box, "clbEIrmk");
  cbEIall = Check(box, "cbEIall", QStringLiteral("Со всех касс"));
  rbEINew = Radio(box, "rbEINew", QStringLiteral("Новые"));
  rbEIperiod = Radio(box, "rbEIperiod", QStringLiteral("За период"));
  DateEdit13 = Date(box, "DateEdit13");
  DateEdit14 = Date(box, "DateEdit14");
  cbEIclear = Check(box, "cbEIclear", QStringLiteral("Очищать ранее созданные документы"));
  btnEI = Button(box, "btnEI", QStringLiteral("Загрузить"));
  l->addWidget(cbEIall, 0, 0);
  l->addWidget(clbEIrmk, 1, 0);
  l->addWidget(rbEINew, 2, 0);
  l->addLayout(PeriodRow(box, rbEIperiod, DateEdit13, DateEdit14), 3, 0);
  l->addWidget(cbEIclear, 4, 0);
  l->addWidget(btnEI, 5, 0, Qt::AlignRight);
  l->setRowStretch(1, 1);
  return box;
}

QWidget* TRmkExchangeTab::BuildExportGroup() {
  auto* box = new QGroupBox(QStringLiteral("Выгрузка товаров"), this);
  box->setObjectName(QStringLiteral("gbEO"));
  auto* l = new QGridLayout(box);
  clbEOrmk = CheckList(box, "clbEOrmk");
  cbEOall = Check(box, "cbEOall", QStringLiteral("На все кассы"));
  rbEOgoods = Radio(box, "rbEOgoods", QStringLiteral("Из справочника"));
  cbEOallgoods = Check(box, "cbEOallgoods", QStringLiteral("Все"));
  lbEOGoods = new QListWidget(box);
  lbEOGoods->setObjectName(QStringLiteral("lbEOGoods"));
  btnEOadd = Button(box, "btnEOadd", QStringLiteral("Добавить"));
  btnEOgroup = Button(box, "btnEOgroup", QStringLiteral("Добавить группу"));
  btnEOdelete = Button(box, "btnEOdelete", QStringLiteral("Убрать"));
  rbEOperiod = Radio(box, "rbEOperiod", QStringLiteral("Поступления за период"));
  DateEdit11 = Date(box, "DateEdit11");
  DateEdit12 = Date(box, "DateEdit12");
  btnEO = Button(box, "btnEO", QStringLiteral("Выгрузить"));
  l->addWidget(cbEOall, 0, 0, 1, 4);
  l->addWidget(clbEOrmk, 1, 0, 1, 4);
  l->addWidget(rbEOgoods, 2, 0);
  l->addWidget(cbEOallgoods, 2, 1);
  // The list spans rows 3 to 5 and columns 0 to 2, which leaves column 3 for its three buttons,
  // one per row.
  l->addWidget(lbEOGoods, 3, 0, 3, 3);
  l->addWidget(btnEOadd, 3, 3);
  l->addWidget(btnEOgroup, 4, 3);
  l->addWidget(btnEOdelete, 5, 3, Qt::AlignTop);
  l->addLayout(PeriodRow(box, rbEOperiod, DateEdit11, DateEdit12), 6, 0, 1, 4);
  l->addWidget(btnEO, 7, 3);
  l->setRowStretch(1, 1);
  // Spare height goes to row 5, below the top-aligned last button, so the three buttons stay
  // together beside the list.
  l->setRowStretch(5, 1);
  return box;
}

// Without a current organisation there is no id to read registers for, and the tab keeps what it
// shows.
void TRmkExchangeTab::TabSheet3Show() {
  if (!context_.Org().ID.isEmpty()) LoadRmkPage();
}

// Rebuilds both lists from the same rows. A row with ExIn set and ExOut clear appears in each,
// checked for the import and unchecked for the export. Marks not yet stored are lost.
void TRmkExchangeTab::FillCheckLists(const QList<TRmkNetRow>& rows) {
  for (QListWidget* l : {clbEIrmk, clbEOrmk}) l->clear();
  for (const TRmkNetRow& r : rows) {
    for (auto [list, on] : {std::pair{clbEIrmk, r.ExIn}, {clbEOrmk, r.ExOut}}) {
      auto* item = new QListWidgetItem(r.Name, list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::UserRole, r.Id);
    }
  }
}

// Replaces everything on the tab except the dates with the stored state, so unsaved grid rows and
// check marks are dropped.
void TRmkExchangeTab::LoadRmkPage() {
  const QList<TRmkNetRow> rows = ReadRmkNet(context_.Org().ID);
  TPodrList& podrs = context_.PodrList();
  GridDelegate->PickList.clear();
  GridDelegate->PickIds.clear();
  for (int i = 0; i < podrs.Count(); ++i) {
    // PickList and PickIds grow together, one line per entry of PodrList in its order.
    // GridRMKPickListSelect uses the same line number for PickIds and for PodrList.
    GridDelegate->PickList << QStringLiteral("%1 КПП %2").arg(podrs.Get(QStringLiteral("NAME"), i), podrs.GetKpp(i));
    GridDelegate->PickIds << podrs.GetId(i);
  }
  GridModel->SetRows(rows);
  FillCheckLists(rows);
  cbEIall->setChecked(TSettings::GetBool(kSettingExchImportAll, false));
  (TSettings::GetValue(kSettingExchImportVariant) == QLatin1String("1") ? rbEINew : rbEIperiod)->setChecked(true);
  // The import variant set above is "1" for new sales only; any other value, an unset one
  // included, selects the period.
  cbEIclear->setChecked(TSettings::GetBool(kSettingExchImportClean, false));
  cbEOall->setChecked(TSettings::GetBool(kSettingExchExportAll, false));
  (TSettings::GetValue(kSettingExchExportVariant) == QLatin1String("1") ? rbEOperiod : rbEOgoods)->setChecked(true);
  // The export codes run the other way: there "1" is the period, and anything else the choice from
  // the directory.
  cbEOallgoods->setChecked(TSettings::GetBool(kSettingExchExportAllGoods, false));

  // Both are emptied together, since each entry of goods_ holds the number of a line in lbEOGoods.
  goods_.Clear();
  lbEOGoods->clear();
  QStringList names;
  TSettings::LoadNames(kExch, kGroupFilter, names);
  for (const QString& id : names) {
    // An id for which no name is found is skipped, and is gone from the settings as well once
    // ExchangeOut writes the filter anew.
    const QString name = dm->Prepared(QStringLiteral("SELECT name FROM goods_group WHERE id=?")).FirstValue({id.toLongLong()});
    if (!name.isEmpty()) AddExchangeEntry(QString(), id, name);
  }
  // Emptied so that no group id is left to be looked up among the goods.
  names.clear();
  TSettings::LoadNames(kExch, kGoodsFilter, names);
  for (const QString& id : names) {
    const QString name = dm->Prepared(QStringLiteral("SELECT name FROM goods WHERE id=?")).FirstValue({id.toLongLong()});
    if (!name.isEmpty()) AddExchangeEntry(id, QString(), name);
  }
  // Runs once more after all options are set; with new sales chosen it also takes back a stored
  // mark of cbEIclear.
  cbEIallChange();
  cbEOallChange();
}

// Callers fill either goodsId or groupId and leave the other empty; ExchangeOut tells goods from
// groups by that. The line is added first, so count() - 1 is its own number: the third entry gets
// "2".
void TRmkExchangeTab::AddExchangeEntry(const QString& goodsId, const QString& groupId, const QString& name) {
  lbEOGoods->addItem(name);
  goods_.Add({QString::number(lbEOGoods->count() - 1), goodsId, groupId, name});
}

void TRmkExchangeTab::btnAddRMKClick() {
  GridModel->AppendRow();
  // Makes the name of the new row the current cell, which opens its editor under the grid's edit
  // triggers.
  const QModelIndex at = GridModel->index(GridModel->rowCount() - 1, colName);
  GridRMK->setCurrentIndex(at);
  GridRMK->setFocus();
}

void TRmkExchangeTab::btnDeleteRMKClick() {
  const QModelIndex at = GridRMK->currentIndex();
  if (at.isValid()) GridModel->DeleteRow(at.row());
}

void TRmkExchangeTab::GridRMKButtonClick(const QModelIndex& index) {
  const QString folder = SelectFolderName(QStringLiteral("Каталог обмена"));
  // An empty answer keeps the old folder. The index may belong to any column of the row, as
  // sibling finds the folder cell.
  if (!folder.isEmpty()) GridModel->setData(index.sibling(index.row(), colDir), folder, Qt::EditRole);
}

// Writes the bare NAME, not the pick list text with the КПП, and the id next to it. The id is what
// the import later receives; the name is only shown.
void TRmkExchangeTab::GridRMKPickListSelect(int row, int line) {
  if (line < 0 || line >= GridDelegate->PickIds.size()) return;
  GridModel->setData(GridModel->index(row, colPodr), context_.PodrList().Get(QStringLiteral("NAME"), line), Qt::EditRole);
  GridModel->setData(GridModel->index(row, colPodrId), GridDelegate->PickIds[line], Qt::EditRole);
}

// Stores all rows or none: the first row without a name or folder stops the save with its number
// counted from 1, so i = 2 is reported as 3. Blanks count as empty, while a missing subdivision is
// accepted.
void TRmkExchangeTab::btnAddRMK1Click() {
  // An open editor hands its text over first.
  GridRMK->setCurrentIndex(QModelIndex());
  for (int i = 0; i < GridModel->Rows.size(); ++i) {
    const TRmkNetRow& r = GridModel->Rows[i];
    if (r.Name.trimmed().isEmpty() || r.Directory.trimmed().isEmpty()) {
      ShowMsgFmt(QStringLiteral("Не заполнена строка %d!"), i + 1);
      GridRMK->setFocus();
      return;
    }
  }
  StoreRmkNet(context_.Org().ID, GridModel->Rows);
  // Reading back gives the grid and both check lists the rows as stored, with the ids that
  // StoreCheckMarks needs.
  const QList<TRmkNetRow> rows = ReadRmkNet(context_.Org().ID);
  GridModel->SetRows(rows);
  FillCheckLists(rows);
}

void TRmkExchangeTab::cbEIallChange() {
  clbEIrmk->setEnabled(!cbEIall->isChecked());
  DateEdit13->setEnabled(rbEIperiod->isChecked());
  DateEdit14->setEnabled(rbEIperiod->isChecked());
  cbEIclear->setEnabled(!rbEINew->isChecked());
  // Only a period import may clear documents, so the mark goes as well as the control. If it was
  // set, setChecked calls this slot again, and that second pass finds nothing left to change.
  if (rbEINew->isChecked()) cbEIclear->setChecked(false);
}

void TRmkExchangeTab::cbEOallChange() {
  clbEOrmk->setEnabled(!cbEOall->isChecked());
  DateEdit11->setEnabled(rbEOperiod->isChecked());
  DateEdit12->setEnabled(rbEOperiod->isChecked());
  cbEOallgoods->setEnabled(rbEOgoods->isChecked());
  // Single goods can be picked only when the export goes by the directory and not for all goods;
  // otherwise the list and its buttons are disabled but keep their entries.
  const bool list = rbEOgoods->isChecked() && !cbEOallgoods->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{btnEOadd, btnEOgroup, btnEOdelete, lbEOGoods}) w->setEnabled(list);
}

void TRmkExchangeTab::btnEOaddClick() {
  TGoods goods;
  // An accepted dialog without an id adds nothing, since an entry with both ids empty would be
  // stored as a group.
  if (!ChooseGoodsEx(goods, QString(), false, QString(), QString()) || goods.ID.isEmpty()) return;
  AddExchangeEntry(goods.ID, QString(), goods.NAME);
}

void TRmkExchangeTab::btnEOgroupClick() {
  TFormGroupChoice choice(this);
  choice.btnAdd->hide();
  // NoGroupMarker stands for goods without a group and cannot be exported as one, so it is refused
  // like a closed dialog.
  if (ExecDialog(choice) != QDialog::Accepted || choice.GroupId.isEmpty() || choice.GroupId == NoGroupMarker) return;
  AddExchangeEntry(QString(), choice.GroupId, choice.GroupName);
}

void TRmkExchangeTab::btnEOdeleteClick() {
  const int line = lbEOGoods->currentRow();
  if (line < 0) return;
  const int entry = goods_.IndexOf(QStringLiteral("id"), QString::number(line));
  if (entry >= 0) goods_.Delete(entry);
  for (int i = 0; i < goods_.Count(); ++i) {
    const int id = goods_.Get(QStringLiteral("id"), i).toInt();
    if (id > line) goods_.Put(QStringLiteral("id"), i, QString::number(id - 1));
  }
  // takeItem hands the item over to the caller, so it must be deleted here.
  delete lbEOGoods->takeItem(line);
}

void TRmkExchangeTab::btnHelp4Click() { ShellOpen(VendorSiteUrl); }

// Writes the flag of each register in the list. The import passes commit as true, while the export
// passes false and ends with a single CommitPending.
void TRmkExchangeTab::StoreCheckMarks(QListWidget* list, const char* column, bool commit) {
  for (int i = 0; i < list->count(); ++i)
    SetRmkFlag(RmkId(list->item(i)), column, list->item(i)->checkState() == Qt::Checked, commit);
}

// Options and marks are stored first and the registers read afterwards, so r.ExIn below already
// reflects the marks on screen. With all registers chosen the stored marks stay untouched.
void TRmkExchangeTab::btnEIClick() {
  ClearMessages();
  if (clbEIrmk->count() == 0) {
    ShowMsg(QStringLiteral("Не занесена информация о кассах!"));
    return;
  }
  {
    // The cursor object lives to the end of this block, so the closing message comes after it is
    // gone.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    TSettings::SetBool(kSettingExchImportAll, cbEIall->isChecked());
    if (!cbEIall->isChecked()) StoreCheckMarks(clbEIrmk, "ex_in", true);
    TSettings::SetValue(kSettingExchImportVariant, rbEINew->isChecked() ? QStringLiteral("1") : QStringLiteral("2"));
    TSettings::SetBool(kSettingExchImportClean, cbEIclear->isChecked());
    QList<TRmkNetRow> chosen;
    for (const TRmkNetRow& r : ReadRmkNet(context_.Org().ID))
      if (cbEIall->isChecked() || r.ExIn) chosen << r;
    // The options have been saved by now, so they are kept even when the run stops here.
    if (chosen.isEmpty()) {
      ShowMsg(QStringLiteral("Не выбрана ни одна касса!"));
      return;
    }
    TSalesRequest request;
    request.OnlyNew = rbEINew->isChecked();
    request.From = DateEdit13->date();
    request.To = DateEdit14->date();
    // Checked again here, so that an import of new sales never asks for clearing, whatever the
    // check box holds.
    request.Clear = cbEIclear->isChecked() && !request.OnlyNew;
    // Each register gets the same request, but its own folder and subdivision.
    for (const TRmkNetRow& r : chosen) ImportSalesFromRmk(context_.Org(), r.Directory, r.PodrId, request);
  }
  ShowMessages(QStringLiteral("Загрузка завершена!"));
}

// Saves options, marks and the goods filter, collects the target folders, works out the goods and
// writes them in one call for all folders. The marks must be stored before ReadRmkNet, which
// delivers r.ExOut.
void TRmkExchangeTab::ExchangeOut() {
  ClearMessages();
  bool written = false;
  if (clbEOrmk->count() == 0) {
    ShowMsg(QStringLiteral("Не занесена информация о кассах!"));
    return;
  }
  {
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    TSettings::SetBool(kSettingExchExportAll, cbEOall->isChecked());
    TSettings::DeleteSection(kExch, QStringLiteral("EXPORT_RMK"));
    if (!cbEOall->isChecked()) StoreCheckMarks(clbEOrmk, "ex_out", false);
    TSettings::SetValue(kSettingExchExportVariant, rbEOperiod->isChecked() ? QStringLiteral("1") : QStringLiteral("2"));
    TSettings::SetBool(kSettingExchExportAllGoods, cbEOallgoods->isChecked());
    // With all goods chosen the stored filter is left alone, so the list is back when the tab is
    // loaded again.
    if (!cbEOallgoods->isChecked()) {
      TSettings::DeleteSection(kExch, kGoodsFilter);
      TSettings::DeleteSection(kExch, kGroupFilter);
      // The id serves as the name of the setting and "1" merely as its value, because LoadRmkPage
      // reads back the names of each section.
      for (int i = 0; i < goods_.Count(); ++i) {
        const QString goodsId = goods_.Get(QStringLiteral("goods_id"), i);
        if (!goodsId.isEmpty())
          TSettings::SetValue(kExch, kGoodsFilter, goodsId, QStringLiteral("1"));
        else
          TSettings::SetValue(kExch, kGroupFilter, goods_.Get(QStringLiteral("group_id"), i), QStringLiteral("1"));
      }
    }
    QStringList folders;
    for (const TRmkNetRow& r : ReadRmkNet(context_.Org().ID))
      if (cbEOall->isChecked() || r.ExOut) folders << r.Directory;
    if (folders.isEmpty()) {
      // The settings and marks above were written without a commit of their own, so this early
      // exit has to commit them as well.
      dm->CommitPending();
      ShowMsg(QStringLiteral("Не выбрана ни одна касса!"));
      return;
    }
    QStringList ids;
    // The period is tested first: cbEOallgoods is only disabled then and may still be checked, but
    // must not count.
    if (rbEOperiod->isChecked()) {
      ids = PurchasedGoodsIds(DateEdit11->date(), DateEdit12->date());
    } else if (!cbEOallgoods->isChecked()) {
      for (int i = 0; i < goods_.Count(); ++i) {
        const QString goodsId = goods_.Get(QStringLiteral("goods_id"), i);
        // A group is expanded at the time of the export, so it brings the goods it holds now.
        // Goods 7 and a group of 8 and 9 give 7, 8, 9.
        ids << (goodsId.isEmpty() ? GoodsOfGroups({goods_.Get(QStringLiteral("group_id"), i)}) : QStringList{goodsId});
      }
    }
    written = ExportGoodsToRmk(context_.Org(), ids, folders);
    dm->CommitPending();
  }
  // A goods file not written is no finished export: its line says so.
  ShowMessages(written ? QStringLiteral("Выгрузка завершена!") : QString());
}
