#include "reports/forms/main_reports.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/goods_groups.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/report_grid.h"
#include "services/forms/sheet_export_forms.h"
#include "services/main_layout.h"
#include "reports/journal.h"
#include "reports/vedomost.h"
#include "services/forms/hint.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"

namespace {

void LoadReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  // Only stored widths are set: a hidden column reads as 0 wide and keeps
  // its own width for its return.
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
    if (const int w = StoredReportWidth(subsection, c, -1); w > 0) grid->setColumnWidth(c, w);
}

void SaveReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  // A hidden column reads as 0 wide; its stored width stays for its return.
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
    if (!grid->isColumnHidden(c))
      SaveColumnValue(subsection, c, QString::number(grid->horizontalHeader()->sectionSize(c)));
}

void SaveDate(const TSettingKey& key, const QDateEdit* edit) { TSettings::SetValue(key, DateToText(edit->date())); }


constexpr int kHeaderRows = 2;
constexpr int kDefaultWidth = 80;

TReportGrid* MakeReportGrid(QWidget* parent, const char* name, int columns) {
  auto* g = new TReportGrid(parent, name, columns, kHeaderRows);
  g->horizontalHeader()->setDefaultSectionSize(kDefaultWidth);
  return g;
}

// The turnover sheet and the sales report: column 0 hidden, group titles of
// three columns in row 0, the single columns' titles in row 1.
void BuildGroupedHeader(TReportGrid* g, const QStringList& groups, const QList<QStringList>& titles) {
  g->SetColumnCount(1 + 3 * int(groups.size()));
  g->setColumnHidden(0, true);
  for (int k = 0; k < groups.size(); ++k) {
    const int first = 1 + 3 * k;
    g->SetText(0, first, groups[k]);
    g->Merge(0, first, 1, 3);
    for (int i = 0; i < 3; ++i) g->SetText(1, first + i, titles[k][i]);
  }
  for (int c = 1; c < g->columnCount(); ++c) g->setColumnWidth(c, kDefaultWidth);
  g->setColumnWidth(2, 200);
  g->SetFixedRowHeight(1, 50);
  g->FitHeader();
}

const QStringList kGoodsTitles = {"Код", "Наименование", "Объем в литрах"};
const QStringList kPriceTitles = {"Кол-во", "Объем в литрах", "В текущих ценах"};
const QStringList kCostTitles = {"Кол-во", "Объем в литрах", "Стоимость"};
const QString kJournalTitle =
    QStringLiteral("Журнал учета объема розничной продажи алкогольной и спиртосодержащей продукции");

}  // namespace

void BuildJournalHeader(TReportGrid* g) {
  static const QStringList titles = {"№ п/п",         "Дата розничной продажи", "Штриховой код",    "Наименование продукции",
                                     "Код вида продукции", "Емкость (л)",       "Количество (штук)"};
  static const int widths[] = {30, 100, 100, 250, 70, 70, 70};
  g->SetColumnCount(int(titles.size()));
  for (int c = 0; c < titles.size(); ++c) {
    g->SetText(0, c, titles[c]);
    g->SetText(1, c, QString::number(c + 1));
    g->setColumnWidth(c, widths[c]);
  }
  g->SetFixedRowHeight(0, 50);
  g->FitHeader();
  // Numbers right, the date and the kind code centred, the texts as they come.
  g->SetDataAlign({Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                   Qt::AlignRight});
}

void BuildVedomostHeader(TReportGrid* g) {
  BuildGroupedHeader(g,
                     {"Товар", "Остаток на начало", "Приход", "Расход", "Расчетный остаток",
                      "Остаток из Корректировки"},
                     {kGoodsTitles, kPriceTitles, kPriceTitles, kPriceTitles, kPriceTitles, kPriceTitles});
}

void BuildSalesHeader(TReportGrid* g) {
  BuildGroupedHeader(g,
                     {"Товар", "Остаток на начало", "Закупка", "Возврат поставщику", "Продажа",
                      "Возврат покупателя", "Прочее поступление", "Прочий расход", "Остаток"},
                     {kGoodsTitles, kPriceTitles, kCostTitles, kCostTitles, kCostTitles, kCostTitles, kCostTitles,
                      kCostTitles, kPriceTitles});
}

TPageReport::TPageReport(TPageContext& context, const QString& name, const QString& warningName)
    : TMainPage(context, name) {
  auto* l = new QVBoxLayout(this);
  Warning = new QLabel(QStringLiteral("Отчет не обновлен. Нажмите Сформировать"), this);
  Warning->setObjectName(warningName);
  Warning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
  Warning->hide();
  l->addWidget(Warning);
  Controls = new QHBoxLayout;
  l->addLayout(Controls);
}

void TPageReport::Refresh() { Warning->setVisible(!Made); }

void TPageReport::Reset() {
  Made = false;
  if (Grid) Grid->Reset();
  EnableOutput(false);
  Warning->hide();
}

void TPageReport::OptionChanged() {
  if (Made) Warning->show();
}

void TPageReport::EnableOutput(bool on) {
  for (QPushButton* b : OutputButtons) b->setEnabled(on);
}

QDateEdit* TPageReport::MakeDateEdit(const char* name) {
  auto* d = new QDateEdit(this);
  d->setObjectName(QString::fromLatin1(name));
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  return d;
}

QPushButton* TPageReport::MakeButton(const char* name, const QString& text) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

void TPageReport::SetGrid(TReportGrid* grid) {
  Grid = grid;
  Controls->addStretch(1);
  static_cast<QVBoxLayout*>(layout())->addWidget(grid, 1);
}

TPageJournal::TPageJournal(TPageContext& context)
    : TPageReport(context, QStringLiteral("tpJournal"), QStringLiteral("lbWarning1")) {
  auto named = [](QWidget* w, const char* name) { w->setObjectName(QString::fromLatin1(name)); };
  DateEdit1 = MakeDateEdit("DateEdit1");
  DateEdit2 = MakeDateEdit("DateEdit2");
  cbAlco = new QCheckBox(QStringLiteral("Алкоголь"), this);
  named(cbAlco, "cbAlco");
  cbPivo = new QCheckBox(QStringLiteral("Пиво"), this);
  named(cbPivo, "cbPivo");
  rbAllPodr1 = new QRadioButton(QStringLiteral("По всем подразделениям"), this);
  named(rbAllPodr1, "rbAllPodr1");
  rbPodr1 = new QRadioButton(QStringLiteral("По выбранному подразделению:"), this);
  named(rbPodr1, "rbPodr1");
  cbPodr1 = new QComboBox(this);
  named(cbPodr1, "cbPodr1");
  cbPodr1->setMinimumWidth(260);
  edJournalNum = new QLineEdit(QStringLiteral("1"), this);
  named(edJournalNum, "edJournalNum");
  edJournalNum->setMaximumWidth(80);
  rbJournalMode1 = new QRadioButton(QStringLiteral("На основании документов Продажа"), this);
  named(rbJournalMode1, "rbJournalMode1");
  rbJournalMode2 = new QRadioButton(QStringLiteral("На основании документов ЕГАИС"), this);
  named(rbJournalMode2, "rbJournalMode2");
  // Two groups of radio buttons on one page.
  auto* podrGroup = new QButtonGroup(this);
  podrGroup->addButton(rbAllPodr1);
  podrGroup->addButton(rbPodr1);
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(rbJournalMode1);
  modeGroup->addButton(rbJournalMode2);
  btnMake1 = MakeButton("btnMake1", QStringLiteral("Сформировать"));
  btnPreview1 = MakeButton("btnPreview1", QStringLiteral("Просмотр"));
  btnPrint1 = MakeButton("btnPrint1", QStringLiteral("Печать"));
  btnExcel1 = MakeButton("btnExcel1", TSettings::GetSpreadsheetCaption());
  btnSearch1 = MakeButton("btnSearch1", QStringLiteral("Найти"));
  OutputButtons = {btnPreview1, btnPrint1, btnExcel1, btnSearch1};

  auto* box = new QGridLayout;
  box->addWidget(new QLabel(QStringLiteral("Период с"), this), 0, 0);
  box->addWidget(DateEdit1, 0, 1);
  box->addWidget(new QLabel(QStringLiteral("по"), this), 0, 2);
  box->addWidget(DateEdit2, 0, 3);
  box->addWidget(cbAlco, 0, 4);
  box->addWidget(cbPivo, 0, 5);
  box->addWidget(new QLabel(QStringLiteral("№ строки"), this), 0, 6);
  box->addWidget(edJournalNum, 0, 7);
  box->addWidget(rbAllPodr1, 1, 0, 1, 4);
  box->addWidget(rbPodr1, 1, 4, 1, 2);
  box->addWidget(cbPodr1, 1, 6, 1, 3);
  box->addWidget(rbJournalMode1, 2, 0, 1, 4);
  box->addWidget(rbJournalMode2, 2, 4, 1, 4);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {btnMake1, btnPreview1, btnPrint1, btnExcel1, btnSearch1}) buttons->addWidget(b);
  buttons->addStretch(1);
  box->addLayout(buttons, 3, 0, 1, 9);
  Controls->addLayout(box);
  KGridJournal = MakeReportGrid(this, "KGridJournal", 7);
  BuildJournalHeader(KGridJournal);
  KGridJournal->SetWrapData(true);
  SetGrid(KGridJournal);

  rbAllPodr1->setChecked(true);
  cbAlco->setChecked(true);
  cbPivo->setChecked(true);
  rbAllPodr1Change();
  for (QDateEdit* d : {DateEdit1, DateEdit2}) connect(d, &QDateEdit::dateChanged, this, &TPageJournal::DateEdit2Change);
  for (QCheckBox* c : {cbAlco, cbPivo}) connect(c, &QCheckBox::toggled, this, &TPageJournal::DateEdit2Change);
  connect(cbPodr1, &QComboBox::currentIndexChanged, this, &TPageJournal::DateEdit2Change);
  for (QRadioButton* r : {rbJournalMode1, rbJournalMode2})
    connect(r, &QRadioButton::toggled, this, &TPageJournal::DateEdit2Change);
  for (QRadioButton* r : {rbAllPodr1, rbPodr1}) connect(r, &QRadioButton::toggled, this, &TPageJournal::rbAllPodr1Change);
  connect(btnMake1, &QPushButton::clicked, this, &TPageJournal::btnMake1Click);
  connect(btnPreview1, &QPushButton::clicked, this, &TPageJournal::btnPreview1Click);
  connect(btnPrint1, &QPushButton::clicked, this, &TPageJournal::btnPrint1Click);
  connect(btnExcel1, &QPushButton::clicked, this, &TPageJournal::btnExcel1Click);
  connect(btnSearch1, &QPushButton::clicked, this, &TPageJournal::btnSearch1Click);
}

void TPageJournal::Refresh() {
  btnExcel1->setText(TSettings::GetSpreadsheetCaption());
  TPageReport::Refresh();
}

void TPageJournal::rbAllPodr1Change() {
  cbPodr1->setEnabled(rbPodr1->isChecked());
  DateEdit2Change();
}

void TPageJournal::btnMake1Click() {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  Warning->hide();
  TJournalOptions o;
  o.Alco = cbAlco->isChecked();
  o.Pivo = cbPivo->isChecked();
  if (!o.Alco && !o.Pivo) {
    ShowMsg(QStringLiteral("Не выбраны ни алкоголь, ни пиво!"));
    return;
  }
  if (!TryStrToInt(edJournalNum->text().trimmed(), o.FirstNum)) {
    ShowMsg(QStringLiteral("Неверный номер первой строки!"));
    return;
  }
  o.AllPodr = rbAllPodr1->isChecked();
  if (!o.AllPodr) {
    if (cbPodr1->currentIndex() < 0 || cbPodr1->currentIndex() >= Context().PodrList().Count()) {
      ShowMsg(QStringLiteral("Не выбрано подразделение!"));
      return;
    }
    o.PodrId = Context().PodrList().GetId(cbPodr1->currentIndex());
  }
  o.From = DateEdit1->date();
  o.To = DateEdit2->date();
  o.OrgId = Context().Org().ID;
  o.Egais = rbJournalMode2->isChecked();

  Reset();
  EnableOutput(true);
  ClearMessages();
  TReportGrid* g = KGridJournal;
  TJournalGridWriter write(g);
  try {
    MakeJournal(*dm, o, std::ref(write));
  } catch (const std::exception& e) {
    // The lines so far stay for the user to see, but they are no journal.
    g->Flush();
    EnableOutput(false);
    Warning->show();
    ShowErrorMsg(ExceptionMessage(e));
    return;
  }
  g->Flush();
  ShowMessages(QString());
  Made = true;
}

void TJournalGridWriter::operator()(const TJournalLine& l) {
  TReportGrid* g = grid_;
  const int row = first_ ? g->FixedRows() : g->AddRow();
  first_ = false;
  if (l.kind == TJournalLine::Detail) {
    const QString texts[] = {l.Num, l.Date, QString(), l.Name, l.Vid, l.Volume, l.Amount};
    g->SetTexts(row, texts, 7);
    g->FitRowHeight(row, 3, 3);
    return;
  }
  const QString texts[] = {QString(), QString(), QString(), l.Caption, QString(), QString(), l.Amount};
  g->SetTexts(row, texts, 7);
  g->Merge(row, 0, 1, 3);
  g->Merge(row, 3, 1, 3);
  if (l.kind == TJournalLine::KindTotal) MarkKGridRow(g, row, QStringLiteral("4"));
  if (l.kind == TJournalLine::DayTotal) MarkKGridRow(g, row, QStringLiteral("2"));
  g->FitRowHeight(row, 3, 3);
}

QString TPageJournal::PrintHeading() const {
  const TOrg& org = Context().Org();
  QString kpp = org.KPP, address = org.ADDRESS;
  const int podr = cbPodr1->currentIndex();
  if (rbPodr1->isChecked() && podr >= 0 && podr < Context().PodrList().Count()) {
    kpp = Context().PodrList().Get(QStringLiteral("KPP"), podr);
    address = Context().PodrList().Get(QStringLiteral("ADDRESS"), podr);
  }
  return kJournalTitle + QLatin1Char('\n') +
         org.NAME + QStringLiteral(" ИНН: ") + org.INN + QStringLiteral(" КПП: ") + kpp + QLatin1Char('\n') +
         QStringLiteral("Адрес места осуществления деятельности организацией, индивидуальным предпринимателем:\n") +
         address;
}

void TPageJournal::btnPreview1Click() { PreviewKGrid(KGridJournal, kJournalTitle, PrintHeading()); }
void TPageJournal::btnPrint1Click() { PrintKGrid(KGridJournal, kJournalTitle, PrintHeading()); }

void TPageJournal::btnExcel1Click() {
  ExportKGridToSheet(KGridJournal,
                     Context().Org().NAME + QStringLiteral(". Журнал учета алкогольной продукции с ") +
                         DateToText(DateEdit1->date()) + QStringLiteral(" по ") + DateToText(DateEdit2->date()),
                     false);
}

void TPageJournal::btnSearch1Click() { FindInKGrid(KGridJournal); }

// ---------------------------------------------------------------------------
// The turnover sheet and the sales report

namespace {

const QList<int> kVedomostVolumeColumns = {3, 5, 8, 11, 14, 17};
const QList<int> kVedomostPriceColumns = {6, 9, 12, 15, 18};
const QList<int> kSalesVolumeColumns = {3, 5, 8, 11, 14, 17, 20, 23, 26};

// Codes and names left, the figures right.
QVector<Qt::Alignment> FigureAlign(int columns) {
  QVector<Qt::Alignment> a(columns, Qt::AlignRight);
  for (int c = 0; c < 3 && c < columns; ++c) a[c] = Qt::AlignLeft;
  return a;
}

// An edit filled by a chooser only: read-only, a button at its end.
QLineEdit* ChoiceEdit(QWidget* parent, const char* name, const std::function<void()>& choose) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  e->setMinimumWidth(220);
  QAction* a = e->addAction(QIcon(), QLineEdit::TrailingPosition);
  a->setText(QStringLiteral("…"));
  a->setToolTip(QStringLiteral("Выбрать"));
  a->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
  QObject::connect(a, &QAction::triggered, parent, choose);
  // The action's icon is empty: the button shows as a small framed tool button.
  if (auto* b = e->findChild<QToolButton*>()) {
    b->setText(QStringLiteral("…"));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  return e;
}

}  // namespace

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
  auto* podrGroup = new QButtonGroup(this);
  podrGroup->addButton(rbAllPodr);
  podrGroup->addButton(rbPodr);
  auto* goodsGroup = new QButtonGroup(this);
  for (QRadioButton* r : {rbAllGoods, rbGroup, rbGoods}) goodsGroup->addButton(r);

  auto* box = new QGridLayout;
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

  rbAllPodr->setChecked(true);
  rbAllGoods->setChecked(true);
  cbPodr->setEnabled(false);
  edGroup->setEnabled(false);
  edGoods->setEnabled(false);
  for (QRadioButton* r : {rbAllPodr, rbPodr})
    connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) rbAllPodr2Change(); });
  for (QRadioButton* r : {rbAllGoods, rbGroup, rbGoods})
    connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) rbAllGoods2Change(); });
  connect(cbPodr, &QComboBox::currentIndexChanged, this, &TPageGoodsReport::OptionChanged);
  connect(cbCode, &QComboBox::currentIndexChanged, this, &TPageGoodsReport::cbCodeSalesChange);
}

void TPageGoodsReport::rbAllPodr2Change() {
  cbPodr->setEnabled(rbPodr->isChecked());
  OptionChanged();
}

void TPageGoodsReport::rbAllGoods2Change() {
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

void TPageGoodsReport::KGridVedomostMouseDblClickCell(int column, int row) {
  if (row < Grid->FixedRows() || row >= Grid->rowCount()) return;
  const QString key = Grid->Text(row, 0);
  if (key.isEmpty()) return;
  if (column == 1 && !key.startsWith(QLatin1Char('%'))) {
    TFormDocEdit* editor = FormDocEdit();
    editor->DocId = key;
    editor->Org = Context().Org();
    editor->CopyDoc = false;
    if (ExecDialog(*editor) == QDialog::Accepted) OptionChanged();
  } else if ((column == 1 || column == 2) && key.startsWith(QLatin1Char('%'))) {
    QString id = key.mid(1);
    if (EditGoodsCard(id)) OptionChanged();
  }
}

void TPageGoodsReport::ShowColumns(TReportGrid* grid, const QList<int>& columns, bool on) {
  for (int c : columns) {
    if (grid->isColumnHidden(c) == !on) continue;
    grid->setColumnHidden(c, !on);
    if (on && grid->columnWidth(c) < grid->horizontalHeader()->minimumSectionSize())
      grid->setColumnWidth(c, grid->horizontalHeader()->minimumSectionSize());
  }
}

void TVedomostGridWriter::operator()(const TVedomostLine& l) {
  TReportGrid* g = grid_;
  const int row = g->rowCount() - 1;
  g->SetTexts(row, l.Cells, kVedomostColumns);
  if (l.kind == TVedomostLine::GroupHeader) g->Merge(row, 1, 1, kVedomostColumns - 1);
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
  cbShowVolume2Change();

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
  if (Made) Warning->show();
}

void TPageVedomost::cbShowVolume2Change() {
  ShowColumns(KGridVedomost, kVedomostVolumeColumns, cbShowVolume2->isChecked());
  ShowColumns(KGridVedomost, kVedomostPriceColumns, cbShowPrice2->isChecked());
  KGridVedomost->FitHeader();
}

void TPageVedomost::btnMake2Click() {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  Warning->hide();
  TVedomostOptions o;
  o.From = DateEdit3->date();
  o.To = DateEdit4->date();
  if (o.To < o.From) {
    ShowMsg(QStringLiteral("Неверный период!"));
    return;
  }
  if (rbGroup2->isChecked()) {
    if (GroupId.isEmpty()) {
      ShowMsg(QStringLiteral("Не выбрана группа товаров!"));
      return;
    }
    o.GoodsScope = TVedomostOptions::Group;
    o.GroupIds = GetGroupIds(GroupId);
  } else if (rbGoods2->isChecked()) {
    if (GoodsId.isEmpty()) {
      ShowMsg(QStringLiteral("Не выбран товар!"));
      return;
    }
    o.GoodsScope = TVedomostOptions::Goods;
    o.GoodsId = GoodsId;
  }
  const TPodrList& podrs = Context().PodrList();
  QStringList places;
  o.AllPodr = rbAllPodr2->isChecked();
  if (!o.AllPodr) {
    const int i = cbPodr2->currentIndex();
    if (i < 0 || i >= podrs.Count()) {
      ShowMsg(QStringLiteral("Не выбрано подразделение!"));
      return;
    }
    o.PodrId = podrs.GetId(i);
    places << o.PodrId;
  } else {
    for (int i = 0; i < podrs.Count(); ++i) places << podrs.GetId(i);
  }
  o.OrgId = Context().Org().ID;
  o.ByDocs = cbDoc2->isChecked();
  o.CodeIndex = cbCodeVedomost->currentIndex();

  TReportGrid* g = KGridVedomost;
  bool rows = false;
  try {
    PrepareVedomost(o.OrgId, places, DateToUnix(o.From), DateToUnix(o.To), o.GoodsId,
                    o.GoodsScope != TVedomostOptions::Goods);
    Reset();
    rows = MakeVedomost(*dm, o, TVedomostGridWriter(g));
  } catch (const std::exception& e) {
    // What was written stays for the user to see, but it is no sheet.
    g->Flush();
    Made = false;
    EnableOutput(false);
    Warning->show();
    ShowErrorMsg(ExceptionMessage(e));
    return;
  }
  if (!rows) ShowMsg(QStringLiteral("Нет остатков и оборотов товара! Проверьте первичные документы!"));
  EnableOutput(rows);
  if (g->rowCount() > g->FixedRows() + 1) g->SetRowCount(g->rowCount() - 1);
  g->Flush();
  Made = true;
  ShowHintPage(11, false);
}

QString TPageVedomost::PrintTitle() const {
  return QStringLiteral("Оборотная ведомость с ") + DateToText(DateEdit3->date()) + QStringLiteral(" по ") +
         DateToText(DateEdit4->date());
}

void TPageVedomost::btnPreview2Click() {
  PreviewKGrid(KGridVedomost, PrintTitle(), PrintTitle(), cbShowVolume2->isChecked() || cbShowPrice2->isChecked());
}

void TPageVedomost::btnPrint2Click() {
  PrintKGrid(KGridVedomost, PrintTitle(), PrintTitle(), cbShowVolume2->isChecked() || cbShowPrice2->isChecked());
}

void TPageVedomost::btnExcel2Click() {
  ExportKGridToSheet(KGridVedomost,
                     Context().Org().NAME + QStringLiteral(". Оборотная ведомость с ") + DateToText(DateEdit3->date()) +
                         QStringLiteral(" по ") + DateToText(DateEdit4->date()),
                     false);
}

void TPageVedomost::btnSearch2Click() { FindInKGrid(KGridVedomost); }

TPageSales::TPageSales(TPageContext& context)
    : TPageGoodsReport(context, QStringLiteral("tpSales"), QStringLiteral("lbWarning3")) {
  DateEdit5 = MakeDateEdit("DateEdit5");
  DateEdit6 = MakeDateEdit("DateEdit6");
  cbShowVolume3 = new QCheckBox(QStringLiteral("Показывать объемы"), this);
  cbShowVolume3->setObjectName(QStringLiteral("cbShowVolume3"));
  Controls->addWidget(DateEdit5);
  Controls->addWidget(new QLabel(QStringLiteral("по"), this));
  Controls->addWidget(DateEdit6);
  Controls->addWidget(cbShowVolume3);
  KGridSales = MakeReportGrid(this, "KGridSales", 28);
  BuildSalesHeader(KGridSales);
  KGridSales->SetDataAlign(FigureAlign(28));
  SetGrid(KGridSales);
  cbShowVolume3Change();
  connect(cbShowVolume3, &QCheckBox::toggled, this, &TPageSales::cbShowVolume3Change);
}

void TPageSales::cbShowVolume3Change() { ShowColumns(KGridSales, kSalesVolumeColumns, cbShowVolume3->isChecked()); }

// ---------------------------------------------------------------------------

TPage1C::TPage1C(TPageContext& context)
    : TMainPage(context, QStringLiteral("tp1C")),
      ExchangeGoods(std::make_unique<TNamedStringList>(QStringList{"id", "goods_id", "group_id", "name"})) {
  auto* root = new QVBoxLayout(this);
  auto* docs = new QGroupBox(this);
  docs->setObjectName(QStringLiteral("gbImportDoc"));
  auto* dl = new QGridLayout(docs);
  auto radio = [docs](const char* name, const QString& text) {
    auto* r = new QRadioButton(text, docs);
    r->setObjectName(QString::fromLatin1(name));
    return r;
  };
  rbAllDoc = radio("rbAllDoc", QStringLiteral("Добавлять все документы из файла"));
  rbChangeDoc = radio("rbChangeDoc", QStringLiteral("Изменять существующие  документы"));
  rbDontChangeDoc = radio("rbDontChangeDoc", QStringLiteral("Не изменять существующие документы"));
  rbAllDocErase = radio("rbAllDocErase",
                        QStringLiteral("Добавлять все документы из файла предварительно удалив все существующие с"));
  DateEdit9 = new QDateEdit(docs);
  DateEdit9->setObjectName(QStringLiteral("DateEdit9"));
  DateEdit10 = new QDateEdit(docs);
  DateEdit10->setObjectName(QStringLiteral("DateEdit10"));
  for (QDateEdit* d : {DateEdit9, DateEdit10}) {
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
  }
  dl->addWidget(rbAllDoc, 0, 0, 1, 4);
  dl->addWidget(rbChangeDoc, 1, 0, 1, 4);
  dl->addWidget(rbDontChangeDoc, 2, 0, 1, 4);
  dl->addWidget(rbAllDocErase, 3, 0);
  dl->addWidget(DateEdit9, 3, 1);
  dl->addWidget(new QLabel(QStringLiteral("по"), docs), 3, 2);
  dl->addWidget(DateEdit10, 3, 3);
  root->addWidget(docs);

  auto* goods = new QWidget(this);
  auto* gl = new QGridLayout(goods);
  static const std::pair<const char*, const char*> switches[] = {
      {"cbSeekBarCode", "Искать по штрихкоду"},
      {"cbSeekCode", "Искать по коду"},
      {"cbSeekName", "Искать по наименованию"},
      {"cbChangeBarcode", "Изменять штрихкод"},
      {"cbChangeCode", "Изменять код"},
      {"cbChangeName", "Изменять наименование"},
      {"cbChangePrice", "Изменять цену"},
      {"cbChangeVid", "Изменять вид алкогольной продукции"},
      {"cbChangeProizv", "Изменять производителя"},
      {"cbChangeParent", "Изменять группу"},
      {"cbChangeVolume", "Изменять объем"},
  };
  for (int i = 0; i < int(std::size(switches)); ++i) {
    auto* c = new QCheckBox(QString::fromUtf8(switches[i].second), goods);
    c->setObjectName(QString::fromLatin1(switches[i].first));
    // The search switches in the first column, the change switches in two more.
    if (i < 3)
      gl->addWidget(c, i, 0);
    else
      gl->addWidget(c, (i - 3) % 4, 1 + (i - 3) / 4);
    ImportSwitches << c;
  }
  root->addWidget(goods);
  root->addStretch(1);
  connect(rbAllDocErase, &QRadioButton::toggled, this, &TPage1C::rbAllDocEraseChange);
  rbAllDocEraseChange();
}

TPage1C::~TPage1C() = default;

void TPage1C::SetImportDocMode(int mode) {
  const QList<QRadioButton*> buttons = {rbAllDoc, rbChangeDoc, rbDontChangeDoc, rbAllDocErase};
  if (mode >= 0 && mode < buttons.size()) {
    buttons[mode]->setChecked(true);
  } else {
    // Radio buttons of one group keep one checked; to clear them all the
    // group lets go for a moment.
    for (QRadioButton* b : buttons) b->setAutoExclusive(false);
    for (QRadioButton* b : buttons) b->setChecked(false);
    for (QRadioButton* b : buttons) b->setAutoExclusive(true);
  }
  rbAllDocEraseChange();
}

void TPage1C::rbAllDocEraseChange() {
  DateEdit9->setEnabled(rbAllDocErase->isChecked());
  DateEdit10->setEnabled(rbAllDocErase->isChecked());
}

// --- the pages' part of the stored layout ---

void TPageJournal::LoadLayout() {
  const TReportPeriods periods = LoadReportPeriods(NowLocal().date());
  LoadReportWidths(KGridJournal, kJournalWidths, 0, 6);
  DateEdit1->setDate(periods.Journal.From);
  DateEdit2->setDate(periods.Journal.To);
  const bool sales = TSettings::GetValue(kSettingJournalMode, QStringLiteral("1")) == QLatin1String("1");
  (sales ? rbJournalMode1 : rbJournalMode2)->setChecked(true);
  Reset();
}

void TPageJournal::SaveLayout() {
  SaveReportWidths(KGridJournal, kJournalWidths, 0, 6);
  SaveDate(kSettingJournalFrom, DateEdit1);
  SaveDate(kSettingJournalTo, DateEdit2);
  TSettings::SetValue(kSettingJournalMode, BoolToStr01(rbJournalMode1->isChecked()));
}

void TPageVedomost::LoadLayout() {
  const TReportPeriods periods = LoadReportPeriods(NowLocal().date());
  DateEdit3->setDate(periods.Vedomost.From);
  DateEdit4->setDate(periods.Vedomost.To);
  LoadReportWidths(KGridVedomost, kVedomostWidths, 1, 18);
  cbShowVolume2->setChecked(TSettings::GetBool(kSettingVedomostShowVolume, false));
  cbShowPrice2->setChecked(TSettings::GetBool(kSettingVedomostShowPrice, false));
  Reset();
}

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
  LoadReportWidths(KGridSales, kSalesWidths, 1, 27);
  cbShowVolume3->setChecked(TSettings::GetBool(kSettingSalesShowVolume, false));
  Reset();
}

void TPageSales::SaveLayout() {
  SaveReportWidths(KGridSales, kSalesWidths, 1, 27);
  TSettings::SetBool(kSettingSalesShowVolume, cbShowVolume3->isChecked());
  SaveDate(kSettingSalesFrom, DateEdit5);
  SaveDate(kSettingSalesTo, DateEdit6);
}

void TPage1C::LoadLayout() {
  SetImportDocMode(StoredImportDocMode());
  const QList<bool> on = StoredImportGoodsSwitches();
  for (int i = 0; i < ImportSwitches.size() && i < on.size(); ++i) ImportSwitches[i]->setChecked(on[i]);
}

void RegisterReportPages() {
  RegisterMainPage({QStringLiteral("tpJournal"), 7, [](TPageContext& c) { return new TPageJournal(c); }});
  RegisterMainPage({QStringLiteral("tpVedomost"), 8, [](TPageContext& c) { return new TPageVedomost(c); }});
  RegisterMainPage({QStringLiteral("tpSales"), 9, [](TPageContext& c) { return new TPageSales(c); }});
  RegisterMainPage({QStringLiteral("tp1C"), 10, [](TPageContext& c) { return new TPage1C(c); }});
  RegisterMenuRow({11, "tpJournal", "Label_journal", "btn_journal_2", "btn_journal_1", "Журнал учета алкоголя",
                   "journal", GroupReports, "Panel62", 0});
  RegisterMenuRow({12, "tpVedomost", "Label_vedomost", "btn_vedomost_2", "btn_vedomost_1", "Оборотная ведомость",
                   "vedomost", GroupReports, "Panel63", 1});
  RegisterMenuRow({13, "tpSales", "Label_rep_sales", "btn_rep_sales_2", "btn_rep_sales_1", "Продажи", "sales",
                   GroupReports, "Panel64", 2});
  RegisterMenuRow({14, "tp1C", "Label_1c", "btn_1c_2", "btn_1c_1", "Обмен с кассами, 1С\nи другими программами", "1c",
                   GroupReports, "Panel65", 3});
}
