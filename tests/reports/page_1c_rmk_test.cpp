// The tab "Обмен с кассами": the register list, its options and the goods
// export list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "reports/forms/page_1c_rmk.h"
#include "support/egais_page_context.h"
#include "support/test_env.h"

namespace {

// Drives the tab's handlers directly against a test database, with scripted answers in place of
// the user. SetUp stores one organisation with one podr and loads both into the context before the
// tab is made. The goods list is shared with the tab, so the tests see its changes at once. Grid
// edits reach rmk_net only through btnAddRMK1Click, and TabSheet3Show reloads the tab from what is
// stored, which is how the tests see what was kept.
struct Tab : ::testing::Test {
  TTestProgram p;
  TTestEgaisContext context;
  TNamedStringList goods{QStringList{"id", "goods_id", "group_id", "name"}};
  // Declared last, so it is destroyed before the context and the goods list it was made with.
  std::unique_ptr<TRmkExchangeTab> tab;
  void SetUp() override {
    p.db->ExecSQL("INSERT INTO org (id, name, inn, kpp) VALUES (1, \"Ромашка\", \"7701000001\", \"770101001\")", true);
    p.db->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, \"Магазин 1\", \"770101002\")", true);
    dm->GetOrg("1", context.org);
    context.podrs.Load("1");
    tab = std::make_unique<TRmkExchangeTab>(context, goods);
  }
  void Cell(int row, int col, const QString& text) { tab->GridModel->setData(tab->GridModel->index(row, col), text, Qt::EditRole); }
  // One string for the whole table, registers in id order and parted by "|"; "-" stands for NULL,
  // and an empty table gives "".
  QString Rows() {
    QStringList rows;
    TQueryPtr q = dm->OpenSQL("SELECT name, IFNULL(podr, '-'), directory, IFNULL(ex_in, '-') FROM rmk_net ORDER BY id");
    for (q->First(); !q->Eof(); q->Next())
      rows << q->Field(0).AsString() + " " + q->Field(1).AsString() + " " + q->Field(2).AsString() + " " + q->Field(3).AsString();
    return rows.join("|");
  }
};

TEST_F(Tab, TheGridIsStoredWholeOrNotAtAll) {
  // The registers' folders are the test's own: the import writes its request there.
  const QString a = p.Folder() + "a", b = p.Folder() + "b";
  ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
  tab->TabSheet3Show();
  EXPECT_EQ(tab->GridDelegate->PickList, (QStringList{"Ромашка КПП 770101001", "Магазин 1 КПП 770101002"}));
  for (int i = 0; i < 3; ++i) tab->btnAddRMKClick();
  Cell(0, 0, "Касса 1");
  Cell(0, 2, a);
  tab->GridRMKPickListSelect(0, 1);
  Cell(1, 0, "Касса 2");
  // Row 1 is complete but row 2 has no folder, so nothing at all is stored, not even the good row.
  tab->btnAddRMK1Click();
  EXPECT_EQ(p.ui.LastText(), "Не заполнена строка 2!");
  EXPECT_EQ(Rows(), "");
  Cell(1, 2, b);
  // Deleting works on the current row, so the third, still blank, is selected first.
  tab->GridRMK->setCurrentIndex(tab->GridModel->index(2, 0));
  tab->btnDeleteRMKClick();
  tab->btnAddRMK1Click();
  // The second register had no podr picked and is stored with NULL; ex_in is NULL for both until
  // an import starts.
  EXPECT_EQ(Rows(), QString("Касса 1 1 %1 -|Касса 2 - %2 -").arg(a, b));
  ASSERT_EQ(tab->clbEIrmk->count(), 2);
  EXPECT_EQ(tab->clbEIrmk->item(1)->text(), "Касса 2");
  EXPECT_EQ(tab->clbEIrmk->item(1)->checkState(), Qt::Unchecked);

  // The check marks are stored by register, when the import starts.
  tab->clbEIrmk->item(1)->setCheckState(Qt::Checked);
  const auto wait = ExchangeWaitSecond;
  // The waits for an answer return at once; the real function is put back after the import, since
  // it is shared with other tests.
  ExchangeWaitSecond = [] {};
  p.ui.answers = {2};  // no answer: given up
  tab->DateEdit13->setDate(QDate(2020, 1, 1));
  tab->rbEIperiod->setChecked(true);
  tab->btnEIClick();
  ExchangeWaitSecond = wait;
  // Both marks are now stored, 0 for the unchecked register and 1 for the checked one.
  EXPECT_EQ(Rows(), QString("Касса 1 1 %1 0|Касса 2 - %2 1").arg(a, b));
  // Only the checked register was asked, in its own folder.
  EXPECT_FALSE(QFile::exists(a + "/request.xml"));
  EXPECT_TRUE(QFile::exists(b + "/request.xml"));
  EXPECT_EQ(TSettings::GetValue("EXCH", "IMPORT", "VARIANT", ""), "2");
  tab->TabSheet3Show();
  EXPECT_EQ(tab->GridModel->data(tab->GridModel->index(0, 1), Qt::DisplayRole).toString(), "Магазин 1");
  EXPECT_TRUE(tab->rbEIperiod->isChecked());
  EXPECT_EQ(tab->clbEIrmk->item(1)->checkState(), Qt::Checked);
}

TEST_F(Tab, OptionsEnableTheirControls) {
  tab->rbEINew->setChecked(true);
  EXPECT_FALSE(tab->cbEIclear->isEnabled());
  EXPECT_FALSE(tab->DateEdit13->isEnabled());
  tab->rbEIperiod->setChecked(true);
  tab->cbEIclear->setChecked(true);
  // Going back to new sales unticks the clearing option as well as disabling it, so a tick made
  // for a period cannot linger.
  tab->rbEINew->setChecked(true);
  EXPECT_FALSE(tab->cbEIclear->isChecked());
  tab->cbEIall->setChecked(true);
  EXPECT_FALSE(tab->clbEIrmk->isEnabled());
  tab->rbEOgoods->setChecked(true);
  tab->cbEOallgoods->setChecked(true);
  EXPECT_FALSE(tab->btnEOadd->isEnabled());
  EXPECT_FALSE(tab->DateEdit11->isEnabled());
  tab->rbEOperiod->setChecked(true);
  EXPECT_FALSE(tab->cbEOallgoods->isEnabled());
  EXPECT_TRUE(tab->DateEdit12->isEnabled());
}

TEST_F(Tab, TheGoodsListKeepsItsIdsInStepWithTheLines) {
  p.db->ExecSQL("INSERT INTO goods (id, name) VALUES (1, \"А\"), (2, \"Б\"), (3, \"В\")", true);
  for (const char* id : {"1", "2", "3"}) TSettings::SetValue("EXCH", "GOODS_FILTER", id, "1");
  TSettings::SetValue("EXCH", "GOODS_FILTER", "99", "1");  // gone
  tab->TabSheet3Show();
  // The second showing must replace the list, not append to it: three goods remain, not six, and
  // the missing 99 is dropped.
  tab->TabSheet3Show();
  ASSERT_EQ(goods.Count(), 3);
  tab->lbEOGoods->setCurrentRow(0);
  tab->btnEOdeleteClick();
  ASSERT_EQ(goods.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const int line = goods.Get("id", i).toInt();
    EXPECT_EQ(tab->lbEOGoods->item(line)->text(), goods.Get("name", i));
  }
  EXPECT_EQ(goods.Get("id", 0), "0");
  EXPECT_EQ(goods.Get("id", 1), "1");
}

}  // namespace
