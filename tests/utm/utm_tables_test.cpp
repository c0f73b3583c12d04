// Names of the codes in the EGAIS document tables and the lookups that read
// them, scoped by organisation and subdivision.
#include <gtest/gtest.h>

#include <QFile>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "support/test_env.h"
#include "utm/utm_int.h"

namespace {

// Every kind the enum declares, from the table that feeds it.
#define UTM_TEST_VID(name, code, text) name,
// The macro keeps only the name of each entry and adds a comma, so a kind added to UTM_DOC_VIDS
// joins this list by itself. The expected size of 37 further down has to be raised by hand.
const int kAllVids[] = {UTM_DOC_VIDS(UTM_TEST_VID)};
#undef UTM_TEST_VID

// Several receipts share one wording and differ only in the blanks at the end: none for 8, one for
// 10, two for 12, four for 14. The blanks let GetVidByName tell them apart, so trimming a name
// would lead to another kind.
TEST(UtmCodes, KindNamesByteForByte) {
  const struct {
    int vid;
    const char* name;
  } cases[] = {
      {1, "Справка 2"},
      {8, "Квитанция на отправку"},
      {10, "Квитанция на отправку "},
      {12, "Квитанция на отправку  "},
      {14, "Квитанция на отправку    "},
      {16, "Квитанция на отправку     "},
      {24, "Квитанция на отправку      "},
      {26, "Квитанция на отправку       "},
      {28, "Квитанция на отправку        "},
      {30, "Квитанция на отправку         "},
      {17, "Квитанция к списанию"},
      {25, "Квитанция к спи\x63\xD0\xB0нию "},  // Latin c
      {27, "Квитанция на акт отмены фиксации"},
      {42, "Акт расхождений"},
      {102, "Возврат из торгового зала"},
      {0, ""},
      {31, ""},
      {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TUTM::GetVidName(c.vid).toUtf8(), QByteArray(c.name)) << c.vid;
  // Even without its blank, name 25 is not name 17: the Latin letter inside it remains.
  EXPECT_NE(TUTM::GetVidName(17), TUTM::GetVidName(25).trimmed());

  EXPECT_EQ(std::size(kAllVids), 37u);
  for (int vid : kAllVids) {
    EXPECT_FALSE(TUTM::GetVidName(vid).isEmpty()) << vid;
    // Every name leads back to its own code except those of 41 to 43. They share the name of kind
    // 4, so 42 gives "Акт расхождений" and that gives 4.
    EXPECT_EQ(TUTM::GetVidByName(TUTM::GetVidName(vid)), vid >= 41 && vid <= 43 ? 4 : vid) << vid;
  }
  EXPECT_EQ(TUTM::GetVidByName("Квитанция на отправку   "), -1);  // three blanks: no kind
  EXPECT_EQ(TUTM::GetVidByName("квитанция к ТТН"), -1);
  EXPECT_EQ(TUTM::GetVidByName(""), -1);
}

TEST(UtmCodes, StatusAndTicketKinds) {
  // The second number selects the list of names: status 4 is "ТТН распроведена" for 6, a waybill
  // status name for 100 and "Отклонен ЕГАИС" for 102. A status outside its list gives an empty
  // name.
  const struct {
    int status, vid;
    QString name;
  } statuses[] = {
      {4, 6, "ТТН распроведена"},      {1, 5, "Отклонено"}, {2, 7, "Принято"}, {3, 41, "Отправлен"},
      {0, 6, ""},                      {5, 6, ""},          {-1, 6, ""},
      {4, 100, GetTtnStatusName(4)},   {11, 99, "Не получена"},
      {2, 101, "Зарегистрирован"},     {4, 102, "Отклонен ЕГАИС"},
  };
  for (const auto& c : statuses) EXPECT_EQ(TUTM::GetStatusName(c.status, c.vid), c.name) << c.status << "/" << c.vid;
  EXPECT_EQ(GetTtnStatusName(4), "Отправлен акт расхождений");

  const struct {
    int kind;
    const char* name;
  } kinds[] = {{10, "Перемещение в торговый зал"}, {13, "Возврат из торгового зала"},
               {14, "Оприходование в торгового зала"}, {17, "Списание из торгового зала"}, {9, ""}, {18, ""}};
  for (const auto& c : kinds) EXPECT_EQ(TUTM::GetTTSKindName(c.kind), QString::fromUtf8(c.name)) << c.kind;

  // Neither letter case nor the order of similar names may mislead the lookup: WayBillTicket and
  // WayBillAct_v3 also begin with WayBill but are not 6, and ActWriteOffShop_v2 must not be taken
  // for ActWriteOff. An unknown format such as WayBill_v5 gives -1.
  const struct {
    const char* docType;
    int vid;
  } tickets[] = {{"WayBillTicket", 9},       {"WayBillAct_v3", 5},     {"WAYBILLACT", 5},       {"WayBill_v4", 6},
                 {"WayBill", 6},             {"TransferToShop", 11},   {"TransferFromShop", 13}, {"RequestRepealWB", 20},
                 {"RequestRepealAWO", 29},   {"ActWriteOffShop_v2", 17}, {"ActWriteOff_v3", 25}, {"ActUnFixBarCode", 27},
                 {"ActFixBarCode", 23},      {"ActChargeOnShop_v2", 15}, {"QueryRests_v2", 18},  {"QueryRestBCode", 18},
                 {"WayBill_v5", -1},         {"", -1},                   {"Quer", -1}};
  for (const auto& c : tickets) EXPECT_EQ(TUTM::GetTicketVid(c.docType), c.vid) << c.docType;
}

// Only digits at the very end count, so "12AB" gives 0. The largest 64-bit value is still read,
// while a longer number gives 0 instead of wrapping round.
TEST(UtmCodes, TrailingNumbers) {
  const struct {
    const char* text;
    qint64 n;
  } cases[] = {{"FB-000123", 123}, {"TTN-3000000000", 3000000000LL}, {"12AB", 0}, {"", 0},
               {"9223372036854775807", 9223372036854775807LL}, {"X99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(TrailingNumber(c.text), c.n) << c.text;
}

class UtmTables : public ::testing::Test {
 protected:
  void SetUp() override {
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин'), (2, 'Склад')", false);
    dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (5, 1, 'Зал')", false);
    // PodrId stays unset, so the lookups start out for the organisation itself and not for its
    // subdivision 5.
    utm.Org.ID = "1";
  }
  // An empty podr is stored as NULL, which marks the row as belonging to the organisation itself.
  // The placeholder is therefore not quoted.
  void Doc(int org, const QString& podr, int ttn, int vid, const QString& num) {
    dm->ExecSQLFmt("INSERT INTO utm_doc (org, podr, ttn, vid, num) VALUES (%d, %s, %d, %d, \"%s\")",
                   {org, NullIfEmptyLower(podr), ttn, vid, num}, false);
  }

  TTestProgram p;
  TUTM utm;
};

TEST_F(UtmTables, RegistrationNumbersOfAWaybill) {
  dm->ExecSQL("INSERT INTO utm_ttn (id, org, inout) VALUES (7, 1, 1), (8, 1, 1), (9, 1, 1), (10, 2, 1)", false);
  Doc(1, "", 7, vidForm2Reg, "FB-9");
  Doc(1, "", 7, vidForm2Reg, "FB-3000000000");  // above 32 bits
  Doc(1, "", 7, vidForm2Reg, "FB-12");
  Doc(1, "", 8, vidForm2Reg, "TTN-A");
  Doc(1, "", 8, vidForm2Reg, "TTN-B");
  Doc(1, "5", 9, vidForm2Reg, "TTN-0300");  // the subdivision's
  Doc(1, "", 9, vidTtnTicket, "2024-01-01");
  Doc(2, "", 10, vidForm2Reg, "OTHER");

  // The largest trailing number wins, not the latest row and not the order of the text: of 9,
  // 3000000000 and 12 it is the second.
  EXPECT_EQ(utm.GetWBRegId("7"), "FB-3000000000");
  EXPECT_EQ(utm.GetWBRegId("8"), "TTN-B");  // equal trailing numbers: the last row
  EXPECT_EQ(utm.GetWBRegId("9"), "");       // the organisation itself has none
  // Waybill 10 has a document, but it belongs to organisation 2.
  EXPECT_EQ(utm.GetWBRegId("10"), "");
  EXPECT_EQ(utm.GetF2RegDocId("9"), "");
  utm.PodrId = "5";
  EXPECT_EQ(utm.GetWBRegId("9"), "TTN-0300");
  // Row ids follow the order of the Doc calls above, and this document was the sixth. Another call
  // placed before it would shift the number.
  EXPECT_EQ(utm.GetF2RegDocId("9"), "6");
  // The scope is exact in both directions: a subdivision does not see the rows of its organisation
  // either.
  EXPECT_EQ(utm.GetWBRegId("7"), "");
  // A text id cannot widen the condition.
  EXPECT_EQ(utm.GetWBRegId("9 OR 1=1"), "");
}

TEST_F(UtmTables, LookupsOfStoredRows) {
  dm->ExecSQLFmt(
      "INSERT INTO utm_ttn (id, org, inout, num, date, status, sender, sender_id) VALUES "
      "(3, 1, 2, \"В-1\", %d, 10, \"ООО Ромашка\", \"0100\"), (4, 1, 1, \"П-2\", %d, 6, \"\", \"0200\")",
      {qint64(DateToUnix(QDate(2024, 3, 1)) + 3600), qint64(DateToUnix(QDate(2024, 3, 2)))}, false);
  dm->ExecSQL("INSERT INTO utm_formbr (id, sender, sender_id) VALUES ('f', 'АО Лютик', '0200')", false);
  // The name is taken from the waybills first. For 0200 the waybill has an empty sender, so
  // utm_formbr supplies it, and for an unknown number the number itself is returned.
  EXPECT_EQ(utm.GetSenderName("0100"), "ООО Ромашка");
  EXPECT_EQ(utm.GetSenderName("0200"), "АО Лютик");
  EXPECT_EQ(utm.GetSenderName("0300"), "0300");

  // Filled with placeholder values, so that a field the call did not set would be noticed.
  TTNInfo info{"x", "y", "z", false};
  utm.GetTTNInfo("3", info);
  EXPECT_EQ(info.Sender, "ООО Ромашка");
  EXPECT_EQ(info.Num, "В-1");
  EXPECT_EQ(info.DateText, UnixToDateTimeText(DateToUnix(QDate(2024, 3, 1)) + 3600));
  EXPECT_TRUE(info.Ours);
  // The same variable again: Ours has to go back to false for a received waybill, not merely be
  // set to true for ours.
  utm.GetTTNInfo("4", info);
  EXPECT_FALSE(info.Ours);
  TTNInfo untouched{"x", "y", "z", true};
  utm.GetTTNInfo("99", untouched);
  EXPECT_EQ(untouched.Sender + untouched.Num + untouched.DateText, "xyz");
  EXPECT_EQ(utm.GetTTNStatus("3"), "10");
  EXPECT_EQ(utm.GetTTNStatus("99"), "");

  dm->ExecSQLFmt("INSERT INTO utm_tts (id, org, vid, num, date) VALUES (2, 1, 3, \"С-5\", %d)",
                 {qint64(DateToUnix(QDate(2024, 4, 5)))}, false);
  EXPECT_EQ(utm.GetTTSInfo("Списание № %1 от %2", "2"),
            "Списание № С-5 от " + UnixToDateTimeText(DateToUnix(QDate(2024, 4, 5))));
  // Without a row the result is empty, not the pattern with its placeholders left in.
  EXPECT_EQ(utm.GetTTSInfo("%1", "3"), "");
}

TEST_F(UtmTables, RegisterIdsFromStoredTicketsAsBlobs) {
  QFile f(FixturePath("egais/ticket.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray ticket = f.readAll();
  dm->ExecSQL("INSERT INTO utm_tts (id, org, vid) VALUES (2, 1, 3)", false);
  dm->ExecSQL("INSERT INTO utm_mu (id, org, vid) VALUES (4, 1, 1)", false);
  // The newest document of a suitable kind decides. For tts 2 the row of date 300 is newer but is
  // a ticket of another kind, so the one of date 200 is used before that of 100.
  const struct {
    const char* column;
    int owner, vid, date;
    QByteArray data;
  } rows[] = {
      {"tts", 2, vidShopWriteOffTicket, 100, QByteArray(ticket).replace("TTN-0123456789", "OLD")},
      {"tts", 2, vidShopWriteOffReceipt, 200, ticket},
      {"tts", 2, vidToShopTicket, 300, QByteArray(ticket).replace("TTN-0123456789", "OTHER")},
      {"mu", 4, vidWriteOffTicket, 100, QByteArray(ticket).replace("TTN-0123456789", "MU-1")},
  };
  for (const auto& r : rows)
    dm->ExecSQLFmt("INSERT INTO utm_doc (org, %s, vid, date, data) VALUES (1, %d, %d, %d, %s)",
                   {SqlArg::Trusted(r.column), r.owner, r.vid, r.date, SqlArg::Blob(r.data)}, false);
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_doc WHERE typeof(data)='blob'", ""), "4");
  // The bytes must come back unchanged, or the ticket could no longer be read from them.
  EXPECT_EQ(dm->OpenSQL("SELECT data FROM utm_doc WHERE date=200")->Field(0).AsBlob(), ticket);

  EXPECT_EQ(utm.GetTTSTicketRegId("2"), "TTN-0123456789");
  EXPECT_EQ(utm.GetMUTicketRegId("4"), "MU-1");
  // Number 2 exists only as a trading-hall document, so the owner column keeps equal ids of the
  // two tables apart.
  EXPECT_EQ(utm.GetMUTicketRegId("2"), "");
  // Bytes never pass as text: a BLOB inside a quoted literal is refused.
  EXPECT_THROW(dm->FormatSQL("x=\"%s\"", {SqlArg::Blob("ab")}), Exception);
}

}  // namespace
