#pragma once
// The report pages' common base: the period, the option row, the grid.
#include <QList>
#include <QString>

#include "services/forms/main_page.h"

class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class TReportGrid;
struct TSettingKey;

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

 public:
  static constexpr int DefaultColumnWidth = 80;
  // A report grid of two header rows.
  static TReportGrid* MakeReportGrid(QWidget* parent, const char* name, int columns);
  // The grids' stored column widths: only stored widths are set, and a
  // hidden column keeps its stored width for its return.
  static void LoadReportWidths(QTableView* grid, const char* subsection, int first, int last);
  static void SaveReportWidths(QTableView* grid, const char* subsection, int first, int last);
  static void SaveDate(const TSettingKey& key, const QDateEdit* edit);
};
