// Storing a sold cheque of three positions at the end of a busy day (the
// day's document already holds 5,000 cheques) against storing the first
// cheque of an empty day: the cashier must not wait longer as the day grows.
// Baseline: the same work on an empty day: a growth check.
#include <benchmark/benchmark.h>

#include "cashdesk/cheque_items.h"
#include "cashdesk/cheque_park.h"
#include "cashdesk/cheque_save.h"
#include "core/datamodule.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

// Times SaveSoldCheque with the same three-line cheque under two cash desk labels, one whose
// document Prepare has filled and one that has no document yet. After each save the benchmark
// deletes what was added with the clock paused, so every round starts from the same state.
constexpr int kDayCheques = 5000;
constexpr int kLines = 3;
constexpr qint64 kDay = 1735689600;  // 01.01.2025

// Rows count from 1, and each row's number is also its goods id, so Prepare must insert goods 1 to
// kLines.
void FillCheque(TChequeModel& cheque) {
  cheque.Clear();
  for (int row = 1; row <= kLines; ++row) {
    cheque.SetCell(row, ccNumber, QString::number(row));
    cheque.SetCell(row, ccName, QStringLiteral("Товар %1").arg(row));
    cheque.SetCell(row, ccQuantity, QStringLiteral("1"));
    cheque.SetCell(row, ccPrice, QStringLiteral("99.90"));
    cheque.SetCell(row, ccSum, RowSumText(QStringLiteral("1"), QStringLiteral("99.90")));
    cheque.SetCell(row, ccGoodsId, QString::number(row));
  }
}

// The label selects the case: Prepare stores a document numbered "касса 1" for this date, and none
// for "касса 2".
TChequeSale Sale(const QString& label) {
  TChequeSale sale;
  sale.date = kDay;
  sale.time = kDay + 3600;
  sale.label = label;
  return sale;
}

TSaleRegisterPart Part() {
  TSaleRegisterPart part;
  part.org = QStringLiteral("1");
  // Lists every row that FillCheque writes; it has to change together with kLines.
  part.rows = {1, 2, 3};
  return part;
}

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  OpenBenchProgram();
  TUnitOfWork unit;
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", false);
  for (int g = 1; g <= kLines; ++g)
    dm->ExecSQLFmt("INSERT INTO goods (id, name, price, not_alco) VALUES (%d, \"Товар\", \"99.90\", 1)", {g}, false);
  // The busy day, written directly: 5,000 cheques of three lines.
  TPreparedSQL(*dm, QStringLiteral("INSERT INTO doc (id, org, tip, date, num, itogo) VALUES (1, 1, 2, ?, ?, ?)"))
      .Exec({kDay, QStringLiteral("касса 1"), kDayCheques * kLines * 99.9});
  TPreparedSQL line(*dm, QStringLiteral("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, "
                                        "smena, time) VALUES (1, ?, ?, 1, '99.90', '99.9', 0, 0, ?, 1, ?)"));
  // Integer division groups the lines by three: n = 1 to 3 give goods 1 to 3 of cheque 1, n = 4
  // gives goods 1 of cheque 2, and n = 15,000 gives goods 3 of cheque 5,000.
  for (int n = 1; n <= kDayCheques * kLines; ++n) line.Exec({n, (n - 1) % kLines + 1, (n - 1) / kLines + 1, kDay + n});
  unit.Commit();
}

void BM_SaveCheque_BusyDay(benchmark::State& state) {
  Prepare();
  TChequeModel cheque;
  FillCheque(cheque);
  for (auto _ : state) {
    SaveSoldCheque(cheque, Sale(QStringLiteral("касса 1")), {Part()}, {1, true});
    state.PauseTiming();
    // The prepared lines are numbered 1 to 15,000, so a higher number marks a line of the cheque
    // just saved. Left in place, such lines would make the day grow from round to round.
    dm->ExecSQLFmt("DELETE FROM doc_table WHERE doc=1 AND num>%d", {kDayCheques * kLines}, true);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveCheque_BusyDay)->Unit(benchmark::kMillisecond);

void BM_SaveCheque_EmptyDay(benchmark::State& state) {
  Prepare();
  TChequeModel cheque;
  FillCheque(cheque);
  for (auto _ : state) {
    SaveSoldCheque(cheque, Sale(QStringLiteral("касса 2")), {Part()}, {1, true});
    state.PauseTiming();
    // The lines go first, because they are found through their document; once that is deleted the
    // subquery would return nothing.
    dm->ExecSQL("DELETE FROM doc_table WHERE doc IN (SELECT id FROM doc WHERE num='касса 2')", false);
    // The document goes too, so the next save again meets a day without one.
    dm->ExecSQL("DELETE FROM doc WHERE num='касса 2'", true);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveCheque_EmptyDay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_SaveCheque_BusyDay", "BM_SaveCheque_EmptyDay"}});
}
