#pragma once
// The receipt of an EGAIS cheque: the shop's details, the cheque and shift
// numbers and a QR code of the receipt url the transport module gave, drawn
// on receipt tape or in a column of an A4 page.
#include <QRect>
#include <QString>

#include "services/program_settings.h"

class QPagedPaintDevice;
class QPainter;
class TNode;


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

// Draws one receipt with painter (begun on its device): the A4 column, else
// the device's width.
TEgaisSlipLayout DrawEgaisSlipOn(QPainter& painter, const TEgaisSlip& slip, bool a4);
// The printing: begins a job on printer, draws, feeds the tape past the
// receipt unless A4; False with error on a printer failure.
bool PrintEgaisSlipOn(QPagedPaintDevice& printer, const TEgaisSlip& slip, bool a4, QString& error,
                      const QString& printerName = QString());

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

// text's QR code (UTF-8) filling box, without quiet zone, on white.
void DrawQrCode(QPainter& p, const QRect& box, const QString& text);
