// The transport-module client against the fake module on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "core/settings.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/scripted_ui.h"
#include "support/test_env.h"
#include "utm/utm_int.h"

namespace {

// Each test gets its own fixture object, hence a new fake module and a new client with nothing
// read yet. The message log is outside the fixture and outlives it, so it is emptied both before
// and after a test; otherwise the checks on exact log contents would see lines left by a
// neighbour.
class UtmClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test sends requests to a
    // module that isn't listening.
    ASSERT_TRUE(fake.Listening());
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // A query in its envelope, as the query senders write it.
  QByteArray Query(const QString& type) {
    // The id comes from GetFsrarId, so the first call also sends a GET to the fake and later calls
    // use the kept id. Tests that count requests or delay answers must allow for that.
    TXMLWrite w("utf-8");
    w.OpenNodeWithAttrs("ns:Documents", {"Version", "xmlns:xsi", "xmlns:ns", "xmlns:qp"},
                        {"1.0", "http://www.w3.org/2001/XMLSchema-instance",
                         "http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01", "http://fsrar.ru/WEGAIS/QueryParameters"});
    w.OpenNode("ns:Owner");
    w.WriteNode("ns:FSRAR_ID", utm.GetFsrarId());
    w.Close();
    w.OpenNode("ns:Document");
    w.OpenNode("ns:" + type);
    // Closing by name also ends the nodes still open inside it, here the type element and
    // ns:Document. The type element stays empty.
    w.Close("ns:Documents");
    return w.Bytes();
  }

  QStringList Messages() const { return MessageList(); }

  TScriptedUI ui;
  TFakeUtm fake;
  TUTM utm;
};

TEST(UtmClientConfig, UrlsAndTimeoutFromSettings) {
  TTestProgram p;
  TUTM utm;
  EXPECT_EQ(utm.Timeout, 20000);  // until the settings are read
  // The slash between port and path is put in once, whether or not the caller writes it, and an
  // empty path gets no slash at all.
  EXPECT_EQ(utm.GetURL("/home"), "http://localhost:8080/home");
  EXPECT_EQ(utm.GetURL(""), "http://localhost:8080");
  EXPECT_EQ(utm.GetURL("opt/out"), "http://localhost:8080/opt/out");

  // Seconds are stored, milliseconds come out, and nothing goes below 10 seconds: "5", "-3", the
  // unreadable "abc" and a lacking row all give 10000, while "11" gives 11000. At the other end
  // 3000000 * 1000 = 3000000000 doesn't fit an int, so the result stops at 2147483647.
  const struct {
    const char* stored;  // nullptr: no row
    int timeout;
  } cases[] = {{nullptr, 10000}, {"5", 10000}, {"10", 10000}, {"11", 11000},
               {"abc", 10000},   {"-3", 10000}, {"3000000", 2147483647}};
  for (const auto& c : cases) {
    if (c.stored)
      TSettings::SetValue("SYSTEM", "", "TIMEOUT", c.stored);
    else
      dm->ExecSQL("DELETE FROM settings WHERE name='TIMEOUT'", true);
    // Settings are read again in each round on the same client, so a value must replace the one
    // from the round before. After "11", for example, "abc" has to bring back 10000 and not keep
    // 11000.
    utm.LoadSettings(QString());
    EXPECT_EQ(utm.Timeout, c.timeout) << (c.stored ? c.stored : "no row");
  }

  // One of host and port set: both are taken as stored.
  TSettings::SetValue("SYSTEM", "", "PORT", "8181");
  TSettings::SetValue("SYSTEM", "", "DONT_CREATE_EMPTY_TTN", "1");
  utm.LoadSettings(QString());
  // The empty host leaves nothing between the slashes and the colon; localhost isn't put in its
  // place.
  EXPECT_EQ(utm.GetURL("x"), "http://:8181/x");
  EXPECT_TRUE(utm.DontCreateEmptyTtn);

  // Several modules: the row of the FSRAR id, and a clear message without one.
  TSettings::SetValue("SYSTEM", "", "MANY_UTM", "1");
  // In this section the id is the key of the row, the host is stored as the name and the port as
  // its value.
  TSettings::SetValue("UTM", "030000000002", "10.0.0.2", "8082");
  utm.LoadSettings("030000000002");
  EXPECT_EQ(utm.GetURL(""), "http://10.0.0.2:8082");
  // An id without a row leaves host and port as they were, so the URL still points to 10.0.0.2.
  // The complaint goes to the user interface and names the id.
  utm.LoadSettings("030000000009");
  EXPECT_EQ(utm.GetURL(""), "http://10.0.0.2:8082");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указаны настройки УТМ для FSRAR_ID:030000000009"});
  utm.LoadSettings(QString());
  // Still one text: an empty id adds no complaint, even with several modules switched on.
  EXPECT_EQ(p.ui.Texts().size(), 1);
}

TEST_F(UtmClient, HomePageGivesIdAndCertificates) {
  EXPECT_TRUE(utm.CheckConnection());
  EXPECT_EQ(utm.GetFsrarId(), "030000000001");
  QString gostFrom, gostTo, rsaFrom, rsaTo;
  EXPECT_TRUE(utm.GetCertificates(gostFrom, gostTo, rsaFrom, rsaTo));
  // All four dates differ, so a swap of GOST with RSA or of start with end shows up in the
  // comparison.
  EXPECT_EQ(QStringList({gostFrom, gostTo, rsaFrom, rsaTo}),
            QStringList({"2024-02-20", "2025-02-20", "2024-01-10", "2025-01-10"}));
  // Read once for the run.
  fake.ClearRequests();
  // The id is kept in the client after the first read, so this call must be answered without any
  // request.
  EXPECT_EQ(utm.GetFsrarId(), "030000000001");
  EXPECT_TRUE(fake.Requests().isEmpty());

  // The root page without the id: /home; only the GOST block: no RSA dates.
  fake.SetIdOnlyOnHome(true);
  fake.SetFsrarId("020000123456");
  // The fake takes the RSA dates first and the GOST dates after them, the reverse of the order in
  // GetCertificates.
  fake.SetCertificates("", "", "2023-05-06", "2024-05-06");
  // Emptying the kept id is what makes the client read the pages again. The RSA dates from the
  // first read are still set at this point, and the new read has to blank them, not just leave
  // them alone.
  utm.FsrarId.clear();
  EXPECT_EQ(utm.GetFsrarId(), "020000123456");
  EXPECT_TRUE(utm.RsaFrom.isEmpty() && utm.RsaTo.isEmpty());
  EXPECT_EQ(utm.GostFrom + " " + utm.GostTo, "2023-05-06 2024-05-06");
  QStringList paths;
  for (const auto& r : fake.Requests()) paths << r.Method + " " + r.Path;
  // The root page is asked first and /home only because the root gave no id. The list holds just
  // these two, since the requests were cleared above and the kept id caused none.
  EXPECT_EQ(paths, QStringList({"GET /", "GET /home"}));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(UtmClient, HomePageWithoutIdIsTriedAgainOnEveryCall) {
  // The page arrives with a good status but holds neither id nor certificates, which is a
  // different case from a module that can't be reached.
  fake.Answer("/home", {.Body = "<html>Сервис недоступен</html>"});
  fake.SetIdOnlyOnHome(true);
  EXPECT_EQ(utm.GetFsrarId(), "");
  QString a, b, c, d;
  EXPECT_FALSE(utm.GetCertificates(a, b, c, d));
  // An empty id isn't kept, so both calls read / and then /home: 2 * 2 = 4 requests.
  EXPECT_EQ(fake.Requests().size(), 4);  // two pages, twice
  EXPECT_TRUE(Messages().isEmpty());

  utm.SetHostPort(fake.Host(), QString::number(TFakeUtm::ClosedPort()));
  EXPECT_FALSE(utm.CheckConnection());
  EXPECT_EQ(utm.GetFsrarId(), "");
  // Two failed calls leave a single line in the log between them, while the pages without an id
  // above left none.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith("Ошибка запроса к УТМ ЕГАИС:")) << Messages()[0].toStdString();
  // The reason follows the colon directly here. SendXml puts a blank there, as the last part of
  // PostFailuresAndTheirTexts checks.
  EXPECT_FALSE(Messages()[0].startsWith("Ошибка запроса к УТМ ЕГАИС: "));
}

TEST_F(UtmClient, PostedQueryGivesTheReceiptUrlAsReplyId) {
  const QByteArray query = Query("QueryRests_v2");
  QString replyId;
  ASSERT_TRUE(utm.SendXml(query, utm.GetURL("opt/in/QueryRests_v2"), replyId, "QueryRests_v2.xml"))
      << Messages().join("\n").toStdString();
  // Taken as a copy right after the post, because the GETs further down become the fake's last
  // request.
  const TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Path, "/opt/in/QueryRests_v2");
  EXPECT_EQ(r.PartCount, 1);
  EXPECT_EQ(r.PartName, "xml_file");
  EXPECT_EQ(r.FileName, "QueryRests_v2.xml");
  EXPECT_TRUE(r.ContentType.contains("xml")) << r.ContentType.toStdString();
  // The body must arrive byte for byte as it was written, with the declaration and line ends
  // untouched.
  EXPECT_EQ(r.Body, query);
  EXPECT_TRUE(r.Body.contains("<ns:FSRAR_ID>030000000001</ns:FSRAR_ID>"));
  EXPECT_FALSE(replyId.isEmpty());
  EXPECT_EQ(replyId, r.ReplyId);

  // The module lists what it took, under the same replyId.
  std::unique_ptr<TNode> list;
  QByteArray raw;
  // TN_Reply names the class the answer is checked against and read into; raw receives the same
  // answer as bytes.
  ASSERT_TRUE(utm.GetNodeStream(utm.GetURL("opt/in"), "TN_Reply", raw, list));
  EXPECT_TRUE(raw.startsWith("<?xml"));
  ASSERT_EQ(list->CountNodes("url"), 1);
  TNode* url = list->FindNode("url");
  EXPECT_EQ(url->GetValue("replyId"), replyId);
  EXPECT_TRUE(url->Text.endsWith("/opt/in/QueryRests_v2/1")) << url->Text.toStdString();
  // The listed URL is a full address and can be fetched as it stands. A failed fetch gives an
  // empty array, which fails the comparison without reading an empty optional.
  EXPECT_EQ(utm.GetStream(url->Text).value_or(QByteArray()), query);
  EXPECT_TRUE(Messages().isEmpty());
}

// How a post ends for each way the module can answer; cheque posts differ
// only where the texts say so.
TEST_F(UtmClient, PostFailuresAndTheirTexts) {
  // Shared by the rows where the XML can be read but a required element is lacking. A cheque post
  // logs the same words with a blank in front.
  const QString receiptCheck = "Квитанция УТМ ЕГАИС не прошла проверку на соответствие схеме";
  const struct {
    const char* name;
    // An empty answer lets the fake reply with its own receipt, and the rows set only what departs
    // from that.
    TFakeUtmAnswer answer;
    bool cheque;
    bool ok;
    QStringList messages;  // the first lines of the message log
    // When a cheque gets a 400, its body goes back to the caller here and the log stays empty; a
    // document post logs the status and the error text. A cheque receipt that can't be read or
    // lacks a node is logged, and this stays empty.
    QString errorBody;     // cheque posts only
  } cases[] = {
      {"receipt", {}, false, true, {}, ""},
      {"receipt with an undeclared element", {.Body = "<A><url>u-1</url><sign>AB</sign><ver>2</ver><x/></A>"},
       false, true, {}, ""},
      {"400 with error element",
       {.Status = 400, .Body = "<?xml version=\"1.0\"?><A><error>Документ не прошел проверку</error><ver>2</ver></A>"},
       false, false, {"Ошибка 400 запроса к УТМ ЕГАИС: Документ не прошел проверку"}, ""},
      {"500 without error element", {.Status = 500, .Body = "сбой"}, false, false,
       {"Ошибка 500 запроса к УТМ ЕГАИС: сбой"}, ""},
      {"redirect", {.Status = 302, .Body = "moved"}, false, false, {"Ошибка 302 запроса к УТМ ЕГАИС: moved"}, ""},
      {"only error and ver", {.Body = "<A><error>Неверный формат</error><ver>2</ver></A>"}, false, false,
       {receiptCheck, "Не найден обязательный узел url", "Не найден обязательный узел sign", "Текст квитанции:",
        "<A><error>Неверный формат</error><ver>2</ver></A>"}, ""},
      {"no sign", {.NoSign = true}, false, false, {receiptCheck, "Не найден обязательный узел sign", "Текст квитанции:"},
       ""},
      {"broken XML", {.BrokenXml = true}, false, false, {"Не удалось прочитать ответ УТМ!"}, ""},
      {"cheque receipt", {}, true, true, {}, ""},
      {"cheque 400", {.Status = 400, .Body = "<A><error>Чек уже отправлен</error></A>"}, true, false, {},
       "<A><error>Чек уже отправлен</error></A>"},
      {"cheque no sign", {.NoSign = true}, true, false, {" " + receiptCheck, "Не найден обязательный узел sign"}, ""},
      {"cheque broken XML", {.BrokenXml = true}, true, false, {"Не удалось прочитать ответ УТМ!"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    // An answer set for a path stays until cleared, so the row before would otherwise still be in
    // force.
    fake.ClearAnswers();
    const QString path = c.cheque ? "/xml" : "/opt/in/QueryAP_v2";
    fake.Answer(path, c.answer);
    std::unique_ptr<TNode> receipt;
    QString errorBody;
    const bool ok = c.cheque ? utm.PostCheque(Query("QueryAP_v2"), utm.GetURL(path), "@Cheque.xml", receipt, errorBody)
                             : utm.PostXml(Query("QueryAP_v2"), utm.GetURL(path), receipt, "QueryAP_v2.xml");
    EXPECT_EQ(ok, c.ok);
    // A receipt is handed over exactly when the post succeeds; one that was read but failed the
    // check is withheld.
    EXPECT_EQ(receipt != nullptr, c.ok);
    if (receipt) {
      EXPECT_FALSE(receipt->GetValue("url").isEmpty());
    }
    if (receipt && c.cheque) {
      EXPECT_FALSE(receipt->GetValue("sign").isEmpty());
    }
    // Only the leading lines are compared, because some rows leave out what follows, such as the
    // receipt's text after "Текст квитанции:".
    EXPECT_EQ(Messages().mid(0, c.messages.size()), c.messages) << Messages().join("\n").toStdString();
    // An empty list matches the start of any log, so silence needs a check of its own.
    if (c.messages.isEmpty()) {
      EXPECT_TRUE(Messages().isEmpty());
    }
    EXPECT_EQ(errorBody, c.errorBody);
    EXPECT_EQ(fake.LastRequest().FileName, c.cheque ? "@Cheque.xml" : "QueryAP_v2.xml");
  }

  // No module at all: the post's text has a blank after the colon, the cheque's none.
  utm.SetHostPort(fake.Host(), QString::number(TFakeUtm::ClosedPort()));
  for (bool cheque : {false, true}) {
    ClearMessages();
    std::unique_ptr<TNode> receipt;
    QString errorBody;
    QString replyId;
    EXPECT_FALSE(cheque ? utm.PostCheque("<Cheque/>", utm.GetURL("xml"), "@Cheque.xml", receipt, errorBody)
                        : utm.SendXml("<A/>", utm.GetURL("opt/in/QueryAP_v2"), replyId, "QueryAP_v2.xml"));
    ASSERT_EQ(Messages().size(), 1);
    const QString expected = cheque ? "Ошибка запроса к УТМ ЕГАИС:" : "Ошибка запроса к УТМ ЕГАИС: ";
    EXPECT_TRUE(Messages()[0].startsWith(expected)) << Messages()[0].toStdString();
    // The cheque's expected text is also the start of the post's, so startsWith alone can't tell
    // them apart. Looking at the next character settles it: no blank for a cheque, exactly one for
    // a post.
    EXPECT_NE(Messages()[0].at(expected.size()), QLatin1Char(' '));
    EXPECT_TRUE(replyId.isEmpty());
  }
}

TEST_F(UtmClient, HungModuleFailsWithinTheTimeout) {
  // Written before the delay is set, since Query reads the id from the module and would itself run
  // into the timeout.
  const QByteArray query = Query("QueryRests_v2");
  fake.Answer("*", {.DelayMs = 5000});
  // Set directly on the client, because LoadSettings gives no less than 10000.
  utm.Timeout = 1000;
  for (bool post : {true, false}) {
    ClearMessages();
    QElapsedTimer clock;
    clock.start();
    QString replyId;
    std::unique_ptr<TNode> node;
    const bool ok = post ? utm.SendXml(query, utm.GetURL("opt/in/QueryRests_v2"), replyId, "QueryRests_v2.xml")
                         : utm.GetNode(utm.GetURL("opt/out"), "TN_Reply", node);
    EXPECT_FALSE(ok);
    EXPECT_GE(clock.elapsed(), 1000) << (post ? "post" : "get");
    // The answer is due after 5000 ms, so a call that waited for it would break this limit. The
    // lower limit shows that the call did wait for the timeout and didn't fail at once for another
    // reason.
    EXPECT_LT(clock.elapsed(), 2500) << (post ? "post" : "get");
    ASSERT_FALSE(Messages().isEmpty());
    // Post and get differ in the blank after the colon, so the prefix stops at the colon to suit
    // both.
    EXPECT_TRUE(Messages().last().startsWith("Ошибка запроса к УТМ ЕГАИС:")) << Messages().last().toStdString();
  }
}

TEST_F(UtmClient, GetWithSchemaCheck) {
  // The document has url and ver but no sign, which makes it fail as a TN_Receipt below.
  // AddOutDocument returns its full address, and the third argument is the replyId shown in the
  // list.
  const QString ticket = fake.AddOutDocument("Ticket", "<A><url>r-1</url><ver>2</ver></A>", "r-1");
  fake.AddOutDocument("ReplyRests_v2", "<ns:Documents xmlns:ns=\"x\"/>");
  std::unique_ptr<TNode> list;
  ASSERT_TRUE(utm.GetNode(utm.GetURL("opt/out"), "TN_Reply", list));
  ASSERT_EQ(list->CountNodes("url"), 2);
  EXPECT_EQ(list->Children[0]->Text, ticket);
  EXPECT_EQ(list->Children[0]->GetValue("replyId"), "r-1");
  // Without a replyId the document is still listed, and the value reads as an empty string.
  EXPECT_EQ(list->Children[1]->GetValue("replyId"), "");

  // A document that lacks a required element.
  std::unique_ptr<TNode> node;
  QByteArray raw;
  EXPECT_FALSE(utm.GetNodeStream(ticket, "TN_Receipt", raw, node));
  EXPECT_EQ(node, nullptr);
  // The log gives the address, each lacking node and then the whole answer, so the cause can be
  // found from the log alone. The wording speaks of an answer, not of a receipt as for posts.
  EXPECT_EQ(Messages(), QStringList({"Ответ от УТМ ЕГАИС не прошел проверку на соответствие схеме", "Адрес: " + ticket,
                                     "Не найден обязательный узел sign", "Текст ответа:",
                                     "<A><url>r-1</url><ver>2</ver></A>"}));

  const struct {
    const char* name;
    TFakeUtmAnswer answer;
    QString message;
  } failures[] = {
      {"broken XML", {.BrokenXml = true}, "Не удалось прочитать ответ УТМ ЕГАИС!"},
      {"error status", {.Status = 503, .Body = "<A><error>Нет связи</error></A>"},
       "Ошибка запроса к УТМ ЕГАИС:HTTP 503 Нет связи"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    ClearMessages();
    fake.Answer("/opt/out", f.answer);
    EXPECT_FALSE(utm.GetNodeStream(utm.GetURL("opt/out"), "TN_Reply", raw, node));
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(Messages(), QStringList{f.message});
    // This has force only where the row's Status isn't zero: with 503 GetStream must give no
    // value. Broken XML may still come back, as GetStream returns bytes and builds no tree.
    EXPECT_FALSE(utm.GetStream(utm.GetURL("opt/out")).has_value() && f.answer.Status);
  }
  // The GetStream call in the last round logs its own failure, which would spoil the exact
  // comparison below.
  ClearMessages();
  EXPECT_FALSE(utm.GetStream(utm.GetURL("/opt/out/Ticket/99")).has_value());
  EXPECT_EQ(Messages(), QStringList{"Ошибка запроса к УТМ ЕГАИС:HTTP 404 Ресурс не найден: /opt/out/Ticket/99"});
}

TEST_F(UtmClient, DeleteIsRecordedAndItsFailureShown) {
  const QString first = fake.AddOutDocument("Ticket", "<A/>");
  const QString second = fake.AddOutDocument("Ticket", "<A/>");
  EXPECT_TRUE(utm.DeleteDocument(first));
  EXPECT_EQ(fake.LastRequest().Method, "DELETE");
  EXPECT_EQ(fake.LastRequest().Path, "/opt/out/Ticket/1");
  ASSERT_EQ(fake.Documents("out").size(), 1);
  EXPECT_TRUE(ui.boxes.isEmpty());

  // Answers are set by path, while AddOutDocument returns a full address.
  const QString path = QUrl(second).path();
  // The method limits this answer to deletes, so a GET of the same path isn't affected.
  fake.Answer(path, {.Method = "DELETE", .Status = 500, .Body = "<A><error>Документ занят</error></A>"});
  EXPECT_FALSE(utm.DeleteDocument(second));
  // A failed delete is shown to the user in a box and not logged; the last check of this test
  // relies on that.
  EXPECT_EQ(ui.LastText(), "Не удалось удалить ресурс " + second + ":HTTP 500 Документ занят");
  EXPECT_EQ(fake.Documents("out").size(), 1);
  EXPECT_EQ(fake.LastRequest().Method, "DELETE");
  EXPECT_EQ(fake.LastRequest().Status, 500);

  // The 500 was set for the second document's path only, so the fake's own 404 answers here.
  EXPECT_FALSE(utm.DeleteDocument(first));  // gone already
  EXPECT_TRUE(ui.LastText().startsWith("Не удалось удалить ресурс " + first + ":HTTP 404")) << ui.LastText().toStdString();
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(UtmClient, FakeAnswersQueryFilterAndServesAFolder) {
  fake.SetFilteredMarks({"MARK-B"});
  TXMLWrite w("utf-8");
  // The filter's namespace is declared as the default one, so the bc elements are written without
  // a prefix.
  w.OpenNodeWithAttrs("ns:Documents", {"Version", "xmlns:ns", "xmlns"},
                      {"1.0", "http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01", "http://fsrar.ru/WEGAIS/QueryFilter"});
  w.OpenNode("ns:Document");
  w.OpenNode("ns:QueryFilter");
  w.WriteNode("bc", "MARK-A");
  w.WriteNode("bc", "MARK-B");
  w.Close("ns:Documents");
  // Posted through the HTTP client and not through SendXml, because the response itself carries
  // the result and its bytes are checked directly.
  const THttpResponse r = utm.NewHttpClient().PostMultipart(utm.GetURL("opt/in/QueryFilter"), {},
                                                            {{"xml_file", "QueryFilter.xml", w.Bytes(), "text/xml"}});
  ASSERT_EQ(r.Status, 200);
  EXPECT_TRUE(r.Body.contains("<bc>MARK-B</bc>"));
  EXPECT_FALSE(r.Body.contains("MARK-A"));
  EXPECT_TRUE(fake.Documents("in").isEmpty());  // answered at once, not listed

  QTemporaryDir dir;
  QDir(dir.path()).mkpath("out/WayBill_v4");
  // The folder under out gives the document type, and a file of the same base name with the ending
  // replyId gives the id for the list.
  QFile doc(dir.filePath("out/WayBill_v4/wb7.xml")), side(dir.filePath("out/WayBill_v4/wb7.replyId"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly) && side.open(QIODevice::WriteOnly));
  doc.write("<ns:Documents/>");
  side.write("abc-7\n");
  // QFile buffers its writes, so both files must be closed before LoadFolder reads them.
  doc.close();
  side.close();
  QString error;
  ASSERT_TRUE(fake.LoadFolder(dir.path(), error)) << error.toStdString();
  // The base name wb7 takes the place of the running number in the address.
  EXPECT_EQ(utm.GetStream(utm.GetURL("opt/out/WayBill_v4/wb7")).value_or(""), "<ns:Documents/>");
  std::unique_ptr<TNode> list;
  ASSERT_TRUE(utm.GetNode(utm.GetURL("opt/out"), "TN_Reply", list));
  // The side file ends with a line feed, which must not become part of the id.
  EXPECT_EQ(list->FindNode("url")->GetValue("replyId"), "abc-7");
  EXPECT_FALSE(fake.LoadFolder(dir.filePath("missing"), error));
}

TEST(UtmText, DatesAcrossMidnightAndClockChanges) {
  const struct {
    const char* text;
    QDate date;  // invalid: 0
  } parsed[] = {
      {"2019-03-07T10:20:30", QDate(2019, 3, 7)}, {"2019-03-31", QDate(2019, 3, 31)},  // spring change in Europe
      {"2019-10-27T02:30:00", QDate(2019, 10, 27)},                                     // autumn change
      {"2020-02-29", QDate(2020, 2, 29)},         {"2019-02-29", QDate()},
      {"2019-13-01", QDate()},                    {"abcd-01-01", QDate()},
      {"2019-3-7", QDate()},                      {"", QDate()},
  };
  for (const auto& c : parsed) {
    // Text that isn't a real date in full yyyy-mm-dd form gives 0. The time after T is ignored, so
    // 02:30 on a clock-change day still gives the start of that day.
    const qint64 expected = c.date.isValid() ? DateToUnix(c.date) : 0;
    EXPECT_EQ(ParseUtmDate(c.text), expected) << c.text;
  }
  // A fixed number that doesn't depend on DateToUnix: 17962 days * 86400 = 1551916800, midnight
  // UTC.
  EXPECT_EQ(ParseUtmDate("2019-03-07"), 1551916800);

  const qint64 day = ParseUtmDate("2019-03-31");
  const struct {
    qint64 seconds;
    const char* date;
    const char* dateTime;
    // Day, month, two-digit year, hour and minute without separators. Seconds are cut off, not
    // rounded: 23:59:59 on 31 March 2019 gives 3103192359.
    const char* cheque;
  } formatted[] = {
      {day, "2019-03-31", "2019-03-31T00:00:00", "3103190000"},
      {day + 2 * 3600 + 30 * 60, "2019-03-31", "2019-03-31T02:30:00", "3103190230"},  // no such local time in Europe
      {day + 86399, "2019-03-31", "2019-03-31T23:59:59", "3103192359"},
      {day + 86400, "2019-04-01", "2019-04-01T00:00:00", "0104190000"},
      {ParseUtmDate("2024-01-05") + 9 * 3600 + 7 * 60 + 5, "2024-01-05", "2024-01-05T09:07:05", "0501240907"},
  };
  for (const auto& f : formatted) {
    const QDateTime t = UnixToDateTime(f.seconds);
    EXPECT_EQ(FormatUtmDate(t), f.date);
    EXPECT_EQ(FormatUtmDateTime(t), f.dateTime);
    EXPECT_EQ(FormatChequeDateTime(t), f.cheque);
    // Parsing drops the time of day, so the way back ends at midnight of the same date and not at
    // f.seconds.
    EXPECT_EQ(ParseUtmDate(FormatUtmDateTime(t)), DateToUnix(t.date()));
  }
}

TEST(UtmText, NumbersAndErrors) {
  // Blanks, including the no-break one, are removed, a comma counts as the point, and leading
  // zeros go. Extra digits are cut, not rounded: 7.123456 with 4 decimals gives 7.1234. Zero with
  // 4 decimals is written 0.0, and 0.00001 ends there too once it is cut; with 2 decimals zero is
  // 0.00.
  const struct {
    const char* text;
    int decimals;
    const char* result;
  } numbers[] = {
      {"1 234,5", 4, "1234.5000"}, {"007.123456", 4, "7.1234"}, {"0", 4, "0.0"},       {"0", 2, "0.00"},
      {"", 2, "0.00"},             {".5", 2, "0.50"},           {"12,345", 2, "12.34"}, {"000", 4, "0.0"},
      {"0.00001", 4, "0.0"},       {"10", 4, "10.0000"},        {"1\u00A0500.25", 2, "1500.25"}
  };
  for (const auto& n : numbers) EXPECT_EQ(FormatUtmNumber(QString::fromUtf8(n.text), n.decimals), n.result) << n.text;

  EXPECT_EQ(ExtractUtmError("<A><error>Нет такого документа</error><ver>2</ver></A>"), "Нет такого документа");
  // Text without a complete error element comes back whole, so the user still sees what the module
  // said.
  EXPECT_EQ(ExtractUtmError("Internal error"), "Internal error");
  EXPECT_EQ(ExtractUtmError("<error>без конца"), "<error>без конца");
}

}  // namespace
