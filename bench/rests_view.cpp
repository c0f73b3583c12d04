// The register-1 rests view shown for a write-off (mode 3) with "Справка 1"
// unticked, so that batches are grouped, over a reply of 5,000 positions
// whose form-2 ids all came with stored waybills and marks; against reading
// that reply into its tree and one query joining its form-2 ids with their
// waybills and marks, in the same run.
// Baseline: a floor (the reply read and one join, nothing grouped or shown).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "support/bench_main.h"
#include "support/bench_program.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

constexpr int kPositions = 5000;
// 5,000 positions over 400 products leave 200 over: products 0..199 get 13 batches, 200..399 get
// 12.
constexpr int kProducts = 400;  // each in 12 or 13 batches
constexpr int kWaybills = 250;
constexpr int kMarksPerBatch = 2;

// The number in decimal, padded with zeros to 12 digits: F2(7) is "FB-000000000007". The reply and
// the stored rows both take their ids from here, which is what makes them match.
QString F2(int i) { return QStringLiteral("FB-%1").arg(i, 12, 10, QChar('0')); }

// The text is built on the first call and returned by reference afterwards; a non-empty string
// marks it as ready.
const QString& ReplyXml() {
  static QString xml;
  if (!xml.isEmpty()) return xml;
  xml = QStringLiteral("<ns:Documents xmlns:ns=\"n\" xmlns:rst=\"r\" xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner>"
                       "<ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ReplyRests_v2>"
                       "<rst:RestsDate>2024-03-05T09:00:00</rst:RestsDate><rst:Products>");
  for (int i = 0; i < kPositions; ++i) {
    // Name, code and producer depend on the product number alone, so positions 0 and 400 describe
    // the same product and differ only in their form-1 and form-2 ids.
    const int product = i % kProducts;
    // Each arg() fills the lowest-numbered marker still left, so the values must stay in marker
    // order. The last one fills both places of %7.
    xml += QStringLiteral(
               "<rst:StockPosition><rst:Quantity>%1</rst:Quantity><rst:InformF1RegId>FA-%2</rst:InformF1RegId>"
               "<rst:InformF2RegId>%3</rst:InformF2RegId><rst:Product><pref:UnitType>Packed</pref:UnitType>"
               "<pref:FullName>Водка \"Столичная\" №%4</pref:FullName><pref:AlcCode>%5</pref:AlcCode>"
               "<pref:Capacity>0.5000</pref:Capacity><pref:AlcVolume>40.000</pref:AlcVolume>"
               "<pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>%6"
               "</oref:ClientRegId><oref:FullName>АО \"Завод %7\"</oref:FullName><oref:ShortName>Завод %7"
               "</oref:ShortName><oref:INN>3301000202</oref:INN><oref:KPP>330101001</oref:KPP><oref:address>"
               "<oref:Country>643</oref:Country><oref:RegionCode>33</oref:RegionCode><oref:description>г. Владимир"
               "</oref:description></oref:address></oref:UL></pref:Producer></rst:Product></rst:StockPosition>")
               .arg(kMarksPerBatch)
               .arg(i)
               .arg(F2(i))
               .arg(product)
               .arg(QStringLiteral("%1").arg(100000 + product, 19, 10, QChar('0')))
               .arg(QStringLiteral("0100000%1").arg(product % 20, 5, 10, QChar('0')))
               .arg(product % 20);
  }
  xml += QStringLiteral("</rst:Products></ns:ReplyRests_v2></ns:Document></ns:Documents>");
  return xml;
}

// Both cases call this and the library may run each more than once, so the flag keeps the rows
// with fixed ids from being inserted twice.
void Fill() {
  static bool done = false;
  if (done) return;
  done = true;
  OpenBenchProgram();
  RegisterUtmReplyNodes();
  dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'Магазин', '5001000002')", true);
  // One unit of work spans all the inserts below, 25,250 rows, and is committed once at the end.
  TUnitOfWork work;
  TPreparedSQL ttn(*dm, QStringLiteral("INSERT INTO utm_ttn (id, org, inout, sender, sender_id, num, date) "
                                       "VALUES (?, 1, 1, ?, ?, ?, ?)"));
  // The remainder by 30 gives 30 senders, so waybills 1 and 31 share one. Name and id use the same
  // remainder and stay paired.
  for (int w = 1; w <= kWaybills; ++w)
    ttn.Exec({w, QStringLiteral("ООО \"Поставщик %1\"").arg(w % 30), QStringLiteral("0300000%1").arg(w % 30, 5, 10, QChar('0')),
              QStringLiteral("ТН-%1").arg(w), 1709251200 + w * 3600});
  TPreparedSQL formb(*dm, QStringLiteral("INSERT INTO utm_formb (id, ttn) VALUES (?, ?)"));
  TPreparedSQL mark(*dm, QStringLiteral("INSERT INTO new_marks (id, marka) VALUES (?, ?)"));
  TPreparedSQL markF2(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f2) VALUES (?, ?)"));
  for (int i = 0; i < kPositions; ++i) {
    // Waybill ids start at 1, hence the added 1: batches 0 and 250 both go to waybill 1, and each
    // waybill ends up with 20 batches.
    formb.Exec({F2(i), 1 + i % kWaybills});
    for (int m = 0; m < kMarksPerBatch; ++m) {
      // Numbers the marks without repeats: batch 3, mark 1 gives 3 * 2 + 1 = 7, padded to 150
      // digits.
      const QString text = QStringLiteral("%1").arg(i * kMarksPerBatch + m, 150, 10, QChar('0'));
      // The same id goes into new_marks.id and marks_f2.marka; the join in BM_RestsReplyAndJoin
      // relies on that.
      mark.Exec({MarkIdValue(text), text});
      markF2.Exec({MarkIdValue(text), F2(i)});
    }
  }
  work.Commit();
  // Grouping: "Справка 1" hidden.
  TSettings::SetValue(QStringLiteral("RESTINFO"), QStringLiteral("VISIBILITY"), QStringLiteral("1"), QStringLiteral("0"));
}

void BM_RestsInfoShowGrouped(benchmark::State& state) {
  Fill();
  // Declared before the view, which holds a pointer to it, and so destroyed after it.
  TUTM utm;
  TFormRestsInfo view;
  view.Utm = &utm;
  for (auto _ : state) {
    auto tree = TNode::CreateFromString(TNodeClass("TN_RESTS"), QString(), ReplyXml(), false);
    // Points into this round's tree, which dies at the end of the round. It is therefore set anew
    // each time, and the form is closed while the tree still exists.
    view.Rests = tree->FindNode(QStringLiteral("Document/ReplyRests_v2"));
    view.Mode = 3;
    view.FormShow();
    // Grouping does not lower the expected count: the grid must still have a row for each of the
    // 5,000 positions.
    if (view.GoodsGrid->rowCount() != kPositions) state.SkipWithError("not shown");
    view.FormClose();
  }
}
BENCHMARK(BM_RestsInfoShowGrouped)->Unit(benchmark::kMillisecond);

void BM_RestsReplyAndJoin(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    auto tree = TNode::CreateFromString(TNodeClass("TN_RESTS"), QString(), ReplyXml(), false);
    TNode* products = tree->FindNode(QStringLiteral("Document/ReplyRests_v2/Products"));
    QStringList ids;
    // Each id is wrapped in quotes to become an element of the JSON array bound below. Nothing is
    // escaped, as F2 yields only letters, digits and a dash.
    for (const auto& p : products->Children) ids << QStringLiteral("\"") + p->GetValue(QStringLiteral("InformF2RegId")) + "\"";
    // Two marks per batch would give 10,000 joined rows; GROUP BY f.id brings them back to one per
    // batch. The inner joins drop an id that has no stored form-2 row or waybill, which the row
    // count then reveals.
    TPreparedSQL join(*dm, QStringLiteral("SELECT f.id, t.sender_id, t.sender, t.num, t.date, MAX(LENGTH(n.marka)) "
                                          "FROM json_each(?) j JOIN utm_formb f ON f.id=j.value "
                                          "JOIN utm_ttn t ON t.id=f.ttn LEFT JOIN marks_f2 m ON m.f2=f.id "
                                          "LEFT JOIN new_marks n ON n.id=m.marka GROUP BY f.id"));
    join.Open({QStringLiteral("[") + ids.join(',') + QStringLiteral("]")});
    // Reading to the last row makes the whole result part of the measured time.
    int rows = 0;
    while (join.Next()) ++rows;
    if (rows != kPositions) state.SkipWithError("not joined");
  }
}
BENCHMARK(BM_RestsReplyAndJoin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when QApplication is constructed, so the variable has to be set
  // first. The application object must in turn exist before the form, a widget, is created.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return benchmain::Run(argc, argv, {{"BM_RestsInfoShowGrouped", "BM_RestsReplyAndJoin"}});
}
