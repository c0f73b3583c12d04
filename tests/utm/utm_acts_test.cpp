// Our acts on received waybills: acceptance and rejection posted at once,
// the discrepancy act stored and posted later, against the fake module.
#include <gtest/gtest.h>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// Built anew for each test. Members are constructed in the order declared and destroyed in
// reverse, so p is there before fake and utm and outlives both; keep that order when adding a
// member. Tests call utm, then read the outcome back from fake's requests and through dm.
class UtmActs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test posts to a port where
    // nothing listens.
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // Id 1 ties three places together: this row, utm.Org.ID and the org column WayBill writes.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // A received waybill with its registration TTN-<id>.
  QString WayBill(const QString& url, const QString& identity) {
    // Filled by the first insert and used twice in the second, as link and in the number: waybill
    // 3 gets a utm_doc row with ttn 3, vid 1 and num TTN-3. Tests filter on vid<>1 to step over
    // this row and see just the acts.
    QString id;
    dm->ExecSQLFmt("INSERT INTO utm_ttn (org, inout, url, identity, num, date, status) VALUES (1, 1, \"%s\", \"%s\", "
                   "'W-1', 0, 0)",
                   {url, identity}, true, &id);
    dm->ExecSQLFmt("INSERT INTO utm_doc (org, ttn, vid, num) VALUES (1, %s, 1, \"%s\")", {id, "TTN-" + id}, true);
    return id;
  }
  QString Today() const { return FormatUtmDate(QDateTime(QDate::currentDate(), QTime(0, 0))); }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
};

TEST_F(UtmActs, AcceptanceTakesTheWaybillsVersion) {
  // The rows show where the act's format comes from. A url naming a version decides it: WayBill_v3
  // gives WayBillAct_v3. A url without one gives the plain WayBillAct, even though the identity of
  // row one ends in _v4. With an empty url the identity's suffix counts, as in row two. The
  // transport flag, which expects the ChangeOwnership element, is set for _v4 alone. Status 1
  // stands for accepted, 2 for rejected.
  const struct {
    const char* url;
    const char* identity;
    bool accept;
    const char* path;
    const char* file;
    const char* root;
    bool transport;
    int status;
  } cases[] = {
      {"http://h/opt/out/waybill/12", "x_v4", true, "/opt/in/WayBillAct", "WayBillAct.xml", "<ns:WayBillAct>", false,
       1},
      {"", "0f1e_v4", true, "/opt/in/WayBillAct_v4", "WayBillAct_v4.xml", "<ns:WayBillAct_v4>", true, 1},
      {"http://h/opt/out/WayBill_v3/5", "", false, "/opt/in/WayBillAct_v3", "WayBillAct_v3.xml",
       "<ns:WayBillAct_v3>", false, 2},
      {"http://h/opt/out/WayBill_v2/6", "", true, "/opt/in/WayBillAct_v2", "WayBillAct_v2.xml",
       "<ns:WayBillAct_v2>", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const QString id = WayBill(c.url, c.identity);
    // Fatal on purpose: after a failed call LastRequest could still hold the previous case's post.
    ASSERT_TRUE(c.accept ? utm.AcceptWayBill(id, "W-1") : utm.RejectWayBill(id, "W-1"));
    const TFakeUtmRequest r = fake.LastRequest();
    EXPECT_EQ(r.Path, c.path);
    EXPECT_EQ(r.FileName, c.file);
    const QString body = QString::fromUtf8(r.Body);
    EXPECT_TRUE(body.contains(c.root)) << body.toStdString();
    EXPECT_TRUE(body.contains(c.accept ? "<wa:IsAccept>Accepted</wa:IsAccept>" : "<wa:IsAccept>Rejected</wa:IsAccept>"));
    EXPECT_TRUE(body.contains("<wa:WBRegId>TTN-" + id + "</wa:WBRegId>"));
    EXPECT_TRUE(body.contains("<wa:ActDate>" + Today() + "</wa:ActDate>"));
    EXPECT_EQ(body.contains("<wa:ChangeOwnership>NotChange</wa:ChangeOwnership>"), c.transport);
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), QString::number(c.status));
    // Kind and uuid are compared as one text, "2:" or "3:" followed by the id the fake replied
    // with, so the act row must carry the identifier of this very post.
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT vid || ':' || uuid FROM utm_doc WHERE ttn=%s AND vid<>1", {id}, ""),
              QString::number(c.accept ? 2 : 3) + ":" + r.ReplyId);
  }
}

TEST_F(UtmActs, AcceptanceRefusedWithoutRegistrationOrPost) {
  const QString id = WayBill("http://h/opt/out/WayBill_v4/1", "");
  // Takes away the vid 1 row that WayBill has just added, leaving a waybill without a registration
  // number.
  dm->ExecSQL("DELETE FROM utm_doc", true);
  EXPECT_FALSE(utm.AcceptWayBill(id, "W-1"));
  EXPECT_TRUE(MessageList().contains("Не найдена справка 2 к ТТН!"));
  EXPECT_TRUE(fake.Requests().isEmpty());

  // With the registration back, the 400 answer is the one remaining cause for refusal, so the
  // checks below concern a failed post alone.
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, ttn, vid, num) VALUES (1, %s, 1, 'TTN-9')", {id}, true);
  fake.Answer("/opt/in/WayBillAct_v4", {.Status = 400, .Body = "<A><error>Нет</error></A>"});
  EXPECT_FALSE(utm.RejectWayBill(id, "W-1"));
  // A refused post must leave no act row and the waybill at 0, so the same act can be tried again.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_doc WHERE vid<>1", ""), "0");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), "0");
}

TEST_F(UtmActs, DifferenceActsAsStoredAndSent) {
  TNode header;
  header.AddElement("wb:NUMBER", "ТН-7");
  // The quantities cover three forms checked below: "5" becomes 5.0000, "0" becomes 0.0, and "2,5"
  // with a decimal comma becomes 2.5000.
  const QList<TDiffActLine> lines = {{"1", "5", "FB-1"}, {"2", "0", "FB-2"}, {"3", "2,5", "FB-3"}};
  TMarksList marks;
  // An excise mark and a beer code (any other length).
  const QString excise = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";
  // Both marks share key 1, so they must end up in a single MarkInfo, the excise one as ce:amc and
  // the other as ce:ms.
  marks.AddMark("1", excise);
  marks.AddMark("1", "MARK-B");
  marks.AddKey("2");  // a key without marks writes no list
  // Versions 1 and 2 share the v2 format and kind 41, while 3 and 4 have kinds 42 and 43. Marks
  // are expected from version 3 on, NotChange at 4 only.
  const struct {
    int version;
    int vid;
    const char* root;
    bool marks;
    bool transport;
  } cases[] = {
      {1, 41, "<ns:WayBillAct_v2>", false, false},
      {2, 41, "<ns:WayBillAct_v2>", false, false},
      {3, 42, "<ns:WayBillAct_v3>", true, false},
      {4, 43, "<ns:WayBillAct_v4>", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const QString id = WayBill("http://h/opt/out/WayBill_v4/1", "");
    // The empty act id asks for a new row; the second save below passes actId to update that row.
    ASSERT_TRUE(utm.SaveDifferenceAct(header, QString(), id, "TTN-R", lines, "Бой", c.version, &marks));
    TQueryPtr q = dm->OpenSQLFmt("SELECT id, vid, uuid, data FROM utm_doc WHERE ttn=%s AND vid<>1", {id});
    ASSERT_EQ(q->RecordCount(), 1);
    const QString actId = q->Field(0).AsString();
    EXPECT_EQ(q->Field(1).AsInteger(), c.vid);
    // The uuid stays null until SendStoredAct posts the act.
    EXPECT_TRUE(q->Field(2).IsNull());
    const QByteArray data = q->Field(3).AsBlob();
    const QString body = QString::fromUtf8(data);
    EXPECT_TRUE(body.contains(c.root)) << body.toStdString();
    for (const char* part : {"<wa:IsAccept>Differences</wa:IsAccept>", "<wa:ACTNUMBER>ТН-7</wa:ACTNUMBER>",
                             "<wa:WBRegId>TTN-R</wa:WBRegId>", "<wa:Note>Бой</wa:Note>",
                             "<wa:RealQuantity>5.0000</wa:RealQuantity>", "<wa:RealQuantity>0.0</wa:RealQuantity>",
                             "<wa:RealQuantity>2.5000</wa:RealQuantity>", "<wa:InformF2RegId>FB-3</wa:InformF2RegId>"})
      EXPECT_TRUE(body.contains(part)) << part;
    // The marks are passed for every version, so a count of 0 shows that the older format leaves
    // them out.
    EXPECT_EQ(body.count("<wa:MarkInfo>"), c.marks ? 1 : 0);
    EXPECT_EQ(body.contains("<ce:amc>" + excise + "</ce:amc>"), c.marks);
    EXPECT_EQ(body.contains("<ce:ms>MARK-B</ce:ms>"), c.marks);
    EXPECT_EQ(body.contains("NotChange"), c.transport);
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), "3");

    // Saved again: the same row, its kind and date kept, the waybill back at 3.
    dm->ExecSQLFmt("UPDATE utm_doc SET date=5 WHERE id=%s", {actId}, true);
    // Together with date 5 this sets values a save would not produce by itself, so the checks can
    // tell a kept column from a rewritten one: date must still be 5, status must return to 3.
    dm->ExecSQLFmt("UPDATE utm_ttn SET status=0 WHERE id=%s", {id}, true);
    ASSERT_TRUE(utm.SaveDifferenceAct(header, actId, id, "TTN-R", lines.mid(0, 1), "", c.version, nullptr));
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) || ':' || vid || ':' || date FROM utm_doc WHERE ttn=%s AND vid<>1",
                                   {id}, ""),
              "1:" + QString::number(c.vid) + ":5");
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), "3");

    // Posted unchanged on its version's path.
    const QByteArray stored = dm->OpenSQLFmt("SELECT data FROM utm_doc WHERE id=%s", {actId})->Field(0).AsBlob();
    ASSERT_TRUE(utm.SendStoredAct(actId));
    const TFakeUtmRequest r = fake.LastRequest();
    // Version 1 has no path of its own here and goes to _v2, matching the root element it was
    // stored with.
    EXPECT_EQ(r.Path, QString("/opt/in/WayBillAct_v%1").arg(c.version == 1 ? 2 : c.version));
    EXPECT_EQ(r.FileName, "TTNAct1.xml");
    EXPECT_EQ(r.Body, stored);
    // Posting fills in the uuid and sets the act to 3, while the waybill moves on from 3 to 4.
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT uuid || ':' || status FROM utm_doc WHERE id=%s", {actId}, ""),
              r.ReplyId + ":3");
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), "4");
  }
}

TEST_F(UtmActs, StoredActMissingOrNotPosted) {
  try {
    utm.SendStoredAct("77");
    // Reached only when SendStoredAct returns normally; without it a missing exception would pass
    // unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не найден акт расхождений с Id:77");
  }
  // Another kind goes on the first format's path; a failed post marks nothing.
  const QString id = WayBill("", "");
  QString actId;
  // Kind 4 is outside the 41 to 43 that SaveDifferenceAct writes, which leads to the path without
  // a version suffix.
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, ttn, vid, data) VALUES (1, %s, 4, X'3C612F3E')", {id}, true, &actId);
  fake.Answer("/opt/in/WayBillAct", {.Status = 500});
  EXPECT_FALSE(utm.SendStoredAct(actId));
  EXPECT_EQ(fake.LastRequest().Path, "/opt/in/WayBillAct");
  // ifnull turns null into a visible dash, so a uuid written as an empty string would fail the
  // check.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT ifnull(uuid, '-') FROM utm_doc WHERE id=%s", {actId}, ""), "-");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), "0");
}

}  // namespace
