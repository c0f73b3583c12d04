// A day's sales gathered for a sale document ("Сохранить Продажу") over
// 1,000 stored cheques of three 68-character bottles whose marks are known
// (300 alccodes, each a goods row), against reading those rows and parsing
// each with xmlReadMemory, in the same run.
// Baseline: a floor (the rows read and parsed, nothing gathered).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <libxml/parser.h>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "egais/views/egais_queries.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_waybill.h"
#include "utm/utm_marks.h"

namespace {

// Fills one shared database once, then lets two benchmarks work over the same stored day: one
// gathers it through CollectChequeDay, the other only selects and parses the rows. Each calls Fill
// first, so they can run alone or in either order. Both check their counts in every round and
// report an error when something is absent.
constexpr int kCheques = 1000;
constexpr int kBottles = 3;
constexpr int kAlccodes = 300;
const QDate kDay(2026, 3, 10);

// Pads to 19 digits, so n = 5 gives 0000000000001000005. Goods and marks both take their codes
// from here, which is what makes them match.
QString Alccode(int n) { return QString::number(1000000 + n).rightJustified(19, QLatin1Char('0')); }

void Fill() {
  static bool done = false;
  // The second benchmark finds the data in place; filling again would insert organisation 1 twice.
  if (done) return;
  done = true;
  OpenBenchProgram();
  TUnitOfWork work;
  dm->ExecSQL(TSqlText("INSERT INTO org (id, name) VALUES (1, 'Магазин')"), false);
  TPreparedSQL goods(*dm, QStringLiteral("INSERT INTO goods (id, name, barcode, alccode) VALUES (?, ?, ?, ?)"));
  for (int g = 0; g < kAlccodes; ++g)
    goods.Exec({g + 1, QStringLiteral("Товар %1").arg(g), QString::number(4600000000000LL + g), Alccode(g)});
  TPreparedSQL cheque(*dm, QStringLiteral("INSERT INTO utm_cheque (org, date, num, shift, data) VALUES (1, ?, ?, '1', ?)"));
  TPreparedSQL known(*dm, QStringLiteral("INSERT INTO new_marks (id, marka, alccode) VALUES (?, ?, ?)"));
  const qint64 from = DateToUnix(kDay);
  int mark = 0;
  for (int c = 1; c <= kCheques; ++c) {
    QByteArray x = "<Cheque inn=\"5001000002\" datetime=\"1003261015\" kpp=\"500101001\" kassa=\"K-1\" "
                   "address=\"Химки\" name=\"Магазин\" number=\"" +
                   QByteArray::number(c) + "\" shift=\"1\">";
    for (int b = 0; b < kBottles; ++b) {
      const QByteArray m = benchwaybill::Mark(++mark);
      x += "<Bottle barcode=\"" + m + "\" ean=\"4600000000011\" price=\"450.00\"/>";
      // The remainder spreads 3,000 marks evenly, ten to a code: mark 1 gets Alccode(1), mark 300
      // wraps to Alccode(0), which is goods row 1.
      known.Exec({MarkIdValue(QString::fromLatin1(m)), QString::fromLatin1(m), Alccode(mark % kAlccodes)});
    }
    x += "</Cheque>";
    // Cheque c is stored c seconds after 10:00, the last at 10:16:40, so all fall inside the day
    // that both benchmarks ask for.
    cheque.Exec({from + 36000 + c, QString::number(c), x});
  }
  // Without the commit the unit of work would roll the whole fill back.
  work.Commit();
}

void BM_SaveSalesDay(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    // The containers are new in each round, so the count below covers one gathering only.
    TNamedStringList entries({QStringLiteral("goods"), QStringLiteral("price")}, QStringLiteral("goods"));
    QStringList missing;
    QHash<QString, QString> alccodes;
    CollectChequeDay(QStringLiteral("1"), QString(), kDay, false, entries, missing, alccodes);
    // One entry per bottle is expected, 3,000 in all, although there are only 300 goods.
    if (entries.Count() != kCheques * kBottles || !missing.isEmpty()) state.SkipWithError("entries missing");
  }
}
BENCHMARK(BM_SaveSalesDay)->Unit(benchmark::kMillisecond);

void BM_ReadDayAndParse(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    // IS also matches NULL, which = never does; the cheques are stored without a podr.
    TPreparedSQL q(*dm, QStringLiteral("SELECT data FROM utm_cheque WHERE org IS ? AND podr IS ? AND date>=? AND date<?"));
    q.Open({1, QVariant(), DateToUnix(kDay), DateToUnix(kDay) + 86400});
    int rows = 0;
    while (q.Next()) {
      const QByteArray x = q.Value(0).toByteArray();
      xmlDocPtr d = xmlReadMemory(x.constData(), static_cast<int>(x.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      benchmark::DoNotOptimize(d);
      xmlFreeDoc(d);
      ++rows;
    }
    if (rows != kCheques) state.SkipWithError("rows missing");
  }
}
BENCHMARK(BM_ReadDayAndParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_SaveSalesDay", "BM_ReadDayAndParse"}}); }
