// Making forms 11 and 7 from the documents, and adjusting them to the stock.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/errors.h"
#include <functional>
#include "core/settings.h"
#include "decl/decl_7_8.h"
#include "decl/decl_read.h"
#include "decl/decl_write.h"
#include "decl_world.h"
#include "refbooks/rests.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// Renders the closing rests of one declaration as a single string, so that two declarations can be
// compared in one EXPECT_EQ. Ordering by unit, kind and producer makes the text independent of the
// order of insertion, and IFNULL turns the organisation's own NULL unit into an empty string. The
// id enters the SQL unquoted, so it must not be empty; the caller asserts that first.
QString Closing(const TDeclLayout& l, const QString& decl) {
  return Rows(QStringLiteral("SELECT IFNULL(podr,''), code, proizv, %1 FROM %2 WHERE decl=%3 ORDER BY 1,2,3")
                  .arg(l.ClosingSql(), QString::fromLatin1(l.table1), decl))
      .join(';');
}

// GoogleTest constructs a new fixture for each test, and the member p is constructed before SetUp
// runs, so MakeWorld works on a program that is already up.
class DeclMake : public ::testing::Test {
 protected:
  void SetUp() override { MakeWorld(); }
  TTestProgram p;
};

}  // namespace

// Follows one stock through two quarters: the closing rests of form 11 must come back as the
// opening rests of form 7. Volumes are whole numbers with 100000 to the dal, so a bottle of
// kVodkaA counts 5000 and a litre bottle of kVodkaB 10000.
TEST_F(DeclMake, QuarterOfDocumentsBecomesForm11ThenForm7) {
  // The first argument is the kind of document. As the expected columns show, 0 is a purchase, 1 a
  // return to the supplier, 2 a sale, 4 another receipt and 6 a transfer to the unit named last.
  // Beer stands on the same invoice to prove that form 11 passes it over.
  SaveDoc(0, "", At(2020, 10, 5), {{kVodkaA, 20}, {kBeer, 40}}, kW, kWLic, "W-100");
  SaveDoc(2, "", At(2020, 12, 31, 18), {{kVodkaA, 12}});  // the last day, in the evening
  SaveDoc(6, "", At(2020, 11, 1), {{kVodkaA, 2}}, {}, {}, {}, "T-1", kPodr);
  SaveDoc(0, kPodr, At(2020, 10, 10), {{kVodkaB, 10}}, kP, kPLic, "P-7");
  SaveDoc(2, kPodr, At(2020, 12, 1), {{kVodkaB, 3}});

  auto d11 = TDecl_11::CreateFromDocuments(20204, kOrg, 1);
  ASSERT_FALSE(d11->Id.isEmpty());
  const QString id11 = d11->Id;
  // Sales and the transfer give no supply row, and neither does the beer line of W-100: the 100000
  // is the vodka alone, 20 bottles of 5000.
  EXPECT_EQ(Rows("SELECT IFNULL(podr,'-'), postav, lic, ttn, code, proizv, volume, date_zak FROM decl_11_2 ORDER BY postav"),
            (QStringList{QStringLiteral("-|1|1|W-100|200|1|100000|%1").arg(At(2020, 10, 5)),
                         QStringLiteral("1|2|2|P-7|200|2|100000|%1").arg(At(2020, 10, 10))}));
  // 20 bottles bought (100000) less 12 sold (60000) and 2 moved to the unit (10000) leave 30000,
  // the value that p6 of form 7 must show further down.
  const auto orgA = Row1("decl_11_1", id11, "", "200", kProizvA);
  EXPECT_EQ(orgA["p8"], 100000);
  EXPECT_EQ(orgA["p7"], 0);
  EXPECT_EQ(orgA["p15"], 60000);
  EXPECT_EQ(orgA["p18"], 10000);
  // The transfer appears twice, as p18 of the sender and p13 of the receiver. Both must be 10000,
  // or the moved goods would be lost or doubled in the totals.
  EXPECT_EQ(Row1("decl_11_1", id11, kPodr, "200", kProizvA)["p13"], 10000);
  const auto podrB = Row1("decl_11_1", id11, kPodr, "200", kProizvB);
  EXPECT_EQ(podrB["p7"], 100000);
  EXPECT_EQ(podrB["p15"], 30000);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_11_1 WHERE code<>'200'"), QStringList{"0"});
  // Three groups are expected: the organisation with producer A, the unit with B from its own
  // purchase, and the unit with A, which it has through the transfer alone.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_11_1"), QStringList{"3"});
  EXPECT_EQ(Rows("SELECT IFNULL(podr,'NULL') FROM decl_podr ORDER BY podr"), (QStringList{"NULL", "1"}));
  EXPECT_EQ(Rows("SELECT lic FROM decl_lic"), QStringList{"1"});
  EXPECT_EQ(Rows("SELECT tip, korr, recalc, IFNULL(readonly,'NULL') FROM decl"), QStringList{"11|0|0|NULL"});
  ExpectClosingEqualsStock(Form11Layout(), id11);
  {
    // The inner block gives this file a folder of its own, removed at the closing brace, so the
    // check of form 7 below starts with an empty folder.
    QTemporaryDir out;
    ASSERT_TRUE(Write_decl_11(id11, out.path(), "4.31"));
    ExpectFileAgreesWithDecl(out.path(), id11, "decl_11_1", Form11Layout().ClosingSql(), 20);
  }

  // The first quarter of 2021: a return to W, sales; form 7 opens with form 11's closing rests.
  SaveDoc(1, "", At(2021, 1, 15), {{kVodkaA, 2}}, kW, {}, "W-100", "R-1");
  SaveDoc(2, "", At(2021, 2, 1), {{kVodkaA, 1}});
  SaveDoc(2, kPodr, At(2021, 3, 31, 18), {{kVodkaB, 2}});
  auto d7 = TDecl_7::CreateFromDocuments(20211, kOrg, 1);
  ASSERT_FALSE(d7->Id.isEmpty());
  // Nothing was bought in this quarter, so the return is the one supply row, marked by vozvrat 1;
  // its 2 bottles make 10000.
  EXPECT_EQ(Rows("SELECT IFNULL(podr,'-'), postav, vozvrat, ttn, code, proizv, volume FROM decl_7_2"),
            QStringList{"-|1|1|R-1|200|1|10000"});
  const auto orgA7 = Row1("decl_7_1", d7->Id, "", "200", kProizvA);
  EXPECT_EQ(orgA7["p6"], 30000);
  EXPECT_EQ(orgA7["p16"], 10000);
  EXPECT_EQ(orgA7["p14"], 5000);
  EXPECT_EQ(Row1("decl_7_1", d7->Id, kPodr, "200", kProizvA)["p6"], 10000);
  // The unit bought 10 litre bottles and sold 3 in the previous quarter: 100000 - 30000 = 70000.
  EXPECT_EQ(Row1("decl_7_1", d7->Id, kPodr, "200", kProizvB)["p6"], 70000);
  // The licence of the quarter, as form 11 cites it.
  EXPECT_EQ(Rows(QStringLiteral("SELECT lic FROM decl_lic WHERE decl=%1").arg(d7->Id)), QStringList{"1"});
  ExpectClosingEqualsStock(Form7Layout(), d7->Id);
  {
    QTemporaryDir out;
    ASSERT_TRUE(Write_decl_7(d7->Id, out.path()));
    ExpectFileAgreesWithDecl(out.path(), d7->Id, "decl_7_1", Form7Layout().ClosingSql(), 19);
  }

  // Mode 2: the next correction, the same closing rests.
  auto d7b = TDecl_7::CreateFromDocuments(20211, kOrg, 2);
  ASSERT_FALSE(d7b->Id.isEmpty());
  EXPECT_EQ(d7b->Korr, 1);
  // The documents already explain the whole stock here, so balancing against it in mode 2 arrives
  // at the same sales, returns and closing rests as mode 1 did.
  EXPECT_EQ(Closing(Form7Layout(), d7b->Id), Closing(Form7Layout(), d7->Id));
  EXPECT_EQ(Row1("decl_7_1", d7b->Id, "", "200", kProizvA)["p14"], 5000);
  EXPECT_EQ(Row1("decl_7_1", d7b->Id, "", "200", kProizvA)["p16"], 10000);
  // Nothing was shown on the way.
  EXPECT_TRUE(p.ui.Texts().isEmpty()) << p.ui.Texts().join('\n').toStdString();
}

// A form 7 made from the documents cites the licences of the quarter, not
// an expired one, and its file reads back as the declaration it was made
// as; with no licence the file names the unlicensed activity and reads back
// too.
TEST(DeclMakeForm7, ItsFileReadsBackWithOrWithoutALicence) {
  for (const bool licensed : {true, false}) {
    SCOPED_TRACE(licensed);
    // The program is held by pointer because it is replaced halfway: one makes and writes the
    // declaration, another reads the file.
    auto p = std::make_unique<TTestProgram>();
    MakeWorld();
    if (!licensed) dm->ExecSQL("DELETE FROM lic", false);
    // This licence ends the day before quarter 20211 begins and is inserted in both runs. In the
    // second run it is the only licence in the table, and still it must not be cited.
    dm->ExecSQLFmt("INSERT INTO lic (id, org, ser, vidano, begin, end) VALUES (7, 1, 'РА-0', 'Минторг', %d, %d)",
                   {At(2015, 1, 1), At(2020, 12, 31)}, false);
    dm->Commit();
    SaveDoc(0, "", At(2021, 1, 10), {{kVodkaA, 20}}, kW, kWLic, "W-1");
    SaveDoc(2, kPodr, At(2021, 2, 1), {{kVodkaA, 2}});
    auto d7 = TDecl_7::CreateFromDocuments(20211, kOrg, 1);
    ASSERT_FALSE(d7->Id.isEmpty());
    EXPECT_EQ(Rows("SELECT l.ser FROM decl_lic t JOIN lic l ON l.id=t.lic WHERE t.decl=" + d7->Id),
              licensed ? QStringList{"РА-1"} : QStringList{});
    // The summary is taken now because the declaration goes away with the first program at
    // p.reset().
    QStringList want = DeclSummary(d7->Id);
    QTemporaryDir out;
    ASSERT_TRUE(Write_decl_7(d7->Id, out.path()));
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(QDir(out.path()).filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray written = f.readAll();
    // "Нелицензируемая" in the file's windows-1251.
    EXPECT_EQ(written.contains("<\xcd\xe5\xeb\xe8\xf6\xe5\xed\xe7\xe8\xf0\xf3\xe5\xec\xe0\xff>"), !licensed);

    // Read into a fresh program; the world's INN fails the INN check, the
    // file is read with a valid one.
    p.reset();
    // The reset above has already destroyed the first program. Assigning here without it would
    // construct the second one while the first was still alive.
    p = std::make_unique<TTestProgram>();
    const QString path = out.path() + "/in.xml";
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // The tenth digit of an INN is a check digit: 7*2 + 7*4 = 42, and 42 mod 11 = 9, so 7700000009
    // passes. The quotes limit the replacement to whole attribute values, and these ASCII
    // characters are the same bytes in windows-1251.
    ASSERT_GT(in.write(written.replace("\"7700000001\"", "\"7700000009\"")), 0);
    in.close();
    EXPECT_EQ(LoadDeclFile(path), "1") << p->ui.Texts().join('\n').toStdString();
    // The expected summary gets the same substitution, or the comparison would fail on the INN
    // alone.
    want.replaceInStrings("7700000001", "7700000009");
    const QStringList ids = Rows("SELECT id FROM decl");
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(DeclSummary(ids[0]).join('\n').toStdString(), want.join('\n').toStdString());
  }
}

TEST_F(DeclMake, CorrectionsCountUpAndPurchaseVolumesGoBySupplierKind) {
  // Kind 2 marks the supplier as an importer, which sends its volume to p9 instead of p7 or p8.
  dm->ExecSQL("INSERT INTO postav (id, name, inn, vid) VALUES (3, 'Импортёр', '3000000003', 2)", false);
  dm->ExecSQL("INSERT INTO postav_lic (id, postav, ser, begin, end) VALUES (3, 3, 'I-1', 0, 4000000000)", true);
  SaveDoc(0, "", At(2020, 11, 2), {{kVodkaA, 12}}, kW, kWLic, "1");
  SaveDoc(0, "", At(2020, 11, 2), {{kVodkaB, 12}}, kP, kPLic, "2");    // P's INN is B's: from the producer
  SaveDoc(0, kPodr, At(2020, 11, 2), {{kVodkaB, 12}}, "3", "3", "3");  // import
  // A repeated make in mode 1 adds a further declaration and does not replace the last one, so
  // Korr runs 0, 1, 2.
  for (int korr = 0; korr < 3; ++korr) {
    auto d = TDecl_11::CreateFromDocuments(20204, kOrg, 1);
    EXPECT_EQ(d->Korr, korr);
  }
  // Three declarations now hold the same supplies, so the queries below must be limited to one of
  // them, here the latest.
  const QString id = Rows("SELECT MAX(id) FROM decl").first();
  EXPECT_EQ(Rows(QStringLiteral("SELECT volume FROM decl_11_2 WHERE decl=%1 AND postav=1").arg(id)), QStringList{"60000"});
  EXPECT_EQ(Row1("decl_11_1", id, "", "200", kProizvA)["p8"], 60000);
  // 12 litre bottles make 120000. They stand in p7 because supplier and producer share an INN,
  // while the wholesale purchase above stands in p8.
  EXPECT_EQ(Row1("decl_11_1", id, "", "200", kProizvB)["p7"], 120000);
  EXPECT_EQ(Row1("decl_11_1", id, kPodr, "200", kProizvB)["p9"], 120000);
}

TEST_F(DeclMake, Kind260FollowsTheSettingInForm11AndAlwaysGoesToForm7) {
  dm->ExecSQL("INSERT INTO goods (id, name, proizv, vid, volume) VALUES (4, 'Сидр', 1, '260', 1.0)", true);
  SaveDoc(0, "", At(2020, 11, 2), {{4, 10}}, kW, kWLic, "C-1");
  SaveDoc(0, "", At(2021, 2, 2), {{4, 10}}, kW, kWLic, "C-2");
  struct Case {
    bool setting;
    int period;
    int rows;
  };
  // The setting keeps kind 260 out of form 11 when it is true; the last case leaves it true and
  // expects the row in form 7 all the same.
  for (const Case c : {Case{false, 20204, 1}, Case{true, 20204, 0}, Case{true, 20211, 1}}) {
    TSettings::SetBool(kSettingGoods260In12, c.setting);
    std::unique_ptr<TDecl_11> d = c.period < 20211 ? TDecl_11::CreateFromDocuments(c.period, kOrg, 1)
                                                   : TDecl_7::CreateFromDocuments(c.period, kOrg, 1);
    const QString table = c.period < 20211 ? "decl_11_2" : "decl_7_2";
    // Rows of the earlier cases stay in the table, hence the filter by declaration. The quotes
    // keep the SQL valid for an empty Id, which a make without data returns; the count is then 0.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE code='260' AND decl IS '%2'").arg(table, d->Id)),
              QStringList{QString::number(c.rows)})
        << c.setting << " " << c.period;
  }
}

// Mode 2 ignores the recorded sales and other receipts and books the net difference between
// opening plus supplies and the stock. With 40 bottles received otherwise the stock is 100 + 50 -
// 30 + 40 = 160 bottles or 16 dal, so 1 dal goes to p12 and p15 stays 0, though 30 bottles were
// sold.
TEST(DeclMakeModes, Mode2MakesSalesOrOtherReceiptsFromTheStock) {
  struct Case {
    double otherIn;  // bottles of 1 l received otherwise in the quarter
    qint64 sales, other;
  };
  // Opening 10 dal, supplies 5 dal: a stock of 12 dal means sales of 3; 16 dal other receipts of 1.
  for (const Case c : {Case{0, 300000, 0}, Case{40, 0, 100000}}) {
    TTestProgram inner;
    MakeWorld();
    SaveDoc(0, "", At(2020, 8, 1), {{kVodkaB, 100}}, kP, kPLic, "old");
    // The earlier declaration has to be made first, since its closing rests supply the 1000000
    // expected in p6.
    auto prev = TDecl_11::CreateFromDocuments(20203, kOrg, 1);
    SaveDoc(0, "", At(2020, 10, 2), {{kVodkaB, 50}}, kP, kPLic, "new");
    SaveDoc(2, "", At(2020, 11, 2), {{kVodkaB, 30}});
    if (c.otherIn > 0) SaveDoc(4, "", At(2020, 12, 31, 23), {{kVodkaB, c.otherIn}});
    auto d = TDecl_11::CreateFromDocuments(20204, kOrg, 2);
    const auto row = Row1("decl_11_1", d->Id, "", "200", kProizvB);
    EXPECT_EQ(row["p6"], 1000000);
    EXPECT_EQ(row["p7"], 500000);
    EXPECT_EQ(row["p15"], c.otherIn > 0 ? 0 : c.sales);
    EXPECT_EQ(row["p12"], c.other);
  }
}

// There are two ways to refuse: a purchase lacking its supplier or licence throws an Exception,
// while a quarter without data shows a message and returns an empty Id. Either way the tables must
// be as they were.
TEST(DeclMakeModes, RefusalsLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::function<void()> docs;
    int mode;
    QString error, shown;
  };
  const QString day = QStringLiteral("05.11.2020");
  const QList<Case> cases = {
      {"no documents", [] {}, 1, {}, "Нет подходящих данных в первичных документах!"},
      {"no supplier", [] { SaveDoc(0, "", At(2020, 11, 5), {{kVodkaA, 2}}, {}, {}, "Б/П"); }, 1,
       "Не указан поставщик в закупке № Б/П от " + day, {}},
      {"no licence", [] { SaveDoc(0, "", At(2020, 11, 5), {{kVodkaA, 2}}, kW, {}, "Б/Л"); }, 2,
       "Не указана лицензия в закупке № Б/Л от " + day, {}},
      {"a document of the next quarter only", [] { SaveDoc(2, "", At(2021, 1, 1), {{kVodkaA, 2}}); }, 1, {},
       "Нет подходящих данных в первичных документах!"},
  };
  for (const Case& c : cases) {
    TTestProgram inner;
    MakeWorld();
    // The documents are saved through a stored function because they need the program and world
    // just set up for this case.
    c.docs();
    const QString before = DumpTables();
    QString error;
    // The starting value differs from an empty string, so the check of id below proves that the
    // make really returned an empty one.
    QString id = "x";
    try {
      id = TDecl_11::CreateFromDocuments(20204, kOrg, c.mode)->Id;
    } catch (const Exception& e) {
      error = e.Message();
    }
    // Refused, the make leaves no transaction waiting for someone's commit.
    EXPECT_FALSE(dm->InTransaction()) << c.name;
    // Committing before the dump makes permanent anything the refused make might have left
    // pending, so the comparison would show it.
    dm->Commit();
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(inner.ui.LastText(), c.shown) << c.name;
    if (c.error.isEmpty()) {
      EXPECT_TRUE(id.isEmpty()) << c.name;
    }
    EXPECT_EQ(DumpTables(), before) << c.name;
  }
}

// Adjusting works on a whole group of unit, kind and producer. The two rows give 100000 + 200000 +
// 100000 = 400000 against a stock of 100000, so 300000 becomes sales, and one row then carries the
// sums of both.
TEST_F(DeclMake, AdjustingMakesClosingRestsEqualTheStock) {
  SaveDoc(0, "", At(2020, 10, 2), {{kVodkaB, 10}}, kP, kPLic, "P-1");  // 1 dal in stock
  auto d = TDecl_11::CreateFromDocuments(20204, kOrg, 1);
  const QString id = d->Id;
  // The declaration says 4 dal at the end, in two rows of the group.
  dm->ExecSQLFmt("UPDATE decl_11_1 SET p12=200000 WHERE decl=%s", {id}, false);
  dm->ExecSQLFmt("INSERT INTO decl_11_1 (decl, podr, code, proizv, p6, p7, p8, p9, p11, p12, p13, p15, p16, p17, p18, "
                 "p21) VALUES (%s, NULL, '200', 2, 100000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                 {id}, true);
  EXPECT_EQ(AdjustDecl11ToRests(id), TAdjustResult::Changed);
  const auto row = Row1("decl_11_1", id, "", "200", kProizvB);
  EXPECT_EQ(row["p15"], 300000);
  EXPECT_EQ(row["p6"], 100000);
  EXPECT_EQ(row["p7"], 100000);
  EXPECT_EQ(row["p12"], 200000);
  ExpectClosingEqualsStock(Form11Layout(), id);
  // A second pass over an agreeing declaration must report that nothing changes.
  EXPECT_EQ(AdjustDecl11ToRests(id), TAdjustResult::NothingToChange);

  // Below the stock: other receipts rise, sales go to 0.
  SaveDoc(4, "", At(2020, 12, 30), {{kVodkaB, 50}});
  // The stock is now 60 bottles or 600000. Dropping the sales of 300000 raises the closing rest
  // from 100000 to 400000, and the other 200000 has to come from receipts.
  EXPECT_EQ(AdjustDecl11ToRests(id), TAdjustResult::Changed);
  EXPECT_EQ(Row1("decl_11_1", id, "", "200", kProizvB)["p15"], 0);
  ExpectClosingEqualsStock(Form11Layout(), id);
}

TEST_F(DeclMake, AdjustingRefusesEmptyCodesAndProducersWholly) {
  SaveDoc(0, "", At(2021, 10, 2), {{kVodkaA, 10}}, kW, kWLic, "W-1");
  SaveDoc(0, kPodr, At(2021, 10, 2), {{kVodkaB, 10}}, kP, kPLic, "P-1");
  auto d = TDecl_7::CreateFromDocuments(20214, kOrg, 1);
  const QString id = d->Id;
  // Both groups must disagree with the stock, so that the first one gives the adjustment something
  // to change before the second is refused.
  dm->ExecSQLFmt("UPDATE decl_7_1 SET p11=100000 WHERE decl=%s", {id}, true);  // every group is off now
  struct Case {
    const char* change;
    QString shown;
  };
  // The changes add up: in the second case the producers are still NULL, yet the message about the
  // codes is expected, so the check of codes comes first.
  for (const Case& c : {Case{"UPDATE decl_7_1 SET proizv=NULL WHERE podr IS NOT NULL",
                             "Обнаружены незаполненные значения производителей. Корректировка невозможна!"},
                        Case{"UPDATE decl_7_1 SET code='' WHERE podr IS NOT NULL",
                             "В декларации обнаружены незаполненные коды продукции. Корректировка невозможна!"}}) {
    dm->ExecSQL(TSqlText(QString::fromUtf8(c.change)), true);
    const QString before = DumpTables();
    // A refusal at the second group must also take back what was done to the first, which the dump
    // below compares.
    EXPECT_EQ(AdjustDecl7ToRests(id), TAdjustResult::Refused);  // at the second group
    dm->Commit();
    EXPECT_EQ(p.ui.LastText(), c.shown);
    EXPECT_EQ(DumpTables(), before);
  }
}
