// Setting status 8 on a waybill whose discrepancy act of format 4 lists
// 10,000 marks (status, act read, every mark registered and claimed in
// returned_marks, committed), against a bulk INSERT of the same 10,000
// returned_marks rows through one prepared statement, in the same run.
// Baseline: a floor (the rows inserted, nothing read or checked).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <vector>

#include "core/datamodule.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_waybill.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

using namespace benchwaybill;

// The act's marks, the check of stored rows and the bulk insert are all sized by this product, so
// both cases write the same number of rows.
constexpr int kMarks = kPositions * kBoxesPerPosition * kMarksPerBox;

// Builds the act with one running mark counter across the positions: numbers go from 1 to kMarks
// and none repeats, the same numbers the bulk insert goes through. Each position states a real
// quantity of 0 and lists the marks of its boxes in one flat MarkInfo.
QByteArray MakeAct() {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ns:Documents Version=\"1.0\" xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
      "xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v4\" xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\">\n"
      "<ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>\n"
      "<ns:Document><ns:WayBillAct_v4><wa:Header><wa:IsAccept>Differences</wa:IsAccept>"
      "<wa:ACTNUMBER>1</wa:ACTNUMBER><wa:ActDate>2024-03-05</wa:ActDate><wa:WBRegId>TTN-0123456789</wa:WBRegId>"
      "</wa:Header><wa:Content>";
  int mark = 0;
  for (int p = 1; p <= kPositions; ++p) {
    x += "<wa:Position><wa:Identity>" + QByteArray::number(p) + "</wa:Identity><wa:InformF2RegId>FB-0000000" +
         QByteArray::number(p) + "</wa:InformF2RegId><wa:RealQuantity>0</wa:RealQuantity><wa:MarkInfo>";
    for (int m = 0; m < kBoxesPerPosition * kMarksPerBox; ++m) x += "<ce:amc>" + Mark(++mark) + "</ce:amc>";
    x += "</wa:MarkInfo></wa:Position>";
  }
  return x + "</wa:Content></ns:WayBillAct_v4></ns:Document></ns:Documents>\n";
}

// Puts the waybill back to status 4 and empties both mark tables, so each iteration starts from
// the same state; the stored act stays. Both cases call it with the timer paused.
void Clear() {
  dm->ExecDirect("DELETE FROM returned_marks; DELETE FROM new_marks; UPDATE utm_ttn SET status=4");
  dm->Commit();
}

void BM_SetStatus8_10kActMarks(benchmark::State& state) {
  OpenBenchProgram();
  RegisterUtmWaybillNodes();
  dm->ExecDirect("DELETE FROM utm_doc; DELETE FROM utm_ttn");
  dm->ExecSQL("INSERT INTO utm_ttn (id, inout, status) VALUES (1, 1, 4)", false);
  dm->ExecSQLFmt("INSERT INTO utm_doc (ttn, vid, date, data) VALUES (1, 43, 1, %s)", {SqlArg::Blob(MakeAct())}, true);
  TUTM utm;
  for (auto _ : state) {
    state.PauseTiming();
    Clear();
    state.ResumeTiming();
    const bool ok = utm.SetTTNStatus(QStringLiteral("1"), QStringLiteral("8"));
    // The check runs off the clock. A true result is not enough: the rows carrying an act_id must
    // also number kMarks, or the case stops with an error.
    state.PauseTiming();
    if (!ok || dm->GetFirstValue("SELECT COUNT(*) FROM returned_marks WHERE act_id IS NOT NULL", "") !=
                   QString::number(kMarks))
      state.SkipWithError("not stored");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetStatus8_10kActMarks)->Unit(benchmark::kMillisecond);

void BM_SetStatus8_BulkInsert(benchmark::State& state) {
  OpenBenchProgram();
  std::vector<qint64> ids;
  // Mark texts are turned into ids before the loop, so the baseline's time holds no conversion.
  for (int m = 1; m <= kMarks; ++m) ids.push_back(MarkIdValue(QString::fromLatin1(Mark(m))));
  for (auto _ : state) {
    state.PauseTiming();
    Clear();
    state.ResumeTiming();
    // One unit of work spans the inserts, and its commit is timed too, as the program's own commit
    // is in the other case.
    TUnitOfWork work;
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO returned_marks (marka, act_id) VALUES (?, ?)"));
    for (const qint64 id : ids) insert.Exec({id, 1});
    work.Commit();
  }
}
BENCHMARK(BM_SetStatus8_BulkInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_SetStatus8_10kActMarks", "BM_SetStatus8_BulkInsert"}});
}
