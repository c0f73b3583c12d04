/*
 * Builds a known set of goods and documents in a test database and works out by separate sums what
 * a turnover sheet over them should show. VedomostTest inserts the organisation, subdivisions,
 * groups and goods, then saves kDocs through SaveDocument, while TModel walks the same list in
 * memory. Make turns options into sheet lines, and ScopeOptions builds such options from one entry
 * of each scope table. A place is a string throughout: empty for the organisation's own row,
 * otherwise a subdivision's id.
 */
#pragma once
// The goods reports' fixture: four goods in nested groups, two subdivisions,
// every kind of document before June and in it, and the fixture's own
// arithmetic of the rests and movements, independent of the ledger.
#include <gtest/gtest.h>

#include <QDate>
#include <QMap>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "refbooks/doc_save.h"
#include "refbooks/goods_groups.h"
#include "refbooks/rests.h"
#include "reports/journal.h"
#include "reports/vedomost.h"
#include "services/hint.h"
#include "support/test_env.h"

namespace {

enum { kPshen = 1, kStol = 2, kPaket = 3, kKonyak = 4 };
const QString kAlccode = QStringLiteral("0123456789012345678");

struct TFixtureDoc {
  int tip;
  // pol is the receiving place and matters only for a transfer, where podr is the giving one.
  QString podr, pol;
  QDate day;
  QVector<TDocLine> lines;
};

QDate D(int month, int day) { return QDate(2024, month, day); }

// Kinds 0 to 7 before June, 0 to 6 in it; a transfer from 1 to 2 on 01.06.
const QList<TFixtureDoc> kDocs = {
    {DocPurchase, "1", "", D(5, 5), {{kPshen, 40}, {kStol, 20}, {kKonyak, 6}}},
    {DocPurchase, "", "", D(5, 6), {{kPaket, 100}}},
    {DocReturnToSupplier, "1", "", D(5, 7), {{kStol, 2}}},
    {DocSale, "1", "", D(5, 8), {{kPshen, 5}}},
    {DocReturnFromBuyer, "1", "", D(5, 9), {{kPshen, 1}}},
    {DocOtherIncome, "2", "", D(5, 10), {{kPshen, 10}}},
    {DocOtherOutcome, "2", "", D(5, 11), {{kPshen, 1}}},
    {DocTransfer, "1", "2", D(5, 12), {{kStol, 4}}},
    {DocCorrection, "1", "", D(5, 15), {{kPshen, 30}}},
    {DocPurchase, "1", "", D(6, 1), {{kPshen, 12}, {kKonyak, 2}}},
    {DocTransfer, "1", "2", D(6, 1), {{kPshen, 3}}},
    {DocReturnToSupplier, "1", "", D(6, 3), {{kStol, 1}}},
    {DocSale, "1", "", D(6, 5), {{kPshen, 4}, {kPshen, 1}, {kStol, 2}, {kKonyak, 1}}},
    {DocReturnFromBuyer, "2", "", D(6, 10), {{kPshen, 1}}},
    {DocPurchase, "1", "", D(6, 12), {{kPshen, 6}, {kKonyak, 1}}},
    {DocOtherIncome, "", "", D(6, 14), {{kPaket, 50}}},
    {DocOtherOutcome, "", "", D(6, 15), {{kPaket, 20}}},
    {DocSale, "2", "", D(6, 20), {{kStol, 1}}},
};

const QStringList kPlaces = {"", "1", "2"};

// The fixture's own arithmetic, independent of the ledger.
struct TModel {
  // A copy, so a test can add documents to its model without touching kDocs. Documents passed to
  // Save do not get here by themselves.
  QList<TFixtureDoc> docs = kDocs;
  // Adds up repeated lines of one goods: the sale of 5 June holds kPshen as 4 and 1, which gives
  // 5.
  static double Amount(const TFixtureDoc& d, int goods) {
    double a = 0;
    for (const TDocLine& l : d.lines)
      if (l.goods == goods) a += l.amount.ToDouble();
    return a;
  }
  // The signed movement of a place by one document.
  static double Move(const TFixtureDoc& d, const QString& place, int goods) {
    const double a = Amount(d, goods);
    // A transfer counts for two places: the 3 kPshen of 1 June are +3 for place 2, -3 for place 1
    // and 0 for the own row.
    if (d.tip == DocTransfer) return (d.pol == place ? a : 0) - (d.podr == place ? a : 0);
    if (d.podr != place) return 0;
    if (d.tip == DocPurchase || d.tip == DocReturnFromBuyer || d.tip == DocOtherIncome) return a;
    if (d.tip == DocReturnToSupplier || d.tip == DocSale || d.tip == DocOtherOutcome) return -a;
    // A correction sets a rest and moves nothing; Rest takes it up separately.
    return 0;
  }
  // The rest at the end of the day: the last correction that names the
  // goods, then the movements of later days.
  double Rest(const QString& place, int goods, const QDate& upTo) const {
    // For kPshen in place 1 at 30 June the correction of 15 May gives 30 and moves from to 16 May,
    // so earlier documents and those of the correction's own day drop out; then 30 + 12 - 3 - 5 +
    // 6 = 40. Without a correction the sum starts at zero from the fixed early date.
    double rest = 0;
    QDate from(2000, 1, 1);
    for (const TFixtureDoc& d : docs)
      if (d.tip == DocCorrection && d.podr == place && d.day <= upTo && d.day >= from)
        for (const TDocLine& l : d.lines)
          if (l.goods == goods) rest = l.amount.ToDouble(), from = d.day.addDays(1);
    for (const TFixtureDoc& d : docs)
      if (d.tip != DocCorrection && d.day >= from && d.day <= upTo) rest += Move(d, place, goods);
    return rest;
  }
  // Receipts (in) or issues of the period; over all places transfers stay inside.
  double Turnover(const QString* place, int goods, const QDate& a, const QDate& b, bool in) const {
    double sum = 0;
    for (const TFixtureDoc& d : docs) {
      if (d.day < a || d.day > b) continue;
      const double q = Amount(d, goods);
      const bool receipt = d.tip == DocPurchase || d.tip == DocReturnFromBuyer || d.tip == DocOtherIncome;
      const bool issue = d.tip == DocReturnToSupplier || d.tip == DocSale || d.tip == DocOtherOutcome;
      // A null place means all places together, unlike the empty string, which is the own row.
      // Transfers are neither kind here. kPshen in June has 19 in and 5 out over all places, while
      // place 1 alone has 18 in and 8 out, its transfer of 3 included.
      if (!place) {
        if (in ? receipt : issue) sum += q;
      } else if (d.tip == DocTransfer) {
        if ((in ? d.pol : d.podr) == *place) sum += q;
      } else if (d.podr == *place && (in ? receipt : issue)) {
        sum += q;
      }
    }
    return sum;
  }
};

class VedomostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    dm->ExecSQL(
        "INSERT INTO org (id, name, inn, kpp, address, uuid) VALUES (1, 'ООО \"Вектор\"', '7701234567', "
        "'770101001', 'г. Москва, ул. Ленина, д. 1', randomblob(16))",
        true);
    dm->ExecSQL(
        "INSERT INTO podr (id, org, kpp, name, address) VALUES (1, 1, '770102001', 'Магазин 1', 'г. Москва'), "
        "(2, 1, '770102002', 'Магазин 2', 'г. Москва')",
        true);
    dm->ExecSQL(
        "INSERT INTO goods_group (id, name, parent) VALUES (10, 'Крепкие', NULL), (11, 'Водка', 10), "
        "(12, 'Вино', NULL)",
        true);
    dm->ExecSQLFmt(
        "INSERT INTO goods (id, name, code, barcode, alccode, vid, volume, price, parent) VALUES "
        "(1, 'Водка Пшеничная', '101', '4601234567890', %s, '200', 0.5, '350', 11), "
        "(2, 'Водка Столичная', '102', '4601234567891', '0123456789012345679', '200', 0.7, '512.5', 11), "
        "(3, 'Пакет-майка', '900', '2000000000015', NULL, NULL, NULL, '5', NULL), "
        "(4, 'Коньяк Старый', '103', '4601234567892', '0123456789012345670', '229', 0.5, '1200', 10)",
        {kAlccode}, true);
    // Documents come last, since they name goods and subdivisions inserted above.
    for (const TFixtureDoc& d : kDocs) Save(d);
    Hints().ShownHints = {11};
  }
  // Each line's sum is 100 per unit unless one sum is given for every
  // line (the document then numbered "С-" + its day).
  static QString Save(const TFixtureDoc& f, const QString& sum = QString()) {
    TDocRecord d;
    d.tip = f.tip;
    d.org = QStringLiteral("1");
    d.podr = f.podr;
    d.podrPol = f.pol;
    d.date = DateToUnix(f.day);
    // Day and month make the number, 5-6 for 5 June; the tests look for it in the document rows.
    d.num = sum.isEmpty() ? QStringLiteral("%1-%2").arg(f.day.day()).arg(f.day.month())
                          : QStringLiteral("С-%1").arg(f.day.day());
    d.lines = f.lines;
    for (TDocLine& l : d.lines) l.sum = sum.isEmpty() ? QString::number(l.amount.ToDouble() * 100) : sum;
    EXPECT_TRUE(SaveDocument(d, nullptr));
    return d.id;
  }
  static TVedomostOptions June() {
    TVedomostOptions o;
    o.From = D(6, 1);
    o.To = D(6, 30);
    o.OrgId = QStringLiteral("1");
    return o;
  }
  static QList<TVedomostLine> Make(const TVedomostOptions& o) {
    QStringList places = o.AllPodr ? kPlaces : QStringList{o.PodrId};
    // The preparation runs before the query, over the places and both ends of the period that the
    // sheet will read. A sheet over all subdivisions needs the own row too.
    PrepareVedomost(o.OrgId, places, DateToUnix(o.From), DateToUnix(o.To), o.GoodsId,
                    o.GoodsScope != TVedomostOptions::Goods);
    QList<TVedomostLine> out;
    MakeVedomost(*dm, o, [&](const TVedomostLine& l) { out << l; });
    return out;
  }
  // The sheet leaves a zero figure as an empty cell.
  static double N(const QString& cell) { return cell.isEmpty() ? 0 : cell.toDouble(); }
  TTestProgram p;
};

struct TScope {
  const char* what;
  bool all;
  QString podr;
};
const QList<TScope> kScopes = {{"all", true, ""}, {"own row", false, ""}, {"Магазин 1", false, "1"},
                               {"Магазин 2", false, "2"}};
struct TGoodsScope {
  const char* what;
  TVedomostOptions::Scope scope;
  QString id;
  QList<int> goods;  // the goods the scope holds
};
// Group 10 reaches into its subgroup 11, where kPshen and kStol lie; kPaket has no group and falls
// out.
const QList<TGoodsScope> kGoodsScopes = {
    {"all goods", TVedomostOptions::AllGoods, "", {kPshen, kStol, kPaket, kKonyak}},
    {"Крепкие", TVedomostOptions::Group, "10", {kPshen, kStol, kKonyak}},
    {"one goods", TVedomostOptions::Goods, "1", {kPshen}}};

// Repeats the volumes and prices inserted in SetUp, so the two must change together. The NULL
// volume of goods 3 is 0 here.
const struct {
  int id;
  double volume, price;
} kGoodsData[] = {{1, 0.5, 350}, {2, 0.7, 512.5}, {3, 0, 5}, {4, 0.5, 1200}};

// June's sheet in a subdivision scope and a goods scope.
TVedomostOptions ScopeOptions(const TScope& s, const TGoodsScope& gs, bool docs) {
  TVedomostOptions o;
  o.From = D(6, 1);
  o.To = D(6, 30);
  o.OrgId = QStringLiteral("1");
  o.AllPodr = s.all;
  o.PodrId = s.podr;
  o.GoodsScope = gs.scope;
  o.GoodsId = gs.scope == TVedomostOptions::Goods ? gs.id : QString();
  // The group is expanded here and not in kGoodsScopes, which is built at program start, before
  // SetUp has inserted the groups.
  o.GroupIds = gs.scope == TVedomostOptions::Group ? GetGroupIds(gs.id) : QString();
  o.ByDocs = docs;
  return o;
}

}  // namespace
