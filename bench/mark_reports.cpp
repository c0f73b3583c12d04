// The rests-of-marks report over 100,000 held marks under 1,000 form-2 ids
// (100 products, 200 waybills, a tenth of the marks sold), made up to a
// filled report grid, against the bare SQL of the same selection with its
// rows read.
// Baseline: a floor (the same rows read, nothing shown).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/datamodule.h"
#include "egais/marks/mark_reports.h"
#include "reports/forms/mark_reports_panel.h"
#include "reports/forms/report_grid.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

// Setup marks as sold those whose number divides by 11, so 110,000 / 11 = 10,000 drop out and
// 100,000 stay, the count both benchmarks check for.
constexpr int kMarks = 110000;  // 100,000 held after the sold tenth
constexpr int kForm2 = 1000;
constexpr int kProducts = 100;
constexpr int kWaybills = 200;

void Setup() {
  // Both benchmarks call this; whichever runs first fills the database, and the other finds dm set
  // and reuses the same rows.
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO utm_ttn (id, org, inout, sender, num, date) SELECT i, 1, 1, 'ООО Винторг', 'Т-' || i, "
      "1700000000+i*3600 FROM n",
      {kWaybills}, false);
  // Form 2 number i goes to waybill 1 + i % 200, so each waybill gets five of them.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO utm_formb (id, ttn) SELECT 'FB-' || i, 1+i%%%d FROM n",
      {kForm2, kWaybills}, false);
  // Marks of a form 2 belong to one product.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO new_marks (id, marka, alccode) SELECT i*7919, printf('MARK%%064d', i), "
      "printf('%%019d', (i%%%d)%%%d) FROM n",
      {kMarks, kForm2, kProducts}, false);
  dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f1, f2, alccode) SELECT id, 'F1', 'FB-' || (1+(id/7919)%%%d), alccode "
                 "FROM new_marks",
                 {kForm2}, false);
  // ExecSQL takes this text without format arguments, so the remainder sign is single here and
  // doubled in the ExecSQLFmt calls.
  dm->ExecSQL("INSERT INTO sold_marks (marka, cheque_id) SELECT marka, 1 FROM marks_f2 WHERE (marka/7919)%11=0", false);
  dm->Commit();
}

void BM_MarkRestsToGrid(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const TMarkReport r = MarkRestsReport(QStringLiteral("1"), QString(), QString(), QString());
    // The grid takes its size from the report, so it is built after it; its construction and
    // destruction are part of the measured time.
    TReportGrid grid(nullptr, "KGridReportMU", r.Columns, r.FixedRows);
    FillMarkReportGrid(&grid, r);
    if (grid.rowCount() < 100000) state.SkipWithError("marks missing");
    benchmark::DoNotOptimize(grid.rowCount());
  }
}
BENCHMARK(BM_MarkRestsToGrid)->Unit(benchmark::kMillisecond);

void BM_MarkRestsBareSQL(benchmark::State& state) {
  Setup();
  // Prepared once outside the loop, so preparing is not timed. The left joins with IS NULL keep
  // only marks absent from the sold, returned and lost tables.
  TPreparedSQL q(*dm, QStringLiteral(
                          "SELECT t.sender, t.num, t.date, f.alccode, f.f2, n.marka FROM marks_f2 f "
                          "JOIN new_marks n ON n.id=f.marka LEFT JOIN sold_marks s ON s.marka=f.marka "
                          "LEFT JOIN returned_marks r ON r.marka=f.marka LEFT JOIN lost_marks l ON l.marka=f.marka "
                          "JOIN utm_formb b ON b.id=f.f2 JOIN utm_ttn t ON t.id=b.ttn "
                          "WHERE s.marka IS NULL AND r.marka IS NULL AND l.marka IS NULL AND t.org=1 AND t.podr IS NULL "
                          "ORDER BY f.alccode, t.date, t.id, f.f2, n.marka"));
  for (auto _ : state) {
    q.Open();
    qsizetype chars = 0;
    int rows = 0;
    while (q.Next()) {
      // Summing the text lengths makes every column of each row really read; the date, column 2,
      // is read as a number instead.
      for (int c : {0, 1, 3, 4, 5}) chars += q.Text(c).size();
      chars += q.Int64(2) & 1;
      ++rows;
    }
    if (rows < 100000) state.SkipWithError("marks missing");
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_MarkRestsBareSQL)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication is constructed, which picks the platform then; a value already
  // set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps a reference to this count and may remove arguments it knows; a count of 1
  // shows it only the program name and leaves argc whole for the benchmark flags.
  int qargc = 1;
  QApplication app(qargc, argv);  // the report grid is a widget
  return benchmain::Run(argc, argv, {{"BM_MarkRestsToGrid", "BM_MarkRestsBareSQL"}});
}
