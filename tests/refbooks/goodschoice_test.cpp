// The goods chooser's model: list conditions, rests mode, delete.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/settings.h"
#include "refbooks/goods_groups.h"
#include "refbooks/goodschoice.h"
#include "support/test_env.h"

namespace {

// Runs one INSERT with its values bound and returns the new row's id, which ExecSQL writes through
// its last argument. The id stays a string so that it can be bound as the parent of the next row.
QString Add(const char* sql, const QList<QVariant>& params) {
  QString id;
  dm->ExecSQL(TSqlText(QString::fromUtf8(sql), params), true, &id);
  return id;
}

// Reads the open query row by row. When the query has a samount column the figure is appended, so
// a row reads "Мерло" in the plain list and "Мерло=2" in rests mode.
QStringList Names(TListQuery& q) {
  QStringList n;
  for (int r = 0; r < q.RecordCount(); ++r) n << q.DisplayText(r, "name") + (q.FieldIndex("samount") >= 0 ? "=" + q.DisplayText(r, "samount") : "");
  return n;
}

class GoodsChoiceTest : public ::testing::Test {
 protected:
  // Вино holds Красное. One goods sits in each of the two groups, and Хлеб sits in none. The
  // barcode of Мерло is that of the first goods with one more digit, so a search by prefix would
  // find both.
  void SetUp() override {
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Орг')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (5, 1, 'Склад')", true);
    wine = Add("INSERT INTO goods_group (name) VALUES ('Вино')", {});
    red = Add("INSERT INTO goods_group (name, parent) VALUES ('Красное', ?)", {wine});
    a = Add("INSERT INTO goods (name, code, barcode, parent) VALUES ('Шато \"А\"', '1', '4600000000001', ?)", {wine});
    b = Add("INSERT INTO goods (name, code, barcode, parent) VALUES ('Мерло', '2', '46000000000011', ?)", {red});
    c = Add("INSERT INTO goods (name, code, barcode) VALUES ('Хлеб', '3', '4600000000002')", {});
    // Rests with podr NULL and those of podr 5 are separate rows: 5 for the first goods without a
    // podr, 2 for Мерло in podr 5 only, and a zero row for Хлеб.
    dm->ExecSQL(TSqlText("INSERT INTO rests (org, podr, goods, date, amount) VALUES (1, NULL, ?, 0, 5), "
                         "(1, 5, ?, 0, 2), (1, NULL, ?, 0, 0)",
                         {a, b, c}),
                true);
  }
  // The filter goes into the query's text, so it has to be applied before Open. The query is
  // shared, and its order macro lives on from one call to the next.
  QStringList Show(const TGoodsChoiceFilter& f) {
    ApplyGoodsChoiceFilter(list, f);
    list.Open();
    return Names(list);
  }
  TTestProgram p;
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  QString wine, red, a, b, c;
};

TEST_F(GoodsChoiceTest, ConditionsByGroupTextAndBarcode) {
  TGoodsChoiceFilter f;
  EXPECT_EQ(Show(f), (QStringList{"Мерло", "Хлеб", "Шато \"А\""}));
  f.GroupId = wine;
  // By default a group lists its own goods only: Мерло, in the subgroup, is left out.
  EXPECT_EQ(Show(f), QStringList{"Шато \"А\""});
  // Variant 1 takes in the subgroups; variant 2 below ignores the chosen group and lists all three
  // goods.
  TSettings::SetValue("SYSTEM", "", "GOODS_GRID_VARIANT", "1");
  EXPECT_EQ(Show(f), (QStringList{"Мерло", "Шато \"А\""}));
  TSettings::SetValue("SYSTEM", "", "GOODS_GRID_VARIANT", "2");
  EXPECT_EQ(Show(f).size(), 3);
  TSettings::SetValue("SYSTEM", "", "GOODS_GRID_VARIANT", "0");
  f.GroupId = NoGroupMarker;
  EXPECT_EQ(Show(f), QStringList{"Хлеб"});
  f.GroupId.clear();
  // The quotes are part of the text searched for, and the small letter finds the capital one in
  // the name.
  f.FastText = "\"а\"";
  EXPECT_EQ(Show(f), QStringList{"Шато \"А\""});
  f.FastText = "2";  // the code, exactly
  // Хлеб has a barcode ending in 2 and is still not listed, so the text does not match inside
  // barcodes.
  EXPECT_EQ(Show(f), QStringList{"Мерло"});
  f.BarcodeFilter = "4600000000001";  // exact: not the longer one; group and text do not apply
  f.GroupId = red;
  // The group and the text left from above would both pick Мерло; the barcode overrides them.
  EXPECT_EQ(Show(f), QStringList{"Шато \"А\""});
}

TEST_F(GoodsChoiceTest, RestsModeShowsTheLedgerFigures) {
  TGoodsChoiceFilter f;
  f.RestsMode = true;
  f.RestsOrgId = "1";
  // With only the organisation given, Мерло shows 0: its 2 pieces lie in podr 5 and are not added
  // in.
  EXPECT_EQ(Show(f), (QStringList{"Мерло=0", "Хлеб=0", "Шато \"А\"=5"}));
  f.OnlyRests = true;
  EXPECT_EQ(Show(f), QStringList{"Шато \"А\"=5"});
  f.RestsPodrId = "5";
  EXPECT_EQ(Show(f), QStringList{"Мерло=2"});
  f.FastText = "шато";
  // The conditions add up: the name matches, but that goods has no rest in podr 5.
  EXPECT_EQ(Show(f), QStringList{});
  // Sorted by rest, then out of rests mode: by name.
  f = TGoodsChoiceFilter();
  f.RestsMode = true;
  f.RestsOrgId = "1";
  // The column samount exists in rests mode only. The two zero rows tie and goods.id puts Мерло
  // first, as it was inserted before Хлеб.
  Tdm::SetMacros(list, {"order"}, {SqlArg::Trusted("samount, goods.id")});
  EXPECT_EQ(Show(f), (QStringList{"Мерло=0", "Хлеб=0", "Шато \"А\"=5"}));
  f.RestsMode = false;
  Show(f);
  // Leaving rests mode must replace the order, since it names a column the plain list lacks.
  EXPECT_EQ(Tdm::GetMacro(list, "order"), "name, goods.id");
  f.FastText = "о";  // filtered: the order leaves the index out, sorting stays by name
  EXPECT_EQ(Show(f), (QStringList{"Мерло", "Шато \"А\""}));
  // In SQLite a unary plus keeps the term from using an index and leaves its value as it is.
  EXPECT_EQ(Tdm::GetMacro(list, "order"), "+goods.name, goods.id");
}

TEST_F(GoodsChoiceTest, DeleteLeavesNoOrphansAndRefusesUsedGoods) {
  // Gives the goods a dependent row, besides its rests row, that has to go with it.
  dm->ExecSQL(TSqlText("INSERT INTO goods_rekv (goods, name, value) VALUES (?, 'Цвет', 'красный')", {a}), true);
  EXPECT_TRUE(DeleteGoodsRow(a));
  EXPECT_EQ(dm->GetFirstValue(TSqlText("SELECT count(*) FROM goods_rekv WHERE goods=?", {a.toLongLong()}), ""), "0");
  EXPECT_EQ(dm->GetFirstValue(TSqlText("SELECT count(*) FROM rests WHERE goods=?", {a.toLongLong()}), ""), "0");
  // A document line keeps the goods, its rests and requisites.
  dm->ExecSQL(TSqlText("INSERT INTO goods_rekv (goods, name, value) VALUES (?, 'Цвет', 'x')", {b}), true);
  dm->ExecSQL("INSERT INTO doc (id, tip, date) VALUES (1, 0, 0)", true);
  dm->ExecSQL(TSqlText("INSERT INTO doc_table (doc, goods, amount) VALUES (1, ?, 1)", {b}), true);
  // The fixture wrote its rests by hand: no reader is to take them again.
  dm->ExecSQL("DELETE FROM rests_stale", true);
  EXPECT_FALSE(DeleteGoodsRow(b));
  EXPECT_EQ(p.ui.LastText(), "Существуют документы с этим товаром. Удаление невозможно!");
  // The refusal must come with nothing deleted, so both dependent rows are counted again.
  EXPECT_EQ(dm->GetFirstValue(TSqlText("SELECT count(*) FROM goods_rekv WHERE goods=?", {b.toLongLong()}), ""), "1");
  EXPECT_EQ(dm->GetFirstValue(TSqlText("SELECT count(*) FROM rests WHERE goods=?", {b.toLongLong()}), ""), "1");
}

}  // namespace
