// The form-2 ids of a return of 200 products by the register-2 FIFO, over
// 1,000 accepted transfers to the hall of 50 positions each that cover the
// demand only at the oldest, so every one is read; against selecting those
// rows and parsing each one's document with libxml2 alone.
// Baseline: a floor (the rows read and parsed, nothing chosen).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QDateTime>

#include "core/datamodule.h"
#include "egais/hall/fifo.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

constexpr int kProducts = 200;
constexpr int kTransfers = 1000;
constexpr int kPositions = 50;

QString Alccode(int product) { return QStringLiteral("%1").arg(product, 19, 10, QLatin1Char('0')); }

void Setup() {
  if (dm) return;
  OpenBenchProgram();
  RegisterUtmRegisterNodes();
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
  TUTM utm;
  utm.Org.ID = QStringLiteral("1");
  utm.FsrarId = QStringLiteral("030000194005");
  // Each product comes once in every fourth transfer, a new lot every 50
  // transfers; the oldest transfer completes the demand of its products.
  for (int t = 0; t < kTransfers; ++t) {
    TUtmGridRows grid;
    for (int p = 0; p < kPositions; ++p) {
      const int product = (t * kPositions + p) % kProducts;
      grid.append({QString::number(p + 1), QString(), QString(), QString(), QStringLiteral("1"),
                   QStringLiteral("FB-%1-%2").arg(product).arg(t / 50), Alccode(product)});
    }
    QString id;
    utm.SaveTransfer(id, 0, QString::number(t + 1), QDateTime(QDate(2020, 1, 1).addDays(t), QTime()),
                     QString(), grid, QString());
  }
  dm->ExecSQL("UPDATE utm_tts SET status=3", true);
}

QList<QStringList> Demand() {
  QList<QStringList> rows;
  const int perProduct = kTransfers * kPositions / kProducts;
  for (int p = 0; p < kProducts; ++p)
    rows.append({QString::number(p + 1), QStringLiteral("Товар %1").arg(p), QStringLiteral("200"),
                 QStringLiteral("0.5"), QString::number(perProduct), QString(), Alccode(p)});
  return rows;
}

void BM_FillF2ByFifo(benchmark::State& state) {
  Setup();
  qsizetype lines = 0;
  for (auto _ : state) {
    QList<QStringList> rows = Demand();
    FillF2ByFifo(QStringLiteral("1"), QString(), rows);
    lines = rows.size();
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_FillF2ByFifo)->Unit(benchmark::kMillisecond);

void BM_FillF2ByFifo_ReadRows(benchmark::State& state) {
  Setup();
  int docs = 0;
  for (auto _ : state) {
    docs = 0;
    TQueryPtr q = dm->OpenSQL(
        "SELECT vid, data FROM utm_tts WHERE (vid=0 or vid=1) and status=3 and org=1 and podr IS NULL "
        "ORDER BY date DESC, vid DESC");
    for (q->First(); !q->Eof(); q->Next()) {
      const QByteArray data = q->Field(1).AsBlob();
      xmlDocPtr doc = xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr, XML_PARSE_NONET);
      docs += doc != nullptr;
      xmlFreeDoc(doc);
    }
  }
  state.counters["docs"] = docs;
}
BENCHMARK(BM_FillF2ByFifo_ReadRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_FillF2ByFifo", "BM_FillF2ByFifo_ReadRows"}});
}
