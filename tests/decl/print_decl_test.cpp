// The printable declaration: headers per form and variant, sections and
// filters, totals, and the grids printed into PDF files.
#include "decl/forms/print_decl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/misc_dates.h"
#include "decl_world.h"
#include "reports/forms/report_grid.h"
#include "services/forms/report_grid_print.h"
#include "support/print_capture.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// Declarations: 10 form 8 (both sections, a return), 11 form 12, 12 form 11
// and 13 form 7 (section 1 only).
void MakeDecls() {
  // Quantities are stored 100000 times larger than they are printed: p6 of 1000000 comes out as 10
  // and a volume of 50000 as 0.5. A period is the year followed by the quarter, so 20204 is the
  // fourth quarter of 2020, and the supply dated 1606780800 (1 December 2020) falls inside it. A
  // NULL podr marks the organisation's own rows. The expected texts in the tests below are worked
  // out from these numbers, so a change here has to be carried through them.
  const char* sql[] = {
      "INSERT INTO decl (id, org, tip, period, korr) VALUES (10, 1, '8', 20211, 0)",
      "INSERT INTO decl (id, org, tip, period, korr) VALUES (11, 1, '12', 20204, 0)",
      "INSERT INTO decl (id, org, tip, period, korr) VALUES (12, 1, '11', 20204, 0)",
      "INSERT INTO decl (id, org, tip, period, korr) VALUES (13, 1, '7', 20211, 0)",
      "INSERT INTO decl_8_1 (decl, podr, code, proizv, p6, p7, p15) VALUES (10, NULL, '500', 1, 1000000, 500000, 300000)",
      "INSERT INTO decl_8_1 (decl, podr, code, proizv, p6, p8) VALUES (10, 1, '500', 2, 200000, 100000)",
      "INSERT INTO decl_8_1 (decl, podr, code, proizv, p6) VALUES (10, 1, '510', 1, 100000)",
      "INSERT INTO decl_12_1 (decl, podr, code, proizv, p6, p11) VALUES (11, NULL, '500', 1, 100000, 100000)",
      "INSERT INTO decl_12_2 (decl, podr, postav, date_zak, ttn, code, proizv, volume) "
      "VALUES (11, NULL, 1, 1606780800, 'Д-1', '500', 1, 300000)",
      "INSERT INTO decl_11_1 (decl, podr, code, proizv, p6, p21) VALUES (12, NULL, '200', 1, 100000, 50000)",
      "INSERT INTO decl_7_1 (decl, podr, code, proizv, p6, p20) VALUES (13, NULL, '200', 1, 100000, 50000)",
  };
  // The literals hold Cyrillic text, hence fromUtf8. These inserts and those of the lambda below
  // share the one Commit at the end.
  for (const char* s : sql) dm->ExecSQL(QString::fromUtf8(s), false);
  // Adds one line to section 2 of declaration 10. An empty podr has to become a real NULL, because
  // the report tells the organisation's own supplies from a unit's by it.
  auto line = [](const QString& podr, int postav, int vozvrat, qint64 date, const QString& ttn, const QString& code,
                 int proizv, qint64 volume) {
    dm->ExecSQLFmt("INSERT INTO decl_8_2 (decl, podr, postav, vozvrat, date_zak, ttn, code, proizv, volume) "
                   "VALUES (10, %s, %d, %d, %d, %s, %s, %d, %d)",
                   {podr.isEmpty() ? SqlArg::NullValue() : SqlArg(podr), postav, vozvrat, date, ttn, code, proizv,
                    volume},
                   false);
  };
  // The first three lines share one invoice and add up to 5 + 1 + 0.5 = 6.5. Two of them have code
  // 500, which is what earns that code a total in the report by documents.
  line("", 1, 0, At(2021, 2, 5), "Н-1", "500", 1, 500000);
  line("", 1, 0, At(2021, 2, 5), "Н-1", "500", 2, 100000);
  line("", 1, 0, At(2021, 2, 5), "Н-1", "510", 1, 50000);
  // A return of 2 for the same kind and producer as the first supply. It must stay apart from the
  // supplied 5 and not be netted to 3.
  line("", 1, 1, At(2021, 2, 10), "В-1", "500", 1, 200000);
  // The one supply of the branch, and the one from the second supplier. It separates totals by
  // supplier from totals of the whole declaration: 6.5 against 7.5.
  line(kPodr, 2, 0, At(2021, 3, 1), "Н-2", "500", 2, 100000);
  dm->Commit();
}

// Drives the report through the widgets it reads its filters from. A test opens a declaration,
// sets check boxes, combo boxes and the chosen ids, calls Make with a variant and then reads the
// result back from the grid. Filters take effect at the next Make.
class PrintDecl : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeWorld();
    MakeDecls();
    podrList.Load(kOrg);
    // Combo entries are added in list order, so a combo index is also an index into podrList: 0 is
    // the organisation itself, 1 the branch.
    for (int i = 0; i < podrList.Count(); ++i) podrCombo.addItem(podrList.GetDisplayText(i));
  }
  // The preview hook is static and would outlive the fixture, so it is cleared even for tests that
  // end early on a failed assertion.
  void TearDown() override { TKGridPrintExec::PreviewExec = nullptr; }
  // The kinds are filled in first, because adding items to an empty combo box selects its first
  // one, while a change of form clears that selection. SetDecl then drops the previous layout, so
  // the next Make builds a new header.
  void Open(int form, const QString& id) {
    vidCombo.clear();
    vidCombo.addItems({"500, Пиво", "510, Сидр"});
    pd.SetForm(form);
    pd.SetDecl(id);
  }
  QString Text(int row, int col) const { return grid.Text(row, col); }
  // The merged area is measured in cells: height counts rows and width counts columns. A cell that
  // is not merged is expected to measure 1 by 1.
  int RowSpan(int row, int col) const { return grid.MergeAt(row, col).height(); }
  int ColumnSpan(int row, int col) const { return grid.MergeAt(row, col).width(); }
  // Column 0 of the lines below the header.
  QStringList Firsts() const {
    QStringList out;
    for (int r = pd.HeaderRows(); r < grid.rowCount(); ++r) out << Text(r, 0);
    return out;
  }
  // A line's texts from column 4 on, joined by "|".
  QString Values(int row) const {
    // Columns 0 to 3 hold the kind and the producer, so the figures start at 4. Empty cells keep
    // their place between the bars: "|1|" means that the middle one of three columns is filled.
    QStringList out;
    for (int c = 4; c < grid.columnCount(); ++c) out << Text(row, c);
    return out.join('|');
  }
  // Finds the first line with this text in column 0, or gives -1. Totals such as "Итого по коду
  // 500" can occur under several suppliers or units, and then the topmost is returned. The start
  // is counted from the end of the header, not from row 0.
  int Line(const QString& first, int from = 0) const {
    for (int r = pd.HeaderRows() + from; r < grid.rowCount(); ++r)
      if (Text(r, 0) == first) return r;
    return -1;
  }

  // Members are built in the order of declaration, so this one exists before the widgets and is
  // destroyed after them.
  TTestProgram p;
  TReportGrid grid{nullptr, "KGrid", 1, 0};
  QCheckBox vid, proizv, podr, postav;
  QComboBox vidCombo, podrCombo;
  TPodrList podrList;
  // Keeps pointers to the widgets and the grid, so it must stay declared after them. The list is
  // handed over through a function returning a reference, which lets the report see what SetUp
  // loads later.
  TPrintDecl pd{&vid, &proizv, &podr, &postav, &vidCombo, &podrCombo, [this]() -> TPodrList& { return podrList; }, &grid};
};

const QString kOrgTitle = QStringLiteral("Магазин КПП 770001001 Адрес:Москва");
const QString kPodrTitle = QStringLiteral("Филиал КПП 770002002 Адрес:Тверь");
const QString kSupplierW = QStringLiteral("Поставщик Оптовик В ИНН 4000000004 КПП 400001001");
// The word appears twice because the heading's own prefix is followed by a name that begins with
// the same word; compare the line above.
const QString kSupplierP = QStringLiteral("Поставщик Поставщик П ИНН 6000000002 КПП 600001001");

}  // namespace

TEST_F(PrintDecl, HeadersPerFormAndVariant) {
  const struct {
    int form;
    QString id;
    // Variants 0 and 1 are the detailed first sheet, by units and for the whole organisation; 2
    // and 3 are the brief form of the same. 4 and 5 list supplies by units and for the whole, 6
    // lists them by documents.
    int variant, cols;
    // Positions count from 0, while the last header row prints column numbers from 1: column 16 of
    // form 12 shows "17".
    QList<std::tuple<int, int, QString, int, int>> cells;  // row, col, text, rows, cols spanned
  } cases[] = {
      {12, "11", 0, 17,
       {{0, 0, "Код вида продукции", 3, 1},
        {0, 1, "Сведения о производителе или импортере", 1, 3},
        {0, 5, "Поступление", 1, 7},
        {1, 5, "Закупки", 1, 4},
        {2, 8, "Итого", 1, 1},
        {0, 16, "Остаток на окончание", 3, 1},
        {3, 16, "17", 1, 1}}},
      {8, "10", 0, 19,
       {{0, 5, "Поступление", 1, 8}, {1, 11, "Перемещения", 2, 1}, {0, 13, "Расход", 1, 5},
        {1, 16, "Перемещение", 2, 1}, {0, 18, "Остаток на окончание", 3, 1}}},
      {11, "12", 1, 20, {{0, 19, "Старые марки", 3, 1}, {2, 7, "Импорт", 1, 1}}},
      {7, "13", 0, 19, {{1, 5, "Закупки", 1, 3}, {2, 7, "Итого", 1, 1}, {0, 17, "Остаток на окончание", 3, 1},
                        {0, 18, "Старые марки", 3, 1}}},
      {7, "13", 2, 9, {{0, 5, "Приход", 2, 1}, {0, 8, "Старые марки", 2, 1}, {2, 8, "9", 1, 1}}},
      {12, "11", 3, 8, {{0, 7, "Остаток на окончание", 2, 1}, {1, 1, "Наименование", 1, 1}}},
      {8, "10", 4, 9, {{0, 4, "Дата поставки", 2, 1}, {0, 7, "Поставка", 2, 1}, {0, 8, "Возврат", 2, 1}}},
      {12, "11", 5, 8, {{0, 7, "Объем", 2, 1}}},
      {8, "10", 6, 7, {{0, 4, "Номер ГТД", 2, 1}, {0, 6, "Возврат", 2, 1}}},
      {11, "12", 6, 6, {{0, 5, "Объем", 2, 1}, {2, 5, "6", 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("form %1 variant %2").arg(c.form).arg(c.variant).toStdString());
    // Opening again resets the layout, so each case checks a header built from nothing and not one
    // kept from the case before.
    Open(c.form, c.id);
    pd.Make(c.variant);
    EXPECT_EQ(pd.Layout, c.variant);
    EXPECT_EQ(grid.columnCount(), c.cols);
    EXPECT_EQ(grid.FixedRows(), pd.HeaderRows());
    for (const auto& [row, col, text, rows, cols] : c.cells) {
      EXPECT_EQ(Text(row, col), text) << row << "," << col;
      EXPECT_EQ(RowSpan(row, col), rows) << row << "," << col;
      EXPECT_EQ(ColumnSpan(row, col), cols) << row << "," << col;
    }
  }
}

TEST_F(PrintDecl, SheetOneSectionsFiltersAndTotals) {
  Open(8, "10");
  const struct {
    const char* name;
    int variant;
    bool byVid, byPodr, byProizv;
    // Matters only when byPodr is set, just as the selected kind, left at the first one in each
    // case, matters only with byVid.
    int podrIndex;
    QString producer;
    // Headings, lines and totals in order, as read from column 0. A single empty text stands for a
    // report with no data, which still has one blank line under its header.
    QStringList firsts;
  } cases[] = {
      {"by units", 0, false, false, false, 0, "",
       {kOrgTitle, "500", "Итого по коду 500", "Итого по подразделению", kPodrTitle, "500", "Итого по коду 500",
        "510", "Итого по коду 510", "Итого по подразделению"}},
      {"whole", 1, false, false, false, 0, "",
       {"В целом по организации", "500", "500", "Итого по коду 500", "510", "Итого по коду 510", "Итого"}},
      {"one unit", 2, false, true, false, 1, "",
       {kPodrTitle, "500", "Итого по коду 500", "510", "Итого по коду 510", "Итого по подразделению"}},
      {"the organisation's own rows", 0, false, true, false, 0, "",
       {kOrgTitle, "500", "Итого по коду 500", "Итого по подразделению"}},
      {"a unit filter leaves the whole organisation empty", 1, false, true, false, 1, "", {""}},
      {"a unit filter leaves the whole organisation empty, brief", 3, false, true, false, 0, "", {""}},
      {"a kind", 1, true, false, false, 0, "",
       {"В целом по организации", "500", "500", "Итого по коду 500", "Итого"}},
      {"a producer ticked but not chosen", 3, false, false, true, 0, "",
       {"В целом по организации", "500", "500", "Итого по коду 500", "510", "Итого по коду 510", "Итого"}},
      {"a producer", 3, false, false, true, 0, kProizvB,
       {"В целом по организации", "500", "Итого по коду 500", "Итого"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vid.setChecked(c.byVid);
    vidCombo.setCurrentIndex(0);
    podr.setChecked(c.byPodr);
    podrCombo.setCurrentIndex(c.podrIndex);
    proizv.setChecked(c.byProizv);
    // An empty id with the box ticked does not filter, so the full report is expected. All filters
    // are set on each pass, since the cases share one report object.
    pd.ProducerId = c.producer;
    pd.Make(c.variant);
    EXPECT_EQ(Firsts(), c.firsts);
  }

  // The values of form 8, detailed: opening rest, purchases, their total, the
  // receipts total, sales, the issues total and the closing rest.
  vid.setChecked(false), podr.setChecked(false), proizv.setChecked(false);
  pd.Make(1);
  // The first "500" is the organisation's own row. The branch's row for the same code follows
  // directly at a + 1, because the whole-organisation variant mixes units under one code.
  const int a = Line("500");
  ASSERT_GT(a, 0);
  EXPECT_EQ(Text(a, 1), "Завод А");
  EXPECT_EQ(Text(a, 2), "5000000001");
  // Closing rest: 10 + 5 - 3 = 12. The purchase of 5 appears three times: in its own column, in
  // the purchases total and in the receipts total.
  EXPECT_EQ(Values(a), "10|5|||5||||5|3||||3|12");
  EXPECT_EQ(Values(a + 1), "2||1||1||||1||||||3");  // Завод Б of the unit
  EXPECT_EQ(Values(Line("Итого по коду 500")), "12|5|1||6||||6|3||||3|15");
  // Opening rests 10 + 2 + 1 = 13, receipts 5 + 1 = 6, issues 3, which leaves 16.
  EXPECT_EQ(Values(Line("Итого")), "13|5|1||6||||6|3||||3|16");
  // A total's caption covers the four descriptive columns and stops where the figures begin, while
  // a heading runs across all 19.
  EXPECT_EQ(ColumnSpan(Line("Итого"), 0), 4);
  EXPECT_EQ(ColumnSpan(pd.HeaderRows(), 0), 19);
  // Alignment is read straight from the grid's model here, so Flush goes first.
  grid.Flush();
  const QModelIndex total = grid.model()->index(Line("Итого"), 4);
  // The role also carries vertical flags; the mask leaves the horizontal part for the comparison.
  EXPECT_EQ(total.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
  EXPECT_EQ(grid.model()->index(Line("Итого"), 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
            int(Qt::AlignLeft));
  EXPECT_TRUE(grid.Cell(Line("Итого"), 0).Bold);
  EXPECT_TRUE(grid.Cell(Line("Итого"), 4).Bold);
  EXPECT_FALSE(grid.Cell(Line("500"), 4).Bold);
  // Brief: opening rest, receipts, issues, closing.
  pd.Make(3);
  // The same 13 + 6 - 3 = 16 as in the detailed variant, now in four columns.
  EXPECT_EQ(Values(Line("Итого")), "13|6|3|16");
}

TEST_F(PrintDecl, SheetTwoSuppliesReturnsAndDocuments) {
  Open(8, "10");
  pd.Make(5);
  EXPECT_EQ(Firsts(), (QStringList{"В целом по организации", kSupplierW, "500", "500", "500", "Итого по коду 500",
                                   "510", "Итого по коду 510", "Итого по поставщику", kSupplierP, "500",
                                   "Итого по коду 500", "Итого по поставщику", "Итого"}));
  const int w = Line(kSupplierW);
  // Завод А: the supply and the return on lines of their own, the return in "Возврат".
  EXPECT_EQ(Text(w + 1, 5), "Н-1");
  // Section 3 onwards skips columns 4 to 6 and leaves the last two, supply and return.
  EXPECT_EQ(Values(w + 1).section('|', 3), "5|");
  EXPECT_EQ(Text(w + 2, 5), "В-1");
  EXPECT_EQ(Values(w + 2).section('|', 3), "|2");
  EXPECT_TRUE(Text(w + 2, 4).startsWith("10.02.2021")) << Text(w + 2, 4).toStdString();
  // The total of code 500 under the first supplier: 5 + 1 supplied and 2 returned, kept in
  // separate columns.
  EXPECT_EQ(Values(Line("Итого по коду 500")).section('|', 3), "6|2");
  EXPECT_EQ(Values(Line("Итого по поставщику")).section('|', 3), "6.5|2");
  EXPECT_EQ(Values(Line("Итого")).section('|', 3), "7.5|2");
  // The caption covers columns 0 to 6, up to the two volume columns.
  EXPECT_EQ(ColumnSpan(Line("Итого по коду 500"), 0), 7);

  // By documents: invoices by date, a code's total only for two lines or more.
  pd.Make(6);
  EXPECT_EQ(Firsts(), (QStringList{kSupplierW, UnixToDateTimeText(At(2021, 2, 5)) + " № Н-1", "500", "500",
                                   "Итого по коду 500", "510", UnixToDateTimeText(At(2021, 2, 10)) + " № В-1", "500",
                                   "Итого по поставщику", kSupplierP, UnixToDateTimeText(At(2021, 3, 1)) + " № Н-2",
                                   "500", "Итого по поставщику", "Итого"}));
  // The invoice line carries the sum of its own lines, 6.5. The return invoice six lines below the
  // heading has 2 in the last column, and so does its single line.
  EXPECT_EQ(Values(pd.HeaderRows() + 1), "|6.5|");
  EXPECT_EQ(Values(pd.HeaderRows() + 6), "||2");
  EXPECT_EQ(Values(pd.HeaderRows() + 7), "||2");
  EXPECT_EQ(Values(Line("Итого по коду 500")), "|6|");
  EXPECT_EQ(Values(Line("Итого")), "|7.5|2");
  EXPECT_EQ(ColumnSpan(Line("Итого"), 0), 5);

  // A supplier filter; a declaration without section 2 gives the total alone.
  postav.setChecked(true);
  pd.SupplierId = kP;
  pd.Make(6);
  // Supplier, invoice, one line, supplier's total and grand total. The code gets no total of its
  // own because it has a single line.
  EXPECT_EQ(Firsts().size(), 5);
  EXPECT_EQ(Values(Line("Итого")), "|1|");
  // SupplierId keeps its value, but without the tick it is ignored: the form 12 supply below comes
  // from the other supplier and is still listed.
  postav.setChecked(false);
  Open(11, "12");
  pd.Make(6);
  EXPECT_EQ(Firsts(), QStringList{"Итого"});
  EXPECT_EQ(Values(Line("Итого")), "|");
  // Form 12: supplies only, no return column.
  Open(12, "11");
  pd.Make(4);
  EXPECT_EQ(grid.columnCount(), 8);
  EXPECT_EQ(Values(Line("Итого по подразделению")), "|||3");
}

TEST_F(PrintDecl, RepeatedVariantsKeepTheHeader) {
  Open(8, "10");
  pd.Make(0);
  // A marker that no header contains. It survives as long as Make reuses the header and vanishes
  // once the header is rebuilt.
  grid.SetText(0, 0, "прежняя шапка");
  pd.Make(0);
  pd.Make(1);
  // Variants 0 and 1 share one header, so switching between them replaces only the lines below it.
  // Variant 2 has other columns and forces a rebuild.
  EXPECT_EQ(Text(0, 0), "прежняя шапка");
  EXPECT_EQ(Firsts().first(), "В целом по организации");
  pd.Make(2);
  EXPECT_EQ(Text(0, 0), "Код вида продукции");
  EXPECT_EQ(grid.columnCount(), 8);
  // A new declaration always gets a fresh header.
  pd.SetDecl("10");
  // -1 means that no variant has been built, so the next Make cannot take the old header for its
  // own.
  EXPECT_EQ(pd.Layout, -1);
  EXPECT_EQ(grid.rowCount(), 1);
  pd.Make(3);
  EXPECT_EQ(Text(0, 0), "Код вида продукции");
  // A new form unticks the kind filter.
  vid.setChecked(true);
  vidCombo.setCurrentIndex(1);
  pd.SetForm(12);
  EXPECT_FALSE(vid.isChecked());
  EXPECT_EQ(vidCombo.currentIndex(), -1);
}

TEST_F(PrintDecl, EveryVariantPrintsIntoAPdf) {
  Open(8, "10");
  for (int variant = 0; variant <= 6; ++variant) {
    SCOPED_TRACE(variant);
    pd.Make(variant);
    const QString pdf = p.Folder() + QStringLiteral("v%1.pdf").arg(variant);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    CapturePreviewToPdf(pdf, &orientation);
    pd.Preview("Печать 8 декларации за 1 квартал 2021 года. Первичная");
    // The two detailed variants, with 19 columns for form 8, need the wide page; the brief and
    // supply variants have at most 9.
    EXPECT_EQ(orientation, variant <= 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    EXPECT_EQ(PdfPages(pdf), 1);
  }
}

// A grid longer than a page: its lines go on over as many pages as they need,
// each under the header rows; landscape pages hold fewer lines.
TEST(ReportGridPrint, LongGridGivesTheExpectedPages) {
  TTestProgram p;
  QTableWidget grid(0, 3);
  // The widget's own headers are hidden: the header to be printed is the first two rows of the
  // grid itself.
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  for (int c = 0; c < 3; ++c) grid.setColumnWidth(c, 150);
  const int lines = 150, height = 24;
  grid.setRowCount(2 + lines);
  grid.setItem(0, 0, new QTableWidgetItem("Код"));
  // The header has merged cells in both directions, one across two columns and one down two rows,
  // so repeating it on each page covers spans too.
  grid.setSpan(0, 1, 1, 2);
  grid.setItem(0, 1, new QTableWidgetItem("Производитель"));
  grid.setSpan(0, 0, 2, 1);
  for (int r = 0; r < grid.rowCount(); ++r) {
    grid.setRowHeight(r, height);
    if (r >= 2) grid.setItem(r, 1, new QTableWidgetItem(QStringLiteral("Строка %1").arg(r)));
  }
  for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
    SCOPED_TRACE(int(orientation));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = p.Folder() + QStringLiteral("long%1.pdf").arg(int(orientation));
    printer.setOutputFileName(pdf);
    // At the screen's size (the grid is narrower than the page).
    const double pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height() * 96.0 /
                              printer.resolution();
    // Whole lines that fit under a repeated header. With a page 1000 pixels high this would be
    // (1000 - 48) / 24 = 39.
    const int perPage = (int(pageHeight) - 2 * height) / height;
    PaintReportGrid(&grid, 2, QString(), &printer);
    // Rounds up, so a partly filled last page counts: at 39 lines a page, (150 + 38) / 39 gives 4.
    EXPECT_EQ(PdfPages(pdf), (lines + perPage - 1) / perPage) << perPage;
  }
  // A cancelled print prints nothing.
  TKGridPrintExec::PrintExec = [](QPrintDialog&) { return false; };
  EXPECT_FALSE(PrintReportGrid(&grid, 2, "Отчет", "Отчет"));
  // There is no fixture here to clear the static hook, so the test does it itself.
  TKGridPrintExec::PrintExec = nullptr;
}
