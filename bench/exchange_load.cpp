// Loading a year of one subdivision from an exchange file (5,000 goods in 250
// groups, 200 producers, 10,000 documents of 10 rows, 1,000 unregistered
// marks) into an empty database through the program's load, against
// libxml2's tree of the same file, the same rows through one prepared
// INSERT each and the rests rebuilt, in one run.
// Baseline: a reference, neither a floor nor the same work: it builds
// libxml2's tree of the whole file, where the program reads the file twice
// as a stream (checks, then documents one at a time) and keeps no tree of
// it; it writes without the program's checks, look-ups and messages. Then a busy shop's year
// (100,000 documents of 10 rows, about 100 MB) is loaded once: its time and
// the process's peak memory during it (VmHWM) and what it holds after (VmRSS)
// beside the file's size. ZORNY_BENCH_BUSY_YEAR=0 leaves the busy year out.
#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "refbooks/rests.h"
#include "reports/exchange_load.h"
#include "reports/nodes_import.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/utm_marks.h"

namespace {

// The first 25 groups have no parent and the other 225 hang under them.
constexpr int kGoods = 5000, kGroups = 250, kTopGroups = 25, kProducers = 200, kSuppliers = 20, kRows = 10,
              kMarks = 1000;
constexpr int kYearDocs = 10000, kBusyYearDocs = 100000;
const QDate kFirstDay(2024, 1, 1);

// Indexed by d % 10, so ten documents hold one purchase, five sales and one of each other kind.
// WriteYear tests positions 0 (purchase) and 8 (return to a supplier) by number: reordering the
// list would put supplier and licence on the wrong documents. BareLoad turns the same names back
// into types.
const char* const kKinds[] = {"Закупка",           "Продажа",           "Продажа",        "Продажа",
                              "Продажа",           "Продажа",           "Возврат покупателя", "Прочий расход",
                              "Возврат поставщику", "Прочее поступление"};

// The file as another installation's unload writes it, streamed to disk.
QString WriteYear(const QString& path, int docs) {
  // An empty path tells the caller that the file could not be opened.
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  QByteArray out;
  // Writes out only once more than 1 MiB has gathered, so the busy year's file never sits in
  // memory whole. What remains at the end is written by the last f.write.
  auto flush = [&] {
    if (out.size() > (1 << 20)) {
      f.write(out);
      out.clear();
    }
  };
  auto add = [&](const QString& line) {
    out += line.toUtf8();
    out += "\r\n";
    flush();
  };
  add(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
  add(QStringLiteral("<ВыгрузкаИзЗорногоZudidozav ДатаВыгрузки=\"31.12.2024\" Программа=\"bench\">"));
  add(QStringLiteral("  <Организация Наименование=\"ООО Ромашка\" ИНН=\"7701000001\" Подразделение=\"Магазин 1\"/>"));
  add(QStringLiteral("  <Производители>"));
  for (int p = 1; p <= kProducers; ++p)
    add(QStringLiteral("    <Производитель Ид=\"%1\" Наименование=\"Производитель %1\" ИНН=\"%2\" КПП=\"500001001\" "
                       "FSRAR_ID=\"%3\" Иностранный=\"0\"/>")
            .arg(p)
            .arg(5000000000LL + p)
            .arg(10000000000LL + p, 12, 10, QLatin1Char('0')));
  add(QStringLiteral("  </Производители>"));
  add(QStringLiteral("  <Поставщики>"));
  for (int s = 1; s <= kSuppliers; ++s) {
    add(QStringLiteral("    <Поставщик Ид=\"%1\" Наименование=\"Поставщик %1\" ИНН=\"%2\" КПП=\"400001001\" "
                       "FSRAR_ID=\"\" Иностранный=\"0\">")
            .arg(s)
            .arg(4000000000LL + s));
    // Supplier s gets licences 2s and 2s+1: supplier 1 has 2, valid through 2020, and 3, valid
    // from 2021 to 2099. Purchases name the second one, which covers the documents' year.
    for (int l = 0; l < 2; ++l)
      add(QStringLiteral("      <Лицензия Ид=\"%1\" НомерСерия=\"77РПА%2\" ДатаВыдачи=\"01.01.202%3\" "
                         "ДатаОкончания=\"31.12.20%4\" КемВыдана=\"ФС РАР\"/>")
              .arg(s * 2 + l)
              .arg(s * 2 + l, 7, 10, QLatin1Char('0'))
              .arg(l)
              .arg(l ? 99 : 20));
    add(QStringLiteral("    </Поставщик>"));
  }
  add(QStringLiteral("  </Поставщики>"));
  add(QStringLiteral("  <Группы>"));
  // Group 26 goes under 1, 27 under 2, and 51 under 1 again. Parents are written before their
  // children, which BareLoad depends on when it looks a parent up.
  for (int g = 1; g <= kGroups; ++g)
    add(QStringLiteral("    <Группа Ид=\"%1\" Наименование=\"Группа %1\" Родитель=\"%2\"/>")
            .arg(g)
            .arg(g <= kTopGroups ? QString() : QString::number(1 + (g - 1) % kTopGroups)));
  add(QStringLiteral("  </Группы>"));
  add(QStringLiteral("  <Товары>"));
  // Goods land only in the child groups 26 to 250. Item 1, for instance, gets kind code 200, group
  // 27, producer 2 and price 101.50.
  for (int g = 1; g <= kGoods; ++g)
    add(QStringLiteral("    <Товар Ид=\"%1\" Наименование=\"Товар %1\" КодВида=\"%2\" Код=\"%1\" Штрихкод=\"%3\" "
                       "Группа=\"%4\" Производитель=\"%5\" Объем=\"0.5\" Цена=\"%6.50\" AlcCode=\"%7\" НДС=\"20\" "
                       "Градус=\"40\" Система=\"0\" Вид=\"0\"/>")
            .arg(g)
            .arg(g % 2 ? QStringLiteral("200") : QStringLiteral("403"))
            .arg(4600000000000LL + g)
            .arg(kTopGroups + 1 + g % (kGroups - kTopGroups))
            .arg(1 + g % kProducers)
            .arg(100 + g % 900)
            .arg(QString::number(1000000 + g).rightJustified(19, QLatin1Char('0'))));
  add(QStringLiteral("  </Товары>"));
  add(QStringLiteral("  <Документы>"));
  for (int d = 0; d < docs; ++d) {
    const QString kind = QString::fromUtf8(kKinds[d % 10]);
    const bool purchase = d % 10 == 0, toSupplier = d % 10 == 8;
    // Purchases have d divisible by 10, so they use only suppliers 1 and 11; returns to a
    // supplier, with d ending in 8, use 9 and 19.
    const int s = 1 + d % kSuppliers;
    // Spreads the documents evenly over the 366 days of the leap year 2024, in date order: of
    // 10,000 documents the first falls on 1 January and number 9,999 counting from zero on day
    // offset 365, which is 31 December.
    add(QStringLiteral("    <Документ Вид=\"%1\" Дата=\"%2\" Номер=\"%3\" ТТН=\"%4\" Поставщик=\"%5\" Лицензия=\"%6\" "
                       "Получатель=\"\">")
            .arg(kind, DateToText(kFirstDay.addDays(qint64(d) * 366 / docs)), QString::number(d + 1),
                 purchase ? QStringLiteral("ТТН-%1").arg(d) : QString(),
                 purchase || toSupplier ? QString::number(s) : QString(),
                 purchase ? QString::number(s * 2 + 1) : QString()));
    // Rows run on through the goods from one document to the next: document 0 takes goods 1 to 10,
    // document 1 takes 11 to 20, and document 500 starts at 1 again. No item repeats within a
    // document.
    for (int r = 0; r < kRows; ++r)
      add(QStringLiteral("      <Товар Ид=\"%1\" Количество=\"%2\" Цена=\"%3.50\" Сумма=\"%4.00\" ГТД=\"\"/>")
              .arg(1 + (d * kRows + r) % kGoods)
              .arg(purchase ? 12 : 1)
              .arg(100 + r)
              .arg((purchase ? 12 : 1) * (201 + 2 * r) / 2));
    add(QStringLiteral("    </Документ>"));
  }
  add(QStringLiteral("  </Документы>"));
  add(QStringLiteral("  <НесписанныеМарки>"));
  // The five-digit number makes each code unique, and every code is 68 characters long. The hour
  // runs from 10 to 21, and the day wraps to 1 January after 366 marks.
  for (int m = 0; m < kMarks; ++m)
    add(QStringLiteral("    <Марка Дата=\"%1 %2:15:00\" Код=\"22N%3ABCDEFGHIJKLMNOPQRST0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\" "
                       "Цена=\"500\"/>")
            .arg(DateToText(kFirstDay.addDays(m % 366)))
            .arg(10 + m % 12)
            .arg(m, 5, 10, QLatin1Char('0')));
  add(QStringLiteral("  </НесписанныеМарки>"));
  add(QStringLiteral("</ВыгрузкаИзЗорногоZudidozav>"));
  f.write(out);
  return path;
}

// The folder and whatever is still in it are removed when the static object is destroyed at exit.
QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

// Written on the first call only, so both benchmarks load the very same file.
const QString& YearFile() {
  static const QString path = WriteYear(Folder().filePath(QStringLiteral("year.xml")), kYearDocs);
  return path;
}

void Setup() {
  // dm doubles as the flag for work already done, so both benchmarks and the busy year share one
  // database.
  if (dm) return;
  OpenBenchProgram();
  // The INN and the podr name repeat those in the file's header and in the request Load() builds;
  // change them together.
  dm->ExecSQL("INSERT INTO org (id, name, inn, kpp) VALUES (1, 'ООО Ромашка', '7701000001', '770101001')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (1, 1, '770101002', 'Магазин 1')", false);
  // Committed before any round starts, so undoing a round leaves the organisation and its podr in
  // place.
  dm->Commit();
  // Writes the file now, so that its generation does not fall into the first timed load.
  YearFile();
}

// Messages are dropped, and any result other than Done counts as a failure.
bool Load(const QString& path) {
  TExchangeLoadRequest r;
  r.FileName = path;
  r.OrgId = QStringLiteral("1");
  r.OrgInn = QStringLiteral("7701000001");
  r.PodrIndex = 1;
  r.PodrId = QStringLiteral("1");
  r.PodrName = QStringLiteral("Магазин 1");
  return LoadExchangeFile(r, [](const QString&) {}, {}).Result == TExchangeLoadResult::Done;
}

int Count(const char* table) {
  return dm->GetFirstValue(TSqlText(QStringLiteral("SELECT COUNT(*) FROM ") + table), "0").toInt();
}

// Each round loads into the empty database: its rows are undone unseen.
template <typename F>
void Rounds(benchmark::State& state, F&& load) {
  Setup();
  int rows = 0;
  for (auto _ : state) {
    // Encloses the whole load and is never committed. BareLoad commits a unit of its own inside
    // this one, yet its rows still go when this one is dropped, so the next round finds the tables
    // empty again.
    auto undo = std::make_unique<TUnitOfWork>();
    if (!load()) state.SkipWithError("not loaded");
    // Counting and undoing the rows stay outside the measured time.
    state.PauseTiming();
    rows = Count("doc_table");
    undo.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

void BM_LoadYear(benchmark::State& state) {
  Rounds(state, [] { return Load(YearFile()); });
}
// A fixed count of one stops the library from repeating the load to fill its minimum time.
BENCHMARK(BM_LoadYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// An attribute's value as libxml2 holds it.
const char* Attr(xmlNode* n, const char* name) {
  // A missing attribute and an empty one both give an empty string; libxml2 keeps an empty value
  // as an attribute without children. The pointer belongs to the tree and is valid only until the
  // tree is freed.
  for (xmlAttr* a = n->properties; a; a = a->next)
    if (xmlStrEqual(a->name, BAD_CAST name)) return a->children ? reinterpret_cast<const char*>(a->children->content) : "";
  return "";
}
QString Text(xmlNode* n, const char* name) { return QString::fromUtf8(Attr(n, name)); }
// The type is tested because the line breaks and indents between elements are nodes of the tree as
// well.
bool Is(xmlNode* n, const char* name) { return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name); }
// value() gives 0 for an unknown key, which no inserted row has here, so an absent reference is
// bound as NULL. A top group's empty parent takes this path.
QVariant Key(const QHash<QString, qint64>& map, const QString& key) {
  const qint64 id = map.value(key);
  return id ? QVariant(id) : QVariant();
}

// The baseline: libxml2's tree of the whole file, the same rows inserted
// without checks, the rests rebuilt.
bool BareLoad(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  TXmlDoc doc = ReadXmlDocument(f.readAll());
  TUnitOfWork work;
  // The rests are rebuilt at the end, as the program's load rebuilds them:
  // both write their documents unmarked.
  TOwnDocWrites own;
  TPreparedSQL proizv(*dm, "INSERT INTO proizv (inn, kpp, name, full_name, inostr) VALUES (?, ?, ?, ?, ?)");
  TPreparedSQL postav(*dm, "INSERT INTO postav (inn, kpp, name, full_name, inostr, vid) VALUES (?, ?, ?, ?, ?, 0)");
  TPreparedSQL lic(*dm, "INSERT INTO postav_lic (postav, ser, vidano, begin, end) VALUES (?, ?, ?, ?, ?)");
  TPreparedSQL group(*dm, "INSERT INTO goods_group (name, parent) VALUES (?, ?)");
  TPreparedSQL goods(*dm, "INSERT INTO goods (name, code, barcode, alccode, vid, parent, proizv, volume, price, "
                          "not_alco, gradus, nds, taxs) VALUES (?,?,?,?,?,?,?,?,?,0,?,?,?)");
  TPreparedSQL addDoc(*dm, "INSERT INTO doc (tip, num, date, org, podr, postav, lic, ttn, itogo) "
                           "VALUES (?, ?, ?, 1, 1, ?, ?, ?, ?)");
  TPreparedSQL row(*dm, "INSERT INTO doc_table (doc, num, goods, amount, price, sum, gtd) VALUES (?,?,?,?,?,?,?)");
  TPreparedSQL mark(*dm, "INSERT OR IGNORE INTO new_marks (id, marka, alccode) VALUES (?, ?, '')");
  TPreparedSQL unreg(*dm, "INSERT INTO unreg_marks (org, podr, date, marka, price) VALUES (1, 1, ?, ?, ?)");
  // Holds the id of the connection's latest insert, so it has to be read before the next Exec.
  auto last = [] { return qint64(sqlite3_last_insert_rowid(dm->Handle())); };
  // From the Ид in the file to the id the database assigned; later records are linked through
  // these and not through the file's own numbers.
  QHash<QString, qint64> proizvs, postavs, lics, groups, goodsIds;
  // Text that is not a date becomes 0.
  auto date = [](const char* text) {
    QDate d;
    return TryTextToDate(QString::fromUtf8(text), d) ? DateToUnix(d) : 0;
  };
  // The root's children are the sections and their children the records. One pass is enough
  // because producers, suppliers and groups come before the goods, and goods before the documents,
  // so each reference is already in its map.
  for (xmlNode* part = xmlDocGetRootElement(doc.get())->children; part; part = part->next) {
    for (xmlNode* n = part->children; n; n = n->next) {
      if (Is(n, "Производитель")) {
        proizv.Exec({Text(n, "ИНН"), Text(n, "КПП"), Text(n, "Наименование"), Text(n, "Наименование"),
                     Text(n, "Иностранный")});
        proizvs.insert(Text(n, "Ид"), last());
      } else if (Is(n, "Поставщик")) {
        postav.Exec({Text(n, "ИНН"), Text(n, "КПП"), Text(n, "Наименование"), Text(n, "Наименование"),
                     Text(n, "Иностранный")});
        // Kept in a variable because each licence inserted below changes what last() returns.
        const qint64 id = last();
        postavs.insert(Text(n, "Ид"), id);
        for (xmlNode* l = n->children; l; l = l->next)
          if (Is(l, "Лицензия")) {
            lic.Exec({id, Text(l, "НомерСерия"), Text(l, "КемВыдана"), date(Attr(l, "ДатаВыдачи")),
                      date(Attr(l, "ДатаОкончания"))});
            lics.insert(Text(l, "Ид"), last());
          }
      } else if (Is(n, "Группа")) {
        group.Exec({Text(n, "Наименование"), Key(groups, Text(n, "Родитель"))});
        groups.insert(Text(n, "Ид"), last());
      } else if (Is(n, "Товар")) {
        // Only the goods list matches here: the rows of a document bear the same element name but
        // lie one level deeper, where this walk does not go.
        goods.Exec({Text(n, "Наименование"), Text(n, "Код"), Text(n, "Штрихкод"), Text(n, "AlcCode"),
                    Text(n, "КодВида"), Key(groups, Text(n, "Группа")), Key(proizvs, Text(n, "Производитель")),
                    QString::fromUtf8(Attr(n, "Объем")).toDouble(), Text(n, "Цена"), Text(n, "Градус"),
                    Text(n, "НДС"), Text(n, "Система")});
        goodsIds.insert(Text(n, "Ид"), last());
      } else if (Is(n, "Документ")) {
        // The total goes into the document's own row, which must exist before its lines can refer
        // to it, so the lines are walked twice: once to add up, once to insert.
        double total = 0;
        for (xmlNode* r = n->children; r; r = r->next)
          if (Is(r, "Товар")) total += QString::fromUtf8(Attr(r, "Сумма")).toDouble();
        addDoc.Exec({GetDocTipByName(Text(n, "Вид")), Text(n, "Номер"), date(Attr(n, "Дата")),
                     Key(postavs, Text(n, "Поставщик")), Key(lics, Text(n, "Лицензия")), Text(n, "ТТН"), total});
        const qint64 id = last();
        int num = 0;
        for (xmlNode* r = n->children; r; r = r->next)
          if (Is(r, "Товар"))
            row.Exec({id, ++num, Key(goodsIds, Text(r, "Ид")), QString::fromUtf8(Attr(r, "Количество")).toDouble(),
                      Text(r, "Цена"), Text(r, "Сумма"), Text(r, "ГТД")});
      } else if (Is(n, "Марка")) {
        const QString code = Text(n, "Код");
        // The id is worked out from the code itself. new_marks holds the code under that id, and
        // unreg_marks stores only the id.
        const qint64 id = MarkIdValue(code);
        qint64 stamp = 0;
        if (!TryExchangeMarkDate(Text(n, "Дата"), stamp)) stamp = 0;
        // A mark already known keeps its row, since OR IGNORE skips an insert that would break a
        // uniqueness rule.
        mark.Exec({id, code});
        unreg.Exec({stamp, id, Text(n, "Цена")});
      }
    }
  }
  // Everything needed is in the database by now, so the tree's memory is given back before the
  // rests are rebuilt.
  doc.reset();
  // Runs after the last document and before the commit, so the documents and their rests are kept
  // together.
  RebuildAllRests();
  work.Commit();
  return true;
}

void BM_BareLoadYear(benchmark::State& state) {
  Rounds(state, [] { return BareLoad(YearFile()); });
}
BENCHMARK(BM_BareLoadYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// A figure of /proc/self/status in MiB ("VmHWM", "VmRSS"); -1 when unknown.
double StatusMiB(const char* name) {
  // A line such as "VmRSS:   204800 kB" is cut after the colon, trimmed and split; its first word,
  // in kB, divided by 1024 gives 200.
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
  const QByteArray key = QByteArray(name) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

// The peak of what follows alone: the year's rounds above had trees of their own.
bool ResetPeak() {
  // On Linux, writing 5 here sets the process's peak resident size back to its current size. Where
  // that is not possible, the caller labels the peak as that of the whole run.
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The busy shop's year, once, kept in the database. False when it was not
// loaded: a figure for nothing loaded must fail the run.
bool LoadBusyYear() {
  // No unit of work is opened around this load, unlike in Rounds, so it has to come after the
  // benchmarks that need an empty database.
  Setup();
  const QString path = WriteYear(Folder().filePath(QStringLiteral("busy.xml")), kBusyYearDocs);
  const double fileMiB = double(QFile(path).size()) / (1 << 20);
  const double before = StatusMiB("VmRSS");
  // Done after the file is written and just before the load, so that generating the file does not
  // count towards the peak.
  const bool reset = ResetPeak();
  QElapsedTimer t;
  t.start();
  const bool done = Load(path);
  // Taken before the report, whose row count and memory readings would otherwise add to the time.
  const qint64 ms = t.elapsed();
  std::printf("\nbusy shop's year: %d documents, %d rows, file %.1f MiB: %s in %lld ms; peak memory %.0f MiB%s, "
              "held after the load %.0f MiB (%.0f MiB before it)\n",
              kBusyYearDocs, Count("doc_table"), fileMiB, done ? "loaded" : "NOT loaded", static_cast<long long>(ms),
              StatusMiB("VmHWM"), reset ? "" : " (of the whole run)", StatusMiB("VmRSS"), before);
  // Removed as soon as its size and time are known, whether or not the load succeeded.
  QFile::remove(path);
  if (!done) std::fprintf(stderr, "FAILED the busy shop's year: not loaded\n");
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rc = benchmain::Run(argc, argv, {{"BM_LoadYear", "BM_BareLoadYear"}});
  // With the variable unset the busy year runs. It is also left out when the benchmarks are only
  // listed, and its failure makes the exit code 1 whatever the rounds returned.
  if (qEnvironmentVariable("ZORNY_BENCH_BUSY_YEAR") != QLatin1String("0") && !benchmain::Listing(argc, argv) &&
      !LoadBusyYear())
    return 1;
  return rc;
}
