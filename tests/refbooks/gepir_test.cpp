// The product lookup and the start-up barcode exchange against one local
// server playing the vendor service, GEPIR and the outside barcode service.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QtEndian>
#include <map>
#include <mutex>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/barcode_utils.h"
#include "refbooks/gepir.h"
#include "services/current_org.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"

namespace {

// Later tests search the recorded requests for these exact strings, so none of them may occur in a
// code being looked up. kGln differs from the looked-up 4601234567893 and 4601234567894 in its
// last digit.
const char* const kGln = "4601234567890";
const char* const kPassword = "135792468";
const char* const kToken = "B123456789012345678901234567890";

// A copy of what one request carried, since httplib's own object is gone once the handler returns.
// The query is kept percent-decoded, the body as it was sent.
struct TRequest {
  std::string method, path, query, body, userAgent;
};

// One server stands in for all the services and tells them apart by path. A test sets canned
// answers with Reply(), runs the code under test, then reads what was asked through Take() or
// Asked().
class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the password and the token are set below, because both are stored
    // encrypted. TearDown replaces the path before the temporary directory is deleted with the
    // fixture.
    SetSecretKeyFile(keys.filePath("secret.key"));
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      // The query as sent (the form fields of a POST are not in it).
      const size_t mark = req.target.find('?');
      // Decoding lets the tests compare readable text: a query sent as uuid=%7B00%7D is recorded
      // as uuid={00}. Without a question mark the query is left empty.
      const std::string query =
          mark == std::string::npos
              ? std::string()
              : QUrl::fromPercentEncoding(QByteArray::fromStdString(req.target.substr(mark + 1))).toStdString();
      // Recorded before a reply is chosen, so a request that ends in 404 or an error status still
      // shows up in Take() and Asked().
      requests.push_back({req.method, req.path, query, req.body, req.get_header_value("User-Agent")});
      // The first key that starts the path wins, in the map's sorted order. A short key such as
      // "/ean/" would therefore hide "/ean/to_zorny"; the prefixes used in these tests don't
      // overlap.
      for (const auto& [prefix, reply] : replies)
        if (req.path.rfind(prefix, 0) == 0) {
          res.status = reply.first;
          // XML, JSON and binary replies all go out under the same content type, so the code under
          // test gets no hint from the header about what the body holds.
          res.set_content(reply.second, "application/octet-stream");
          return;
        }
      // A path without a canned reply is not an error of the fixture. The upload test relies on
      // this: its upload gets 404 and the lookup still counts as found.
      res.status = 404;
    };
    vendor.server.Get(".*", handle);
    vendor.server.Post(".*", handle);
    vendor.Start();
    // Given here in lower case, while the expected queries have AABBCCDDEEFF: the tests pin the
    // upper-case form with braces.
    CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
    TSettings::SetValue(kSettingGepirHost, vendor.Url() + "/gepir");
    TSettings::SetValue(kSettingGepirGln, kGln);
    SetGepirPassword(kPassword);
    TSettings::SetValue(kSettingBarcodeServiceUrl, vendor.Url() + "/outside");
    SetBarcodeServiceToken(kToken);
    // The caches are static and outlive a test. Several tests look up 4601234567893, and an answer
    // left over from an earlier one would be returned without any request.
    TGepir::ClearCaches();
  }
  void TearDown() override {
    TGepir::ClearCaches();
    SetSecretKeyFile(QString());
  }
  // Sets or replaces the answer for paths starting with the prefix. The lock is needed because the
  // handler reads the same map while serving a request.
  void Reply(const std::string& prefix, const std::string& body, int status = 200) {
    std::lock_guard<std::mutex> lock(mutex);
    replies[prefix] = {status, body};
  }
  // Hands over the recorded requests and empties the list, so each call covers what was sent since
  // the previous one.
  std::vector<TRequest> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<TRequest> out;
    out.swap(requests);
    return out;
  }
  // The sources asked, in order: V vendor, G GEPIR, O outside, U upload.
  std::string Asked() {
    // Goes through Take(), so the requests are gone afterwards and a test must choose between the
    // letters and the full records. An unexpected path gives '?' and makes the comparison fail
    // instead of being dropped.
    std::string out;
    for (const TRequest& r : Take()) {
      if (r.path == "/ean/to_zorny") out += 'V';
      else if (r.path == "/gepir/1c/1c.asp") out += 'G';
      else if (r.path.rfind("/outside/", 0) == 0) out += 'O';
      else if (r.path == "/ean/from_zorny") out += 'U';
      else out += '?';
    }
    return out;
  }

  QTemporaryDir keys;
  TTestProgram p;
  std::mutex mutex;
  std::vector<TRequest> requests;
  std::map<std::string, std::pair<int, std::string>> replies;
  // Declared last so that it is destroyed first: the handler uses the mutex, the request list and
  // the replies, which must outlive the server.
  TFakeVendor vendor;
};

const std::string kVendorOk =
    R"({"success":true,"name":"Вода питьевая","brand":"Родник","gln":"4600000000001","net_content":"0,5 л","source":7,"mark":1})";
const std::string kVendorNo = R"({"success":false})";
// Complete except for "mark". The lookup treats an answer with a missing member as no answer and
// goes on to the next source, as the third row of the table below expects.
const std::string kVendorNoMark =
    R"({"success":true,"name":"Вода","brand":"Б","gln":"1","net_content":"1 л","source":7})";
// Two items in one list, although Value says 1. The last one is expected to win: its ItemSpec
// becomes the name, ItemName the brand and ItemQuantity the net content.
const std::string kGepirOk =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><TN_1C_GTIN><Member><GlobalLocationNumber>4609999999999"
    "</GlobalLocationNumber><NumberOfItems Value=\"1\"><Item><ItemName>Старый</ItemName><ItemSpec>Не тот</ItemSpec>"
    "<ItemQuantity>1</ItemQuantity></Item><Item><ItemName>Марка</ItemName><ItemSpec>Сок яблочный</ItemSpec>"
    "<ItemQuantity>1 л</ItemQuantity></Item></NumberOfItems></Member></TN_1C_GTIN>";
const std::string kGepirNoItems =
    "<?xml version=\"1.0\"?><TN_1C_GTIN><Member><NumberOfItems Value=\"0\"/></Member></TN_1C_GTIN>";
// The first entry of "names" is taken as the name; the second is there to show that it is ignored.
const std::string kOutsideOk = R"({"status":200,"names":["Печенье овсяное","другое"]})";
// Well-formed and with status 200, yet this name counts as not found.
const std::string kOutsideReserve = R"({"status":200,"names":["РЕЗЕРВ"]})";

TEST_F(LookupTest, SourcesInOrderWithCacheAndUpload) {
  // One row holds the three sources' replies, the expected answer and the letters Asked() should
  // give. An answer from GEPIR or the outside service is uploaded to the vendor (U); the vendor's
  // own answer is not.
  struct Case {
    std::string vendor, gepir, outside;
    bool found;
    int source;
    QString name, net, brand, gln;
    std::string first, second;  // sources asked by the first and by a repeated lookup
  } cases[] = {
      {kVendorOk, kGepirOk, kOutsideOk, true, 7, "Вода питьевая", "0,5 л", "Родник", "4600000000001", "V", ""},
      {kVendorNo, kGepirOk, kOutsideOk, true, 0, "Сок яблочный", "1 л", "Марка", "4609999999999", "VGU", ""},
      {kVendorNoMark, kGepirNoItems, kOutsideOk, true, 4, "Печенье овсяное", "", "", "", "VGOU", ""},
      {kVendorNo, kGepirNoItems, kOutsideReserve, false, 0, "", "", "", "", "VGO", "VGO"},
      {"", "", "", false, 0, "", "", "", "", "VGO", "VGO"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Gives 4600000000010, 4600000000011 and so on, a new code per row, so the cache filled by one
    // row can't answer the next. The check digit isn't a condition of the lookup: for 460000000001
    // it would be 5, yet the first row is found with 0.
    const QString code = QStringLiteral("46000000000%1").arg(10 + n++);
    Reply("/ean/to_zorny", c.vendor);
    Reply("/gepir/", c.gepir);
    Reply("/outside/", c.outside);
    Reply("/ean/from_zorny", "ok");
    const int cached = TGepir::BarcodeCache().size();
    EXPECT_EQ(TGepir::FindByBarcode(code), c.found);
    EXPECT_EQ(Asked(), c.first);
    // A found code adds one cache entry; a failed lookup adds none.
    EXPECT_EQ(TGepir::BarcodeCache().size(), cached + (c.found ? 1 : 0));
    if (c.found) {
      EXPECT_EQ(TGepir::EAN.ean, code);
      EXPECT_EQ(TGepir::EAN.source, c.source);
      EXPECT_EQ(TGepir::EAN.name, c.name);
      EXPECT_EQ(TGepir::EAN.net_content, c.net);
      EXPECT_EQ(TGepir::EAN.brand, c.brand);
      EXPECT_EQ(TGepir::EAN.gln, c.gln);
      // Source 7 is the vendor row, the one reply here with mark set. On the next line, source 0
      // is GEPIR, where the name is also expected in translit_name.
      EXPECT_EQ(TGepir::EAN.mark, c.source == 7);
      EXPECT_EQ(TGepir::EAN.translit_name, c.source == 0 ? c.name : QString());
      // Wiped so that the repeated lookup has to fill it again from the cache; otherwise the name
      // check below would pass on the old value.
      TGepir::EAN = TEAN();
    }
    // Found rows now expect no request at all. The rows that failed expect "VGO" again, because a
    // failure isn't remembered.
    EXPECT_EQ(TGepir::FindByBarcode(code), c.found);
    EXPECT_EQ(Asked(), c.second);
    if (c.found) {
      EXPECT_EQ(TGepir::EAN.name, c.name);
    }
  }
}

TEST_F(LookupTest, UploadCarriesTheAnswerAndNoCredentials) {
  Reply("/ean/to_zorny", kVendorNo);
  Reply("/gepir/", kGepirOk);
  ASSERT_TRUE(TGepir::FindByBarcode("4601234567893"));
  const std::vector<TRequest> r = Take();
  ASSERT_EQ(r.size(), 3u);
  // Compared as a whole, so the order of the two parameters matters too.
  EXPECT_EQ(r[0].query, "uuid={00112233-4455-6677-8899-AABBCCDDEEFF}&ean=4601234567893");
  EXPECT_EQ(r[1].method, "POST");
  EXPECT_EQ(r[1].userAgent, "1C+Enterprise/8.3");
  EXPECT_EQ(r[1].body,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><RequestBASE460 version=\"1.0\"><SenderIdentification>"
            "<GlobalLocationNumber>4601234567890</GlobalLocationNumber><Password>135792468</Password>"
            "</SenderIdentification><Query>SearchByGTIN</Query><Param>4601234567893</Param></RequestBASE460>");
  const QUrlQuery form(QString::fromStdString(r[2].body));
  // Nine form fields. Counting by '&' after decoding works because no value in this answer
  // contains that character.
  EXPECT_EQ(form.toString(QUrl::FullyDecoded).split('&').size(), 9);
  EXPECT_EQ(form.queryItemValue("ean"), "4601234567893");
  EXPECT_EQ(form.queryItemValue("source"), "0");
  EXPECT_EQ(form.queryItemValue("uuid"), "{00112233-4455-6677-8899-AABBCCDDEEFF}");

  // The secrets appear only where their own service needs them.
  Reply("/gepir/", kGepirNoItems);
  Reply("/outside/", kOutsideOk);
  ASSERT_TRUE(TGepir::FindByBarcode("4601234567894"));
  // These are the requests of the first lookup: vendor, GEPIR and upload. The equality works both
  // ways: the password and GLN must be in the GEPIR body and must be absent from the other two.
  for (const TRequest& q : r) {
    const bool gepir = q.path == "/gepir/1c/1c.asp";
    EXPECT_EQ(q.body.find(kPassword) != std::string::npos, gepir) << q.path;
    EXPECT_EQ(q.body.find(kGln) != std::string::npos, gepir) << q.path;
  }
  // The second lookup uses another code, so the cache doesn't answer it, and an empty GEPIR list
  // sends it on to the outside service. That service takes the token as the last part of the path,
  // hence the separate checks of path, query and body.
  for (const TRequest& q : Take()) {
    const bool outside = q.path.rfind("/outside/", 0) == 0;
    EXPECT_EQ(q.path.find(kToken) != std::string::npos, outside) << q.path;
    if (outside) {
      EXPECT_EQ(q.path, std::string("/outside/api/card/name/4601234567894/") + kToken);
    }
    EXPECT_EQ((q.query + q.body).find(kToken), std::string::npos) << q.path;
    if (q.path != "/gepir/1c/1c.asp") {
      EXPECT_EQ((q.query + q.body).find(kPassword), std::string::npos) << q.path;
    }
  }
  // Stored encrypted, never in the clear.
  EXPECT_TRUE(IsProtectedSecret(TSettings::GetValue(kSettingGepirPassword)));
  EXPECT_TRUE(IsProtectedSecret(TSettings::GetValue(kSettingBarcodeServiceToken)));
  EXPECT_FALSE(TSettings::GetValue(kSettingBarcodeServiceToken).contains(kToken));
}

TEST_F(LookupTest, BrokenRepliesAreNotFound) {
  // Spaces are legal before a JSON value, so the last row would parse as a good answer if it were
  // read in full. Its length, ten spaces plus the JSON over the limit, is what makes it fail.
  const std::string big(kLookupReplyMaxBody + 10, ' ');
  // The rows cover an empty body, a page instead of data, a good body under status 500, cut-off
  // JSON, a string for a boolean, a fractional source, a null name, an array for an object, and an
  // oversized body.
  struct Case {
    std::string body;
    int status;
  } cases[] = {
      {"", 200},
      {"<html><body>Service unavailable</body></html>", 200},
      {kVendorOk, 500},
      {R"({"success":true,"name":"Вода")", 200},
      {R"({"success":"true","name":"В","brand":"","gln":"","net_content":"","source":1,"mark":0})", 200},
      {R"({"success":true,"name":"В","brand":"","gln":"","net_content":"","source":1.5,"mark":0})", 200},
      {R"({"success":true,"name":null,"brand":"","gln":"","net_content":"","source":1,"mark":0})", 200},
      {R"([1,2,3])", 200},
      {big + kVendorOk, 200},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    // Every source answers with the same broken reply.
    Reply("/ean/to_zorny", c.body, c.status);
    Reply("/gepir/", c.body, c.status);
    Reply("/outside/", c.body, c.status);
    // A stale name from an earlier lookup: a failed one must clear it, or the caller would show
    // another product's data.
    TGepir::EAN.name = "прежнее";
    EXPECT_FALSE(TGepir::FindByBarcode("4601234567893"));
    EXPECT_EQ(Asked(), "VGO");
    EXPECT_TRUE(TGepir::EAN.name.isEmpty());
    EXPECT_TRUE(TGepir::BarcodeCache().isEmpty());
  }
  // GEPIR: not its schema, or not XML at all, goes on to the outside service.
  for (const std::string& body : {std::string("<html><p>нет</html>"), std::string("<TN_1C_GTIN/>"),
                                  std::string("<TN_1C_GTIN><Member><NumberOfItems Value=\"1\"><Item><ItemName>x"
                                              "</ItemName></Item></NumberOfItems></Member></TN_1C_GTIN>")}) {
    // The vendor says no and the outside service gives its reserved name, so the result depends on
    // GEPIR alone. If one of these three bodies were accepted, the lookup would succeed and the
    // letters would end in U.
    Reply("/ean/to_zorny", kVendorNo);
    Reply("/gepir/", body);
    Reply("/outside/", kOutsideReserve);
    EXPECT_FALSE(TGepir::FindByBarcode("4601234567893")) << body;
    EXPECT_EQ(Asked(), "VGO") << body;
  }
}

TEST_F(LookupTest, GepirNamesIgnoreCaseAndPrefixAndTheLastItemsWin) {
  Reply("/ean/to_zorny", kVendorNo);
  Reply("/ean/from_zorny", "ok");
  // Element names differ in case and carry a prefix. Of the three lists the middle one is empty
  // and must not wipe what was read; the third then replaces the first, giving B, Второй and 2 шт.
  Reply("/gepir/",
        "<g:tn_1c_gtin xmlns:g=\"urn:x\"><g:MEMBER><g:globallocationnumber>4601111111111</g:globallocationnumber>"
        "<g:numberofitems Value=\"1\"><g:item><g:itemname>A</g:itemname><g:itemspec>Первый</g:itemspec>"
        "<g:itemquantity>1 шт</g:itemquantity></g:item></g:numberofitems>"
        "<g:numberofitems Value=\"0\"/>"
        "<g:numberofitems Value=\"1\"><g:item><g:itemname>B</g:itemname><g:itemspec>Второй</g:itemspec>"
        "<g:itemquantity>2 шт</g:itemquantity></g:item></g:numberofitems></g:MEMBER></g:tn_1c_gtin>");
  ASSERT_TRUE(TGepir::FindByBarcode("4601234567893"));
  EXPECT_EQ(TGepir::EAN.name, "Второй");
  EXPECT_EQ(TGepir::EAN.brand, "B");
  EXPECT_EQ(TGepir::EAN.net_content, "2 шт");
  EXPECT_EQ(TGepir::EAN.gln, "4601111111111");
  EXPECT_EQ(Asked(), "VGU");
}

TEST(Barcodes, ValidityByLength) {
  EXPECT_TRUE(IsValidBarcode("036000291452"));  // UPC-A
  EXPECT_TRUE(IsValidBarcode("96385074"));      // EAN-8
  EXPECT_TRUE(IsValidBarcode("4600000000015"));
  // Ten and fourteen digits are refused by length. The fourteen-digit one is the valid
  // 4006381333931 with a 0 added.
  EXPECT_FALSE(IsValidBarcode("4006381333"));
  EXPECT_FALSE(IsValidBarcode("40063813339310"));
  EXPECT_FALSE(IsValidBarcode(""));
  QChar check;
  // The weights 1 and 3 alternate from the left: 4*1 + 6*3 + 1*3 = 25, and 5 more makes a multiple
  // of ten.
  ASSERT_TRUE(CalcCheckDigit("460000000001", check));
  EXPECT_EQ(check, '5');
  // The 20 must stand at the very start to mark an in-store code; here it begins at the second
  // digit.
  EXPECT_TRUE(IsNotInStoreBarcode("0200000000000"));
  EXPECT_FALSE(IsNotInStoreBarcode("20"));
}

TEST_F(LookupTest, MissingOrMalformedCredentialsSkipTheSource) {
  Reply("/ean/to_zorny", kVendorNo);
  Reply("/gepir/", kGepirOk);
  Reply("/outside/", kOutsideOk);
  // A five-digit password counts as malformed. GEPIR and the outside service would both have
  // answered, so "V" alone shows that they were skipped without a request.
  SetGepirPassword("12345");
  SetBarcodeServiceToken(QString());
  EXPECT_FALSE(TGepir::FindByBarcode("4601234567893"));
  EXPECT_EQ(Asked(), "V");
  SetGepirPassword(kPassword);
  TSettings::SetValue(kSettingGepirHost, QString());
  SetBarcodeServiceToken(kToken);
  // The same code as above succeeds now, since the earlier failure wasn't cached. GEPIR is skipped
  // this time for want of a host, although its password is valid again.
  EXPECT_TRUE(TGepir::FindByBarcode("4601234567893"));
  EXPECT_EQ(Asked(), "VOU");
}

TEST_F(LookupTest, AlcoholCodeAsksOnlyTheVendorAndCaches) {
  const std::string ok =
      R"({"success":true,"name":"Водка","volume":"0.5000","vid":"200","abv":"40.000","packed":1,)"
      R"("producer_id":"010000000001","producer_inn":"7700000000","producer_kpp":"770001001","producer_name":"Завод"})";
  Reply("/ean/alco_to_zorny", ok);
  // Never meant to be used: if the alcohol lookup fell back to the barcode request, that request
  // would be recorded and the count of one below would fail.
  Reply("/ean/to_zorny", kVendorOk);
  ASSERT_TRUE(TGepir::FindByAlccode("0123456789012345678"));
  EXPECT_EQ(TGepir::ALCO.name, "Водка");
  EXPECT_EQ(TGepir::ALCO.vid, "200");
  EXPECT_TRUE(TGepir::ALCO.packed);
  EXPECT_EQ(TGepir::ALCO.producer_kpp, "770001001");
  std::vector<TRequest> r = Take();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].query, "uuid={00112233-4455-6677-8899-AABBCCDDEEFF}&alcode=0123456789012345678");
  ASSERT_TRUE(TGepir::FindByAlccode("0123456789012345678"));
  EXPECT_TRUE(Take().empty());

  // A missing member or a failed vendor: not found, no other source asked.
  Reply("/ean/alco_to_zorny", R"({"success":true,"name":"Водка","volume":"0.5","vid":"200","abv":"40","packed":1})");
  EXPECT_FALSE(TGepir::FindByAlccode("0000000000000000001"));
  Reply("/ean/alco_to_zorny", "<html/>", 502);
  EXPECT_FALSE(TGepir::FindByAlccode("0000000000000000002"));
  // Two failed lookups, one request each, both to the alcohol path. The cache still holds one
  // entry, the code found at the start.
  r = Take();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].path, "/ean/alco_to_zorny");
  EXPECT_EQ(TGepir::AlccodeCache().size(), 1);
}

// ---------------------------------------------------------------------------
// The start-up exchange

QByteArray Numbers(std::initializer_list<qint64> list) {
  QByteArray out;
  for (qint64 n : list) {
    char b[8];
    qToLittleEndian(n, b);
    out.append(b, 8);
  }
  return out;
}

TEST(RequestedBarcodes, ReplyParsing) {
  // More than ten numbers: the first ten, zeros skipped.
  QByteArray full = Numbers({4600000000011, 0, 4600000000028, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  EXPECT_EQ(ParseRequestedBarcodes(full), (QList<qint64>{4600000000011, 4600000000028, 3, 4, 5, 6, 7, 8, 9}));
  // A short reply is padded with zeros: the partial number keeps its low bytes.
  QByteArray shortReply = Numbers({4600000000011});
  // Bytes 05 01 with six zeros added read as 0x0105. Two bytes are enough for a number, as the
  // 0x0707 case shows, while a single byte gives an empty list.
  shortReply.append(char(0x05)).append(char(0x01));
  EXPECT_EQ(ParseRequestedBarcodes(shortReply), (QList<qint64>{4600000000011, 0x0105}));
  EXPECT_EQ(ParseRequestedBarcodes(QByteArray(2, char(7))), (QList<qint64>{0x0707}));
  EXPECT_TRUE(ParseRequestedBarcodes(QByteArray(1, char(7))).isEmpty());
  EXPECT_TRUE(ParseRequestedBarcodes(QByteArray()).isEmpty());
  EXPECT_TRUE(ParseRequestedBarcodes(QByteArray(80, '\0')).isEmpty());
}

TEST(RequestedBarcodes, JsonText) {
  // Compared as exact text, including the one space after the comma between the two lists. Quotes
  // and backslashes inside names must come out escaped.
  EXPECT_EQ(RequestedNamesJson({"1", "2"}, {"Сок \"Добрый\"", "a\\b"}),
            QStringLiteral("{\"b\":[\"1\",\"2\"], \"n\":[\"Сок \\\"Добрый\\\"\",\"a\\\\b\"]}"));
}

TEST_F(LookupTest, ExchangeSendsTheNamesOfMatchingGoods) {
  // No barcode in the database: nothing at all is sent.
  dm->ExecSQLFmt("INSERT INTO org (name, uuid) VALUES (\"Орг\", %s)",
                 {SqlArg::Blob(QByteArray::fromHex("00112233445566778899aabbccddeeff"))}, true);
  // Three numbers are requested: the first will match two goods, the second one, the third none.
  // The replies are already in place, so the empty Take() below shows that the exchange stopped
  // before asking.
  Reply("/zorny/nreq", Numbers({4600000000011, 0, 4600000000028, 4600000000035}).toStdString());
  Reply("/zorny/reg", "ok");
  SendRequestedBarcodeNames();
  EXPECT_TRUE(Take().empty());

  dm->ExecSQLFmt("INSERT INTO goods (name, barcode) VALUES (\"Сок\", \"4600000000011\")", {}, true);
  dm->ExecSQLFmt("INSERT INTO goods (name, barcode) VALUES (\"Сок 2\", \"4600000000011\")", {}, true);
  dm->ExecSQLFmt("INSERT INTO goods (name, barcode) VALUES (\"Чай\", \"4600000000028\")", {}, true);
  // Has a barcode that isn't requested, so it must stay out of the names sent.
  dm->ExecSQLFmt("INSERT INTO goods (name, barcode) VALUES (\"Другой\", \"4600000000042\")", {}, true);
  SendRequestedBarcodeNames();
  std::vector<TRequest> r = Take();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].path, "/zorny/nreq");
  EXPECT_EQ(r[0].query, "uuid={00112233-4455-6677-8899-AABBCCDDEEFF}&ver=" + std::to_string(GetBuildNumber()));
  EXPECT_EQ(r[1].path, "/zorny/reg");
  EXPECT_EQ(r[1].query, "uuid={00112233-4455-6677-8899-AABBCCDDEEFF}");
  const QUrlQuery form(QString::fromStdString(r[1].body));
  const QString json = form.queryItemValue("json", QUrl::FullyDecoded);
  // The lists are parallel: entry i of "b" belongs to entry i of "n". A barcode shared by two
  // goods is therefore repeated and not merged.
  EXPECT_EQ(json, QStringLiteral("{\"b\":[\"4600000000011\",\"4600000000011\",\"4600000000028\"], "
                                 "\"n\":[\"Сок\",\"Сок 2\",\"Чай\"]}"));

  // A one-byte reply or no matching goods: the exchange ends after asking.
  for (const std::string& body : {std::string("\x01"), Numbers({99}).toStdString()}) {
    Reply("/zorny/nreq", body);
    SendRequestedBarcodeNames();
    EXPECT_EQ(Take().size(), 1u);
  }
}

}  // namespace
