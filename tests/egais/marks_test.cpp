// Excise-mark utilities: tests of a scanned text, the text of a mark id, the
// product code of a mark and the rebuilt list of sold marks.
#include <gtest/gtest.h>

#include <atomic>

#include "core/datamodule.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "support/fake_vendor.h"
#include "support/egais_docs.h"
#include "support/test_env.h"

namespace {

// A query without a row gives an empty text, which is how the tests below see that something is
// absent.
QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }

// A mark of the given length: head, then filler.
QString Mark(const QString& head, int length, QChar fill = QLatin1Char('A')) {
  // The last argument also cuts a head that is too long, so the result has exactly the given
  // length.
  return head.leftJustified(length, fill, true);
}

TEST(Marks, ExciseMarkTests) {
  // Russian-layout letters keep their place: ФЫВ is ASD.
  const QString russian150 = Mark(QStringLiteral("ФЫВ"), 150, QChar(0x0424));
  // Only lengths 68 and 150 pass, counted after repair. Lower case and Russian letters are
  // converted, while Ё has no counterpart and is dropped, leaving 67 of 68 characters.
  const struct {
    QString text;
    bool excise, long150;
  } cases[] = {
      {Mark("22N", 68), true, false},         {Mark("22n", 68), true, false},
      {russian150, true, true},               {Mark("22N", 150), true, true},
      {Mark("22N", 67), false, false},        {Mark("22N", 69), false, false},
      {QString(), false, false},              {Mark("Ё", 68), false, false},  // Ё is dropped: 67 left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(IsExciseMark(c.text), c.excise);
    EXPECT_EQ(IsMark150(c.text), c.long150);
  }
  // The hash is fixed as an exact signed 64-bit number, which may be negative; a change to the
  // algorithm fails here. Empty text gives 0.
  EXPECT_EQ(GetMarkIdHash("abc"), -1792535898324117685LL);
  EXPECT_EQ(GetMarkIdHash(""), 0);
  // No repair in the hash.
  EXPECT_NE(GetMarkIdHash("abc"), GetMarkIdHash("ABC"));
  // The upgrade hashes the stored UTF-8 bytes: the same id as the text.
  for (const QString& text : {QStringLiteral("abc"), Mark("22N", 68), russian150, QString()})
    EXPECT_EQ(MarkIdValueUtf8(text.toUtf8()), MarkIdValue(text)) << text.toStdString();
}

TEST(Marks, MarkById) {
  TTestProgram p;
  const QString mark = Mark("22N", 68);
  const QString id = RegisterNewMark(mark, QString());
  dm->Commit();
  EXPECT_EQ(GetMarkById(id), mark);
  EXPECT_EQ(GetMarkById("12345"), "");
  // Only one mark is stored, and read as a condition this text would match it; the empty result
  // shows that it is treated as an id that is not a number.
  EXPECT_EQ(GetMarkById("1 OR 1=1"), "");
  EXPECT_EQ(GetMarkById(""), "");
}

// The handler runs on the server's own thread, hence the atomic counter. vendor is declared last,
// so it is destroyed before the members its handler writes to.
class MarkAlccode : public ::testing::Test {
 protected:
  void SetUp() override {
    // The route is set before the server starts. The handler counts each request and keeps the id
    // asked for.
    vendor.server.Get("/ean/alcode_to_zorny", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      lastId = QString::fromStdString(req.get_param_value("id"));
      res.set_content(answer, "text/plain");
    });
    vendor.Start();
  }
  TTestProgram p;
  std::string answer;
  std::atomic<int> requests{0};
  QString lastId;
  TFakeVendor vendor;
};

// The stores come first, whatever the length. After them a 68-character mark is decoded from its
// own text, and only an unknown 150-character one costs a request to the vendor.
TEST_F(MarkAlccode, FromStoresMarkTextOrVendor) {
  const QString known = Mark("22N", 150, QLatin1Char('K'));
  const QString ofF2 = Mark("22N", 150, QLatin1Char('F'));
  (void)RegisterNewMark(known, "0000000000000000111");
  dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f2, alccode) VALUES (%s, 'FB-1', '0000000000000000222')",
                 {MarkIdValue(ofF2)}, true);
  const QString unknown150 = Mark("22N", 150, QLatin1Char('U'));
  // In a 68-character mark the sixteen characters after the first three are a base 36 number.
  // Fifteen zeros and a one give 1, padded to 19 digits; sixteen Z are about 8e24, beyond 64 bits,
  // so there is no code and still no request.
  const struct {
    const char* what;
    QString mark;
    std::string answer;
    QString code;
    int requests;
  } cases[] = {
      {"in new_marks, typed in lower case", known.toLower(), "", "0000000000000000111", 0},
      {"in marks_f2", ofF2, "", "0000000000000000222", 0},
      {"68: fifteen zeros and a one", "22N" + QString(15, '0') + "1" + QString(49, 'X'), "", "0000000000000000001", 0},
      {"68: all Z overflows", "22N" + QString(16, 'Z') + QString(49, 'X'), "", "", 0},
      {"68: a character outside base 36", "22N" + QString(15, '0') + "-" + QString(49, 'X'), "", "", 0},
      {"too short", Mark("22N", 67), "", "", 0},
      {"150 unknown: the vendor's code", unknown150, "0150000000000000333", "0150000000000000333", 1},
      {"150 unknown: one character is none", unknown150, "7", "", 1},
      {"150 unknown: text that is no code", unknown150, "<html>Not found</html>", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter starts again for each case, so the check below sees this lookup alone.
    requests = 0;
    answer = c.answer;
    EXPECT_EQ(GetMarkAlccode(c.mark), c.code);
    EXPECT_EQ(requests, c.requests);
  }
  // The vendor is asked by the mark's id, not by its text.
  EXPECT_EQ(lastId, GetMarkId(unknown150));
  // Nothing written.
  EXPECT_EQ(Val("SELECT COUNT(*) FROM new_marks"), "1");
  // With the server gone the lookup ends in an empty code, the same as an answer that is no code.
  vendor.Stop();
  EXPECT_EQ(GetMarkAlccode(unknown150), "");
}

// ---- RecalcSoldMarks

QByteArray Cheque(const QList<std::pair<QString, QString>>& bottles) {
  // The bottles carry a price and a mark only; a negative price makes the line a return.
  QString xml = QStringLiteral(
      "<Cheque inn=\"5001000002\" kpp=\"500101001\" address=\"Химки\" name=\"Магазин\" kassa=\"K-1\" shift=\"1\" "
      "number=\"1\" datetime=\"0503241015\">");
  for (const auto& [price, mark] : bottles)
    xml += QStringLiteral("<Bottle price=\"%1\" barcode=\"%2\"/>").arg(price, mark);
  return (xml + "</Cheque>").toUtf8();
}


// Returns the new row's id. For utm_cheque the vid and status arguments are not used, so callers
// pass zeros.
QString AddDoc(const char* table, qint64 date, int vid, int status, const QByteArray& data) {
  QString id;
  if (QLatin1String(table) == QLatin1String("utm_cheque"))
    dm->ExecSQLFmt("INSERT INTO utm_cheque (date, data) VALUES (%d, %s)", {date, SqlArg::Blob(data)}, true, &id);
  else
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (date, vid, status, data) VALUES (%d, %d, %d, %s)")
                       .arg(QLatin1String(table)),
                   {date, vid, status, SqlArg::Blob(data)}, true, &id);
  return id;
}

// Where a mark left the shop: "cheque_id=N", "awr_id=N", "mu_id=N", or "".
QString SoldBy(const QString& mark) {
  // The cheque is looked at first, then the write-off from register 2, and whatever is left is
  // taken for mu_id. A mark with no row gives an empty text.
  return Val(QStringLiteral("SELECT CASE WHEN cheque_id IS NOT NULL THEN 'cheque_id=' || cheque_id WHEN awr_id IS NOT "
                            "NULL THEN 'awr_id=' || awr_id ELSE 'mu_id=' || mu_id END FROM sold_marks WHERE marka=%1")
                 .arg(MarkIdValue(mark)));
}

// Cheques are replayed by date, then accepted write-offs add the marks not yet listed. Mark a is
// sold, returned and sold again, so it ends with the cheque of date 300.
TEST(RecalcSoldMarks, ChequesThenWriteOffs) {
  TTestProgram p;
  TFakeVendor vendor;  // must not be asked
  std::atomic<int> requests{0};
  vendor.server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("0150000000000000333", "text/plain");
  });
  vendor.Start();
  const QString a = Mark("A", 68), b = Mark("B", 68), c = Mark("C", 68), d = Mark("D", 68), e = Mark("E", 68);
  const QString f = "22N" + QString(15, '0') + "1" + QString(49, 'X');
  const QString g = Mark("G", 150);
  (void)RegisterNewMark(a, "0000000000000000AAA");
  // A row left from before, for a mark no accepted document mentions: it must vanish, since the
  // list is rebuilt rather than added to.
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 99)", {MarkIdValue(e)}, true);

  // Inserted out of date order: the dates decide.
  const QString c3 = AddDoc("utm_cheque", 300, 0, 0, Cheque({{"100.00", a}}));
  // Mark b is given in lower case and also stands in write-off w1; it must be found under its
  // repaired text and stay with the cheque.
  const QString c1 = AddDoc("utm_cheque", 100, 0, 0, Cheque({{"100.00", a}, {"100.00", b.toLower()}}));
  (void)AddDoc("utm_cheque", 200, 0, 0, Cheque({{"-100.00", a}, {"-100.00", c}}));
  // Mark d appears in two accepted write-offs, and the earlier one keeps it.
  const QString w1 = AddDoc("utm_tts", 100, 3, 3, ShopWriteOffXml({b, d}));
  (void)AddDoc("utm_tts", 200, 3, 3, ShopWriteOffXml({d}));
  (void)AddDoc("utm_tts", 200, 3, 1, ShopWriteOffXml({e}));  // not accepted
  const QString m1 = AddDoc("utm_mu", 100, 1, 3, MarkWriteOffXml({f, g}));
  (void)AddDoc("utm_mu", 100, 2, 3, MarkWriteOffXml({e}));  // another kind

  QString error;
  ASSERT_TRUE(RecalcSoldMarks(error)) << error.toStdString();
  // Mark c was only returned, so it has no row. Those with one are a, b, d, f and g, the five
  // counted below.
  const std::pair<QString, QString> expected[] = {
      {a, "cheque_id=" + c3}, {b, "cheque_id=" + c1}, {c, ""},           {d, "awr_id=" + w1},
      {e, ""},                {f, "mu_id=" + m1},     {g, "mu_id=" + m1},
  };
  for (const auto& [mark, by] : expected) EXPECT_EQ(SoldBy(mark), by) << mark.toStdString();
  EXPECT_EQ(Val("SELECT COUNT(*) FROM sold_marks"), "5");
  // Every mark met is known, under its repaired text; the products found
  // here, never asked of the vendor.
  const std::pair<QString, QString> known[] = {
      {a, "0000000000000000AAA"}, {b, ""}, {c, ""}, {d, "0000000000011111"}, {f, "0000000000000000001"}, {g, ""}};
  // The code of d comes from the write-off document, as its own text decodes to none, and that of
  // f from its text. Marks without a code are still stored, with an empty one.
  for (const auto& [mark, alccode] : known)
    EXPECT_EQ(Val(QStringLiteral("SELECT marka || '|' || alccode FROM new_marks WHERE id=%1").arg(MarkIdValue(mark))),
              mark + "|" + alccode);
  EXPECT_EQ(requests, 0);
  // The flag is written after success; the failure test below expects it to stay unset.
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "EGAIS", "RECALC_SOLD_MARKS", ""), "1");
}

// The first cheque is good and the second cannot be read, so the failure comes after work has been
// done. The old row for a must be back, b must not be registered, and the flag must be absent.
TEST(RecalcSoldMarks, AFailureHalfwayChangesNothing) {
  TTestProgram p;
  const QString a = Mark("A", 68), b = Mark("B", 68);
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 99)", {MarkIdValue(a)}, true);
  (void)AddDoc("utm_cheque", 100, 0, 0, Cheque({{"100.00", b}}));
  (void)AddDoc("utm_cheque", 200, 0, 0, "не чек");
  QString error;
  EXPECT_FALSE(RecalcSoldMarks(error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(SoldBy(a), "cheque_id=99");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM sold_marks"), "1");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM new_marks"), "0");
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "EGAIS", "RECALC_SOLD_MARKS", ""), "");
}

}  // namespace
