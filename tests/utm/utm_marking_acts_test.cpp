// The marking documents built from their forms and posted later, and the
// repeal requests and answers posted at once, against the fake module.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc_dates.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// Drives TUTM through building, storing and posting documents, with the fake module taking the
// requests and the test database holding the results. Write-off and fixation acts go in two steps:
// a save puts XML into utm_mu, and SendStoredMU later posts those bytes by row id. Repeal requests
// and answers to the supplier are built and posted in one call, then filed in utm_doc. Tests
// therefore compare three places: the last request, the rows, and the message list, which SetUp
// empties. A successful post is tied to its row by the module's reply id.
const QString kMark1 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";
const QString kMark2 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002";

class UtmMarkingActs : public ::testing::Test {
 protected:
  // The node types are registered before a test builds or parses a document. Organisation 1 is
  // inserted first because the rows written later carry org 1, and utm.Org.ID names the same one
  // for the documents that utm saves itself.
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }

  // Returns the stored XML as text, or an empty string when no row has this id.
  QString Data(const QString& id) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM utm_mu WHERE id=%s", {id});
    return q->IsEmpty() ? QString() : QString::fromUtf8(q->Field(0).AsBlob());
  }
  // Joins the columns as vid|num|date|identity|status|uuid, so callers pick a field with section:
  // 3 is the identity, 4 the status, 5 the uuid. Each column goes through ifnull because in SQL
  // one NULL operand would turn the whole concatenation into NULL.
  QString Row(const QString& id) {
    return dm->GetFirstValueFmt(
        "SELECT ifnull(vid, '') || '|' || ifnull(num, '') || '|' || ifnull(date, '') || '|' || ifnull(identity, '') "
        "|| '|' || ifnull(status, '') || '|' || ifnull(uuid, '') FROM utm_mu WHERE id=%s",
        {id}, "<none>");
  }
  // A received waybill with its registration TTN-<id> (withReg).
  QString WayBill(bool withReg) {
    QString id;
    dm->ExecSQL("INSERT INTO utm_ttn (org, inout, num, date, status) VALUES (1, 1, 'W-7', 0, 0)", true, &id);
    if (withReg)
      dm->ExecSQLFmt("INSERT INTO utm_doc (org, ttn, vid, num) VALUES (1, %s, 1, \"%s\")", {id, "TTN-" + id}, true);
    return id;
  }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  // An invalid QTime given with a valid date makes QDateTime use midnight.
  const QDateTime date{QDate(2024, 3, 5), QTime()};
};

}  // namespace

// The cells of a row are positional. Counting from 0, cell 5 is the quantity, 6 the sum, 7 the
// registration id written as F2RegId, and 9 the key under which the marks list holds the
// position's marks.
TEST_F(UtmMarkingActs, WriteOffPositionsCarryWhatTheirCellsHold) {
  // Four shapes of key are prepared: k1 with two marks, "empty" with none, "blank" with one mark
  // that is an empty string, and "beer" with a code of another form, which must be written as
  // ce:ms instead of ce:amc.
  TMarksList marks;
  marks.AddMark("k1", kMark1);
  marks.AddMark("k1", kMark2);
  marks.AddKey("empty");
  marks.AddMark("blank", "");
  const QString kBeer = "0104607012345678215aBcDe93GvZk";
  marks.AddMark("beer", kBeer);
  const struct {
    const char* name;
    QStringList row;
    QStringList has, hasNot;
  } cases[] = {
      {"empty quantity is one bottle", {"1", "", "", "", "", "", "", "FB-1", "", ""},
       {"<awr:Quantity>1</awr:Quantity>", "<pref:F2RegId>FB-1</pref:F2RegId>"}, {"SumSale", "MarkCodeInfo"}},
      {"zero sum writes none", {"1", "", "", "", "", "3", "0", "FB-1", "", ""}, {"<awr:Quantity>3.0000</awr:Quantity>"},
       {"SumSale"}},
      {"a typed comma goes out as a point", {"1", "", "", "", "", "1,5", "", "FB-1", "", ""},
       {"<awr:Quantity>1.5000</awr:Quantity>"}, {"1,5"}},
      {"a beer code", {"1", "", "", "", "", "1", "", "FB-1", "", "beer"},
       {"<awr:MarkCodeInfo><ce:ms>" + kBeer + "</ce:ms></awr:MarkCodeInfo>"}, {"ce:amc"}},
      {"sum with two decimals", {"1", "", "", "", "", "2", "100", "FB-1", "", ""}, {"<awr:SumSale>100.00</awr:SumSale>"},
       {}},
      {"marks of the key in order", {"1", "", "", "", "", "2", "", "FB-1", "", "k1"},
       {"<awr:MarkCodeInfo><ce:amc>" + kMark1 + "</ce:amc><ce:amc>" + kMark2 + "</ce:amc></awr:MarkCodeInfo>"}, {}},
      {"a key the list lacks", {"1", "", "", "", "", "1", "", "FB-1", "", "nokey"}, {}, {"MarkCodeInfo"}},
      {"a key without marks", {"1", "", "", "", "", "1", "", "FB-1", "", "empty"}, {}, {"MarkCodeInfo"}},
      {"an empty mark", {"1", "", "", "", "", "1", "", "FB-1", "", "blank"}, {}, {"MarkCodeInfo", "ce:amc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty id asks for a new row, and the save hands back the id it was given.
    QString id;
    ASSERT_TRUE(utm.SaveActWriteOff(id, "12", "Реализация", "заметка", date, {c.row}, marks));
    // Compared without the writer's indentation.
    QString xml = Data(id);
    xml.replace(QRegularExpression(">\\s+<"), "><");
    for (const QString& s : c.has) EXPECT_TRUE(xml.contains(s)) << s.toStdString() << "\n" << xml.toStdString();
    for (const QString& s : c.hasNot) EXPECT_FALSE(xml.contains(s)) << s.toStdString();
    EXPECT_TRUE(xml.contains("<awr:TypeWriteOff>Реализация</awr:TypeWriteOff>"));
    EXPECT_TRUE(xml.contains("<awr:ActDate>2024-03-05</awr:ActDate>"));
    // The date is stored as seconds since 1970: 1709596800 is 2024-03-05 00:00 UTC.
    EXPECT_EQ(Row(id).section('|', 0, 2), "1|12|1709596800");
  }

  // A new save has a fresh identity; a re-save keeps its row's.
  QString id;
  // This row stops after cell 7, so the save must also accept a row that has no mark key cell at
  // all.
  ASSERT_TRUE(utm.SaveActWriteOff(id, "1", "Недостача", "", date, {{"1", "", "", "", "", "1", "", "FB-1"}}, marks));
  const QString identity = Row(id).section('|', 3, 3);
  EXPECT_EQ(identity.size(), 32);
  // Passing the id of an existing row updates it in place. The number changes from 1 to 2, while
  // the identity inside the new XML must still be the one from the first save.
  QString again = id;
  ASSERT_TRUE(utm.SaveActWriteOff(again, "2", "Порча", "", date, {{"1", "", "", "", "", "4", "", "FB-2"}}, marks));
  EXPECT_EQ(again, id);
  EXPECT_EQ(Row(id).section('|', 1, 1), "2");
  EXPECT_TRUE(Data(id).contains("<awr:Identity>" + identity + "</awr:Identity>"));
  // An id that names no row is not taken as a request for a new one: the save returns false and
  // leaves a message.
  QString gone = "999";
  EXPECT_FALSE(utm.SaveActWriteOff(gone, "1", "Порча", "", date, {}, marks));
  EXPECT_EQ(MessageList(), QStringList{"Не найден документ с Id:999"});
}

TEST_F(UtmMarkingActs, FixationNumbersItsPositionsAndKeepsItsIdentity) {
  QString id;
  // Each item pairs a registration id with its marks. The second has two marks that differ in the
  // last character, so their order in the XML can be checked.
  const TFixBarCodeItems items = {{"FB-1", {kMark1}}, {"FB-2", {kMark2, kMark1.left(67) + "9"}}};
  ASSERT_TRUE(utm.SaveActFixBarCode(id, "5", 0, items, date, "примечание"));
  QString xml = Data(id);
  EXPECT_TRUE(xml.contains("<ns:ActFixBarCode>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("<awr:Number>5</awr:Number>"));
  // These Identity values are position numbers counted from 1. The document's own identity uses
  // the same tag name, but comes from the row.
  EXPECT_TRUE(xml.contains("<awr:Identity>1</awr:Identity>"));
  EXPECT_TRUE(xml.contains("<awr:Identity>2</awr:Identity>"));
  EXPECT_LT(xml.indexOf("FB-1"), xml.indexOf("FB-2"));
  EXPECT_LT(xml.indexOf(kMark2), xml.indexOf(kMark1.left(67) + "9"));
  // The third argument of the save is stored as vid: 0 gives ActFixBarCode, 2 gives
  // ActUnFixBarCode.
  EXPECT_EQ(Row(id).section('|', 0, 1), "0|5");
  const QString identity = Row(id).section('|', 3, 3);

  // Re-saved as a release: the row keeps its identity; an id without marks
  // writes no list.
  QString un;
  ASSERT_TRUE(utm.SaveActFixBarCode(un, "6", 2, {{"FB-3", {}}}, date, ""));
  xml = Data(un);
  EXPECT_TRUE(xml.contains("<ns:ActUnFixBarCode>"));
  EXPECT_FALSE(xml.contains("MarkInfo"));
  EXPECT_EQ(Row(un).section('|', 0, 0), "2");
  QString same = id;
  ASSERT_TRUE(utm.SaveActFixBarCode(same, "7", 0, items, date, ""));
  EXPECT_EQ(Row(id).section('|', 1, 1), "7");
  EXPECT_EQ(Row(id).section('|', 3, 3), identity);
  EXPECT_TRUE(Data(id).contains("<awr:Identity>" + identity + "</awr:Identity>"));
}

// The vid of the row alone selects the path and the file name; the body is sent as stored. Kind 4
// has no path, so the call returns false before any request and the row keeps status 0 and an
// empty uuid.
TEST_F(UtmMarkingActs, StoredDocumentsGoToTheirKindsPath) {
  const struct {
    int vid;
    const char* path;
    const char* file;
  } cases[] = {
      {0, "/opt/in/ActFixBarCode", "ActFixBarCode.xml"},
      {1, "/opt/in/ActWriteOff_v3", "ActWriteOff_v3.xml"},
      {2, "/opt/in/ActUnFixBarCode", "ActUnFixBarCode.xml"},
      {3, "/opt/in/ActWriteOff_v2", "ActWriteOff_v2.xml"},
      {4, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vid);
    fake.ClearRequests();
    QString id;
    dm->ExecSQLFmt("INSERT INTO utm_mu (org, vid, data, status) VALUES (1, %d, %s, 0)",
                   {c.vid, SqlArg::Blob("<doc/>")}, true, &id);
    const bool sent = utm.SendStoredMU(id);
    EXPECT_EQ(sent, c.vid != 4);
    if (c.vid == 4) {
      EXPECT_TRUE(fake.Requests().isEmpty());
      EXPECT_EQ(Row(id).section('|', 4, 5), "0|");
      continue;
    }
    const TFakeUtmRequest r = fake.LastRequest();
    EXPECT_EQ(r.Path, c.path);
    EXPECT_EQ(r.FileName, c.file);
    EXPECT_EQ(r.Body, "<doc/>");
    // Success moves the status from 0 to 1 and stores the reply id that the module gave for this
    // post.
    EXPECT_EQ(Row(id).section('|', 4, 5), "1|" + r.ReplyId);
  }

  // A refused post stores nothing; a row that is gone raises.
  QString id;
  dm->ExecSQL("INSERT INTO utm_mu (org, vid, data, status) VALUES (1, 1, X'3C612F3E', 0)", true, &id);
  fake.Answer("/opt/in/ActWriteOff_v3", {.Status = 400, .Body = "<A><error>Нет</error></A>"});
  EXPECT_FALSE(utm.SendStoredMU(id));
  EXPECT_EQ(Row(id).section('|', 4, 5), "0|");
  // Unlike the save, which reports a missing row through the message list, posting one throws, so
  // callers need to handle both a false result and an exception.
  try {
    utm.SendStoredMU("777");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не найден документ с Id:777");
  }
}

TEST_F(UtmMarkingActs, WaybillRepealCarriesTodayAndMovesTheWaybill) {
  // The clock is replaced to fix the date. Its time of 14:30:15 must not reach the document, where
  // the request date is written with 00:00:00.
  utm.Clock = [] { return QDateTime(QDate(2019, 3, 5), QTime(14, 30, 15)); };
  const QString id = WayBill(true);
  ASSERT_TRUE(utm.SendRequestRepealWB(id, "R-1"));
  const TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Path, "/opt/in/RequestRepealWB");
  EXPECT_EQ(r.FileName, "@RequestRepealWB.xml");
  const QString body = QString::fromUtf8(r.Body);
  EXPECT_TRUE(body.contains("<qp:RequestDate>2019-03-05T00:00:00</qp:RequestDate>")) << body.toStdString();
  EXPECT_TRUE(body.contains("<qp:RequestNumber>R-1</qp:RequestNumber>"));
  EXPECT_TRUE(body.contains("<qp:WBRegId>TTN-" + id + "</qp:WBRegId>"));
  EXPECT_TRUE(body.contains("<qp:ClientId>" + fake.FsrarId() + "</qp:ClientId>"));
  // The registration itself is a utm_doc row with vid 1, so it is excluded to leave the repeal
  // request, filed with vid 19.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT vid || '|' || uuid FROM utm_doc WHERE ttn=%s AND vid<>1", {id}, ""),
            "19|" + r.ReplyId);
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {id}, ""), "15");

  // Without a registration nothing is posted; a refused post stores nothing.
  fake.ClearRequests();
  const QString bare = WayBill(false);
  EXPECT_FALSE(utm.SendRequestRepealWB(bare, "R-2"));
  EXPECT_EQ(MessageList(), QStringList{"Не найдена справка 2 к ТТН!"});
  EXPECT_TRUE(fake.Requests().isEmpty());
  const QString refused = WayBill(true);
  fake.Answer("/opt/in/RequestRepealWB", {.Status = 400, .Body = "<A><error>Нет</error></A>"});
  EXPECT_FALSE(utm.SendRequestRepealWB(refused, "R-3"));
  // After a refusal neither half of the change may remain: no request is filed and the waybill
  // keeps status 0.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM utm_doc WHERE ttn=%s AND vid<>1", {refused}, ""), "0");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {refused}, ""), "0");
}

// The repeal has to name the act by its registration number, which is read from the ticket filed
// for the act. Without that ticket nothing is posted.
TEST_F(UtmMarkingActs, WriteOffRepealNeedsTheActsTicket) {
  QString muId;
  dm->ExecSQL("INSERT INTO utm_mu (org, vid, num, status) VALUES (1, 1, '3', 3)", true, &muId);
  EXPECT_FALSE(utm.SendRequestRepealAWO(muId, "1"));
  EXPECT_EQ(MessageList(), QStringList{"Не найдена квитанция о приемки акта!"});
  EXPECT_TRUE(fake.Requests().isEmpty());
  ClearMessages();

  QFile f(FixturePath("egais/ticket.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray ticket = f.readAll();
  // The fixture's number is swapped for AWO-55, so finding AWO-55 in the request shows that it
  // came from this stored ticket.
  ticket.replace("TTN-0123456789", "AWO-55");
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, mu, vid, date, data) VALUES (1, %s, 25, 10, %s)",
                 {muId, SqlArg::Blob(ticket)}, true);
  ASSERT_TRUE(utm.SendRequestRepealAWO(muId, "2"));
  const TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Path, "/opt/in/RequestRepealAWO");
  EXPECT_EQ(r.FileName, "@RequestRepealAWO.xml");
  EXPECT_TRUE(r.Body.contains("<qp:AWORegId>AWO-55</qp:AWORegId>")) << r.Body.constData();
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT vid || '|' || uuid FROM utm_doc WHERE mu=%s AND vid=19", {muId}, ""),
            "19|" + r.ReplyId);
  // The act started with status 3 and moves to 5 once the request is accepted.
  EXPECT_EQ(Row(muId).section('|', 4, 4), "5");
}

TEST_F(UtmMarkingActs, AnswersToTheSupplierAreFiledOnTheWaybill) {
  const QString id = WayBill(true);
  // The flag selects both the verdict and the note: false gives Rejected here, true gives Accepted
  // in the repeal answer below. The waybill's number W-7 serves as the number of the answer.
  ASSERT_TRUE(utm.SendConfirmTicket(id, false));
  TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Path, "/opt/in/WayBillTicket");
  EXPECT_EQ(r.FileName, "@TTNConfirmTicket1.xml");
  QString body = QString::fromUtf8(r.Body);
  EXPECT_TRUE(body.contains("<wt:IsConfirm>Rejected</wt:IsConfirm>")) << body.toStdString();
  EXPECT_TRUE(body.contains("<wt:Note>Не принимаем изменений количества</wt:Note>"));
  EXPECT_TRUE(body.contains("<wt:TicketNumber>W-7</wt:TicketNumber>"));
  // The two answers are filed under different kinds, vid 7 for this one and vid 21 for the repeal
  // answer, so both can stand on one waybill.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM utm_doc WHERE ttn=%s AND vid=7", {id}, ""), "1");
  EXPECT_TRUE(MessageList().filter("Не удалось").isEmpty()) << MessageList().join('\n').toStdString();

  ASSERT_TRUE(utm.SendConfirmRepealWB(id, true));
  r = fake.LastRequest();
  EXPECT_EQ(r.Path, "/opt/in/ConfirmRepealWB");
  EXPECT_EQ(r.FileName, "@ConfirmRepealWB.xml");
  body = QString::fromUtf8(r.Body);
  EXPECT_TRUE(body.contains("<wt:IsConfirm>Accepted</wt:IsConfirm>"));
  EXPECT_TRUE(body.contains("<wt:Note>Подтверждаем отмену проведения ТТН</wt:Note>"));
  EXPECT_TRUE(body.contains("<wt:ConfirmNumber>W-7</wt:ConfirmNumber>"));
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT uuid FROM utm_doc WHERE ttn=%s AND vid=21", {id}, ""), r.ReplyId);

  const QString bare = WayBill(false);
  ClearMessages();
  // Both answers need the waybill's registration, and each call reports its absence itself, hence
  // the same message twice.
  EXPECT_FALSE(utm.SendConfirmTicket(bare, true));
  EXPECT_FALSE(utm.SendConfirmRepealWB(bare, true));
  EXPECT_EQ(MessageList(), QStringList({"Не найдена справка 2 к ТТН!", "Не найдена справка 2 к ТТН!"}));
}
