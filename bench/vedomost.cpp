// The turnover sheet made up to a filled grid that is shown, on the
// benchmarks' year (support/bench_year.h), over all goods and both
// subdivisions: June over 5,000 goods by goods and with documents, the year
// with documents (arguments: with documents, a year), the year with
// documents over 50,000 goods (a database of its own), and June over 50,000
// goods by goods and with documents. The first makes, which write the
// snapshots, are measured apart: June's with its two dates' snapshots taken
// away, the year's with none at all (a ledger no report has read yet).
// Baselines. June over 50,000 goods: the sheet's own statements run bare
// (its catalogue read of the goods in name order with their groups, the
// two dates' rests and the period's document lines, every row stepped and
// every column read), a floor: the program reads the same rows and adds
// them up itself. The other pairs: a reference, not a floor: the same
// figures by bare SQL (the period's lines summed per goods, or per goods
// and document, by GROUP BY, and the two dates' rests), where the grouping
// is work that the program does its own way and no goods catalogue is read;
// the first makes are set against it too, though only they compute and
// write snapshots.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "core/datamodule.h"
#include "reports/forms/report_grid.h"
#include "support/bench_main.h"
#include "support/bench_year.h"

namespace {

using namespace benchyear;

// A year, for the pairs' second argument 1.
TVedomostOptions Period(const benchmark::State& state) {
  TVedomostOptions o = Month(state.range(1) ? 1 : 6);
  if (state.range(1)) o.To = QDate(2024, 12, 31);
  o.ByDocs = state.range(0) != 0;
  return o;
}

// The movements of the period by goods (and document).
QString MovesSql(bool docs) {
  return QStringLiteral(
             "SELECT t.goods, TOTAL(CASE WHEN d.tip IN (0,3,4) THEN t.amount END), "
             "TOTAL(CASE WHEN d.tip IN (1,2,5) THEN t.amount END)%1 FROM doc d JOIN doc_table t ON "
             "t.doc=d.id WHERE d.org=1 AND d.date BETWEEN ? AND ? AND d.tip BETWEEN 0 AND 5 "
             "GROUP BY t.goods%2")
      .arg(docs ? QStringLiteral(", d.id, d.num, d.date, d.tip") : QString(),
           docs ? QStringLiteral(", d.id") : QString());
}

void BM_VedomostJune(benchmark::State& state) {
  Setup();
  std::unique_ptr<TReportGrid> grid(NewGrid(TVedomostOptions::Turnover));
  const TVedomostOptions o = Period(state);
  for (auto _ : state) {
    Make(*grid, o);
    benchmark::DoNotOptimize(grid->model()->rowCount());
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_VedomostJune)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The same rows by bare SQL: movements of the period by goods (and
// document), the rests of the two dates, every column of every row read.
void BM_VedomostJuneBareSQL(benchmark::State& state) {
  Setup();
  const bool docs = state.range(0) != 0;
  int rows = 0;
  for (auto _ : state) rows = StepBareRows(MovesSql(docs), docs ? 7 : 3, Period(state));
  state.counters["rows"] = rows;
}
BENCHMARK(BM_VedomostJuneBareSQL)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The year with documents over 50,000 goods, and its bare SQL.

void BM_VedomostYear50k(benchmark::State& state) {
  Setup(kScaleGoods);
  std::unique_ptr<TReportGrid> grid(NewGrid(TVedomostOptions::Turnover));
  TVedomostOptions o = Month(1);
  o.To = QDate(2024, 12, 31);
  o.ByDocs = true;
  for (auto _ : state) {
    Make(*grid, o);
    benchmark::DoNotOptimize(grid->model()->rowCount());
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_VedomostYear50k)->Unit(benchmark::kMillisecond);

void BM_VedomostYear50kBareSQL(benchmark::State& state) {
  Setup(kScaleGoods);
  TVedomostOptions o = Month(1);
  o.To = QDate(2024, 12, 31);
  int rows = 0;
  for (auto _ : state) rows = StepBareRows(MovesSql(true), 7, o);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_VedomostYear50kBareSQL)->Unit(benchmark::kMillisecond);

// June over 50,000 goods, by goods and with documents (argument), and the
// sheet's own statements stepped bare.
TVedomostOptions June50k(const benchmark::State& state) {
  TVedomostOptions o = Month(6);
  o.ByDocs = state.range(0) != 0;
  return o;
}

void BM_VedomostJune50k(benchmark::State& state) {
  Setup(kScaleGoods);
  std::unique_ptr<TReportGrid> grid(NewGrid(TVedomostOptions::Turnover));
  const TVedomostOptions o = June50k(state);
  for (auto _ : state) {
    Make(*grid, o);
    benchmark::DoNotOptimize(grid->model()->rowCount());
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_VedomostJune50k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_VedomostJune50kOwnSQL(benchmark::State& state) {
  Setup(kScaleGoods);
  const TVedomostOptions o = June50k(state);
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    const std::vector<TSqlText> statements = VedomostStatements(o);
    // Their columns: the goods' with the group's, goods and amount twice,
    // the lines' (goods, two figures, document, date, kind, number).
    const int columns[] = {13, 2, 2, 7};
    for (size_t i = 0; i < statements.size(); ++i) {
      TPreparedSQL q(*dm, statements[i].Sql);
      q.Open(statements[i].Params);
      while (q.Next()) {
        for (int c = 0; c < columns[i]; ++c) benchmark::DoNotOptimize(q.Value(c));
        ++rows;
      }
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_VedomostJune50kOwnSQL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first make (without documents for June, with them for the year):
// the snapshots are written first.
void BM_VedomostFirstMake(benchmark::State& state) {
  Setup();
  std::unique_ptr<TReportGrid> grid(NewGrid(TVedomostOptions::Turnover));
  const TVedomostOptions o = Period(state);
  for (auto _ : state) {
    state.PauseTiming();
    {
      TSnapshotsAside aside(o, state.range(1) != 0);
      state.ResumeTiming();
      Make(*grid, o);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_VedomostFirstMake)->Args({0, 0})->Args({1, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QApplication app(qargc, argv);  // the report grid is a widget
  return benchmain::Run(argc, argv,
                        {{"BM_VedomostJune/0/0", "BM_VedomostJuneBareSQL/0/0", 2},
                         {"BM_VedomostFirstMake/0/0", "BM_VedomostJuneBareSQL/0/0"},
                         {"BM_VedomostJune/1/0", "BM_VedomostJuneBareSQL/1/0", 2},
                         {"BM_VedomostJune/1/1", "BM_VedomostJuneBareSQL/1/1", 2},
                         {"BM_VedomostFirstMake/1/1", "BM_VedomostJuneBareSQL/1/1"},
                         {"BM_VedomostYear50k", "BM_VedomostYear50kBareSQL", 2},
                         {"BM_VedomostJune50k/0", "BM_VedomostJune50kOwnSQL/0", 2},
                         {"BM_VedomostJune50k/1", "BM_VedomostJune50kOwnSQL/1", 2}});
}
