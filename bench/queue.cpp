// Applying a ReplyRestBCode that lists 10,000 marks of one form-2 record
// whose 10,000 known marks are in marks_f2 (500 of them sold and listed
// again, 500 no longer listed, 500 listed marks new): the reply read and
// stored as the query queue does, committed; against a bulk INSERT of
// 10,000 marks_f2 rows through one prepared statement, in the same run.
// Baseline: a floor (the rows inserted, nothing parsed or compared).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <vector>

#include "core/datamodule.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

constexpr int kKnown = 10000, kGone = 500, kSold = 500;

QByteArray Mark(int n) { return "22N" + QByteArray::number(n).rightJustified(65, '0'); }

QByteArray MakeReply() {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ns:Documents Version=\"1.0\" xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
      "xmlns:rst=\"http://fsrar.ru/WEGAIS/ReplyRestBCode\" xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\">\n"
      "<ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>\n"
      "<ns:Document><ns:ReplyRestBCode><rst:RestsDate>2024-03-05T10:00:00</rst:RestsDate>"
      "<rst:Inform2RegId>FB-000000000001</rst:Inform2RegId><rst:MarkInfo>";
  // Known marks 1..9500 and new ones 10001..10500: 9501..10000 are gone.
  for (int m = 1; m <= kKnown - kGone; ++m) x += "<ce:amc>" + Mark(m) + "</ce:amc>";
  for (int m = kKnown + 1; m <= kKnown + kGone; ++m) x += "<ce:amc>" + Mark(m) + "</ce:amc>";
  return x + "</rst:MarkInfo></ns:ReplyRestBCode></ns:Document></ns:Documents>\n";
}

// The record's known marks, the first kSold of them sold.
void Reset() {
  dm->ExecDirect("DELETE FROM marks_f2; DELETE FROM new_marks; DELETE FROM sold_marks; DELETE FROM lost_marks");
  TPreparedSQL known(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f2) VALUES (?, 'FB-000000000001')"));
  TPreparedSQL sold(*dm, QStringLiteral("INSERT INTO sold_marks (marka, cheque_id) VALUES (?, 1)"));
  for (int m = 1; m <= kKnown; ++m) {
    const qint64 id = MarkIdValue(QString::fromLatin1(Mark(m)));
    known.Exec({id});
    if (m <= kSold) sold.Exec({id});
  }
  dm->Commit();
}

void BM_ReplyRestBCode_10kMarks(benchmark::State& state) {
  OpenBenchProgram();
  RegisterUtmReplyNodes();
  const QByteArray reply = MakeReply();
  for (auto _ : state) {
    state.PauseTiming();
    Reset();
    state.ResumeTiming();
    const std::unique_ptr<TNode> tree = BuildUtmTree("TN_RestBCode", reply);
    if (tree && tree->TreeValid()) StoreRestBCodeReply(*tree);
    state.PauseTiming();
    if (dm->GetFirstValue("SELECT COUNT(*) FROM lost_marks", "") != QString::number(kGone) ||
        dm->GetFirstValue("SELECT COUNT(*) FROM sold_marks", "") != "0" ||
        dm->GetFirstValue("SELECT COUNT(*) FROM marks_f2", "") != QString::number(kKnown + kGone))
      state.SkipWithError("not stored");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReplyRestBCode_10kMarks)->Unit(benchmark::kMillisecond);

void BM_ReplyRestBCode_BulkInsert(benchmark::State& state) {
  OpenBenchProgram();
  std::vector<qint64> ids;
  for (int m = 1; m <= kKnown; ++m) ids.push_back(MarkIdValue(QString::fromLatin1(Mark(m))));
  for (auto _ : state) {
    state.PauseTiming();
    dm->ExecDirect("DELETE FROM marks_f2");
    dm->Commit();
    state.ResumeTiming();
    TUnitOfWork work;
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f2) VALUES (?, ?)"));
    for (const qint64 id : ids) insert.Exec({id, QStringLiteral("FB-000000000001")});
    work.Commit();
  }
}
BENCHMARK(BM_ReplyRestBCode_BulkInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_ReplyRestBCode_10kMarks", "BM_ReplyRestBCode_BulkInsert"}});
}
