/*
 * Lays out a report page top to bottom as a warning line, a row of controls and the grid, and
 * tracks whether the grid holds a built report. The constructor makes the first two; SetGrid adds
 * the grid and so must run after it. The Made flag links the rest: Reset clears it, Refresh shows
 * the warning by it, and OptionChanged warns only while it is set.
 */
#include "reports/forms/page_report.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/misc_dates.h"
#include "reports/forms/report_grid.h"
#include "services/forms/date_edit.h"
#include "services/main_layout.h"

namespace {
constexpr int kReportHeaderRows = 2;
}  // namespace

// The default of -1 makes a width never stored fail the same test as a stored 0. A last beyond the
// grid's columns is cut off by columnCount.
void TPageReport::LoadReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  // Only stored widths are set: a hidden column reads as 0 wide and keeps
  // its own width for its return.
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
    if (const int w = StoredReportWidth(subsection, c, -1); w > 0) grid->setColumnWidth(c, w);
}

void TPageReport::SaveReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  // A hidden column reads as 0 wide; its stored width stays for its return.
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
    if (!grid->isColumnHidden(c))
      SaveColumnValue(subsection, c, QString::number(grid->horizontalHeader()->sectionSize(c)));
}

void TPageReport::SaveDate(const TSettingKey& key, const QDateEdit* edit) { TSettings::SetValue(key, DateToText(edit->date())); }

TReportGrid* TPageReport::MakeReportGrid(QWidget* parent, const char* name, int columns) {
  auto* g = new TReportGrid(parent, name, columns, kReportHeaderRows);
  g->horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);
  return g;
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
  // Null until SetGrid, so a reset before that skips the grid. With two header rows the grid is
  // left with three rows, the empty row 2 being current.
  if (Grid) Grid->Reset();
  EnableOutput(false);
  Warning->hide();
}

void TPageReport::OptionChanged() {
  if (Made) Warning->show();
}

void TPageReport::EnableOutput(bool on) {
  // Reaches only the buttons listed at the time of the call; one appended later keeps its own
  // state until the next call.
  for (QPushButton* b : OutputButtons) b->setEnabled(on);
}

QDateEdit* TPageReport::MakeDateEdit(const char* name) {
  auto* d = new TDateEdit(this);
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
  // Takes the row's spare width: controls added before this call stay left of the gap, later ones
  // go to its right.
  Controls->addStretch(1);
  // The cast relies on the QVBoxLayout installed by the constructor. The stretch of 1 gives the
  // grid the page's spare height.
  static_cast<QVBoxLayout*>(layout())->addWidget(grid, 1);
}
