// The goods chooser's fast filter and the search dialog's "ниже" search over
// 100,000 goods, each against the bare indexed SQL it runs.
// Baseline: a floor (the bare indexed SQL).
#include <benchmark/benchmark.h>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "refbooks/goodschoice.h"
#include "refbooks/search.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kGoods = 100000;

void Setup() {
  if (dm) return;
  OpenBenchProgram();  // the program's lists and indexes
  dm->ExecSQL("INSERT INTO proizv (id, name) VALUES (1, 'Завод'), (2, 'Винодельня')", false);
  // Names repeat every 50,000 rows, so equal names are walked by id.
  dm->ExecSQLFmt("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                 "INSERT INTO goods (id, name, code, barcode, proizv, not_alco) SELECT i, "
                 "'Товар \"' || (i %% 50000) || '\"', i, 4600000000000 + i, 1 + i %% 2, 1 FROM n",
                 {kGoods}, false);
  dm->Commit();
}

// The chooser's Enter in the fast filter: the condition, the variant, the list opened.
void BM_GoodsChoiceFastFilter(benchmark::State& state) {
  Setup();
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  TGoodsChoiceFilter f;
  f.FastText = "товар \"4321";
  for (auto _ : state) {
    ApplyGoodsChoiceFilter(list, f);
    list.Open();
    benchmark::DoNotOptimize(list.RecordCount());
  }
}
BENCHMARK(BM_GoodsChoiceFastFilter)->Unit(benchmark::kMillisecond);

void BM_GoodsChoiceFastFilterBareSql(benchmark::State& state) {
  Setup();
  const TSqlText sql = GoodsChoiceFastFilterBareSql("товар \"4321");
  for (auto _ : state) benchmark::DoNotOptimize(dm->OpenSQL(sql)->RecordCount());
}
BENCHMARK(BM_GoodsChoiceFastFilterBareSql)->Unit(benchmark::kMillisecond);

// "ниже" from the middle of the whole list sorted by name: the next row
// whose name contains the text lies ~8,000 rows further down.
void BM_SearchGoodsBelow(benchmark::State& state) {
  Setup();
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  ApplyGoodsChoiceFilter(list, TGoodsChoiceFilter());
  list.Open();
  const int start = list.RecordCount() / 2;
  AskSearchInfo = [](const TSearchAsk&, TSearchAnswer& a) {
    a.Where = 1;
    a.How = shContains;
    a.Text = "\"3333";
    a.Direction = sdBelow;
    return true;
  };
  for (auto _ : state) {
    list.MoveTo(start);
    if (!SearchGoods(list, QString())) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_SearchGoodsBelow)->Unit(benchmark::kMillisecond);

void BM_SearchGoodsBelowBareSql(benchmark::State& state) {
  Setup();
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  ApplyGoodsChoiceFilter(list, TGoodsChoiceFilter());
  list.Open();
  list.MoveTo(list.RecordCount() / 2);
  const QVariant name = list.FieldByName("name").Value();
  const qint64 id = list.FieldByName("id").AsLargeInt();
  const TSqlText sql(
      "SELECT goods.id FROM goods WHERE goods.name >= ? AND (goods.name > ? OR goods.id > ?) "
      "AND lower(goods.name) LIKE ? ORDER BY goods.name, goods.id LIMIT 1",
      {name, name, id, "%\"3333%"});
  for (auto _ : state) benchmark::DoNotOptimize(dm->GetFirstValue(sql, ""));
}
BENCHMARK(BM_SearchGoodsBelowBareSql)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv,
                        {{"BM_GoodsChoiceFastFilter", "BM_GoodsChoiceFastFilterBareSql"},
                         {"BM_SearchGoodsBelow", "BM_SearchGoodsBelowBareSql"}});
}
