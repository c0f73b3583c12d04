// The status machines of waybills, trading-hall and marking documents and
// the mark tables they keep, and the records of the documents we store and
// send.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "core/datamodule.h"
#include "shell/show_messages.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

const QString kM1 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";
const QString kM2 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002";
const QString kM3 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000003";

// The waybill fixture as format 3 or 4: its one marked position holds kM1,
// kM2 and a third mark of 150 characters.
QByteArray WayBill(int version) {
  QFile f(FixturePath(QStringLiteral("egais/waybill_v4.xml")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray x = f.readAll();
  if (version == 3) {
    const qsizetype from = x.indexOf("<wb:Transport>"), to = x.indexOf("</wb:Transport>");
    x.remove(from, to + 15 - from);
    x.replace("WayBill_v4", "WayBill_v3");
  }
  return x;
}

QByteArray Envelope(const QByteArray& ns, const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
         "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\" "
         "xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" " +
         ns + "><ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document>" + body +
         "</ns:Document></ns:Documents>";
}

QByteArray Amcs(const QStringList& marks) {
  QByteArray out;
  for (const QString& m : marks) out += "<ce:amc>" + m.toUtf8() + "</ce:amc>";
  return out;
}

// A discrepancy act of format 3 listing marks.
QByteArray DiffAct(const QStringList& marks) {
  return Envelope("xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v3\"",
                  "<ns:WayBillAct_v3><wa:Header><wa:IsAccept>Differences</wa:IsAccept><wa:ACTNUMBER>1</wa:ACTNUMBER>"
                  "<wa:ActDate>2024-03-05</wa:ActDate><wa:WBRegId>TTN-1</wa:WBRegId></wa:Header><wa:Content>"
                  "<wa:Position><wa:Identity>1</wa:Identity><wa:InformF2RegId>FB-1</wa:InformF2RegId>"
                  "<wa:RealQuantity>1</wa:RealQuantity><wa:MarkInfo>" +
                      Amcs(marks) + "</wa:MarkInfo></wa:Position></wa:Content></ns:WayBillAct_v3>");
}

QByteArray FixAct(const QStringList& marks) {
  return Envelope("xmlns:awr=\"http://fsrar.ru/WEGAIS/ActFixBarCode\"",
                  "<ns:ActFixBarCode><awr:Identity>1</awr:Identity><awr:Header><awr:Number>1</awr:Number>"
                  "<awr:ActDate>2024-03-01</awr:ActDate><awr:Note/></awr:Header><awr:Content><awr:Position>"
                  "<awr:Identity>1</awr:Identity><awr:Inform2RegId>FB-9</awr:Inform2RegId><awr:MarkInfo>" +
                      Amcs(marks) + "</awr:MarkInfo></awr:Position></awr:Content></ns:ActFixBarCode>");
}

// A shop write-off: one mark a position.
QByteArray ShopWriteOff(const QStringList& marks) {
  QByteArray positions;
  for (const QString& m : marks)
    positions += "<awr:Position><awr:Identity>1</awr:Identity><awr:Quantity>1</awr:Quantity><awr:MarkCodeInfo>"
                 "<MarkCode>" + m.toUtf8() + "</MarkCode></awr:MarkCodeInfo></awr:Position>";
  return Envelope("xmlns:awr=\"http://fsrar.ru/WEGAIS/ActWriteOffShop_v2\"",
                  "<ns:ActWriteOffShop_v2><awr:Identity>1</awr:Identity><awr:Header><awr:ActDate>2024-03-01"
                  "</awr:ActDate><awr:ActNumber>1</awr:ActNumber><awr:TypeWriteOff>Реализация</awr:TypeWriteOff>"
                  "<awr:Note/></awr:Header><awr:Content>" + positions + "</awr:Content></ns:ActWriteOffShop_v2>");
}

QByteArray WriteOff(const QStringList& marks) {
  return Envelope("xmlns:awr=\"http://fsrar.ru/WEGAIS/ActWriteOff_v3\"",
                  "<ns:ActWriteOff_v3><awr:Identity>1</awr:Identity><awr:Header><awr:ActNumber>1</awr:ActNumber>"
                  "<awr:ActDate>2024-03-01</awr:ActDate><awr:TypeWriteOff>Пересортица</awr:TypeWriteOff><awr:Note/>"
                  "</awr:Header><awr:Content><awr:Position><awr:Identity>1</awr:Identity><awr:Quantity>1"
                  "</awr:Quantity><awr:InformF1F2><awr:InformF2><pref:F2RegId>FB-1</pref:F2RegId></awr:InformF2>"
                  "</awr:InformF1F2><awr:MarkCodeInfo>" +
                      Amcs(marks) + "</awr:MarkCodeInfo></awr:Position></awr:Content></ns:ActWriteOff_v3>");
}

class UtmStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  QString Insert(const QString& sql, const QList<SqlArg>& args) {
    QString id;
    dm->ExecSQLFmt(sql, args, true, &id);
    return id;
  }
  QString Ttn(int inout, const QString& identity, const QString& url, int status, const QByteArray& data) {
    return Insert("INSERT INTO utm_ttn (org, inout, identity, url, status, data) VALUES (1, %d, \"%s\", \"%s\", %d, %s)",
                  {inout, identity, url, status, SqlArg::Blob(data)});
  }
  QString Status(const char* table, const QString& id) {
    return dm->GetFirstValueFmt("SELECT status FROM %s WHERE id=%s", {SqlArg::Trusted(table), id}, "<none>");
  }
  // returned_marks as "mark:ttn_id/ttnr_id/act_id" in mark order; the
  // marks named 1, 2 and L (the fixture's long one), 3.
  QString Returned() {
    const QString longId = GetMarkId(
        "236303383456180322001005SGQHM3OTRSGWGHBOFE3BQ65FSBGZLRKA3BEGOMPEONJIHYB6BIKVMGHMLPKOLJHJHBLT6LXPVIJGR66JIYK7"
        "U3GEIBNP7XDSBVBIDHR7NKDKAFMYXGYAJGXQJEGKCQ");
    QStringList out;
    TQueryPtr q = dm->OpenSQL("SELECT marka, ttn_id, ttnr_id, act_id FROM returned_marks");
    for (q->First(); !q->Eof(); q->Next()) {
      const QString id = q->Field(0).AsString();
      const QString name = id == GetMarkId(kM1)   ? "1"
                           : id == GetMarkId(kM2) ? "2"
                           : id == GetMarkId(kM3) ? "3"
                           : id == longId         ? "L"
                                                  : id;
      out << name + ":" + q->Field(1).AsString() + "/" + q->Field(2).AsString() + "/" + q->Field(3).AsString();
    }
    out.sort();
    return out.join(' ');
  }

  TTestProgram p;
  TUTM utm;
};

TEST_F(UtmStatus, WayBillsKeepTheirReturnedMarks) {
  const QString received = Ttn(1, "r", "http://h/opt/out/waybill_v3/1", 0, WayBill(3));
  const QString ours = Ttn(2, "0123456789abcdef0123456789abcdef_v3", "", 10, WayBill(3));
  const QString received4 = Ttn(1, "r4", "http://h/opt/out/waybill_v4/2", 0, WayBill(4));
  const QString withActs = Ttn(1, "ra", "http://h/opt/out/waybill_v3/3", 3, WayBill(3));
  Insert("INSERT INTO utm_doc (ttn, vid, date, data) VALUES (%s, 41, 300, %s)", {withActs, SqlArg::Blob(DiffAct({kM3}))});
  Insert("INSERT INTO utm_doc (ttn, vid, date, data) VALUES (%s, 43, 100, X'00')", {withActs});

  const struct {
    const char* before;  // SQL run first, or nullptr
    QString ttn;
    const char* status;
    const char* statusAfter;
    QString returned;  // R: the received waybill, O: ours, A: the newest act
  } steps[] = {
      // Rejected by us: the marks went back to the shipper.
      {nullptr, received, "7", "7", "1:R// 2:R// L:R//"},
      // The same code again does nothing, not even the marks.
      {"DELETE FROM returned_marks", received, "7", "7", ""},
      {nullptr, received, "19", "19", "1:R// 2:R// L:R//"},
      // Confirmed again after unconfirming: the marks are ours once more.
      {nullptr, received, "6", "6", ""},
      // Our return accepted, then rejected.
      {nullptr, ours, "6", "6", "1:/O/ 2:/O/ L:/O/"},
      {nullptr, ours, "7", "7", ""},
      // A mark claimed by another waybill moves, its other columns cleared.
      {nullptr, ours, "6", "6", "1:/O/ 2:/O/ L:/O/"},
      {nullptr, received, "9", "9", "1:R// 2:R// L:R//"},
      // Format 4 is not tracked.
      {nullptr, received4, "7", "7", "1:R// 2:R// L:R//"},
      // Only acts of format 3 and 4 count, the newest first; the older one
      // of format 4 does not parse and leaves no row.
      {nullptr, withActs, "8", "8", "1:R// 2:R// L:R//"},
      {nullptr, withActs, "4", "4", "1:R// 2:R// L:R//"},
      {"UPDATE utm_doc SET vid=42, data=(SELECT data FROM utm_doc WHERE vid=41) WHERE vid=41", withActs, "8", "8",
       "1:R// 2:R// 3://A L:R//"},
      {"UPDATE utm_doc SET vid=41 WHERE vid=42", withActs, "4", "4", "1:R// 2:R// 3://A L:R//"},
  };
  const QString act = dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE vid=41", {}, "");
  for (const auto& s : steps) {
    SCOPED_TRACE(s.ttn.toStdString() + " " + s.status);
    if (s.before) dm->ExecSQL(s.before, true);
    EXPECT_TRUE(utm.SetTTNStatus(s.ttn, s.status));
    EXPECT_EQ(Status("utm_ttn", s.ttn), s.statusAfter);
    QString expected = s.returned;
    expected.replace("R", received).replace("O", ours).replace("A", act);
    EXPECT_EQ(Returned(), expected);
  }
  EXPECT_TRUE(utm.SetTTNStatus(received, ""));
  EXPECT_EQ(Status("utm_ttn", received), "9");
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join("\n").toStdString();
}

TEST_F(UtmStatus, MarkStepThatFailsKeepsTheStatusAndTheEarlierRows) {
  const QString received = Ttn(1, "r", "http://h/opt/out/waybill_v3/1", 0, WayBill(3));
  ASSERT_TRUE(utm.SetTTNStatus(received, "7"));
  const QString before = Returned();
  dm->ExecSQL("CREATE TEMP TRIGGER second_mark BEFORE INSERT ON returned_marks "
              "WHEN (SELECT count(*) FROM returned_marks) >= 1 BEGIN SELECT RAISE(ABORT, 'second mark'); END",
              true);
  EXPECT_TRUE(utm.SetTTNStatus(received, "19"));
  EXPECT_EQ(Status("utm_ttn", received), "19");
  EXPECT_EQ(Returned(), before);
  EXPECT_TRUE(MessageList().isEmpty());
  // A status that cannot be written: the message, False, nothing else.
  dm->ExecSQL("CREATE TEMP TRIGGER no_status BEFORE UPDATE ON utm_ttn BEGIN SELECT RAISE(ABORT, 'locked'); END", true);
  EXPECT_FALSE(utm.SetTTNStatus(received, "6"));
  EXPECT_EQ(Status("utm_ttn", received), "19");
  EXPECT_EQ(Returned(), before);
  ASSERT_EQ(MessageList().size(), 1);
  EXPECT_TRUE(MessageList().first().startsWith("Не удалось изменить статус нашей ТТН в базе данных: "));
  EXPECT_TRUE(MessageList().first().contains("locked"));
}

TEST_F(UtmStatus, TradingHallDocuments) {
  const QString writeOff = Insert("INSERT INTO utm_tts (org, vid, status, data) VALUES (1, 3, 1, %s)",
                                  {SqlArg::Blob(ShopWriteOff({kM1, kM2}))});
  const QString transfer = Insert("INSERT INTO utm_tts (org, vid, status) VALUES (1, 0, 3)", {});
  // Sold before by a cheque: the first owner keeps it.
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 77)", {SqlArg::Trusted(GetMarkId(kM2))}, true);
  const struct {
    QString id;
    const char* status;
    const char* after;
  } steps[] = {
      {writeOff, "2", "2"}, {writeOff, "3", "3"}, {writeOff, "2", "3"}, {writeOff, "3", "3"},
      {writeOff, "4", "4"}, {writeOff, "2", "4"}, {transfer, "2", "3"}, {transfer, "", "3"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.id.toStdString() + " " + s.status);
    EXPECT_TRUE(utm.SetTTSStatus(s.id, s.status));
    EXPECT_EQ(Status("utm_tts", s.id), s.after);
  }
  // Accepted twice, stored once.
  EXPECT_EQ(dm->GetFirstValue("SELECT group_concat(marka || ':' || ifnull(awr_id, '') || ':' || ifnull(cheque_id, ''), "
                              "' ') FROM (SELECT * FROM sold_marks ORDER BY cheque_id)",
                              ""),
            GetMarkId(kM1) + ":" + writeOff + ": " + GetMarkId(kM2) + "::77");
  dm->ExecSQL("CREATE TEMP TRIGGER no_status BEFORE UPDATE ON utm_tts BEGIN SELECT RAISE(ABORT, 'locked'); END", true);
  EXPECT_FALSE(utm.SetTTSStatus(transfer, "4"));
  EXPECT_EQ(MessageList().value(0).left(54), "Не удалось изменить статус Перемещения в базе данных: ");
}

TEST_F(UtmStatus, MarkingDocuments) {
  const QString fix = Insert("INSERT INTO utm_mu (org, vid, status, data) VALUES (1, 0, 2, %s)",
                             {SqlArg::Blob(FixAct({kM1, kM2}))});
  const QString writeOff = Insert("INSERT INTO utm_mu (org, vid, status, data) VALUES (1, 1, 1, %s)",
                                  {SqlArg::Blob(WriteOff({kM1, kM3}))});
  // A row with an empty f2 takes the new one; it no longer breaks the change.
  dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f1, f2) VALUES (%s, 'FA-1', '')", {SqlArg::Trusted(GetMarkId(kM1))},
                 true);
  EXPECT_TRUE(utm.SetMUStatus(fix, "3"));
  EXPECT_EQ(Status("utm_mu", fix), "3");
  EXPECT_EQ(dm->GetFirstValue("SELECT group_concat(ifnull(f1, '-') || ':' || f2, ' ') FROM "
                              "(SELECT * FROM marks_f2 ORDER BY f1 DESC)",
                              ""),
            "FA-1:FB-9 -:FB-9");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM new_marks WHERE marka IN (\"%s\", \"%s\")", {kM1, kM2}, ""), "2");

  const struct {
    const char* status;
    const char* after;
  } steps[] = {{"2", "2"}, {"4", "4"}, {"2", "4"}, {"3", "3"}, {"5", "5"}, {"7", "7"}, {"6", "6"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.status);
    EXPECT_TRUE(utm.SetMUStatus(writeOff, s.status));
    EXPECT_EQ(Status("utm_mu", writeOff), s.after);
  }
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM sold_marks WHERE mu_id=" + writeOff, ""), "2");
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join("\n").toStdString();

  // The fixation's ids and its status together or neither.
  dm->ExecSQL("UPDATE utm_mu SET status=2 WHERE id=" + fix, true);
  dm->ExecSQL("DELETE FROM marks_f2", true);
  dm->ExecSQL("CREATE TEMP TRIGGER no_f2 BEFORE INSERT ON marks_f2 WHEN NEW.f2='FB-9' "
              "BEGIN SELECT RAISE(ABORT, 'no f2'); END",
              true);
  EXPECT_FALSE(utm.SetMUStatus(fix, "3"));
  EXPECT_EQ(Status("utm_mu", fix), "2");
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM marks_f2", ""), "0");
  ASSERT_EQ(MessageList().size(), 1);
  EXPECT_TRUE(MessageList().first().startsWith("Не удалось изменить статус документа в базе данных: "));
  EXPECT_TRUE(MessageList().first().contains("no f2"));
}

}  // namespace
