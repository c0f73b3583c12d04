// The snapshots of several subdivisions and dates taken together are the
// rows (amounts to the last bit, order and ids) that taking them one by one
// writes, on a history with corrections, transfers, empty amounts, several
// documents a day and snapshots left by earlier reports. Documents changed
// behind the ledger's back are taken again from the day the change reaches;
// the program's own saves move the snapshots and rebuild nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>
#include <functional>
#include <random>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "refbooks/doc_save.h"
#include "refbooks/rests.h"
#include "support/ledger_rows.h"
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

constexpr qint64 kBase = 1704067200;  // 01.01.2024
qint64 Day(int k) { return kBase + 86400LL * k; }

QString Value(const char* sql) { return dm->GetFirstValue(sql, "<none>"); }

// Three places, ten goods, every kind of document over four months, and
// the snapshots of a report's dates made and committed. Goods 11 is in no
// document yet.
class RestsStale : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(11);
    auto rnd = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
    dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин 1'), (2, 1, 'Магазин 2')", false);
    for (int g = 1; g <= 11; ++g) dm->ExecSQLFmt("INSERT INTO goods (id, name) VALUES (%d, 'Товар')", {g}, false);
    for (int d = 1; d <= 150; ++d) {
      // A correction in twenty: each absorbs the changes before it.
      const int tip = rnd(0, 19) ? rnd(0, 6) : DocCorrection, podr = rnd(0, 2), pol = rnd(0, 2);
      dm->ExecSQLFmt("INSERT INTO doc (id, tip, org, podr, podr_pol, date) VALUES (%d, %d, 1, %s, %s, %d)",
                     {d, tip, podr ? SqlArg(podr) : SqlArg::NullValue(),
                      tip == DocTransfer && pol ? SqlArg(pol) : SqlArg::NullValue(), Day(rnd(0, 120)) + rnd(0, 3) * 3600},
                     false);
      for (int l = 0, n = rnd(1, 4); l < n; ++l)
        dm->ExecSQLFmt("INSERT INTO doc_table (doc, num, goods, amount) VALUES (%d, %d, %d, %d)",
                       {d, l, rnd(1, 10), rnd(1, 20)}, false);
    }
    RebuildAllRests();
    RecalcSnapshots("1", kPlaces, kDates, "");
    dm->Commit();
  }
  // The snapshots of the dates as a whole rebuild from the documents makes them.
  QString Rebuilt() {
    RebuildAllRests();
    RecalcSnapshots("1", kPlaces, kDates, "");
    return LedgerAsOf(kDates);
  }
  const QStringList kPlaces = {"", "1", "2"};
  const std::vector<qint64> kDates = {Day(30), Day(60), Day(90) + 7200, Day(125)};
  TTestProgram p;
};

// Whatever the SQL console (or another program) changes in the documents,
// the next snapshots are those of a ledger made from scratch, the
// checkpoints and current rests too.
TEST_F(RestsStale, DocumentsChangedBehindTheLedgerAreTakenAgain) {
  // An early document of a kind that no correction of its place absorbs
  // before the first date.
  const char* kEarly = "(SELECT d.id FROM doc d WHERE d.tip=%1 AND d.date<%2 AND NOT EXISTS (SELECT 1 FROM doc c "
                       "WHERE c.tip=%4 AND c.id<>d.id AND c.podr IS d.podr AND c.date>=d.date-86400 "
                       "AND c.date<%3) ORDER BY d.date LIMIT 1)";
  auto early = [&](int tip) { return QString(kEarly).arg(tip).arg(Day(28)).arg(Day(31)).arg(int(DocCorrection)); };
  const struct {
    const char* what;
    QString sql;
  } kChanges[] = {
      {"a purchase dated a month later", "UPDATE doc SET date=date+86400*31 WHERE id=" + early(DocPurchase)},
      {"a sale dated a month earlier", "UPDATE doc SET date=date-86400*31 WHERE id=(SELECT id FROM doc WHERE tip=2 "
                                       "AND date>" + QString::number(Day(70)) + " ORDER BY date LIMIT 1)"},
      {"a purchase moved to another place", "UPDATE doc SET podr=IFNULL(podr,0)%2+1 WHERE id=" + early(DocPurchase)},
      {"a transfer's receiver changed",
       "UPDATE doc SET podr_pol=IFNULL(podr_pol,0)%2+1 WHERE id=(SELECT MIN(id) FROM doc WHERE tip=6)"},
      {"a sale turned into a purchase", "UPDATE doc SET tip=0 WHERE id=" + early(DocSale)},
      {"a line's amount changed", "UPDATE doc_table SET amount=amount+7 WHERE doc=" + early(DocPurchase)},
      {"a line given another goods", "UPDATE doc_table SET goods=goods%10+1 WHERE doc=" + early(DocOtherOutcome)},
      {"a line added", "INSERT INTO doc_table (doc, num, goods, amount) VALUES (" + early(DocReturnFromBuyer) + ", 9, 11, 5)"},
      {"a line deleted", "DELETE FROM doc_table WHERE doc=" + early(DocReturnToSupplier)},
      {"a document deleted, its lines left", "DELETE FROM doc WHERE id=" + early(DocOtherIncome)},
      {"a correction's line changed", "UPDATE doc_table SET amount=amount+3 WHERE doc=" + early(DocCorrection)},
      {"a correction dated later", "UPDATE doc SET date=date+86400*40 WHERE id=" + early(DocCorrection)},
      {"a document written whole", "INSERT INTO doc_table (doc, num, goods, amount) VALUES (900, 1, 11, 30); "
                                   "INSERT INTO doc (id, tip, org, podr, date) VALUES (900, 0, 1, 1, " +
                                       QString::number(Day(10)) + ")"},
      // A change inside the first date's day, not at its midnight: the
      // snapshot of that day (to its end) is taken again too.
      {"a purchase written at noon of the first date", "INSERT INTO doc_table (doc, num, goods, amount) VALUES "
                                                       "(901, 1, 3, 40); INSERT INTO doc (id, tip, org, podr, date) "
                                                       "VALUES (901, 0, 1, 1, " + QString::number(Day(30) + 12 * 3600) + ")"},
      // Both documents' places are taken again: the old one's rest goes too.
      {"a line moved to a document of another place",
       "UPDATE doc_table SET doc=(SELECT id FROM doc WHERE tip=0 AND podr IS NOT (SELECT podr FROM doc WHERE id=" +
           early(DocPurchase) + ") ORDER BY date DESC LIMIT 1) WHERE id=(SELECT MIN(id) FROM doc_table WHERE doc=" +
           early(DocPurchase) + ")"},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.what);
    dm->ExecSQL(c.sql, false);
    ASSERT_GT(sqlite3_changes(dm->Handle()), 0);
    EXPECT_TRUE(RecalcSnapshots("1", kPlaces, kDates, ""));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM rests_stale"), "0");
    const QString made = LedgerAsOf(kDates);
    EXPECT_EQ(made.toStdString(), Rebuilt().toStdString());
    dm->Rollback();
  }
}

// The program's own saves move the snapshots themselves: no place is
// marked, and the snapshots are kept as rows, not made again. The same
// change written by SQL marks its places.
TEST_F(RestsStale, OwnSavesRebuildNothing) {
  auto stored = [](const char* sql) {
    TDocRecord d;
    EXPECT_TRUE(LoadDocument(dm->GetFirstValue(sql, ""), d));
    return d;
  };
  const char* kPurchase = "SELECT id FROM doc WHERE tip=0 ORDER BY date LIMIT 1";
  const char* kTransfer = "SELECT id FROM doc WHERE tip=6 ORDER BY date LIMIT 1";
  const struct {
    const char* what;
    std::function<void()> save;
  } kSaves[] = {
      {"a new purchase",
       [] {
         TDocRecord d;
         d.tip = DocPurchase;
         d.org = "1";
         d.podr = "2";
         d.date = Day(12);
         d.lines = {{3, 4.0}, {5, 1.5}};
         EXPECT_TRUE(SaveDocument(d, nullptr));
       }},
      {"a purchase dated later, moved and changed",
       [&] {
         const TDocRecord s = stored(kPurchase);
         TDocRecord d = s;
         d.date += 86400 * 40;
         d.podr = d.podr == "1" ? "2" : "1";
         d.lines.append(TDocLine(7, 2.0));
         EXPECT_TRUE(SaveDocument(d, &s));
       }},
      {"a transfer's receiver changed",
       [&] {
         const TDocRecord s = stored(kTransfer);
         TDocRecord d = s;
         d.podrPol = d.podrPol == "2" ? "1" : "2";
         EXPECT_TRUE(SaveDocument(d, &s));
       }},
      {"a purchase deleted", [&] { DeleteDocument(dm->GetFirstValue(kPurchase, "")); }},
  };
  const char* kSnapshotIds = "SELECT group_concat(id) FROM (SELECT id FROM rests WHERE doc IS NULL AND date>0 ORDER BY id)";
  for (const auto& s : kSaves) {
    SCOPED_TRACE(s.what);
    const QString ids = Value(kSnapshotIds);
    s.save();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM rests_stale"), "0");
    RecalcSnapshots("1", kPlaces, kDates, "");
    EXPECT_EQ(Value(kSnapshotIds), ids);
    const QString made = LedgerAsOf(kDates);
    EXPECT_EQ(made.toStdString(), Rebuilt().toStdString());
    dm->Rollback();
  }
  dm->ExecSQLFmt("UPDATE doc SET date=date+86400*40 WHERE id=%s", {dm->GetFirstValue(kTransfer, "")}, false);
  EXPECT_NE(Value("SELECT COUNT(*) FROM rests_stale"), "0");
}

// Another program on the same file, a plain SQLite connection without any
// of this program's functions, writes documents and lines of every kind;
// while the program's own write is open it cannot write, and the row that
// keeps the program's own writes unmarked is not to be seen; after the
// program committed with its guard still standing (as a save does), the
// other program's writes are marked, and the readers then see the rests a
// rebuild gives.
TEST_F(RestsStale, AnotherProgramsWritesAreMarkedAroundTheProgramsOwn) {
  dm->Commit();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dm->DatabasePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  auto run = [&](const QString& sql) { return sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
  auto ownRowsSeen = [&] {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM rests_own_writes", -1, &q, nullptr);
    const int n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
    sqlite3_finalize(q);
    return n;
  };
  {
    TOwnDocWrites own;
    dm->ExecSQLFmt("INSERT INTO doc (id, tip, org, podr, date) VALUES (901, 0, 1, 2, %d)", {Day(20)}, false);
    dm->ExecSQL("INSERT INTO doc_table (doc, num, goods, amount) VALUES (901, 1, 3, 4)", false);
    TRestList lines;
    lines.Add(3, 4);
    AddDocRests("1", "2", Day(20), lines);
    EXPECT_EQ(ownRowsSeen(), 0);
    EXPECT_EQ(run("INSERT INTO doc_table (doc, num, goods, amount) VALUES (901, 2, 4, 1)"), SQLITE_BUSY);
    dm->Commit();
    EXPECT_EQ(ownRowsSeen(), 0);
    // Every kind of write, from a client that has none of the program's functions.
    const QString kWrites[] = {
        QStringLiteral("INSERT INTO doc (id, tip, org, podr, date) VALUES (902, 0, 1, 1, %1)").arg(Day(25)),
        "INSERT INTO doc_table (doc, num, goods, amount) VALUES (902, 1, 4, 6)",
        "UPDATE doc_table SET amount=amount+1 WHERE doc=901",
        QStringLiteral("UPDATE doc SET date=%1 WHERE id=901").arg(Day(21)),
        "DELETE FROM doc_table WHERE doc=902",
        "DELETE FROM doc WHERE id=902",
    };
    for (const QString& w : kWrites) EXPECT_EQ(run(w), SQLITE_OK) << w.toStdString() << ": " << sqlite3_errmsg(other);
  }
  sqlite3_close(other);
  EXPECT_EQ(Rows("SELECT org, IFNULL(podr,-1), date FROM rests_stale ORDER BY 2"),
            (QStringList{QStringLiteral("1|1|%1").arg(Day(25)), QStringLiteral("1|2|%1").arg(Day(20))}));
  const double seen = GetGoodsRest("1", "2", "3");
  RecalcSnapshots("1", kPlaces, kDates, "");
  const QString made = LedgerAsOf(kDates);
  EXPECT_EQ(made.toStdString(), Rebuilt().toStdString());
  EXPECT_EQ(seen, GetGoodsRest("1", "2", "3"));
}

// A file whose triggers are of an earlier form (without their conditions:
// the whole body ran for the program's own writes too) gets the present
// form when the program opens it; its snapshots stay, as no write went
// unmarked.
TEST_F(RestsStale, TriggersOfAnEarlierFormAreReplacedOnOpening) {
  const QString kTriggers = "SELECT name, sql FROM sqlite_master WHERE type='trigger' AND name LIKE 'rests\\_stale\\_%' "
                            "ESCAPE '\\' ORDER BY name";
  const QStringList present = Rows(kTriggers);
  ASSERT_EQ(present.size(), 8);
  for (const QString& row : present) {
    const QString name = row.section('|', 0, 0);
    QString sql = row.section('|', 1);
    const int when = sql.indexOf(" WHEN "), begin = sql.indexOf(" BEGIN ");
    if (when > 0) sql.remove(when, begin - when);
    dm->ExecSQL(TSqlText("DROP TRIGGER " + name), false);
    dm->ExecSQL(TSqlText(sql), false);
  }
  dm->Commit();
  ASSERT_NE(Rows(kTriggers), present);
  const QString snapshots = Value("SELECT COUNT(*) FROM rests WHERE doc IS NULL AND date>0");
  ASSERT_NE(snapshots, "0");
  dm->Commit();  // the first module holds no lock in the second one's way
  Tdm second;
  dm = &second;  // the module being created is the program's one
  ASSERT_TRUE(second.DataModuleCreate());
  EXPECT_EQ(Rows(kTriggers), present);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM rests WHERE doc IS NULL AND date>0"), snapshots);
  {
    TOwnDocWrites own;
    dm->ExecSQL("UPDATE doc_table SET amount=amount+1 WHERE id=(SELECT MIN(id) FROM doc_table)", false);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM rests_stale"), "0");
  }
  dm->ExecSQL("UPDATE doc_table SET amount=amount+1 WHERE id=(SELECT MIN(id) FROM doc_table)", false);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM rests_stale"), "1");
  dm->Rollback();
  dm = p.db;
}

}  // namespace
