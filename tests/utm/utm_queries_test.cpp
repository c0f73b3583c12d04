// The queries sent to the register, the query of marks, and the product and
// mark bookkeeping, against the fake module.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <functional>

#include "core/datamodule.h"
#include "core/settings.h"
#include "services/show_messages.h"
#include "support/egais_docs.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// A file that can't be opened is recorded as a failure without ending the test: readAll() on the
// unopened file then gives an empty array, and the caller goes on with an empty document.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// The default is an empty string, so a query that finds no row reads as "" here. That is why later
// checks compare counts or whole values when a missing row has to show.
QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// "Name=Value" of each qp:Parameter of a query, in order.
QStringList Params(const QByteArray& body) {
  // The lazy groups stop at the first closing tag, so each match stays within one parameter.
  // Whitespace is allowed between the name and the value, but a dot matches no line break, so
  // neither text may span lines.
  static const QRegularExpression re(QStringLiteral("<qp:Name>(.*?)</qp:Name>\\s*<qp:Value>(.*?)</qp:Value>"));
  QStringList out;
  for (auto it = re.globalMatch(QString::fromUtf8(body)); it.hasNext();) {
    const auto m = it.next();
    out << m.captured(1) + "=" + m.captured(2);
  }
  return out;
}

// Members are built in the order declared and destroyed in reverse, so the test environment p
// exists before the fake module and the client, and outlives both.
class UtmQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test sends queries to a
    // module that isn't listening.
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // The frozen clock makes dated output exact: the clients query expects ДАТА=2019-03-07, the
    // barcode query 2019-03-07T10:05:09, and the saved filter result the same NowSecs() as the
    // test reads later.
    utm.Clock = [] { return QDateTime(QDate(2019, 3, 7), QTime(10, 5, 9), QTimeZone::utc()); };
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
};

// Each case pairs one sender with the request it must produce. The shared checks below then
// compare path, file name, root or id element, owner and parameters, so a new sender needs only a
// new row.
TEST_F(UtmQueries, EverySenderPostsItsDocument) {
  const QString code = QStringLiteral("0000000000012345");
  // Only the month and the year of this date reach the queries that take it, as МЕСЯЦ=3 and
  // ГОД=2019, the month without a leading zero.
  const QDate march(2019, 3, 15);
  const struct {
    const char* name;
    // The senders differ in their arguments, so each is wrapped to one signature. The lambdas that
    // use code or march capture by reference, which is fine because both locals outlive the table.
    std::function<bool(TUTM&, QString&)> send;
    const char* path;
    const char* file;
    const char* element;  // as written
    // The whole list is compared, in order. An empty list therefore demands a document without any
    // qp:Parameter, as for the rests queries and the form queries that carry their id in an
    // element of their own.
    QStringList params;
  } cases[] = {
      {"QueryAPByInn", [](TUTM& u, QString& id) { return u.SendQueryAPByInn("7701234567", id); }, "/opt/in/QueryAP_v2",
       "QueryAP_v2.xml", "<ns:QueryAP_v2>", {"ИНН=7701234567"}},
      {"QueryAPByCode", [&](TUTM& u, QString& id) { return u.SendQueryAPByCode(code, id); }, "/opt/in/QueryAP_v2",
       "QueryAP_v2.xml", "<ns:QueryAP_v2>", {"КОД=" + code}},
      {"QueryAP", [&](TUTM& u, QString& id) { return u.SendQueryAP(code, id); }, "/opt/in/QueryAP", "QueryAPSingle.xml",
       "<ns:QueryAP>", {"КОД=" + code}},
      {"QueryRests", [](TUTM& u, QString& id) { return u.SendQueryRests(id); }, "/opt/in/QueryRests_v2",
       "QueryRests_v2.xml", "<ns:QueryRests_v2/>", {}},
      {"QueryRestsShop", [](TUTM& u, QString& id) { return u.SendQueryRestsShop(id); }, "/opt/in/QueryRestsShop_v2",
       "QueryParameters.xml", "<ns:QueryRestsShop_v2/>", {}},
      {"QueryFormF1", [](TUTM& u, QString& id) { return u.SendQueryFormF1("FA-000000012345678", id); },
       "/opt/in/QueryFormF1", "QueryFormF1.xml", "<qf:FormRegId>FA-000000012345678</qf:FormRegId>", {}},
      {"QueryFormF2", [](TUTM& u, QString& id) { return u.SendQueryFormF2("FB-000000098765432", id); },
       "/opt/in/QueryFormF2", "QueryFormF2.xml", "<qf:FormRegId>FB-000000098765432</qf:FormRegId>", {}},
      {"QueryForm2History", [](TUTM& u, QString& id) { return u.SendQueryForm2History("FB-1", id); },
       "/opt/in/QueryForm2History", "QueryForm2History.xml", "<ns:QueryForm2History>", {"RFB=FB-1"}},
      {"QueryClients", [](TUTM& u, QString& id) { return u.SendQueryClients("СИО", "030000000002", id); },
       "/opt/in/QueryClients_v2", "QueryClients_v2.xml", "<ns:QueryClients_v2>",
       {"СИО=030000000002", "ДАТА=2019-03-07"}},
      {"QueryWriteOffCheque", [&](TUTM& u, QString& id) { return u.SendQueryWriteOffCheque(code, id, march); },
       "/opt/in/QueryWriteOffCheque", "QueryWriteOffCheque.xml", "<ns:QueryWriteOffCheque>",
       {"АЛККОД=" + code, "МЕСЯЦ=3", "ГОД=2019"}},
      {"QueryHistoryRestShop", [&](TUTM& u, QString& id) { return u.SendQueryHistoryRestShop(code, id, march); },
       "/opt/in/QueryHistoryRestShop", "QueryHistoryRestShop.xml", "<ns:QueryHistoryRestShop>",
       {"АЛККОД=" + code, "МЕСЯЦ=3", "ГОД=2019"}},
      {"QueryRestBCode", [](TUTM& u, QString& id) { return u.SendQueryRestBCode("FB-2", id); },
       "/opt/in/QueryRestBCode", "QueryRestBCode.xml", "<ns:QueryRestBCode>", {"ФОРМА2=FB-2"}},
      {"QueryNATTN", [](TUTM& u, QString& id) { return u.SendQueryNATTN(id); }, "/opt/in/QueryNATTN",
       "QueryNATTN.xml", "<ns:QueryNATTN>", {"КОД=030000000001"}},
      {"QueryResendDoc",
       [](TUTM& u, QString& id) {
         // This sender hands back no reply id. The "-" marks the case so that the reply id check
         // at the end of the loop lets it through.
         id = QStringLiteral("-");
         return u.SendQueryResendDoc("0100000000000123");
       },
       "/opt/in/QueryResendDoc", "QueryResendDoc.xml", "<ns:QueryResendDoc>", {"WBREGID=0100000000000123"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString replyId;
    // Fatal on purpose: after a failed send, LastRequest() could still be the previous case's
    // request, and the checks below would compare the wrong document.
    ASSERT_TRUE(c.send(utm, replyId));
    const TFakeUtmRequest r = fake.LastRequest();
    EXPECT_EQ(r.Path, c.path);
    EXPECT_EQ(r.PartName, "xml_file");
    EXPECT_EQ(r.FileName, c.file);
    EXPECT_TRUE(r.Body.contains(c.element)) << r.Body.toStdString();
    // The owner's id is never given to the client in this fixture, so it has to come from the
    // module it talks to.
    EXPECT_TRUE(r.Body.contains("<ns:FSRAR_ID>030000000001</ns:FSRAR_ID>"));
    EXPECT_EQ(Params(r.Body), c.params);
    // For "-" the value is compared with itself and passes. In the other cases the id handed to
    // the caller must be the one the module gave for this very request.
    EXPECT_EQ(replyId, replyId == "-" ? QStringLiteral("-") : r.ReplyId);
  }
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join('\n').toStdString();
}

TEST_F(UtmQueries, RestsQueryMatchesItsGoldenFile) {
  // An id other than the fixture's usual 030000000001, to agree with the one written in the golden
  // file. It is set before the first query of this client.
  fake.SetFsrarId("030000194005");
  QString replyId;
  ASSERT_TRUE(utm.SendQueryRests(replyId));
  const QByteArray golden = Fixture("golden_query_rests_v2.xml");
  // Carriage returns are dropped on both sides, so line endings don't matter but every other byte
  // does, indentation included. The golden array is copied first because replace() changes its
  // object in place and golden is const.
  EXPECT_EQ(fake.LastRequest().Body.replace("\r", ""), QByteArray(golden).replace("\r", ""));
}

TEST_F(UtmQueries, RefusedQueryIsFalseWithTheModulesWords) {
  // The body's error element supplies the end of the message and the status its number, giving
  // "Ошибка 400 ...: Нет такого ИНН".
  fake.Answer("/opt/in/QueryAP_v2", {.Status = 400, .Body = "<A><error>Нет такого ИНН</error></A>"});
  QString replyId;
  EXPECT_FALSE(utm.SendQueryAPByInn("7701234567", replyId));
  // A caller can rely on an empty id after a refusal; there is no answer to wait for.
  EXPECT_TRUE(replyId.isEmpty());
  EXPECT_EQ(MessageList(), QStringList{"Ошибка 400 запроса к УТМ ЕГАИС: Нет такого ИНН"});

  // The waybill re-request is silent, and an error status fails it too.
  ClearMessages();
  fake.Answer("/opt/in/QueryResendDoc", {.Status = 500});
  EXPECT_FALSE(utm.SendQueryResendDoc("0100000000000123"));
  EXPECT_TRUE(MessageList().isEmpty());
}

TEST_F(UtmQueries, BarcodeQueryNumbersAndFilesTheMarkNumbers) {
  QString replyId;
  // Each number is cut by position: "101-001234567890" becomes type 101, rank 001 and number
  // 234567890. Identity counts the marks within the query from 1, while QueryNumber counts the
  // queries.
  ASSERT_TRUE(utm.SendQueryBarcode({"101-001234567890", "102-002000000001"}, replyId));
  QByteArray body = fake.LastRequest().Body;
  EXPECT_EQ(fake.LastRequest().FileName, "QueryBarcode.xml");
  EXPECT_TRUE(body.contains("<bk:QueryNumber>1</bk:QueryNumber>"));
  EXPECT_TRUE(body.contains("<bk:Date>2019-03-07T10:05:09</bk:Date>"));
  // Removing all whitespace lets the nested elements be compared as one string, whatever the
  // indentation of the document.
  const QString flat = QString::fromUtf8(body).remove(QRegularExpression("\\s"));
  EXPECT_TRUE(flat.contains("<bk:Mark><bk:Identity>1</bk:Identity><bk:Type>101</bk:Type><bk:Rank>001</bk:Rank>"
                            "<bk:Number>234567890</bk:Number></bk:Mark><bk:Mark><bk:Identity>2</bk:Identity>"
                            "<bk:Type>102</bk:Type><bk:Rank>002</bk:Rank><bk:Number>000000001</bk:Number>"))
      << flat.toStdString();
  // The counter is stored once the module has accepted the query, so it holds the number of the
  // last accepted one.
  EXPECT_EQ(TSettings::GetValue(kSettingQueryBarcodeNum), "1");

  // A refused query keeps the counter, yet its numbers are filed.
  fake.Answer("/opt/in/QueryBarcode", {.Status = 503});
  // The stored counter is 1, so this attempt goes out as number 2. The refusal leaves 1 in the
  // settings, which means the next query will use 2 again.
  EXPECT_FALSE(utm.SendQueryBarcodeMark("103-003111111111"));
  EXPECT_TRUE(fake.LastRequest().Body.contains("<bk:QueryNumber>2</bk:QueryNumber>"));
  EXPECT_EQ(TSettings::GetValue(kSettingQueryBarcodeNum), "1");
  // A marka of 0 means that the mark behind the number is not known yet. The inner SELECT fixes
  // the order in which group_concat sees the rows.
  EXPECT_EQ(Val("SELECT group_concat(number || ':' || marka, ' ') FROM (SELECT * FROM unreadable_marks ORDER BY number)"),
            "101-001234567890:0 102-002000000001:0 103-003111111111:0");

  // The register's answer fills in the mark; asking again does not add a row.
  ASSERT_TRUE(utm.StoreUnreadableMark("101-001234567890", "22N0000ABCDEF"));
  // The table holds the mark's numeric id, not its text; the text is found through new_marks under
  // the same id, as the next check shows.
  EXPECT_EQ(Val("SELECT marka FROM unreadable_marks WHERE number='101-001234567890'"), GetMarkId("22N0000ABCDEF"));
  EXPECT_EQ(Val("SELECT marka FROM new_marks WHERE id=" + GetMarkId("22N0000ABCDEF")), "22N0000ABCDEF");
  EXPECT_EQ(Val("SELECT count(*) FROM unreadable_marks"), "3");
}

TEST_F(UtmQueries, BarcodeQueryWithoutAStoredCounterStartsAtOne) {
  fake.Answer("/opt/in/QueryBarcode", {.Status = 400});
  EXPECT_FALSE(utm.SendQueryBarcodeMark("101-001234567890"));
  EXPECT_TRUE(fake.LastRequest().Body.contains("<bk:QueryNumber>1</bk:QueryNumber>"));
  // A refusal must not create the setting either, so the next attempt starts at 1 again. The mark
  // number is filed all the same, with 0 for its mark.
  EXPECT_EQ(Val("SELECT count(*) FROM settings WHERE subsection='QUERYBARCODE'"), "0");
  EXPECT_EQ(Val("SELECT marka FROM unreadable_marks WHERE number='101-001234567890'"), "0");
}

TEST_F(UtmQueries, MarkFilterRemovesTheMarksTheModuleNames) {
  const QString a = "22N00001", b = "22N00002", c = "22N00003";
  fake.SetFilteredMarks({b});
  // The empty entry is there to show that positions survive: it is not sent, yet it stays in the
  // list between a and c after b is taken out.
  QStringList marks{a, b, "", c};
  ASSERT_TRUE(utm.FilterMarks(marks));
  EXPECT_EQ(marks, QStringList({a, "", c}));
  const QByteArray sent = fake.LastRequest().Body;
  EXPECT_EQ(fake.LastRequest().FileName, "QueryFilter.xml");
  EXPECT_EQ(sent.count("<bc>"), 3) << sent.toStdString();  // none for the empty entry
  EXPECT_TRUE(sent.contains("xmlns=\"http://fsrar.ru/WEGAIS/QueryFilter\""));
  EXPECT_FALSE(sent.contains("xmlns:xsi"));

  // The stored result: the named marks with "-", in the caller's order.
  QString id;
  // The same filter is still set in the module, so b is again the one named. The row is stored as
  // ready at once, because this query is answered in its own response and has no reply to wait
  // for.
  ASSERT_TRUE(utm.SaveQueryFilter({a, b, "", c}, id));
  EXPECT_EQ(Val("SELECT note || '|' || vid || '|' || ready || '|' || date FROM utm_queries WHERE id='" + id + "'"),
            "Наличие марок|Наличие марок|1|" + QString::number(utm.NowSecs()));
  // The cast turns the stored document into text so that it can be searched. In it the empty entry
  // has no bc element at all, and b appears as -22N00002.
  const QString data = Val("SELECT CAST(data AS TEXT) FROM utm_queries WHERE id='" + id + "'");
  const QString flat = QString(data).remove(QRegularExpression("\\s"));
  EXPECT_TRUE(flat.contains("<ns:ReplyFilter><result/><bc>22N00001</bc><bc>-22N00002</bc><bc>22N00003</bc>"
                            "</ns:ReplyFilter>"))
      << flat.toStdString();

  // A refusal: its words, and the list as it was.
  fake.Answer("/opt/in/QueryFilter", {.Status = 400, .Body = "<A><error>Неверный формат</error></A>"});
  // The list is filled anew because the successful call above removed b from it.
  marks = {a, b};
  EXPECT_FALSE(utm.FilterMarks(marks));
  EXPECT_EQ(marks, QStringList({a, b}));
  QString error;
  std::unique_ptr<TNode> reply;
  // This call returns the words through error and shows nothing itself, leaving it to the caller
  // to report them.
  EXPECT_FALSE(utm.SendQueryFilter(marks, error, reply));
  EXPECT_EQ(error, "Ошибка 400 запроса к УТМ ЕГАИС: Неверный формат");
  fake.Answer("/opt/in/QueryFilter", {.BrokenXml = true});
  EXPECT_FALSE(utm.SendQueryFilter(marks, error, reply));
  EXPECT_EQ(error, "Не удалось прочитать ответ УТМ!");
  EXPECT_FALSE(utm.SaveQueryFilter(marks, id));
  // Exactly one message after four failed calls: FilterMarks and SendQueryFilter stay silent, and
  // only SaveQueryFilter reports to the user.
  EXPECT_EQ(MessageList(), QStringList{"Не удалось прочитать ответ УТМ!"});
}

TEST_F(UtmQueries, RestsQueriesAreRecordedUnderTheModulesOrganisation) {
  QString replyId;
  // With no organisation or subdivision on record for the module's id, the note falls back to the
  // id itself.
  ASSERT_TRUE(utm.QueryRestsReg1());
  EXPECT_EQ(Val("SELECT note || '|' || vid || '|' || ready FROM utm_queries"),
            "FSRAR_ID 030000000001|Остатки (регистр 1)|0");
  dm->ExecSQL("DELETE FROM utm_queries", true);
  // The organisation has an empty fsrar_id and its subdivision the module's, so the match is made
  // through the subdivision and the note joins both names.
  dm->ExecSQL("INSERT INTO org (id, name, fsrar_id) VALUES (1, 'ООО \"Ромашка\"', '')", true);
  dm->ExecSQL("INSERT INTO podr (id, org, name, fsrar_id) VALUES (1, 1, 'Магазин №2', '030000000001')", true);
  ASSERT_TRUE(utm.QueryRestsReg1());
  ASSERT_TRUE(utm.QueryRestsReg2());
  EXPECT_EQ(Val("SELECT group_concat(note || '|' || vid, ';') FROM (SELECT * FROM utm_queries ORDER BY vid)"),
            "ООО \"Ромашка\" Магазин №2|Остатки (регистр 1);Остатки (регистр 2)|Остатки (регистр 2)");
  // The row's id is the reply id from the module, which is what lets a later answer be matched to
  // its query.
  EXPECT_EQ(Val("SELECT id FROM utm_queries WHERE vid='Остатки (регистр 2)'"), fake.LastRequest().ReplyId);

  fake.Answer("/opt/in/QueryRests_v2", {.Status = 500});
  // A query the module refused leaves no row behind, since no answer would ever complete it; the
  // two earlier rows remain.
  EXPECT_FALSE(utm.QueryRestsReg1());
  EXPECT_EQ(Val("SELECT count(*) FROM utm_queries"), "2");
}

// ---------------------------------------------------------------------------
// Products and marks

std::unique_ptr<TNode> Rests(const char* fixture) {
  // SetUp registers only the document nodes. The reply nodes have to be known before a rests reply
  // is parsed into them.
  RegisterUtmReplyNodes();
  return TNode::CreateFromBlob("TN_RESTS", Fixture(fixture), false, false);
}

TEST_F(UtmQueries, ProductsOfBothRegistersRests) {
  // Register 1: each form-2 id learns its alccode once.
  auto reg1 = Rests("reply_rests_v2.xml");
  // The node belongs to the tree in reg1, so the pointer is good only as long as reg1 lives.
  TNode* products = reg1->FindNode("Document/ReplyRests_v2/Products");
  ASSERT_TRUE(products);
  // A pair stored beforehand under a different alccode shows that an id already known is left
  // alone: "kept" survives, while the id ending in 432 is added from the reply.
  dm->ExecSQL("INSERT INTO f2_alccodes (f2, alccode) VALUES ('FB-000000098765433', 'kept')", true);
  ASSERT_TRUE(utm.StoreProduct(*products, "rst:StockPosition", false));
  EXPECT_EQ(Val("SELECT group_concat(f2 || '=' || alccode, ' ') FROM (SELECT * FROM f2_alccodes ORDER BY f2)"),
            "FB-000000098765432=0000000000012345 FB-000000098765433=kept");
  EXPECT_EQ(Val("SELECT name || '|' || egais || '|' || producer_id FROM utm_goods WHERE id='0000000000012345'"),
            "Водка \"Пшеничная\"|1|010000000202");
  EXPECT_TRUE(Val("SELECT CAST(data AS TEXT) FROM utm_goods WHERE id='0000000000012345'").contains("Пшеничная"));

  // Register 2: no form-2 ids.
  auto reg2 = Rests("reply_rests_shop_v2.xml");
  // The table is emptied so that the zero below speaks for the second register alone.
  dm->ExecSQL("DELETE FROM f2_alccodes", true);
  ASSERT_TRUE(utm.StoreProduct(*reg2->FindNode("Document/ReplyRestsShop_v2/Products"), "rst:ShopPosition", false));
  EXPECT_EQ(Val("SELECT count(*) FROM f2_alccodes"), "0");
  EXPECT_EQ(Val("SELECT producer_id FROM utm_goods WHERE id='0000000000054321'"), "010000000505");
}

// A card is rewritten if it lacks egais, if its producer differs from the reply's, or if force is
// set; a complete card with the same producer keeps its name. The four cases take these in turn,
// with "полная" kept only in the second.
TEST_F(UtmQueries, ProductCardsAreCompletedOrKept) {
  auto reg2 = Rests("reply_rests_shop_v2.xml");
  TNode& products = *reg2->FindNode("Document/ReplyRestsShop_v2/Products");
  // IFNULL is needed because joining with a NULL would make the whole result NULL and hide the
  // name as well.
  const QString card = "SELECT name || '|' || IFNULL(egais, '-') FROM utm_goods WHERE id='0000000000054321'";
  const struct {
    const char* stored;  // the card before: name, egais, producer
    bool force;
    const char* after;
  } cases[] = {
      {"('0000000000054321', 'из накладной', NULL, NULL)", false, "Коньяк \"Старый\"|1"},
      {"('0000000000054321', 'полная', 1, '010000000505')", false, "полная|1"},
      {"('0000000000054321', 'полная', 1, '010000000505')", true, "Коньяк \"Старый\"|1"},
      {"('0000000000054321', 'другой завод', 1, '010000000999')", false, "Коньяк \"Старый\"|1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    dm->ExecSQL("DELETE FROM utm_goods", true);
    // The row is pasted in as SQL text, which is how a case can give NULL for egais and
    // producer_id.
    dm->ExecSQL(QStringLiteral("INSERT INTO utm_goods (id, name, egais, producer_id) VALUES %1").arg(c.stored), true);
    ASSERT_TRUE(utm.StoreProduct(products, "rst:ShopPosition", c.force));
    EXPECT_EQ(Val(card), c.after);
  }
}

TEST_F(UtmQueries, AFailedProductStoreLeavesNothing) {
  auto reg1 = Rests("reply_rests_v2.xml");
  // The second card cannot be written: the first one and its form-2 id go too.
  dm->ExecDirect("CREATE TEMP TRIGGER refuse BEFORE INSERT ON utm_goods WHEN NEW.id='0000000000067890' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(utm.StoreProduct(*reg1->FindNode("Document/ReplyRests_v2/Products"), "rst:StockPosition", false));
  // Committing makes permanent whatever the failed call might have left pending, so the counts
  // show that it rolled back its own work.
  dm->Commit();
  // The two counts are joined as text, so "00" means both tables are empty.
  EXPECT_EQ(Val("SELECT count(*) FROM utm_goods") + Val("SELECT count(*) FROM f2_alccodes"), "00");
}

// A product answer of either format; the second one with the first product
// of the register-1 rests fixture.
QByteArray ReplyAP(bool v2) {
  // Stays empty for the first format, whose answer then has a Products element with nothing in it.
  QByteArray product;
  if (v2) {
    const QByteArray rests = Fixture("reply_rests_v2.xml");
    // 13 is the length of "<rst:Product>", so the cut holds only the children. They keep their
    // pref and oref prefixes, which the envelope below therefore has to declare; only the wrapping
    // tag changes from rst to rap.
    const qsizetype from = rests.indexOf("<rst:Product>") + 13, to = rests.indexOf("</rst:Product>");
    product = "<rap:Product>" + rests.mid(from, to - from) + "</rap:Product>";
  }
  const QByteArray reply = v2 ? "ns:ReplyAP_v2" : "ns:ReplyAP";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
         "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:rap=\"http://fsrar.ru/WEGAIS/ReplyAP_v2\" "
         "xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" xmlns:oref=\"http://fsrar.ru/WEGAIS/ClientRef_v2\">"
         "<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document><" +
         reply + "><rap:Products>" + product + "</rap:Products></" + reply + "></ns:Document></ns:Documents>";
}

TEST_F(UtmQueries, ProductAnswersIntoTheGoodsDirectory) {
  // Queries never sent: nothing is asked of the module.
  const QStringList wanted{"0000000000012345"};
  // The alccode is looked up among the recorded queries first. With none on record there is no
  // reply id to look for, so the import fails before any request.
  EXPECT_FALSE(utm.ImportReplyAP(&wanted, true));
  EXPECT_TRUE(fake.Requests().isEmpty());

  // The fourth field is the reply id: "r2" ties this answer to the query recorded below. The third
  // is the number in the document's address, as in /opt/out/ReplyAP/2.
  fake.AddDocument({"out", "ReplyAP_v2", "1", "r2", ReplyAP(true)});
  fake.AddDocument({"out", "ReplyAP", "2", "r1", ReplyAP(false)});
  // Without alccodes only answers of the first format are read.
  EXPECT_TRUE(utm.ImportReplyAP(nullptr, false));
  QStringList gets;
  for (const auto& r : fake.Requests()) gets << r.Method + " " + r.Path;
  // The list is fetched once and then only the first-format answer; the ReplyAP_v2 document is
  // listed but not downloaded.
  EXPECT_EQ(gets, QStringList({"GET /opt/out", "GET /opt/out/ReplyAP/2"}));

  // The newest query of the alccode finds its answer; its card is stored and
  // its product becomes goods. The answers stay in the module.
  dm->ExecSQL("INSERT INTO utm_queries (id, date, note) VALUES ('old', 1, 'AlcCode: 0000000000012345'), "
              "('r2', 2, 'AlcCode: 0000000000012345')",
              true);
  // Both queries name the alccode, and date 2 beats date 1, so "r2" is the id searched for. No
  // answer in the module belongs to "old", so choosing that one would find nothing.
  EXPECT_TRUE(utm.ImportReplyAP(&wanted, true));
  EXPECT_EQ(Val("SELECT egais || '|' || producer_id FROM utm_goods WHERE id='0000000000012345'"), "1|010000000202");
  EXPECT_EQ(Val("SELECT name FROM goods WHERE alccode='0000000000012345'"), "Водка \"Пшеничная\"");
  EXPECT_EQ(fake.Documents("out").size(), 2);
}

TEST_F(UtmQueries, SoldMarkMessages) {
  // 1552003200 is midnight UTC on 08.03.2019, the date the messages print. Only ids 5, 6 and 7
  // exist, so 55, 66 and 77 below stand for sales whose document is gone and get the wording
  // without number and date.
  dm->ExecSQL("INSERT INTO utm_cheque (id, num, date) VALUES (5, '17', 1552003200)", true);
  dm->ExecSQL("INSERT INTO utm_tts (id, num, date, vid) VALUES (6, 'С-3', 1552003200, 3)", true);
  dm->ExecSQL("INSERT INTO utm_mu (id, num, date, vid) VALUES (7, 'М-4', 1552003200, 1)", true);
  // M2 has a row but no document in it and counts as not sold. M3 has all three, and the cheque is
  // the one reported, ahead of the write-off and the mark accounting document.
  const struct {
    const char* mark;
    const char* columns;  // cheque_id, awr_id, mu_id; empty: no row
    const char* message;  // empty: not sold
  } cases[] = {
      {"M1", "", ""},
      {"M2", "NULL, NULL, NULL", ""},
      {"M3", "5, 6, 7", "Товар в строке 3 был ранее продан по чеку № 17 от 08.03.2019. Отключить контроль можно в настройках"},
      {"M4", "55, NULL, NULL",
       "Товар в строке 3 был ранее продан! Найти продажу можно в списке чеков, отключить контроль можно в настройках"},
      {"M5", "NULL, 6, NULL",
       "Товар в строке 3 был ранее списан из 2 регистра документом № С-3 от 08.03.2019. Отключить контроль можно в "
       "настройках"},
      {"M6", "NULL, 66, NULL", "Товар в строке 3 был ранее списан из 2 регистра! Отключить контроль можно в настройках"},
      {"M7", "NULL, NULL, 7",
       "Товар в строке 3 был ранее списан документом марочного учета № М-4 от 08.03.2019. Отключить контроль можно в "
       "настройках"},
      {"M8", "NULL, NULL, 77",
       "Товар в строке 3 был ранее списан документом марочного учета! Отключить контроль можно в настройках"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    if (*c.columns)
      dm->ExecSQL(QStringLiteral("INSERT INTO sold_marks (marka, cheque_id, awr_id, mu_id) VALUES (%1, %2)")
                      .arg(GetMarkId(c.mark), c.columns),
                  true);
    // A value no message could have, to show that the text is left as it was when the mark is not
    // sold.
    QString message = "untouched";
    // The result is true when the mark may be sold, which here is exactly when the case expects no
    // message. The 3 is the line number quoted in the text.
    EXPECT_EQ(utm.CheckSoldMarks(c.mark, 3, message), !*c.message);
    EXPECT_EQ(message, *c.message ? QString::fromUtf8(c.message) : QStringLiteral("untouched"));
  }
}

TEST(UtmMarks, RehashKeepsTheRowOfTheNewIdWhereBothExist) {
  TTestProgram p;
  const QString mark = "22N0000123ABC";
  // 777 plays an id from an earlier way of hashing, and fresh is what the mark's text hashes to
  // now. The text is kept only in new_marks, so that row is the link from one to the other.
  const qint64 fresh = MarkIdValue(mark), old = 777;
  dm->ExecSQLFmt("INSERT INTO new_marks (id, marka) VALUES (%d, \"%s\")", {old, mark}, true);
  // Both ids are present here, so renaming 777 would give the mark two rows. The row already under
  // the new id wins, with cheque 2, and cheque 1 goes. In marks_f2 only the old id exists, and its
  // row is carried over.
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%d, 1), (%d, 2)", {old, fresh}, true);
  dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f2) VALUES (%d, 'FB-old')", {old}, true);
  RehashMarkIds();
  dm->Commit();
  EXPECT_EQ(Val("SELECT group_concat(marka || ':' || cheque_id) FROM sold_marks"), QString::number(fresh) + ":2");
  EXPECT_EQ(Val("SELECT group_concat(marka || ':' || f2) FROM marks_f2"), QString::number(fresh) + ":FB-old");
  EXPECT_EQ(Val("SELECT group_concat(id) FROM new_marks"), QString::number(fresh));
}

TEST_F(UtmQueries, UnregisteredMarksWrittenOffSinceTheOldestArePurged) {
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Орг')", true);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (2, 1, 'Зал')", true);
  // The subdivision is passed as SQL text so that "NULL" can mean the organisation itself.
  auto unreg = [](const QString& mark, const char* podr, int date) {
    dm->ExecSQL(QStringLiteral("INSERT INTO unreg_marks (marka, org, podr, date) VALUES (%1, 1, %2, %3)")
                    .arg(GetMarkId(mark), podr)
                    .arg(date),
                true);
  };
  // The documents all belong to organisation 1 and subdivision 2 with status 3; the cases vary
  // only the table, vid, date and contents.
  auto doc = [](const char* table, int vid, int date, const QByteArray& data) {
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (org, podr, date, vid, status, data) VALUES (1, 2, %d, %d, 3, %s)")
                       .arg(QLatin1String(table)),
                   {date, vid, SqlArg::Blob(data)}, true);
  };
  // Nothing waits for the subdivision: no document is read, broken or not.
  doc("utm_tts", 3, 500, "not a document");
  EXPECT_NO_THROW(utm.PurgeUnregMarks("1", "2"));
  // The unreadable document is dated 500, later than the marks added next, so it would be read by
  // the second purge if it stayed.
  dm->ExecSQL("DELETE FROM utm_tts", true);

  // All marks wait since 100, which makes 100 the oldest date. A1 is purged through the document
  // of 150 and A2 through that of 200, while A3 is listed only in one of 50 and stays.
  unreg("A1", "2", 100);
  unreg("A2", "2", 100);
  unreg("A3", "2", 100);
  unreg("B1", "NULL", 100);  // the organisation itself
  // B1 is written off by a document of the subdivision but waits under the organisation itself, so
  // purging subdivision 2 must not touch it.
  doc("utm_tts", 3, 150, ShopWriteOffXml({"A1", "B1"}));
  doc("utm_tts", 3, 50, ShopWriteOffXml({"A3"}));  // before the oldest
  doc("utm_mu", 1, 200, MarkWriteOffXml({"A2"}));
  utm.PurgeUnregMarks("1", "2");
  // What stays: the mark written off before the oldest, and the organisation's own.
  EXPECT_EQ(Val("SELECT count(*) FROM unreg_marks WHERE marka IN (" + GetMarkId("A3") + "," + GetMarkId("B1") + ")"),
            "2");
  // Together with the check above, a total of 2 means that A3 and B1 are the only rows left, hence
  // that A1 and A2 are gone.
  EXPECT_EQ(Val("SELECT count(*) FROM unreg_marks"), "2");
}

}  // namespace
