// The register of a shop without a fiscal register: the plain cheque drawn
// line by line on a printer, and what it answers without a device.
#include <gtest/gtest.h>

#include <QPagedPaintDevice>
#include <QTemporaryDir>

#include "core/settings.h"
#include "fiscal/wp.h"
#include "services/program_settings.h"
#include "services/slip_paint.h"
#include "support/print_capture.h"
#include "support/test_env.h"

// googletest looks these up through the argument's own namespace, so they stand at global scope
// beside QString and not in the unnamed namespace below. Without them a failed comparison would
// not show the text in readable form.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

// Quantity and price come as text, so 99.9 reaches TDecimal without passing through a binary
// floating-point value. The parse results are dereferenced at once, so callers must pass valid
// decimal literals.
TChequeItem Item(const QString& name, const char* quantity, const char* price, bool cancelled = false) {
  TChequeItem item;
  item.name = name;
  item.quantity = *TDecimal::Parse(quantity);
  item.price = *TDecimal::Parse(price);
  item.cancelled = cancelled;
  return item;
}

// Settings of a shop, and the printer "Чековый" recording what it gets.
struct Printing {
  // Declared first, so it exists before the constructor body writes settings and is destroyed
  // after the other members.
  TTestProgram p;
  // Held jointly with the printer made by the hook, so a test can still read the lines once
  // PrintCheque has returned.
  std::shared_ptr<TPrintRecord> record = std::make_shared<TPrintRecord>();
  int printersMade = 0;
  Printing() {
    TSettings::SetValue(kSettingChequePrinter, "Чековый");
    TSettings::SetValue(kSettingChequeShopName, "Магазин у дома");
    // The hook captures this object by address, so a Printing must stay where it was built for as
    // long as anything prints. A null answer for another name plays the part of a printer that is
    // not installed.
    SetPrinterByNameHook([this](const QString& name) -> std::unique_ptr<QPagedPaintDevice> {
      if (name != "Чековый") return nullptr;
      ++printersMade;
      return std::make_unique<TRecordingPrinter>(record);
    });
  }
  // Takes the hook away before the captured object dies; a later print would otherwise call into a
  // destroyed Printing.
  ~Printing() { SetPrinterByNameHook(nullptr); }
};

}  // namespace

TEST(WinPrinter, ChequeLinesForEachPayment) {
  const struct {
    const char* name;
    bool isReturn, cash;
    // With cash set, "0" stands for exact payment: the cheque then says "Оплачено наличными" and
    // has no line for change or card.
    const char* given;
    QList<TChequeItem> items;
    QStringList lines;  // from the first position on
  } cases[] = {
      {"quantity 1 gives the short price line; 2.5 the long one; exact cash", false, true, "0",
       {Item("Хлеб", "1", "99.9"), Item("Сыр", "2.5", "10")},
       {"1. Хлеб", "99.90 руб.", "2. Сыр", "2.500 * 10.00 руб. =  25.00 руб.", "ИТОГО", "124.90 руб.",
        "Оплачено наличными", "ПОДПИСЬ______________"}},
      {"more cash than the total: change", false, true, "1000", {Item("Вино", "1", "750")},
       {"1. Вино", "750.00 руб.", "ИТОГО", "750.00 руб.", "Наличными 1000.00 руб.", "Сдача     250.00 руб.",
        "ПОДПИСЬ______________"}},
      {"less cash than the total: the card line first", false, true, "500", {Item("Вино", "1", "750")},
       {"1. Вино", "750.00 руб.", "ИТОГО", "750.00 руб.", "Картой    250.00 руб.", "Наличными 500.00 руб.",
        "ПОДПИСЬ______________"}},
      {"card; a cancelled row is neither numbered nor counted", false, false, "0",
       {Item("Отменён", "1", "5", true), Item("Вино", "3", "0.1")},
       {"1. Вино", "3.000 * 0.10 руб. =  0.30 руб.", "ИТОГО", "0.30 руб.", "Оплачено картой", "ПОДПИСЬ______________"}},
      {"return in cash", true, true, "0", {Item("Вино", "1", "750")},
       {"1. Вино", "750.00 руб.", "ИТОГО", "750.00 руб.", "Возвращено наличными", "ПОДПИСЬ______________"}},
      {"return to the card", true, false, "0", {Item("Вино", "1", "750")},
       {"1. Вино", "750.00 руб.", "ИТОГО", "750.00 руб.", "Возвращено на карту", "ПОДПИСЬ______________"}},
  };
  // Each case gets its own settings, record and register, so no lines carry over. The amounts
  // follow from the items: 1 * 99.90 + 2.5 * 10.00 = 124.90; cash of 1000 for 750 leaves 250 in
  // change, and cash of 500 leaves 250 for the card.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Printing printing;
    TWP wp;
    wp.Org.INN = "7701000001";
    wp.Items = c.items;
    ASSERT_TRUE(wp.PrintCheque(c.isReturn, c.cash, true, "a@b.ru", *TDecimal::Parse(c.given), false));
    const QStringList texts = printing.record->Texts();
    // No KPP or cash desk number is set here, so the heading has three lines; the next test sets
    // both and gets five.
    const QStringList head{"Магазин у дома", "ИНН:   7701000001", c.isReturn ? "ВОЗВРАТ" : "ПРОДАЖА"};
    // The whole list is compared, so an extra, missing or reordered line fails the case too.
    EXPECT_EQ(texts, head + c.lines);
    EXPECT_EQ(printing.record->pages, 2);  // the tape is fed past the cheque
    EXPECT_EQ(wp.GetErrorText(), "");
  }
}

TEST(WinPrinter, HeaderFontsAlignmentAndPages) {
  Printing printing;
  TSettings::SetValue(kSettingRmkKpp, "770101001");
  TSettings::SetValue(kSettingChequeKkmNum, "0001");
  TWP wp;
  wp.Org.INN = "7701000001";
  wp.Items = {Item("Водка", "2", "100.00")};
  // 2 * 100.00 = 200.00 is paid with 500, so this cheque also goes through the branch that prints
  // change.
  ASSERT_TRUE(wp.PrintCheque(false, true, false, "", TDecimal::FromInt(500), false));
  const QList<TPrintRecord::TText>& t = printing.record->texts;
  // Stops the test before the indexes below could run past the list. Entries 0 to 4 are the
  // heading, 5 is the item's name, 6 its quantity and price, 7 the word "ИТОГО" and 8 the total.
  ASSERT_GE(t.size(), 11);
  const QStringList head = printing.record->Texts().mid(0, 5);
  EXPECT_EQ(head, (QStringList{"Магазин у дома", "ИНН:   7701000001", "КПП:   770101001", "Касса: 0001", "ПРОДАЖА"}));
  EXPECT_EQ(t[0].pointSize, 10);
  EXPECT_EQ(t[1].pointSize, 8);
  EXPECT_EQ(t[2].pointSize, 8);  // the font stays as the line before left it
  EXPECT_EQ(t[4].pointSize, 12);
  // Lines go down the page; right-aligned amounts end at the page's width.
  for (int i = 1; i < 5; ++i) EXPECT_GT(t[i].top, t[i - 1].top) << i;
  const int width = printing.record->width;
  // The right edge may differ from the page width by up to two pixels.
  EXPECT_NEAR(t[6].right, width, 2) << t[6].text.toStdString();   // "2.000 * 100.00 руб. =  200.00 руб."
  EXPECT_NEAR(t[8].right, width, 2) << t[8].text.toStdString();   // the total
  EXPECT_EQ(t[7].text, "ИТОГО");
  EXPECT_EQ(t[7].top, t[8].top);  // on one line with the total
  EXPECT_LT(t[5].left, 5);

  // An A4 printer draws into a 1500-pixel column and starts no new page.
  Printing a4;
  // The second Printing has put its own hook in place, so this cheque lands in a4.record while the
  // first record stays as it was.
  TSettings::SetValue(kSettingChequeA4, "1");
  TWP wpA4;
  wpA4.Items = {Item("Водка", "1", "100")};
  ASSERT_TRUE(wpA4.PrintCheque(false, true, false, "", TDecimal(), false));
  EXPECT_EQ(a4.record->pages, 1);
  EXPECT_EQ(wpA4.PageWidth, 1500);
  EXPECT_NEAR(a4.record->texts[4].right, 1500, 2);
}

// Shows which operations fail with a text, which simply succeed, and which fixed values come back
// when there is only a printer.
TEST(WinPrinter, RefusalsAndAnswersWithoutADevice) {
  Printing printing;
  TWP wp;
  const QString refusal = "Эту операцию можно выполнить только на кассовых аппаратах";
  const struct {
    const char* name;
    std::function<bool()> call;
  } refused[] = {
      {"CashIncome", [&] { return wp.CashIncome(TDecimal::FromInt(5)); }},
      {"CashOutcome", [&] { return wp.CashOutcome(TDecimal::FromInt(5)); }},
      {"ZReport", [&] { return wp.ZReport(); }},
      {"XReport", [&] { return wp.XReport(); }},
      {"OpenDrawer", [&] { return wp.OpenDrawer(); }},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(r.call());
    EXPECT_EQ(wp.GetErrorText(), refusal);
    // Reading the error text also clears it, so the second read is empty and the next refusal
    // starts from a clean state.
    EXPECT_EQ(wp.GetErrorText(), "");
  }
  // The chain stops at the first false answer, so the calls after it would not run.
  EXPECT_TRUE(wp.CancelCheck() && wp.Connect() && wp.IsConnected() && wp.FindDevice() && wp.OpenShift(true) &&
              wp.CheckPrinterState() && wp.SetDateTime(QDateTime()));
  EXPECT_EQ(wp.GetLastDocNumber() + wp.GetNextDocNumber() + wp.GetShiftNumber() + wp.GetCheckShiftNumber(), 0);
  EXPECT_EQ(wp.GetModel(), 1);
  EXPECT_EQ(wp.GetDeviceName(), "windows-принтер");
  // Only the time of day is checked: the date comes back as midnight.
  EXPECT_EQ(wp.GetDate().time(), QTime(0, 0));
  EXPECT_FALSE(wp.IsShiftExpired());

  // Settings: PRINTER trimmed and A4 written; IsConfigured reads anew.
  wp.PrinterName = "  Чековый 2 ";
  wp.A4 = true;
  wp.SaveSettings();
  EXPECT_EQ(TSettings::GetValue(kSettingChequePrinter), "Чековый 2");
  EXPECT_EQ(TSettings::GetValue(kSettingChequeA4), "1");
  // The setting is emptied behind the object's back while its PrinterName still holds a name, so
  // only a fresh read can give false.
  TSettings::SetValue(kSettingChequePrinter, "");
  EXPECT_FALSE(wp.IsConfigured());

  // A printer that is not installed: the cheque goes to no other printer.
  TSettings::SetValue(kSettingChequePrinter, "Нет такого");
  TWP missing;
  missing.Items = {Item("Вино", "1", "750")};
  EXPECT_FALSE(missing.PrintCheque(false, true, false, "", TDecimal(), false));
  EXPECT_EQ(missing.GetErrorText(), "Ошибка принтера");
  EXPECT_EQ(missing.GetErrorText(), "");
  // The counter covers the whole test: neither the calls above nor the failed cheque opened
  // "Чековый". A fallback to it would have made the count 1.
  EXPECT_EQ(printing.printersMade, 0);
}
