#pragma once
// The receipt of an EGAIS cheque: the shop's details, the cheque and shift
// numbers and a QR code of the receipt url the transport module gave, drawn
// on receipt tape or in a column of an A4 page.
#include <QRect>
#include <QString>

#include "core/settings.h"

class QPainter;
class QPrinter;
class TNode;

// The receipt settings (SHOP_NAME, SHOP_ADDRESS and KKM_NUM are in utm_int.h,
// as the cheque carries them too).
inline constexpr TSettingKey kSettingChequePrinter{"SYSTEM", "CHEQUE", "PRINTER"};
inline constexpr TSettingKey kSettingChequeBarcodeWidth{"SYSTEM", "CHEQUE", "BARCODE_WIDTH"};  // mm
inline constexpr TSettingKey kSettingChequeA4{"SYSTEM", "CHEQUE", "A4"};
inline constexpr TSettingKey kSettingChequeDontPrint{"SYSTEM", "CHEQUE", "DONT_PRINT"};
inline constexpr TSettingKey kSettingChequeAskNum{"SYSTEM", "CHEQUE", "ASK_CHEQUE_NUM"};
inline constexpr TSettingKey kSettingChequeScannerError{"SYSTEM", "CHEQUE", "SCANNER_ERROR"};

// What one receipt shows.
struct TEgaisSlip {
  QString Url, Sign;
  QString ShopName, Address, KkmNum, Inn, Kpp, Number, Shift;
  int QrSizeMm = 25;
};

// Where the parts of a drawn receipt landed, in device pixels.
struct TEgaisSlipLayout {
  int Width = 0;     // of the column drawn into
  QRect Name;        // the shop name block
  int LinesBottom = 0;
  QRect Qr;
  int Bottom = 0;    // under the sign
};

// Draws one receipt with painter (begun on its device): a 1500-pixel column
// for A4, else the device's width.
TEgaisSlipLayout DrawEgaisSlipOn(QPainter& painter, const TEgaisSlip& slip, bool a4);
// The printing: begins a job on printer, draws, feeds the tape past the
// receipt unless A4; False with error on a printer failure.
bool PrintEgaisSlipOn(QPrinter& printer, const TEgaisSlip& slip, bool a4, QString& error);

// Prints one receipt on the printer of that name; a failure shows
// "Ошибка принтера: " with the reason and gives False.
bool DrawEgaisSlip(const TNode& receipt, bool a4, const QString& printer, const QString& shopName,
                   const QString& address, const QString& kkmNum, const QString& inn, const QString& kpp,
                   const QString& number, const QString& shift, int qrSizeMm);
// The receipt of a registered cheque with the stored settings; True without
// printing when receipts are switched off.
bool PrintEgaisSlip(const TNode& receipt, const QString& inn, const QString& kpp, const QString& number,
                    const QString& shift);
// The shop's details and the QR size are set, and receipts are off or the
// printer is installed.
bool IsSlipPrinterConfigured();
// The QR size the stored BARCODE_WIDTH gives: itself + 5 mm, 25 when unset.
int SlipQrSize(int barcodeWidth);

class QFont;
// The receipt's and the mark labels' fixed-width font.
QFont SlipFont(int pointSize);
// text's QR code (UTF-8) filling box, without quiet zone, on white.
void DrawQrCode(QPainter& p, const QRect& box, const QString& text);
