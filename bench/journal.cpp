// The alcohol retail journal of a year in sales mode, over 100,000 sales
// documents of 10 lines each (50,000 goods, 40 % of them alcohol or beer),
// made up to a filled grid (the day's sums by kind and by name with it),
// against the one statement of its detail rows, every row stepped.
// Baseline: a floor (the rows read, no sums and no grid).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/ref_codes.h"
#include "reports/forms/main_reports.h"
#include "reports/forms/report_grid.h"
#include "reports/journal.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kDocs = 100000;
constexpr int kLinesPerDoc = 10;
constexpr int kGoods = 50000;
const QDate kFrom(2024, 1, 1), kTo(2024, 12, 31);

void Setup() {
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  // Two goods in five are alcohol or beer, of four kinds.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods (id, name, vid, volume) SELECT i, 'Товар ' || i, "
      "CASE i%%5 WHEN 0 THEN '200' WHEN 1 THEN (CASE i%%2 WHEN 0 THEN '229' ELSE '500' END) ELSE NULL END, "
      "0.5 FROM n",
      {kGoods}, false);
  const qint64 base = DateToUnix(kFrom);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc (id, tip, num, org, podr, date, itogo) SELECT i, 2, 'N' || i, 1, NULL, "
      "%d+86400*(abs(random())%%366), 0 FROM n",
      {kDocs, base}, false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc_table (doc, num, goods, amount) SELECT 1+i/%d, 1+i%%%d, 1+abs(random())%%%d, "
      "1+abs(random())%%3 FROM n",
      {kDocs * kLinesPerDoc - 1, kLinesPerDoc, kLinesPerDoc, kGoods}, false);
  dm->Commit();
}

void BM_JournalYearToGrid(benchmark::State& state) {
  Setup();
  TReportGrid grid(nullptr, "KGridJournal", 7, 2);
  TJournalOptions o;
  o.From = kFrom;
  o.To = kTo;
  o.OrgId = QStringLiteral("1");
  for (auto _ : state) {
    grid.Reset();
    TJournalGridWriter write(&grid);
    MakeJournal(*dm, o, std::ref(write));
    grid.Flush();
    benchmark::DoNotOptimize(grid.model()->rowCount());
  }
  state.counters["rows"] = grid.rowCount();
}
BENCHMARK(BM_JournalYearToGrid)->Unit(benchmark::kMillisecond);

// The lower bound: the journal's detail statement over the year (the same
// columns, rows and order), every column of every row read.
void BM_JournalYearBareSQL(benchmark::State& state) {
  Setup();
  const QString sql = QStringLiteral(
                          "SELECT doc.date, goods.name, goods.vid, goods.volume, doc_table.amount, goods.id FROM doc INNER JOIN "
                          "doc_table ON doc.id=doc_table.doc INNER JOIN goods ON goods.id=doc_table.goods WHERE "
                          "doc.tip=2 AND goods.vid IN (%1) AND doc.org=1 AND doc.date>=? AND doc.date<=? AND (1 OR "
                          "(doc.podr IS NULL)) ORDER BY doc.date, doc.id, doc_table.num")
                          .arg(GetAllKindCodes());
  const QList<QVariant> period = {DateToUnix(kFrom), DateToUnix(kTo)};
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    TPreparedSQL st(*dm, sql);
    st.Open(period);
    while (st.Next()) {
      for (int c = 0; c < 6; ++c) benchmark::DoNotOptimize(st.Value(c));
      ++rows;
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_JournalYearBareSQL)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QApplication app(qargc, argv);  // the report grid is a widget
  return benchmain::Run(argc, argv, {{"BM_JournalYearToGrid", "BM_JournalYearBareSQL", 1.3}});
}
