// The marks file of a received waybill read into its mark check: 10,000
// lines, one per mark of the 10,000-mark WayBill_v4, through the form's
// "Загрузить"; against reading that file, splitting its lines and adding
// each repaired mark to a mark list.
// Baseline: a floor (the lines split and listed, no checks).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/imported_file.h"
#include "core/ui.h"
#include "egais/waybills/forms/ttn_egais.h"
#include "egais/waybills/ttn_marks_file.h"
#include "services/show_messages.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_waybill.h"
#include "utm/nodes_utm.h"
#include "utm/utm_marks.h"

namespace {

using namespace benchwaybill;

constexpr int kMarks = kPositions * kBoxesPerPosition * kMarksPerBox;

// Names the marks file in the file dialog; every box is closed unanswered.
class TFileAnswer : public TUserInterface {
 public:
  QString path;
  int MessageBox(TMsgKind, const QString&, const QString&, const QStringList&) override { return 0; }
  bool AskValue(const TValueRequest& request, QVariant& value) override {
    if (request.Kind != QLatin1String("OpenFile")) return false;
    value = path;
    return true;
  }
  void ShowMessageLog(const QString&, const QStringList&) override {}
};

class TBenchImport {
 public:
  TBenchImport() {
    OpenBenchProgram();
    RegisterUtmWaybillNodes();
    dm->ExecSQL("DELETE FROM ttn_marks", true);
    dm->ExecSQL("DELETE FROM utm_ttn WHERE id=1", true);
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, data, inout, url, num, date, status, mstatus) VALUES (1, %s, 1, "
                   "\"http://utm/opt/out/waybill_v4/1\", \"ТН-0042\", 0, 0, 2)",
                   {SqlArg::Blob(MakeWaybill())}, true);
    TTtnFileSettings s;
    s.marka = 2;
    s.name = 1;
    SaveTtnFileSettings(s);
    ui.path = dir.filePath("marks.txt");
    QFile f(ui.path);
    (void)f.open(QIODevice::WriteOnly);
    for (int n = 1; n <= kMarks; ++n) f.write("Водка \"Пшеничная\";" + Mark(n) + ";\r\n");
    previous = SetUserInterface(&ui);
  }
  ~TBenchImport() { SetUserInterface(previous); }

  QTemporaryDir dir;
  TFileAnswer ui;
  TUserInterface* previous = nullptr;
};

void BM_TtnImport10kMarks_Form(benchmark::State& state) {
  TBenchImport bench;
  TFormTTN_egais form;
  form.Id = QStringLiteral("1");
  for (auto _ : state) {
    state.PauseTiming();
    form.FormShow();  // a check with nothing confirmed yet
    ClearMessages();
    state.ResumeTiming();
    form.btnImportClick();
    state.PauseTiming();
    if (form.ScannedMarks().Count() != kMarks || form.CheckState() != 3) state.SkipWithError("not imported");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TtnImport10kMarks_Form)->Unit(benchmark::kMillisecond);

// The floor: the file read, split, each mark repaired and listed.
void BM_TtnImport10kMarks_ReadAndList(benchmark::State& state) {
  TBenchImport bench;
  for (auto _ : state) {
    QByteArray bytes;
    QString refusal;
    if (!ReadImportedFile(bench.ui.path, kImportTextMaxBytes, bytes, refusal)) state.SkipWithError("no file");
    TMarksList marks;
    for (const QString& line : ImportedTextLines(bytes))
      marks.AddMark(QStringLiteral("1"), FixMarkLayout(SplitImportLine(line, QLatin1Char(';')).value(1)));
    if (marks.Count() != kMarks) state.SkipWithError("not listed");
  }
}
BENCHMARK(BM_TtnImport10kMarks_ReadAndList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QApplication app(qargc, argv);  // the form is a widget
  return benchmain::Run(argc, argv, {{"BM_TtnImport10kMarks_Form", "BM_TtnImport10kMarks_ReadAndList"}});
}
