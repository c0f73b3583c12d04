// Closing a cheque in the cash workplace: the checks before paying, the
// EGAIS registration of its marks, cash and card payment with the printing
// on one register or several, and the storing of the sale in the day's
// document, also when storing fails after the cheque was printed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QProcess>
#include <QTableView>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <optional>

#include "cashdesk/cheque_items.h"
#include "cashdesk/cheque_park.h"
#include "cashdesk/cheque_save.h"
#include "core/misc_dates.h"
#include "core/misc.h"
#include "egais/marks.h"
#include "fiscal/demo_fr.h"
#include "fiscal/shtrih.h"
#include "cashdesk/forms/markirovka_info.h"
#include "rmk_desk.h"
#include "support/scripted_ui.h"
#include "services/show_messages.h"
#include "support/fake_shtrih.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "core/dbase.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

// Both overloads stand in the global namespace because googletest finds PrintTo by
// argument-dependent lookup, and QString and QStringList are global types. Moved into the unnamed
// namespace below they would no longer be found, and a failed comparison would not print its text
// in this form.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

// Each mark is 12 characters and a tail of 138, so 150 in all. The two differ in the 12th
// character and in the tail, so one cheque can hold both as separate bottles.
const QString kMark1 = QString("22N00000XYZ1") + QString(138, 'A');
const QString kMark2 = QString("22N00000XYZ2") + QString(138, 'B');
// An old-style mark that carries its alccode.
const QString kMark68 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";
// The parent test passes its program folder to the child process in this environment variable.
// Unset or empty, the child tests skip themselves, so a plain run of the whole program doesn't
// kill itself.
const char* const kChildFolder = "ZORNY_TEST_PAY_FOLDER";

// Reads through the global dm, so it looks into whichever database dm points at just then. Results
// are compared as text, so the form of the query matters: a REAL total joined with || reads
// "200.0", while the same column selected alone reads "300".
QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// A position put straight into the grid, its sum computed.
struct Pos {
  // The order of the fields counts. ChecksBeforeClosing fills them by position as goods, quantity,
  // price, mark, storno, and the named initialisers elsewhere must follow the declared order too.
  // A new field belongs at the end, or those rows shift silently.
  QString goods, quantity, price, mark, storno, discount, name = "товар", barcode, code, reg;
};
// Replaces whatever the model held and writes the cells directly, so none of the questions that
// scanning asks (mark, name, price) come up. A test that needs the rows parked in rmk_grid has to
// call ParkRows or ParkChequeRows afterwards.
void FillCheque(TChequeModel& m, const QList<Pos>& rows) {
  m.Clear();
  for (int i = 0; i < rows.size(); ++i) {
    const Pos& r = rows[i];
    // Grid row 0 is the header, so positions count from 1 and GridRowCount is one more than the
    // number of positions: two positions give 3.
    const int row = i + 1;
    m.SetCell(row, ccNumber, QString::number(row));
    m.SetCell(row, ccName, r.name);
    m.SetCell(row, ccGoodsId, r.goods);
    m.SetCell(row, ccQuantity, r.quantity);
    m.SetCell(row, ccPrice, r.price);
    m.SetCell(row, ccDiscount, r.discount);
    // The sum comes from quantity and price alone. The discount is not applied here, so the price
    // given in a Pos is the price after the discount.
    m.SetCell(row, ccSum, RowSumText(r.quantity, r.price));
    m.SetCell(row, ccExciseMark, r.mark);
    m.SetCell(row, ccStorno, r.storno);
    m.SetCell(row, ccBarcode, r.barcode);
    m.SetCell(row, ccQuickCode, r.code);
    m.SetCell(row, ccRegister, r.reg);
  }
}

// The prices and ids are what the expected values below are built on: vodka is 1 at 100.00, bread
// 2 at 45.50, beer 3 at 80, so bread and beer make 125.5. The first goods a test creates by
// selling it gets id 4.
void InsertGoods() {
  dm->ExecSQL(
      "INSERT INTO goods (id, name, code, barcode, price, vid, volume, not_alco, alccode) VALUES "
      "(1, 'Водка Пшеничная 0,5 л', '200', '4600000000022', '100.00', '200', 0.5, 0, ''),"
      "(2, 'Хлеб Бородинский', '12345', '4600000000015', '45.50', '', 0, 1, ''),"
      "(3, 'Пиво Жигулёвское 0,5 л', '', '4600000000046', '80', '500', 0.5, 1, '')",
      true);
}

// The goods above, then the settings of the test.
struct Desk : RmkDesk {
  // The settings function may be empty, as in many table rows, hence the check before the call. It
  // is captured by reference and is often a temporary, so it must be used while the desk is being
  // constructed.
  explicit Desk(int type, const std::function<void()>& settings = {})
      : RmkDesk(type, [&settings] {
          // The goods go in first so that the settings function can change them or add to them;
          // one case below updates the bread's taxs there.
          InsertGoods();
          if (settings) settings();
        }) {}
};

}  // namespace

// Runs three cheques through one desk: a cash sale with change, a second sale that joins the same
// document, and a return that opens its own. The rest of goods 1 goes -2, -3, -2 along the way.
TEST(RmkPay, MainRoadOnTheDemoRegister) {
  // With registration off the vodka can be sold without a mark. Otherwise the scan would stop in
  // mode 10 and wait for one.
  Desk d(frDemo, [] { TSettings::SetValue("RMK", "", "DONT_REGISTER_EGAIS", "1"); });
  d.Scan("4600000000022");
  d.Scan("4600000000022");
  ASSERT_EQ(d.form().ActiveCheque->GridRowCount(), 2);
  // The second scan of the same goods raised the quantity of the first row instead of adding a
  // row, so the grid is still the header and one position.
  EXPECT_EQ(d.form().ActiveCheque->Cell(1, ccQuantity), "2");
  // Two bottles at 100.00 make 200, so 250 given leaves 50 as change.
  d.Type("250", 8);  // F12
  EXPECT_EQ(d.Texts(), "");
  EXPECT_EQ(d.form().stRaschet->text(), "Дано: 250,00 Сдача: 50,00");
  EXPECT_FALSE(d.form().PanelTop->isHidden());
  // Mode 1 is the state after a paid cheque. The other modes met in these tests are 2 for an open
  // cheque, 3 while the cash sum is awaited, 6 for the price, 7 for the quantity, 8 for the name
  // of an unknown barcode and 10 for the mark.
  EXPECT_EQ(d.form().InputMode, 1);
  const QString doc = Val("SELECT id FROM doc");
  // Document kind 2 is a sale and 3 a return. The date is today's date turned into a unix number,
  // which is what lets later cheques of the day find the same document.
  EXPECT_EQ(Val("SELECT tip || '|' || num || '|' || ifnull(podr, 'NULL') || '|' || itogo || '|' || date FROM doc"),
            "2|касса 1|NULL|200.0|" + QString::number(DateToUnix(QDate::currentDate())));
  // In oplata 0 stands for cash and 1 for card. The price keeps the text of the grid, "100.00",
  // while amount and sum come back as numbers.
  EXPECT_EQ(Val("SELECT num || '|' || amount || '|' || price || '|' || sum || '|' || oplata || '|' || goods FROM doc_table"),
            "1|2.0|100.00|200|0|1");
  // The parked rows go once the sale is stored; left behind, they would be taken for an unfinished
  // cheque at the next start.
  EXPECT_EQ(Val("SELECT count(*) FROM rmk_grid"), "0");
  // The row with date 0 holds the current rest. Nothing was in stock, so the sale takes it below
  // zero.
  EXPECT_EQ(Val("SELECT amount FROM rests WHERE goods=1 AND date=0"), "-2");
  // The cheque stays shown until the next goods starts a new one.
  EXPECT_EQ(d.form().ActiveCheque->GridRowCount(), 2);

  d.Scan("4600000000022");
  // Still two rows, but now of a new cheque: the header and one bottle. Had the goods joined the
  // paid cheque, the quantity would have grown and the bottles paid before would be sold again.
  EXPECT_EQ(d.form().ActiveCheque->GridRowCount(), 2);
  d.Type("", 8);
  // Cash with an empty input doesn't pay a sale yet; it asks for the sum first.
  EXPECT_EQ(d.form().InputMode, 3);
  d.Type("", 13);  // the exact sum
  // The second sale went into the document of the first. Its line is numbered 2 and the total
  // grows from 200 to 300.
  EXPECT_EQ(Val("SELECT count(*) FROM doc"), "1");
  EXPECT_EQ(Val("SELECT max(num) || '|' || count(*) FROM doc_table WHERE doc=" + doc), "2|2");
  EXPECT_EQ(Val("SELECT itogo FROM doc"), "300");
  EXPECT_EQ(Val("SELECT amount FROM rests WHERE goods=1 AND date=0"), "-3");

  // Switches the desk to a return. Unlike the sale above, the return is paid by the first empty
  // F12, with no sum asked, and its bottle goes back to the rest.
  d.form().RunOperation(3);  // F6
  d.Scan("4600000000022");
  d.Type("", 8);
  EXPECT_EQ(Val("SELECT tip || '|' || itogo FROM doc WHERE id<>" + doc), "3|100.0");
  EXPECT_EQ(Val("SELECT amount FROM rests WHERE goods=1 AND date=0"), "-2");
  EXPECT_EQ(d.Texts(), "");
}

// Each case gets a new desk, puts its rows straight into the grid and pays by card. A refusal
// shows as the message, the input mode that lets the cashier correct the value, and the row the
// cursor was moved to. The cases with an empty text are the ones that must pass.
TEST(RmkPay, ChecksBeforeClosing) {
  using Row = Pos;
  const struct {
    const char* what;
    std::function<void()> settings;
    QList<Row> rows;
    bool isReturn;
    QString text;
    int mode;  // -1: unchanged (2)
    // The grid row the refusal must select, counted from 1; with 0 the selection is not looked at.
    int selected;
  } cases[] = {
      {"only position cancelled", {}, {{"2", "1", "45.50", "", "1"}}, false, "Пустой чек!", 2, 0},
      {"quantity no number", {}, {{"2", "x", "45.50", "", ""}}, false, "Неверное количество в строке 1!", 7, 1},
      {"quantity 0", {}, {{"2", "1", "45.50", "", ""}, {"2", "0", "45.50", "", ""}}, false,
       "Неверное количество в строке 2!", 7, 2},
      {"quantity -1", {}, {{"2", "-1", "45.50", "", ""}}, false, "Неверное количество в строке 1!", 7, 1},
      {"price 0", {}, {{"2", "1", "0", "", ""}}, false, "Неверная цена в строке 1!", 6, 1},
      {"price no number", {}, {{"2", "1", "", "", ""}}, false, "Неверная цена в строке 1!", 6, 1},
      {"alcohol without a mark", {}, {{"1", "1", "100.00", "", ""}}, false, "Не занесена акцизная марка в строке 1!", 10, 1},
      {"alcohol without a mark, registration off", [] { TSettings::SetValue("RMK", "", "DONT_REGISTER_EGAIS", "1"); },
       {{"1", "1", "100.00", "", ""}}, false, "", 1, 0},
      {"beer above the rest", [] { TSettings::SetValue("SYSTEM", "", "CHECK_BEER", "1"); },
       {{"3", "1", "80", "", ""}, {"3", "1", "80", "", ""}}, false,
       "Строка 2: нет пива на остатках! Текущий остаток 1, в текущем чеке 2. Отключить контроль остатков пива можно в "
       "настройках на закладке ЕГАИС", 2, 2},
      {"return without stock check", [] { TSettings::SetValue("SYSTEM", "", "CHECK_REST", "1"); },
       {{"1", "1", "100.00", kMark1, ""}}, true, "", 1, 0},
      {"alcohol above the rest", [] { TSettings::SetValue("SYSTEM", "", "CHECK_REST", "1"); },
       {{"1", "1", "100.00", kMark1, ""}}, false,
       "Строка 1: нет алкоголя на остатках! Текущий остаток 0, в текущем чеке 1. Отключить контроль остатков алкоголя "
       "можно в настройках на закладке ЕГАИС", 2, 1},
      {"above the cashier's limit", [] { CurrentUser.Id = "5"; CurrentUser.MaxSum = 5000; },
       {{"2", "100", "100", "", ""}}, false, "Превышение максимальной суммы чека!", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d(frDemo, c.settings);
    // One beer in stock serves the beer case: its first row takes 1 of 1 and passes, the second
    // brings the cheque to 2 and is refused, which shows that rows of one goods are added up. The
    // vodka has no rests row, and its message reads that as 0.
    dm->ExecSQL("INSERT INTO rests (org, goods, date, amount) VALUES (1, 3, 0, 1)", true);
    FillCheque(*d.form().ActiveCheque, c.rows);
    d.form().SetReturnMode(c.isReturn);
    d.form().SetInputMode(2);
    // With nothing selected beforehand, the selected row checked below can only come from the
    // refusal.
    d.form().ActiveGrid->clearSelection();
    d.form().ActiveGrid->setCurrentIndex(QModelIndex());
    d.form().RunOperation(9);  // card: no amount asked
    EXPECT_EQ(d.Texts(), c.text);
    EXPECT_EQ(d.form().InputMode, c.mode);
    if (c.selected > 0) {
      EXPECT_EQ(d.form().SelectedRow(), c.selected);
    }
    // CurrentUser is global and outlives the desk. Without the reset the limit of 5000, set to
    // refuse 100 x 100 = 10000, would reach into later tests.
    CurrentUser.Reset();
  }
}

// Sells one position of 750 in every case and compares the exact calls on the register, the
// message, the mode and the line about the change. The recorded PrintCheque arguments read in
// order: 1 for a reversal, 1 for cash, 1 to open the drawer, the cash given, and 1 in list mode.
TEST(RmkPay, PaymentAndPrinting) {
  const struct {
    const char* what;
    // Takes the desk, not just settings, because several cases have to change the fake register
    // k1, which exists only once the desk is built.
    std::function<void(Desk&)> setup;
    QString input;
    int op;
    QList<int> answers;
    QString texts;
    // Calls expected during the payment. IsShiftExpired is dropped from the record before
    // comparing, except in the case whose whole expectation is that one call.
    QStringList k1Calls;
    int mode;
    QString raschet;
  } cases[] = {
      {"cash above the total", {}, "1000", 8, {}, "", {"PrintCheque 0 1 0 1000 0"}, 1, "Дано: 1 000,00 Сдача: 250,00"},
      {"cash below the total, mixed off", {}, "500", 8, {}, "", {}, 3, ""},
      {"cash below the total, mixed on, yes",
       [](Desk&) { TSettings::SetValue("RMK", "", "MIXED_PAYMENTS", "1"); },
       "500", 8, {1}, "Сумма оплаты наличными меньше суммы чека. Оплатить остаток картой?",
       {"PrintCheque 0 1 0 500 0"}, 1, "Дано: 500,00 Карта: 250,00"},
      {"card with the drawer", [](Desk&) { TSettings::SetValue(kSettingRmkOpenDrawer, "1"); }, "", 9, {}, "",
       {"PrintCheque 0 0 1 0 0"}, 1, ""},
      {"card without the right",
       [](Desk&) {
         CurrentUser.Id = "5";
         // All bits set, so every right in the mask is denied, card payment among them.
         CurrentUser.RmkDeny = ~0;
       },
       "", 9, {}, "Нет прав на регистрацию оплаты картой!", {}, 2, ""},
      {"expired shift", [](Desk& d) { d.k1->shiftExpired = true; }, "", 9, {},
       "Смена превысила 24 часа. Нужно сделать отчет с гашением!", {"IsShiftExpired"}, 2, ""},
      {"printing fails", [](Desk& d) {
         d.k1->results["PrintCheque"] = false;
         d.k1->errorText = "Нет бумаги";
         d.k1->modeText = "Режим 2";
       }, "", 9, {}, "", {"PrintCheque 0 0 0 0 0"}, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d(frShtrih);
    d.k1->recordReads = true;
    if (c.setup) c.setup(d);
    // The setup ran after the form was opened, so the form has to take in the changed settings
    // before the sale.
    d.form().ApplySettings();
    d.Resize();
    d.Scan("4600000000015");
    TChequeModel& m = *d.form().ActiveCheque;
    m.SetCell(1, ccQuantity, "1");
    // The bread's 45.50 becomes 750, so that 1000 gives 250 change and 500 leaves 250 for the
    // card. The sum is a cell of its own, so it has to be recalculated after the price is changed
    // by hand.
    m.SetCell(1, ccPrice, "750");
    d.form().RecalcRowSum(1);
    // Drops what opening and scanning recorded, so the comparison sees the payment alone.
    d.k1->calls.clear();
    // Scripted answers to the questions of the window; 1 is the yes to paying the rest by card.
    d.w.p.ui.answers = c.answers;
    d.Type(c.input, c.op);
    QStringList calls = d.k1->calls;
    calls.removeAll("IsShiftExpired");
    // The expired shift must stop the payment right after the question, so here the unfiltered
    // record is compared: one IsShiftExpired and nothing after it.
    if (c.k1Calls == QStringList{"IsShiftExpired"}) calls = d.k1->calls;
    EXPECT_EQ(calls, c.k1Calls);
    EXPECT_EQ(d.Texts(), c.texts);
    EXPECT_EQ(d.form().InputMode, c.mode);
    EXPECT_EQ((d.form().stRaschet->isVisible() ? d.form().stRaschet->text() : QString()).toStdString(), c.raschet.toStdString());
    // A line is stored exactly when the case ends in mode 1; a refused or unprinted cheque leaves
    // doc_table empty.
    EXPECT_EQ(Val("SELECT count(*) FROM doc_table"), c.mode == 1 ? "1" : "0");
    CurrentUser.Reset();
  }
}

// Run only as the child of KilledAfterAFailedStoring: sells a cheque whose
// storing fails, then dies without any clean-up.
TEST(RmkPay, ChildSellsAndIsKilled) {
  const QString folder = qEnvironmentVariable(kChildFolder);
  if (folder.isEmpty()) GTEST_SKIP() << "run by KilledAfterAFailedStoring";
  // The folder is the parent's, so this process opens the very database the parent has prepared.
  // It must be set before DataModuleCreate opens the data.
  InitMisc(folder);
  Tdm db;
  dm = &db;
  ASSERT_TRUE(db.DataModuleCreate());
  TScriptedUI ui;
  TSettings::SetValue(kSettingRmkResolution, "0");
  TSettings::SetValue(kSettingRmkShowMarkirovkaInfo, "0");  // no one answers the notice here
  // The register list takes ownership; fr is a plain pointer into it, kept to set the answers and
  // read the calls.
  auto* fr = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>("K1")));
  // 41 and 7 are the cheque and shift numbers the parent looks for after the restart. Its own
  // register answers 99 and 8, so a number read again instead of kept would show.
  fr->lastDoc = 41;
  fr->shift = 7;
  TFormRMK form;
  form.OpenedFromMain = true;
  form.Org = FirstOrg();
  form.FrType = frShtrih;
  form.AlcoFR = form.TabaccoFR = form.PivoFR = form.DefaultFR = fr;
  fr->Org = form.Org;
  form.show();
  form.AddScannedCode("4600000000015");
  form.AddScannedCode("4600000000046");
  form.RunOperation(9);
  ASSERT_EQ(ui.Texts(), (QStringList{"При сохранении чека в базе данных произошло исключение: диск полон",
                                     "Не удалось сохранить чек в базе данных!"}));
  ASSERT_EQ(fr->calls.filter("PrintCheque").size(), 1);
  // The cheque is paid although it isn't stored: the register printed it, so it must not come back
  // as open and be paid a second time.
  ASSERT_EQ(form.InputMode, 1);
  ASSERT_EQ(form.ActiveCheque->GridRowCount(), 3);
  // Still failing: the next scan says so again and keeps the sale shown.
  form.AddScannedCode("4600000000015");
  // Three rows are the header and the two sold positions. The scanned bread was not added, since a
  // new cheque would have replaced the only view of the unstored sale.
  ASSERT_EQ(form.ActiveCheque->GridRowCount(), 3);
  ASSERT_EQ(form.ActiveCheque->Cell(2, ccName), "Пиво Жигулёвское 0,5 л");
  // SIGKILL can't be caught, so no destructor runs and no transaction is closed in order. It is
  // also the sign of success: a failed ASSERT above ends the process normally, and the parent
  // tells the two apart by the exit status.
  std::raise(SIGKILL);
}

// Prepares a database on which storing fails, lets the child sell and die on it, then checks the
// remains and opens the workplace again in this process.
TEST(RmkPay, KilledAfterAFailedStoring) {
  Workplace w;
  InsertGoods();
  // An ordinary trigger, not a temporary one, because it has to work in the child's own connection
  // to the same file.
  w.p.db->ExecSQL("CREATE TRIGGER fail_second BEFORE INSERT ON doc_table WHEN NEW.num = 2 "
                  "BEGIN SELECT RAISE(ABORT, 'диск полон'); END",
                  true);
  // The child is another process and sees committed data only; an open write transaction here
  // would also keep it from writing.
  w.p.db->Commit();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildFolder, w.p.Folder());
  child.setProcessEnvironment(env);
  // Starts this same test program again, with a filter that runs just the child test.
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RmkPay.ChildSellsAndIsKilled"});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

  // Nothing of the sale is stored, it is all still parked.
  for (const char* table : {"doc", "doc_table", "rests"}) EXPECT_EQ(Val(QString("SELECT count(*) FROM ") + table), "0");
  EXPECT_EQ(Val("SELECT count(*) FROM goods"), "3");
  // Rows above 0 are the parked positions; the negative ones keep other data of the cheque.
  EXPECT_EQ(Val("SELECT count(DISTINCT row) FROM rmk_grid WHERE row>0"), "2");
  // Row -2 keeps what the payment had read, among it the time of the sale, so that a later storing
  // doesn't take new values.
  const QString kept = Val("SELECT value FROM rmk_grid WHERE row=-2");
  // Cuts out the digits between "time":" and the next quote. If the text isn't there the
  // conversion gives 0, which the next check catches.
  const qint64 firstTime = kept.section("\"time\":\"", 1).section('"', 0, 0).toLongLong();
  ASSERT_GT(firstTime, 0) << kept.toStdString();

  // Reopened: stored at once with what the first attempt read, never printed again.
  w.p.db->ExecSQL("DROP TRIGGER fail_second", true);
  auto* fr = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>("K1")));
  // Differs from the child's 41 and 7 on purpose, see the query below.
  fr->lastDoc = 99;
  fr->shift = 8;
  fr->Org = FirstOrg();
  TFormRMK form;
  form.OpenedFromMain = true;
  form.Org = FirstOrg();
  form.FrType = frShtrih;
  form.AlcoFR = form.TabaccoFR = form.PivoFR = form.DefaultFR = fr;
  // Showing the window is enough to store the kept sale; no scan or payment is made first.
  form.show();
  EXPECT_EQ(w.p.ui.Texts().join("|"), "");
  // Each line reads number, goods, cheque, shift, time less the kept time, payment. "1:2:41:7:0:1"
  // therefore means the old cheque and shift numbers, a time difference of 0 and card.
  EXPECT_EQ(Val("SELECT group_concat(num || ':' || goods || ':' || cheque || ':' || smena || ':' || (time - " +
                QString::number(firstTime) + ") || ':' || oplata, ' ') FROM (SELECT * FROM doc_table ORDER BY num)"),
            "1:2:41:7:0:1 2:3:41:7:0:1");
  EXPECT_EQ(Val("SELECT itogo FROM doc"), "125.5");
  EXPECT_EQ(Val("SELECT count(*) FROM rmk_grid"), "0");
  EXPECT_TRUE(fr->calls.filter("PrintCheque").isEmpty());
  // The next scan starts a new cheque.
  form.AddScannedCode("4600000000015");
  EXPECT_EQ(form.ActiveCheque->GridRowCount(), 2);
  EXPECT_EQ(form.InputMode, 2);
}

// The same failure within one process. The sale is tried again when the window is reopened, which
// still fails, and by the next scan, which succeeds and then goes on to start the new cheque.
TEST(RmkPay, FailedStoringIsStoredByTheNextScan) {
  Desk d(frShtrih);
  // A temporary trigger is enough here: only the form is destroyed and opened again, while the
  // database connection stays the same.
  dm->ExecSQL("CREATE TEMP TRIGGER fail_second BEFORE INSERT ON doc_table WHEN NEW.num = 2 "
              "BEGIN SELECT RAISE(ABORT, 'диск полон'); END",
              true);
  d.Scan("4600000000015");
  d.Scan("4600000000046");
  d.Type("", 9);
  ASSERT_EQ(d.form().InputMode, 1);
  EXPECT_EQ(Val("SELECT count(*) FROM doc"), "0");
  // Reopened while storing still fails: said once, the sale shown and kept.
  d.form().close();
  d.form_.reset();
  // Clears the messages of the first failure, so that the text below is what the reopened window
  // said.
  d.w.p.ui.Clear();
  d.Open(frShtrih);
  EXPECT_EQ(d.Texts(), "При сохранении чека в базе данных произошло исключение: диск полон|Не удалось сохранить чек в "
                       "базе данных!");
  EXPECT_EQ(d.form().InputMode, 1);
  EXPECT_EQ(d.form().ActiveCheque->GridRowCount(), 3);
  // With the trigger gone, the scan can store the old sale before it adds its own goods.
  dm->ExecSQL("DROP TRIGGER fail_second", true);
  d.w.p.ui.Clear();
  d.Scan("4600000000015");
  EXPECT_EQ(d.Texts(), "");
  // Two lines with oplata 1 each: both belong to the old card sale, and the newly scanned bread is
  // not among them.
  EXPECT_EQ(Val("SELECT count(*) || '|' || sum(oplata) FROM doc_table"), "2|2");
  EXPECT_EQ(Val("SELECT itogo FROM doc"), "125.5");
  // The one parked row left is the new cheque's; the two of the old sale went with its storing.
  EXPECT_EQ(Val("SELECT count(DISTINCT row) FROM rmk_grid WHERE row>0"), "1");
  EXPECT_EQ(d.form().ActiveCheque->GridRowCount(), 2);
  EXPECT_EQ(d.k1->calls.filter("PrintCheque").size(), 1);
}

// Stores five hand-made rows that carry different gaps: discounts in percent and in money, goods
// without an id, a fractional quantity and a mark on goods with no alccode. It then checks both
// the lines and what the goods book learnt from them.
TEST(RmkPay, StoringCompletesGoods) {
  Desk d(frShtrih);
  TChequeModel& m = *d.form().ActiveCheque;
  // The price in the document is the one before the discount: 900 after 10% gives 1 000,00, and
  // 45.50 after 5 off gives 50,50. The sums stay as paid. Rows 2 and 3 have no goods id, so
  // storing creates goods 4 and 5 for them; 0.350 x 600 is 210.
  FillCheque(m, {
                    {.goods = "2", .quantity = "1", .price = "900", .discount = "10%", .name = "Хлеб Бородинский"},
                    {.quantity = "2", .price = "150", .name = "Пельмени домашние", .barcode = "4600000000077", .code = "77"},
                    {.quantity = "0.350", .price = "600", .name = "Сыр весовой"},
                    {.goods = "2", .quantity = "1", .price = "110", .mark = kMark68, .name = "Водка", .barcode = "4600000000088"},
                    {.goods = "2", .quantity = "1", .price = "45.50", .discount = "5", .name = "Хлеб Бородинский"},
                });
  ASSERT_TRUE(d.form().SaveCheque(false));
  EXPECT_EQ(Val("SELECT group_concat(num || ':' || goods || ':' || price || ':' || sum || ':' || oplata, ' ') FROM "
                "(SELECT * FROM doc_table ORDER BY num)").toStdString(),
            "1:2:1 000,00:900:1 2:4:150:300:1 3:5:600:210:1 4:2:110:110:1 5:2:50,50:45.5:1");
  EXPECT_EQ(Val("SELECT name || '|' || price || '|' || code || '|' || barcode || '|' || not_alco FROM goods WHERE id=4"),
            "Пельмени домашние|150|77|4600000000077|1");
  // The cheese, sold as 0.350, is created with kind 6, while the dumplings, sold as 2, got 1.
  EXPECT_EQ(Val("SELECT not_alco FROM goods WHERE id=5"), "6");
  // The bread learnt the mark's alccode, the alcohol kind and the barcode.
  EXPECT_EQ(Val("SELECT alccode || '|' || vid || '|' || not_alco || '|' || barcode FROM goods WHERE id=2"),
            GetMarkAlccode(kMark68) + "|200|0|4600000000015");
  // Guards the comparison above: were the alccode empty, that check would pass without anything
  // having been learnt.
  EXPECT_FALSE(GetMarkAlccode(kMark68).isEmpty());
  // Goods 2 stands in rows 1, 4 and 5, one piece each.
  EXPECT_EQ(Val("SELECT amount FROM rests WHERE goods=2 AND date=0"), "-3");

  // With the free-price marker the new goods is sold at a free price.
  d.form().FreePriceMarker = "свободная сумма";
  FillCheque(m, {{.quantity = "1", .price = "5", .name = "Пакет"}});
  ASSERT_TRUE(d.form().SaveCheque(true));
  // The card of the new goods gets the word for a free price, not the 5 it was sold for.
  EXPECT_EQ(Val("SELECT price FROM goods WHERE name='Пакет'"), "свободная");
}

// Two registers of two organisations share one cheque. First both print and each organisation gets
// its own document and rests; then the second register fails and the first has to cancel what it
// printed.
TEST(RmkPay, ListModeTwoDocumentsAndReversal) {
  Desk d(frList);
  // A different organisation from K1's is what splits the sale into two documents.
  d.k2->Org.ID = "2";
  dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (2, 'ООО Лоза', '7702000002')", true);
  auto fill = [&] {
    // K2's position stands first in the grid, yet K1 is the first to print, as the second half of
    // the test relies on.
    FillCheque(*d.form().ActiveCheque, {{.goods = "2", .quantity = "1", .price = "45.50", .reg = "K2"},
                                        {.goods = "2", .quantity = "1", .price = "45.50", .reg = "K1"}});
    d.form().SetInputMode(2);
  };
  d.k1->recordReads = d.k2->recordReads = true;
  fill();
  d.Type("", 9);
  EXPECT_EQ(Val("SELECT group_concat(org || ':' || itogo, ' ') FROM (SELECT * FROM doc ORDER BY org)"), "1:45.5 2:45.5");
  EXPECT_EQ(Val("SELECT group_concat(org || ':' || amount, ' ') FROM (SELECT * FROM rests WHERE date=0 ORDER BY org)"),
            "1:-1.0 2:-1.0");
  // K1 was handed one position, its own, not the whole cheque.
  EXPECT_EQ(d.k1->printedItems, QList<int>{1});

  // K2 fails after K1 printed: K1 takes its part back, nothing is stored.
  d.k1->calls.clear();
  d.k2->calls.clear();
  d.k2->results["PrintCheque"] = false;
  d.k2->errorText = "Нет бумаги";
  fill();
  d.Type("", 9);
  // The second call on K1 starts with 1: it is the reversal of the part just printed. K2 has no
  // reversal, since nothing came out of it.
  EXPECT_EQ(d.k1->calls.filter("PrintCheque"), (QStringList{"PrintCheque 0 0 0 0 1", "PrintCheque 1 0 0 0 1"}));
  EXPECT_EQ(d.k2->calls.filter("PrintCheque"), (QStringList{"PrintCheque 0 0 0 0 1"}));
  EXPECT_EQ(d.form().LabelInfo->text(), "Не удалось закрыть чек!\nОшибка кассы Касса 2: Нет бумаги\nСостояние кассы: ");
  // The two lines are those of the first sale; the failed one added none, and the cheque is open
  // again.
  EXPECT_EQ(Val("SELECT count(*) FROM doc_table"), "2");
  EXPECT_EQ(d.form().InputMode, 2);
}

// EGAIS registration through the fake transport module on a recording register.
class RmkPayEgais : public ::testing::Test {
 protected:
  // The desk is built once the fake transport module is known to listen. The form keeps a plain
  // pointer to utm, so both live in the fixture and not in a local scope.
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    d.emplace(frShtrih);
    utm.emplace();
    utm->SetHostPort(fake.Host(), QString::number(fake.Port()));
    d->form().UTM = &*utm;
    // A registration needs the serial number, the next cheque number and the shift number from the
    // register. Refusals below takes them away one at a time.
    d->k1->serial = "9999078900001234";
    d->k1->nextDoc = 12;
    d->k1->checkShift = 3;
    d->k1->recordReads = true;
  }
  // Sells or returns the same two marked bottles by card. The calls are cleared just before
  // paying, so a test sees those of its own payment.
  void Sell(bool isReturn) {
    FillCheque(*d->form().ActiveCheque,
               {{.goods = "1", .quantity = "1", .price = "300", .mark = kMark1, .barcode = "4600000000022"},
                {.goods = "1", .quantity = "1", .price = "300", .mark = kMark2, .barcode = "4600000000022"}});
    d->form().SetReturnMode(isReturn);
    d->form().SetInputMode(2);
    d->k1->calls.clear();
    d->Type("", 9);
  }
  // Counts the registrations sent, not all requests: other paths and methods are left out. The
  // comparison adds 1 or 0 for each request.
  int Posts() {
    int n = 0;
    for (const TFakeUtmRequest& r : fake.Requests()) n += r.Path == "/xml" && r.Method == "POST";
    return n;
  }
  TFakeUtm fake;
  std::optional<Desk> d;
  std::optional<TUTM> utm;
  void TearDown() override {
    utm.reset();
    d.reset();
  }
};

// Sells two bottles and then takes them back. Each cheque is one request however many marks it
// holds, and the return removes the marks from sold_marks again.
TEST_F(RmkPayEgais, SaleAndReturnRegisterTheMarks) {
  Sell(false);
  EXPECT_EQ(d->Texts(), "");
  EXPECT_EQ(Posts(), 1);
  // The order matters: the register is asked for all its numbers before anything is sent, and the
  // slip is printed before the cheque itself.
  EXPECT_EQ(d->k1->calls, (QStringList{"IsShiftExpired", "GetSerialNumber", "GetNextDocNumber", "GetCheckShiftNumber",
                                       "PrintEgaisSlip", "PrintCheque 0 0 0 0 0"}));
  EXPECT_EQ(Val("SELECT count(*) FROM sold_marks WHERE marka IN (" + GetMarkId(kMark1) + "," + GetMarkId(kMark2) + ")"),
            "2");
  Sell(true);
  EXPECT_EQ(Posts(), 2);
  EXPECT_EQ(Val("SELECT count(*) FROM sold_marks"), "0");
  EXPECT_EQ(Val("SELECT group_concat(tip) FROM doc"), "2,3");
}

// Runs each obstacle on the fixture's single desk. What fails before the request stops the sale in
// mode 4 with nothing sent and nothing printed; a slip that fails after it gives a message, but
// the cheque is printed and paid.
TEST_F(RmkPayEgais, Refusals) {
  const struct {
    const char* what;
    std::function<void(Desk&)> setup;
    QString text;
    int mode;
    int posts;
  } cases[] = {
      {"windows printer", [](Desk& d) { d.form().FrType = frWinPrinter; },
       "Для продажи алкоголя необходимо использовать кассовый аппарат, для печати квитанций ЕГАИС на windows-принтере "
       "в разделе ЕГАИС перейдите на закладку Чеки!", 4, 0},
      {"no serial", [](Desk& d) { d.k1->serial.clear(); d.k1->errorText = "Нет связи"; d.k1->modeText = "—"; },
       "Не удалось получить номер фискального накопителя!\r\nОшибка кассы: Нет связи\r\nСостояние кассы: —", 4, 0},
      {"no cheque number", [](Desk& d) { d.k1->nextDoc = -1; },
       "Не удалось получить номер чека от кассы!\r\nОшибка кассы: \r\nСостояние кассы: ", 4, 0},
      {"no shift number", [](Desk& d) { d.k1->checkShift = -1; },
       "Не удалось получить номер смены от кассы!\r\nОшибка кассы: \r\nСостояние кассы: ", 4, 0},
      {"slip not printed", [](Desk& d) { d.k1->results["PrintEgaisSlip"] = false; },
       "Не удалось напечатать квитанцию ЕГАИС!\r\nОшибка кассы: \r\nСостояние кассы: ", 1, 1},
      {"demo register", [](Desk& d) { d.form().FrType = frDemo; }, "", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.ClearRequests();
    d->w.p.ui.Clear();
    // All cases sell the same two marks, so those a finished sale recorded are removed before the
    // next one.
    dm->ExecSQL("DELETE FROM sold_marks", true);
    d->k1->serial = "9999078900001234";
    d->k1->nextDoc = 12;
    d->k1->checkShift = 3;
    // The desk is shared between the cases, so failures, texts and the register type set by one
    // case have to be undone by hand here. A new case that changes another field needs its reset
    // added to this block.
    d->k1->results.clear();
    d->k1->errorText.clear();
    d->k1->modeText.clear();
    d->form().FrType = frShtrih;
    c.setup(*d);
    Sell(false);
    EXPECT_EQ(d->Texts().toStdString(), c.text.toStdString());
    EXPECT_EQ(d->form().InputMode, c.mode);
    EXPECT_EQ(Posts(), c.posts);
    // The cheque is printed once when the case ends as paid and not at all otherwise.
    EXPECT_EQ(d->k1->calls.filter("PrintCheque").size(), c.mode == 1 ? 1 : 0);
  }
}

// The marks are registered before the cheque is printed, so a failed print needs a second request
// that takes them back. It is recognised by the negative price, and neither marks nor a document
// stay behind.
TEST_F(RmkPayEgais, FailedPrintAnswersTheRegistration) {
  d->k1->results["PrintCheque"] = false;
  Sell(false);
  EXPECT_EQ(Posts(), 2);
  const QList<TFakeUtmRequest> r = fake.Requests();
  EXPECT_TRUE(QString::fromUtf8(r.last().Body).contains("price=\"-300.00\""));
  EXPECT_EQ(Val("SELECT count(*) FROM sold_marks"), "0");
  EXPECT_EQ(Val("SELECT count(*) FROM doc"), "0");
}

// With registration off, the marks of a printed cheque are noted in unreg_marks with organisation,
// day and price.
TEST(RmkPay, UnregisteredMarksWithRegistrationOff) {
  Desk d(frShtrih, [] { TSettings::SetValue("RMK", "", "DONT_REGISTER_EGAIS", "1"); });
  auto sell = [&] {
    FillCheque(*d.form().ActiveCheque, {{.goods = "1", .quantity = "1", .price = "300", .mark = kMark1},
                                        {.goods = "1", .quantity = "1", .price = "310", .mark = kMark2}});
    d.form().SetInputMode(2);
    d.Type("", 9);
  };
  sell();
  const QString today = QString::number(DateToUnix(QDate::currentDate()));
  EXPECT_EQ(Val("SELECT group_concat(org || ':' || ifnull(podr, 'N') || ':' || date || ':' || price, ' ') FROM "
                "(SELECT * FROM unreg_marks ORDER BY price)"),
            QString("1:N:%1:300 1:N:%1:310").arg(today));
  // Selling the same two marks again leaves two records, not four.
  sell();
  EXPECT_EQ(Val("SELECT count(*) FROM unreg_marks"), "2");
  // A cheque that was not printed did not open its bottles.
  dm->ExecSQL("DELETE FROM unreg_marks", true);
  d.k1->results["PrintCheque"] = false;
  sell();
  EXPECT_EQ(Val("SELECT count(*) FROM unreg_marks"), "0");
}

// ---------------------------------------------------------------------------
// Money, the payment of several registers, marks of another goods and the
// vendor lookups of a payment.

TEST(RmkPay, MoneyIsExactFromTheGridToTheDocument) {
  // 0.10 + 0.20 is the classic sum that binary fractions miss: added as doubles it gives
  // 0.30000000000000004. The test follows it through the grid total, the register, the change and
  // the stored document.
  Desk d(frShtrih);
  d.k1->recordReads = true;
  FillCheque(*d.form().ActiveCheque, {{.goods = "2", .quantity = "1", .price = "0.10"},
                                      {.goods = "2", .quantity = "1", .price = "0.20"}});
  EXPECT_EQ(d.form().GetChequeTotal().ToString(2), "0.30");
  d.form().SetInputMode(2);
  d.Type("0.30", 8);
  EXPECT_EQ(d.k1->calls.filter("PrintCheque"), QStringList{"PrintCheque 0 1 0 0.3 0"});
  EXPECT_EQ(d.form().stRaschet->text(), "Дано: 0,30 Без сдачи");
  EXPECT_EQ(TDecimal::FromDouble(Val("SELECT itogo FROM doc").toDouble(), 2)->ToString(2), "0.30");
  // SQLite compares the stored number with its own 0.3 without rounding, so a total added up in
  // doubles would give 0 here.
  EXPECT_EQ(Val("SELECT itogo = 0.3 FROM doc"), "1");
  // The sale moved the rests itself: no place waits for a rebuild.
  EXPECT_EQ(Val("SELECT count(*) FROM rests_stale"), "0");

  // A day of small sales: the document's total stays on the cent.
  dm->ExecSQL("DELETE FROM doc; DELETE FROM doc_table", true);
  TChequeModel one;
  FillCheque(one, {{.goods = "2", .quantity = "1", .price = "0.10"}});
  TSaleRegisterPart part;
  part.org = "1";
  // The grid rows that belong to this register, counted from 1 as in the model.
  part.rows = {1};
  TChequeSale sale;
  sale.label = "касса 1";
  sale.date = DateToUnix(QDate::currentDate());
  // 1000 sales of 0.10 must give exactly 100. Adding 0.1 a thousand times in doubles ends slightly
  // below it, so an unrounded running total would fail the comparison.
  for (int i = 0; i < 1000; ++i) SaveSoldCheque(one, sale, {part}, {1, true});
  EXPECT_EQ(Val("SELECT count(*) FROM doc_table"), "1000");
  EXPECT_EQ(Val("SELECT itogo = 100 FROM doc"), "1");
  EXPECT_EQ(TDecimal::FromDouble(Val("SELECT itogo FROM doc").toDouble(), 2)->ToString(2), "100.00");
}

// Checks the division of the payment by itself, without a desk. The registers are served in order:
// each takes cash up to its own total, and the last one takes whatever is left, change included.
TEST(RmkPay, SplitPaymentOverRegisters) {
  // The parsed value is dereferenced without a check, so the amounts in the table must be valid
  // numbers.
  const auto money = [](const char* t) { return *TDecimal::Parse(t); };
  const auto text = [](const QList<TRegisterPayment>& parts) {
    QStringList out;
    for (const TRegisterPayment& p : parts) out << QString(p.cash ? "cash " : "card ") + p.given.ToString();
    return out.join(" | ");
  };
  const QList<TDecimal> totals{money("45.50"), money("300")};
  const struct {
    bool cash;
    const char* given;
    QString parts;
  } cases[] = {
      {true, "0", "cash 0 | cash 0"},
      {false, "0", "card 0 | card 0"},
      {true, "1000", "cash 45.5 | cash 954.5"},   // the change on the last
      {true, "345.50", "cash 45.5 | cash 300"},
      {true, "100", "cash 45.5 | cash 54.5"},     // the rest of the last by card
      {true, "30", "cash 30 | card 0"},           // cash first
  };
  // With totals 45.50 and 300, a given 1000 leaves 954.5 for the second register. A given 30
  // doesn't cover even the first total, so the first gets all 30 and the second is paid by card.
  for (const auto& c : cases) EXPECT_EQ(text(SplitPayment(totals, c.cash, money(c.given))), c.parts) << c.given;
}

// The same division seen from the window: what each register is told to print, and how each line
// is stored.
TEST(RmkPay, ListModeEachRegisterTakesItsPart) {
  const struct {
    const char* what;
    QString input;
    int op;
    // Expected payment of each line as line:oplata. A register that got part of its total in cash
    // is stored as cash (0); 1 means that its whole part went by card.
    QString k1, k2, oplata;
  } cases[] = {
      {"cash with change", "1000", 8, "PrintCheque 0 1 0 45.5 1", "PrintCheque 0 1 0 954.5 1", "1:0 2:0"},
      {"mixed, cash reaches the second", "100", 8, "PrintCheque 0 1 0 45.5 1", "PrintCheque 0 1 0 54.5 1", "1:0 2:0"},
      {"mixed, cash only the first", "30", 8, "PrintCheque 0 1 0 30 1", "PrintCheque 0 0 0 0 1", "1:0 2:1"},
      {"card", "", 9, "PrintCheque 0 0 0 0 1", "PrintCheque 0 0 0 0 1", "1:1 2:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d(frList, [] { TSettings::SetValue("RMK", "", "MIXED_PAYMENTS", "1"); });
    d.k1->recordReads = d.k2->recordReads = true;
    FillCheque(*d.form().ActiveCheque, {{.goods = "2", .quantity = "1", .price = "45.50", .reg = "K1"},
                                        {.goods = "3", .quantity = "1", .price = "300", .reg = "K2"}});
    d.form().SetInputMode(2);
    // The yes for the mixed payment; the cases that ask nothing don't use it.
    d.w.p.ui.answers = {1};
    d.Type(c.input, c.op);
    EXPECT_EQ(d.k1->calls.filter("PrintCheque"), QStringList{c.k1});
    EXPECT_EQ(d.k2->calls.filter("PrintCheque"), QStringList{c.k2});
    // Goods 2 is sold on K1 and goods 3 on K2, so goods less 1 gives the number of the register.
    EXPECT_EQ(Val("SELECT group_concat(num || ':' || oplata, ' ') FROM (SELECT t.oplata, t.goods - 1 AS num FROM "
                  "doc_table t ORDER BY t.goods)"),
              c.oplata);
  }
}

// The vodka is scanned first, then a mark whose alccode belongs to another goods. The position
// must turn into that goods, and neither goods card may pick up data of the other.
TEST(RmkPay, AMarkOfAnotherGoodsSellsThatGoods) {
  Desk d(frShtrih, [] { TSettings::SetValue("RMK", "", "DONT_REGISTER_EGAIS", "1"); });
  // A global hook: the alccode is taken from the mark itself, which the old-style mark allows. It
  // is set back to null at the end so that later tests don't inherit it.
  SetMarkAlccodeLookup(GetMarkAlccode);
  const QString alccode = GetMarkAlccode(kMark68);
  dm->ExecSQL("INSERT INTO goods (id, name, code, barcode, price, vid, volume, not_alco, alccode) VALUES "
              "(4, 'Коньяк Старый 0,5 л', '', '', '500', '200', 0.5, 0, '" + alccode + "')",
              true);
  // A snapshot of both goods cards, taken before the scans and compared after the sale.
  const auto card = [] {
    return Val("SELECT group_concat(id || ':' || ifnull(barcode, '') || ':' || price || ':' || ifnull(alccode, ''), ' ') "
               "FROM (SELECT * FROM goods WHERE id IN (1, 4) ORDER BY id)");
  };
  const QString before = card();
  d.Scan("4600000000022");
  // With registration off the scan doesn't ask for a mark, so the step that waits for one is
  // entered by hand.
  d.form().SetInputMode(10);
  d.Scan(kMark68);
  const TChequeModel& c = *d.form().ActiveCheque;
  // Name, price and sum are now the cognac's. The barcode is empty as on its card; the vodka's,
  // left in the row, could end up on the wrong goods.
  EXPECT_EQ(c.Cell(1, ccName) + "|" + c.Cell(1, ccPrice) + "|" + c.Cell(1, ccSum) + "|" + c.Cell(1, ccBarcode),
            "Коньяк Старый 0,5 л|500|500,00|");
  EXPECT_EQ(d.form().InputMode, 2);
  d.Type("", 9);
  EXPECT_EQ(card(), before);
  EXPECT_EQ(Val("SELECT goods || ':' || price || ':' || sum FROM doc_table"), "4:500:500");
  SetMarkAlccodeLookup(nullptr);
}

// A scan after a paid cheque must clear the total and the change at once, even when the new
// position is still held back by a missing mark.
TEST(RmkPay, TheNextChequeStartsWithoutThePreviousTotals) {
  Desk d(frShtrih);
  d.Scan("4600000000015");
  d.Type("100", 8);
  ASSERT_EQ(d.form().InputMode, 1);
  ASSERT_EQ(d.form().stRaschet->text(), "Дано: 100,00 Сдача: 54,50");
  EXPECT_EQ(d.form().lbItogo->text(), "45,50");
  // The vodka waits for its mark: no payment step shows totals meanwhile.
  d.Scan("4600000000022");
  // Registration is on here, so the vodka is not in the cheque yet, which is why the total reads
  // 0,00 and not 100,00.
  ASSERT_EQ(d.form().InputMode, 10);
  EXPECT_EQ(d.form().lbItogo->text(), "0,00");
  EXPECT_FALSE(d.form().stRaschet->isVisible());
}

// A paid cheque stays on the screen to be read; whatever adds the next
// position, that position starts a new cheque alone. A cheque parked on
// another tab is no paid one: a position added there joins its rows.
TEST(RmkPay, APaidChequeIsNeverSoldAgain) {
  // Each case pays for one bread, then adds the next position in another way and pays again. The
  // first cheque's bread must not turn up in the second one.
  const struct {
    const char* what;
    std::function<void()> settings;
    QStringList steps;  // "scan:", "type:" (then Enter), "keys:" (typed, then Enter), "tab:", "esc", "card"
    QString sold;       // the goods of the second cheque's lines
    QStringList before = {};  // the steps before the first cheque
  } cases[] = {
      {"an unknown barcode named and priced", {}, {"scan:4611111111118", "type:Чай чёрный", "type:120"}, "Чай чёрный"},
      {"the same with another tax system",
       [] {
         TSettings::SetValue("FR", "VIKI", "TAXS", "0");
         TSettings::SetValue("SYSTEM", "", "MULTI_TAXS", "1");
         // The bread of the first cheque gets taxs 1 while the register setting above is 0, so the
         // new goods follows a paid cheque of another tax system.
         dm->ExecSQL("UPDATE goods SET taxs='1' WHERE id=2", true);
       },
       {"scan:4611111111118", "type:Чай чёрный", "type:120"},
       "Чай чёрный"},
      // The barcode is not named: the paid cheque is not paid again.
      {"naming given up", {}, {"scan:4611111111118", "esc", "card", "type:12345"}, "Хлеб Бородинский"},
      {"a new name, its quick code and price", {}, {"type:Пельмени домашние", "type:777", "type:150"}, "Пельмени домашние"},
      {"a quick code", {}, {"type:12345"}, "Хлеб Бородинский"},
      // Typed by hand nearly as fast as a scanner: the keys held as a burst go
      // on to the line, the Enter to the till's own keys, which add the position.
      {"a quick code and Enter typed 20 ms a key with the scanner on", {}, {"keys:12345"}, "Хлеб Бородинский"},
      {"the paid goods' barcode typed", {}, {"type:4600000000015"}, "Хлеб Бородинский"},
      {"a weight barcode",
       [] {
         TSettings::SetValue("RMK", "OBMEN", "", "1");
         TSettings::SetValue("RMK", "OBMEN", "WEIGHT_BC", "22GGGGGWWWWWC");
         // The barcode 2200123004505 read by the mask 22GGGGGWWWWWC gives goods 00123 and weight
         // 00450, with 5 as the check digit. The cheese is found by its barcode 123, without the
         // leading zeros.
         dm->ExecSQL("INSERT INTO goods (id, name, barcode, price, not_alco) VALUES (4, 'Сыр весовой', '123', '600', 6)", true);
       },
       {"scan:2200123004505"},
       "Сыр весовой"},
      {"a scan on the tab of a cheque parked before the payment",
       [] { TSettings::SetInt(kSettingRmkCheqNum, 2); },
       {"tab:2", "scan:4600000000015"},
       "Пиво Жигулёвское 0,5 л;Хлеб Бородинский",
       {"tab:2", "scan:4600000000046", "tab:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d(frShtrih, c.settings);
    auto run = [&](const QStringList& steps) {
      for (const QString& step : steps) {
        if (step.startsWith("scan:"))
          d.Scan(step.mid(5));
        else if (step.startsWith("type:"))
          d.Type(step.mid(5));
        else if (step.startsWith("keys:"))
          d.Keys(step.mid(5), 20);
        else if (step.startsWith("tab:"))
          d.form().ActiveChequeTabs->setCurrentIndex(step.mid(4).toInt() - 1);
        else
          d.form().RunOperation(step == "esc" ? 11 : 9);
      }
    };
    run(c.before);
    d.Scan("4600000000015");
    d.Type("", 9);
    ASSERT_EQ(d.form().InputMode, 1);
    d.w.p.ui.answers = {1};  // the new goods' price is kept
    run(c.steps);
    // The new cheque's positions alone on the screen, then paid.
    const QStringList sold = c.sold.split(';');
    // One row for the header. If the paid bread had stayed in the cheque, there would be one row
    // more.
    EXPECT_EQ(d.form().ActiveCheque->GridRowCount(), sold.size() + 1);
    d.Type("", 9);
    EXPECT_EQ(d.form().InputMode, 1);
    // Two prints in all: the first cheque with one item, the second with its own positions only.
    // This also proves that the "card" step after the given-up naming printed nothing.
    EXPECT_EQ(d.k1->printedItems, (QList<int>{1, int(sold.size())}));
    EXPECT_EQ(Val("SELECT group_concat(g.name, ';') FROM (SELECT goods FROM doc_table ORDER BY num) t "
                  "JOIN goods g ON g.id=t.goods")
                  .toStdString(),
              ("Хлеб Бородинский;" + c.sold).toStdString());
    // One bread from the first cheque and as many as the second one lists, so -1 or -2.
    EXPECT_EQ(Val("SELECT amount FROM rests WHERE goods=2 AND date=0"),
              QString::number(-1 - sold.count("Хлеб Бородинский")));
    // Each name stands once in the goods book: nothing known was created again, and new goods were
    // created once.
    for (const QString& name : sold) EXPECT_EQ(Val("SELECT count(*) FROM goods WHERE name='" + name + "'"), "1");
  }
}

// Two packs of one barcode the goods book does not know yet, each named at
// the till: one goods is created and both lines sell it.
TEST(RmkPay, ABarcodeNamedTwiceMakesOneGoods) {
  Desk d(frShtrih);
  d.w.p.ui.answers = {1, 1};
  // Both codes carry the same product number after 01 and differ in the serial after 21, so they
  // are two packs of barcode 4611111111118.
  for (const char* code : {"0104611111111118215AAAAAAAAAAAA~93abcd", "0104611111111118215BBBBBBBBBBBB~93abcd"}) {
    d.Scan(code);
    // The name is asked for the second pack too, since the goods is created when the sale is
    // stored and not while the cheque is open.
    ASSERT_EQ(d.form().InputMode, 8);
    d.Type("Сок грушевый");
    d.Type("90");
  }
  ASSERT_EQ(d.form().ActiveCheque->GridRowCount(), 3);
  d.Type("", 9);
  ASSERT_EQ(d.form().InputMode, 1);
  EXPECT_EQ(Val("SELECT count(*) || '|' || min(name) || '|' || min(not_alco) FROM goods WHERE barcode='4611111111118'"),
            "1|Сок грушевый|4");
  // Two lines, one distinct goods: the second line found the goods that the first had created
  // moments before.
  EXPECT_EQ(Val("SELECT count(*) || '|' || count(DISTINCT goods) FROM doc_table"), "2|1");
}

// The stock check and the storing both need the alccode of a mark. The fake vendor counts the
// requests to show that the answer is kept for the whole payment.
TEST(RmkPay, EachMarkIsLookedUpOncePerPayment) {
  Desk d(frDemo, [] { TSettings::SetValue("SYSTEM", "", "CHECK_REST", "1"); });
  const QString alccode = "0000000000000012345";
  dm->ExecSQL("INSERT INTO goods (id, name, price, vid, volume, not_alco, alccode) VALUES "
              "(5, 'Вино столовое', '300', '200', 0.75, 0, '" + alccode + "');"
              "INSERT INTO rests (org, goods, date, amount) VALUES (1, 5, 0, 10)",
              true);
  // Atomic because the handler runs on a thread of the HTTP server while the test reads the count
  // on its own.
  std::atomic<int> requests{0};
  TFakeVendor vendor;
  vendor.server.Get("/ean/alcode_to_zorny", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content(alccode.toStdString(), "text/plain");
  });
  vendor.Start();
  QList<Pos> rows;
  // The letters C to G give five different marks; the rest of 10 is enough for all of them.
  for (char k = 'C'; k < 'H'; ++k)
    rows << Pos{.goods = "5", .quantity = "1", .price = "300", .mark = QString("22N00000XYZ") + QChar(k) + QString(138, QChar(k))};
  FillCheque(*d.form().ActiveCheque, rows);
  d.form().SetInputMode(2);
  d.Type("", 9);
  EXPECT_EQ(d.Texts(), "");
  EXPECT_EQ(Val("SELECT count(*) FROM doc_table WHERE goods=5"), "5");
  // Five marks, five requests. A second lookup in a later step of the payment would give 10.
  EXPECT_EQ(requests.load(), 5);
}

// ---------------------------------------------------------------------------
// A printed sale is never lost or printed twice: the program killed at each
// step from the mark written before printing to the commit of the sale, and
// a full disk before and after printing. The recording registers keep what
// they print in files, which outlive the killed program; so does the
// Shtrih-M register over its recording driver object.

namespace {

// Names the step at which the child has to die; set by the parent together with the folder.
const char* const kKillPoint = "ZORNY_TEST_KILL_POINT";

// The registers of the kill table: K1 alone, or K1 and K2 in list mode, each
// printing into a file of the program folder; or a Shtrih-M register alone.
struct KillDesk {
  // Plain pointers; the global register list owns the objects. Empty when the desk runs the
  // Shtrih-M register.
  QList<TFakeFR*> regs;
  std::optional<TFakeShtrih> shtrihDevice;
  TShtrih* shtrih = nullptr;
  std::optional<TFormRMK> form;
  // Used by the child and by the parent on the same folder, so both name the same print files and
  // the parent can count what the dead child printed. The window is opened separately, which
  // leaves room to set the hooks or count the prints first.
  KillDesk(const QString& folder, bool list, bool isShtrih = false) {
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetValue(kSettingRmkShowMarkirovkaInfo, "0");  // no one answers the notice here
    if (isShtrih) {
      shtrihDevice.emplace();
      shtrihDevice->documentsFile = folder + "/printed_shtrih.txt";
      shtrih = static_cast<TShtrih*>(RegisterList().Add(std::make_unique<TShtrih>(kShtrihFrName)));
      shtrih->UNAME = "Штрих-М";
      shtrih->Org = FirstOrg();
      // Short limits, so that an unanswered status is given up after 40 ms and the test doesn't
      // sit through real waits.
      shtrih->RetryLimitMs = 40;
      shtrih->RetryPauseMs = 5;
      shtrih->OpenShiftWaitMs = 0;
      return;
    }
    for (const char* name : {"K1", "K2"}) {
      if (!list && regs.size() == 1) break;
      auto* fr = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>(name)));
      fr->UNAME = QString("Касса ") + name;
      fr->printFile = folder + "/printed_" + name + ".txt";
      // Both registers belong to one organisation, so even in list mode the sale goes into one
      // document.
      fr->Org = FirstOrg();
      regs << fr;
    }
  }
  void Open(bool list) {
    form.emplace();
    form->OpenedFromMain = true;
    form->Org = FirstOrg();
    form->FrType = list ? frList : frShtrih;
    form->AlcoFR = form->TabaccoFR = form->PivoFR = form->DefaultFR = First();
    form->show();
  }
  TFR* First() const { return shtrih ? static_cast<TFR*>(shtrih) : regs.first(); }
  QStringList Printed() const {
    QStringList documents = shtrihDevice ? shtrihDevice->Documents() : QStringList();
    for (TFakeFR* fr : regs) documents += fr->PrintedDocuments();
    return documents;
  }
  // The bread on K1 and the beer on the last register.
  void Sell() {
    // With one register, first and last are the same, so both positions are printed as one cheque;
    // in list mode each register prints one.
    const QString last = shtrih ? shtrih->Name : regs.last()->Name;
    FillCheque(*form->ActiveCheque, {{.goods = "2", .quantity = "1", .price = "45.50", .reg = First()->Name},
                                     {.goods = "3", .quantity = "1", .price = "80", .reg = last}});
    // FillCheque bypasses the scanning, so the rows are parked explicitly. Without it a restart
    // would have no positions to store or to open again.
    form->ParkRows(0);
    form->SetInputMode(2);
    form->ActiveEdit->clear();
    form->RunOperation(9);
  }
  // The form goes first because it holds pointers to registers of the list that is cleared next.
  ~KillDesk() {
    form.reset();
    ClearFRList();
  }
};

// Called from a trigger, this kills the program in the middle of an SQL statement, with the
// transaction of the sale still open.
void DieInSql(sqlite3_context*, int, sqlite3_value**) { std::raise(SIGKILL); }

// Imitates a full disk by refusing inserts into one table under a condition. The trigger is
// temporary, so it dies with the child's connection and the parent finds a database that can be
// written again.
void FullDisk(const char* table, const char* when) {
  dm->ExecSQL(QString("CREATE TEMP TRIGGER full_%1 BEFORE INSERT ON %1 WHEN %2 "
                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                  .arg(table, when),
              true);
}

}  // namespace

// Run only as the child of PrintedSaleSurvivesKillsAndFullDisks.
TEST(RmkPay, ChildSellsUntilThePoint) {
  const QString folder = qEnvironmentVariable(kChildFolder);
  const QString point = qEnvironmentVariable(kKillPoint);
  if (folder.isEmpty() || point.isEmpty()) GTEST_SKIP() << "run by PrintedSaleSurvivesKillsAndFullDisks";
  InitMisc(folder);
  Tdm db;
  dm = &db;
  ASSERT_TRUE(db.DataModuleCreate());
  TScriptedUI ui;
  const bool list = point.startsWith("list");
  const bool shtrih = point.startsWith("shtrih");
  KillDesk desk(folder, list, shtrih);
  // Null for the Shtrih-M desk, whose regs is empty; that branch ends the process before first is
  // used.
  TFakeFR* first = desk.regs.value(0);
  if (shtrih) {
    // The device stops answering the status once, just before the sale, and
    // the program dies as soon as anything of the cheque reaches the device.
    desk.Open(list);
    // One failing answer, queued after the window has opened so that the start can't use it up.
    desk.shtrihDevice->Queue("FNGetStatus", {1});
    desk.shtrihDevice->onCall = [](const QString& method) {
      if (method == "FNOperation" || method == "Sale" || method == "OpenCheck") std::raise(SIGKILL);
    };
    desk.Sell();
    ASSERT_TRUE(desk.shtrihDevice->Documents().isEmpty());
    ASSERT_TRUE(desk.form->LabelInfo->text().startsWith(
        "Не удалось закрыть чек!\nЧек не напечатан: не удалось получить номер документа от кассы Штрих-М"))
        << desk.form->LabelInfo->text().toStdString();
    std::raise(SIGKILL);
  }
  // The hook is called with false before printing and with true after it. Here the mark is already
  // written and nothing has been printed.
  if (point == "marked") first->onPrint = [](bool printed) { if (!printed) std::raise(SIGKILL); };
  // The cheque is out of the register, but the program dies before storing any of it.
  if (point == "printed") first->onPrint = [](bool printed) { if (printed) std::raise(SIGKILL); };
  // Dies as the second register is about to print: K1 has printed its part and K2 has not.
  if (point == "list between") desk.regs.last()->onPrint = [](bool printed) { if (!printed) std::raise(SIGKILL); };
  if (point == "storing") {
    sqlite3_create_function(db.Handle(), "die", 0, SQLITE_UTF8, nullptr, DieInSql, nullptr, nullptr);
    // Fires after the first line is inserted, so the restart must find that line rolled back and
    // store the sale as a whole.
    db.ExecSQL("CREATE TEMP TRIGGER die_storing AFTER INSERT ON doc_table BEGIN SELECT die(); END", true);
  }
  // Row -2 is the mark written before printing. If it can't be written nothing may be printed,
  // since a later start could not tell what happened.
  if (point == "full before") FullDisk("rmk_grid", "NEW.row=-2");
  if (point == "full after")
    first->onPrint = [](bool printed) {
      if (!printed) return;
      // From here on neither the sale nor anything new in rmk_grid can be written, so the restart
      // has just the mark from before the printing to go by.
      FullDisk("doc_table", "1");
      FullDisk("rmk_grid", "1");
    };
  desk.Open(list);
  desk.Sell();
  if (point == "full before") {
    ASSERT_TRUE(first->PrintedDocuments().isEmpty());
    ASSERT_TRUE(desk.form->LabelInfo->text().startsWith("Не удалось закрыть чек!\nЧек не напечатан"))
        << desk.form->LabelInfo->text().toStdString();
    ASSERT_EQ(desk.form->InputMode, 2);
  }
  if (point == "full after") {
    ASSERT_EQ(ui.Texts().value(0), "При сохранении чека в базе данных произошло исключение: database or disk is full");
    ASSERT_EQ(desk.form->InputMode, 1);
  }
  // Reached by "stored", where the sale went through undisturbed, and by the two full-disk cases
  // after their checks.
  std::raise(SIGKILL);
}

// For each step the child sells and is killed; then the workplace is opened on what it left
// behind. Whatever the step, each position must end up printed once, stored once and taken from
// the rests once.
TEST(RmkPay, PrintedSaleSurvivesKillsAndFullDisks) {
  const struct {
    const char* point;
    int printedBefore;  // sales printed when the program died
    QString message;    // said at the restart
  } cases[] = {
      {"marked", 0, "Чек не был напечатан кассой и снова открыт. Проверьте его и оплатите снова."},
      {"printed", 1, ""},
      {"storing", 1, ""},
      {"stored", 1, ""},
      {"full before", 0, ""},
      {"full after", 1, ""},
      {"list between", 1,
       "Чек был напечатан не на всех кассах: продажа напечатавших касс сохранена, остальные позиции остались в чеке."},
      // Without the last number before the sale nothing could tell later
      // whether it printed: the sale is not started.
      {"shtrih, number unread before the sale", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    Workplace w;
    InsertGoods();
    // Makes the goods visible to the child, which opens the database by itself.
    w.p.db->Commit();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFolder, w.p.Folder());
    env.insert(kKillPoint, c.point);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RmkPay.ChildSellsUntilThePoint"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

    const bool list = QString(c.point).startsWith("list");
    KillDesk desk(w.p.Folder(), list, QString(c.point).startsWith("shtrih"));
    // Counted before the window opens. It confirms that the child died at the intended step and
    // not earlier or later.
    ASSERT_EQ(desk.Printed().size(), c.printedBefore);
    desk.Open(list);
    EXPECT_EQ(w.p.ui.Texts().join("|"), c.message);
    // What the registers printed is stored, and only that.
    const int storedLines = Val("SELECT count(*) FROM doc_table").toInt();
    // In list mode each print covers one position, otherwise both. "list between" thus stores 1
    // line for its 1 print, and "printed" stores 2.
    EXPECT_EQ(storedLines, list ? c.printedBefore : 2 * c.printedBefore);
    // An open cheque is paid again: printed once, never a second time.
    if (desk.form->InputMode == 2) {
      desk.form->RunOperation(9);
    }
    const QStringList documents = desk.Printed();
    // Counts the child's and the parent's prints together, since both went to the same files.
    EXPECT_EQ(documents.size(), list ? 2 : 1) << documents.join("\n").toStdString();
    for (const QString& doc : documents) EXPECT_TRUE(doc.startsWith("sale card 0")) << doc.toStdString();
    EXPECT_EQ(Val("SELECT count(*) FROM doc_table"), "2");
    // One piece of each goods: a lost sale would leave no row, a doubled one would show -2.
    EXPECT_EQ(Val("SELECT group_concat(goods || ':' || amount, ' ') FROM (SELECT * FROM rests WHERE date=0 ORDER BY goods)"),
              "2:-1.0 3:-1.0");
    EXPECT_EQ(Val("SELECT count(*) FROM rmk_grid WHERE row<>-1"), "0");
  }
}

// K1 prints, K2 fails, and then K1 can't cancel either. The customer holds a valid cheque from K1,
// so its part has to be stored as a sale while K2's part stays open.
TEST(RmkPay, ListModeReversalThatFailsIsSaidAndKept) {
  TFakeUtm fake;
  ASSERT_TRUE(fake.Listening());
  RegisterUtmDocNodes();
  Desk d(frList);
  TUTM utm;
  utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
  d.form().UTM = &utm;
  d.form().AlcoFR = d.k1;
  d.k1->serial = "9999078900001234";
  d.k1->nextDoc = 12;
  d.k1->checkShift = 3;
  d.k1->recordReads = d.k2->recordReads = true;
  // K1 prints the sale, then fails to print its reversal.
  int prints = 0;
  d.k1->onPrint = [&](bool printed) {
    // Counted before each print: the first is the sale and goes through, the second is the
    // reversal, which is made to fail at that moment.
    if (!printed && ++prints == 2) {
      d.k1->results["PrintCheque"] = false;
      d.k1->errorText = "Нет связи";
    }
  };
  d.k2->results["PrintCheque"] = false;
  d.k2->errorText = "Нет бумаги";
  FillCheque(*d.form().ActiveCheque,
             {{.goods = "1", .quantity = "1", .price = "300", .mark = kMark1, .barcode = "4600000000022", .reg = "K1"},
              {.goods = "1", .quantity = "1", .price = "310", .mark = kMark2, .barcode = "4600000000022", .reg = "K2"}});
  d.form().ParkRows(0);
  d.form().SetInputMode(2);
  d.Type("", 9);
  EXPECT_EQ(d.k1->calls.filter("PrintCheque"), (QStringList{"PrintCheque 0 0 0 0 1", "PrintCheque 1 0 0 0 1"}));
  EXPECT_EQ(d.form().LabelInfo->text(),
            "Не удалось закрыть чек!\nОшибка кассы Касса 2: Нет бумаги\nСостояние кассы: \n"
            "Не удалось отменить чек на кассе Касса 1: Нет связи\nПродажа кассы Касса 1 сохранена.");
  // K1's part is its sale; only K2's position stays open.
  EXPECT_EQ(Val("SELECT group_concat(goods || ':' || price, ' ') FROM doc_table"), "1:300");
  // One of the two bottles, K1's, has left the stock.
  EXPECT_EQ(Val("SELECT amount FROM rests WHERE goods=1 AND date=0"), "-1");
  ASSERT_EQ(d.form().ActiveCheque->GridRowCount(), 2);
  EXPECT_EQ(d.form().ActiveCheque->Cell(1, ccExciseMark), kMark2);
  // K2's position was row 2 and is now the only one, so it is numbered anew, on the screen as well
  // as among the parked rows.
  EXPECT_EQ(d.form().ActiveCheque->Cell(1, ccNumber), "1");
  EXPECT_EQ(Val("SELECT count(DISTINCT row) FROM rmk_grid WHERE row>0"), "1");
  // Nothing of this sale waits to be settled any more; a mark left here would make the next start
  // ask about it again.
  EXPECT_EQ(Val("SELECT count(*) FROM rmk_grid WHERE row=-2"), "0");
  // The EGAIS return leaves K1's bottle out: it was sold.
  const QList<TFakeUtmRequest> posts = fake.Requests();
  ASSERT_GE(posts.size(), 2);
  const QString last = QString::fromUtf8(posts.last().Body);
  EXPECT_TRUE(last.contains(kMark2));
  EXPECT_FALSE(last.contains(kMark1));
  // K1's mark stays recorded as sold, while K2's is free and can be sold when the open position is
  // paid.
  EXPECT_EQ(Val("SELECT count(*) FROM sold_marks WHERE marka=" + GetMarkId(kMark1)), "1");
  EXPECT_EQ(Val("SELECT count(*) FROM sold_marks WHERE marka=" + GetMarkId(kMark2)), "0");
}

TEST(RmkPay, MarksOfEveryChequeAreSettledAtTheStart) {
  Desk d(frShtrih, [] { TSettings::SetValue(kSettingRmkCheqNum, "2"); });
  // The program died while both cheques were marked as being printed (it
  // cannot, but each tab is settled on its own): K1 printed the second one
  // only, its number went from 5 to 6.
  const auto mark = [](int cheque, const QString& price) {
    TChequeModel m;
    FillCheque(m, {{.goods = "2", .quantity = "1", .price = price}});
    // Positions first, then the kept sale: together they are what a program killed during printing
    // leaves in rmk_grid.
    ParkChequeRows(*dm, {cheque, false}, m, 0);
    TUnsavedSale sale;
    sale.date = DateToUnix(QDate::currentDate());
    sale.time = NowUnix();
    TUnsavedRegister r;
    // The last document number before printing. The register now answers 6, so cheque 2 with 5 was
    // printed, and cheque 1 with 6 was not.
    r.before = cheque == 2 ? 5 : 6;
    r.payment.cash = false;
    sale.registers.insert("K1", r);
    KeepUnsavedSale({cheque, false}, sale);
  };
  mark(1, "10");
  mark(2, "20");
  d.k1->lastDoc = 6;
  d.k1->shift = 3;
  d.form().close();
  d.form_.reset();
  d.w.p.ui.Clear();
  // The reopened window settles both tabs: the second cheque is stored silently, the first is
  // announced and opened again.
  d.Open(frShtrih);
  EXPECT_EQ(d.Texts(), "Чек не был напечатан кассой и снова открыт. Проверьте его и оплатите снова.");
  // The line has the price of cheque 2, card as the payment, and the cheque and shift numbers the
  // register gives now, 6 and 3.
  EXPECT_EQ(Val("SELECT price || ':' || oplata || ':' || cheque || ':' || smena FROM doc_table"), "20:1:6:3");
  EXPECT_EQ(Val("SELECT count(*) FROM rmk_grid WHERE cheque=2"), "0");
  EXPECT_EQ(Val("SELECT count(*) FROM rmk_grid WHERE row=-2"), "0");
  EXPECT_EQ(d.form().InputMode, 2);
  EXPECT_EQ(d.form().ActiveCheque->Cell(1, ccPrice), "10");
  EXPECT_TRUE(d.k1->calls.filter("PrintCheque").isEmpty());
}

// When the register can't give its last number, nobody knows whether the kept cheque was printed.
// It must be neither stored nor paid again until the register answers.
TEST(RmkPay, ARegisterThatCannotTellKeepsTheChequeFromBeingPaidAgain) {
  Desk d(frShtrih);
  TChequeModel m;
  FillCheque(m, {{.goods = "2", .quantity = "1", .price = "45.50"}});
  ParkChequeRows(*dm, {1, true}, m, 0);
  TUnsavedSale sale;
  sale.date = DateToUnix(QDate::currentDate());
  sale.time = NowUnix();
  TUnsavedRegister r;
  // The number before the sale; an answer above it means that the cheque came out.
  r.before = 5;
  sale.registers.insert("K1", r);
  KeepUnsavedSale({1, true}, sale);
  // No number to be had from the register, as if the connection were down.
  d.k1->lastDoc = -1;
  d.form().close();
  d.form_.reset();
  d.w.p.ui.Clear();
  d.Open(frShtrih);
  const QString unknown = "Не удалось узнать у кассы, был ли напечатан чек. Проверьте связь с кассой: пока она не "
                          "ответит, чек не будет оплачен снова.";
  // Said at each showing of the window (the start shows it twice today).
  QStringList said = d.w.p.ui.Texts();
  said.removeDuplicates();
  EXPECT_EQ(said, QStringList{unknown});
  EXPECT_EQ(d.form().InputMode, 2);
  d.w.p.ui.Clear();
  // Paying asks the register again and is refused with the same message, so the cheque can't be
  // printed twice.
  d.Type("", 9);
  EXPECT_EQ(d.Texts(), unknown);
  EXPECT_TRUE(d.k1->calls.filter("PrintCheque").isEmpty());
  // Answering, the register says it printed the cheque: stored, not printed again.
  d.k1->lastDoc = 6;
  d.w.p.ui.Clear();
  d.Type("", 9);
  EXPECT_EQ(d.Texts(), "");
  EXPECT_TRUE(d.k1->calls.filter("PrintCheque").isEmpty());
  // Stored under cheque number 6, the one the register reported, for the bread's 45.5.
  EXPECT_EQ(Val("SELECT cheque || ':' || sum FROM doc_table"), "6:45.5");
  EXPECT_EQ(d.form().InputMode, 1);
}
