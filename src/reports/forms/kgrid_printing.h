#pragma once
// Printing a report grid: a heading on the first page, the grid's header
// rows on top of every page, the lines with their merges and styles, the
// columns scaled to the page width, portrait unless asked otherwise.
#include <QString>
#include <functional>

class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class TReportGrid;

// Paints the grid into the printer (which the caller has set up).
void PaintKGrid(TReportGrid* grid, const QString& heading, QPrinter* printer);
// "Просмотр": the print preview, from which the user prints.
void PreviewKGrid(TReportGrid* grid, const QString& title, const QString& heading, bool landscape = false);
// "Печать": the print dialog, then the pages.
void PrintKGrid(TReportGrid* grid, const QString& title, const QString& heading, bool landscape = false);

// Run the dialogs modally; tests replace them.
struct TKGridPrintExec {
  static inline std::function<void(QPrintPreviewDialog&)> PreviewExec;
  static inline std::function<bool(QPrintDialog&)> PrintExec;
};
