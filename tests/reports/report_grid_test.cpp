// The report grid's rows raised to their wrapped texts.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <cmath>
#include <random>

#include "reports/forms/report_grid.h"

namespace {

// The height a line's row must have: its text laid out by Qt at the cells'
// width, as the grid's fast counting must give it.
int LaidOutHeight(const TReportGrid& g, const QString& text, bool bold, int width) {
  constexpr int kMargin = 8;
  QFont f = g.font();
  f.setBold(bold);
  const QFontMetrics fm(f);
  const int line = g.verticalHeader()->defaultSectionSize();
  if (fm.horizontalAdvance(text) + kMargin <= width) return line;
  const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - kMargin), 100000), Qt::TextWordWrap, text);
  return std::max(line, r.height() + kMargin);
}

// Adds text as a new row of a width-wide cell and fits the row; its height.
int FittedHeight(TReportGrid& g, const QString& text, bool bold, int width) {
  g.setColumnWidth(1, width);
  const int row = g.AddRow();
  g.SetText(row, 1, text);
  if (bold) g.StyleCell(row, 1, true, QColor());
  g.FitRowHeight(row, 1, 1);
  g.Flush();
  return g.rowHeight(row);
}

// Long names of words in both alphabets with digits and the punctuation
// counted without layout, and some (hyphens, slashes, "№", doubled
// spaces, a word wider than the cell) that are laid out, at many widths,
// plain and bold: each row as high as Qt lays its text out.
TEST(ReportGridTest, WrappedRowsAreAsHighAsTheirLaidOutText) {
  const QStringList words = {"Вино",        "столовое", "сухое", "красное", "\"Шато",       "Тамань\"",
                             "выдержанное,", "Whisky",   "Single", "Malt",   "«Старый»",    "0,75",
                             "л.",          "12:00;",   "O'Neil", "WWWWWW", "ЩЩЩЩЩЩЩЩЩЩЩЩЩ", "полу-сладкое",
                             "1/2",         "№",        "",       "iiiiiii", "Ж"};
  std::mt19937 rng(84);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  TReportGrid g(nullptr, "g", 3, 0);
  g.SetWrapData(true);
  int raised = 0;
  for (int i = 0; i < 1500; ++i) {
    QStringList name;
    for (int k = 1 + pick(14); k > 0; --k) name << words[pick(words.size())];
    const QString text = name.join(QLatin1Char(' '));
    const int width = 40 + pick(400);
    const bool bold = pick(3) == 0;
    const int height = FittedHeight(g, text, bold, width);
    const int expected = LaidOutHeight(g, text, bold, width);
    EXPECT_EQ(height, expected) << text.toStdString() << " at " << width << (bold ? " bold" : "");
    if (expected > g.verticalHeader()->defaultSectionSize()) ++raised;
    if (HasFailure()) break;
  }
  EXPECT_GT(raised, 500);  // most rows wrapped: the counting was at work
}

// Lines that end at their cell's edge, to within the rounding of the word
// widths' sums (names that share their first words meet the same edge, goods
// after goods), and words wider than the cell: each row as high as Qt lays
// its text out, and the same again from the answer kept for the edge.
TEST(ReportGridTest, LinesAtTheEdgeAndOverWideWordsAreAsHighAsLaidOut) {
  const QStringList starts = {"Вино столовое сухое красное", "Whisky Single Malt", "Водка \"Пшеничная\" особая"};
  TReportGrid g(nullptr, "g", 3, 0);
  g.SetWrapData(true);
  constexpr int kMargin = 8;
  for (const bool bold : {false, true}) {
    QFont f = g.font();
    f.setBold(bold);
    const QFontMetricsF fm(f);
    for (const QString& start : starts)
      for (int offset = -2; offset <= 2; ++offset)
        for (const QString& tail : {QStringLiteral(" выдержанное, 1"), QStringLiteral(" выдержанное, 22"),
                                    QStringLiteral(" ЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩ 3")}) {
          const int width = int(std::ceil(fm.horizontalAdvance(start))) + kMargin + offset;
          g.setColumnWidth(1, width);
          const QString text = start + tail;
          const int row = g.AddRow();
          g.SetText(row, 1, text);
          if (bold) g.StyleCell(row, 1, true, QColor());
          g.FitRowHeight(row, 1, 1);
          g.Flush();
          EXPECT_EQ(g.rowHeight(row), LaidOutHeight(g, text, bold, width))
              << text.toStdString() << " at " << width << (bold ? " bold" : "");
        }
  }
}

// Names with numbers of every length (a goods' own number among them), at
// many widths, plain and bold: each row as high as Qt lays its text out.
TEST(ReportGridTest, NumbersInNamesAreAsWideAsLaidOut) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  TReportGrid g(nullptr, "g", 3, 0);
  g.SetWrapData(true);
  for (int i = 0; i < 1500; ++i) {
    QStringList name = {"Вино", "столовое", QString::number(pick(1000000000)), "сухое,"};
    for (int k = pick(4); k > 0; --k) name << QString::number(pick(100000)) << "год";
    const QString text = name.join(QLatin1Char(' '));
    const int width = 40 + pick(300);
    const bool bold = pick(3) == 0;
    EXPECT_EQ(FittedHeight(g, text, bold, width), LaidOutHeight(g, text, bold, width)) << text.toStdString() << " at " << width;
    if (HasFailure()) break;
  }
}

// Names in the name order share their first words, row after row, and go
// on from what the row before counted: texts that stop inside, at or just
// after a shared word (a trailing space), one the same as the last, and
// the width or the font changing between them, each row as high as Qt lays
// its text out.
TEST(ReportGridTest, NamesSharingTheirFirstWordsAreAsHighAsLaidOut) {
  const QStringList words = {"Вино", "столовое", "сухое", "красное", "\"Шато", "Тамань\"", "выдержанное,", "0,75", "л."};
  std::mt19937 rng(5);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  QStringList names;
  for (int i = 0; i < 600; ++i) {
    QStringList name;
    for (int k = 0, n = 1 + pick(words.size()); k < n; ++k) name << words[pick(3) == 0 ? pick(words.size()) : k];
    QString text = name.join(QLatin1Char(' '));
    if (pick(10) == 0) text += QLatin1Char(' ');
    if (pick(10) == 0) text.chop(1 + pick(3));
    names << text;
    if (pick(8) == 0) names << text;
  }
  names.sort();
  TReportGrid g(nullptr, "g", 3, 0);
  g.SetWrapData(true);
  int width = 120, raised = 0;
  bool bold = false;
  for (const QString& text : names) {
    if (pick(12) == 0) width = 60 + pick(200);
    if (pick(12) == 0) bold = !bold;
    const int expected = LaidOutHeight(g, text, bold, width);
    EXPECT_EQ(FittedHeight(g, text, bold, width), expected) << text.toStdString() << " at " << width;
    if (expected > g.verticalHeader()->defaultSectionSize()) ++raised;
    if (HasFailure()) break;
  }
  EXPECT_GT(raised, 300);
}

// A merge counts the widths its columns have at the time, a hidden one as
// none.
TEST(ReportGridTest, RowsAreFittedToTheColumnsAsTheyStandNow) {
  TReportGrid g(nullptr, "g", 4, 0);
  g.SetWrapData(true);
  const QString text = QStringLiteral("Итого по наименованию Вино столовое сухое красное");
  const int line = g.verticalHeader()->defaultSectionSize();
  auto fitted = [&] {
    const int row = g.AddRow();
    g.SetText(row, 1, text);
    g.Merge(row, 1, 1, 2);
    g.FitRowHeight(row, 1, 1);
    g.Flush();
    return g.rowHeight(row);
  };
  for (int c = 1; c <= 2; ++c) g.setColumnWidth(c, 400);
  EXPECT_EQ(fitted(), line);
  g.setColumnHidden(2, true);
  g.setColumnWidth(1, 100);
  EXPECT_GT(fitted(), line);
  g.setColumnWidth(1, 400);
  EXPECT_EQ(fitted(), line);
  g.setColumnWidth(1, 100);
  g.setColumnHidden(2, false);
  EXPECT_EQ(fitted(), line);
}

}  // namespace
