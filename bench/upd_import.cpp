// One new UPD file imported into a table of 10,000 stored documents of the
// same buyer, against the same file imported into an empty table: the
// duplicate test must not grow with the table.
// Baseline: the same work into an empty table: a growth check.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "cashdesk/nodes_upd.h"
#include "cashdesk/upd_xml.h"
#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "core/xml_cp1251.h"
#include "services/show_messages.h"
#include "support/bench_main.h"
#include "support/bench_program.h"

namespace {

constexpr int kStored = 10000;

// Builds one document of twenty equal goods lines, encoded as its XML header declares. The number
// goes into both the file id and the invoice number. Twenty lines of 1500.00 make the fixed total
// of 30000.00, so a change to the line count or the line sum needs the total changed too.
QByteArray UpdFile(const QString& number) {
  QString lines;
  for (int n = 1; n <= 20; ++n)
    lines += QString("<СведТов НомСтр=\"%1\" НаимТов=\"Сигареты %1\" КолТов=\"10\" ЦенаТов=\"150.00\" НалСт=\"20%\" "
                     "СтТовУчНал=\"1500.00\"><Акциз><БезАкциз>без акциза</БезАкциз></Акциз>"
                     "<СумНал><СумНал>250.00</СумНал></СумНал></СведТов>")
                 .arg(n);
  // One template serves the three parties; %1 stands in both the opening and the closing tag.
  const QString party = "<%1><ИдСв><СвЮЛУч НаимОрг=\"%2\" ИННЮЛ=\"%3\" КПП=\"%4\"/></ИдСв>"
                        "<Адрес><АдрРФ КодРегион=\"77\"/></Адрес></%1>";
  const QString xml =
      QString("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Файл ИдФайл=\"ON_%1\" ВерсФорм=\"5.01\">"
              "<СвУчДокОбор ИдОтпр=\"1\" ИдПол=\"2\"/><Документ КНД=\"1115131\" Функция=\"СЧФДОП\" "
              "ДатаИнфПр=\"05.03.2021\" ВремИнфПр=\"10.00.00\" НаимЭконСубСост=\"ООО Поставщик\">"
              "<СвСчФакт НомерСчФ=\"%1\" ДатаСчФ=\"05.03.2021\" КодОКВ=\"643\">%2<ГрузОт><ОнЖе>он же</ОнЖе></ГрузОт>"
              "%3%4<ИнфПолФХЖ1/></СвСчФакт><ТаблСчФакт>%5<ВсегоОпл СтТовУчНалВсего=\"30000.00\"/></ТаблСчФакт>"
              "<Подписант ОблПолн=\"6\" Статус=\"1\" ОснПолн=\"Должностные обязанности\"/></Документ></Файл>")
          .arg(number, party.arg("СвПрод", "ООО Поставщик", "7702000002", "770201001"),
               party.arg("ГрузПолуч", "ООО Ромашка", "7701000001", "770101001"),
               party.arg("СвПокуп", "ООО Ромашка", "7701000001", "770101001"), lines);
  return EncodeCp1251(xml);
}

// Sets up the tables and the file on disk before any timing. The benchmark library may call a
// benchmark function more than once, each call building a new fixture, so the tables are emptied
// first.
class TBenchUpd {
 public:
  explicit TBenchUpd(int stored) {
    OpenBenchProgram();
    RegisterUpdNodes();
    dm->ExecSQL(TSqlText("DELETE FROM upd"), true);
    dm->ExecSQL(TSqlText("DELETE FROM org"), true);
    // Carries the INN and KPP that UpdFile gives the buyer; its id 1 is the org of the stored
    // rows.
    dm->ExecSQL(TSqlText("INSERT INTO org (id, name, inn, kpp) VALUES (1, 'ООО Ромашка', '7701000001', '770101001')"),
                true);
    const QByteArray data = ZipOneEntry(QStringLiteral("data.xml"), UpdFile(QStringLiteral("stored")));
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO upd (data, org, podr, idfile, sender_id, sender, num, date, "
                                            "saved, new) VALUES (?, 1, NULL, 'ON', '7702000002', 'ООО Поставщик', ?, "
                                            "?, 0, 1)"));
    // Numbers run С-0, С-1 and on, so none equals the У-1 of the imported file. Dates step back a
    // day at a time and start over after 1,000 rows: rows 0, 1000 and 2000 share one.
    for (int n = 0; n < stored; ++n)
      insert.Exec({data, QStringLiteral("С-%1").arg(n), qint64(1614902400 - 86400 * (n % 1000))});
    dm->Commit();
    path = dir.filePath(QStringLiteral("new.xml"));
    QFile f(path);
    (void)f.open(QIODevice::WriteOnly);
    // f closes at the end of the constructor, so the text is written out before ImportFile is
    // given the path.
    f.write(UpdFile(QStringLiteral("У-1")));
  }
  QTemporaryDir dir;
  QString path;
};

void Run(benchmark::State& state, int stored) {
  TBenchUpd bench(stored);
  for (auto _ : state) {
    state.PauseTiming();
    // Takes away the row of the previous pass, untimed, so that each import meets the same table.
    dm->ExecSQL(TSqlText("DELETE FROM upd WHERE num='У-1'"), true);
    ClearMessages();
    state.ResumeTiming();
    // A refused import must not pass for a fast one.
    if (!TUPD::ImportFile(bench.path)) state.SkipWithError("not imported");
  }
}

void BM_UpdImport_Into10k(benchmark::State& state) { Run(state, kStored); }
BENCHMARK(BM_UpdImport_Into10k)->Unit(benchmark::kMicrosecond);

void BM_UpdImport_IntoEmpty(benchmark::State& state) { Run(state, 0); }
BENCHMARK(BM_UpdImport_IntoEmpty)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The measured benchmark, then its baseline. The names are plain text: renaming a function above
  // means changing them here.
  return benchmain::Run(argc, argv, {{"BM_UpdImport_Into10k", "BM_UpdImport_IntoEmpty"}});
}
