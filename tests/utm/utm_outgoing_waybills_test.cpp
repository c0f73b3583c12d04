// Our own waybills: the empty template, the final document built from the
// form's lines and marks, storing and posting it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <functional>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/nodes.h"
#include "egais/views/egais_cards.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// Registered under the position's identity in FinalDocumentsAndRows. The version 4 case expects it
// back unchanged inside ce:amc, while the version 3 and 2 cases expect no ce:amc element at all.
const QString kMark = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";

// GoogleTest builds a new fixture for each test, so settings changed in utm.Org do not leak
// between tests. They do carry over between the cases looped inside one test, which is why those
// loops reset what they change.
class UtmOutgoingWayBills : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, so nothing runs against a fake that is not
  // listening. The organisation starts with a ten-digit INN and a nine-digit KPP but an empty
  // address; tests that need a region code set utm.Org.ADDRESS themselves. The message log is
  // emptied last so that a test sees only its own messages.
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    fake.SetFsrarId("030000194005");
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org = {"1", "ООО \"Магазин у дома\"", "5001000002", "500101001", "", "", "", "", ""};
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // The template of version with one position of that identity and the
  // consignee's organisation element replaced by org.
  std::unique_ptr<TNode> Template(int version, std::unique_ptr<TNode> org, const QString& identity = "K1") {
    // ASSERT_TRUE works only in functions returning void, so a failed build is recorded with
    // EXPECT_TRUE here, together with the message log that explains it.
    std::unique_ptr<TNode> tree;
    EXPECT_TRUE(utm.BuildWayBill(tree, version)) << MessageList().join("\n").toStdString();
    const QString doc = QString("Document/WayBill_v%1/").arg(version);
    // Lookup paths carry no namespace prefix although the saved XML reads <ns:WayBill_v4>, whereas
    // new nodes are given their prefixed names. The pointer is borrowed: the tree keeps ownership
    // of the node.
    TNode* consignee = tree->FindNode(doc + "Header/Consignee");
    // The template's own organisation element has to go first, otherwise the consignee would hold
    // two.
    consignee->Children.clear();
    consignee->AddNode(std::move(org));
    auto position = std::make_unique<TNode>();
    position->Name = "wb:Position";
    position->AddElement("wb:Identity", identity);
    auto product = std::make_unique<TNode>();
    product->Name = "wb:Product";
    product->AddElement("pref:AlcCode", "0000000000012345");
    product->AddElement("pref:FullName", "Водка \"Пшеничная\"");
    position->AddNode(std::move(product));
    tree->FindNode(doc + "Content")->AddNode(std::move(position));
    return tree;
  }
  // Reads the document back from the database, so the assertions look at what was really stored.
  // An id without a row gives an empty string.
  QString Body(const QString& id) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM utm_ttn WHERE id=%s", {id});
    return q->IsEmpty() ? QString() : QString::fromUtf8(q->Field(0).AsBlob());
  }

  // Members are constructed in this order and destroyed in reverse, so the program environment
  // exists before the fake server and the client, and outlives both.
  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
};

// An organisation element: kind, its fields in order, then its address.
std::unique_ptr<TNode> Org(const QString& kind, const QList<QPair<QString, QString>>& fields) {
  auto org = std::make_unique<TNode>();
  org->Name = "oref:" + kind;
  for (const auto& [name, value] : fields) org->AddElement("oref:" + name, value);
  // The address is the same for every organisation built here. The v2 case of
  // FinalDocumentsAndRows relies on its description to show that the address survives when the
  // organisation element is rewritten.
  auto address = std::make_unique<TNode>();
  address->Name = "oref:address";
  address->AddElement("oref:Country", "643");
  address->AddElement("oref:RegionCode", "71");
  address->AddElement("oref:description", "г. Тула");
  org->AddNode(std::move(address));
  return org;
}

// The kind can be varied while the INN stays at ten digits, which lets a TS element be checked for
// turning into oref:UL. The ShortName and ClientRegId given here are also what the sender columns
// are compared with.
std::unique_ptr<TNode> Ul10(const QString& kind = "UL") {
  return Org(kind, {{"INN", "7701000001"}, {"KPP", "770101001"}, {"ClientRegId", "010000000101"},
                    {"FullName", "ООО \"Винный склад\""}, {"ShortName", "Винный склад"}});
}

// Stores a template with no lines and no marks and looks for fragments of the text. The
// organisation's KPP decides the shipper's form: with 500101001 it is written as oref:UL, with an
// empty KPP as oref:FL.
TEST_F(UtmOutgoingWayBills, EmptyTemplates) {
  const struct {
    int version;
    QString kpp;
    QStringList has, hasNot;
  } cases[] = {
      {4, "500101001",
       {"<ns:WayBill_v4>", "xmlns:ce=", "<oref:UL>", "<oref:KPP>500101001</oref:KPP>",
        "<wb:ChangeOwnership>IsChange</wb:ChangeOwnership>", "<wb:TRANSPORT_TYPE>other</wb:TRANSPORT_TYPE>",
        "<wb:Type>WBReturnFromMe</wb:Type>", "<oref:ClientRegId>030000194005</oref:ClientRegId>",
        "<oref:RegionCode>50</oref:RegionCode>"},
       {"TRAN_CAR"}},
      {2, "",
       {"<ns:WayBill_v2>", "<oref:FL>", "<wb:TRAN_CAR></wb:TRAN_CAR>", "<wb:TRAN_FORWARDER></wb:TRAN_FORWARDER>"},
       {"xmlns:ce=", "ChangeOwnership", "<oref:KPP>500101001"}},
      {7, "500101001", {"<ns:WayBill_v2>"}, {"xmlns:ce="}},  // any other version is 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Both fields are set before the template is built, since our organisation is written from
    // them. The address is a comma-separated list whose second item is the region:
    // "141400,50,,Химки,..." gives RegionCode 50.
    utm.Org.KPP = c.kpp;
    utm.Org.ADDRESS = "141400,50,,Химки,,Лесная,5,,,";
    std::unique_ptr<TNode> tree;
    ASSERT_TRUE(utm.BuildWayBill(tree, c.version)) << MessageList().join("\n").toStdString();
    // An empty id asks for a new row; SaveWayBill puts the new row's id into it, and Body then
    // reads by that id.
    QString id;
    TMarksList marks;
    ASSERT_TRUE(utm.SaveWayBill(id, QString(), c.version, marks, {}, 0, QDateTime(QDate(2024, 5, 6), QTime()),
                                "В-1", *tree))
        << MessageList().join("\n").toStdString();
    const QString body = Body(id);
    for (const QString& part : c.has) EXPECT_TRUE(body.contains(part)) << part.toStdString() << "\n" << body.toStdString();
    for (const QString& part : c.hasNot) EXPECT_FALSE(body.contains(part)) << part.toStdString();
  }
}

// Takes a template through SaveWayBill and checks both the XML and the columns of the row. Kind 0
// gives the document type WBReturnFromMe and kind 1 gives WBInvoiceFromMe. The consignee is
// rewritten by INN length: ten digits become oref:UL, twelve become oref:FL. The registration ids
// change place with the version: wb:FARegId and ce:F2RegId in version 4, pref:RegId and
// pref:F2RegId in version 2.
TEST_F(UtmOutgoingWayBills, FinalDocumentsAndRows) {
  const struct {
    const char* name;
    int version, kind;
    // A function instead of a ready node, because the template takes ownership of the organisation
    // and a unique_ptr cannot be moved out of a const table.
    std::function<std::unique_ptr<TNode>()> consignee;
    QString identity, key;  // of the template's position; column 10 of the line
    QStringList has, hasNot;
    QString sender;
  } cases[] = {
      {"v4 UL with marks", 4, 0, [] { return Ul10(); }, "K1", "k1",  // the key in another case still finds "K1"
       {"<wb:Type>WBReturnFromMe</wb:Type>", "<oref:UL>", "<oref:INN>7701000001</oref:INN>",
        "<wb:Quantity>3.0000</wb:Quantity>", "<wb:Price>350.5000</wb:Price>", "<wb:FARegId>FA-1</wb:FARegId>",
        "<ce:F2RegId>FB-2</ce:F2RegId>", "<ce:amc>" + kMark + "</ce:amc>", "<wb:Identity>1</wb:Identity>",
        "<pref:AlcCode>0000000000012345</pref:AlcCode>"},
       {},
       "Винный склад|010000000101"},
      {"v3 TS over 10 digits, shipment, no key", 3, 1, [] { return Ul10("TS"); }, "", "",
       {"<wb:Type>WBInvoiceFromMe</wb:Type>", "<oref:UL>", "<ns:WayBill_v3>"},
       {"oref:TS", "ce:amc"},
       "Винный склад|010000000101"},
      {"v2 FO over 12 digits", 2, 0,
       [] {
         // TSNUM is there to be dropped: the rewritten oref:FL keeps the INN, the short name and
         // the address, and neither TSNUM nor oref:FO may remain in the text.
         return Org("FO", {{"INN", "500100000012"}, {"ClientRegId", "010000000777"}, {"FullName", "ИП Петров"},
                           {"ShortName", "Петров"}, {"TSNUM", "9"}});
       },
       "K1", "K1",
       {"<oref:FL>", "<oref:INN>500100000012</oref:INN>", "<oref:ShortName>Петров</oref:ShortName>",
        "<oref:description>г. Тула</oref:description>", "<pref:RegId>FA-1</pref:RegId>",
        "<pref:F2RegId>FB-2</pref:F2RegId>"},
       {"TSNUM", "oref:FO", "ce:amc", "FARegId"},
       "Петров|010000000777"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TNode> tree = Template(c.version, c.consignee(), c.identity);
    TMarksList marks;
    // The mark is filed under the template's identity, K1. In the version 4 case the stored
    // position has identity 1, so the mark has to be matched by the old identity and still end up
    // in the renumbered position.
    marks.AddMark(c.identity, kMark);
    QString id;
    // Columns count from 0. Column 4 is the quantity, stored as 3.0000, and column 5 the price,
    // stored as 350.5000; column 6 is their product, 3 * 350.5 = 1051.5. Columns 7 and 8 hold the
    // two registration ids, and column 10 is the key that ties the line to a position of the
    // template.
    const TUtmGridRows grid{{"1", "", "Водка", "0.5", "3", "350.5", "1051.5", "FA-1", "FB-2", "0000000000012345", c.key}};
    ASSERT_TRUE(utm.SaveWayBill(id, QString(), c.version, marks, grid, c.kind,
                                QDateTime(QDate(2024, 5, 6), QTime()), "В-1", *tree))
        << MessageList().join("\n").toStdString();
    const QString body = Body(id);
    for (const QString& part : c.has) EXPECT_TRUE(body.contains(part)) << part.toStdString() << "\n" << body.toStdString();
    for (const QString& part : c.hasNot) EXPECT_FALSE(body.contains(part)) << part.toStdString();
    // For our own waybills the sender columns hold the other party: the consignee's short name and
    // its ClientRegId.
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT sender || '|' || sender_id FROM utm_ttn WHERE id=%s", {id}, ""), c.sender);
    // The expected string is the columns run together: inout 2, tip WBReturnFromMe, status 0,
    // saved 0, "-" for a null ttn, number В-1, then the date after the bar. 1714953600 is midnight
    // UTC on 6 May 2024. The same string is expected of all three cases, the kind 1 shipment
    // included.
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT inout || tip || status || saved || ifnull(ttn, '-') || num || '|' || date "
                                   "FROM utm_ttn WHERE id=%s",
                                   {id}, ""),
              "2WBReturnFromMe00-В-1|1714953600");
  }
}

// Saves one row three times. The second save, with the id from the first, updates number and date
// but keeps the identity. Once the row has a url, the third save must leave number and date alone.
TEST_F(UtmOutgoingWayBills, SavedAgainKeepsIdentityAndAfterAUrlTheNumber) {
  std::unique_ptr<TNode> tree = Template(4, Ul10());
  TMarksList marks;
  const TUtmGridRows grid{{"1", "", "", "", "1", "10", "10", "FA-1", "FB-2", "", "K1"}};
  QString id;
  ASSERT_TRUE(utm.SaveWayBill(id, QString(), 4, marks, grid, 0, QDateTime(QDate(2024, 5, 6), QTime()), "1", *tree));
  // The identity's suffix carries the format version; PostingStoredWayBills shows that the address
  // a stored document is posted to follows from it.
  const QString identity = dm->GetFirstValueFmt("SELECT identity FROM utm_ttn WHERE id=%s", {id}, "");
  EXPECT_TRUE(identity.endsWith("_v4")) << identity.toStdString();
  ASSERT_TRUE(utm.SaveWayBill(id, QString(), 4, marks, grid, 0, QDateTime(QDate(2024, 5, 7), QTime()), "2", *tree));
  // Identity, then number 2, then 1715040000, which is exactly one day (86400 seconds) after the
  // first save's date.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT identity || num || date FROM utm_ttn WHERE id=%s", {id}, ""),
            identity + "21715040000");
  // The url is written straight into the row to put it in the state that freezes number and date.
  dm->ExecSQLFmt("UPDATE utm_ttn SET url=\"%s\" WHERE id=%s", {QString("http://utm/opt/in/WayBill_v4/1"), id}, true);
  ASSERT_TRUE(utm.SaveWayBill(id, QString(), 4, marks, grid, 0, QDateTime(QDate(2024, 6, 1), QTime()), "3", *tree));
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT num || date FROM utm_ttn WHERE id=%s", {id}, ""), "21715040000");
  // The XML must agree with the row: the call passed number 3 and 1 June, yet the text carries the
  // kept number 2 and 7 May.
  EXPECT_TRUE(Body(id).contains("<wb:NUMBER>2</wb:NUMBER>"));
  EXPECT_TRUE(Body(id).contains("<wb:Date>2024-05-07</wb:Date>"));
  // A row that is gone is not reported saved.
  QString gone = "999";
  EXPECT_FALSE(utm.SaveWayBill(gone, QString(), 4, marks, grid, 0, QDateTime(QDate(2024, 6, 1), QTime()), "3", *tree));
  // The failed save must not fall back to inserting, so the table still holds just the one row.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_ttn", ""), "1");
}

// The first line matches position K1 and the second asks for ZZ, which the template lacks. One
// unmatched line must stop the whole save, so the good first line leaves no row behind either.
TEST_F(UtmOutgoingWayBills, KeyWithoutPositionRaisesAndStoresNothing) {
  std::unique_ptr<TNode> tree = Template(4, Ul10());
  TMarksList marks;
  QString id;
  const TUtmGridRows grid{{"1", "", "", "", "1", "10", "10", "FA-1", "FB-2", "", "K1"},
                          {"2", "", "", "", "1", "10", "10", "FA-1", "FB-2", "", "ZZ"}};
  // Written out instead of EXPECT_THROW because the message text is checked too. The message puts
  // a comma after each existing position, hence the one at its end.
  try {
    (void)utm.SaveWayBill(id, QString(), 4, marks, grid, 0, QDateTime(QDate(2024, 5, 6), QTime()), "1", *tree);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "В ТТН не найдена позиция с идентификатором ZZ. Существующие позиции K1,");
  }
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_ttn", ""), "0");
}

// Our own organisation in a document we post has what the register's schema
// requires of it, or the document does not go: the log says what is missing
// and where to fill it in. Documents without our organisation go as before.
TEST_F(UtmOutgoingWayBills, OwnOrganisationIsCheckedBeforePosting) {
  // The second comma-separated item, 50, is the region code. The refused cases either leave that
  // item blank, so only the region is missing, or clear the whole address, so the log names region
  // and address together.
  const QString complete = "141400,50,,Химки,,Лесная,5,,,";
  const struct {
    const char* name;
    int version, kind;
    QString address;  // the organisation's
    QString missing, cardFields;  // what the log names; empty: posted
  } cases[] = {
      {"v4 return without a region", 4, 0, "141400,,,Химки,,Лесная,5,,,", "код региона", "«Регион»"},
      {"v3 shipment without a region", 3, 1, "141400,,,Химки,,Лесная,5,,,", "код региона", "«Регион»"},
      {"v2 return without an address", 2, 0, "", "код региона, адрес", "«Регион», «Адрес»"},
      {"v4 shipment", 4, 1, complete, "", ""},
      {"v3 return", 3, 0, complete, "", ""},
      {"v2 return", 2, 0, complete, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is later compared as a whole list and the POST requests are counted, so leftovers
    // from the previous case would break both checks.
    ClearMessages();
    fake.ClearRequests();
    utm.Org.ADDRESS = c.address;
    std::unique_ptr<TNode> tree = Template(c.version, Ul10());
    TMarksList marks;
    const TUtmGridRows grid{{"1", "", "", "", "1", "10", "10", "FA-1", "FB-2", "", "K1"}};
    QString id;
    ASSERT_TRUE(utm.SaveWayBill(id, QString(), c.version, marks, grid, c.kind, QDateTime(QDate(2024, 5, 6), QTime()),
                                "1", *tree));
    // Saving accepted the incomplete organisation; the refusal comes only at this step. A posted
    // document means exactly one POST and status 10, a refused one no POST and status 0.
    const bool sent = utm.SendStoredWayBill(id);
    EXPECT_EQ(sent, c.missing.isEmpty()) << MessageList().join("\n").toStdString();
    int posts = 0;
    for (const TFakeUtmRequest& r : fake.Requests()) posts += r.Method == "POST";
    EXPECT_EQ(posts, sent ? 1 : 0);
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), sent ? "10" : "0");
    if (sent) continue;
    // Equality, not a search: a refusal must log these three lines in this order and nothing else.
    EXPECT_EQ(MessageList(),
              (QStringList{"Документ не отправлен: у отправителя (вашей организации) не заполнено: " + c.missing +
                               ". ЕГАИС не примет документ без этого.",
                           "Откройте документ, нажмите кнопку «…» у поля «Отправитель:» и заполните " + c.cardFields +
                               ".",
                           "Чтобы новые документы получали эти данные, заполните их в реквизитах организации "
                           "(«Изменить реквизиты», поле «Адрес»: регион выбирается в редакторе адреса) или в "
                           "карточке подразделения."}));
  }
  // With our address empty, a check that looked at the settings instead of the document's own
  // parties would refuse these types as well.
  utm.Org.ADDRESS.clear();
  for (const char* type : {"TransferToShop", "WayBillAct_v4", "ActWriteOff_v3", "QueryRests_v2"}) {
    SCOPED_TRACE(type);
    QString replyId;
    EXPECT_TRUE(utm.SendXml("<x/>", utm.GetURL(QString("opt/in/") + type), replyId, "x.xml"));
  }
}

// What the register's schema refuses in the parties of a posted waybill:
// every oref:UL and oref:FL under wb:Shipper and wb:Consignee needs a
// two-digit region code, an INN of ten (UL) or twelve (FL) digits, a
// nine-digit KPP (UL only), a FSRAR id, a full name and a short name of at
// most 64 characters. Read from the text as posted.
QStringList SchemaFaults(const QByteArray& body) {
  // Works as a small state machine: party is set between the start and end of a shipper or
  // consignee, kind inside its UL or FL element, and v gathers that element's fields. The fields
  // are judged when the element closes. Faults read like "wb:Consignee/oref:UL/KPP", and an empty
  // list means the text passed.
  QStringList faults;
  QXmlStreamReader r(body);
  QString party, kind;
  QMap<QString, QString> v;
  int parties = 0;
  const auto match = [](const QString& value, const char* pattern) {
    return QRegularExpression(QString("^(%1)$").arg(QString::fromLatin1(pattern))).match(value).hasMatch();
  };
  while (!r.atEnd()) {
    r.readNext();
    const QString n = r.qualifiedName().toString();
    if (r.isStartElement()) {
      if (n == "wb:Shipper" || n == "wb:Consignee") {
        party = n;
      } else if (!party.isEmpty() && (n == "oref:UL" || n == "oref:FL")) {
        kind = n;
        v.clear();
      } else if (!kind.isEmpty() && n != "oref:address") {
        // readElementText consumes the element up to its end tag and reports an error on child
        // elements. The address is therefore left out, so the loop walks into it and its
        // RegionCode lands in the same flat map.
        v.insert(n, r.readElementText());
      }
    } else if (r.isEndElement() && n == kind && !kind.isEmpty()) {
      ++parties;
      const bool ul = kind == "oref:UL";
      const auto fault = [&](const char* field) { faults << party + "/" + kind + "/" + field; };
      // An absent field reads as an empty string, which fails the pattern, so missing and
      // malformed values are reported alike.
      if (!match(v.value("oref:RegionCode"), "\\d{2}")) fault("RegionCode");
      if (!match(v.value("oref:INN"), ul ? "\\d{10}" : "\\d{12}")) fault("INN");
      // A UL must have nine digits; an FL must not have the element at all, not even an empty one.
      if (ul ? !match(v.value("oref:KPP"), "\\d{9}") : v.contains("oref:KPP")) fault("KPP");
      if (v.value("oref:ShortName").size() > 64) fault("ShortName");
      if (v.value("oref:FullName").isEmpty()) fault("FullName");
      if (v.value("oref:ClientRegId").isEmpty()) fault("ClientRegId");
      kind.clear();
    } else if (r.isEndElement() && n == party) {
      party.clear();
    }
  }
  // A parse error also ends the loop, so it has to be reported here, or broken XML could pass as a
  // short document.
  if (r.hasError()) faults << r.errorString();
  // Without this count, a text with no recognised party would yield no faults and look valid.
  if (parties != 2) faults << QString("parties: %1").arg(parties);
  return faults;
}

// Every party of a waybill we post (our organisation as the shipper, the
// consignee) in the forms the register's schema refuses and accepts: typed
// into the organisation card behind "…", typed in the address editor or
// pasted into the organisation's details, or stored by an older version.
// A refused one posts nothing and the log names the field and where to fill
// it; an accepted one is posted and its parties are what the schema takes.
TEST_F(UtmOutgoingWayBills, PartiesInTheFormsTheSchemaRefusesAreNotPosted) {
  const QString name77 = "Общество с ограниченной ответственностью Магазин у дома на Лесной улице дом 5";
  // The expected messages quote 77 characters, and the name must exceed the limit of 64, so the
  // length is pinned before the cases use it.
  ASSERT_EQ(name77.size(), 77);
  // Acceptable in every field; a case alters its own copy, so a refusal can only come from what
  // that case changed.
  const TOrgCardValues consignee{"Винный склад", "ООО \"Винный склад\"", "010000000101", "7701000001",
                                 "770101001",    "77",                   "г. Москва, ул. Новая, 1"};
  using Card = std::function<void(TOrgCardValues&)>;
  using Stored = std::function<void(QByteArray&)>;
  // The defaults describe a waybill that is posted, and a case names just what differs. Bad values
  // arrive by three routes: the organisation's settings, an organisation card, or an edit of the
  // stored bytes. Designated initializers must follow the order in which the fields are declared.
  const struct {
    const char* name;
    int version = 4;
    QString address = "141400,50,,Химки,,Лесная,5,,,", kpp = "500101001", inn = "5001000002", orgName = "";
    Card shipperCard = nullptr, consigneeCard = nullptr;  // typed into the card behind "…"
    Stored stored = nullptr;                              // the row as an older version left it
    QString refused = "";  // a line of the log; empty: posted
    QString where = "";    // the line that says where to fill it
  } cases[] = {
      {.name = "shipper's region typed as a name",
       .shipperCard = [](TOrgCardValues& v) { v.Region = "Москва"; },
       .refused = "у отправителя (вашей организации) неверно заполнено: код региона «Москва» (нужно: две цифры).",
       .where = "у поля «Отправитель:» и заполните «Регион»."},
      {.name = "shipper's region typed as one digit", .version = 3,
       .shipperCard = [](TOrgCardValues& v) { v.Region = "2"; }, .refused = "код региона «2» (нужно: две цифры)"},
      {.name = "shipper's region typed 7", .shipperCard = [](TOrgCardValues& v) { v.Region = "7"; },
       .refused = "код региона «7» (нужно: две цифры)"},
      {.name = "shipper's region typed with spaces", .version = 2,
       .shipperCard = [](TOrgCardValues& v) { v.Region = " 77 "; }, .refused = "код региона « 77 » (нужно: две цифры)"},
      {.name = "address editor kept an unknown name", .address = "141400,Моск,,Химки,,Лесная,5,,,",
       .refused = "у отправителя (вашей организации) неверно заполнено: код региона «Моск»",
       .where = "у поля «Отправитель:» и заполните «Регион»."},
      {.name = "address editor kept a short code", .address = "141400,7,,Химки,,Лесная,5,,,",
       .refused = "код региона «7»"},
      {.name = "address pasted into the details", .address = "141400, Московская обл., г. Химки, ул. Лесная, д. 5",
       .refused = "код региона «Московская обл.»"},
      {.name = "consignee's region typed as a name", .consigneeCard = [](TOrgCardValues& v) { v.Region = "Москва"; },
       .refused = "Документ не отправлен: у получателя неверно заполнено: код региона «Москва» (нужно: две цифры).",
       .where = "у поля «Получатель:» и заполните «Регион»."},
      {.name = "consignee's region left empty", .consigneeCard = [](TOrgCardValues& v) { v.Region.clear(); },
       .refused = "у получателя не заполнено: код региона.", .where = "у поля «Получатель:» и заполните «Регион»."},
      {.name = "our KPP of eleven digits", .kpp = "50010100111",
       .refused = "у отправителя (вашей организации) неверно заполнено: КПП «50010100111» (нужно: девять цифр)."},
      {.name = "consignee's KPP of eleven digits", .version = 3,
       .consigneeCard = [](TOrgCardValues& v) { v.Kpp = "77010100111"; },
       .refused = "у получателя неверно заполнено: КПП «77010100111» (нужно: девять цифр).",
       .where = "у поля «Получатель:» и заполните «КПП»."},
      {.name = "consignee's INN of eleven digits", .consigneeCard = [](TOrgCardValues& v) { v.Inn = "77010000011"; },
       .refused = "у получателя неверно заполнено: ИНН «77010000011» (нужно: десять цифр).",
       .where = "заполните «ИНН»."},
      {.name = "a company without KPP is written as a sole trader", .kpp = "",
       .refused = "у отправителя (вашей организации) неверно заполнено: ИНН «5001000002» (нужно: двенадцать цифр)."},
      {.name = "consignee's short name of 77 characters",
       .consigneeCard = [&](TOrgCardValues& v) { v.ShortName = name77; },
       .refused = "у получателя неверно заполнено: наименование из 77 знаков (нужно: не больше 64 знаков).",
       .where = "заполните «Наименование»."},
      {.name = "older version: consignee without a region",
       .stored = [](QByteArray& d) {
         // The search starts at the consignee's opening tag, so the shipper's region earlier in
         // the text is not touched.
         const qsizetype at = d.indexOf("<oref:RegionCode>77</oref:RegionCode>", d.indexOf("<wb:Consignee>"));
         d.remove(at, qstrlen("<oref:RegionCode>77</oref:RegionCode>"));
       },
       .refused = "у получателя не заполнено: код региона."},
      {.name = "older version: our full name of 77 characters as the short name", .orgName = name77,
       .stored = [&](QByteArray& d) {
         // Saving cuts the short name to 64 characters, so the long one can only be put back by
         // editing the stored text. Including the tag in the search leaves the full name alone.
         d.replace("<oref:ShortName>" + name77.left(64).toUtf8() + "</", "<oref:ShortName>" + name77.toUtf8() + "</");
       },
       .refused = "у отправителя (вашей организации) неверно заполнено: наименование из 77 знаков"},
      // Accepted.
      {.name = "a full name of 77 characters", .orgName = name77},
      {.name = "a sole trader", .kpp = "", .inn = "500100000012"},
      {.name = "a consignee with a twelve-digit INN is a sole trader",
       .consigneeCard = [](TOrgCardValues& v) {
         // Twelve digits together with an empty KPP give a valid sole trader. The refused case
         // above has an empty KPP but a ten-digit INN, so it is written as a sole trader whose INN
         // is too short.
         v.Inn = "770100000012";
         v.Kpp.clear();
       }},
      {.name = "v3", .version = 3},
      {.name = "v2", .version = 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    fake.ClearRequests();
    // All four fields are assigned for each case, because utm is shared by the whole loop, and
    // before Template, which builds the shipper from them.
    utm.Org.ADDRESS = c.address;
    utm.Org.KPP = c.kpp;
    utm.Org.INN = c.inn;
    utm.Org.NAME = c.orgName.isEmpty() ? QString("ООО \"Магазин у дома\"") : c.orgName;
    std::unique_ptr<TNode> tree = Template(c.version, Ul10());
    const QString header = QString("Document/WayBill_v%1/Header/").arg(c.version);
    TNode* shipperOrg = GetOrgNode(tree->FindNode(header + "Shipper"));
    if (c.shipperCard) {
      // The card is read first so that only the field under test changes and the rest stays as the
      // template filled it.
      TOrgCardValues v = ReadOrgCard(shipperOrg);
      c.shipperCard(v);
      SaveOrgCard(*shipperOrg, v, true);
    }
    TOrgCardValues v = consignee;
    if (c.consigneeCard) c.consigneeCard(v);
    SaveOrgCard(*GetOrgNode(tree->FindNode(header + "Consignee")), v, true);
    TMarksList marks;
    const TUtmGridRows grid{{"1", "", "", "", "1", "10", "10", "FA-1", "FB-2", "", "K1"}};
    QString id;
    ASSERT_TRUE(utm.SaveWayBill(id, QString(), c.version, marks, grid, 0, QDateTime(QDate(2024, 5, 6), QTime()), "1",
                                *tree));
    if (c.stored) {
      QByteArray data = Body(id).toUtf8();
      const QByteArray before = data;
      c.stored(data);
      // Guards the case itself: if the edit found nothing to replace, the row would be unchanged
      // and the result would say nothing about older data.
      ASSERT_NE(data, before);
      dm->ExecSQLFmt("UPDATE utm_ttn SET data=%s WHERE id=%s", {SqlArg::Blob(data), id}, true);
    }
    const bool sent = utm.SendStoredWayBill(id);
    const QString log = MessageList().join("\n");
    EXPECT_EQ(sent, c.refused.isEmpty()) << log.toStdString();
    int posts = 0;
    for (const TFakeUtmRequest& r : fake.Requests()) posts += r.Method == "POST";
    EXPECT_EQ(posts, sent ? 1 : 0);
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), sent ? "10" : "0");
    if (sent) {
      const QByteArray body = fake.LastRequest().Body;
      // Being posted is not enough: the bytes the fake received are checked independently of the
      // program's own validation.
      EXPECT_EQ(SchemaFaults(body), QStringList()) << body.toStdString();
      if (!c.orgName.isEmpty()) {
        // The full name goes out whole while the short name is its first 64 characters.
        EXPECT_TRUE(body.contains("<oref:FullName>" + c.orgName.toUtf8() + "</oref:FullName>"));
        EXPECT_TRUE(body.contains("<oref:ShortName>" + c.orgName.left(64).toUtf8() + "</oref:ShortName>"));
      }
      continue;
    }
    EXPECT_TRUE(log.contains(c.refused)) << log.toStdString();
    if (!c.where.isEmpty()) EXPECT_TRUE(log.contains(c.where)) << log.toStdString();
  }
}

// SaveReturnWayBill stores ready XML under a given identity, and its suffix picks both the address
// and the file name: "abc_v4" goes to /opt/in/WayBill_v4 as WayBill_v4.xml. The body must arrive
// unchanged.
TEST_F(UtmOutgoingWayBills, PostingStoredWayBills) {
  const struct {
    const char* suffix;
    const char* path;
    const char* file;
  } cases[] = {{"_v4", "/opt/in/WayBill_v4", "WayBill_v4.xml"}, {"_v2", "/opt/in/WayBill_v2", "WayBill_v2.xml"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    QString id;
    ASSERT_TRUE(utm.SaveReturnWayBill(id, QString(), "<x/>", QDateTime(QDate(2024, 5, 6), QTime()), "WBReturnFromMe",
                                      "1", QString("abc") + c.suffix, "", ""));
    ASSERT_TRUE(utm.SendStoredWayBill(id)) << MessageList().join("\n").toStdString();
    const TFakeUtmRequest r = fake.LastRequest();
    EXPECT_EQ(r.Method + " " + r.Path, QString("POST ") + c.path);
    EXPECT_EQ(r.FileName, c.file);
    EXPECT_EQ(r.Body, "<x/>");
    // The reply id the fake handed out is kept as uuid next to status 10.
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status || '|' || uuid FROM utm_ttn WHERE id=%s", {id}, ""),
              "10|" + r.ReplyId);
  }
  QString id;
  ASSERT_TRUE(utm.SaveReturnWayBill(id, QString(), "<x/>", QDateTime(QDate(2024, 5, 6), QTime()), "WBReturnFromMe",
                                    "1", "abc_v3", "", ""));
  // A refusal by the server makes sending return false and leaves status 0, so the document is not
  // marked as sent.
  fake.Answer("/opt/in/WayBill_v3", {.Status = 400, .Body = "<A><error>Нет</error></A>"});
  EXPECT_FALSE(utm.SendStoredWayBill(id));
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), "0");
  // An id without a row raises an exception here, whereas SaveWayBill returns false for one.
  EXPECT_THROW(utm.SendStoredWayBill("999"), Exception);
}

}  // namespace
