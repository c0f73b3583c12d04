// The query queue against the fake module, with a clock of the test's own:
// sending with its spacing, matching replies, storing what they carry, and
// keeping the queue across restarts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTimer>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

constexpr qint64 kStart = 1552000000;  // when the client was made

QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

QByteArray Envelope(const QByteArray& document) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
         "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:rst=\"http://fsrar.ru/WEGAIS/ReplyRestBCode\" "
         "xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\" xmlns:hf=\"http://fsrar.ru/WEGAIS/ReplyHistForm2\">"
         "<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document>" +
         document + "</ns:Document></ns:Documents>";
}

// The marks left on a form-2 record; no list at all without marks.
QByteArray RestBCode(const QString& f2, const QStringList& marks, bool withList = true) {
  QByteArray list;
  if (withList) {
    list = "<rst:MarkInfo>";
    for (const QString& m : marks) list += "<ce:amc>" + m.toUtf8() + "</ce:amc>";
    list += "</rst:MarkInfo>";
  }
  return Envelope("<ns:ReplyRestBCode><rst:RestsDate>2019-03-07T10:00:00</rst:RestsDate><rst:Inform2RegId>" +
                  f2.toUtf8() + "</rst:Inform2RegId>" + list + "</ns:ReplyRestBCode>");
}

QByteArray HistForm2(const QString& f2) {
  auto op = [](const char* type, const char* id) {
    return QByteArray("<hf:OperationB><hf:DocType>") + type + "</hf:DocType><hf:DocId>" + id +
           "</hf:DocId><hf:Operation>Приход</hf:Operation><hf:Quantity>1</hf:Quantity><hf:OperDate>2019-01-01"
           "</hf:OperDate></hf:OperationB>";
  };
  return Envelope("<ns:ReplyHistForm2><hf:InformF2RegId>" + f2.toUtf8() +
                  "</hf:InformF2RegId><hf:HistForm2Date>2019-03-07</hf:HistForm2Date><hf:HistoryF2>" +
                  op("WayBillAct", "WB-ACT-1") + op("WayBillAct", "WB-ACT-2") + op("WayBill", "WB-3") +
                  "</hf:HistoryF2></ns:ReplyHistForm2>");
}

QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

class UtmQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    utm.Clock = [this] { return UnixToDateTime(now); };
    utm.LastRestBCodeSent = utm.LastResendDocSent = kStart;
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // "tip param" for each row, "*" after a sent one.
  QStringList Rows() const {
    QStringList out;
    for (const TQueuedQuery& r : utm.Queue) out << r.tip + " " + r.param + (r.uuid.isEmpty() ? "" : "*");
    return out;
  }
  // The posts of the last tick: the document types sent.
  QStringList Posts() const {
    QStringList out;
    for (const auto& r : fake.Requests())
      if (r.Method == "POST") out << r.Path.mid(8);
    return out;
  }
  void Tick() {
    fake.ClearRequests();
    utm.QueueTimer();
  }
  // Sends the queue's first row and answers it with a reply of type.
  QString Answered(const QString& tip, const QString& param, const QString& type, const QByteArray& reply) {
    utm.EnqueueQuery(tip, param);
    Tick();
    const QString replyId = utm.Queue.last().uuid;
    EXPECT_FALSE(replyId.isEmpty());
    return fake.AddOutDocument(type, reply, replyId);
  }

  qint64 now = kStart;
  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
};

TEST_F(UtmQueue, SendsOneRowATickWithTheThrottledKindsSpaced) {
  utm.EnqueueQuery("queryrestbcode", "FB-1");
  utm.EnqueueQuery("queryrestbcode", "FB-1");  // waits unsent already
  utm.EnqueueQuery("queryresenddoc", "WB-1");
  utm.EnqueueQuery("queryform2", "FB-2");
  utm.EnqueueQuery("queryunknown", "x");
  EXPECT_EQ(Rows(), QStringList({"queryrestbcode FB-1", "queryresenddoc WB-1", "queryform2 FB-2", "queryunknown x"}));
  EXPECT_TRUE(utm.Timer->isActive());

  // Within 630 s of the start only the form-2 query goes.
  now = kStart + 630;
  Tick();
  EXPECT_EQ(Posts(), QStringList{"QueryFormF2"});
  EXPECT_EQ(Rows(), QStringList({"queryrestbcode FB-1", "queryresenddoc WB-1", "queryform2 FB-2*", "queryunknown x"}));

  now = kStart + 631;
  Tick();
  EXPECT_EQ(Posts(), QStringList{"QueryRestBCode"});
  EXPECT_EQ(utm.LastRestBCodeSent, now);
  // Queued again once sent: a second row.
  utm.EnqueueQuery("queryrestbcode", "FB-1");
  EXPECT_EQ(Rows().size(), 5);

  // The waybill re-request is answered by the waybill: its row goes at once.
  Tick();
  EXPECT_EQ(Posts(), QStringList{"QueryResendDoc"});
  EXPECT_EQ(Rows(), QStringList({"queryrestbcode FB-1*", "queryform2 FB-2*", "queryunknown x", "queryrestbcode FB-1"}));
  // The second mark query waits for its 630 s; nothing else is eligible.
  Tick();
  EXPECT_TRUE(Posts().isEmpty());

  // A failed send leaves the row unsent and tries the next one.
  utm.EnqueueQuery("queryform2history", "FB-5");
  utm.EnqueueQuery("queryrests_v2", "");
  fake.Answer("/opt/in/QueryForm2History", {.Status = 500});
  Tick();
  EXPECT_EQ(Posts(), QStringList({"QueryForm2History", "QueryRests_v2"}));
  EXPECT_EQ(Rows().mid(4), QStringList({"queryform2history FB-5", "queryrests_v2 *"}));
}

TEST_F(UtmQueue, UnansweredQueriesAreAskedAgain) {
  utm.EnqueueQuery("queryform2", "FB-2");
  Tick();
  const QString first = utm.Queue[0].uuid;
  now += 10800;
  Tick();
  EXPECT_EQ(Rows(), QStringList{"queryform2 FB-2*"});
  now += 1;  // 3 h and 1 s: cleared now, sent at the next tick
  Tick();
  EXPECT_TRUE(Posts().isEmpty());
  EXPECT_EQ(Rows(), QStringList{"queryform2 FB-2"});
  EXPECT_EQ(utm.Queue[0].date, now);
  Tick();
  EXPECT_EQ(Posts(), QStringList{"QueryFormF2"});
  EXPECT_NE(utm.Queue[0].uuid, first);
}

TEST_F(UtmQueue, SavedAndLoadedAcrossRestarts) {
  now = kStart + 100000;
  dm->ExecSQLFmt("INSERT INTO queries_queue (uuid, tip, param, fsrar_id, date) VALUES "
                 "('u25', 'queryrestbcode', 'FB-25', '030000000001', %d), "
                 "('u23', 'queryrestbcode', 'FB-23', '030000000001', %d), "
                 "('', 'queryform2', 'FB-0', '030000000001', %d)",
                 {now - 25 * 3600, now - 23 * 3600, now - 30 * 3600}, true);
  utm.Timer->stop();
  utm.LoadQueue();
  // In date order; the one sent 25 h ago is to be sent again.
  EXPECT_EQ(Rows(), QStringList({"queryform2 FB-0", "queryrestbcode FB-25", "queryrestbcode FB-23*"}));
  EXPECT_EQ(utm.Queue[2].uuid, "u23");
  EXPECT_TRUE(utm.Timer->isActive());

  // Saving replaces the table in one step; a failure halfway keeps the last saved queue.
  utm.EnqueueQuery("queryrests_v2", "ttn");
  utm.SaveQueue();
  EXPECT_EQ(Val("SELECT count(*) FROM queries_queue"), "4");
  dm->ExecDirect("CREATE TEMP TRIGGER refuse BEFORE INSERT ON queries_queue WHEN NEW.param='bad' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  utm.Queue.clear();
  utm.EnqueueQuery("queryform2", "good");
  utm.EnqueueQuery("queryform2", "bad");
  EXPECT_THROW(utm.SaveQueue(), std::exception);
  dm->Commit();
  EXPECT_EQ(Val("SELECT group_concat(param) FROM (SELECT param FROM queries_queue ORDER BY date, param)"),
            "FB-0,FB-25,FB-23,ttn");
  utm.Queue.clear();
}

TEST_F(UtmQueue, RepliesAreMatchedByReplyIdAndStored) {
  // A ticket ends the wait and stores nothing.
  utm.EnqueueQuery("queryform2", "FB-9");
  Tick();
  fake.AddOutDocument("Ticket", Fixture("ticket.xml"), utm.Queue[0].uuid);
  Tick();
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(fake.Documents("out").size(), 1);  // left for the exchange
  EXPECT_FALSE(utm.Timer->isActive());
  EXPECT_EQ(Val("SELECT count(*) FROM utm_formbr"), "0");

  // The history names the newest acceptance act's waybill.
  Answered("queryform2history", "FB-1", "ReplyHistForm2", HistForm2("FB-1"));
  utm.ProcessQueueReplies();
  EXPECT_EQ(Rows(), QStringList{"queryresenddoc WB-ACT-2"});
  EXPECT_FALSE(fake.Documents("out").size() > 1) << "the history reply left the module";
  // The record's id is optional in the reply: one without it answers its query.
  utm.Queue.clear();
  Answered("queryform2history", "FB-2", "ReplyHistForm2",
           HistForm2("FB-2").replace("<hf:InformF2RegId>FB-2</hf:InformF2RegId>", ""));
  utm.ProcessQueueReplies();
  EXPECT_EQ(Rows(), QStringList{"queryresenddoc WB-ACT-2"});

  // An invalid form-2 reply: deleted, and the bare id kept.
  utm.Queue.clear();
  Answered("queryform2", "FB-7", "ReplyForm2", Envelope("<ns:ReplyForm2/>"));
  Tick();
  EXPECT_EQ(Val("SELECT id || '|' || IFNULL(alccode, '-') FROM utm_formbr"), "FB-7|-");
  EXPECT_EQ(fake.Documents("out").size(), 1);
}

TEST_F(UtmQueue, MarksLeftOnARecord) {
  dm->ExecSQL("INSERT INTO utm_formbr (id, alccode) VALUES ('FB-1', '0000000000012345')", true);
  auto mark = [](const QString& m, const char* table) {
    dm->ExecSQL(QStringLiteral("INSERT INTO %1 (marka) VALUES (%2)").arg(QLatin1String(table), GetMarkId(m)), true);
  };
  for (const char* m : {"M1", "M2", "M3", "M4"})
    dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f2) VALUES (%s, 'FB-1')", {MarkIdValue(m)}, true);
  mark("M2", "sold_marks");
  mark("M3", "lost_marks");
  mark("M6", "marks_f2");  // another record's mark, listed here now
  dm->ExecSQL("UPDATE marks_f2 SET f2='FB-0' WHERE f2 IS NULL", true);

  now += 631;
  Answered("queryrestbcode", "FB-1", "ReplyRestBCode", RestBCode("FB-1", {"M1", "M2", "M5", "M6"}));
  Tick();
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_TRUE(fake.Documents("out").isEmpty());
  auto where = [](const QString& m) {
    QStringList in;
    for (const char* t : {"marks_f2", "sold_marks", "lost_marks"})
      if (!Val(QStringLiteral("SELECT marka FROM %1 WHERE marka=%2").arg(QLatin1String(t), GetMarkId(m))).isEmpty())
        in << t;
    return in.join(',');
  };
  EXPECT_EQ(where("M1"), "marks_f2");
  EXPECT_EQ(where("M2"), "marks_f2");             // back on the balance
  EXPECT_EQ(where("M3"), "marks_f2,lost_marks");  // lost already, not listed
  EXPECT_EQ(where("M4"), "marks_f2,lost_marks");  // not listed: lost
  EXPECT_EQ(Val("SELECT f2 || '|' || alccode FROM marks_f2 WHERE marka=" + GetMarkId("M5")), "FB-1|0000000000012345");
  EXPECT_EQ(Val("SELECT f2 FROM marks_f2 WHERE marka=" + GetMarkId("M6")), "FB-1");
  EXPECT_EQ(Val("SELECT marka FROM new_marks WHERE id=" + GetMarkId("M5")), "M5");
  EXPECT_EQ(Val("SELECT f2 FROM lost_marks WHERE marka=" + GetMarkId("M4")), "FB-1");

  // No list: every mark of the record neither sold, returned nor lost is lost.
  dm->ExecSQL("DELETE FROM lost_marks", true);
  mark("M1", "returned_marks");
  now += 631;
  Answered("queryrestbcode", "FB-1", "ReplyRestBCode", RestBCode("FB-1", {}, false));
  Tick();
  EXPECT_EQ(Val("SELECT count(*) FROM lost_marks"), "5");  // M2 to M6
  EXPECT_EQ(where("M1"), "marks_f2");
}

TEST_F(UtmQueue, AReplyThatCannotBeStoredStaysInTheModule) {
  dm->ExecDirect("CREATE TEMP TRIGGER refuse BEFORE INSERT ON marks_f2 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  now += 631;
  Answered("queryrestbcode", "FB-1", "ReplyRestBCode", RestBCode("FB-1", {"M1"}));
  Tick();
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(fake.Documents("out").size(), 1);
  dm->Commit();
  EXPECT_EQ(Val("SELECT count(*) FROM new_marks"), "0");
}

TEST_F(UtmQueue, RestsReplyQueuesWhatTheMarksNeed) {
  // FB-...432 is spirits (marked), FB-...433 beer.
  const QString spirits = "FB-000000098765432", beer = "FB-000000098765433";
  const struct {
    const char* param;
    const char* stored;  // SQL run first
    QStringList queued;
  } cases[] = {
      {"ttn", "", {"queryform2history " + spirits}},
      {"ttn", "INSERT INTO utm_formb (id, ttn) VALUES ('FB-000000098765432', 1)", {}},
      {"", "", {"queryform2 " + spirits, "queryrestbcode " + spirits, "queryform2 " + beer}},
      {"", "INSERT INTO utm_formbr (id, alccode) VALUES ('FB-000000098765432', 'a'), ('FB-000000098765433', 'b')",
       {"queryrestbcode " + spirits}},
      {"",
       "INSERT INTO utm_formb (id, ttn) VALUES ('FB-000000098765432', 1), ('FB-000000098765433', 2); "
       "INSERT INTO marks_f2 (marka, f2) VALUES (1, 'FB-000000098765433')",
       {"queryrestbcode " + beer}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.param) + " / " + c.stored);
    for (const char* t : {"utm_formb", "utm_formbr", "marks_f2"}) dm->ExecSQL(QStringLiteral("DELETE FROM %1").arg(t), true);
    if (*c.stored) dm->ExecSQL(c.stored, true);
    utm.Queue.clear();
    Answered("queryrests_v2", c.param, "ReplyRests_v2", Fixture("reply_rests_v2.xml"));
    utm.ProcessQueueReplies();
    EXPECT_EQ(Rows(), c.queued);
    EXPECT_TRUE(fake.Documents("out").isEmpty());
  }
}

TEST_F(UtmQueue, AnotherOrganisationsRowsWaitForTheirModule) {
  utm.Queue.append({QString(), "queryform2", "FB-A", "030000000099", now});
  utm.Queue.append({"their-reply", "queryform2", "FB-B", "030000000099", now});
  fake.AddOutDocument("ReplyForm2", Envelope("<ns:ReplyForm2/>"), "their-reply");
  Tick();
  EXPECT_TRUE(Posts().isEmpty());
  EXPECT_EQ(Rows(), QStringList({"queryform2 FB-A", "queryform2 FB-B*"}));
  EXPECT_EQ(fake.Documents("out").size(), 1);
  EXPECT_EQ(Val("SELECT count(*) FROM utm_formbr"), "0");
  utm.Timer->start();
  EXPECT_FALSE(utm.HasPendingQueries());
}

TEST_F(UtmQueue, PendingQueriesAndAModuleSwitchedOff) {
  const struct {
    const char* tip;
    const char* uuid;
    qint64 sentAgo;
    bool pending;
  } cases[] = {
      {"queryform2", "", 0, false},          {"queryrestbcode", "", 0, true},
      {"queryrests_v2", "u", 10799, true},   {"queryform2history", "u", 10800, false},
      {"queryresenddoc", "u", -5000, true},  // a date in the future is recent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    utm.Queue = {{c.uuid, c.tip, "p", "030000000001", now - c.sentAgo}};
    utm.Timer->start();
    EXPECT_EQ(utm.HasPendingQueries(), c.pending);
  }
  // Switched off: the first tick stops the timer, and nothing counts as pending.
  utm.Queue = {{QString(), "queryrestbcode", "p", "030000000001", now}};
  utm.SetHostPort("127.0.0.1", "9");
  utm.QueueTimer();
  EXPECT_FALSE(utm.Timer->isActive());
  EXPECT_FALSE(utm.HasPendingQueries());
  EXPECT_EQ(utm.Queue.size(), 1);
}

TEST_F(UtmQueue, TheTimerRunsTheQueueFromTheEventLoop) {
  EXPECT_EQ(utm.Timer->interval(), 60000);
  utm.Timer->setInterval(10);
  utm.EnqueueQuery("queryform2", "FB-2");
  fake.ClearRequests();
  EXPECT_TRUE(QTest::qWaitFor([this] { return Rows() == QStringList{"queryform2 FB-2*"}; }, 5000));
  EXPECT_EQ(Posts(), QStringList{"QueryFormF2"});
  // Nothing left to send: the next tick stops the timer.
  utm.Queue.clear();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !utm.Timer->isActive(); }, 5000));
}

TEST_F(UtmQueue, ATickInsideAnExchangeDoesNothing) {
  utm.EnqueueQuery("queryform2", "FB-2");
  fake.AddOutDocument("Ticket", Fixture("ticket.xml"));
  int ticks = 0;
  utm.SetDocumentHandler("Ticket", [&](TNode&, const QByteArray&, const QString&) {
    // As if a box of the exchange ran the event loop while the timer was due.
    ++ticks;
    utm.QueueTimer();
    return false;
  });
  utm.ProcessIncoming(false);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(Rows(), QStringList{"queryform2 FB-2"});
}

}  // namespace
