// The write-off of register 1 by marks: "Заполнить продажами" of 10,000
// marks sold at the cash desk in 100 lots, then the checks, the merge by lot
// and the stored act, per mark against 1,000 marks in 10 lots, same run.
// Baseline: the same work (ten acts of 1,000 marks): a growth check.
#include <benchmark/benchmark.h>

#include <QString>

#include "core/datamodule.h"
#include "egais/hall/awr_v3.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_waybill.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Marks 1..marks sold by organisation org, lot n % lots each.
void Fill(int org, int marks, int lots) {
  OpenBenchProgram();
  TUnitOfWork work;
  dm->ExecSQLFmt("INSERT INTO org (id, name) VALUES (%d, 'Магазин')", {org}, false);
  TPreparedSQL known(*dm, QStringLiteral("INSERT INTO new_marks (id, marka, alccode) VALUES (?, ?, ?)"));
  TPreparedSQL lot(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f2, alccode) VALUES (?, ?, ?)"));
  TPreparedSQL sold(*dm, QStringLiteral("INSERT INTO unreg_marks (marka, org, date, price) VALUES (?, ?, ?, '100')"));
  for (int n = 1; n <= marks; ++n) {
    const QString mark = QString::fromLatin1(benchwaybill::Mark(org * 100000 + n));
    const qint64 id = MarkIdValue(mark);
    const QString alccode = QStringLiteral("%1").arg(n % lots, 19, 10, QLatin1Char('0'));
    known.Exec({id, mark, alccode});
    lot.Exec({id, QStringLiteral("FB-%1-%2").arg(org).arg(n % lots), alccode});
    sold.Exec({id, org, n});
  }
  work.Commit();
}

// One fill, checks, merge and store of org's sold marks.
void FillAndSave(benchmark::State& state, TUTM& utm, int lots) {
  TAwrV3Doc doc;
  AddUnregWriteOffMarks(doc, utm.Org.ID, QString());
  int row = -1;
  if (!CheckWriteOffV3Rows(doc, QStringLiteral("Реализация"), false, false, &utm, row).isEmpty())
    state.SkipWithError("check");
  MergeWriteOffRowsByF2(doc);
  if (doc.Rows.size() != lots) state.SkipWithError("merge");
  QString id;
  TUnitOfWork work;  // rolled back: each round stores the same act
  if (!utm.SaveActWriteOff(id, QStringLiteral("1"), QStringLiteral("Реализация"), QString(),
                           QDateTime(QDate(2024, 3, 5), QTime()), doc.Rows, doc.Marks))
    state.SkipWithError("save");
}

// 10,000 marks in 100 lots at once.
void BM_FillAndSave10000(benchmark::State& state) {
  static bool filled = false;
  if (!filled) Fill(1, 10000, 100);
  filled = true;
  TUTM utm;
  utm.Org.ID = QStringLiteral("1");
  utm.FsrarId = QStringLiteral("030000000001");  // no module to ask
  for (auto _ : state) FillAndSave(state, utm, 100);
}
BENCHMARK(BM_FillAndSave10000)->Unit(benchmark::kMillisecond);

// The same number of marks as ten acts of 1,000 marks in 10 lots.
void BM_FillAndSave1000x10(benchmark::State& state) {
  static bool filled = false;
  if (!filled) Fill(2, 1000, 10);
  filled = true;
  TUTM utm;
  utm.Org.ID = QStringLiteral("2");
  utm.FsrarId = QStringLiteral("030000000001");
  for (auto _ : state)
    for (int i = 0; i < 10; ++i) FillAndSave(state, utm, 10);
}
BENCHMARK(BM_FillAndSave1000x10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_FillAndSave10000", "BM_FillAndSave1000x10"}});
}
