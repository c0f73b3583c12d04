// Goods lookups by code, barcode, alcohol code and mark; the subdivision list.
#include "core/dbase.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc.h"
#include "egais/marks.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"

// Kept by the main window; the vendor service gets it with every request.
extern QUuid CurrentOrgUuid;

namespace {

class DbaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto goods = [](int id, const QString& name, const QString& code, const QString& barcode,
                    const QString& alccode) {
      dm->ExecSQLFmt("INSERT INTO goods (id, name, code, barcode, alccode) VALUES (%d, %s, %s, %s, %s)",
                     {id, name, code, barcode, alccode}, true);
    };
    goods(1, "Водка", "V1", "4601", "0000000000000000001");
    goods(2, "Вино", "W2", "4602", "");
    goods(3, "Пиво", "B3", "4602", "");
    goods(4, "Коньяк", "K4", "4602", "0000000000000025365");
    goods(5, "Ром", "R5", "4605", "");
  }
  TTestProgram p;
};

TEST(BarcodeMatchesTest, Cases) {
  struct Case {
    const char* barcode;
    const char* field;
    bool match;
  } cases[] = {
      {"4601", "|4600||4601|", true}, {"4601", "4601|4600", false}, {"4601", "", false},
      {"4601", "4601", true},         {"", "", false},              {"460", "|4601|", false},
  };
  for (const Case& c : cases) EXPECT_EQ(BarcodeMatches(c.barcode, c.field), c.match) << c.field;
}

TEST(MarkIdTest, Fnv1a64Signed) {
  EXPECT_EQ(GetMarkId(""), "0");
  EXPECT_EQ(GetMarkId("a"), "-5808556873153909620");
  EXPECT_EQ(GetMarkId(QStringLiteral("Ёж1")), "-7256258299026459941");  // over the UTF-8 bytes
  // The digits written by hand are the number's, whatever its sign and
  // length (a tenth of the ids have 18 digits, a hundredth 17, ...).
  for (int i = 0; i < 20000; ++i) {
    const QString mark = QStringLiteral("22N%1").arg(i);
    ASSERT_EQ(GetMarkId(mark), QString::number(MarkIdValue(mark))) << mark.toStdString();
  }
}

// The text is upper-cased, every one of the 32 letter keys of the Russian
// layout goes back to what the same key types in the Latin layout with shift,
// other non-ASCII characters are dropped.
TEST(MarkIdTest, FixMarkLayoutCases) {
  struct Case {
    const char* typed;
    const char* fixed;
  } cases[] = {
      {"ФЫВ123", "ASD123"},
      {"qw12", "QW12"},
      {"ЙЦУ123qw", "QWE123QW"},
      {"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ", "QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>"},
      {"йцукенгшщзхъфывапролджэячсмитьбю", "QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>"},
      {"22Ё№é-Ы", "22-S"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FixMarkLayout(QString::fromUtf8(c.typed)), QString::fromUtf8(c.fixed)) << c.typed;
}

TEST_F(DbaseTest, BarcodeLookups) {
  EXPECT_EQ(CountGoodsByBarcode("4602"), 3);
  EXPECT_EQ(CountGoodsByBarcode("46\"02"), 0);
  EXPECT_EQ(GetGoodsIdByBarcode("4601"), "1");
  EXPECT_EQ(GetGoodsIdByBarcode("4602"), "|2||3||4|");
  EXPECT_EQ(GetGoodsIdByBarcode("9999"), "");

  TGoods g;
  g.NAME = "своё";
  EXPECT_FALSE(GetGoodsByBarcode("9999", g));
  EXPECT_EQ(g.NAME, "своё");
  EXPECT_TRUE(GetGoodsByBarcode("4601", g));
  EXPECT_EQ(g.ID, "1");
  EXPECT_TRUE(GetGoodsByCode("W2", g));
  EXPECT_EQ(g.NAME, "Вино");
  EXPECT_FALSE(GetGoodsByCode("", g));
  EXPECT_EQ(g.ID, "");
}

TEST_F(DbaseTest, AlccodesByBarcodeAndMessages) {
  EXPECT_EQ(GetAlccodesByBarcode("4601", true), "0000000000000000001");
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  EXPECT_EQ(GetAlccodesByBarcode("4602", true), "0000000000000025365");
  EXPECT_EQ(p.ui.LastText(), "У нескольких товаров с штрихкодом 4602 не задан Alccode. "
                             "Результаты поиска будут некорректными!");
  EXPECT_EQ(GetAlccodesByBarcode("4605", true), "");
  EXPECT_EQ(p.ui.LastText(), "Нет товаров c штрихкодом 4605 и заполненным Alccode!");
  EXPECT_EQ(GetAlccodesByBarcode("9999", true), "");
  EXPECT_EQ(p.ui.LastText(), "Товар с штрихкодом 9999 не найден в справочнике!");
  EXPECT_EQ(GetAlccodesByBarcode("\"", true), "");
  EXPECT_EQ(p.ui.LastText(), "Нет товаров c штрихкодом \" и заполненным Alccode!");
  dm->ExecSQL("UPDATE goods SET alccode='0000000000000000003' WHERE id=3", true);
  std::unique_ptr<TMyStringList> l(ListAlccodesByBarcode("4602", true));
  EXPECT_EQ(l->Count(), 2);
  EXPECT_EQ(p.ui.LastText(), "У товара Вино с штрихкодом 4602 не задан Alccode. "
                             "Результаты поиска будут некорректными!");
}

TEST_F(DbaseTest, MarkOrAlccode) {
  TGoods g;
  QString code = "000000000000000001";  // 18 characters
  EXPECT_FALSE(GetGoodsByMarkOrAlccode(code, g));
  EXPECT_EQ(g.NOT_ALCO, "0");
  code = "0000000000000000001";
  EXPECT_TRUE(GetGoodsByMarkOrAlccode(code, g));
  EXPECT_EQ(g.ID, "1");
  // A 68-character mark carries its product code in characters 4 to 19.
  code = "22N0000000000000JKL" + QString(49, 'X');
  EXPECT_TRUE(GetGoodsByMarkOrAlccode(code, g));
  EXPECT_EQ(code, "0000000000000025365");
  EXPECT_EQ(g.NAME, "Коньяк");
  // Unknown product: the record stays empty but keeps the code.
  code = "22N0000000000000JKM" + QString(49, 'X');
  EXPECT_FALSE(GetGoodsByMarkOrAlccode(code, g));
  EXPECT_EQ(g.ID, "");
  EXPECT_EQ(g.ALCCODE, "0000000000000025366");
  // A mark outside the base-36 alphabet is unknown.
  code = "22N000000000000#JKL" + QString(49, 'X');
  EXPECT_FALSE(GetGoodsByMarkOrAlccode(code, g));
  EXPECT_EQ(code, "");
  EXPECT_FALSE(GetGoodsByAlccode("000000000000000001", g));
  EXPECT_TRUE(GetGoodsByAlccode("0000000000000025365", g));
}

// A 150-character mark unknown to the stored marks is asked of the vendor
// service by its id; a stored one is not.
TEST_F(DbaseTest, LongMarkAlccodeFromVendorService) {
  std::string reply = "0000000000000025365";
  int status = 200;
  std::string uuid, id;
  int asked = 0;
  TFakeVendor vendor;
  vendor.server.Get("/ean/alcode_to_zorny", [&](const httplib::Request& req, httplib::Response& res) {
    ++asked;
    uuid = req.get_param_value("uuid");
    id = req.get_param_value("id");
    res.status = status;
    res.set_content(reply, "text/plain");
  });
  vendor.Start();
  VendorSiteHost = QStringLiteral("127.0.0.1");
  CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));

  const QString mark = QStringLiteral("22N") + QString(147, 'A');
  TGoods g;
  QString code = mark;
  EXPECT_TRUE(GetGoodsByMarkOrAlccode(code, g));
  EXPECT_EQ(code, "0000000000000025365");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(uuid, "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(QString::fromStdString(id), GetMarkId(mark));
  // A reply of one character, a refusal or no service at all: unknown.
  struct Case {
    std::string reply;
    int status;
  } cases[] = {{"0", 200}, {"", 200}, {"0000000000000025365", 500}};
  for (const Case& c : cases) {
    reply = c.reply;
    status = c.status;
    EXPECT_EQ(GetMarkAlccode(mark), "") << c.reply << " " << c.status;
  }
  // A stored mark (typed in the Russian layout) is found without asking.
  asked = 0;
  dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, %s, %s)",
                 {GetMarkId(mark).toLongLong(), mark, "0000000000000000001"}, true);
  EXPECT_EQ(GetMarkAlccode(QStringLiteral("22Т") + QString(147, QChar(0x0424))),
            "0000000000000000001");
  EXPECT_EQ(asked, 0);
  vendor.Stop();
  dm->ExecSQL("DELETE FROM new_marks", true);
  EXPECT_EQ(GetMarkAlccode(QStringLiteral("22N") + QString(147, 'B')), "");
}

TEST_F(DbaseTest, PodrList) {
  dm->ExecSQL("INSERT INTO org (id, name, kpp, address) VALUES (1, 'ООО Ромашка', '770101001', 'Москва')",
              true);
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (2, 'Пусто')", true);
  dm->ExecSQL("INSERT INTO podr (id, org, name, kpp, fsrar_id) VALUES (7, 1, 'Яблоко', '1', 'F7')",
              true);
  dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (8, 1, 'Арбуз', '2')", true);
  TPodrList l;
  l.Load("1");
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.GetId(0), "");
  EXPECT_EQ(l.GetId(1), "8");
  EXPECT_EQ(l.GetKpp(2), "1");
  EXPECT_EQ(l.GetDisplayText(0), "ООО Ромашка КПП 770101001 Адрес:Москва");
  QStringList items;
  l.FillItems(items, "%s КПП %s FSRAR_ID %s", {"NAME", "KPP", "FSRAR_ID"});
  EXPECT_EQ(items.last(), "Яблоко КПП 1 FSRAR_ID F7");
  try {
    l.GetDisplayText(-1);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TPodrList: неверный индекс подразделения");
  }
  EXPECT_THROW(l.GetId(3), Exception);
  EXPECT_THROW(l.FillItems(items, "%s", {"NOPE"}), Exception);
  l.Load("2");
  EXPECT_EQ(l.Count(), 1);
  l.Load("99");  // no such organisation
  EXPECT_EQ(l.Count(), 0);
}

}  // namespace
