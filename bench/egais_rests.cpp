// The EGAIS rests view filled from a register-1 reply of 20,000 positions
// over 5,000 alccodes, a register-2 reply of 5,000 and 5,000 program rests
// (both replies parsed into their trees, merged and put into the grid),
// against libxml2 reading both replies and the bare rests query stepped
// through, in the same run.
// Baseline: a floor (the replies parsed and the rests read, nothing merged).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QApplication>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/nodes.h"
#include "egais/views/forms/utm_rest.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// 20,000 register-1 positions over 5,000 codes make four positions for each code, while register 2
// has one position for each.
constexpr int kAlccodes = 5000, kReg1 = 20000, kReg2 = 5000;
QByteArray reg1Xml, reg2Xml;

// Zero-padded to 19 digits, so 7 gives 0000000000000000007. Fill() builds the goods' codes in SQL
// with the same width, and the codes of the two sides can match only while both widths agree.
QString Alccode(int i) { return QStringLiteral("%1").arg(i, 19, 10, QLatin1Char('0')); }

// One builder serves both registers: shop picks the reply and position element names, and the rest
// of the layout is shared. The names must stay in step with the paths BM_EgaisRestsView looks up.
QByteArray Reply(bool shop, int count) {
  const QByteArray reply = shop ? "ReplyRestsShop_v2" : "ReplyRests_v2", pos = shop ? "ShopPosition" : "StockPosition";
  QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"n\" xmlns:rst=\"r\" "
                 "xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>"
                 "<ns:Document><ns:" + reply + "><rst:RestsDate>2024-03-05T09:00:00</rst:RestsDate><rst:Products>";
  for (int i = 0; i < count; ++i) {
    // The codes repeat in cycles: positions 0, 5000, 10000 and 15000 all carry code 0, with
    // quantities 1, 3, 5 and 7, so merging has something to add up.
    const int a = i % kAlccodes;
    x += "<rst:" + pos + "><rst:Quantity>" + QByteArray::number(1 + i % 7) + "</rst:Quantity>";
    // Only register-1 positions name their forms, and the ids are unique by position even where
    // the alccode repeats.
    if (!shop)
      x += "<rst:InformF1RegId>FA-" + QByteArray::number(i) + "</rst:InformF1RegId><rst:InformF2RegId>FB-" +
           QByteArray::number(i) + "</rst:InformF2RegId>";
    x += "<rst:Product><pref:UnitType>Packed</pref:UnitType><pref:FullName>Водка \"Пшеничная\" №" +
         QByteArray::number(a) + "</pref:FullName><pref:AlcCode>" + Alccode(a).toLatin1() +
         "</pref:AlcCode><pref:Capacity>0.5000</pref:Capacity><pref:AlcVolume>40.000</pref:AlcVolume>"
         "<pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000202"
         "</oref:ClientRegId><oref:FullName>АО \"Ликёро-водочный завод\" " + QByteArray::number(a % 50) +
         "</oref:FullName><oref:INN>3300000001</oref:INN><oref:KPP>330001001</oref:KPP><oref:address><oref:Country>"
         "643</oref:Country><oref:RegionCode>33</oref:RegionCode><oref:description>г. Владимир</oref:description></oref:address></oref:UL>"
         "</pref:Producer></rst:Product></rst:" + pos + ">";
  }
  return x + "</rst:Products></ns:" + reply + "></ns:Document></ns:Documents>";
}

// Both benchmarks call this, and the library may call each more than once while it settles the
// iteration count. The flag keeps the fixed ids from being inserted twice.
void Fill() {
  static bool done = false;
  if (done) return;
  done = true;
  OpenBenchProgram();
  RegisterUtmEnvelopeNodes();
  RegisterUtmReplyNodes();
  reg1Xml = Reply(false, kReg1);
  reg2Xml = Reply(true, kReg2);
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", false);
  // Program rests of 5,000 goods, half of them without an EGAIS row.
  dm->ExecSQLFmt("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                 "INSERT INTO goods (id, name, alccode, barcode) SELECT i+1, 'Товар ' || i, "
                 "printf('%%019d', i*2), 4600000000000+i FROM n",
                 {kAlccodes - 1}, false);
  // The amounts run from 1 to 5, and date 0 with no podr matches the filter in BM_EgaisRestsRead,
  // so no row drops out of that query.
  dm->ExecSQLFmt("INSERT INTO rests (org, podr, goods, date, amount) SELECT 1, NULL, id, 0, 1+id%%5 FROM goods", {},
                 false);
  dm->Commit();
}

// The form is built once outside the loop: the time covers parsing, finding the nodes and filling
// the grid, not creating the widget.
void BM_EgaisRestsView(benchmark::State& state) {
  Fill();
  TUTM utm;
  utm.Org.ID = QStringLiteral("1");
  TFormRest form(utm);
  for (auto _ : state) {
    // The form is given nodes found inside these trees, so both must stay in scope until FillGrid
    // has returned.
    auto t1 = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), reg1Xml, false, false);
    auto t2 = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), reg2Xml, false, false);
    form.Reg1Rests = t1->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2"));
    form.Reg2Rests = t2->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2"));
    form.FillGrid(true);
    // One row is expected for each alccode of the replies. The 2,500 goods with codes from 5000 up
    // must not add rows of their own.
    if (form.GoodsGrid->rowCount() != kAlccodes) state.SkipWithError("rows");
  }
}
BENCHMARK(BM_EgaisRestsView)->Unit(benchmark::kMillisecond);

void BM_EgaisRestsRead(benchmark::State& state) {
  Fill();
  TPreparedSQL rests(*dm, QStringLiteral("SELECT alccode, amount, barcode FROM rests INNER JOIN goods ON "
                                         "rests.goods=goods.id WHERE date=0 AND org=1 AND podr IS NULL AND NOT "
                                         "alccode='' AND amount<>0 ORDER BY alccode"));
  for (auto _ : state) {
    for (const QByteArray* xml : {&reg1Xml, &reg2Xml}) {
      // The tree is built and freed at once; nothing is looked up in it, which keeps this side a
      // floor.
      xmlDoc* doc = xmlReadMemory(xml->constData(), int(xml->size()), nullptr, nullptr, XML_PARSE_NONET);
      benchmark::DoNotOptimize(doc);
      xmlFreeDoc(doc);
    }
    rests.Open();
    int rows = 0;
    while (rests.Next()) ++rows;
    if (rows != kAlccodes) state.SkipWithError("rests");
  }
}
BENCHMARK(BM_EgaisRestsRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object exists, since Qt picks its platform plugin there. A value
  // already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees only the program name, so it cannot take any of the benchmark's own arguments out of
  // argv. It keeps a reference to qargc, which therefore has to outlive app.
  int qargc = 1;
  QApplication app(qargc, argv);  // the view is a widget
  return benchmain::Run(argc, argv, {{"BM_EgaisRestsView", "BM_EgaisRestsRead"}});
}
