// Tickets, confirmations, acts and repeal requests served by the fake
// transport module through the whole exchange: what is stored on which
// document, the status it moves, and what stays in the module.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/settings.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

QByteArray Envelope(const QByteArray& ns, const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
         "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" " +
         ns + "><ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document>" + body +
         "</ns:Document></ns:Documents>";
}

// A ticket: the register's verdict with operation, or, without one, the
// module's receipt.
QByteArray Ticket(const char* docType, const char* transportId, const char* regId, const char* conclusion,
                  const char* operation = nullptr) {
  const QByteArray verdict =
      operation ? QByteArray("<tc:OperationResult><tc:OperationName>") + operation +
                      "</tc:OperationName><tc:OperationResult>" + conclusion +
                      "</tc:OperationResult><tc:OperationComment/></tc:OperationResult>"
                : QByteArray("<tc:Result><tc:Conclusion>") + conclusion +
                      "</tc:Conclusion><tc:ConclusionDate>2024-03-02T10:11:00</tc:ConclusionDate><tc:Comments/>"
                      "</tc:Result>";
  return Envelope("xmlns:tc=\"http://fsrar.ru/WEGAIS/Ticket\"",
                  QByteArray("<ns:Ticket><tc:TicketDate>2024-03-02T10:11:12</tc:TicketDate><tc:DocId>D</tc:DocId>"
                             "<tc:TransportId>") +
                      transportId + "</tc:TransportId>" +
                      (*regId ? QByteArray("<tc:RegID>") + regId + "</tc:RegID>" : QByteArray()) + "<tc:DocType>" +
                      docType + "</tc:DocType>" + verdict + "</ns:Ticket>");
}

QByteArray Confirm(const char* answer, const char* regId) {
  return Envelope("xmlns:wt=\"http://fsrar.ru/WEGAIS/ConfirmTicket\"",
                  QByteArray("<ns:ConfirmTicket><wt:Header><wt:IsConfirm>") + answer +
                      "</wt:IsConfirm><wt:TicketNumber>77</wt:TicketNumber><wt:TicketDate>2024-03-04</wt:TicketDate>"
                      "<wt:WBRegId>" + regId + "</wt:WBRegId></wt:Header></ns:ConfirmTicket>");
}

// An act of format 3 on a waybill, with one position or none.
QByteArray Act(const char* isAccept, const char* regId, bool position) {
  return Envelope("xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v3\"",
                  QByteArray("<ns:WayBillAct_v3><wa:Header><wa:IsAccept>") + isAccept +
                      "</wa:IsAccept><wa:ACTNUMBER>A-1</wa:ACTNUMBER><wa:ActDate>2024-03-05</wa:ActDate><wa:WBRegId>" +
                      regId + "</wa:WBRegId></wa:Header><wa:Content>" +
                      (position ? "<wa:Position><wa:Identity>1</wa:Identity><wa:InformF2RegId>FB-1</wa:InformF2RegId>"
                                  "<wa:RealQuantity>1</wa:RealQuantity></wa:Position>"
                                : "") +
                      "</wa:Content></ns:WayBillAct_v3>");
}

QByteArray Repeal(const char* regId) {
  return Envelope("xmlns:qp=\"http://fsrar.ru/WEGAIS/RequestRepealWB\"",
                  QByteArray("<ns:RequestRepealWB><qp:ClientId>030000000002</qp:ClientId><qp:RequestNumber>R-1"
                             "</qp:RequestNumber><qp:RequestDate>2024-03-06</qp:RequestDate><qp:WBRegId>") +
                      regId + "</qp:WBRegId></ns:RequestRepealWB>");
}

class UtmTickets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    RegisterUtmReplyNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    TSettings::SetValue(kSettingUtmV4, "1");
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // The documents the answers are about: our return waybill O (sent, with
  // its registration TTN-O), a received waybill W (registration TTN-W, our
  // act on it sent as R-ACT), a transfer T, a marking write-off M with our
  // repeal request R-REP.
  void Seed() {
    for (const char* t : {"utm_doc", "utm_ttn", "utm_tts", "utm_mu"}) dm->ExecSQL(QString("DELETE FROM ") + t, true);
    dm->ExecSQL(
        "INSERT INTO utm_ttn (id, org, inout, uuid, identity, num, date, status) VALUES "
        "(1, 1, 2, 'R-OURS', 'x_v4', 'O-1', 1709251200, 10), (2, 1, 1, NULL, 'w', 'W-1', 1709251200, 0); "
        "INSERT INTO utm_doc (id, org, ttn, vid, num) VALUES (1, 1, 1, 1, 'TTN-O'), (2, 1, 2, 1, 'TTN-W'); "
        "INSERT INTO utm_doc (id, org, ttn, vid, uuid) VALUES (3, 1, 2, 2, 'R-ACT'); "
        "INSERT INTO utm_tts (id, org, vid, uuid, num, date, status) VALUES (1, 1, 0, 'R-TTS', 'T-1', 0, 1); "
        "INSERT INTO utm_mu (id, org, vid, uuid, num, date, status) VALUES (1, 1, 1, 'R-MU', 'M-1', 0, 3); "
        "INSERT INTO utm_doc (id, org, mu, vid, uuid) VALUES (4, 1, 1, 19, 'R-REP')",
        true);
  }
  // The rows stored beyond the seed: "owner:vid:status".
  QString Stored() {
    return dm->GetFirstValue("SELECT group_concat(owner || ':' || vid || ':' || ifnull(status, ''), ' ') FROM "
                             "(SELECT CASE WHEN ttn IS NOT NULL THEN 'ttn' || ttn WHEN tts IS NOT NULL THEN 'tts' || tts "
                             "ELSE 'mu' || mu END AS owner, vid, status FROM utm_doc WHERE id>4 ORDER BY id)",
                             "");
  }
  QString Statuses() {
    return dm->GetFirstValue("SELECT (SELECT group_concat(id || '=' || status, ' ') FROM utm_ttn) || ' tts=' || "
                             "(SELECT status FROM utm_tts) || ' mu=' || (SELECT status FROM utm_mu)",
                             "");
  }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
};

TEST_F(UtmTickets, AnswersMoveTheirDocuments) {
  const struct {
    const char* before;  // SQL run after the seed, or nullptr
    const char* type;
    QByteArray xml;
    const char* stored;    // rows added: owner:vid:status
    const char* statuses;  // utm_ttn id=status ..., tts=, mu=
    bool left;             // still in the module afterwards
    const char* message;   // one of the messages
  } cases[] = {
      // The module's receipt about our waybill, then the register's ticket.
      {nullptr, "Ticket", Ticket("WayBill_v4", "R-OURS", "", "Accepted"), "ttn1:8:2", "1=10 2=0 tts=1 mu=3", false,
       "Получена квитанция для ТТН на возврат № O-1 от 01.03.2024"},
      {nullptr, "Ticket", Ticket("WayBill_v4", "R-OURS", "", "Accepted", "Confirm"), "ttn1:6:2", "1=6 2=0 tts=1 mu=3",
       false, nullptr},
      // Unconfirmed, in any letter case: a received waybill, found by its
      // registration number, and ours.
      {nullptr, "Ticket", Ticket("WayBill_v4", "R-X", "TTN-W", "accepted", "UnConfirm"), "ttn2:6:4",
       "1=10 2=19 tts=1 mu=3", false, "Получена квитанция для ТТН № W-1 от 01.03.2024"},
      {nullptr, "Ticket", Ticket("WayBill", "R-OURS", "", "Accepted", "unconfirm"), "ttn1:6:4", "1=12 2=0 tts=1 mu=3",
       false, nullptr},
      {nullptr, "Ticket", Ticket("WayBill_v4", "R-OURS", "", "Rejected", "Confirm"), "ttn1:6:1", "1=13 2=0 tts=1 mu=3",
       false, nullptr},
      // Our act on a received waybill rejected.
      {nullptr, "Ticket", Ticket("WayBillAct_v3", "R-ACT", "", "Rejected", "Confirm"), "ttn2:5:1",
       "1=10 2=-1 tts=1 mu=3", false, nullptr},
      // A transfer's receipt after its acceptance leaves it accepted.
      {"UPDATE utm_tts SET status=3", "Ticket", Ticket("TransferToShop", "R-TTS", "", "Accepted"), "tts1:10:2",
       "1=10 2=0 tts=3 mu=3", false,
       "Получена квитанция к документу Перемещение в торговый зал № T-1 от 01.01.1970"},
      {nullptr, "Ticket", Ticket("TransferToShop", "R-TTS", "", "Accepted", "Confirm"), "tts1:11:2",
       "1=10 2=0 tts=3 mu=3", false, nullptr},
      // Our repeal of a write-off: accepted, rejected.
      {nullptr, "Ticket", Ticket("RequestRepealAWO", "R-REP", "", "Accepted", "Confirm"), "mu1:29:2",
       "1=10 2=0 tts=1 mu=6", false, "Получена квитанция к акту отмены списания № M-1 от 01.01.1970"},
      {nullptr, "Ticket", Ticket("RequestRepealAWO", "R-REP", "", "Rejected", "Confirm"), "mu1:29:1",
       "1=10 2=0 tts=1 mu=7", false, nullptr},
      {nullptr, "Ticket", Ticket("ActWriteOff_v3", "R-MU", "", "Accepted"), "mu1:26:2", "1=10 2=0 tts=1 mu=3", false,
       "Получена квитанция к списанию  № M-1 от 01.01.1970"},
      // About a query: neither stored nor deleted.
      {nullptr, "Ticket", Ticket("QueryAP_v2", "R-Q", "", "Accepted", "Confirm"), "", "1=10 2=0 tts=1 mu=3", true,
       nullptr},
      // About a waybill we never had: logged, stored on a placeholder, deleted.
      {nullptr, "Ticket", Ticket("WayBill_v4", "R-NONE", "TTN-N", "Accepted", "Confirm"), "ttn3:6:2",
       "1=10 2=0 3=11 tts=1 mu=3", false, "Не найдена ТТН для квитанции с replyId R-NONE"},
      // About a transfer we do not have: logged, deleted.
      {nullptr, "Ticket", Ticket("TransferFromShop", "R-NONE", "", "Accepted", "Confirm"), "", "1=10 2=0 tts=1 mu=3",
       false, "Для квитанции с replyId R-NONE нет документа Возврат из торгового зала"},
      // The other side's acts on our waybill.
      {nullptr, "WayBillAct_v3", Act("Accepted", "TTN-O", true), "ttn1:4:0", "1=14 2=0 tts=1 mu=3", false,
       "Получен акт поставщика для ТТН на возврат № O-1 от 01.03.2024"},
      {nullptr, "WayBillAct_v3", Act("ACCEPTED", "TTN-O", false), "ttn1:2:0", "1=6 2=0 tts=1 mu=3", false, nullptr},
      {nullptr, "WayBillAct_v3", Act("Rejected", "TTN-O", false), "ttn1:3:0", "1=7 2=0 tts=1 mu=3", false, nullptr},
      {"UPDATE utm_ttn SET status=8 WHERE id=1", "WayBillAct_v3", Act("Differences", "TTN-O", true), "ttn1:42:0",
       "1=8 2=0 tts=1 mu=3", false, nullptr},
      {nullptr, "WayBillAct_v3", Act("Maybe", "TTN-O", true), "", "1=10 2=0 tts=1 mu=3", true, nullptr},
      {nullptr, "WayBillAct_v3", Act("Accepted", "TTN-N", true), "", "1=10 2=0 tts=1 mu=3", true,
       "Не найдена ТТН для акта поставщика. № справки 2:TTN-N"},
      // Confirmations of our discrepancy act.
      {nullptr, "WayBillTicket", Confirm("Accepted", "TTN-O"), "ttn1:7:2", "1=8 2=0 tts=1 mu=3", false,
       "Получена квитанция подтверждения акта расхождений для ТТН на возврат № O-1 от 01.03.2024"},
      {nullptr, "WayBillTicket", Confirm("Rejected", "TTN-O"), "ttn1:7:1", "1=9 2=0 tts=1 mu=3", false, nullptr},
      // Without its waybill: kept on a placeholder, and kept in the module.
      {nullptr, "WayBillTicket", Confirm("Accepted", "TTN-N"), "ttn3:7:2", "1=10 2=0 3=11 tts=1 mu=3", true,
       "Не найдена ТТН для квитанции подтверждения акта расхождений. № справки 2:TTN-N"},
      // What the register's schema leaves optional: a ticket without its
      // date, an acceptance of format 2 without content.
      {nullptr, "Ticket",
       Ticket("WayBill_v4", "R-OURS", "", "Accepted").replace("<tc:TicketDate>2024-03-02T10:11:12</tc:TicketDate>", ""),
       "ttn1:8:2", "1=10 2=0 tts=1 mu=3", false, "Получена квитанция для ТТН на возврат № O-1 от 01.03.2024"},
      {nullptr, "WayBillAct_v2",
       Act("Accepted", "TTN-O", false)
           .replace("WayBillAct_v3", "WayBillAct_v2")
           .replace("ActTTNSingle_v3", "ActTTNSingle_v2")
           .replace("<wa:Content></wa:Content>", ""),
       "ttn1:2:0", "1=6 2=0 tts=1 mu=3", false, nullptr},
      // A repeal request of our waybill.
      {nullptr, "RequestRepealWB", Repeal("TTN-O"), "ttn1:19:0", "1=18 2=0 tts=1 mu=3", false,
       "Получен отзыв на ТТН на возврат № O-1 от 01.03.2024"},
      {nullptr, "RequestRepealWB", Repeal("TTN-N"), "", "1=10 2=0 tts=1 mu=3", true,
       "Не найдена ТТН для отзыва. № справки 2:TTN-N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.xml.toStdString());
    Seed();
    if (c.before) dm->ExecSQL(c.before, true);
    ClearMessages();
    const QString url = fake.AddDocument({QStringLiteral("out"), c.type, QString(), QString(), c.xml});
    utm.ProcessIncoming(true);
    EXPECT_EQ(Stored(), c.stored) << MessageList().join("\n").toStdString();
    EXPECT_EQ(Statuses(), c.statuses);
    EXPECT_EQ(fake.Documents("out").size(), c.left ? 1 : 0);
    if (c.message) {
      EXPECT_TRUE(MessageList().contains(c.message)) << MessageList().join("\n").toStdString();
    }
    if (!fake.Documents("out").isEmpty()) {
      EXPECT_TRUE(utm.DeleteDocument(url));
    }
  }
}

TEST_F(UtmTickets, TheSameTicketTwiceIsStoredOnce) {
  Seed();
  const QByteArray ticket = Ticket("WayBill_v4", "R-OURS", "", "Accepted", "Confirm");
  for (const char* id : {"1", "2"}) {
    fake.AddDocument({QStringLiteral("out"), QStringLiteral("Ticket"), id, QString(), ticket});
    utm.ProcessIncoming(true);
  }
  EXPECT_EQ(Stored(), "ttn1:6:2");
  EXPECT_EQ(Statuses(), "1=6 2=0 tts=1 mu=3");
  EXPECT_TRUE(fake.Documents("out").isEmpty());
  EXPECT_EQ(dm->GetFirstValue("SELECT new_docs FROM utm_ttn WHERE id=1", ""), "1");
}

TEST_F(UtmTickets, TicketThatCannotBeStoredStaysInTheModule) {
  Seed();
  dm->ExecSQL("CREATE TEMP TRIGGER no_doc BEFORE INSERT ON utm_doc BEGIN SELECT RAISE(ABORT, 'disk full'); END", true);
  for (const QByteArray& ticket : {Ticket("WayBill_v4", "R-OURS", "", "Accepted", "Confirm"),
                                   Ticket("WayBill_v4", "R-NONE", "TTN-N", "Accepted", "Confirm"),
                                   Ticket("TransferToShop", "R-TTS", "", "Accepted", "Confirm")}) {
    ClearMessages();
    const QString url = fake.AddDocument({QStringLiteral("out"), QStringLiteral("Ticket"), QString(), QString(), ticket});
    utm.ProcessIncoming(true);
    EXPECT_EQ(fake.Documents("out").size(), 1);
    EXPECT_TRUE(utm.DeleteDocument(url));
    EXPECT_EQ(Stored(), "");
    // Not even the placeholder of a waybill we never had.
    EXPECT_EQ(Statuses(), "1=10 2=0 tts=1 mu=3");
    EXPECT_EQ(MessageList().filter("disk full").size(), 1) << MessageList().join("\n").toStdString();
  }
}

}  // namespace
