/*
 * Puts the retail sales journal on a page: the user picks dates, product kinds, a division and a
 * source mode, and gets a seven-column grid to preview, print, export or search. btnMake1Click
 * checks the controls, copies them into TJournalOptions and passes MakeJournal a
 * TJournalGridWriter, which turns each line it receives into a grid row. The regional export takes
 * a separate path: it reads the same controls but writes a file through WriteRegionalSales and
 * never touches the grid. LoadLayout and SaveLayout carry column widths, dates and the mode
 * between sessions; the constructor checks neither mode button, so LoadLayout has to choose one.
 */
#include "reports/forms/page_journal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "refbooks/forms/docedit.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/report_grid.h"
#include "services/main_layout.h"
#include "reports/journal.h"
#include "reports/regional_sales.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"

namespace {

const QString kJournalTitle =
    QStringLiteral("Журнал учета объема розничной продажи алкогольной и спиртосодержащей продукции");

}  // namespace

// Titles, widths, alignments and the text arrays in TJournalGridWriter are parallel lists of
// seven, indexed by column. The loop runs over the titles, so a title added without a width would
// read past the end of widths. Row 0 holds the titles and row 1 the column numbers from 1 to 7.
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
  // btnTatarExport stays out of this list because its handler works from the controls and the
  // database and needs no finished journal in the grid.
  OutputButtons = {btnPreview1, btnPrint1, btnExcel1, btnSearch1};
  btnTatarExport = MakeButton("btnTatarExport", QStringLiteral("Выгрузить"));

  // The layout is nine columns wide: row 1 spans 4 + 2 + 3, and the button row spans the full 9.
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
  buttons->addWidget(btnTatarExport);
  box->addLayout(buttons, 3, 0, 1, 9);
  Controls->addLayout(box);
  KGridJournal = MakeReportGrid(this, "KGridJournal", 7);
  BuildJournalHeader(KGridJournal);
  KGridJournal->SetWrapData(true);
  SetGrid(KGridJournal);

  // The starting states are set before the signals are connected, so they fire no handlers. That
  // is why rbAllPodr1Change is called by hand: it disables cbPodr1 while the journal covers every
  // division.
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
  connect(btnTatarExport, &QPushButton::clicked, this, &TPageJournal::btnTatarExportClick);
}

// The spreadsheet caption comes from the settings and may have changed since the constructor read
// it, so it is read again here.
void TPageJournal::Refresh() {
  btnExcel1->setText(TSettings::GetSpreadsheetCaption());
  TPageReport::Refresh();
}

// Connected to both division buttons, so one switch runs it twice. That does no harm, since it
// reads the current state of rbPodr1 instead of relying on the signal's argument.
void TPageJournal::rbAllPodr1Change() {
  cbPodr1->setEnabled(rbPodr1->isChecked());
  DateEdit2Change();
}

// Each check returns before Reset, so a refused make leaves the rows already in the grid. The
// options are a snapshot of the controls, and MakeJournal works from that copy.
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
  // Surrounding spaces are dropped, so " 15 " is read as 15; empty text or letters stop the make.
  if (!TryStrToInt(edJournalNum->text().trimmed(), o.FirstNum)) {
    ShowMsg(QStringLiteral("Неверный номер первой строки!"));
    return;
  }
  o.AllPodr = rbAllPodr1->isChecked();
  if (!o.AllPodr) {
    // The combo box index doubles as the index into PodrList, so it must lie within the list: with
    // three divisions 0 to 2 pass, while -1 (nothing selected) and 3 are refused.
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
  // A new writer is needed for each make, because it remembers whether its first line has been
  // placed.
  TJournalGridWriter write(g);
  try {
    // Lines reach the grid while the journal is being made, so an exception can leave part of it
    // there. std::ref passes this very writer, so its first-line state is not split between
    // copies.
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
  // Reached only when MakeJournal returned normally; refused and failed runs leave the handler
  // earlier.
  Made = true;
}

// The first line fills the row right after the fixed header rows, and later lines each add a row.
// A detail line fills the columns separately, with the bar code column left empty; any other kind
// becomes a summary row with a caption and an amount.
void TJournalGridWriter::operator()(const TJournalLine& l) {
  TReportGrid* g = grid_;
  const int row = first_ ? g->FixedRows() : g->AddRow();
  first_ = false;
  if (l.kind == TJournalLine::Detail) {
    const QStringView texts[] = {l.Num, l.Date, QStringView(), l.Name, l.Vid, l.Volume, l.Amount};
    g->SetTexts(row, texts, 7);
    g->FitRowHeight(row, 3, 3);
    return;
  }
  const QStringView texts[] = {QStringView(), QStringView(), QStringView(), l.Caption, QStringView(), QStringView(), l.Amount};
  g->SetTexts(row, texts, 7);
  // Columns 0 to 2 become one empty cell and columns 3 to 5 hold the caption, which leaves column
  // 6 for the amount, under the amounts of the detail rows.
  g->Merge(row, 0, 1, 3);
  g->Merge(row, 3, 1, 3);
  // Only kind totals and day totals are marked; another summary kind keeps the merged layout
  // without a mark.
  if (l.kind == TJournalLine::KindTotal) MarkKGridRow(g, row, QStringLiteral("4"));
  if (l.kind == TJournalLine::DayTotal) MarkKGridRow(g, row, QStringLiteral("2"));
  g->FitRowHeight(row, 3, 3);
}

// The name and INN are always the organisation's, while KPP and address are replaced by the
// division's when one is chosen. An index outside the list, such as -1, falls back to the
// organisation's own values. The controls are read at the moment of the call, not taken from the
// options used for the make.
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

// The dates and the mode are set with the signals already connected, so changes here can run
// DateEdit2Change; Reset comes after them.
void TPageJournal::LoadLayout() {
  const TReportPeriods periods = LoadReportPeriods(NowLocal().date());
  LoadReportWidths(KGridJournal, kJournalWidths, 0, 6);
  DateEdit1->setDate(periods.Journal.From);
  DateEdit2->setDate(periods.Journal.To);
  // A missing setting counts as "1", the sales document mode; any other stored value selects the
  // EGAIS mode.
  const bool sales = TSettings::GetValue(kSettingJournalMode, QStringLiteral("1")) == QLatin1String("1");
  (sales ? rbJournalMode1 : rbJournalMode2)->setChecked(true);
  Reset();
}

void TPageJournal::SaveLayout() {
  SaveReportWidths(KGridJournal, kJournalWidths, 0, 6);
  SaveDate(kSettingJournalFrom, DateEdit1);
  SaveDate(kSettingJournalTo, DateEdit2);
  // LoadLayout compares this value with "1", so the two must keep the same form.
  TSettings::SetValue(kSettingJournalMode, BoolToStr01(rbJournalMode1->isChecked()));
}

void TPageJournal::btnTatarExportClick() {
  // A cancelled dialog ends here rather than failing at the save.
  const QString fileName = NewFileName(QString(), QStringLiteral("XML files (*.xml)"));
  if (fileName.isEmpty()) return;
  // The hourglass is set only after the file dialog has closed.
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  const TPodrList& podrs = Context().PodrList();
  const int chosen = cbPodr1->currentIndex();
  if (rbPodr1->isChecked() && (chosen < 0 || chosen >= podrs.Count())) {
    ShowMsg(QStringLiteral("Не выбрано подразделение!"));
    return;
  }
  TRegionalSalesOptions o;
  if (!InputInteger(QStringLiteral("Введите номер первой смены"), o.FirstShift)) return;
  // The page is switched to EGAIS mode with both product kinds, and stays so after the export.
  // This comes after the last cancel point, so cancelling the file name or the shift number leaves
  // the controls as they were.
  rbJournalMode2->setChecked(true);
  cbAlco->setChecked(true);
  cbPivo->setChecked(true);
  ClearMessages();
  o.From = DateEdit1->date();
  o.To = DateEdit2->date();
  o.OrgId = Context().Org().ID;
  o.Inn = Context().Org().INN;
  // With three divisions and index 1 chosen, only the second is added; with the all-divisions
  // button checked, all three go in, in list order, and the combo box index is ignored.
  for (int i = 0; i < podrs.Count(); ++i)
    if (rbAllPodr1->isChecked() || i == chosen) o.Places.append({podrs.GetId(i), podrs.GetKpp(i)});
  bool saved = false;
  try {
    saved = WriteRegionalSales(*dm, o, fileName);
  } catch (const std::exception& e) {
    ShowErrorMsg(ExceptionMessage(e));
    return;
  }
  // A file not written is no finished export: the writer has said so.
  ShowMessages(saved ? QStringLiteral("Выгрузка завершена!") : QString());
}
