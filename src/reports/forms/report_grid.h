#pragma once
// The report grid of the report pages: fixed header rows, then the report's
// lines; cells hold a text, a bold flag and a background of their own, and
// cells may be merged. One model holds the texts (no item object per cell).
#include <QAbstractTableModel>
#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QTableView>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

#include "core/large_memory.h"

struct TReportCell {
  QString Text;
  bool Bold = false;
  QColor Back;  // invalid: the grid's own
};

class TReportModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int FixedRows = 0;
  bool WrapData = false;  // lines wrap their texts (their rows raised by FitRowHeight)
  // Horizontal alignment of the columns below the header rows.
  QVector<Qt::Alignment> DataAlign;

 private:
  friend class TReportGrid;
  // A row's cells keep their texts one after another in one string, led by
  // where each text ends (two QChars a column); the rows' strings stand one
  // after another in large blocks, so that a long report costs an
  // allocation per block rather than one a row or a cell. The row has one
  // style, and cells styled on their own keep theirs apart.
  struct TStyle {
    bool bold = false;
    QColor back;
    bool operator==(const TStyle& o) const { return bold == o.bold && back == o.back; }
  };
  struct TRow {
    const QChar* cells = nullptr;  // in a block; null: every text empty
    quint32 style = 0;  // in styles_; 0 is plain
  };
  static quint64 Key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
  QStringView TextView(int row, int column) const;
  // The length of a row's string of count texts for that many columns (0
  // when every text is empty), and the string written at d.
  static qsizetype RowSize(const QStringView* texts, int count, int columns);
  static void WriteRow(QChar* d, const QStringView* texts, int count, int columns);
  qsizetype RowSize(const TRow& r) const;
  // The row's texts anew; views into the row's own string are allowed.
  void SetTexts(int row, const QStringView* texts, int count);
  // Room for a row's string at the end of the blocks.
  QChar* Store(qsizetype size);
  // Every row's string written anew into fresh blocks for that many
  // columns, the old blocks let go.
  void Relayout(int columns);
  // Rows removed or rewritten leave their strings behind: the blocks are
  // made anew when most of what they hold is such.
  void Forgotten(qsizetype size);
  TStyle Style(int row, int column) const;
  int columns_ = 0;
  int shown_ = 0;  // rows the views know of; the rest come with the next flush
  std::vector<TRow, TLargeAllocator<TRow>> rows_;
  // The rows' styles, each once: a report has a few.
  std::vector<TStyle> styles_ = {TStyle()};
  quint32 StyleIndex(const TStyle& style);
  struct TBlockFree {
    qsizetype size;
    void operator()(char16_t* p) const noexcept;
  };
  struct TBlock {
    std::unique_ptr<char16_t[], TBlockFree> data;  // left unset: every string is written before it is read
    qsizetype size() const { return data.get_deleter().size; }
  };
  std::vector<TBlock> blocks_;
  // Where the next row's string goes: the free end of the last block.
  QChar* Tail() const;
  qsizetype blockFree_ = 0;  // at the end of the last block
  qsizetype live_ = 0, used_ = 0;  // the rows' strings' length; what the blocks hold
  QHash<quint64, TStyle> cellStyles_;
};

class TReportGrid : public QTableView {
  Q_OBJECT
 public:
  TReportGrid(QWidget* parent, const char* name, int columns, int fixedRows);

  int rowCount() const { return int(model_->rows_.size()); }
  int columnCount() const { return model_->columns_; }
  int FixedRows() const { return model_->FixedRows; }
  // Reports whose header changes with the variant set its rows anew.
  void SetFixedRows(int rows);
  void SetColumnCount(int columns);
  void SetRowCount(int rows);
  // Appends an empty row; its index. New rows reach the view together at
  // Flush (called by the event loop at the latest), so a long report does not
  // relayout the grid line by line.
  int AddRow();
  void Flush();
  TReportCell Cell(int row, int column) const;
  QString Text(int row, int column) const { return model_->TextView(row, column).toString(); }
  void SetText(int row, int column, const QString& text);
  // The texts of a row's first count cells at once (the others emptied):
  // cheaper than cell by cell for a long report.
  void SetTexts(int row, const QString* texts, int count);
  void SetTexts(int row, const QStringView* texts, int count);
  // Every cell of the row bold (or not) on the background (invalid: the grid's).
  void StyleRow(int row, bool bold, const QColor& back);
  void SetRowBold(int row);
  // One cell bold (or not) on the background (invalid: the grid's).
  void StyleCell(int row, int column, bool bold, const QColor& back);
  void SetDataAlign(const QVector<Qt::Alignment>& align) { model_->DataAlign = align; }
  // Whether the column's lines are figures: they stand right; codes, names
  // and dates do not.
  bool IsFigureColumn(int column) const {
    return (model_->DataAlign.value(column, Qt::AlignLeft) & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
  }
  void SetWrapData(bool on) { model_->WrapData = on; }
  // Raises a line's row when a text of the columns (a merge starting there
  // with its whole width) does not fit on one line; only such texts are
  // measured, so a long report stays fast.
  void FitRowHeight(int row, int firstColumn, int lastColumn);
  // Merges the cell with the cells right and below it; 1 x 1 undoes a merge.
  // The view takes the merges of a long report's later lines (one line
  // high) only as their rows are painted, since giving it one merge per
  // line costs more than the rest of the report; MergeAt knows them all.
  void Merge(int row, int column, int rows, int columns);
  // Gives the view every merge it has not taken yet (before printing, which
  // reads them from the view).
  void ShowAllMerges();
  // The merge that starts at the cell: rows and columns, 1 x 1 when none.
  QSize MergeAt(int row, int column) const;
  // Keeps the header rows and one empty row (and the header's merges).
  void Reset();
  // A header row's height, kept over resets.
  void SetFixedRowHeight(int row, int height);
  // Widens the columns whose header words do not fit and raises the header
  // rows to their wrapped texts (the screen font may be wider than the one
  // the sizes were made for); never narrows or lowers.
  void FitHeader();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed(int row, int first, int last);
  // Gives the view the waiting merges of the rows first to last.
  void ShowMerges(int first, int last);
  TReportModel* model_;
  // The merges by their first cell in row and column order (width =
  // columns, height = rows): a report merges row after row, so nearly every
  // one is appended.
  struct TSpan {
    quint64 key;
    QSize size;
  };
  using TSpans = std::vector<TSpan, TLargeAllocator<TSpan>>;
  TSpans spans_;
  TSpans::const_iterator SpansFrom(quint64 key) const;
  // Per row: its merges wait to be given to the view; and how many rows wait.
  std::vector<char, TLargeAllocator<char>> mergeWaits_;
  int mergesWaiting_ = 0;
  QHash<int, int> fixedHeights_;
  // Per row its raised height (0: the default), applied when it reaches the view.
  std::vector<int, TLargeAllocator<int>> lineHeights_;
  // True when the text needs no more than the width on one line, judged
  // without shaping it; false when that cannot be told so.
  bool SurelyFits(QStringView text, int font, int width);
  // The lines the text takes wrapped at its words within the width, counted
  // without shaping it; 0 when that cannot be told so.
  int SurelyWrappedLines(QStringView text, int font, int width);
  // The height of that many lines of the font, laid out once.
  int LinesHeight(int font, int lines);
  // A letter's advance (below kSimpleLetters), or its right bearing,
  // measured once.
  float Advance(char16_t u, int font, bool rightBearing = false);
  // True when the font lays digits out side by side without kerning, so
  // that a number is as wide as its digits' advances; checked once.
  bool DigitsAdd(int font);
  signed char digitsAdd_[2] = {-1, -1};
  std::vector<float> bearings_[2];
  std::vector<int> linesHeights_[2];
  QHash<QString, float> wordWidths_[2];  // the words' laid-out widths
  // The last text wrapped at a width, with its count after each word and
  // the space after it: the next text (a report's rows come in the name
  // order) goes on from the last word they share.
  struct TWrapState {
    qsizetype at;  // the next word's start
    int lines;
    float line;   // the current line's width; -1 before the first word
    float total;  // the text's so far
    qsizetype lineStart;
  };
  struct TLastWrap {
    QString text;
    int width = -1;
    std::vector<TWrapState> states;
  };
  TLastWrap lastWrap_[2];
  std::optional<QFontMetrics> metrics_[2];  // plain and bold, for FitRowHeight
  std::optional<QFontMetricsF> metricsF_[2];
  // Advances of the letters up to the signs ("№"): -1 until measured.
  static constexpr char16_t kSimpleLetters = 0x2200;
  std::vector<float> advances_[2];
  bool flushQueued_ = false;
  // The columns' widths, -1 for a hidden one, as FitRowHeight measures by
  // them: asked of the header once, not for every line; forgotten when a
  // column changes.
  int ShownWidth(int column);
  std::vector<int> shownWidths_;
};

// Styles every cell of the row by the marker: "1" to "4" bold on a colour
// from dark to light, "5" bold alone, anything else nothing.
void MarkKGridRow(TReportGrid* grid, int row, const QString& marker);

// Searches the grid's cells below the header rows for the lower-cased text
// from the direction's row (0 the first, 1 after the current cell's row,
// 2 before it, upwards), in the current selection's columns when
// onlySelection; selects the first hit and sets the direction to 1, or says
// "Значение не найдено!" and sets it to 0.
void SearchKGrid(TReportGrid* grid, const QString& text, int& direction, bool onlySelection);
// The "Найти" command of the report grids: asks the search dialog, then searches.
void FindInKGrid(TReportGrid* grid);

// Exports a report grid as it stands: its header rows as the header, its
// merges, bold cells; columns of width 0 left out. Texts of 19 characters
// or more stay text (alcohol codes), shorter ones are numbers where they
// read as one, except in the lines' columns of codes, names and dates
// (those that do not stand right), whose texts stay as shown ("0012").
void ExportKGridToSheet(TReportGrid* grid, const QString& title, bool forceCalc);
