// The schema upgrade of a version-45 database holding 1,000,000 excise marks
// as texts (the steps from 45 to 51, the one that turns marks into ids among
// them), against a single INSERT ... SELECT of the same rows in the same run.
// Counters: upgrade_s, insert_select_s and their ratio; cpu_ratio is the same
// pair in the thread's CPU time, which leaves out the disk and the other
// processes of a shared machine.
// Baseline: a floor (one statement copying the same rows).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "shell/startup.h"
#include "support/bench_main.h"

namespace {

constexpr int kMarks = 1000000;

// A fresh file at version 45: the current tables, but the old mark tables
// with texts, and kMarks sold marks in the old table marks.
std::unique_ptr<Tdm> MakeVersion45(const QString& path) {
  QFile::remove(path);
  auto db = std::make_unique<Tdm>();
  db->OpenDatabaseFile(path);
  db->ExecDirect(
      "CREATE TABLE marks(marka VARCHAR(68) PRIMARY KEY, cheque_id INTEGER, awr_id INTEGER);"
      "CREATE TABLE marks_f2(marka VARCHAR(150) PRIMARY KEY, f1 VARCHAR(50), f2 VARCHAR(50), alccode VARCHAR(50));"
      "CREATE TABLE ttn_marks(ttn INTEGER, marka VARCHAR(150), FOREIGN KEY(ttn) REFERENCES utm_ttn(id));");
  db->CreateTables();
  db->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO marks (marka, cheque_id, awr_id) SELECT '22N' || printf('%%065d', i), 1+i/3, NULL FROM n",
      {kMarks}, false);
  db->ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES ('DATAMODULE', '', 'VER', '45')",
              false);
  db->Commit();
  return db;
}

void BM_UpgradeMarks(benchmark::State& state) {
  InstallModelHooks();
  QTemporaryDir dir;
  const QString path = dir.filePath("zorny.sqlite");
  double upgradeTotal = 0;
  double copyTotal = 0;
  double upgradeCpu = 0;
  double copyCpu = 0;
  for (auto _ : state) {
    auto db = MakeVersion45(path);
    dm = db.get();
    QElapsedTimer t;
    t.start();
    double cpu = benchmain::ThreadCpuSeconds();
    const bool ok = UpgradeDatabase();
    const double upgrade = t.nsecsElapsed() / 1e9;
    upgradeCpu += benchmain::ThreadCpuSeconds() - cpu;
    if (!ok || db->GetFirstValue("SELECT COUNT(*) FROM sold_marks", "") != QString::number(kMarks)) {
      state.SkipWithError("upgrade failed");
      break;
    }
    // The same rows copied by one statement, in one transaction.
    t.restart();
    cpu = benchmain::ThreadCpuSeconds();
    db->ExecDirect("CREATE TABLE marks_copy(marka VARCHAR(68) PRIMARY KEY, cheque_id INTEGER, awr_id INTEGER)");
    db->ExecSQL("INSERT INTO marks_copy SELECT marka, cheque_id, awr_id FROM marks", false);
    db->Commit();
    const double copy = t.nsecsElapsed() / 1e9;
    copyCpu += benchmain::ThreadCpuSeconds() - cpu;
    dm = nullptr;
    db.reset();
    state.SetIterationTime(upgrade);
    upgradeTotal += upgrade;
    copyTotal += copy;
  }
  if (state.iterations() > 0 && copyTotal > 0) {
    state.counters["upgrade_s"] = upgradeTotal / double(state.iterations());
    state.counters["insert_select_s"] = copyTotal / double(state.iterations());
    state.counters["ratio"] = upgradeTotal / copyTotal;
    if (copyCpu > 0) state.counters["cpu_ratio"] = upgradeCpu / copyCpu;
  }
}
BENCHMARK(BM_UpgradeMarks)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Run(argc, argv, {}); }
