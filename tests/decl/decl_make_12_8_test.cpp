// Making forms 12 and 8 from the documents, and adjusting them to the stock.
#include <gtest/gtest.h>

#include <functional>

#include "core/datamodule.h"
#include "core/settings.h"
#include "decl/decl_7_8.h"
#include "decl_world.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// Builds small sets of stock documents, makes forms 12 and 8 from them and compares the stored
// rows with amounts worked out by hand. One test follows beer from form 12 of 2020 into form 8 of
// 2021, where the closing rests of the first become the opening rests of the second. A table of
// cases then settles which documents enter a form at all, and a last test covers correction
// numbers. Stored volumes have five decimals, and one beer counts as 5000.
class DeclMake128 : public ::testing::Test {
 protected:
  void SetUp() override { MakeWorld(); }
  TTestProgram p;
};

}  // namespace

TEST_F(DeclMake128, BeerOfAYearBecomesForm12ThenForm8) {
  SaveDoc(0, "", At(2020, 10, 5), {{kBeer, 40}, {kVodkaA, 10}}, kW, kWLic, "W-1");
  // A sale on the evening of the last day still belongs to the quarter; its 10 beers are the 50000
  // expected in p14.
  SaveDoc(2, "", At(2020, 12, 31, 20), {{kBeer, 10}});
  auto d12 = TDecl_12::CreateFromDocuments(20204, kOrg, 1);
  ASSERT_FALSE(d12->Id.isEmpty());
  // 40 beers at 5000 give 200000; the vodka of the same purchase must not appear.
  EXPECT_EQ(Rows("SELECT IFNULL(podr,'-'), postav, ttn, code, proizv, volume FROM decl_12_2"),
            QStringList{"-|1|W-1|500|1|200000"});
  const auto org12 = Row1("decl_12_1", d12->Id, "", "500", kProizvA);
  EXPECT_EQ(org12["p8"], 200000);
  EXPECT_EQ(org12["p14"], 50000);
  EXPECT_EQ(Rows("SELECT code FROM decl_12_1"), QStringList{"500"});  // no vodka
  EXPECT_EQ(Rows("SELECT tip, korr, recalc FROM decl"), QStringList{"12|0|0"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_lic"), QStringList{"0"});
  // The closing rest is 200000 - 50000 = 150000, which form 8 must open with.
  ExpectClosingEqualsStock(Form12Layout(), d12->Id);

  // 2021: 4 back to W, 6 to the subdivision, which sells 2.
  SaveDoc(1, "", At(2021, 1, 20), {{kBeer, 4}}, kW, {}, "W-1", "В-7");
  // Moves 6 beers, 30000, which form 8 shows twice: as p18 of the organisation and p13 of the
  // subdivision.
  SaveDoc(6, "", At(2021, 2, 1), {{kBeer, 6}}, {}, {}, {}, "П-1", kPodr);
  SaveDoc(2, kPodr, At(2021, 3, 31, 22), {{kBeer, 2}});
  auto d8 = TDecl_8::CreateFromDocuments(20211, kOrg, 1);
  ASSERT_FALSE(d8->Id.isEmpty());
  // The return is listed under its own number В-7, not that of the purchase W-1, with the return
  // mark set and 4 beers as 20000.
  EXPECT_EQ(Rows(QStringLiteral("SELECT IFNULL(podr,'-'), postav, vozvrat, ttn, volume FROM decl_8_2 WHERE decl=%1")
                     .arg(d8->Id)),
            QStringList{"-|1|1|В-7|20000"});
  const auto org8 = Row1("decl_8_1", d8->Id, "", "500", kProizvA);
  // The organisation closes at 150000 - 20000 - 30000 = 100000.
  EXPECT_EQ(org8["p6"], 150000);
  EXPECT_EQ(org8["p17"], 20000);
  EXPECT_EQ(org8["p18"], 30000);
  EXPECT_EQ(org8["p13"], 0);
  const auto podr8 = Row1("decl_8_1", d8->Id, kPodr, "500", kProizvA);
  EXPECT_EQ(podr8["p13"], 30000);
  // The subdivision sold 2 of its 6 beers, 10000 of 30000, and keeps 20000.
  EXPECT_EQ(podr8["p15"], 10000);
  EXPECT_EQ(podr8["p6"], 0);
  ExpectClosingEqualsStock(Form8Layout(), d8->Id);

  // Mode 2 gives the next correction with the same closing rests.
  auto d8b = TDecl_8::CreateFromDocuments(20211, kOrg, 2);
  ASSERT_FALSE(d8b->Id.isEmpty());
  EXPECT_EQ(d8b->Korr, 1);
  ExpectClosingEqualsStock(Form8Layout(), d8b->Id);
  EXPECT_EQ(Row1("decl_8_1", d8b->Id, "", "500", kProizvA)["p17"], 20000);

  // A row put off by hand, and a second row of the same group: the
  // adjustment merges them and meets the stock again.
  dm->ExecSQLFmt("UPDATE decl_8_1 SET p15=p15+40000 WHERE decl=%s AND podr IS NULL", {d8->Id}, false);
  // The added row repeats the subdivision's code and producer with 5000 in p12, so there is both a
  // duplicate to merge and a rest that is off.
  dm->ExecSQLFmt("INSERT INTO decl_8_1 (decl, podr, code, proizv, p6, p7, p8, p9, p11, p12, p13, p15, p16, p17, p18) "
                 "VALUES (%s, 1, '500', 1, 0, 0, 0, 0, 0, 5000, 0, 0, 0, 0, 0)",
                 {d8->Id}, true);
  EXPECT_EQ(AdjustDecl8ToRests(d8->Id), TAdjustResult::Changed);
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM decl_8_1 WHERE decl=%1 AND podr=1").arg(d8->Id)),
            QStringList{"1"});
  ExpectClosingEqualsStock(Form8Layout(), d8->Id);
  // A second run finds the rests already met, so the adjustment can be repeated without changing
  // more.
  EXPECT_EQ(AdjustDecl8ToRests(d8->Id), TAdjustResult::NothingToChange);
  // The documents of 2021 have moved the stock since, yet form 12 stays as made, because its rests
  // are those of its own quarter.
  EXPECT_EQ(AdjustDecl12ToRests(d12->Id), TAdjustResult::NothingToChange);
  EXPECT_TRUE(p.ui.Texts().isEmpty()) << p.ui.Texts().join('\n').toStdString();
}

// Not on the fixture, because the loop makes a new program and world for each case, so documents
// and settings do not carry over.
TEST(DeclMake128Cases, WhatEntersForms12And8) {
  struct Case {
    const char* name;
    std::function<void()> docs;
    int form, period, mode;
    bool setting260;
    QStringList rows;  // section 1 as podr|code|p6|p12|p13|sales|p18 (p18 only in form 8)
    QString shown;
  };
  const QString none = QStringLiteral("Нет подходящих данных в первичных документах!");
  auto cider = [] {
    dm->ExecSQL("INSERT INTO goods (id, name, proizv, vid, volume) VALUES (4, 'Сидр', 1, '260', 1.0)", true);
  };
  // An empty row list goes with the "no data" message. For kind 260 with the setting the amounts
  // are zero because the purchase lies in a column that is not selected; the row itself is what
  // counts.
  const QList<Case> cases = {
      {"kind 260 without the setting", [&] { cider(); SaveDoc(0, "", At(2020, 11, 2), {{4, 10}}, kW, kWLic, "C"); },
       12, 20204, 1, false, {}, none},
      {"kind 260 with the setting", [&] { cider(); SaveDoc(0, "", At(2020, 11, 2), {{4, 10}}, kW, kWLic, "C"); },
       12, 20204, 1, true, {"-|260|0|0|0|0"}, {}},
      {"kind 260 never in form 8", [&] { cider(); SaveDoc(0, "", At(2021, 2, 2), {{4, 10}}, kW, kWLic, "C"); },
       8, 20211, 1, true, {}, none},
      {"a transfer in form 12", [] { SaveDoc(6, "", At(2020, 11, 2), {{kBeer, 6}}, {}, {}, {}, "П", kPodr); },
       12, 20204, 1, false, {}, none},
      {"a transfer in form 8", [] { SaveDoc(6, "", At(2021, 2, 2), {{kBeer, 6}}, {}, {}, {}, "П", kPodr); },
       8, 20211, 1, false, {"-|500|0|0|0|0|30000", "1|500|0|0|30000|0|0"}, {}},
      {"a purchase without a supplier", [] { SaveDoc(0, "", At(2020, 11, 2), {{kBeer, 20}}, {}, {}, "X"); }, 12, 20204,
       1, false, {}, none},
      {"a previous declaration and no documents",
       [] {
         // Bought a quarter earlier and declared there: 20 beers come back as an opening rest of
         // 100000 although the new quarter has no documents.
         SaveDoc(0, "", At(2020, 8, 2), {{kBeer, 20}}, kW, {}, "W");
         TDecl_12::CreateFromDocuments(20203, kOrg, 1);
       },
       12, 20204, 1, false, {"-|500|100000|0|0|0"}, {}},
      {"a document on the next quarter's first day",
       [] { SaveDoc(2, "", At(2021, 1, 1), {{kBeer, 2}}); }, 12, 20204, 1, false, {}, none},
      {"mode 2: stock above the documents",
       [] {
         SaveDoc(0, "", At(2020, 11, 2), {{kBeer, 20}}, kW, {}, "W");
         // These 4 beers are the surplus over the purchase, and mode 2 puts them into p12 as
         // 20000.
         SaveDoc(4, "", At(2020, 12, 31, 23), {{kBeer, 4}});
       },
       12, 20204, 2, false, {"-|500|0|20000|0|0"}, {}},
  };
  for (const Case& c : cases) {
    TTestProgram inner;
    MakeWorld();
    TSettings::SetBool(kSettingGoods260In12, c.setting260);
    c.docs();
    // Dumped after the documents are in, so a refused making is compared with the state just
    // before it.
    const QString before = DumpTables();
    const QString id = c.form == 12 ? TDecl_12::CreateFromDocuments(c.period, kOrg, c.mode)->Id
                                    : TDecl_8::CreateFromDocuments(c.period, kOrg, c.mode)->Id;
    const QString sales = c.form == 12 ? "p14" : "p15";
    // Form 12 gets a literal 0 in the place of p13, so rows of both forms line up; form 8 has p18
    // added at the end.
    const QString cols = QStringLiteral("IFNULL(podr,'-'), code, p6, p12, %1%2").arg(c.form == 12 ? "0, " : "p13, ",
                                                                                        sales + (c.form == 8 ? ", p18" : ""));
    // When nothing was made the id is empty and the query finds no rows, which matches the empty
    // list of those cases.
    EXPECT_EQ(Rows(QStringLiteral("SELECT %1 FROM decl_%2_1 WHERE decl IS '%3' ORDER BY IFNULL(podr,0)")
                       .arg(cols, QString::number(c.form), id)),
              c.rows)
        << c.name;
    EXPECT_EQ(inner.ui.LastText(), c.shown) << c.name;
    if (!c.shown.isEmpty()) {
      EXPECT_TRUE(id.isEmpty()) << c.name;
      EXPECT_EQ(DumpTables(), before) << c.name;
    }
  }
}

TEST_F(DeclMake128, CorrectionsCountUpAndForm8OpensWithForm12) {
  SaveDoc(0, "", At(2020, 11, 2), {{kBeer, 20}}, kW, {}, "W");
  // Making the same quarter again in mode 1 does not replace the declaration but adds a
  // correction: 0, then 1.
  for (int korr = 0; korr < 2; ++korr) EXPECT_EQ(TDecl_12::CreateFromDocuments(20204, kOrg, 1)->Korr, korr);
  SaveDoc(2, "", At(2021, 1, 10), {{kBeer, 2}});
  auto d8 = TDecl_8::CreateFromDocuments(20211, kOrg, 1);
  // Form 8 starts its own count at 0, whatever number form 12 has reached.
  EXPECT_EQ(d8->Korr, 0);
  // The opening rest is the whole purchase, 20 beers or 100000; the January sale does not lower
  // it.
  EXPECT_EQ(Row1("decl_8_1", d8->Id, "", "500", kProizvA)["p6"], 100000);
}
