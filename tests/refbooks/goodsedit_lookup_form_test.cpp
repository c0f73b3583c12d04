// The goods card asking the product lookup, against a local vendor service.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <mutex>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/gepir.h"
#include "services/hint.h"
#include "shell/main_settings.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"

namespace {

class GoodsLookupFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hints().ShownHints = {6};
    // Makes a handler that notes the requested path and returns a fixed body. The body is captured
    // by value because the handler outlives this call; the lock is needed because the server
    // answers on another thread.
    auto reply = [this](const std::string& body) {
      return [this, body](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        asked.push_back(req.path);
        res.set_content(body, "application/json");
      };
    };
    vendor.server.Get("/ean/to_zorny",
                      reply(R"({"success":true,"name":"Вода питьевая","brand":"Б","gln":"1","net_content":"0,5 л",)"
                            R"("source":7,"mark":0})"));
    vendor.server.Get("/ean/alco_to_zorny",
                      reply(R"({"success":true,"name":"Водка","volume":"0.5000","vid":"200","abv":"40.000","packed":1,)"
                            R"("producer_id":"010000000001","producer_inn":"7700000000","producer_kpp":"770001001",)"
                            R"("producer_name":"Завод"})"));
    vendor.Start();
    // Answers cached by an earlier test would spare a request and spoil the counts.
    TGepir::ClearCaches();
  }
  void TearDown() override {
    TGepir::ClearCaches();
  }
  // Returns the number of requests since the last call and starts again from zero.
  int Asked() {
    std::lock_guard<std::mutex> lock(mutex);
    const int n = int(asked.size());
    asked.clear();
    return n;
  }
  // The barcode is set before FormShow, so the lookup happens as the card opens.
  void ShowNew(TFormGoodsEdit& f, const QString& barcode = QString()) {
    ClearGoods(f.Goods);
    f.Goods.BARCODE = barcode;
    f.FormShow();
  }
  TTestProgram p;
  std::mutex mutex;
  std::vector<std::string> asked;
  // Declared after the mutex and the list, so it is destroyed before them, while its handlers can
  // still use both.
  TFakeVendor vendor;
};

TEST_F(GoodsLookupFormTest, BarcodeFillsAnEmptyNameOnlyForOutsideCodes) {
  TFormGoodsEdit f;
  ShowNew(f, "4601234567893");
  EXPECT_EQ(f.edName->text(), "Вода питьевая");
  // The volume is taken over as the service words it, unit included.
  EXPECT_EQ(f.edVolume->text(), "0,5 л");
  EXPECT_EQ(Asked(), 1);

  // A name typed already, an in-store code, the lookup switched off: no request.
  ShowNew(f);
  f.edName->setText("Своё");
  f.OnScan("4006381333931");
  EXPECT_EQ(f.edName->text(), "Своё");
  ShowNew(f);
  // A code starting with 2 is an in-store number that means nothing to an outside service.
  f.OnScan("2000000000008");
  EXPECT_TRUE(f.edName->text().isEmpty());
  TSettings::SetValue(kSettingGepir1, "0");
  ShowNew(f, "4006381333931");
  EXPECT_TRUE(f.edName->text().isEmpty());
  // One check covers all three cases, since the count was emptied after the first lookup.
  EXPECT_EQ(Asked(), 0);
}

TEST_F(GoodsLookupFormTest, AlcoholCodeFillsTheProductAndItsProducer) {
  TFormGoodsEdit f;
  ShowNew(f);
  // Starts from plain goods, so the switch to alcohol must come from the answer.
  f.cbTip->setCurrentIndex(gkGoods);
  f.edAlcCode->setText("0123456789012345678");
  f.LookupProduct(false);
  EXPECT_EQ(f.cbTip->currentIndex(), gkAlco);
  EXPECT_EQ(f.edName->text(), "Водка");
  EXPECT_EQ(f.edVolume->text(), "0.5000");
  EXPECT_EQ(f.edGradus->text(), "40.000");
  EXPECT_TRUE(f.cbVid->currentText().startsWith("200")) << f.cbVid->currentText().toStdString();
  EXPECT_EQ(f.edProizv->text(), "Завод");
  // The producer row is stored at once and found again next time.
  const QString id = dm->GetFirstValueFmt("SELECT id FROM proizv WHERE fsrar_id=\"%s\"", {"010000000001"}, "");
  ASSERT_FALSE(id.isEmpty());
  // The card refers to the stored row, not just to the name it shows.
  EXPECT_EQ(f.ProizvId, id);
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT inn || \"/\" || kpp FROM proizv WHERE id=%s", {id}, ""),
            "7700000000/770001001");
  ShowNew(f);
  f.edAlcCode->setText("0123456789012345678");
  f.LookupProduct(false);
  EXPECT_EQ(f.ProizvId, id);
  // The second lookup finds the producer by its fsrar_id and reuses the row, so there is still
  // one.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM proizv WHERE fsrar_id=\"%s\"", {"010000000001"}, ""), "1");
  EXPECT_EQ(Asked(), 1);  // the second answer came from the cache
}

}  // namespace
