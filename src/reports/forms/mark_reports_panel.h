#pragma once
// The mark reports of the mark accounting tab: the rests of marks, the
// movements of one mark and the receipt of marks in a report grid, with
// preview, printing, export and search.
#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TEgaisPageModel;
class TReportGrid;
struct TMarkReport;

class TPanelMUPrint : public QFrame {
  Q_OBJECT
 public:
  TPanelMUPrint(QWidget* parent, TEgaisPageModel& page);

  QPushButton *Button2, *btnMake4, *btnPreview4, *btnPrint4, *btnExcel5, *btnSearch5;
  QComboBox* cbVidReportMU;
  QLabel *LabelMUFilter, *LabelMUFilter1, *lbWarning4;
  QLineEdit *edAlcCodeMU, *edMarkaMU, *edSpr2MU;
  QToolButton* sbClearMarka;
  QCheckBox* cbReportMU_utmrest;
  TReportGrid* KGridReportMU = nullptr;

  void cbVidReportMUChange();
  void btnMake4Click();
  void btnPreview4Click();
  void btnPrint4Click();
  void btnExcel5Click();
  void btnSearch5Click();
  // The report's title: organisation. kind on today's date.
  QString ReportTitle() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A new grid for the report's shape, filled.
  void ShowReport(const TMarkReport& report);
  TEgaisPageModel& page_;
  QVBoxLayout* gridBox_ = nullptr;
};

// Fills a new report grid of the report's shape (columns, header rows).
void FillMarkReportGrid(TReportGrid* grid, const TMarkReport& report);
