// The EGAIS cheque receipt drawn on images and a PDF printer, and its
// settings dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "core/nodes.h"
#include "core/settings.h"
#include "egais/cheques/forms/cheque_settings.h"
#include "egais/cheques/forms/egais_slip.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

constexpr double kDpi = 203;

// Stands in for printer paper. The resolution is stored in dots per metre, 203 / 0.0254 = 7992
// after rounding, so that lengths given in millimetres come out as on a 203 dpi printer. The white
// fill lets a test tell drawn pixels from paper.
QImage Tape(int width) {
  QImage image(width, 1400, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
  return image;
}

// Only the shop name varies between calls, so a difference between two layouts comes from the name
// alone. The signature is 16 characters repeated 16 times, 256 in all.
TEgaisSlip Slip(const QString& shopName) {
  return {QStringLiteral("https://check.egais.ru?id=5b0e1c2a-7f43-4d8e-9a61-2c3d4e5f6a7b&dt=2412251030&cn=0300"),
          QStringLiteral("3F8A91C2D4E5B6A7").repeated(16),
          shopName,
          QStringLiteral("г. Химки, ул. Лесная, д. 5"),
          QStringLiteral("K-0001"),
          QStringLiteral("5001000002"),
          QStringLiteral("500101001"),
          QStringLiteral("12"),
          QStringLiteral("3"),
          SlipQrSize(20)};
}

// The painter ends when the function returns, so the image is complete before a test reads its
// pixels.
TEgaisSlipLayout Draw(QImage& image, const TEgaisSlip& slip, bool a4) {
  QPainter p(&image);
  return DrawEgaisSlipOn(p, slip, a4);
}

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

TEST(EgaisSlip, QrCodeSizeAndPlaceAt203Dpi) {
  // Sizes below 25 are raised to 25, for an unset width as well as for 20.
  EXPECT_EQ(SlipQrSize(0), 25);
  EXPECT_EQ(SlipQrSize(20), 25);
  QImage image = Tape(576);
  const TEgaisSlipLayout l = Draw(image, Slip(QStringLiteral("Магазин у дома")), false);
  EXPECT_EQ(l.Width, 576);
  // 25 mm at 203 dpi is 25 / 25.4 * 203 = 199.8, rounded to 200 pixels.
  EXPECT_EQ(l.Qr.width(), 200);
  EXPECT_EQ(l.Qr.height(), 200);
  EXPECT_EQ(l.Qr.left(), (576 - 200) / 2);
  EXPECT_EQ(l.Qr.top(), l.LinesBottom + 10);
  EXPECT_GT(l.Bottom, l.Qr.bottom());
  // The code fills its square: its finder patterns stand in three corners.
  EXPECT_TRUE(Dark(image, l.Qr.left() + 2, l.Qr.top() + 2));
  EXPECT_TRUE(Dark(image, l.Qr.right() - 2, l.Qr.top() + 2));
  EXPECT_TRUE(Dark(image, l.Qr.left() + 2, l.Qr.bottom() - 2));
  // The light separator column beside the top-left finder, module 7 of the smallest code (21 modules) or more.
  int modules = 0;  // the finder's width, 7 modules, in pixels
  while (Dark(image, l.Qr.left() + modules, l.Qr.top() + 1)) ++modules;
  EXPECT_FALSE(Dark(image, l.Qr.left() + modules + 1, l.Qr.top() + 1));
  // Turns that width into modules across the whole code. A code of 29 modules has a bar of about
  // 48 pixels, and 200 * 7 / 48 gives 29. Fewer than 21 would mean that the code does not fill its
  // square.
  EXPECT_GE(200 * 7 / modules, 21);
  EXPECT_FALSE(Dark(image, l.Qr.left() - 3, l.Qr.top() + 2));
}

TEST(EgaisSlip, LongShopNameWrapsAndPushesTheRestDown) {
  QImage a = Tape(576), b = Tape(576);
  const TEgaisSlipLayout shortName = Draw(a, Slip(QStringLiteral("Магазин")), false);
  const TEgaisSlipLayout longName =
      Draw(b, Slip(QStringLiteral("Общество с ограниченной ответственностью Торговый дом Северное сияние, магазин "
                                  "разливных и бутылочных напитков")),
           false);
  // The long name must take at least two lines of the height that the short one needs.
  EXPECT_GE(longName.Name.height(), 2 * shortName.Name.height());
  const int pushed = longName.Name.height() - shortName.Name.height();
  // What follows the name moves down by exactly the added height. A fixed position for the lines
  // or the code would let a long name run into them.
  EXPECT_EQ(longName.LinesBottom, shortName.LinesBottom + pushed);
  EXPECT_EQ(longName.Qr.top(), shortName.Qr.top() + pushed);
}

TEST(EgaisSlip, A4DrawsInAColumnAndFeedsNoPage) {
  QImage image = Tape(1700);
  const TEgaisSlipLayout l = Draw(image, Slip(QStringLiteral("Магазин")), true);
  // The image is 1700 wide but the column stops at 1500, and the code is centred in the column, at
  // 650, not on the sheet.
  EXPECT_EQ(l.Width, 1500);
  EXPECT_EQ(l.Qr.left(), (1500 - 200) / 2);

  QTemporaryDir dir;
  for (bool a4 : {true, false}) {
    SCOPED_TRACE(a4);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.filePath(a4 ? "a4.pdf" : "tape.pdf");
    printer.setOutputFileName(path);
    QString error;
    ASSERT_TRUE(PrintEgaisSlipOn(printer, Slip(QStringLiteral("Магазин")), a4, error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLatin1(f.readAll());
    // Counts page objects in the PDF. The [^s] keeps out /Pages, the node that holds the page
    // list. The tape gives a second page, while A4 must stay at one.
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), a4 ? 1 : 2);
  }
}

class EgaisSlipSettings : public ::testing::Test {
 protected:
  // Fills in everything a receipt needs except the printer choice, so each test decides that part
  // itself. The node classes are registered before Receipt() builds one by its class name.
  void SetUp() override {
    RegisterUtmDocNodes();
    TSettings::SetValue(kSettingChequeShopName, QStringLiteral("Магазин у дома"));
    TSettings::SetValue(kSettingChequeShopAddress, QStringLiteral("г. Химки, ул. Лесная, д. 5"));
    TSettings::SetValue(kSettingChequeKkmNum, QStringLiteral("K-0001"));
    TSettings::SetValue(kSettingChequeBarcodeWidth, QStringLiteral("20"));
  }
  std::unique_ptr<TNode> Receipt() {
    return TNode::CreateFromString("TN_Receipt", QString(),
                                   "<A><url>https://check.egais.ru?id=1</url><sign>AB</sign><ver>1</ver></A>", false);
  }
  TTestProgram p;
};

TEST_F(EgaisSlipSettings, DontPrintTouchesNoPrinterAndAPrinterErrorIsShown) {
  TSettings::SetValue(kSettingChequePrinter, QStringLiteral("Нет такого принтера"));
  TSettings::SetValue(kSettingChequeDontPrint, QStringLiteral("1"));
  // The named printer does not exist, yet the call succeeds without a message, because the setting
  // is honoured before any printer is opened.
  EXPECT_TRUE(PrintEgaisSlip(*Receipt(), "5001000002", "500101001", "1", "1"));
  EXPECT_TRUE(p.ui.boxes.isEmpty());
  EXPECT_TRUE(IsSlipPrinterConfigured());

  TSettings::SetValue(kSettingChequeDontPrint, QStringLiteral("0"));
  EXPECT_FALSE(IsSlipPrinterConfigured());  // the printer is not installed
  EXPECT_FALSE(PrintEgaisSlip(*Receipt(), "5001000002", "500101001", "1", "1"));
  // A failed print returns false and tells the user once, not once per step.
  ASSERT_EQ(p.ui.boxes.size(), 1);
  EXPECT_TRUE(p.ui.LastText().startsWith("Ошибка принтера: ")) << p.ui.LastText().toStdString();
}

TEST_F(EgaisSlipSettings, ConfiguredNeedsEveryDetail) {
  TSettings::SetValue(kSettingChequeDontPrint, QStringLiteral("1"));
  EXPECT_TRUE(IsSlipPrinterConfigured());
  for (const TSettingKey& key : {kSettingChequeShopName, kSettingChequeShopAddress, kSettingChequeKkmNum}) {
    const QString kept = TSettings::GetValue(key);
    // One detail is blanked at a time and then restored, so each refusal is due to that detail
    // alone.
    TSettings::SetValue(key, QString());
    EXPECT_FALSE(IsSlipPrinterConfigured()) << key.Name;
    TSettings::SetValue(key, kept);
  }
  TSettings::SetValue(kSettingChequeBarcodeWidth, QStringLiteral("0"));
  EXPECT_FALSE(IsSlipPrinterConfigured());
}

TEST_F(EgaisSlipSettings, OkChecksInOrderAndStoresTrimmed) {
  // The width is emptied before the form reads it, which is why the box shows the default of 25.
  TSettings::SetValue(kSettingChequeBarcodeWidth, QString());
  TFormChequeSettings f;
  f.FormShow();
  EXPECT_EQ(f.windowTitle(), "Настройка квитанции ЕГАИС");
  EXPECT_EQ(f.Button3->text(), QString::fromUtf8("\xD0\x9E" "K"));  // Cyrillic О, Latin K
  EXPECT_EQ(f.Edit5->text(), "25");
  EXPECT_EQ(f.Edit2->text(), "Магазин у дома");

  struct TCase {
    bool dontPrint;
    QString size, name, address, kkm;
    QString text;  // empty: stored
  };
  // The checks run in the order printer, shop name, address, cash desk number, and the first
  // failure is reported. A size that is empty or "x" brings no message of its own. The last case
  // passes and is the one whose values are read back below.
  const QList<TCase> cases = {
      {false, "25", "М", "А", "1", "Не выбран принтер!"},
      {true, "", "", "А", "1", "Не указано наименование торговой точки!"},
      {true, "x", "М", "", "1", "Не указан адрес торговой точки!"},
      {true, "", "М", "А", "", "Не указан номер кассы!"},
      {true, "", "  Лавка \t", " ул. Мира ", " 7 ", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Without this a message from the previous case would still be the last text when the final
    // case expects none.
    p.ui.Clear();
    f.cbDontPrint->setChecked(c.dontPrint);
    f.Edit5->setText(c.size);
    f.Edit2->setText(c.name);
    f.Edit3->setText(c.address);
    f.Edit4->setText(c.kkm);
    EXPECT_EQ(f.CheckAndStore(), c.text.isEmpty());
    EXPECT_EQ(p.ui.LastText(), c.text);
  }
  EXPECT_FALSE(f.ComboBox1->isEnabled());
  // Spaces and tabs at both ends are removed before storing, while the space inside the address
  // stays.
  EXPECT_EQ(TSettings::GetValue(kSettingChequeShopName), "Лавка");
  EXPECT_EQ(TSettings::GetValue(kSettingChequeShopAddress), "ул. Мира");
  EXPECT_EQ(TSettings::GetValue(kSettingChequeKkmNum), "7");
  EXPECT_EQ(TSettings::GetValue(kSettingChequeDontPrint), "1");
  EXPECT_EQ(TSettings::GetValue(kSettingChequeA4), "0");
}

TEST_F(EgaisSlipSettings, TestPrintStoresNothing) {
  TFormChequeSettings f;
  f.FormShow();
  f.Edit2->setText("Другое имя");
  f.btnTestClick();  // no printer on this machine
  EXPECT_EQ(p.ui.LastText(), "Не выбран принтер!");
  // The name typed in the form must not reach the settings, since a test print works from the form
  // and OK is what stores.
  EXPECT_EQ(TSettings::GetValue(kSettingChequeShopName), "Магазин у дома");
}

}  // namespace
