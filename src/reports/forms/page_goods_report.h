#pragma once
// tpVedomost and tpSales: the turnover sheet and the sales report.
#include "reports/forms/page_report.h"
#include "reports/vedomost.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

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
  // Makes the report with the page's controls: the checks, the ledger's
  // rests of the two dates, the grid. False when a check or the make
  // stopped it.
  bool MakeReport(TVedomostOptions::Report kind, const QDateEdit* from, const QDateEdit* to, const QCheckBox* docs);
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
  // Shows the warning while a report is on screen (it may be out of date).
  void Refresh() override;
  void LoadLayout() override;
  void SaveLayout() override;
  TReportGrid* KGridSales;
  QDateEdit *DateEdit5, *DateEdit6;
  QRadioButton *rbAllPodr3, *rbPodr3;
  QComboBox* cbPodr3;
  QRadioButton *rbAllGoods3, *rbGroup3, *rbGoods3;
  QLineEdit *edGroup3, *edGoods3;
  QCheckBox* cbDoc3;
  QCheckBox* cbShowVolume3;
  QComboBox* cbCodeSales;
  QPushButton *btnMake3, *btnPreview3, *btnPrint3, *btnExcel3, *btnSearch3;

  void btnMake3Click();
  void btnPreview3Click();
  void btnPrint3Click();
  void btnExcel3Click();
  void btnSearch3Click();
  void DateEdit3Change() { OptionChanged(); }
  void cbShowVolume3Change();
  // "Продажи с ... по ...": the title of the preview and print.
  QString PrintTitle() const;
};

// The report's lines into its grid: each into the last, empty row,
// which is then followed by a new empty one.
class TVedomostGridWriter {
 public:
  explicit TVedomostGridWriter(TReportGrid* grid) : grid_(grid) {}
  void operator()(const TVedomostLine& line);

 private:
  TReportGrid* grid_;
};

// The two header rows of the goods reports.
void BuildVedomostHeader(TReportGrid* grid);
void BuildSalesHeader(TReportGrid* grid);
