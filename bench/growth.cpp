// Costs that must grow with the data, not faster: each case runs at 1,000,
// 10,000 and 100,000 rows or marks and reports the time per item, which
// should stay flat across the three sizes.
// Baseline: none; each case against itself at the smaller sizes.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/misc.h"
#include "egais/marks.h"
#include "refbooks/rests.h"
#include "shell/startup.h"
#include "utm/utm_int.h"
#include "support/bench_main.h"

namespace {

constexpr int kLookups = 1000;

// A fresh program folder with a new database as dm.
class TBenchDb {
 public:
  TBenchDb() {
    Tdm::SkipDiskSync = true;
    InstallModelHooks();  // the program's indexes: a database without them grows otherwise
    InitMisc(dir_.path() + "/");
    db_ = std::make_unique<Tdm>();
    dm = db_.get();
    if (!db_->DataModuleCreate()) std::abort();
  }
  ~TBenchDb() {
    dm = nullptr;
    db_.reset();
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Tdm> db_;
};

// Seconds per item, printed next to the time of an iteration.
void PerItem(benchmark::State& state, double items) {
  state.counters["per_item"] =
      benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

QString Mark(int i) {
  // 68 characters, like a short excise mark.
  return QStringLiteral("22N%1").arg(i, 65, 10, QLatin1Char('0'));
}

void FillGoods(int n) {
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods (id, name, code, barcode, alccode) SELECT i, 'Товар ' || i, 'C' || i, "
      "printf('46%%011d', i), printf('%%019d', i) FROM n",
      {n}, false);
  dm->Commit();
}

// new_marks rows for marks 0..n-1; ids are their hashes plus shift.
void FillMarks(int n, qint64 shift) {
  QString json = QStringLiteral("[");
  for (int i = 0; i < n; ++i) {
    if (i) json += QLatin1Char(',');
    json += QStringLiteral("[%1,\"%2\"]").arg(GetMarkId(Mark(i)).toLongLong() + shift).arg(Mark(i));
  }
  json += QLatin1Char(']');
  dm->ExecSQLFmt(
      "INSERT INTO new_marks (id, marka, alccode) SELECT json_extract(value,'$[0]'), "
      "json_extract(value,'$[1]'), printf('%%019d', key) FROM json_each(%s)",
      {json}, false);
  dm->ExecSQL("INSERT INTO sold_marks (marka, cheque_id) SELECT id, 1 FROM new_marks", false);
  dm->Commit();
}

// A correction of n lines whose every amount changes on each save.
void BM_UpdateDocCheckpoints(benchmark::State& state) {
  const int n = int(state.range(0));
  TBenchDb db;
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин')", false);
  FillGoods(n);
  dm->ExecSQL("INSERT INTO doc (id, tip, org, podr, date) VALUES (1, 7, 1, 1, 1672531200)", false);
  TRestList lists[2];
  for (int g = 1; g <= n; ++g) {
    lists[0].Add(g, 1);
    lists[1].Add(g, 2);
  }
  QString conflict;
  InsertDocRests("1", "1", "1", 1672531200, lists[0], conflict);
  dm->Commit();
  int from = 0;
  for (auto _ : state) {
    UpdateDocCheckpoints("1", "1", "1", 1672531200, lists[from], lists[1 - from], conflict);
    dm->Commit();
    from = 1 - from;
  }
  PerItem(state, n);
}
BENCHMARK(BM_UpdateDocCheckpoints)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// kLookups scanned marks against a table of n marks.
void BM_GetMarkAlccode(benchmark::State& state) {
  const int n = int(state.range(0));
  TBenchDb db;
  FillMarks(n, 0);
  for (auto _ : state)
    for (int i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(GetMarkAlccode(Mark(int(qint64(i) * 7919 % n))));
  PerItem(state, kLookups);
}
BENCHMARK(BM_GetMarkAlccode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// kLookups goods by barcode, by alcohol code and by code in a table of n goods.
void BM_GoodsLookups(benchmark::State& state) {
  const int n = int(state.range(0));
  TBenchDb db;
  FillGoods(n);
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      const int g = 1 + int(qint64(i) * 7919 % n);
      TGoods goods;
      GetGoodsByBarcode(QStringLiteral("46%1").arg(g, 11, 10, QLatin1Char('0')), goods);
      GetGoodsByAlccode(QStringLiteral("%1").arg(g, 19, 10, QLatin1Char('0')), goods);
      GetGoodsByCode(QStringLiteral("C%1").arg(g), goods);
    }
  }
  PerItem(state, 3 * kLookups);
}
BENCHMARK(BM_GoodsLookups)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// n marks whose stored ids are all stale, moved with their sold rows.
void BM_RehashMarkIds(benchmark::State& state) {
  const int n = int(state.range(0));
  TBenchDb db;
  FillMarks(n, 1);
  for (auto _ : state) {
    RehashMarkIds();
    state.PauseTiming();
    dm->Rollback();  // the stale ids again for the next round
    state.ResumeTiming();
  }
  PerItem(state, n);
}
BENCHMARK(BM_RehashMarkIds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// n marks of a waybill, 100 to a box, added and then each found again.
void BM_MarksList(benchmark::State& state) {
  const int n = int(state.range(0));
  QStringList marks;
  for (int i = 0; i < n; ++i) marks << Mark(i);
  for (auto _ : state) {
    TMarksList list;
    for (int i = 0; i < n; ++i) list.AddMark(QStringLiteral("box%1").arg(i / 100), marks[i]);
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(list.FindKeyOfMark(marks[i]));
  }
  PerItem(state, n);
}
BENCHMARK(BM_MarksList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {}, 1);  // no pairs: one run of each size
}
