// The inventory of marks: the EGAIS side from a register-1 reply of 1,000
// lots holding 10,000 marks of 150 characters, then the import of the 9,000
// marks found and their comparison, on a database that also holds 200,000
// marks of older lots (half of them sold) against the same on a database
// without them, in the same run: nothing may grow with the mark history.
// Baseline: the same work without the history: a growth check.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/nodes.h"
#include "egais/marks/invent_mu.h"
#include "services/show_messages.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

constexpr int kLots = 1000, kMarksPerLot = 10, kHistory = 200000;

QString Alccode(int i) { return QStringLiteral("%1").arg(i, 19, 10, QLatin1Char('0')); }
QString Mark(int n) { return QStringLiteral("%1").arg(n, 150, 10, QLatin1Char('0')); }

QByteArray ReplyXml() {
  QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"n\" xmlns:rst=\"r\" "
                 "xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>"
                 "<ns:Document><ns:ReplyRests_v2><rst:RestsDate>2024-03-05T09:00:00</rst:RestsDate><rst:Products>";
  for (int i = 0; i < kLots; ++i)
    x += "<rst:StockPosition><rst:Quantity>" + QByteArray::number(kMarksPerLot) +
         "</rst:Quantity><rst:InformF1RegId>FA-" + QByteArray::number(i) +
         "</rst:InformF1RegId><rst:InformF2RegId>FB-" + QByteArray::number(i) +
         "</rst:InformF2RegId><rst:Product><pref:UnitType>Packed</pref:UnitType><pref:FullName>Водка №" +
         QByteArray::number(i) + "</pref:FullName><pref:AlcCode>" + Alccode(i).toLatin1() +
         "</pref:AlcCode><pref:Capacity>0.5000</pref:Capacity><pref:AlcVolume>40.000</pref:AlcVolume>"
         "<pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000202"
         "</oref:ClientRegId><oref:FullName>АО \"Завод\"</oref:FullName><oref:address><oref:Country>643"
         "</oref:Country><oref:RegionCode>33</oref:RegionCode><oref:description>г. Владимир</oref:description>"
         "</oref:address></oref:UL></pref:Producer></rst:Product></rst:StockPosition>";
  return x + "</rst:Products></ns:ReplyRests_v2></ns:Document></ns:Documents>";
}

// One database with its transport client.
struct TBase {
  Tdm* db = nullptr;
  std::unique_ptr<TUTM> utm;
};

void RecordLots(bool history) {
  TUnitOfWork work;
  TPreparedSQL mark(*dm, QStringLiteral("INSERT INTO new_marks (id, marka, alccode) VALUES (?, ?, ?)"));
  TPreparedSQL lot(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f2) VALUES (?, ?)"));
  TPreparedSQL sold(*dm, QStringLiteral("INSERT INTO sold_marks (marka, cheque_id) VALUES (?, 1)"));
  for (int i = 0; i < kLots * kMarksPerLot; ++i) {
    const QString m = Mark(i);
    const qint64 id = MarkIdValue(m);
    mark.Exec({id, m, Alccode(i / kMarksPerLot)});
    lot.Exec({id, QStringLiteral("FB-%1").arg(i / kMarksPerLot)});
  }
  if (history)
    for (int i = 0; i < kHistory; ++i) {
      const QString m = Mark(1000000 + i);
      const qint64 id = MarkIdValue(m);
      mark.Exec({id, m, Alccode(i % kLots)});
      lot.Exec({id, QStringLiteral("FB-OLD-%1").arg(i / kMarksPerLot)});
      if (i % 2 == 0) sold.Exec({id});
    }
  work.Commit();
}

TBase& Base(bool history) {
  static TBase bases[2];
  static QTemporaryDir folder;
  TBase& b = bases[history ? 1 : 0];
  // The program's own database; dm may point at the other base by now
  // (interleaved runs take them in either order).
  static Tdm* programDb = nullptr;
  if (!programDb) {
    OpenBenchProgram();
    programDb = dm;
  }
  if (!b.db) {
    if (history) {
      b.db = new Tdm();
      b.db->OpenDatabaseFile(folder.path() + QStringLiteral("/history.db"));
      b.db->CreateTables();
    } else {
      b.db = programDb;
    }
    dm = b.db;
    RecordLots(history);
    b.utm = std::make_unique<TUTM>();
  }
  dm = b.db;
  return b;
}

const QStringList& FoundLines() {
  static QStringList lines;
  // Every mark on the balance but one per lot (a mark nobody knows would be
  // asked of the vendor service).
  if (lines.isEmpty())
    for (int i = 0; i < kLots * kMarksPerLot; ++i)
      if (i % kMarksPerLot) lines << Mark(i) + ";";
  return lines;
}

void RunInventory(benchmark::State& state, bool history) {
  TBase& base = Base(history);
  RegisterUtmReplyNodes();
  const std::unique_ptr<TNode> reply = TNode::CreateFromBlob("TN_RESTS", ReplyXml(), false, false);
  TInventImportSettings s;
  s.marka = 1;
  for (auto _ : state) {
    TMarksList egais, real, shortage, surplus;
    TInventRows found;
    const TInventRows rows = FillEgaisMarks(*base.utm, *reply, egais);
    ImportInventLines(FoundLines(), s, found, real);
    const TInventComparison result = CompareInventMarks(real, egais, QString(), shortage, surplus);
    ClearMessages();
    if (rows.size() != kLots || egais.Keys().Count() != kLots || result.shortage.size() != kLots)
      state.SkipWithError("wrong result");
  }
}

void BM_InventWithHistory(benchmark::State& state) { RunInventory(state, true); }
void BM_InventWithoutHistory(benchmark::State& state) { RunInventory(state, false); }

BENCHMARK(BM_InventWithHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InventWithoutHistory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_InventWithHistory", "BM_InventWithoutHistory"}});
}
