// The sales report: its figures against the fixture's own sums in every
// scope, the document rows, the make against the plain form of the report's
// query, and the page (checks, output).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPushButton>
#include <QRadioButton>

#include "core/forms/ui_qt.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/main_reports.h"
#include "reports/forms/page_goods_report.h"
#include "reports/forms/report_grid.h"
#include "reports/vedomost_fixture.h"
#include "services/forms/sheet_export_forms.h"
#include "shell/forms/main.h"
#include "support/print_capture.h"
#include "support/xlsx_reader.h"

namespace {

// A sale of 2 bottles for 500 in all: a sum apart from quantity × price.
const TFixtureDoc kSale500 = {DocSale, "1", "", D(6, 6), {{kStol, 2}}};

// Every test here runs on the fixture's documents plus one more sale. Expected figures must count
// that sale as well: KindSums appends it to kDocs, and the first test adds it to its model.
class SalesTest : public VedomostTest {
 protected:
  void SetUp() override {
    // The base class sets up first, and the sale is saved on top of it. Save's result is kept
    // because the page tests find the document's row by it, as a key in column 0.
    VedomostTest::SetUp();
    sale500 = Save(kSale500, "500");
  }
  static TVedomostOptions Sales(const TScope& s, const TGoodsScope& gs, bool docs) {
    TVedomostOptions o = ScopeOptions(s, gs, docs);
    o.Kind = TVedomostOptions::Sales;
    return o;
  }
  QString sale500;
};

// The fixture's quantity and sum of one kind in June, for a place or all.
struct TKindSums {
  // Both start at 0, so a goods that did not move in June compares as nothing moved.
  double q = 0, sum = 0;
};
// A null place means all places. A pointer to an empty string is not the same: it picks only the
// documents whose podr is empty.
TKindSums KindSums(int tip, const QString* place, int goods) {
  TKindSums k;
  QList<TFixtureDoc> docs = kDocs;
  docs << kSale500;
  for (int i = 0; i < docs.size(); ++i) {
    const TFixtureDoc& d = docs[i];
    // Both ends of June count, as in the report's own period.
    if (d.tip != tip || d.day < D(6, 1) || d.day > D(6, 30) || (place && d.podr != *place)) continue;
    for (const TDocLine& l : d.lines)
      if (l.goods == goods) {
        k.q += l.amount.ToDouble();
        // The extra sale was appended last, so the last index marks it. Every other line is worth
        // 100 a unit, while this one adds 500 and not 2 × 100 = 200. The 500 is added per matching
        // line, which is right only while that sale has a single line.
        k.sum += i == docs.size() - 1 ? 500 : l.amount.ToDouble() * 100;
      }
  }
  return k;
}

TEST_F(SalesTest, EveryScopeGivesTheFixturesSums) {
  TModel m;
  // The rests come from this model, so it needs the extra sale too.
  m.docs << kSale500;
  for (const TScope& s : kScopes)
    for (const TGoodsScope& gs : kGoodsScopes) {
      const QString what = QStringLiteral("%1, %2").arg(s.what, gs.what);
      const QList<TVedomostLine> lines = Make(Sales(s, gs, false));
      // The map and total point into lines, which stays unchanged until the end of the pass.
      QMap<int, const TVedomostLine*> rows;
      double sums[kSalesColumns] = {};
      const TVedomostLine* total = nullptr;
      for (const TVedomostLine& l : lines) {
        if (l.kind == TVedomostLine::Goods) {
          // A goods row's first cell is a mark and the id, so "%2" becomes 2.
          rows.insert(l.Cells[0].mid(1).toInt(), &l);
          // Figures begin at column 4. They are added up from the shown cells, so the total row is
          // checked against what the rows display.
          for (int c = 4; c < kSalesColumns; ++c) sums[c] += N(l.Cells[c]);
        }
        if (l.kind == TVedomostLine::Total) total = &l;
      }
      for (const auto& g : kGoodsData) {
        const std::string at = what.toStdString() + " goods " + std::to_string(g.id);
        if (!gs.goods.contains(g.id)) {
          EXPECT_FALSE(rows.contains(g.id)) << at;
          continue;
        }
        // The opening rest is that of 31.05, the day before the period, and the closing rest is
        // that of its last day. For all places both are summed place by place.
        double b = 0, e = 0;
        for (const QString& place : s.all ? kPlaces : QStringList{s.podr}) {
          b += m.Rest(place, g.id, D(5, 31));
          e += m.Rest(place, g.id, D(6, 30));
        }
        // Quantity, litres and money of each triple: the rests at the
        // current price, the movements at their own line sums.
        QList<std::array<double, 3>> expected = {{b, b * g.volume, b * g.price}};
        // Collects whether the goods has anything to show: a rest at either end, or a quantity or
        // a sum of some kind.
        bool any = b != 0 || e != 0;
        for (int tip = 0; tip <= 5; ++tip) {
          const TKindSums k = KindSums(tip, s.all ? nullptr : &s.podr, g.id);
          expected.append({k.q, k.q * g.volume, k.sum});
          any = any || k.q != 0 || k.sum != 0;
        }
        expected.append({e, e * g.volume, e * g.price});
        // A goods without figures gets no row, except when the report is made for that one goods:
        // then the row must be there all the same.
        if (!any && gs.scope != TVedomostOptions::Goods) {
          EXPECT_FALSE(rows.contains(g.id)) << at;
          continue;
        }
        ASSERT_TRUE(rows.contains(g.id)) << at;
        const TVedomostLine& r = *rows[g.id];
        // Triple 0 is the opening rest, 1 to 6 are the document kinds 0 to 5, and 7 is the closing
        // rest. Kind 2 is thus triple 3 and starts at column 4 + 3 × 3 = 13.
        for (int i = 0; i < expected.size(); ++i)
          for (int j = 0; j < 3; ++j)
            EXPECT_EQ(r.Cells[4 + 3 * i + j], FloatToStrOrEmpty(expected[i][j])) << at << " column " << 4 + 3 * i + j;
      }
      // A report on one goods has no total line.
      if (gs.scope == TVedomostOptions::Goods) {
        EXPECT_EQ(total, nullptr) << what.toStdString();
        continue;
      }
      ASSERT_NE(total, nullptr) << what.toStdString();
      EXPECT_EQ(total->Cells[1], "Итого");
      // Compared with a tolerance, since adding doubles in another order may differ in the last
      // digits.
      for (int c = 4; c < kSalesColumns; ++c)
        EXPECT_NEAR(N(total->Cells[c]), sums[c], 1e-9) << what.toStdString() << " " << c;
    }
}

TEST_F(SalesTest, DocumentRowsShowTheirOwnSums) {
  const TScope own = {"own row", false, ""}, shop1 = {"Магазин 1", false, "1"};
  struct Case {
    const char* what;
    TScope scope;
    QString docPrefix;
    int goods;
    QMap<int, QString> cells;  // the shown figures; every other column empty
  };
  const QList<Case> cases = {
      {"the sale of 2 for 500", shop1, "Продажа № С-6", kStol, {{13, "2"}, {14, "1.4"}, {15, "500"}}},
      {"an other receipt", own, "Прочее поступление № 14-6", kPaket, {{19, "50"}, {21, "5000"}}},
      {"a purchase", shop1, "Закупка № 1-6", kKonyak, {{7, "2"}, {8, "1"}, {9, "200"}}},
  };
  for (const Case& c : cases) {
    const QList<TVedomostLine> lines = Make(Sales(c.scope, kGoodsScopes[0], true));
    const TVedomostLine* row = nullptr;
    int goodsAt = -1;
    // Finds the goods row by its key first, then takes the first document row below it whose name
    // has the prefix. goodsAt is therefore set whenever row is. In "%%1" only "%1" is replaced, so
    // goods 2 gives "%2".
    for (int i = 0; i < lines.size(); ++i) {
      if (lines[i].Cells[0] == QStringLiteral("%%1").arg(c.goods)) goodsAt = i;
      if (goodsAt >= 0 && lines[i].kind == TVedomostLine::Document && lines[i].Cells[1].startsWith(c.docPrefix)) {
        row = &lines[i];
        break;
      }
    }
    ASSERT_NE(row, nullptr) << c.what;
    EXPECT_EQ(lines[goodsAt].Marker, "4") << c.what;
    // A column missing from the map yields an empty string, so it must be empty in the row. For
    // the receipt of 50 that includes the litres in column 20, between 19 and 21.
    for (int col = 2; col < kSalesColumns; ++col)
      EXPECT_EQ(row->Cells[col], c.cells.value(col)) << c.what << " column " << col;
  }
  // The transfer of 01.06 gives no document row, for one place or all.
  for (const TScope& s : kScopes)
    for (const TVedomostLine& l : Make(Sales(s, kGoodsScopes[0], true)))
      EXPECT_FALSE(l.Cells[1].startsWith(DocTipNames()[DocTransfer])) << s.what;
}

// The report's query as the sales report first had it: fourteen branches,
// the group list joined to every goods by an OR.
QString PlainSalesQuery(const TVedomostOptions& o) {
  // An empty place is stored as NULL, which "=" never matches, hence IS NULL. Place 1 gives
  // "podr=1".
  const QString podrEq = o.PodrId.isEmpty() ? QStringLiteral(" IS NULL") : "=" + o.PodrId;
  // The flags go into the SQL as constants: "OR 1" lets every place through, and "AND 0" empties a
  // branch.
  const QString all = o.AllPodr ? "1" : "0", docs = o.ByDocs ? "1" : "0";
  const QString goods = o.GoodsScope == TVedomostOptions::Goods ? " AND goods=" + o.GoodsId : QString();
  const QString start = QString::number(DateToUnix(o.From)), end = QString::number(DateToUnix(o.To));
  // The opening rest is the one dated a day, 86400 seconds, before the period starts.
  const QString open = QString::number(DateToUnix(o.From) - 86400);
  const QString podrOrAll = "(podr" + podrEq + " OR " + all + ")";
  // Two rests, then a quantity and a sum for each document kind. The pair of kind t stands at 2 +
  // 2t, so kind 2 fills 6 and 7, "p" and "ps". The order of the names matters, as the branches of
  // the union are matched by position.
  const QStringList names = {"b", "e", "z", "zs", "vp", "vps", "p", "ps", "vpok", "vpoks", "pp", "pps", "pr", "prs"};
  // Gives all 14 columns, with a at one place, b at another and 0 elsewhere. An index of -1 leaves
  // b out.
  auto values = [&](int at, const QString& a, int at2, const QString& b) {
    QStringList v;
    for (int i = 0; i < 14; ++i) v << (i == at ? a : i == at2 ? b : "0") + " AS " + names[i];
    return v.join(", ");
  };
  // A rest belongs to no document, so its document columns are NULL and it falls into the goods'
  // own row when grouping by document.
  auto rests = [&](int at, const QString& date) {
    return "SELECT goods, " + values(at, "amount", -1, "") +
           ", NULL AS doc, NULL AS num, NULL AS date, NULL AS tip FROM rests WHERE org=" + o.OrgId +
           " AND date=" + date + " AND " + podrOrAll + goods;
  };
  QStringList u = {rests(0, open), rests(1, end)};
  // Each kind is read twice: once with the document's identity and once with NULLs. By documents,
  // the first makes the document rows and the second the goods row, so a sale of 2 for 500 appears
  // in both. Otherwise the second is switched off by "AND 0", or each movement would count twice.
  for (int tip = 0; tip <= 5; ++tip)
    for (bool identity : {true, false})
      u << "SELECT goods, " + values(2 + 2 * tip, "amount", 3 + 2 * tip, "sum") + ", " +
               (identity ? "doc, doc.num, doc.date, doc.tip" : "NULL, NULL, NULL, NULL") +
               " FROM doc_table INNER JOIN doc ON doc_table.doc=doc.id WHERE org=" + o.OrgId +
               " AND tip=" + QString::number(tip) + " AND date>=" + start + " AND date<=" + end + " AND " +
               podrOrAll + (identity ? QString() : " AND " + docs) + goods;
  // TOTAL gives 0 where SUM would give NULL, so a goods whose sums are all NULL still passes
  // through the comparisons with 0 below.
  QStringList totals;
  for (const QString& n : names) totals << "TOTAL(" + n + ") AS " + n;
  const QString mv = "(SELECT goods, " + totals.join(", ") + ", doc, num, date, tip FROM (" + u.join(" UNION ALL ") +
                     ") GROUP BY goods" + (o.ByDocs ? ", doc" : "") + ") mv";
  // SQLite sorts NULL first, so the goods row, which has no date, comes before its dated
  // documents.
  const QString order = o.ByDocs ? ", date" : "";
  const QString figures = names.join(", ");
  // One goods needs no group list and no filter on non-zero figures, so a row of zeros is kept.
  if (o.GoodsScope == TVedomostOptions::Goods)
    return "SELECT NULL AS group_id, NULL AS group_name, NULL AS group_parent, NULL AS level, goods.id AS id, code, barcode, alccode, vid, name, volume, price, " +
           figures + ", mv.doc, mv.num, mv.date, mv.tip FROM goods LEFT JOIN " + mv +
           " ON mv.goods=goods.id WHERE mv.goods=" + o.GoodsId + " ORDER BY name" + order;
  QStringList nonZero;
  for (const QString& n : names) nonZero << n + "<>0";
  // Goods without a parent hang on a made-up group with a NULL id. It exists only in the report on
  // all goods; the second half of the OR joins them to it, since NULL equals nothing.
  const QString noGroup = o.GoodsScope == TVedomostOptions::AllGoods ? "1" : "0";
  const QString filter = o.GoodsScope == TVedomostOptions::Group ? " WHERE id IN(" + o.GroupIds + ")" : QString();
  return "SELECT group_id, group_name, group_parent, level, mv.goods AS id, code, barcode, alccode, vid, name, "
         "volume, price, " +
         figures +
         ", doc, num, date, tip FROM (SELECT NULL AS group_id, '' AS group_name, NULL AS group_parent, 0 AS "
         "group_num, 0 AS level WHERE " +
         noGroup + " UNION ALL SELECT id, name, parent, num, level FROM goods_group" + filter +
         ") groups LEFT JOIN goods ON (goods.parent=groups.group_id) OR (goods.parent IS NULL AND groups.group_id IS "
         "NULL ) LEFT JOIN " +
         mv + " ON mv.goods=goods.id WHERE (" + nonZero.join(" OR ") + ") ORDER BY group_num, name, goods.id" + order;
}

// Turns each line into one string of kind, marker and cells, so that whole reports can be sorted
// and compared, and a difference is readable.
QStringList Texts(const QList<TVedomostLine>& lines) {
  QStringList out;
  for (const TVedomostLine& l : lines)
    out << QStringLiteral("%1|%2|%3").arg(int(l.kind)).arg(l.Marker, QStringList(l.Cells, l.Cells + kSalesColumns).join('|'));
  return out;
}

TEST_F(SalesTest, TheReportGivesTheLinesOfThePlainQuery) {
  // A sum read by its leading number, one that reads as none, a goods
  // without figures, a line without a sum.
  Save({DocPurchase, "1", "", D(6, 2), {{kPshen, 2}, {kStol, 1}, {kPshen, 0.5}}}, "250.5 руб");
  Save({DocReturnFromBuyer, "2", "", D(6, 3), {{kKonyak, 1}}}, "нет");
  dm->ExecSQL("INSERT INTO goods (id, name, parent, price) VALUES (6, 'Сок', NULL, '1')", true);
  dm->ExecSQL("UPDATE doc_table SET sum=NULL WHERE goods=3", true);
  int lines = 0;
  for (const TScope& s : kScopes)
    for (const TGoodsScope& gs : kGoodsScopes)
      for (bool docs : {false, true}) {
        const TVedomostOptions o = Sales(s, gs, docs);
        const QList<TVedomostLine> fast = Make(o);
        QString plain = PlainSalesQuery(o);
        if (docs) {
          // The goods row of the plain query holds its documents' sums; the
          // reader adds them up from the document rows.
          QStringList columns = {"group_id", "group_name", "group_parent", "level", "id", "code", "barcode",
                                 "alccode", "vid", "name", "volume", "price", "b", "e"};
          // Sums are zeroed in the rows without a document, or they would be added to those of the
          // documents and come out doubled. The rests b and e stay, as only these rows hold them.
          for (const QString& n : {"z", "zs", "vp", "vps", "p", "ps", "vpok", "vpoks", "pp", "pps", "pr", "prs"})
            columns << QStringLiteral("CASE WHEN doc IS NULL THEN 0 ELSE %1 END").arg(n);
          columns << "doc" << "num" << "date" << "tip";
          plain = "SELECT " + columns.join(", ") + " FROM (" + plain + ")";
        }
        TPreparedSQL q(*dm, plain);
        q.Open({});
        QList<TVedomostLine> expected;
        // Both sides get the same options, and the lines of the plain query are collected through
        // the callback. The returned flag must agree with the real make's as well.
        const bool any = FillVedomost(q, o, [&](const TVedomostLine& l) { expected << l; });
        lines += int(expected.size());
        const QString what = QStringLiteral("%1, %2%3").arg(s.what, gs.what, docs ? ", documents" : "");
        EXPECT_EQ(MakeVedomost(*dm, o, [](const TVedomostLine&) {}), any) << what.toStdString();
        // Documents of one day may come in either order in the plain query.
        QStringList a = Texts(fast), b = Texts(expected);
        // Sorting drops the order but keeps repeated lines, so a line lost or doubled still shows.
        // The order of rows is not checked here.
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << what.toStdString();
      }
  // Two empty reports would also be equal; this proves that there was something to compare.
  EXPECT_GT(lines, 100);
}

// ---- the page ----

class SalesPageTest : public SalesTest {
 protected:
  void SetUp() override {
    SalesTest::SetUp();
    f = std::make_unique<TMainForm>();
    f->SelectOrg("1");
    page = f->Page<TPageSales>();
    page->DateEdit5->setDate(D(6, 1));
    page->DateEdit6->setDate(D(6, 30));
  }
  // The hooks are global and outlive a test. The one set in the export test writes to that test's
  // local variable, so it must not remain.
  void TearDown() override {
    SheetOpenHook = nullptr;
    TKGridPrintExec::PreviewExec = nullptr;
  }
  // True only if every button is in the given state. With mixed states both Output(true) and
  // Output(false) are false, so neither check passes by accident.
  bool Output(bool on) const {
    for (QPushButton* b : page->OutputButtons)
      if (b->isEnabled() != on) return false;
    return true;
  }
  // Rows 0 and 1 are the header. Returns -1 if no row has the key.
  int RowOf(const QString& key) const {
    for (int r = 2; r < page->KGridSales->rowCount(); ++r)
      if (page->KGridSales->Text(r, 0) == key) return r;
    return -1;
  }
  std::unique_ptr<TMainForm> f;
  TPageSales* page = nullptr;
};

TEST_F(SalesPageTest, MakeChecksAndState) {
  EXPECT_EQ(page->cbDoc3->text(), "В разрезе документов");
  EXPECT_EQ(page->cbPodr3->count(), 3);
  EXPECT_EQ(page->cbCodeSales->count(), 4);
  EXPECT_TRUE(Output(false));
  page->cbDoc3->setChecked(true);
  page->btnMake3->click();
  ASSERT_TRUE(page->Made);
  EXPECT_TRUE(Output(true));
  TReportGrid* g = page->KGridSales;
  EXPECT_EQ(g->Text(g->rowCount() - 1, 1), "Итого");
  EXPECT_EQ(g->Text(RowOf("%2"), 2), "Водка Столичная");
  const int sale = RowOf(sale500);
  ASSERT_GT(sale, 0);
  EXPECT_EQ(g->Text(sale, 13), "2");
  EXPECT_EQ(g->Text(sale, 15), "500");
  EXPECT_TRUE(g->Text(sale, 21).isEmpty());
  EXPECT_EQ(g->columnSpan(sale, 1), 6);
  // A refused make must leave the previous report in the grid, so its row count is kept for
  // comparison.
  const int rows = g->rowCount();
  struct Case {
    const char* message;
    std::function<void()> set;
  };
  const QList<Case> cases = {
      {"Неверный период!", [this] { page->DateEdit6->setDate(D(5, 31)); }},
      {"Не выбрана группа товаров!", [this] { page->rbGroup3->setChecked(true); }},
      {"Не выбран товар!", [this] { page->rbGoods3->setChecked(true); }},
      {"Не выбрано подразделение!",
       [this] {
         page->rbPodr3->setChecked(true);
         page->cbPodr3->setCurrentIndex(-1);
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from valid options and then spoils one thing, so the message can only come
    // from that.
    page->DateEdit6->setDate(D(6, 30));
    page->rbAllGoods3->setChecked(true);
    page->rbAllPodr3->setChecked(true);
    c.set();
    EXPECT_FALSE(page->Warning->isHidden()) << c.message;  // the option warned
    // Cleared so that the message read next is from this click.
    p.ui.Clear();
    page->btnMake3->click();
    EXPECT_EQ(p.ui.LastText(), c.message);
    EXPECT_EQ(g->rowCount(), rows) << c.message;
    // The click takes the hint away even when the make is refused.
    EXPECT_TRUE(page->Warning->isHidden()) << c.message;
  }
  // An empty period: the message and the bare total; no hint either way.
  page->rbAllPodr3->setChecked(true);
  page->rbAllGoods3->setChecked(true);
  page->DateEdit5->setDate(QDate(2020, 1, 1));
  page->DateEdit6->setDate(QDate(2020, 1, 31));
  p.ui.Clear();
  page->btnMake3->click();
  EXPECT_EQ(p.ui.LastText(), "Нет остатков и оборотов товара! Проверьте первичные документы!");
  // Two header rows and the total.
  ASSERT_EQ(g->rowCount(), 3);
  EXPECT_EQ(g->Text(2, 1), "Итого");
  EXPECT_TRUE(Output(false));
  // Showing the page again warns.
  f->RefreshPage("tpSales");
  EXPECT_FALSE(page->Warning->isHidden());
}

TEST_F(SalesPageTest, ExportAndPreview) {
  page->cbCodeSales->setCurrentIndex(1);
  page->btnMake3->click();
  QString path;
  SheetOpenHook = [&](const QString& written) { path = written; };
  page->btnExcel3->click();
  ASSERT_FALSE(path.isEmpty()) << p.ui.LastText().toStdString();
  TXlsxSheet s;
  ASSERT_TRUE(ReadXlsx(path, s));
  QFile::remove(path);
  EXPECT_EQ(s.Text("A1"), "ООО \"Вектор\". Продажи с 01.06.2024 по 30.06.2024");
  // The litre columns hidden: code, name, then count and money of eight.
  EXPECT_EQ(s.Merges.first(), "A1:R1");
  EXPECT_TRUE(s.Merges.contains("A2:B2"));
  EXPECT_EQ(s.Text("A2"), "Товар");
  EXPECT_EQ(s.Text("C2"), "Остаток на начало");
  EXPECT_EQ(s.Text("E2"), "Закупка");
  EXPECT_EQ(s.Text("I2"), "Продажа");
  EXPECT_EQ(s.Text("A3"), "ШтрихКод");
  EXPECT_EQ(s.Text("H3"), "Стоимость");
  int row = 0;
  // The title is row 1 and the header rows 2 and 3, so lines start at 4. Row 0 means the goods was
  // not found.
  for (int r = 4; r <= s.LastRow; ++r)
    if (s.Text(QStringLiteral("B%1").arg(r)) == "Водка Столичная") row = r;
  ASSERT_GT(row, 0);
  EXPECT_EQ(s.Text(QStringLiteral("A%1").arg(row)), "4601234567891");
  // Sold in June: 2 (05.06, sum 200), 1 (20.06, 100) and 2 for 500.
  EXPECT_EQ(s.Text(QStringLiteral("I%1").arg(row)), "5");
  EXPECT_EQ(s.Text(QStringLiteral("J%1").arg(row)), "800");
  EXPECT_TRUE(s.Cell(QStringLiteral("J%1").arg(row)).Number);

  // Preview: landscape with the litre columns off.
  const QString pdf = p.Folder() + "sales.pdf";
  // Starts as portrait, so landscape below can only have come from the captured preview.
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  CapturePreviewToPdf(pdf, &orientation);
  ASSERT_FALSE(page->cbShowVolume3->isChecked());
  page->btnPreview3->click();
  EXPECT_EQ(orientation, QPageLayout::Landscape);
  EXPECT_GT(QFileInfo(pdf).size(), 0);
  EXPECT_EQ(page->PrintTitle(), "Продажи с 01.06.2024 по 30.06.2024");
}

}  // namespace
