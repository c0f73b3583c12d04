// The documents of the trading hall: transfers and acts built from their
// forms' lines, re-grading pairs, rebuilt acts and posting stored ones.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "core/datamodule.h"
#include "core/settings.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// Bare 16-digit codes as they stand in grid rows. Only a code with a card in utm_goods is written
// as a full product element.
const QString kVodka = "0000000000012345";  // carded by the waybill fixture
// Gets no card from the fixture, so acts carry it as a bare AlcCode element even after LoadCards.
const QString kUnknown = "0000000000099999";
const QString kMark = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";

// An unopened file is reported with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The caller then goes on with an empty array.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

class UtmTtsDocs : public ::testing::Test {
 protected:
  // ASSERT in SetUp keeps the test body from running when the fake transport does not listen. The
  // node classes are registered before any document is built or parsed, and Org.ID has to name the
  // org row inserted here.
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // The waybill fixture's products get their cards.
  void LoadCards() {
    // The format 4 setting goes in before the waybill is fetched. The ASSERT below leaves only
    // this helper, so a failed load is reported but the calling test still runs on.
    TSettings::SetValue(kSettingUtmV4, "1");
    fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
    utm.ProcessIncoming(true);
    ASSERT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_goods WHERE id='" + kVodka + "'", "0"), "1");
  }
  // A missing row and an empty blob both give an empty array, so callers cannot tell them apart by
  // this alone.
  QByteArray Data(const QString& id) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM utm_tts WHERE id=%s", {id});
    return q->IsEmpty() ? QByteArray() : q->Field(0).AsBlob();
  }
  // Joins vid, num, date, identity and status with '|', and tests cut parts out by position:
  // section 3 is the identity. In SQL one NULL column makes the whole joined string NULL, so this
  // suits rows with all five filled.
  QString Row(const QString& id) {
    return dm->GetFirstValueFmt("SELECT vid || '|' || num || '|' || date || '|' || identity || '|' || status FROM "
                                "utm_tts WHERE id=%s",
                                {id}, "<none>");
  }

  // Members are built in this order and destroyed in reverse, so utm goes away before the fake
  // transport and the program environment it works with.
  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  // An invalid QTime with a valid date means midnight. The rows are expected to hold it as
  // 1709596800, which is 2024-03-05 00:00 UTC.
  const QDateTime date{QDate(2024, 3, 5), QTime()};
};

}  // namespace

// Covers the three outcomes of SaveTransfer by the id passed in: an existing row is rewritten, an
// empty id creates a row, and an id without a row fails.
TEST_F(UtmTtsDocs, TransferMatchesItsGoldenFile) {
  fake.SetFsrarId("030000194005");
  // The row exists beforehand with a fixed identity, since a new document would get a generated
  // one that no golden file could match. Number 1 and date 0 are there to be overwritten.
  dm->ExecSQL("INSERT INTO utm_tts (id, org, vid, identity, num, date, status) VALUES (5, 1, 0, 'tts-17', '1', 0, 0)",
              true);
  QString id = "5";
  // Column 4 is the quantity, column 5 the form 2 registration and column 6 the product code.
  const TUtmGridRows grid = {{"1", "Водка \"Пшеничная\"", "200", "0.5000", "7", "FB-000000098765434", "0000000000054321"}};
  ASSERT_TRUE(utm.SaveTransfer(id, 0, "17", date, "", grid, ""));
  EXPECT_EQ(id, "5");
  // Compared byte for byte, so a change in element order, whitespace or number format fails here
  // too.
  EXPECT_EQ(Data(id), Fixture("golden_transfer_to_shop.xml"));
  EXPECT_EQ(Row(id), "0|17|1709596800|tts-17|0");

  // A new return: its own identity and namespace, the source waybill kept.
  dm->ExecSQL("INSERT INTO utm_ttn (id, org, inout, status) VALUES (8, 1, 2, 0)", true);
  // Empty on entry; SaveTransfer fills in the id of the row it creates, which the checks below
  // rely on.
  QString back;
  ASSERT_TRUE(utm.SaveTransfer(back, 1, "3", date, "Возврат & брак", {{"1", "", "", "", "2,5", "FB-1", kVodka}}, "8"));
  const QByteArray tfs = Data(back);
  EXPECT_TRUE(tfs.contains("xmlns:tfs=\"http://fsrar.ru/WEGAIS/TransferFromShop\"")) << tfs.constData();
  EXPECT_TRUE(tfs.contains("<tfs:Quantity>2.5000</tfs:Quantity>"));
  EXPECT_TRUE(tfs.contains("<tfs:Note>Возврат &amp; брак</tfs:Note>"));
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT ttn FROM utm_tts WHERE id=%s", {back}, ""), "8");
  // Only the length of the generated identity can be checked, as its value is not known
  // beforehand.
  EXPECT_EQ(Row(back).section('|', 3, 3).size(), 32);

  // Rewriting a row that is gone stores nothing and says so.
  QString gone = "77";
  // The message list is compared as a whole below, so this also shows that the two successful
  // saves above reported nothing.
  EXPECT_FALSE(utm.SaveTransfer(gone, 0, "1", date, "", grid, ""));
  EXPECT_EQ(MessageList(), QStringList{"Не найден документ с Id:77"});
}

// Each case saves one grid line as a new act and looks for fragments that must or must not be in
// the stored XML. Fragments are used instead of golden files so that a case names only what its
// kind changes.
TEST_F(UtmTtsDocs, ActsCarryWhatTheirKindAsks) {
  // Cards must be there before the acts are saved, since the product element is chosen while
  // saving: kVodka has a card, kUnknown does not.
  LoadCards();
  const struct {
    const char* name;
    // writeOff picks the method under test; regrading tells it to read the row in the column
    // layout of a re-grading pair.
    bool writeOff, regrading;
    const char* kind;
    const char* link;  // charge-on: the write-off's registration
    // In the plain layout column 4 is the quantity and column 5 the product; write-offs add the
    // mark in 6 and the sum in 7. In the re-grading layout the quantity is in column 3, and a
    // charge-on takes its product from column 4: with kUnknown there and kVodka in 5, the act
    // holds the bare code 0000000000099999.
    QStringList row;
    // Prefixes matter in these fragments: "<AlcCode>" matches only the bare code of a product
    // without a card, not "<pref:AlcCode>" inside a product element.
    QStringList has, hasNot;
  } cases[] = {
      {"sale without sum and mark", true, false, "Реализация", "", {"1", "", "", "", "2", kVodka, "", ""},
       {"<awr:Quantity>2.0000</awr:Quantity>", "<awr:Product>", "<pref:AlcCode>0000000000012345</pref:AlcCode>"},
       {"SumSale", "MarkCodeInfo", "<AlcCode>"}},
      {"sale with sum and mark", true, false, "Реализация", "", {"1", "", "", "", "1", kVodka, kMark, "12,5"},
       {"<awr:SumSale>12.50</awr:SumSale>", "<awr:MarkCodeInfo>", "<MarkCode>" + kMark + "</MarkCode>"},
       {}},
      {"arrest without mark", true, false, "Арест", "", {"1", "", "", "", "1", kVodka, "", ""}, {}, {"MarkCodeInfo"}},
      {"arrest with mark", true, false, "Арест", "", {"1", "", "", "", "1", kVodka, kMark, "5"},
       {"<MarkCode>" + kMark + "</MarkCode>"}, {"SumSale"}},
      {"shortage ignores mark and sum", true, false, "Недостача", "", {"1", "", "", "", "1", kVodka, kMark, "5"}, {},
       {"SumSale", "MarkCodeInfo"}},
      {"product without a card", true, false, "Порча", "", {"1", "", "", "", "3,0", kUnknown, "", ""},
       {"<AlcCode>0000000000099999</AlcCode>", "<awr:Quantity>3.0000</awr:Quantity>"}, {"awr:Product"}},
      {"write-off, re-grading layout", true, true, "Пересортица", "", {"1", "", "", "4", "x", kVodka, "", ""},
       {"<awr:Quantity>4.0000</awr:Quantity>", "<awr:TypeWriteOff>Пересортица</awr:TypeWriteOff>"}, {}},
      {"charge-on of a re-grading with its write-off", false, false, "Пересортица", "TEST-FB-1",
       {"1", "", "", "", "6", kVodka}, {"<ainp:ActWriteOff>TEST-FB-1</ainp:ActWriteOff>", "<ainp:Product>",
                                        "<ainp:Quantity>6.0000</ainp:Quantity>", "<ainp:Number>N1</ainp:Number>"},
       {}},
      // Quantities go out in the register's number format, a typed comma included.
      {"charge-on with a comma", false, false, "Излишки", "", {"1", "", "", "", "1,5", kVodka},
       {"<ainp:Quantity>1.5000</ainp:Quantity>"}, {"1,5"}},
      {"charge-on of a re-grading without its write-off", false, false, "Пересортица", "", {"1", "", "", "", "6", kVodka},
       {}, {"ActWriteOff"}},
      {"charge-on of another kind ignores the link", false, false, "Пересорт", "TEST-FB-1",
       {"1", "", "", "", "6", kVodka}, {}, {"ActWriteOff"}},
      {"charge-on, re-grading layout", false, true, "Пересортица", "", {"1", "", "", "7", kUnknown, kVodka},
       {"<AlcCode>0000000000099999</AlcCode>", "<ainp:Quantity>7.0000</ainp:Quantity>"}, {"ainp:Product"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that it is empty for each case and a new row is created instead
    // of the previous act being rewritten.
    QString id;
    const bool saved = c.writeOff ? utm.SaveActWriteOffShop(id, "N1", c.kind, "", date, {c.row}, c.regrading)
                                  : utm.SaveActChargeOnShop(id, "N1", c.kind, "", c.link, date, {c.row}, c.regrading);
    ASSERT_TRUE(saved) << MessageList().join('\n').toStdString();
    const QByteArray data = Data(id);
    EXPECT_EQ(Row(id).section('|', 0, 2), QString(c.writeOff ? "3" : "2") + "|N1|1709596800");
    for (const QString& s : c.has) EXPECT_TRUE(data.contains(s.toUtf8())) << s.toStdString() << "\n" << data.constData();
    for (const QString& s : c.hasNot)
      EXPECT_FALSE(data.contains(s.toUtf8())) << s.toStdString() << "\n" << data.constData();
    // The stored bytes must also parse back into their node class, which fragment checks alone
    // would not show.
    EXPECT_NO_THROW(TNode::CreateFromBlob(c.writeOff ? "TN_AWR" : "TN_ACS", data, false, false));
  }
}

// Both acts are saved before LoadCards, so they start with bare product codes, and the rebuild has
// something to replace once the cards arrive.
TEST_F(UtmTtsDocs, RebuildWritesTheCardsOnceKnown) {
  QString writeOff, chargeOn;
  ASSERT_TRUE(utm.SaveActWriteOffShop(writeOff, "W1", "Реализация", "Чек 5", date,
                                      {{"1", "", "", "", "2", kVodka, kMark, "700"}}, false));
  ASSERT_TRUE(utm.SaveActChargeOnShop(chargeOn, "C1", "Излишки", "", "", date, {{"1", "", "", "", "2", kVodka}}, false));
  const QByteArray before = Data(writeOff);
  const QString row = Row(writeOff);
  // With no card known the rebuild returns false and must leave the stored bytes as they were.
  EXPECT_FALSE(utm.RebuildActWriteOffShop(writeOff));
  EXPECT_EQ(Data(writeOff), before);

  LoadCards();
  ASSERT_TRUE(utm.RebuildActWriteOffShop(writeOff));
  const QByteArray after = Data(writeOff);
  // The rebuild replaces only the XML: number, date, identity and status stay the same.
  EXPECT_EQ(Row(writeOff), row);
  EXPECT_FALSE(after.contains("<AlcCode>")) << after.constData();
  // Apart from the product, these values can only come from the act stored earlier, so they show
  // that the rebuild carries over type, note, sum, mark and number.
  for (const QByteArray& s : {QByteArray("<awr:Product>"), QByteArray("<awr:TypeWriteOff>Реализация</awr:TypeWriteOff>"),
                              QByteArray("<awr:Note>Чек 5</awr:Note>"), QByteArray("<awr:SumSale>700.00</awr:SumSale>"),
                              "<MarkCode>" + kMark.toUtf8() + "</MarkCode>", QByteArray("<awr:ActNumber>W1<")})
    EXPECT_TRUE(after.contains(s)) << s.constData();
  EXPECT_NO_THROW(TNode::CreateFromBlob("TN_AWR", after, false, false));

  // The link is written whatever the kind; a second rebuild keeps the card.
  ASSERT_TRUE(utm.RebuildActChargeOnShop(chargeOn, "TEST-FB-9"));
  // This pass reads an act that already has a product element and a link, unlike the first one,
  // which started from a bare code.
  ASSERT_TRUE(utm.RebuildActChargeOnShop(chargeOn, "TEST-FB-9"));
  const QByteArray acs = Data(chargeOn);
  // indexOf gives -1 for a missing element, so the chained comparison below checks both presence
  // and order: kind, link, note. The note is searched without its closing bracket, so an empty
  // element matches as well.
  const qsizetype kind = acs.indexOf("<ainp:TypeChargeOn>Излишки<"), link = acs.indexOf("<ainp:ActWriteOff>TEST-FB-9<");
  EXPECT_TRUE(kind > 0 && link > kind && acs.indexOf("<ainp:Note") > link) << acs.constData();
  EXPECT_TRUE(acs.contains("<ainp:Product>"));
  EXPECT_NO_THROW(TNode::CreateFromBlob("TN_ACS", acs, false, false));
}

// One call stores a charge-on (vid 2) and then a write-off (vid 3) under a shared number. The
// prefix PS is added only when absent: 15 becomes PS15, while PS16 stays as it is.
TEST_F(UtmTtsDocs, RegradingStoresBothActsOrNeither) {
  ASSERT_TRUE(utm.SaveRegrading("", "", "15", "", date, {{"1", "", "", "2", kVodka, kUnknown}}));
  ASSERT_TRUE(utm.SaveRegrading("", "", "PS16", "", date, {{"1", "", "", "2", kVodka, kUnknown}}));
  TQueryPtr q = dm->OpenSQL("SELECT vid, num, date FROM utm_tts ORDER BY id");
  QStringList rows;
  for (q->First(); !q->Eof(); q->Next()) rows << q->Field(0).AsString() + " " + q->Field(1).AsString() + " " + q->Field(2).AsString();
  EXPECT_EQ(rows, (QStringList{"2 PS15 1709596800", "3 PS15 1709596800", "2 PS16 1709596800", "3 PS16 1709596800"}));

  // Refuses only the write-off, which is inserted second. The charge-on has already gone in by
  // then, so the test shows that it is taken back.
  dm->ExecSQL("CREATE TRIGGER no_write_off BEFORE INSERT ON utm_tts WHEN NEW.vid=3 BEGIN "
              "SELECT RAISE(ABORT, 'нет места'); END",
              true);
  EXPECT_FALSE(utm.SaveRegrading("", "", "17", "", date, {{"1", "", "", "2", kVodka, kUnknown}}));
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_tts", ""), "4");
  // If the charge-on were still pending in an open transaction, this commit would make it
  // permanent and the count by number below would find it.
  dm->Commit();
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_tts WHERE num='PS17'", ""), "0");
  // Fatal, because last() must not be called on an empty list.
  ASSERT_FALSE(MessageList().isEmpty());
  EXPECT_TRUE(MessageList().last().startsWith("Не удалось сохранить Возврат из торгового зала в базе данных: "))
      << MessageList().last().toStdString();
}

// The kind of the stored row alone decides the address and the file name of the post.
TEST_F(UtmTtsDocs, StoredDocumentsArePostedByKind) {
  const struct {
    int vid;
    const char* path;
    const char* file;
  } cases[] = {{0, "/opt/in/TransferToShop", "TransferToShop.xml"},
               {1, "/opt/in/TransferFromShop", "TransferFromShop.xml"},
               {2, "/opt/in/ActChargeOnShop_v2", "ActChargeOnShop.xml"},
               {3, "/opt/in/ActWriteOffShop_v2", "ActWriteOffShop.xml"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vid);
    // The body differs by kind and is not a real act, so an equal request body shows that the
    // stored bytes are sent unchanged.
    const QByteArray doc = "<?xml version=\"1.0\"?><doc>" + QByteArray::number(c.vid) + "</doc>";
    QString id;
    ASSERT_TRUE(utm.SaveTTS(id, c.vid, "", doc, date, "1", "x"));
    ASSERT_TRUE(utm.SendStoredTTS(id));
    const TFakeUtmRequest r = fake.LastRequest();
    EXPECT_EQ(r.Path, c.path);
    EXPECT_EQ(r.FileName, c.file);
    EXPECT_EQ(r.Body, doc);
    // After a successful post the row has status 1 and keeps the transport's reply id in uuid, the
    // value by which later tickets find their document.
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status || ' ' || uuid FROM utm_tts WHERE id=%s", {id}, ""),
              "1 " + r.ReplyId);
  }
  // Clears the four successful posts, so that the empty list below proves nothing was sent for
  // kind 5, which has no address.
  fake.ClearRequests();
  QString odd;
  ASSERT_TRUE(utm.SaveTTS(odd, 5, "", "<a/>", date, "1", "x"));
  EXPECT_FALSE(utm.SendStoredTTS(odd));
  EXPECT_TRUE(fake.Requests().isEmpty());
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_tts WHERE id=%s", {odd}, ""), "0");
  // A missing row is reported by an exception here, while an unknown kind or a refused post
  // returns false.
  try {
    utm.SendStoredTTS("999");
    ADD_FAILURE() << "a missing row was posted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не найден документ с Id:999");
  }
  // A refused post leaves the row unsent.
  QString refused;
  ASSERT_TRUE(utm.SaveTTS(refused, 0, "", "<a/>", date, "2", "y"));
  // Replaces the answer for the address of kind 0 with a server error, so the post is made but
  // refused and the status has to stay 0.
  fake.Answer("/opt/in/TransferToShop", {.Status = 500});
  EXPECT_FALSE(utm.SendStoredTTS(refused));
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_tts WHERE id=%s", {refused}, ""), "0");
}
