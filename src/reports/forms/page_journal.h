#pragma once
// tpJournal: the alcohol retail journal.
#include "reports/forms/page_report.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
struct TJournalLine;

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
  QPushButton* btnTatarExport;

  void btnMake1Click();
  void btnPreview1Click();
  void btnPrint1Click();
  void btnExcel1Click();
  void btnSearch1Click();
  // The regional retail sales file of the period and subdivisions.
  void btnTatarExportClick();
  void DateEdit2Change() { OptionChanged(); }
  void rbAllPodr1Change();
  // The heading of the printed journal: the organisation, the chosen
  // subdivision's KPP and address (else the organisation's).
  QString PrintHeading() const;
  // Sets the export button's caption (the spreadsheet setting may change).
  void Refresh() override;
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

// The journal grid's two header rows.
void BuildJournalHeader(TReportGrid* grid);
