// Retail cheques through the fake transport module and the vendor's
// mark-duplicate service: what is posted, what is stored, what the seller
// is told; and the mark-number answers.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <mutex>

#include "core/datamodule.h"
#include "core/settings.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/negais.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// The two marks differ in their last digit only, so finding the refused line takes a comparison of
// the whole mark.
const QString kMark1 = QStringLiteral("22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001");
const QString kMark2 = QStringLiteral("22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002");
// Equals the barcode of the goods row added in SetUp, which is how a cheque line finds its name,
// volume and kind.
const QString kBeer = QStringLiteral("4600000000028");

// The empty default makes a query without rows read as an empty string, which the url check relies
// on.
QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// The fixture holds both sides of a cheque: fake takes the posts, vendor answers the duplicate
// service once StartVendor is called, and printed and vendorPaths record what happened for the
// tests to compare.
class UtmCheques : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // Fixed so the datetime attribute can be compared as text: 5 March 2024, 10:15 gives
    // 0503241015.
    utm.Clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 15, 0), QTimeZone::utc()); };
    utm.Org.ID = QStringLiteral("1");
    utm.Org.INN = QStringLiteral("5001000002");
    utm.Org.KPP = QStringLiteral("500101001");
    TSettings::SetValue(kSettingChequeShopName, QStringLiteral("Магазин у дома"));
    TSettings::SetValue(kSettingChequeShopAddress, QStringLiteral("г. Химки, ул. Лесная, д. 5"));
    TSettings::SetValue(kSettingChequeKkmNum, QStringLiteral("K-0001"));
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин у дома')", true);
    // The only goods row. Any other barcode in these tests is unknown to the table, and the empty
    // alccode means no such attribute is expected until a test sets one.
    dm->ExecSQL("INSERT INTO goods (id, name, price, volume, vid, barcode, alccode) VALUES "
                "(7, 'Пиво светлое', '95', 0.5, '520', '4600000000028', '')",
                true);
    // PrintSlip is static and the lambda holds this, so it must be reset in TearDown before the
    // fixture goes away. It records its arguments as one text and returns printOk, which lets a
    // test play a printer failure.
    TUTM::PrintSlip = [this](const TNode& receipt, const QString& inn, const QString& kpp, const QString& number,
                             const QString& shift) {
      printed << receipt.GetValue("url") + "|" + inn + "|" + kpp + "|" + number + "|" + shift;
      return printOk;
    };
    // A global that outlives a single test, so it is set back here.
    NegaisDisabled = false;
    ClearMessages();
  }
  void TearDown() override {
    TUTM::PrintSlip = nullptr;
    ClearMessages();
  }

  // The duplicate service, recording the paths asked in order.
  void StartVendor(const std::string& registerAnswer) {
    TSettings::SetBool(kSettingNegais, true);
    for (const char* path : {"/negais/register", "/negais/confirm", "/negais/cancel"}) {
      const std::string p = path;
      // The path and the answer are captured by value because the handlers run long after this
      // loop and this call have ended.
      vendor.server.Post(path, [this, p, registerAnswer](const httplib::Request&, httplib::Response& res) {
        // httplib runs handlers on its own threads, hence the lock around the shared list.
        std::lock_guard lock(vendorMutex);
        vendorPaths << QString::fromStdString(p);
        res.set_content(p == "/negais/register" ? registerAnswer : R"({"error":0})", "application/json");
      });
    }
    vendor.Start();
  }

  // Keeps the order of fake.Requests() and drops requests to other paths, so the size is the
  // number of cheques posted.
  QList<TFakeUtmRequest> ChequePosts() const {
    QList<TFakeUtmRequest> out;
    for (const TFakeUtmRequest& r : fake.Requests())
      if (r.Path == "/xml") out << r;
    return out;
  }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  QStringList printed;
  bool printOk = true;
  std::mutex vendorMutex;
  // Declared before vendor, like the mutex, so both still exist while vendor, the last member, is
  // destroyed first and its handlers can no longer run.
  QStringList vendorPaths;
  TFakeVendor vendor;
};

TEST_F(UtmCheques, FormChequesPostedAndStored) {
  struct TCase {
    const char* what;
    bool isReturn;
    QList<TEgaisChequeLine> lines;
    int posts;
    QStringList sentParts;     // texts the posted cheque holds
    QStringList storedParts;   // texts the stored copy holds
    QStringList notStored;     // texts it must not hold
    // Whether the stored row has a url; false where nothing was posted and so no reply came back.
    bool url;
  };
  // The sale posts its two marked bottles and puts the beer in the stored copy only, with "99,9"
  // written as 99.90. Its time is the Clock's, although the caller passes 1 February; the return
  // takes the passed time, 0102241030, and negative prices. The third case posts nothing yet is
  // stored, and the barcode missing from goods is left out.
  const QList<TCase> cases = {
      {"two bottles and a beer",
       false,
       {{1, "4600000000011", "150", kMark1}, {2, kBeer, "99,9", ""}, {3, "4600000000035", "1290", kMark2}},
       1,
       {"<Cheque inn=\"5001000002\" datetime=\"0503241015\" kpp=\"500101001\" kassa=\"K-0001\" "
        "address=\"г. Химки, ул. Лесная, д. 5\" name=\"Магазин у дома\" number=\"12\" shift=\"3\">",
        "<Bottle barcode=\"" + kMark1 + "\" ean=\"4600000000011\" price=\"150.00\"/>",
        "<Bottle barcode=\"" + kMark2 + "\" ean=\"4600000000035\" price=\"1290.00\"/>"},
       {"<nopdf code=\"520\" price=\"99.90\" bname=\"Пиво светлое\" volume=\"0.5\" ean=\"4600000000028\" "
        "count=\"1\"/>",
        "price=\"150.00\""},
       {"alccode="},
       true},
      {"a return",
       true,
       {{1, "4600000000011", "150", kMark1}},
       1,
       {"datetime=\"0102241030\"", "price=\"-150.00\""},
       {"price=\"-150.00\""},
       {},
       true},
      {"beer only, one unknown",
       false,
       {{1, kBeer, "95", ""}, {2, "4699999999999", "50", ""}},
       0,
       {},
       {"<nopdf code=\"520\" price=\"95.00\""},
       {"4699999999999", "Bottle"},
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture, so requests and slips of the previous case would otherwise be
    // counted again.
    fake.ClearRequests();
    printed.clear();
    QString id;
    ASSERT_TRUE(utm.SendChequeEgais("12", "3", c.isReturn, c.lines,
                                    QDateTime(QDate(2024, 2, 1), QTime(10, 30)), id));
    // -1 is the id given back when the cheque could not be stored, as the trigger test below
    // shows.
    ASSERT_NE(id, "-1");
    const QList<TFakeUtmRequest> posts = ChequePosts();
    ASSERT_EQ(posts.size(), c.posts);
    if (c.posts) {
      EXPECT_EQ(posts[0].FileName, "@Cheque.xml");
      EXPECT_EQ(posts[0].PartName, "xml_file");
      const QString sent = QString::fromUtf8(posts[0].Body);
      for (const QString& part : c.sentParts) EXPECT_TRUE(sent.contains(part)) << part.toStdString();
      EXPECT_FALSE(sent.contains("nopdf"));
      // One slip per posted cheque, its url field being the id from the reply, followed by INN,
      // KPP, number and shift.
      EXPECT_EQ(printed, QStringList{posts[0].ReplyId + "|5001000002|500101001|12|3"});
    } else {
      EXPECT_TRUE(printed.isEmpty());
    }
    const QString stored = QString::fromUtf8(QByteArray::fromStdString(
        dm->OpenSQL("SELECT data FROM utm_cheque WHERE id=" + id)->Field(0).AsBlob().toStdString()));
    for (const QString& part : c.storedParts) EXPECT_TRUE(stored.contains(part)) << part.toStdString();
    for (const QString& part : c.notStored) EXPECT_FALSE(stored.contains(part)) << part.toStdString();
    EXPECT_EQ(Val("SELECT url FROM utm_cheque WHERE id=" + id).isEmpty(), !c.url);
    EXPECT_EQ(Val("SELECT num || '/' || shift FROM utm_cheque WHERE id=" + id), "12/3");
  }
  // The messages are not cleared between cases, so this also shows that the unknown barcode is
  // dropped without a word to the seller.
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join("\n").toStdString();
}

TEST_F(UtmCheques, AlccodeOfUnmarkedGoodsGoesIntoTheStoredCopyOnly) {
  // Fills the alccode left empty in SetUp; the attribute then appears after count in the nopdf
  // element.
  dm->ExecSQL("UPDATE goods SET alccode='0000000000012345678' WHERE id=7", true);
  QString id;
  ASSERT_TRUE(utm.SendChequeEgais("1", "1", false, {{1, kBeer, "95", ""}}, QDateTime(), id));
  // The column holds a blob, so it is cast to text before the comparison.
  EXPECT_TRUE(Val("SELECT CAST(data AS TEXT) FROM utm_cheque WHERE id=" + id)
                  .contains("count=\"1\" alccode=\"0000000000012345678\"/>"));
}

TEST_F(UtmCheques, RefusedChequeNamesItsLinesCancelsAndStoresNothing) {
  StartVendor(R"({"error":0,"id":17})");
  fake.Answer("/xml", {.Status = 400, .Body = ("<A><error>Марка " + kMark2 + " уже продана</error></A>").toUtf8()});
  QString id;
  EXPECT_FALSE(utm.SendChequeEgais("1", "1", false,
                                   {{1, kBeer, "95", ""}, {2, "4600000000011", "150", kMark2},
                                    {3, "4600000000035", "200", kMark1}},
                                   QDateTime(), id));
  // The module's own text comes first, then the line it points to.
  EXPECT_EQ(MessageList(), (QStringList{"Марка " + kMark2 + " уже продана",
                                        "Ошибка при проверке ЕГАИС марки в строке № 2"}));
  // The cheque is registered before the post, so a refusal has to be followed by a cancel and
  // never a confirm.
  EXPECT_EQ(vendorPaths, (QStringList{"/negais/register", "/negais/cancel"}));
  EXPECT_EQ(Val("SELECT count(*) FROM utm_cheque"), "0");
  EXPECT_TRUE(printed.isEmpty());
}

TEST_F(UtmCheques, RegisteredChequeIsConfirmedAfterThePost) {
  StartVendor(R"({"error":0,"id":17})");
  QString id;
  ASSERT_TRUE(utm.SendChequeEgais("1", "1", false, {{1, "4600000000011", "150", kMark1}}, QDateTime(), id));
  EXPECT_EQ(vendorPaths, (QStringList{"/negais/register", "/negais/confirm"}));
}

TEST_F(UtmCheques, UnprintedReceiptStillStoresTheCheque) {
  printOk = false;
  QString id;
  ASSERT_TRUE(utm.SendChequeEgais("1", "1", false, {{1, "4600000000011", "150", kMark1}}, QDateTime(), id));
  // By the time of printing the cheque is already posted, so a printer failure gives a message
  // while the result stays true and the row is still stored.
  EXPECT_EQ(MessageList(), QStringList{"Чек был отправлен в ЕГАИС, но напечатать его не удалось!"})
      << MessageList().join("\n").toStdString();
  EXPECT_EQ(Val("SELECT count(*) FROM utm_cheque"), "1");
}

TEST_F(UtmCheques, StoreFailureKeepsTheResultAndSaysWhichCheque) {
  // Makes every insert into utm_cheque fail inside the database, leaving the post itself
  // untouched.
  dm->ExecSQL("CREATE TRIGGER no_cheques BEFORE INSERT ON utm_cheque BEGIN SELECT RAISE(ABORT, 'нет'); END", true);
  // The beer cheque is never posted, so its message must not claim that it was sent.
  for (bool beer : {false, true}) {
    ClearMessages();
    QString id;
    const QList<TEgaisChequeLine> lines = beer ? QList<TEgaisChequeLine>{{1, kBeer, "95", ""}}
                                               : QList<TEgaisChequeLine>{{1, "4600000000011", "150", kMark1}};
    // Still true, because the failure came after the sale was dealt with; the caller learns of it
    // from the id of -1.
    ASSERT_TRUE(utm.SendChequeEgais("1", "1", false, lines, QDateTime(), id));
    EXPECT_EQ(id, "-1");
    EXPECT_EQ(MessageList().last(), beer ? "Не удалось сохранить пивной чек в базе данных!"
                                         : "Чек был отправлен в ЕГАИС, но сохранить его в базе данных не удалось!");
  }
}

TEST_F(UtmCheques, CashDeskChequeSkipsCancelledLinesAndEmptyEans) {
  // Differs from the KPP in utm.Org, so the check on the posted header shows which of the two the
  // cash desk uses.
  TSettings::SetValue(kSettingRmkKpp, QStringLiteral("500102002"));
  QString id;
  std::unique_ptr<TNode> receipt;
  // One line for each rule: an empty ean leaves the attribute out, the trailing true marks a
  // cancelled line that is skipped, and a line without a mark yields no Bottle. The true after the
  // list makes it a return, so 150 is sent as -150.00. The first argument is the kassa value, used
  // instead of the K-0001 from the settings.
  ASSERT_TRUE(utm.SendChequeRMK("9999078900001234", "5", "2",
                                {{1, "", "150", kMark1}, {2, "4600000000035", "200", kMark2, true},
                                 {3, "4600000000011", "99.9", ""}},
                                true, id, receipt));
  ASSERT_TRUE(receipt);
  const QList<TFakeUtmRequest> posts = ChequePosts();
  ASSERT_EQ(posts.size(), 1);
  const QString sent = QString::fromUtf8(posts[0].Body);
  EXPECT_TRUE(sent.contains("kpp=\"500102002\" kassa=\"9999078900001234\"")) << sent.toStdString();
  EXPECT_TRUE(sent.contains("<Bottle barcode=\"" + kMark1 + "\" price=\"-150.00\"/>")) << sent.toStdString();
  EXPECT_FALSE(sent.contains(kMark2));
  EXPECT_EQ(sent.count("<Bottle"), 1);
  EXPECT_EQ(Val("SELECT url FROM utm_cheque WHERE id=" + id), receipt->GetValue("url"));
  // This path does not print; it hands the receipt back to the caller, with the same url as the
  // stored row.
  EXPECT_TRUE(printed.isEmpty());

  fake.Answer("/xml", {.Status = 400, .Body = ("<A><error>" + kMark1 + "</error></A>").toUtf8()});
  ClearMessages();
  // The sole line is numbered 4, and the message says 4, so the number comes from the line itself
  // and not from its place in the list.
  EXPECT_FALSE(utm.SendChequeRMK("1", "6", "2", {{4, "", "150", kMark1}}, false, id, receipt));
  EXPECT_EQ(MessageList(), (QStringList{kMark1, "Ошибка при проверке ЕГАИС марки в строке № 4"}));
}

TEST_F(UtmCheques, CashDeskAsksTheServiceEvenWithoutBottles) {
  StartVendor(R"({"error":0,"id":17})");
  QString id;
  std::unique_ptr<TNode> receipt;
  // The same beer line through SendChequeEgais is not posted at all; here it is both registered
  // with the service and posted.
  ASSERT_TRUE(utm.SendChequeRMK("1", "1", "1", {{1, kBeer, "95", ""}}, false, id, receipt));
  EXPECT_EQ(vendorPaths, (QStringList{"/negais/register", "/negais/confirm"}));
  EXPECT_EQ(ChequePosts().size(), 1);
}

TEST_F(UtmCheques, ReplyBarcodeFilesEachMarkUnderItsPrintedNumber) {
  // The expected number is Type, a dash, then Rank and Number run together: 101, 001 and 234567890
  // give 101-001234567890.
  const QByteArray reply = R"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents xmlns:ns="http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01" xmlns:bk="http://fsrar.ru/WEGAIS/ReplyBarcode">
<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner>
<ns:Document><ns:ReplyBarcode><bk:QueryNumber>5</bk:QueryNumber><bk:Date>2024-03-05T10:00:00</bk:Date>
<bk:Marks>
<bk:Mark><bk:Identity>1</bk:Identity><bk:Type>101</bk:Type><bk:Rank>001</bk:Rank><bk:Number>234567890</bk:Number><bk:Barcode>MARK-A</bk:Barcode></bk:Mark>
<bk:Mark><bk:Identity>2</bk:Identity><bk:Type>102</bk:Type><bk:Rank>002</bk:Rank><bk:Number>000000001</bk:Number><bk:Barcode>MARK-B</bk:Barcode></bk:Mark>
</bk:Marks></ns:ReplyBarcode></ns:Document></ns:Documents>)";
  fake.AddOutDocument("ReplyBarcode", reply);
  // A second answer that cannot be parsed must not keep the marks of the first from being stored.
  fake.AddOutDocument("ReplyBarcode", "<broken");
  // This number is known beforehand without its mark, so the answer must fill in the existing row;
  // 102-002000000001 is not, and gets a new one.
  ASSERT_TRUE(utm.StoreUnreadableMark("101-001234567890", ""));
  utm.ProcessReplyBarcode();
  utm.ProcessReplyBarcode();  // again: nothing changes
  // The inner ORDER BY settles the order of the joined text. A number without a mark gives null,
  // which group_concat skips, so it would be missing from the result. Duplicates from the second
  // run would show up as extra entries.
  EXPECT_EQ(Val("SELECT group_concat(u.number || '=' || n.marka, ',') FROM (SELECT * FROM unreadable_marks "
                "ORDER BY number) u LEFT JOIN new_marks n ON n.id=u.marka"),
            "101-001234567890=MARK-A,102-002000000001=MARK-B");
  EXPECT_EQ(fake.Documents("out").size(), 2);  // the answers stay
}

}  // namespace
