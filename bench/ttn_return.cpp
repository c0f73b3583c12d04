// "Добавить все" of the return waybill form over a register-1 reply of 2,000
// lots without marks, then the waybill of those lines built and stored,
// against reading the reply into its tree and writing a 2,000-position
// document with the XML writer, in the same run.
// Baseline: a floor (the reply read and the document written, no checks).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "egais/waybills/forms/ttn_return_egais.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

constexpr int kLots = 2000;
// Filled once by Fill and then only read, so both benchmarks parse the same bytes.
QByteArray replyXml;

// Pads with zeros on the left to 19 characters: 42 becomes seventeen zeros and 42. Different lots
// therefore get different codes of equal length.
QByteArray Alccode(int i) { return QByteArray::number(i).rightJustified(19, '0'); }

// Both benchmarks call this before their loops, so the database and the reply are made once,
// outside the timing, whichever of them runs first.
void Fill() {
  static bool done = false;
  if (done) return;
  done = true;
  OpenBenchProgram();
  // The node classes are registered before either benchmark parses a reply or builds a waybill
  // tree.
  RegisterUtmEnvelopeNodes();
  RegisterUtmWaybillNodes();
  RegisterUtmReplyNodes();
  // The id matches utm.Org.ID and the organisation passed to SaveWayBill below.
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", false);
  dm->Commit();
  replyXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"n\" xmlns:rst=\"r\" "
             "xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>"
             "<ns:Document><ns:ReplyRests_v2><rst:RestsDate>2024-03-05T09:00:00</rst:RestsDate><rst:Products>";
  // Quantities cycle from 1 to 7 (lot 6 has 7, lot 7 has 1 again), while the two registration ids,
  // the name and the code are unique to each lot.
  for (int i = 0; i < kLots; ++i)
    replyXml += "<rst:StockPosition><rst:Quantity>" + QByteArray::number(1 + i % 7) +
                "</rst:Quantity><rst:InformF1RegId>FA-" + QByteArray::number(i) +
                "</rst:InformF1RegId><rst:InformF2RegId>FB-" + QByteArray::number(i) +
                "</rst:InformF2RegId><rst:Product><pref:UnitType>Packed</pref:UnitType><pref:FullName>Водка "
                "\"Пшеничная\" №" + QByteArray::number(i) + "</pref:FullName><pref:AlcCode>" + Alccode(i) +
                "</pref:AlcCode><pref:Capacity>0.5000</pref:Capacity><pref:AlcVolume>40.000</pref:AlcVolume>"
                "<pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000202"
                "</oref:ClientRegId><oref:FullName>АО \"Ликёро-водочный завод\"</oref:FullName><oref:INN>3300000001"
                "</oref:INN><oref:KPP>330001001</oref:KPP><oref:address><oref:Country>643</oref:Country>"
                "<oref:RegionCode>33</oref:RegionCode><oref:description>г. Владимир</oref:description>"
                "</oref:address></oref:UL></pref:Producer></rst:Product></rst:StockPosition>";
  replyXml += "</rst:Products></ns:ReplyRests_v2></ns:Document></ns:Documents>";
}

// The whole pass is timed: building the waybill template, parsing the reply, adding the lines,
// copying them out and saving.
void BM_ReturnAddAllAndSave(benchmark::State& state) {
  Fill();
  TUTM utm;
  utm.Org.ID = QStringLiteral("1");
  utm.FsrarId = QStringLiteral("030000194005");
  TFormTTN_return_egais form;
  // The form keeps a pointer to utm; utm is declared first and so outlives it.
  form.Utm = &utm;
  for (auto _ : state) {
    // One form serves all iterations, so the lines of the previous pass are cleared; otherwise the
    // count check below would fail.
    form.grid->setRowCount(0);
    // Version 4 is repeated in the BuildWayBill call, the WayBill_v4 path and the SaveWayBill
    // call; the four have to agree.
    form.DocVersion = 4;
    if (!utm.BuildWayBill(form.DocTree, 4)) state.SkipWithError("template");
    // Looked up again in each pass, because it points into the tree that was just built.
    form.WayBillNode = form.DocTree->FindNode(QStringLiteral("Document/WayBill_v4"));
    GetOrgNode(form.WayBillNode->FindNode(QStringLiteral("Header/Consignee")))
        ->SetValue(QStringLiteral("ClientRegId"), QStringLiteral("010000000101"));
    // The parsed reply is handed to the form directly and has to be in place before the click that
    // adds its lots.
    form.RestsReply = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), replyXml, false, false);
    form.btnAdd1Click();
    // A run that added fewer or more lots is reported as an error, so its time is not taken for
    // the full work.
    if (form.LineCount() != kLots) state.SkipWithError("lines");
    TUtmGridRows rows;
    // Grid lines are counted from 1, hence the inclusive upper bound.
    for (int line = 1; line <= form.LineCount(); ++line) {
      QStringList row;
      for (int c = 0; c < TFormTTN_return_egais::colCount; ++c) row << form.Cell(line, c);
      rows << row;
    }
    // Declared inside the loop, so no pass hands over the id left by the one before.
    QString id;
    if (!utm.SaveWayBill(id, QString(), 4, form.Marks, rows, 0, QDateTime(QDate(2024, 5, 6), QTime()),
                         QStringLiteral("1"), *form.DocTree))
      state.SkipWithError("save");
  }
}
BENCHMARK(BM_ReturnAddAllAndSave)->Unit(benchmark::kMillisecond);

// Parses the same reply, then writes one position per lot straight from the tree, with no form,
// grid or database in the loop.
void BM_ReturnReadAndWrite(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    auto tree = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), replyXml, false, false);
    TXMLWrite xml(QStringLiteral("utf-8"));
    xml.OpenNode(QStringLiteral("ns:Documents"));
    xml.OpenNode(QStringLiteral("wb:Content"));
    const TNode* products = tree->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products"));
    int n = 0;
    // The nodes belong to tree, which lives until the end of the iteration.
    for (const auto& position : products->Children) {
      xml.OpenNode(QStringLiteral("wb:Position"));
      // Incremented before use, so positions are numbered from 1 and n ends as the total compared
      // with kLots below.
      xml.WriteNode(QStringLiteral("wb:Identity"), QString::number(++n));
      xml.WriteNode(QStringLiteral("wb:Quantity"), position->GetValue(QStringLiteral("Quantity")));
      xml.WriteNode(QStringLiteral("wb:FARegId"), position->GetValue(QStringLiteral("InformF1RegId")));
      // The product's subtree is already XML once serialised under its new name wb:Product, so it
      // is added raw rather than as a text value.
      xml.WriteRaw(position->FindNode(QStringLiteral("Product"))->ToXml(QStringLiteral("wb:Product")));
      xml.Close(QStringLiteral("wb:Position"));
    }
    xml.Close(QStringLiteral("ns:Documents"));
    // Keeps the compiler from discarding the finished document as unused.
    benchmark::DoNotOptimize(xml.Bytes());
    if (n != kLots) state.SkipWithError("positions");
  }
}
BENCHMARK(BM_ReturnReadAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Lets the form run without a display, while a platform set in the environment still wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees only the program name, which leaves the benchmark flags in argv for Run. QApplication
  // keeps a reference to this count, so it must live as long as app.
  int qargc = 1;
  QApplication app(qargc, argv);  // the form is a widget
  // The names have to match the functions registered with BENCHMARK above.
  return benchmain::Run(argc, argv, {{"BM_ReturnAddAllAndSave", "BM_ReturnReadAndWrite"}});
}
