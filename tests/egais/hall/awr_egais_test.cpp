// The write-off of the trading hall: a sale by marks from the fill to the
// accepted ticket, the form's numbers, kinds, checks, scans and closing, and
// its fills from the rests, the differences, the sales, a file and the
// correction against register 2.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/hall/awr_egais.h"
#include "egais/hall/awr_settings.h"
#include "egais/egais_refs.h"
#include "egais/hall/forms/awr_egais.h"
#include "egais/hall/forms/tts_egais.h"
#include "egais/marks.h"
#include "services/hint.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "support/egais_docs.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

// Google Test finds a PrintTo overload through the argument's own namespace, so these two stand in
// the global namespace beside QString and not in the anonymous one below. With them a failed
// comparison prints readable text, and a list's cells are parted by bars.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

// Pads the number with zeros to 19 digits, so Code(11) is seventeen zeros followed by 11. The
// tests use the short number as a handle for one product in goods, cards, replies and expected
// rows alike.
QString Code(int n) { return QString::number(n).rightJustified(19, '0'); }

// Marks share one fixed beginning and differ only in the last four digits, so n should stay within
// 0 to 9999 to keep their length equal.
QString Mark(int n) {
  return "22N00000XNX9RGH3L2K1S4T11203001000000000000000000000000000000000" + QString::asprintf("%04d", n);
}

// A line in the form's columns.
QStringList Line(int n, const QString& name, const QString& kind, const QString& capacity, const QString& quantity,
                 const QString& alccode, const QString& mark = QString(), const QString& sum = QString()) {
  // The ninth cell is fixed as empty. Whole rows are compared with Form.Rows(), so a value turning
  // up in that column fails the test as surely as a wrong name or quantity.
  return {QString::number(n), name, kind, capacity, quantity, alccode, mark, sum, QString()};
}

// Prepares the database, the local servers and the form for each test, and gives helpers that
// write the source rows the fills read. Members are destroyed in reverse order of declaration, so
// the form goes before the utm that Open makes it point to; keep that order when adding members.
class ShopWriteOff : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    // The node classes are registered before a test builds one by its class name, as StoreCards
    // does with TN_RESTS.
    RegisterUtmDocNodes();
    RegisterUtmReplyNodes();
    TSettings::SetValue(kSettingUtmV4, "1");
    // The catch-all route is added before Start, so a POST to whatever path gets an answer from
    // the first request on.
    vendor.server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    vendor.Start();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // Organisation 1 is the one that Rest, SoldMark and Sale write into their rows. The UTM object
    // gets the same id on the next line, so the form and the stored data speak of one
    // organisation.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
    // Windows of other units (the hint pages) close at once.
    previousExec = DialogExec;
    // Returns at once without an event loop, so a modal window cannot hold up the test. DialogExec
    // outlives the fixture, which is why the former value is kept and put back in TearDown.
    DialogExec = [](QDialog&) { return int(QDialog::Rejected); };
  }
  void TearDown() override {
    form.hide();
    DialogExec = previousExec;
    // Drops the hooks a test has installed. The one in AddsFromTheRestsView captures a local
    // variable by reference, which is gone once the test body ends, so it must not stay callable.
    TtsWindows() = TTtsWindows();
    ClearMessages();
  }
  // The register-2 reply the module holds, its query recorded.
  void HoldReply(const QList<TShopRest>& positions) {
    // The id q-rests ties the two halves together: the reply is published under it, and the row
    // written next to utm_queries records a query with the same id.
    fake.AddOutDocument("ReplyRestsShop_v2", ShopRestsReply(positions), "q-rests");
    dm->ExecSQL("INSERT INTO utm_queries (id, date, note, ready, vid) VALUES ('q-rests', 100, 'r', 0, 'r')", true);
  }
  // Product cards of these positions.
  void StoreCards(const QList<TShopRest>& positions) {
    // Builds the same reply document as HoldReply but parses it here and stores only its Products
    // node, so cards exist without a query or an exchange. The assertion ends just this helper on
    // failure; the calling test goes on.
    auto reply = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), ShopRestsReply(positions), false, false);
    ASSERT_TRUE(utm.StoreProduct(*reply->FindNode("Document/ReplyRestsShop_v2/Products"), "rst:ShopPosition", false));
  }
  // Code 0 leaves the alccode empty. The volume is that of one sold unit, and it matters for
  // draught goods, where the fills turn sold units into decalitres. The price is text because a
  // test also stores a word there.
  void Goods(int id, const QString& name, int code, const QString& vid = "261", double volume = 0.5,
             const QString& barcode = QString(), const QString& price = QString()) {
    dm->ExecSQLFmt("INSERT INTO goods (id, name, alccode, barcode, volume, vid, price) VALUES (%d, %s, %s, %s, %f, %s, %s)",
                   {id, name, code ? Code(code) : QString(), barcode, volume, vid, price}, true);
  }
  // The amount is in the program's own units, not the register's: for draught beer with volume 1,
  // an amount of 20 means 20 litres, which is 2 decalitres in register 2.
  void Rest(int goods, double amount) {
    dm->ExecSQLFmt("INSERT INTO rests (org, podr, goods, date, amount) VALUES (1, NULL, %d, 0, %f)", {goods, amount},
                   true);
  }
  // A mark sold at the cash desk and not yet reported.
  void SoldMark(const QString& mark, const QString& alccode, const QString& price) {
    // Two rows share the key from MarkIdValue: new_marks tells which product the mark belongs to,
    // unreg_marks holds the price and makes the mark wait for a write-off. An empty alccode is
    // allowed and leaves the product to be read from the mark.
    dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, \"%s\", \"%s\")",
                   {MarkIdValue(mark), mark, alccode}, true);
    dm->ExecSQLFmt("INSERT INTO unreg_marks (marka, org, podr, date, price) VALUES (%s, 1, NULL, 100, \"%s\")",
                   {MarkIdValue(mark), price}, true);
  }
  // A sale document of the day with lines goods:amount:sum.
  void Sale(const QDate& day, const QList<std::tuple<int, double, QString>>& lines) {
    QString doc;
    // The insert hands back the new document's id through the last argument, and the lines below
    // are attached to the document by it.
    dm->ExecSQLFmt("INSERT INTO doc (tip, org, podr, date) VALUES (2, 1, NULL, %d)", {DateToUnix(day)}, true, &doc);
    for (const auto& [goods, amount, sum] : lines)
      dm->ExecSQLFmt("INSERT INTO doc_table (doc, goods, amount, sum) VALUES (%s, %d, %f, %s)",
                     {doc, goods, amount, sum}, true);
  }
  // Calling show() on a window that is already visible does nothing, so the form is hidden first.
  // The pointer, the id and the copy flag are set before show(), because the opening works from
  // them. One form object serves the whole test, so each call sets all three anew.
  void Open(const QString& id = QString(), bool copy = false) {
    form.hide();
    form.Utm = &utm;
    form.Id = id;
    form.AsCopy = copy;
    form.show();
  }
  // Reads one value as text, with an empty string as the default, so numbers are compared with
  // strings such as "3".
  QString Db(const QString& sql) { return dm->GetFirstValue(sql, ""); }
  // Gives the lines of the last log shown, or an empty list when there was none, so a test can
  // compare without checking first.
  QStringList Log() const { return p.ui.logs.isEmpty() ? QStringList() : p.ui.logs.last().lines; }

  TTestProgram p;
  TFakeUtm fake;
  TFakeVendor vendor;
  TUTM utm;
  TFormAWR_egais form;
  std::function<int(QDialog&)> previousExec;
};

}  // namespace

// Two bottles sold at the cash desk travel from the fill to the register's
// ticket; the next act's fill no longer offers them.
TEST_F(ShopWriteOff, SaleByMarksFromFillToAcceptedTicket) {
  Goods(1, "Водка Пшеничная 0,5", 1, "200");
  SoldMark(Mark(1), Code(1), "350.00");
  SoldMark(Mark(2), Code(1), "410.50");
  Open();
  EXPECT_EQ(form.cbType->currentText(), "Реализация");
  EXPECT_TRUE(Hints().ShownHints.contains(22));
  // Cleared after opening, so that the texts compared below come from the click alone and not from
  // the hint shown on opening.
  p.ui.Clear();
  // Answers are queued before the click that asks. Throughout these tests 1 agrees and 2 declines.
  p.ui.answers = {1};
  form.btnFill1->click();
  // The kind and capacity cells stay blank because only a goods row exists here and no product
  // card was stored. Each mark becomes its own line with quantity 1 and the price it was sold at.
  EXPECT_EQ(form.Rows(), (TAcsRows{Line(1, "Водка Пшеничная 0,5", "", "", "1", Code(1), Mark(1), "350.00"),
                                   Line(2, "Водка Пшеничная 0,5", "", "", "1", Code(1), Mark(2), "410.50")}));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Заполнить на основании продаж?"});

  form.edNum->setText("7");
  form.btnSend->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.SendOnClose);
  const QString id = form.Id;
  ASSERT_FALSE(id.isEmpty());
  // The form has only stored the act so far: kind 3 of utm_tts, status 0, number 7. Posting it is
  // a separate step, which the test takes itself with SendStoredTTS.
  EXPECT_EQ(Db("SELECT vid || ':' || status || ':' || num FROM utm_tts WHERE id=" + id), "3:0:7");

  ASSERT_TRUE(utm.SendStoredTTS(id));
  const TFakeUtmRequest post = fake.LastRequest();
  EXPECT_EQ(post.Path, "/opt/in/ActWriteOffShop_v2");
  EXPECT_EQ(post.FileName, "ActWriteOffShop.xml");
  // Both lines carry a price, so the posted act must hold a sum for each of the two.
  EXPECT_EQ(post.Body.count("<awr:SumSale>"), 2);
  EXPECT_TRUE(post.Body.contains(Mark(1).toUtf8()) && post.Body.contains(Mark(2).toUtf8()));
  // The id noted when the act was sent is the only link back to it: the ticket below repeats it as
  // TransportId, and the act's status can then be moved. The assertion stops the test here rather
  // than let it build a ticket that names no act.
  const QString replyId = Db("SELECT uuid FROM utm_tts WHERE id=" + id);
  ASSERT_FALSE(replyId.isEmpty());

  fake.AddOutDocument("Ticket",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
                      "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:tc=\"http://fsrar.ru/WEGAIS/Ticket\">"
                      "<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document><ns:Ticket>"
                      "<tc:TicketDate>2024-03-02T10:11:12</tc:TicketDate><tc:DocId>D</tc:DocId><tc:TransportId>" +
                          replyId.toUtf8() +
                          "</tc:TransportId><tc:DocType>ActWriteOffShop_v2</tc:DocType><tc:OperationResult>"
                          "<tc:OperationName>Confirm</tc:OperationName><tc:OperationResult>Accepted"
                          "</tc:OperationResult><tc:OperationComment/></tc:OperationResult></ns:Ticket></ns:Document>"
                          "</ns:Documents>");
  utm.ProcessIncoming(true);
  // Status 3 is the accepted state. The two marks are now recorded in sold_marks under this act's
  // id.
  EXPECT_EQ(Db("SELECT status FROM utm_tts WHERE id=" + id), "3");
  EXPECT_EQ(Db("SELECT count(*) FROM sold_marks WHERE awr_id=" + id), "2");

  // A new act: the accepted marks are purged, the fill offers nothing.
  Open();
  p.ui.Clear();
  p.ui.answers = {1};
  form.btnFill1->click();
  EXPECT_EQ(form.grid->rowCount(), 0);
  EXPECT_EQ(Db("SELECT count(*) FROM unreg_marks"), "0");
}

// The number proposed from the stored write-offs of the organisation and
// subdivision, "PS" ones and other kinds left out.
TEST_F(ShopWriteOff, ProposesTheNextNumber) {
  // The first case compares as numbers: 12 beats 9, giving 13, where a comparison as text would
  // have picked 9. PS3 is passed over. A lone A7, like an empty list, yields no proposal.
  const struct {
    QStringList stored;
    QString proposed;
  } cases[] = {{{"12", "9", "PS3"}, "13"}, {{"A7"}, ""}, {{}, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.join(",").toStdString());
    // The cases share one database, so each starts by removing the former acts. The podr row is
    // left in place, which is why its insert below ignores a repeat.
    dm->ExecSQL("DELETE FROM utm_tts", true);
    // Two decoys with higher numbers: 50 is of another kind, and 70 is moved to subdivision 7 two
    // lines down. Counting either would propose 51 or 71 instead of the expected value.
    dm->ExecSQL("INSERT INTO utm_tts (org, vid, num) VALUES (1, 2, '50'), (1, 3, '70')", true);
    dm->ExecSQL("INSERT OR IGNORE INTO podr (id, org, name) VALUES (7, 1, 'Зал 2')", true);
    dm->ExecSQL("UPDATE utm_tts SET podr=7 WHERE num='70'", true);
    for (const QString& num : c.stored) dm->ExecSQLFmt("INSERT INTO utm_tts (org, vid, num) VALUES (1, 3, %s)", {num}, true);
    Open();
    EXPECT_EQ(form.edNum->text(), c.proposed);
    EXPECT_EQ(form.edDate->date(), QDate::currentDate());
    form.reject();
  }
}

// Kinds: changes within a group keep the lines, across {Проверки, Арест}
// they ask first; the sum column and the sales fill follow the sale kind.
TEST_F(ShopWriteOff, KindChangesAskBeforeClearing) {
  Open();
  form.SetRows({Line(1, "Пиво", "261", "0.5000", "2", Code(11))});
  // The steps build on each other, each starting from the kind and lines the last one left. The
  // move from 4 to 6 is tried twice: declined, it falls back to 4 with the line kept; agreed, it
  // stays on 6 with the table emptied. The last step from 6 to 5 stays within the group and asks
  // nothing.
  const struct {
    int kind;
    QList<int> answers;
    int kindAfter, rowsAfter;
    QStringList texts;
  } steps[] = {
      {3, {}, 3, 1, {}},  // Порча
      {4, {}, 4, 1, {}},  // Потери
      {6, {2}, 4, 1, {"Для изменения нужно очистить таблицу. Продолжить?"}},
      {6, {1}, 6, 0, {"Для изменения нужно очистить таблицу. Продолжить?"}},
      {5, {}, 5, 0, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.kind);
    p.ui.Clear();
    p.ui.answers = s.answers;
    form.cbType->setCurrentIndex(s.kind);
    // The handler is called directly after the index is set. A declined change has to restore the
    // former kind, so at this point the box already shows the new one and the form must still know
    // the old one.
    form.cbTypeChange();
    EXPECT_EQ(form.cbType->currentIndex(), s.kindAfter);
    EXPECT_EQ(form.grid->rowCount(), s.rowsAfter);
    EXPECT_EQ(p.ui.Texts(), s.texts);
    EXPECT_TRUE(form.grid->isColumnHidden(asSum));
    EXPECT_FALSE(form.btnFill1->isEnabled());
  }
  // A kind by marks refuses the fills and the rests view.
  p.ui.Clear();
  // The kind is still 5 from the last step, so both buttons give the same refusal, and the list
  // holds it twice.
  form.btnFill->click();
  form.btnAdd->click();
  EXPECT_EQ(p.ui.Texts(), QStringList(2, "С этим видом списания необходимо заносить бутылки только двухмерным сканером!"));
  form.SetRows({Line(1, "Водка", "200", "0.5000", "1", Code(1), Mark(1))});
  p.ui.Clear();
  // The sale lies in the other group and a line is present, so the change needs an agreeing answer
  // before the sum column and the sales fill can be checked.
  p.ui.answers = {1};
  form.cbType->setCurrentIndex(8);
  form.cbTypeChange();
  EXPECT_FALSE(form.grid->isColumnHidden(asSum));
  EXPECT_TRUE(form.btnFill1->isEnabled());
}

// The checks before a save, in their order.
TEST_F(ShopWriteOff, ChecksTheLines) {
  // Sets up one trigger per check: kind 200 is forbidden, mark 9 is already sold in a cheque, and
  // kind 212 has a minimum price of 300.
  TSettings::SetValue(QString::fromLatin1(kAwrSection), QString::fromLatin1(kAwrForbiddenCodes), "1", "200");
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 5)", {MarkIdValue(Mark(9))}, true);
  TSettings::SetValue("SYSTEM", "EGAIS", "PRICE", "1");
  TSettings::SetValue("EGAIS", "MINPRICE", "212", "300");
  QString soldMessage, priceMessage;
  // The expected messages are taken from the checking functions themselves, so the table below
  // tests that the form's check passes them on, not their wording.
  EXPECT_FALSE(utm.CheckSoldMarks(Mark(9), 1, soldMessage));
  double minimum = 0;
  EXPECT_FALSE(CheckMinPrice("212", "100", "1", "0.5000", minimum, priceMessage));
  const QDate today = QDate::currentDate();
  const struct {
    QString number;
    QDate date;
    int kind;
    TAcsRows rows;
    bool doubleControl;
    QString message, focus;
  } cases[] = {
      {"", today, 8, {}, false, "Не указан номер!", "edNum"},
      {"1", QDate(), 8, {}, false, "Не указана дата!", "edDate"},
      {"1", today, -1, {}, false, "Не выбран вид!", "cbType"},
      {"1", today, 8, {}, false, "Не заполнена табличная часть!", ""},
      {"1", today, 6, {Line(9, "В", "200", "0.5", "2", Code(1), Mark(1))}, false,
       "Неверное количество в строке 1! Количество должно быть 1!", ""},
      {"1", today, 8, {Line(1, "П", "261", "0.5", "1", Code(2)), Line(2, "В", "212", "0.5", "1,0", Code(1), Mark(1))},
       false, "Неверное количество в строке 2! Количество должно быть 1!", ""},
      {"1", today, 8, {Line(1, "П", "261", "0.5", "2,5", Code(2))}, false, "", ""},
      {"1", today, 3, {Line(1, "П", "261", "0.5", "два", Code(2))}, false, "Неверное количество в строке 1!", ""},
      {"1", today, 0, {Line(1, "В", "200", "0.5", "1", Code(1))}, false, "", ""},
      {"1", today, 8, {Line(1, "В", "200", "0.5", "1", Code(1))}, false, "Запрещенный вид продукции в строке 1!", ""},
      {"1", today, 8, {Line(1, "В", "212", "0.5", "1", Code(1), Mark(9), "500")}, false, "", ""},
      {"1", today, 8, {Line(1, "В", "212", "0.5", "1", Code(1), Mark(9), "500")}, true, soldMessage, ""},
      {"1", today, 8, {Line(1, "В", "212", "0.5000", "1", Code(1), "", "100")}, false, priceMessage + " в строке 1!", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    // The check takes the rows by reference and renumbers them, so it works on a copy of the
    // constant case.
    TAcsRows rows = c.rows;
    QString focus;
    int row = -2;
    EXPECT_EQ(CheckWriteOffShop(c.number, c.date, c.kind, rows, c.doubleControl, &utm, focus, row), c.message);
    EXPECT_EQ(focus, c.focus);
    if (!rows.isEmpty()) {
      // The renumbering happens even when the check refuses the act: the row that came in as 9
      // leaves as 1. Cases without rows have no first row to look at.
      EXPECT_EQ(rows[0][asNum], "1");
    }
  }
}

// Scans: only the kinds by marks and the sale take them; a repeat names
// its line, a mark of the new kind is sent elsewhere.
TEST_F(ShopWriteOff, AddsScannedMarks) {
  Goods(1, "Водка Пшеничная 0,5", 1, "200");
  dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, \"%s\", \"%s\")",
                 {MarkIdValue(Mark(1)), Mark(1), Code(1)}, true);
  Open();
  // The table carries over from step to step, and only the first scan adds a line. The repeat, the
  // new-type mark and the plain barcode leave it at 1. Kind 7 turns down even an old-type mark,
  // and the change from 8 to 7 keeps the line.
  const struct {
    int kind;
    QString text;
    QStringList messages;
    int rows;
  } steps[] = {
      {8, Mark(1), {}, 1},
      {8, Mark(1), {"Эта бутылка уже занесена в строку 1"}, 1},
      {8, kWaybillMark3, {"Продукция с новыми марками списывается документом Списание на закладке Марочный учет!"}, 1},
      {8, "4600000000011",
       {"Для занесения акцизных товаров необходимо сканировать марку. Для других товаров нажмите кнопку Добавить"}, 1},
      {7, Mark(2), {"Для подбора товаров нажмите кнопку Добавить!"}, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.text.toStdString());
    form.cbType->setCurrentIndex(s.kind);
    form.cbTypeChange();
    // Cleared after the kind change, so that only the scan's own messages are compared.
    p.ui.Clear();
    form.AddScannedMark(s.text);
    EXPECT_EQ(p.ui.Texts(), s.messages);
    EXPECT_EQ(form.grid->rowCount(), s.rows);
  }
  // A scan brings no price, so the sum stays empty, unlike in the fill from sold marks.
  EXPECT_EQ(form.Rows()[0], Line(1, "Водка Пшеничная 0,5", "", "", "1", Code(1), Mark(1)));
}

// Stored acts: read back (a product without capacity shows 10), copied
// into a new act with a new number, and shown read-only once accepted.
TEST_F(ShopWriteOff, OpensCopiesAndClosesStoredActs) {
  StoreCards({{12, "Пиво разливное Живое", "1", ""}, {13, "Сидр", "1", "0.7500"}});
  Open();
  form.edNum->setText("12");
  form.edNote->setText("Бой при выкладке");
  form.cbType->setCurrentIndex(3);
  form.cbTypeChange();
  // Short names and blank kinds go in on purpose: on reading back, the name, kind and capacity
  // come from the product cards, found by alccode.
  form.SetRows({Line(1, "Живое", "", "", "1.5", Code(12)), Line(2, "Сидр", "", "", "3", Code(13))});
  p.ui.Clear();
  form.accept();
  ASSERT_FALSE(form.isVisible());
  EXPECT_TRUE(p.ui.boxes.isEmpty());
  const QString id = form.Id;
  // Kept to prove further down that saving a copy leaves the source act's document unchanged.
  const QString xml = Db("SELECT CAST(data AS TEXT) FROM utm_tts WHERE id=" + id);
  // Quantities come back in the register's number format they went out in.
  const TAcsRows stored{Line(1, "Пиво разливное Живое", "261", "10", "1.5000", Code(12)),
                        Line(2, "Сидр", "261", "0.7500", "3.0000", Code(13))};
  Open(id);
  EXPECT_EQ(form.edNum->text(), "12");
  EXPECT_EQ(form.edNote->text(), "Бой при выкладке");
  EXPECT_EQ(form.cbType->currentText(), "Порча");
  EXPECT_EQ(form.Rows(), stored);
  // Cancel right after opening: no question.
  p.ui.Clear();
  // Loading writes to the same cells the user edits, and this holds the rule that it must not
  // count as a change.
  form.reject();
  EXPECT_TRUE(p.ui.boxes.isEmpty());

  // The copy: a new number and today, saved as a new row.
  Open(id, true);
  EXPECT_EQ(form.edNum->text(), "13");
  EXPECT_EQ(form.edDate->date(), QDate::currentDate());
  EXPECT_EQ(form.Rows(), stored);
  p.ui.Clear();
  form.accept();
  EXPECT_FALSE(form.isVisible());
  // After the save the form stands for the new row: it has its own id, and the copy flag is off.
  EXPECT_NE(form.Id, id);
  EXPECT_FALSE(form.AsCopy);
  EXPECT_EQ(Db("SELECT count(*) FROM utm_tts"), "2");
  EXPECT_EQ(Db("SELECT CAST(data AS TEXT) FROM utm_tts WHERE id=" + id), xml);
  EXPECT_EQ(Db("SELECT num FROM utm_tts WHERE id=" + form.Id), "13");

  // Cancel after a change asks; no closes without saving.
  Open(form.Id);
  form.grid->item(0, asQuantity)->setText("2");
  p.ui.Clear();
  p.ui.answers = {2};
  form.reject();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить изменения?"});
  EXPECT_FALSE(form.isVisible());

  // Accepted: everything read-only.
  dm->ExecSQL("UPDATE utm_tts SET status=3 WHERE id=" + id, true);
  Open(id);
  EXPECT_TRUE(form.ReadOnly());
  EXPECT_TRUE(form.edNum->isReadOnly());
  // The button would also count as invisible in a hidden window, so this check has meaning only
  // while the form is shown.
  EXPECT_FALSE(form.btnOk->isVisible());
  EXPECT_FALSE(form.btnFill->isEnabled());
  form.reject();

  p.ui.Clear();
  // An id without a row gives a message that names the id.
  Open("999");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Акт списания не найден в базе данных. Id:999"});
}

// "Добавить все" and "Заполнить расхождениями" on one reply: negative rests
// left out of the first, the second taking only what register 2 holds more
// of (draught goods in decalitres, bottles whole, marked alcohol of a sale
// left to the marks).
TEST_F(ShopWriteOff, FillsFromRestsAndDifferences) {
  // The cider has no goods row below, so the program holds nothing of it and its whole rest of 3
  // is a difference. The kvass is negative and the lemonade is zero on both sides.
  HoldReply({{11, "Пиво Светлое", "5", "0.5000"},
             {12, "Пиво разливное", "2.7"},
             {13, "Сидр яблочный", "3", "0.7500"},
             {14, "Квас хлебный", "-2", "0.5000"},
             {15, "Лимонад", "0", "0.3300"},
             {16, "Эль", "3.5", "0.5000"},
             {17, "Водка Пшеничная", "4", "0.5000", "200"}});
  Goods(1, "Пиво Светлое", 11, "261", 0.5, "", "1234.50");
  Goods(2, "Пиво разливное", 12, "261", 1);  // sold by the litre
  Goods(4, "Квас хлебный", 14);
  // This price is a word, not a number, so the line added for the lemonade has no sum.
  Goods(5, "Лимонад", 15, "261", 0.33, "", "свободная");
  Goods(6, "Эль", 16);
  Goods(7, "Водка Пшеничная", 17, "200");
  for (const auto& [goods, amount] : {std::pair{1, 3.0}, {2, 20.0}, {4, 0.0}, {5, 0.0}, {6, 3.0}, {7, 1.0}})
    Rest(goods, amount);
  // Set before opening, as the button that adds everything must be visible when the form is shown.
  TSettings::SetValue(kSettingReg2TotalWriteOff, "1");
  Open();
  ASSERT_TRUE(form.btnAdd1->isVisible());
  p.ui.Clear();
  p.ui.answers = {1, 1};
  form.btnAdd1->click();
  // The sum is quantity times the goods price: 5 × 1234.50 gives 6172.50, in the display format.
  // Goods without a price leave it empty. The zero rest of the lemonade is taken, and only the
  // negative kvass is missing.
  EXPECT_EQ(form.Rows(), (TAcsRows{Line(1, "Пиво Светлое", "261", "0.5000", "5", Code(11), "", Shown("6 172,50")),
                                   Line(2, "Пиво разливное", "261", "", "2.7", Code(12)),
                                   Line(3, "Сидр яблочный", "261", "0.7500", "3", Code(13)),
                                   Line(4, "Лимонад", "261", "0.3300", "0", Code(15)),
                                   Line(5, "Эль", "261", "0.5000", "3.5", Code(16)),
                                   Line(6, "Водка Пшеничная", "200", "0.5000", "4", Code(17))}));

  p.ui.Clear();
  p.ui.answers = {1};
  form.btnFill->click();
  // The six earlier lines are replaced, not added to. The light beer gives 5 − 3 = 2. The draught
  // beer has 20 litres in the program, or 2 decalitres, so 2.7 − 2 = 0.7. The ale's 3.5 − 3 = 0.5
  // holds no whole bottle and drops out. The vodka's difference of 3 is left to the marks, which
  // the second message tells.
  EXPECT_EQ(form.Rows(), (TAcsRows{Line(1, "Пиво Светлое", "261", "0.5000", "2", Code(11)),
                                   Line(2, "Пиво разливное", "261", "10", "0.7", Code(12)),
                                   Line(3, "Сидр яблочный", "261", "0.7500", "3", Code(13))}));
  EXPECT_EQ(p.ui.Texts(),
            (QStringList{"Заполнить на основании расхождения текущих остатков в программе и остатков регистра 2? "
                         "Текущие данные будут удалены!",
                         "Расхождения по товарам с акцизными марками не включены в документ, так как для Реализации "
                         "включен режим списания по акцизным маркам. Изменить это можно в настройках",
                         "Обработаны только товары с заполненным Alccode и неотрицательными остатками!"}));
  // Declined: the lines stay.
  p.ui.Clear();
  p.ui.answers = {2};
  form.btnFill->click();
  EXPECT_EQ(form.grid->rowCount(), 3);
  // After a fill, closing asks.
  p.ui.Clear();
  p.ui.answers = {2};
  form.reject();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить изменения?"});
}

// Sales of yesterday by goods, the kind filter applied, draught beer in
// decalitres; then with every kind, marked alcohol only by its marks.
TEST_F(ShopWriteOff, FillsFromSales) {
  // Code 45 is sold below but gets no card here, so it can only end up in the log.
  const QList<TShopRest> cards{{41, "Пиво Жигулевское", "1", "0.5000", "500"},
                               {42, "Пиво Живое", "1", "", "500"},
                               {43, "Сидр", "1", "0.7500", "261"},
                               {44, "Водка Пшеничная", "1", "0.5000", "200"}};
  StoreCards(cards);
  Goods(1, "Жигулевское", 41, "500");
  Goods(2, "Живое", 42, "500", 30);
  Goods(3, "Сидр", 43, "261", 0.75);
  Goods(4, "Водка", 44, "200");
  Goods(5, "Пиво без карточки", 45, "500");
  const QDate yesterday = QDate::currentDate().addDays(-1);
  Sale(yesterday, {{1, 4, "400"}, {2, 3, "450"}, {3, 2, "200"}, {4, 2, "700"}, {5, 1, "90"}});
  // Today's sale lies outside the period of yesterday. If it were counted, the first beer would
  // come to 14 instead of 4.
  Sale(QDate::currentDate(), {{1, 10, "1000"}});
  SoldMark(Mark(1), Code(44), "350");
  SoldMark(Mark(2), "", "410.50");
  TSettings::SetValue(kSettingAwrPeriodVariant, "1");
  TSettings::SetValue(kSettingAwrCodesFilterVariant, "1");
  TSettings::SetValue(QString::fromLatin1(kAwrSection), QString::fromLatin1(kAwrCodes), "1", "500");
  TSettings::SetValue(kSettingAwrSaleMark, "0");
  const QString noCard = "Нет информации о товаре с алкокодом " + Code(45) + ". Запросите информацию о нем в ЕГАИС!";
  Open();
  p.ui.Clear();
  p.ui.answers = {1};
  form.btnFill1->click();
  // The draught beer's unit is 30 litres, so 3 sold units are 90 litres, or 9 decalitres. The
  // names come from the cards, not from the goods rows. The cider and the vodka are stopped by the
  // filter for kind 500, and the marks by the switched-off mark setting.
  const TAcsRows beer{Line(1, "Пиво Жигулевское", "500", "0.5000", "4", Code(41), "", "400"),
                      Line(2, "Пиво Живое", "500", "10", "9", Code(42), "", "450")};
  EXPECT_EQ(form.Rows(), beer);
  EXPECT_EQ(Log(), QStringList{noCard});

  // Every kind, by marks: the vodka goes by its marks, the second's product
  // read from the mark itself.
  TSettings::SetValue(kSettingAwrCodesFilterVariant, "0");
  TSettings::SetValue(kSettingAwrSaleMark, "1");
  Open();
  p.ui.Clear();
  p.ui.answers = {1};
  form.btnFill1->click();
  const QString unknown = GetMarkAlccode(Mark(2));
  // The vodka's sale line of 2 for 700 is not used, as its marks bring their own lines and prices.
  // The second mark has no stored product: the code is read from the mark, and without a card it
  // also serves as the name.
  EXPECT_EQ(form.Rows(), (TAcsRows{beer[0], beer[1], Line(3, "Сидр", "261", "0.7500", "2", Code(43), "", "200"),
                                   Line(4, "Водка Пшеничная", "200", "0.5000", "1", Code(44), Mark(1), "350"),
                                   Line(5, unknown, "", "", "1", unknown, Mark(2), "410.50")}));
  EXPECT_EQ(Log(), QStringList{noCard});

  // The period asked and cancelled: nothing changes.
  TSettings::SetValue(kSettingAwrPeriodVariant, "2");
  p.ui.Clear();
  p.ui.answers = {1};
  // The first date is given and the second is an empty value, which stands for cancelling. The
  // table keeps its 5 lines, so nothing may be cleared before the whole period is known.
  p.ui.values = {QVariant(yesterday), QVariant()};
  form.btnFill1->click();
  EXPECT_EQ(form.grid->rowCount(), 5);
  EXPECT_EQ(p.ui.asked.size(), 2);
}

// The file import appends, refusing bad lines one by one.
TEST_F(ShopWriteOff, ImportsAFile) {
  // Settings pile up from case to case, so each case adds only what leads to the next refusal. In
  // the second, the delimiter is written and then emptied. In the last, the code column is set
  // back to 0, which counts as no column.
  const struct {
    QList<std::pair<TSettingKey, const char*>> settings;
    QString refusal;
  } refusals[] = {
      {{}, "Необходимо настроить формат файла импорта!"},
      {{{kSettingAwrImport, "1"}, {kSettingAwrImportDelimiter, ","}, {kSettingAwrImportDelimiter, ""}},
       "Не указан разделитель. Необходимо настроить формат файла импорта!"},
      {{{kSettingAwrImportDelimiter, ";"}, {kSettingAwrImportAlc, "1"}},
       "Не указан номер колонки количества. Необходимо настроить формат файла импорта!"},
      {{{kSettingAwrImportAlc, "0"}, {kSettingAwrImportKol, "2"}},
       "Не указана ни одна из колонок идентификатора товара. Необходимо настроить формат файла импорта!"},
  };
  Open();
  for (const auto& r : refusals) {
    for (const auto& [key, value] : r.settings) TSettings::SetValue(key, value);
    p.ui.Clear();
    form.btnImport->click();
    EXPECT_EQ(p.ui.Texts(), QStringList{r.refusal});
  }

  StoreCards({{31, "Водка Пшеничная", "1", "0.5000", "200"}});
  // Quantity has no column now, and each imported line comes out with quantity 1. Columns count
  // from 1, and the semicolon delimiter is still set from the refusals above.
  TSettings::SetValue(kSettingAwrImportKol, "0");
  TSettings::SetValue(kSettingAwrImportAlc, "1");
  TSettings::SetValue(kSettingAwrImportMarka, "2");
  TSettings::SetValue(kSettingAwrImportSum, "3");
  QTemporaryDir dir;
  const QString path = dir.filePath("sold.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QString c31 = Code(31);
  // In order: a good line with quoted values, a malformed mark, the same new-type mark twice, a
  // repeat of the first mark, a line with too few fields, a mark next to a code that is not its
  // own, and a line with a code but no mark.
  file.write(QStringList{c31 + ";\"" + Mark(1) + "\";\"350.00\"", c31 + ";" + QString(28, 'A') + ";100",
                         c31 + ";" + kWaybillMark3 + ";1", c31 + ";" + kWaybillMark3 + ";1", c31 + ";" + Mark(1) + ";1",
                         "x;y", Code(99) + ";" + Mark(2) + ";200", c31 + ";;10"}
                 .join("\n")
                 .toUtf8());
  file.close();
  form.SetRows({Line(5, "Пиво", "261", "0.5000", "2", Code(11))});
  p.ui.Clear();
  p.ui.values = {QVariant(path)};
  form.btnImport->click();
  // The line already there keeps its number 5, and the new ones are numbered by their place in the
  // table, from 2 on. In the seventh file line the code read from the mark wins over the 99 in the
  // code column. An empty mark is no error when the code is given.
  EXPECT_EQ(form.Rows(), (TAcsRows{Line(5, "Пиво", "261", "0.5000", "2", Code(11)),
                                   Line(2, "Водка Пшеничная", "200", "0.5000", "1", c31, Mark(1), "350.00"),
                                   Line(3, GetMarkAlccode(Mark(2)), "", "", "1", GetMarkAlccode(Mark(2)), Mark(2), "200"),
                                   Line(4, "Водка Пшеничная", "200", "0.5000", "1", c31, "", "10")}));
  // Malformed, repeated and short lines are reported with their file line, but the two new-type
  // marks share a single message.
  EXPECT_EQ(Log(), (QStringList{"Неверное значение " + QString(28, 'A') + " в поле \"Марка\" в строке 2",
                                "В файле присутствуют марки нового образца. Для их списания воспользуйтесь документом "
                                "Списание на закладке Марочный учет",
                                "Марка " + Mark(1) + " из строки файла 5 уже занесена в строку документа 2",
                                "В строке 6 недостаточно данных"}));
}

// The correction lowers a line to register 2 and moves the excess to a
// product of the same barcode; without a barcode the line stays.
TEST_F(ShopWriteOff, CorrectsAgainstRegister2) {
  // Register 2 holds 6 of the first product, 3 of the second and 2 of the third. The first two
  // share a barcode below, and the third has none.
  HoldReply({{21, "Водка А", "6", "0.5000", "200"}, {22, "Водка Б", "3", "0.5000", "200"}, {23, "Водка В", "2", "0.5000", "200"}});
  Goods(1, "Водка А", 21, "200", 0.5, "4600000000011");
  Goods(2, "Водка Б", 22, "200", 0.5, "4600000000011");
  Goods(3, "Водка В", 23, "200", 0.5);
  const TAcsRows lines{Line(1, "Водка А", "200", "0.5000", "10", Code(21)),
                       Line(2, "Водка В", "200", "0.5000", "5", Code(23)),
                       Line(3, "Водка А", "200", "0.5000", "1", Code(21), Mark(1))};
  for (const bool clean : {false, true}) {
    SCOPED_TRACE(clean);
    TSettings::SetValue(kSettingAwrCorrectClean, clean ? "1" : "0");
    Open();
    form.cbType->setCurrentIndex(1);
    form.cbTypeChange();
    form.SetRows(lines);
    p.ui.Clear();
    p.ui.answers = {1, 1};
    form.btnCorrect->click();
    TAcsRows expected = lines;
    // The first line is 4 over the register: 10 − 6. The second product can take only its own rest
    // of 3. With the setting off, the one bottle left over stays on the line, giving 10 − 3 = 7;
    // with it on, the line is cut to the rest of 6. The marked line stays at 1 both times.
    expected[0][asQuantity] = clean ? "6" : "7";
    // The added line writes its capacity as 0.5, not in the 0.5000 form of the other lines.
    expected.append(Line(4, "Водка Б", "200", "0.5", "3", Code(22)));
    EXPECT_EQ(form.Rows(), expected);
    EXPECT_EQ(Log(), (QStringList{"Добавлен товар Водка Б вместо товар Водка А. Количество 3",
                                  QString("Изменено количество товара Водка А. Старое количество 10, новое ") +
                                      (clean ? "6" : "7"),
                                  "Не удалось откорректировать товар Водка В. Остаток 2, списывается 5"}));
  }
  form.grid->setRowCount(0);
  p.ui.Clear();
  form.btnCorrect->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не заполнена табличная часть!"});
}

// "Добавить" opens the rests view in the sale's mark mode: the mark and
// the sum (quantity × price) come along.
TEST_F(ShopWriteOff, AddsFromTheRestsView) {
  HoldReply({{11, "Водка Пшеничная", "4", "0.5000", "200"}});
  int seenMode = 0;
  // Stands in for the rests window: it notes the mode it was opened in and returns one picked row
  // in that window's own column order, which differs from the form's.
  TtsWindows().PickReg2Rests = [&](TUTM*, TNode&, int mode, TTtsRows& picked) {
    seenMode = mode;
    picked = {{"", "Водка Пшеничная", "200", "0.5000", "1", "", Code(11), Mark(1), "350.5"}};
    return true;
  };
  Open();
  p.ui.answers = {1};
  form.btnAdd->click();
  // Nothing has set the mark setting yet, so mode 3 is also the default for a sale. With the
  // setting at 0, the same button opens the view in mode 1.
  EXPECT_EQ(seenMode, 3);
  EXPECT_EQ(form.Rows(), (TAcsRows{Line(1, "Водка Пшеничная", "200", "0.5000", "1", Code(11), Mark(1), "350.5")}));
  TSettings::SetValue(kSettingAwrSaleMark, "0");
  Open();
  p.ui.answers = {1};
  form.btnAdd->click();
  EXPECT_EQ(seenMode, 1);
}
