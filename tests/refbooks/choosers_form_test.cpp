// The goods chooser and the counterparty cards and choosers as windows.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QTest>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/settings.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/kontredit_common.h"
#include "refbooks/forms/postavchoice.h"
#include "refbooks/forms/postavedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "services/hint.h"
#include "support/test_env.h"

namespace {

// The data is chosen so that the filters differ: goods 1 and 3 share a barcode, and goods 2 alone
// has a rest. A barcode filter therefore leaves two rows and the rests mode one.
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
  // DialogExec is global and a test may put a lambda there that captures its own locals by
  // reference. Left in place, it would be called by a later test after those locals are gone.
  void TearDown() override { DialogExec = [](QDialog& d) { return d.exec(); }; }
  // Built together with the fixture, so it exists before SetUp runs its statements through dm.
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
  // The same window is shown twice, so the barcode limitation has to be lifted first or it would
  // still narrow the rests list.
  f.SetBarcodeFilter("");
  f.RestsOrgId = "1";
  f.SetRestsMode(true);
  f.cbOnlyRest->setChecked(true);
  f.show();
  EXPECT_TRUE(f.cbOnlyRest->isVisible());
  EXPECT_FALSE(f.DBGridGoods->isColumnHidden(f.Model->ColumnOf("samount")));
  ASSERT_EQ(f.Model->rowCount(), 1);
  EXPECT_EQ(f.Model->data(f.Model->index(0, f.Model->ColumnOf("samount"))).toString(), "7,5");
  // No row is selected here: the one row left is taken as the choice.
  f.btnOK->click();
  EXPECT_EQ(f.ChosenGoods.ID, "2");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(ChoosersFormTest, TheChoosersLayoutIsStoredWhenItClosesNotOnlyWhenDestroyed) {
  // The program's windows live to its end; a restart reads what their
  // closing stored.
  TFormGoodsChoice f;
  f.show();
  f.resize(700, 500);
  QHeaderView* header = f.DBGridGoods->horizontalHeader();
  const int name = f.Model->ColumnOf("name");
  f.DBGridGoods->setColumnWidth(name, 333);
  // moveSection takes visual positions, so the column's logical index is converted first; 0 is the
  // leftmost place.
  header->moveSection(header->visualIndex(name), 0);
  f.reject();
  // Made while the first window still exists, so the layout it reads cannot come from that
  // window's destructor.
  TFormGoodsChoice restarted;
  restarted.show();
  EXPECT_EQ(restarted.size(), QSize(700, 500));
  const int again = restarted.Model->ColumnOf("name");
  EXPECT_EQ(restarted.DBGridGoods->columnWidth(again), 333);
  EXPECT_EQ(restarted.DBGridGoods->horizontalHeader()->logicalIndex(0), again);
}

// The till's F4 shows every price whole ("25 990,50", not "25 99…"), also
// over a layout stored with the old narrow price column; a click on "Цена"
// sorts the prices by number.
TEST_F(ChoosersFormTest, GoodsChooserShowsPricesWholeAndSortsThemByNumber) {
  // Three notations of a price: with a point, with a comma and with a grouped thousand. Compared
  // as text, "1 099,00" would come first and "95,00" last, so the ascending order expected below
  // holds only when they are compared as numbers.
  dm->ExecSQL("UPDATE goods SET price=CASE id WHEN 1 THEN '25990.50' WHEN 2 THEN '95,00' ELSE '1 099,00' END", true);
  for (const bool storedNarrow : {false, true}) {
    // Written before the window is made, over the width that closing the window in the first pass
    // has stored.
    if (storedNarrow) TSettings::SetValue("FormGoodsChoice", "GRID_GOODS_COL_WIDTH", "price", "60");
    TFormGoodsChoice f;
    // The width above is stored under this name. Were the window called otherwise, it would not
    // read the 60 and the second pass would prove nothing.
    ASSERT_EQ(f.objectName(), "FormGoodsChoice");
    f.show();
    const int price = f.Model->ColumnOf("price");
    // Qt's item views keep this margin on both sides of a cell's text, hence the doubled margin in
    // the width compared below.
    const int margin = f.DBGridGoods->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, f.DBGridGoods) + 1;
    for (const QString shown : {"25 990,50", "999 999,99"})
      EXPECT_LE(f.DBGridGoods->fontMetrics().horizontalAdvance(QString(shown).replace(u' ', QChar(0x00A0))) + 2 * margin,
                f.DBGridGoods->columnWidth(price))
          << storedNarrow;
    f.DBGridGoodsTitleClick(price);
    QStringList shownPrices;
    // Digit groups are shown with no-break spaces; they are turned into plain ones to compare with
    // the literals.
    for (int r = 0; r < f.Model->rowCount(); ++r)
      shownPrices << f.Model->data(f.Model->index(r, price)).toString().replace(QChar(0x00A0), u' ');
    EXPECT_EQ(shownPrices, (QStringList{"95,00", "1 099,00", "25 990,50"})) << storedNarrow;
    f.reject();
  }
}

TEST_F(ChoosersFormTest, GoodsChooserFastFilterRunsOnEnter) {
  TFormGoodsChoice f;
  f.show();
  EXPECT_EQ(f.Model->rowCount(), 3);
  f.edFastChoice->setText("пив");
  EXPECT_EQ(f.Model->rowCount(), 3);  // nothing while typing
  // "пив" finds "Пиво", so letter case does not matter, and the barcode field then follows the row
  // that is left.
  f.edFastChoiceEnter();
  EXPECT_EQ(f.Model->rowCount(), 1);
  EXPECT_EQ(f.edBarcode->text(), "4600000000002");
  f.SpeedButton1Click();
  EXPECT_EQ(f.Model->rowCount(), 3);
}

// The fixture stores no supplier, so Edit has no row to open and falls back to adding.
TEST_F(ChoosersFormTest, SupplierChooserEditOnAnEmptyListOpensANewCard) {
  TFormPostavChoice c;
  c.FormShow();
  QString title;
  // Stands in for the modal loop. The card is not shown on screen, so its FormShow is called by
  // hand to set the title.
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

TEST(OptionalDateEdit, TypedClearedAndItsCalendar) {
  QWidget form;
  QDateEdit* d = OptionalDateEdit(&form, "deEnd");
  form.show();
  form.activateWindow();
  // Typed keys and focus need an active window; without the wait the result would depend on the
  // window system's timing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  SetOptionalDate(d, QDate());  // as a card shows a licence without dates
  d->setFocus();
  EXPECT_FALSE(OptionalDate(d).isValid());
  QTest::keyClicks(d, "14.03.2029");
  EXPECT_EQ(OptionalDate(d), QDate(2029, 3, 14));
  EXPECT_EQ(d->text(), "14.03.2029");
  // Over a whole selection: a new date, or none.
  QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(d, "01.02.2030");
  EXPECT_EQ(OptionalDate(d), QDate(2030, 2, 1));
  QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(d, Qt::Key_Backspace);
  EXPECT_FALSE(OptionalDate(d).isValid());
  EXPECT_EQ(d->text().trimmed(), "");
  // The calendar of a blank field shows today's month.
  // (Its popup is not opened here: a popup left behind holds the mouse for
  // the tests that follow.)
  QShowEvent shown;
  // sendEvent delivers the event before it returns, so the calendar has already chosen its page
  // when the next lines read it.
  QCoreApplication::sendEvent(d->calendarWidget(), &shown);
  EXPECT_EQ(d->calendarWidget()->yearShown(), QDate::currentDate().year());
  EXPECT_EQ(d->calendarWidget()->monthShown(), QDate::currentDate().month());
}
