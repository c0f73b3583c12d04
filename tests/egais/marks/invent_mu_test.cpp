// The inventory of marks: the EGAIS side from a register-1 rests reply, the
// import of found marks, the comparison, the stored document, and the window
// from the rests reply to the stored row and back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/nodes.h"
#include "egais/marks/forms/invent_mu.h"
#include "egais/marks/invent_mu.h"
#include "services/forms/sheet_export_forms.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "support/xlsx_reader.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

const QString kVodka = QStringLiteral("0000000000012345");  // kind 200 in the reply fixture
const QString kBeer = QStringLiteral("0000000000067890");   // kind 261
const QString kLotVodka = QStringLiteral("FB-000000098765432");
const QString kLotBeer = QStringLiteral("FB-000000098765433");

// A 150-character mark numbered n.
QString M150(int n) { return QStringLiteral("%1").arg(n, 150, 10, QLatin1Char('0')); }
// A 68-character mark whose text names no product code.
QString M68(int n) { return QStringLiteral("22N") + QString(16, u'Z') + QStringLiteral("%1").arg(n, 49, 10, QLatin1Char('0')); }

// The replace works on the raw bytes and touches only a quantity written exactly as 3, so with the
// default argument the fixture comes back unchanged. The open is checked with EXPECT because
// ASSERT needs a void function.
QByteArray ReplyXml(const QString& vodkaQuantity = QStringLiteral("3")) {
  QFile f(FixturePath(QStringLiteral("egais/reply_rests_v2.xml")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll().replace("<rst:Quantity>3</rst:Quantity>",
                             "<rst:Quantity>" + vodkaQuantity.toUtf8() + "</rst:Quantity>");
}

// The node classes are registered before each parse, since CreateFromBlob gets the root class only
// as the text TN_RESTS. The caller owns the tree and must keep it alive while it is read.
std::unique_ptr<TNode> Reply(const QString& vodkaQuantity = QStringLiteral("3")) {
  RegisterUtmReplyNodes();
  return TNode::CreateFromBlob("TN_RESTS", ReplyXml(vodkaQuantity), false, false);
}

// Ties each mark to a product through RegisterNewMark and to a form 2 lot through marks_f2, both
// under the same numeric id. INSERT OR REPLACE lets a mark be recorded again, as the last two
// cases of the first test do with the beer marks.
void RecordMarks(const QString& f2, const QString& alccode, const QStringList& marks) {
  for (const QString& m : marks) {
    const QString id = RegisterNewMark(m, alccode);
    dm->ExecSQLFmt("INSERT OR REPLACE INTO marks_f2 (marka, f2) VALUES (%s, \"%s\")", {id.toLongLong(), f2}, false);
  }
}

QString Id(const QString& mark) { return QString::number(MarkIdValue(mark)); }

// Groups as "key:mark,mark" in key order.
QStringList Groups(const TMarksList& list) {
  // Groups come out in the order Keys() gives. A test that must not depend on that order sorts the
  // result itself.
  QStringList out;
  for (const QString& key : list.Keys()) out << key + ":" + list.GetMarks(key)->Items().join(",");
  return out;
}

// An empty field leaves two bars side by side: a row with only a number, a count and no product
// reads "3||||1|".
QStringList RowTexts(const TInventRows& rows) {
  QStringList out;
  for (const TInventRow& r : rows) out << QStringList{r.No, r.Name, r.VCode, r.Capacity, r.Count, r.Alccode}.join("|");
  return out;
}

// p is declared before utm, so the test program exists before utm is built and before SetUp uses
// dm, and it is destroyed after utm.
class InventMU : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message list outlives a single test, so it is emptied both before and after; otherwise
    // lines logged elsewhere would break the exact log comparisons.
    ClearMessages();
    dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'Магазин у дома', '5001000002')", true);
    // Must match the id of the org row inserted above.
    utm.Org.ID = "1";
    // Lot of vodka: two marks on the balance, one sold, one returned, one lost.
    RecordMarks(kLotVodka, kVodka, {M150(1), M150(2), M150(3), M150(4), M150(5)});
    // One mark each goes to the sold, returned and lost tables, so a lot of five keeps marks 1 and
    // 2. The expected counts of 2 in the tests below rest on this.
    dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 1)", {Id(M150(3)).toLongLong()}, false);
    dm->ExecSQLFmt("INSERT INTO returned_marks (marka) VALUES (%s)", {Id(M150(4)).toLongLong()}, false);
    dm->ExecSQLFmt("INSERT INTO lost_marks (marka) VALUES (%s)", {Id(M150(5)).toLongLong()}, false);
  }
  void TearDown() override { ClearMessages(); }

  TTestProgram p;
  TUTM utm;
};

// Logged when the reply's quantity differs from the marks held for the lot; the text must match to
// the letter.
const QString kCountLine = QStringLiteral(
    "Количество марок для справки 2 FB-000000098765432 не соответствует остаткам ЕГАИС. Рекомендуем запросить остатки "
    "марок по этой справке или запустить процесс Актуализации");
const QString kNoSourceLine = QStringLiteral(
    "Нет информации о справке 2 FB-000000098765433, данные инвентаризации могут быть некорректными! Рекомендуется "
    "запустить процесс Актуализации");

// The beer lot never reaches the groups or the rows, whether or not its 68-character marks are
// recorded. What varies between the cases is the log: the quantity drives the vodka line, the beer
// waybill drives the other.
TEST_F(InventMU, EgaisSideTakesTheUnsoldMarksOfLongMarkLots) {
  // With two marks held, 3 gives the mismatch line and 2 does not. 2.5 rounds to the even 2 and so
  // agrees too, where rounding up to 3 would have logged it. For abc the unreadable value is
  // reported in place of a mismatch.
  struct Case {
    const char* what;
    QString quantity;
    bool beerMarks68, beerSource;
    QStringList log;
  } cases[] = {
      {"three bottles against two marks", "3", false, false, {kCountLine, kNoSourceLine}},
      {"the count agrees", "2", false, false, {kNoSourceLine}},
      {"a half rounds to the even count", "2.5", false, false, {kNoSourceLine}},
      {"a quantity that does not read counts as none",
       "abc",
       false,
       false,
       {"Не удалось расшифровать значение abc указанное в остатках ЕГАИС как количество", kNoSourceLine}},
      {"short marks without their waybill", "2", true, false, {kNoSourceLine}},
      {"short marks with their waybill", "2", true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The waybill and its form 2 link are removed so that a case cannot inherit a known source
    // from the one before. Marks recorded for the beer lot do stay.
    dm->ExecSQL("DELETE FROM utm_formb", true);
    dm->ExecSQL("DELETE FROM utm_ttn", true);
    if (c.beerMarks68) RecordMarks(kLotBeer, kBeer, {M68(1), M68(2)});
    if (c.beerSource) {
      dm->ExecSQL("INSERT INTO utm_ttn (id, org, inout, sender, sender_id, num, date) VALUES "
                  "(7, 1, 1, 'ОАО \"Пивзавод\"', '060000000404', '15', 1700000000)",
                  true);
      // This link from the lot to waybill 7 is what silences the missing-source line; the waybill
      // row alone does not name the lot.
      dm->ExecSQLFmt("INSERT INTO utm_formb (id, ttn) VALUES (\"%s\", 7)", {kLotBeer}, false);
    }
    TMarksList egais;
    const std::unique_ptr<TNode> reply = Reply(c.quantity);
    const TInventRows rows = FillEgaisMarks(utm, *reply, egais);
    EXPECT_EQ(Groups(egais), QStringList{kVodka + ":" + M150(1) + "," + M150(2)});
    // The count is the number of marks held, not the quantity in the reply: in the first case the
    // reply says 3 and the row still shows 2.
    EXPECT_EQ(RowTexts(rows), QStringList{"1|Водка \"Пшеничная\"|200|0.5000|2|" + kVodka});
    // The loop never clears the messages, yet each expected log lists one run only, so lines of an
    // earlier run must not show up in a later one.
    EXPECT_EQ(MessageList(), c.log);
  }
  // The products of the reply were stored on the way.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_goods", ""), "2");
}

TEST_F(InventMU, ComparisonGivesShortageAndSurplusByProduct) {
  TMarksList egais;
  (void)FillEgaisMarks(utm, *Reply(), egais);  // stores the two cards
  // The beer has a card from the reply but no marks on the EGAIS side, so one is added by hand to
  // give the kind filter something to leave out.
  egais.AddMark(kBeer, M150(20));
  egais.AddMark("0000000000099999", M150(30));  // no card
  struct Case {
    const char* what;
    QStringList real;  // "key=mark"
    // An empty filter compares every product. With "200" the beer of kind 261 drops out of the
    // shortage, while the product without a card stays, as its kind cannot be told.
    QString filter;
    QStringList shortage, surplus;
  } cases[] = {
      {"exactly the EGAIS marks",
       {kVodka + "=" + M150(1), kVodka + "=" + M150(2), kBeer + "=" + M150(20), "0000000000099999=" + M150(30)},
       "",
       {},
       {}},
      {"some missing, some extra, a product only found and one without alccode",
       {kVodka + "=" + M150(1), kVodka + "=" + M150(9), "=" + M68(1), "=" + M68(2)},
       "",
       {kVodka + ":" + M150(2), kBeer + ":" + M150(20), "0000000000099999:" + M150(30)},
       {kVodka + ":" + M150(9), ":" + M68(1) + "," + M68(2)}},
      {"only kind 200 and products without a card",
       {kVodka + "=" + M150(9)},
       "200",
       {kVodka + ":" + M150(1) + "," + M150(2), "0000000000099999:" + M150(30)},
       {kVodka + ":" + M150(9)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMarksList real, shortage, surplus;
    // The text splits at the first equals sign, so "=" followed by a mark gives an empty key,
    // which is how a mark without a product is held.
    for (const QString& km : c.real) real.AddMark(km.section('=', 0, 0), km.section('=', 1));
    // A leftover entry the comparison has to discard: if it only added to its output lists, the
    // group "old" would turn up in the shortage.
    shortage.AddMark("old", M150(77));
    TInventComparison first = CompareInventMarks(real, egais, c.filter, shortage, surplus);
    const QStringList shortageGroups = Groups(shortage), surplusGroups = Groups(surplus);
    // Only the copies are sorted; the unsorted lists are kept for the second run, which must
    // repeat the order as well. A colon sorts after the digits, so the group with an empty key
    // comes last in the expected lists.
    QStringList sortedShortage = shortageGroups, sortedSurplus = surplusGroups;
    std::sort(sortedShortage.begin(), sortedShortage.end());
    std::sort(sortedSurplus.begin(), sortedSurplus.end());
    EXPECT_EQ(sortedShortage, c.shortage);
    EXPECT_EQ(sortedSurplus, c.surplus);
    // A second run gives the same.
    const TInventComparison second = CompareInventMarks(real, egais, c.filter, shortage, surplus);
    // The second run is handed the lists filled by the first, so equal results also show that
    // nothing piles up.
    EXPECT_EQ(RowTexts(second.shortage), RowTexts(first.shortage));
    EXPECT_EQ(Groups(shortage), shortageGroups);
    EXPECT_EQ(Groups(surplus), surplusGroups);
  }
  // Rows: sorted by kind code and name, counted, a product without a card
  // shown by its alccode alone.
  TMarksList real, shortage, surplus;
  // EGAIS holds vodka marks 1 and 2 and only 1 is found, so the vodka shortage is one bottle. The
  // list egais has been through six comparisons by now and must still be whole.
  real.AddMark(kVodka, M150(1));
  const TInventComparison r = CompareInventMarks(real, egais, "", shortage, surplus);
  EXPECT_EQ(RowTexts(r.shortage), QStringList({"1|Водка \"Пшеничная\"|200|0.5000|1|" + kVodka,
                                               "2|Пиво светлое|261||1|" + kBeer, "3||||1|0000000000099999"}));
  EXPECT_TRUE(r.surplus.isEmpty());
}

// Of the eight lines four are taken: the known vodka mark and three short ones. The other four
// each leave one message and change neither the rows nor the marks.
TEST_F(InventMU, ImportTakesEachMarkOnceAndLogsTheRest) {
  TInventImportSettings s;
  s.delimiter = ";";
  // Columns count from 1: the mark is the second field and the alccode the third.
  s.marka = 2;
  s.alc = 3;
  TInventRows rows;
  TMarksList real;
  // The document starts with one mark and its row, and both must be set up together: the list
  // detects the repeat, the row receives the count.
  real.AddMark(kVodka, M150(1));
  rows.append({"1", "Водка", "200", "0.5", "1", kVodka});
  const QStringList lines = {
      "N;Mark;Alccode",                          // a header is just a bad mark
      "1;\"" + M150(2) + "\";",                 // known mark: its product's row
      "2;" + M150(1) + ";",                     // found already
      "3",                                      // short line
      "4;" + M68(1) + ";\"0000000000055555\"",  // unknown mark: the alccode column
      "5;" + M68(2) + ";",                      // no alccode at all: a row of its own
      "6;" + M68(3) + ";",
      "7;a;b;" + M150(8),  // only the delimiter splits
  };
  EXPECT_EQ(ImportInventLines(lines, s, rows, real), 4);
  // Numbers in the messages are lines of the file counted from 1 with the header included, and the
  // mark is quoted after repair, so "Mark" appears as MARK. In the last line the second field is
  // "a", hence A.
  EXPECT_EQ(MessageList(), QStringList({
                               "Неверное значение MARK в поле \"Марка\" в строке 1",
                               "Марка " + M150(1) + " из строки файла 3 уже занесена в строку документа 1",
                               "В строке 4 недостаточно данных",
                               "Неверное значение A в поле \"Марка\" в строке 8",
                           }));
  // Mark 2 brings no alccode in the file but was registered for the vodka, so row 1 goes from 1 to
  // 2. The quoted alccode loses its quotes, and its row has no name because no card exists for it.
  EXPECT_EQ(RowTexts(rows), QStringList({"1|Водка|200|0.5|2|" + kVodka, "2||||1|0000000000055555", "3||||1|",
                                         "4||||1|"}));
  // Marks without a product get a row each but share the one group with the empty key.
  EXPECT_EQ(real.CountOf(""), 2);
  EXPECT_TRUE(HoldsMark(real, M68(3)));
}

TEST_F(InventMU, StoredDocumentReadsBack) {
  (void)FillEgaisMarks(utm, *Reply(), *std::make_unique<TMarksList>());  // the cards
  TInventDocument doc;
  doc.note = "Склад & зал";
  doc.consistent = true;
  // The empty code is skipped on writing, which the expected "200,229" below checks.
  doc.codes = {"200", "", "229"};
  // The name "x" must not survive the round trip: it is replaced by the name on the product card.
  // The second row has neither count nor alccode.
  doc.rows[isReal] = {{"1", "x", "", "", "2", kVodka}, {"2", "", "", "", "", ""}};
  doc.rows[isEgais] = {{"1", "", "", "", "2", kVodka}};
  doc.rows[isSurplus] = {{"1", "", "", "", "", ""}};
  TMarksList real, egais, none;
  real.AddMark(kVodka, M150(1));
  real.AddMark(kVodka, M150(9));
  real.AddMark("", M68(1));
  egais.AddMark(kVodka, M150(1));
  egais.AddMark(kVodka, M150(2));
  // The mark lists are passed in the order real, EGAIS, shortage, surplus, the same order in which
  // the document is read back.
  const QByteArray xml = WriteInventDocument(doc, {&real, &egais, &none, &none});
  const QString text = QString::fromUtf8(xml);
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("<Header>\\s*<Note>Склад &amp; зал</Note>\\s*<consistent>1</consistent>"
                                               "\\s*<codes>200,229</codes>\\s*</Header>")))
      << text.toStdString();
  // An empty count is written as one bottle.
  EXPECT_TRUE(text.contains(QRegularExpression("<Alccode(/>|></Alccode>)\\s*<Quantity>1</Quantity>"))) << text.toStdString();

  // Read back: a code of no alcohol kind dropped, a missing count read as empty, the
  // cards filled in, the row without alccode naming its mark's product.
  QByteArray stored = xml;
  stored.replace("<codes>200,229</codes>", "<codes>200,abc,261,229</codes>");
  // This removes the quantity from the vodka row of both the real and the EGAIS table. A missing
  // quantity stays empty on reading, unlike an empty count on writing, which becomes 1.
  stored.replace("<Quantity>2</Quantity>", "");
  TMarksList r2, e2, s2, u2;
  const TInventDocument back = ReadInventDocument(stored, {&r2, &e2, &s2, &u2});
  EXPECT_EQ(back.note, doc.note);
  EXPECT_TRUE(back.consistent);
  EXPECT_EQ(back.codes, QStringList({"200", "229"}));
  EXPECT_EQ(RowTexts(back.rows[isReal]), QStringList({"1|Водка \"Пшеничная\"|200|0.5000||" + kVodka, "2||||1|"}));
  EXPECT_EQ(RowTexts(back.rows[isEgais]), QStringList({"1|Водка \"Пшеничная\"|200|0.5000||" + kVodka}));
  EXPECT_EQ(Groups(r2), Groups(real));
  EXPECT_EQ(Groups(e2), Groups(egais));
  EXPECT_EQ(s2.Count(), 0);
  // A row survives even though its mark list is empty: rows and marks are stored independently.
  EXPECT_EQ(back.rows[isSurplus].size(), 1);
}

// Only rows of vid 3 count, so 50 is ignored and 12 gives 13. With no row, or when the last number
// is not whole, as 99-А, the result is empty rather than a step back to 12 + 1.
TEST_F(InventMU, NextNumberFollowsTheLastWholeNumber) {
  EXPECT_EQ(NextInventNumber("1", ""), "");
  dm->ExecSQL("INSERT INTO utm_mu (org, podr, vid, num, date, status) VALUES (1, NULL, 3, '9', 0, 0), "
              "(1, NULL, 3, '12', 0, 0), (1, NULL, 1, '50', 0, 0)",
              true);
  EXPECT_EQ(NextInventNumber("1", ""), "13");
  dm->ExecSQL("INSERT INTO utm_mu (org, podr, vid, num, date, status) VALUES (1, NULL, 3, '99-А', 0, 0)", true);
  EXPECT_EQ(NextInventNumber("1", ""), "");
}

// Adds a fake UTM that serves one rests reply, and the means to drive the window without a user.
// fake is built after p and utm and destroyed before them.
class InventForm : public InventMU {
 protected:
  void SetUp() override {
    InventMU::SetUp();
    ASSERT_TRUE(fake.Listening());
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // Quantity 2 equals the marks held. The id q-1 is the same in the served document and in
    // utm_queries, which ties the reply to its query.
    fake.AddOutDocument("ReplyRests_v2", ReplyXml("2"), "q-1");
    dm->ExecSQL("INSERT INTO utm_queries (id, date) VALUES ('q-1', 500)", true);
    previousExec = DialogExec;
  }
  void TearDown() override {
    // The hooks are global and the tests put lambdas there that capture locals by reference. Left
    // in place, they would point into the stack of a finished test.
    DialogExec = previousExec;
    SheetOpenHook = nullptr;
    InventMU::TearDown();
  }
  // Takes the number, name, count and alccode columns only. A cell that was never filled has no
  // item, so a null pointer is read as empty text.
  QStringList Table(const QTableWidget* grid) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
      QStringList cells;
      for (int c : {icNo, icName, icCount, icAlccode}) cells << (grid->item(r, c) ? grid->item(r, c)->text() : "");
      out << cells.join("|");
    }
    return out;
  }
  // The file is closed when f goes out of scope, so its bytes are on disk before the caller passes
  // the returned path on.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(p.Folder() + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }

  TFakeUtm fake;
  std::function<int(QDialog&)> previousExec;
};

TEST_F(InventForm, FromTheRestsReplyToTheStoredDocumentAndBack) {
  p.ui.answers = {1};  // take the rests reply
  QStringList tables[isCount];
  QString savedId;
  // Replaces the modal loop: the whole session runs inside this call while the form is alive, and
  // its result is returned as if a user had closed it. What is needed later has to be copied out
  // to tables and savedId.
  DialogExec = [&](QDialog& d) {
    auto& f = static_cast<TFormInventMU&>(d);
    EXPECT_EQ(Table(f.Gridr), QStringList{"1|Водка \"Пшеничная\"|2|" + kVodka});
    EXPECT_EQ(Groups(*f.EgaisMarks), QStringList{kVodka + ":" + M150(1) + "," + M150(2)});
    EXPECT_EQ(f.edNum->text(), "");  // no inventory before
    EXPECT_TRUE(f.cbCodes->isChecked());
    f.edNum->setText("5");
    // Of the four scans two are taken. The repeated mark is refused with a pointer to row 1, and
    // 12345 is refused as not being a mark; both refusals are checked in the texts below.
    f.AddScannedMark(M150(1));
    f.AddScannedMark(M68(1));
    f.AddScannedMark(M150(1));
    f.AddScannedMark("12345");
    // The delimiter and column numbers are read from the controls, so they are set before the
    // import. Mark 9 is not registered anywhere, so its product can only come from the second
    // column.
    f.edDiv->setText(";");
    f.udMarka->setValue(1);
    f.udAlc->setValue(2);
    f.ImportFile(WriteFile("found.csv", (M150(9) + ";" + kVodka + "\r\n").toUtf8()));
    // Adding found marks makes any earlier comparison out of date, and the flag records it until
    // btnFillClick runs.
    EXPECT_FALSE(f.Consistent);
    // Turning the box off puts the code list in force; the added row with 200 then limits the
    // comparison to the vodka's kind.
    f.cbCodes->setChecked(false);
    f.btnAddCodesClick();
    f.GridC->item(0, 1)->setText("200");
    f.btnFillClick();
    EXPECT_TRUE(f.Consistent);
    EXPECT_TRUE(f.lblNd->isHidden());
    // The grids stand in the order of the section indices, so tables can be read by isReal,
    // isEgais and so on.
    for (int s = 0; s < isCount; ++s) tables[s] = Table(QList<QTableWidget*>{f.Grid, f.Gridr, f.Grid1, f.Grid2}[s]);
    f.btnOk->click();
    savedId = f.Id;
    return f.result();
  };
  QString id;
  EXPECT_TRUE(OpenNewMarkInventory(utm, nullptr, &id));
  EXPECT_EQ(id, savedId);
  // The first text is compared with itself, so its wording is left open and only the number and
  // order of the texts are fixed. No recount question appears, as there was nothing to overwrite
  // yet.
  EXPECT_EQ(p.ui.Texts(), QStringList({p.ui.Texts().value(0), "Эта бутылка уже занесена в строку 1",
                                       "Необходимо сканировать марку нового образа!", "Обработка закончена!"}));
  EXPECT_EQ(tables[isReal], QStringList({"1|Водка \"Пшеничная\"|2|" + kVodka, "2||1|"}));
  // EGAIS has 1 and 2, found are 1 and 9: mark 2 is missing and mark 9 is extra. The short mark is
  // extra as well, in a row without a product.
  EXPECT_EQ(tables[isShortage], QStringList{"1|Водка \"Пшеничная\"|1|" + kVodka});
  EXPECT_EQ(tables[isSurplus], QStringList({"1|Водка \"Пшеничная\"|1|" + kVodka, "2||1|"}));

  // A remainder of 0 by 86400 means that the date is stored as midnight, without a time of day.
  TQueryPtr row = dm->OpenSQLFmt("SELECT org, podr IS NULL, vid, identity, num, date % 86400, status FROM utm_mu "
                                 "WHERE id=%s",
                                 {id});
  ASSERT_FALSE(row->IsEmpty());
  EXPECT_EQ(QStringList({row->Field(0).AsString(), row->Field(1).AsString(), row->Field(2).AsString(),
                         row->Field(3).AsString(), row->Field(4).AsString(), row->Field(5).AsString(),
                         row->Field(6).AsString()}),
            QStringList({"1", "1", "3", "", "5", "0", "0"}));

  // Opened again: the same tables, marks, agreement and filter.
  DialogExec = [&](QDialog& d) {
    auto& f = static_cast<TFormInventMU&>(d);
    EXPECT_EQ(Table(f.Grid), tables[isReal]);
    EXPECT_EQ(Table(f.Gridr), tables[isEgais]);
    EXPECT_EQ(Table(f.Grid1), tables[isShortage]);
    EXPECT_EQ(Table(f.Grid2), tables[isSurplus]);
    EXPECT_EQ(Groups(*f.RealMarks),
              QStringList({kVodka + ":" + M150(1) + "," + M150(9), ":" + M68(1)}));
    EXPECT_EQ(Groups(*f.ShortageMarks), QStringList{kVodka + ":" + M150(2)});
    EXPECT_TRUE(f.Consistent);
    EXPECT_FALSE(f.cbCodes->isChecked());
    EXPECT_EQ(f.GridC->item(0, 1)->text(), "200");
    EXPECT_EQ(f.edNum->text(), "5");
    f.btnCancel->click();  // nothing changed: no question
    return f.result();
  };
  p.ui.Clear();
  // Cancelling returns false, and the null id pointer must be accepted. An id with no row, in
  // contrast, throws instead of opening an empty window.
  EXPECT_FALSE(OpenMarkInventory(utm, id, nullptr));
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  EXPECT_THROW(OpenMarkInventory(utm, "999", nullptr), std::exception);
}

TEST_F(InventForm, FailedSaveRecountQuestionAndExportByPage) {
  TFormInventMU f(utm);
  EXPECT_FALSE(f.FormShow());  // a new inventory without rests
  f.RestsReply = Reply("2");
  ASSERT_TRUE(f.FormShow());
  // The checks run in a fixed order: the number first, then the table, each refusing the save with
  // its own text.
  EXPECT_FALSE(f.SaveDocument());
  EXPECT_EQ(p.ui.LastText(), "Не указан номер!");
  f.edNum->setText("1");
  EXPECT_FALSE(f.SaveDocument());
  EXPECT_EQ(p.ui.LastText(), "Не заполнена табличная часть!");
  f.AddScannedMark(M150(1));
  f.AddScannedMark(M68(1));
  f.edDiv->setText(",");
  f.udMarka->setValue(3);
  // The trigger makes every insert into utm_mu fail, so the save gets past its own checks and
  // breaks in the database.
  dm->ExecSQL("CREATE TRIGGER no_mu BEFORE INSERT ON utm_mu BEGIN SELECT RAISE(ABORT, 'диск полон'); END", true);
  p.ui.Clear();
  EXPECT_FALSE(f.SaveDocument());
  // The id must stay empty after a failure, so the form does not take itself for a stored
  // document. The import settings below are kept all the same.
  EXPECT_TRUE(f.Id.isEmpty());
  ASSERT_FALSE(p.ui.logs.isEmpty());
  EXPECT_TRUE(p.ui.logs.last().lines.value(0).startsWith("Не удалось сохранить инвентаризацию в базе данных: "));
  EXPECT_EQ(TSettings::GetValue(kSettingInvImpDelimiter), ",");
  EXPECT_EQ(TSettings::GetValue(kSettingInvImpMarka), "3");
  EXPECT_EQ(TSettings::GetValue(kSettingInvImpAlc), "0");

  f.btnFillClick();
  const QStringList shortage = Table(f.Grid1), surplus = Table(f.Grid2);
  // Both tables need content here, with mark 2 missing and the short mark extra; otherwise the
  // unchanged tables below would prove nothing.
  ASSERT_FALSE(shortage.isEmpty());
  ASSERT_FALSE(surplus.isEmpty());
  // Scanning the very mark listed as missing makes the shortage out of date, so a silent recount
  // would visibly change the table.
  f.AddScannedMark(M150(2));
  EXPECT_FALSE(f.Consistent);
  p.ui.answers = {2};  // do not recount
  f.btnFillClick();
  EXPECT_EQ(p.ui.boxes.last().text, "Недостача и излишки будут пересчитаны!");
  EXPECT_EQ(Table(f.Grid1), shortage);
  EXPECT_EQ(Table(f.Grid2), surplus);
  EXPECT_FALSE(f.Consistent);
  f.pc->setCurrentWidget(f.tsNd);
  EXPECT_FALSE(f.lblNd->isHidden());

  QStringList titles;
  // Called with the path of each exported workbook in place of opening it. The title in A1 shows
  // which page was exported.
  SheetOpenHook = [&](const QString& path) {
    TXlsxSheet sheet;
    ASSERT_TRUE(ReadXlsx(path, sheet));
    titles << sheet.Text("A1");
  };
  for (int page = 0; page < f.pc->count(); ++page) {
    f.pc->setCurrentIndex(page);
    f.btnExcelClick();
  }
  const QString head = "Инвентаризация марок № 1 от " + f.edDate->text() + ". ";
  EXPECT_EQ(titles, QStringList({head + "Реальные остатки.", head + "Остатки ЕГАИС.", head + "Недостача.",
                                 head + "Излишки."}));
}

}  // namespace
