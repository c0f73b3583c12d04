#include "reports/forms/report_grid.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QStyledItemDelegate>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "services/forms/sheet_export_forms.h"
#include "services/mouse_cursor.h"
#include "services/sheet_export.h"
#include "refbooks/forms/search.h"

namespace {

const QColor kHeaderBack(240, 240, 240);

// Header texts wrap; a line of the report keeps one line, its long texts
// cut with an ellipsis (the whole text in the tool tip, and in print), so
// that rows need no measuring.
class TReportDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* m = static_cast<const TReportModel*>(index.model());
    if (index.row() < m->FixedRows || m->WrapData)
      option->features |= QStyleOptionViewItem::WrapText;
    else
      option->features &= ~QStyleOptionViewItem::WrapText;
  }
};

}  // namespace

int TReportModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }
int TReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

namespace {

// The rows' strings' blocks, of QChars: a report's first ones below the
// size glibc maps on its own, a long report's later ones a huge page each.
constexpr qsizetype kBlock = 30000;
constexpr size_t kSmallBlocks = 32;
constexpr qsizetype kLargeBlock = qsizetype(2 * kLargeMemory / sizeof(char16_t));

// A row's string: per column where its text ends, as two QChars, then the
// texts.
quint32 TextEnd(const QChar* cells, int column) {
  return quint32(cells[2 * column].unicode()) | (quint32(cells[2 * column + 1].unicode()) << 16);
}

}  // namespace

QStringView TReportModel::TextView(int row, int column) const {
  if (row < 0 || size_t(row) >= rows_.size() || column < 0 || column >= columns_) return {};
  const QChar* d = rows_[size_t(row)].cells;
  if (!d) return {};
  const quint32 start = column > 0 ? TextEnd(d, column - 1) : 0, end = TextEnd(d, column);
  return QStringView(d + 2 * columns_ + start, qsizetype(end - start));
}

qsizetype TReportModel::RowSize(const QStringView* texts, int count, int columns) {
  count = std::min(count, columns);
  qsizetype total = 0;
  for (int c = 0; c < count; ++c) total += texts[c].size();
  return total == 0 ? 0 : 2 * columns + total;
}

qsizetype TReportModel::RowSize(const TRow& r) const {
  return r.cells ? 2 * columns_ + TextEnd(r.cells, columns_ - 1) : 0;
}

void TReportModel::WriteRow(QChar* d, const QStringView* texts, int count, int columns) {
  count = std::min(count, columns);
  QChar* text = d + 2 * columns;
  quint32 end = 0;
  for (int c = 0; c < columns; ++c) {
    if (c < count) {
      // A report's texts are mostly short: copied in place, not by a call.
      const QChar* from = texts[c].data();
      const qsizetype n = texts[c].size();
      QChar* to = text + end;
      if (n <= 16)
        for (qsizetype k = 0; k < n; ++k) to[k] = from[k];
      else
        std::copy(from, from + n, to);
      end += quint32(n);
    }
    d[2 * c] = QChar(char16_t(end & 0xFFFF));
    d[2 * c + 1] = QChar(char16_t(end >> 16));
  }
}

QChar* TReportModel::Store(qsizetype size) {
  if (blocks_.empty() || blockFree_ < size) {
    used_ += blockFree_;  // the last block's end stays unused
    const qsizetype n = std::max(blocks_.size() < kSmallBlocks ? kBlock : kLargeBlock, size);
    blocks_.push_back({std::unique_ptr<char16_t[], TBlockFree>(TLargeAllocator<char16_t>().allocate(size_t(n)), TBlockFree{n})});
    blockFree_ = n;
  }
  QChar* at = Tail();
  blockFree_ -= size;
  used_ += size;
  return at;
}

QChar* TReportModel::Tail() const {
  const TBlock& b = blocks_.back();
  return reinterpret_cast<QChar*>(b.data.get() + (b.size() - blockFree_));
}

void TReportModel::SetTexts(int row, const QStringView* texts, int count) {
  TRow& r = rows_[size_t(row)];
  const qsizetype old = RowSize(r), size = RowSize(texts, count, columns_);
  if (size == 0) {
    r.cells = nullptr;
  } else if (old > 0 && !blocks_.empty() && r.cells + old == Tail() && size <= old + blockFree_) {
    // The last string written (a row filled cell by cell) is rewritten in
    // place, through a copy: the texts may be views into it.
    QVarLengthArray<QChar, 512> copy(size);
    WriteRow(copy.data(), texts, count, columns_);
    QChar* at = const_cast<QChar*>(r.cells);
    std::copy(copy.begin(), copy.end(), at);
    blockFree_ += old - size;
    used_ += size - old;
    live_ += size - old;
    return;
  } else {
    QChar* at = Store(size);
    WriteRow(at, texts, count, columns_);
    r.cells = at;
  }
  live_ += size;
  Forgotten(old);
}

void TReportModel::Forgotten(qsizetype size) {
  live_ -= size;
  if (used_ > 2 * live_ + 100000) Relayout(columns_);
}

void TReportModel::Relayout(int columns) {
  std::vector<TBlock> old;
  old.swap(blocks_);
  blockFree_ = 0;
  used_ = live_ = 0;
  QVarLengthArray<QStringView, 64> texts(std::min(columns_, columns));
  for (TRow& r : rows_) {
    if (!r.cells) continue;
    for (int c = 0; c < texts.size(); ++c) {
      const quint32 start = c > 0 ? TextEnd(r.cells, c - 1) : 0, end = TextEnd(r.cells, c);
      texts[c] = QStringView(r.cells + 2 * columns_ + start, qsizetype(end - start));
    }
    const qsizetype size = RowSize(texts.data(), int(texts.size()), columns);
    if (size == 0) {
      r.cells = nullptr;
      continue;
    }
    QChar* at = Store(size);
    WriteRow(at, texts.data(), int(texts.size()), columns);
    r.cells = at;
    live_ += size;
  }
}

void TReportModel::TBlockFree::operator()(char16_t* p) const noexcept {
  TLargeAllocator<char16_t>().deallocate(p, size_t(size));
}

TReportModel::TStyle TReportModel::Style(int row, int column) const {
  if (!cellStyles_.isEmpty())
    if (const auto it = cellStyles_.constFind(TReportModel::Key(row, column)); it != cellStyles_.cend()) return *it;
  return styles_[rows_[size_t(row)].style];
}

quint32 TReportModel::StyleIndex(const TStyle& style) {
  const auto it = std::find(styles_.cbegin(), styles_.cend(), style);
  if (it != styles_.cend()) return quint32(it - styles_.cbegin());
  styles_.push_back(style);
  return quint32(styles_.size() - 1);
}

QVariant TReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
  const bool header = index.row() < FixedRows;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return TextView(index.row(), index.column()).toString();
    case Qt::FontRole:
      if (header || Style(index.row(), index.column()).bold) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::BackgroundRole:
      if (const TStyle style = Style(index.row(), index.column()); style.back.isValid()) return style.back;
      return header ? QVariant(kHeaderBack) : QVariant();
    case Qt::TextAlignmentRole:
      if (header) return int(Qt::AlignCenter);
      return int(DataAlign.value(index.column(), Qt::AlignLeft) | Qt::AlignTop);
    default:
      return {};
  }
}

TReportGrid::TReportGrid(QWidget* parent, const char* name, int columns, int fixedRows)
    : QTableView(parent), model_(new TReportModel(this)) {
  setObjectName(QString::fromLatin1(name));
  model_->FixedRows = fixedRows;
  setModel(model_);
  // The header rows are grid rows of their own, so that they can span columns.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // Rows keep one height: measuring every line would make a long report slow.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new TReportDelegate(this));
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  // Hiding or showing a column resizes its section too.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { shownWidths_.clear(); });
  connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this] { shownWidths_.clear(); });
  SetColumnCount(columns);
  SetRowCount(fixedRows);
}

void TReportGrid::SetColumnCount(int columns) {
  Flush();
  shownWidths_.clear();
  if (columns == model_->columns_) return;
  if (columns > model_->columns_) {
    model_->beginInsertColumns(QModelIndex(), model_->columns_, columns - 1);
  } else {
    model_->beginRemoveColumns(QModelIndex(), columns, model_->columns_ - 1);
  }
  const int old = model_->columns_;
  // Each row's string laid out anew for the new count.
  model_->Relayout(columns);
  model_->columns_ = columns;
  for (auto it = model_->cellStyles_.begin(); it != model_->cellStyles_.end();)
    it = int(it.key() & 0xFFFFFFFF) >= columns ? model_->cellStyles_.erase(it) : std::next(it);
  if (columns > old)
    model_->endInsertColumns();
  else
    model_->endRemoveColumns();
}

void TReportGrid::SetRowCount(int rows) {
  Flush();
  const int old = rowCount();
  if (rows > old) {
    model_->beginInsertRows(QModelIndex(), old, rows - 1);
    model_->rows_.resize(size_t(rows));
    model_->shown_ = rows;
    model_->endInsertRows();
  } else if (rows < old) {
    model_->beginRemoveRows(QModelIndex(), rows, old - 1);
    qsizetype removed = 0;
    for (size_t r = size_t(rows); r < model_->rows_.size(); ++r) removed += model_->RowSize(model_->rows_[r]);
    model_->rows_.resize(size_t(rows));
    model_->Forgotten(removed);
    model_->shown_ = rows;
    model_->endRemoveRows();
    for (auto it = model_->cellStyles_.begin(); it != model_->cellStyles_.end();)
      it = int(it.key() >> 32) >= rows ? model_->cellStyles_.erase(it) : std::next(it);
    spans_.erase(SpansFrom(TReportModel::Key(rows, 0)), spans_.cend());
    for (size_t r = size_t(rows); r < mergeWaits_.size(); ++r) mergesWaiting_ -= mergeWaits_[r];
    if (mergeWaits_.size() > size_t(rows)) mergeWaits_.resize(size_t(rows));
    if (lineHeights_.size() > size_t(rows)) lineHeights_.resize(size_t(rows));
  }
}

int TReportGrid::AddRow() {
  model_->rows_.emplace_back();
  if (!flushQueued_) {
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &TReportGrid::Flush, Qt::QueuedConnection);
  }
  return rowCount() - 1;
}

void TReportGrid::Flush() {
  flushQueued_ = false;
  const int from = model_->shown_, to = rowCount();
  if (from >= to) return;
  model_->beginInsertRows(QModelIndex(), from, to - 1);
  model_->shown_ = to;
  model_->endInsertRows();
  // The first screens' merges at once, so that a short report needs nothing
  // more; a long report's later one-line merges wait for their rows' paint.
  constexpr int kMergedAtOnce = 1000;
  const int atOnce = FixedRows() + kMergedAtOnce;
  for (auto it = SpansFrom(TReportModel::Key(from, 0)); it != spans_.cend(); ++it) {
    const int row = int(it->key >> 32);
    if (row < atOnce || it->size.height() > 1) {
      setSpan(row, int(it->key & 0xFFFFFFFF), it->size.height(), it->size.width());
    } else {
      if (mergeWaits_.size() <= size_t(row)) mergeWaits_.resize(size_t(row) + 1, 0);
      if (!mergeWaits_[size_t(row)]) ++mergesWaiting_;
      mergeWaits_[size_t(row)] = 1;
    }
  }
  // The raised rows in one pass: with updates on, the header places every
  // later row anew for each one it resizes; off, it only notes the sizes,
  // and the view lays itself out once.
  QHeaderView* rows = verticalHeader();
  const bool updates = rows->updatesEnabled();
  rows->setUpdatesEnabled(false);
  for (size_t row = size_t(from); row < lineHeights_.size(); ++row)
    if (lineHeights_[row] > 0) setRowHeight(int(row), lineHeights_[row]);
  rows->setUpdatesEnabled(updates);
}

void TReportGrid::FitRowHeight(int row, int firstColumn, int lastColumn) {
  constexpr int kMargin = 8;  // the cell's own text margins
  int need = 0;
  for (int c = firstColumn; c <= lastColumn && c < columnCount(); ++c) {
    const QStringView text = model_->TextView(row, c);
    if (text.isEmpty() || ShownWidth(c) < 0) continue;
    const int bold = model_->Style(row, c).bold ? 1 : 0;
    const int span = MergeAt(row, c).width();
    int width = 0;
    for (int k = c; k < c + span && k < columnCount(); ++k) width += std::max(0, ShownWidth(k));
    // Metrics of the two fonts made once: making them per line costs more
    // than the measuring.
    if (!metrics_[0]) {
      QFont f = font();
      metrics_[0].emplace(f);
      metricsF_[0].emplace(f);
      f.setBold(true);
      metrics_[1].emplace(f);
      metricsF_[1].emplace(f);
    }
    if (SurelyFits(text, bold, width - kMargin)) continue;
    // Most long texts are words of letters and spaces: their lines are
    // counted from their words' widths; the others are laid out.
    if (const int lines = SurelyWrappedLines(text, bold, width - kMargin); lines > 0) {
      if (lines > 1) need = std::max(need, LinesHeight(bold, lines) + kMargin);
      continue;
    }
    const QFontMetrics& fm = *metrics_[bold];
    const QString whole = text.toString();
    if (fm.horizontalAdvance(whole) + kMargin <= width) continue;
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - kMargin), 100000), Qt::TextWordWrap, whole);
    need = std::max(need, r.height() + kMargin);
  }
  if (need <= verticalHeader()->defaultSectionSize()) return;
  if (lineHeights_.size() <= size_t(row)) lineHeights_.resize(size_t(row) + 1, 0);
  lineHeights_[size_t(row)] = need;
  if (row < model_->shown_) setRowHeight(row, need);
}

int TReportGrid::ShownWidth(int column) {
  if (shownWidths_.empty()) {
    shownWidths_.resize(size_t(columnCount()));
    for (int c = 0; c < columnCount(); ++c) shownWidths_[size_t(c)] = isColumnHidden(c) ? -1 : columnWidth(c);
  }
  return shownWidths_[size_t(column)];
}

bool TReportGrid::DigitsAdd(int font) {
  if (digitsAdd_[font] < 0) {
    // Every pair laid out as wide as its two advances, and a longer run too.
    bool add = true;
    for (char16_t a = u'0'; a <= u'9' && add; ++a)
      for (char16_t b = u'0'; b <= u'9' && add; ++b) {
        const QChar pair[] = {QChar(a), QChar(b)};
        add = float(metricsF_[font]->horizontalAdvance(QString(pair, 2))) == Advance(a, font) + Advance(b, font);
      }
    float run = 0;
    for (char16_t a = u'0'; a <= u'9'; ++a) run += Advance(a, font);
    add = add && float(metricsF_[font]->horizontalAdvance(QStringLiteral("0123456789"))) == run;
    digitsAdd_[font] = add ? 1 : 0;
  }
  return digitsAdd_[font] != 0;
}

float TReportGrid::Advance(char16_t u, int font, bool rightBearing) {
  std::vector<float>& advances = (rightBearing ? bearings_ : advances_)[font];
  if (advances.empty()) advances.assign(kSimpleLetters, rightBearing ? 1e9f : -1);
  float& v = advances[u];
  if (rightBearing ? v == 1e9f : v < 0)
    v = float(rightBearing ? metricsF_[font]->rightBearing(QChar(u)) : metricsF_[font]->horizontalAdvance(QChar(u)));
  return v;
}

bool TReportGrid::SurelyFits(QStringView text, int font, int width) {
  // Shaping a text costs far more than adding up its letters' advances. The
  // sum stands for the width where letters do not join (Latin, Cyrillic,
  // punctuation, signs such as "№"); kerning moves it by a pixel or two,
  // hence the tenth kept free. A text near the edge is measured.
  float sum = 0;
  const std::vector<float>& known = advances_[font];
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Line breaks, tabs and the scripts whose letters join are measured.
    if (u < 0x20 || u >= kSimpleLetters || (u >= 0x0590 && u < 0x2000)) return false;
    sum += !known.empty() && known[u] >= 0 ? known[u] : Advance(u, font);
  }
  return sum * 1.1f + 1 <= width;
}

int TReportGrid::SurelyWrappedLines(QStringView text, int font, int width) {
  // Words of Latin or Cyrillic letters and digits with the punctuation that
  // never breaks a line, parted by single spaces: a line breaks only at a
  // space, and a word goes to the next line when it does not fit. A word's
  // width is its own layout's (kerning and all), kept: names share their
  // words. Each choice must be clear of the edge by more than the rounding
  // of the layout's sums.
  constexpr float kClear = 0.5f;
  auto plain = [](char16_t u) {
    if (u < 0x0530) {
      // Latin and Russian letters and digits without asking the tables.
      if ((u >= u'a' && u <= u'z') || (u >= 0x0410 && u <= 0x044F) || (u >= u'A' && u <= u'Z') ||
          (u >= u'0' && u <= u'9') || u == 0x0401 || u == 0x0451 || QChar(u).isLetterOrNumber())
        return true;
      switch (u) {
        case u',': case u'.': case u':': case u';': case u'"': case u'\'': case u'\u00AB': case u'\u00BB':
          return true;
        default:
          return false;
      }
    }
    return false;
  };
  const float limit = float(width), space = Advance(u' ', font);
  QHash<QString, float>& widths = wordWidths_[font];
  // Names bring new words without end; the kept ones stay bounded.
  if (widths.size() > 100000) widths.clear();
  // The count so far: the current line's width is -1 before its first word.
  TWrapState w{0, 1, -1, 0, 0};
  const qsizetype n = text.size();
  qsizetype i = 0;
  // What the last text's words decided holds for the words this one shares
  // with it, the space after the last of them too (a trailing space is
  // laid out, so some text must follow).
  TLastWrap& last = lastWrap_[font];
  if (last.width == width) {
    const qsizetype common =
        std::mismatch(text.begin(), text.end(), last.text.cbegin(), last.text.cend()).first - text.begin();
    while (!last.states.empty() && !(last.states.back().at <= common && last.states.back().at < n))
      last.states.pop_back();
    if (!last.states.empty()) {
      w = last.states.back();
      i = w.at;
    }
  } else {
    last.width = width;
    last.states.clear();
  }
  // The text kept in the string's own room.
  last.text.resize(n);
  std::copy(text.begin(), text.end(), last.text.begin());
  for (; i < n;) {
    const qsizetype start = i;
    for (; i < n && text[i] != u' '; ++i)
      if (!plain(text[i].unicode())) return 0;
    // Leading, doubled or trailing spaces are laid out.
    if (i == start || i + 1 == n) return 0;
    const QStringView part = text.mid(start, i - start);
    float word = 0;
    if (DigitsAdd(font) && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
      // Numbers are mostly new words (a goods' number in its name).
      for (QChar c : part) word += Advance(c.unicode(), font);
    } else {
      // Looked up without a copy of the word; kept as one.
      const QString key = QString::fromRawData(part.data(), part.size());
      auto it = widths.constFind(key);
      if (it == widths.constEnd())
        it = widths.insert(part.toString(), float(metricsF_[font]->horizontalAdvance(key)));
      word = *it;
    }
    // Laying out, a word's last letter reaching past its advance counts.
    const float overhang = std::max(0.f, -Advance(text[i - 1].unicode(), font, true));
    w.at = ++i;
    // A word as wide as the line is laid out; a wider one overflows on a
    // line of its own (the layout breaks only at spaces), the next word
    // going to the next line.
    if (std::abs(word + overhang - limit) <= kClear) return 0;
    if (w.line < 0) {
      w.line = w.total = word;
      last.states.push_back(w);
      continue;
    }
    w.total += space + word;
    const float joined = w.line + space + word;
    bool fits = joined + overhang < limit;
    if (std::abs(joined + overhang - limit) <= kClear) {
      // Too near the edge to tell by the sums: the line with the word is
      // laid out alone, as the whole text would lay it out. Kept with the
      // words (its key holds a space and the width): names that share their
      // first words meet the same edge again.
      const QString key =
          text.mid(w.lineStart, i - 1 - w.lineStart).toString() + QLatin1Char('\n') + QString::number(width);
      auto edge = widths.constFind(key);
      if (edge == widths.constEnd()) {
        const QRect r = metrics_[font]->boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap,
                                                     text.mid(w.lineStart, i - 1 - w.lineStart).toString());
        edge = widths.insert(key, r.height() < LinesHeight(font, 2) ? 1.f : 0.f);
      }
      fits = *edge != 0;
    }
    if (fits) {
      w.line = joined;
    } else {
      ++w.lines;
      w.line = word;
      w.lineStart = start;
    }
    last.states.push_back(w);
  }
  // A text as wide as the line is not wrapped at all; one word wider than
  // the line is laid out (its one line still raises the row).
  if (std::abs(w.total - limit) <= kClear || (w.lines == 1 && w.total > limit)) return 0;
  return w.total < limit ? 1 : w.lines;
}

int TReportGrid::LinesHeight(int font, int lines) {
  std::vector<int>& heights = linesHeights_[font];
  if (heights.size() <= size_t(lines)) heights.resize(size_t(lines) + 1, -1);
  if (heights[size_t(lines)] < 0) {
    // As many lines of a Latin and a Cyrillic letter, laid out once.
    QStringList sample;
    for (int k = 0; k < lines; ++k) sample << QStringLiteral("Жy");
    heights[size_t(lines)] =
        metrics_[font]->boundingRect(QRect(0, 0, 100000, 100000), Qt::TextWordWrap, sample.join(QLatin1Char('\n'))).height();
  }
  return heights[size_t(lines)];
}

void TReportGrid::Changed(int row, int first, int last) {
  if (row < model_->shown_) Q_EMIT model_->dataChanged(model_->index(row, first), model_->index(row, last));
}

TReportCell TReportGrid::Cell(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
  const TReportModel::TStyle style = model_->Style(row, column);
  return {Text(row, column), style.bold, style.back};
}

void TReportGrid::SetText(int row, int column, const QString& text) {
  if (column < 0 || column >= columnCount()) return;
  QVarLengthArray<QStringView, 64> texts(columnCount());
  for (int c = 0; c < columnCount(); ++c) texts[c] = c == column ? QStringView(text) : model_->TextView(row, c);
  model_->SetTexts(row, texts.data(), columnCount());
  Changed(row, column, column);
}

void TReportGrid::SetTexts(int row, const QString* texts, int count) {
  QVarLengthArray<QStringView, 64> views(std::min(count, columnCount()));
  for (int c = 0; c < views.size(); ++c) views[c] = texts[c];
  model_->SetTexts(row, views.data(), int(views.size()));
  Changed(row, 0, columnCount() - 1);
}

void TReportGrid::SetTexts(int row, const QStringView* texts, int count) {
  model_->SetTexts(row, texts, std::min(count, columnCount()));
  Changed(row, 0, columnCount() - 1);
}

void TReportGrid::StyleRow(int row, bool bold, const QColor& back) {
  model_->rows_[size_t(row)].style = model_->StyleIndex({bold, back});
  if (!model_->cellStyles_.isEmpty())
    for (int c = 0; c < columnCount(); ++c) model_->cellStyles_.remove(TReportModel::Key(row, c));
  Changed(row, 0, columnCount() - 1);
}

void TReportGrid::StyleCell(int row, int column, bool bold, const QColor& back) {
  model_->cellStyles_.insert(TReportModel::Key(row, column), {bold, back});
  Changed(row, column, column);
}

void TReportGrid::SetRowBold(int row) {
  TReportModel::TRow& r = model_->rows_[size_t(row)];
  r.style = model_->StyleIndex({true, model_->styles_[r.style].back});
  if (!model_->cellStyles_.isEmpty())
    for (int c = 0; c < columnCount(); ++c)
      if (const auto it = model_->cellStyles_.find(TReportModel::Key(row, c)); it != model_->cellStyles_.end())
        it->bold = true;
  Changed(row, 0, columnCount() - 1);
}

void TReportGrid::Merge(int row, int column, int rows, int columns) {
  const quint64 key = TReportModel::Key(row, column);
  const bool none = rows <= 1 && columns <= 1;
  if (spans_.empty() || spans_.back().key < key) {
    if (!none) spans_.push_back({key, QSize(columns, rows)});
  } else {
    const auto it = spans_.begin() + (SpansFrom(key) - spans_.cbegin());
    if (it != spans_.end() && it->key == key) {
      if (none)
        spans_.erase(it);
      else
        it->size = QSize(columns, rows);
    } else if (!none) {
      spans_.insert(it, {key, QSize(columns, rows)});
    }
  }
  // A waiting row takes its merges as they then stand.
  if (row < model_->shown_ && !(size_t(row) < mergeWaits_.size() && mergeWaits_[size_t(row)]))
    setSpan(row, column, rows, columns);
}

TReportGrid::TSpans::const_iterator TReportGrid::SpansFrom(quint64 key) const {
  return std::lower_bound(spans_.cbegin(), spans_.cend(), key, [](const TSpan& s, quint64 k) { return s.key < k; });
}

QSize TReportGrid::MergeAt(int row, int column) const {
  const quint64 key = TReportModel::Key(row, column);
  // A report asks about the line it has just merged, or one past the last merge.
  if (spans_.empty() || spans_.back().key < key) return QSize(1, 1);
  if (spans_.back().key == key) return spans_.back().size;
  const auto it = SpansFrom(key);
  return it != spans_.cend() && it->key == key ? it->size : QSize(1, 1);
}

void TReportGrid::ShowMerges(int first, int last) {
  last = std::min(last, int(mergeWaits_.size()) - 1);
  for (int row = std::max(first, 0); row <= last && mergesWaiting_ > 0; ++row) {
    if (!mergeWaits_[size_t(row)]) continue;
    mergeWaits_[size_t(row)] = 0;
    --mergesWaiting_;
    for (auto it = SpansFrom(TReportModel::Key(row, 0)); it != spans_.cend() && int(it->key >> 32) == row; ++it)
      setSpan(row, int(it->key & 0xFFFFFFFF), it->size.height(), it->size.width());
  }
}

void TReportGrid::ShowAllMerges() {
  Flush();
  ShowMerges(0, rowCount() - 1);
}

void TReportGrid::paintEvent(QPaintEvent* event) {
  if (mergesWaiting_ > 0) {
    const QRect r = event->rect();
    const int first = rowAt(r.top()), last = rowAt(r.bottom());
    if (first >= 0) ShowMerges(first, last >= 0 ? last : rowCount() - 1);
  }
  QTableView::paintEvent(event);
}

void TReportGrid::Reset() {
  Flush();
  const int fixed = FixedRows();
  SetRowCount(fixed);
  // The last report's tables are given back.
  model_->rows_.shrink_to_fit();
  spans_.shrink_to_fit();
  SetRowCount(fixed + 1);
  clearSpans();
  mergeWaits_.clear();
  mergeWaits_.shrink_to_fit();
  lineHeights_.shrink_to_fit();
  mergesWaiting_ = 0;
  for (const TSpan& s : spans_) setSpan(int(s.key >> 32), int(s.key & 0xFFFFFFFF), s.size.height(), s.size.width());
  for (auto it = fixedHeights_.cbegin(); it != fixedHeights_.cend(); ++it) setRowHeight(it.key(), it.value());
  setCurrentIndex(model_->index(fixed, 0));
}

void TReportGrid::SetFixedRows(int rows) {
  model_->FixedRows = rows;
  for (auto it = fixedHeights_.begin(); it != fixedHeights_.end();)
    it = it.key() >= rows ? fixedHeights_.erase(it) : std::next(it);
}

void TReportGrid::SetFixedRowHeight(int row, int height) {
  fixedHeights_.insert(row, height);
  setRowHeight(row, height);
}

void TReportGrid::FitHeader() {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  constexpr int kMargin = 8;  // the cell's own text margins
  for (int r = 0; r < FixedRows(); ++r)
    for (int c = 0; c < columnCount(); ++c) {
      int widest = 0;
      for (const QString& word : Text(r, c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
      // A merged title counts its shown columns; the last of them widens,
      // so a group whose other columns are hidden keeps its title whole.
      int shown = 0, last = -1;
      for (int k = c; k < std::min(columnCount(), c + MergeAt(r, c).width()); ++k)
        if (!isColumnHidden(k)) {
          shown += columnWidth(k);
          last = k;
        }
      if (last >= 0 && widest + kMargin > shown) setColumnWidth(last, columnWidth(last) + widest + kMargin - shown);
    }
  for (int r = 0; r < FixedRows(); ++r) {
    int height = rowHeight(r);
    for (int c = 0; c < columnCount(); ++c) {
      if (isColumnHidden(c)) continue;
      int width = 0;
      for (int k = c; k < c + MergeAt(r, c).width() && k < columnCount(); ++k) width += columnWidth(k);
      const QRect need = fm.boundingRect(QRect(0, 0, std::max(1, width - kMargin), 10000),
                                         Qt::TextWordWrap | Qt::AlignCenter, Text(r, c));
      height = std::max(height, need.height() + kMargin);
    }
    SetFixedRowHeight(r, height);
  }
}

void MarkKGridRow(TReportGrid* grid, int row, const QString& marker) {
  // Dark to light for the outer to the inner totals.
  static const QHash<QString, QColor> colours = {{QStringLiteral("1"), QColor(0xFF, 0xEA, 0xB0)},
                                                 {QStringLiteral("2"), QColor(0xFF, 0xF2, 0xD2)},
                                                 {QStringLiteral("3"), QColor(0xFF, 0xF7, 0xE1)},
                                                 {QStringLiteral("4"), QColor(0xFF, 0xFB, 0xF0)}};
  if (const auto it = colours.constFind(marker); it != colours.constEnd()) {
    grid->StyleRow(row, true, *it);
  } else if (marker == QLatin1String("5")) {
    grid->SetRowBold(row);
  }
}

void SearchKGrid(TReportGrid* grid, const QString& text, int& direction, bool onlySelection) {
  int firstCol = 0, lastCol = grid->columnCount() - 1;
  const QModelIndex current = grid->currentIndex();
  if (onlySelection) {
    const QModelIndexList sel = grid->selectionModel() ? grid->selectionModel()->selectedIndexes() : QModelIndexList();
    if (!sel.isEmpty()) {
      firstCol = lastCol = sel.first().column();
      for (const QModelIndex& i : sel) {
        firstCol = std::min(firstCol, i.column());
        lastCol = std::max(lastCol, i.column());
      }
    } else if (current.isValid()) {
      firstCol = lastCol = current.column();
    }
  }
  lastCol = std::min(lastCol, 255);
  const int fixed = grid->FixedRows(), last = grid->rowCount() - 1;
  const int at = current.isValid() ? current.row() : fixed - 1;
  int row = direction == 1 ? at + 1 : direction == 2 ? at - 1 : fixed;
  const int step = direction == 2 ? -1 : 1;
  for (; row >= fixed && row <= last; row += step)
    for (int c = firstCol; c <= lastCol; ++c)
      if (grid->Text(row, c).toLower().contains(text)) {
        grid->Flush();
        grid->setCurrentIndex(grid->model()->index(row, c));
        grid->scrollTo(grid->model()->index(row, c));
        grid->setFocus();
        direction = 1;
        return;
      }
  ShowMsg(QStringLiteral("Значение не найдено!"));
  direction = 0;
}

void FindInKGrid(TReportGrid* grid) {
  TFormInputSearchGridInfo* dialog = FormInputSearchGridInfo();
  dialog->SetHasSelection(true);
  if (ExecDialog(*dialog) != QDialog::Accepted) return;
  int direction = dialog->GridSearchPosition;
  SearchKGrid(grid, dialog->GridSearchText, direction, dialog->OnlySelectedColumns);
  dialog->SetPosition(direction);
}

void ExportKGridToSheet(TReportGrid* grid, const QString& title, bool /*forceCalc*/) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  grid->Flush();
  // Sheet column of each grid column; -1 for the columns of width 0.
  QVector<int> map(grid->columnCount(), -1);
  TSheetData data;
  data.Title = title;
  for (int c = 0; c < grid->columnCount(); ++c) {
    const int width = grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    if (width == 0) continue;
    map[c] = data.ColumnCount++;
    data.Widths << width;
  }
  data.HeaderRows = grid->FixedRows();
  data.Rows.reserve(grid->rowCount());
  for (int r = 0; r < grid->rowCount(); ++r) {
    QVector<TSheetCell> row(data.ColumnCount);
    for (int c = 0; c < grid->columnCount(); ++c) {
      if (map[c] < 0) continue;
      const TReportCell cell = grid->Cell(r, c);
      // An EGAIS alcohol code has 19 digits: no number can hold it; a goods
      // code or barcode would lose its leading zeros.
      const bool line = r >= data.HeaderRows;
      row[map[c]] = {cell.Text, cell.Text.size() < 19 && (!line || grid->IsFigureColumn(c)), line && cell.Bold};
      const QSize span = grid->MergeAt(r, c);
      int columns = 1;
      if (span.width() > 1) {
        columns = 0;
        for (int k = c; k < c + span.width() && k < grid->columnCount(); ++k)
          if (map[k] >= 0) ++columns;
      }
      if (columns > 1 || span.height() > 1)
        data.Merges.append({r, map[c], r + span.height() - 1, map[c] + std::max(columns, 1) - 1});
    }
    data.Rows << row;
  }
  WriteSheetAndOpen(data);
}
