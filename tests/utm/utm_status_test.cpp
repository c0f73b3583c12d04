// The status machines of waybills, trading-hall and marking documents and
// the mark tables they keep, and the records of the documents we store and
// send.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <functional>

#include "core/datamodule.h"
#include "services/show_messages.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// The marks differ only in their last digit, so a lookup that cut off or ignored the end of a mark
// would merge them and fail the tests.
const QString kM1 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";
const QString kM2 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002";
const QString kM3 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000003";

// The waybill fixture as format 3 or 4: its one marked position holds kM1,
// kM2 and a third mark of 150 characters.
QByteArray WayBill(int version) {
  QFile f(FixturePath(QStringLiteral("egais/waybill_v4.xml")));
  // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns one.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray x = f.readAll();
  if (version == 3) {
    // The Transport element is cut together with its closing tag: 15 is the length of
    // "</wb:Transport>". The fixture must contain the element, since the result of indexOf is not
    // checked. Every WayBill_v4 is then renamed, in the namespace as well as in the tags.
    const qsizetype from = x.indexOf("<wb:Transport>"), to = x.indexOf("</wb:Transport>");
    x.remove(from, to + 15 - from);
    x.replace("WayBill_v4", "WayBill_v3");
  }
  return x;
}

// ns holds the namespace declarations of one document kind and lands inside the root tag, so it
// must be written as attributes. The prefixes ce and pref are declared here for all builders,
// which may use them without declaring them again. The body is inserted as it is, without
// escaping.
QByteArray Envelope(const QByteArray& ns, const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
         "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\" "
         "xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" " +
         ns + "><ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document>" + body +
         "</ns:Document></ns:Documents>";
}

// The marks are not escaped, so they may not contain XML markup. An empty list gives an empty
// string and leaves the surrounding element without marks.
QByteArray Amcs(const QStringList& marks) {
  QByteArray out;
  for (const QString& m : marks) out += "<ce:amc>" + m.toUtf8() + "</ce:amc>";
  return out;
}

// A discrepancy act of format 3 listing marks.
QByteArray DiffAct(const QStringList& marks) {
  // All marks go into one position, and RealQuantity stays 1 however many are passed. The tests on
  // this act look at its marks, not at its quantities.
  return Envelope("xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v3\"",
                  "<ns:WayBillAct_v3><wa:Header><wa:IsAccept>Differences</wa:IsAccept><wa:ACTNUMBER>1</wa:ACTNUMBER>"
                  "<wa:ActDate>2024-03-05</wa:ActDate><wa:WBRegId>TTN-1</wa:WBRegId></wa:Header><wa:Content>"
                  "<wa:Position><wa:Identity>1</wa:Identity><wa:InformF2RegId>FB-1</wa:InformF2RegId>"
                  "<wa:RealQuantity>1</wa:RealQuantity><wa:MarkInfo>" +
                      Amcs(marks) + "</wa:MarkInfo></wa:Position></wa:Content></ns:WayBillAct_v3>");
}

// FB-9 in Inform2RegId is the value that MarkingDocuments later expects in the f2 column for every
// mark of the act, so the two must be changed together.
QByteArray FixAct(const QStringList& marks) {
  return Envelope("xmlns:awr=\"http://fsrar.ru/WEGAIS/ActFixBarCode\"",
                  "<ns:ActFixBarCode><awr:Identity>1</awr:Identity><awr:Header><awr:Number>1</awr:Number>"
                  "<awr:ActDate>2024-03-01</awr:ActDate><awr:Note/></awr:Header><awr:Content><awr:Position>"
                  "<awr:Identity>1</awr:Identity><awr:Inform2RegId>FB-9</awr:Inform2RegId><awr:MarkInfo>" +
                      Amcs(marks) + "</awr:MarkInfo></awr:Position></awr:Content></ns:ActFixBarCode>");
}

// A shop write-off: one mark a position.
QByteArray ShopWriteOff(const QStringList& marks) {
  // Here the mark sits in a MarkCode element without a prefix, unlike the ce:amc of the other
  // builders, so Amcs cannot be used. Two marks give two positions with the same Identity.
  QByteArray positions;
  for (const QString& m : marks)
    positions += "<awr:Position><awr:Identity>1</awr:Identity><awr:Quantity>1</awr:Quantity><awr:MarkCodeInfo>"
                 "<MarkCode>" + m.toUtf8() + "</MarkCode></awr:MarkCodeInfo></awr:Position>";
  return Envelope("xmlns:awr=\"http://fsrar.ru/WEGAIS/ActWriteOffShop_v2\"",
                  "<ns:ActWriteOffShop_v2><awr:Identity>1</awr:Identity><awr:Header><awr:ActDate>2024-03-01"
                  "</awr:ActDate><awr:ActNumber>1</awr:ActNumber><awr:TypeWriteOff>Реализация</awr:TypeWriteOff>"
                  "<awr:Note/></awr:Header><awr:Content>" + positions + "</awr:Content></ns:ActWriteOffShop_v2>");
}

// The marks are again ce:amc elements within a single position, as in the fixation act, but under
// MarkCodeInfo and not MarkInfo.
QByteArray WriteOff(const QStringList& marks) {
  return Envelope("xmlns:awr=\"http://fsrar.ru/WEGAIS/ActWriteOff_v3\"",
                  "<ns:ActWriteOff_v3><awr:Identity>1</awr:Identity><awr:Header><awr:ActNumber>1</awr:ActNumber>"
                  "<awr:ActDate>2024-03-01</awr:ActDate><awr:TypeWriteOff>Пересортица</awr:TypeWriteOff><awr:Note/>"
                  "</awr:Header><awr:Content><awr:Position><awr:Identity>1</awr:Identity><awr:Quantity>1"
                  "</awr:Quantity><awr:InformF1F2><awr:InformF2><pref:F2RegId>FB-1</pref:F2RegId></awr:InformF2>"
                  "</awr:InformF1F2><awr:MarkCodeInfo>" +
                      Amcs(marks) + "</awr:MarkCodeInfo></awr:Position></awr:Content></ns:ActWriteOff_v3>");
}

// Members are constructed in the order of declaration and destroyed in reverse, so p exists before
// utm and outlives it. SetUp runs after both and already needs dm.
class UtmStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    // The rows the tests insert name org 1, and utm works for the same organisation through
    // Org.ID, so the two values have to agree.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    // Many tests compare the message list with empty or with exactly one entry, so anything left
    // over from the setup would count against them.
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // The id of the new row comes back through the last argument of ExecSQLFmt. It stays a string
  // because the tests pass it on to TUTM and splice it into later SQL.
  QString Insert(const QString& sql, const QList<SqlArg>& args) {
    QString id;
    dm->ExecSQLFmt(sql, args, true, &id);
    return id;
  }
  // In these tests inout is 1 for a waybill we received and 2 for one of ours. Texts stand in
  // quoted placeholders, while data goes through SqlArg::Blob into a bare %s, because bytes are
  // refused inside a quoted literal.
  QString Ttn(int inout, const QString& identity, const QString& url, int status, const QByteArray& data) {
    return Insert("INSERT INTO utm_ttn (org, inout, identity, url, status, data) VALUES (1, %d, \"%s\", \"%s\", %d, %s)",
                  {inout, identity, url, status, SqlArg::Blob(data)});
  }
  // The table name is an identifier and not a value, hence SqlArg::Trusted. Pass only literals
  // from the tests here.
  QString Status(const char* table, const QString& id) {
    return dm->GetFirstValueFmt("SELECT status FROM %s WHERE id=%s", {SqlArg::Trusted(table), id}, "<none>");
  }
  // returned_marks as "mark:ttn_id/ttnr_id/act_id" in mark order; the
  // marks named 1, 2 and L (the fixture's long one), 3.
  QString Returned() {
    // The table stores ids made by GetMarkId and not the marks themselves, so the long mark must
    // be converted the same way before it can be recognised.
    const QString longId = GetMarkId(
        "236303383456180322001005SGQHM3OTRSGWGHBOFE3BQ65FSBGZLRKA3BEGOMPEONJIHYB6BIKVMGHMLPKOLJHJHBLT6LXPVIJGR66JIYK7"
        "U3GEIBNP7XDSBVBIDHR7NKDKAFMYXGYAJGXQJEGKCQ");
    QStringList out;
    TQueryPtr q = dm->OpenSQL("SELECT marka, ttn_id, ttnr_id, act_id FROM returned_marks");
    for (q->First(); !q->Eof(); q->Next()) {
      // An id that belongs to no known mark is printed as it is, so an unexpected row shows up in
      // the failure text instead of vanishing.
      const QString id = q->Field(0).AsString();
      const QString name = id == GetMarkId(kM1)   ? "1"
                           : id == GetMarkId(kM2) ? "2"
                           : id == GetMarkId(kM3) ? "3"
                           : id == longId         ? "L"
                                                  : id;
      out << name + ":" + q->Field(1).AsString() + "/" + q->Field(2).AsString() + "/" + q->Field(3).AsString();
    }
    // The query has no ORDER BY. Sorting the finished texts makes the result independent of the
    // row order; digits come before L, which gives the order 1, 2, 3, L.
    out.sort();
    return out.join(' ');
  }

  TTestProgram p;
  TUTM utm;
};

TEST_F(UtmStatus, WayBillsKeepTheirReturnedMarks) {
  // Each row agrees with its XML about the format: received waybills carry waybill_v3 or
  // waybill_v4 in the url, ours the suffix _v3 in the identity. A new row should keep the two in
  // step.
  const QString received = Ttn(1, "r", "http://h/opt/out/waybill_v3/1", 0, WayBill(3));
  const QString ours = Ttn(2, "0123456789abcdef0123456789abcdef_v3", "", 10, WayBill(3));
  const QString received4 = Ttn(1, "r4", "http://h/opt/out/waybill_v4/2", 0, WayBill(4));
  const QString withActs = Ttn(1, "ra", "http://h/opt/out/waybill_v3/3", 3, WayBill(3));
  // This act is the newest, date 300, but has kind 41, and it alone lists kM3. A 3 in the output
  // therefore proves that this act was read.
  Insert("INSERT INTO utm_doc (ttn, vid, date, data) VALUES (%s, 41, 300, %s)", {withActs, SqlArg::Blob(DiffAct({kM3}))});
  // A single zero byte stands in for an act of kind 43 that cannot be parsed. Its date of 100
  // makes it older than the other act.
  Insert("INSERT INTO utm_doc (ttn, vid, date, data) VALUES (%s, 43, 100, X'00')", {withActs});

  // The steps share one database, so each expects what the one before it left, and they cannot be
  // reordered. For example, ours at 6 gives "1:/O/", and received at 9 then turns the same mark
  // into "1:R//": the waybill id moves from the second column to the first.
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
  // Read before the loop, because one step changes the kind from 41 to 42 and this query would
  // then find nothing. The row keeps its id throughout, so A stays valid.
  const QString act = dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE vid=41", {}, "");
  for (const auto& s : steps) {
    SCOPED_TRACE(s.ttn.toStdString() + " " + s.status);
    if (s.before) dm->ExecSQL(s.before, true);
    EXPECT_TRUE(utm.SetTTNStatus(s.ttn, s.status));
    EXPECT_EQ(Status("utm_ttn", s.ttn), s.statusAfter);
    QString expected = s.returned;
    // The letters become real ids: if received has id 1, "1:R// 2:R// L:R//" turns into "1:1//
    // 2:1// L:1//". Ids are numbers, so no replacement brings in a letter that a later one would
    // replace again. For the same reason the mark names must avoid R, O and A.
    expected.replace("R", received).replace("O", ours).replace("A", act);
    EXPECT_EQ(Returned(), expected);
  }
  // An empty status counts as success and changes nothing: 9 is what the last step for this
  // waybill had set.
  EXPECT_TRUE(utm.SetTTNStatus(received, ""));
  EXPECT_EQ(Status("utm_ttn", received), "9");
  // The act that cannot be parsed is also passed over without a message to the user.
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join("\n").toStdString();
}

TEST_F(UtmStatus, MarkStepThatFailsKeepsTheStatusAndTheEarlierRows) {
  const QString received = Ttn(1, "r", "http://h/opt/out/waybill_v3/1", 0, WayBill(3));
  // Under status 7 all three marks of the waybill are recorded, which gives the later steps rows
  // that they could lose.
  ASSERT_TRUE(utm.SetTTNStatus(received, "7"));
  const QString before = Returned();
  // The trigger lets one row into an empty table and refuses the next. A mark step that clears the
  // old rows and writes them anew is thus stopped halfway, and only undoing the whole step brings
  // back all three. Being TEMP, the trigger belongs to this connection and is not written to the
  // database file.
  dm->ExecSQL("CREATE TEMP TRIGGER second_mark BEFORE INSERT ON returned_marks "
              "WHEN (SELECT count(*) FROM returned_marks) >= 1 BEGIN SELECT RAISE(ABORT, 'second mark'); END",
              true);
  // The status and the marks are separate steps: when the marks fail, the status stays written,
  // the call still returns true and no message appears.
  EXPECT_TRUE(utm.SetTTNStatus(received, "19"));
  EXPECT_EQ(Status("utm_ttn", received), "19");
  EXPECT_EQ(Returned(), before);
  EXPECT_TRUE(MessageList().isEmpty());
  // A status that cannot be written: the message, False, nothing else.
  dm->ExecSQL("CREATE TEMP TRIGGER no_status BEFORE UPDATE ON utm_ttn BEGIN SELECT RAISE(ABORT, 'locked'); END", true);
  EXPECT_FALSE(utm.SetTTNStatus(received, "6"));
  EXPECT_EQ(Status("utm_ttn", received), "19");
  // Status 6 would normally remove the marks of this waybill. They are still there, so a refused
  // status also stops the mark step.
  EXPECT_EQ(Returned(), before);
  // ASSERT, because first() on an empty list is not allowed and the next lines call it.
  ASSERT_EQ(MessageList().size(), 1);
  EXPECT_TRUE(MessageList().first().startsWith("Не удалось изменить статус нашей ТТН в базе данных: "));
  // The text of the database error follows the fixed beginning of the message, so the user sees
  // the cause as well.
  EXPECT_TRUE(MessageList().first().contains("locked"));
}

TEST_F(UtmStatus, TradingHallDocuments) {
  // The write-off starts at status 1 with two marks. The transfer below starts at 3 and has no
  // data at all, which its status steps must put up with.
  const QString writeOff = Insert("INSERT INTO utm_tts (org, vid, status, data) VALUES (1, 3, 1, %s)",
                                  {SqlArg::Blob(ShopWriteOff({kM1, kM2}))});
  const QString transfer = Insert("INSERT INTO utm_tts (org, vid, status) VALUES (1, 0, 3)", {});
  // Sold before by a cheque: the first owner keeps it.
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 77)", {SqlArg::Trusted(GetMarkId(kM2))}, true);
  // Status 2 is taken only while the document is still at 1; once it stands at 3 or 4, a late 2 is
  // ignored and the call still returns true. Status 3 comes twice on purpose, to show that storing
  // the marks again adds no rows. An empty status changes nothing, as for waybills.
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
  // The trigger refuses every update of the table, so even a permitted change fails here and has
  // to be reported.
  EXPECT_FALSE(utm.SetTTSStatus(transfer, "4"));
  // The expected beginning is 54 characters long, so the number must change with the text.
  // value(0) gives an empty string when there is no message, so the comparison fails instead of
  // reading past the list.
  EXPECT_EQ(MessageList().value(0).left(54), "Не удалось изменить статус Перемещения в базе данных: ");
}

TEST_F(UtmStatus, MarkingDocuments) {
  // The fixation starts at 2 and the write-off below at 1. They share kM1, so the same mark passes
  // through the tables of both kinds.
  const QString fix = Insert("INSERT INTO utm_mu (org, vid, status, data) VALUES (1, 0, 2, %s)",
                             {SqlArg::Blob(FixAct({kM1, kM2}))});
  const QString writeOff = Insert("INSERT INTO utm_mu (org, vid, status, data) VALUES (1, 1, 1, %s)",
                                  {SqlArg::Blob(WriteOff({kM1, kM3}))});
  // A row with an empty f2 takes the new one; it no longer breaks the change.
  dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f1, f2) VALUES (%s, 'FA-1', '')", {SqlArg::Trusted(GetMarkId(kM1))},
                 true);
  // Accepting the fixation links its marks to the FB-9 of the act: kM1 already has a row and gets
  // its f2 filled in, while kM2 has none and gets a new row without f1.
  EXPECT_TRUE(utm.SetMUStatus(fix, "3"));
  EXPECT_EQ(Status("utm_mu", fix), "3");
  // SQLite sorts NULL as the smallest value, so DESC puts the row without f1 last. The ifnull
  // matters: joining with NULL gives NULL, group_concat skips it, and the row of kM2 would
  // disappear from the result.
  EXPECT_EQ(dm->GetFirstValue("SELECT group_concat(ifnull(f1, '-') || ':' || f2, ' ') FROM "
                              "(SELECT * FROM marks_f2 ORDER BY f1 DESC)",
                              ""),
            "FA-1:FB-9 -:FB-9");
  // In this table marka is compared with the full text of the marks, not with the result of
  // GetMarkId as in marks_f2 and sold_marks.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM new_marks WHERE marka IN (\"%s\", \"%s\")", {kM1, kM2}, ""), "2");

  // From status 1 the document goes to 2 and then to 4, where another 2 is ignored. The other
  // codes are taken whatever came before, even 3 after 4, so only 2 is held back.
  const struct {
    const char* status;
    const char* after;
  } steps[] = {{"2", "2"}, {"4", "4"}, {"2", "4"}, {"3", "3"}, {"5", "5"}, {"7", "7"}, {"6", "6"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.status);
    EXPECT_TRUE(utm.SetMUStatus(writeOff, s.status));
    EXPECT_EQ(Status("utm_mu", writeOff), s.after);
  }
  // Exactly kM1 and kM3 remain recorded for this write-off after all the steps. Neither the
  // changes after status 3 nor the mark shared with the fixation alters that number.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM sold_marks WHERE mu_id=" + writeOff, ""), "2");
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join("\n").toStdString();

  // The fixation's ids and its status together or neither.
  dm->ExecSQL("UPDATE utm_mu SET status=2 WHERE id=" + fix, true);
  // With the table empty, any row left behind by the refused change would show in the count below.
  dm->ExecSQL("DELETE FROM marks_f2", true);
  dm->ExecSQL("CREATE TEMP TRIGGER no_f2 BEFORE INSERT ON marks_f2 WHEN NEW.f2='FB-9' "
              "BEGIN SELECT RAISE(ABORT, 'no f2'); END",
              true);
  // Unlike the mark step of a waybill, which fails silently, a failure here fails the whole
  // change: the status stays 2 and the caller gets false and a message.
  EXPECT_FALSE(utm.SetMUStatus(fix, "3"));
  EXPECT_EQ(Status("utm_mu", fix), "2");
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM marks_f2", ""), "0");
  ASSERT_EQ(MessageList().size(), 1);
  EXPECT_TRUE(MessageList().first().startsWith("Не удалось изменить статус документа в базе данных: "));
  EXPECT_TRUE(MessageList().first().contains("no f2"));
}

// The records of our own documents: the row each writes, the status after,
// and with the table refusing every write, the message and no status.
TEST_F(UtmStatus, RecordsOfSentDocuments) {
  // No time zone is given, so the value is in local time. The number stored must nevertheless not
  // depend on the zone of the machine that runs the test.
  const QDateTime when(QDate(2024, 3, 1), QTime(12, 30, 0));
  // Midnight of 1 March 2024 in UTC is 1709251200; 12:30 adds 45000 seconds, which gives
  // 1709296200.
  const qint64 unix = 1709296200;  // the same fields read as UTC
  const QByteArray xml = "<Doc/>";
  // The kind of act decides the status of its waybill: 2 leads to 1, 3 to 2, 19 to 15, 21 to 16
  // and 22 to 17, while 5 leaves it alone. For discrepancy acts the third argument picks the kind:
  // 3 gives 42, 4 gives 43 and 1 gives 41.
  const struct {
    const char* name;
    const char* failTable;  // the table whose writes the failure case refuses
    const char* setup;      // SQL run before, or nullptr
    // The lambdas hold xml and when by reference, which works because the table and both values
    // live in the same test body.
    std::function<bool(TUTM&)> run;
    const char* check;  // SQL whose first value shows the row and status
    // A %1 in this text is replaced by unix before the comparison.
    const char* expected;
    // Only the beginning of the message. With nullptr the refusing run is skipped, as for a
    // further variant of a method whose message another row already checks.
    const char* failure;
  } cases[] = {
      {"StoreAct accept", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreAct("1", 2, "R-1", xml, when); },
       "SELECT vid || ':' || uuid || ':' || date || ':' || ttn || ':' || (SELECT status FROM utm_ttn WHERE id=1) "
       "FROM utm_doc",
       "2:R-1:%1:1:1", "Не удалось сохранить акт в базе данных: "},
      {"StoreAct reject", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreAct("1", 3, "R-1", xml, when); },
       "SELECT vid || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc", "3:2",
       "Не удалось сохранить акт в базе данных: "},
      {"StoreAct repeal", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreAct("1", 19, "R-1", xml, when); },
       "SELECT vid || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc", "19:15", nullptr},
      {"StoreAct other kind", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreAct("1", 5, "R-1", xml, when); },
       "SELECT vid || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc", "5:0", nullptr},
      {"StoreRepealAnswer yes", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreRepealAnswer("1", true, "R-1", xml, when); },
       "SELECT vid || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc", "21:16",
       "Не удалось сохранить акт в базе данных: "},
      {"StoreRepealAnswer no", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreRepealAnswer("1", false, "R-1", xml, when); },
       "SELECT vid || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc", "22:17", nullptr},
      {"StoreMUAct", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreMUAct("1", xml, "R-1", when); },
       "SELECT vid || ':' || mu || ':' || uuid || ':' || (SELECT status FROM utm_mu WHERE id=1) FROM utm_doc",
       "19:1:R-1:5", "Не удалось сохранить акт в базе данных: "},
      {"StoreDifferenceAct new", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreDifferenceAct("1", xml, 3, "", when); },
       "SELECT vid || ':' || ifnull(uuid, '-') || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc", "42:-:3",
       "Не удалось создать акт расхождений в базе данных: "},
      {"StoreDifferenceAct v4", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreDifferenceAct("1", xml, 4, "", when); },
       "SELECT vid FROM utm_doc", "43", nullptr},
      {"StoreDifferenceAct v2", "utm_doc", nullptr, [&](TUTM& u) { return u.StoreDifferenceAct("1", xml, 1, "", when); },
       "SELECT vid FROM utm_doc", "41", nullptr},
      {"StoreDifferenceAct given", "utm_doc", "INSERT INTO utm_doc (id, ttn, vid, data) VALUES (9, 1, 41, X'00')",
       [&](TUTM& u) { return u.StoreDifferenceAct("1", xml, 3, "9", when); },
       "SELECT count(*) || ':' || vid || ':' || data || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc",
       "1:41:<Doc/>:3", "Не удалось создать акт расхождений в базе данных: "},
      {"MarkActSent", "utm_doc", "INSERT INTO utm_doc (id, ttn, vid) VALUES (9, 1, 42)",
       [&](TUTM& u) { return u.MarkActSent("9", "R-2"); },
       "SELECT uuid || ':' || status || ':' || (SELECT status FROM utm_ttn WHERE id=1) FROM utm_doc", "R-2:3:4",
       "Не удалось изменить статус акта в базе данных: "},
      {"MarkTTNSent", "utm_ttn", nullptr, [&](TUTM& u) { return u.MarkTTNSent("1", "R-3"); },
       "SELECT uuid || ':' || status FROM utm_ttn", "R-3:10",
       "Не удалось зарегистрировать отправку ТТН в базе данных: "},
      {"MarkTTSSent", "utm_tts", nullptr, [&](TUTM& u) { return u.MarkTTSSent("1", "R-4"); },
       "SELECT uuid || ':' || status FROM utm_tts", "R-4:1",
       "Не удалось зарегистрировать отправку Перемещения в базе данных: "},
      {"MarkMUSent", "utm_mu", nullptr, [&](TUTM& u) { return u.MarkMUSent("1", "R-5"); },
       "SELECT uuid || ':' || status FROM utm_mu", "R-5:1",
       "Не удалось зарегистрировать отправку документа марочного учета в базе данных: "},
  };
  // Each case runs twice, first normally and then with its table refusing writes, and both runs
  // start from the same fresh rows.
  for (const auto& c : cases) {
    for (const bool fail : {false, true}) {
      if (fail && !c.failure) continue;
      SCOPED_TRACE(std::string(c.name) + (fail ? " failing" : ""));
      // The check queries mostly have no WHERE and read the first row, so a row of an earlier case
      // would answer for this one.
      for (const char* t : {"utm_doc", "utm_ttn", "utm_tts", "utm_mu"}) dm->ExecSQL(QString("DELETE FROM ") + t, true);
      // The starting statuses 0, 4 and 3 differ from every status the cases expect after a change.
      // Had a document started at the target value, a method that wrote nothing would pass.
      dm->ExecSQL("INSERT INTO utm_ttn (id, org, inout, status) VALUES (1, 1, 2, 0); "
                  "INSERT INTO utm_tts (id, org, vid, status) VALUES (1, 1, 0, 4); "
                  "INSERT INTO utm_mu (id, org, vid, status) VALUES (1, 1, 1, 3)",
                  true);
      // Two cases need an act that already exists. For StoreDifferenceAct the given id 9 means
      // replacing the data of that row: the count stays 1 and the kind stays 41, although format 3
      // would give a new act kind 42.
      if (c.setup) dm->ExecSQL(c.setup, true);
      // The three statuses joined into one text, "043" with the rows above, so one comparison
      // shows whether any of them moved.
      const QString before = dm->GetFirstValue(
          "SELECT (SELECT status FROM utm_ttn) || (SELECT status FROM utm_tts) || (SELECT status FROM utm_mu)", "");
      // Some methods insert a row and others update one, so both are refused. A single arg fills
      // every %1 in the text.
      if (fail)
        dm->ExecSQL(QString("CREATE TEMP TRIGGER f1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END; "
                            "CREATE TEMP TRIGGER f2 BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(c.failTable),
                    true);
      ClearMessages();
      EXPECT_EQ(c.run(utm), !fail);
      if (fail) {
        ASSERT_EQ(MessageList().size(), 1);
        EXPECT_EQ(MessageList().first().left(QString(c.failure).size()), c.failure);
        EXPECT_TRUE(MessageList().first().contains("refused"));
        // Both triggers have to go before the next case, which inserts its own rows and creates
        // triggers under the same names.
        dm->ExecSQL("DROP TRIGGER f1; DROP TRIGGER f2", true);
        // For the acts this shows that the two writes belong together: when the act cannot be
        // stored, its waybill or marking document keeps the old status too.
        EXPECT_EQ(dm->GetFirstValue("SELECT (SELECT status FROM utm_ttn) || (SELECT status FROM utm_tts) || "
                                    "(SELECT status FROM utm_mu)",
                                    ""),
                  before);
      } else {
        EXPECT_EQ(dm->GetFirstValue(c.check, ""), QString(c.expected).replace("%1", QString::number(unix)));
        EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join("\n").toStdString();
      }
    }
  }
}

TEST_F(UtmStatus, StoresOfOurDocuments) {
  const QDateTime when(QDate(2024, 3, 1), QTime(12, 30, 0));
  QString id;
  // An empty id asks for a new row, and the call puts the number of that row into the same
  // variable.
  ASSERT_TRUE(utm.SaveReturnWayBill(id, "", "<W/>", when, "WBReturnFromMe", "5", "abc_v4", "Завод", "0300"));
  EXPECT_FALSE(id.isEmpty());
  // The empty subdivision and the empty waybill number are stored as NULL, shown here as "-" and
  // "null". The organisation comes from utm.Org.ID, and both status and saved start at 0.
  EXPECT_EQ(dm->GetFirstValue("SELECT org || ':' || ifnull(podr, '-') || ':' || inout || ':' || ifnull(ttn, 'null') || "
                              "':' || identity || ':' || sender_id || ':' || sender || ':' || num || ':' || date || "
                              "':' || tip || ':' || status || ':' || saved || ':' || data FROM utm_ttn WHERE id=" + id,
                              ""),
            "1:-:2:null:abc_v4:0300:Завод:5:1709296200:WBReturnFromMe:0:0:<W/>");
  const QString ttn = id;
  // Again with the id: data, number and date only.
  ASSERT_TRUE(utm.SaveReturnWayBill(id, "7", "<W2/>", when.addDays(1), "X", "6", "other", "Другой", "1"));
  EXPECT_EQ(id, ttn);
  // One day adds 86400 seconds: 1709296200 becomes 1709382600. The 7, the X, the identity and the
  // sender of the second call are ignored, since a row that exists keeps its origin.
  EXPECT_EQ(dm->GetFirstValue("SELECT ifnull(ttn, 'null') || ':' || identity || ':' || num || ':' || date || ':' || "
                              "tip || ':' || data FROM utm_ttn WHERE id=" + id,
                              ""),
            "null:abc_v4:6:1709382600:WBReturnFromMe:<W2/>");

  // id still holds the number of the waybill, and a filled id has just meant changing an existing
  // row.
  id.clear();
  ASSERT_TRUE(utm.SaveTTS(id, 0, ttn, "<T/>", when, "8", "t-1"));
  EXPECT_EQ(dm->GetFirstValue("SELECT vid || ':' || ttn || ':' || identity || ':' || num || ':' || status FROM "
                              "utm_tts WHERE id=" + id,
                              ""),
            "0:" + ttn + ":t-1:8:0");
  id.clear();
  ASSERT_TRUE(utm.SaveMU(id, 1, "<M/>", when, "9", "m-1"));
  EXPECT_EQ(dm->GetFirstValue("SELECT vid || ':' || identity || ':' || num || ':' || status FROM utm_mu WHERE id=" + id,
                              ""),
            "1:m-1:9:0");
  // StoreCheque hands the new id back through this argument; success is judged by the id and not
  // by a returned flag.
  QString cheque;
  utm.StoreCheque("12", "3", cheque, "<Cheque/>", when, "https://check/1");
  EXPECT_EQ(dm->GetFirstValue("SELECT num || ':' || shift || ':' || date || ':' || url FROM utm_cheque WHERE id=" +
                                  cheque,
                              ""),
            "12:3:1709296200:https://check/1");
  EXPECT_TRUE(MessageList().isEmpty()) << MessageList().join("\n").toStdString();

  // Failures: the message of the kind, no id.
  for (const char* t : {"utm_ttn", "utm_tts", "utm_mu", "utm_cheque"})
    dm->ExecSQL(QString("CREATE TEMP TRIGGER no_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(t),
                true);
  // The kind given to SaveTTS and SaveMU also chooses the wording: 0 and 3 name a transfer and a
  // return, 2 and 1 a fixation act and a write-off.
  const struct {
    std::function<bool(QString&)> run;
    const char* message;
  } failures[] = {
      {[&](QString& i) { return utm.SaveReturnWayBill(i, "", "<W/>", when, "", "", "", "", ""); },
       "Не удалось сохранить ТТН на возврат в базе данных: "},
      {[&](QString& i) { return utm.SaveTTS(i, 0, "", "<T/>", when, "", ""); },
       "Не удалось сохранить Перемещение в торговый зал в базе данных: "},
      {[&](QString& i) { return utm.SaveTTS(i, 3, "", "<T/>", when, "", ""); },
       "Не удалось сохранить Возврат из торгового зала в базе данных: "},
      {[&](QString& i) { return utm.SaveMU(i, 2, "<M/>", when, "", ""); },
       "Не удалось сохранить Акт фиксации штрихкодов в базе данных: "},
      {[&](QString& i) { return utm.SaveMU(i, 1, "<M/>", when, "", ""); }, "Не удалось сохранить Списание в базе данных: "},
      {[&](QString& i) {
         utm.StoreCheque("1", "1", i, "<C/>", when, "u");
         // StoreCheque signals failure by setting the id to "-1", so the wrapper turns that into
         // the false the loop expects.
         return i != "-1";
       },
       "Не удалось сохранить чек в базе данных: "},
  };
  for (const auto& f : failures) {
    ClearMessages();
    // A fresh empty id for every case, so that each call takes the inserting path, which the
    // triggers refuse.
    QString i;
    EXPECT_FALSE(f.run(i));
    // The saving methods leave the id empty, while a cheque gets "-1". Either way no caller can
    // take it for the number of a stored row.
    EXPECT_TRUE(i.isEmpty() || i == "-1");
    ASSERT_EQ(MessageList().size(), 1);
    EXPECT_TRUE(MessageList().first().startsWith(f.message)) << MessageList().first().toStdString();
  }
}

}  // namespace
