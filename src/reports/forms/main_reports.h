#pragma once
// The main window's report and exchange pages.
#include <QList>
#include <QString>
#include <memory>

#include "services/forms/main_page.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNamedStringList;
class TReportGrid;
struct TJournalLine;
struct TVedomostLine;

// A report page (tpJournal, tpVedomost, tpSales): a warning stays up until
// the report is built.
class TPageReport : public TMainPage {
  Q_OBJECT
 public:
  TPageReport(TPageContext& context, const QString& name, const QString& warningName);
  // Shows the warning while no report is built.
  void Refresh() override;
  // Empties the report's grid below its header rows, marks it as not built,
  // disables the output buttons and hides the warning.
  void Reset() override;
  // An option changed: a built report is out of date.
  void OptionChanged();
  bool Made = false;  // the report has been built
  QLabel* Warning;
  // The report grid: two fixed header rows, the report below them.
  TReportGrid* Grid = nullptr;
  // The buttons that work on a built report.
  QList<QPushButton*> OutputButtons;

 protected:
  // The period's date edits and the grid, in the page's row of controls.
  QDateEdit* MakeDateEdit(const char* name);
  QPushButton* MakeButton(const char* name, const QString& text);
  void SetGrid(TReportGrid* grid);
  void EnableOutput(bool on);
  QHBoxLayout* Controls;
};

// The alcohol retail journal (7 columns).
class TPageJournal : public TPageReport {
  Q_OBJECT
 public:
  explicit TPageJournal(TPageContext& context);
  void LoadLayout() override;
  void SaveLayout() override;
  TReportGrid* KGridJournal;
  QDateEdit *DateEdit1, *DateEdit2;
  QCheckBox *cbAlco, *cbPivo;
  QRadioButton *rbAllPodr1, *rbPodr1;
  QComboBox* cbPodr1;
  QLineEdit* edJournalNum;
  QRadioButton *rbJournalMode1, *rbJournalMode2;
  QPushButton *btnMake1, *btnPreview1, *btnPrint1, *btnExcel1, *btnSearch1;

  void btnMake1Click();
  void btnPreview1Click();
  void btnPrint1Click();
  void btnExcel1Click();
  void btnSearch1Click();
  void DateEdit2Change() { OptionChanged(); }
  void rbAllPodr1Change();
  // The heading of the printed journal: the organisation, the chosen
  // subdivision's KPP and address (else the organisation's).
  QString PrintHeading() const;
  // Sets the export button's caption (the spreadsheet setting may change).
  void Refresh() override;
};

// The turnover sheet and the sales report: the same option panel and the
// same kind of grid; these handlers work on the page's own controls.
class TPageGoodsReport : public TPageReport {
  Q_OBJECT
 public:
  using TPageReport::TPageReport;

  QRadioButton *rbAllPodr = nullptr, *rbPodr = nullptr;
  QComboBox* cbPodr = nullptr;
  QRadioButton *rbAllGoods = nullptr, *rbGroup = nullptr, *rbGoods = nullptr;
  QLineEdit *edGroup = nullptr, *edGoods = nullptr;
  QComboBox* cbCode = nullptr;
  // Set by the choosers only; kept over organisation changes.
  QString GoodsId, GroupId;

  void rbAllPodr2Change();
  void rbAllGoods2Change();
  void cbCodeSalesChange();
  void edGoods2ButtonClick();
  void edGroup2ButtonClick();
  // Opens the document (column 1 of a document row) or the goods card
  // (column 1 or 2 of a goods row) under the cell.
  void KGridVedomostMouseDblClickCell(int column, int row);
  // Shows the columns exactly when on; a hidden column keeps its width.
  static void ShowColumns(TReportGrid* grid, const QList<int>& columns, bool on);

 protected:
  // The scope controls, laid out in the page's row of controls.
  void BuildScope(const char* allPodr, const char* podr, const char* cbPodrName, const char* allGoods,
                  const char* group, const char* edGroupName, const char* goods, const char* edGoodsName,
                  const char* codeName);
  QHBoxLayout* OptionRow;
  QHBoxLayout* ButtonRow;
};

// The turnover sheet (19 columns, column 0 hidden).
class TPageVedomost : public TPageGoodsReport {
  Q_OBJECT
 public:
  explicit TPageVedomost(TPageContext& context);
  // Shows the warning while a sheet is on screen (it may be out of date).
  void Refresh() override;
  void LoadLayout() override;
  void SaveLayout() override;
  TReportGrid* KGridVedomost;
  QDateEdit *DateEdit3, *DateEdit4;
  QRadioButton *rbAllPodr2, *rbPodr2;
  QComboBox* cbPodr2;
  QRadioButton *rbAllGoods2, *rbGroup2, *rbGoods2;
  QLineEdit *edGroup2, *edGoods2;
  QCheckBox* cbDoc2;
  QCheckBox *cbShowVolume2, *cbShowPrice2;
  QComboBox* cbCodeVedomost;
  QPushButton *btnMake2, *btnPreview2, *btnPrint2, *btnExcel2, *btnSearch2;

  void btnMake2Click();
  void btnPreview2Click();
  void btnPrint2Click();
  void btnExcel2Click();
  void btnSearch2Click();
  void DateEdit3Change() { OptionChanged(); }
  void cbShowVolume2Change();
  // "Оборотная ведомость с ... по ...": the title of the preview and print.
  QString PrintTitle() const;
};

// The sales report (28 columns, column 0 hidden).
class TPageSales : public TPageGoodsReport {
  Q_OBJECT
 public:
  explicit TPageSales(TPageContext& context);
  void LoadLayout() override;
  void SaveLayout() override;
  TReportGrid* KGridSales;
  QDateEdit *DateEdit5, *DateEdit6;
  QCheckBox* cbShowVolume3;
  void cbShowVolume3Change();
};

// The turnover sheet's lines into its grid: each into the last, empty row,
// which is then followed by a new empty one.
class TVedomostGridWriter {
 public:
  explicit TVedomostGridWriter(TReportGrid* grid) : grid_(grid) {}
  void operator()(const TVedomostLine& line);

 private:
  TReportGrid* grid_;
};

// Writes the journal's lines into its grid after a reset: the first line
// takes the empty row the reset left; totals merge columns 0-2 and 3-5 and
// carry their markers.
class TJournalGridWriter {
 public:
  explicit TJournalGridWriter(TReportGrid* grid) : grid_(grid) {}
  void operator()(const TJournalLine& line);

 private:
  TReportGrid* grid_;
  bool first_ = true;
};

// The two header rows of the report grids.
void BuildJournalHeader(TReportGrid* grid);
void BuildVedomostHeader(TReportGrid* grid);
void BuildSalesHeader(TReportGrid* grid);

// tp1C: the exchange with cash registers and other programs; it refreshes
// through its own before-show handler.
class TPage1C : public TMainPage {
  Q_OBJECT
 public:
  explicit TPage1C(TPageContext& context);
  ~TPage1C() override;
  bool RefreshOnShow() const override { return false; }
  void LoadLayout() override;
  // Goods chosen for the exchange (id, goods_id, group_id, name).
  std::unique_ptr<TNamedStringList> ExchangeGoods;
  // The import of documents and goods: its mode and switches.
  QRadioButton *rbAllDoc, *rbChangeDoc, *rbDontChangeDoc, *rbAllDocErase;
  QDateEdit *DateEdit9, *DateEdit10;
  // cbSeekBarCode ... cbChangeVolume, in the order of their stored switches.
  QList<QCheckBox*> ImportSwitches;
  // Checks the mode's button: 0 rbAllDoc .. 3 rbAllDocErase; any other
  // value checks none.
  void SetImportDocMode(int mode);
  void rbAllDocEraseChange();
};

// Registers the pages above and their menu rows with the main window.
void RegisterReportPages();
