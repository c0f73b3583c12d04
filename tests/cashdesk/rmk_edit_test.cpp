// Changing the cash workplace's cheque: quantity, price, discount and the
// buyer's contact; storno, the return cheque, cancelling and the drawer.
// Every change must be parked as it stands.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <optional>

#include "cashdesk/cheque_edit.h"
#include "cashdesk/cheque_items.h"
#include "cashdesk/cheque_park.h"
#include "core/misc_dates.h"
#include "rmk_fixture.h"

namespace {

// The barcodes must match the rows Desk inserts, because the steps reach the goods through them.
const QString kCheese = "4600000000015";  // 1000
// Its stored price is the word "свободная", not a number, so a scan leaves the price cell empty
// and the workplace goes to mode 6 to ask for it.
const QString kBread = "4600000000022";   // price asked at the sale
const QString kWine = "4600000000039";    // 300, 0.75 l of a declared kind
const QString kJuice = "4600000000046";   // 200

// A workplace on a fresh database with four goods; EGAIS registration is
// off so that the wine needs no mark.
struct Desk {
  // Must stay declared before f. Members are destroyed in reverse order, so the form goes first
  // and ~Workplace then clears the register list and restores DialogExec. It is also built first,
  // which gives the constructor body its database.
  Workplace w;
  // Optional because the window must not open before the goods and settings are written; the
  // constructor body emplaces it at the right moment.
  std::optional<OpenedForm> f;
  // Not owned here: the register list takes the unique_ptr. Stays null for other register types,
  // and the storno test uses that to tell list mode.
  TFakeFR* second = nullptr;  // list mode only
  explicit Desk(const std::function<void()>& settings = {}, int type = frDemo) {
    // Prices are stored as text, which lets the bread hold a word. The wine alone has not_alco 0
    // and a kind and volume, 200 and 0.75, so a minimum price set for that pair concerns no other
    // goods here.
    dm->ExecSQL(
        "INSERT INTO goods (id, name, code, barcode, price, vid, volume, not_alco) VALUES "
        "(1, 'Сыр Российский', '101', '4600000000015', '1000', '', '', 1),"
        "(2, 'Хлеб Бородинский', '102', '4600000000022', 'свободная', '', '', 1),"
        "(3, 'Вино Каберне 0,75 л', '103', '4600000000039', '300', '200', '0.75', 0),"
        "(4, 'Сок яблочный', '104', '4600000000046', '200', '', '', 1)",
        true);
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetValue("RMK", "", "DONT_REGISTER_EGAIS", "1");
    // Runs after the two defaults, so that a case can override them, and before the form opens, so
    // that the form starts with the case's settings and user rights.
    if (settings) settings();
    f.emplace(type);
    f->fr->Name = "K1";
    form().DefaultFR = f->fr;
    // Added after K1, so it is the second in the list; the chooser answer QVariant(1) lands on it,
    // counting from 0.
    if (type == frList) second = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>("K2")));
  }
  TFormRMK& form() { return f->form; }
  const TChequeModel& cheque() { return *form().ActiveCheque; }

  // scan:<code>, type:<text> (on the input line), op:<operation>,
  // mode:<input mode>, unselect (the header row).
  void Run(const QStringList& steps) {
    for (const QString& step : steps) {
      // Takes everything after the first colon, so a typed text may itself contain colons. For
      // "unselect" it is empty and not used.
      const QString arg = step.section(':', 1);
      if (step.startsWith("scan:"))
        form().AddScannedCode(arg);
      else if (step.startsWith("type:"))
        form().ActiveEdit->setText(arg);
      else if (step.startsWith("op:"))
        form().RunOperation(arg.toInt());
      else if (step.startsWith("mode:"))
        form().SetInputMode(arg.toInt());
      else if (step == "unselect")
        form().ActiveGrid->setCurrentIndex(QModelIndex());
    }
  }
  // Columns of each position, "|" between them and ";" between positions.
  static QString Cells(const TChequeModel& c, const QList<int>& cols) {
    // Rows start at 1 because row 0 is the header. With one column, an empty cheque and a single
    // position with a blank cell both give an empty string; with two columns such a position still
    // gives its "|".
    QStringList rows;
    for (int row = 1; row < c.GridRowCount(); ++row) {
      QStringList cells;
      for (int col : cols) cells << c.Cell(row, col);
      rows << cells.join("|");
    }
    return rows.join(";");
  }
  // What rmk_grid holds, read back as the workplace would.
  QString Parked(const QList<int>& cols) {
    // Loads into a model of its own, so the cheque on screen is left alone and the comparison
    // shows what the database really holds. The load's result and the return flag are dropped;
    // callers judge by the cells.
    TChequeModel parked;
    bool isReturn = false;
    (void)LoadParkedRows(*dm, {1, true}, parked, isReturn);
    return Cells(parked, cols);
  }
  // Matches pure red exactly; another shade would count as not red.
  bool PromptRed() { return form().LabelInfo->palette().color(QPalette::WindowText) == QColor(255, 0, 0); }
};

// Rights are refused by bit: a name at index 3 of RmkRightNames sets the value 8. The name must be
// in that list, since indexOf gives -1 otherwise and the shift would be undefined. Workplace
// resets CurrentUser when built, so call this from the settings callback, which runs later; a
// denial made before the Desk exists would be lost.
void DenyRmkRight(const char* right) {
  CurrentUser.Id = "2";
  CurrentUser.Rights = RightRmk;
  CurrentUser.RmkDeny |= 1 << RmkRightNames().indexOf(right);
}

// Turns the price check on and sets the minimum for kind 200 at 0.75 l, which is the wine. With
// 250, a 30 % discount on 300 would give 210, so it stops at 250.00 and is shown as 16.67% (50 of
// 300). With 350, already above the price, the discount becomes 0.00% and the price stays 300.00.
void MinimumPrice(const char* minimum) {
  TSettings::SetValue("SYSTEM", "EGAIS", "PRICE", "1");
  TSettings::SetValue("EGAIS", "MINPRICE_075", "200", minimum);
}

}  // namespace

// Runs each row of the table on a desk of its own and compares the cheque twice, on screen and as
// read back from the database. Refused entries go through the same checks, so a refusal must leave
// both copies as they were.
TEST(RmkEdit, QuantityPriceAndDiscount) {
  // The cheese as scanned, which is also what a refused change must leave. The price cell keeps
  // the stored text, while the sum is formatted with grouped digits and a comma.
  const QString cheese = "1|1000||1 000,00";
  // Filled by position, so a new field belongs at the end with a default; otherwise the existing
  // rows shift or need editing.
  const struct {
    const char* name;
    // An empty {} gives a null function, which Desk tests before calling.
    std::function<void()> settings;
    QStringList steps;
    // Given to the questions in the order they come up. For the discount question 1 takes the
    // whole cheque and 2 the last position; with the first of two positions selected no question
    // comes, so no answer is needed.
    QList<int> answers;
    // A new discount replaces the old one instead of adding to it: 1000 with 10 and then 20 gives
    // 800.00, not 720.00, because the undiscounted price is worked out first.
    QString rows;  // quantity|price|discount|sum
    int mode;
    // Questions and error messages alike, joined with "|" in the order shown. An empty string
    // means that the workplace kept silent, which some refusals do: they colour the prompt or just
    // stay in the entry mode.
    QString texts;
    bool red = false;             // the prompt shown in red
    // The column's state at the end. A discount taken back hides it again although the cells still
    // read "0,0%", but a discount cut to "0.00%" by the minimum price leaves it shown.
    bool discountShown = false;
  } cases[] = {
      {"a number typed, then the quantity key", {}, {"scan:" + kCheese, "type:2", "op:0"}, {}, "2|1000||2 000,00", 2, ""},
      {"the quantity key on an empty line", {}, {"scan:" + kCheese, "op:0"}, {}, cheese, 7, ""},
      {"the quantity with a comma, entered",
       {},
       {"scan:" + kCheese, "op:0", "type:1,5", "op:13"},
       {},
       "1.5|1000||1 500,00",
       2,
       ""},
      {"a quantity of a position without price asks for the price",
       {},
       {"scan:" + kBread, "mode:7", "type:2", "op:13"},
       {},
       "2|||",
       6,
       ""},
      {"then its price", {}, {"scan:" + kBread, "type:45.5", "op:13"}, {}, "1|45.5||45,50", 2, ""},
      // Blanks between digit groups are not counted and not kept.
      {"a price typed in groups", {}, {"scan:" + kBread, "type:1 234,50", "op:13"}, {}, "1|1234.50||1 234,50", 2, ""},
      {"a price typed in thin groups", {}, {"scan:" + kBread, "type:1\u2009234,50", "op:13"}, {}, "1|1234.50||1 234,50",
       2, ""},
      {"a price in groups still too long", {}, {"scan:" + kBread, "type:12 345 678", "op:13"}, {}, "1|||", 6,
       "Неверное значение цены!"},
      {"a quantity typed in groups",
       {},
       {"scan:" + kCheese, "op:0", "type:1 000", "op:13"},
       {},
       "1000|1000||1 000 000,00",
       2,
       ""},
      {"an empty Enter without price", {}, {"scan:" + kBread, "op:13"}, {}, "1|||", 6, "Неверное значение цены!"},
      {"a price typed in the Russian layout", {}, {"scan:" + kCheese, "type:99б90", "op:1"}, {}, "1|99.90||99,90", 2, ""},
      {"the price key on an empty line, then Enter keeps the price",
       {},
       {"scan:" + kCheese, "op:1", "op:13"},
       {},
       cheese,
       2,
       ""},
      {"a price of eight characters", {}, {"scan:" + kCheese, "type:12345678", "op:1"}, {}, cheese, 2,
       "Неверное значение цены!"},
      {"a quantity of eight characters", {}, {"scan:" + kCheese, "op:0", "type:12345678", "op:13"}, {}, cheese, 7, "",
       true},
      {"the price key while paying", {}, {"scan:" + kCheese, "mode:3", "type:5", "op:1"}, {}, cheese, 3, "", true},
      {"discount 10, then 20 from the undiscounted price",
       {},
       {"scan:" + kCheese, "type:10", "op:27", "type:20", "op:27"},
       {},
       "1|800.00|20,0%|800,00",
       2,
       "",
       false,
       true},
      {"the discount key toggles the discount entry",
       {},
       {"scan:" + kCheese, "op:27", "type:12.5", "op:13"},
       {},
       "1|875.00|12,5%|875,00",
       2,
       "",
       false,
       true},
      {"discount 100", {}, {"scan:" + kCheese, "type:100", "op:27"}, {}, cheese, 2, "Неверное значение скидки!"},
      {"a discount of a position without price", {}, {"scan:" + kBread, "mode:2", "type:5", "op:27"}, {}, "1|||", 6,
       "Неверное значение цены!"},
      {"the whole cheque",
       {},
       {"scan:" + kCheese, "scan:" + kJuice, "scan:" + kWine, "type:10", "op:27"},
       {1},
       "1|900.00|10,0%|900,00;1|180.00|10,0%|180,00;1|270.00|10,0%|270,00",
       2,
       "Сделать скидку на весь чек?",
       false,
       true},
      {"the last position only",
       {},
       {"scan:" + kCheese, "scan:" + kJuice, "type:10", "op:27"},
       {2},
       "1|1000||1 000,00;1|180.00|10,0%|180,00",
       2,
       "Сделать скидку на весь чек?",
       false,
       true},
      {"a discount of the first of two asks nothing",
       {},
       {"scan:" + kCheese, "scan:" + kJuice, "op:6", "type:10", "op:27"},
       {},
       "1|900.00|10,0%|900,00;1|200||200,00",
       2,
       "",
       false,
       true},
      {"the whole cheque's discount taken back",
       {},
       {"scan:" + kCheese, "scan:" + kJuice, "type:10", "op:27", "type:0", "op:27"},
       {1, 1},
       "1|1000.00|0,0%|1 000,00;1|200.00|0,0%|200,00",
       2,
       "Сделать скидку на весь чек?|Отменить скидку для всего чека?"},
      {"the minimum retail price stops the discount",
       [] { MinimumPrice("250"); },
       {"scan:" + kWine, "type:30", "op:27"},
       {},
       "1|250.00|16.67%|250,00",
       2,
       "",
       false,
       true},
      {"a price already below the minimum gets no discount",
       [] { MinimumPrice("350"); },
       {"scan:" + kWine, "type:10", "op:27"},
       {},
       "1|300.00|0.00%|300,00",
       2,
       "",
       false,
       true},
      {"no minimum without the price check",
       [] {
         // Must come first: it also switches the price check on, and the next line switches it off
         // again. The minimum then has no effect and 30 % off 300 gives the full 210.00.
         MinimumPrice("250");
         TSettings::SetValue("SYSTEM", "EGAIS", "PRICE", "0");
       },
       {"scan:" + kWine, "type:30", "op:27"},
       {},
       "1|210.00|30,0%|210,00",
       2,
       "",
       false,
       true},
      // Zero or less would sell at a loss or refund without a return cheque.
      {"quantity 0", {}, {"scan:" + kCheese, "op:0", "type:0", "op:13"}, {}, cheese, 7, "", true},
      {"quantity -1", {}, {"scan:" + kCheese, "op:0", "type:-1", "op:13"}, {}, cheese, 7, "", true},
      {"quantity 0 typed in mode 2", {}, {"scan:" + kCheese, "type:0", "op:0"}, {}, cheese, 7, ""},
      {"price 0", {}, {"scan:" + kBread, "type:0", "op:13"}, {}, "1|||", 6, "Неверное значение цены!"},
      {"discount -5", {}, {"scan:" + kCheese, "type:-5", "op:27"}, {}, cheese, 2, "Неверное значение скидки!"},
      {"no right to change prices",
       [] { DenyRmkRight("price"); },
       {"scan:" + kCheese, "type:500", "op:1", "type:10", "op:27"},
       {},
       cheese,
       2,
       "Нет прав на изменение цены!|Нет прав на изменение цены!"},
      {"no right needed for a missing price",
       [] { DenyRmkRight("price"); },
       {"scan:" + kBread, "type:60", "op:13"},
       {},
       "1|60||60,00",
       2,
       ""},
  };
  // The order must match the layout of the rows field, for the screen and the parked copy alike.
  const QList<int> cols{ccQuantity, ccPrice, ccDiscount, ccSum};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d(c.settings);
    // Set before the steps run, because the questions come up in the middle of them.
    d.w.p.ui.answers = c.answers;
    d.Run(c.steps);
    EXPECT_EQ(Desk::Cells(d.cheque(), cols).toStdString(), c.rows.toStdString());
    EXPECT_EQ(d.form().InputMode, c.mode);
    EXPECT_EQ(d.w.p.ui.Texts().join("|").toStdString(), c.texts.toStdString());
    EXPECT_EQ(d.PromptRed(), c.red);
    EXPECT_EQ(!d.form().Grid1->isColumnHidden(ccDiscount), c.discountShown);
    // Same expected text as for the screen: a change that reached the grid but not rmk_grid fails
    // here.
    EXPECT_EQ(d.Parked(cols).toStdString(), c.rows.toStdString());
  }
}

// Follows the contact through both ways of entering it, a refusal while paying, and the two mode
// changes that drop it. The steps build on each other, so their order matters.
TEST(RmkEdit, BuyerContactLastsForTheCheque) {
  Desk d;
  // With text already on the line the contact key takes it at once, without passing through mode
  // 5.
  d.Run({"scan:" + kCheese, "type:buyer@example.ru", "op:7"});
  EXPECT_EQ(d.form().CustomerContact, "buyer@example.ru");
  EXPECT_EQ(d.form().InputMode, 2);
  // The line must be cleared, or the address would still stand there for the next entry.
  EXPECT_TRUE(d.form().ActiveEdit->text().isEmpty());

  // The key on an empty line asks for it; Enter takes it, an empty one clears it.
  d.Run({"op:7"});
  EXPECT_EQ(d.form().InputMode, 5);
  d.Run({"type:+79001234567", "op:13"});
  EXPECT_EQ(d.form().CustomerContact, "+79001234567");
  EXPECT_EQ(d.form().InputMode, 2);
  // The first key opens the entry, and Enter on the empty line then removes the phone number taken
  // before.
  d.Run({"op:7", "op:13"});
  EXPECT_TRUE(d.form().CustomerContact.isEmpty());

  // Not while paying; a closed or emptied cheque forgets it.
  d.Run({"type:buyer@example.ru", "op:7", "mode:3", "op:7"});
  EXPECT_TRUE(d.PromptRed());
  // The refused key must not cost the cheque the contact it already has.
  EXPECT_EQ(d.form().CustomerContact, "buyer@example.ru");
  d.Run({"mode:1"});
  EXPECT_TRUE(d.form().CustomerContact.isEmpty());
  // The contact was just dropped by mode 1, so it is entered again to show that mode 0 drops it as
  // well.
  d.Run({"mode:2", "type:buyer@example.ru", "op:7", "mode:0"});
  EXPECT_TRUE(d.form().CustomerContact.isEmpty());
}

// The function rebuilds the undiscounted price from the two cells and then applies the new
// percent. 900.00 with 10,0% goes back to 1000; 950 with an amount of 50 is also 1000, so 10 %
// gives 900.00. An unreadable percent counts as no discount, so 1000 becomes 950.00 at 5 %.
TEST(RmkEdit, DiscountCellsFromEitherKindOfDiscount) {
  const struct {
    QString price, discount;
    // The whole new discount, not a change to the old one; 0 restores the full price. The price
    // uses the exact value, 1500 less 33.33 % being 1000.05, though the cell shows 33,3%.
    double percent;
    QString newPrice, newDiscount;
  } cases[] = {
      {"1000", "", 10, "900.00", "10,0%"},
      {"900.00", "10,0%", 0, "1000.00", "0,0%"},
      {"950", "50", 10, "900.00", "10,0%"},      // an amount off
      {"1000", "abc%", 5, "950.00", "5,0%"},     // no number before "%"
      {"1500", "", 33.33, "1000.05", "33,3%"},   // one decimal shown
  };
  for (const auto& c : cases) {
    // Copies, because both cells are rewritten in place and the failure text below needs the
    // original inputs.
    QString price = c.price, discount = c.discount;
    EXPECT_TRUE(DiscountCells(price, discount, c.percent, "", ""));
    EXPECT_EQ(price, c.newPrice) << c.price.toStdString() << " " << c.discount.toStdString();
    EXPECT_EQ(discount, c.newDiscount) << c.price.toStdString() << " " << c.discount.toStdString();
  }
  QString price = "", discount = "10,0%";
  // Without a price there is nothing to reckon from: the call reports false and the discount cell
  // must keep its old text.
  EXPECT_FALSE(DiscountCells(price, discount, 5, "", ""));
  EXPECT_EQ(discount, "10,0%");
}

TEST(RmkEdit, StornoReturnCancelAndDrawer) {
  // A storno is logged when the setting is on and the cashier has no right to cancel. Both are
  // needed: a case in the table sets the first alone and expects no row.
  const auto logging = [] {
    TSettings::SetValue("RMK", "", "REG_STORNO", "1");
    DenyRmkRight("cancel");
  };
  const struct {
    const char* name;
    std::function<void()> settings;
    QStringList steps;
    QList<int> answers;
    // Keyed by command name. A command missing here succeeds, as the plain cancelling case shows;
    // false makes the register refuse it.
    QHash<QString, bool> results;  // the register's answers
    // One flag per position, so ";1" means two positions with the second cancelled. A single
    // position that is not cancelled gives an empty string, as an empty cheque does.
    QString rows;                  // storno flag of each position
    int mode;
    QString texts;
    // Commands that reached K1. In list mode it stays empty, since the drawer belongs to the
    // register picked in the chooser.
    QStringList calls;
    // Counts presses that were logged, not positions: a second storno of the same position leaves
    // its flag at 1 but adds a second row.
    int logged = 0;  // storno rows
    int type = frDemo;
    // An invalid QVariant stands for a dismissed chooser, after which no drawer is opened.
    QList<QVariant> chosen = {};  // the register chooser's answers
  } cases[] = {
      {"storno of the selected position", {}, {"scan:" + kCheese, "scan:" + kJuice, "op:2"}, {}, {}, ";1", 2, "", {}},
      {"storno on the header row", {}, {"scan:" + kCheese, "unselect", "op:2"}, {}, {}, "", 2, "", {}},
      {"storno while asked for a price", {}, {"scan:" + kBread, "op:2"}, {}, {}, "1", 2, "", {}},
      {"storno in an empty cheque", {}, {"op:2"}, {}, {}, "", 0, "", {}},
      {"storno logged", logging, {"scan:" + kCheese, "op:2"}, {}, {}, "1", 2, "", {}, 1},
      {"storno twice, logged twice", logging, {"scan:" + kCheese, "op:2", "op:2"}, {}, {}, "1", 2, "", {}, 2},
      {"no log while the cashier may cancel",
       [] { TSettings::SetValue("RMK", "", "REG_STORNO", "1"); },
       {"scan:" + kCheese, "op:2"},
       {},
       {},
       "1",
       2,
       "",
       {}},
      {"a return with an open cheque", {}, {"scan:" + kCheese, "op:3"}, {}, {}, "", 2,
       "Необходимо закрыть или отменить чек!", {}},
      {"cancelling with nothing to cancel", {}, {"scan:" + kCheese, "mode:1", "type:5", "op:4"}, {}, {}, "", 1, "", {}},
      {"cancelling refused by the cashier", {}, {"scan:" + kCheese, "op:4"}, {2}, {}, "", 2, "Отменить текущий чек?",
       {}},
      {"cancelling", {}, {"scan:" + kCheese, "op:4"}, {1}, {}, "", 0, "Отменить текущий чек?", {"CancelCheck"}},
      {"the register refuses, the cashier insists",
       {},
       {"scan:" + kCheese, "op:4"},
       {1, 1},
       {{"CancelCheck", false}},
       "",
       0,
       "Отменить текущий чек?|Операция отмены чека на кассе завершилась с ошибкой: Нет бумаги. Отменить чек все равно?",
       {"CancelCheck"}},
      {"the register refuses, the cheque stays",
       {},
       {"scan:" + kCheese, "op:4"},
       {1, 2},
       {{"CancelCheck", false}},
       "",
       2,
       "Отменить текущий чек?|Операция отмены чека на кассе завершилась с ошибкой: Нет бумаги. Отменить чек все равно?|"
       "Не удалось отменить чек\r\nОшибка кассы: Нет бумаги\r\nСостояние кассы: Открыт чек",
       {"CancelCheck"}},
      {"no right to cancel", [] { DenyRmkRight("cancel"); }, {"scan:" + kCheese, "op:4"}, {}, {}, "", 2,
       "Нет прав на отмену чека!", {}},
      {"the drawer with an open cheque", {}, {"scan:" + kCheese, "op:16"}, {}, {}, "", 2, "", {"OpenDrawer"}},
      {"the drawer refused",
       {},
       {"op:16"},
       {},
       {{"OpenDrawer", false}},
       "",
       0,
       "Не удалось открыть ящик\r\nОшибка кассы: Нет бумаги\r\nСостояние кассы: Открыт чек",
       {"OpenDrawer"}},
      {"the drawer's register not chosen", {}, {"op:16"}, {}, {}, "", 0, "", {}, 0, frList, {QVariant()}},
      {"the drawer of the chosen register", {}, {"op:16"}, {}, {}, "", 0, "", {}, 0, frList, {QVariant(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d(c.settings, c.type);
    // Set once the form is open, so a scripted refusal concerns the steps and not the opening. The
    // error text appears in the cashier's question and in the final message, the mode text in the
    // final message alone.
    d.f->fr->results = c.results;
    d.f->fr->errorText = "Нет бумаги";
    d.f->fr->modeText = "Открыт чек";
    d.w.p.ui.answers = c.answers;
    d.w.p.ui.values = c.chosen;
    // Read before the steps so that the logged date can be checked against a range instead of a
    // fixed value.
    const qint64 before = NowUnix();
    d.Run(c.steps);
    EXPECT_EQ(Desk::Cells(d.cheque(), {ccStorno}).toStdString(), c.rows.toStdString());
    EXPECT_EQ(d.form().InputMode, c.mode);
    EXPECT_EQ(d.w.p.ui.Texts().join("|").toStdString(), c.texts.toStdString());
    EXPECT_EQ(d.f->fr->calls, c.calls);
    // Mode 1 stands for a closed cheque, and there the screen and the parked rows are not
    // compared.
    if (c.mode != 1) {
      // The name is compared along with the flag, so that a position without storno still leaves a
      // trace in the text and a lost row is noticed.
      EXPECT_EQ(d.Parked({ccName, ccStorno}).toStdString(), Desk::Cells(d.cheque(), {ccName, ccStorno}).toStdString());
    }
    EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM storno", QString()).toInt(), c.logged);
    // With no rows min(date) would be NULL, so the dates are checked just for the cases that log.
    if (c.logged > 0) {
      const qint64 date = dm->GetFirstValue("SELECT min(date) FROM storno", QString()).toLongLong();
      EXPECT_GE(date, before);
      EXPECT_LE(date, NowUnix());
    }
    if (d.second) {
      EXPECT_EQ(d.second->calls, c.chosen.value(0).isValid() ? QStringList{"OpenDrawer"} : QStringList{});
      // Stops the test here if the chooser did not come up exactly once, because the next line
      // indexes the first request.
      ASSERT_EQ(d.w.p.ui.asked.size(), 1);
      EXPECT_EQ(d.w.p.ui.asked[0].request.Prompt, "Выберите кассу для открытия ящика");
    }
  }
}

TEST(RmkEdit, StornoLogHoldsThePosition) {
  Desk d([] {
    TSettings::SetValue("RMK", "", "REG_STORNO", "1");
    DenyRmkRight("cancel");
  });
  d.Run({"scan:" + kWine, "type:10", "op:27", "op:2"});
  // Joining with || gives NULL as soon as one column is NULL, so this also proves that the blank
  // tax, mark and ss columns are empty texts. The row holds the discounted values, 300 less 10 %
  // being 270, with the price and the sum each in the format of its own cell.
  EXPECT_EQ(dm->GetFirstValue("SELECT goods||'|'||amount||'|'||price||'|'||discount||'|'||tax||'|'||sum||'|'||goods_id||"
                              "'|'||mark||'|'||barcode||'|'||code||'|'||ss FROM storno",
                              QString()),
            "Вино Каберне 0,75 л|1|270.00|10,0%||270,00|3||4600000000039|103|");
  // The cancelled position counts no more.
  EXPECT_TRUE(d.form().GetChequeTotal().IsZero());
}

// Checks the flag, its label and its parked mark together, so that the three cannot drift apart.
TEST(RmkEdit, ReturnChequeOnlyBetweenCheques) {
  Desk d;
  d.Run({"op:3"});
  EXPECT_TRUE(d.form().ReturnCheque);
  EXPECT_FALSE(d.form().stVozvrat1->isHidden());
  // The return state is parked as a row numbered -1, apart from the goods, whose rows start at 1.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM rmk_grid WHERE row=-1", QString()), "1");
  // It stays with the cheque's first goods; a second press in mode 1 takes it back.
  d.Run({"scan:" + kCheese});
  EXPECT_TRUE(d.form().ReturnCheque);
  d.Run({"mode:1", "op:3", "op:3"});
  EXPECT_FALSE(d.form().ReturnCheque);
  EXPECT_TRUE(d.form().stVozvrat1->isHidden());
  // Taking the return back must remove the parked mark too, not just hide the label.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM rmk_grid WHERE row=-1", QString()), "0");
}
