// A row click on the incoming waybills tab over 10,000 waybills with 100,000
// EGAIS documents and 10,000 trading-hall documents (the waybill's documents,
// returns and transfers read and the actions worked out), against three bare
// indexed lookups by waybill prepared once, in the same run.
// Baseline: a floor (three indexed lookups, nothing worked out).
#include <benchmark/benchmark.h>

#include "core/datamodule.h"
#include "egais/page/egais_tabs.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

// Ten documents and one trading-hall document fall on each waybill.
constexpr int kWaybills = 10000;
constexpr int kDocs = 100000;
constexpr int kTts = 10000;

void Fill() {
  static bool done = false;
  if (done) return;
  done = true;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'Магазин', '5001000002')", true);
  TUnitOfWork work;
  TPreparedSQL ttn(*dm, QStringLiteral("INSERT INTO utm_ttn (id, org, inout, num, date, status, sender, new, new_docs, "
                                       "mstatus, data) VALUES (?, 1, 1, ?, ?, 6, 'ООО Винный склад', 0, 0, 0, '<a/>')"));
  // The ids are given explicitly as 1 to 10,000, because the documents below refer to waybills by
  // that number.
  for (int i = 1; i <= kWaybills; ++i) ttn.Exec({i, QStringLiteral("ТН-%1").arg(i), 1700000000 + i * 3600});
  TPreparedSQL doc(*dm, QStringLiteral("INSERT INTO utm_doc (org, ttn, vid, num, date, status, new, data) "
                                       "VALUES (1, ?, ?, ?, ?, 0, 0, '<b/>')"));
  // Documents go round the waybills, so waybill 1 gets i = 0, 10000, 20000 and so on. Every third
  // document has vid 1: for waybill 1 that is four of its ten.
  for (int i = 0; i < kDocs; ++i)
    doc.Exec({1 + i % kWaybills, i % 3 == 0 ? 1 : 5, QStringLiteral("Д-%1").arg(i), 1700000000 + i * 60});
  TPreparedSQL tts(*dm, QStringLiteral("INSERT INTO utm_tts (org, vid, num, date, status, ttn, data) "
                                       "VALUES (1, 0, ?, ?, 3, ?, '<c/>')"));
  // 7 shares no factor with 10,000, so the step reaches every waybill exactly once, in scattered
  // order: 1, 8, 15 and onwards.
  for (int i = 0; i < kTts; ++i) tts.Exec({QString::number(i), 1700000000 + i * 60, 1 + (i * 7) % kWaybills});
  work.Commit();
}

void BM_TtnRowClick(benchmark::State& state) {
  Fill();
  int id = 1;
  for (auto _ : state) {
    const QString ttn = QString::number(id);
    const QList<TEgaisDocRow> rows = TtnDocRows(QStringLiteral("1"), QString(), ttn);
    // 6 is the status Fill() gave every waybill.
    const TTtnActions a = TtnActions(6, false, false, rows);
    benchmark::DoNotOptimize(a.Repeal);
    // The ten utm_doc rows alone reach this limit, so fewer means the data or the lookup failed.
    if (rows.size() < 10) state.SkipWithError("documents missing");
    // Walks 1 to 10,000 and back to 1, so consecutive rounds ask for different waybills.
    id = id % kWaybills + 1;
  }
}
BENCHMARK(BM_TtnRowClick)->Unit(benchmark::kMicrosecond);

void BM_TtnThreeLookups(benchmark::State& state) {
  Fill();
  TPreparedSQL docs(*dm, QStringLiteral("SELECT date, num, vid, status, id, new FROM utm_doc WHERE ttn=?"));
  // Fill() sets no ttn on its waybills, so this lookup is there for its cost and not for rows.
  TPreparedSQL returns(*dm, QStringLiteral("SELECT date, num, status, id, new FROM utm_ttn WHERE ttn=?"));
  TPreparedSQL transfers(*dm, QStringLiteral("SELECT date, num, status, id FROM utm_tts WHERE ttn=?"));
  int id = 1;
  for (auto _ : state) {
    qsizetype rows = 0;
    for (TPreparedSQL* q : {&docs, &returns, &transfers}) {
      // Summing the lengths of num makes each row's text really be read.
      q->Open({id});
      while (q->Next()) rows += q->Text(1).size();
    }
    benchmark::DoNotOptimize(rows);
    id = id % kWaybills + 1;
  }
}
BENCHMARK(BM_TtnThreeLookups)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_TtnRowClick", "BM_TtnThreeLookups"}}); }
