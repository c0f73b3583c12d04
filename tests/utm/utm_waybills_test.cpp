// Received waybills and their registrations through the whole exchange:
// the fake transport module serves them, a local server plays the vendor's
// mark service.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <functional>
#include <mutex>

#include <libxml/tree.h>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "services/current_org.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_envelope.h"
#include "utm/utm_int.h"

namespace {

// A missing fixture records a non-fatal failure and yields an empty array, because a function that
// returns a value cannot use the fatal gtest macros. The test then runs on with empty XML, so the
// "no fixture" message is the one to look at first.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// FNV-1a 64 of the bytes as a signed decimal, written out here on its own.
QString Fnv(const QByteArray& bytes) {
  // The xor comes before the multiplication, and the product wraps modulo 2^64 as unsigned
  // arithmetic does. The quint8 cast matters for bytes above 0x7f, which would otherwise be
  // sign-extended where char is signed and would flip the upper bits of the hash.
  quint64 h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) h = (h ^ quint8(c)) * 0x100000001b3ULL;
  // A hash with its top bit set prints as a negative number, so an expected id may begin with a
  // minus sign.
  return QString::number(qint64(h));
}

// Differs from kMark2 in the last digit alone, so a mark that is cut short or mixed up shows as a
// wrong id or a missing row.
const QByteArray kMark1 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";
const QByteArray kMark2 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002";
const QByteArray kMark3 =
    "236303383456180322001005SGQHM3OTRSGWGHBOFE3BQ65FSBGZLRKA3BEGOMPEONJIHYB6BIKVMGHMLPKOLJHJHBLT6LXPVIJGR66JIYK7U3"
    "GEIBNP7XDSBVBIDHR7NKDKAFMYXGYAJGXQJEGKCQ";

// One POST as the vendor server received it. The last three fields stay empty when the request
// carries no data.zip part.
struct TUpload {
  std::string path, uuid, fileName, contentType, content;
};

// Member order matters: vendor is declared last and so destroyed first, before the mutex and the
// uploads that its request handler uses through the captured this.
class UtmWaybills : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a module
    // that is not listening.
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    RegisterUtmReplyNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    TSettings::SetValue(kSettingUtmV4, "1");
    // The id has to match utm.Org.ID below; it comes back as the org column of the expected
    // utm_ttn rows.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();

    // The pattern matches every path, so error reports are recorded next to mark uploads and the
    // tests tell them apart by path. The handler runs on a server thread, hence the lock here and
    // wherever a test touches uploads.
    vendor.server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      TUpload u{req.path, req.get_param_value("uuid"), "", "", ""};
      // A request without the file is still recorded, since its path alone is enough to reveal an
      // unexpected report.
      if (req.has_file("data.zip")) {
        const auto f = req.get_file_value("data.zip");
        u.fileName = f.filename;
        u.contentType = f.content_type;
        u.content = f.content;
      }
      uploads.push_back(u);
      res.set_content("ok", "text/plain");
    });
    vendor.Start();
    CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
  }
  void TearDown() override {
    ClearMessages();
  }

  // Queues a document for the next ProcessIncoming. The id becomes part of the document's address,
  // with the type in lower case: type WayBill_v4 and id 11 give /opt/out/waybill_v4/11.
  QString Out(const QString& type, const QString& id, const QByteArray& xml) {
    return fake.AddDocument({QStringLiteral("out"), type, id, QString(), xml});
  }
  // Lists what is still in the module as "type/id". An empty list means that every queued document
  // was handled and removed.
  QStringList Left() const {
    QStringList out;
    for (const auto& d : fake.Documents("out")) out << d.Type + "/" + d.Id;
    return out;
  }
  // Mark uploads only (error reports go to the same server).
  std::vector<TUpload> MarkUploads() {
    // Returns copies, so callers can examine the uploads without holding the lock.
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<TUpload> out;
    for (const TUpload& u : uploads)
      if (u.path == "/ean/register_zipped_marks") out.push_back(u);
    return out;
  }
  // Every row of the tables the handlers write, as text.
  QStringList Rows() {
    // The order of the queries is part of the contract: waybills, registrations, form-2 ids,
    // marks, then goods, which lets a test take the first rows by position. Blobs appear by length
    // only, so their content needs a check of its own.
    QStringList out;
    for (const char* sql :
         {"SELECT id, org, podr, inout, status, new, mstatus, sender_id, sender, num, date, tip, identity, url, "
          "length(data) FROM utm_ttn ORDER BY id",
          "SELECT id, ttn, vid, num, date, url, length(data) FROM utm_doc ORDER BY id",
          "SELECT id, formb, ttn FROM utm_formb ORDER BY id", "SELECT marka, f1, f2, alccode FROM marks_f2 ORDER BY marka",
          "SELECT id, marka, alccode FROM new_marks ORDER BY id", "SELECT id, name, egais FROM utm_goods ORDER BY id"}) {
      TQueryPtr q = dm->OpenSQL(sql);
      for (q->First(); !q->Eof(); q->Next()) {
        QStringList row;
        for (int c = 0; c < q->FieldCount(); ++c) row << q->Field(c).AsString();
        // Takes the table name as the fourth word from the end: in "... FROM utm_ttn ORDER BY id"
        // the last words are id, BY, ORDER, utm_ttn. A new query must therefore end in ORDER BY
        // and a single column.
        out << QString::fromLatin1(sql).section(' ', -4, -4) + ": " + row.join('|');
      }
    }
    return out;
  }
  QString Value(const char* sql) { return dm->GetFirstValue(sql, "<none>"); }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  std::mutex mutex;
  std::vector<TUpload> uploads;
  TFakeVendor vendor;
};

TEST_F(UtmWaybills, WaybillWithMarksAndItsRegistration) {
  // The waybill is queued ahead of its registration, so the registration finds a stored waybill to
  // attach to. The opposite order is covered by the next test.
  Out("WayBill_v4", "11", Fixture("waybill_v4.xml"));
  Out("FORM2REGINFO", "12", Fixture("form2reginfo.xml"));
  utm.ProcessIncoming(true);

  EXPECT_TRUE(Left().isEmpty());
  EXPECT_EQ(MessageList(), QStringList({"Получена новая ТТН ТН-0042 от 2024-03-01. Поставщик Винный склад:",
                                        "Получена справка 2 для ТТН № ТН-0042 от 2024-03-01"}));
  const QString date = QString::number(ParseUtmDate("2024-03-01"));
  // The generated id is read back, not assumed, because the registration and form-2 rows below
  // must refer to it.
  const QString ttn = Value("SELECT id FROM utm_ttn");
  // The waybill: received, new, with marks; the bytes as served.
  EXPECT_EQ(Value("SELECT inout || status || new || mstatus FROM utm_ttn"), "1011");
  // Rows() shows just the length of the blob, so the bytes themselves are compared here.
  EXPECT_EQ(dm->OpenSQL("SELECT data FROM utm_ttn")->Field(0).AsBlob(), Fixture("waybill_v4.xml"));
  const QStringList rows = Rows();
  // The first row reads, after the id: org 1, empty podr, inout 1, status 0, new 1, mstatus 1,
  // then the sender, the document and its address. The registration row and both form-2 rows carry
  // the same waybill id.
  const QStringList expected = {
      "utm_ttn: " + ttn + "|1||1|0|1|1|010000000101|Винный склад|ТН-0042|" + date + "|WBInvoiceFromMe|7c1d2e|" +
          fake.Url("/opt/out/waybill_v4/11") + "|" + QString::number(Fixture("waybill_v4.xml").size()),
      "utm_doc: 1|" + ttn + "|1|TTN-0123456789|" + date + "|" + fake.Url("/opt/out/form2reginfo/12") + "|" +
          QString::number(Fixture("form2reginfo.xml").size()),
      "utm_formb: FB-000000098765432|TTN-0123456789|" + ttn,
      "utm_formb: FB-000000098765433|TTN-0123456789|" + ttn,
  };
  // One waybill, one registration and two form-2 rows come first in Rows(); marks and goods follow
  // and are checked separately.
  EXPECT_EQ(rows.mid(0, 4), expected);
  // The three marks of position 1 (two boxes) with their form-2 id, under
  // their FNV ids; position 2 has a box without marks.
  QStringList marks;
  for (const QByteArray& m : {kMark1, kMark2, kMark3})
    marks << Fnv(m) + "|FA-000000012345678|FB-000000098765432|0000000000012345";
  // Both sides are sorted as text, because the ids are signed numbers whose order in the database
  // need not be their text order.
  marks.sort();
  QStringList f2 = rows.filter("marks_f2: ").replaceInStrings("marks_f2: ", "");
  f2.sort();
  EXPECT_EQ(f2, marks);
  QStringList known;
  // Here the hash is the row id and the mark text is kept beside it; marks_f2 holds the hash
  // alone.
  for (const QByteArray& m : {kMark1, kMark2, kMark3}) known << Fnv(m) + "|" + m + "|0000000000012345";
  known.sort();
  QStringList stored = rows.filter("new_marks: ").replaceInStrings("new_marks: ", "");
  stored.sort();
  EXPECT_EQ(stored, known);
  // The trailing bar is the empty egais column.
  EXPECT_EQ(rows.filter("utm_goods: "), QStringList({"utm_goods: 0000000000012345|Водка \"Пшеничная\"|",
                                                     "utm_goods: 0000000000067890|Пиво светлое|"}));

  // The marks went to the vendor service zipped, under the organisation's key.
  const auto up = MarkUploads();
  // Fatal, since the checks below index up[0].
  ASSERT_EQ(up.size(), 1u);
  // SetUp gives the identifier in lower case; the service must receive it in upper case, braces
  // included.
  EXPECT_EQ(up[0].uuid, "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(up[0].fileName, "data.zip");
  EXPECT_EQ(up[0].contentType, "application/zip");
  QByteArray json;
  ASSERT_TRUE(UnzipAllEntries(QByteArray::fromStdString(up[0].content), json));
  const QJsonArray sent = QJsonDocument::fromJson(json).object().value("marks").toArray();
  ASSERT_EQ(sent.size(), 3);
  // The third entry is the long mark, so the upload keeps the order of the waybill. Comparing
  // whole objects also fails on an extra or missing key.
  EXPECT_EQ(sent[2].toObject(), QJsonObject({{"alcode", "0000000000012345"},
                                             {"marka", QString::fromLatin1(kMark3)},
                                             {"id", Fnv(kMark3)}}));

  // Served again: handled, nothing new stored, said or sent.
  ClearMessages();
  // The same bytes under new module ids: the repeat has to be recognised by content, not by id.
  // Rows() includes the addresses, so its equality also proves that the stored rows still point to
  // documents 11 and 12.
  Out("WayBill_v4", "13", Fixture("waybill_v4.xml"));
  Out("FORM2REGINFO", "14", Fixture("form2reginfo.xml"));
  utm.ProcessIncoming(true);
  EXPECT_TRUE(Left().isEmpty());
  EXPECT_EQ(Rows(), rows);
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join('\n').toStdString();
  EXPECT_EQ(MarkUploads().size(), 1u);
  EXPECT_TRUE(p.ui.Texts().isEmpty());
}

TEST_F(UtmWaybills, RegistrationBeforeItsWaybillKeepsAPlaceholder) {
  Out("FORM2REGINFO", "5", Fixture("form2reginfo.xml"));
  utm.ProcessIncoming(true);
  EXPECT_TRUE(Left().isEmpty());
  EXPECT_EQ(MessageList(),
            QStringList({"Для справки 2 от поставщика ООО \"Винный склад\" не найдена ТТН № ТН-0042!",
                         "Получена справка 2 для ТТН № ТН-0042 от 2024-03-01"}));
  // Placeholder: not received, not new, no data; the shipper's full name as
  // it has no short one in the registration.
  const QString holder = Value("SELECT id FROM utm_ttn");
  // IFNULL is needed because joining a NULL with || makes the whole result NULL. No bar separates
  // the last two columns, so the closing "--" stands for a NULL url and a NULL data.
  EXPECT_EQ(Value("SELECT inout || '|' || status || '|' || new || '|' || sender || '|' || IFNULL(url, '-') || "
                  "IFNULL(data, '-') FROM utm_ttn"),
            "0|11|0|ООО \"Винный склад\"|--");
  EXPECT_EQ(Value("SELECT ttn FROM utm_doc"), holder);
  // Both form-2 rows refer to the placeholder, hence its id twice.
  EXPECT_EQ(Value("SELECT group_concat(ttn) FROM utm_formb"), holder + "," + holder);
  // Marks are taken from the stored waybill, and the placeholder has no data, so there is nothing
  // to store or upload.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM marks_f2"), "0");
  EXPECT_TRUE(MarkUploads().empty());

  // The waybill arriving later gets its own row; the registration stays on
  // the placeholder.
  Out("WayBill_v4", "6", Fixture("waybill_v4.xml"));
  utm.ProcessIncoming(true);
  EXPECT_TRUE(Left().isEmpty());
  // The placeholder 0/11 stays untouched and the received waybill 1/0 is added, although both
  // carry the same number.
  EXPECT_EQ(Value("SELECT group_concat(inout || '/' || status, ' ') FROM utm_ttn ORDER BY id"), "0/11 1/0");
  EXPECT_EQ(Value("SELECT ttn FROM utm_doc"), holder);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM utm_doc"), "1");
}

// Documents as peers write them, each the fixture changed in one point: all
// are stored with the rows and marks of the unchanged pair (and what the
// change brings), leave the module, and send no error report.
TEST_F(UtmWaybills, DocumentsWithOptionalPartsAndBeerCodes) {
  // Only the beginning of the shipper's element, used to locate it; line breaks and indents must
  // match the fixtures exactly.
  const QByteArray ul =
      "<oref:UL>\n            <oref:INN>7701000001</oref:INN>\n            <oref:KPP>770101001</oref:KPP>\n"
      "            <oref:ClientRegId>010000000101</oref:ClientRegId>\n"
      "            <oref:FullName>ООО \"Винный склад\"</oref:FullName>\n";
  // A vehicle's address is its description alone.
  const QByteArray tr = "<oref:TR><oref:ClientRegId>010000000101</oref:ClientRegId><oref:address>"
                        "<oref:description>А123ВС77</oref:description></oref:address></oref:TR>";
  const QByteArray beer1 = "0104607012345678215aBcDe93GvZk", beer2 = "0104607012345678215fGhIj93xYwV";
  // Empties the tables and the upload list so that each run starts as the first did. Without it
  // the waybill would count as already received, and nothing would be stored.
  const auto reset = [this] {
    dm->ExecDirect("DELETE FROM utm_doc; DELETE FROM utm_formb; DELETE FROM marks_f2; DELETE FROM new_marks; "
                   "DELETE FROM utm_ttn; DELETE FROM utm_goods");
    dm->Commit();
    std::lock_guard<std::mutex> lock(mutex);
    uploads.clear();
  };
  // Uses the same two module ids each time, so the addresses in the rows agree between runs. The
  // generated row ids must agree too, as they are compared as well.
  const auto run = [&](const QByteArray& waybill, const QByteArray& registration) {
    reset();
    Out("WayBill_v4", "11", waybill);
    Out("FORM2REGINFO", "12", registration);
    utm.ProcessIncoming(true);
    return Rows();
  };
  const QStringList base = run(Fixture("waybill_v4.xml"), Fixture("form2reginfo.xml"));
  // Guards the reference itself: with no marks in base, the comparisons below would prove little.
  ASSERT_EQ(base.filter("marks_f2: ").size(), 3);

  // Replaces the shipper, the UL element up to its end, by a vehicle.
  const auto vehicle = [&](QByteArray doc) {
    // When the shipper is not found, from is -1 and the document is returned unchanged.
    const qsizetype from = doc.indexOf(ul);
    const qsizetype to = doc.indexOf("</oref:UL>", from) + qsizetype(strlen("</oref:UL>"));
    return from < 0 ? doc : doc.replace(from, to - from, tr);
  };
  QStringList beerRows = base;
  for (const QByteArray& code : {beer1, beer2}) {
    // The second position has its own form-1 and form-2 ids and product code, so the beer codes
    // must not pick up those of the first.
    beerRows << "marks_f2: " + Fnv(code) + "|FA-000000012345679|FB-000000098765433|0000000000067890";
    beerRows << "new_marks: " + Fnv(code) + "|" + code + "|0000000000067890";
  }
  QStringList trRows = base;
  // A vehicle has no name, so its registration id stands in the sender column as well as in
  // sender_id.
  trRows.replaceInStrings("|010000000101|Винный склад|", "|010000000101|010000000101|");

  struct Case {
    const char* what;
    QByteArray waybill, registration;
    QStringList rows;
  } cases[] = {
      {"beer codes in the second position",
       Fixture("waybill_v4.xml")
           .replace("<ce:boxnumber>10000000000000000000000007</ce:boxnumber>", "<ce:boxnumber>10000000000000000000000007</ce:boxnumber><ce:amclist><ce:ms>" +
                                                              beer1 + "</ce:ms><ce:ms>" + beer2 +
                                                              "</ce:ms></ce:amclist>"),
       Fixture("form2reginfo.xml"), beerRows},
      {"a registration without its fixation number and date", Fixture("waybill_v4.xml"),
       Fixture("form2reginfo.xml")
           .replace("<wbr:EGAISFixNumber>240000123456789</wbr:EGAISFixNumber>", "")
           .replace("<wbr:EGAISFixDate>2024-03-02</wbr:EGAISFixDate>", ""),
       base},
      {"a vehicle as the shipper of both", vehicle(Fixture("waybill_v4.xml")), vehicle(Fixture("form2reginfo.xml")),
       trRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A replace whose text is not found changes nothing and reports nothing. This stops a case
    // that has become identical to the plain fixtures.
    ASSERT_NE(c.waybill + c.registration, Fixture("waybill_v4.xml") + Fixture("form2reginfo.xml"));
    QStringList rows = run(c.waybill, c.registration);
    EXPECT_TRUE(Left().isEmpty());
    // Only the sizes of the changed documents differ.
    static const QRegularExpression size("^(utm_ttn|utm_doc)(: .*\\|)\\d+$");
    QStringList expected = c.rows;
    for (QStringList* list : {&rows, &expected}) {
      // The greedy part of the pattern runs to the last bar, so only the final column is masked:
      // "utm_doc: 1|...|5120" becomes "utm_doc: 1|...|size".
      list->replaceInStrings(size, "\\1\\2size");
      // The beer rows were appended at the end of base, while Rows() returns them among the other
      // marks; sorting removes that difference.
      list->sort();
    }
    EXPECT_EQ(rows, expected);
    std::lock_guard<std::mutex> lock(mutex);
    for (const TUpload& u : uploads) EXPECT_EQ(u.path, "/ean/register_zipped_marks");
  }
}

// A product card kept from a waybill written with other prefixes, or with
// default namespaces, goes out under our prefixes, all of them declared by
// our envelope, its product type kept.
TEST_F(UtmWaybills, StoredCardsGoOutUnderOurPrefixes) {
  QByteArray defaults = Fixture("waybill_v4.xml");
  // Dropping the prefix leaves these elements to the default namespace declared on wb:Product.
  // Closing tags need a replacement of their own, as "</pref:" does not contain "<pref:".
  defaults.replace("<wb:Product>", "<wb:Product xmlns=\"http://fsrar.ru/WEGAIS/ProductRef_v2\">")
      .replace("<pref:", "<")
      .replace("</pref:", "</");
  for (const QByteArray& waybill : {Fixture("waybill_v4_prefixes.xml"), defaults}) {
    // Makes sure the replacement below has something to act on.
    ASSERT_TRUE(waybill.contains(">АП<"));
    // Without this the second pass could read the card kept by the first, or have its waybill
    // taken for a repeat.
    dm->ExecDirect("DELETE FROM utm_ttn; DELETE FROM utm_goods");
    dm->Commit();
    Out("WayBill_v4", "1", QByteArray(waybill).replace(">АП<", ">Спирт<"));
    utm.ProcessIncoming(true);
    ASSERT_TRUE(Left().isEmpty());
    const QByteArray data = dm->OpenSQL("SELECT data FROM utm_goods WHERE id='0000000000012345'")->Field(0).AsBlob();
    const auto card = TNode::CreateFromBlob("TN_PRODUCT_V2", data, false, false);
    EXPECT_EQ(card->GetValue("Type"), "Спирт");

    TXMLWrite xml("utf-8");
    OpenUtmEnvelope(xml, "WayBill_v4", "030000194005");
    xml.OpenNode("ns:WayBill_v4");
    // The card's text goes in as it is, so each prefix it uses has to be declared by the envelope
    // around it.
    xml.WriteRaw(card->ToXml());
    xml.Close("ns:Documents");
    const QByteArray out = xml.Bytes();
    EXPECT_TRUE(out.contains("<pref:Type>Спирт</pref:Type>")) << out.toStdString();
    EXPECT_TRUE(out.contains("<oref:FullName>АО &quot;Ликёро-водочный завод&quot;</oref:FullName>")) << out.toStdString();
    // Every element in a declared namespace.
    const TXmlDoc doc = ReadXmlDocument(out);
    QStringList unbound;
    // Goes along siblings in the loop and down to children by recursion. The parser keeps an
    // element whose prefix is undeclared but leaves its ns null, and such names are collected so
    // that a failure lists them.
    const std::function<void(xmlNode*)> walk = [&](xmlNode* n) {
      for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (!n->ns) unbound << QString::fromUtf8(reinterpret_cast<const char*>(n->name));
        walk(n->children);
      }
    };
    walk(xmlDocGetRootElement(doc.get()));
    EXPECT_EQ(unbound, QStringList());
  }
}

// A database failure in the middle of a document: none of its rows stay,
// it stays in the module and is stored by the next exchange.
// The registration takes the marks of the waybill as stored, also when the
// stored bytes differ from what this exchange received (one mark replaced).
TEST_F(UtmWaybills, RegistrationReadsTheStoredWaybill) {
  Out("WayBill_v4", "11", Fixture("waybill_v4.xml"));
  utm.ProcessIncoming(true);
  const QByteArray other = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000009";
  QByteArray changed = Fixture("waybill_v4.xml");
  changed.replace(kMark1, other);
  // Changes the stored copy behind the exchange's back, between the waybill and its registration.
  // Marks remembered from the first exchange would still include kMark1.
  dm->ExecSQLFmt("UPDATE utm_ttn SET data=%s", {SqlArg::Blob(changed)}, true);
  Out("FORM2REGINFO", "12", Fixture("form2reginfo.xml"));
  utm.ProcessIncoming(true);
  EXPECT_TRUE(Left().isEmpty());
  QStringList expected, stored = Rows().filter("new_marks: ").replaceInStrings("new_marks: ", "");
  for (const QByteArray& m : {other, kMark2, kMark3}) expected << Fnv(m) + "|" + m + "|0000000000012345";
  expected.sort();
  stored.sort();
  EXPECT_EQ(stored, expected);
  // marks_f2 refers to a mark by its new_marks id, so three matches show that both tables were
  // filled from the same changed waybill.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM marks_f2 WHERE marka IN (SELECT id FROM new_marks)"), "3");
}

TEST_F(UtmWaybills, FailingDocumentStoresNothingAndStays) {
  // Each trigger makes one insert fail, and message is the start of the text the user then sees.
  // The first trigger blocks every new utm_ttn row; the second lets two marks through and fails on
  // the third, leaving partial work to undo.
  struct Case {
    const char* trigger;
    const char* message;
  } cases[] = {
      // After the products were stored.
      {"CREATE TRIGGER fail BEFORE INSERT ON utm_ttn BEGIN SELECT RAISE(ABORT, 'диск полон'); END",
       "Не удалось сохранить новую ТТН поставщика в базе данных: "},
      // At the third mark of the registration.
      {"CREATE TRIGGER fail BEFORE INSERT ON marks_f2 WHEN (SELECT COUNT(*) FROM marks_f2) >= 2 "
       "BEGIN SELECT RAISE(ABORT, 'диск полон'); END",
       "Не удалось сохранить Справку 2 в базе данных: "},
  };
  // Keeps growing across the cases, giving ids 1 and 2, then 3 and 4.
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    dm->ExecDirect("DELETE FROM utm_doc; DELETE FROM utm_formb; DELETE FROM marks_f2; DELETE FROM new_marks; "
                   "DELETE FROM utm_ttn; DELETE FROM utm_goods");
    dm->Commit();
    ClearMessages();
    dm->ExecDirect(c.trigger);
    // Committed separately, because SQLite can roll back a CREATE TRIGGER too: undoing the failed
    // document would otherwise remove the trigger with it.
    dm->Commit();
    Out("WayBill_v4", QString::number(++id), Fixture("waybill_v4.xml"));
    Out("FORM2REGINFO", QString::number(++id), Fixture("form2reginfo.xml"));
    utm.ProcessIncoming(true);
    dm->CommitPending();

    // Matched by its beginning, since the database's own error text follows the colon.
    EXPECT_EQ(MessageList().filter(QString::fromUtf8(c.message)).size(), 1) << MessageList().join('\n').toStdString();
    // Only the first case's message mentions ТТН, so this tells which trigger is active.
    if (QString::fromUtf8(c.message).contains("ТТН")) {
      // Its products went with it; the registration could not make its
      // placeholder either, and both stay.
      EXPECT_EQ(Left(), QStringList({"WayBill_v4/" + QString::number(id - 1), "FORM2REGINFO/" + QString::number(id)}));
      // Two counts joined as text: "00" means that neither table has a row.
      EXPECT_EQ(Value("SELECT COUNT(*) FROM utm_goods") + Value("SELECT COUNT(*) FROM utm_ttn"), "00");
      EXPECT_EQ(MessageList().filter("Не удалось сохранить пустую ТТН в базе данных: ").size(), 1);
    } else {
      // The waybill was stored and left the module before the registration failed, so only the
      // registration remains and utm_ttn is not expected to be empty.
      EXPECT_EQ(Left(), QStringList({"FORM2REGINFO/" + QString::number(id)}));
      EXPECT_EQ(Value("SELECT COUNT(*) FROM utm_doc") + Value("SELECT COUNT(*) FROM utm_formb") +
                    Value("SELECT COUNT(*) FROM marks_f2") + Value("SELECT COUNT(*) FROM new_marks"),
                "0000");
      // Marks that were rolled back must not have reached the vendor service.
      EXPECT_TRUE(MarkUploads().empty());
    }
    // Once the fault is gone the next exchange stores what stayed.
    dm->ExecDirect("DROP TRIGGER fail");
    dm->Commit();
    // Nothing is queued again: the documents come from what the failed exchange left in the
    // module.
    utm.ProcessIncoming(true);
    EXPECT_TRUE(Left().isEmpty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM marks_f2"), "3");
    // One upload over both attempts, so the failed one sent nothing and the retry sent the marks
    // once.
    EXPECT_EQ(MarkUploads().size(), 1u);
    std::lock_guard<std::mutex> lock(mutex);
    // The next case expects no uploads after its own failure, so this one's must be gone.
    uploads.clear();
  }
}

}  // namespace
