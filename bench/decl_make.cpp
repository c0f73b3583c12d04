// Making a form-11 declaration from a quarter of 100,000 documents with
// 1,000,000 lines (5,000 goods of 250 producers that each make every kind, 5
// subdivisions, 50 suppliers: some 25,000 groups): mode 1 (issues
// from the documents) against the bare SQL aggregate of the same lines (per
// subdivision, code, producer and document kind, plus the section-2
// grouping), stepped over every row; and mode 2 (closing rests from the stock)
// against the same stock snapshots taken (the organisation and each
// subdivision at the quarter's end) with the section-2 grouping and the
// stock's grouping stepped. Form 8 is made from the same documents with the
// goods given beer and cider kinds, against the same aggregate over those
// kinds.
// Baseline: a floor (the same reading and snapshots, nothing stored).
#include <benchmark/benchmark.h>

#include <QRegularExpression>

#include "core/datamodule.h"
#include "core/ref_codes.h"
#include "decl/decl_7_8.h"
#include "refbooks/rests.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kDocs = 100000;
constexpr int kLinesPerDoc = 10;
constexpr int kGoods = 5000;
constexpr int kProducers = 250;
constexpr qint64 kStart = 1601510400;  // 01.10.2020
constexpr qint64 kEnd = 1609372800;    // 31.12.2020
void Setup() {
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  dm->ExecSQL("INSERT INTO lic (org, ser, begin, end) VALUES (1, 'Л-1', 0, 4000000000)", false);
  for (int p = 1; p <= 5; ++p)
    dm->ExecSQLFmt("INSERT INTO podr (id, org, name) VALUES (%d, 1, %s)", {p, QString("Магазин %1").arg(p)}, false);
  for (int p = 1; p <= 50; ++p) {
    dm->ExecSQLFmt("INSERT INTO postav (id, name, inn, vid) VALUES (%d, %s, %s, %d)",
                   {p, QString("Поставщик %1").arg(p), QString::number(p), p % 3}, false);
    dm->ExecSQLFmt("INSERT INTO postav_lic (id, postav, ser, begin, end) VALUES (%d, %d, 'L', 0, 4000000000)", {p, p},
                   false);
  }
  for (int p = 1; p <= kProducers; ++p)
    dm->ExecSQLFmt("INSERT INTO proizv (id, name, inn) VALUES (%d, %s, %s)",
                   {p, QString("Производитель %1").arg(p), QString::number(p)}, false);
  // Every producer makes goods of every kind: the goods' (kind, producer)
  // pairs are all different, so each subdivision holds about 5,000 groups.
  const QStringList codes = GetForm11KindCodes(true).split(',');
  for (int g = 1; g <= kGoods; ++g)
    dm->ExecSQLFmt("INSERT INTO goods (id, name, proizv, vid, volume) VALUES (%d, %s, %d, %s, 0.5)",
                   {g, QString("Товар %1").arg(g), 1 + (g / 20) % kProducers, codes[g % 20]}, false);
  // Every document of the quarter: 40 % purchases with supplier and licence,
  // the rest spread over the other kinds, transfers to another subdivision.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc (id, tip, num, org, podr, podr_pol, postav, lic, ttn, date) "
      "SELECT i, CASE WHEN i%%10<4 THEN 0 ELSE 1+i%%6 END, 'N' || i, 1, NULLIF(i%%6,0), "
      "CASE WHEN i%%10>=4 AND 1+i%%6=6 THEN 1+(i+1)%%5 END, 1+i%%50, 1+i%%50, 'T' || (i/3), "
      "%d+86400*(i%%92)+3600*(i%%24) FROM n",
      {kDocs, kStart}, false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d-1) "
      "INSERT INTO doc_table (doc, goods, amount, gtd) SELECT 1+i/%d, 1+abs(random())%%%d, 1+abs(random())%%12, "
      "CASE WHEN i%%7=0 THEN 'G' || (i%%13) END FROM n",
      {kDocs * kLinesPerDoc, kLinesPerDoc, kGoods}, false);
  dm->Commit();
}

// Drops what a making left (outside the timing).
void Forget(benchmark::State& state, const QString& id) {
  state.PauseTiming();
  if (!id.isEmpty()) DeleteDecl(id);
  dm->ExecSQLFmt("DELETE FROM rests WHERE date=%d", {kEnd}, true);
  state.ResumeTiming();
}

// The goods take form-12 kinds (beer, cider...) or back their form-11 ones,
// outside the timing.
void UseForm12Kinds(bool form12) {
  static bool now = false;
  if (now == form12) return;
  now = form12;
  const QStringList codes = (form12 ? GetForm12KindCodesNo260() : GetForm11KindCodes(true)).split(',');
  TPreparedSQL set(*dm, "UPDATE goods SET vid=? WHERE id=?");
  for (int g = 1; g <= kGoods; ++g) set.Exec({codes[g % (form12 ? codes.size() : 20)], g});
  dm->Commit();
}

void BM_MakeForm11Mode1(benchmark::State& state) {
  Setup();
  UseForm12Kinds(false);
  for (auto _ : state) {
    auto d = TDecl_11::CreateFromDocuments(20204, "1", 1);
    if (d->Id.isEmpty()) state.SkipWithError("nothing made");
    Forget(state, d->Id);
  }
}
BENCHMARK(BM_MakeForm11Mode1)->Unit(benchmark::kMillisecond);

void BM_MakeForm11Mode2(benchmark::State& state) {
  Setup();
  UseForm12Kinds(false);
  for (auto _ : state) {
    auto d = TDecl_11::CreateFromDocuments(20204, "1", 2);
    if (d->Id.isEmpty()) state.SkipWithError("nothing made");
    Forget(state, d->Id);
  }
}
BENCHMARK(BM_MakeForm11Mode2)->Unit(benchmark::kMillisecond);

void BM_MakeForm8Mode1(benchmark::State& state) {
  Setup();
  UseForm12Kinds(true);
  for (auto _ : state) {
    auto d = TDecl_8::CreateFromDocuments(20204, "1", 1);
    if (d->Id.isEmpty()) state.SkipWithError("nothing made");
    Forget(state, d->Id);
  }
}
BENCHMARK(BM_MakeForm8Mode1)->Unit(benchmark::kMillisecond);

// The lower bound: both aggregates of the lines, every row stepped.
void BareAggregate(benchmark::State& state, bool form8) {
  Setup();
  UseForm12Kinds(form8);
  const QString codes = (form8 ? GetForm12KindCodesNo260() : GetForm11KindCodes(true))
                            .split(',')
                            .replaceInStrings(QRegularExpression("^|$"), "'")
                            .join(',');
  const QString lines = QStringLiteral(
                            "FROM doc d JOIN doc_table t ON t.doc=d.id JOIN goods g ON g.id=t.goods WHERE d.org=1 "
                            "AND d.date>=%1 AND d.date<%2 AND g.vid IN (%3)")
                            .arg(kStart)
                            .arg(kEnd + 86400)
                            .arg(codes);
  const QString byKind = "SELECT d.podr, g.vid, g.proizv, d.tip, TOTAL(t.amount*g.volume) " + lines +
                         " GROUP BY d.podr, g.vid, g.proizv, d.tip";
  const QString bySupply =
      form8 ? "SELECT d.podr, g.vid, g.proizv, d.postav, d.tip, t.gtd, d.ttn, d.num, d.date, TOTAL(t.amount*g.volume) " +
                  lines + " AND d.tip IN (0,1) GROUP BY d.podr, g.vid, g.proizv, d.postav, t.gtd, d.ttn, d.num, d.date, d.tip"
            : "SELECT d.podr, g.vid, g.proizv, d.postav, d.lic, t.gtd, d.ttn, d.date, TOTAL(t.amount*g.volume) " +
                  lines + " AND d.tip=0 GROUP BY d.podr, g.vid, g.proizv, d.postav, d.lic, t.gtd, d.ttn, d.date";
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const QString& sql : {byKind, bySupply}) {
      TPreparedSQL st(*dm, sql);
      st.Open();
      while (st.Next()) {
        benchmark::DoNotOptimize(st.Value(4));
        ++rows;
      }
    }
  }
  state.counters["rows"] = rows;
}
// Mode 2's floor: the snapshots it takes each round (the organisation and
// each subdivision at the quarter's end, dropped again outside the timing),
// then the section-2 grouping and the stock's grouping per subdivision,
// code and producer, every row stepped.
void BM_BareMode2(benchmark::State& state) {
  Setup();
  UseForm12Kinds(false);
  const QString codes = GetForm11KindCodes(true)
                            .split(',')
                            .replaceInStrings(QRegularExpression("^|$"), "'")
                            .join(',');
  const QString bySupply = QStringLiteral(
                               "SELECT d.podr, g.vid, g.proizv, d.postav, d.lic, t.gtd, d.ttn, d.date, "
                               "TOTAL(t.amount*g.volume) FROM doc d JOIN doc_table t ON t.doc=d.id JOIN goods g ON "
                               "g.id=t.goods JOIN postav s ON s.id=d.postav WHERE d.org=1 AND d.tip=0 AND d.date>=%1 "
                               "AND d.date<%2 AND g.vid IN (%3) GROUP BY d.podr, g.vid, g.proizv, d.postav, d.lic, "
                               "t.gtd, d.ttn, d.date")
                               .arg(kStart)
                               .arg(kEnd + 86400)
                               .arg(codes);
  const QString byStock = QStringLiteral(
                              "SELECT r.podr, g.vid, g.proizv, TOTAL(r.amount*g.volume) FROM rests r JOIN goods g ON "
                              "g.id=r.goods WHERE r.org=1 AND r.date=%1 AND g.vid IN (%2) GROUP BY r.podr, g.vid, "
                              "g.proizv")
                              .arg(kEnd)
                              .arg(codes);
  int rows = 0;
  for (auto _ : state) {
    {
      TUnitOfWork uow;
      RecalcRests("1", QString(), kEnd, QString());
      for (int p = 1; p <= 5; ++p) RecalcRests("1", QString::number(p), kEnd, QString());
      uow.Commit();
    }
    rows = 0;
    for (const QString& sql : {bySupply, byStock}) {
      TPreparedSQL st(*dm, sql);
      st.Open();
      while (st.Next()) {
        benchmark::DoNotOptimize(st.Value(3));
        ++rows;
      }
    }
    Forget(state, QString());
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_BareMode2)->Unit(benchmark::kMillisecond);

void BM_BareAggregate(benchmark::State& state) { BareAggregate(state, false); }
BENCHMARK(BM_BareAggregate)->Unit(benchmark::kMillisecond);
void BM_BareAggregate8(benchmark::State& state) { BareAggregate(state, true); }
BENCHMARK(BM_BareAggregate8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv,
                        {{"BM_MakeForm11Mode1", "BM_BareAggregate", 1.2},
                         {"BM_MakeForm11Mode2", "BM_BareMode2"},
                         {"BM_MakeForm8Mode1", "BM_BareAggregate8"}});
}
