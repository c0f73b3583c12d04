// Lists read as they are shown, over 50,000 goods: the goods chooser's first
// Enter in the fast filter while the whole list is open (the open list is
// closed, the filtered one opened and its first screen shown), against the
// bare SQL of the filtered list; the whole list scrolled to its end against
// its bare SQL; and the rows a long list holds after its first screen and
// after that scroll.
// Baseline: a floor (the same rows by bare SQL, nothing shown).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/forms/query_model.h"
#include "refbooks/goodschoice.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kGoods = 50000;
constexpr int kScreen = 40;  // rows of a grid's first screen

void Setup() {
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO proizv (id, name) VALUES (1, 'Завод'), (2, 'Винодельня')", false);
  dm->ExecSQLFmt("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                 "INSERT INTO goods (id, name, code, barcode, proizv, not_alco) SELECT i, "
                 "'Товар \"' || i || '\"', i, 4600000000000 + i, 1 + i %% 2, 1 FROM n",
                 {kGoods}, false);
  dm->Commit();
}

// The texts of the model's first screen, as a grid paints them.
void PaintFirstScreen(const TQueryModel& model) {
  const int rows = qMin(kScreen, model.rowCount());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

void BM_GoodsChoiceFirstEnter50k(benchmark::State& state) {
  Setup();
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  TQueryModel model(list);
  model.SetColumns({"code", "name", "volume", "price", "barcode", "proizv_name"});
  TGoodsChoiceFilter f;
  f.FastText = "товар \"4321";
  for (auto _ : state) {
    state.PauseTiming();
    ApplyGoodsChoiceFilter(list, TGoodsChoiceFilter());
    list.Open();
    PaintFirstScreen(model);
    state.ResumeTiming();
    ApplyGoodsChoiceFilter(list, f);
    list.Open();
    PaintFirstScreen(model);
  }
  state.counters["rows"] = model.rowCount();
  list.Close();
}
BENCHMARK(BM_GoodsChoiceFirstEnter50k)->Unit(benchmark::kMillisecond);

void BM_GoodsChoiceFastFilterBareSql50k(benchmark::State& state) {
  Setup();
  const TSqlText sql = GoodsChoiceFastFilterBareSql("товар \"4321");
  for (auto _ : state) {
    TPreparedSQL st(*dm, sql.Sql);
    st.Open(sql.Params);
    while (st.Next())
      for (int c = 0; c < 15; ++c) benchmark::DoNotOptimize(st.Value(c));
  }
}
BENCHMARK(BM_GoodsChoiceFastFilterBareSql50k)->Unit(benchmark::kMillisecond);

// A grid scrolled to the list's end: the rows counted in, the last screen
// painted (which reads every row up to it).
void ScrollToEnd(TQueryModel& model) {
  model.CompleteCount();
  const int rows = model.rowCount();
  for (int r = qMax(0, rows - kScreen); r < rows; ++r)
    for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

// Bytes the heap has handed out and not taken back.
double AllocatedKb() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / 1024;
}

// What the whole goods list holds: opened with its first screen shown, then
// scrolled to row 10,000 (counters; the time is that of the opening).
void BM_GoodsListRowsHeld50k(benchmark::State& state) {
  Setup();
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  TQueryModel model(list);
  model.SetColumns({"code", "name", "volume", "price", "barcode", "proizv_name"});
  list.Close();
  const double before = AllocatedKb();
  ApplyGoodsChoiceFilter(list, TGoodsChoiceFilter());
  list.Open();
  PaintFirstScreen(model);
  state.counters["allocated_kb_first_screen"] = AllocatedKb() - before;
  ScrollToEnd(model);
  state.counters["allocated_kb_after_scroll_to_end"] = AllocatedKb() - before;
  int shown = 0;
  for (auto _ : state) {
    ApplyGoodsChoiceFilter(list, TGoodsChoiceFilter());
    list.Open();
    PaintFirstScreen(model);
    shown = list.FetchedCount();
  }
  state.counters["rows"] = model.rowCount();
  state.counters["held_first_screen"] = shown;
  ScrollToEnd(model);
  state.counters["held_after_scroll_to_end"] = list.FetchedCount();
  list.Close();
}
BENCHMARK(BM_GoodsListRowsHeld50k)->Unit(benchmark::kMillisecond);

// The whole goods list opened, its first screen shown, then scrolled to its
// end (the last screen painted), against the bare SQL of the whole list
// stepped over every row and column.
void BM_GoodsListScrollToEnd50k(benchmark::State& state) {
  Setup();
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  TQueryModel model(list);
  model.SetColumns({"code", "name", "volume", "price", "barcode", "proizv_name"});
  for (auto _ : state) {
    state.PauseTiming();
    list.Close();
    state.ResumeTiming();
    ApplyGoodsChoiceFilter(list, TGoodsChoiceFilter());
    list.Open();
    PaintFirstScreen(model);
    ScrollToEnd(model);
  }
  state.counters["rows"] = model.rowCount();
  list.Close();
}
BENCHMARK(BM_GoodsListScrollToEnd50k)->Unit(benchmark::kMillisecond);

void BM_GoodsListBareSql50k(benchmark::State& state) {
  Setup();
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  ApplyGoodsChoiceFilter(list, TGoodsChoiceFilter());
  const TSqlText sql = list.BuildSql();
  int rows = 0;
  for (auto _ : state) {
    TPreparedSQL st(*dm, sql.Sql);
    st.Open(sql.Params);
    rows = 0;
    for (; st.Next(); ++rows)
      for (int c = 0; c < 15; ++c) benchmark::DoNotOptimize(st.Value(c));
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_GoodsListBareSql50k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv,
                        {{"BM_GoodsChoiceFirstEnter50k", "BM_GoodsChoiceFastFilterBareSql50k"},
                         {"BM_GoodsListScrollToEnd50k", "BM_GoodsListBareSql50k"}});
}
