#pragma once
// The main window's report and exchange pages.
#include <QList>
#include <QString>
#include <memory>

#include "services/forms/main_page.h"

class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QTableWidget;
class TNamedStringList;

// A report page (tpJournal, tpVedomost, tpSales): a warning stays up until
// the report is built.
class TPageReport : public TMainPage {
  Q_OBJECT
 public:
  TPageReport(TPageContext& context, const QString& name, const QString& warningName);
  void Refresh() override;
  // Empties the report's grid below its header rows and marks it as not built.
  void Reset() override;
  bool Made = false;  // the report has been built
  QLabel* Warning;
  // The report grid: two fixed header rows, the report below them.
  QTableWidget* Grid = nullptr;

 protected:
  // The period's date edits and the grid, in the page's row of controls.
  QDateEdit* MakeDateEdit(const char* name);
  void SetGrid(QTableWidget* grid);
  QHBoxLayout* Controls;
};

// The alcohol journal (7 columns).
class TPageJournal : public TPageReport {
  Q_OBJECT
 public:
  explicit TPageJournal(TPageContext& context);
  void LoadLayout() override;
  void SaveLayout() override;
  QTableWidget* KGridJournal;
  QDateEdit *DateEdit1, *DateEdit2;
  QRadioButton *rbJournalMode1, *rbJournalMode2;
};

// The turnover sheet (19 columns, column 0 hidden).
class TPageVedomost : public TPageReport {
  Q_OBJECT
 public:
  explicit TPageVedomost(TPageContext& context);
  void LoadLayout() override;
  void SaveLayout() override;
  QTableWidget* KGridVedomost;
  QDateEdit *DateEdit3, *DateEdit4;
  QCheckBox *cbShowVolume2, *cbShowPrice2;
};

// The sales report (28 columns, column 0 hidden).
class TPageSales : public TPageReport {
  Q_OBJECT
 public:
  explicit TPageSales(TPageContext& context);
  void LoadLayout() override;
  void SaveLayout() override;
  QTableWidget* KGridSales;
  QDateEdit *DateEdit5, *DateEdit6;
  QCheckBox* cbShowVolume3;
};

// The two header rows of the report grids.
void BuildJournalHeader(QTableWidget* grid);
void BuildVedomostHeader(QTableWidget* grid);
void BuildSalesHeader(QTableWidget* grid);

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
