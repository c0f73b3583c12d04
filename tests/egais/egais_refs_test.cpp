// Goods, producers and suppliers made or found from EGAIS nodes, stored
// product cards, and the commit at once that keeps a caller's unit whole.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "services/show_messages.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }

QString ProductXml(const QString& unitType, const QString& capacity) {
  return QStringLiteral(
             "<pref:Product xmlns:pref=\"p\" xmlns:oref=\"o\"><pref:UnitType>%1</pref:UnitType>"
             "<pref:FullName>Пиво</pref:FullName><pref:AlcCode>0000000000077777</pref:AlcCode>%2"
             "<pref:ProductVCode>261</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>0100"
             "</oref:ClientRegId><oref:FullName>Пивзавод</oref:FullName><oref:INN>5001000001</oref:INN>"
             "<oref:KPP>500101001</oref:KPP><oref:address><oref:Country>643</oref:Country><oref:RegionCode>50"
             "</oref:RegionCode><oref:description>Химки</oref:description></oref:address></oref:UL>"
             "</pref:Producer></pref:Product>")
      .arg(unitType, capacity.isEmpty() ? QString() : "<pref:Capacity>" + capacity + "</pref:Capacity>");
}

std::unique_ptr<TNode> Product(const QString& unitType, const QString& capacity = QString()) {
  RegisterUtmCommonNodes();
  auto n = TNode::CreateFromString(TNodeClass("TN_PRODUCT_V2"), QString(), ProductXml(unitType, capacity), false);
  EXPECT_TRUE(n->TreeValid()) << n->GetErrors().toStdString();
  return n;
}

TEST(EgaisRefs, ConversionFactorOfUnpackedGoods) {
  struct Case {
    const char* what;
    const char* storedVolume;  // nullptr: no goods row yet
    bool unpacked;
    int factor;
    QString volumeAfter;
  } cases[] = {
      {"new unpacked", nullptr, true, 10, "1.0"},
      {"new packed", nullptr, false, 1, "0.5"},
      {"stored 0.5 l", "0.5", true, 20, "0.5"},
      {"stored 0.3 l, rounded", "0.3", true, 33, "0.3"},
      {"stored without volume", "0", true, 1, "0.0"},
      {"stored, packed", "0.5", false, 1, "0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestProgram p;
    if (c.storedVolume)
      dm->ExecSQLFmt("INSERT INTO goods (name, alccode, vid, volume) VALUES ('Пиво', '0000000000077777', '261', %s)",
                     {SqlArg::Trusted(c.storedVolume)}, true);
    auto product = Product(c.unpacked ? "Unpacked" : "Packed", "0.5000");
    int factor = -1;
    QString id;
    ImportEgaisProduct(product.get(), factor, true, id, false, false, c.unpacked);
    EXPECT_EQ(factor, c.factor);
    EXPECT_EQ(id, Val("SELECT id FROM goods WHERE alccode='0000000000077777'"));
    EXPECT_EQ(Val("SELECT COUNT(*) FROM goods"), "1");
    EXPECT_EQ(Val("SELECT printf('%.1f', volume) FROM goods"), c.volumeAfter);
    // No short name in the card: the producer is named by its full name.
    EXPECT_EQ(Val("SELECT name || '|' || full_name FROM proizv"), "Пивзавод|Пивзавод");
  }
}

TEST(EgaisRefs, StoredGoodsOfAnotherKindIsReported) {
  TTestProgram p;
  dm->ExecSQL("INSERT INTO goods (name, alccode, vid, volume) VALUES ('Пиво', '0000000000077777', '200', 0.5)", true);
  auto product = Product("Packed", "0.5");
  int factor = 0;
  QString id;
  ClearMessages();
  ImportEgaisProduct(product.get(), factor, true, id, false, false, false);
  EXPECT_EQ(MessageList(), QStringList{"Внимание! Код вида 200 товара Пиво c alccode 0000000000077777 в справочнике "
                                       "не совпадает с кодом вида 261 товара в накладной! Необходимо установить "
                                       "верное значение!"});
  ClearMessages();
}

TEST(EgaisRefs, SupplierByInnAndKpp) {
  TTestProgram p;
  EXPECT_EQ(GetPostavId("", "770101001", "Без ИНН", "ООО Без ИНН"), "");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указан ИНН поставщика!"});
  const QString a = GetPostavId("7701000001", "770101001", "Склад", "ООО Склад");
  const QString b = GetPostavId("7701000001", "770102002", "Склад-2", "ООО Склад");
  EXPECT_NE(a, b);
  EXPECT_EQ(GetPostavId("7701000001", "770101001", "другое имя", ""), a);
  EXPECT_EQ(Val("SELECT name || '|' || full_name || '|' || inostr || '|' || vid FROM postav WHERE id=" + a),
            "Склад|ООО Склад|0|0");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM postav"), "2");
}

TEST(EgaisRefs, CommitsAtOnceAloneAndStaysInsideTheCallersUnit) {
  TTestProgram p;
  auto product = Product("Packed", "0.7");
  // Alone: committed, a later rollback keeps the rows.
  (void)GetPostavId("7701000001", "770101001", "Склад", "ООО Склад");
  dm->Rollback();
  EXPECT_EQ(Val("SELECT COUNT(*) FROM postav"), "1");
  // Inside a unit that fails, nothing stays.
  {
    TUnitOfWork outer;
    (void)GetPostavId("7701000002", "770101001", "Другой", "ООО Другой");
    int factor = 0;
    QString id;
    ImportEgaisProduct(product.get(), factor, true, id, true, false, false);
    EXPECT_FALSE(id.isEmpty());
  }
  dm->Rollback();
  EXPECT_EQ(Val("SELECT COUNT(*) FROM postav"), "1");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM goods"), "0");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM proizv"), "0");
}

TEST(EgaisRefs, StoredProductCards) {
  TTestProgram p;
  RegisterUtmCommonNodes();
  dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES ('0000000000077777', 'Пиво', %s)",
                 {SqlArg::Blob(ProductXml("Packed", "0.5").toUtf8())}, true);
  dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES ('bad', 'x', %s)", {SqlArg::Blob("<a>")}, true);
  std::unique_ptr<TNode> card;
  ASSERT_TRUE(LoadUtmProduct("0000000000077777", card));
  EXPECT_EQ(card->ClassName(), "TN_PRODUCT_V2");
  EXPECT_EQ(card->GetValue("FullName"), "Пиво");
  EXPECT_FALSE(LoadUtmProduct("bad", card));
  EXPECT_FALSE(card);
  EXPECT_FALSE(LoadUtmProduct("none", card));
}

}  // namespace
