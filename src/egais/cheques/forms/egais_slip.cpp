/*
 * Draws the paper receipt of an EGAIS cheque and sends it to a printer. PrintEgaisSlip reads the
 * stored settings and hands them to DrawEgaisSlip, which finds the printer and takes the url and
 * sign from the receipt node; PrintEgaisSlipOn then opens the job and DrawEgaisSlipOn paints into
 * it. Painting runs from top to bottom in device pixels, each block placed from the bottom edge of
 * the one before. A failure below DrawEgaisSlip comes up as an error text, which that method
 * shows.
 */
#include "egais/cheques/forms/egais_slip.h"

#include <qrencode.h>

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinterInfo>
#include <cmath>
#include <memory>

#include "core/nodes.h"
#include "core/errors.h"
#include "core/misc.h"
#include "services/slip_paint.h"
#include "utm/utm_int.h"

// The modules are stretched to fill the box: 25 modules in 200 pixels are 8 pixels each. Their
// size stays fractional, since rounding it would make the code miss the far edge of the box.
void DrawQrCode(QPainter& p, const QRect& box, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // The library allocates the code, so QRcode_free has to release it. Version 0 lets the library
  // pick the smallest symbol that holds the text.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) throw Exception(QStringLiteral("не удалось построить QR-код"));
  const int n = code->width;
  const double mx = double(box.width()) / n, my = double(box.height()) / n;
  p.fillRect(box, Qt::white);
  // data holds one byte per module, row after row; only the lowest bit says dark, the others are
  // flags and have to be masked off.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (code->data[y * n + x] & 1)
        p.fillRect(QRectF(box.left() + x * mx, box.top() + y * my, mx, my), Qt::black);
}


// A stored 30 gives 35 mm; 0 counts as unset and gives 25, not 5.
int SlipQrSize(int barcodeWidth) { return barcodeWidth == 0 ? 25 : barcodeWidth + 5; }

TEgaisSlipLayout DrawEgaisSlipOn(QPainter& p, const TEgaisSlip& slip, bool a4) {
  TEgaisSlipLayout l;
  QPaintDevice& device = *p.device();
  l.Width = SlipColumnWidth(device, a4);
  const int w = l.Width;
  p.setPen(Qt::black);

  p.setFont(SlipFont(10));
  l.Name = QRect(0, 0, w, DrawSlipBlock(p, slip.ShopName, 0, w, Qt::AlignHCenter));

  p.setFont(SlipFont(8));
  const int h8 = SlipLineHeight(p);
  const QDateTime now = QDateTime::currentDateTime();
  const QString rows[4][2] = {
      {QStringLiteral("ИНН: %1").arg(slip.Inn), QStringLiteral("Смена: %1").arg(slip.Shift)},
      {QStringLiteral("КПП: %1 ").arg(slip.Kpp), QStringLiteral("Чек: %1").arg(slip.Number)},
      {QStringLiteral("ККМ: %1").arg(slip.KkmNum), now.toString(QStringLiteral("HH:mm:ss"))},
      {QString(), now.toString(QStringLiteral("dd.MM.yyyy"))},
  };
  int top = l.Name.bottom() + 1 + 10;
  for (const auto& row : rows) {
    const QRect r(0, top, w, h8);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, row[0]);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, row[1]);
    top += h8;
  }
  l.LinesBottom = top;

  // Each axis uses its own resolution, so the code stays square on paper where the two differ. 25
  // mm at 203 dpi is 203 * 25 / 25.4 = 199.8, rounded to 200 pixels.
  const int qw = int(std::lround(device.logicalDpiX() * slip.QrSizeMm / 25.4));
  const int qh = int(std::lround(device.logicalDpiY() * slip.QrSizeMm / 25.4));
  l.Qr = QRect((w - qw) / 2, l.LinesBottom + 10, qw, qh);
  DrawQrCode(p, l.Qr, slip.Url);

  p.setBrush(Qt::white);
  p.setFont(SlipFont(6));
  const int h6 = SlipLineHeight(p);
  // The url and the sign have no blanks: they wrap anywhere, as an edit box does.
  const int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
  // QRect::bottom() is top + height - 1, hence the + 1 for the next free row. The boxes are 4 and
  // 8 lines high whatever the text length.
  const QRect urlBox(0, l.Qr.bottom() + 1, w, 4 * h6);
  p.drawText(urlBox, wrapFlags, slip.Url);
  const QRect signBox(0, urlBox.bottom() + 1, w, 8 * h6);
  p.drawText(signBox, wrapFlags, slip.Sign);
  l.Bottom = signBox.bottom() + 1;
  return l;
}

bool PrintEgaisSlipOn(QPagedPaintDevice& printer, const TEgaisSlip& slip, bool a4, QString& error,
                      const QString& printerName) {
  QPainter p;
  if (!p.begin(&printer)) {
    error = QStringLiteral("не удалось начать печать на принтере \"%1\"").arg(printerName);
    return false;
  }
  try {
    DrawEgaisSlipOn(p, slip, a4);
    // The tape is fed past the receipt; an A4 sheet needs no second page.
    if (!a4) printer.newPage();
  } catch (const std::exception& e) {
    p.end();
    error = ExceptionMessage(e);
    return false;
  }
  p.end();
  return true;
}

bool DrawEgaisSlip(const TNode& receipt, bool a4, const QString& printerName, const QString& shopName,
                   const QString& address, const QString& kkmNum, const QString& inn, const QString& kpp,
                   const QString& number, const QString& shift, int qrSizeMm) {
  QString error;
  const std::unique_ptr<QPagedPaintDevice> printer = PrinterByName(printerName);
  if (!printer) {
    error = QStringLiteral("принтер \"%1\" не найден").arg(printerName);
  } else {
    // The values fill TEgaisSlip in the order its fields are declared, so reordering that struct
    // would silently swap texts on the receipt.
    const TEgaisSlip slip{receipt.GetValue(QStringLiteral("url")), receipt.GetValue(QStringLiteral("sign")),
                          shopName, address, kkmNum, inn, kpp, number, shift, qrSizeMm};
    if (PrintEgaisSlipOn(*printer, slip, a4, error, printerName)) return true;
  }
  ShowErrorMsg(QStringLiteral("Ошибка принтера: ") + error);
  return false;
}

bool PrintEgaisSlip(const TNode& receipt, const QString& inn, const QString& kpp, const QString& number,
                    const QString& shift) {
  if (TSettings::GetBool(kSettingChequeDontPrint, false)) return true;
  return DrawEgaisSlip(receipt, TSettings::GetBool(kSettingChequeA4, false), TSettings::GetValue(kSettingChequePrinter),
                       TSettings::GetValue(kSettingChequeShopName), TSettings::GetValue(kSettingChequeShopAddress),
                       TSettings::GetValue(kSettingChequeKkmNum), inn, kpp, number, shift,
                       SlipQrSize(TSettings::GetInt(kSettingChequeBarcodeWidth, 0)));
}

bool IsSlipPrinterConfigured() {
  // These four are required even when printing is switched off; the printer is looked up only when
  // it will be used.
  if (TSettings::GetValue(kSettingChequeShopName).isEmpty() || TSettings::GetValue(kSettingChequeShopAddress).isEmpty() ||
      TSettings::GetValue(kSettingChequeKkmNum).isEmpty() || TSettings::GetInt(kSettingChequeBarcodeWidth, 0) == 0)
    return false;
  if (TSettings::GetBool(kSettingChequeDontPrint, false)) return true;
  const QString printer = TSettings::GetValue(kSettingChequePrinter);
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    if (name.compare(printer, Qt::CaseInsensitive) == 0) return true;
  return false;
}
