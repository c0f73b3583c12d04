// The price-tag rows of 5,000 goods on "ценник 40*60", every variable of
// every tag evaluated (the goods read, the layout loaded, each text
// expanded), against one bare SQL join reading the same values.
#include <benchmark/benchmark.h>

#include "core/datamodule.h"
#include "refbooks/tags.h"
#include "services/current_org.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kGoods = 5000;

void Setup() {
  if (dm) return;
  OpenBenchProgram();
  CreateDefaultTagLayouts();
  CurrentOrgName = QStringLiteral("ООО Ромашка");
  dm->ExecSQLFmt("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                 "INSERT INTO goods (id, name, price, barcode, code, not_alco) SELECT i, "
                 "'Вино столовое полусладкое красное «Товар ' || i || '»', (100 + i %% 900) || '.50', "
                 "4600000000000 + i, CASE WHEN i %% 3 THEN i END, 1 FROM n",
                 {kGoods}, false);
  // Two requisites per goods, the country in three spellings of its name.
  dm->ExecSQL("INSERT INTO goods_rekv (goods, name, value) SELECT id, CASE id % 3 WHEN 0 THEN 'Страна' "
              "WHEN 1 THEN 'страна' ELSE 'СТРАНА' END, 'Россия' FROM goods",
              false);
  dm->ExecSQL("INSERT INTO goods_rekv (goods, name, value) SELECT id, 'Крепость', '12%' FROM goods", false);
  dm->Commit();
}

void BM_TagRows(benchmark::State& state) {
  Setup();
  int values = 0;
  for (auto _ : state) {
    values = 0;
    TTags::ClearGoods();
    TTags::AddAllGoods();
    if (!TTags::LoadLayout(QStringLiteral("ценник 40*60"))) state.SkipWithError("no layout");
    for (TTags::First(); !TTags::CheckEOF(); TTags::Next())
      for (const TTagObject& o : TTags::Layout().objects)
        if (o.kind != TTagObject::Line) {
          benchmark::DoNotOptimize(TTags::Expand(o.text));
          ++values;
        }
  }
  state.counters["texts"] = values;
}
BENCHMARK(BM_TagRows)->Unit(benchmark::kMillisecond);

// The same values (name, price, barcode, code or barcode, country) read by one join.
void BM_TagRowsBareSql(benchmark::State& state) {
  Setup();
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    TPreparedSQL q(*dm,
                   "SELECT g.name, g.price, g.barcode, IFNULL(NULLIF(g.code, ''), g.barcode), r.value FROM goods g "
                   "LEFT JOIN goods_rekv r ON r.goods=g.id AND lower(r.name)='страна' ORDER BY g.id");
    q.Open({});
    while (q.Next()) {
      for (int c = 0; c < 5; ++c) benchmark::DoNotOptimize(q.Text(c));
      ++rows;
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_TagRowsBareSql)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_TagRows", "BM_TagRowsBareSql"}}); }
