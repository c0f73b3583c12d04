/*
 * Builds the tab of automatic discounts and carries its values between a TDiscountRules record and
 * the controls. One sub-tab holds the switches; the sum, time and date rules get sub-tabs of one
 * shared layout, and the goods rule has its own. SetValues spreads a record over the controls and
 * Values gathers it again, so between the two calls the widgets themselves hold the data. A rule's
 * use box shows or hides its sub-tab, and its radio buttons enable or disable its goods list,
 * without touching the rows entered there. The pages must be built before the constructor looks up
 * the switches and connects the signals.
 */
#include "cashdesk/forms/rmk_settings_discounts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "services/forms/edit_grid.h"
#include "services/forms/grid_utils.h"

namespace {

// Joins a prefix and a rule suffix into an object name: "cbUse" and "DS" give "cbUseDS". The
// constructor finds the switches by these names, so a changed prefix must be changed there too.
QString Named(const char* name, const char* suffix) { return QString::fromLatin1(name) + QString::fromLatin1(suffix); }

QPushButton* Button(QWidget* parent, const QString& name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // In a dialog push buttons are auto-default unless told otherwise, and Enter pressed in a field
  // could then click one of them.
  b->setAutoDefault(false);
  return b;
}

// The layout is made without a parent; the caller's addLayout takes it over. The stretch at the
// end keeps the buttons at the top of the column.
QVBoxLayout* ButtonColumn(std::initializer_list<QPushButton*> buttons) {
  auto* column = new QVBoxLayout;
  for (QPushButton* b : buttons) column->addWidget(b);
  column->addStretch(1);
  return column;
}

// A goods list: the name shown, the id and the group flag ("1" a group, "0" a
// goods item) hidden; the goods rule's list has its percent after the name.
QTableWidget* GoodsList(QWidget* parent, const QString& name, bool withPercent) {
  QTableWidget* g = withPercent ? MakeEditGrid(parent, "", {"Товар", "Скидка", "id", "группа"})
                                : MakeStringGrid(parent, "", {"Товар", "id", "группа"});
  g->setObjectName(name);
  // With the percent the columns are name 0, percent 1, id 2, flag 3; without it name 0, id 1,
  // flag 2. The flag always follows the id, which is what the second hiding call relies on.
  const int idColumn = withPercent ? 2 : 1;
  g->setColumnHidden(idColumn, true);
  g->setColumnHidden(idColumn + 1, true);
  g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  return g;
}

void AppendGoodsRow(QTableWidget* goods, const TDiscountGoods& row) {
  // The column count is what tells the two kinds of list apart, here and in GoodsRows. Adding a
  // column in GoodsList means changing both tests and the cell order below.
  const bool withPercent = goods->columnCount() == 4;
  QStringList cells{row.Name};
  if (withPercent) cells << row.Percent;
  cells << row.Id << (row.Group ? QStringLiteral("1") : QStringLiteral("0"));
  const int r = goods->rowCount();
  // The row has to exist before setItem can place cells in it. The table then owns the items.
  goods->setRowCount(r + 1);
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    // Only the goods rule's percent is typed in.
    if (!(withPercent && c == 1)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    goods->setItem(r, c, item);
  }
}

void SetGoodsRows(QTableWidget* goods, const QList<TDiscountGoods>& rows) {
  // Emptying the list first makes a repeated load replace the rows instead of adding to them.
  goods->setRowCount(0);
  for (const TDiscountGoods& row : rows) AppendGoodsRow(goods, row);
}

// Reads a list back by the same column layout AppendGoodsRow writes. The percent is passed on as
// the text typed, without being parsed here; a list without that column gives an empty percent.
QList<TDiscountGoods> GoodsRows(const QTableWidget* goods) {
  const bool withPercent = goods->columnCount() == 4;
  QList<TDiscountGoods> rows;
  for (const QStringList& cells : GridTextRows(goods)) {
    TDiscountGoods row;
    row.Name = cells.value(0);
    row.Percent = withPercent ? cells.value(1) : QString();
    row.Id = cells.value(withPercent ? 2 : 1);
    // Only an exact "0" means a goods item. Anything else, an absent cell included, is read as a
    // group, because value() gives an empty string past the end of the row.
    row.Group = cells.value(withPercent ? 3 : 2) != QLatin1String("0");
    rows << row;
  }
  return rows;
}

// Fills the grid, the filter and the goods of one rule, but not its use box, which SetValues sets
// itself. A filter that is neither dfIncluded nor dfExcluded selects "Для всех товаров"; the radio
// buttons share a parent, so checking one clears the others.
void SetRuleValues(const TDiscountRuleControls& c, const TDiscountRule& rule) {
  SetGridTextRows(c.Grid, rule.Grid);
  (rule.Filter == dfIncluded ? c.Included : rule.Filter == dfExcluded ? c.Excluded : c.AllGoods)->setChecked(true);
  SetGoodsRows(c.Goods, rule.Goods);
}

TDiscountRule RuleValues(const TDiscountRuleControls& c) {
  TDiscountRule rule;
  rule.Use = c.Use->isChecked();
  rule.Grid = GridTextRows(c.Grid);
  rule.Filter = c.Included->isChecked() ? dfIncluded : c.Excluded->isChecked() ? dfExcluded : dfAllGoods;
  // The goods are returned whatever the filter is, so a list made for "Для выбранных" is not lost
  // when the rule is switched to all goods.
  rule.Goods = GoodsRows(c.Goods);
  return rule;
}

}  // namespace

TRmkDiscountsTab::TRmkDiscountsTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tsDiscount"));
  auto* root = new QVBoxLayout(this);
  pgDiscount = new QTabWidget(this);
  pgDiscount->setObjectName(QStringLiteral("pgDiscount"));
  root->addWidget(pgDiscount);
  // The sub-tabs appear in the order of these calls, because each builder adds its own page to
  // pgDiscount.
  BuildRulesPage();
  DS = BuildRulePage("DS", QStringLiteral("Сумма "), {"Сумма", "Процент скидки"});
  DT = BuildRulePage("DT", QStringLiteral("Время"), {"Начало", "Окончание", "Процент скидки"});
  DD = BuildRulePage("DD", QStringLiteral("Дата"), {"День недели или дата", "Процент скидки"});
  BuildGoodsRulePage();

  // BuildRulePage returns a fresh structure with Use and Name null, so they are filled in only
  // after the assignments above. The search goes through all descendants and succeeds because
  // addTab has already placed tsRules under this widget.
  DS.Use = findChild<QCheckBox*>(QStringLiteral("cbUseDS"));
  DT.Use = findChild<QCheckBox*>(QStringLiteral("cbUseDT"));
  DD.Use = findChild<QCheckBox*>(QStringLiteral("cbUseDD"));
  DS.Name = findChild<QLineEdit*>(QStringLiteral("edNameDS"));
  DT.Name = findChild<QLineEdit*>(QStringLiteral("edNameDT"));
  DD.Name = findChild<QLineEdit*>(QStringLiteral("edNameDD"));
  for (TDiscountRuleControls* c : {&DS, &DT, &DD}) {
    // The captured pointer refers to the member DS, DT or DD, not to the loop variable, so it
    // stays valid as long as the tab does.
    connect(c->Use, &QCheckBox::toggled, this, [this, c] { cbUseChange(c->Use, c->Page, c->Name); });
    for (QRadioButton* rb : {c->AllGoods, c->Included, c->Excluded})
      connect(rb, &QRadioButton::toggled, this, [this, c] { rbAllGoodsChange(*c); });
  }
  connect(cbUseDG, &QCheckBox::toggled, this, [this] { cbUseChange(cbUseDG, tsDG, edNameDG); });
  // The starting states were set before the signals were connected, so nothing has reacted to them
  // yet. These calls hide the sub-tabs of the unchecked rules and disable the goods lists, since
  // each rule starts with all goods.
  tsDiscountShow();
  for (const TDiscountRuleControls* c : {&DS, &DT, &DD}) rbAllGoodsChange(*c);
}

void TRmkDiscountsTab::BuildRulesPage() {
  tsRules = new QWidget;
  tsRules->setObjectName(QStringLiteral("tsRules"));
  auto* root = new QVBoxLayout(tsRules);
  auto* rules = new QGridLayout;
  const struct {
    const char* suffix;
    const char* use;
    const char* name;
  } rows[] = {{"DS", "Рассчитывать скидку от суммы чека", "Скидка на сумму чека"},
              {"DT", "Применять скидку по времени продажи", "Скидка по времени продажи"},
              {"DD", "Применять скидку в указанные дни недели и даты", "Скидка на день недели"},
              {"DG", "Применять скидку для указанных товаров", "Скидка на товар"}};
  for (int i = 0; i < 4; ++i) {
    auto* use = new QCheckBox(QString::fromUtf8(rows[i].use), tsRules);
    use->setObjectName(Named("cbUse", rows[i].suffix));
    auto* name = new QLineEdit(QString::fromUtf8(rows[i].name), tsRules);
    name->setObjectName(Named("edName", rows[i].suffix));
    rules->addWidget(use, i, 0);
    rules->addWidget(name, i, 1);
    // Row 3 is the goods rule, which has no TDiscountRuleControls, so its two controls go straight
    // into members. The index must follow if the rows of the table above are reordered.
    if (i == 3) {
      cbUseDG = use;
      edNameDG = name;
    }
  }
  rules->setColumnStretch(1, 1);
  root->addLayout(rules);

  auto* mode = new QGroupBox(tsRules);
  mode->setObjectName(QStringLiteral("rgUnite"));
  auto* ml = new QVBoxLayout(mode);
  // Neither button is checked until SetValues runs; Values reads only rbUniteDiscount, so it would
  // report a single discount before that.
  rbUniteDiscount = new QRadioButton(QStringLiteral("Использовать несколько скидок"), mode);
  rbUniteDiscount->setObjectName(QStringLiteral("rbUniteDiscount"));
  rbSingleDiscount = new QRadioButton(QStringLiteral("Использовать единственную скидку"), mode);
  rbSingleDiscount->setObjectName(QStringLiteral("rbSingleDiscount"));
  ml->addWidget(rbUniteDiscount);
  ml->addWidget(rbSingleDiscount);
  root->addWidget(mode);

  auto* max = new QHBoxLayout;
  cbMaxDiscount = new QCheckBox(QStringLiteral("Ограничивать максимальный размер скидки"), tsRules);
  cbMaxDiscount->setObjectName(QStringLiteral("cbMaxDiscount"));
  edMaxDiscount = new QSpinBox(tsRules);
  edMaxDiscount->setObjectName(QStringLiteral("edMaxDiscount"));
  // The spin box clamps what it is given: a loaded maximum of 150 is shown as 100, and Values then
  // returns 100.
  edMaxDiscount->setRange(0, 100);
  edMaxDiscount->setSuffix(QStringLiteral(" %"));
  max->addWidget(cbMaxDiscount);
  max->addWidget(edMaxDiscount);
  max->addStretch(1);
  root->addLayout(max);
  root->addStretch(1);
  pgDiscount->addTab(tsRules, QStringLiteral("Правила"));
  connect(cbMaxDiscount, &QCheckBox::toggled, this, &TRmkDiscountsTab::cbMaxDiscountChange);
}

// Lays out one rule page with its value grid on the left and its goods choice on the right, and
// returns the pointers by value. The suffix names the controls: "DT" gives tsDT, GridDT, btnAddDT
// and so on. The number of titles decides the number of grid columns, three for time and two for
// the others.
TDiscountRuleControls TRmkDiscountsTab::BuildRulePage(const char* suffix, const QString& caption,
                                                        const QStringList& titles) {
  TDiscountRuleControls c;
  c.Page = new QWidget;
  c.Page->setObjectName(Named("ts", suffix));
  auto* root = new QHBoxLayout(c.Page);

  c.Grid = MakeEditGrid(c.Page, "", titles);
  c.Grid->setObjectName(Named("Grid", suffix));
  c.Add = Button(c.Page, Named("btnAdd", suffix), QStringLiteral("Добавить"));
  c.Delete = Button(c.Page, Named("btnDelete", suffix), QStringLiteral("Удалить"));
  c.Clear = Button(c.Page, Named("btnClear", suffix), QStringLiteral("Очистить"));
  auto* table = new QHBoxLayout;
  table->addWidget(c.Grid, 1);
  table->addLayout(ButtonColumn({c.Add, c.Delete, c.Clear}));
  root->addLayout(table, 1);

  auto* goods = new QVBoxLayout;
  c.AllGoods = new QRadioButton(QStringLiteral("Для всех товаров"), c.Page);
  c.AllGoods->setObjectName(Named("rbAllGoods", suffix));
  c.Included = new QRadioButton(QStringLiteral("Для выбранных"), c.Page);
  c.Included->setObjectName(Named("rbInclude", suffix));
  c.Excluded = new QRadioButton(QStringLiteral("Кроме выбранных"), c.Page);
  c.Excluded->setObjectName(Named("rbExclude", suffix));
  auto* radios = new QHBoxLayout;
  for (QRadioButton* rb : {c.AllGoods, c.Included, c.Excluded}) radios->addWidget(rb);
  radios->addStretch(1);
  goods->addLayout(radios);
  c.Goods = GoodsList(c.Page, Named("Goods", suffix), false);
  c.AddGoods = Button(c.Page, Named("btnAddGoods", suffix), QStringLiteral("Добавить"));
  c.AddGroup = Button(c.Page, Named("btnAddGroup", suffix), QStringLiteral("Группа"));
  c.RemoveGoods = Button(c.Page, Named("btnRemoveGoods", suffix), QStringLiteral("Удалить"));
  c.ClearGoods = Button(c.Page, Named("btnClearGoods", suffix), QStringLiteral("Очистить"));
  auto* list = new QHBoxLayout;
  list->addWidget(c.Goods, 1);
  list->addLayout(ButtonColumn({c.AddGoods, c.AddGroup, c.RemoveGoods, c.ClearGoods}));
  goods->addLayout(list, 1);
  root->addLayout(goods, 1);
  c.AllGoods->setChecked(true);

  // The structure c is a local that is returned by value, so the lambdas capture copies of the
  // widget pointers; a reference to c would dangle once this method ends.
  QTableWidget* grid = c.Grid;
  QTableWidget* goodsList = c.Goods;
  connect(c.Add, &QPushButton::clicked, this, [grid] { GridAppendRow(grid); });
  connect(c.Delete, &QPushButton::clicked, this, [grid] { GridDeleteCurrentRow(grid); });
  connect(c.Clear, &QPushButton::clicked, this, [grid] { grid->setRowCount(0); });
  connect(c.AddGoods, &QPushButton::clicked, this, [this, goodsList] { AddGoodsOrGroup(goodsList, false); });
  connect(c.AddGroup, &QPushButton::clicked, this, [this, goodsList] { AddGoodsOrGroup(goodsList, true); });
  connect(c.RemoveGoods, &QPushButton::clicked, this, [goodsList] { GridDeleteCurrentRow(goodsList); });
  connect(c.ClearGoods, &QPushButton::clicked, this, [goodsList] { goodsList->setRowCount(0); });
  pgDiscount->addTab(c.Page, caption);
  return c;
}

// Unlike the other rules this one has no value grid and no filter: the goods list is the rule, and
// each row carries its own percent.
void TRmkDiscountsTab::BuildGoodsRulePage() {
  tsDG = new QWidget;
  tsDG->setObjectName(QStringLiteral("tsDG"));
  auto* root = new QHBoxLayout(tsDG);
  GoodsDG = GoodsList(tsDG, QStringLiteral("GoodsDG"), true);
  btnAddDG = Button(tsDG, QStringLiteral("btnAddDG"), QStringLiteral("Добавить"));
  btnAddGroupDG = Button(tsDG, QStringLiteral("btnAddGroupDG"), QStringLiteral("Группа"));
  btnDeleteDG = Button(tsDG, QStringLiteral("btnDeleteDG"), QStringLiteral("Удалить"));
  btnClearDG = Button(tsDG, QStringLiteral("btnClearDG"), QStringLiteral("Очистить"));
  root->addWidget(GoodsDG, 1);
  root->addLayout(ButtonColumn({btnAddDG, btnAddGroupDG, btnDeleteDG, btnClearDG}));
  pgDiscount->addTab(tsDG, QStringLiteral("Товары"));
  connect(btnAddDG, &QPushButton::clicked, this, [this] { AddGoodsOrGroup(GoodsDG, false); });
  connect(btnAddGroupDG, &QPushButton::clicked, this, [this] { AddGoodsOrGroup(GoodsDG, true); });
  connect(btnDeleteDG, &QPushButton::clicked, this, [this] { GridDeleteCurrentRow(GoodsDG); });
  connect(btnClearDG, &QPushButton::clicked, this, [this] { GoodsDG->setRowCount(0); });
}

void TRmkDiscountsTab::SetValues(const TDiscountRules& d) {
  // The rules page comes forward before any use box changes, so the current page is one that
  // cbUseChange does not hide.
  pgDiscount->setCurrentWidget(tsRules);
  DS.Use->setChecked(d.Sum.Use);
  DT.Use->setChecked(d.Time.Use);
  DD.Use->setChecked(d.Date.Use);
  cbUseDG->setChecked(d.UseGoods);
  (d.Unite ? rbUniteDiscount : rbSingleDiscount)->setChecked(true);
  edMaxDiscount->setValue(d.Max);
  cbMaxDiscount->setChecked(d.MaxOn);
  // toggled is emitted only when a box changes state. Loading the same state again sends nothing,
  // so the dependent controls are brought in line explicitly, here and at the end.
  cbMaxDiscountChange();
  SetRuleValues(DS, d.Sum);
  SetRuleValues(DT, d.Time);
  SetRuleValues(DD, d.Date);
  SetGoodsRows(GoodsDG, d.Goods);
  tsDiscountShow();
  for (const TDiscountRuleControls* c : {&DS, &DT, &DD}) rbAllGoodsChange(*c);
}

// Hidden sub-tabs are read like visible ones, so a rule that is switched off still gives back its
// grid and goods along with Use set to false.
TDiscountRules TRmkDiscountsTab::Values() const {
  TDiscountRules d;
  d.Unite = rbUniteDiscount->isChecked();
  d.MaxOn = cbMaxDiscount->isChecked();
  d.Max = edMaxDiscount->value();
  d.Sum = RuleValues(DS);
  d.Time = RuleValues(DT);
  d.Date = RuleValues(DD);
  d.UseGoods = cbUseDG->isChecked();
  d.Goods = GoodsRows(GoodsDG);
  return d;
}

void TRmkDiscountsTab::tsDiscountShow() {
  for (const TDiscountRuleControls* c : {&DS, &DT, &DD}) cbUseChange(c->Use, c->Page, c->Name);
  cbUseChange(cbUseDG, tsDG, edNameDG);
}

void TRmkDiscountsTab::cbMaxDiscountChange() { edMaxDiscount->setEnabled(cbMaxDiscount->isChecked()); }

void TRmkDiscountsTab::cbUseChange(QCheckBox* use, QWidget* page, QLineEdit* name) {
  // A hidden page stays in the tab widget, so indexOf still finds it and its contents are there
  // when the rule is switched on again.
  pgDiscount->setTabVisible(pgDiscount->indexOf(page), use->isChecked());
  name->setEnabled(use->isChecked());
}

// It looks only at AllGoods. Switching buttons fires toggled for the one going off and the one
// going on, and the repeated call leads to the same result.
void TRmkDiscountsTab::rbAllGoodsChange(const TDiscountRuleControls& rule) {
  const bool chosen = !rule.AllGoods->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{rule.Goods, rule.AddGoods, rule.AddGroup, rule.RemoveGoods,
                                                    rule.ClearGoods})
    w->setEnabled(chosen);
}

// Adds one row at the end, or none when the choice is cancelled. The choice is not compared with
// the rows present, so picking an item twice gives two rows. The percent starts empty: in the
// goods rule it is left to be typed, in the other lists the column does not exist.
void TRmkDiscountsTab::AddGoodsOrGroup(QTableWidget* goods, bool group) {
  if (!group) {
    TGoods chosen;
    if (ChooseGoods(chosen)) AppendGoodsRow(goods, TDiscountGoods{chosen.NAME, chosen.ID, false, QString()});
    return;
  }
  TFormGroupChoice chooser(this);
  chooser.btnAdd->hide();
  // An accepted dialog without a group id adds nothing, since the row would have no group to refer
  // to.
  if (ExecDialog(chooser) == QDialog::Accepted && !chooser.GroupId.isEmpty())
    AppendGoodsRow(goods, TDiscountGoods{chooser.GroupName, chooser.GroupId, true, QString()});
}
