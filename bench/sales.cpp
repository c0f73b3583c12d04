// The sales report of June over all goods and both subdivisions, with and
// without document rows (argument: with documents), made up to a filled
// grid that is shown, on the benchmarks' year (support/bench_year.h) with
// the ledger up to date. Against it the bare SQL of the same rows:
// quantities and line sums of each kind per goods (or per goods and
// document) and the two dates' rests, every row stepped. The first make,
// with June's two snapshots taken away so that it writes them, is
// reported beside it against the same baseline.
// Baseline: a reference, not a floor: SQL adds the lines up (GROUP BY)
// where the program reads them plainly and adds them up itself, and no
// goods catalogue is read; the first makes alone compute and write
// snapshots.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <memory>

#include "reports/forms/report_grid.h"
#include "support/bench_main.h"
#include "support/bench_year.h"

namespace {

using namespace benchyear;

TVedomostOptions June(const benchmark::State& state) {
  TVedomostOptions o = Month(6);
  o.Kind = TVedomostOptions::Sales;
  o.ByDocs = state.range(0) != 0;
  return o;
}

void BM_SalesJune(benchmark::State& state) {
  Setup();
  std::unique_ptr<TReportGrid> grid(NewGrid(TVedomostOptions::Sales));
  const TVedomostOptions o = June(state);
  for (auto _ : state) {
    Make(*grid, o);
    benchmark::DoNotOptimize(grid->model()->rowCount());
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_SalesJune)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first make: June's two dates' snapshots are written first.
void BM_SalesJuneFirstMake(benchmark::State& state) {
  Setup();
  std::unique_ptr<TReportGrid> grid(NewGrid(TVedomostOptions::Sales));
  const TVedomostOptions o = June(state);
  for (auto _ : state) {
    state.PauseTiming();
    {
      TSnapshotsAside aside(o, false);
      state.ResumeTiming();
      Make(*grid, o);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_SalesJuneFirstMake)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same rows by bare SQL: quantities and sums of each kind per goods
// (or per goods and document), the two dates' rests, every row stepped.
void BM_SalesJuneBareSQL(benchmark::State& state) {
  Setup();
  const bool docs = state.range(0) != 0;
  QStringList kinds;
  for (int tip = 0; tip <= 5; ++tip)
    kinds << QStringLiteral("TOTAL(CASE WHEN d.tip=%1 THEN t.amount END), TOTAL(CASE WHEN d.tip=%1 THEN t.sum END)")
                 .arg(tip);
  const QString moves = QStringLiteral(
                            "SELECT t.goods, %1%2 FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.org=1 AND "
                            "d.date BETWEEN ? AND ? AND d.tip BETWEEN 0 AND 5 GROUP BY t.goods%3")
                            .arg(kinds.join(", "), docs ? QStringLiteral(", d.id, d.num, d.date, d.tip") : QString(),
                                 docs ? QStringLiteral(", d.id") : QString());
  int rows = 0;
  for (auto _ : state) rows = StepBareRows(moves, docs ? 17 : 13, June(state));
  state.counters["rows"] = rows;
}
BENCHMARK(BM_SalesJuneBareSQL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QApplication app(qargc, argv);  // the report grid is a widget
  return benchmain::Run(argc, argv,
                        {{"BM_SalesJune/0", "BM_SalesJuneBareSQL/0", 2},
                         {"BM_SalesJuneFirstMake/0", "BM_SalesJuneBareSQL/0"},
                         {"BM_SalesJune/1", "BM_SalesJuneBareSQL/1", 2},
                         {"BM_SalesJuneFirstMake/1", "BM_SalesJuneBareSQL/1"}});
}
