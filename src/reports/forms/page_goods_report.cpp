/*
 * Builds two report pages, the turnover sheet and the sales report, on a common base that holds
 * the choice of subdivision and goods. Each constructor calls BuildScope first, because it creates
 * the shared controls and the two rows the page then fills, and hands over its grid with SetGrid
 * before connecting its own signals. A make collects the controls into TVedomostOptions, checks
 * them, and lets MakeVedomost send its lines to TVedomostGridWriter, which appends them to the
 * grid. Hidden column 0 carries the key that a double click uses to open a document or a goods
 * card. Showing or hiding volumes and sums changes only column visibility and needs no new make.
 */
#include "reports/forms/page_goods_report.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/goods_groups.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/report_grid.h"
#include "services/main_layout.h"
#include "reports/vedomost.h"
#include "services/forms/hint.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"

namespace {

// The turnover sheet and the sales report: column 0 hidden, group titles of
// three columns in row 0, the single columns' titles in row 1.
void BuildGroupedHeader(TReportGrid* g, const QStringList& groups, const QList<QStringList>& titles) {
  // One key column and three per group: 6 groups give 19 columns, 9 give 28. titles must hold a
  // list of three for every group.
  g->SetColumnCount(1 + 3 * int(groups.size()));
  g->setColumnHidden(0, true);
  for (int k = 0; k < groups.size(); ++k) {
    // Group k starts at 1 + 3k, so the third group, k = 2, takes columns 7 to 9.
    const int first = 1 + 3 * k;
    g->SetText(0, first, groups[k]);
    g->Merge(0, first, 1, 3);
    for (int i = 0; i < 3; ++i) g->SetText(1, first + i, titles[k][i]);
  }
  for (int c = 1; c < g->columnCount(); ++c) g->setColumnWidth(c, TPageReport::DefaultColumnWidth);
  // Column 2 holds the goods name and needs more room than the default just given to all columns.
  g->setColumnWidth(2, 200);
  g->SetFixedRowHeight(1, 50);
  g->FitHeader();
}

// Each list names the three columns of a group. Apart from the goods themselves the order is
// quantity, litres, money, and the column lists further down are computed from that order.
const QStringList kGoodsTitles = {"Код", "Наименование", "Объем в литрах"};
const QStringList kPriceTitles = {"Кол-во", "Объем в литрах", "В текущих ценах"};
const QStringList kCostTitles = {"Кол-во", "Объем в литрах", "Стоимость"};

}  // namespace

// Six groups fill columns 1 to 18, the range in which LoadLayout and SaveLayout keep the widths.
void BuildVedomostHeader(TReportGrid* g) {
  BuildGroupedHeader(g,
                     {"Товар", "Остаток на начало", "Приход", "Расход", "Расчетный остаток",
                      "Остаток из Корректировки"},
                     {kGoodsTitles, kPriceTitles, kPriceTitles, kPriceTitles, kPriceTitles, kPriceTitles});
}

// Nine groups fill columns 1 to 27. Opening and closing balance are in current prices, the
// movements between them at cost.
void BuildSalesHeader(TReportGrid* g) {
  BuildGroupedHeader(g,
                     {"Товар", "Остаток на начало", "Закупка", "Возврат поставщику", "Продажа",
                      "Возврат покупателя", "Прочее поступление", "Прочий расход", "Остаток"},
                     {kGoodsTitles, kPriceTitles, kCostTitles, kCostTitles, kCostTitles, kCostTitles, kCostTitles,
                      kCostTitles, kPriceTitles});
}

// ---------------------------------------------------------------------------
// The turnover sheet and the sales report

namespace {

// Column 3 is the volume in the goods group; the others are the middle columns 1 + 3k + 1 of the
// figure groups, 5 for k = 1 up to 17 for k = 5. A new or moved group must be followed here.
const QList<int> kVedomostVolumeColumns = {3, 5, 8, 11, 14, 17};
// The last column of each figure group, 1 + 3k + 2: 6 for k = 1 up to 18 for k = 5.
const QList<int> kVedomostPriceColumns = {6, 9, 12, 15, 18};
// The same rule as for the turnover sheet, carried on to k = 8 and column 26. The sales page has
// no switch for sums, so it needs no list of price columns.
const QList<int> kSalesVolumeColumns = {3, 5, 8, 11, 14, 17, 20, 23, 26};

// Codes and names left, the figures right.
QVector<Qt::Alignment> FigureAlign(int columns) {
  QVector<Qt::Alignment> a(columns, Qt::AlignRight);
  // Columns 0 to 2 are key, code and name; the second condition keeps the loop inside a narrower
  // grid.
  for (int c = 0; c < 3 && c < columns; ++c) a[c] = Qt::AlignLeft;
  return a;
}

// An edit filled by a chooser only: read-only, a button at its end.
QLineEdit* ChoiceEdit(QWidget* parent, const char* name, const std::function<void()>& choose) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  // Typing is barred because the report goes by the id the chooser stored, and typed text would no
  // longer match it.
  e->setReadOnly(true);
  e->setMinimumWidth(220);
  QAction* a = e->addAction(QIcon(), QLineEdit::TrailingPosition);
  a->setText(QStringLiteral("…"));
  a->setToolTip(QStringLiteral("Выбрать"));
  a->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
  // With parent as context the connection ends when the page is destroyed, so choose cannot run on
  // a dead page.
  QObject::connect(a, &QAction::triggered, parent, choose);
  // The action's icon is empty: the button shows as a small framed tool button.
  if (auto* b = e->findChild<QToolButton*>()) {
    // Qt shows an action of a line edit as a QToolButton child; if none is found, the edit stays
    // usable without the caption.
    b->setText(QStringLiteral("…"));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  return e;
}

}  // namespace

// Creates the controls both pages share. The object names come in as arguments, so each page has
// its own names while the base works with one set of members.
void TPageGoodsReport::BuildScope(const char* allPodr, const char* podr, const char* cbPodrName,
                                  const char* allGoods, const char* group, const char* edGroupName,
                                  const char* goods, const char* edGoodsName, const char* codeName) {
  auto radio = [this](const char* name, const QString& text) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(QString::fromLatin1(name));
    return r;
  };
  rbAllPodr = radio(allPodr, QStringLiteral("По всем подразделениям"));
  rbPodr = radio(podr, QStringLiteral("По выбранному подразделению:"));
  cbPodr = new QComboBox(this);
  cbPodr->setObjectName(QString::fromLatin1(cbPodrName));
  cbPodr->setMinimumWidth(260);
  rbAllGoods = radio(allGoods, QStringLiteral("По всем товарам"));
  rbGroup = radio(group, QStringLiteral("По выбранной группе товаров:"));
  rbGoods = radio(goods, QStringLiteral("По выбранному товару:"));
  edGroup = ChoiceEdit(this, edGroupName, [this] { edGroup2ButtonClick(); });
  edGoods = ChoiceEdit(this, edGoodsName, [this] { edGoods2ButtonClick(); });
  cbCode = new QComboBox(this);
  cbCode->setObjectName(QString::fromLatin1(codeName));
  cbCode->addItems({QStringLiteral("Код"), QStringLiteral("ШтрихКод"), QStringLiteral("Алкокод"), QStringLiteral("Вид ")});
  // All the radio buttons have the page as parent, and Qt would treat them as one exclusive set.
  // The two button groups let a subdivision and a goods choice stand side by side.
  auto* podrGroup = new QButtonGroup(this);
  podrGroup->addButton(rbAllPodr);
  podrGroup->addButton(rbPodr);
  auto* goodsGroup = new QButtonGroup(this);
  for (QRadioButton* r : {rbAllGoods, rbGroup, rbGoods}) goodsGroup->addButton(r);

  auto* box = new QGridLayout;
  // This row and ButtonRow stay empty here; the constructor of the page adds its period, check
  // boxes and buttons.
  OptionRow = new QHBoxLayout;
  box->addLayout(OptionRow, 0, 0, 1, 4);
  box->addWidget(rbAllPodr, 1, 0);
  box->addWidget(rbAllGoods, 1, 2);
  box->addWidget(rbPodr, 2, 0);
  box->addWidget(cbPodr, 2, 1);
  box->addWidget(rbGroup, 2, 2);
  box->addWidget(edGroup, 2, 3);
  auto* code = new QHBoxLayout;
  code->addWidget(new QLabel(QStringLiteral("В графе код:"), this));
  code->addWidget(cbCode);
  code->addStretch(1);
  box->addLayout(code, 3, 0, 1, 2);
  box->addWidget(rbGoods, 3, 2);
  box->addWidget(edGoods, 3, 3);
  ButtonRow = new QHBoxLayout;
  box->addLayout(ButtonRow, 4, 0, 1, 4);
  Controls->addLayout(box);

  // The starting state is set before the connections, so that no slot runs while the page has no
  // grid yet.
  rbAllPodr->setChecked(true);
  rbAllGoods->setChecked(true);
  cbPodr->setEnabled(false);
  edGroup->setEnabled(false);
  edGoods->setEnabled(false);
  // A change of choice toggles two buttons, one off and one on. Acting only on the one switched on
  // runs the slot once.
  for (QRadioButton* r : {rbAllPodr, rbPodr})
    connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) rbAllPodr2Change(); });
  for (QRadioButton* r : {rbAllGoods, rbGroup, rbGoods})
    connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) rbAllGoods2Change(); });
  connect(cbPodr, &QComboBox::currentIndexChanged, this, &TPageGoodsReport::OptionChanged);
  connect(cbCode, &QComboBox::currentIndexChanged, this, &TPageGoodsReport::cbCodeSalesChange);
}

void TPageGoodsReport::rbAllPodr2Change() {
  // The list of subdivisions can be used only with its own option; it keeps its selection while
  // disabled.
  cbPodr->setEnabled(rbPodr->isChecked());
  OptionChanged();
}

void TPageGoodsReport::rbAllGoods2Change() {
  // The edits keep their text and ids while disabled, so going back to an option brings the
  // earlier choice back.
  edGoods->setEnabled(rbGoods->isChecked());
  edGroup->setEnabled(rbGroup->isChecked());
  OptionChanged();
}

void TPageGoodsReport::cbCodeSalesChange() {
  // The rows keep their codes until the next make.
  Grid->SetText(1, 1, cbCode->currentText());
  OptionChanged();
}

void TPageGoodsReport::edGoods2ButtonClick() {
  TGoods goods;
  // A cancelled dialog returns before GoodsId is touched, so the previous goods stay chosen.
  if (!ChooseGoodsEx(goods, QString(), false, QString(), QString())) return;
  GoodsId = goods.ID;
  edGoods->setText(goods.NAME);
  OptionChanged();
}

void TPageGoodsReport::edGroup2ButtonClick() {
  TFormGroupChoice choice(this);
  choice.btnAdd->hide();
  ExecDialog(choice);
  // Closing without a choice, or the root "Без группы", leaves no group.
  GroupId = choice.GroupId;
  edGroup->setText(GroupId.isEmpty() ? QString() : choice.GroupName);
  OptionChanged();
}

// Opens what the row stands for, by its key in column 0: a key starting with % is a goods id, any
// other a document id. Header rows, rows past the end and rows without a key do nothing.
void TPageGoodsReport::KGridVedomostMouseDblClickCell(int column, int row) {
  if (row < Grid->FixedRows() || row >= Grid->rowCount()) return;
  const QString key = Grid->Text(row, 0);
  if (key.isEmpty()) return;
  // Document captions are merged from column 1 on, so a double click on the caption arrives as
  // column 1.
  if (column == 1 && !key.startsWith(QLatin1Char('%'))) {
    TFormDocEdit* editor = FormDocEdit();
    editor->DocId = key;
    editor->Org = Context().Org();
    editor->CopyDoc = false;
    // Only an accepted edit can have changed the figures, so a closed dialog leaves the report as
    // it is.
    if (ExecDialog(*editor) == QDialog::Accepted) OptionChanged();
  } else if ((column == 1 || column == 2) && key.startsWith(QLatin1Char('%'))) {
    // Cuts off the marker: "%42" gives the goods id "42".
    QString id = key.mid(1);
    if (EditGoodsCard(id)) OptionChanged();
  }
}

void TPageGoodsReport::ShowColumns(TReportGrid* grid, const QList<int>& columns, bool on) {
  for (int c : columns) {
    // True when the column is already in the wanted state, for example asked to show and not
    // hidden; its width is then left alone.
    if (grid->isColumnHidden(c) == !on) continue;
    grid->setColumnHidden(c, !on);
    // A column may come back with a width too small to see, so it is raised to the header's
    // minimum.
    if (on && grid->columnWidth(c) < grid->horizontalHeader()->minimumSectionSize())
      grid->setColumnWidth(c, grid->horizontalHeader()->minimumSectionSize());
  }
}

// Writes one line into the last row and then adds an empty one, so the grid must always end in a
// spare row. MakeReport removes the one left over at the end.
void TVedomostGridWriter::operator()(const TVedomostLine& l) {
  TReportGrid* g = grid_;
  const int row = g->rowCount() - 1;
  // The writer serves both grids; the smaller number keeps it within the columns of the turnover
  // sheet.
  const int columns = std::min(g->columnCount(), kSalesColumns);
  g->SetTexts(row, l.Cells, columns);
  // The title covers every column but the hidden key: with 19 columns, the 18 from column 1 on.
  if (l.kind == TVedomostLine::GroupHeader) g->Merge(row, 1, 1, columns - 1);
  // The caption covers columns 1 to 6, which leaves the figures from column 7 on in their own
  // cells.
  if (l.kind == TVedomostLine::Document) g->Merge(row, 1, 1, 6);
  if (!l.Marker.isEmpty()) MarkKGridRow(g, row, l.Marker);
  // Long names and document captions wrap onto more lines.
  g->FitRowHeight(row, 1, 2);
  g->AddRow();
}

TPageVedomost::TPageVedomost(TPageContext& context)
    : TPageGoodsReport(context, QStringLiteral("tpVedomost"), QStringLiteral("lbWarning2")) {
  BuildScope("rbAllPodr2", "rbPodr2", "cbPodr2", "rbAllGoods2", "rbGroup2", "edGroup2", "rbGoods2", "edGoods2",
             "cbCodeVedomost");
  // These members are second names for the widgets BuildScope made, not new ones; base and page
  // act on the same controls.
  rbAllPodr2 = rbAllPodr;
  rbPodr2 = rbPodr;
  cbPodr2 = cbPodr;
  rbAllGoods2 = rbAllGoods;
  rbGroup2 = rbGroup;
  rbGoods2 = rbGoods;
  edGroup2 = edGroup;
  edGoods2 = edGoods;
  cbCodeVedomost = cbCode;
  DateEdit3 = MakeDateEdit("DateEdit3");
  DateEdit4 = MakeDateEdit("DateEdit4");
  auto check = [this](const char* name, const QString& text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  cbDoc2 = check("cbDoc2", QStringLiteral("В разрезе документов"));
  cbShowVolume2 = check("cbShowVolume2", QStringLiteral("объемы"));
  cbShowPrice2 = check("cbShowPrice2", QStringLiteral("суммы"));
  OptionRow->addWidget(new QLabel(QStringLiteral("Период с"), this));
  OptionRow->addWidget(DateEdit3);
  OptionRow->addWidget(new QLabel(QStringLiteral("по"), this));
  OptionRow->addWidget(DateEdit4);
  OptionRow->addSpacing(16);
  for (QCheckBox* c : {cbDoc2, cbShowVolume2, cbShowPrice2}) OptionRow->addWidget(c);
  OptionRow->addStretch(1);
  btnMake2 = MakeButton("btnMake2", QStringLiteral("Сформировать"));
  btnPreview2 = MakeButton("btnPreview2", QStringLiteral("Просмотр"));
  btnPrint2 = MakeButton("btnPrint2", QStringLiteral("Печать"));
  btnExcel2 = MakeButton("btnExcel2", TSettings::GetSpreadsheetCaption());
  btnSearch2 = MakeButton("btnSearch2", QStringLiteral("Найти"));
  OutputButtons = {btnPreview2, btnPrint2, btnExcel2, btnSearch2};
  for (QPushButton* b : {btnMake2, btnPreview2, btnPrint2, btnExcel2, btnSearch2}) ButtonRow->addWidget(b);
  ButtonRow->addStretch(1);
  KGridVedomost = MakeReportGrid(this, "KGridVedomost", 19);
  BuildVedomostHeader(KGridVedomost);
  KGridVedomost->SetDataAlign(FigureAlign(kVedomostColumns));
  KGridVedomost->SetWrapData(true);
  SetGrid(KGridVedomost);
  // Brings the columns in line with the check boxes, which start unchecked, so volumes and sums
  // are hidden at first.
  cbShowVolume2Change();

  // The dates and the split by documents change what a make would produce, so they share one slot;
  // the two boxes for volumes and sums go to cbShowVolume2Change instead.
  for (QDateEdit* d : {DateEdit3, DateEdit4}) connect(d, &QDateEdit::dateChanged, this, &TPageVedomost::DateEdit3Change);
  connect(cbDoc2, &QCheckBox::toggled, this, &TPageVedomost::DateEdit3Change);
  for (QCheckBox* c : {cbShowVolume2, cbShowPrice2})
    connect(c, &QCheckBox::toggled, this, &TPageVedomost::cbShowVolume2Change);
  connect(KGridVedomost, &QTableView::doubleClicked, this,
          [this](const QModelIndex& i) { KGridVedomostMouseDblClickCell(i.column(), i.row()); });
  connect(btnMake2, &QPushButton::clicked, this, &TPageVedomost::btnMake2Click);
  connect(btnPreview2, &QPushButton::clicked, this, &TPageVedomost::btnPreview2Click);
  connect(btnPrint2, &QPushButton::clicked, this, &TPageVedomost::btnPrint2Click);
  connect(btnExcel2, &QPushButton::clicked, this, &TPageVedomost::btnExcel2Click);
  connect(btnSearch2, &QPushButton::clicked, this, &TPageVedomost::btnSearch2Click);
}

void TPageVedomost::Refresh() {
  btnExcel2->setText(TSettings::GetSpreadsheetCaption());
  // A report already made may be out of date when the page is refreshed, so the warning appears;
  // without a report there is nothing to warn about.
  if (Made) Warning->show();
}

void TPageVedomost::cbShowVolume2Change() {
  ShowColumns(KGridVedomost, kVedomostVolumeColumns, cbShowVolume2->isChecked());
  ShowColumns(KGridVedomost, kVedomostPriceColumns, cbShowPrice2->isChecked());
  // The visible columns have changed, so the header is fitted again.
  KGridVedomost->FitHeader();
}

// Makes the report for either page. It returns false for a refused choice or an exception, and
// true otherwise, even if no rows came out. The choices are checked before Reset, so a refused
// make does not get as far as the grid.
bool TPageGoodsReport::MakeReport(TVedomostOptions::Report kind, const QDateEdit* from, const QDateEdit* to,
                                  const QCheckBox* docs) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  Warning->hide();
  TVedomostOptions o;
  o.Kind = kind;
  o.From = from->date();
  o.To = to->date();
  // Equal dates pass and give a period of one day.
  if (o.To < o.From) {
    ShowMsg(QStringLiteral("Неверный период!"));
    return false;
  }
  if (rbGroup->isChecked()) {
    if (GroupId.isEmpty()) {
      ShowMsg(QStringLiteral("Не выбрана группа товаров!"));
      return false;
    }
    o.GoodsScope = TVedomostOptions::Group;
    // GetGroupIds turns the chosen group into the list of ids the report filters by.
    o.GroupIds = GetGroupIds(GroupId);
  } else if (rbGoods->isChecked()) {
    if (GoodsId.isEmpty()) {
      ShowMsg(QStringLiteral("Не выбран товар!"));
      return false;
    }
    o.GoodsScope = TVedomostOptions::Goods;
    o.GoodsId = GoodsId;
  }
  const TPodrList& podrs = Context().PodrList();
  QStringList places;
  o.AllPodr = rbAllPodr->isChecked();
  if (!o.AllPodr) {
    const int i = cbPodr->currentIndex();
    // The line in the box is used as the position in PodrList, so both must have the same order.
    // The check also catches -1, when nothing is selected.
    if (i < 0 || i >= podrs.Count()) {
      ShowMsg(QStringLiteral("Не выбрано подразделение!"));
      return false;
    }
    o.PodrId = podrs.GetId(i);
    places << o.PodrId;
  } else {
    // For all subdivisions the preparation gets every id of the list, while o.PodrId stays unset
    // and o.AllPodr tells the report.
    for (int i = 0; i < podrs.Count(); ++i) places << podrs.GetId(i);
  }
  o.OrgId = Context().Org().ID;
  o.ByDocs = docs->isChecked();
  o.CodeIndex = cbCode->currentIndex();

  TReportGrid* g = Grid;
  bool rows = false;
  try {
    // Must come before MakeVedomost. GoodsId is empty here unless a single item is chosen, and the
    // last argument is false only in that case.
    PrepareVedomost(o.OrgId, places, DateToUnix(o.From), DateToUnix(o.To), o.GoodsId,
                    o.GoodsScope != TVedomostOptions::Goods);
    // Placed after the preparation, so an exception thrown there does not reach the reset.
    Reset();
    rows = MakeVedomost(*dm, o, TVedomostGridWriter(g));
  } catch (const std::exception& e) {
    // What was written stays for the user to see, but it is no report.
    g->Flush();
    // An interrupted report does not count as made, and its output is switched off, so that half a
    // report cannot be printed or exported.
    Made = false;
    EnableOutput(false);
    Warning->show();
    ShowErrorMsg(ExceptionMessage(e));
    return false;
  }
  // An empty result is a message, not a failure: the report counts as made, but there is nothing
  // to output.
  if (!rows) ShowMsg(QStringLiteral("Нет остатков и оборотов товара! Проверьте первичные документы!"));
  EnableOutput(rows);
  // Drops the spare row the writer left. A grid with only that row below the header keeps it,
  // hence the + 1: with 2 fixed rows, 5 rows become 4 and 3 stay 3.
  if (g->rowCount() > g->FixedRows() + 1) g->SetRowCount(g->rowCount() - 1);
  g->Flush();
  Made = true;
  return true;
}

void TPageVedomost::btnMake2Click() {
  // The hint comes only after a make that went through, not after a refused choice or an error.
  if (MakeReport(TVedomostOptions::Turnover, DateEdit3, DateEdit4, cbDoc2)) ShowHintPage(11, false);
}

QString TPageVedomost::PrintTitle() const {
  return QStringLiteral("Оборотная ведомость с ") + DateToText(DateEdit3->date()) + QStringLiteral(" по ") +
         DateToText(DateEdit4->date());
}

void TPageVedomost::btnPreview2Click() {
  // The last argument asks for landscape. Without volumes and sums only 7 columns are visible,
  // code, name and five quantities, and portrait is used.
  PreviewKGrid(KGridVedomost, PrintTitle(), PrintTitle(), cbShowVolume2->isChecked() || cbShowPrice2->isChecked());
}

void TPageVedomost::btnPrint2Click() {
  PrintKGrid(KGridVedomost, PrintTitle(), PrintTitle(), cbShowVolume2->isChecked() || cbShowPrice2->isChecked());
}

void TPageVedomost::btnExcel2Click() {
  // The sheet's title starts with the organisation's name, which the printed title leaves out.
  ExportKGridToSheet(KGridVedomost,
                     Context().Org().NAME + QStringLiteral(". Оборотная ведомость с ") + DateToText(DateEdit3->date()) +
                         QStringLiteral(" по ") + DateToText(DateEdit4->date()),
                     false);
}

void TPageVedomost::btnSearch2Click() { FindInKGrid(KGridVedomost); }

// Set up in the same order as the turnover page, but with a single switch for volumes, since the
// money columns are always visible here.
TPageSales::TPageSales(TPageContext& context)
    : TPageGoodsReport(context, QStringLiteral("tpSales"), QStringLiteral("lbWarning3")) {
  BuildScope("rbAllPodr3", "rbPodr3", "cbPodr3", "rbAllGoods3", "rbGroup3", "edGroup3", "rbGoods3", "edGoods3",
             "cbCodeSales");
  rbAllPodr3 = rbAllPodr;
  rbPodr3 = rbPodr;
  cbPodr3 = cbPodr;
  rbAllGoods3 = rbAllGoods;
  rbGroup3 = rbGroup;
  rbGoods3 = rbGoods;
  edGroup3 = edGroup;
  edGoods3 = edGoods;
  cbCodeSales = cbCode;
  DateEdit5 = MakeDateEdit("DateEdit5");
  DateEdit6 = MakeDateEdit("DateEdit6");
  cbDoc3 = new QCheckBox(QStringLiteral("В разрезе документов"), this);
  cbDoc3->setObjectName(QStringLiteral("cbDoc3"));
  cbShowVolume3 = new QCheckBox(QStringLiteral("Показывать объемы"), this);
  cbShowVolume3->setObjectName(QStringLiteral("cbShowVolume3"));
  OptionRow->addWidget(new QLabel(QStringLiteral("Период с"), this));
  OptionRow->addWidget(DateEdit5);
  OptionRow->addWidget(new QLabel(QStringLiteral("по"), this));
  OptionRow->addWidget(DateEdit6);
  OptionRow->addSpacing(16);
  for (QCheckBox* c : {cbDoc3, cbShowVolume3}) OptionRow->addWidget(c);
  OptionRow->addStretch(1);
  btnMake3 = MakeButton("btnMake3", QStringLiteral("Сформировать"));
  btnPreview3 = MakeButton("btnPreview3", QStringLiteral("Просмотр"));
  btnPrint3 = MakeButton("btnPrint3", QStringLiteral("Печать"));
  btnExcel3 = MakeButton("btnExcel3", TSettings::GetSpreadsheetCaption());
  btnSearch3 = MakeButton("btnSearch3", QStringLiteral("Найти"));
  // The make button is left out of this list, because it must work before any report exists.
  OutputButtons = {btnPreview3, btnPrint3, btnExcel3, btnSearch3};
  for (QPushButton* b : {btnMake3, btnPreview3, btnPrint3, btnExcel3, btnSearch3}) ButtonRow->addWidget(b);
  ButtonRow->addStretch(1);
  KGridSales = MakeReportGrid(this, "KGridSales", kSalesColumns);
  BuildSalesHeader(KGridSales);
  KGridSales->SetDataAlign(FigureAlign(kSalesColumns));
  KGridSales->SetWrapData(true);
  SetGrid(KGridSales);
  // Hides the volume columns to match the unchecked box before the page is first shown.
  cbShowVolume3Change();

  for (QDateEdit* d : {DateEdit5, DateEdit6}) connect(d, &QDateEdit::dateChanged, this, &TPageSales::DateEdit3Change);
  connect(cbDoc3, &QCheckBox::toggled, this, &TPageSales::DateEdit3Change);
  connect(cbShowVolume3, &QCheckBox::toggled, this, &TPageSales::cbShowVolume3Change);
  connect(KGridSales, &QTableView::doubleClicked, this,
          [this](const QModelIndex& i) { KGridVedomostMouseDblClickCell(i.column(), i.row()); });
  connect(btnMake3, &QPushButton::clicked, this, &TPageSales::btnMake3Click);
  connect(btnPreview3, &QPushButton::clicked, this, &TPageSales::btnPreview3Click);
  connect(btnPrint3, &QPushButton::clicked, this, &TPageSales::btnPrint3Click);
  connect(btnExcel3, &QPushButton::clicked, this, &TPageSales::btnExcel3Click);
  connect(btnSearch3, &QPushButton::clicked, this, &TPageSales::btnSearch3Click);
}

void TPageSales::Refresh() {
  btnExcel3->setText(TSettings::GetSpreadsheetCaption());
  if (Made) Warning->show();
}

void TPageSales::cbShowVolume3Change() {
  ShowColumns(KGridSales, kSalesVolumeColumns, cbShowVolume3->isChecked());
  KGridSales->FitHeader();
}

// The result is not needed: MakeReport reports its own errors, and this page has no hint to show
// afterwards.
void TPageSales::btnMake3Click() { MakeReport(TVedomostOptions::Sales, DateEdit5, DateEdit6, cbDoc3); }

QString TPageSales::PrintTitle() const {
  return QStringLiteral("Продажи с ") + DateToText(DateEdit5->date()) + QStringLiteral(" по ") +
         DateToText(DateEdit6->date());
}

// Always landscape: the money columns alone fill the width.
void TPageSales::btnPreview3Click() { PreviewKGrid(KGridSales, PrintTitle(), PrintTitle(), true); }

void TPageSales::btnPrint3Click() { PrintKGrid(KGridSales, PrintTitle(), PrintTitle(), true); }

void TPageSales::btnExcel3Click() {
  // Reuses the print title behind the organisation's name, so print and sheet name the same
  // period.
  ExportKGridToSheet(KGridSales, Context().Org().NAME + QStringLiteral(". ") + PrintTitle(), false);
}

void TPageSales::btnSearch3Click() { FindInKGrid(KGridSales); }

// Restores period, widths and switches. The setters fire the change slots, so Reset comes last and
// the page starts without a report.
void TPageVedomost::LoadLayout() {
  const TReportPeriods periods = LoadReportPeriods(NowLocal().date());
  DateEdit3->setDate(periods.Vedomost.From);
  DateEdit4->setDate(periods.Vedomost.To);
  // Column 0 is left out, being the hidden key. The widths are loaded before the switches, so that
  // ShowColumns can widen a stored width that is too small.
  LoadReportWidths(KGridVedomost, kVedomostWidths, 1, 18);
  cbShowVolume2->setChecked(TSettings::GetBool(kSettingVedomostShowVolume, false));
  cbShowPrice2->setChecked(TSettings::GetBool(kSettingVedomostShowPrice, false));
  Reset();
}

// Must cover the same columns and settings as LoadLayout, or a value would be saved and not
// restored.
void TPageVedomost::SaveLayout() {
  SaveReportWidths(KGridVedomost, kVedomostWidths, 1, 18);
  TSettings::SetBool(kSettingVedomostShowVolume, cbShowVolume2->isChecked());
  TSettings::SetBool(kSettingVedomostShowPrice, cbShowPrice2->isChecked());
  SaveDate(kSettingVedomostFrom, DateEdit3);
  SaveDate(kSettingVedomostTo, DateEdit4);
}

void TPageSales::LoadLayout() {
  const TReportPeriods periods = LoadReportPeriods(NowLocal().date());
  DateEdit5->setDate(periods.Sales.From);
  DateEdit6->setDate(periods.Sales.To);
  // The 27 columns are the nine groups of three; a change in BuildSalesHeader has to be followed
  // here and in SaveLayout.
  LoadReportWidths(KGridSales, kSalesWidths, 1, 27);
  cbShowVolume3->setChecked(TSettings::GetBool(kSettingSalesShowVolume, false));
  Reset();
}

void TPageSales::SaveLayout() {
  SaveReportWidths(KGridSales, kSalesWidths, 1, 27);
  TSettings::SetBool(kSettingSalesShowVolume, cbShowVolume3->isChecked());
  // The period is stored as two separate dates, which LoadLayout gets back through
  // LoadReportPeriods.
  SaveDate(kSettingSalesFrom, DateEdit5);
  SaveDate(kSettingSalesTo, DateEdit6);
}
