// Writing the file of a form-11 declaration of 5 units × 20 codes × 100
// producers (10,000 section-1 rows) with 100,000 section-2 lines, against
// writing the same XML (elements, attributes and texts read back from the
// program's file) through TXMLWrite alone; and, for scale, stepping the same
// rows (section 1 by code and producer, section 2 grouped as the file shows
// it) through TPreparedSQL.
// Baseline: a floor (the same XML written, nothing read or checked). Both run
// on the heap as the program settles it at start (SettleHeap, through
// benchmain::Run): with the C library's own trimming the program's side
// faulted its pages in anew on every write, as the heap's layout chanced.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <vector>

#include "core/datamodule.h"
#include "core/myxmlwrite.h"
#include "core/ref_codes.h"
#include "decl/decl_write.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kUnits = 5;
constexpr int kCodes = 20;
constexpr int kProducers = 100;
// Also the factor by which a section 1 row's p8 is multiplied, so changing it keeps the two
// sections in agreement.
constexpr int kLinesPerRow = 10;
constexpr int kSuppliers = 50;
// The id of the declaration Setup inserts. The SQL in this file repeats it as a literal 1, so the
// two have to change together.
const QString kDecl = QStringLiteral("1");

void Setup() {
  // Each benchmark here starts with Setup; the first call fills the database and later ones find
  // it open and return.
  if (dm) return;
  OpenBenchProgram();
  dm->ExecSQL(
      "INSERT INTO org (id, name, inn, kpp, address, ruk, buh) VALUES (1, 'Организация', '7700000001', "
      "'770001001', '101000,77,,Москва,,Тверская,1,,,', 'Иванов Иван Иванович', 'Петрова Анна')",
      false);
  // The validity span from 0 to 4000000000 takes in the dates of all the lines, which start at
  // 1604534400. The suppliers' licences below use the same span.
  dm->ExecSQL("INSERT INTO lic (id, org, ser, begin, end) VALUES (1, 1, 'Л-1', 0, 4000000000)", false);
  dm->ExecSQL("INSERT INTO decl (id, org, tip, period, korr, recalc) VALUES (1, 1, '11', 20204, 0, 0)", false);
  dm->ExecSQL("INSERT INTO decl_lic (decl, lic) VALUES (1, 1)", false);
  for (int p = 1; p <= kUnits; ++p) {
    dm->ExecSQLFmt("INSERT INTO podr (id, org, name, kpp, address) VALUES (%d, 1, %s, '770002002', 'Тверь')",
                   {p, QString("Магазин %1").arg(p)}, false);
    // Ties the unit to the declaration, as decl_lic does for the licence above.
    dm->ExecSQLFmt("INSERT INTO decl_podr (decl, podr) VALUES (1, %d)", {p}, false);
  }
  for (int p = 1; p <= kSuppliers; ++p) {
    dm->ExecSQLFmt("INSERT INTO postav (id, name, inn, kpp, vid) VALUES (%d, %s, %s, '400001001', 0)",
                   {p, QString("Поставщик %1").arg(p), QString::number(4000000000LL + p)}, false);
    // The licence gets the same id as its supplier, which is why the line loop can bind one number
    // for both postav and lic.
    dm->ExecSQLFmt("INSERT INTO postav_lic (id, postav, ser, begin, end) VALUES (%d, %d, 'L', 0, 4000000000)", {p, p},
                   false);
  }
  for (int p = 1; p <= kProducers; ++p)
    dm->ExecSQLFmt("INSERT INTO proizv (id, name, inn, kpp) VALUES (%d, %s, %s, '500001001')",
                   {p, QString("Производитель %1").arg(p), QString::number(5000000000LL + p)}, false);
  // Takes the first kCodes codes of the list. A shorter list would give fewer codes, and fewer
  // rows with them, without an error.
  const QStringList codes = GetForm11KindCodes(true).split(',').mid(0, kCodes);
  TPreparedSQL row1(*dm,
                    "INSERT INTO decl_11_1 (decl, podr, code, proizv, p6, p7, p8, p9, p11, p12, p13, p15, p16, "
                    "p17, p18, p21) VALUES (1, ?, ?, ?, 100000, 0, ?, 0, 0, 0, 0, 50000, 0, 0, 0, 0)");
  TPreparedSQL row2(*dm,
                    "INSERT INTO decl_11_2 (decl, podr, postav, lic, date_zak, ttn, code, proizv, gtd, volume) "
                    "VALUES (1, ?, ?, ?, ?, ?, ?, ?, '', ?)");
  // Runs on across all rows and is not reset, so each line gets its own waybill number, from Н-0
  // to Н-99999 with twenty codes.
  int n = 0;
  for (int u = 1; u <= kUnits; ++u)
    for (const QString& code : codes)
      for (int p = 1; p <= kProducers; ++p) {
        // The bound p8 is the sum of the row's lines: 10 × 12345 = 123450. Section 1 therefore
        // agrees with section 2 for each unit, code and producer.
        row1.Exec({u, code, p, qint64(kLinesPerRow) * 12345});
        for (int l = 0; l < kLinesPerRow; ++l, ++n) {
          // The ten lines of a row get ten different suppliers: n = 0 to 9 gives 1 to 10, the next
          // row 11 to 20, and after five rows the cycle starts again.
          const int postav = 1 + n % kSuppliers;
          // Dates step by 86400 seconds, one day per line, so a row's ten lines cover ten days in
          // a row.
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
    // The files are deleted with the clock stopped. Each iteration then writes into an empty
    // directory, as the first one did, and the disk does not fill up.
    state.PauseTiming();
    for (const QString& f : QDir(out.path()).entryList(QDir::Files)) QFile::remove(QDir(out.path()).filePath(f));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteForm11)->Unit(benchmark::kMillisecond);

// One step of writing an XML file: an element opened (with attributes),
// written with its text, written empty, or closed.
struct TXmlStep {
  enum { Open, Text, Empty, Close } kind;
  QString name, value;
  QStringList attrNames, attrValues;
};

// libxml2 keeps names and contents in UTF-8 whatever the encoding of the file, so this conversion
// holds for any document. A null pointer gives an empty string.
QString XmlText(const xmlChar* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

// Appends the steps of node and its following siblings in document order, calling itself for child
// elements. For example, <a><b>t</b><c/></a> becomes Open a, Text b, Empty c, Close a. A null node
// adds nothing.
void AddSteps(xmlNode* node, std::vector<TXmlStep>& steps) {
  for (; node; node = node->next) {
    // Comments and the whitespace between elements are nodes as well, and they are passed over
    // here.
    if (node->type != XML_ELEMENT_NODE) continue;
    TXmlStep step{TXmlStep::Open, XmlText(node->name), {}, {}, {}};
    for (xmlAttr* a = node->properties; a; a = a->next) {
      step.attrNames << XmlText(a->name);
      // The cast works because an attribute begins with the same fields as a node. The content
      // comes back as a newly allocated string, so it is freed once it has been copied into the
      // list.
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
      step.attrValues << XmlText(v);
      xmlFree(v);
    }
    bool elements = false;
    for (xmlNode* c = node->children; c; c = c->next) elements = elements || c->type == XML_ELEMENT_NODE;
    // One child element is enough to make this an Open and Close pair. Text standing beside child
    // elements is not kept.
    if (elements) {
      steps.push_back(step);
      AddSteps(node->children, steps);
      steps.push_back({TXmlStep::Close, step.name, {}, {}, {}});
    } else if (node->children) {
      xmlChar* v = xmlNodeGetContent(node);
      step.kind = TXmlStep::Text;
      step.value = XmlText(v);
      xmlFree(v);
      steps.push_back(step);
    } else {
      step.kind = TXmlStep::Empty;
      steps.push_back(step);
    }
  }
}

// The program's file of the declaration, read back as steps, and its encoding.
std::vector<TXmlStep> FileSteps(QString& encoding) {
  // The file to copy comes from the program's own writer, so the database must be filled first.
  // All of this runs before the caller's timed loop.
  Setup();
  QTemporaryDir out;
  std::vector<TXmlStep> steps;
  // An empty list is how failure is reported, here and when the file can't be parsed; the caller
  // checks for it.
  if (!Write_decl_11(kDecl, out.path(), "4.31")) return steps;
  // The temporary directory is new, so its first entry is the file just written and its name need
  // not be known.
  const QString file = QDir(out.path()).filePath(QDir(out.path()).entryList(QDir::Files).value(0));
  // XML_PARSE_HUGE lifts the parser's built-in size limits for a large declaration, and
  // XML_PARSE_NONET keeps it from fetching anything over the network.
  xmlDocPtr doc = xmlReadFile(file.toLocal8Bit().constData(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return steps;
  // Passed on so that the copy is written in the encoding of the original and pays for the same
  // conversion. A document that declares none counts as utf-8.
  encoding = doc->encoding ? XmlText(doc->encoding) : QStringLiteral("utf-8");
  AddSteps(xmlDocGetRootElement(doc), steps);
  // The steps hold their own copies of the strings, so the document can go before they are
  // returned.
  xmlFreeDoc(doc);
  return steps;
}

void BM_WriteSameXml(benchmark::State& state) {
  QString encoding;
  const std::vector<TXmlStep> steps = FileSteps(encoding);
  // Called before the loop starts, so the loop below makes no iterations when there is nothing to
  // copy.
  if (steps.empty()) state.SkipWithError("no file to copy");
  QTemporaryDir out;
  const QString file = QDir(out.path()).filePath("copy.xml");
  for (auto _ : state) {
    // A new writer for each iteration: the whole document is built again and then saved, both
    // within the measured time.
    TXMLWrite x(encoding);
    for (const TXmlStep& s : steps) switch (s.kind) {
        case TXmlStep::Open: x.OpenNodeWithAttrs(s.name, s.attrNames, s.attrValues); break;
        case TXmlStep::Text: x.WriteNode(s.name, s.value); break;
        case TXmlStep::Empty: x.WriteEmptyNode(s.name, s.attrNames, s.attrValues); break;
        case TXmlStep::Close: x.Close(s.name); break;
      }
    if (!x.SaveToFile(file)) state.SkipWithError("not written");
    state.PauseTiming();
    QFile::remove(file);
    state.ResumeTiming();
  }
  // Counts steps, so an element with child elements counts twice, once for its Open and once for
  // its Close.
  state.counters["elements"] = double(steps.size());
}
BENCHMARK(BM_WriteSameXml)->Unit(benchmark::kMillisecond);

// For scale: the same rows stepped, unit by unit.
void BM_StepRows(benchmark::State& state) {
  Setup();
  int rows = 0;
  for (auto _ : state) {
    // Starts again in each iteration, so the counter shows the rows of one pass. With twenty codes
    // that is 10,000 of section 1 and 100,000 of section 2, whose waybill numbers keep any two
    // lines from being grouped.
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
        // Each statement is prepared once per iteration and opened again for each unit with a new
        // value bound.
        s->Open({u});
        while (s->Next()) {
          // Keeps the compiler from dropping the column read, whose result is not used otherwise.
          benchmark::DoNotOptimize(s->Value(1));
          ++rows;
        }
      }
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_StepRows)->Unit(benchmark::kMillisecond);

}  // namespace

// Only the first two benchmarks are paired. BM_StepRows is left out, as it is there for scale.
int main(int argc, char** argv) { return benchmain::Run(argc, argv, {{"BM_WriteForm11", "BM_WriteSameXml", 2}}); }
