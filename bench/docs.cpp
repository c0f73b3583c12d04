// The documents page and the editor's save path: (a) opening the journal of
// 100,000 documents with the page's model ready (first open, refresh) and
// (c) its first screen read, each against the same statement's first row
// plus a bare count of the organisation's documents; (b) saving a 1,000-line
// document as the editor does (checks, lines, rests), reported alone.
// Baseline: a floor for a first screen (one row of the statement and a
// count without joins; the page reads its screen and counts through its
// own statement). The whole statement stepped over every row is reported
// for scale and paired with nothing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/forms/query_model.h"
#include "refbooks/doc_journal.h"
#include "refbooks/doc_save.h"
#include "refbooks/docedit.h"
#include "refbooks/rests.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kDocs = 100000;
constexpr int kGoods = 2000;
constexpr qint64 kBase = 1672531200;  // 01.01.2023
void Setup() {
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  for (int p = 1; p <= 5; ++p)
    dm->ExecSQLFmt("INSERT INTO podr (id, org, name) VALUES (%d, 1, %s)", {p, QString("Магазин %1").arg(p)}, false);
  for (int p = 1; p <= 50; ++p)
    dm->ExecSQLFmt("INSERT INTO postav (id, name) VALUES (%d, %s)", {p, QString("Поставщик %1").arg(p)}, false);
  dm->ExecSQLFmt("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                 "INSERT INTO goods (id, name, price) SELECT i, 'Товар ' || i, '10' FROM n",
                 {kGoods}, false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc (id, tip, num, org, podr, postav, ttn, date, itogo) SELECT i, abs(random())%%7, 'N' || i, 1, "
      "CASE WHEN i%%10=3 THEN NULL ELSE 1+abs(random())%%5 END, 1+abs(random())%%50, 'T' || i, "
      "%d+86400*(abs(random())%%730), (abs(random())%%100000)/100.0 FROM n",
      {kDocs, kBase}, false);
  dm->Commit();
}

// The list's count reaches the grid on the next turn of the event loop:
// the page is shown when it has.
void ShowCount(benchmark::State& state, const TListQuery& q, const TQueryModel& model) {
  QCoreApplication::processEvents();
  benchmark::DoNotOptimize(model.rowCount());
  if (!q.CountKnown()) state.SkipWithError("the count was not shown");
}

// (a) The page: the journal opened through its variant, the grid's model
// reset over it and its count shown; the first open (the list closed) and a
// refresh of the open list (after a save or a kind switch) measured apart,
// against the first row of the same statement plus a bare count.
void OpenDocsPage(benchmark::State& state, bool refresh) {
  Setup();
  TListQuery& q = dm->ListQuery("sqDoc");
  TQueryModel model(q);
  model.SetColumns({"tip_name", "date_p", "num", "podr_name", "postav_name", "ttn", "itogo"});
  for (auto _ : state) {
    if (refresh) {
      state.PauseTiming();
      if (!q.Active()) OpenDocJournal(q, 0, "1", TDocJournalFilter());
      state.ResumeTiming();
    } else {
      state.PauseTiming();
      q.Close();
      state.ResumeTiming();
    }
    OpenDocJournal(q, 0, "1", TDocJournalFilter());
    ShowCount(state, q, model);
  }
  state.counters["rows"] = model.rowCount();
  q.Close();
}
void BM_OpenDocsPage100k_First(benchmark::State& state) { OpenDocsPage(state, false); }
BENCHMARK(BM_OpenDocsPage100k_First)->Unit(benchmark::kMillisecond);
void BM_OpenDocsPage100k_Refresh(benchmark::State& state) { OpenDocsPage(state, true); }
BENCHMARK(BM_OpenDocsPage100k_Refresh)->Unit(benchmark::kMillisecond);

// The whole journal read: the same statement stepped over every row, every
// column read (for scale: the page reads only what it shows).
void BM_OpenDocsBareSQL100k(benchmark::State& state) {
  Setup();
  TListQuery& q = dm->ListQuery("sqDoc");
  OpenDocJournal(q, 0, "1", TDocJournalFilter());
  const TSqlText sql = q.BuildSql();
  int rows = 0;
  for (auto _ : state) {
    TPreparedSQL st(*dm, sql.Sql);
    st.Open(sql.Params);
    rows = 0;
    while (st.Next()) {
      for (int c = 0; c < 9; ++c) benchmark::DoNotOptimize(st.Value(c));
      ++rows;
    }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenDocsBareSQL100k)->Unit(benchmark::kMillisecond);

// (c) The first screen of the journal: the list opened, the texts of its
// first 40 rows read as the grid paints them and its count shown, against
// the same statement's first row plus a bare count of the documents.
void BM_DocsFirstScreen100k(benchmark::State& state) {
  Setup();
  TListQuery& q = dm->ListQuery("sqDoc");
  TQueryModel model(q);
  model.SetColumns({"tip_name", "date_p", "num", "podr_name", "postav_name", "ttn", "itogo"});
  for (auto _ : state) {
    state.PauseTiming();
    q.Close();
    state.ResumeTiming();
    OpenDocJournal(q, 0, "1", TDocJournalFilter());
    for (int r = 0; r < 40 && r < model.rowCount(); ++r)
      for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
    ShowCount(state, q, model);
  }
  state.counters["rows"] = model.rowCount();
  state.counters["rows_read"] = q.FetchedCount();
  q.Close();
}
BENCHMARK(BM_DocsFirstScreen100k)->Unit(benchmark::kMillisecond);

void BM_DocsFirstRowBareSQL100k(benchmark::State& state) {
  Setup();
  TListQuery& q = dm->ListQuery("sqDoc");
  OpenDocJournal(q, 0, "1", TDocJournalFilter());
  const TSqlText sql = q.BuildSql();
  q.Close();
  // The count a hand-written page would run: the documents of the
  // organisation, no joins.
  TPreparedSQL count(*dm, "SELECT count(*) FROM doc WHERE org IS ?");
  for (auto _ : state) {
    TPreparedSQL st(*dm, sql.Sql);
    st.Open(sql.Params);
    if (st.Next())
      for (int c = 0; c < 9; ++c) benchmark::DoNotOptimize(st.Value(c));
    count.Open({1});
    if (count.Next()) benchmark::DoNotOptimize(count.Value(0));
  }
}
BENCHMARK(BM_DocsFirstRowBareSQL100k)->Unit(benchmark::kMillisecond);

// (b) A 1,000-line sale saved through the editor's path: its checks, its lines
// from the grid's texts, the document and the rests; then edited, alternately.
void BM_SaveDocument1000LinesEditor(benchmark::State& state) {
  Setup();
  TDocRows rows;
  for (int g = 1; g <= 1000; ++g) {
    TDocRow r = EmptyDocRow();
    r[dcNum] = QString::number(g);
    r[dcName] = QString("Товар %1").arg(g);
    r[dcId] = QString::number(g);
    r[dcAmount] = "1";
    r[dcPrice] = "10";
    r[dcSum] = "10";
    rows << r;
  }
  TDocHeaderInput h;
  h.tip = 2;
  h.num = "1";
  TDocRecord stored;
  bool have = false;
  int amount = 1;
  for (auto _ : state) {
    for (TDocRow& r : rows) r[dcAmount] = QString::number(amount);
    amount = 3 - amount;
    TDocCheck c = CheckDocument(h, rows);
    if (!c.ok) state.SkipWithError("check failed");
    TDocRecord d = have ? stored : TDocRecord();
    d.tip = 2;
    d.podr = "1";
    d.date = kBase + 86400 * 700;
    d.itogo = DocLinesTotal(rows).ToDouble();
    d.lines = DocLinesFromRows(rows, 0);
    if (!SaveDocument(d, have ? &stored : nullptr)) state.SkipWithError("save failed");
    stored = d;
    have = true;
  }
}
BENCHMARK(BM_SaveDocument1000LinesEditor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv,
                        {{"BM_OpenDocsPage100k_First", "BM_DocsFirstRowBareSQL100k"},
                         {"BM_OpenDocsPage100k_Refresh", "BM_DocsFirstRowBareSQL100k"},
                         {"BM_DocsFirstScreen100k", "BM_DocsFirstRowBareSQL100k", 1.3}});
}
