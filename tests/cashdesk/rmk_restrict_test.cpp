// The sale restrictions on the "ЕГАИС" tab of the workplace settings window:
// their editors, checks and storing, the control-panel warning, and the
// cheque checks that read what the window stored.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include "cashdesk/cheque_items.h"
#include "cashdesk/cpanel.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/forms/rmk_settings_restrict.h"
#include "core/misc_dates.h"
#include "rmk_fixture.h"

namespace {

const QString kMark = QString("22N00000XYZ1") + QString(138, 'A');
const QString kPanelWarning =
    "Эта установка привязана к панели управления на сайте vendor.example. Для изменения настройки рекомендуем на "
    "закладке Партнеры отсоединить установку от панели управления!";

// Replaces all rows of the grid. A row may give fewer texts than the grid has columns: {"200",
// "300"} fills cells 0 and 1, and the cells after them get no item at all, so the window meets
// null items as well as items with empty text.
void SetRows(QTableWidget* grid, const QList<QStringList>& rows) {
  grid->setRowCount(0);
  for (const QStringList& row : rows) {
    const int r = grid->rowCount();
    // The row has to exist before setItem, which ignores a cell outside the grid; the grid then
    // owns the item.
    grid->setRowCount(r + 1);
    for (int c = 0; c < row.size(); ++c) grid->setItem(r, c, new QTableWidgetItem(row[c]));
  }
}

// The settings window shown for the first organisation, its main tab filled.
struct Window {
  TFormRMK_settings f;
  TRmkRestrictions& r;
  // Org is set before FormShow, and the texts are typed after it, so that nothing loaded on
  // showing replaces them. "ОК" can refuse a blank in each of these four fields, so filling them
  // lets a test reach the checks of its own tab.
  Window() : r(*f.Restrictions) {
    f.Org = FirstOrg();
    f.FormShow();
    f.edName->setText("Магазин у дома");
    f.edAddress->setText("ул. Садовая, 1");
    f.edNum->setText("1");
    f.edKPP->setText("770101001");
  }
  // "ОК": True when the window closed.
  bool Ok() {
    bool closed = false;
    // A refused check keeps the dialog open and finished is not emitted, so closed stays false.
    QObject::connect(&f, &QDialog::finished, [&closed] { closed = true; });
    f.done(QDialog::Accepted);
    return closed;
  }
};

QStringList Stored(const QString& subsection) {
  QStringList rows;
  TPreparedSQL q(*dm, "SELECT name || '=' || value FROM settings WHERE section='EGAIS' AND subsection=? ORDER BY name");
  q.Open({subsection});
  while (q.Next()) rows << q.Text(0);
  return rows;
}

}  // namespace

TEST(RmkRestrict, ChecksOnOk) {
  // Messages count rows from 1 and the grid from 0: the bad price of "212" stands in grid row 1,
  // column 4, and the message names 0.375 litre, row 2. Of the times, "9", "23:30" and "24:00"
  // pass, "9:60" and "25" do not.
  const struct {
    const char* what;
    bool price, time, date;
    QList<QStringList> prices, periods;
    QStringList dates;
    QString message;  // empty: the window closes
    // "lbDates" is a list, not a table, so looking it up as a table gives null and no cell is
    // compared; a row of -1 skips the comparison too.
    QString grid;
    int row, column;
  } cases[] = {
      {"no prices", true, false, false, {}, {}, {}, "Не заполнены минимальные цены!", "GridPrice", -1, -1},
      {"a kind code of no list", true, false, false, {{"999", "300"}}, {}, {}, "Неверный код вида в строке 1!",
       "GridPrice", 0, 0},
      {"a bad 0.375 l price", true, false, false, {{"200", "300"}, {"212", "", "", "", "abc"}}, {}, {},
       "Неверная цена за 0.375 литра в строке 2!", "GridPrice", 1, 4},
      {"a bad 1 l price", true, false, false, {{"200", "", "", "", "", "", "", "x"}}, {}, {},
       "Неверная цена за 1 литр в строке 1!", "GridPrice", 0, 7},
      {"prices with a comma", true, false, false, {{"200", "300,50", "", "", "", "", "", "600"}}, {}, {}, "", "", -1,
       -1},
      {"no periods", false, true, false, {}, {}, {}, "Не заполнены периоды запрета!", "GridTime", -1, -1},
      {"9 to 23:30 and 24:00 as a start", false, true, false, {}, {{"9", "23:30"}, {"24:00", "24"}}, {}, "", "", -1,
       -1},
      {"a start of 9:60", false, true, false, {}, {{"9", "23"}, {"9:60", "23"}}, {},
       "Неверное время начала в строке 2!", "GridTime", 1, 0},
      {"an end of 25", false, true, false, {}, {{"9", "25"}}, {}, "Неверное время окончания в строке 1!", "GridTime",
       0, 1},
      {"no dates", false, false, true, {}, {}, {}, "Не заполнены даты запрета!", "lbDates", -1, -1},
      {"switched off: nothing checked", false, false, false, {{"999", "x"}}, {{"x", "y"}}, {}, "", "", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workplace w;
    Window win;
    win.r.cbPrice->setChecked(c.price);
    SetRows(win.r.GridPrice, c.prices);
    win.r.cbTime->setChecked(c.time);
    SetRows(win.r.GridTime, c.periods);
    win.r.cbDate->setChecked(c.date);
    win.r.lbDates->addItems(c.dates);
    // Starts on another tab, so that finding "ЕГАИС" current afterwards shows that the refusal
    // moved there.
    win.f.PageControl->setCurrentWidget(win.f.tsMain);
    EXPECT_EQ(win.Ok(), c.message.isEmpty());
    EXPECT_EQ(w.p.ui.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    if (c.message.isEmpty()) continue;
    EXPECT_EQ(win.f.PageControl->currentWidget(), win.f.tsEGAIS);
    if (auto* grid = win.f.findChild<QTableWidget*>(c.grid); grid && c.row >= 0) {
      EXPECT_EQ(grid->currentRow(), c.row);
      EXPECT_EQ(grid->currentColumn(), c.column);
    }
    // Window typed a shop name on the main tab, so the empty stored value shows that a refusal on
    // this tab holds back the other tabs as well.
    EXPECT_EQ(TSettings::GetValue(kSettingChequeShopName), "");  // nothing written
  }
}

TEST(RmkRestrict, StoredAndShownAgain) {
  Workplace w;
  {
    Window win;
    // Off, yet its rows are stored; two rows of one code: the later wins.
    SetRows(win.r.GridPrice, {{"200", "300", "", "", "", "", "", "550"}, {"212", "", "150"}, {"200", "320"}});
    win.r.cbTime->setChecked(true);
    SetRows(win.r.GridTime, {{"23", "8:00"}});
    win.r.cbDate->setChecked(true);
    // Queued beforehand: the button asks for a date and takes this one. The day comes first in the
    // text, so 5 March is 05/03.
    w.p.ui.values = {QDate(2024, 3, 5)};
    win.r.btnCreateDate->click();
    EXPECT_EQ(win.r.lbDates->item(0)->text(), "05/03/2024");
    ASSERT_TRUE(win.Ok()) << w.p.ui.Texts().join("|").toStdString();
  }
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "EGAIS", "PRICE", ""), "0");
  // An empty cell stores nothing new; written after a price, it empties it.
  EXPECT_EQ(Stored("MINPRICE"), QStringList{"200=320"});
  // MINPRICE takes column 1, MINPRICE_01 column 2 and MINPRICE_1 column 7. The first row of 200
  // writes 300 and 550; the last writes 320 over 300, and its blank column 7 turns 550 into an
  // empty value. Row 212 has a blank column 1 and no earlier price, so MINPRICE gets no row for
  // it.
  EXPECT_EQ(Stored("MINPRICE_01"), QStringList{"212=150"});
  EXPECT_EQ(Stored("MINPRICE_1"), QStringList{"200="});
  EXPECT_EQ(Stored("PERIOD"), QStringList{"23=8:00"});
  EXPECT_EQ(Stored("DATE"), QStringList{"05/03/2024=1"});
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "EGAIS", "CHECK_DATE", ""), "1");

  Window again;
  EXPECT_FALSE(again.r.cbPrice->isChecked());
  EXPECT_FALSE(again.r.GridPrice->isEnabled());
  // Three rows were typed, but they come back one per kind code, so the repeated 200 shows once
  // with its last price.
  ASSERT_EQ(again.r.GridPrice->rowCount(), 2);
  EXPECT_EQ(again.r.GridPrice->item(0, 0)->text(), "200");
  EXPECT_EQ(again.r.GridPrice->item(0, 1)->text(), "320");
  EXPECT_EQ(again.r.GridPrice->item(1, 0)->text(), "212");
  EXPECT_EQ(again.r.GridPrice->item(1, 2)->text(), "150");
  EXPECT_TRUE(again.r.GridTime->isEnabled());
  EXPECT_EQ(again.r.lbDates->count(), 1);
  // The time restriction switched off: "ОК" deletes every period.
  again.r.cbTime->setChecked(false);
  again.r.lbDates->clearSelection();
  again.r.lbDates->setCurrentRow(-1);
  again.r.btnDeleteDate->click();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Не выбрана дата!"});
  ASSERT_TRUE(again.Ok());
  // Periods go when their box is off, unlike the prices above, whose rows were kept while PRICE
  // was stored as 0.
  EXPECT_TRUE(Stored("PERIOD").isEmpty());
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "EGAIS", "TIME", ""), "0");
}

TEST(RmkRestrict, ControlPanelWarnsAndGoesOn) {
  Workplace w;
  // VendorSiteHost is global, so it is put back at the end. The checks in between are EXPECT,
  // which let the test run on to that line after a failure.
  const QString savedHost = VendorSiteHost;
  VendorSiteHost = "vendor.example";
  Window win;
  win.r.cbPrice->setChecked(true);
  win.r.btnCreatePrice->click();
  EXPECT_TRUE(w.p.ui.Texts().isEmpty());  // not joined: no warning
  TSettings::SetValue(kSettingCPanelUuid, "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  win.r.btnCreatePrice->click();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{kPanelWarning});
  // One row from the click before joining and one from the click after it: the warning does not
  // stop the work, and the new row becomes current.
  EXPECT_EQ(win.r.GridPrice->rowCount(), 2);
  EXPECT_EQ(win.r.GridPrice->currentRow(), 1);
  w.p.ui.Clear();
  // click() emits clicked, which setChecked does not. Each box gives its own warning, hence two,
  // and keeps its new state.
  win.r.cbTime->click();
  win.f.cbCheckBeer->click();
  EXPECT_EQ(w.p.ui.Texts(), (QStringList{kPanelWarning, kPanelWarning}));
  EXPECT_TRUE(win.r.cbTime->isChecked());
  EXPECT_TRUE(win.f.cbCheckBeer->isChecked());
  VendorSiteHost = savedHost;
}

// What the window stores is what the cheque checks read.
TEST(RmkRestrict, ChequeChecksReadTheWindow) {
  const QDate today = NowLocal().date();
  // set works on the open window, price goes into the cheque line, text is the refusal expected
  // and mode is InputMode afterwards: the time and date refusals leave the 2 set before the
  // operation, the price refusal ends in 6.
  const struct {
    const char* what;
    std::function<void(TRmkRestrictions&)> set;
    QString price;
    QString text;
    int mode;
  } cases[] = {
      {"a period of the whole day",
       [](TRmkRestrictions& r) {
         r.cbTime->setChecked(true);
         SetRows(r.GridTime, {{"0", "24"}});
       },
       "300", "Запрещено регистрировать продажу алкоголя в это время!", 2},
      {"today listed",
       [today](TRmkRestrictions& r) {
         r.cbDate->setChecked(true);
         r.lbDates->addItem(QString::asprintf("%.2d/%.2d/%.4d", today.day(), today.month(), today.year()));
       },
       "300", "Запрещено регистрировать продажу алкоголя сегодня!", 2},
      {"the minimum price",
       [](TRmkRestrictions& r) {
         r.cbPrice->setChecked(true);
         SetRows(r.GridPrice, {{"200", "300"}});
       },
       "250", "Цена меньше минимальной 300.00 рублей за 0.5 литра в строке 1!", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workplace w;
    TSettings::SetValue(kSettingRmkResolution, "0");
    // Kind 200 with a volume of 0.5 points at column 1 of the price row. The goods row costs 300,
    // which equals the minimum; the cheque line costs 250, so the refusal shows that the price in
    // the cheque is the one compared.
    dm->ExecSQL("INSERT INTO goods (id, name, barcode, price, vid, volume, not_alco) VALUES "
                "(1, 'Водка Пшеничная 0,5 л', '4600000000022', '300', '200', 0.5, 0)",
                true);
    {
      // The window is closed and destroyed before the workplace opens, so the cheque checks can
      // only get the restrictions from what was stored.
      Window win;
      c.set(win.r);
      ASSERT_TRUE(win.Ok()) << w.p.ui.Texts().join("|").toStdString();
    }
    OpenedForm f;
    TChequeModel& m = *f.form.ActiveCheque;
    m.Clear();
    const QList<std::pair<int, QString>> cells{{ccNumber, "1"},       {ccName, "Водка Пшеничная 0,5 л"},
                                               {ccGoodsId, "1"},      {ccQuantity, "1"},
                                               {ccPrice, c.price},    {ccSum, c.price},
                                               {ccExciseMark, kMark}};
    for (const auto& [column, text] : cells) m.SetCell(1, column, text);
    f.form.SetInputMode(2);
    w.p.ui.Clear();
    f.form.RunOperation(9);  // card
    EXPECT_EQ(w.p.ui.Texts(), QStringList{c.text});
    EXPECT_EQ(f.form.InputMode, c.mode);
    EXPECT_TRUE(f.fr->calls.isEmpty()) << f.fr->calls.join("|").toStdString();
  }
}
