#include "egais/cheques/forms/egais_slip.h"

#include <qrencode.h>

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <memory>

#include "core/nodes.h"
#include "core/errors.h"
#include "core/misc.h"
#include "utm/utm_int.h"

namespace {

constexpr int kA4Width = 1500;

int LineHeight(QPainter& p) { return p.fontMetrics().boundingRect(QStringLiteral("Iу")).height(); }

}  // namespace

// "Courier New" where it is installed, another fixed-width face elsewhere.
QFont SlipFont(int pointSize) {
  // Liberation Mono keeps the metrics of "Courier New" where that is missing.
  QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
  QFont f(QStringLiteral("Courier New"), pointSize);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  return f;
}

void DrawQrCode(QPainter& p, const QRect& box, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) throw Exception(QStringLiteral("не удалось построить QR-код"));
  const int n = code->width;
  const double mx = double(box.width()) / n, my = double(box.height()) / n;
  p.fillRect(box, Qt::white);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (code->data[y * n + x] & 1)
        p.fillRect(QRectF(box.left() + x * mx, box.top() + y * my, mx, my), Qt::black);
}


int SlipQrSize(int barcodeWidth) { return barcodeWidth == 0 ? 25 : barcodeWidth + 5; }

TEgaisSlipLayout DrawEgaisSlipOn(QPainter& p, const TEgaisSlip& slip, bool a4) {
  TEgaisSlipLayout l;
  QPaintDevice& device = *p.device();
  l.Width = a4 ? kA4Width : device.width();
  const int w = l.Width;
  p.setPen(Qt::black);

  p.setFont(SlipFont(10));
  const int h10 = LineHeight(p);
  const int nameFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
  const QRect measured = p.boundingRect(QRect(0, 0, w, 10 * h10), nameFlags, slip.ShopName);
  l.Name = QRect(0, 0, w, measured.bottom() + 1);
  p.drawText(l.Name, nameFlags, slip.ShopName);

  p.setFont(SlipFont(8));
  const int h8 = LineHeight(p);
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

  const int qw = int(std::lround(device.logicalDpiX() * slip.QrSizeMm / 25.4));
  const int qh = int(std::lround(device.logicalDpiY() * slip.QrSizeMm / 25.4));
  l.Qr = QRect((w - qw) / 2, l.LinesBottom + 10, qw, qh);
  DrawQrCode(p, l.Qr, slip.Url);

  p.setBrush(Qt::white);
  p.setFont(SlipFont(6));
  const int h6 = LineHeight(p);
  // The url and the sign have no blanks: they wrap anywhere, as an edit box does.
  const int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
  const QRect urlBox(0, l.Qr.bottom() + 1, w, 4 * h6);
  p.drawText(urlBox, wrapFlags, slip.Url);
  const QRect signBox(0, urlBox.bottom() + 1, w, 8 * h6);
  p.drawText(signBox, wrapFlags, slip.Sign);
  l.Bottom = signBox.bottom() + 1;
  return l;
}

bool PrintEgaisSlipOn(QPrinter& printer, const TEgaisSlip& slip, bool a4, QString& error) {
  QPainter p;
  if (!p.begin(&printer)) {
    error = QStringLiteral("не удалось начать печать на принтере \"%1\"").arg(printer.printerName());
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
  const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
  if (info.isNull()) {
    error = QStringLiteral("принтер \"%1\" не найден").arg(printerName);
  } else {
    QPrinter printer(info, QPrinter::HighResolution);
    const TEgaisSlip slip{receipt.GetValue(QStringLiteral("url")), receipt.GetValue(QStringLiteral("sign")),
                          shopName, address, kkmNum, inn, kpp, number, shift, qrSizeMm};
    if (PrintEgaisSlipOn(printer, slip, a4, error)) return true;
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
  if (TSettings::GetValue(kSettingChequeShopName).isEmpty() || TSettings::GetValue(kSettingChequeShopAddress).isEmpty() ||
      TSettings::GetValue(kSettingChequeKkmNum).isEmpty() || TSettings::GetInt(kSettingChequeBarcodeWidth, 0) == 0)
    return false;
  if (TSettings::GetBool(kSettingChequeDontPrint, false)) return true;
  const QString printer = TSettings::GetValue(kSettingChequePrinter);
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    if (name.compare(printer, Qt::CaseInsensitive) == 0) return true;
  return false;
}
