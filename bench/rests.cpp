// The rests ledger over 1,000,000 document lines of 10,000 goods in 5
// subdivisions with corrections:
// (a) a document of 1,000 lines moved through the ledger and (b) the full
// rebuild, each against a floor: the single SQL statement that computes the
// same figures;
// (c) the program's save of a 10,000-line purchase and (d) another program's
// bulk insert of 100,000 lines, each against the same writes with the six
// triggers that mark places stale dropped: what the marks cost a writer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "refbooks/doc_save.h"
#include "refbooks/rests.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_stale_triggers.h"

namespace {

constexpr int kGoods = 10000;
constexpr int kLinesPerDoc = 100;
constexpr int kDocs = 10000;  // 1,000,000 lines
constexpr qint64 kBase = 1672531200;  // 01.01.2023

void FillDatabase() {
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  for (int p = 1; p <= 5; ++p)
    dm->ExecSQLFmt("INSERT INTO podr (id, org, name) VALUES (%d, 1, %s)",
                   {p, QString("Магазин %1").arg(p)}, false);
  dm->ExecSQLFmt("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                 "INSERT INTO goods (id, name) SELECT i, 'Товар ' || i FROM n",
                 {kGoods}, false);
  // Documents of kinds 0..6 over two years, a correction of 1,000 goods
  // every 20th document; podr NULL for one document in ten.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc (id, tip, org, podr, podr_pol, date) SELECT i, "
      "CASE WHEN i%%20=0 THEN 7 ELSE abs(random())%%7 END, 1, "
      "CASE WHEN i%%10=3 THEN NULL ELSE 1+abs(random())%%5 END, 1+abs(random())%%5, "
      "%d+86400*(abs(random())%%730) FROM n",
      {kDocs, kBase}, false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc_table (doc, num, goods, amount) SELECT 1+i/%d, 1+i%%%d, "
      "1+(abs(random())%%%d), 1+abs(random())%%10 FROM n",
      {kDocs * kLinesPerDoc - 1, kLinesPerDoc, kLinesPerDoc, kGoods}, false);
  dm->Commit();
  CreateRestsIndexes(*dm);
  RecalcAllRests();
}

void Setup() {
  if (dm) return;
  OpenBenchProgram();
  FillDatabase();
}

// (a) A 1,000-line receipt then the same issue, alternately, through the ledger.
void BM_SaveDocument1000Lines(benchmark::State& state) {
  Setup();
  int sign = 1;
  for (auto _ : state) {
    TRestList l;
    for (int g = 1; g <= 1000; ++g) l.Add(g * 7, 1.5);
    ApplyDocRests("1", "2", kBase + 86400 * 700, l, sign);
    dm->Commit();
    sign = -sign;
  }
}
BENCHMARK(BM_SaveDocument1000Lines)->Unit(benchmark::kMillisecond);

// Lower bound of (a): one UPDATE of the 1,000 current rows.
void BM_SaveDocument1000Lines_SingleSQL(benchmark::State& state) {
  Setup();
  QString json = "[";
  for (int g = 1; g <= 1000; ++g) json += QString("%1[%2,1.5]").arg(g > 1 ? "," : "").arg(g * 7);
  json += "]";
  int sign = 1;
  for (auto _ : state) {
    dm->ExecSQLFmt(
        "WITH j AS MATERIALIZED (SELECT json_extract(value,'$[0]') AS goods, "
        "json_extract(value,'$[1]') AS amt FROM json_each(%s)) "
        "UPDATE rests SET amount=amount+%d*j.amt FROM j "
        "WHERE rests.goods IN (SELECT goods FROM j) AND rests.org=1 AND rests.podr=2 AND rests.date=0 AND rests.goods=j.goods",
        {json, sign}, false);
    dm->Commit();
    sign = -sign;
  }
}
BENCHMARK(BM_SaveDocument1000Lines_SingleSQL)->Unit(benchmark::kMillisecond);

// (b) The full rebuild.
void BM_RecalcAllRests(benchmark::State& state) {
  Setup();
  for (auto _ : state) RecalcAllRests();
  state.counters["rows"] = dm->GetFirstValue("SELECT COUNT(*) FROM rests WHERE date=0", "").toDouble();
  state.counters["total"] =
      dm->GetFirstValue("SELECT TOTAL(amount) FROM rests WHERE date=0", "").toDouble();
}
BENCHMARK(BM_RecalcAllRests)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Lower bound of (b): the one aggregate that yields the same current rests
// (start at the latest correction, add the movements of later days).
void BM_RecalcAllRests_SingleSQL(benchmark::State& state) {
  Setup();
  const char* sql =
      "WITH cpa AS MATERIALIZED (SELECT org, pk, goods, MAX(date) AS cdate, amt FROM "
      "(SELECT d.org AS org, IFNULL(d.podr,-1) AS pk, t.goods AS goods, d.date AS date, "
      "TOTAL(t.amount) AS amt FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.tip=7 "
      "GROUP BY 1,2,3,4) GROUP BY 1,2,3), "
      "mv AS (SELECT d.org AS org, IFNULL(d.podr,-1) AS pk, t.goods AS goods, d.date AS date, "
      "CASE WHEN d.tip IN (0,3,4) THEN t.amount ELSE -t.amount END AS q FROM doc d "
      "JOIN doc_table t ON t.doc=d.id WHERE d.tip BETWEEN 0 AND 6 "
      "UNION ALL SELECT d.org, IFNULL(d.podr_pol,-1), t.goods, d.date, t.amount FROM doc d "
      "JOIN doc_table t ON t.doc=d.id WHERE d.tip=6), "
      "agg AS MATERIALIZED (SELECT m.org AS org, m.pk AS pk, m.goods AS goods, TOTAL(m.q) AS q "
      "FROM mv m LEFT JOIN cpa c ON c.org=m.org AND c.pk=m.pk AND c.goods=m.goods "
      "WHERE c.cdate IS NULL OR m.date>c.cdate GROUP BY 1,2,3) "
      "SELECT COUNT(*), TOTAL(r) FROM (SELECT IFNULL(c.amt,0)+a.q AS r FROM agg a "
      "LEFT JOIN cpa c ON c.org=a.org AND c.pk=a.pk AND c.goods=a.goods "
      "UNION ALL SELECT c.amt FROM cpa c WHERE NOT EXISTS (SELECT 1 FROM agg a "
      "WHERE a.org=c.org AND a.pk=c.pk AND a.goods=c.goods))";
  double total = 0;
  for (auto _ : state) {
    TQueryPtr q = dm->OpenSQL(TSqlText(sql));
    q->First();
    total = q->Field(1).AsFloat();
  }
  state.counters["total"] = total;
}
BENCHMARK(BM_RecalcAllRests_SingleSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// (c) SaveDocument of a new purchase of 10,000 lines (each goods once) into
// subdivision 3 near the end of the history above, committed; the document
// is deleted after each round, untimed.
// Baseline: the same save with the six stale-mark triggers dropped (put
// back after the round, untimed).
void SaveRounds(benchmark::State& state, bool withoutTriggers) {
  Setup();
  for (auto _ : state) {
    state.PauseTiming();
    if (withoutTriggers) DropStaleMarkTriggers(dm->Handle());
    dm->Commit();
    TDocRecord d;
    d.tip = DocPurchase;
    d.org = "1";
    d.podr = "3";
    d.date = kBase + 86400 * 700;
    d.lines.reserve(kGoods);
    for (int g = 1; g <= kGoods; ++g) d.lines.append(TDocLine(g, 1.5));
    state.ResumeTiming();
    if (!SaveDocument(d, nullptr)) state.SkipWithError("not saved");
    state.PauseTiming();
    DeleteDocument(d.id);
    if (withoutTriggers) PutBackStaleMarkTriggers(dm->Handle());
    dm->Commit();
    state.ResumeTiming();
  }
}
void BM_SaveDocument10000Lines(benchmark::State& state) { SaveRounds(state, false); }
BENCHMARK(BM_SaveDocument10000Lines)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_SaveDocument10000Lines_NoTriggers(benchmark::State& state) { SaveRounds(state, true); }
BENCHMARK(BM_SaveDocument10000Lines_NoTriggers)->Unit(benchmark::kMillisecond)->Iterations(5);

// (d) Another program on the same file (a connection of its own, none of
// the program's functions) inserts 100 purchases of 1,000 lines each, dated
// day after day in the 5 subdivisions, by one statement per table in one
// transaction, rolled back after each round, untimed.
// Baseline: the same insert with the six stale-mark triggers dropped in
// that transaction.
void OutsideRounds(benchmark::State& state, bool withoutTriggers) {
  Setup();
  dm->Commit();  // the program holds no lock in the other's way
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dm->DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.SkipWithError("not opened");
    sqlite3_close(db);
    return;
  }
  // The whole insert stays in memory until the rollback.
  sqlite3_exec(db, "PRAGMA cache_size=-524288", nullptr, nullptr, nullptr);
  const std::string docs = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<99) "
                           "INSERT INTO doc (id, tip, org, podr, date) SELECT 1000000+i, 0, 1, 1+i%5, " +
                           std::to_string(kBase) + "+86400*(600+i) FROM n";
  const char* lines = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<99999) "
                      "INSERT INTO doc_table (doc, num, goods, amount) SELECT 1000000+i/1000, 1+i%1000, "
                      "1+(i*7)%10000, 1+i%10 FROM n";
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (withoutTriggers && DropStaleMarkTriggers(db) == 0) state.SkipWithError("no triggers");
    state.ResumeTiming();
    if (sqlite3_exec(db, docs.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, lines, nullptr, nullptr, nullptr) != SQLITE_OK)
      state.SkipWithError(sqlite3_errmsg(db));
    state.PauseTiming();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  sqlite3_close(db);
}
void BM_OutsideInsert100000Lines(benchmark::State& state) { OutsideRounds(state, false); }
BENCHMARK(BM_OutsideInsert100000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_OutsideInsert100000Lines_NoTriggers(benchmark::State& state) { OutsideRounds(state, true); }
BENCHMARK(BM_OutsideInsert100000Lines_NoTriggers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv,
                        {{"BM_SaveDocument1000Lines", "BM_SaveDocument1000Lines_SingleSQL"},
                         {"BM_RecalcAllRests", "BM_RecalcAllRests_SingleSQL"},
                         {"BM_SaveDocument10000Lines", "BM_SaveDocument10000Lines_NoTriggers", 1.05},
                         {"BM_OutsideInsert100000Lines", "BM_OutsideInsert100000Lines_NoTriggers", 1.3}});
}
