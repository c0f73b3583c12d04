// Parking a cheque of 200 positions: each position parked as it is added,
// position 100 parked again, the cheque loaded back and totalled, against
// the same records written through statements prepared once (200 × DELETE,
// 17 INSERTs, COMMIT) and read back by a bare SELECT. The parking of the
// 200th position is timed against the first: a long cheque must not slow
// the cashier down.
// Baseline: a floor (the same records by statements prepared once).
#include <benchmark/benchmark.h>
#include <sqlite3.h>


#include <chrono>

#include "cashdesk/cheque_items.h"
#include "cashdesk/cheque_park.h"
#include "core/datamodule.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kPositions = 200;
constexpr int kEdge = 10;  // positions timed at each end of the cheque

void FillPosition(TChequeModel& cheque, int row) {
  cheque.SetCell(row, ccNumber, QString::number(row));
  cheque.SetCell(row, ccName, QStringLiteral("Вино столовое полусладкое красное «Изабелла» 0,75 л № %1").arg(row));
  cheque.SetCell(row, ccQuantity, QStringLiteral("1"));
  cheque.SetCell(row, ccPrice, QStringLiteral("349.90"));
  cheque.SetCell(row, ccSum, RowSumText(QStringLiteral("1"), QStringLiteral("349.90")));
  cheque.SetCell(row, ccGoodsId, QString::number(1000 + row));
  cheque.SetCell(row, ccExciseMark, QString(150, QLatin1Char('A')));
  cheque.SetCell(row, ccBarcode, QStringLiteral("4600000%1").arg(row, 6, 10, QLatin1Char('0')));
  cheque.SetCell(row, ccGoodsKind, QStringLiteral("0"));
}

void Reset() {
  dm->ExecSQL("DELETE FROM rmk_grid", true);
}

void BM_ParkCheque(benchmark::State& state) {
  OpenBenchProgram();
  // Wall and processor time of parking the first and the last kEdge
  // positions: the wall time is mostly the disk's commit, the processor
  // time shows whether a long cheque makes our own work grow.
  double first = 0, last = 0, firstCpu = 0, lastCpu = 0, total = 0;
  const TParkedCheque c{1, true};
  for (auto _ : state) {
    state.PauseTiming();
    Reset();
    state.ResumeTiming();
    TChequeModel cheque;
    for (int row = 1; row <= kPositions; ++row) {
      FillPosition(cheque, row);
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = benchmain::ThreadCpuSeconds() * 1e6;
      ParkChequeRows(*dm, c, cheque, row);
      const double cpu = benchmain::ThreadCpuSeconds() * 1e6 - c0;
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      if (row <= kEdge) {
        first += us;
        firstCpu += cpu;
      }
      if (row > kPositions - kEdge) {
        last += us;
        lastCpu += cpu;
      }
    }
    cheque.SetCell(100, ccQuantity, QStringLiteral("2"));
    cheque.SetCell(100, ccSum, RowSumText(QStringLiteral("2"), QStringLiteral("349.90")));
    ParkChequeRows(*dm, c, cheque, 100);
    TChequeModel loaded;
    bool isReturn = false;
    (void)LoadParkedRows(*dm, c, loaded, isReturn);
    total = ChequeTotal(loaded).ToDouble();
    benchmark::DoNotOptimize(total);
  }
  const double n = double(state.iterations()) * kEdge;
  state.counters["first_us"] = first / n;
  state.counters["last_us"] = last / n;
  state.counters["last_vs_first"] = first > 0 ? last / first : 0;
  state.counters["first_cpu_us"] = firstCpu / n;
  state.counters["last_cpu_us"] = lastCpu / n;
  state.counters["last_vs_first_cpu"] = firstCpu > 0 ? lastCpu / firstCpu : 0;
  state.counters["total"] = total;
}
BENCHMARK(BM_ParkCheque)->Unit(benchmark::kMillisecond);

// The floor: the same writes and the read through statements prepared once.
void BM_ParkCheque_Prepared(benchmark::State& state) {
  OpenBenchProgram();
  sqlite3* db = dm->Handle();
  sqlite3_stmt *del = nullptr, *ins = nullptr, *sel = nullptr;
  sqlite3_prepare_v2(db, "DELETE FROM rmk_grid WHERE row=?1 AND (cheque=1 OR 1)", -1, &del, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO rmk_grid (row, col, value, cheque) VALUES (?, ?, ?, 1)", -1, &ins, nullptr);
  sqlite3_prepare_v2(db, "SELECT row, col, value FROM rmk_grid ORDER BY row, col", -1, &sel, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    Reset();
    state.ResumeTiming();
    TChequeModel cheque;
    auto park = [&](int row) {
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_bind_int(del, 1, row);
      sqlite3_step(del);
      sqlite3_reset(del);
      for (int col = 0; col < kChequeColumns; ++col) {
        const QByteArray value = cheque.Cell(row, col).toUtf8();
        sqlite3_bind_int(ins, 1, row);
        sqlite3_bind_int(ins, 2, col);
        sqlite3_bind_text(ins, 3, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    };
    for (int row = 1; row <= kPositions; ++row) {
      FillPosition(cheque, row);
      park(row);
    }
    int records = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) ++records;
    sqlite3_reset(sel);
    benchmark::DoNotOptimize(records);
    if (records != kPositions * kChequeColumns) state.SkipWithError("records missing");
  }
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  sqlite3_finalize(sel);
}
BENCHMARK(BM_ParkCheque_Prepared)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_ParkCheque", "BM_ParkCheque_Prepared"}}); }
