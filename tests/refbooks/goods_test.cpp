// Goods groups and the goods card's model: tree operations, code tables,
// checks and saving, scanned-code routing, barcodes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/datamodule.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "fiscal/fr_int.h"
#include "refbooks/barcode_utils.h"
#include "refbooks/goods_groups.h"
#include "refbooks/goodsedit.h"
#include "support/test_env.h"

namespace {

// Returns the new row's id. The parent's placeholder has no quotes, unlike the name's, because an
// empty parent must reach the statement as NULL: a top group.
QString AddGroup(const QString& name, const QString& parent = QString()) {
  QString id;
  dm->ExecSQLFmt("INSERT INTO goods_group (name, parent) VALUES (\"%s\", %s)", {name, NullIfEmptyLower(parent)},
                 true, &id);
  return id;
}

// Rows the program itself would refuse (a missing parent, a parent cycle),
// written with the foreign keys off as another program might have left them.
void RawSql(const char* sql) {
  dm->Commit();
  ASSERT_EQ(sqlite3_exec(dm->Handle(), "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(dm->Handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(dm->Handle());
  // Switched back on because the rest of the test runs on the same connection and should have its
  // references checked as usual.
  ASSERT_EQ(sqlite3_exec(dm->Handle(), "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr), SQLITE_OK);
}

// Returns the new goods' id. The row is stored with not_alco 1, the value that a card of kind
// gkGoods is saved with, and an empty group becomes NULL.
QString AddGoods(const QString& name, const QString& group = QString(), const QString& barcode = QString()) {
  QString id;
  dm->ExecSQLFmt("INSERT INTO goods (name, parent, barcode, not_alco) VALUES (\"%s\", %s, \"%s\", 1)",
                 {name, NullIfEmptyLower(group), barcode}, true, &id);
  return id;
}

// Returns the id of a new producer. Goods refer to it by foreign key, so a card that names a
// producer can be saved only after such a row exists.
QString AddProizv(const QString& name, const QString& inn = "7701234567", const QString& kpp = "770101001") {
  QString id;
  dm->ExecSQLFmt("INSERT INTO proizv (name, full_name, inn, kpp) VALUES (\"%s\", \"%s\", \"%s\", \"%s\")",
                 {name, name, inn, kpp}, true, &id);
  return id;
}

// Reads one value of one row by id. The last argument is a fallback that none of the expected
// values equals, so a missing row can't pass for an empty one.
QString Value(const QString& sql, const QString& id) { return dm->GetFirstValueFmt(sql, {id}, "<none>"); }

QStringList Names(const QList<TGroupTreeRow>& rows) {
  QStringList names;
  for (const auto& r : rows) names << r.Name;
  return names;
}

// The tree of these tests: a holds b, b holds c, and d is a second top group without children. The
// ids are kept as strings, the form the functions under test take.
class GoodsGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = AddGroup("Алкоголь");
    b = AddGroup("Вино", a);
    c = AddGroup("Красное", b);
    d = AddGroup("Бакалея");
  }
  TTestProgram p;
  QString a, b, c, d;
};

TEST_F(GoodsGroupsTest, TreeRowsComeParentsFirstWithOrphansLastAndCyclesLeftOut) {
  // High ids keep clear of the four rows added in SetUp. Parent 999 doesn't exist, while 101 and
  // 102 are each other's parent and can't be reached from any top group.
  RawSql("INSERT INTO goods_group (id, name, parent) VALUES (100, 'Сирота', 999);"
         "INSERT INTO goods_group (id, name, parent) VALUES (101, 'Цикл1', 102);"
         "INSERT INTO goods_group (id, name, parent) VALUES (102, 'Цикл2', 101);");
  const auto rows = LoadGroupTreeRows();
  // Level by level: both top groups, then Вино, then Красное, and the orphan at the end. The two
  // rows of the cycle are missing, and no message is shown about them.
  EXPECT_EQ(Names(rows), (QStringList{"Алкоголь", "Бакалея", "Вино", "Красное", "Сирота"}));
  EXPECT_EQ(rows[4].Parent, "");  // the missing parent makes it a top group
  EXPECT_EQ(rows[3].Parent, b);
  EXPECT_TRUE(p.ui.boxes.isEmpty());
}

TEST_F(GoodsGroupsTest, SubtreeIdsForInLists) {
  // The group's own id comes twice, once at the head and once as a member of its subtree. A repeat
  // changes nothing inside an SQL IN list, but callers must not count the entries.
  EXPECT_EQ(GetGroupIds(a), QStringList({a, a, b, c}).join(","));
  EXPECT_EQ(GetGroupIds(d), QStringList({d, d}).join(","));
  // The result is meant to be placed into SQL text, so an id that isn't a plain number gives an
  // empty string.
  EXPECT_EQ(GetGroupIds("1 OR 1=1"), "");
}

// The editor's moves: a parent at or below the group itself is refused and nothing is stored.
TEST_F(GoodsGroupsTest, MovesOfTheEditor) {
  // The first four rows would put a group under itself or under its own descendant, making a
  // cycle. The last three are legal: into another tree, up to the top, and a top group into
  // another.
  struct Case {
    QString group, parent;
    bool ok;
  } cases[] = {
      {a, c, false}, {a, a, false}, {a, b, false}, {b, c, false},
      {c, d, true},  {b, "", true}, {d, a, true},
  };
  for (const Case& k : cases) {
    p.ui.Clear();
    TGoodsGroupData g;
    ASSERT_TRUE(ReadGoodsGroup(k.group, g));
    // IFNULL lets a top group read as an empty string, the same form the table and ParentId use,
    // so the two can be compared directly.
    const QString before = Value("SELECT IFNULL(parent, '') FROM goods_group WHERE id=%s", k.group);
    g.ParentId = k.parent;
    QString field;
    EXPECT_EQ(SaveGoodsGroup(g, &field), k.ok) << k.group.toStdString() << "->" << k.parent.toStdString();
    const QString after = Value("SELECT IFNULL(parent, '') FROM goods_group WHERE id=%s", k.group);
    if (k.ok) {
      EXPECT_EQ(after, k.parent);
      EXPECT_TRUE(p.ui.boxes.isEmpty());
    } else {
      EXPECT_EQ(after, before);
      EXPECT_EQ(p.ui.Texts(), QStringList{"Некорректный родитель!"});
      // A refused save names the control at fault, so that the caller knows which field to show.
      EXPECT_EQ(field, "edGroup");
    }
    // Put the tree back for the next case.
    dm->ExecSQLFmt("UPDATE goods_group SET parent=%s WHERE id=%s", {NullIfEmptyLower(before), k.group}, true);
  }
}

TEST_F(GoodsGroupsTest, AddingNeedsANameAndMovesTheStamp) {
  // Each stands for a window that remembers the stamp of its last load. Zero means never loaded,
  // which counts as changed; after loading, the owner must take GroupChangeStamp() itself, as the
  // test does here by hand.
  double ownerA = 0, ownerB = 0;
  EXPECT_TRUE(GoodsGroupsChanged(ownerA));  // never loaded
  ownerA = ownerB = GroupChangeStamp();
  EXPECT_FALSE(GoodsGroupsChanged(ownerB));

  // In order: no id yet, no name, code K1 and parent a. The missing id makes it a new group, and a
  // successful save fills the id in.
  TGoodsGroupData g{QString(), QString(), "K1", a, QString()};
  QString field;
  EXPECT_FALSE(SaveGoodsGroup(g, &field));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указано наименование!"});
  EXPECT_EQ(field, "edName");
  // A refused save must leave the stamp alone, or each owner would reload for nothing.
  EXPECT_FALSE(GoodsGroupsChanged(ownerB));

  g.Name = "Пиво";
  ASSERT_TRUE(SaveGoodsGroup(g));
  EXPECT_FALSE(g.Id.isEmpty());
  EXPECT_EQ(Value("SELECT code || '/' || parent FROM goods_group WHERE id=%s", g.Id), "K1/" + a);
  // Both owners see the change at their next showing, and reload only once.
  EXPECT_TRUE(GoodsGroupsChanged(ownerA));
  EXPECT_TRUE(GoodsGroupsChanged(ownerB));
  ownerB = GroupChangeStamp();
  EXPECT_FALSE(GoodsGroupsChanged(ownerB));
  // Two changes within one millisecond still differ.
  TouchGoodsGroups();
  EXPECT_TRUE(GoodsGroupsChanged(ownerB));
}

TEST_F(GoodsGroupsTest, RenumberWritesTreeOrderOnceAndThenNothing) {
  // The result tells whether anything was written: true on the first run, false on the second,
  // when the stored numbers already match. The next line checks that no commit is left pending.
  EXPECT_TRUE(RenumberGoodsGroups());
  EXPECT_FALSE(dm->InTransaction() && dm->PendingCommit);
  // Levels count from 1 at the top, so Алкоголь, Вино and Красное get 1, 2 and 3.
  auto level = [](const QString& id) { return Value("SELECT level FROM goods_group WHERE id=%s", id); };
  EXPECT_EQ(level(a), "1");
  EXPECT_EQ(level(b), "2");
  EXPECT_EQ(level(c), "3");
  EXPECT_EQ(level(d), "1");
  // Numbers are distinct and follow the tree: a parent before its children.
  auto num = [](const QString& id) { return Value("SELECT num FROM goods_group WHERE id=%s", id).toInt(); };
  EXPECT_LT(num(a), num(b));
  EXPECT_LT(num(b), num(c));
  EXPECT_NE(num(a), num(d));
  EXPECT_FALSE(RenumberGoodsGroups());
}

TEST_F(GoodsGroupsTest, GoodsInGroupViewByMode) {
  const QString inB = AddGoods("Каберне", b);
  const QString none = AddGoods("Соль");
  // Group 777 doesn't exist. Goods left with such a parent should appear under the marker for
  // goods without a group, just like those with no parent at all.
  RawSql("INSERT INTO goods (id, name, parent) VALUES (500, 'Без родителя', 777)");
  // Mode 0 shows the group's own goods, mode 1 adds those of its subgroups, and mode 2 shows goods
  // whatever group is chosen. Under mode 0 an empty group stands for all goods, and the marker
  // selects those without an existing group.
  struct Case {
    const char* mode;
    QString goods, group;
    bool in;
  } cases[] = {
      {"0", inB, b, true},          {"0", inB, a, false},         {"1", inB, a, true},
      {"1", inB, d, false},         {"2", inB, d, true},          {"0", inB, "", true},
      {"0", none, NoGroupMarker, true}, {"0", "500", NoGroupMarker, true}, {"1", inB, NoGroupMarker, false},
  };
  for (const Case& k : cases) {
    TSettings::SetValue("SYSTEM", "", "GOODS_GRID_VARIANT", k.mode);
    EXPECT_EQ(IsGoodsInGroupView(k.goods, k.group), k.in)
        << k.mode << " " << k.goods.toStdString() << " " << k.group.toStdString();
  }
}

// ---------------------------------------------------------------------------
// Code tables of the card

TEST(GoodsCodes, KindVatAndTaxMappings) {
  // The order is part of the data: a kind's place in this list is the number that saving writes to
  // not_alco. Алкоголь is 0, Товар 1 and Услуга 3, as the saving tests below show.
  EXPECT_EQ(GoodsKindNames(),
            (QStringList{"Алкоголь", "Товар", "Акцизный", "Услуга", "Маркированный", "Табак", "Весовой"}));
  EXPECT_EQ(NdsNames(), (QStringList{"20%", "10%", "0%", "20% / 120%", "10% / 110%", "Без НДС"}));
  EXPECT_EQ(TaxsNames().size(), 7);
  EXPECT_EQ(TaxsNames().last(), "По умолчанию");
  // The first rate is stored as an empty string and not as "0"; the others are stored as their
  // index. Both directions are checked, so that reading a card and saving it again keeps the rate.
  const QStringList ndsStored = {"", "1", "2", "3", "4", "5"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(NdsIndexToStored(i), ndsStored[i]);
    EXPECT_EQ(StoredToNdsIndex(ndsStored[i]), i);
  }
  // Here the empty string belongs to the last entry, По умолчанию, while "0" is a real choice.
  // That is the opposite of the VAT table above.
  const QStringList taxsStored = {"0", "1", "2", "3", "4", "5", ""};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(TaxsIndexToStored(i), taxsStored[i]);
    EXPECT_EQ(StoredToTaxsIndex(taxsStored[i]), i);
  }
  // An unknown stored value falls back to the first VAT entry, and for the tax system below to the
  // default one. The match is exact: " 1" with its leading space isn't read as 1.
  for (const char* bad : {"9", "6", "-1", "x", " 1"}) EXPECT_EQ(StoredToNdsIndex(bad), 0) << bad;
  for (const char* bad : {"-1", "6", "7", "", "a"}) EXPECT_EQ(StoredToTaxsIndex(bad), 6) << bad;
}

TEST(GoodsCodes, KindCodeItemsAndTheirSearch) {
  const QStringList& items = KindCodeItems();
  ASSERT_FALSE(items.isEmpty());
  // Every item starts with a three-character code followed by a comma and a space. The search and
  // the saving of a card depend on that width.
  for (const QString& item : items) {
    EXPECT_EQ(item.mid(3, 2), ", ") << item.toStdString();
  }
  // A shorter text finds the first item that begins with it, which the loop below confirms. A full
  // three-character code finds its own item.
  const int i21 = FindKindIndex(items, "21");
  ASSERT_GE(i21, 0);
  EXPECT_TRUE(items[i21].startsWith("21"));
  for (int i = 0; i < i21; ++i) EXPECT_FALSE(items[i].startsWith("21"));
  EXPECT_EQ(FindKindIndex(items, items[5].left(3)), 5);
  EXPECT_EQ(FindKindIndex(items, "999"), -1);
  // An empty text is a prefix of every item, so it has to be refused explicitly instead of
  // returning the first one.
  EXPECT_EQ(FindKindIndex(items, ""), -1);
}

// ---------------------------------------------------------------------------
// Barcodes

TEST(Barcodes, CheckDigitAndValidity) {
  // Takes 7, 11 or 12 digits without the check digit. For 9638507, with weights 3 and 1 from the
  // left, the sum is 27+6+9+8+15+0+21 = 86, so the digit is 4. Mind the difference between '0', a
  // real check digit, and 0, a refusal.
  struct Case {
    const char* digits;
    char check;  // 0: refused
  } cases[] = {
      {"400638133393", '1'}, {"9638507", '4'}, {"03600029145", '2'}, {"000000000000", '0'},
      {"460123456789", '3'}, {"12345", 0},     {"12345a7", 0},      {"", 0},
  };
  for (const Case& k : cases) {
    // Filled with a letter beforehand to show that a refused call leaves the caller's variable
    // untouched.
    QChar check = QLatin1Char('x');
    EXPECT_EQ(CalcCheckDigit(k.digits, check), k.check != 0) << k.digits;
    EXPECT_EQ(check, k.check ? QChar(k.check) : QLatin1Char('x')) << k.digits;
  }
  EXPECT_TRUE(IsValidBarcode("4006381333931"));
  EXPECT_TRUE(IsValidBarcode("4006 3813 3393 1"));
  EXPECT_TRUE(IsValidBarcode("96385074"));
  EXPECT_FALSE(IsValidBarcode("4006381333932"));
  // Without its last digit the code has twelve digits and is judged as a UPC-A. The first eleven
  // give a sum of 80 and so a check digit of 0, not 3.
  EXPECT_FALSE(IsValidBarcode("400638133393"));
  // Looks at the prefix and not at the check digit: 460000000000 would need an 8 at the end, yet
  // the answer is true.
  EXPECT_TRUE(IsNotInStoreBarcode("4600000000000"));
  EXPECT_FALSE(IsNotInStoreBarcode("2000000000000"));
}

TEST(Barcodes, InStoreCodesByLengthOfTheNumber) {
  // A code is "20", the number and a check digit, so the number must have 10, 9 or 5 digits to
  // give 13, 12 or 8. Six digits would give nine, which is no barcode length, and the result is
  // empty.
  struct Case {
    quint64 number;
    int length;  // 0: no code
  } cases[] = {{1234567890, 13}, {123456789, 12}, {12345, 8}, {9999999998, 13}, {1234, 0}, {0, 0}, {123456, 0}};
  for (const Case& k : cases) {
    const QString code = MakeInStoreBarcode(k.number);
    EXPECT_EQ(code.size(), k.length) << k.number;
    if (k.length) {
      EXPECT_TRUE(code.startsWith("20" + QString::number(k.number)));
      EXPECT_TRUE(IsValidBarcode(code)) << code.toStdString();
    }
  }
}

TEST(Barcodes, GeneratedCodesSkipExistingOnes) {
  TTestProgram p;
  AddGoods("Занято", QString(), MakeInStoreBarcode(1234567890));
  // The first and third draws give a code that the goods above already have, and 42 is too short
  // to give one. The fourth is free, hence four calls.
  QList<quint64> draws = {1234567890, 42, 1234567890, 1234567891};
  int drawn = 0;
  const QString code = GenerateInStoreBarcode([&] { return draws[drawn++]; });
  EXPECT_EQ(code, MakeInStoreBarcode(1234567891));
  EXPECT_EQ(drawn, 4);
  // Without an argument the function draws its own random numbers, so only properties that hold
  // for any result can be checked.
  for (int i = 0; i < 50; ++i) {
    const QString random = GenerateInStoreBarcode();
    EXPECT_TRUE(random.startsWith("20"));
    EXPECT_TRUE(IsValidBarcode(random)) << random.toStdString();
  }
}

// ---------------------------------------------------------------------------
// Scanned codes

TEST(GoodsScan, EachCodeKindGoesToItsField) {
  const QString mark68 = QString(68, QLatin1Char('A'));
  const QString mark150 = QString(150, QLatin1Char('B'));
  // Four parts of 14, 7, 4 and 4 characters make up the 29 of a pack code. The leading zero of the
  // first part is dropped to get the barcode 4606203084623.
  const QString pack = "04606203084623" "ABC1234" "ABtA" "zzzz";
  ASSERT_EQ(pack.size(), 29);
  // The literal is split after "\x1d" on purpose: a hex escape in C++ takes as many hex digits as
  // follow, so the 91EE06 behind it would become part of the same escape.
  const QString gs1 = "0104600439931256" "21" "abcdefghijklm" "\x1d" "91EE06";
  // Kind -1 means that the code says nothing about the kind of goods. Lookup defaults to true, and
  // the three rows that end in an extra false are stored as scanned without asking anyone.
  struct Case {
    QString code;
    TScanAction::TTarget target;
    QString text;
    int kind;
    bool byAlccode, setsPrice;
    bool lookup = true;
  } cases[] = {
      {mark68, TScanAction::AlcCode, mark68, gkAlco, true, false},
      {mark150, TScanAction::AlcCode, mark150, gkAlco, true, false},
      {"96385074", TScanAction::Barcode, "96385074", -1, false, false},
      {"4006381333931", TScanAction::Barcode, "4006381333931", -1, false, false},
      {pack, TScanAction::Barcode, "4606203084623", gkTobacco, false, true},
      {gs1, TScanAction::Barcode, "4600439931256", gkMarked, false, false},
      // Codes of no known kind are the goods' barcode as scanned, not looked up.
      {"036000291452", TScanAction::Barcode, "036000291452", -1, false, false, false},    // UPC-A
      {"10614141000415", TScanAction::Barcode, "10614141000415", -1, false, false, false},  // ITF-14
      {"SHOP-0042", TScanAction::Barcode, "SHOP-0042", -1, false, false, false},            // Code 128
      {"", TScanAction::None, "", -1, false, false},
  };
  for (const Case& k : cases) {
    const TScanAction a = RouteScannedCode(k.code);
    EXPECT_EQ(a.Target, k.target) << k.code.toStdString();
    EXPECT_EQ(a.Text, k.text) << k.code.toStdString();
    EXPECT_EQ(a.Kind, k.kind) << k.code.toStdString();
    EXPECT_EQ(a.ByAlccode, k.byAlccode) << k.code.toStdString();
    EXPECT_EQ(a.SetsPrice, k.setsPrice) << k.code.toStdString();
    EXPECT_EQ(a.Lookup, k.lookup) << k.code.toStdString();
  }
  // The price comes out of the pack code itself, which is why that row alone has SetsPrice.
  EXPECT_EQ(RouteScannedCode(pack).Price, "100");
}

// ---------------------------------------------------------------------------
// Checks and saving

class GoodsCardTest : public ::testing::Test {
 protected:
  // A card that passes every check. A test changes one thing in it, so a refusal can be traced to
  // that change. VidText holds the whole list item, of which saving keeps the code 200.
  TGoodsCard AlcoCard() {
    TGoodsCard card;
    card.Name = "Водка Столичная 0.5";
    card.Code = "17";
    card.Barcode = "4600000000017";
    card.Price = "399.90";
    card.Volume = "0,5";
    card.AlcCode = "0123456789012345678";
    card.Gradus = "40";
    card.ProizvId = proizv;
    card.VidText = KindCodeItems()[FindKindIndex(KindCodeItems(), "200")];
    card.Rekv = {{"Страна", "Россия"}};
    return card;
  }
  TTestProgram p;
  // The initialiser inserts a row, so this member must stay below p, which sets up the database.
  QString proizv = AddProizv("Кристалл");
};

TEST_F(GoodsCardTest, ChecksInTheirOrder) {
  const QString other = AddGoods("Другой");
  // Gives other goods an alcohol code, so that the row below using the same one meets a duplicate.
  dm->ExecSQLFmt("UPDATE goods SET alccode=\"%s\" WHERE id=%s", {"0000000000000000099", other}, true);
  // One change to a valid card per row, with the message and the control it should lead to. Row
  // counts from 1 and stays 0 when the fault isn't in the requisites grid: the card has one
  // requisite, two are added, and the third lacks its name.
  struct Case {
    std::function<void(TGoodsCard&)> change;
    QString message, field;
    int row;
  } cases[] = {
      {[](TGoodsCard& c) { c.Name.clear(); }, "Не указано наименование!", "edName", 0},
      {[](TGoodsCard& c) { c.ProizvId.clear(); }, "Не выбран производитель!", "edProizv", 0},
      {[](TGoodsCard& c) { c.Volume = "пол-литра"; }, "Неверный объем!", "edVolume", 0},
      {[](TGoodsCard& c) { c.VidText = "999"; }, "Неверный код продукции 999", "cbVid", 0},
      {[](TGoodsCard& c) { c.AlcCode = "0000000000000000099"; }, "Такой Alccode уже назначен другому товару!",
       "edAlcCode", 0},
      {[](TGoodsCard& c) { c.Rekv << qMakePair(QString("Цвет"), QString("белый")) << qMakePair(QString(), QString("x")); },
       "Не указано наименование реквизита в строке 3", "RekvGrid", 3},
      {[](TGoodsCard& c) { c.Rekv[0].second.clear(); }, "Не указано значение реквизита в строке 1", "RekvGrid", 1},
      // Other kinds need neither producer nor volume nor kind code.
      {[](TGoodsCard& c) {
         // Four fields that would each fail for alcohol, or nearly so, are spoiled together; with
         // another kind the card must still pass without a message.
         c.Kind = gkGoods;
         c.ProizvId.clear();
         c.Volume.clear();
         c.VidText = "999";
       },
       "", "", 0},
  };
  for (const Case& k : cases) {
    p.ui.Clear();
    TGoodsCard card = AlcoCard();
    k.change(card);
    TCardFault fault;
    EXPECT_EQ(CheckGoodsCard(card, &fault), k.message.isEmpty()) << k.message.toStdString();
    EXPECT_EQ(p.ui.LastText(), k.message);
    EXPECT_EQ(fault.Field, k.field);
    EXPECT_EQ(fault.Row, k.row);
  }
}

TEST_F(GoodsCardTest, ANewCardWithoutProducerSavesNothing) {
  // The kind isn't set, and the complaint about the producer shows that a new card starts as
  // alcohol.
  TGoodsCard card;
  card.Name = "Коньяк";
  TGoods goods;
  EXPECT_FALSE(SaveGoodsCard(card, goods));
  // Two messages: the check names the fault, then the save reports that nothing was written. The
  // count below confirms that the refusal came before any insert.
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Не выбран производитель!", "Не удалось записать данные!"}));
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM goods", ""), "0");
}

TEST_F(GoodsCardTest, SaveAlcoholThenTurnIntoAService) {
  TGoodsCard card = AlcoCard();
  // The marker isn't an id and must not reach the database: the row is expected to have a NULL
  // parent.
  card.GroupId = NoGroupMarker;
  card.NdsIndex = 0;
  card.TaxsIndex = 2;
  TGoods goods;
  ASSERT_TRUE(SaveGoodsCard(card, goods)) << p.ui.Texts().join("|").toStdString();
  ASSERT_FALSE(card.Id.isEmpty());
  EXPECT_EQ(goods.ID, card.Id);
  EXPECT_EQ(goods.VID, "200");
  EXPECT_EQ(goods.NDS, "");
  EXPECT_EQ(goods.TAXS, "2");
  EXPECT_EQ(goods.NOT_ALCO, "0");
  // Joining with || gives NULL if any part is NULL, so only the parent is wrapped. The match
  // therefore also proves that nds is stored as an empty string and not as NULL.
  EXPECT_EQ(Value("SELECT name || '|' || vid || '|' || alccode || '|' || proizv || '|' || IFNULL(parent, 'NULL') "
                  "|| '|' || nds || '|' || taxs || '|' || not_alco || '|' || price FROM goods WHERE id=%s",
                  card.Id),
            "Водка Столичная 0.5|200|0123456789012345678|" + proizv + "|NULL||2|0|399.90");
  // The card holds "0,5" with a comma. Read as a number, the column must give 0.5 and not the 0
  // that SQL would take from that text.
  EXPECT_DOUBLE_EQ(Value("SELECT volume FROM goods WHERE id=%s", card.Id).toDouble(), 0.5);
  EXPECT_EQ(Value("SELECT group_concat(name || '=' || value) FROM goods_rekv WHERE goods=%s", card.Id),
            "Страна=Россия");
  // The same card again keeps its own alcohol code.
  ASSERT_TRUE(SaveGoodsCard(card, goods));

  TGoodsCard read;
  ASSERT_TRUE(ReadGoodsCard(card.Id, read));
  EXPECT_EQ(read.Vid, "200");
  EXPECT_EQ(read.ProizvName, "Кристалл");
  EXPECT_EQ(read.NdsIndex, 0);
  EXPECT_EQ(read.TaxsIndex, 2);
  EXPECT_EQ(read.Rekv.size(), 1);

  // Changing the kind clears the kind code and the alcohol code but keeps the producer and the
  // strength. The requisites go because the card's list is now empty: saving replaces the stored
  // set.
  card.Kind = gkService;
  card.Rekv.clear();
  ASSERT_TRUE(SaveGoodsCard(card, goods));
  EXPECT_EQ(Value("SELECT vid || '|' || alccode || '|' || proizv || '|' || gradus || '|' || not_alco FROM goods "
                  "WHERE id=%s",
                  card.Id),
            "||" + proizv + "|40|3");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM goods_rekv WHERE goods=%s", card.Id), "0");
}

TEST_F(GoodsCardTest, OtherKindsSaveWithoutVolumeOrProducer) {
  TGoodsCard card;
  card.Name = "Пакет";
  card.Kind = gkGoods;
  card.TaxsIndex = TaxsDefaultIndex;
  TGoods goods;
  ASSERT_TRUE(SaveGoodsCard(card, goods));
  // A row that never was alcohol has NULL for producer and alcohol code, whereas the card turned
  // into a service above ends with an empty string for the code. Queries on that column have to
  // expect both.
  EXPECT_EQ(Value("SELECT volume || '|' || IFNULL(proizv, 'NULL') || '|' || IFNULL(alccode, 'NULL') || '|' || "
                  "taxs || '|' || not_alco FROM goods WHERE id=%s",
                  card.Id),
            "0.0|NULL|NULL||1");
}

TEST_F(GoodsCardTest, AFailedWriteLeavesTheRowAndItsRequisitesAsTheyWere) {
  TGoodsCard card = AlcoCard();
  TGoods goods;
  ASSERT_TRUE(SaveGoodsCard(card, goods));
  card.Name = "Новое имя";
  // The form checks accept this id because it isn't empty; the database refuses it during the
  // write. That is why the save throws here instead of returning false.
  card.ProizvId = "999999";  // refused by the foreign key
  card.Rekv = {{"Цвет", "белый"}};
  EXPECT_ANY_THROW(SaveGoodsCard(card, goods));
  // Makes anything still pending permanent before reading back. If the failed save had left half
  // its work in the transaction, the new name or the lost requisite would show up now.
  dm->Commit();
  EXPECT_EQ(Value("SELECT name FROM goods WHERE id=%s", card.Id), "Водка Столичная 0.5");
  EXPECT_EQ(Value("SELECT group_concat(name) FROM goods_rekv WHERE goods=%s", card.Id), "Страна");
}

// SQL would read "12 345,67" as 12: a price is stored as numbers are, however
// typed, on the first save and on each later one; a word stays a word.
TEST_F(GoodsCardTest, APriceIsStoredAsANumberHoweverTyped) {
  TGoodsCard card = AlcoCard();
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"12 345,67", "12345.67"}, {"12345,67", "12345.67"}, {"1\u00a0450", "1450"},
               {"1\u2009450,50", "1450.50"}, {"12\u202f345", "12345"}, {"свободная", "свободная"}, {"", ""}};
  // The same card is used throughout: the first pass inserts the row and fills in the id, the
  // later ones update it, so both paths are covered.
  for (const auto& c : cases) {
    card.Price = QString::fromUtf8(c.typed);
    TGoods goods;
    ASSERT_TRUE(SaveGoodsCard(card, goods)) << c.typed;
    EXPECT_EQ(Value("SELECT price FROM goods WHERE id=%s", card.Id), QString::fromUtf8(c.stored)) << c.typed;
    // The caller's copy must hold the stored form too, not the text as typed.
    EXPECT_EQ(goods.PRICE, QString::fromUtf8(c.stored)) << c.typed;
  }
}

}  // namespace
