// The module's document lists, their deletions and captions, the newest
// rests reply, and the incoming exchange, against the fake module.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <functional>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// A waybill of format 2 or 3 made from the format-4 fixture: the same
// parties, no transport, no positions.
QByteArray Waybill(int version, const QString& number = QStringLiteral("ТН-0042")) {
  QByteArray x = Fixture("waybill_v4.xml");
  auto cut = [&x](const QByteArray& open, const QByteArray& close, const QByteArray& keep) {
    const qsizetype from = x.indexOf(open), to = x.indexOf(close);
    x.replace(from, to + close.size() - from, keep);
  };
  cut("<wb:Transport>", "</wb:Transport>", "");
  cut("<wb:Content>", "</wb:Content>", "<wb:Content></wb:Content>");
  x.replace("ТН-0042", number.toUtf8());
  return x.replace("WayBill_v4", "WayBill_v" + QByteArray::number(version));
}

QByteArray Ticket(const QString& docType) {
  return Fixture("ticket.xml").replace("WayBillAct_v4", docType.toUtf8());
}

class UtmExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    RegisterUtmReplyNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  QString Out(const QString& type, const QString& id, const QByteArray& xml, const QString& replyId = QString()) {
    return fake.AddDocument({QStringLiteral("out"), type, id, replyId, xml});
  }
  QString In(const QString& type, const QString& id, const QByteArray& xml, const QString& replyId = QString()) {
    return fake.AddDocument({QStringLiteral("in"), type, id, replyId, xml});
  }
  // "GET /opt/out/WayBill_v3/9" for every request but the list reads.
  QStringList DocumentRequests() const {
    QStringList out;
    for (const auto& r : fake.Requests())
      if (r.Path != QLatin1String("/opt/out") && r.Path != QLatin1String("/opt/in")) out << r.Method + " " + r.Path;
    return out;
  }
  QStringList Left(const QString& folder) const {
    QStringList out;
    for (const auto& d : fake.Documents(folder)) out << d.Type + "/" + d.Id;
    return out;
  }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
};

TEST_F(UtmExchange, TypesInOrderAndQueueTicketsDropped) {
  Out("WayBill_v3", "100", Waybill(3, "N100"));
  Out("Ticket", "7", Ticket("QueryRestBCode"));
  Out("WayBill_v3", "9", Waybill(3, "N9"));
  Out("WayBill_v2", "50", Waybill(2));
  Out("WayBill_v3", "10", Waybill(3, "N10"));
  Out("ReplyRests_v2", "3", Fixture("reply_rests_v2.xml"));

  // The type "waybill" must be a whole part of the path.
  QStringList urls;
  ASSERT_TRUE(utm.GetDocUrls("waybill", urls));
  EXPECT_TRUE(urls.isEmpty());
  ASSERT_TRUE(utm.GetDocUrls("WayBill_v3", urls));
  EXPECT_EQ(urls, QStringList({fake.Url("/opt/out/waybill_v3/9"), fake.Url("/opt/out/waybill_v3/10"),
                               fake.Url("/opt/out/waybill_v3/100")}));

  fake.ClearRequests();
  utm.ProcessIncoming(false);
  EXPECT_EQ(DocumentRequests(),
            QStringList({"GET /opt/out/WayBill_v2/50", "GET /opt/out/WayBill_v3/9", "GET /opt/out/WayBill_v3/10",
                         "GET /opt/out/WayBill_v3/100", "GET /opt/out/Ticket/7", "DELETE /opt/out/Ticket/7", "GET /",
                         "POST /opt/in/InfoVersionTTN"}));
  // The list is read once for each of the 13 types.
  EXPECT_EQ(fake.Requests().size() - DocumentRequests().size(), 13);

  // The waybills are stored (each once) and stay in the module, as asked.
  EXPECT_EQ(dm->GetFirstValue("SELECT group_concat(num, ' ') FROM utm_ttn ORDER BY id", ""), "ТН-0042 N9 N10 N100");
  EXPECT_EQ(Left("out"), QStringList({"WayBill_v3/100", "WayBill_v3/9", "WayBill_v2/50", "WayBill_v3/10",
                                      "ReplyRests_v2/3"}));

  const TFakeUtmRequest info = fake.LastRequest();
  EXPECT_EQ(info.FileName, "@InfoVersionTTN.xml");
  EXPECT_TRUE(info.Body.contains("<ns:InfoVersionTTN>")) << info.Body.toStdString();
  EXPECT_TRUE(info.Body.contains("<qp:ClientId>030000000001</qp:ClientId>"));
  EXPECT_TRUE(info.Body.contains("<qp:WBTypeUsed>WayBill_v4</qp:WBTypeUsed>"));
  EXPECT_TRUE(info.Body.contains("xmlns:qp=\"http://fsrar.ru/WEGAIS/InfoVersionTTN\""));
  EXPECT_EQ(TSettings::GetValue(kSettingUtmV4), "1");
  EXPECT_EQ(MessageList().filter("Получена новая ТТН").size(), 4) << MessageList().join("\n").toStdString();

  // Announced once: the next exchange does not post it again.
  fake.ClearRequests();
  utm.ProcessIncoming(false);
  for (const auto& r : fake.Requests()) EXPECT_NE(r.Method, "POST");
}

TEST_F(UtmExchange, StoredDocumentsLeaveTheModuleFailedOnesStay) {
  TSettings::SetValue(kSettingUtmV4, "1");
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
  Out("WayBill_v3", "100", Waybill(3, "N100"));
  Out("WayBill_v3", "9", Waybill(3, "N9"));
  Out("WayBill_v3", "10", Waybill(3, "N10"));
  Out("WayBill_v3", "11",  // fails the schema check
      "<ns:Documents xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\"><ns:Document/></ns:Documents>");
  Out("WayBill_v2", "50", Waybill(2));
  Out("Ticket", "7", Ticket("QueryResendDoc"));
  Out("Ticket", "8", Ticket("WayBill_v4"));

  // Each handler writes its row; the one for N10 then reports failure, the
  // format-2 one raises.
  QStringList stored;
  utm.SetDocumentHandler("waybill_v3", [&](TNode& tree, const QByteArray& stream, const QString& url) {
    const QString num = tree.FindNode("Document/WayBill_v3/Header")->GetValue("NUMBER");
    dm->ExecSQLFmt("INSERT INTO utm_ttn (org, podr, inout, num, data, url) VALUES (1, %s, 1, \"%s\", %s, \"%s\")",
                   {NullIfEmptyLower(utm.PodrId), num, SqlArg::Blob(stream), url}, false);
    stored << num;
    return num != QLatin1String("N10");
  });
  utm.SetDocumentHandler("waybill_v2", [&](TNode&, const QByteArray& stream, const QString&) -> bool {
    dm->ExecSQLFmt("INSERT INTO utm_ttn (org, num, data) VALUES (1, 'v2', %s)", {SqlArg::Blob(stream)}, false);
    dm->ExecSQL("INSERT INTO utm_ttn (org) VALUES (999)", false);  // refused: no such organisation
    return true;
  });
  utm.SetDocumentHandler("ticket", [](TNode&, const QByteArray&, const QString&) { return true; });

  EXPECT_FALSE(utm.ProcessDocs(true, "waybill_v3", utm.IncomingTypes()[2].Handler, "TN_TTN_V3"));
  EXPECT_EQ(stored, QStringList({"N9", "N10", "N100"}));
  fake.ClearRequests();
  const qsizetype before = MessageList().size();
  utm.ProcessIncoming(true);

  EXPECT_EQ(stored, QStringList({"N9", "N10", "N100", "N10"}));
  EXPECT_EQ(Left("out"), QStringList({"WayBill_v3/10", "WayBill_v3/11", "WayBill_v2/50"}));
  // What stays in the database is what the module let go, the bytes as received.
  TQueryPtr q = dm->OpenSQL("SELECT num, podr, typeof(data), data, url FROM utm_ttn ORDER BY id");
  ASSERT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->Field(0).AsString(), "N9");
  EXPECT_TRUE(q->Field(1).IsNull());
  EXPECT_EQ(q->Field(2).AsString(), "blob");
  EXPECT_EQ(q->Field(3).AsBlob(), Waybill(3, "N9"));
  EXPECT_EQ(q->Field(4).AsString(), fake.Url("/opt/out/waybill_v3/9"));
  q->Next();
  EXPECT_EQ(q->Field(0).AsString(), "N100");

  // The second run read the schema failure again and nothing else.
  EXPECT_EQ(DocumentRequests().filter("GET /opt/out/WayBill_v3/").size(), 2);
  EXPECT_EQ(MessageList().filter("Ответ от УТМ ЕГАИС не прошел проверку на соответствие схеме").size(), 2);
  // The schema failure's lines and the refused insert's error.
  EXPECT_EQ(MessageList().mid(before).filter("FOREIGN KEY").size(), 1) << MessageList().join("\n").toStdString();
  EXPECT_TRUE(p.ui.Texts().isEmpty());
}

// A module that trickles its lists a byte at a time: the whole exchange
// ends at its one deadline with a message, instead of each of its list reads
// running to its own; meanwhile the progress line is shown again and again
// and cleared at the end.
TEST_F(UtmExchange, TricklingModuleEndsTheExchangeAtItsDeadline) {
  Out("WayBill_v4", "1", Waybill(4));
  fake.Answer("/opt/out", {.Method = "GET", .TrickleMs = 200});
  utm.ExchangeDeadline = 1500;
  utm.Timeout = 60000;  // the module sends something every 200 ms: no read time-out
  QStringList lines;
  utm.OnProgress = [&lines](const QString& line) { lines << line; };
  QElapsedTimer clock;
  clock.start();
  utm.ProcessIncoming(false);
  EXPECT_LT(clock.elapsed(), 4000);
  EXPECT_LE(fake.Requests().size(), 2);
  EXPECT_TRUE(MessageList().contains(
      "Обмен с УТМ прерван: модуль не передал документы за 1 с. Оставшиеся документы будут загружены при "
      "следующем обмене"))
      << MessageList().join('\n').toStdString();
  ASSERT_GE(lines.size(), 3);
  EXPECT_GT(lines.count("Загрузка из УТМ: " + utm.IncomingTypes()[0].Type), 1);  // also between the bytes
  EXPECT_EQ(lines.last(), QString());
  EXPECT_EQ(Left("out"), QStringList{"WayBill_v4/1"});

  // The next exchange has its time afresh, and a quick module is read whole.
  fake.ClearAnswers();
  fake.ClearRequests();
  ClearMessages();
  utm.ProcessIncoming(false);
  EXPECT_FALSE(MessageList().join('\n').contains("прерван"));
  EXPECT_GE(fake.Requests().size(), 13);
}

TEST_F(UtmExchange, AnnouncementThatFailsIsRepeated) {
  fake.Answer("/opt/in/InfoVersionTTN", {.Status = 500, .Body = "<A><error>Нет связи</error></A>"});
  utm.ProcessIncoming(false);
  EXPECT_TRUE(MessageList().contains(
      "Не удалось отправить  в ЕГАИС сообщение о готовности принимать документы версии 4!"));
  EXPECT_EQ(TSettings::GetValue(kSettingUtmV4), "");
  fake.ClearAnswers();
  EXPECT_TRUE(utm.SendInfoVersionTTN());
  EXPECT_EQ(TSettings::GetValue(kSettingUtmV4), "1");
}

TEST_F(UtmExchange, CountsByKind) {
  for (const char* type : {"WayBill_v4", "WayBillTicket", "WAYBILL", "WayBillAct_v4", "FORM2REGINFO", "FORMBREGINFO",
                           "Ticket", "RequestRepealWB", "ReplyRests_v2", "ReplyNATTN"})
    Out(type, "", "<A/>");
  TIncomingCounts c;
  utm.CountIncoming(c);
  EXPECT_EQ(QList<int>({c.WayBills, c.Registrations, c.Tickets, c.Acts, c.Repeals}), QList<int>({3, 2, 1, 1, 1}));

  fake.Answer("/opt/out", {.Status = 503});
  c.WayBills = 9;
  utm.CountIncoming(c);
  EXPECT_EQ(QList<int>({c.WayBills, c.Registrations, c.Tickets, c.Acts, c.Repeals}), QList<int>({0, 0, 0, 0, 0}));
  QStringList urls{"x"};
  EXPECT_FALSE(utm.GetDocUrls("waybill_v4", urls));
  EXPECT_TRUE(urls.isEmpty());
  EXPECT_FALSE(utm.ProcessDocs(true, "waybill_v4", [](TNode&, const QByteArray&, const QString&) { return true; },
                               "TN_TTN_V4"));
  EXPECT_TRUE(MessageList().first().startsWith("Ошибка запроса к УТМ ЕГАИС:"));
}

TEST_F(UtmExchange, CaptionsOfListEntries) {
  const struct {
    const char* url;
    const char* query;
    const char* doc;
  } cases[] = {
      {"http://h:8080/opt/out/WayBillTicket/5", "Квитанция", "Квитанция"},
      {"http://h:8080/opt/out/WayBill_v2/5", "", ""},
      {"http://h:8080/opt/out/WayBill_v4/5", "", "ТТН"},
      {"http://h:8080/opt/in/QueryForm2History/5", "Движения", "Движения"},
      {"http://h:8080/opt/out/ReplyForm2/5", "Справка 2", "Справка 2"},
      {"http://h:8080/opt/out/ReplyAP_v2/5", "Товар", "Товар"},
      {"http://h:8080/opt/out/ReplyRestsShop_v2/5", "Остатки (регистр 2)", "Остатки (регистр 2)"},
      {"http://h:8080/opt/out/TTNHISTORYF2REG/5", "", "История движения формы 2"},
      {"http://h:8080/opt/out/FORM2REGINFO/5", "", "Справка 2"},
      {"http://h:8080/opt/out/WayBillAct_v3/5", "", "Акт поставщика"},
      {"http://h:8080/opt/out/RequestRepealWB/5", "", "Отзыв ТТН"},
      {"http://h:8080/opt/out/ReplyWriteOffCheque/5", "Статистика чеков", "Статистика чеков"},
      {"http://h:8080/opt/out/Unknown/5", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TUTM::GetQueryCaption(c.url), QString::fromUtf8(c.query)) << c.url;
    EXPECT_EQ(TUTM::GetDocCaption(c.url), QString::fromUtf8(c.doc)) << c.url;
  }
}

TEST_F(UtmExchange, Deletions) {
  In("QueryRests_v2", "1", "<A/>", "r-1");
  In("WayBill_v4", "2", "<A/>", "R-2");
  Out("ReplyRests_v2", "3", "<A/>", "r-1");
  Out("Ticket", "4", "<A/>", "r-2");
  Out("WayBill_v4", "5", "<A/>");

  EXPECT_TRUE(utm.DeleteByReplyId("r-2"));  // letter case counts: R-2 stays
  EXPECT_EQ(Left("in") + Left("out"), QStringList({"QueryRests_v2/1", "WayBill_v4/2", "ReplyRests_v2/3", "WayBill_v4/5"}));
  // No id names no document: one without a replyId carries none.
  EXPECT_TRUE(utm.DeleteByReplyId(""));
  EXPECT_EQ(Left("in") + Left("out"), QStringList({"QueryRests_v2/1", "WayBill_v4/2", "ReplyRests_v2/3", "WayBill_v4/5"}));

  EXPECT_TRUE(utm.DeleteQueryDocuments());
  EXPECT_EQ(Left("in") + Left("out"), QStringList({"WayBill_v4/2", "WayBill_v4/5"}));

  // A failed deletion is shown, the others go on, and the result says so.
  fake.Answer("/opt/in/WayBill_v4/2", {.Method = "DELETE", .Status = 500});
  EXPECT_FALSE(utm.DeleteAllDocuments());
  EXPECT_EQ(Left("in") + Left("out"), QStringList({"WayBill_v4/2"}));
  ASSERT_EQ(p.ui.Texts().size(), 1);
  EXPECT_TRUE(p.ui.Texts()[0].startsWith("Не удалось удалить ресурс " + fake.Url("/opt/in/WayBill_v4/2")));

}

// A list the module does not give still holds its documents: every deletion
// says it failed, after deleting what it found in the other list; once the
// module answers again the same deletion completes.
TEST_F(UtmExchange, AListNotGivenFailsTheDeletion) {
  const struct {
    const char* name;
    std::function<bool(const TUTM&)> run;
  } deletions[] = {
      {"all", [](const TUTM& u) { return u.DeleteAllDocuments(); }},
      {"queries", [](const TUTM& u) { return u.DeleteQueryDocuments(); }},
      {"replyId", [](const TUTM& u) { return u.DeleteByReplyId("q-1"); }},
  };
  const int closed = TFakeUtm::ClosedPort();
  for (const auto& d : deletions)
    for (const char* down : {"/opt/in", "/opt/out", "module"}) {
      SCOPED_TRACE(std::string(d.name) + " with " + down + " down");
      In("QueryAP", "1", "<A/>", "q-1");
      Out("ReplyAP_v2", "2", "<A/>", "q-1");
      if (QLatin1String(down) == QLatin1String("module"))
        utm.SetHostPort(fake.Host(), QString::number(closed));
      else
        fake.Answer(down, {.Method = "GET", .Status = 500});
      EXPECT_FALSE(d.run(utm));
      const QStringList kept = QLatin1String(down) == QLatin1String("/opt/in")    ? QStringList{"QueryAP/1"}
                               : QLatin1String(down) == QLatin1String("/opt/out") ? QStringList{"ReplyAP_v2/2"}
                                                                                   : QStringList{"QueryAP/1", "ReplyAP_v2/2"};
      EXPECT_EQ(Left("in") + Left("out"), kept);
      EXPECT_FALSE(MessageList().isEmpty());
      ClearMessages();

      utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
      fake.ClearAnswers();
      EXPECT_TRUE(d.run(utm));
      EXPECT_TRUE((Left("in") + Left("out")).isEmpty());
    }
}

TEST_F(UtmExchange, NewestRestsReply) {
  std::unique_ptr<TNode> node;
  EXPECT_EQ(utm.FindLastRestsReply(node, false), -1);
  EXPECT_FALSE(node);

  // Unrecorded query: time 0, still found.
  Out("ReplyRests_v2", "1", Fixture("reply_rests_v2.xml"), "q-0");
  EXPECT_EQ(utm.FindLastRestsReply(node, false), 0);
  ASSERT_TRUE(node);

  Out("ReplyRests_v2", "2", Fixture("reply_rests_v2.xml").replace("<rst:RestsDate>", "<rst:RestsDate>2"), "q-a");
  Out("ReplyRests_v2", "3", Fixture("reply_rests_v2.xml"), "Q-B");
  Out("ReplyRestsShop_v2", "4", Fixture("reply_rests_shop_v2.xml"), "q-c");
  Out("ReplyRests_v2", "5", Fixture("reply_rests_v2.xml"), "q-d");
  dm->ExecSQL("INSERT INTO utm_queries (id, date) VALUES ('q-a', 500), ('q-b', 500), ('q-c', 900), ('q-d', 'soon')",
              true);
  // Equal times: the one listed later wins; the replyId is looked up in lower case.
  fake.ClearRequests();
  EXPECT_EQ(utm.FindLastRestsReply(node, false), 500);
  EXPECT_EQ(fake.LastRequest().Path, "/opt/out/ReplyRests_v2/3");
  EXPECT_EQ(utm.FindLastRestsReply(node, true), 900);
  ASSERT_TRUE(node && node->FindNode("Document/ReplyRestsShop_v2"));

  fake.Answer("/opt/out/ReplyRestsShop_v2/4", {.BrokenXml = true});
  EXPECT_EQ(utm.FindLastRestsReply(node, true), -1);
}

// The user takes the newest reply, or declines it and is offered a query;
// with none at all only the query is offered and the answer is always False.
TEST_F(UtmExchange, AskRestsOffersTheReplyOrAQuery) {
  std::unique_ptr<TNode> node;
  p.ui.answers = {2};  // "Нет остатков регистра 1": No
  EXPECT_FALSE(utm.AskRestsReg1(node));
  EXPECT_FALSE(node);
  EXPECT_EQ(p.ui.Texts(), QStringList({"Нет остатков регистра 1. Сделать запрос остатков?"}));

  Out("ReplyRestsShop_v2", "4", Fixture("reply_rests_shop_v2.xml"), "q-c");
  p.ui.Clear();
  p.ui.answers = {1};
  EXPECT_TRUE(utm.AskRestsReg2(node));
  ASSERT_TRUE(node && node->FindNode("Document/ReplyRestsShop_v2"));
  EXPECT_EQ(p.ui.Texts(), QStringList({"Обнаружены остатки регистра 2 по состоянию на " +
                                        FormatXmlDateTime("2024-03-05T09:30:00") + ". Использовать эти остатки?"}));

  // Declined, then the query is asked for and fails: the reply is dropped.
  fake.Answer("/opt/in/QueryRestsShop_v2", {.Status = 500});
  p.ui.Clear();
  p.ui.answers = {2, 1};
  EXPECT_FALSE(utm.AskRestsReg2(node));
  EXPECT_FALSE(node);
  ASSERT_EQ(p.ui.Texts().size(), 3);
  EXPECT_EQ(p.ui.Texts()[1], "Сделать запрос текущих остатков регистра 2?");
  EXPECT_EQ(p.ui.Texts()[2], "Не удалось отправить запрос!");
}

// The register may name no producer for a product: the reply is read all
// the same, that product without one.
TEST_F(UtmExchange, RestsReplyWithAProductWithoutProducer) {
  QByteArray reply = Fixture("reply_rests_v2.xml");
  const qsizetype from = reply.indexOf("<pref:Producer>");
  reply.remove(from, reply.indexOf("</pref:Producer>") + qsizetype(strlen("</pref:Producer>")) - from);
  Out("ReplyRests_v2", "1", reply, "q-a");
  dm->ExecSQL("INSERT INTO utm_queries (id, date) VALUES ('q-a', 500)", true);
  std::unique_ptr<TNode> node;
  EXPECT_EQ(utm.FindLastRestsReply(node, false), 500);
  ASSERT_TRUE(node);
  TNode* products = node->FindNode("Document/ReplyRests_v2/Products");
  ASSERT_TRUE(products);
  ASSERT_EQ(products->CountNodes("StockPosition"), 2);
  EXPECT_FALSE(products->Children[0]->FindNode("Product/Producer"));
  EXPECT_TRUE(products->Children[1]->FindNode("Product/Producer/TS"));
}

}  // namespace
