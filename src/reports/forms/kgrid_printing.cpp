/*
 * Paints a report grid onto printer pages, with the printer either handed over by a preview or
 * confirmed in a print dialog; both ways end in the same painting function. That function scales
 * the painter so that the visible columns fill the page width, and from then on everything is
 * measured in grid pixels. The row painter first gives the height a row needs and then draws it at
 * that height, while the page loop keeps the vertical position and repeats the fixed rows on each
 * new page.
 */
#include "reports/forms/kgrid_printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "reports/forms/report_grid.h"

namespace {

constexpr int kPad = 2;        // text inset in a cell, grid pixels
constexpr int kFontPixels = 11;

// The grid's own column number is kept beside the position, since hidden columns are left out and
// the index in the list can differ from it.
struct TPrintColumn {
  int column, x, width;
};

class TGridPainter {
 public:
  // Takes the column layout once. Widths 50, hidden, 30 give left edges 0 and 50 and a total of
  // 80. The painter is held by reference, so it must outlive this object.
  TGridPainter(TReportGrid* grid, QPainter& p) : grid_(grid), p_(p) {
    int x = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const int w = grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
      if (w <= 0) continue;
      columns_.append({c, x, w});
      x += w;
    }
    width_ = x;
  }
  int Width() const { return width_; }

  // The height a row needs for its texts, at least the grid's own.
  int RowHeight(int row) {
    // A row height of zero falls back to one text line with its insets, 11 + 2 * 2 = 15.
    int h = grid_->rowHeight(row) > 0 ? grid_->rowHeight(row) : kFontPixels + 2 * kPad;
    ForCells(row, [&](const TPrintColumn&, int, int w, const TReportCell& cell) {
      // Set before measuring, because bold text is wider and may wrap into more lines.
      SetFont(cell, row);
      // The width is what DrawRow leaves for the text; the huge height keeps the measure from
      // being limited downwards.
      const QRect r = p_.boundingRect(QRect(0, 0, w - 2 * kPad, 100000), Qt::TextWordWrap, cell.Text);
      h = std::max(h, r.height() + 2 * kPad);
    });
    return h;
  }

  void DrawRow(int row, int y, int height) {
    const QAbstractItemModel* m = grid_->model();
    ForCells(row, [&](const TPrintColumn& col, int x, int w, const TReportCell& cell) {
      const QRect rect(x, y, w, height);
      const QVariant back = m->data(m->index(row, col.column), Qt::BackgroundRole);
      // The fill comes first, or it would cover the border and the text.
      if (back.isValid()) p_.fillRect(rect, back.value<QColor>());
      p_.setPen(Qt::black);
      p_.drawRect(rect);
      SetFont(cell, row);
      // A model that gives no alignment yields 0 here, which Qt draws as left and top.
      const int align = m->data(m->index(row, col.column), Qt::TextAlignmentRole).toInt();
      p_.drawText(rect.adjusted(kPad, kPad, -kPad, -kPad), align | Qt::TextWordWrap, cell.Text);
    });
  }

 private:
  void SetFont(const TReportCell& cell, int row) {
    QFont f = p_.font();
    f.setPixelSize(kFontPixels);
    f.setBold(cell.Bold || row < grid_->FixedRows());
    p_.setFont(f);
  }

  // Each shown cell of the row with its left edge and width, a merge as one.
  template <typename F> void ForCells(int row, F f) {
    for (int i = 0; i < columns_.size(); ++i) {
      const TPrintColumn& col = columns_[i];
      // The span counts grid columns, hidden ones too, so the loop below compares column numbers.
      // Columns 1 to 3 merged, with 2 hidden and widths 40 and 30, give one cell 70 wide.
      const int span = grid_->MergeAt(row, col.column).width();
      int w = col.width, last = i;
      while (last + 1 < columns_.size() && columns_[last + 1].column < col.column + span) w += columns_[++last].width;
      f(col, col.x, w, grid_->Cell(row, col.column));
      // Skips the columns the merge has taken, so they aren't visited as cells of their own.
      i = last;
    }
  }

  TReportGrid* grid_;
  QPainter& p_;
  QList<TPrintColumn> columns_;
  int width_ = 0;
};

void SetUp(QPrinter& printer, const QString& title, bool landscape) {
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName(title);
}

}  // namespace

void PaintKGrid(TReportGrid* grid, const QString& heading, QPrinter* printer) {
  grid->Flush();
  QPainter p(printer);
  TGridPainter g(grid, p);
  // Also guards the division by this width below.
  if (g.Width() <= 0) return;
  // Grid pixels scaled to the page width.
  const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
  // A page of 4000 by 6000 device pixels and a grid 800 wide give a scale of 5 and a page height
  // of 1200 grid pixels.
  const double scale = page.width() / g.Width();
  p.scale(scale, scale);
  const int pageHeight = int(page.height() / scale);

  QFont f = p.font();
  f.setPixelSize(kFontPixels + 1);
  f.setBold(true);
  p.setFont(f);
  const QRect headRect = p.boundingRect(QRect(0, 0, g.Width(), pageHeight), Qt::TextWordWrap | Qt::AlignHCenter, heading);
  p.drawText(QRect(0, 0, g.Width(), headRect.height()), Qt::TextWordWrap | Qt::AlignHCenter, heading);
  int y = headRect.height() + 2 * kFontPixels;

  const int fixed = std::min(grid->FixedRows(), grid->rowCount());
  // Measured once, since the same header is drawn on every page.
  QList<int> fixedHeights;
  int fixedHeight = 0;
  for (int r = 0; r < fixed; ++r) {
    fixedHeights << g.RowHeight(r);
    fixedHeight += fixedHeights.last();
  }
  auto drawHeader = [&]() {
    for (int r = 0; r < fixed; ++r) {
      g.DrawRow(r, y, fixedHeights[r]);
      y += fixedHeights[r];
    }
  };
  drawHeader();
  for (int r = fixed; r < grid->rowCount(); ++r) {
    const int h = g.RowHeight(r);
    // A line that does not fit goes whole to the next page, under the header.
    if (y + h > pageHeight && y > fixedHeight) {
      // The second half of the condition stops endless breaking: right under a repeated header y
      // equals fixedHeight, so a line taller than the page is drawn there and not moved on again.
      printer->newPage();
      y = 0;
      drawHeader();
    }
    g.DrawRow(r, y, h);
    y += h;
  }
}

void PreviewKGrid(TReportGrid* grid, const QString& title, const QString& heading, bool landscape) {
  QPrinter printer(QPrinter::HighResolution);
  SetUp(printer, title, landscape);
  QPrintPreviewDialog preview(&printer, grid);
  preview.setWindowTitle(title);
  // The preview may ask for painting more than once, and each request paints the whole report
  // anew. The heading is captured by reference, which holds as long as the dialog runs within this
  // call.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [grid, &heading](QPrinter* p) { PaintKGrid(grid, heading, p); });
  if (TKGridPrintExec::PreviewExec)
    TKGridPrintExec::PreviewExec(preview);
  else
    preview.exec();
}

void PrintKGrid(TReportGrid* grid, const QString& title, const QString& heading, bool landscape) {
  QPrinter printer(QPrinter::HighResolution);
  SetUp(printer, title, landscape);
  QPrintDialog dialog(&printer, grid);
  // A hook, when set, replaces the dialog and its answer decides whether anything is printed.
  const bool ok = TKGridPrintExec::PrintExec ? TKGridPrintExec::PrintExec(dialog) : dialog.exec() == QDialog::Accepted;
  if (ok) PaintKGrid(grid, heading, &printer);
}
