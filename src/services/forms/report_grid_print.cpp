/*
 * Paints a QTableView, with its merged cells, fonts and colours, onto printer pages for preview or
 * direct printing. TGridPainter works in grid pixels: its constructor lays out the shown columns,
 * Measure then fills the cells and row heights, and BlockEnd, Height and DrawRows read them, so
 * Measure has to run first. PaintReportGrid scales the painter to the page and breaks pages
 * between blocks of merged rows, repeating the header rows on each new page. The preview and print
 * functions prepare a printer and both paint through PaintToPrinter.
 */
#include "services/forms/report_grid_print.h"

#include <QBrush>
#include <QFontInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>

#include "core/forms/print_file.h"
#include "core/forms/ui_qt.h"

namespace {

constexpr int kPad = 2;  // text inset in a cell, grid pixels

// The column is the model's index, while x is the left edge with hidden columns closed up: widths
// 50, hidden and 80 give x = 0 and x = 50.
struct TPrintColumn {
  int column, x, width;
};

// A cell as printed: where it starts, how many rows and shown columns it covers.
struct TPrintCell {
  int row, first, last;  // first and last index into the shown columns
  int rows;
};

// Keeps the grid by pointer and the painter by reference, so both must outlive it. The cell and
// height vectors are indexed by model row; a hidden row keeps its slot, with no cells and a
// starting height of 0.
class TGridPainter {
 public:
  TGridPainter(const QTableView* grid, QPainter& p) : grid_(grid), m_(grid->model()), p_(p) {
    fontPixels_ = std::max(8, QFontInfo(grid->font()).pixelSize());
    int x = 0;
    for (int c = 0; c < m_->columnCount(); ++c) {
      const int w = grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
      if (w <= 0) continue;
      columns_.append({c, x, w});
      x += w;
    }
    width_ = x;
  }
  int Width() const { return width_; }

  // The cells that start in each row, and the heights the rows need for
  // their texts (a text merged down spreads over its rows, the last row
  // taking what they lack).
  void Measure() {
    const int rows = m_->rowCount();
    cells_.assign(size_t(rows), {});
    heights_.assign(size_t(rows), 0);
    // Holds the positions lying under a merge, so that they do not start cells of their own when
    // the loops reach them.
    QSet<quint64> covered;
    for (int r = 0; r < rows; ++r) {
      if (grid_->isRowHidden(r)) continue;
      const int base = grid_->rowHeight(r) > 0 ? grid_->rowHeight(r) : fontPixels_ + 2 * kPad;
      heights_[size_t(r)] = std::max(base, fontPixels_ + 2 * kPad);
      for (int i = 0; i < columns_.size(); ++i) {
        const int c = columns_[i].column;
        if (covered.contains(Key(r, c))) continue;
        const int spanCols = std::max(1, grid_->columnSpan(r, c));
        // A merge is cut at the last row, which keeps later indexing of the heights in range: at
        // row 8 of 10, a span of 5 counts as 2.
        const int spanRows = std::min(std::max(1, grid_->rowSpan(r, c)), rows - r);
        // The span counts model columns, but last is an index into the shown ones. With columns 0,
        // 2 and 4 shown, a cell at column 2 spanning 3 has i = 1 and last = 2.
        int last = i;
        while (last + 1 < columns_.size() && columns_[last + 1].column < c + spanCols) ++last;
        for (int rr = r; rr < r + spanRows; ++rr)
          for (int cc = c; cc < c + spanCols; ++cc)
            if (rr != r || cc != c) covered.insert(Key(rr, cc));
        cells_[size_t(r)].append({r, i, last, spanRows});
        i = last;
      }
    }
    // Single rows first, then the merges down fill what they still need.
    for (int pass = 0; pass < 2; ++pass)
      for (int r = 0; r < rows; ++r)
        for (const TPrintCell& cell : cells_[size_t(r)]) {
          if ((cell.rows > 1) != (pass == 1)) continue;
          const int need = TextHeight(cell);
          int have = 0;
          for (int rr = r; rr < r + cell.rows; ++rr) have += heights_[size_t(rr)];
          // A merged text needing 50 over two rows of 20 adds the missing 10 to the second, which
          // becomes 30.
          if (need > have) heights_[size_t(r + cell.rows - 1)] += need - have;
        }
  }

  // The last row of the block that starts at row: rows merged down stay together.
  int BlockEnd(int row) const {
    // The end moves while the loop runs, so overlapping merges chain: if row 3 has a cell reaching
    // row 4, and row 4 one reaching row 6, the block from 3 ends at 6.
    int end = row;
    for (int r = row; r <= end; ++r)
      for (const TPrintCell& cell : cells_[size_t(r)]) end = std::max(end, r + cell.rows - 1);
    return end;
  }
  int Height(int first, int last) const {
    int h = 0;
    for (int r = first; r <= last; ++r) h += heights_[size_t(r)];
    return h;
  }

  void DrawRows(int first, int last, int y) {
    for (int r = first; r <= last; ++r) {
      for (const TPrintCell& cell : cells_[size_t(r)]) DrawCell(cell, y);
      y += heights_[size_t(r)];
    }
  }

 private:
  // Row in the high 32 bits, column in the low 32, so each pair has its own key.
  static quint64 Key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
  QModelIndex Index(const TPrintCell& cell) const { return m_->index(cell.row, columns_[cell.first].column); }
  int CellWidth(const TPrintCell& cell) const {
    return columns_[cell.last].x + columns_[cell.last].width - columns_[cell.first].x;
  }

  // The cell's font; smaller where a word of the text is wider than the
  // cell, so that no word is cut (a narrow column under a long heading).
  void SetFont(const QModelIndex& i, const QString& text, int width) {
    const QVariant v = m_->data(i, Qt::FontRole);
    QFont f = v.isValid() ? v.value<QFont>() : grid_->font();
    f.setPixelSize(fontPixels_);
    p_.setFont(f);
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    const QStringList words = text.split(kSpaces, Qt::SkipEmptyParts);
    // Shrinks one pixel at a time until the widest word fits. The last size set is 5, which is
    // kept even if a word is still too wide.
    for (int px = fontPixels_; px > 5; --px) {
      int widest = 0;
      for (const QString& w : words) widest = std::max(widest, p_.fontMetrics().horizontalAdvance(w));
      if (widest <= width) return;
      f.setPixelSize(px - 1);
      p_.setFont(f);
    }
  }

  int TextHeight(const TPrintCell& cell) {
    const QModelIndex i = Index(cell);
    const QString text = m_->data(i, Qt::DisplayRole).toString();
    if (text.isEmpty()) return 0;
    // Both side insets come off, so a 60-pixel cell wraps at 56; the minimum of 1 keeps the
    // rectangle valid for very narrow columns. DrawCell insets by the same amount, so measured and
    // drawn wrapping agree.
    const int w = std::max(1, CellWidth(cell) - 2 * kPad);
    SetFont(i, text, w);
    return p_.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, text).height() + 2 * kPad;
  }

  void DrawCell(const TPrintCell& cell, int y) {
    const QModelIndex i = Index(cell);
    // The rectangle reaches down over all merged rows, although the cell is drawn with its first
    // row. Splitting a block between pages would cut it.
    const QRect rect(columns_[cell.first].x, y, CellWidth(cell), Height(cell.row, cell.row + cell.rows - 1));
    const QVariant back = m_->data(i, Qt::BackgroundRole);
    if (back.typeId() == QMetaType::QColor)
      p_.fillRect(rect, back.value<QColor>());
    else if (back.typeId() == QMetaType::QBrush)
      p_.fillRect(rect, back.value<QBrush>());
    // The cell before may have left its own text colour in the pen, so it is reset before the
    // border.
    p_.setPen(Qt::black);
    p_.drawRect(rect);
    const QString text = m_->data(i, Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    SetFont(i, text, rect.width() - 2 * kPad);
    const QVariant fore = m_->data(i, Qt::ForegroundRole);
    if (fore.typeId() == QMetaType::QColor)
      p_.setPen(fore.value<QColor>());
    else if (fore.typeId() == QMetaType::QBrush)
      p_.setPen(fore.value<QBrush>().color());
    const QVariant a = m_->data(i, Qt::TextAlignmentRole);
    int align = a.isValid() ? a.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    // An alignment may carry only one direction; the missing one is filled in as left or
    // vertically centred.
    if (!(align & Qt::AlignHorizontal_Mask)) align |= Qt::AlignLeft;
    if (!(align & Qt::AlignVertical_Mask)) align |= Qt::AlignVCenter;
    p_.drawText(rect.adjusted(kPad, kPad, -kPad, -kPad), align | Qt::TextWordWrap, text);
  }

  const QTableView* grid_;
  const QAbstractItemModel* m_;
  QPainter& p_;
  int fontPixels_;
  QList<TPrintColumn> columns_;
  std::vector<QList<TPrintCell>> cells_;
  std::vector<int> heights_;
  int width_ = 0;
};

void SetUp(QPrinter& printer, const QString& title, bool landscape) {
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName(title);
}

}  // namespace

// Paints nothing when the grid has no model, the painter cannot start on the printer or no column
// is shown. The width check also protects the division in the scale below.
void PaintReportGrid(const QTableView* grid, int headerRows, const QString& heading, QPrinter* printer) {
  if (!grid->model()) return;
  QPainter p;
  if (!p.begin(printer)) return;
  TGridPainter g(grid, p);
  if (g.Width() <= 0) return;
  // Screen pixels at their own size, or less when the grid is wider than the page.
  const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
  // At 1200 dpi the natural scale is 1200 / 96 = 12.5. If the page is 9600 dots wide and the grid
  // 1000 pixels, 9.6 is smaller and wins, so the grid just fits the width.
  const double scale = std::min(printer->resolution() / 96.0, page.width() / g.Width());
  p.scale(scale, scale);
  // The page height in grid pixels, the unit of the row heights and of y.
  const int pageHeight = int(page.height() / scale);
  g.Measure();

  QFont f = grid->font();
  f.setPixelSize(std::max(8, QFontInfo(grid->font()).pixelSize()) + 1);
  f.setBold(true);
  p.setFont(f);
  int y = 0;
  if (!heading.isEmpty()) {
    const QRect headRect =
        p.boundingRect(QRect(0, 0, g.Width(), pageHeight), Qt::TextWordWrap | Qt::AlignHCenter, heading);
    p.drawText(QRect(0, 0, g.Width(), headRect.height()), Qt::TextWordWrap | Qt::AlignHCenter, heading);
    // Leaves a gap of one font size under the heading. The heading is on the first page only,
    // since later pages start again at y = 0 with the header rows.
    y = headRect.height() + f.pixelSize();
  }

  const int rows = grid->model()->rowCount();
  // The header grows to the end of its merges: with headerRows = 1 and a first-row cell merged
  // over two rows, fixedEnd is 1 and the body starts at row 2. -1 stands for no header.
  const int fixedEnd = headerRows > 0 ? g.BlockEnd(std::min(headerRows, rows) - 1) : -1;
  const int fixedHeight = fixedEnd >= 0 ? g.Height(0, fixedEnd) : 0;
  auto drawHeader = [&] {
    if (fixedEnd < 0) return;
    g.DrawRows(0, fixedEnd, y);
    y += fixedHeight;
  };
  drawHeader();
  // Until a body block has been drawn no page break is made, so a tall first block still follows
  // the header directly.
  bool linesOnPage = false;
  for (int r = fixedEnd + 1; r < rows;) {
    const int end = g.BlockEnd(r);
    const int h = g.Height(r, end);
    // A block that does not fit goes whole to the next page, under the header.
    if (y + h > pageHeight && linesOnPage) {
      printer->newPage();
      y = 0;
      drawHeader();
    }
    g.DrawRows(r, end, y);
    linesOnPage = true;
    y += h;
    r = end + 1;
  }
}

void PreviewReportGrid(QTableView* grid, int headerRows, const QString& title, const QString& heading,
                       bool landscape) {
  QPrinter printer(QPrinter::HighResolution);
  SetUp(printer, title, landscape);
  QPrintPreviewDialog preview(&printer, grid);
  preview.setWindowTitle(title);
  // The preview may ask for painting again, for instance after a page setup change, so each
  // request repaints the whole grid. Capturing heading by reference works because the dialog lives
  // only within this call.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [grid, headerRows, &heading](QPrinter* p) {
                     PaintToPrinter(*p, [&](QPrinter* q) { PaintReportGrid(grid, headerRows, heading, q); });
                   });
  // When set, this hook runs instead of showing the dialog; PrintExec below likewise supplies the
  // answer of the print dialog.
  if (TKGridPrintExec::PreviewExec)
    TKGridPrintExec::PreviewExec(preview);
  else
    ExecDialog(preview);
}

bool PrintReportGrid(QTableView* grid, int headerRows, const QString& title, const QString& heading,
                     bool landscape) {
  QPrinter printer(QPrinter::HighResolution);
  SetUp(printer, title, landscape);
  QPrintDialog dialog(&printer, grid);
  const bool ok =
      TKGridPrintExec::PrintExec ? TKGridPrintExec::PrintExec(dialog) : ExecDialog(dialog) == QDialog::Accepted;
  if (!ok) return false;
  // The dialog was built on this same printer, so the choices made in it apply to the painting.
  return PaintToPrinter(printer, [&](QPrinter* q) { PaintReportGrid(grid, headerRows, heading, q); });
}
