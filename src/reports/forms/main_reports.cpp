#include "reports/forms/main_reports.h"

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
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/report_grid.h"
#include "services/forms/sheet_export_forms.h"
#include "services/main_layout.h"
#include "reports/journal.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"

namespace {

void LoadReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
    grid->setColumnWidth(c, StoredReportWidth(subsection, c, grid->columnWidth(c)));
}

void SaveReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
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
    for (int c = 0; c < 7; ++c) g->SetText(row, c, texts[c]);
    return;
  }
  g->SetText(row, 3, l.Caption);
  g->SetText(row, 6, l.Amount);
  g->Merge(row, 0, 1, 3);
  g->Merge(row, 3, 1, 3);
  if (l.kind == TJournalLine::KindTotal) MarkKGridRow(g, row, QStringLiteral("4"));
  if (l.kind == TJournalLine::DayTotal) MarkKGridRow(g, row, QStringLiteral("2"));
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
