#pragma once
// Plain text on a receipt or an A4 printer, as the EGAIS receipt and the
// plain cheque draw it: a fixed-width face, word-wrapped blocks one under
// another, a 1500-pixel column on an A4 sheet, and the printer found by its
// name. The printer itself comes from the forms (QtPrintSupport) through a
// hook, so the drawing stays in the model and tests hand in a PDF writer.
#include <QPagedPaintDevice>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>

class QFont;
class QPaintDevice;
class QPainter;

// The column drawn into on an A4 sheet, in device pixels.
inline constexpr int kSlipA4Width = 1500;

// "Courier New" where it is installed, another fixed-width face elsewhere.
QFont SlipFont(int pointSize);
// The height of a line in the painter's font (that of "Iу").
int SlipLineHeight(QPainter& p);
// The width drawn into: the A4 column, else the device's width.
int SlipColumnWidth(const QPaintDevice& device, bool a4);
// Draws text word-wrapped in the column from left 0 and top, as high as it
// needs (at most ten lines); gives the block's bottom.
int DrawSlipBlock(QPainter& p, const QString& text, int top, int width, Qt::Alignment align);

// The printer of a name, ready to paint on; null when no such printer is
// installed (or nothing installed the hook).
using TPrinterByName = std::function<std::unique_ptr<QPagedPaintDevice>(const QString& name)>;
void SetPrinterByNameHook(TPrinterByName hook);
std::unique_ptr<QPagedPaintDevice> PrinterByName(const QString& name);
