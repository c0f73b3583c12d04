// The incoming waybill form on a WayBill_v4 of 10,000 marks whose mark check
// is resumed from the stored marks (all but one), the last mark scanned and
// the check stored again; against reading the document with libxml2 and a
// bulk INSERT of the 10,000 mark rows through one prepared statement.
// Baseline: a floor (the document read and the marks inserted, no checks).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QApplication>

#include "core/datamodule.h"
#include "egais/waybills/forms/ttn_egais.h"
#include "services/show_messages.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_waybill.h"
#include "utm/nodes_utm.h"
#include "utm/utm_marks.h"

namespace {

using namespace benchwaybill;

constexpr int kMarks = kPositions * kBoxesPerPosition * kMarksPerBox;

// The waybill in the run's database with its marks known; Reset puts back
// a check in progress that confirmed all but the last mark.
class TBenchWaybill {
 public:
  TBenchWaybill() {
    OpenBenchProgram();
    RegisterUtmWaybillNodes();
    document = MakeWaybill();
    ids.clear();
    dm->ExecSQL("DELETE FROM ttn_marks", true);
    dm->ExecSQL("DELETE FROM utm_ttn WHERE id=1", true);
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, data, inout, url, num, date, status, mstatus) VALUES (1, %s, 1, "
                   "\"http://utm/opt/out/waybill_v4/1\", \"ТН-0042\", 0, 0, 2)",
                   {SqlArg::Blob(document)}, true);
    TUnitOfWork work;
    TPreparedSQL known(*dm, QStringLiteral("INSERT OR IGNORE INTO new_marks (id, marka) VALUES (?, ?)"));
    for (int n = 1; n <= kMarks; ++n) {
      const QString mark = QString::fromLatin1(Mark(n));
      ids.append(MarkIdValue(mark));
      known.Exec({ids.last(), mark});
    }
    work.Commit();
  }
  void Reset() {
    TUnitOfWork work;
    dm->ExecSQL("DELETE FROM ttn_marks", false);
    dm->ExecSQL("UPDATE utm_ttn SET mstatus=2", false);
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO ttn_marks (ttn, marka) VALUES (1, ?)"));
    for (int i = 0; i < kMarks - 1; ++i) insert.Exec({ids[i]});
    work.Commit();
    ClearMessages();
  }

  QByteArray document;
  QList<qint64> ids;
};

void BM_TtnCheck10kMarks_Form(benchmark::State& state) {
  TBenchWaybill db;
  TFormTTN_egais form;
  const QString last = QString::fromLatin1(Mark(kMarks));
  for (auto _ : state) {
    state.PauseTiming();
    db.Reset();
    state.ResumeTiming();
    form.Id = QStringLiteral("1");
    form.FormShow();
    form.AddScannedCode(last);
    const bool saved = form.SaveCheck();
    state.PauseTiming();
    if (!saved || dm->GetFirstValue("SELECT count(*) || ':' || (SELECT mstatus FROM utm_ttn) FROM ttn_marks", "") !=
                      QString::number(kMarks) + ":3")
      state.SkipWithError("not stored");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TtnCheck10kMarks_Form)->Unit(benchmark::kMillisecond);

// The floor: the document read once and the 10,000 rows written in bulk.
void BM_TtnCheck10kMarks_ReadAndInsert(benchmark::State& state) {
  TBenchWaybill db;
  for (auto _ : state) {
    state.PauseTiming();
    dm->ExecDirect("DELETE FROM ttn_marks");
    dm->Commit();
    state.ResumeTiming();
    xmlDocPtr d = xmlReadMemory(db.document.constData(), static_cast<int>(db.document.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
    TUnitOfWork work;
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO ttn_marks (ttn, marka) VALUES (1, ?)"));
    for (const qint64 id : db.ids) insert.Exec({id});
    work.Commit();
  }
}
BENCHMARK(BM_TtnCheck10kMarks_ReadAndInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QApplication app(qargc, argv);  // the form is a widget
  return benchmain::Run(argc, argv, {{"BM_TtnCheck10kMarks_Form", "BM_TtnCheck10kMarks_ReadAndInsert"}});
}
