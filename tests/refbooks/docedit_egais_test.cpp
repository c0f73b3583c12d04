// Documents made from EGAIS data: a stored waybill as a purchase, the rests
// of both registers as a correction, a shop write-off act as a sale or an
// issue, and the editor opened on them.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "refbooks/docedit_egais.h"
#include "refbooks/forms/docedit.h"
#include "services/hint.h"
#include "shell/import_rests.h"
#include "services/users.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"

namespace {

// The first value of a query as text. The empty default makes a query without rows give an empty
// string, so a test that relies on a found id must check that it is not empty.
QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }

// EXPECT is used because gtest's ASSERT macros need a function returning void. When the file does
// not open, the failure is recorded and the caller gets empty bytes.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// The tests that parse XML call this right after making TTestProgram and before the first fill;
// the waybill, the register and the reply nodes are registered separately.
void RegisterSchemas() {
  RegisterUtmWaybillNodes();
  RegisterUtmRegisterNodes();
  RegisterUtmReplyNodes();
}

// Stores a waybill and returns the id of its row. The number and the date are fixed, and the tests
// expect them back in the document's header. The url names the kind and version of the XML, by
// which the fill picks the schema; an empty one leaves the version to be found in the text.
QString StoreTtn(const QByteArray& data, const QString& url) {
  QString id;
  dm->ExecSQLFmt("INSERT INTO utm_ttn (inout, num, date, data, url) VALUES (1, \"%s\", %d, %s, \"%s\")",
                 {QStringLiteral("ПН-17"), DateToUnix(QDate(2024, 5, 20)), SqlArg::Blob(data), url}, true, &id);
  return id;
}

// Picks cells in the order asked, so a test compares just the columns it is about and a failure
// prints them as one list.
QStringList Cells(const TDocRow& row, std::initializer_list<int> cols) {
  QStringList out;
  for (int c : cols) out << row[c];
  return out;
}

TEST(DocFromEgais, WaybillV4BecomesAPurchase) {
  // Both cases read the same waybill with 2.5 decalitres of beer for 2375. In litres that is 2.5 *
  // 10 = 25 at 2375 / 25 = 95; in half-litre bottles 2.5 * 20 = 50 at 2375 / 50 = 47.5. The volume
  // on the stored goods card decides which one applies.
  struct Case {
    const char* what;
    bool supplierKnown, beerKnown;
    QString beerAmount, beerPrice;
  } cases[] = {
      // New beer goods count litres: 10 per decalitre.
      {"new supplier and goods", false, false, "25", "95"},
      // Stored beer of 0.5 l: 20 bottles per decalitre; the sum stays the waybill's.
      {"stored supplier and goods", true, true, "50", "47.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made inside the loop so that the supplier and goods created by the first case are not found
    // by the second.
    TTestProgram p;
    RegisterSchemas();
    QString beer;
    if (c.supplierKnown)
      dm->ExecSQL("INSERT INTO postav (name, inn, kpp) VALUES ('Оптторг (наш)', '7702000017', '770201001')", true);
    // Another branch with the shipper's INN but a different KPP, stored in both cases. A search by
    // INN alone could take it for the shipper.
    dm->ExecSQL("INSERT INTO postav (name, inn, kpp) VALUES ('Другой филиал', '7702000017', '770202002')", true);
    if (c.beerKnown)
      dm->ExecSQL("INSERT INTO goods (name, alccode, vid, volume) VALUES ('Пиво 0.5', '0000000000022222', '261', 0.5)",
                  true, &beer);
    const QString ttn = StoreTtn(Fixture("docedit_waybill_v4.xml"), "WayBill_v4");

    TEgaisDocFill f;
    f.Tip = DocPurchase;
    ASSERT_TRUE(FillFromEgaisTtn(ttn, f));
    EXPECT_EQ(p.ui.Texts(), QStringList());
    EXPECT_EQ(f.Num, "ПН-17");
    EXPECT_EQ(f.Ttn, "ПН-17");
    EXPECT_EQ(f.Date, QDate(2024, 5, 20));
    // The shipper by INN and KPP, created only when missing.
    EXPECT_EQ(f.PostavName, "Оптторг");
    // Two in both cases: the other branch and the shipper, who was either stored beforehand or has
    // just been created.
    EXPECT_EQ(Val("SELECT COUNT(*) FROM postav"), "2");
    EXPECT_EQ(f.PostavId, Val("SELECT id FROM postav WHERE kpp='770201001'"));
    // A supplier already stored keeps its card as it was: the full name from the waybill is
    // written only for a new one.
    EXPECT_EQ(Val("SELECT full_name FROM postav WHERE kpp='770201001'"), c.supplierKnown ? "" : "ООО \"Оптторг\"");

    const QString vodka = Val("SELECT id FROM goods WHERE alccode='0000000000011111'");
    // Stored beer got its id from the insert above; new beer has one only after the fill, so it is
    // looked up here.
    if (!c.beerKnown) beer = Val("SELECT id FROM goods WHERE alccode='0000000000022222'");
    ASSERT_EQ(f.Rows.size(), 2);
    EXPECT_EQ(Cells(f.Rows[0], {dcNum, dcName, dcAmountBuh, dcAmount, dcPrice, dcSum, dcGtd, dcId, dcVid}),
              (QStringList{"1", "Водка \"Озёрная\" 0.5", "", "6", "300.50", "1803", "", vodka, "200"}));
    EXPECT_EQ(Cells(f.Rows[1], {dcNum, dcName, dcAmount, dcPrice, dcSum, dcId, dcVid}),
              (QStringList{"2", "Пиво разливное", c.beerAmount, c.beerPrice, "2375", beer, "261"}));
    // A goods made here carries the card's values and its producer.
    EXPECT_EQ(Val("SELECT name || '|' || vid || '|' || volume || '|' || gradus FROM goods WHERE id=" + vodka),
              "Водка \"Озёрная\" 0.5|200|0.5|40.000");
    EXPECT_EQ(Val("SELECT proizv.inn FROM goods JOIN proizv ON proizv.id=goods.proizv WHERE goods.id=" + vodka),
              "3301000201");
    // One producer in both cases, though the first creates two goods and the second only the
    // vodka.
    EXPECT_EQ(Val("SELECT COUNT(*) FROM proizv"), "1");
  }
}

TEST(DocFromEgais, UnreadableWaybillLeavesNoLines) {
  TTestProgram p;
  RegisterSchemas();
  TEgaisDocFill f;
  // Three failures in turn: no such row, XML that breaks off, and a document that does not match
  // its schema. Each shows one message and returns false, and the boxes are checked in the same
  // order.
  EXPECT_FALSE(FillFromEgaisTtn("77", f));
  EXPECT_FALSE(FillFromEgaisTtn(StoreTtn("<ns:Documents>", "WayBill_v4"), f));
  // A version-2 name on a version-4 document binds the wrong schema.
  EXPECT_FALSE(FillFromEgaisTtn(StoreTtn(Fixture("docedit_waybill_v4.xml"), "WayBill_v2"), f));
  // ASSERT, because the lines below index the boxes and must not run with fewer.
  ASSERT_EQ(p.ui.boxes.size(), 3);
  EXPECT_EQ(p.ui.boxes[0].text, "Не найдена ТТН с id 77");
  EXPECT_EQ(p.ui.boxes[1].text, "Не удалось прочитать xml данные ТТН!");
  // Only the first line is compared; the details of the mismatch follow it.
  EXPECT_TRUE(p.ui.boxes[2].text.startsWith("Файл ТТН не прошел проверку на соответствие схеме!\n"));
  EXPECT_TRUE(f.Rows.isEmpty());
  // The third waybill is well-formed and does hold goods, so this shows that nothing is created
  // before the schema check has passed.
  EXPECT_EQ(Val("SELECT COUNT(*) FROM goods"), "0");
}

TEST(DocFromEgais, RestsOfBothRegistersWithZeroLines) {
  TTestProgram p;
  RegisterSchemas();
  // In neither register, but with a vid, so the correction has to bring its rest to zero: it gets
  // a line with quantity 0, its card's price and sum 0.
  dm->ExecSQL("INSERT INTO goods (id, name, vid, price) VALUES (50, 'Коньяк со склада', '229', '700')", true);
  // Without a vid it is left out of the correction, although the registers do not list it either.
  dm->ExecSQL("INSERT INTO goods (id, name, vid, price) VALUES (51, 'Хлеб', '', '40')", true);
  auto reg1 = LoadRestsFile(FixturePath("egais/docedit_rests_reg1.xml"));
  auto reg2 = LoadRestsFile(FixturePath("egais/docedit_rests_reg2.xml"));
  ASSERT_TRUE(reg1 && reg2);

  TEgaisDocFill f;
  FillFromEgaisRestsNodes(reg1->FindNode("Document/ReplyRests_v2"), reg2->FindNode("Document/ReplyRestsShop_v2"), f);
  EXPECT_EQ(f.Tip, DocCorrection);
  // The kind and the date are set by the fill itself: a correction dated today.
  EXPECT_EQ(f.Date, NowLocal().date());
  const QString vodka = Val("SELECT id FROM goods WHERE alccode='0000000000011111'");
  const QString beer = Val("SELECT id FROM goods WHERE alccode='0000000000022222'");
  ASSERT_EQ(f.Rows.size(), 3);
  // Both registers' vodka in one line; beer in litres; the negative cognac skipped.
  EXPECT_EQ(Cells(f.Rows[0], {dcNum, dcName, dcAmount, dcId, dcVid}),
            (QStringList{"1", "Водка \"Озёрная\" 0.5", "7", vodka, "200"}));
  EXPECT_EQ(Cells(f.Rows[1], {dcNum, dcName, dcAmount, dcId, dcVid}),
            (QStringList{"2", "Пиво разливное", "5", beer, "261"}));
  EXPECT_EQ(Cells(f.Rows[2], {dcNum, dcName, dcAmount, dcPrice, dcSum, dcId, dcVid}),
            (QStringList{"3", "Коньяк со склада", "0", "700", "0", "50", "229"}));
  // A position that is skipped leaves no goods card behind either.
  EXPECT_EQ(Val("SELECT COUNT(*) FROM goods WHERE alccode='0000000000033333'"), "0");
}

// A rests file whose first product names no producer: read, and its goods
// made without one; the other product's producer is made as always.
TEST(DocFromEgais, RestsFileWithAProductWithoutProducer) {
  TTestProgram p;
  RegisterSchemas();
  // The reply is altered in memory, so the stored fixture stays whole for other tests.
  QByteArray reply = Fixture("reply_rests_v2.xml");
  const qsizetype from = reply.indexOf("<pref:Producer>");
  // Cuts from the first opening tag through its closing tag. The length is the closing tag's
  // position plus its 16 characters minus the start: with tags at 100 and 300 it is 300 + 16 - 100
  // = 216 bytes. Leaving the closing tag in would make the XML unreadable.
  reply.remove(from, reply.indexOf("</pref:Producer>") + qsizetype(strlen("</pref:Producer>")) - from);
  QFile file(p.Folder() + "rests1.xml");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reply);
  // Closed before it is loaded by name, so that the buffered bytes are in the file.
  file.close();
  auto reg1 = LoadRestsFile(file.fileName());
  ASSERT_TRUE(reg1);

  TEgaisDocFill f;
  // One register is enough: a null node for the other adds no lines.
  FillFromEgaisRestsNodes(reg1->FindNode("Document/ReplyRests_v2"), nullptr, f);
  ASSERT_EQ(f.Rows.size(), 2);
  // Val gives an empty string both for NULL and for a missing row. IFNULL tells them apart: "none"
  // means that the goods exist and have no producer.
  EXPECT_EQ(Val("SELECT IFNULL(proizv, 'none') FROM goods WHERE alccode='0000000000012345'"), "none");
  EXPECT_EQ(Val("SELECT proizv.fsrar_id FROM goods JOIN proizv ON goods.proizv=proizv.id "
                "WHERE alccode='0000000000067890'"),
            "060000000404");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM proizv"), "1");
}

TEST(DocFromEgais, ShopWriteOffActIsASaleOrAnIssue) {
  // The %1 takes the reason for the write-off, the one thing in which the two cases differ.
  const QString act = QStringLiteral(
      "<ns:Documents xmlns:ns=\"n\" xmlns:awr=\"a\" xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>1"
      "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ActWriteOffShop_v2><awr:Identity>1</awr:Identity><awr:Header>"
      "<awr:ActDate>2024-05-22</awr:ActDate><awr:ActNumber>С-3</awr:ActNumber><awr:TypeWriteOff>%1"
      "</awr:TypeWriteOff><awr:Note/></awr:Header><awr:Content><awr:Position><awr:Identity>1</awr:Identity>"
      "<awr:Product><pref:UnitType>Packed</pref:UnitType><pref:FullName>Вино</pref:FullName><pref:AlcCode>"
      "0000000000044444</pref:AlcCode><pref:Capacity>0.75</pref:Capacity><pref:ProductVCode>400</pref:ProductVCode>"
      "<pref:Producer><oref:UL><oref:ClientRegId>0100</oref:ClientRegId><oref:FullName>Винзавод</oref:FullName>"
      "<oref:INN>2301000001</oref:INN><oref:KPP>230101001</oref:KPP><oref:address><oref:Country>643</oref:Country>"
      "<oref:RegionCode>23</oref:RegionCode><oref:description>Краснодар</oref:description></oref:address></oref:UL>"
      "</pref:Producer></awr:Product><awr:Quantity>3.000</awr:Quantity><awr:SumSale>1500</awr:SumSale>"
      "</awr:Position></awr:Content></ns:ActWriteOffShop_v2></ns:Document></ns:Documents>");
  // For a sale the price is worked out from the act's sum: 1500 / 3 = 500. For any other reason
  // tried here the same act gives an issue whose price and sum stay empty, although the XML
  // carries a sum.
  struct Case {
    QString type;
    int tip;
    QString price, sum;
  } cases[] = {{"Реализация", DocSale, "500", "1500"}, {"Пересортица", DocOtherOutcome, "", ""}};
  for (const Case& c : cases) {
    TTestProgram p;
    RegisterSchemas();
    QString id;
    dm->ExecSQLFmt("INSERT INTO utm_tts (num, date, data) VALUES (\"С-3\", %d, %s)",
                   {DateToUnix(QDate(2024, 5, 22)), SqlArg::Blob(act.arg(c.type).toUtf8())}, true, &id);
    TEgaisDocFill f;
    // Deliberately a kind that neither case expects, so the check below shows that the act's
    // reason replaced it.
    f.Tip = DocPurchase;
    ASSERT_TRUE(FillFromShopWriteOffAct(id, f)) << p.ui.LastText().toStdString();
    EXPECT_EQ(f.Tip, c.tip);
    EXPECT_EQ(f.Num, "С-3");
    ASSERT_EQ(f.Rows.size(), 1);
    EXPECT_EQ(Cells(f.Rows[0], {dcName, dcAmount, dcPrice, dcSum, dcVid}),
              (QStringList{"Вино", "3", c.price, c.sum, "400"}));
  }
}

TEST(DocFromEgais, WriteOffActFindsGoodsByMarks) {
  TTestProgram p;
  RegisterSchemas();
  // Two marks of 3 + 63 + 2 = 68 characters. The first leads to goods already stored, the second
  // to a product known only by its EGAIS card.
  const QString known = "22N" + QString(63, '0') + "A1", carded = "22N" + QString(63, '0') + "B2";
  // Links each mark to its alccode. The act's positions name no product, so this table is the way
  // from a mark to the goods.
  for (const auto& [mark, alccode] : {std::pair{known, "0000000000000055555"}, std::pair{carded, "0000000000000066666"}})
    dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, \"%s\", \"%s\")",
                   {GetMarkId(mark).toLongLong(), mark, QString::fromLatin1(alccode)}, true);
  dm->ExecSQL("INSERT INTO goods (id, name, alccode, vid) VALUES (60, 'Водка известная', '0000000000000055555', '200')",
              true);
  const QString card = QStringLiteral(
      "<pref:Product xmlns:pref=\"p\" xmlns:oref=\"o\"><pref:UnitType>Packed</pref:UnitType><pref:FullName>"
      "Ликёр из карточки</pref:FullName><pref:AlcCode>0000000000000066666</pref:AlcCode><pref:Capacity>0.5"
      "</pref:Capacity><pref:ProductVCode>237</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>0200"
      "</oref:ClientRegId><oref:FullName>Ликёрный завод</oref:FullName><oref:INN>4001000001</oref:INN><oref:KPP>"
      "400101001</oref:KPP><oref:address><oref:Country>643</oref:Country><oref:RegionCode>40</oref:RegionCode>"
      "<oref:description>Калуга</oref:description></oref:address></oref:UL></pref:Producer></pref:Product>");
  // No goods have this alccode yet; the fill has to create them from the product XML stored here.
  dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES ('0000000000000066666', 'Ликёр', %s)",
                 {SqlArg::Blob(card.toUtf8())}, true);
  // A position without any product, as the third version of the act has it: quantity 2 and sum
  // 500, hence the price 500 / 2 = 250 below. The marks, if there are any, are put in at the end.
  auto position = [](const QString& marks) {
    return "<awr:Position><awr:Identity>1</awr:Identity><awr:Quantity>2</awr:Quantity><awr:SumSale>500"
           "</awr:SumSale><awr:InformF1F2><awr:InformF2><pref:F2RegId>FB-1</pref:F2RegId></awr:InformF2>"
           "</awr:InformF1F2>" +
           marks + "</awr:Position>";
  };
  // Three positions, in the order of the lines checked below: no marks at all, a code too short
  // for a mark followed by a known one, and a mark whose goods exist only as a card. The short
  // code must be passed over and not end the search.
  const QString act =
      "<ns:Documents xmlns:ns=\"n\" xmlns:awr=\"a\" xmlns:pref=\"p\" xmlns:ce=\"c\"><ns:Owner><ns:FSRAR_ID>1"
      "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ActWriteOff_v3><awr:Identity>1</awr:Identity><awr:Header>"
      "<awr:ActNumber>Р-9</awr:ActNumber><awr:ActDate>2024-05-23</awr:ActDate><awr:TypeWriteOff>Реализация"
      "</awr:TypeWriteOff><awr:Note/></awr:Header><awr:Content>" +
      position("") + position("<awr:MarkCodeInfo><ce:amc>short</ce:amc><ce:amc>" + known + "</ce:amc></awr:MarkCodeInfo>") +
      position("<awr:MarkCodeInfo><ce:amc>" + carded + "</ce:amc></awr:MarkCodeInfo>") +
      "</awr:Content></ns:ActWriteOff_v3></ns:Document></ns:Documents>";
  QString id;
  dm->ExecSQLFmt("INSERT INTO utm_mu (num, date, data) VALUES (\"Р-9\", %d, %s)",
                 {DateToUnix(QDate(2024, 5, 23)), SqlArg::Blob(act.toUtf8())}, true, &id);

  TEgaisDocFill f;
  ASSERT_TRUE(FillFromWriteOffAct(id, f)) << p.ui.LastText().toStdString();
  EXPECT_EQ(f.Tip, DocSale);
  // The position without marks is reported by its line number but does not fail the fill, which
  // goes on to the other two.
  EXPECT_EQ(p.ui.Texts(), QStringList{"Нет информации о марках. Не удалось определить товар в строке 1. Установите "
                                      "значение самостоятельно"});
  const QString liqueur = Val("SELECT id FROM goods WHERE alccode='0000000000000066666'");
  ASSERT_EQ(f.Rows.size(), 3);
  // The line keeps its number and quantity with the goods left blank, so the user can choose them
  // in the editor.
  EXPECT_EQ(Cells(f.Rows[0], {dcNum, dcName, dcAmount, dcId}), (QStringList{"1", "", "2", ""}));
  EXPECT_EQ(Cells(f.Rows[1], {dcNum, dcName, dcAmount, dcPrice, dcSum, dcId, dcVid}),
            (QStringList{"2", "Водка известная", "2", "250", "500", "60", "200"}));
  EXPECT_EQ(Cells(f.Rows[2], {dcNum, dcName, dcId, dcVid}), (QStringList{"3", "Ликёр из карточки", liqueur, "237"}));
  // Without this check, goods that were not created would give an empty id on both sides of the
  // comparison above.
  EXPECT_FALSE(liqueur.isEmpty());
}

TEST(DocFromEgais, SoldGoodsGroupConsecutiveUnits) {
  // No schemas are registered: this fill takes a list of sold units and reads no XML.
  TTestProgram p;
  dm->ExecSQL("INSERT INTO goods (id, name) VALUES (1, 'Водка А'), (2, 'Вино Б')", true);
  // Units join only while the same goods follow one another, so the last unit of goods 1 starts a
  // new line after goods 2. In the return the minus signs are dropped and different prices still
  // join: 100 + 120 = 220 for 2 units gives the price 110.
  struct Case {
    int tip;
    QList<QStringList> units;  // goods, price
    QList<QStringList> lines;  // name, quantity, price, sum
  } cases[] = {
      {DocSale,
       {{"1", "100"}, {"1", "100"}, {"2", "50"}, {"1", "90"}},
       {{"Водка А", "2", "100", "200"}, {"Вино Б", "1", "50", "50"}, {"Водка А", "1", "90", "90"}}},
      {DocReturnFromBuyer, {{"1", "-100"}, {"1", "-120"}}, {{"Водка А", "2", "110", "220"}}},
  };
  for (const Case& c : cases) {
    // The columns go by name, and each entry added is one unit sold, which is why the quantities
    // come from counting.
    TNamedStringList sold({"goods", "price"});
    for (const QStringList& u : c.units) sold.Add(u);
    TEgaisDocFill f;
    f.Tip = c.tip;
    FillFromSoldGoods(sold, QDate(2024, 5, 24), f);
    // The sold units carry no document number, so the fill puts this text in its place.
    EXPECT_EQ(f.Num, "б/н");
    EXPECT_EQ(f.Date, QDate(2024, 5, 24));
    QList<QStringList> lines;
    for (const TDocRow& r : f.Rows) lines << Cells(r, {dcName, dcAmount, dcPrice, dcSum});
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(DocFromEgais, EditorOpensOnTheWaybillAndSavesIt) {
  TTestProgram p;
  RegisterSchemas();
  CurrentUser.Reset();
  Hints().ShownHints = {4, 8, 10, 19};
  TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
  dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'ООО Ромашка', '7701234567')", true);
  dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (2, 1, 'Магазин', '770102001')", true);
  const QString ttn = StoreTtn(Fixture("docedit_waybill_v4.xml"), "");  // the version from the XML text

  TFormDocEdit* e = FormDocEdit();
  // An empty id makes this a new document. It is cleared because FormDocEdit may hand over an
  // editor that has been used before.
  e->DocId.clear();
  e->Tip = DocPurchase;
  e->Org.ID = "1";
  e->Org.NAME = "ООО Ромашка";
  e->PodrId = "2";
  // Set before show, since showing the editor is what fills it from the waybill.
  e->TtnId = ttn;
  e->show();
  EXPECT_EQ(e->lbHeader->text(), "Закупка");
  EXPECT_EQ(e->edNum->text(), "ПН-17");
  EXPECT_EQ(e->edTTN->text(), "ПН-17");
  EXPECT_EQ(e->edPostav->text(), "Оптторг");
  EXPECT_EQ(e->grid->rowCount(), 2);
  e->accept();
  // A refused save would leave the window open, so a hidden one means that the document was
  // stored.
  EXPECT_FALSE(e->isVisible());
  // The document keeps the waybill's id, not just its number. There is a single supplier, created
  // by the fill, so the subquery needs no condition.
  EXPECT_EQ(Val("SELECT ttn_id || '|' || postav || '|' || podr || '|' || num FROM doc"),
            ttn + "|" + Val("SELECT id FROM postav") + "|2|ПН-17");
  // Six bottles of vodka and 25 litres of beer: no beer is stored here, so the new goods count
  // litres. The column returns real numbers, hence the ".0".
  EXPECT_EQ(Val("SELECT GROUP_CONCAT(amount, ' ') FROM doc_table"), "6.0 25.0");
}

}  // namespace
