// The checks of a 10-line EGAIS cheque with the rests and duplicate checks
// on, after a day of 1,000 stored cheques of three 68-character bottles,
// against reading those rows and parsing each with xmlReadMemory, in the
// same run.
// Baseline: a floor (the rows read and parsed, no checks).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <libxml/parser.h>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "egais/cheques/cheque_egais.h"
#include "services/program_settings.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_waybill.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Stores today's cheques and prepares ten more lines, then times CheckChequeEgais on those lines
// beside a plain read and parse of the stored rows. Both benchmarks call Fill first; it leaves
// behind the database rows, the list held by Lines and the program-wide setup of the rests check.
// The data is dated by the current day, because the checks are given that date.
constexpr int kCheques = 1000;
constexpr int kBottles = 3;
constexpr int kLines = 10;
// The goods row in Fill repeats this code as a literal; the two must stay equal for the marks to
// lead to that row.
const QString kAlccode = QStringLiteral("0000000000012345678");

qint64 TodayAt(int hour) { return DateTimeToUnix(QDateTime(QDate::currentDate(), QTime(hour, 0))); }

QList<TChequeEgaisLine>& Lines() {
  static QList<TChequeEgaisLine> lines;
  return lines;
}

void Fill() {
  // The filled list doubles as the sign that Fill has run, so a second call leaves the database
  // alone.
  if (!Lines().isEmpty()) return;
  OpenBenchProgram();
  TUnitOfWork work;
  dm->ExecSQL(TSqlText("INSERT INTO org (id, name) VALUES (1, 'Магазин')"), false);
  dm->ExecSQL(TSqlText("INSERT INTO goods (id, name, price, volume, vid, barcode, alccode) VALUES "
                       "(10, 'Водка', '450', 0.5, '200', '4600000000011', '0000000000012345678')"),
              false);
  TPreparedSQL cheque(*dm, QStringLiteral("INSERT INTO utm_cheque (org, date, num, shift, data) VALUES (1, ?, ?, '1', ?)"));
  TPreparedSQL known(*dm, QStringLiteral("INSERT INTO new_marks (id, marka, alccode) VALUES (?, ?, ?)"));
  int mark = 0;
  for (int c = 1; c <= kCheques; ++c) {
    QByteArray x = "<Cheque inn=\"5001000002\" datetime=\"0503241015\" kpp=\"500101001\" kassa=\"K-1\" "
                   "address=\"Химки\" name=\"Магазин\" number=\"" +
                   QByteArray::number(c) + "\" shift=\"1\">";
    for (int b = 0; b < kBottles; ++b) {
      const QByteArray m = benchwaybill::Mark(++mark);
      // Every tenth cheque carries negative prices: c = 10, 20 and so on to 1,000 makes 100 such
      // cheques, against 900 with positive ones.
      x += "<Bottle barcode=\"" + m + "\" ean=\"4600000000011\" price=\"" + (c % 10 ? "450.00" : "-450.00") + "\"/>";
      known.Exec({MarkIdValue(QString::fromLatin1(m)), QString::fromLatin1(m), kAlccode});
    }
    x += "</Cheque>";
    // All rows get 09:00 today, whatever the datetime inside the XML says, so the query from
    // midnight finds them.
    cheque.Exec({TodayAt(9), QString::number(c), x});
  }
  for (int l = 0; l < kLines; ++l) {
    // The counter runs on from the stored bottles, so these are marks 3,001 to 3,010. None occurs
    // in a stored cheque, and the duplicate check has to search without a hit.
    const QString m = QString::fromLatin1(benchwaybill::Mark(++mark));
    known.Exec({MarkIdValue(m), m, kAlccode});
    // The barcode, price and goods id repeat the goods row inserted above.
    Lines().append({"Водка", "4600000000011", "450", "0.5", m, "10", "450"});
  }
  work.Commit();
  TSettings::SetValue(kSettingCheckRest, QStringLiteral("1"));
  // Any goods asked about has a rest of 100,000, so the rests check runs but does not refuse for
  // lack of stock.
  SetChequeGoodsRest([](const QString&, const QString&, const QString&) { return 100000.0; });
}

void BM_ChequeChecks(benchmark::State& state) {
  Fill();
  TUTM utm;
  utm.Org.ID = QStringLiteral("1");
  for (auto _ : state) {
    QList<TChequePriceChange> prices;
    // A refusal is reported as an error with its own text, since a refused cheque is not the case
    // to be timed.
    const auto refusal = CheckChequeEgais(utm, Lines(), {false, true, false}, QDate::currentDate(), prices);
    if (refusal) state.SkipWithError(refusal->Text.toStdString().c_str());
  }
}
BENCHMARK(BM_ChequeChecks)->Unit(benchmark::kMillisecond);

void BM_ReadDayAndParse(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    TPreparedSQL q(*dm, QStringLiteral("SELECT data FROM utm_cheque WHERE org IS ? AND podr IS ? AND date>=?"));
    // The null podr matches through IS; with = no row would be found.
    q.Open({1, QVariant(), TodayAt(0)});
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

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_ChequeChecks", "BM_ReadDayAndParse"}});
}
