// Writing the file of a form-11 declaration of 5 units × 20 codes × 100
// producers (10,000 section-1 rows) with 100,000 section-2 lines, against
// stepping the same rows (section 1 by code and producer, section 2 grouped
// as the file shows it) through TPreparedSQL.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/ref_codes.h"
#include "decl/decl_write.h"
#include "support/bench_program.h"

namespace {

constexpr int kUnits = 5;
constexpr int kCodes = 20;
constexpr int kProducers = 100;
constexpr int kLinesPerRow = 10;
constexpr int kSuppliers = 50;
const QString kDecl = QStringLiteral("1");

void Setup() {
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL(
      "INSERT INTO org (id, name, inn, kpp, address, ruk, buh) VALUES (1, 'Организация', '7700000001', "
      "'770001001', '101000,77,,Москва,,Тверская,1,,,', 'Иванов Иван Иванович', 'Петрова Анна')",
      false);
  dm->ExecSQL("INSERT INTO lic (id, org, ser, begin, end) VALUES (1, 1, 'Л-1', 0, 4000000000)", false);
  dm->ExecSQL("INSERT INTO decl (id, org, tip, period, korr, recalc) VALUES (1, 1, '11', 20204, 0, 0)", false);
  dm->ExecSQL("INSERT INTO decl_lic (decl, lic) VALUES (1, 1)", false);
  for (int p = 1; p <= kUnits; ++p) {
    dm->ExecSQLFmt("INSERT INTO podr (id, org, name, kpp, address) VALUES (%d, 1, %s, '770002002', 'Тверь')",
                   {p, QString("Магазин %1").arg(p)}, false);
    dm->ExecSQLFmt("INSERT INTO decl_podr (decl, podr) VALUES (1, %d)", {p}, false);
  }
  for (int p = 1; p <= kSuppliers; ++p) {
    dm->ExecSQLFmt("INSERT INTO postav (id, name, inn, kpp, vid) VALUES (%d, %s, %s, '400001001', 0)",
                   {p, QString("Поставщик %1").arg(p), QString::number(4000000000LL + p)}, false);
    dm->ExecSQLFmt("INSERT INTO postav_lic (id, postav, ser, begin, end) VALUES (%d, %d, 'L', 0, 4000000000)", {p, p},
                   false);
  }
  for (int p = 1; p <= kProducers; ++p)
    dm->ExecSQLFmt("INSERT INTO proizv (id, name, inn, kpp) VALUES (%d, %s, %s, '500001001')",
                   {p, QString("Производитель %1").arg(p), QString::number(5000000000LL + p)}, false);
  const QStringList codes = GetForm11KindCodes(true).split(',').mid(0, kCodes);
  TPreparedSQL row1(*dm,
                    "INSERT INTO decl_11_1 (decl, podr, code, proizv, p6, p7, p8, p9, p11, p12, p13, p15, p16, "
                    "p17, p18, p21) VALUES (1, ?, ?, ?, 100000, 0, ?, 0, 0, 0, 0, 50000, 0, 0, 0, 0)");
  TPreparedSQL row2(*dm,
                    "INSERT INTO decl_11_2 (decl, podr, postav, lic, date_zak, ttn, code, proizv, gtd, volume) "
                    "VALUES (1, ?, ?, ?, ?, ?, ?, ?, '', ?)");
  int n = 0;
  for (int u = 1; u <= kUnits; ++u)
    for (const QString& code : codes)
      for (int p = 1; p <= kProducers; ++p) {
        row1.Exec({u, code, p, qint64(kLinesPerRow) * 12345});
        for (int l = 0; l < kLinesPerRow; ++l, ++n) {
          const int postav = 1 + n % kSuppliers;
          row2.Exec({u, postav, postav, 1604534400 + 86400 * (l % 30), QString("Н-%1").arg(n), code, p, 12345});
        }
      }
  dm->Commit();
}

void BM_WriteForm11(benchmark::State& state) {
  Setup();
  QTemporaryDir out;
  for (auto _ : state) {
    if (!Write_decl_11(kDecl, out.path(), "4.31")) state.SkipWithError("not written");
    state.PauseTiming();
    for (const QString& f : QDir(out.path()).entryList(QDir::Files)) QFile::remove(QDir(out.path()).filePath(f));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteForm11)->Unit(benchmark::kMillisecond);

// The lower bound: the same rows stepped, unit by unit.
void BM_StepRows(benchmark::State& state) {
  Setup();
  int rows = 0;
  for (auto _ : state) {
    rows = 0;
    TPreparedSQL s1(*dm,
                    "SELECT code, proizv, SUM(p6), SUM(p7), SUM(p8), SUM(p9), SUM(p11), SUM(p12), SUM(p13), "
                    "SUM(p15), SUM(p16), SUM(p17), SUM(p18), SUM(p21) FROM decl_11_1 WHERE decl=1 AND podr IS ? "
                    "GROUP BY code, proizv ORDER BY code, proizv");
    TPreparedSQL s2(*dm,
                    "SELECT code, proizv, postav, lic, date_zak, ttn, gtd, SUM(volume) FROM decl_11_2 "
                    "WHERE decl=1 AND podr IS ? GROUP BY code, proizv, postav, lic, date_zak, ttn, gtd "
                    "ORDER BY code, proizv, postav, lic, date_zak, ttn, gtd");
    for (int u = 1; u <= kUnits; ++u)
      for (TPreparedSQL* s : {&s1, &s2}) {
        s->Open({u});
        while (s->Next()) {
          benchmark::DoNotOptimize(s->Value(1));
          ++rows;
        }
      }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_StepRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  int qargc = 1;
  QCoreApplication app(qargc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
