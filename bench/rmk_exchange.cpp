// A year of one cash workplace (500 cheques of three rows a day), four
// pairs in one run, the first three against a floor that does less than the
// program:
// - the workplace answering a request for new sales covering its last month,
//   against reading the same rows with one statement and writing each
//   document and row as a line of plain text (no request read, no producers
//   or goods section, no escaping, no mark of the rows sent);
// - the accounting side filing that answer, against parsing the same file
//   with libxml2's SAX reader and inserting its rows with one ledger update
//   per document (no tree, no goods or producers looked up, no checks, no
//   messages);
// - filing it again, every row found filed and skipped, against the same
//   floor, which inserts every row again;
// - and, the fourth, filing the answer against the same filing with the six
//   triggers that mark places stale dropped.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include "cashdesk/rmk_obmen.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "core/settled_file.h"
#include "refbooks/rests.h"
#include "reports/rmk_exchange.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "support/bench_stale_triggers.h"

namespace {

constexpr int kDays = 365, kCheques = 500, kLines = 3, kGoods = 300, kMonth = 30;
const QDate kFirst(2025, 1, 1);
QString folder;
qint64 monthStart = 0;  // the last row id before the last month
qint64 yearEnd = 0;     // the year's last row id
QByteArray answer;

TRmkExchange Workplace() {
  TRmkExchange x;
  x.DirIn = x.DirOut = folder;
  x.OrgId = "1";
  x.OrgName = "Магазин";
  x.OrgInn = "7701000001";
  x.Label = "касса 1";
  x.ShowInfo = x.AddMessage = [](const QString&) {};
  return x;
}

void WriteRequest() {
  QFile f(folder + "request.xml");
  f.open(QIODevice::WriteOnly);
  f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><ЗапросПродажИзЗорногоZudidozav ДатаНачала=\"01.01.2025\" "
          "ДатаОкончания=\"01.01.2025\" ИмяФайла=\"sales.xml\"><Новые/><Организация Наименование=\"\" ИНН=\"\" "
          "Подразделение=\"\"/></ЗапросПродажИзЗорногоZudidozav>");
}

void Fill() {
  static bool done = false;
  if (done) return;
  done = true;
  OpenBenchProgram();
  static QTemporaryDir dir;  // removed at the end of the run
  folder = dir.path() + "/";
  SettledFileLooks = 1;  // every file has settled
  ExchangeWaitSecond = [] {};
  TUnitOfWork work;
  dm->ExecSQL(TSqlText("INSERT INTO org (id, name, inn) VALUES (1, 'Магазин', '7701000001'), (2, 'Учет', '7702000002')"), false);
  TPreparedSQL goods(*dm, QStringLiteral("INSERT INTO goods (id, name, barcode, alccode, vid, volume, price, not_alco) "
                                         "VALUES (?, ?, ?, ?, '200', 0.5, '300', 0)"));
  for (int g = 1; g <= kGoods; ++g)
    goods.Exec({g, QStringLiteral("Товар %1").arg(g), QString::number(4600000000000LL + g),
                QString::number(1000000 + g).rightJustified(19, QLatin1Char('0'))});
  TPreparedSQL doc(*dm, QStringLiteral("INSERT INTO doc (id, tip, num, date, org) VALUES (?, 2, 'касса 1', ?, 1)"));
  TPreparedSQL row(*dm, QStringLiteral("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, "
                                       "smena, time) VALUES (?, ?, ?, 1, '300', '300', 1, 1, ?, ?, ?)"));
  for (int d = 0; d < kDays; ++d) {
    const qint64 day = DateToUnix(kFirst.addDays(d));
    doc.Exec({d + 1, day});
    if (d == kDays - kMonth) monthStart = dm->GetFirstValue(TSqlText("SELECT max(id) FROM doc_table"), "0").toLongLong();
    for (int c = 0; c < kCheques; ++c)
      for (int l = 0; l < kLines; ++l) row.Exec({d + 1, c * kLines + l + 1, (c * kLines + l) % kGoods + 1, c + 1, d + 1, day + 36000 + c});
  }
  yearEnd = dm->GetFirstValue(TSqlText("SELECT max(id) FROM doc_table"), "0").toLongLong();
  work.Commit();
  TSettings::SetValue(kSettingRmkObmenLastTrans, QString::number(monthStart));
  WriteRequest();
  AnswerDataRequest(Workplace());
  QFile f(folder + "sales.xml");
  f.open(QIODevice::ReadOnly);
  answer = f.readAll();
}

// A round's files go: the request and the copy of the answer it filed (the
// database's record of it is undone with the round).
void EndRound() {
  QFile::remove(folder + "request.xml");
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    if (IsTakenAnswerName(name)) QFile::remove(folder + name);
}

void BM_AnswerNewSales(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    state.PauseTiming();
    TSettings::SetValue(kSettingRmkObmenLastTrans, QString::number(monthStart));
    WriteRequest();
    state.ResumeTiming();
    if (!AnswerDataRequest(Workplace())) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_AnswerNewSales)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadNewSalesBare(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    TPreparedSQL q(*dm, QStringLiteral("SELECT t.id, t.doc, t.goods, d.date, t.amount, t.price, t.sum, t.oplata, t.user, "
                                       "t.cheque, t.smena, t.time FROM doc_table t JOIN doc d ON d.id=t.doc WHERE t.id>? "
                                       "AND d.org=1 AND d.tip IN (2,3) AND d.num='касса 1' ORDER BY t.doc, t.id"));
    q.Open({monthStart});
    // The same rows as lines of text, a document's line before its rows.
    QByteArray text;
    qint64 doc = -1;
    while (q.Next()) {
      if (q.Int64(1) != doc) {
        doc = q.Int64(1);
        text += "<Документ Вид=\"Продажа\" Дата=\"" + UnixToDateText(q.Int64(3)).toUtf8() + "\" Номер=\"касса 1\">\n";
      }
      text += "<Товар Ид=\"" + QByteArray::number(q.Int64(2)) + "\" Количество=\"" + QByteArray::number(q.Double(4)) +
              "\" Цена=\"" + q.Text(5).toUtf8() + "\" Сумма=\"" + q.Text(6).toUtf8() + "\" ВидОплаты=\"" +
              QByteArray::number(q.Int64(7)) + "\" Кассир=\"" + QByteArray::number(q.Int64(8)) + "\" НомерЧека=\"" +
              QByteArray::number(q.Int64(9)) + "\" НомерСмены=\"" + QByteArray::number(q.Int64(10)) + "\" Время=\"" +
              QByteArray::number(q.Int64(11)) + "\"/>\n";
    }
    QSaveFile f(folder + "bare.txt");
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) state.SkipWithError("not written");
  }
}
BENCHMARK(BM_ReadNewSalesBare)->Unit(benchmark::kMillisecond)->Iterations(3);

void FileAnswerRounds(benchmark::State& state, bool withoutTriggers) {
  Fill();
  TOrg org;
  dm->GetOrg("2", org);
  org.INN = "7701000001";  // the answer is the current organisation's
  // Dropped for the whole case and put back after it: a schema change
  // inside each round's undo would make its rollback read the schema anew.
  if (withoutTriggers) {
    dm->Commit();
    if (DropStaleMarkTriggers(dm->Handle()) == 0) state.SkipWithError("no triggers");
  }
  for (auto _ : state) {
    state.PauseTiming();
    QFile f(folder + "sales.xml");
    f.open(QIODevice::WriteOnly);
    f.write(answer);
    f.close();
    TUnitOfWork undo;  // each round files into the same database
    state.ResumeTiming();
    ImportSalesFromRmk(org, folder, QString(), TSalesRequest());
    state.PauseTiming();
    EndRound();
    state.ResumeTiming();
  }
  if (withoutTriggers) {
    PutBackStaleMarkTriggers(dm->Handle());
    dm->Commit();
  }
}

void BM_FileAnswer(benchmark::State& state) { FileAnswerRounds(state, false); }
BENCHMARK(BM_FileAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same filing with the six triggers that mark places stale dropped:
// what they cost the program's filing.
void BM_FileAnswerNoTriggers(benchmark::State& state) { FileAnswerRounds(state, true); }
BENCHMARK(BM_FileAnswerNoTriggers)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same answer filed a second time, as after a register stopped between
// writing it and noting what it sent: every row is found filed and skipped.
void BM_FileAnswerAgain(benchmark::State& state) {
  Fill();
  TOrg org;
  dm->GetOrg("2", org);
  org.INN = "7701000001";
  auto put = [] {
    QFile f(folder + "sales.xml");
    f.open(QIODevice::WriteOnly);
    f.write(answer);
  };
  for (auto _ : state) {
    state.PauseTiming();
    TUnitOfWork undo;
    put();
    ImportSalesFromRmk(org, folder, QString(), TSalesRequest());
    EndRound();
    put();
    state.ResumeTiming();
    ImportSalesFromRmk(org, folder, QString(), TSalesRequest());
    state.PauseTiming();
    EndRound();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FileAnswerAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bare filing's state while libxml2 reads the answer: each document
// inserted at its start tag, each row at its own, the ledger moved at the
// document's end.
struct TBareFiling {
  TPreparedSQL* doc;
  TPreparedSQL* row;
  qint64 id = 0, date = 0;
  int line = 0;
  TRestList rests;
  bool inDoc = false;
};

// An attribute of a start tag as text (libxml2 gives each as name, prefix,
// namespace, value start and end).
QString Attr(int count, const xmlChar** attrs, const char* name) {
  for (int a = 0; a < count; ++a)
    if (xmlStrcmp(attrs[5 * a], reinterpret_cast<const xmlChar*>(name)) == 0)
      return QString::fromUtf8(reinterpret_cast<const char*>(attrs[5 * a + 3]), int(attrs[5 * a + 4] - attrs[5 * a + 3]));
  return QString();
}

void BareStart(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**, int count, int,
               const xmlChar** attrs) {
  auto& f = *static_cast<TBareFiling*>(ctx);
  if (xmlStrcmp(name, reinterpret_cast<const xmlChar*>("Документ")) == 0) {
    f.date = DateToUnix(QDate::fromString(Attr(count, attrs, "Дата"), QStringLiteral("dd.MM.yyyy")));
    f.doc->Exec({f.date});
    f.id = dm->GetLastInsertId().toLongLong();
    f.line = 0;
    f.rests = TRestList();
    f.inDoc = true;
  } else if (f.inDoc && xmlStrcmp(name, reinterpret_cast<const xmlChar*>("Товар")) == 0) {
    const int goods = Attr(count, attrs, "Ид").toInt();
    const double amount = Attr(count, attrs, "Количество").toDouble();
    f.row->Exec({f.id, ++f.line, goods, amount, Attr(count, attrs, "Цена"), Attr(count, attrs, "Сумма"),
                 Attr(count, attrs, "ВидОплаты").toLongLong(), Attr(count, attrs, "НомерЧека").toLongLong(),
                 Attr(count, attrs, "НомерСмены").toLongLong(), Attr(count, attrs, "Время").toLongLong()});
    f.rests.Add(goods, amount);
  }
}

void BareEnd(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*) {
  auto& f = *static_cast<TBareFiling*>(ctx);
  if (f.inDoc && xmlStrcmp(name, reinterpret_cast<const xmlChar*>("Документ")) == 0) {
    SubtractDocRests("2", QString(), f.date, f.rests);
    f.inDoc = false;
  }
}

void BM_FileRowsBare(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    state.PauseTiming();
    {
      QFile f(folder + "sales.xml");
      f.open(QIODevice::WriteOnly);
      f.write(answer);
    }
    state.ResumeTiming();
    TUnitOfWork undo;
    // The same answer file read and parsed as it is read (no tree), its
    // documents and rows inserted as they come; the ledger is moved by hand,
    // as the program's filing moves it, so both leave no stale marks.
    TOwnDocWrites own;
    QFile f(folder + "sales.xml");
    if (!f.open(QIODevice::ReadOnly)) state.SkipWithError("not read");
    const QByteArray bytes = f.readAll();
    TPreparedSQL doc(*dm, QStringLiteral("INSERT INTO doc (tip, num, date, org) VALUES (2, 'касса 1', ?, 2)"));
    TPreparedSQL row(*dm, QStringLiteral("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, "
                                         "smena, time) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"));
    TBareFiling filing{&doc, &row};
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = BareStart;
    sax.endElementNs = BareEnd;
    if (xmlSAXUserParseMemory(&sax, &filing, bytes.constData(), int(bytes.size())) != 0)
      state.SkipWithError("not parsed");
    state.PauseTiming();
    QFile::remove(folder + "sales.xml");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FileRowsBare)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_AnswerNewSales", "BM_ReadNewSalesBare", 2}, {"BM_FileAnswer", "BM_FileRowsBare"},
                                     {"BM_FileAnswerAgain", "BM_FileRowsBare"},
                                     {"BM_FileAnswer", "BM_FileAnswerNoTriggers", 1.05}});
}
