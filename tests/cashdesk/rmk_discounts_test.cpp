// The discount rules on the tab "Скидки" of the workplace settings window:
// the checks on "ОК" while automatic discounts are on, the tab's controls,
// and every rule with goods and groups stored and shown again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/forms/rmk_settings_discounts.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "rmk_fixture.h"

namespace {

// Fills the discount tab's tables, presses "ОК" and checks either the complaint and the place it
// leads to, or the stored settings and what a new window shows from them. SetRows and Rows convert
// between string lists and grids, so a whole table is set or compared at once. Window opens the
// form over the current Workplace, which must therefore exist first and hold any goods the rules
// refer to. Choosers stands in for the modal dialogs behind the add buttons and has to be alive
// while these are clicked.
void SetRows(QTableWidget* grid, const QList<QStringList>& rows) {
  grid->setRowCount(0);
  for (const QStringList& row : rows) {
    const int r = grid->rowCount();
    grid->setRowCount(r + 1);
    for (int c = 0; c < row.size(); ++c) grid->setItem(r, c, new QTableWidgetItem(row[c]));
  }
}

// A cell without an item reads as an empty string, so it compares equal to a cell with empty text.
// All columns are returned, including the ids and group flags of the goods lists.
QList<QStringList> Rows(const QTableWidget* grid) {
  QList<QStringList> rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < grid->columnCount(); ++c) row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    rows << row;
  }
  return rows;
}

struct Window {
  TFormRMK_settings f;
  // Refers to a part of f, so f must stay declared above it: members are initialised in
  // declaration order.
  TRmkDiscountsTab& d;
  Window() : d(*f.tsDiscount) {
    f.Org = FirstOrg();
    f.FormShow();
    // With these main tab fields filled, "ОК" closes the window as long as the discount rules
    // raise no complaint.
    f.edName->setText("Магазин у дома");
    f.edAddress->setText("ул. Садовая, 1");
    f.edNum->setText("1");
    f.edKPP->setText("770101001");
  }
  // Tells whether the window accepted its data: finished is emitted when the dialog really closes,
  // so a failed check leaves closed false. Calling done directly needs no event loop, and the
  // outcome is known on return.
  bool Ok() {
    bool closed = false;
    QObject::connect(&f, &QDialog::finished, [&closed] { closed = true; });
    f.done(QDialog::Accepted);
    return closed;
  }
};

// The goods chooser answers goodsId, the group chooser groupId; the group
// chooser's add button is noted.
struct Choosers {
  // Member initialisers run before the constructor's body, so this keeps the handler that was in
  // force before the replacement.
  std::function<int(QDialog&)> previous = DialogExec;
  // Read at the moment a chooser opens, so a test can change them between two clicks.
  QString goodsId = "1", groupId = "7";
  bool groupAddVisible = true;
  Choosers() {
    DialogExec = [this](QDialog& d) {
      if (auto* goods = qobject_cast<TFormGoodsChoice*>(&d)) {
        EXPECT_FALSE(goods->RestsMode);
        // Sets the result a user's choice would leave in the dialog, without running it.
        goods->ChosenGoods = dm->GetGoods(goodsId);
        return int(QDialog::Accepted);
      }
      if (auto* group = qobject_cast<TFormGroupChoice*>(&d)) {
        // isVisibleTo gives the button's own state even though the chooser is never shown;
        // isVisible would be false here.
        groupAddVisible = group->btnAdd->isVisibleTo(group);
        group->GroupId = groupId;
        group->GroupName = dm->GetGoodsGroupName(groupId);
        return int(QDialog::Accepted);
      }
      // Dialogs of other kinds still go to the earlier handler.
      return previous(d);
    };
  }
  // Puts the handler back, because the installed lambda points to this object.
  ~Choosers() { DialogExec = previous; }
};

// Supplies the ids that Choosers answers with. Goods use 1 and 2, groups 7 and 8, so a mix-up of
// the two kinds shows in the results.
void InsertGoods() {
  dm->ExecSQL("INSERT INTO goods (id, name, price, not_alco) VALUES (1, 'Сыр Российский', '500', 1),"
              "(2, 'Кофе в зернах', '900', 1);"
              "INSERT INTO goods_group (id, name, level) VALUES (7, 'Молочные продукты', 0), (8, 'Бакалея', 0)",
              true);
}

}  // namespace

// Each row breaks one thing and expects one message, with the rule's page brought to the front
// and, where a row is at fault, that row selected.
TEST(RmkDiscounts, ChecksOnOk) {
  const struct {
    const char* what;
    std::function<void(TRmkDiscountsTab&)> set;
    QString message;  // empty: the window closes
    const char* page;
    const char* grid;
    // Zero-based, while the messages count from one: "строка 2" goes with 1 here. -1 leaves the
    // selection unchecked.
    int row;
  } cases[] = {
      {"sum: no rows", [](TRmkDiscountsTab& d) { d.DS.Use->setChecked(true); }, "Не заполнена таблица скидок!", "tsDS",
       "GridDS", -1},
      {"sum: no number",
       [](TRmkDiscountsTab& d) {
         // The first row is valid, so the complaint has to name the second.
         d.DS.Use->setChecked(true);
         SetRows(d.DS.Grid, {{"1000", "5"}, {"abc", "5"}});
       },
       "Неверно заполнена строка 2 таблицы скидок", "tsDS", "GridDS", 1},
      {"sum: no percent",
       [](TRmkDiscountsTab& d) {
         d.DS.Use->setChecked(true);
         SetRows(d.DS.Grid, {{"1000", ""}});
       },
       "Неверно заполнена строка 1 таблицы скидок", "tsDS", "GridDS", 0},
      {"sum: chosen goods, none chosen",
       [](TRmkDiscountsTab& d) {
         d.DS.Use->setChecked(true);
         // The comma is accepted as the decimal separator, so the check gets as far as the empty
         // goods list.
         SetRows(d.DS.Grid, {{"1000,50", "5"}});
         d.DS.Included->setChecked(true);
       },
       "Не выбраны товары!", "tsDS", "GoodsDS", -1},
      {"time: no rows", [](TRmkDiscountsTab& d) { d.DT.Use->setChecked(true); }, "Не заполнена таблица скидок!",
       "tsDT", "GridDT", -1},
      {"time: no percent",
       [](TRmkDiscountsTab& d) {
         d.DT.Use->setChecked(true);
         SetRows(d.DT.Grid, {{"9", "12", ""}});
       },
       "Неверно заполнена строка 1 таблицы скидок", "tsDT", "GridDT", 0},
      {"time: a bad start",
       [](TRmkDiscountsTab& d) {
         d.DT.Use->setChecked(true);
         // 25 is no hour of the day; the end and the percent are fine.
         SetRows(d.DT.Grid, {{"25", "12", "5"}});
       },
       "Неверное время начала в строке 1!", "tsDT", "GridDT", 0},
      {"time: a bad end",
       [](TRmkDiscountsTab& d) {
         d.DT.Use->setChecked(true);
         // Here the minutes are out of range: 9:70 fails although its hour is valid.
         SetRows(d.DT.Grid, {{"9", "12", "5"}, {"9", "9:70", "5"}});
       },
       "Неверное время окончания в строке 2!", "tsDT", "GridDT", 1},
      {"time: all but chosen goods, none chosen",
       [](TRmkDiscountsTab& d) {
         d.DT.Use->setChecked(true);
         SetRows(d.DT.Grid, {{"9", "12:30", "5"}});
         d.DT.Excluded->setChecked(true);
       },
       "Не выбраны товары!", "tsDT", "GoodsDT", -1},
      {"date: no rows", [](TRmkDiscountsTab& d) { d.DD.Use->setChecked(true); }, "Не заполнена таблица скидок!",
       "tsDD", "GridDD", -1},
      {"date: no number",
       [](TRmkDiscountsTab& d) {
         d.DD.Use->setChecked(true);
         // The message is the one for a badly filled row, so it is the percent "x" that is caught
         // and not the day.
         SetRows(d.DD.Grid, {{"среда", "x"}});
       },
       "Неверно заполнена строка 1 таблицы скидок", "tsDD", "GridDD", 0},
      {"date: neither a weekday nor a date",
       [](TRmkDiscountsTab& d) {
         d.DD.Use->setChecked(true);
         // One column takes both weekday names and dates. The first two rows pass, and 32.01.2025
         // is no calendar day.
         SetRows(d.DD.Grid, {{"Понедельник", "5"}, {"08.03.2025", "10"}, {"32.01.2025", "5"}});
       },
       "Неверная дата в строке 3!", "tsDD", "GridDD", 2},
      {"date: chosen goods, none chosen",
       [](TRmkDiscountsTab& d) {
         d.DD.Use->setChecked(true);
         SetRows(d.DD.Grid, {{"Суббота", "5"}});
         d.DD.Included->setChecked(true);
       },
       "Не выбраны товары!", "tsDD", "GoodsDD", -1},
      {"a rule not in use is not checked",
       [](TRmkDiscountsTab& d) { SetRows(d.DS.Grid, {{"abc", ""}}); }, "", "", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workplace w;
    Window win;
    // The rules are checked only while automatic discounts are on.
    win.f.cbDiscount->setChecked(true);
    c.set(win.d);
    // Starting from another tab proves that the failed check itself switches to the discounts.
    win.f.PageControl->setCurrentWidget(win.f.tsMain);
    EXPECT_EQ(win.Ok(), c.message.isEmpty());
    EXPECT_EQ(w.p.ui.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    // A window that closed has no page or row to compare.
    if (c.message.isEmpty()) continue;
    EXPECT_EQ(win.f.PageControl->currentWidget(), win.f.tsDiscount);
    EXPECT_EQ(win.d.pgDiscount->currentWidget()->objectName(), c.page);
    if (c.row >= 0) EXPECT_EQ(win.f.findChild<QTableWidget*>(c.grid)->currentRow(), c.row);
  }
}

TEST(RmkDiscounts, TabRules) {
  Workplace w;
  Window win;
  // Out of the tab row while automatic discounts are off.
  const int tab = win.f.PageControl->indexOf(win.f.tsDiscount);
  EXPECT_FALSE(win.f.PageControl->isTabVisible(tab));
  win.f.cbDiscount->setChecked(true);
  EXPECT_TRUE(win.f.PageControl->isTabVisible(tab));
  TRmkDiscountsTab& d = win.d;
  const int ds = d.pgDiscount->indexOf(d.DS.Page);
  EXPECT_FALSE(d.pgDiscount->isTabVisible(ds));
  EXPECT_FALSE(d.DS.Name->isEnabled());
  // click also emits clicked, as a user's press does, whereas setChecked emits only toggled.
  d.DS.Use->click();
  EXPECT_TRUE(d.pgDiscount->isTabVisible(ds));
  EXPECT_TRUE(d.DS.Name->isEnabled());
  // The comparison is exact, including the trailing space.
  EXPECT_EQ(d.pgDiscount->tabText(ds), "Сумма ");
  // "Для всех товаров": the goods list and its buttons off, the table on.
  EXPECT_TRUE(d.DS.AllGoods->isChecked());
  EXPECT_FALSE(d.DS.Goods->isEnabled());
  EXPECT_FALSE(d.DS.AddGroup->isEnabled());
  EXPECT_TRUE(d.DS.Grid->isEnabled());
  d.DS.Excluded->click();
  EXPECT_TRUE(d.DS.Goods->isEnabled());
  EXPECT_TRUE(d.DS.ClearGoods->isEnabled());
  d.DS.Add->click();
  d.DS.Add->click();
  EXPECT_EQ(d.DS.Grid->rowCount(), 2);
  // Takes away one row of the two, while Clear below empties the table.
  d.DS.Delete->click();
  EXPECT_EQ(d.DS.Grid->rowCount(), 1);
  d.DS.Clear->click();
  EXPECT_EQ(d.DS.Grid->rowCount(), 0);
  EXPECT_FALSE(d.edMaxDiscount->isEnabled());
  d.cbMaxDiscount->click();
  EXPECT_TRUE(d.edMaxDiscount->isEnabled());
}

TEST(RmkDiscounts, EveryRuleStoredAndShownAgain) {
  Workplace w;
  InsertGoods();
  {
    // Lives only in this block, so the window opened after it can get its values from storage
    // alone.
    Window win;
    Choosers choose;
    TRmkDiscountsTab& d = win.d;
    win.f.cbDiscount->setChecked(true);
    d.DS.Use->setChecked(true);
    SetRows(d.DS.Grid, {{"1000", "3"}, {"5000", "5"}});
    d.DS.Included->setChecked(true);
    d.DS.AddGoods->click();
    d.DS.AddGroup->click();
    EXPECT_FALSE(choose.groupAddVisible);
    d.DT.Use->setChecked(true);
    // Rows are stored under their start and end, so the two for 9 to 12 share one key and three
    // rows come back as two.
    SetRows(d.DT.Grid, {{"9", "12", "5"}, {"9", "12", "7"}, {"20:30", "23", "10"}});
    d.DT.Excluded->setChecked(true);
    choose.goodsId = "2";
    d.DT.AddGoods->click();
    d.DD.Use->setChecked(true);
    SetRows(d.DD.Grid, {{"Суббота", "5"}, {"08.03.2025", "15"}});
    d.DD.Included->setChecked(true);
    choose.groupId = "8";
    d.DD.AddGroup->click();
    // goodsId is still "2" from the time rule, so this adds the coffee.
    d.DD.AddGoods->click();
    d.cbUseDG->setChecked(true);
    d.btnAddGroupDG->click();
    choose.goodsId = "1";
    d.btnAddDG->click();
    // Column 1 holds the percent. The group was added first, so row 0 is the group and row 1 the
    // cheese.
    d.GoodsDG->item(0, 1)->setText("4");
    d.GoodsDG->item(1, 1)->setText("2,5");
    d.rbUniteDiscount->setChecked(true);
    d.cbMaxDiscount->setChecked(true);
    d.edMaxDiscount->setValue(20);
    // The rest is meaningless if nothing was saved, so a refusal stops the test and prints its
    // messages.
    ASSERT_TRUE(win.Ok()) << w.p.ui.Texts().join("|").toStdString();
  }
  EXPECT_EQ(TSettings::GetValue("DISCOUNT", "", "MAX", ""), "20");
  EXPECT_EQ(TSettings::GetValue("DISCOUNT", "", "UNITE", ""), "1");
  EXPECT_EQ(TSettings::GetValue("DT_GRID", "9", "12", ""), "7");  // the second row of one period wins
  EXPECT_EQ(TSettings::GetValue("DS", "GOODS_FILTER", "INCLUDE", ""), "1");
  EXPECT_EQ(TSettings::GetValue("DT", "GOODS_FILTER", "EXCLUDE", ""), "1");
  EXPECT_EQ(TSettings::GetValue("DG", "GROUP", "8", ""), "4");
  // The percent is stored as typed, with its comma.
  EXPECT_EQ(TSettings::GetValue("DG", "GOODS", "1", ""), "2,5");

  Window again;
  TRmkDiscountsTab& d = again.d;
  EXPECT_EQ(d.pgDiscount->currentWidget(), d.tsRules);
  EXPECT_TRUE(d.DS.Use->isChecked() && d.DT.Use->isChecked() && d.DD.Use->isChecked() && d.cbUseDG->isChecked());
  EXPECT_TRUE(d.rbUniteDiscount->isChecked());
  EXPECT_TRUE(d.cbMaxDiscount->isChecked());
  EXPECT_EQ(d.edMaxDiscount->value(), 20);
  EXPECT_EQ(Rows(d.DS.Grid), (QList<QStringList>{{"1000", "3"}, {"5000", "5"}}));
  EXPECT_TRUE(d.DS.Included->isChecked());
  // The sum rule lists its groups first, the time rule its goods first.
  EXPECT_EQ(Rows(d.DS.Goods), (QList<QStringList>{{"Молочные продукты", "7", "1"}, {"Сыр Российский", "1", "0"}}));
  EXPECT_EQ(Rows(d.DT.Grid), (QList<QStringList>{{"9", "12", "7"}, {"20:30", "23", "10"}}));
  EXPECT_TRUE(d.DT.Excluded->isChecked());
  EXPECT_EQ(Rows(d.DT.Goods), (QList<QStringList>{{"Кофе в зернах", "2", "0"}}));
  EXPECT_EQ(Rows(d.DD.Grid), (QList<QStringList>{{"Суббота", "5"}, {"08.03.2025", "15"}}));
  EXPECT_EQ(Rows(d.DD.Goods), (QList<QStringList>{{"Бакалея", "8", "1"}, {"Кофе в зернах", "2", "0"}}));
  // This list has the percent in second place, before the id and the group flag; the other goods
  // lists have no percent.
  EXPECT_EQ(Rows(d.GoodsDG), (QList<QStringList>{{"Бакалея", "4", "8", "1"}, {"Сыр Российский", "2,5", "1", "0"}}));

  // Automatic discounts off: a bad table is stored without complaint, and a
  // cleared limit box stores 0 whatever the up-down shows.
  again.f.cbDiscount->setChecked(false);
  SetRows(d.DS.Grid, {{"abc", "5"}});
  d.cbMaxDiscount->setChecked(false);
  ASSERT_TRUE(again.Ok());
  // The default "-" would show that the row was not stored at all.
  EXPECT_EQ(TSettings::GetValue("DS", "GRID", "abc", "-"), "5");
  EXPECT_EQ(TSettings::GetValue("DISCOUNT", "", "MAX", ""), "0");
  // The stored 0 comes back as a cleared limit box.
  Window third;
  EXPECT_FALSE(third.d.cbMaxDiscount->isChecked());
}
