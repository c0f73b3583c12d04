// The write-off of the trading hall: "Заполнить продажами" of 10,000 marks
// sold at the cash desk of 100 products, then the checks with the double
// control of sold marks and the stored act, per mark against 1,000 marks,
// same run.
// Baseline: the same work (ten acts of 1,000 marks): a growth check.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QString>

#include "core/datamodule.h"
#include "egais/hall/awr_egais.h"
#include "egais/hall/awr_settings.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Marks 1..marks sold by organisation org, of product n % products each.
void Fill(int org, int marks, int products) {
  OpenBenchProgram();
  TUnitOfWork work;
  dm->ExecSQLFmt("INSERT INTO org (id, name) VALUES (%d, 'Магазин')", {org}, false);
  TPreparedSQL known(*dm, QStringLiteral("INSERT INTO new_marks (id, marka, alccode) VALUES (?, ?, ?)"));
  TPreparedSQL sold(*dm, QStringLiteral("INSERT INTO unreg_marks (marka, org, date, price) VALUES (?, ?, ?, '350')"));
  for (int n = 1; n <= marks; ++n) {
    // A mark of 68 characters: the hall's write-off takes no other.
    const QString mark = QStringLiteral("22N%1").arg(org * 100000 + n, 65, 10, QLatin1Char('0'));
    const qint64 id = MarkIdValue(mark);
    known.Exec({id, mark, QStringLiteral("%1").arg(n % products, 19, 10, QLatin1Char('0'))});
    sold.Exec({id, org, n});
  }
  work.Commit();
}

// One fill, check and store of org's sold marks.
void FillAndSave(benchmark::State& state, TUTM& utm, int marks) {
  TAcsRows rows;
  AddAwrUnregMarkLines(rows, utm.Org.ID, QString());
  if (rows.size() != marks) state.SkipWithError("fill");
  QString focus;
  int row = -1;
  if (!CheckWriteOffShop(QStringLiteral("1"), QDate(2024, 3, 5), kAwrSaleKindIndex, rows, true, &utm, focus, row)
           .isEmpty())
    state.SkipWithError("check");
  QString id;
  TUnitOfWork work;  // rolled back: each round stores the same act
  if (!utm.SaveActWriteOffShop(id, QStringLiteral("1"), QStringLiteral("Реализация"), QString(),
                               QDateTime(QDate(2024, 3, 5), QTime()), rows, false))
    state.SkipWithError("save");
}

void BM_FillAndSave10000(benchmark::State& state) {
  static bool filled = false;
  if (!filled) Fill(1, 10000, 100);
  filled = true;
  TUTM utm;
  utm.Org.ID = QStringLiteral("1");
  utm.FsrarId = QStringLiteral("030000000001");  // no module to ask
  for (auto _ : state) FillAndSave(state, utm, 10000);
}
BENCHMARK(BM_FillAndSave10000)->Unit(benchmark::kMillisecond);

// The same number of marks as ten acts of 1,000.
void BM_FillAndSave1000x10(benchmark::State& state) {
  static bool filled = false;
  if (!filled) Fill(2, 1000, 100);
  filled = true;
  TUTM utm;
  utm.Org.ID = QStringLiteral("2");
  utm.FsrarId = QStringLiteral("030000000001");
  for (auto _ : state)
    for (int i = 0; i < 10; ++i) FillAndSave(state, utm, 1000);
}
BENCHMARK(BM_FillAndSave1000x10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_FillAndSave10000", "BM_FillAndSave1000x10"}});
}
