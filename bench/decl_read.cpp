// Reading a form-11 declaration file of 3 units, 1,000 producers and 10,000
// invoice lines into a new declaration and then adding it as a branch's file
// to that declaration, against building the file's node tree and inserting
// the same section rows through one prepared statement each, twice.
// Baseline: a floor (the tree built and the rows inserted, no checks).
#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/imported_file.h"
#include "core/nodes.h"
#include "decl/decl_read.h"
#include "decl/nodes_decl.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

// 10,000 lines over 3 × 1,000 unit and producer slots give each slot 3 or 4 lines, so no
// producer's block in the file is left without supplies.
constexpr int kUnits = 3;
constexpr int kProducers = 1000;
constexpr int kLines = 10000;

// Builds the movement element with sixteen attributes, numbered 06 to 21. The number is padded to
// two digits, so nn = 6 gives the suffix 06. Each holds 1.25000, which the baseline binds as the
// integer 125000, five decimal places scaled away.
QString Dv() {
  QString out = QStringLiteral("<Движение ПN=\"1\"");
  for (int nn = 6; nn <= 21; ++nn) out += QStringLiteral(" П1000000000%1=\"1.25000\"").arg(nn, 2, 10, QLatin1Char('0'));
  return out + QStringLiteral("/>");
}

// The file, written once per run.
const QString& FilePath() {
  // Both statics live until the process ends: the directory has to outlast every benchmark that
  // reads the file, and a non-empty path marks that the text was already built.
  static QTemporaryDir dir;
  static QString path;
  if (!path.isEmpty()) return path;
  const QString addr = QStringLiteral("<АдрОрг><КодСтраны>643</КодСтраны><КодРегион>77</КодРегион></АдрОрг>");
  QString refs;
  // Producer p gets the INN 5000000000 + p, so p = 7 gives 5000000007. Setup inserts its producers
  // with the same names, INNs and KPP, so a change here has to be made there too.
  for (int p = 1; p <= kProducers; ++p)
    refs += QStringLiteral("<ПроизводителиИмпортеры ИДПроизвИмп=\"%1\" П000000000004=\"Производитель %1\" "
                           "П000000000005=\"%2\" П000000000006=\"500001001\"/>")
                .arg(p)
                .arg(5000000000LL + p);
  // Supplier and licence share the number s, which lets a line below refer to both with one value.
  // The names, INNs and KPP repeat those Setup puts into postav.
  for (int s = 1; s <= 10; ++s)
    refs += QStringLiteral("<Поставщики ИдПостав=\"%1\" П000000000007=\"Поставщик %1\"><Лицензии><Лицензия "
                           "ИдЛицензии=\"%1\" П000000000011=\"L-%1\" П000000000012=\"01.01.2020\" "
                           "П000000000013=\"31.12.2025\" П000000000014=\"ФСРАР\"/></Лицензии><ЮЛ "
                           "П000000000009=\"%2\" П000000000010=\"400001001\"/></Поставщики>")
                .arg(s)
                .arg(4000000000LL + s);
  // Lines spread over units and producers.
  QVector<QString> lines(kUnits * kProducers);
  // Lines go round the units first and then the producers. For n = 3001 the unit is 3001 % 3 = 1
  // and the producer index is (3001 / 3) % 1000 = 0, so the line lands in slot 1000, the first
  // producer of the second unit.
  for (int n = 0; n < kLines; ++n) {
    // Stays within 1 to 10, the supplier ids written above. The day below is 1 + n % 28, so it is
    // a valid November date for any n.
    const int s = 1 + n % 10;
    // A slot is unit × kProducers + producer, both counted from zero. The loop that builds the
    // blocks reads it back with p - 1, since its producers count from one.
    lines[(n % kUnits) * kProducers + (n / kUnits) % kProducers] +=
        QStringLiteral("<Поставщик ПN=\"1\" ИдПоставщика=\"%1\" ИдЛицензии=\"%1\"><Продукция "
                       "П200000000013=\"%2.11.2020\" П200000000014=\"Н-%3\" П200000000015=\"\" "
                       "П200000000016=\"1.50000\"/></Поставщик>")
            .arg(s)
            .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
            .arg(n);
  }
  QString blocks;
  // Each unit carries one turnover of code 200 with all 1,000 producers in it, which makes 3,000
  // producer blocks in the file. The baseline inserts as many section 1 rows under the same code.
  for (int u = 0; u < kUnits; ++u) {
    blocks += QStringLiteral("<ОбъемОборота Наим=\"Магазин %1\" КППЮЛ=\"77000%1001\" НаличиеОборота=\"true\">%2"
                             "<Оборот ПN=\"1\" П000000000003=\"200\">")
                  .arg(u)
                  .arg(addr);
    for (int p = 1; p <= kProducers; ++p)
      blocks += QStringLiteral("<СведПроизвИмпорт ПN=\"%1\" ИдПроизвИмп=\"%1\">").arg(p) +
                lines[u * kProducers + p - 1] + Dv() + QStringLiteral("</СведПроизвИмпорт>");
    blocks += QStringLiteral("</Оборот></ОбъемОборота>");
  }
  // The three-argument form of arg fills all the markers in one pass, so a percent sign inside the
  // inserted parts is not taken for a marker, as it could be with chained calls.
  const QString text =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Файл ДатаДок=\"20.01.2021\" ВерсФорм=\"4.31\" "
          "НаимПрог=\"bench\"><ФормаОтч НомФорм=\"11\" ПризПериодОтч=\"0\" ГодПериодОтч=\"2020\"><Первичная/>"
          "</ФормаОтч><Справочники>%1</Справочники><Документ><Организация><Реквизиты Наим=\"Организация\" "
          "ТелОрг=\"1\" EmailОтпр=\"e\">%2<ЮЛ ИННЮЛ=\"7707083893\" КППЮЛ=\"770701001\"/></Реквизиты><ОтветЛицо>"
          "<Руководитель><Фамилия>И</Фамилия><Имя>И</Имя></Руководитель><Главбух><Фамилия>П</Фамилия><Имя>А</Имя>"
          "</Главбух></ОтветЛицо><Деятельность/></Организация>%3</Документ></Файл>")
          .arg(refs, addr, blocks);
  path = dir.filePath(QStringLiteral("decl.xml"));
  // The text is written as UTF-8 to agree with the encoding its prolog declares. The file is
  // closed when f goes out of scope, before a caller gets the path.
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  return path;
}

void Setup() {
  // Both benchmarks call Setup, and the library may enter a benchmark function several times, so
  // an open database means that the fill is done.
  if (dm) return;
  OpenBenchProgram();
  RegisterDeclNodes();
  // Called for its side effect: the file is generated here, so that the timed loop only reads it.
  FilePath();
  // The references of the file and a declaration for the baseline's rows.
  dm->ExecSQL("INSERT INTO org (id, name, inn, kpp) VALUES (1000, 'Организация', '7707083893', '770701001')", false);
  // Id 1000 is the declaration that both of the baseline's INSERT statements name as a literal.
  dm->ExecSQL("INSERT INTO decl (id, org, tip, period, korr) VALUES (1000, 1000, '11', 20204, 0)", false);
  TPreparedSQL proizv(*dm, "INSERT INTO proizv (id, name, full_name, inn, kpp, inostr) VALUES (?, ?, ?, ?, '500001001', 0)");
  for (int p = 1; p <= kProducers; ++p) {
    const QString name = QStringLiteral("Производитель %1").arg(p);
    proizv.Exec({p, name, name, QString::number(5000000000LL + p)});
  }
  for (int s = 1; s <= 10; ++s)
    dm->ExecSQLFmt("INSERT INTO postav (id, name, full_name, inn, kpp, vid) VALUES (%d, %s, %s, %s, '400001001', 0)",
                   {s, QStringLiteral("Поставщик %1").arg(s), QStringLiteral("Поставщик %1").arg(s),
                    QString::number(4000000000LL + s)},
                   false);
  dm->Commit();
}

void BM_ReadAndAddBranch(benchmark::State& state) {
  // Stays outside the loop, so filling the database is not measured. Each iteration then adds
  // another declaration, and the tables grow as the run goes on.
  Setup();
  for (auto _ : state) {
    if (LoadDeclFile(FilePath()).isEmpty()) state.SkipWithError("not read");
    // The declaration just read is taken to be the one with the highest id. This small query is
    // part of the measured time.
    const QString id = dm->GetFirstValue(TSqlText(QStringLiteral("SELECT MAX(id) FROM decl")), QString());
    state.PauseTiming();
    // Clears the readonly flag of the new declaration before the branch file is added to it. The
    // update belongs to the preparation, so the clock is stopped around it.
    dm->ExecSQLFmt("UPDATE decl SET readonly=0 WHERE id=%s", {id}, true);
    state.ResumeTiming();
    // The same file serves as the branch's file, so one iteration goes through its content twice.
    // That is why the baseline makes two passes.
    if (!AddDeclBranchFile(id, QString(), FilePath())) state.SkipWithError("not added");
  }
  // Counts the whole section 2 table, not the rows of one iteration, so the figure grows with the
  // number of iterations run.
  state.counters["rows"] = dm->GetFirstValue(TSqlText(QStringLiteral("SELECT COUNT(*) FROM decl_11_2")), "").toDouble();
}
BENCHMARK(BM_ReadAndAddBranch)->Unit(benchmark::kMillisecond);

// The lower bound: the tree built and the same rows inserted, for the read
// and again for the add.
void BM_TreeAndBulkInsert(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    // One pass stands for the read and one for the add. Each inserts 3,000 section 1 rows and
    // 10,000 section 2 rows, 26,000 rows per iteration.
    for (int pass = 0; pass < 2; ++pass) {
      QByteArray bytes;
      QString refusal;
      if (!ReadImportedFile(FilePath(), kImportXmlMaxBytes, bytes, refusal)) state.SkipWithError("not read");
      TXmlDoc doc = ReadXmlDocument(bytes);
      auto tree = TNode::CreateFromElement(TNodeClass("TN_F11_431"), xmlDocGetRootElement(doc.get()), false);
      // The XML document is released as soon as the node tree is built from it, so its release is
      // timed and the two are not held together during the inserts.
      doc.reset();
      if (!tree->TreeValid()) state.SkipWithError("invalid");
      // All 13,000 rows of a pass go under a single commit. Both statements are prepared anew in
      // each pass, so their preparation counts too.
      TUnitOfWork unit;
      // The unit is bound as null, so the three rounds of the unit loop insert the same 1,000
      // rows. Only their number has to match the file, not their units.
      TPreparedSQL row1(*dm,
                        "INSERT INTO decl_11_1 (decl, podr, code, proizv, p6, p7, p8, p9, p11, p12, p13, p15, p16, "
                        "p17, p18, p21) VALUES (1000, ?, '200', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      // The volume is bound as 150000 where the file writes 1.50000. Unit, licence and date are
      // simplified: the first two are null and the date is the same in each row.
      TPreparedSQL row2(*dm,
                        "INSERT INTO decl_11_2 (decl, podr, postav, lic, date_zak, ttn, code, proizv, gtd, volume) "
                        "VALUES (1000, ?, ?, ?, ?, ?, '200', ?, '', ?)");
      for (int u = 0; u < kUnits; ++u)
        for (int p = 1; p <= kProducers; ++p)
          row1.Exec({QVariant(), p, 125000, 125000, 125000, 125000, 125000, 125000, 125000, 125000, 125000, 125000, 125000,
                     125000});
      for (int n = 0; n < kLines; ++n)
        row2.Exec({QVariant(), 1 + n % 10, QVariant(), 1604534400, QStringLiteral("Н-%1").arg(n), 1 + n % kProducers,
                   150000});
      unit.Commit();
    }
  }
}
BENCHMARK(BM_TreeAndBulkInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The names must match the functions registered with BENCHMARK above. The read is listed first
  // and its floor second.
  return benchmain::Run(argc, argv, {{"BM_ReadAndAddBranch", "BM_TreeAndBulkInsert"}});
}
