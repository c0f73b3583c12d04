// Building a node tree from an EGAIS-shaped waybill of 10,000 positions,
// against libxml2 building its own document tree of the same bytes.
// Baseline: a reference, neither a floor nor the same work: libxml2's whole
// tree (xmlReadMemory) is built there, while the program builds no libxml2
// tree (its SAX handlers make the node tree during the parse).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QByteArray>

#include "core/nodes.h"
#include "support/bench_main.h"

namespace {

using namespace nodeschema;

// Declares the classes that TNode::CreateFromBlob looks up by name, so it has to run before a tree
// is asked for as "TB_Documents". The quoted element names carry the prefixes MakeWaybill writes,
// and the two have to change together: of all the names here, wb:Note is the one the generated
// document leaves out, and it is declared optional.
void RegisterBenchNodes() {
  RegisterNodeSchema("bench_waybill", {
      {"TB_Documents", {Attr("Version"), Child("ns:Owner", "TB_Owner"), Child("ns:Document", "TB_Document")}},
      {"TB_Owner", {Elem("ns:FSRAR_ID")}},
      {"TB_Document", {Child("ns:WayBill_v4", "TB_WayBill")}},
      {"TB_WayBill", {Elem("wb:Identity"), Child("wb:Header", "TB_Header"), Child("wb:Content", "TB_Content")}},
      {"TB_Header", {Elem("wb:NUMBER"), Elem("wb:Date"), ElemOpt("wb:Note")}},
      {"TB_Content", {ChildOpt("wb:Position", "TB_Position")}},
      {"TB_Position", {Elem("wb:Identity"), Child("wb:Product", "TB_Product"), Elem("wb:Quantity"),
                       Elem("wb:Price"), ElemOpt("wb:Party"), Child("wb:InformF2", "TB_InformF2")}},
      {"TB_Product", {Elem("pref:FullName"), Elem("pref:AlcCode"), Elem("pref:Capacity"),
                      Elem("pref:AlcVolume"), Elem("pref:ProductVCode")}},
      {"TB_InformF2", {Elem("ce:F2RegId")}},
  });
}

// Builds the text in one growing buffer. The size guess is computed in int, so a count above about
// 3.5 million positions would overflow it; the 10,000 used here ask for 6,000,000 bytes.
QByteArray MakeWaybill(int positions) {
  QByteArray x;
  x.reserve(positions * 600);
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<ns:Documents Version=\"1.0\" xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
       "xmlns:wb=\"http://fsrar.ru/WEGAIS/TTNSingle_v4\" xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" "
       "xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\">\n"
       "<ns:Owner><ns:FSRAR_ID>030000123456</ns:FSRAR_ID></ns:Owner>\n"
       "<ns:Document><ns:WayBill_v4><wb:Identity>42</wb:Identity>\n"
       "<wb:Header><wb:NUMBER>ТТН-17</wb:NUMBER><wb:Date>2024-03-01</wb:Date></wb:Header>\n"
       "<wb:Content>\n";
  // Positions are numbered from 1 and differ in identity, name, product code, party and form-2 id.
  // The quantity cycles through 1..50: position 49 gets 50, position 50 gets 1. The leading 0 of
  // AlcCode is added as text, since a number would drop it.
  for (int i = 1; i <= positions; ++i) {
    const QByteArray n = QByteArray::number(i);
    x += "<wb:Position>\n  <wb:Identity>" + n + "</wb:Identity>\n  <wb:Product>\n"
         "    <pref:FullName>Водка \"Пшеничная\" №" + n + "</pref:FullName>\n"
         "    <pref:AlcCode>0" + QByteArray::number(100000000000000000LL + i) + "</pref:AlcCode>\n"
         "    <pref:Capacity>0.5000</pref:Capacity><pref:AlcVolume>40.000</pref:AlcVolume>\n"
         "    <pref:ProductVCode>200</pref:ProductVCode>\n  </wb:Product>\n"
         "  <wb:Quantity>" + QByteArray::number(i % 50 + 1) + "</wb:Quantity><wb:Price>350.50</wb:Price>\n"
         "  <wb:Party>П-" + n + "</wb:Party>\n"
         "  <wb:InformF2><ce:F2RegId>FB-00000" + n + "</ce:F2RegId></wb:InformF2>\n</wb:Position>\n";
  }
  x += "</wb:Content></ns:WayBill_v4></ns:Document></ns:Documents>\n";
  return x;
}

// Built on the first call and kept until the program ends. Both cases fetch it before their timed
// loop, so generating it is not measured and both parse the same bytes.
const QByteArray& Waybill() {
  static const QByteArray doc = MakeWaybill(10000);
  return doc;
}

void BM_XmlReadMemory(benchmark::State& state) {
  const QByteArray& doc = Waybill();
  for (auto _ : state) {
    xmlDocPtr d = xmlReadMemory(doc.constData(), static_cast<int>(doc.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(d);
    // Freed inside the loop, so the time covers tearing the tree down as well as building it. The
    // node tree is likewise destroyed at the end of each of its rounds.
    xmlFreeDoc(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_XmlReadMemory)->Unit(benchmark::kMillisecond);

void BM_NodeTreeFromBlob(benchmark::State& state) {
  // Done ahead of the loop and so untimed. The library may call this function several times while
  // it settles the iteration count, and the registration is then repeated.
  RegisterBenchNodes();
  const QByteArray& doc = Waybill();
  for (auto _ : state) {
    auto tree = TNode::CreateFromBlob("TB_Documents", doc, false, false);
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_NodeTreeFromBlob)->Unit(benchmark::kMillisecond);

}  // namespace

// The measured case comes first and its reference second, by the names under which BENCHMARK
// registered them.
int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_NodeTreeFromBlob", "BM_XmlReadMemory"}}); }
