// Selling on a shop's ordinary printer: the workplace sets up the plain
// cheque register by its maker and the cheque is drawn on the printer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "cashdesk/cheque_items.h"
#include "rmk_fixture.h"
#include "services/program_settings.h"
#include "services/slip_paint.h"
#include "support/print_capture.h"

// Sells through the workplace with a printer in place of a fiscal register and compares the drawn
// cheque, the screen and the stored rows. A hook hands out the printer by name: either one that
// records texts and pages or a PDF writer. The desk prepares goods, settings and hook before it
// connects, since the register is set up from them. This printing helper stands outside the
// unnamed namespace because gtest looks it up by the argument's type, and it makes a failed
// comparison of lists readable.
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// Members are built in this order and destroyed in reverse: the program comes before the form that
// works on it, and the record outlives the form. The form exists before the constructor body
// stores the settings, so they take effect at ConnectByType and later.
struct PrinterDesk {
  Workplace w;
  // Shared with each recording printer, so the texts can still be read after the printer is gone.
  std::shared_ptr<TPrintRecord> record = std::make_shared<TPrintRecord>();
  QString pdf;  // when set, the printer writes this file instead of recording
  TFormRMK form;
  explicit PrinterDesk(bool a4 = false) {
    dm->ExecSQL(
        "INSERT INTO goods (id, name, code, barcode, price, vid, volume, not_alco, alccode) VALUES "
        "(1, 'Водка Пшеничная 0,5 л', '200', '4600000000022', '100.00', '200', 0.5, 0, ''),"
        "(2, 'Хлеб Бородинский', '12345', '4600000000015', '99.90', '', 0, 1, '')",
        true);
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetValue(kSettingFrType, "4");
    TSettings::SetValue("RMK", "", "DONT_REGISTER_EGAIS", "1");
    TSettings::SetValue(kSettingChequePrinter, "Чековый");
    TSettings::SetValue(kSettingChequeShopName, "Магазин у дома");
    TSettings::SetValue(kSettingChequeKkmNum, "0001");
    TSettings::SetValue(kSettingRmkKpp, "770101001");
    TSettings::SetBool(kSettingChequeA4, a4);
    // The path is looked at when a printer is asked for, so a test may set pdf after the desk is
    // built. A name other than the stored one gets no printer.
    SetPrinterByNameHook([this](const QString& name) -> std::unique_ptr<QPagedPaintDevice> {
      if (name != "Чековый") return nullptr;
      if (!pdf.isEmpty()) return std::make_unique<QPdfWriter>(pdf);
      return std::make_unique<TRecordingPrinter>(record);
    });
    form.OpenedFromMain = true;
    form.Org = FirstOrg();
    EXPECT_TRUE(form.ConnectByType(frWinPrinter));
    form.show();
    form.setWindowState(Qt::WindowNoState);
    form.resize(1366, 768);
  }
  // The hook holds a pointer to this desk and must be taken out before the desk's members go.
  ~PrinterDesk() { SetPrinterByNameHook(nullptr); }
  // Two bottles at 100.00 and a loaf at 99.90 make 299.90; 500 given leaves 200.10 change.
  void Sell() {
    form.AddScannedCode("4600000000022");
    form.AddScannedCode("4600000000022");
    form.AddScannedCode("4600000000015");
    form.ActiveEdit->setText("500");
    form.RunOperation(8);  // F12
  }
};

}  // namespace

TEST(RmkWinPrinter, MainRoadPrintsThePlainCheque) {
  PrinterDesk d;
  ASSERT_EQ(RegisterList().Count(), 1);
  EXPECT_EQ(RegisterList()[0]->GetDeviceName(), "windows-принтер");
  d.Sell();
  EXPECT_EQ(d.w.p.ui.Texts(), QStringList());
  // The bottle scanned twice is one position with its quantity and sum, while a single piece
  // prints its price alone.
  EXPECT_EQ(d.record->Texts(),
            (QStringList{"Магазин у дома", "ИНН:   7701000001", "КПП:   770101001", "Касса: 0001", "ПРОДАЖА",
                         "1. Водка Пшеничная 0,5 л", "2.000 * 100.00 руб. =  200.00 руб.", "2. Хлеб Бородинский",
                         "99.90 руб.", "ИТОГО", "299.90 руб.", "Наличными 500.00 руб.", "Сдача     200.10 руб.",
                         "ПОДПИСЬ______________"}));
  // Right-aligned lines end at the page's width.
  for (int i : {6, 8, 10}) EXPECT_NEAR(d.record->texts[i].right, d.record->width, 2) << i;
  // One cheque, yet two pages: on tape a new page follows the text.
  EXPECT_EQ(d.record->pages, 2);
  EXPECT_EQ(d.form.stRaschet->text(), "Дано: 500,00 Сдача: 200,10");
  // No fiscal register: the sale is stored with cheque and shift 0.
  EXPECT_EQ(Val("SELECT group_concat(DISTINCT cheque || '/' || smena) FROM doc_table"), "0/0");
  EXPECT_EQ(Val("SELECT count(*) FROM doc_table"), "2");
}

// The same sale goes to a real PDF, whose pages are counted: two for the tape, one when the A4
// setting holds back the extra page.
TEST(RmkWinPrinter, ThePdfHasTheTapesNewPageUnlessA4) {
  for (bool a4 : {false, true}) {
    SCOPED_TRACE(a4 ? "A4" : "tape");
    // Declared before the desk, so the folder is removed only after the desk and its printer are
    // gone.
    QTemporaryDir dir;
    PrinterDesk d(a4);
    d.pdf = dir.filePath("cheque.pdf");
    d.Sell();
    EXPECT_EQ(d.w.p.ui.Texts(), QStringList());
    EXPECT_EQ(PdfPages(d.pdf), a4 ? 1 : 2);
  }
}
