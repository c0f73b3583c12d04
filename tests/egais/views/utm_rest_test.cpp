// The EGAIS rests view: both registers' replies merged by product or by kind
// and producer, set beside the program's rests, filtered, searched, coloured
// and sorted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/views/forms/utm_rest.h"
#include "egais/views/utm_rest.h"
#include "services/forms/ui_utils.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// One product position of a built reply. Each field is text that RestsReply puts into the XML as
// given, so a test can pass a quantity that is not a number, such as "три". An empty capacity
// leaves the Capacity element out altogether.
struct TPos {
  QString alccode, name, vid, capacity, producer, quantity;
};

// A rests reply of register 1 (shop false) or 2 with these positions.
QByteArray RestsReply(bool shop, const QList<TPos>& positions) {
  // The reply element's name depends on the register. Reg1() and Reg2() look the replies up under
  // these same names, so both places must change together.
  const QString reply = shop ? "ReplyRestsShop_v2" : "ReplyRests_v2";
  const QString pos = shop ? "ShopPosition" : "StockPosition";
  QString x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"n\" xmlns:rst=\"r\" "
              "xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>"
              "<ns:Document><ns:" + reply + "><rst:RestsDate>2024-03-05T09:00:00</rst:RestsDate><rst:Products>";
  for (const TPos& p : positions) {
    x += "<rst:" + pos + "><rst:Quantity>" + p.quantity + "</rst:Quantity>";
    if (!shop) x += "<rst:InformF1RegId>FA-1</rst:InformF1RegId><rst:InformF2RegId>FB-1</rst:InformF2RegId>";
    // The texts are joined without XML escaping. Quotes are fine inside an element, but a name
    // with "&" or "<" would make the document malformed.
    x += "<rst:Product><pref:UnitType>Packed</pref:UnitType><pref:FullName>" + p.name + "</pref:FullName><pref:AlcCode>" +
         p.alccode + "</pref:AlcCode>";
    if (!p.capacity.isEmpty()) x += "<pref:Capacity>" + p.capacity + "</pref:Capacity>";
    // Strength, INN, KPP and address are the same for every position; only the producer's name
    // varies. A filter by INN therefore matches every row, and the summary test can tell two
    // producers apart by name alone.
    x += "<pref:AlcVolume>40</pref:AlcVolume><pref:ProductVCode>" + p.vid +
         "</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000202</oref:ClientRegId><oref:FullName>" +
         p.producer + "</oref:FullName><oref:INN>3300000001</oref:INN><oref:KPP>330001001</oref:KPP>"
         "<oref:address><oref:Country>643</oref:Country><oref:RegionCode>33</oref:RegionCode><oref:description>г. Владимир</oref:description>"
         "</oref:address></oref:UL></pref:Producer></rst:Product></rst:" + pos + ">";
  }
  x += "</rst:Products></ns:" + reply + "></ns:Document></ns:Documents>";
  return x.toUtf8();
}

QByteArray FixtureBytes(const QString& name) {
  QFile f(FixturePath("egais/" + name));
  // EXPECT is used because ASSERT cannot be used in a function that returns a value. If the file
  // does not open, the test fails with its name and goes on with empty bytes.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// By default kOnlyProgram stands in neither register. The summary and colour tests reuse it as an
// ordinary register 1 product.
const QString kVodka = "0000000000000000101", kKonyak = "0000000000000000102", kPivo = "0000000000000000103",
              kOnlyProgram = "0000000000000000104";

class EgaisRests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The node classes are registered before Load() below, which asks for the class TN_RESTS by
    // name.
    RegisterUtmEnvelopeNodes();
    RegisterUtmReplyNodes();
    // Organisation 1 is the one that Goods() writes rests for and Rows() asks for. Subdivision 5
    // matters only to tests that set utm.PodrId.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'ООО \"Винный погреб\"')", false);
    dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (5, 1, 'Магазин на Лесной')", false);
    utm.Org.ID = "1";
    // The default set covers the three ways to merge: vodka is in both registers (3 and 4), cognac
    // only in register 1, beer only in register 2 and without a capacity. Several tests count on
    // exactly three merged rows.
    Load({{kVodka, "Водка \"Пшеничная\"", "200", "0.5000", "АО \"ЛВЗ\"", "3"},
          {kKonyak, "Коньяк \"Старый\"", "229", "0.7000", "АО \"ЛВЗ\"", "2"}},
         {{kVodka, "Водка \"Пшеничная\"", "200", "0.5000", "АО \"ЛВЗ\"", "4"},
          {kPivo, "Пиво светлое", "261", "", "ОАО \"Пивзавод\"", "1.5"}});
  }
  // Replaces both trees and so frees the old ones. Pointers taken earlier from Reg1() or Reg2()
  // dangle after that, so call it before Open(), which hands such pointers to the form.
  void Load(const QList<TPos>& reg1, const QList<TPos>& reg2) {
    tree1 = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), RestsReply(false, reg1), false, false);
    tree2 = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), RestsReply(true, reg2), false, false);
  }
  // The result points into the tree, which keeps ownership. The import test relies on this when it
  // compares the pointers themselves.
  TNode* Reg1() { return tree1->FindNode("ns:Document/ns:ReplyRests_v2"); }
  TNode* Reg2() { return tree2->FindNode("ns:Document/ns:ReplyRestsShop_v2"); }
  // A goods row with its current rest.
  void Goods(int id, const QString& alccode, const QString& barcode, double amount, const QString& podr = "NULL") {
    dm->ExecSQLFmt("INSERT INTO goods (id, name, alccode, barcode) VALUES (%d, %s, %s, %s)",
                   {id, QString("Товар %1").arg(id), alccode, barcode}, false);
    // podr is joined into the statement instead of being passed as an argument, so that its
    // default can be the bare keyword NULL. A caller gives a number as text, such as "5".
    dm->ExecSQLFmt("INSERT INTO rests (org, podr, goods, date, amount) VALUES (1, " + podr + ", %d, 0, %f)",
                   {id, amount}, false);
  }
  // Calls BuildRestRows without a form, so the rows come in the builder's own order, untouched by
  // any grid sorting.
  QList<TRestRow> Rows(bool summary = false, bool allRest = false, const QString& filter = QString()) {
    TRestSource s;
    s.Reg1 = Reg1();
    s.Reg2 = Reg2();
    s.Summary = summary;
    s.AllRest = allRest;
    s.Filter = filter;
    s.Org = "1";
    return BuildRestRows(s);
  }
  // The replies must be set before FormShow(), after which the tests read the filled grid at once.
  // Goods(), Load() and utm.PodrId likewise have to come before this call.
  std::unique_ptr<TFormRest> Open() {
    auto form = std::make_unique<TFormRest>(utm);
    form->Reg1Rests = Reg1();
    form->Reg2Rests = Reg2();
    form->FormShow();
    return form;
  }
  // Reads the cells from top to bottom as the grid now stands, so the result also shows its
  // sorting and filtering. Every cell must have an item, since the pointer is used without a
  // check.
  static QStringList Column(const QTableWidget* grid, int col) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << grid->item(r, col)->text();
    return out;
  }

  // Declared first, so it is built before the other members and destroyed after them. Through p.ui
  // the tests queue answers to questions and read back the messages shown.
  TTestProgram p;
  TUTM utm;
  std::unique_ptr<TNode> tree1, tree2;
};

TEST_F(EgaisRests, RowsMergeRegistersAndProgramRests) {
  Goods(1, kVodka, "4600000000011", 6);
  Goods(2, kOnlyProgram, "4600000000028", 2);
  Goods(3, kPivo, "4600000000035", 0);  // a zero rest is no program rest
  struct {
    bool allRest;
    QStringList alccodes;
  } cases[] = {{false, {kVodka, kKonyak, kPivo}}, {true, {kVodka, kKonyak, kPivo, kOnlyProgram}}};
  // Both modes must give the same first three rows; allRest only appends the product that the
  // program alone has. Vodka shows 3 + 4 = 7 in total beside the program's 6, so the two figures
  // are kept apart.
  for (const auto& c : cases) {
    const QList<TRestRow> rows = Rows(false, c.allRest);
    QStringList alccodes;
    for (const TRestRow& r : rows) alccodes << r[rcAlccode];
    EXPECT_EQ(alccodes, c.alccodes) << c.allRest;
    const TRestRow& vodka = rows[0];
    EXPECT_EQ(QStringList({vodka[rcReg1], vodka[rcReg2], vodka[rcTotal], vodka[rcProgram], vodka[rcBarcode]}),
              QStringList({"3", "4", "7", "6", "4600000000011"}));
    EXPECT_EQ(vodka[rcProducer], "АО \"ЛВЗ\" ИНН 3300000001 КПП 330001001");
    EXPECT_EQ(rows[1][rcReg2], "") << "the other register's cell stays empty";
    // The missing capacity is taken as 10, which is why 1.5 of beer becomes 15 in the summary
    // test.
    EXPECT_EQ(rows[2][rcCapacity], "10") << "a product without capacity";
  }
  // The name cell is empty although the goods row has a name, because names come from the replies
  // only. The total is empty too, not "0".
  const TRestRow onlyProgram = Rows(false, true).last();
  EXPECT_EQ(QStringList({onlyProgram[rcName], onlyProgram[rcReg1], onlyProgram[rcTotal], onlyProgram[rcProgram]}),
            QStringList({"", "", "", "2"}));
}

TEST_F(EgaisRests, SummaryAddsVolumesByKindAndProducer) {
  // The first two positions share kind 200 and producer and must fall into one row. The third has
  // the same kind but another producer, so it gets its own. Capacities "0.5000" and "0.5" count as
  // the same number.
  Load({{kVodka, "Водка \"Пшеничная\"", "200", "0.5000", "АО \"ЛВЗ\"", "3"},
        {kKonyak, "Водка \"Ржаная\"", "200", "0.7000", "АО \"ЛВЗ\"", "2"},
        {kOnlyProgram, "Водка \"Особая\"", "200", "0.5", "ООО \"Другой\"", "1"}},
       {{kVodka, "Водка \"Пшеничная\"", "200", "0.5000", "АО \"ЛВЗ\"", "4"},
        {kPivo, "Пиво светлое", "261", "", "ОАО \"Пивзавод\"", "1.5"}});
  const QList<TRestRow> rows = Rows(true);
  ASSERT_EQ(rows.size(), 3);
  QStringList got;
  // The parts are kind, register 1, register 2 and total, as in 2.9 + 2 = 4.9. An empty part means
  // that the register has no position in that group.
  for (const TRestRow& r : rows) got << r[rcVid] + "|" + r[rcReg1] + "|" + r[rcReg2] + "|" + r[rcTotal];
  // 3 × 0.5 + 2 × 0.7 = 2.9 on register 1, 4 × 0.5 on register 2; beer 1.5 × 10.
  EXPECT_EQ(got, QStringList({"200|2.9|2|4.9", "200|0.5||0.5", "261||15|15"}));
}

TEST_F(EgaisRests, FilterIsLowerCaseAndCoversEveryProductColumn) {
  // Each filter hits a different column: name, kind code, capacity, producer name and INN. "0.7"
  // finds only the cognac, whose capacity was sent as "0.7000".
  struct {
    QString filter;
    int rows;
  } cases[] = {{"водка", 1}, {"229", 1}, {"0.7", 1}, {"лвз", 2}, {"3300000001", 3}, {"нет такого", 0}};
  for (const auto& c : cases) EXPECT_EQ(Rows(false, false, c.filter).size(), c.rows) << c.filter.toStdString();

  // The form lower-cases what is typed; Enter applies it.
  auto form = Open();
  form->edFastChoice->setText("ВОДКА");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key at once, so the filter is already applied when the next line reads
  // the grid.
  QCoreApplication::sendEvent(form->edFastChoice, &enter);
  EXPECT_EQ(Column(form->GoodsGrid, rcAlccode), QStringList{kVodka});
  // Leaving the edit with another text asks; "Нет" puts the applied one back.
  form->edFastChoice->setText("пиво");
  p.ui.answers = {2};
  // The handler is called directly, so the test does not depend on the window really having focus.
  form->edFastChoiceExit();
  EXPECT_EQ(p.ui.LastText(), "Установить новый фильтр?");
  // The text put back is the applied filter in lower case, not the "ВОДКА" that was typed.
  EXPECT_EQ(form->edFastChoice->text(), "водка");
  form->sbClearFilterClick();
  EXPECT_EQ(form->GoodsGrid->rowCount(), 3);
}

TEST_F(EgaisRests, ColoursCompareTotalWithProgram) {
  // One product for each colour. Register 2 is empty, so the total equals the register 1 quantity.
  Load({{kVodka, "Водка", "200", "0.5", "З", "3"},
        {kKonyak, "Коньяк", "229", "0.5", "З", "-1"},
        {kPivo, "Пиво", "261", "", "З", "5"},
        {kOnlyProgram, "Вино", "400", "0.75", "З", "2"}},
       {});
  // The cognac gets no goods row on purpose: its total of -1 has to be coloured without any
  // program rest to compare with.
  Goods(1, kVodka, "1", 3);
  Goods(2, kPivo, "2", 9);
  Goods(3, kOnlyProgram, "3", 1);
  auto form = Open();
  const QTableWidget* g = form->GoodsGrid;
  ASSERT_EQ(g->rowCount(), 4);
  // Finds the row by alccode, so the checks do not depend on row order. A code that is not found
  // gives a default brush, whose style is also NoBrush; the row count asserted above guards the
  // "equal" check against that.
  auto brushOf = [g](const QString& alccode) {
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, rcAlccode)->text() == alccode) return g->item(r, rcName)->background();
    return QBrush();
  };
  auto colorOf = [&](const QString& alccode) { return brushOf(alccode).color(); };
  EXPECT_EQ(brushOf(kVodka).style(), Qt::NoBrush) << "equal: the grid's own colours";
  // A negative total, here -1.
  EXPECT_EQ(colorOf(kKonyak), QColor(255, 128, 128));
  // The total of 2 is above the program's 1.
  EXPECT_EQ(colorOf(kOnlyProgram), QColor(255, 248, 227));
  // The total of 5 is below the program's 9.
  EXPECT_EQ(colorOf(kPivo), QColor(128, 255, 0));
}

TEST_F(EgaisRests, FindCodeByAlccodeBarcodeAndSharedBarcode) {
  // Vodka and cognac share one barcode, so a search by it cannot settle on a single row.
  Goods(1, kVodka, "4600000000011", 6);
  Goods(2, kKonyak, "4600000000011", 1);
  Goods(3, kPivo, "4600000000035", 1);
  auto form = Open();
  QTableWidget* g = form->GoodsGrid;
  form->FindCode(kPivo);
  EXPECT_EQ(g->item(g->currentRow(), rcAlccode)->text(), kPivo);
  // The two messages show how the code was understood: this one as an alccode, the 13-digit one
  // below as a barcode.
  form->FindCode("0000000000000000999");
  EXPECT_EQ(p.ui.LastText(), "Товар с alccode 0000000000000000999 не найден в остатках!");
  form->FindCode("4600000000099");
  EXPECT_EQ(p.ui.LastText(), "Товар с штрихкодом 4600000000099 не найден в остатках!");
  form->FindCode("4600000000011");
  EXPECT_EQ(Column(g, rcAlccode), QStringList({kVodka, kKonyak}));
  EXPECT_EQ(p.ui.LastText(), "Найдено несколько товаров с штрихкодом 4600000000011. Для возврата к полному списку "
                             "нажмите кнопку сброса отбора!");
  form->FindCode("4600000000035");  // the full list comes back first
  EXPECT_EQ(g->rowCount(), 3);
  EXPECT_EQ(g->item(g->currentRow(), rcAlccode)->text(), kPivo);
  // Cleared so that the last check sees only what the empty code causes, which is no message at
  // all.
  p.ui.Clear();
  form->FindCode("");
  EXPECT_TRUE(p.ui.boxes.isEmpty());
}

TEST_F(EgaisRests, CaptionNamesSubdivisionOrOrganisation) {
  // The expected date goes through the same formatter, so the test checks which date is shown and
  // not how it is written.
  EXPECT_EQ(Open()->windowTitle(), "Остатки ЕГАИС на дату: " + FormatXmlDateTime("2024-03-05T09:00:00") +
                                       ". Остатки программы по организации ООО \"Винный погреб\"");
  utm.PodrId = "5";
  // The rest is stored under subdivision 5, which the form must now read instead of the
  // organisation's.
  Goods(1, kVodka, "1", 7, "5");
  auto form = Open();
  EXPECT_TRUE(form->windowTitle().endsWith("Остатки программы по подразделению Магазин на Лесной"));
  EXPECT_EQ(form->GoodsGrid->item(0, rcProgram)->text(), "7") << "the subdivision's rests";
}

TEST_F(EgaisRests, SortSurvivesReopeningAndSummaryHidesDetail) {
  {
    // The first form is closed and destroyed before the second opens, so the sort order can only
    // come back from something kept outside the form.
    auto form = Open();
    ClickGridTitle(form->GoodsGrid, true, rcTotal);
    // The second click on the same title turns the order round, hence 7, 2, 1.5 below.
    ClickGridTitle(form->GoodsGrid, true, rcTotal);
    form->done(QDialog::Rejected);
  }
  auto form = Open();
  EXPECT_EQ(Column(form->GoodsGrid, rcTotal), QStringList({"7", "2", "1.5"}));
  EXPECT_EQ(GridSortColumn(form->GoodsGrid), int(rcTotal));
  form->cbSvodno->setChecked(true);
  EXPECT_TRUE(form->GoodsGrid->isColumnHidden(rcName));
  // isVisibleTo() tells whether the box would show if the form did, so the check holds even when
  // the form is not on screen.
  EXPECT_FALSE(form->cbAllRest->isVisibleTo(form.get()));
  EXPECT_EQ(form->GoodsGrid->horizontalHeaderItem(rcTotal)->text(), "Объем");
  form->cbSvodno->setChecked(false);
  EXPECT_EQ(form->GoodsGrid->horizontalHeaderItem(rcTotal)->text(), "Итого");
  EXPECT_EQ(GridSortColumn(form->GoodsGrid), int(rcTotal)) << "the detail sort comes back";
}

TEST_F(EgaisRests, ImportHandsBothRepliesToTheEditor) {
  utm.PodrId = "5";
  TNode *got1 = nullptr, *got2 = nullptr;
  QString podr;
  // OpenCorrection is shared by all forms and this lambda captures locals by reference, so it must
  // be reset before the test returns.
  TFormRest::OpenCorrection = [&](const TOrg&, const QString& podrId, TNode* r1, TNode* r2) {
    podr = podrId;
    got1 = r1;
    got2 = r2;
  };
  auto form = Open();
  p.ui.answers = {2};
  form->btnImportClick();
  EXPECT_EQ(got1, nullptr) << "Нет creates nothing";
  p.ui.answers = {1};
  form->btnImportClick();
  TFormRest::OpenCorrection = nullptr;
  // The editor must receive the very nodes that the form was given, so pointers are compared and
  // not contents.
  EXPECT_EQ(got1, Reg1());
  EXPECT_EQ(got2, Reg2());
  EXPECT_EQ(podr, "5");
}

TEST_F(EgaisRests, FixtureRepliesAndBadNumbers) {
  tree1 = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), FixtureBytes("reply_rests_v2.xml"), false, false);
  tree2 = TNode::CreateFromBlob(TNodeClass("TN_RESTS"), FixtureBytes("reply_rests_shop_v2.xml"), false, false);
  const QList<TRestRow> rows = Rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0][rcName], "Водка \"Пшеничная\"");
  EXPECT_EQ(rows[2][rcTotal], "12.5");
  // A quantity that cannot be read as a number must stop the whole build with an exception instead
  // of counting as zero.
  Load({{kVodka, "Водка", "200", "0.5", "З", "три"}}, {});
  EXPECT_THROW(Rows(), std::exception);
}

}  // namespace
