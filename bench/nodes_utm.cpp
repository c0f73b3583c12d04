// Reading a format-4 waybill of 10,000 marks into its checked node tree,
// and our reader's guarded parse alone, each against libxml2 building its
// own document tree of the same bytes (xmlReadMemory).
// Baseline: for the reader the same work, which it does with its guards
// (entities, depth, attributes) on top; for the node tree a reference,
// neither a floor nor the same work: the program builds no libxml2 tree
// (its SAX handlers make the node tree, which is then checked), the
// baseline builds nothing else.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>


#include <QByteArray>

#include "core/nodes.h"
#include "support/bench_waybill.h"
#include "utm/nodes_utm.h"
#include "support/bench_main.h"

namespace {

using namespace benchwaybill;

const QByteArray& Waybill() {
  static const QByteArray doc = MakeWaybill();
  return doc;
}

void BM_Waybill10kMarks_XmlReadMemory(benchmark::State& state) {
  const QByteArray& doc = Waybill();
  for (auto _ : state) {
    xmlDocPtr d = xmlReadMemory(doc.constData(), static_cast<int>(doc.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
  state.counters["bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_Waybill10kMarks_XmlReadMemory)->Unit(benchmark::kMillisecond);

// Our reader alone: the same parse with the entity and depth guards.
void BM_Waybill10kMarks_ReadXmlDocument(benchmark::State& state) {
  const QByteArray& doc = Waybill();
  for (auto _ : state) {
    TXmlDoc d = ReadXmlDocument(doc);
    benchmark::DoNotOptimize(d.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_Waybill10kMarks_ReadXmlDocument)->Unit(benchmark::kMillisecond);

// Parse, build and check the whole TN_TTN_V4 tree, as the readers do.
void BM_Waybill10kMarks_TN_TTN_V4(benchmark::State& state) {
  RegisterUtmWaybillNodes();
  const QByteArray& doc = Waybill();
  {
    // The tree must be whole, or the figure means nothing.
    auto tree = TNode::CreateFromBlob("TN_TTN_V4", doc, false, false);
    int marks = 0;
    for (const auto& pos : tree->FindNode("ns:Document/ns:WayBill_v4/wb:Content")->Children)
      for (const auto& box : pos->FindNode("wb:InformF2/ce:MarkInfo")->Children)
        marks += box->FindNode("ce:amclist")->CountNodes("ce:amc");
    if (marks != kPositions * kBoxesPerPosition * kMarksPerBox) state.SkipWithError("marks lost");
  }
  for (auto _ : state) {
    auto tree = TNode::CreateFromBlob("TN_TTN_V4", doc, false, false);
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_Waybill10kMarks_TN_TTN_V4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv,
                        {{"BM_Waybill10kMarks_TN_TTN_V4", "BM_Waybill10kMarks_XmlReadMemory", 1.5},
                         {"BM_Waybill10kMarks_ReadXmlDocument", "BM_Waybill10kMarks_XmlReadMemory"}});
}
