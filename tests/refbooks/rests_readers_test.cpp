// Every reader of current rests (the till's check, the goods list and the
// goods chooser in their rests mode, the goods search by rest, the EGAIS
// rests views) shows, after a document changed behind the ledger's back, the
// rests a rebuild from the documents gives; with nothing marked a reader
// writes nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "egais/views/rests_view.h"
#include "egais/views/utm_rest.h"
#include "refbooks/doc_save.h"
#include "refbooks/goodschoice.h"
#include "refbooks/rests.h"
#include "refbooks/search.h"
#include "support/test_env.h"

namespace {

constexpr qint64 kBase = 1704067200;  // 01.01.2024
const QString kAlccode1 = QStringLiteral("0000000000000000101"), kAlccode2 = QStringLiteral("0000000000000000102");

// Goods 1 and 2 bought in place 1, 40 and 60.
void Fill() {
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Орг')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин')", false);
  dm->ExecSQL(TSqlText("INSERT INTO goods (id, name, alccode, barcode) VALUES (1, 'Товар один', ?, '4600000000011'), "
                       "(2, 'Товар два', ?, '4600000000028')",
                       {kAlccode1, kAlccode2}),
              true);
  TDocRecord d;
  d.tip = DocPurchase;
  d.podr = "1";
  d.date = kBase;
  d.lines = {{1, 40.0}, {2, 60.0}};
  ASSERT_TRUE(SaveDocument(d, nullptr));
}

// The goods list (sqGoods) or the chooser (sqGoods1) in rests mode for place
// 1, sorted by rest.
TListQuery& RestsList(const char* name) {
  TListQuery& list = dm->ListQuery(QString::fromLatin1(name));
  Tdm::SetMacros(list, {"order"}, {SqlArg::Trusted("samount, goods.id")});
  TGoodsChoiceFilter f;
  f.RestsMode = true;
  f.RestsOrgId = "1";
  f.RestsPodrId = "1";
  ApplyGoodsChoiceFilter(list, f);
  list.Open();
  return list;
}

QString ListRest(const char* name) {
  TListQuery& list = RestsList(name);
  const int row = list.RowOf("id", "1");
  return row < 0 ? QString() : list.ValueAt(row, list.FieldIndex("samount")).toString();
}

TEST(RestsReaders, EachSeesTheRestsARebuildGives) {
  const struct {
    const char* what;
    std::function<QString()> read;  // goods 1's rest in place 1 as the reader shows it
  } kReaders[] = {
      {"the till's rest check", [] { return QString::number(GetGoodsRest("1", "1", kAlccode1)); }},
      {"the goods list in its rests mode", [] { return ListRest("sqGoods"); }},
      {"the goods chooser's rest", [] { return ListRest("sqGoods1"); }},
      {"the EGAIS rests view's program column",
       [] {
         QList<QStringList> rows = {QStringList(r2Count, QString())};
         rows[0][r2Alccode] = kAlccode1;
         FillProgramRests(rows, "1", "1");
         return rows[0][r2Program];
       }},
      {"the comparison with the transport module's rests",
       [] {
         TRestSource s;
         s.AllRest = true;
         s.Org = "1";
         s.Podr = "1";
         for (const TRestRow& r : BuildRestRows(s))
           if (r[rcAlccode] == kAlccode1) return r[rcProgram];
         return QString();
       }},
  };
  for (const auto& r : kReaders) {
    SCOPED_TRACE(r.what);
    TTestProgram p;
    Fill();
    EXPECT_EQ(r.read().toStdString(), "40");
    EXPECT_FALSE(dm->HoldsChanges());  // nothing marked: nothing written
    // The SQL console doubles the purchase of goods 1.
    dm->ExecSQL("UPDATE doc_table SET amount=80 WHERE goods=1", true);
    const std::string seen = r.read().toStdString();
    EXPECT_EQ(seen, "80");
    RebuildAllRests();
    EXPECT_EQ(seen, r.read().toStdString());
  }
}

// While another program holds the file for its writing, a reader is not
// stopped: it reads the rows as they stand, and the next one, once the file
// is free, takes the marked places again.
TEST(RestsReaders, AnotherProgramWritingLeavesTheRefreshToTheNextReader) {
  TTestProgram p;
  Fill();
  dm->ExecSQL("UPDATE doc_table SET amount=80 WHERE goods=1", true);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dm->DatabasePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(GetGoodsRest("1", "1", "1"), 40);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(GetGoodsRest("1", "1", "1"), 80);
}

// The search in a list sorted by rest walks the rests the ledger holds
// after the change: from the top, the least rest that matches comes first.
TEST(RestsReaders, TheSearchByRestWalksTheRestsARebuildGives) {
  TTestProgram p;
  Fill();
  TListQuery& list = RestsList("sqGoods");  // opened before the change: goods 1 (40) above goods 2 (60)
  ASSERT_EQ(list.FieldByName("id").AsString().toStdString(), "1");
  dm->ExecSQL("UPDATE doc_table SET amount=80 WHERE goods=1", true);
  ASSERT_TRUE(SearchGoods(list, "товар"));
  EXPECT_EQ(list.FieldByName("id").AsString().toStdString(), "2");
}

}  // namespace
