// The charge-on and re-grading forms of the trading hall: their fills from
// register 2 and the program's stock, adding by code, checks, the save with
// its product queries, and the re-grading pairs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/hall/forms/acs_egais.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/hall/forms/peresort_egais.h"
#include "egais/hall/forms/tts_egais.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "support/egais_docs.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

// googletest finds PrintTo by the namespace of the argument's type. QString is in the global
// namespace, so these overloads have to stay outside the unnamed one, or a failed comparison would
// not print readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

// Pads to the 19 digits of an alccode: Code(21) is 17 zeros followed by 21.
QString Code(int n) { return QString::number(n).rightJustified(19, '0'); }

using TShopPos = TShopRest;
const auto ShopReply = ShopRestsReply;

class TradeHallForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
    // server that is not there.
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    TSettings::SetValue(kSettingUtmV4, "1");
    // Accepts whatever is posted to the vendor's server, so a report sent along the way gets an
    // answer. The handler is registered before the server starts.
    vendor.server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    vendor.Start();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // The organisation comes before the subdivision that names it.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (7, 1, 'Зал 2')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  // ChooseGoods and TtsWindows are shared by the whole process and outlive the fixture. A
  // replacement left in place could refer to locals of a finished test, as the one in
  // ChargeOnAddsByCode does.
  void TearDown() override {
    acs.hide();
    ps.hide();
    TFormChequeEgais::ChooseGoods = nullptr;
    TtsWindows() = TTtsWindows();
    ClearMessages();
  }
  // The register-2 reply the module holds, its query recorded.
  void HoldReply(const QList<TShopPos>& positions) {
    // The document waiting at the fake module and the recorded query carry the same id, "q-rests",
    // which ties the reply to its query.
    fake.AddOutDocument("ReplyRestsShop_v2", ShopReply(positions), "q-rests");
    dm->ExecSQL("INSERT INTO utm_queries (id, date, note, ready, vid) VALUES ('q-rests', 100, 'r', 0, 'r')", true);
  }
  // A code of 0 makes a product without an alccode; any other number is spelled out by Code.
  void Goods(int id, const QString& name, int code, const QString& barcode = QString(), double volume = 0.5,
             const QString& vid = "261") {
    dm->ExecSQLFmt("INSERT INTO goods (id, name, alccode, barcode, volume, vid) VALUES (%d, %s, %s, %s, %f, %s)",
                   {id, name, code ? Code(code) : QString(), barcode, volume, vid}, true);
  }
  // Stock of the organisation itself, with no subdivision. It fits the forms here, which work with
  // an empty PodrId.
  void Rest(int goods, double amount) {
    dm->ExecSQLFmt("INSERT INTO rests (org, podr, goods, date, amount) VALUES (1, NULL, %d, 0, %f)", {goods, amount},
                   true);
  }
  void OpenAcs(const QString& id = QString()) {
    // Qt does nothing when show() is called on a visible window. Hiding first makes this a real
    // opening, so the form loads the new Id.
    acs.hide();
    acs.Utm = &utm;
    acs.Id = id;
    acs.show();
  }
  void OpenPs(const QString& id = QString(), TNode* reply = nullptr) {
    ps.hide();
    ps.Utm = &utm;
    ps.Id = id;
    ps.Reg2Reply = reply;
    ps.show();
  }
  // Gives an empty string when the query finds nothing, so a missing row fails a comparison and
  // does not raise.
  QString Db(const QString& sql) { return dm->GetFirstValue(sql, ""); }

  // Members are destroyed in reverse order: the forms go first, then the utm they point to, then
  // the servers, and the program last.
  TTestProgram p;
  TFakeUtm fake;
  TFakeVendor vendor;
  TUTM utm;
  TFormACS_egais acs;
  TFormPeresort_egais ps;
};

const QString kMissingWarning =
    "Обнаружены остатки товаров, отсутствующие на остатках ЕГАИС. Для разливного пива необходимо проверить и при "
    "необходимости исправить значение в колонке количество!";
const QString kOnlyAlccode = "Обработаны только товары с заполненным Alccode и неотрицательными остатками в программе!";

}  // namespace

// The program's stock against register 2: only a surplus of the program
// gives a line; draught goods count in decalitres; products the reply lacks
// come with the program's amount and one warning.
TEST_F(TradeHallForms, ChargeOnFillsFromDifferencesAndNegatives) {
  // Each position tries one thing: a plain surplus, a difference too small to count, no volume, a
  // negative, a quantity that is no number, and a kind other than beer. Product 17 of the cases
  // below is missing here on purpose.
  HoldReply({{11, "Пиво Светлое", "10", "0.5000"},
             {12, "Пиво Темное", "10.000001", "0.5000"},
             {13, "Пиво разливное", "5"},
             {14, "Сидр", "-3", "0.7500"},
             {15, "Квас", "много", "0.5000"},
             {16, "Водка", "4", "0.5000", "200"}});
  // The names tell where a line comes from. For 11 and 13 the stock calls the product "Товар", yet
  // the line has the name from the reply. For 15 and 17 it has the program's name and the
  // program's volume, "0.5" and not "0.5000". Product 16 would show a surplus of 2 (6 against 4)
  // if its kind were not left out.
  const struct {
    int code;
    double amount, volume;
    QStringList line;  // empty: no line
  } cases[] = {
      {11, 12, 0.5, {"Пиво Светлое", "261", "0.5000", "2", Code(11)}},  // 12 against 10
      {12, 10, 0.5, {}},                                                  // not above 0.00001
      {13, 3, 30, {"Пиво разливное", "261", "10", "4", Code(13)}},        // 3 × 30 ÷ 10 − 5
      {15, 2, 0.5, {"Квас прог", "261", "0.5", "2", Code(15)}},           // unreadable in the reply
      {17, 1, 1.5, {"Эль прог", "261", "1.5", "1", Code(17)}},            // not in the reply
      {16, 6, 0.5, {}},                                                   // vodka: left out with only beer
  };
  int id = 0;
  for (const auto& c : cases) {
    ++id;
    Goods(id, c.code == 15 ? "Квас прог" : c.code == 17 ? "Эль прог" : "Товар", c.code, QString(), c.volume,
          c.code == 16 ? "200" : "261");
    Rest(id, c.amount);
  }
  // Has stock but no alccode, so it cannot be matched and gives no line. The last message of the
  // fill tells the user about such goods.
  Goods(50, "Без кода", 0);
  Rest(50, 5);
  TSettings::SetValue(kSettingReg2OnlyBeer, "1");
  OpenAcs();
  p.ui.Clear();
  // One yes to the fill and one to using the reply that was found. The other three texts are
  // notices.
  p.ui.answers = {1, 1};
  acs.btnFill->click();
  QStringList expected;
  // Builds the seven columns of a row from the five of the case: a running number in front and an
  // empty mark at the end. The cases without a line do not use up a number.
  for (const auto& c : cases)
    if (!c.line.isEmpty()) expected << QString::number(expected.size() + 1) + "|" + c.line.join("|") + "|";
  QStringList got;
  for (const QStringList& row : acs.Rows()) got << row.join("|");
  EXPECT_EQ(got, expected);
  ASSERT_EQ(p.ui.Texts().size(), 5);
  EXPECT_EQ(p.ui.Texts()[0], "Заполнить на основании расхождения текущих остатков в программе и остатков регистра 2?");
  // Compared by its beginning alone, because the rest depends on the date of the reply.
  EXPECT_TRUE(p.ui.Texts()[1].startsWith("Обнаружены остатки регистра 2 по состоянию на "));
  EXPECT_EQ(p.ui.Texts().mid(2), (QStringList{"В соответствии с настройками будет учитываться только пиво!",
                                              kMissingWarning, kOnlyAlccode}));

  // The negatives, from the reply taken before: no second offer.
  p.ui.Clear();
  p.ui.answers = {1};
  acs.btnFill1->click();
  // The four lines of the first fill are replaced. The quantity turns positive, -3 becoming 3: the
  // act charges on what the register lacks. The other positions are not negative and give nothing.
  EXPECT_EQ(acs.Rows(), (TAcsRows{{"1", "Сидр", "261", "0.7500", "3", Code(14), ""}}));
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Заполнить отрицательными остатками регистра 2? Текущие данные будут удалены!",
                                       "Обработка закончена!"}));
  // Declined: the lines stay.
  p.ui.Clear();
  p.ui.answers = {2};
  acs.btnFill->click();
  EXPECT_EQ(acs.grid->rowCount(), 1);
}

// Codes of every kind: what each adds, or why it adds nothing.
TEST_F(TradeHallForms, ChargeOnAddsByCode) {
  // The products cover the barcode cases: the first is unique, the second is shared by a product
  // with an alccode and one without, and the last belongs to a product that has none.
  Goods(1, "Водка Пшеничная", 21, "4600000000011");
  Goods(2, "Водка А", 22, "4600000000028");
  Goods(3, "Водка Б", 0, "4600000000028");
  Goods(4, "Водка без кода", 0, "4600000000035");
  QString chosen;
  // Stands in for the window that chooses among products of one barcode. Its check of the barcode
  // also proves that it opens for the shared one alone. chosen is taken by reference, so each step
  // sets the answer beforehand.
  TFormChequeEgais::ChooseGoods = [&](const QString& barcode, const QString& org, const QString& podr, TGoods& goods) {
    EXPECT_EQ(barcode, "4600000000028");
    EXPECT_EQ(org, "1");
    EXPECT_EQ(podr, "");
    goods.ALCCODE = chosen;
    return true;
  };
  // The 16 characters after "22N" hold the alccode: 15 zeros and a 1 give Code(1). Sixteen letters
  // Z in lostMark give none. Both strings have 68 characters.
  const QString mark = "22N" + QString(15, '0') + "1" + QString(49, 'X');
  const QString lostMark = "22N" + QString(16, 'Z') + QString(49, 'X');
  OpenAcs();
  // The steps build on one another. Empty rows mean that the lines are not compared in that step,
  // not that the grid is empty.
  const struct {
    QString code, chosen;
    QStringList messages;
    TAcsRows rows;  // after the code
  } steps[] = {
      {mark, "", {}, {{"1", Code(1), "", "", "1", Code(1), mark}}},
      {Code(21), "", {}, {{"1", Code(1), "", "", "1", Code(1), mark}, {"2", "Водка Пшеничная", "", "", "1", Code(21), ""}}},
      // A second scan raises the first line of that alccode; its mark stays.
      {"22N" + QString(15, '0') + "1" + QString(49, 'Y'), "", {}, {{"1", Code(1), "", "", "2", Code(1), mark}, {"2", "Водка Пшеничная", "", "", "1", Code(21), ""}}},
      {"4600000000011", "", {}, {{"1", Code(1), "", "", "2", Code(1), mark}, {"2", "Водка Пшеничная", "", "", "2", Code(21), ""}}},
      {"4600000000099", "", {"Товар с штрихкодом 4600000000099 не найден в справочнике товаров!"}, {}},
      {"4600000000028", "", {"У выбранного товара не указан Alccode!"}, {}},
      {"4600000000028", Code(22), {}, {}},
      {"4600000000035", "", {"Нет товаров c штрихкодом 4600000000035 и заполненным Alccode!"}, {}},
      {"12345", "", {"Необходимо сканировать марку или занести Alccode!"}, {}},
      {"", "", {"Необходимо сканировать марку или занести Alccode!"}, {}},
      {lostMark, "", {}, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.code.toStdString());
    p.ui.Clear();
    chosen = s.chosen;
    const int before = acs.grid->rowCount();
    acs.AddCode(s.code);
    EXPECT_EQ(p.ui.Texts(), s.messages);
    if (!s.rows.isEmpty()) {
      EXPECT_EQ(acs.Rows(), s.rows);
    }
    // A step with a message must not have added a line. This covers the refused codes, whose rows
    // are left empty above.
    if (!s.messages.isEmpty()) {
      EXPECT_EQ(acs.grid->rowCount(), before);
    }
  }
  // Four lines from eleven codes: the first mark, product 21, product 22 picked in the window, and
  // the mark without an alccode. Two more codes raised quantities and five were refused.
  ASSERT_EQ(acs.grid->rowCount(), 4);
  EXPECT_EQ(acs.Rows()[2].mid(4, 2), (QStringList{"1", Code(22)}));
  // A mark whose alccode is unknown makes a line without one.
  EXPECT_EQ(acs.Rows()[3].mid(4, 3), (QStringList{"1", "", lostMark}));

  // A quantity edited to a fraction cannot be raised by a scan.
  acs.grid->item(1, acQuantity)->setText("1,5");
  p.ui.Clear();
  // Answers the input box behind the button. Code(21) already has a line, the one just edited, so
  // the scan tries to raise 1,5, is refused, and leaves the cell as it was.
  p.ui.values = {QVariant(Code(21))};
  acs.btnBC_input->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Неверное количество в строке 2"});
  EXPECT_EQ(acs.Rows()[1][acQuantity], "1,5");
}

// A new act is saved as kind 2 at status 0; products without a card are
// queried, each query recorded; a refused query leaves the act saved.
TEST_F(TradeHallForms, ChargeOnChecksSavesAndQueriesProducts) {
  OpenAcs();
  EXPECT_EQ(acs.cbType->currentIndex(), -1);
  EXPECT_TRUE(acs.ed_awr->isHidden());
  EXPECT_EQ(acs.edNum->text(), "");
  acs.edNum->setText("5");
  // Both lines are numbered 9 to show that saving numbers them anew, and both name one product to
  // show how it is counted later.
  acs.SetRows({{"9", "Пиво", "", "", "2", Code(31), ""}, {"9", "Пиво", "", "", "1", Code(31), ""}});
  p.ui.Clear();
  // The kind is checked before the quantities, so a single message appears at a time.
  EXPECT_FALSE(acs.Save());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не выбран вид!"});
  acs.cbType->setCurrentIndex(0);
  // Qt sends activated when the user picks an entry, not on setCurrentIndex. It is emitted by hand
  // so that the form reacts: entry 0 shows the extra field and entry 1 hides it.
  Q_EMIT acs.cbType->activated(0);
  EXPECT_FALSE(acs.ed_awr->isHidden());
  acs.cbType->setCurrentIndex(1);
  Q_EMIT acs.cbType->activated(1);
  EXPECT_TRUE(acs.ed_awr->isHidden());
  acs.grid->item(1, acQuantity)->setText("два");
  p.ui.Clear();
  EXPECT_FALSE(acs.Save());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Неверное количество в строке 2!"});
  // The numbers have already changed from 9 to 1 and 2 although the save was refused, so the line
  // named in the message can be found in the grid.
  EXPECT_EQ(acs.Rows()[0][acNum], "1");
  acs.grid->item(1, acQuantity)->setText("1");

  // The product on two lines is asked for twice.
  p.ui.Clear();
  p.ui.answers = {1};
  acs.btnSend->click();
  EXPECT_FALSE(acs.isVisible());
  // The window closes after a successful save, and this flag is how the caller learns that the act
  // is also to be sent.
  EXPECT_TRUE(acs.SendOnClose);
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Для последующей отправки в ЕГАИС необходимо запросить информацию о 2 товарах. "
                                       "Запросить сейчас?"}) );
  EXPECT_EQ(fake.LastRequest().Path, "/opt/in/QueryAP_v2");
  EXPECT_EQ(fake.LastRequest().FileName, "QueryAP_v2.xml");
  // The order of rows inside group_concat does not matter here, since the two records are alike.
  EXPECT_EQ(Db("SELECT group_concat(note || '|' || vid || '|' || ready, ',') FROM utm_queries"),
            "AlcCode: " + Code(31) + "|Товар|0,AlcCode: " + Code(31) + "|Товар|0");
  const QString id = acs.Id;
  EXPECT_EQ(Db("SELECT vid || '|' || num || '|' || status FROM utm_tts WHERE id=" + id), "2|5|0");

  // Refused: the message, the act saved all the same.
  fake.Answer("/opt/in/QueryAP_v2", {.Status = 400});
  OpenAcs(id);
  EXPECT_EQ(acs.cbType->currentText(), "Излишки");
  // The name typed as "Пиво" is not there after reopening: a product without a card is shown by
  // its alccode. Quantities come back with four decimals.
  EXPECT_EQ(acs.Rows(),
            (TAcsRows{{"1", Code(31), "", "", "2.0000", Code(31), ""}, {"2", Code(31), "", "", "1.0000", Code(31), ""}}));
  // The changed note is the proof, read back further down, that the act was saved although the
  // query was refused.
  acs.edNote->setText("повтор");
  p.ui.Clear();
  p.ui.answers = {1};
  acs.btnOk->click();
  EXPECT_FALSE(acs.isVisible());
  // The first text is the question about the products, the second the failure. value() gives an
  // empty string if it is missing and does not stop the test.
  EXPECT_EQ(p.ui.Texts().value(1), "Не удалось отправить запрос в ЕГАИС!");
  // The act was updated and not added a second time. The count of queries stays at 2 because a
  // refused one is not recorded.
  EXPECT_EQ(Db("SELECT count(*) FROM utm_tts"), "1");
  EXPECT_EQ(Db("SELECT count(*) FROM utm_queries"), "2");

  // Accepted: read-only, without its commands; the next number follows.
  dm->ExecSQL("UPDATE utm_tts SET status=3", true);
  OpenAcs(id);
  EXPECT_TRUE(acs.ReadOnly());
  EXPECT_TRUE(acs.btnOk->isHidden() && acs.btnSend->isHidden() && acs.btnFill->isHidden() && acs.btnAdd->isHidden());
  EXPECT_TRUE(acs.edNum->isReadOnly());
  EXPECT_FALSE(acs.cbType->isEnabled());
  EXPECT_EQ(acs.edNote->text(), "повтор");
  OpenAcs();
  EXPECT_EQ(acs.edNum->text(), "6");

  // Gone: the error, and the form does not stay.
  p.ui.Clear();
  OpenAcs("404");
  // Runs the waiting events first, so that a close the form has put in the queue takes effect
  // before it is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(acs.isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Оприходование не найдено в базе данных. Id:404"});
}

// Picks from the rests view become lines after the ones there.
TEST_F(TradeHallForms, ChargeOnAddsFromTheRestsView) {
  HoldReply({{11, "Пиво Светлое", "10", "0.5000"}});
  // The view's rows have the alccode in the last column, while the form's rows have it before the
  // mark. The check below shows that the columns are moved and the number filled in.
  TtsWindows().PickReg2Rests = [](TUTM* utm, TNode& rests, int mode, TTtsRows& picked) {
    EXPECT_TRUE(utm);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(rests.FindNode("Products"));
    picked = {{"", "Пиво Светлое", "261", "0.5000", "4", "", Code(11)}};
    return true;
  };
  OpenAcs();
  acs.SetRows({{"1", "Квас", "", "", "1", Code(5), ""}});
  p.ui.answers = {1};
  acs.btnAdd->click();
  EXPECT_EQ(acs.Rows().value(1), (QStringList{"2", "Пиво Светлое", "261", "0.5000", "4", Code(11), ""}));
}

// A re-grading is a pair of acts of one "PS" number and date.
TEST_F(TradeHallForms, RegradingStoresAndReopensItsPair) {
  OpenPs();
  EXPECT_EQ(ps.windowTitle(), "Пересортица");
  EXPECT_EQ(ps.edNum->text(), "");
  ps.edNum->setText("12");
  // A line holds the number, the two names, the quantity and the two alccodes. The second one
  // lacks its second product, which the save refuses.
  ps.SetRows({{"1", "Пиво А", "Пиво Б", "2", Code(1), Code(2)},
              {"2", "Пиво В", "", "1", Code(3), ""},
              {"3", "Пиво Г", "Пиво Д", "3", Code(4), Code(5)}});
  p.ui.Clear();
  EXPECT_FALSE(ps.Save());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указан товар в строке 2!"});
  ps.grid->setCurrentCell(1, psName1);
  p.ui.Clear();
  // The two lines left name two products each, so the question speaks of 4.
  p.ui.answers = {1, 2};  // delete line 2; no product queries
  ps.btnDelete->click();
  ps.btnOk->click();
  EXPECT_FALSE(ps.isVisible());
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Удалить строку № 2?", "Для последующей отправки в ЕГАИС необходимо запросить "
                                                               "информацию о 4 товарах. Запросить сейчас?"}));
  // Comparing each date with the smallest gives 1 for both acts just when the dates are equal. The
  // number typed as 12 is stored as PS12.
  EXPECT_EQ(Db("SELECT group_concat(vid || ':' || num || ':' || (date=(SELECT min(date) FROM utm_tts)), ',') FROM "
               "(SELECT * FROM utm_tts ORDER BY vid)"),
            "2:PS12:1,3:PS12:1");
  const QString chargeOn = Db("SELECT id FROM utm_tts WHERE vid=2"), writeOff = Db("SELECT id FROM utm_tts WHERE vid=3");

  // Either act opens the pair, identities as saved.
  OpenPs(writeOff);
  EXPECT_EQ(ps.Rows(), (TAcsRows{{"1", Code(1), Code(2), "2.0000", Code(1), Code(2)},
                                 {"3", Code(4), Code(5), "3.0000", Code(4), Code(5)}}));
  EXPECT_EQ(ps.edNum->text(), "PS12");
  EXPECT_FALSE(ps.ReadOnly());
  // The questions name a line by its "№", kept from the saved identities.
  ps.grid->setCurrentCell(1, psName1);
  p.ui.Clear();
  // The first answer declines the deletion, the second agrees to keep the current line alone. The
  // question still says № 3; afterwards the line is numbered 1.
  p.ui.answers = {2, 1};
  ps.btnDelete->click();
  ps.btnDel1->click();
  EXPECT_EQ(ps.Rows(), (TAcsRows{{"1", Code(4), Code(5), "3.0000", Code(4), Code(5)}}));
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Удалить строку № 3?", "Удалить все строки кроме строки № 3?"}));
  p.ui.Clear();
  // Removing a line counted as a change, hence the question on closing.
  p.ui.answers = {2};  // close without saving
  ps.Button4->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить изменения?"});

  // Accepts one act of the pair at a time and opens the other. One accepted act is enough to lock
  // both, since they are edited as one document. The reset to 0 undoes the previous pass.
  for (const QString& accepted : {chargeOn, writeOff}) {
    dm->ExecSQL("UPDATE utm_tts SET status=0", true);
    dm->ExecSQLFmt("UPDATE utm_tts SET status=3 WHERE id=%s", {accepted}, true);
    OpenPs(accepted == chargeOn ? writeOff : chargeOn);
    EXPECT_TRUE(ps.ReadOnly());
    EXPECT_TRUE(ps.btnOk->isHidden() && ps.btnFill1->isHidden() && ps.btnDelete->isHidden());
  }
  OpenPs();
  // The prefix is taken off to count, PS12 giving 13, and the new number is offered without it.
  EXPECT_EQ(ps.edNum->text(), "13");

  // A partner gone: the error names the act opened.
  dm->ExecSQLFmt("DELETE FROM utm_tts WHERE id=%s", {writeOff}, true);
  // The id in the message is that of the act asked for, not of the missing partner, which could
  // not be named.
  p.ui.Clear();
  OpenPs(chargeOn);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ps.isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Документ не найден в базе данных. Id:" + chargeOn});
}

// Pairs of one number and day in two subdivisions stay apart.
TEST_F(TradeHallForms, RegradingPairsOfTwoSubdivisions) {
  const QDate day(2024, 3, 5);
  // Both pairs get the same number and day and differ in subdivision and products, so a search by
  // number and date alone could join acts of different pairs.
  for (const QString& podr : {QString(), QStringLiteral("7")}) {
    utm.PodrId = podr;
    ASSERT_TRUE(utm.SaveRegrading("", "", "1", "", QDateTime(day, QTime()),
                                  {{"1", "", "", "1", Code(podr.isEmpty() ? 1 : 3), Code(podr.isEmpty() ? 2 : 4)}}));
  }
  for (const QString& podr : {QString(), QStringLiteral("7")}) {
    // IS compares with NULL as well as with a value, where = would find nothing for the pair
    // without a subdivision. PodrId still holds "7" from the loop above, so the first pair is
    // found by the act opened and not by the current subdivision.
    const QString id = Db("SELECT id FROM utm_tts WHERE vid=2 AND podr IS " + (podr.isEmpty() ? "NULL" : podr));
    OpenPs(id);
    EXPECT_EQ(ps.Rows().value(0).mid(4), (QStringList{Code(podr.isEmpty() ? 1 : 3), Code(podr.isEmpty() ? 2 : 4)}));
  }
  // The next number of each subdivision: the latest day's greatest.
  utm.PodrId.clear();
  // Two traps for the next number: PS7 is greater but a day older, and PSx on the latest day has
  // no number in it. What remains is 1, so 2 is offered and not 8.
  ASSERT_TRUE(utm.SaveRegrading("", "", "PS7", "", QDateTime(day.addDays(-1), QTime()), {{"1", "", "", "1", Code(1), Code(2)}}));
  ASSERT_TRUE(utm.SaveRegrading("", "", "PSx", "", QDateTime(day, QTime()), {{"1", "", "", "1", Code(1), Code(2)}}));
  OpenPs();
  EXPECT_EQ(ps.edNum->text(), "2");
}

// Filling from the negatives takes the newest reply without a question, or
// offers the rests query.
TEST_F(TradeHallForms, RegradingFillsFromNegatives) {
  OpenPs();
  p.ui.Clear();
  // Yes to the fill and, as no reply is held yet, yes to asking the module for the rests. The grid
  // is filled by a later click, once the reply is there.
  p.ui.answers = {1, 1};
  ps.btnFill1->click();
  EXPECT_EQ(p.ui.Texts(),
            (QStringList{"Заполнить отрицательными остатками регистра 2?",
                         "Нет остатков регистра 2. Заполнение невозможно. Сделать запрос остатков?",
                         "Запрос отправлен. Результат запроса можно видеть на закладке Запросы в ЕГАИС. Повторите "
                         "операцию после получения ответа от ЕГАИС!"}));
  EXPECT_EQ(fake.LastRequest().Path, "/opt/in/QueryRestsShop_v2");
  EXPECT_EQ(fake.LastRequest().FileName, "QueryParameters.xml");
  EXPECT_EQ(Db("SELECT note || '|' || vid FROM utm_queries"), "Остатки (регистр 2)|Остатки (регистр 2)");
  p.ui.Clear();
  ps.btnDel1->click();  // nothing to keep
  EXPECT_EQ(p.ui.Texts(), QStringList());

  // Removes the query recorded by the first click, so that the one added by HoldReply is the sole
  // record.
  dm->ExecSQL("DELETE FROM utm_queries", true);
  HoldReply({{14, "Сидр", "-3", "0.7500"}, {15, "Квас", "2", "0.5000"}});
  p.ui.Clear();
  p.ui.answers = {1};
  ps.btnFill1->click();
  // Cider at -3 becomes a line of 3 with its second product still open. Kvass has a positive rest
  // and is passed over.
  EXPECT_EQ(ps.Rows(), (TAcsRows{{"1", "Сидр", "", "3", Code(14), ""}}));
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Заполнить отрицательными остатками регистра 2?", "Обработка закончена!"}));

  // The product to write off comes from the view's single choice.
  TtsWindows().PickReg2Product = [](TUTM*, TNode&, QString& name, QString& alccode) {
    name = "Квас";
    alccode = Code(15);
    return true;
  };
  ps.PickWriteOffProduct(0);
  EXPECT_EQ(ps.Rows(), (TAcsRows{{"1", "Сидр", "Квас", "3", Code(14), Code(15)}}));
  ps.edNum->setText("3");
  p.ui.Clear();
  // No answer is prepared because no question is expected, unlike the pair saved earlier, whose
  // four products had no cards.
  ps.btnOk->click();
  EXPECT_FALSE(ps.isVisible());
  // The reply's products got their cards: nothing to ask.
  EXPECT_EQ(p.ui.Texts(), QStringList());
  // One card for each product of the held reply, cider and kvass.
  EXPECT_EQ(Db("SELECT count(*) FROM utm_goods"), "2");
}
