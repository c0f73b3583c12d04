// The turnover sheet: its figures against the fixture's own sums in every
// scope, the document rows, the query against the plain form of the sheet's
// query, and the page (options, state, drill-down, output).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "refbooks/doc_save.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/goods_groups.h"
#include "refbooks/rests.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/main_reports.h"
#include "reports/forms/report_grid.h"
#include "services/forms/sheet_export_forms.h"
#include "reports/exchange_load.h"
#include "reports/journal.h"
#include "reports/vedomost.h"
#include "shell/forms/main.h"
#include "services/hint.h"
#include "support/print_capture.h"
#include "support/test_env.h"
#include "support/xlsx_reader.h"
#include "reports/vedomost_fixture.h"

namespace {

// Runs the twelve pairs of subdivision scope and goods scope. The fixture's quantities are small
// whole numbers, so they compare with the model's without a tolerance; litres and money are
// compared as the formatted text.
TEST_F(VedomostTest, EveryScopeGivesTheFixturesSums) {
  TModel m;
  for (const TScope& s : kScopes)
    for (const TGoodsScope& gs : kGoodsScopes) {
      const QString what = QStringLiteral("%1, %2").arg(s.what, gs.what);
      const TVedomostOptions o = ScopeOptions(s, gs, false);
      const QList<TVedomostLine> lines = Make(o);
      QMap<int, const TVedomostLine*> rows;
      // The figures start at cell 4: five of them, with quantity, litres and money for each, up to
      // cell 18. sums uses the same numbers and leaves its first four unused.
      double sums[19] = {};
      const TVedomostLine* total = nullptr;
      for (const TVedomostLine& l : lines) {
        if (l.kind == TVedomostLine::Goods) {
          // A goods row's key is its id after a percent sign, %1 for goods 1. The map points into
          // lines, which stays unchanged to the end of the pass.
          rows.insert(l.Cells[0].mid(1).toInt(), &l);
          for (int c = 4; c < 19; ++c) sums[c] += N(l.Cells[c]);
        }
        if (l.kind == TVedomostLine::Total) total = &l;
      }
      for (const auto& g : kGoodsData) {
        if (!gs.goods.contains(g.id)) {
          EXPECT_FALSE(rows.contains(g.id)) << what.toStdString() << " goods " << g.id;
          continue;
        }
        double b = 0, e = 0, current = 0;
        for (const QString& place : s.all ? kPlaces : QStringList{s.podr}) {
          // The opening rest is the one at the end of 31 May. For all subdivisions the rests of
          // the three places add up.
          b += m.Rest(place, g.id, D(5, 31));
          e += m.Rest(place, g.id, D(6, 30));
          // The ledger's current rest can stand for that of 30 June, as the fixture has no later
          // documents.
          current += GetGoodsRest("1", place, QString::number(g.id));
        }
        const double d = m.Turnover(s.all ? nullptr : &s.podr, g.id, D(6, 1), D(6, 30), true);
        const double k = m.Turnover(s.all ? nullptr : &s.podr, g.id, D(6, 1), D(6, 30), false);
        // A goods without figures is left out of a list but keeps its row when it is the one asked
        // for: kPshen in the own row has five zeros and still shows.
        if (b == 0 && d == 0 && k == 0 && e == 0 && gs.scope != TVedomostOptions::Goods) {
          EXPECT_FALSE(rows.contains(g.id)) << what.toStdString() << " goods " << g.id;
          continue;
        }
        ASSERT_TRUE(rows.contains(g.id)) << what.toStdString() << " goods " << g.id;
        const TVedomostLine& r = *rows[g.id];
        // Opening rest, receipts, issues, closing rest by calculation, closing rest by the ledger.
        // For kPshen in place 1 that is 30, 18, 8, 40, 40 in cells 4, 7, 10, 13 and 16; at 0.5
        // litres each, the cells after them hold 15, 9, 4, 20, 20.
        const double q[] = {b, d, k, b + d - k, e};
        for (int i = 0; i < 5; ++i) {
          EXPECT_EQ(N(r.Cells[4 + 3 * i]), q[i]) << what.toStdString() << " goods " << g.id << " column " << 4 + 3 * i;
          EXPECT_EQ(r.Cells[5 + 3 * i], FloatToStrOrEmpty(q[i] * g.volume)) << what.toStdString() << " " << g.id;
          EXPECT_EQ(r.Cells[6 + 3 * i], FloatToStrOrEmpty(q[i] * g.price)) << what.toStdString() << " " << g.id;
        }
        // The one correction in kDocs is in May, so nothing in June sets the ledger's closing rest
        // apart from the calculated one.
        EXPECT_EQ(N(r.Cells[13]), N(r.Cells[16])) << what.toStdString() << " goods " << g.id;
        EXPECT_EQ(N(r.Cells[16]), current) << what.toStdString() << " goods " << g.id;
        EXPECT_TRUE(r.Marker.isEmpty());
      }
      if (gs.scope == TVedomostOptions::Goods) {
        EXPECT_EQ(total, nullptr) << what.toStdString();
        continue;
      }
      ASSERT_NE(total, nullptr) << what.toStdString();
      EXPECT_EQ(total->Cells[1], "Итого");
      EXPECT_EQ(total->Marker, "5");
      // Sums of fractional litres depend on the order of addition, so the total gets a tolerance.
      for (int c = 4; c < 19; ++c) EXPECT_NEAR(N(total->Cells[c]), sums[c], 1e-9) << what.toStdString() << " " << c;
    }
}

// The correction sets kPshen in place 1 to 7 where the documents give 40. The calculated closing
// rest stays at 40 and the ledger's becomes 7, a difference of -33. The model copies kDocs and
// knows nothing of the saved correction, so it still gives the rest as it was before.
TEST_F(VedomostTest, ACorrectionInThePeriodShowsAsTheDifference) {
  TModel before;
  Save({DocCorrection, "1", "", D(6, 20), {{kPshen, 7}}});
  TVedomostOptions o = June();
  o.AllPodr = false;
  o.PodrId = "1";
  for (const TVedomostLine& l : Make(o)) {
    if (l.Cells[0] != "%1") continue;
    EXPECT_EQ(N(l.Cells[16]), 7);
    EXPECT_EQ(N(l.Cells[16]) - N(l.Cells[13]), 7 - before.Rest("1", kPshen, D(6, 30)));
    EXPECT_EQ(N(l.Cells[16]), GetGoodsRest("1", "1", "1"));
    return;
  }
  FAIL() << "no row of the goods";
}

// A sheet made again after a change is the sheet of a ledger made anew
// from the documents: what the earlier make found whole is looked at again
// whoever wrote the change, the SQL console included.
TEST_F(VedomostTest, AChangeAfterAMakeIsSeenByTheNext) {
  auto cells = [](const QList<TVedomostLine>& lines) {
    QStringList out;
    for (const TVedomostLine& l : lines) out << QStringList(l.Cells, l.Cells + kVedomostColumns).join('|');
    return out.join('\n').toStdString();
  };
  auto newGoods = [] {
    dm->ExecSQL("INSERT INTO goods (id, name, price, volume) VALUES (5, 'Вино Новое', '400', 0.75)", true);
    Save({DocPurchase, "2", "", D(6, 4), {{5, 9}}});
  };
  // An ASSERT inside one of these changes leaves only that lambda; the loop below still goes on to
  // compare.
  const struct {
    const char* what;
    std::function<void()> change;
  } kChanges[] = {
      {"a document saved", [] { Save({DocPurchase, "1", "", D(6, 7), {{kStol, 5}}}); }},
      {"a document deleted",
       [] { DeleteDocument(dm->GetFirstValueFmt("SELECT id FROM doc WHERE tip=2 AND date=%d", {DateToUnix(D(6, 5))}, "")); }},
      {"a document dated anew",
       [] {
         // SaveDocument gets both the new record and the stored one, which still has the old date.
         // Moving the purchase of 12 June to 2 July takes 6 kPshen and 1 kKonyak out of the
         // period.
         TDocRecord stored, d;
         ASSERT_TRUE(LoadDocument(
             dm->GetFirstValueFmt("SELECT id FROM doc WHERE tip=0 AND date=%d", {DateToUnix(D(6, 12))}, ""), stored));
         d = stored;
         d.date = DateToUnix(D(7, 2));
         ASSERT_TRUE(SaveDocument(d, &stored));
       }},
      {"a correction", [] { Save({DocCorrection, "1", "", D(6, 20), {{kPshen, 7}}}); }},
      {"a new goods without a snapshot", newGoods},
      {"a purchase dated from May to June by SQL",
       [] { dm->ExecSQLFmt("UPDATE doc SET date=%d WHERE tip=0 AND date=%d", {DateToUnix(D(6, 7)), DateToUnix(D(5, 5))}, false); }},
      {"a sale moved to another subdivision by SQL",
       [] { dm->ExecSQLFmt("UPDATE doc SET podr=2 WHERE tip=2 AND date=%d", {DateToUnix(D(5, 8))}, false); }},
      {"a line changed by SQL",
       [] {
         // Both lines of the purchase of 1 June grow by 5 without SaveDocument: kPshen from 12 to
         // 17, kKonyak from 2 to 7.
         dm->ExecSQLFmt("UPDATE doc_table SET amount=amount+5 WHERE doc=(SELECT id FROM doc WHERE tip=0 AND date=%d)",
                        {DateToUnix(D(6, 1))}, false);
       }},
      {"a correction of the sheet's first day changed by SQL",
       [] {
         // Saved with 9, then raised to 13 by SQL alone. The day is the first of the period, so
         // the opening rest at 31 May must stay as it was while the closing one follows.
         const QString id = Save({DocCorrection, "1", "", D(6, 1), {{kStol, 9}}});
         dm->ExecSQLFmt("UPDATE doc_table SET amount=amount+4 WHERE doc=%s", {id}, false);
       }},
      {"an exchange load",
       [] {
         TExchangeLoadRequest r;
         r.FileName = FixturePath("exchange/1c.xml");
         r.OrgId = "1";
         r.OrgInn = "7701000001";
         r.PodrIndex = 1;
         r.PodrId = "1";
         r.PodrName = "Магазин 1";
         ASSERT_EQ(LoadExchangeFile(r, [](const QString&) {}, [] {}).Result, TExchangeLoadResult::Done);
       }},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.what);
    // A new program and a new filling for each change, so that none sees the effects of another.
    // The program has to exist before SetUp, which writes through dm.
    TTestProgram fresh;
    SetUp();
    for (bool docs : {false, true}) {
      TVedomostOptions o = June();
      o.ByDocs = docs;
      Make(o);
    }
    c.change();
    dm->Commit();
    for (bool docs : {false, true}) {
      TVedomostOptions o = June();
      o.ByDocs = docs;
      // Kept as text before RebuildAllRests, because it is compared with the same sheet over the
      // rebuilt rests.
      const std::string made = cells(Make(o));
      RebuildAllRests();
      dm->Commit();
      EXPECT_EQ(made, cells(Make(o))) << (docs ? "with documents" : "by goods");
    }
  }
}

TEST_F(VedomostTest, GroupsHeadTheirGoodsInTreeOrder) {
  const QList<TVedomostLine> lines = Make(June());
  QStringList shown;
  // The texts join key, code and marker. A group header has no key, puts its name in the code cell
  // and its level in the marker, 1 for an outer group and 2 for a nested one; the total is marked
  // 5.
  for (const TVedomostLine& l : lines)
    shown << QStringLiteral("%1 %2 %3").arg(l.Cells[0], l.Cells[1], l.Marker).trimmed();
  // Goods without a group first and without a header; "Крепкие" holds
  // Коньяк of its own, "Водка" below it; "Вино" has no figures at all.
  EXPECT_EQ(shown, (QStringList{"%3 900", "Крепкие 1", "%4 103", "Водка 2", "%1 101", "%2 102", "Итого 5"}));

  // A group whose goods lie only in a subgroup gets no header of its own.
  dm->ExecSQL("UPDATE goods SET parent=11 WHERE id=4", true);
  TVedomostOptions o = June();
  o.GoodsScope = TVedomostOptions::Group;
  o.GroupIds = GetGroupIds("10");
  shown.clear();
  for (const TVedomostLine& l : Make(o)) shown << QStringLiteral("%1 %2").arg(l.Cells[0], l.Cells[1]).trimmed();
  EXPECT_EQ(shown, (QStringList{"Водка", "%1 101", "%2 102", "%4 103", "Итого"}));

  // The code column follows the choice.
  o.GoodsScope = TVedomostOptions::Goods;
  o.GoodsId = "1";
  const QStringList codes = {"101", "4601234567890", kAlccode, "200"};
  for (int i = 0; i < 4; ++i) {
    o.CodeIndex = i;
    // With one goods chosen there is no group header, so the first line is the goods itself.
    EXPECT_EQ(Make(o).first().Cells[1], codes[i]) << i;
  }
}

TEST_F(VedomostTest, DocumentRowsFollowTheirGoods) {
  TVedomostOptions o = June();
  o.ByDocs = true;
  o.AllPodr = false;
  o.PodrId = "1";
  const QList<TVedomostLine> lines = Make(o);
  int at = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].Cells[0] == "%4") at = i;
  ASSERT_GE(at, 0);
  // Коньяк: bought twice and sold once; its receipts are its purchase rows.
  EXPECT_EQ(lines[at].Marker, "4");
  EXPECT_EQ(lines[at].Cells[7], "3");
  EXPECT_EQ(lines[at].Cells[10], "1");
  QStringList docs;
  for (int i = at + 1; i < lines.size() && lines[i].kind == TVedomostLine::Document; ++i) {
    const TVedomostLine& l = lines[i];
    // Name, then receipt quantity, litres and money, then issue quantity and the calculated
    // closing rest, which a document row leaves empty.
    docs << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(l.Cells[1], l.Cells[7], l.Cells[8], l.Cells[9], l.Cells[10], l.Cells[13]);
    EXPECT_TRUE(l.Marker.isEmpty());
    // A document row's key is the bare document id; the percent sign sets goods keys apart from
    // it.
    EXPECT_FALSE(l.Cells[0].startsWith('%'));
  }
  // Money is the quantity at the goods' price and not the document's sum: 2 at 1200 give 2400,
  // where the saved line has 200.
  const QStringList expected = {"Закупка № 1-6 от 01.06.2024|2|1|2400||", "Продажа № 5-6 от 05.06.2024||||1|",
                                 "Закупка № 12-6 от 12.06.2024|1|0.5|1200||"};
  EXPECT_EQ(docs.join('\n').toStdString(), expected.join('\n').toStdString());
  // Two lines of one goods in one document: one row, their sum.
  bool found = false;
  // The same sale has rows under three goods, so the search runs over all of them; under kPshen
  // the lines of 4 and 1 must show as 5.
  for (const TVedomostLine& l : lines)
    if (l.kind == TVedomostLine::Document && l.Cells[1].startsWith("Продажа № 5-6")) found = found || l.Cells[10] == "5";
  EXPECT_TRUE(found);
  // Without documents no document rows and no markers.
  o.ByDocs = false;
  for (const TVedomostLine& l : Make(o)) {
    EXPECT_NE(l.kind, TVedomostLine::Document);
    if (l.kind == TVedomostLine::Goods) {
      EXPECT_TRUE(l.Marker.isEmpty());
    }
  }
}

// The sheet's query as first written: ten branches, the group list joined
// to every goods by an OR.
QString PlainQuery(const TVedomostOptions& o) {
  // An empty PodrId is the own row, stored as NULL, which an equals sign would not match.
  const QString podrEq = o.PodrId.isEmpty() ? QStringLiteral(" IS NULL") : "=" + o.PodrId;
  // Flags written into the SQL as 1 or 0 switch conditions on and off. With all subdivisions
  // podrOrAll is true for any row, and the transfer branches, tied to notAll, give nothing.
  const QString all = o.AllPodr ? "1" : "0", notAll = o.AllPodr ? "0" : "1", docs = o.ByDocs ? "1" : "0";
  const QString goods = o.GoodsScope == TVedomostOptions::Goods ? " AND goods=" + o.GoodsId : QString();
  const QString start = QString::number(DateToUnix(o.From)), end = QString::number(DateToUnix(o.To));
  // Dates are Unix seconds, so 86400 less is the day before: the rest at the end of 31 May opens
  // June.
  const QString open = QString::number(DateToUnix(o.From) - 86400);
  const QString podrOrAll = "(podr" + podrEq + " OR " + all + ")";
  auto rests = [&](const QString& values, const QString& date) {
    return "SELECT goods, " + values + ", NULL AS doc, NULL AS num, NULL AS date, NULL AS tip FROM rests WHERE org=" +
           o.OrgId + " AND date=" + date + " AND " + podrOrAll + goods;
  };
  // With identity a movement carries its document. Without it the document columns are NULL and
  // the branch gives rows only in the sheet with documents. There a movement counts twice: once in
  // its document's row and once in the goods' row, where doc is NULL.
  auto branch = [&](bool debit, const QString& tips, const QString& podr, bool identity) {
    return QStringLiteral("SELECT goods, 0, ") + (debit ? "amount, 0" : "0, amount") + ", 0, " +
           (identity ? "doc, doc.num, doc.date, doc.tip" : "NULL, NULL, NULL, NULL") +
           " FROM doc_table INNER JOIN doc ON doc_table.doc=doc.id WHERE org=" + o.OrgId + " AND " + tips +
           " AND date>=" + start + " AND date<=" + end + " AND " + podr + (identity ? QString() : " AND " + docs) +
           goods;
  };
  // The branches share one column order: goods, opening, receipts, issues, closing, then the four
  // document columns. The first one carries the aliases, from which SQLite names the columns of
  // the whole union.
  QStringList u = {rests("amount AS b, 0 AS d, 0 AS k, 0 AS e", open), rests("0, 0, 0, amount", end)};
  for (bool identity : {true, false}) {
    u << branch(true, "tip IN (0,3,4)", podrOrAll, identity);
    // A transfer is a receipt for the place in podr_pol and, two lines below, an issue for the one
    // in podr.
    u << branch(true, "tip=6", "(podr_pol" + podrEq + " AND " + notAll + ")", identity);
    u << branch(false, "tip IN (1,2,5)", podrOrAll, identity);
    u << branch(false, "tip=6", "(podr" + podrEq + " AND " + notAll + ")", identity);
  }
  // TOTAL gives 0 where SUM would give NULL. Grouped by doc as well, the rows with a NULL doc, the
  // rests among them, fall together into one row per goods.
  const QString mv =
      "(SELECT goods, TOTAL(b) AS b, TOTAL(d) AS d, TOTAL(k) AS k, TOTAL(e) AS e, doc, num, date, tip FROM (" +
      u.join(" UNION ALL ") + ") GROUP BY goods" + (o.ByDocs ? ", doc" : "") + ") mv";
  // SQLite sorts NULL first, so the goods' row, which has no date, comes ahead of its documents.
  const QString order = o.ByDocs ? ", date" : "";
  // One goods needs no groups; their columns stay as NULL so that both forms give the same twenty
  // columns in the same order. There is no condition on the figures here, so a goods with zeros
  // keeps its row.
  if (o.GoodsScope == TVedomostOptions::Goods)
    return "SELECT NULL AS group_id, NULL AS group_name, NULL AS group_parent, NULL AS level, goods.id AS id, "
           "code, barcode, alccode, vid, name, volume, price, mv.b, mv.d, mv.k, mv.e, mv.doc, mv.num, mv.date, "
           "mv.tip FROM goods LEFT JOIN " +
           mv + " ON mv.goods=goods.id WHERE mv.goods=" + o.GoodsId + " ORDER BY name" + order;
  // The made-up group with a NULL id collects goods without a group; WHERE 0 removes it when a
  // group was chosen.
  const QString noGroup = o.GoodsScope == TVedomostOptions::AllGoods ? "1" : "0";
  const QString filter = o.GoodsScope == TVedomostOptions::Group ? " WHERE id IN(" + o.GroupIds + ")" : QString();
  // The last WHERE drops goods with zero figures and also those with no row in mv, as NULL<>0 is
  // not true. goods.id in the order keeps the document rows of two goods with the same name from
  // mixing.
  return "SELECT group_id, group_name, group_parent, level, mv.goods AS id, code, barcode, alccode, vid, name, "
         "volume, price, b, d, k, e, doc, num, date, tip FROM (SELECT NULL AS group_id, '' AS group_name, NULL AS "
         "group_parent, 0 AS group_num, 0 AS level WHERE " +
         noGroup + " UNION ALL SELECT id, name, parent, num, level FROM goods_group" + filter +
         ") groups LEFT JOIN goods ON (goods.parent=groups.group_id) OR (goods.parent IS NULL AND groups.group_id IS "
         "NULL ) LEFT JOIN " +
         mv + " ON mv.goods=goods.id WHERE (b<>0 OR d<>0 OR k<>0 OR e<>0) ORDER BY group_num, name, goods.id" + order;
}

// The lines as texts.
QStringList LineTexts(const QList<TVedomostLine>& lines, bool documents) {
  QStringList out;
  for (const TVedomostLine& l : lines)
    if (documents || l.kind != TVedomostLine::Document)
      out << QStringLiteral("%1|%2|%3").arg(int(l.kind)).arg(l.Marker, QStringList(l.Cells, l.Cells + 19).join('|'));
  return out;
}

TEST_F(VedomostTest, TheSheetGivesTheLinesOfThePlainQuery) {
  // A goods without figures stays out of both.
  dm->ExecSQL("INSERT INTO goods (id, name, parent, price) VALUES (6, 'Сок', NULL, '1')", true);
  // A document entered after later-dated ones, its goods on two lines:
  // the lines do not come in date order from every index.
  Save({DocPurchase, "1", "", D(6, 2), {{kPshen, 2}, {kStol, 1}, {kPshen, 0.5}}});
  // Counts what was compared, so that empty results on both sides cannot pass for agreement.
  int lines = 0;
  for (const TScope& s : kScopes)
    for (const TGoodsScope& gs : kGoodsScopes) {
      // Filled by the pass without documents, which therefore has to come first, and compared in
      // the pass with them.
      QStringList withoutDocs;
      for (bool docs : {false, true}) {
        const TVedomostOptions o = ScopeOptions(s, gs, docs);
        // Make goes first, as it prepares the rests that the plain query then reads from the rests
        // table.
        const QList<TVedomostLine> fast = Make(o);
        // The plain query's goods row holds the goods' sums; the filler adds
        // them up from the document rows, so there it gives the rests alone.
        const QString plain = docs ? "SELECT group_id, group_name, group_parent, level, id, code, barcode, alccode, "
                                     "vid, name, volume, price, b, CASE WHEN doc IS NULL THEN 0 ELSE d END, CASE "
                                     "WHEN doc IS NULL THEN 0 ELSE k END, e, doc, num, date, tip FROM (" +
                                         PlainQuery(o) + ")"
                                   : PlainQuery(o);
        TPreparedSQL q(*dm, plain);
        q.Open({});
        QList<TVedomostLine> expected;
        const bool any = FillVedomost(q, o, [&](const TVedomostLine& l) { expected << l; });
        lines += int(expected.size());
        const QString what = QStringLiteral("%1, %2%3").arg(s.what, gs.what, docs ? ", documents" : "");
        EXPECT_EQ(MakeVedomost(*dm, o, [](const TVedomostLine&) {}), any) << what.toStdString();
        // Documents of one day may come in either order in the plain query.
        EXPECT_EQ(LineTexts(fast, false), LineTexts(expected, false)) << what.toStdString();
        // Sorted copies make the order of documents irrelevant; the comparison above has already
        // covered the order of the other lines.
        QStringList a = LineTexts(fast, true), b = LineTexts(expected, true);
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << what.toStdString();
        // The goods rows add up to the plain query's sums: those of the sheet
        // without documents, which holds them as they are.
        QList<TVedomostLine> goodsLines = fast;
        // With documents the goods rows carry a marker that the sheet without them leaves empty,
        // so it has to go before the two can be equal.
        for (TVedomostLine& l : goodsLines)
          if (l.kind == TVedomostLine::Goods) l.Marker.clear();
        if (!docs)
          withoutDocs = LineTexts(goodsLines, false);
        else
          EXPECT_EQ(LineTexts(goodsLines, false), withoutDocs) << what.toStdString();
      }
    }
  EXPECT_GT(lines, 100);
}

// ---- the page ----

class VedomostPageTest : public VedomostTest {
 protected:
  // The data goes in before the form is built and the organisation selected. DateEdit3 is the
  // first day of the period, DateEdit4 the last.
  void SetUp() override {
    VedomostTest::SetUp();
    f = std::make_unique<TMainForm>();
    f->SelectOrg("1");
    page = f->Page<TPageVedomost>();
    page->DateEdit3->setDate(D(6, 1));
    page->DateEdit4->setDate(D(6, 30));
  }
  // These hooks are globals, and tests hang lambdas on them that refer to their own locals, so
  // they have to be put back before the next test. googletest runs this after a failed ASSERT as
  // well.
  void TearDown() override {
    SheetOpenHook = nullptr;
    TKGridPrintExec::PreviewExec = nullptr;
    DialogExec = [](QDialog& d) { return d.exec(); };
  }
  // True only if the buttons are all in the asked state. With some on and some off, both
  // Output(true) and Output(false) are false.
  bool Output(bool on) const {
    for (QPushButton* b : page->OutputButtons)
      if (b->isEnabled() != on) return false;
    return true;
  }
  // The first two rows are the header, so the search starts at 2. Group headers have an empty key,
  // so an empty argument finds the first of them; -1 means no such row.
  int RowOf(const QString& key) const {
    for (int r = 2; r < page->KGridVedomost->rowCount(); ++r)
      if (page->KGridVedomost->Text(r, 0) == key) return r;
    return -1;
  }
  // Destroyed before the base's program p, as a derived class's members go first, so the form
  // closes while the program still stands. page points into this form and does not own it.
  std::unique_ptr<TMainForm> f;
  TPageVedomost* page = nullptr;
};

TEST_F(VedomostPageTest, ControlsAndCaptions) {
  EXPECT_EQ(page->cbShowVolume2->text(), "объемы");
  EXPECT_EQ(page->cbShowPrice2->text(), "суммы");
  EXPECT_EQ(page->cbDoc2->text(), "В разрезе документов");
  QStringList items;
  for (int i = 0; i < page->cbCodeVedomost->count(); ++i) items << page->cbCodeVedomost->itemText(i);
  EXPECT_EQ(items, (QStringList{"Код", "ШтрихКод", "Алкокод", "Вид "}));
  EXPECT_EQ(page->cbPodr2->count(), 3);
  EXPECT_TRUE(page->edGoods2->isReadOnly());
  EXPECT_TRUE(page->edGroup2->isReadOnly());
  EXPECT_FALSE(page->cbPodr2->isEnabled());
  EXPECT_FALSE(page->edGoods2->isEnabled());
  EXPECT_FALSE(page->edGroup2->isEnabled());
  EXPECT_TRUE(Output(false));
  // Both switches off: litres and money hidden; each brings its set back,
  // at the width it had.
  TReportGrid* g = page->KGridVedomost;
  // The figures repeat in threes from column 4: litres are in 5, 8, 11, 14 and 17, money in 6, 9,
  // 12, 15 and 18.
  for (int c : {3, 5, 6, 18}) EXPECT_TRUE(g->isColumnHidden(c)) << c;
  page->cbShowPrice2->setChecked(true);
  for (int c : {6, 9, 12, 15, 18}) EXPECT_FALSE(g->isColumnHidden(c)) << c;
  EXPECT_TRUE(g->isColumnHidden(5));
  g->setColumnWidth(9, 123);
  page->cbShowPrice2->setChecked(false);
  page->cbShowPrice2->setChecked(true);
  EXPECT_EQ(g->columnWidth(9), 123);
  // The sales page's switch changes only its own grid.
  TPageSales* sales = f->Page<TPageSales>();
  EXPECT_EQ(sales->cbShowVolume3->text(), "Показывать объемы");
  sales->cbShowVolume3->setChecked(true);
  EXPECT_FALSE(sales->KGridSales->isColumnHidden(26));
  EXPECT_TRUE(g->isColumnHidden(5));
  page->cbShowVolume2->setChecked(true);
  EXPECT_FALSE(g->isColumnHidden(17));
  // The other direction: switching litres off on the sales page must not hide them here, just as
  // switching them on did not show them.
  sales->cbShowVolume3->setChecked(false);
  EXPECT_TRUE(sales->KGridSales->isColumnHidden(26));
  EXPECT_FALSE(g->isColumnHidden(17));
}

TEST_F(VedomostPageTest, ValidationStopsBeforeAnythingChanges) {
  // A good sheet comes first, so there is something that a refused make could spoil.
  page->btnMake2->click();
  ASSERT_TRUE(page->Made);
  const int rows = page->KGridVedomost->rowCount();
  struct Case {
    const char* message;
    std::function<void()> set;
  };
  const QList<Case> cases = {
      {"Неверный период!", [this] { page->DateEdit4->setDate(D(5, 31)); }},
      {"Не выбрана группа товаров!", [this] { page->rbGroup2->setChecked(true); }},
      {"Не выбран товар!", [this] { page->rbGoods2->setChecked(true); }},
      {"Не выбрано подразделение!",
       [this] {
         page->rbPodr2->setChecked(true);
         page->cbPodr2->setCurrentIndex(-1);
       }},
  };
  for (const Case& c : cases) {
    // Back to valid options, so that the case's own mistake is the only one left and its message
    // is the one that comes.
    page->DateEdit4->setDate(D(6, 30));
    page->rbAllGoods2->setChecked(true);
    page->rbAllPodr2->setChecked(true);
    c.set();
    // Old messages go first; otherwise LastText could give the one of the case before.
    p.ui.Clear();
    page->btnMake2->click();
    EXPECT_EQ(p.ui.LastText(), c.message);
    EXPECT_EQ(page->KGridVedomost->rowCount(), rows) << c.message;
    EXPECT_TRUE(page->Made) << c.message;
    EXPECT_TRUE(page->Warning->isHidden()) << c.message;
  }
}

TEST_F(VedomostPageTest, MakeStateAndOptions) {
  TReportGrid* g = page->KGridVedomost;
  // Before a make nothing warns, not even on showing the page.
  page->DateEdit3->setDate(D(6, 2));
  f->RefreshPage("tpVedomost");
  EXPECT_TRUE(page->Warning->isHidden());
  page->DateEdit3->setDate(D(6, 1));
  page->btnMake2->click();
  EXPECT_TRUE(page->Made);
  EXPECT_TRUE(Output(true));
  EXPECT_EQ(g->Text(g->rowCount() - 1, 1), "Итого");  // the empty row after it dropped
  EXPECT_EQ(g->Text(RowOf("%1"), 2), "Водка Пшеничная");
  // Showing the page again: the sheet may be out of date.
  f->RefreshPage("tpVedomost");
  EXPECT_FALSE(page->Warning->isHidden());
  page->btnMake2->click();
  EXPECT_TRUE(page->Warning->isHidden());
  // Each option change warns.
  const QList<std::function<void()>> changes = {
      [this] { page->DateEdit4->setDate(D(6, 29)); },     [this] { page->cbDoc2->setChecked(true); },
      [this] { page->rbPodr2->setChecked(true); },         [this] { page->cbPodr2->setCurrentIndex(2); },
      [this] { page->rbGoods2->setChecked(true); },       [this] { page->cbCodeVedomost->setCurrentIndex(1); }};
  // The changes pile up, since nothing is set back between them. Before the last one a single
  // goods is chosen but none picked, so that make is refused; the warning is expected to be hidden
  // after it all the same, and the grid keeps the earlier sheet.
  for (int i = 0; i < changes.size(); ++i) {
    page->btnMake2->click();
    ASSERT_TRUE(page->Warning->isHidden()) << i << p.ui.LastText().toStdString();
    changes[i]();
    EXPECT_FALSE(page->Warning->isHidden()) << i;
  }
  // The subdivision box follows its button and keeps its choice.
  EXPECT_TRUE(page->cbPodr2->isEnabled());
  page->rbAllPodr2->setChecked(true);
  EXPECT_FALSE(page->cbPodr2->isEnabled());
  EXPECT_EQ(page->cbPodr2->currentIndex(), 2);
  // The code header renames at once; the rows follow at the next make.
  EXPECT_EQ(g->Text(1, 1), "ШтрихКод");
  EXPECT_EQ(g->Text(RowOf("%1"), 1), "101");
  // The scope still asks for one goods with none picked, so it goes back to all goods before a
  // make can succeed.
  page->rbAllGoods2->setChecked(true);
  page->btnMake2->click();
  EXPECT_EQ(g->Text(RowOf("%1"), 1), "4601234567890");
  // Column switches change no data and warn of nothing.
  page->cbShowVolume2->setChecked(true);
  EXPECT_TRUE(page->Warning->isHidden());
  // Layout: header centred, figures right, names left and wrapping.
  const QAbstractItemModel* m = g->model();
  const int r = RowOf("%1");
  // The mask leaves the horizontal part, as the role holds the vertical alignment too.
  EXPECT_EQ(m->data(m->index(1, 5), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(m->data(m->index(r, 4), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(m->data(m->index(r, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(VedomostPageTest, AFailedMakeOffersNoOutput) {
  page->btnMake2->click();
  ASSERT_TRUE(Output(true));
  // Without the groups table the sheet's query fails during the make. The table gets its name back
  // right after the click, so the make at the end of the test can succeed.
  dm->ExecSQL("ALTER TABLE goods_group RENAME TO goods_group_away", false);
  page->btnMake2->click();
  dm->ExecSQL("ALTER TABLE goods_group_away RENAME TO goods_group", false);
  EXPECT_FALSE(p.ui.LastText().isEmpty());
  EXPECT_FALSE(page->Made);
  EXPECT_FALSE(page->Warning->isHidden());
  EXPECT_TRUE(Output(false));
  page->btnMake2->click();
  EXPECT_TRUE(page->Made);
  EXPECT_TRUE(page->Warning->isHidden());
  EXPECT_TRUE(Output(true));
}

TEST_F(VedomostPageTest, EmptySheetHoldsOnlyTheTotal) {
  // A period before the first document of kDocs, so there are neither rests nor movements.
  page->DateEdit3->setDate(QDate(2020, 1, 1));
  page->DateEdit4->setDate(QDate(2020, 1, 31));
  page->btnMake2->click();
  EXPECT_EQ(p.ui.LastText(), "Нет остатков и оборотов товара! Проверьте первичные документы!");
  TReportGrid* g = page->KGridVedomost;
  // Two header rows and the total.
  ASSERT_EQ(g->rowCount(), 3);
  EXPECT_EQ(g->Text(2, 1), "Итого");
  for (int c = 4; c < 19; ++c) EXPECT_TRUE(g->Text(2, c).isEmpty());
  EXPECT_TRUE(Output(false));
}

TEST_F(VedomostPageTest, ChoosersSetTheScope) {
  // The goods chooser: cancelled keeps the goods; chosen sets it.
  DialogExec = [](QDialog& d) {
    // The hook stands in for the user: it looks at the state the chooser opens in, fills in the
    // choice and answers OK.
    auto* c = qobject_cast<TFormGoodsChoice*>(&d);
    EXPECT_TRUE(c && c->BarcodeFilter.isEmpty() && !c->RestsMode && c->ChosenGoods.ID.isEmpty());
    c->ChosenGoods.ID = "4";
    c->ChosenGoods.NAME = "Коньяк Старый";
    return int(QDialog::Accepted);
  };
  page->edGoods2ButtonClick();
  EXPECT_EQ(page->GoodsId, "4");
  EXPECT_EQ(page->edGoods2->text(), "Коньяк Старый");
  DialogExec = [](QDialog&) { return int(QDialog::Rejected); };
  page->edGoods2ButtonClick();
  EXPECT_EQ(page->GoodsId, "4");
  page->rbGoods2->setChecked(true);
  page->btnMake2->click();
  EXPECT_EQ(page->KGridVedomost->Text(2, 0), "%4");
  EXPECT_EQ(page->KGridVedomost->rowCount(), 3);  // one row: nothing dropped
  // The group chooser: a choice, then a close without one empties it.
  DialogExec = [](QDialog& d) {
    auto* c = qobject_cast<TFormGroupChoice*>(&d);
    EXPECT_TRUE(c && c->btnAdd->isHidden());
    c->GroupId = "11";
    c->GroupName = "Водка";
    return int(QDialog::Accepted);
  };
  page->edGroup2ButtonClick();
  EXPECT_EQ(page->edGroup2->text(), "Водка");
  page->rbGroup2->setChecked(true);
  page->btnMake2->click();
  EXPECT_EQ(page->KGridVedomost->Text(2, 1), "Водка");
  EXPECT_GE(RowOf("%2"), 0);
  // kKonyak lies in the parent group 10, and choosing a subgroup does not take in its parent.
  EXPECT_EQ(RowOf("%4"), -1);
  DialogExec = [](QDialog& d) {
    // Unlike with the goods chooser, a rejected group dialog still counts: its empty GroupId
    // replaces the choice.
    qobject_cast<TFormGroupChoice*>(&d)->GroupId.clear();
    return int(QDialog::Rejected);
  };
  page->edGroup2ButtonClick();
  EXPECT_TRUE(page->GroupId.isEmpty());
  EXPECT_TRUE(page->edGroup2->text().isEmpty());
  // Another organisation keeps the choices.
  f->SelectOrg("1");
  EXPECT_EQ(page->GoodsId, "4");
}

TEST_F(VedomostPageTest, DoubleClickOpensDocumentOrGoods) {
  page->cbDoc2->setChecked(true);
  page->btnMake2->click();
  TReportGrid* g = page->KGridVedomost;
  // The document rows follow in date order: the purchase of 1 June, then the sale of 5 June, which
  // is used further down.
  const int goods = RowOf("%4"), doc = goods + 1;
  ASSERT_GE(goods, 0);
  QStringList opened;
  DialogExec = [&](QDialog& d) {
    if (auto* e = qobject_cast<TFormDocEdit*>(&d)) {
      EXPECT_FALSE(e->CopyDoc);
      EXPECT_EQ(e->Org.ID, "1");
      opened << "doc " + e->DocId;
    } else if (auto* c = qobject_cast<TFormGoodsEdit*>(&d)) {
      opened << "goods " + c->Goods.ID;
    }
    return int(QDialog::Rejected);
  };
  // A document opens from its name column, a goods from code and name. A figure, a group header
  // and the total open nothing.
  const struct {
    int row, column;
    QString opens;
  } cases[] = {{doc, 1, "doc " + g->Text(doc, 0)},
               {doc, 2, ""},
               {goods, 1, "goods 4"},
               {goods, 2, "goods 4"},
               {goods, 5, ""},
               {RowOf(""), 1, ""},
               {g->rowCount() - 1, 1, ""}};
  for (const auto& c : cases) {
    opened.clear();
    // The handler takes the column first, the reverse of Text.
    page->KGridVedomostMouseDblClickCell(c.column, c.row);
    EXPECT_EQ(opened.join(""), c.opens) << c.row << ":" << c.column;
    EXPECT_TRUE(page->Warning->isHidden());  // cancelled: nothing changed
  }
  // OK after the sale's quantity changed: the warning, and the next make
  // agrees with the ledger.
  const int sale = doc + 1;
  ASSERT_TRUE(g->Text(sale, 1).startsWith("Продажа"));
  DialogExec = [&](QDialog& d) {
    // Acts as the form would on OK: changes the sale's kKonyak from 1 to 3 and saves it against
    // the stored record.
    auto* e = qobject_cast<TFormDocEdit*>(&d);
    TDocRecord stored, changed;
    EXPECT_TRUE(LoadDocument(e->DocId, stored));
    changed = stored;
    for (TDocLine& l : changed.lines)
      if (l.goods == kKonyak) l.amount = TDecimal::FromInt(3);
    EXPECT_TRUE(SaveDocument(changed, &stored));
    return int(QDialog::Accepted);
  };
  page->KGridVedomostMouseDblClickCell(1, sale);
  EXPECT_FALSE(page->Warning->isHidden());
  page->btnMake2->click();
  const int r = RowOf("%4");
  // Opening 6, receipts 3, issues 3: both closing rests must now be 6, where they were 8 before.
  EXPECT_EQ(g->Text(r, 10), "3");
  EXPECT_EQ(g->Text(r, 13), g->Text(r, 16));
  double current = 0;
  for (const QString& place : kPlaces) current += GetGoodsRest("1", place, "4");
  EXPECT_EQ(g->Text(r, 16).toDouble(), current);
}

TEST_F(VedomostPageTest, ExportAndPreview) {
  page->cbShowPrice2->setChecked(true);
  page->cbCodeVedomost->setCurrentIndex(2);
  page->btnMake2->click();
  QString path;
  // The hook hands over the path of the written file, which is read back and then removed.
  SheetOpenHook = [&](const QString& written) { path = written; };
  page->btnExcel2->click();
  ASSERT_FALSE(path.isEmpty()) << p.ui.LastText().toStdString();
  TXlsxSheet s;
  ASSERT_TRUE(ReadXlsx(path, s));
  QFile::remove(path);
  EXPECT_EQ(s.Text("A1"), "ООО \"Вектор\". Оборотная ведомость с 01.06.2024 по 30.06.2024");
  // 12 columns: code, name, then count and money of five figures.
  EXPECT_EQ(s.Merges.first(), "A1:L1");
  EXPECT_TRUE(s.Merges.contains("A2:B2"));
  EXPECT_EQ(s.Text("A2"), "Товар");
  EXPECT_EQ(s.Text("A3"), "Алкокод");
  EXPECT_EQ(s.Text("C3"), "Кол-во");
  EXPECT_EQ(s.Text("D3"), "В текущих ценах");
  // Rows 1 to 3 are the title and the two header rows, so the goods is looked for from row 4.
  int row = 0;
  for (int r = 4; r <= s.LastRow; ++r)
    if (s.Text(QStringLiteral("B%1").arg(r)) == "Водка Пшеничная") row = r;
  ASSERT_GT(row, 0);
  EXPECT_EQ(s.Text(QStringLiteral("A%1").arg(row)), kAlccode);
  // The code has to be text: as a number it would lose its leading zero and, with 18 digits left,
  // its last ones to double precision.
  EXPECT_FALSE(s.Cell(QStringLiteral("A%1").arg(row)).Number);
  EXPECT_TRUE(s.Cell(QStringLiteral("C%1").arg(row)).Number);

  // Preview: portrait with both switches off, landscape with either.
  const QString pdf = p.Folder() + "vedomost.pdf";
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  CapturePreviewToPdf(pdf, &orientation);
  const struct {
    bool volume, price;
    QPageLayout::Orientation expected;
  } cases[] = {{false, false, QPageLayout::Portrait},
               {true, false, QPageLayout::Landscape},
               {false, true, QPageLayout::Landscape}};
  for (const auto& c : cases) {
    // Both switches are set in each case, as the export above left the money on.
    page->cbShowVolume2->setChecked(c.volume);
    page->cbShowPrice2->setChecked(c.price);
    page->btnPreview2->click();
    EXPECT_EQ(orientation, c.expected) << c.volume << c.price;
    EXPECT_GT(QFileInfo(pdf).size(), 0);
  }
  // The printed title has no organisation name, unlike the exported one.
  EXPECT_EQ(page->PrintTitle(), "Оборотная ведомость с 01.06.2024 по 30.06.2024");
}

}  // namespace
