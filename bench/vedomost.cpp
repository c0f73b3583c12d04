// The turnover sheet and the sales report of June over all goods and both
// subdivisions, with and without document rows, and the sheet of the whole
// year with them (arguments: with documents, a year), made up to a filled
// grid that is shown: a year of 100,000 documents of 10 lines with their
// own line sums (5,000 goods with long names that wrap, in
// nested groups, two subdivisions, all kinds of document), the ledger
// holding the snapshots of the twelve monthly sheets made before. Against
// it the bare SQL of the same rows: movements by goods (or by goods and
// document) and the two dates' rests, every row stepped. The first make,
// which writes the snapshots, is measured apart.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "refbooks/rests.h"
#include "reports/forms/main_reports.h"
#include "reports/forms/report_grid.h"
#include "reports/vedomost.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kDocs = 100000;
constexpr int kLinesPerDoc = 10;
constexpr int kGoods = 5000;
constexpr int kTopGroups = 50, kSubGroups = 4;  // each top group holds four below it
const QStringList kPlaces = {"", "1", "2"};

TVedomostOptions Month(int month) {
  TVedomostOptions o;
  o.From = QDate(2024, month, 1);
  o.To = o.From.addMonths(1).addDays(-1);
  o.OrgId = QStringLiteral("1");
  return o;
}

void Prepare(const TVedomostOptions& o) {
  PrepareVedomost(o.OrgId, kPlaces, DateToUnix(o.From), DateToUnix(o.To), QString(), true);
}

void Setup() {
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин 1'), (2, 1, 'Магазин 2')", false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods_group (id, name, parent) SELECT i, 'Группа ' || i, NULL FROM n",
      {kTopGroups}, false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods_group (id, name, parent) SELECT %d+i, 'Подгруппа ' || i, 1+(i-1)/%d FROM n",
      {kTopGroups * kSubGroups, kTopGroups, kSubGroups}, false);
  // One goods in ten without a group, the others in a top group or below.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods (id, name, code, volume, price, parent) SELECT i, "
      "'Вино столовое сухое красное \"Шато Тамань\" выдержанное, защищенного географического указания, ' || i, "
      "'К' || i, 0.5, "
      "CAST(100+i%%900 AS TEXT), CASE WHEN i%%10=0 THEN NULL ELSE 1+abs(random())%%%d END FROM n",
      {kGoods, kTopGroups * (1 + kSubGroups)}, false);
  // Purchases and sales mostly, every other kind too; transfers from one
  // shop to the other; corrections are left out (they would pin the rests).
  const qint64 base = DateToUnix(QDate(2024, 1, 1));
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc (id, tip, num, org, podr, podr_pol, date, itogo) SELECT i, t, 'N' || i, 1, p, "
      "CASE WHEN t=6 THEN 3-p END, %d+86400*(abs(random())%%366), 0 FROM "
      "(SELECT i, CASE abs(random())%%20 WHEN 0 THEN 1 WHEN 1 THEN 3 WHEN 2 THEN 4 WHEN 3 THEN 5 WHEN 4 THEN 6 "
      "WHEN 5 THEN 0 WHEN 6 THEN 0 WHEN 7 THEN 0 WHEN 8 THEN 0 ELSE 2 END AS t, 1+abs(random())%%2 AS p FROM n)",
      {kDocs, base}, false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc_table (doc, num, goods, amount, sum) SELECT 1+i/%d, 1+i%%%d, 1+abs(random())%%%d, "
      "1+abs(random())%%3, CAST(100+abs(random())%%90000/100.0 AS TEXT) FROM n",
      {kDocs * kLinesPerDoc - 1, kLinesPerDoc, kLinesPerDoc, kGoods}, false);
  RebuildAllRests();
  dm->Commit();
  for (int m = 1; m <= 12; ++m) Prepare(Month(m));
}

void Make(TReportGrid& grid, const TVedomostOptions& o) {
  // The same rests preparation for both reports.
  Prepare(o);
  grid.Reset();
  MakeVedomost(*dm, o, TVedomostGridWriter(&grid));
  grid.Flush();
  // Shown: laid out and its first screen painted.
  QApplication::processEvents();
  grid.repaint();
}

TReportGrid* NewGrid(bool sales = false) {
  auto* g = new TReportGrid(nullptr, sales ? "KGridSales" : "KGridVedomost", sales ? kSalesColumns : kVedomostColumns, 2);
  if (sales)
    BuildSalesHeader(g);
  else
    BuildVedomostHeader(g);
  g->SetWrapData(true);
  g->resize(1280, 600);
  g->show();
  return g;
}

// A year, for the pairs' second argument 1.
TVedomostOptions Period(const benchmark::State& state) {
  TVedomostOptions o = Month(state.range(1) ? 1 : 6);
  if (state.range(1)) o.To = QDate(2024, 12, 31);
  o.ByDocs = state.range(0) != 0;
  return o;
}

void BM_VedomostJune(benchmark::State& state) {
  Setup();
  std::unique_ptr<TReportGrid> grid(NewGrid());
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
  const TVedomostOptions o = Period(state);
  const QString moves = QStringLiteral(
                            "SELECT t.goods, TOTAL(CASE WHEN d.tip IN (0,3,4) THEN t.amount END), "
                            "TOTAL(CASE WHEN d.tip IN (1,2,5) THEN t.amount END)%1 FROM doc d JOIN doc_table t ON "
                            "t.doc=d.id WHERE d.org=1 AND d.date BETWEEN ? AND ? AND d.tip BETWEEN 0 AND 5 "
                            "GROUP BY t.goods%2")
                            .arg(docs ? QStringLiteral(", d.id, d.num, d.date, d.tip") : QString(),
                                 docs ? QStringLiteral(", d.id") : QString());
  const QString rests = QStringLiteral("SELECT goods, amount FROM rests WHERE org=1 AND date=?");
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    TPreparedSQL m(*dm, moves);
    m.Open({DateToUnix(o.From), DateToUnix(o.To)});
    const int columns = docs ? 7 : 3;
    while (m.Next()) {
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(m.Value(c));
      ++rows;
    }
    TPreparedSQL r(*dm, rests);
    for (qint64 date : {DateToUnix(o.From) - 86400, DateToUnix(o.To)}) {
      r.Open({date});
      while (r.Next()) {
        benchmark::DoNotOptimize(r.Value(0));
        benchmark::DoNotOptimize(r.Value(1));
        ++rows;
      }
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_VedomostJuneBareSQL)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The first make of June: its two dates' snapshots are written first.
void BM_VedomostJuneFirstMake(benchmark::State& state) {
  Setup();
  std::unique_ptr<TReportGrid> grid(NewGrid());
  const TVedomostOptions o = Month(6);
  for (auto _ : state) {
    state.PauseTiming();
    dm->ExecSQLFmt("DELETE FROM rests WHERE doc IS NULL AND date IN (%d, %d)",
                   {DateToUnix(o.From) - 86400, DateToUnix(o.To)}, true);
    state.ResumeTiming();
    Make(*grid, o);
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_VedomostJuneFirstMake)->Iterations(1)->Unit(benchmark::kMillisecond);

// June's sales report over all goods and subdivisions, with and without
// document rows.
void BM_SalesJune(benchmark::State& state) {
  Setup();
  std::unique_ptr<TReportGrid> grid(NewGrid(true));
  TVedomostOptions o = Period(state);
  o.Kind = TVedomostOptions::Sales;
  for (auto _ : state) {
    Make(*grid, o);
    benchmark::DoNotOptimize(grid->model()->rowCount());
  }
  state.counters["rows"] = grid->rowCount();
}
BENCHMARK(BM_SalesJune)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond);

// The same rows by bare SQL: quantities and sums by kind per goods (or per
// goods and document), the two dates' rests, every row stepped.
void BM_SalesJuneBareSQL(benchmark::State& state) {
  Setup();
  const bool docs = state.range(0) != 0;
  const TVedomostOptions o = Period(state);
  QStringList kinds;
  for (int tip = 0; tip <= 5; ++tip)
    kinds << QStringLiteral("TOTAL(CASE WHEN d.tip=%1 THEN t.amount END), TOTAL(CASE WHEN d.tip=%1 THEN t.sum END)")
                 .arg(tip);
  const QString moves = QStringLiteral(
                            "SELECT t.goods, %1%2 FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.org=1 AND "
                            "d.date BETWEEN ? AND ? AND d.tip BETWEEN 0 AND 5 GROUP BY t.goods%3")
                            .arg(kinds.join(", "), docs ? QStringLiteral(", d.id, d.num, d.date, d.tip") : QString(),
                                 docs ? QStringLiteral(", d.id") : QString());
  const QString rests = QStringLiteral("SELECT goods, amount FROM rests WHERE org=1 AND date=?");
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    TPreparedSQL m(*dm, moves);
    m.Open({DateToUnix(o.From), DateToUnix(o.To)});
    const int columns = docs ? 17 : 13;
    while (m.Next()) {
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(m.Value(c));
      ++rows;
    }
    TPreparedSQL r(*dm, rests);
    for (qint64 date : {DateToUnix(o.From) - 86400, DateToUnix(o.To)}) {
      r.Open({date});
      while (r.Next()) {
        benchmark::DoNotOptimize(r.Value(0));
        benchmark::DoNotOptimize(r.Value(1));
        ++rows;
      }
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_SalesJuneBareSQL)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QApplication app(qargc, argv);  // the report grid is a widget
  return benchmain::Run(argc, argv,
                        {{"BM_VedomostJune/0/0", "BM_VedomostJuneBareSQL/0/0"},
                         {"BM_VedomostJune/1/0", "BM_VedomostJuneBareSQL/1/0"},
                         {"BM_VedomostJune/1/1", "BM_VedomostJuneBareSQL/1/1"},
                         {"BM_SalesJune/0/0", "BM_SalesJuneBareSQL/0/0"},
                         {"BM_SalesJune/1/0", "BM_SalesJuneBareSQL/1/0"}});
}
