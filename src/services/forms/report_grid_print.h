#pragma once
// Printing a report grid as it shows: a heading on the first page, the
// grid's header rows on top of every page, the lines with their merges,
// fonts, backgrounds and alignments, at the screen's size unless the grid is
// wider than the page (then scaled down to the page width, so that nothing is
// cut off). A line, or a block of lines merged down, never breaks across
// pages. Any table view prints this way: its model gives the texts and the
// styles by the usual roles, the view its spans, widths and heights.
#include <QString>
#include <functional>

class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class QTableView;

// Paints the grid into the printer (which the caller has set up); headerRows
// are the grid's first rows, repeated on each page.
void PaintReportGrid(const QTableView* grid, int headerRows, const QString& heading, QPrinter* printer);
// "Просмотр": the print preview with the page's title and orientation, from
// which the user prints.
void PreviewReportGrid(QTableView* grid, int headerRows, const QString& title, const QString& heading,
                       bool landscape = false);
// "Печать": the print dialog, then the pages; false when the user cancelled
// or the PDF file printed to was not written (the user has been told).
bool PrintReportGrid(QTableView* grid, int headerRows, const QString& title, const QString& heading,
                     bool landscape = false);

// Run the dialogs modally; tests replace them.
struct TKGridPrintExec {
  static inline std::function<void(QPrintPreviewDialog&)> PreviewExec;
  static inline std::function<bool(QPrintDialog&)> PrintExec;
};
