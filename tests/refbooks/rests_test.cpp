// The stock-rests ledger: the incremental rests after every save, edit and
// delete must equal both a full rebuild and an independent reckoning.
#include "refbooks/rests.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QMap>
#include <QVector>
#include <cmath>
#include <random>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "refbooks/doc_save.h"
#include "support/test_env.h"

namespace {

constexpr qint64 kBase = 1704067200;  // 01.01.2024
// The multiplication runs in 64 bits, so a large day number cannot overflow; Day(5) is 1704067200
// + 432000 = 1704499200. Every value is a midnight, so two documents of the same Day share one
// exact moment.
qint64 Day(int k) { return kBase + qint64(k) * 86400; }

using TDocRec = TDocRecord;

using TRestMap = QMap<QString, double>;  // "org|podr|goods" -> amount
// An organisation's own place has an empty middle part: goods 2 of organisation 1 without a
// subdivision is "1||2". The maps from the table and from the reckoning must both build their keys
// here, or the same place would not meet itself in ExpectSame.
QString Key(const QString& org, const QString& podr, int goods) {
  return org + "|" + podr + "|" + QString::number(goods);
}

// The map docs is the test's own copy of the documents stored through New, Edit and Remove, and
// Model reckons from it without reading the database. A document written by SQL or by calling Save
// directly is unknown to Model, so CheckAll would then compare the ledger with a figure that lacks
// it.
class RestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The histories commit after every step; the disk need not follow.
    sqlite3_exec(dm->Handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    CreateRestsIndexes(*dm);
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'С подразделениями')", true);
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (2, 'Без подразделений')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин 1')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (2, 1, 'Магазин 2')", true);
    // The id is the last digit of the name, barcode and alccode, so a test can find the same goods
    // by any of them. ModelMap goes through the same six ids and has to be widened together with
    // this loop.
    for (int g = 1; g <= 6; ++g)
      dm->ExecSQLFmt("INSERT INTO goods (id, name, barcode, alccode) VALUES (%d, %s, %s, %s)",
                     {g, QString("Товар %1").arg(g), QString("460000000000%1").arg(g),
                      QString("000000000000000000%1").arg(g)},
                     true);
  }

  // The editor's save and delete (refbooks/doc_save.h).
  bool Save(TDocRec& d, const TDocRec* stored) { return SaveDocument(d, stored); }
  void Delete(const TDocRec& d) { DeleteDocument(d); }

  // Stores a new document and keeps the saved record under the id that the save gave it. A refused
  // save returns null and leaves docs as it was, so a caller may use the result unchecked only
  // where the save has to succeed.
  TDocRec* New(int tip, const QString& podr, int day, QVector<TDocLine> lines,
               const QString& podrPol = QString(), const QString& org = "1") {
    TDocRec d;
    d.tip = tip;
    d.org = org;
    d.podr = podr;
    d.podrPol = podrPol;
    d.date = Day(day);
    d.lines = std::move(lines);
    if (!Save(d, nullptr)) return nullptr;
    docs[d.id] = d;
    return &docs[d.id];
  }

  // Works on two copies: stored is the document as the ledger last counted it, which the save
  // needs to take the old movement back, and d carries the change. The entry in docs is replaced
  // only after the save succeeds, so a refused edit leaves the reckoning in step with the
  // database.
  bool Edit(const QString& id, const std::function<void(TDocRec&)>& change) {
    TDocRec stored = docs[id];
    TDocRec d = stored;
    change(d);
    if (!Save(d, &stored)) return false;
    docs[id] = d;
    return true;
  }

  // The id must be one that docs holds: the index operator would otherwise insert an empty record
  // and pass that to the delete.
  void Remove(const QString& id) {
    Delete(docs[id]);
    docs.remove(id);
  }

  // The rest reckoned from the documents alone, as of a date (0: now).
  double Model(const QString& org, const QString& podr, int goods, qint64 asOf = 0) const {
    // A date given as asOf is inclusive: a document dated exactly then still counts.
    const qint64 bound = asOf == 0 ? std::numeric_limits<qint64>::max() : asOf;
    // With no correction found, -1 lies below the documents' dates, so the second loop skips none
    // of them on account of a checkpoint.
    qint64 cpDate = -1;
    double start = 0;
    // Looks for the latest correction of this place that has a line for the goods; one without
    // such a line says nothing about them and is passed over. The map is ordered by id and not by
    // date, so a later date has to replace the start whenever it turns up, and equal dates add up.
    for (const TDocRec& d : docs) {
      if (d.tip != DocCorrection || d.org != org || d.podr != podr || d.date > bound) continue;
      bool has = false;
      double sum = 0;
      for (const TDocLine& l : d.lines)
        if (l.goods == goods) {
          // Kept apart from the sum because a correction to 0 is a real starting point, not a
          // missing one.
          has = true;
          sum += l.amount.ToDouble();
        }
      if (!has) continue;
      if (d.date > cpDate) {
        cpDate = d.date;
        start = sum;
      } else if (d.date == cpDate) {
        start += sum;
      }
    }
    double rest = start;
    for (const TDocRec& d : docs) {
      // What is dated at or before the correction is already inside its figure. With a correction
      // to 20 on day 6, a sale of 4 on day 6 is skipped, while a return of 1 on day 7 and a
      // transfer of 2 out on day 8 give 20 + 1 - 2 = 19.
      if (d.org != org || d.date <= cpDate || d.date > bound) continue;
      double q = 0;
      for (const TDocLine& l : d.lines)
        if (l.goods == goods) q += l.amount.ToDouble();
      if (IsIncomeDocTip(d.tip) && d.podr == podr) rest += q;
      if (IsOutcomeDocTip(d.tip) && d.podr == podr) rest -= q;
      // A transfer touches two places, so both sides are tested independently; if sender and
      // receiver are the same place, the two steps cancel out. An empty receiver means the
      // organisation itself.
      if (d.tip == DocTransfer) {
        if (d.podr == podr) rest -= q;
        if (d.podrPol == podr) rest += q;
      }
    }
    return rest;
  }

  // Current rows; fails the test when a place holds two of them.
  TRestMap Current() {
    // Date 0 marks a current row; snapshots and the rows of corrections carry real dates. If a
    // place has a second current row for the same goods the check fails but the loop goes on, and
    // the later row wins in the map.
    TRestMap m;
    TQueryPtr q = dm->OpenSQL("SELECT org, podr, goods, amount FROM rests WHERE date=0");
    for (q->First(); !q->Eof(); q->Next()) {
      QString k = Key(q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsInteger());
      EXPECT_FALSE(m.contains(k)) << "two current rows for " << k.toStdString();
      m[k] = q->Field(3).AsFloat();
    }
    return m;
  }

  double Rest(const QString& org, const QString& podr, int goods) {
    // Goods without a current row read as 0, so this cannot tell a missing row from a zero one.
    return Current().value(Key(org, podr, goods), 0);
  }

  static void ExpectSame(const TRestMap& a, const TRestMap& b, const char* what) {
    // The keys of both maps are joined, so a row that stands on one side only is compared with 0.
    // A missing row and a zero row therefore count as equal, as the reckoning gives a figure for
    // every goods while the ledger may have no row.
    QSet<QString> keys;
    for (auto it = a.begin(); it != a.end(); ++it) keys.insert(it.key());
    for (auto it = b.begin(); it != b.end(); ++it) keys.insert(it.key());
    for (const QString& k : keys)
      EXPECT_NEAR(a.value(k, 0), b.value(k, 0), 1e-6) << what << " at " << k.toStdString();
  }

  TRestMap ModelMap() const {
    TRestMap m;
    // These are all the places SetUp creates. Splitting "1|" keeps the empty second part, which is
    // the organisation without a subdivision.
    const QStringList places = {"1|", "1|1", "1|2", "2|"};
    for (const QString& p : places) {
      const QStringList op = p.split('|');
      for (int g = 1; g <= 6; ++g) m[Key(op[0], op[1], g)] = Model(op[0], op[1], g);
    }
    return m;
  }

  // Incremental rests against the reckoning and against a full rebuild run
  // on the same data; the table is put back afterwards so that the next step
  // goes on from the incremental state.
  void CheckAll() {
    // Taken before the rebuild below overwrites the current rows.
    const TRestMap inc = Current();
    ExpectSame(inc, ModelMap(), "incremental vs reckoning");
    // Rows with a date and no document are the snapshots; a correction's rows carry its document.
    // Each snapshot is held against the reckoning as of its own date, so a backdated document that
    // failed to move it shows up here.
    TQueryPtr snaps = dm->OpenSQL(
        "SELECT org, podr, goods, date, amount FROM rests WHERE date>0 AND doc IS NULL");
    for (snaps->First(); !snaps->Eof(); snaps->Next())
      EXPECT_NEAR(snaps->Field(4).AsFloat(),
                  Model(snaps->Field(0).AsString(), snaps->Field(1).AsString(),
                        snaps->Field(2).AsInteger(), snaps->Field(3).AsLargeInt()),
                  1e-6)
          << "snapshot";
    // These rows are read back only after the table has been rebuilt and emptied, so the query has
    // to be opened before RecalcAllRests.
    TQueryPtr saved = dm->OpenSQL("SELECT id, org, podr, goods, date, doc, amount FROM rests");
    RecalcAllRests();
    ExpectSame(inc, Current(), "incremental vs full rebuild");
    dm->ExecSQL("DELETE FROM rests", false);
    // The ids go back unchanged, and an empty doc must return as NULL: otherwise the snapshot
    // query above would no longer find the row at the next step.
    for (saved->First(); !saved->Eof(); saved->Next())
      dm->ExecSQLFmt(
          "INSERT INTO rests (id, org, podr, goods, date, doc, amount) VALUES (%s, %s, %s, %s, "
          "%s, %s, %s)",
          {saved->Field(0).AsLargeInt(), saved->Field(1).AsLargeInt(),
           NullIfEmptyLower(saved->Field(2).AsString()), saved->Field(3).AsLargeInt(),
           saved->Field(4).AsLargeInt(), NullIfEmptyLower(saved->Field(5).AsString()),
           saved->Field(6).AsFloat()},
          false);
    dm->Commit();
  }

  // As a member it is constructed before SetUp runs, which already works through dm. The test
  // framework builds a new fixture for each test, so both the database and docs start afresh.
  TTestProgram p;
  QMap<QString, TDocRec> docs;
};

// ---------------------------------------------------------------------------

TEST(RestListTest, AddMergesAndIndexesAreChecked) {
  // The second Add of goods 5 joins the first, 1.5 + 2 = 3.5, and the goods keep their original
  // position ahead of 3 until Sort.
  TRestList l;
  l.Add(5, 1.5);
  l.Add(3, 1);
  l.Add(5, 2);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_DOUBLE_EQ(l.GetAmount(0), 3.5);
  EXPECT_EQ(l.GoodsIdList(), "5,3");
  l.Sort();
  EXPECT_EQ(l.GoodsIdList(), "3,5");
  l.Add(5, 1);  // the index follows the sort
  EXPECT_DOUBLE_EQ(l.GetAmount(1), 4.5);
  TRestItem it;
  // The list has two items, so -1 and 2 are the nearest indexes outside it on either side.
  for (int bad : {-1, 2}) {
    try {
      l.GetItem(bad, it);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("TRestList.get_item: Неверный индекс! "));
      EXPECT_TRUE(e.Message().contains("rests_test.cpp"));
    }
  }
  EXPECT_THROW(l.GetAmount(2), Exception);
  EXPECT_THROW(l.SetAmount(-1, 0), Exception);
  EXPECT_THROW(l.AddAmount("x1", 1), Exception);
  try {
    l.AddAmountText("1", "abc");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "\"abc\" некорректное числовое значение");
  }
  // The clone belongs to the caller. Adding goods 7 with sign -1 gives it a third item of -2,
  // while the source still counts two, which shows that they share no items.
  std::unique_ptr<TRestList> c(l.Clone());
  c->AddSigned({7, 2}, -1);
  EXPECT_EQ(c->GoodsIdList(), "3,5,7");
  EXPECT_DOUBLE_EQ(c->GetAmount(2), -2);
  EXPECT_EQ(l.Count(), 2);
}

// A history of one goods in shop 1, step by step, with the figure computed
// by hand after each step.
TEST_F(RestsTest, HandComputedHistory) {
  // Filled in by the steps as they run and read by later ones, so the lambdas capture them by
  // reference and the order of the steps matters.
  QString purchase, correction, late;
  struct Step {
    const char* what;
    std::function<void()> run;
    double shop1, shop2;
  };
  // Each step goes on from the one before. Once the correction to 15 moves to day 3 it no longer
  // absorbs the later documents: 15 - 1 + 10 - 3 - 4 + 1 - 2 = 16. Deleting it leaves 1, and
  // deleting the first purchase leaves -9, as rests may go below zero.
  const std::vector<Step> steps = {
      {"purchase 10 on day 5", [&] { purchase = New(0, "1", 5, {{1, 10}})->id; }, 10, 0},
      {"sale 3 on day 6", [&] { New(2, "1", 6, {{1, 3}}); }, 7, 0},
      {"return from buyer 1 on day 7", [&] { New(3, "1", 7, {{1, 1}}); }, 8, 0},
      {"transfer 2 to shop 2 on day 8", [&] { New(6, "1", 8, {{1, 2}}, "2"); }, 6, 2},
      {"correction to 20 on day 6", [&] { correction = New(7, "1", 6, {{1, 20}})->id; }, 19, 2},
      {"sale 4 on the correction's day", [&] { New(2, "1", 6, {{1, 4}}); }, 19, 2},
      {"sale 1 before the correction", [&] { New(2, "1", 4, {{1, 1}}); }, 19, 2},
      {"purchase 5 after the correction", [&] { late = New(0, "1", 7, {{1, 5}})->id; }, 24, 2},
      {"that purchase edited to 2", [&] { Edit(late, [](TDocRec& d) { d.lines = {{1, 2}}; }); },
       21, 2},
      {"that purchase moved to shop 2", [&] { Edit(late, [](TDocRec& d) { d.podr = "2"; }); },
       19, 4},
      {"correction edited to 15", [&] { Edit(correction, [](TDocRec& d) { d.lines = {{1, 15}}; }); },
       14, 4},
      {"correction moved to day 3",
       [&] { Edit(correction, [](TDocRec& d) { d.date = Day(3); }); }, 15 - 1 + 10 - 3 - 4 + 1 - 2, 4},
      {"correction deleted", [&] { Remove(correction); }, 10 - 3 + 1 - 2 - 4 - 1, 4},
      {"first purchase deleted", [&] { Remove(purchase); }, -3 + 1 - 2 - 4 - 1, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run();
    EXPECT_NEAR(Rest("1", "1", 1), s.shop1, 1e-9);
    EXPECT_NEAR(Rest("1", "2", 1), s.shop2, 1e-9);
    CheckAll();
  }
}

// The organisation without subdivision keeps its own rests, next to its
// subdivisions and next to an organisation that has none.
TEST_F(RestsTest, OrganisationWithoutSubdivision) {
  New(0, "", 1, {{2, 7}});
  New(0, "1", 1, {{2, 5}});
  New(0, "", 1, {{2, 3}}, "", "2");
  New(6, "", 2, {{2, 1}}, "2");  // from the organisation itself to shop 2
  New(7, "", 3, {{2, 9}}, "", "2");
  EXPECT_DOUBLE_EQ(Rest("1", "", 2), 6);
  EXPECT_DOUBLE_EQ(Rest("1", "1", 2), 5);
  EXPECT_DOUBLE_EQ(Rest("1", "2", 2), 1);
  EXPECT_DOUBLE_EQ(Rest("2", "", 2), 9);
  // The same goods are asked for by id, by alccode and by barcode in turn.
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "", "2"), 6);
  EXPECT_DOUBLE_EQ(GetGoodsRest("2", "", "0000000000000000002"), 9);
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "4600000000002"), 5);
  CheckAll();
}

TEST_F(RestsTest, SnapshotsFollowLaterChanges) {
  New(0, "1", 1, {{1, 10}});
  New(7, "1", 10, {{1, 50}});
  // Snapshots on day 5 and on the checkpoint's day (the latter is not written).
  EXPECT_TRUE(RecalcRests("1", "1", Day(5), "1"));
  EXPECT_FALSE(RecalcRests("1", "1", Day(5), "1"));
  EXPECT_FALSE(RecalcRests("1", "1", Day(10), "1"));
  New(2, "1", 3, {{1, 2}});  // before the checkpoint: the snapshot drops, the current rest stays
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT amount FROM rests WHERE date=%d AND doc IS NULL",
                                 {Day(5)}, "none"),
            "8");
  EXPECT_DOUBLE_EQ(Rest("1", "1", 1), 50);
  CheckAll();
  // Every goods gets a current row, even one that never moved.
  dm->ExecSQL("DELETE FROM rests WHERE date=0", true);
  // An empty goods list means all goods, hence six rows. The 50 comes back from the correction's
  // own row of day 10, which the deletion of date 0 rows left in place.
  EXPECT_TRUE(RecalcRests("1", "1", 0, ""));
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM rests WHERE date=0", ""), "6");
  EXPECT_DOUBLE_EQ(Rest("1", "1", 1), 50);
}

// Without a checkpoint or snapshot the reckoning starts at date 1: a
// movement dated on the first day of the clock counts for the current row as
// it did when the document moved it.
TEST_F(RestsTest, RecalcWithoutStartCountsEveryMovementAfterDateOne) {
  TRestList l;
  l.Add(1, 4);
  // Moves only the ledger. The document behind the movement is written by SQL afterwards, so that
  // the recalculation has something to count.
  AddDocRests("1", "1", 43200, l);
  dm->ExecSQL("INSERT INTO doc (tip, org, podr, date) VALUES (0, 1, 1, 43200)", false);
  dm->ExecSQL("INSERT INTO doc_table (doc, num, goods, amount) VALUES (last_insert_rowid(), 1, 1, 4)",
              false);
  EXPECT_DOUBLE_EQ(Rest("1", "1", 1), 4);
  EXPECT_TRUE(RecalcRests("1", "1", 0, "1"));
  EXPECT_DOUBLE_EQ(Rest("1", "1", 1), 4);
  EXPECT_TRUE(RecalcRests("1", "1", Day(0), "1"));
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT amount FROM rests WHERE date=%d", {Day(0)}, ""), "4");
}

TEST_F(RestsTest, ChangeAppliesTheDifference) {
  // The lists cover the three cases: goods 3 only in the old one, 10 - 2 = 8; goods 5 only in the
  // new one, 10 + 4 = 14; goods 6 in both, 10 + 3 - 5 = 8.
  New(0, "1", 1, {{3, 10}, {5, 10}, {6, 10}});
  TRestList oldL, newL;
  oldL.Add(3, 2);
  oldL.Add(6, 5);
  newL.Add(5, 4);
  newL.Add(6, 3);
  ChangeDocRests("1", "1", Day(2), oldL, newL);  // incoming: new minus old
  EXPECT_DOUBLE_EQ(Rest("1", "1", 3), 8);
  EXPECT_DOUBLE_EQ(Rest("1", "1", 5), 14);
  EXPECT_DOUBLE_EQ(Rest("1", "1", 6), 8);
}

TEST_F(RestsTest, SecondCorrectionOnTheSameDayConflicts) {
  New(7, "1", 4, {{2, 5}, {3, 1}});
  TDocRec d;
  d.tip = 7;
  d.podr = "1";
  d.date = Day(4);
  d.lines = {{4, 1}, {3, 2}};
  // Goods 3 stand in both corrections at the same place and moment, so the save is refused and no
  // second document remains.
  EXPECT_FALSE(Save(d, nullptr));
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM doc", ""), "1");
  QString conflict;
  TRestList l;
  l.Add(4, 1);
  l.Add(3, 2);
  InsertDocRests("1", "1", "999", Day(4), l, conflict);
  // The conflict gives the name of the goods that clash, not of the first in the list, and goods
  // 4, which have no clash, get no row either.
  EXPECT_EQ(conflict, "Товар 3");
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM rests WHERE doc=999", ""), "0");
  // Another subdivision or another day is no conflict.
  InsertDocRests("1", "2", "999", Day(4), l, conflict);
  // The variable still held the name from the refused call, so a successful call has to clear it.
  EXPECT_TRUE(conflict.isEmpty());
}

TEST_F(RestsTest, FailureInTheMiddleLeavesTheRests) {
  New(0, "1", 1, {{1, 10}, {2, 10}});
  New(0, "2", 1, {{1, 10}});
  RecalcRests("1", "1", Day(5), "");
  const TRestMap before = Current();
  // Counts rows of every kind, so a leftover row is noticed even where its amount is 0 and
  // ExpectSame would let it pass.
  const int rows = dm->GetFirstValue("SELECT COUNT(*) FROM rests", "").toInt();
  // Rows of goods 4 cannot be written: the list's other goods are updated first.
  dm->ExecSQL("CREATE TRIGGER no4 BEFORE INSERT ON rests WHEN NEW.goods=4 AND NEW.podr=1 "
              "BEGIN SELECT RAISE(ABORT, 'запрет'); END",
              true);
  TRestList l;
  l.Add(1, 3);
  l.Add(2, 3);
  l.Add(4, 3);
  EXPECT_THROW(SubtractDocRests("1", "1", Day(2), l), Exception);
  ExpectSame(before, Current(), "after a failed apply");
  // A transfer whose receiving side fails: the sending side is undone too.
  TDocRec d;
  // The trigger refuses goods 4 only in shop 1, so the sending shop 2 can be written and the
  // failure comes on the receiving side.
  d.tip = 6;
  d.podr = "2";
  d.podrPol = "1";
  d.date = Day(2);
  d.lines = {{1, 4}, {4, 1}};
  EXPECT_THROW(Save(d, nullptr), Exception);
  ExpectSame(before, Current(), "after a failed transfer");
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM rests", "").toInt(), rows);
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM doc", ""), "2");
}

// Random histories of every kind, in two subdivisions and without one,
// backdated ones included, with an occasional snapshot.
TEST_F(RestsTest, RandomHistoriesMatchFullRecalculation) {
  // The seed is fixed, so with the same standard library a failing step can be reached again by
  // its traced number.
  std::mt19937 rng(20240101);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const QStringList podrs = {"", "1", "2"};
  auto randomLines = [&](int tip) {
    QVector<TDocLine> lines;
    const int n = rnd(1, 4);
    // Halves and quarters are exact in binary, so the sums gather no rounding error. A correction
    // may set 0, and the same goods may come up in several lines, whose amounts add up.
    for (int i = 0; i < n; ++i)
      lines.append({rnd(1, 6), tip == 7 ? rnd(0, 40) / 2.0 : rnd(1, 20) / 4.0});
    return lines;
  };
  for (int step = 0; step < 250; ++step) {
    SCOPED_TRACE(step);
    // With no documents there is nothing to edit or remove, so the step must create one. Otherwise
    // half the steps create, three in ten edit, one removes and one takes a snapshot.
    const int action = docs.isEmpty() ? 0 : rnd(0, 9);
    if (action <= 4) {
      const int tip = rnd(0, 8);
      const QString org = rnd(0, 4) == 0 ? "2" : "1";
      const QString podr = org == "2" ? "" : podrs[rnd(0, 2)];
      const QString pol = tip == 6 && org == "1" ? podrs[rnd(0, 2)] : QString();
      // The save may be refused, for instance for a second correction of the same goods on one
      // day; the result is ignored because docs then stays unchanged too.
      New(tip, podr, rnd(0, 30), randomLines(tip), pol, org);
    } else if (action <= 7) {
      const QString id = docs.keys()[rnd(0, docs.size() - 1)];
      const int what = rnd(0, 3);
      Edit(id, [&](TDocRec& d) {
        if (what == 0 || what == 3) d.lines = randomLines(d.tip);
        if (what == 1) d.date = Day(rnd(0, 30));
        if (what == 2 && d.org == "1") d.podr = podrs[rnd(0, 2)];
        if (what == 3 && d.tip == 6) d.podrPol = podrs[rnd(0, 2)];
      });
    } else if (action == 8) {
      Remove(docs.keys()[rnd(0, docs.size() - 1)]);
    } else {
      const QString org = rnd(0, 4) == 0 ? "2" : "1";
      RecalcRests(org, org == "2" ? "" : podrs[rnd(0, 2)], Day(rnd(0, 30)),
                  rnd(0, 1) ? "" : QString::number(rnd(1, 6)));
      dm->Commit();
    }
    CheckAll();
    // Later steps would build on the wrong state and only repeat the failure, so the first failing
    // step is the last one run.
    if (HasFailure()) break;
  }
}

}  // namespace
