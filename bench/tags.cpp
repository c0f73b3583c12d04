// The price-tag rows of 50,000 goods on "ценник 40*60", every variable of
// every tag evaluated (the goods read, the layout loaded, each text
// expanded), against one bare SQL join reading the same values.
// Baseline: a floor (one join reading the values, nothing expanded; the
// price as stored, where the tag shows it as a figure). Both run on the heap
// as the program settles it at start (SettleHeap, through benchmain::Run):
// with the C library's own trimming the pair moved with the heap's layout.
#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include "core/datamodule.h"
#include "core/misc_numbers.h"
#include "refbooks/tags.h"
#include "services/current_org.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kGoods = 50000;

// Every value a tag of the layout shows, by one join; the organisation is
// bound as the program holds it in memory.
const char* const kBareSql =
    "SELECT ?, g.name, g.price, g.barcode, IFNULL(NULLIF(g.code, ''), g.barcode), r.value FROM goods g "
    "LEFT JOIN goods_rekv r ON r.goods=g.id AND lower(r.name)='страна' ORDER BY g.id";
// The layout's variables in the order of the join's columns.
const QStringList kVariables = {"Организация", "Наименование", "Цена", "Штрихкод", "Код", "Страна"};

// Both sides read the same values: the layout holds just these variables and
// the program's value of each is the join's, row by row (the price in the
// form the tag shows it).
bool SameValues() {
  TTags::ClearGoods();
  TTags::AddAllGoods();
  if (!TTags::LoadLayout(QStringLiteral("ценник 40*60"))) return false;
  QStringList names;
  static const QRegularExpression variable(QStringLiteral("\\[([^\\[\\]]+)\\]"));
  for (const TTagObject& o : TTags::Layout().objects)
    for (auto it = variable.globalMatch(o.text); it.hasNext();) names << it.next().captured(1);
  QStringList expected = kVariables;
  names.sort();
  expected.sort();
  if (names != expected) return false;
  TPreparedSQL q(*dm, kBareSql);
  q.Open({CurrentOrgName});
  for (TTags::First(); q.Next(); TTags::Next()) {
    if (TTags::CheckEOF()) return false;
    for (int c = 0; c < kVariables.size(); ++c) {
      const QString joined = kVariables[c] == QStringLiteral("Цена") ? PriceDisplayText(q.Text(c)) : q.Text(c);
      if (joined != TTags::GetValue(kVariables[c])) return false;
    }
  }
  return TTags::Count() == kGoods && TTags::CheckEOF();
}

// False when the two sides would not read the same values.
bool Setup() {
  static bool same = false;
  if (dm) return same;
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
  same = SameValues();
  return same;
}

void BM_TagRows(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("the join reads other values than the tags show");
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

void BM_TagRowsBareSql(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("the join reads other values than the tags show");
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    TPreparedSQL q(*dm, kBareSql);
    q.Open({CurrentOrgName});
    while (q.Next()) {
      for (int c = 0; c < kVariables.size(); ++c) benchmark::DoNotOptimize(q.Text(c));
      ++rows;
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_TagRowsBareSql)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_TagRows", "BM_TagRowsBareSql", 3}}); }
