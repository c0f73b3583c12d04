// The incoming waybills tab opened over 1,000 waybills of 300 KB each (the
// list read again and every shown cell's text made, as the grid draws them),
// against a bare query of the list's columns stepped through in the same run.
// Baseline: a floor (the list's columns read, nothing shown).
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "egais/page/egais_page.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/utm_int.h"

namespace {

constexpr int kWaybills = 1000;
constexpr int kDocumentSize = 300 * 1024;

void Fill() {
  static bool done = false;
  // Both benchmarks call Fill, and the flag lets only the first call insert the rows; a second
  // fill would break the row count they check.
  if (done) return;
  done = true;
  OpenBenchProgram();
  dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'Магазин', '5001000002')", true);
  // The text grows by whole positions until it reaches kDocumentSize, so it ends at that size or
  // less than one position above it. Each waybill stores this same document.
  QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents>";
  while (doc.size() < kDocumentSize) doc += "<wb:Position><wb:Identity>1</wb:Identity></wb:Position>";
  TUnitOfWork work;
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO utm_ttn (org, inout, num, date, status, sender, sender_id, "
                                          "url, new, new_docs, mstatus, data) VALUES (1, 1, ?, ?, 6, ?, "
                                          "'030000000001', 'http://localhost:8080/opt/out/WayBill_v4/1', 0, 0, 0, ?)"));
  // Dates are an hour apart, so no two are equal and the order by date is definite. The podr
  // column is not set and stays null, which the bare query's condition relies on.
  for (int i = 0; i < kWaybills; ++i)
    insert.Exec({QStringLiteral("ТН-%1").arg(i), 1700000000 + i * 3600, QStringLiteral("ООО Винный склад"), doc});
  work.Commit();
}

// Supplies the page model with the UTM and the organisation it asks for through getters. The
// getters capture this, so a copy of the object would still refer to the original's members. The
// base is also constructed before utm and org, so they may be called only after construction.
class TBenchPage : public TEgaisPageModel {
 public:
  TBenchPage() : TEgaisPageModel([this]() -> TUTM& { return utm; }, [this]() -> const TOrg& { return org; }) {
    org.ID = QStringLiteral("1");
  }
  TUTM utm;
  TOrg org;
};

// The fields whose display text is made for each row: 1,000 rows × 4 fields give 4,000 texts per
// iteration.
const QStringList kShown = {QStringLiteral("st_date"), QStringLiteral("num"), QStringLiteral("sender"),
                            QStringLiteral("st_egais")};

void BM_TabTTNOpen(benchmark::State& state) {
  Fill();
  TBenchPage page;
  page.SetEgaisPodr(QString());
  TListQuery& q = EgaisList(elTtn);
  for (auto _ : state) {
    // Closed first so that the refresh has to open the list again rather than find it open.
    q.Close();
    page.RefreshEgaisDataset(elTtn);
    qsizetype chars = 0;
    for (int r = 0; r < q.RecordCount(); ++r)
      for (const QString& f : kShown) chars += q.DisplayText(r, f).size();
    // The total length is there only to make use of the texts, so that the work of producing them
    // is not optimised away.
    benchmark::DoNotOptimize(chars);
    if (q.RecordCount() != kWaybills) state.SkipWithError("not listed");
  }
}
BENCHMARK(BM_TabTTNOpen)->Unit(benchmark::kMillisecond);

void BM_TabTTNBareQuery(benchmark::State& state) {
  Fill();
  // Leaves out the data column, so the 300 KB documents are not asked for. The conditions match
  // what Fill inserts: organisation 1, inout 1 and no unit. The statement is prepared once,
  // outside the timed loop.
  TPreparedSQL list(*dm, QStringLiteral("SELECT id, org, podr, inout, ttn, uuid, identity, tip, sender, sender_id, "
                                        "num, date, status, saved, url, new, new_docs, mstatus FROM utm_ttn "
                                        "WHERE inout<=1 AND org IS 1 AND podr IS NULL ORDER BY date desc, id desc"));
  for (auto _ : state) {
    list.Open();
    qsizetype chars = 0;
    int rows = 0;
    while (list.Next()) {
      // 18 is the number of columns in the SELECT above and has to follow it when a column is
      // added or removed.
      for (int c = 0; c < 18; ++c) chars += list.Text(c).size();
      ++rows;
    }
    benchmark::DoNotOptimize(chars);
    if (rows != kWaybills) state.SkipWithError("not listed");
  }
}
BENCHMARK(BM_TabTTNBareQuery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_TabTTNOpen", "BM_TabTTNBareQuery"}}); }
