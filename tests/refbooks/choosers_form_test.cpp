// The goods chooser and the counterparty cards and choosers as windows.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/postavchoice.h"
#include "refbooks/forms/postavedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "services/hint.h"
#include "support/test_env.h"

namespace {

class ChoosersFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hints().ShownHints = {5, 6};
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Орг')", true);
    dm->ExecSQL("INSERT INTO goods (id, name, barcode) VALUES (1, 'Вино', '4600000000001'), "
                "(2, 'Пиво', '4600000000002'), (3, 'Сок', '4600000000001')",
                true);
    dm->ExecSQL("INSERT INTO rests (org, podr, goods, date, amount) VALUES (1, NULL, 2, 0, 7.5)", true);
  }
  void TearDown() override { DialogExec = [](QDialog& d) { return d.exec(); }; }
  TTestProgram p;
};

TEST_F(ChoosersFormTest, GoodsChooserBarcodeLimitationAndRestsMode) {
  TFormGoodsChoice f;
  f.SetBarcodeFilter("4600000000001");
  f.show();
  EXPECT_FALSE(f.TreePanel->isVisible());
  EXPECT_FALSE(f.FastPanel->isVisible());
  EXPECT_FALSE(f.GoodsButtons->isVisible());
  EXPECT_EQ(f.Model->rowCount(), 2);
  f.hide();
  f.SetBarcodeFilter("");
  f.RestsOrgId = "1";
  f.SetRestsMode(true);
  f.cbOnlyRest->setChecked(true);
  f.show();
  EXPECT_TRUE(f.cbOnlyRest->isVisible());
  EXPECT_FALSE(f.DBGridGoods->isColumnHidden(f.Model->ColumnOf("samount")));
  ASSERT_EQ(f.Model->rowCount(), 1);
  EXPECT_EQ(f.Model->data(f.Model->index(0, f.Model->ColumnOf("samount"))).toString(), "7.5");
  f.btnOK->click();
  EXPECT_EQ(f.ChosenGoods.ID, "2");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(ChoosersFormTest, GoodsChooserFastFilterRunsOnEnter) {
  TFormGoodsChoice f;
  f.show();
  EXPECT_EQ(f.Model->rowCount(), 3);
  f.edFastChoice->setText("пив");
  EXPECT_EQ(f.Model->rowCount(), 3);  // nothing while typing
  f.edFastChoiceEnter();
  EXPECT_EQ(f.Model->rowCount(), 1);
  EXPECT_EQ(f.edBarcode->text(), "4600000000002");
  f.SpeedButton1Click();
  EXPECT_EQ(f.Model->rowCount(), 3);
}

TEST_F(ChoosersFormTest, SupplierChooserEditOnAnEmptyListOpensANewCard) {
  TFormPostavChoice c;
  c.FormShow();
  QString title;
  DialogExec = [&title](QDialog& d) {
    auto* card = qobject_cast<TFormPostavEdit*>(&d);
    EXPECT_TRUE(card);
    card->FormShow();
    title = card->windowTitle();
    return int(QDialog::Rejected);
  };
  c.btnEditClick();
  EXPECT_EQ(title, "Добавление поставщика");
  EXPECT_TRUE(c.gbFilter->isHidden());  // the supplier chooser never shows its filter
}

}  // namespace
