// Goods, producers and suppliers made or found from EGAIS nodes, stored
// product cards, and the commit at once that keeps a caller's unit whole.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/datamodule.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/egais_refs.h"
#include "services/show_messages.h"
#include "services/vendor_client.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_marks.h"

namespace {

// Reads the first value as text, so numbers are compared as strings: a count is "1". No row gives
// an empty string.
QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }

// An empty capacity leaves the element out altogether instead of writing it empty. Both values go
// into one arg call, which fills %1 and %2 in a single pass, so text put in for one is not
// searched for the other.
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

// The node classes must be registered before the tree is made from a class name. The validity
// check is an EXPECT because a fatal ASSERT needs a function that returns void.
std::unique_ptr<TNode> Product(const QString& unitType, const QString& capacity = QString()) {
  RegisterUtmCommonNodes();
  auto n = TNode::CreateFromString(TNodeClass("TN_PRODUCT_V2"), QString(), ProductXml(unitType, capacity), false);
  EXPECT_TRUE(n->TreeValid()) << n->GetErrors().toStdString();
  return n;
}

// For unpacked goods the factor is 10 divided by the volume of the goods row, rounded: 10 / 1.0 =
// 10, 10 / 0.5 = 20, 10 / 0.3 = 33.3, so 33. Volume 0 gives 1 instead of a division by zero, and
// packed goods get 1. A new unpacked row gets volume 1.0 even though the card says 0.5, and a
// stored volume is left alone.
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
    // Built inside the loop, so each case starts with an empty database and the counts of 1 below
    // hold.
    TTestProgram p;
    // With nullptr the import has to add the goods row itself; otherwise it must find this one by
    // alccode and not add a second.
    if (c.storedVolume)
      dm->ExecSQLFmt("INSERT INTO goods (name, alccode, vid, volume) VALUES ('Пиво', '0000000000077777', '261', %s)",
                     {SqlArg::Trusted(c.storedVolume)}, true);
    auto product = Product(c.unpacked ? "Unpacked" : "Packed", "0.5000");
    // No case expects -1, so a call that failed to set the factor would show.
    int factor = -1;
    QString id;
    ImportEgaisProduct(product.get(), factor, true, id, false, false, c.unpacked);
    EXPECT_EQ(factor, c.factor);
    EXPECT_EQ(id, Val("SELECT id FROM goods WHERE alccode='0000000000077777'"));
    EXPECT_EQ(Val("SELECT COUNT(*) FROM goods"), "1");
    // One fixed decimal makes the stored number comparable as text: 1 reads as "1.0".
    EXPECT_EQ(Val("SELECT printf('%.1f', volume) FROM goods"), c.volumeAfter);
    // No short name in the card: the producer is named by its full name.
    EXPECT_EQ(Val("SELECT name || '|' || full_name FROM proizv"), "Пивзавод|Пивзавод");
  }
}

// The goods row is found by alccode, but its kind 200 differs from 261 in the card. The import
// goes through and leaves a warning in the message list.
TEST(EgaisRefs, StoredGoodsOfAnotherKindIsReported) {
  TTestProgram p;
  dm->ExecSQL("INSERT INTO goods (name, alccode, vid, volume) VALUES ('Пиво', '0000000000077777', '200', 0.5)", true);
  auto product = Product("Packed", "0.5");
  int factor = 0;
  QString id;
  ClearMessages();
  ImportEgaisProduct(product.get(), factor, true, id, false, false, false);
  // Comparing the whole list also shows that the mismatch is reported once and that nothing else
  // is.
  EXPECT_EQ(MessageList(), QStringList{"Внимание! Код вида 200 товара Пиво c alccode 0000000000077777 в справочнике "
                                       "не совпадает с кодом вида 261 товара в накладной! Необходимо установить "
                                       "верное значение!"});
  ClearMessages();
}

TEST(EgaisRefs, SupplierByInnAndKpp) {
  TTestProgram p;
  // Without an INN no supplier is made: the id comes back empty and the user sees one message.
  EXPECT_EQ(GetPostavId("", "770101001", "Без ИНН", "ООО Без ИНН"), "");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указан ИНН поставщика!"});
  const QString a = GetPostavId("7701000001", "770101001", "Склад", "ООО Склад");
  // Same INN with another KPP is a separate supplier, so both together form the key.
  const QString b = GetPostavId("7701000001", "770102002", "Склад-2", "ООО Склад");
  EXPECT_NE(a, b);
  // Name and full name play no part in the search. The row read next still has the first names, so
  // a hit doesn't overwrite them with another or an empty name.
  EXPECT_EQ(GetPostavId("7701000001", "770101001", "другое имя", ""), a);
  EXPECT_EQ(Val("SELECT name || '|' || full_name || '|' || inostr || '|' || vid FROM postav WHERE id=" + a),
            "Склад|ООО Склад|0|0");
  // Just the two distinct pairs were stored; the refused call and the repeated one added no row.
  EXPECT_EQ(Val("SELECT COUNT(*) FROM postav"), "2");
}

TEST(EgaisRefs, CommitsAtOnceAloneAndStaysInsideTheCallersUnit) {
  TTestProgram p;
  auto product = Product("Packed", "0.7");
  // Alone: committed, a later rollback keeps the rows.
  (void)GetPostavId("7701000001", "770101001", "Склад", "ООО Склад");
  // Would take the new row back if the call had left it uncommitted.
  dm->Rollback();
  EXPECT_EQ(Val("SELECT COUNT(*) FROM postav"), "1");
  // Inside a unit that fails, nothing stays.
  {
    // Leaves its block without a commit, as it would when a caller fails halfway. Both calls
    // inside must notice the open unit and leave the commit to it.
    TUnitOfWork outer;
    (void)GetPostavId("7701000002", "770101001", "Другой", "ООО Другой");
    int factor = 0;
    QString id;
    ImportEgaisProduct(product.get(), factor, true, id, true, false, false);
    // The row exists and has an id inside the unit, so the zero counts below come from the
    // rollback and not from an import that did nothing.
    EXPECT_FALSE(id.isEmpty());
  }
  dm->Rollback();
  // The one supplier left is the one committed before the unit began.
  EXPECT_EQ(Val("SELECT COUNT(*) FROM postav"), "1");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM goods"), "0");
  EXPECT_EQ(Val("SELECT COUNT(*) FROM proizv"), "0");
}

// A card is the XML stored in utm_goods under its alccode. Loading must tell three states apart
// from a crash: readable XML, a row whose XML is broken, and no row at all.
TEST(EgaisRefs, StoredProductCards) {
  TTestProgram p;
  RegisterUtmCommonNodes();
  dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES ('0000000000077777', 'Пиво', %s)",
                 {SqlArg::Blob(ProductXml("Packed", "0.5").toUtf8())}, true);
  dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES ('bad', 'x', %s)", {SqlArg::Blob("<a>")}, true);
  std::unique_ptr<TNode> card;
  // Fatal, because card is dereferenced right after it.
  ASSERT_TRUE(LoadUtmProduct("0000000000077777", card));
  EXPECT_EQ(card->ClassName(), "TN_PRODUCT_V2");
  EXPECT_EQ(card->GetValue("FullName"), "Пиво");
  // "<a>" is never closed, so it can't be parsed. card still held the beer from the load above and
  // must be emptied, or a caller that ignores the result would go on with the wrong product.
  EXPECT_FALSE(LoadUtmProduct("bad", card));
  EXPECT_FALSE(card);
  EXPECT_FALSE(LoadUtmProduct("none", card));
}

TEST(EgaisRefs, CardsByF2BarcodeAndCode) {
  TTestProgram p;
  RegisterUtmCommonNodes();
  // A1 is the one alccode with a card. Every chain below that ends in NOCARD or in an empty
  // alccode must therefore fail.
  dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES ('A1', 'Пиво', %s)",
                 {SqlArg::Blob(ProductXml("Packed", "0.5").toUtf8())}, true);
  // The first two rows of the barcode lead nowhere: no alccode, no card.
  dm->ExecSQL("INSERT INTO goods (name, barcode, code, alccode) VALUES ('без кода', '460', NULL, ''), "
              "('без карточки', '460', 'C2', 'NOCARD'), ('пиво', '460', 'C1', 'A1')",
              true);
  // The register-2 id leads to an alccode and that leads to the card: FB-1 to A1, which is found,
  // FB-2 to NOCARD, which is not.
  dm->ExecSQL("INSERT INTO f2_alccodes (f2, alccode) VALUES ('FB-1', 'A1'), ('FB-2', 'NOCARD')", true);
  using TLoader = bool (*)(const QString&, std::unique_ptr<TNode>&);
  // The three loaders share this signature, so a plain function pointer lets one table drive them
  // all.
  const struct {
    const char* what;
    TLoader load;
    QString key;
    bool found;
  } cases[] = {
      {"barcode shared by three rows", LoadUtmProductByBarcode, "460", true},
      {"unknown barcode", LoadUtmProductByBarcode, "461", false},
      {"empty barcode", LoadUtmProductByBarcode, "", false},
      {"goods code", LoadUtmProductByCode, "C1", true},
      {"goods code without card", LoadUtmProductByCode, "C2", false},
      {"register-2 id", LoadProductByF2, "FB-1", true},
      {"register-2 id without card", LoadProductByF2, "FB-2", false},
      {"unknown register-2 id", LoadProductByF2, "FB-3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TNode> card;
    EXPECT_EQ(c.load(c.key, card), c.found);
    // Result and pointer must agree: card is set exactly when the loader returns true. For barcode
    // 460 the search has to go past the rows with "" and NOCARD to the third one, A1.
    EXPECT_EQ(card != nullptr, c.found);
    if (card) {
      EXPECT_EQ(card->GetValue("FullName"), "Пиво");
    }
  }
  // A quoted text runs no query.
  const quint64 before = dm->StatementsRun();
  std::unique_ptr<TNode> card;
  EXPECT_FALSE(LoadUtmProductByBarcode("46\"0", card));
  EXPECT_FALSE(LoadUtmProductByCode("C\"1", card));
  EXPECT_EQ(dm->StatementsRun(), before);
  EXPECT_TRUE(UtmGoodsExists("A1"));
  // NOCARD is named in goods and in f2_alccodes, but has no row in utm_goods, and that table
  // decides.
  EXPECT_FALSE(UtmGoodsExists("NOCARD"));
}

TEST(EgaisRefs, MarksOfF2AndNamesOfAlccodes) {
  TTestProgram p;
  // Stores a mark of the given length made of one repeated character and ties it to the register-2
  // id. Both tables use the same MarkIdValue, which is what joins them.
  auto add = [](const char* f2, int length, char fill) {
    const QString mark(length, QLatin1Char(fill));
    dm->ExecSQLFmt("INSERT INTO new_marks (id, marka) VALUES (%s, \"%s\")", {MarkIdValue(mark), mark}, true);
    dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f2) VALUES (%s, \"%s\")", {MarkIdValue(mark), f2}, true);
  };
  add("FB-1", 68, 'A');
  add("FB-1", 150, 'B');
  add("FB-2", 68, 'C');
  // One mark of 150 characters is enough, although FB-1 holds a 68 one as well. FB-2 has just the
  // short kind and FB-3 has no marks.
  EXPECT_TRUE(F2HasMarks150("FB-1"));
  EXPECT_FALSE(F2HasMarks150("FB-2"));
  EXPECT_FALSE(F2HasMarks150("FB-3"));

  dm->ExecSQL("INSERT INTO utm_goods (id, name) VALUES ('A1', 'Пиво из ЕГАИС'), ('A2', '')", true);
  dm->ExecSQL("INSERT INTO goods (name, alccode) VALUES ('Пиво', 'A1'), ('Вино', 'A2'), ('Вино-2', 'A2'), "
              "('Водка', 'A3')",
              true);
  const std::pair<const char*, const char*> names[] = {
      {"", ""}, {"A1", "Пиво из ЕГАИС"}, {"A2", "Вино"}, {"A3", "Водка"}, {"A4", ""}};
  // The name in utm_goods wins (A1). If it is empty (A2) or there is no such row (A3), the goods
  // table supplies it, and of two goods with A2 the first stored is taken. An unknown or empty
  // alccode gives "".
  for (const auto& [alccode, name] : names) EXPECT_EQ(GetAlccodeName(alccode), name) << alccode;
}

TEST(EgaisRefs, FsrarIdByInnAndKpp) {
  TTestProgram p;
  // The handler captures reply and asked by reference, so they are declared before the server and
  // outlive it.
  std::string reply;
  httplib::Params asked;
  TFakeVendor vendor;
  // The handler sends back whatever reply holds at that moment, so each case can set its own
  // answer, and it keeps the parameters of the last request for the check at the end.
  vendor.server.Get("/reestr/zorny", [&](const httplib::Request& req, httplib::Response& res) {
    asked = req.params;
    res.set_content(reply, "application/json");
  });
  vendor.Start();
  const QByteArray full = QJsonDocument(QJsonObject{{"success", true},
                                                    {"fsrar_id", "030000000001"},
                                                    {"name", "Склад"},
                                                    {"full_name", "ООО Склад"},
                                                    {"address", "Москва"}})
                              .toJson();
  const struct {
    const char* what;
    std::string reply;
    bool found;
    const char* filled;  // FsrarId|Name|FullName|Address afterwards
  } cases[] = {
      {"found", full.toStdString(), true, "030000000001|Склад|ООО Склад|Москва"},
      {"not found", R"({"success": false, "fsrar_id": "1"})", false, "|||"},
      {"no success", R"({"fsrar_id": "1"})", false, "|||"},
      {"an address missing", R"({"success": true, "fsrar_id": "2", "name": "Н", "full_name": "Ф"})", false, "2|Н|Ф|"},
      {"no JSON", "<html>502</html>", false, "|||"},
  };
  // The answer counts as found when success is true and all four fields are there. With the
  // address left out the result is false although "2|Н|Ф|" has been filled in, so callers must go
  // by the result and not by the fields. With success false or absent the fsrar_id is ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reply = c.reply;
    TEgaisOrgInfo org;
    org.Inn = "7701000001";
    org.Kpp = "770101001";
    EXPECT_EQ(FindFsrarIdByInnKpp("7701000001", "770101001", org), c.found);
    EXPECT_EQ(QStringList({org.FsrarId, org.Name, org.FullName, org.Address}).join('|'), c.filled);
    // The INN and KPP that the caller put in are left as they were, whatever the answer.
    EXPECT_EQ(org.Inn + "|" + org.Kpp, "7701000001|770101001");
  }
  // Comparing the whole map also rules out extra parameters. The fsrar_id being looked for is sent
  // along, but empty.
  const std::multimap<std::string, std::string> want{{"fsrar_id", ""},
                                                     {"uuid", TVendorClient::OrgUuidText().toStdString()},
                                                     {"inn", "7701000001"},
                                                     {"kpp", "770101001"}};
  EXPECT_EQ(asked, want);
  vendor.Stop();
  TEgaisOrgInfo org;
  // With the server stopped the lookup returns false and does not throw.
  EXPECT_FALSE(FindFsrarIdByInnKpp("7701000001", "770101001", org));
}

TEST(EgaisRefs, MinimumPrice) {
  TTestProgram p;
  // The key names the volume and the last part the kind of goods: MINPRICE_07 with "200" is the
  // price for 0.7 litre of kind 200. Plain MINPRICE stands for 0.5 litre.
  auto set = [](const char* key, const char* value) {
    TSettings::SetValue("EGAIS", key, "200", value);
  };
  set("MINPRICE_1", "400");
  set("MINPRICE", "300");
  set("MINPRICE_07", "450");
  set("MINPRICE_025", "не число");
  // The price of one unit is compared: 899.98 / 2 = 449.99, just below 450, while 450 itself
  // passes and a comma in the volume is accepted. For 0.2 litre no price is set, so it is scaled
  // from the half-litre one: 300 * 0.2 / 0.5 = 120.
  const struct {
    const char* what;
    bool on;
    const char *price, *amount, *volume;
    bool ok;
    double minimum;  // -1: none handed out
    const char* message;
  } cases[] = {
      {"off", false, "1", "1", "0.5", true, -1, ""},
      {"amount 0", true, "1", "0", "0.5", true, -1, ""},
      {"price no number", true, "дёшево", "1", "0.5", true, -1, ""},
      {"exact volume wins over order", true, "449.99", "1", "0.7", false, 450,
       "Цена меньше минимальной 450.00 рублей за 0.7 литра"},
      {"equal passes", true, "450", "1", "0,7", true, 450, ""},
      {"unit price of a line", true, "899.98", "2", "0.7", false, 450,
       "Цена меньше минимальной 450.00 рублей за 0.7 литра"},
      {"scaled from the first given", true, "100", "1", "0.2", false, 120,
       "Цена меньше минимальной 120.00 рублей, рассчитанной на основании цены за 0.5 литра"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSettings::SetBool("SYSTEM", "EGAIS", "PRICE", c.on);
    // Stays -1 where no check takes place: when it is switched off, the amount is 0 or the price
    // can't be read. These cases pass without a message.
    double minimum = -1;
    QString message;
    EXPECT_EQ(CheckMinPrice("200", c.price, c.amount, c.volume, minimum, message), c.ok);
    EXPECT_DOUBLE_EQ(minimum, c.minimum);
    EXPECT_EQ(message, c.message);
  }
  // Only the one-litre price: 0.5 l costs at least half of it.
  TSettings::DeleteSection("EGAIS", "MINPRICE");
  TSettings::DeleteSection("EGAIS", "MINPRICE_07");
  double minimum = 0;
  QString message;
  // Of the prices left, the 0.25 litre one is not a number and is passed over, so the litre price
  // decides: 400 * 0.5 = 200, and 199.99 is too low.
  EXPECT_FALSE(CheckMinPrice("200", "199.99", "1", "0.5", minimum, message));
  EXPECT_DOUBLE_EQ(minimum, 200);
  EXPECT_EQ(message, "Цена меньше минимальной 200.00 рублей, рассчитанной на основании цены за 1 литр");
  EXPECT_TRUE(CheckMinPrice("201", "1", "1", "0.5", minimum, message));  // another kind has none
}

}  // namespace
