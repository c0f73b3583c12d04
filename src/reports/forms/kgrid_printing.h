#pragma once
// Printing the report pages' grids (services/forms/report_grid_print.h),
// their header rows repeated on each page, portrait unless asked otherwise.
#include "services/forms/report_grid_print.h"
#include "reports/forms/report_grid.h"

inline void PaintKGrid(TReportGrid* grid, const QString& heading, QPrinter* printer) {
  grid->ShowAllMerges();
  PaintReportGrid(grid, grid->FixedRows(), heading, printer);
}
inline void PreviewKGrid(TReportGrid* grid, const QString& title, const QString& heading, bool landscape = false) {
  grid->ShowAllMerges();
  PreviewReportGrid(grid, grid->FixedRows(), title, heading, landscape);
}
// False when the user cancelled.
inline bool PrintKGrid(TReportGrid* grid, const QString& title, const QString& heading, bool landscape = false) {
  grid->ShowAllMerges();
  return PrintReportGrid(grid, grid->FixedRows(), title, heading, landscape);
}
