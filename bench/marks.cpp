// Rebuilding sold_marks from 10,000 EGAIS cheques of three bottles each
// (their marks known in new_marks), against reading the same cheques with
// xmlReadMemory plus a bulk INSERT of their 30,000 sold_marks rows through
// one prepared statement, in the same run (a floor: the parse and the
// writes, none of the program's lookups); and the mark id as text against a
// bare FNV-1a loop over the same marks' characters (a floor: the hash alone,
// without the check for non-ASCII text and without the text).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <libxml/parser.h>
#include <vector>

#include "core/datamodule.h"
#include "egais/marks.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_waybill.h"

namespace {

constexpr int kCheques = 10000;
constexpr int kBottles = 3;

std::vector<QByteArray>& Cheques() {
  static std::vector<QByteArray> cheques;
  return cheques;
}

void Fill() {
  if (!Cheques().empty()) return;
  OpenBenchProgram();
  TUnitOfWork work;
  TPreparedSQL cheque(*dm, QStringLiteral("INSERT INTO utm_cheque (id, date, data) VALUES (?, ?, ?)"));
  TPreparedSQL known(*dm, QStringLiteral("INSERT INTO new_marks (id, marka) VALUES (?, ?)"));
  int mark = 0;
  for (int c = 1; c <= kCheques; ++c) {
    QByteArray x = "<Cheque inn=\"5001000002\" kpp=\"500101001\" address=\"Химки\" name=\"Магазин\" kassa=\"K-1\" "
                   "shift=\"1\" number=\"" +
                   QByteArray::number(c) + "\" datetime=\"0503241015\">";
    for (int b = 0; b < kBottles; ++b) {
      const QByteArray m = benchwaybill::Mark(++mark);
      x += "<Bottle price=\"100.00\" barcode=\"" + m + "\"/>";
      known.Exec({MarkIdValue(QString::fromLatin1(m)), QString::fromLatin1(m)});
    }
    x += "</Cheque>";
    cheque.Exec({c, 1700000000 + c, x});
    Cheques().push_back(x);
  }
  work.Commit();
}

void BM_RecalcSoldMarks(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    QString error;
    if (!RecalcSoldMarks(error)) state.SkipWithError(error.toStdString().c_str());
    state.PauseTiming();
    if (dm->GetFirstValue("SELECT count(*) FROM sold_marks", "") != QString::number(kCheques * kBottles))
      state.SkipWithError("not stored");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RecalcSoldMarks)->Unit(benchmark::kMillisecond);

void BM_RecalcParseAndBulkInsert(benchmark::State& state) {
  Fill();
  std::vector<qint64> ids;
  for (int m = 1; m <= kCheques * kBottles; ++m) ids.push_back(MarkIdValue(QString::fromLatin1(benchwaybill::Mark(m))));
  for (auto _ : state) {
    TUnitOfWork work;
    dm->ExecSQL(TSqlText("DELETE FROM sold_marks"), false);
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO sold_marks (marka, cheque_id) VALUES (?, ?)"));
    size_t next = 0;
    for (size_t c = 0; c < Cheques().size(); ++c) {
      const QByteArray& x = Cheques()[c];
      xmlDocPtr d = xmlReadMemory(x.constData(), static_cast<int>(x.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      benchmark::DoNotOptimize(d);
      xmlFreeDoc(d);
      for (int b = 0; b < kBottles; ++b) insert.Exec({ids[next++], qint64(c + 1)});
    }
    work.Commit();
  }
}
BENCHMARK(BM_RecalcParseAndBulkInsert)->Unit(benchmark::kMillisecond);

// The mark id as text for 30,000 marks, against the bare hash loop over the
// same marks.
const std::vector<QString>& MarkTexts() {
  static std::vector<QString> marks;
  if (marks.empty())
    for (int m = 1; m <= kCheques * kBottles; ++m) marks.push_back(QString::fromLatin1(benchwaybill::Mark(m)));
  return marks;
}

void BM_GetMarkId(benchmark::State& state) {
  for (auto _ : state)
    for (const QString& m : MarkTexts()) benchmark::DoNotOptimize(GetMarkId(m));
}
BENCHMARK(BM_GetMarkId)->Unit(benchmark::kMillisecond);

// FNV-1a written out here, not the program's function: what no id can
// cost less than.
void BM_MarkBareFnv(benchmark::State& state) {
  for (auto _ : state)
    for (const QString& m : MarkTexts()) {
      quint64 h = 14695981039346656037ULL;
      for (const QChar c : m) h = (h ^ c.unicode()) * 1099511628211ULL;
      benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_MarkBareFnv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv,
                        {{"BM_RecalcSoldMarks", "BM_RecalcParseAndBulkInsert"}, {"BM_GetMarkId", "BM_MarkBareFnv"}});
}
