// Grids written to .xlsx sheets and read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>

#include "core/containers.h"
#include "reports/forms/report_grid.h"
#include "services/forms/sheet_export_forms.h"
#include "services/sheet_export.h"
#include "support/test_env.h"
#include "support/xlsx_reader.h"

namespace {

class SheetExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SheetOpenHook = [this](const QString& written) { path = written; };
  }
  void TearDown() override { SheetOpenHook = nullptr; }
  // Reads the sheet the last export wrote, and removes the file.
  TXlsxSheet Written() {
    TXlsxSheet s;
    EXPECT_FALSE(path.isEmpty()) << p.ui.LastText().toStdString();
    EXPECT_TRUE(ReadXlsx(path, s));
    QFile::remove(path);
    path.clear();
    return s;
  }
  TTestProgram p;
  QString path;
};

TEST_F(SheetExportTest, ReportGridCellsKeepTheirKindSpanAndStyle) {
  // Four columns, the second of width 0; a header cell merged over three.
  TReportGrid g(nullptr, "g", 4, 1);
  g.setColumnHidden(1, true);
  g.SetDataAlign({Qt::AlignRight});  // figures, where they read as one
  g.SetText(0, 0, "Товар и код");
  g.Merge(0, 0, 1, 3);
  g.SetText(0, 3, "Кол-во");
  const QStringList texts = {"0000000000000066666", "-1234567.123456789", "Водка Пшеничная", "Водка", "1.5", ""};
  for (const QString& t : texts) {
    const int r = g.AddRow();
    g.SetText(r, 0, t);
    g.SetText(r, 1, "скрыто");
  }
  g.SetRowBold(2);
  g.Merge(6, 0, 2, 4);  // the last line over every column, two rows down
  ExportKGridToSheet(&g, "Отчет", false);
  const TXlsxSheet s = Written();
  EXPECT_EQ(s.Merges.value(0), "A1:C1");  // the title: three shown columns
  EXPECT_TRUE(s.Merges.contains("A2:B2"));  // the header merge lost the hidden column
  EXPECT_EQ(s.Text("C2"), "Кол-во");
  EXPECT_TRUE(s.Merges.contains("A8:C9"));
  struct Case {
    const char* ref;
    const char* text;
    bool number, wrap, bold;
  } cases[] = {
      {"A3", "0000000000000066666", false, false, false},  // an alcohol code stays text
      {"A4", "-1234567.123456789", true, false, true},     // 18 characters: a number
      {"A5", "Водка Пшеничная", false, true, false},       // a blank wraps
      {"A6", "Водка", false, false, false},
      {"A7", "1.5", true, false, false},
  };
  for (const Case& c : cases) {
    const TXlsxCell cell = s.Cell(c.ref);
    if (c.number)
      EXPECT_EQ(cell.Text.toDouble(), QString::fromUtf8(c.text).toDouble()) << c.ref;
    else
      EXPECT_EQ(cell.Text, QString::fromUtf8(c.text)) << c.ref;
    EXPECT_EQ(cell.Number, c.number) << c.ref;
    EXPECT_EQ(cell.Wrap, c.wrap) << c.ref;
    EXPECT_EQ(cell.Bold, c.bold) << c.ref;
  }
  for (const auto& [ref, text] : s.Cells.toStdMap()) EXPECT_NE(text.Text, "скрыто") << ref.toStdString();
}

// A code keeps its leading zeros: the lines' columns that do not stand right
// (codes, barcodes, names, dates) are text cells; only the figures are numbers.
TEST_F(SheetExportTest, CodesStayTextOnlyFiguresAreNumbers) {
  TReportGrid g(nullptr, "g", 4, 1);
  g.SetDataAlign({Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight | Qt::AlignVCenter});
  const QStringList titles = {"Код", "Вид", "Штрихкод", "Кол-во"};
  for (int c = 0; c < 4; ++c) g.SetText(0, c, titles[c]);
  const int r = g.AddRow();
  const QStringList line = {"0012", "020", "0460000000017", "0012.50"};
  for (int c = 0; c < 4; ++c) g.SetText(r, c, line[c]);
  ExportKGridToSheet(&g, "Коды", false);
  const TXlsxSheet s = Written();
  for (const char* ref : {"A3", "B3", "C3"}) {
    EXPECT_FALSE(s.Cell(ref).Number) << ref;
    EXPECT_EQ(s.Text(ref), line[ref[0] - 'A']) << ref;
  }
  EXPECT_TRUE(s.Cell("D3").Number);
  EXPECT_EQ(s.Text("D3").toDouble(), 12.5);
}

TEST_F(SheetExportTest, StringGridsWithAndWithoutMarks) {
  QStandardItemModel m(0, 4);
  m.setHorizontalHeaderLabels({"№", "Наименование", "", "Марки"});
  QTableView grid;
  grid.setModel(&m);
  ExportStringGridToSheet(&grid, "Пусто", {0}, false);
  TXlsxSheet s = Written();
  EXPECT_EQ(s.LastRow, 2);  // the title and the header only
  EXPECT_EQ(s.Text("B2"), "Наименование");

  for (const QStringList& row : {QStringList{"1", "Водка", "k1", ""}, QStringList{"2", "Пиво", "k2", ""}}) {
    QList<QStandardItem*> items;
    for (const QString& t : row) items << new QStandardItem(t);
    m.appendRow(items);
  }
  TMarksList marks;
  for (const char* mark : {"M1", "M2", "M3"}) marks.AddMark("k1", mark);
  // The key column (2, untitled) is kept, the mark column is the last one.
  ExportGridWithMarksToSheet(&grid, marks, "Марки", {0}, 2, false);
  s = Written();
  const QList<QStringList> rows = {
      {"№", "Наименование", "", "марка"}, {"1", "Водка", "k1", "M1"}, {"", "", "", "M2"},
      {"", "", "", "M3"},                 {"2", "Пиво", "k2", ""},
  };
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(s.Text(QString(QChar('A' + c)) + QString::number(r + 2)), rows[r][c]) << r << " " << c;
  EXPECT_TRUE(s.Cell("A3").Number);
  EXPECT_FALSE(s.Cell("C3").Number);
  EXPECT_EQ(s.LastRow, 6);
}

TEST_F(SheetExportTest, AFailedWriteLeavesNoFile) {
  struct Case {
    const char* what;
    int rows;
    QString path;
    const char* error;
  } cases[] = {
      {"past the last sheet row", 1048576, p.Folder() + "big.xlsx", "Слишком много строк для листа: 1048577"},
      {"no such folder", 1, p.Folder() + "нет/file.xlsx", ""},
  };
  for (const Case& c : cases) {
    TSheetData data;
    data.Title = "Отчет";
    data.ColumnCount = 1;
    data.Rows.resize(c.rows);
    QString error;
    EXPECT_FALSE(WriteSheetXlsx(data, c.path, error)) << c.what;
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.what << " " << error.toStdString();
    EXPECT_FALSE(error.isEmpty()) << c.what;
    EXPECT_FALSE(QFile::exists(c.path)) << c.what;
    EXPECT_FALSE(QFile::exists(c.path + ".part")) << c.what;
  }
  // The longest sheet there is still fits.
  TSheetData data;
  data.ColumnCount = 1;
  data.Rows.resize(1048575);
  data.Rows.last() = {{"последняя", false, false}};
  QString error;
  ASSERT_TRUE(WriteSheetXlsx(data, p.Folder() + "full.xlsx", error)) << error.toStdString();
  TXlsxSheet s;
  ASSERT_TRUE(ReadXlsx(p.Folder() + "full.xlsx", s));
  EXPECT_EQ(s.Text("A1048576"), "последняя");
}

// The target is replaced by one rename: an older file gives way whole, and
// what is not a regular file (a FIFO, a folder, a link to a device) is
// refused and left as it is.
TEST_F(SheetExportTest, OnlyARegularTargetIsReplaced) {
  TSheetData data;
  data.Title = "Отчет";
  data.ColumnCount = 1;
  data.Rows = {{{"новая", false, false}}};
  const QString fifo = p.Folder() + "fifo.xlsx", folder = p.Folder() + "folder.xlsx", device = p.Folder() + "null.xlsx";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::link("/dev/null", device));
  for (const QString& target : {fifo, folder, device}) {
    QString error;
    EXPECT_FALSE(WriteSheetXlsx(data, target, error)) << target.toStdString();
    EXPECT_EQ(error, "Не удалось записать файл " + target + ": это не обычный файл");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << target.toStdString();
    EXPECT_FALSE(QFile::exists(target + ".part"));
  }
  const QString file = p.Folder() + "old.xlsx";
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  QString error;
  ASSERT_TRUE(WriteSheetXlsx(data, file, error)) << error.toStdString();
  TXlsxSheet s;
  ASSERT_TRUE(ReadXlsx(file, s));
  EXPECT_EQ(s.Text("A2"), "новая");
  EXPECT_FALSE(QFile::exists(file + ".part"));
}

}  // namespace
