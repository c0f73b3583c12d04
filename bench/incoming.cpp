// Storing a received WayBill_v4 of 10,000 marks and its FORM2REGINFO through
// the handlers (waybill row, products, then the registration with every mark
// in marks_f2 and new_marks, one commit per document), against bulk INSERTs
// of the same rows (both documents, both mark tables) in one commit.
// Baseline: a floor (the same rows inserted, nothing parsed or checked).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "shell/startup.h"
#include "support/bench_waybill.h"
#include "utm/negais.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "support/bench_main.h"

namespace {

using namespace benchwaybill;

QByteArray MakeRegistration() {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ns:Documents Version=\"1.0\" xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
      "xmlns:oref=\"http://fsrar.ru/WEGAIS/ClientRef_v2\" xmlns:wbr=\"http://fsrar.ru/WEGAIS/TTNInformF2Reg\">\n"
      "<ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>\n"
      "<ns:Document><ns:TTNInformF2Reg><wbr:Header><wbr:Identity>42</wbr:Identity>"
      "<wbr:WBRegId>TTN-0123456789</wbr:WBRegId><wbr:EGAISFixNumber>1</wbr:EGAISFixNumber>"
      "<wbr:EGAISFixDate>2024-03-02</wbr:EGAISFixDate><wbr:WBNUMBER>ТН-0042</wbr:WBNUMBER>"
      "<wbr:WBDate>2024-03-01</wbr:WBDate>";
  const auto org = [](const char* element, const char* id) {
    return QByteArray("<wbr:") + element + "><oref:UL><oref:ClientRegId>" + id +
           "</oref:ClientRegId><oref:FullName>ООО</oref:FullName><oref:address><oref:Country>643</oref:Country>"
           "<oref:RegionCode>77</oref:RegionCode><oref:description>Москва</oref:description></oref:address>"
           "</oref:UL></wbr:" + element + ">";
  };
  x += org("Shipper", "010000000101") + org("Consignee", "030000194005") + "</wbr:Header><wbr:Content>";
  for (int p = 1; p <= kPositions; ++p) {
    const QByteArray n = QByteArray::number(p);
    x += "<wbr:Position><wbr:Identity>" + n + "</wbr:Identity><wbr:InformF2RegId>FB-0000000" + n +
         "</wbr:InformF2RegId></wbr:Position>";
  }
  return x + "</wbr:Content></ns:TTNInformF2Reg></ns:Document></ns:Documents>\n";
}

constexpr int kMarks = kPositions * kBoxesPerPosition * kMarksPerBox;

// A program folder with a new database, the EGAIS schemas registered and the
// marks upload off (no vendor service here).
class TBenchDb {
 public:
  TBenchDb() {
    InstallModelHooks();
    RegisterUtmWaybillNodes();
    InitMisc(QDir(dir_.path()).absolutePath() + '/');
    db_ = std::make_unique<Tdm>();
    dm = db_.get();
    ok_ = dir_.isValid() && db_->DataModuleCreate();
    if (ok_) TSettings::SetValue(kSettingDontRegisterMark, QStringLiteral("1"));
  }
  ~TBenchDb() {
    dm = nullptr;
    db_.reset();
  }
  bool Ok() const { return ok_; }
  void Clear() {
    dm->ExecDirect("DELETE FROM utm_doc; DELETE FROM utm_formb; DELETE FROM marks_f2; DELETE FROM new_marks; "
                   "DELETE FROM utm_ttn; DELETE FROM utm_goods");
    dm->Commit();
    ClearMessages();
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Tdm> db_;
  bool ok_ = false;
};

void BM_Incoming10kMarks_Handlers(benchmark::State& state) {
  TBenchDb db;
  if (!db.Ok()) {
    state.SkipWithError("no database");
    return;
  }
  const QByteArray waybill = MakeWaybill(), registration = MakeRegistration();
  TUTM utm;
  for (auto _ : state) {
    state.PauseTiming();
    db.Clear();
    // The exchange hands the handlers checked trees; reading them is not
    // part of storing.
    auto wbTree = TNode::CreateFromBlob("TN_TTN_V4", waybill, false, false);
    auto regTree = TNode::CreateFromBlob("TN_FORM2", registration, false, false);
    state.ResumeTiming();
    const bool ok = utm.ProcessWayBillV3(*wbTree, waybill, QStringLiteral("http://utm/opt/out/waybill_v4/1")) &&
                    utm.ProcessFormBReg(*regTree, registration, QStringLiteral("http://utm/opt/out/form2reginfo/2"), 2);
    state.PauseTiming();
    if (!ok || dm->GetFirstValue("SELECT COUNT(*) FROM marks_f2", "") != QString::number(kMarks))
      state.SkipWithError("not stored");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Incoming10kMarks_Handlers)->Unit(benchmark::kMillisecond);

// The fair floor: what the handlers must write at the least, by bulk
// statements in one commit: both documents' rows with their bytes, every
// mark in new_marks (text and id) and in marks_f2.
void BM_Incoming10kMarks_BulkInsert(benchmark::State& state) {
  TBenchDb db;
  if (!db.Ok()) {
    state.SkipWithError("no database");
    return;
  }
  const QByteArray waybill = MakeWaybill(), registration = MakeRegistration();
  // The same rows: the same marks and their ids, their form-1 and form-2 ids.
  struct TRow {
    qint64 id;
    QString mark, f1, f2, alccode;
  };
  std::vector<TRow> rows;
  int mark = 0;
  for (int p = 1; p <= kPositions; ++p)
    for (int m = 0; m < kBoxesPerPosition * kMarksPerBox; ++m) {
      const QString text = QString::fromLatin1(Mark(++mark));
      rows.push_back({MarkIdValue(text), text, QStringLiteral("FA-0000000%1").arg(p),
                      QStringLiteral("FB-0000000%1").arg(p), QStringLiteral("00000000000%1").arg(p)});
    }
  for (auto _ : state) {
    state.PauseTiming();
    db.Clear();
    state.ResumeTiming();
    {
      TUnitOfWork work;
      QString ttn;
      dm->ExecSQLFmt("INSERT INTO utm_ttn (data, inout, num, date, status, new) VALUES (%s, 1, \"ТН-0042\", 0, 0, 1)",
                     {SqlArg::Blob(waybill)}, false, &ttn);
      dm->ExecSQLFmt("INSERT INTO utm_doc (data, ttn, num, date, vid) VALUES (%s, %s, \"TTN-0123456789\", 0, 1)",
                     {SqlArg::Blob(registration), ttn.toLongLong()}, false);
      TPreparedSQL marks(*dm, QStringLiteral("INSERT INTO new_marks (id, marka, alccode) VALUES (?, ?, ?)"));
      TPreparedSQL f2(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f1, f2, alccode) VALUES (?, ?, ?, ?)"));
      for (const TRow& r : rows) {
        marks.Exec({r.id, r.mark, r.alccode});
        f2.Exec({r.id, r.f1, r.f2, r.alccode});
      }
      work.Commit();
    }
  }
}
BENCHMARK(BM_Incoming10kMarks_BulkInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchmain::Run(argc, argv, {{"BM_Incoming10kMarks_Handlers", "BM_Incoming10kMarks_BulkInsert"}});
}
