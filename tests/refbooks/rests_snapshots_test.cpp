// The snapshots of several subdivisions and dates taken together are the
// rows (amounts to the last bit, order and ids) that taking them one by one
// writes, on a history with corrections, transfers, empty amounts, several
// documents a day and snapshots left by earlier reports.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>
#include <random>

#include "core/datamodule.h"
#include "refbooks/rests.h"
#include "support/test_env.h"

namespace {

QStringList LedgerRows() {
  QStringList out;
  TQueryPtr q = dm->OpenSQL(
      "SELECT id, org, IFNULL(podr,-1), goods, date, IFNULL(doc,-1), printf('%.17g', amount) FROM rests ORDER BY id");
  for (q->First(); !q->Eof(); q->Next()) {
    QStringList r;
    for (int c = 0; c < 7; ++c) r << q->Field(c).AsString();
    out << r.join(QLatin1Char('|'));
  }
  return out;
}

TEST(RestsSnapshots, TogetherAsOneByOne) {
  TTestProgram p;
  CreateRestsIndexes(*dm);
  std::mt19937 rng(7);
  auto rnd = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин 1'), (2, 1, 'Магазин 2')", false);
  for (int g = 1; g <= 40; ++g) dm->ExecSQLFmt("INSERT INTO goods (id, name) VALUES (%d, 'Товар')", {g}, false);
  const qint64 base = 1704067200;  // 01.01.2024
  const char* amounts[] = {"0.1", "0.25", "1.7", "3", "0.3333", "2.05", "NULL", "0.000004"};
  for (int d = 1; d <= 600; ++d) {
    const int tip = rnd(0, 8), podr = rnd(0, 2), pol = rnd(0, 2);
    dm->ExecSQLFmt("INSERT INTO doc (id, tip, org, podr, podr_pol, date) VALUES (%d, %d, 1, %s, %s, %d)",
                   {d, tip, podr ? SqlArg(podr) : SqlArg::NullValue(),
                    tip == 6 && pol ? SqlArg(pol) : SqlArg::NullValue(),
                    base + 86400LL * rnd(0, 120) + rnd(0, 3) * 3600},
                   false);
    for (int l = 0, n = rnd(1, 6); l < n; ++l)
      dm->ExecSQLFmt("INSERT INTO doc_table (doc, num, goods, amount) VALUES (%d, %d, %d, %s)",
                     {d, l, rnd(1, 40), SqlArg::Trusted(amounts[rnd(0, 7)])}, false);
  }
  RebuildAllRests();
  dm->Commit();
  const QStringList all = {"", "1", "2"};
  for (int i = 0; i < 10; ++i)
    RecalcRests("1", all[rnd(0, 2)], base + 86400LL * rnd(0, 120), rnd(0, 1) ? "" : "3,5,7");
  dm->Commit();
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const qint64 from = base + 86400LL * rnd(-5, 125) + (rnd(0, 3) == 0 ? 7200 : 0);
    const std::vector<qint64> dates = {from, from + 86400LL * rnd(0, 40)};
    const QStringList podrs = rnd(0, 1) ? all : QStringList{"2"};
    const QString ids = rnd(0, 2) ? "" : "1,2,3,5,8,13";
    for (const QString& podr : podrs)
      for (qint64 date : dates) RecalcRests("1", podr, date, ids);
    const QStringList oneByOne = LedgerRows();
    dm->Rollback();
    RecalcSnapshots("1", podrs, dates, ids);
    ASSERT_EQ(LedgerRows().join('\n').toStdString(), oneByOne.join('\n').toStdString());
    // Some stay for the next periods to start from.
    if (rnd(0, 1))
      dm->Commit();
    else
      dm->Rollback();
  }
}

// The engine's instructions, in hundreds, that f runs on the connection.
template <typename F>
int Hundreds(F f) {
  int n = 0;
  sqlite3_progress_handler(
      dm->Handle(), 100, [](void* c) { return ++*static_cast<int*>(c), 0; }, &n);
  f();
  sqlite3_progress_handler(dm->Handle(), 0, nullptr, nullptr);
  return n;
}

// Snapshots found whole are not looked at goods by goods again until
// something is written; over some goods only, nothing is marked.
TEST(RestsSnapshots, FoundWholeTheyAreNotLookedAtAgain) {
  TTestProgram p;
  constexpr int kGoods = 3000;
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин 1')", false);
  dm->ExecSQLFmt("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                 "INSERT INTO goods (id, name) SELECT i, 'Товар ' || i FROM n",
                 {kGoods}, false);
  const qint64 base = 1704067200;  // 01.01.2024
  dm->ExecSQLFmt("INSERT INTO doc (id, tip, org, podr, date) VALUES (1, 0, 1, 1, %d)", {base + 86400 * 3}, false);
  dm->ExecSQL("INSERT INTO doc_table (doc, num, goods, amount) VALUES (1, 1, 7, 5), (1, 2, 9, 2)", false);
  RebuildAllRests();
  dm->Commit();
  const QStringList places = {"", "1"};
  const std::vector<qint64> dates = {base + 86400 * 9, base + 86400 * 30};
  RecalcSnapshots("1", places, dates, "7");
  EXPECT_GT(Hundreds([&] { RecalcSnapshots("1", places, dates, ""); }), kGoods / 100);
  dm->Commit();
  bool wrote = true;
  // A step into the index per goods and date would take thousands.
  EXPECT_LT(Hundreds([&] { wrote = RecalcSnapshots("1", places, dates, ""); }), 5);
  EXPECT_FALSE(wrote);
  EXPECT_LT(Hundreds([&] { RecalcSnapshots("1", {"1"}, {dates[1]}, "9"); }), 5);
  // A date not asked before is looked at.
  EXPECT_GT(Hundreds([&] { RecalcSnapshots("1", places, {dates[0], base + 86400 * 20}, ""); }), kGoods / 100);
  // The snapshots it wrote leave the other dates' marks standing, but not
  // those of the day they were written on.
  EXPECT_LT(Hundreds([&] { RecalcSnapshots("1", places, dates, ""); }), 5);
  EXPECT_GT(Hundreds([&] { RecalcSnapshots("1", places, {dates[1] + 3600}, ""); }), kGoods / 100);
  EXPECT_LT(Hundreds([&] { RecalcSnapshots("1", places, {dates[0]}, ""); }), 5);
  EXPECT_GT(Hundreds([&] { RecalcSnapshots("1", places, {dates[1]}, ""); }), kGoods / 100);
}

}  // namespace
