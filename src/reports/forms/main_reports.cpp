#include "reports/forms/main_reports.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "services/main_layout.h"
#include "services/forms/ui_utils.h"

namespace {

void LoadReportWidths(QTableWidget* grid, const char* subsection, int first, int last) {
  for (int c = first; c <= last && c < grid->columnCount(); ++c)
    grid->setColumnWidth(c, StoredReportWidth(subsection, c, grid->columnWidth(c)));
}

void SaveReportWidths(QTableWidget* grid, const char* subsection, int first, int last) {
  for (int c = first; c <= last && c < grid->columnCount(); ++c)
    SaveColumnValue(subsection, c, QString::number(grid->horizontalHeader()->sectionSize(c)));
}

void SaveDate(const TSettingKey& key, const QDateEdit* edit) { TSettings::SetValue(key, DateToText(edit->date())); }

constexpr int kHeaderRows = 2;
constexpr int kDefaultWidth = 80;

QTableWidget* MakeReportGrid(QWidget* parent, const char* name, int columns) {
  auto* g = new QTableWidget(kHeaderRows, columns, parent);
  g->setObjectName(QString::fromLatin1(name));
  // The header rows are grid rows of their own, so that they can span columns.
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setProperty("FixedRows", kHeaderRows);
  g->horizontalHeader()->setDefaultSectionSize(kDefaultWidth);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setWordWrap(true);
  return g;
}

void SetHeaderCell(QTableWidget* g, int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  item->setFlags(Qt::ItemIsEnabled);
  item->setBackground(QColor(240, 240, 240));
  QFont f = item->font();
  f.setBold(true);
  item->setFont(f);
  g->setItem(row, column, item);
}

// The turnover sheet and the sales report: column 0 hidden, group titles of
// three columns in row 0, the single columns' titles in row 1.
void BuildGroupedHeader(QTableWidget* g, const QStringList& groups, const QList<QStringList>& titles) {
  g->setColumnCount(1 + 3 * int(groups.size()));
  g->setRowCount(kHeaderRows);
  g->clearSpans();
  g->setColumnHidden(0, true);
  for (int k = 0; k < groups.size(); ++k) {
    const int first = 1 + 3 * k;
    SetHeaderCell(g, 0, first, groups[k]);
    g->setSpan(0, first, 1, 3);
    for (int i = 0; i < 3; ++i) SetHeaderCell(g, 1, first + i, titles[k][i]);
  }
  for (int c = 1; c < g->columnCount(); ++c) g->setColumnWidth(c, kDefaultWidth);
  g->setColumnWidth(2, 200);
  g->setRowHeight(1, 50);
}

const QStringList kGoodsTitles = {"Код", "Наименование", "Объем в литрах"};
const QStringList kPriceTitles = {"Кол-во", "Объем в литрах", "В текущих ценах"};
const QStringList kCostTitles = {"Кол-во", "Объем в литрах", "Стоимость"};

}  // namespace

void BuildJournalHeader(QTableWidget* g) {
  static const QStringList titles = {"№ п/п",         "Дата розничной продажи", "Штриховой код",    "Наименование продукции",
                                     "Код вида продукции", "Емкость (л)",       "Количество (штук)"};
  static const int widths[] = {30, 100, 100, 250, 70, 70, 70};
  g->setColumnCount(int(titles.size()));
  g->setRowCount(kHeaderRows);
  for (int c = 0; c < titles.size(); ++c) {
    SetHeaderCell(g, 0, c, titles[c]);
    SetHeaderCell(g, 1, c, QString::number(c + 1));
    g->setColumnWidth(c, widths[c]);
  }
  g->setRowHeight(0, 50);
}

void BuildVedomostHeader(QTableWidget* g) {
  BuildGroupedHeader(g,
                     {"Товар", "Остаток на начало", "Приход", "Расход", "Расчетный остаток",
                      "Остаток из Корректировки"},
                     {kGoodsTitles, kPriceTitles, kPriceTitles, kPriceTitles, kPriceTitles, kPriceTitles});
}

void BuildSalesHeader(QTableWidget* g) {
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
  for (auto* grid : findChildren<QTableWidget*>()) ResetKGrid(grid);
  Refresh();
}

QDateEdit* TPageReport::MakeDateEdit(const char* name) {
  auto* d = new QDateEdit(this);
  d->setObjectName(QString::fromLatin1(name));
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  return d;
}

void TPageReport::SetGrid(QTableWidget* grid) {
  Grid = grid;
  Controls->addStretch(1);
  static_cast<QVBoxLayout*>(layout())->addWidget(grid, 1);
}

TPageJournal::TPageJournal(TPageContext& context)
    : TPageReport(context, QStringLiteral("tpJournal"), QStringLiteral("lbWarning1")) {
  DateEdit1 = MakeDateEdit("DateEdit1");
  DateEdit2 = MakeDateEdit("DateEdit2");
  rbJournalMode1 = new QRadioButton(QStringLiteral("На основании документов Продажа"), this);
  rbJournalMode1->setObjectName(QStringLiteral("rbJournalMode1"));
  rbJournalMode2 = new QRadioButton(QStringLiteral("На основании документов ЕГАИС"), this);
  rbJournalMode2->setObjectName(QStringLiteral("rbJournalMode2"));
  Controls->addWidget(DateEdit1);
  Controls->addWidget(new QLabel(QStringLiteral("по"), this));
  Controls->addWidget(DateEdit2);
  Controls->addWidget(rbJournalMode1);
  Controls->addWidget(rbJournalMode2);
  KGridJournal = MakeReportGrid(this, "KGridJournal", 7);
  BuildJournalHeader(KGridJournal);
  SetGrid(KGridJournal);
}

TPageVedomost::TPageVedomost(TPageContext& context)
    : TPageReport(context, QStringLiteral("tpVedomost"), QStringLiteral("lbWarning2")) {
  DateEdit3 = MakeDateEdit("DateEdit3");
  DateEdit4 = MakeDateEdit("DateEdit4");
  cbShowVolume2 = new QCheckBox(QStringLiteral("Объем"), this);
  cbShowVolume2->setObjectName(QStringLiteral("cbShowVolume2"));
  cbShowPrice2 = new QCheckBox(QStringLiteral("Цены"), this);
  cbShowPrice2->setObjectName(QStringLiteral("cbShowPrice2"));
  Controls->addWidget(DateEdit3);
  Controls->addWidget(new QLabel(QStringLiteral("по"), this));
  Controls->addWidget(DateEdit4);
  Controls->addWidget(cbShowVolume2);
  Controls->addWidget(cbShowPrice2);
  KGridVedomost = MakeReportGrid(this, "KGridVedomost", 19);
  BuildVedomostHeader(KGridVedomost);
  SetGrid(KGridVedomost);
}

TPageSales::TPageSales(TPageContext& context) : TPageReport(context, QStringLiteral("tpSales"), QStringLiteral("lbWarning3")) {
  DateEdit5 = MakeDateEdit("DateEdit5");
  DateEdit6 = MakeDateEdit("DateEdit6");
  cbShowVolume3 = new QCheckBox(QStringLiteral("Объем"), this);
  cbShowVolume3->setObjectName(QStringLiteral("cbShowVolume3"));
  Controls->addWidget(DateEdit5);
  Controls->addWidget(new QLabel(QStringLiteral("по"), this));
  Controls->addWidget(DateEdit6);
  Controls->addWidget(cbShowVolume3);
  KGridSales = MakeReportGrid(this, "KGridSales", 28);
  BuildSalesHeader(KGridSales);
  SetGrid(KGridSales);
}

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
