// Cost of a brand-new database: the program's start-up path through Tdm
// (tables, indexes, version row and list queries in one commit) against the
// same table and index DDL run through the bare SQLite API in one
// transaction.
// Baseline: a floor (the same DDL without the program's layer).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/datamodule.h"
#include "core/misc.h"
#include "shell/startup.h"
#include "support/bench_main.h"

namespace {

int CompareBytes(void*, int n1, const void* s1, int n2, const void* s2) {
  int r = std::memcmp(s1, s2, std::min(n1, n2));
  return r != 0 ? r : n1 - n2;
}

int CountTables(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return n;
}

// How many of the scheme's tables the file holds, by name: the ledger's
// own tables beside them come and go with its versions.
int SchemeTablesIn(sqlite3* db, const QStringList& scheme) {
  int n = 0;
  for (const QString& name : scheme) {
    const QByteArray utf8 = name.trimmed().toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      ++n;
    sqlite3_finalize(st);
  }
  return n;
}

void BM_CreateDatabase_Tdm(benchmark::State& state) {
  InstallModelHooks();  // the indexes are part of a new database
  const QStringList scheme = TableCreateSQL("scheme").split(',');
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) {
      state.SkipWithError("no temporary folder");
      break;
    }
    InitMisc(QDir(dir->path()).absolutePath() + '/');
    state.ResumeTiming();
    {
      Tdm t;
      dm = &t;
      const bool made = t.DataModuleCreate();
      state.PauseTiming();
      const bool whole = made && SchemeTablesIn(t.Handle(), scheme) == scheme.size();
      dm = nullptr;
      if (!whole) {  // timing stays paused: a skipped run must not resume it
        state.SkipWithError(made ? "tables missing" : "DataModuleCreate failed");
        break;
      }
      state.ResumeTiming();
    }
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateDatabase_Tdm)->Unit(benchmark::kMillisecond);

// What a database the program made holds beyond the scheme's tables (the
// indexes, the ledger's marks and their triggers), in its order; tables is
// how many tables it has in all.
QList<QByteArray> ProgramExtras(const QStringList& scheme, int& tables) {
  InstallModelHooks();
  QTemporaryDir dir;
  InitMisc(QDir(dir.path()).absolutePath() + '/');
  Tdm t;
  dm = &t;
  QList<QByteArray> out;
  tables = -1;
  if (t.DataModuleCreate()) {
    tables = CountTables(t.Handle());
    TPreparedSQL q(t, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
    q.Open();
    while (q.Next())
      if (q.Text(0) != QLatin1String("table") || !scheme.contains(q.Text(1), Qt::CaseInsensitive))
        out << q.Text(2).toUtf8();
  }
  dm = nullptr;
  return out;
}

void BM_CreateDatabase_RawSqlite(benchmark::State& state) {
  QList<QByteArray> texts;
  const QStringList scheme = TableCreateSQL("scheme").split(',');
  for (const QString& name : scheme) texts << TableCreateSQL(name).toUtf8();
  // The same indexes, tables and triggers beyond the scheme as the program's.
  int tables = -1;
  const QList<QByteArray> extras = ProgramExtras(scheme, tables);
  state.counters["extras"] = double(extras.size());
  texts += extras;
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<QTemporaryDir>();
    const QByteArray path = dir->filePath("zorny.sqlite").toUtf8();
    state.ResumeTiming();
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK &&
              sqlite3_create_collation_v2(db, "RU", SQLITE_UTF8, nullptr, CompareBytes,
                                          nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA foreign_keys=ON; BEGIN", nullptr, nullptr, nullptr) ==
                  SQLITE_OK;
    for (const QByteArray& sql : texts)
      ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    state.PauseTiming();
    if (!ok || CountTables(db) != tables) {
      state.SkipWithError("DDL failed");
      sqlite3_close(db);
      break;
    }
    state.ResumeTiming();
    sqlite3_close(db);
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateDatabase_RawSqlite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_CreateDatabase_Tdm", "BM_CreateDatabase_RawSqlite"}});
}
