/*
 * Sets the font and measures of printed slips, draws their text blocks, and finds printers by name
 * through a replaceable hook.
 */
#include "services/slip_paint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

QFont SlipFont(int pointSize) {
  // Liberation Mono keeps the metrics of "Courier New" where that is missing.
  QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
  QFont f(QStringLiteral("Courier New"), pointSize);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  return f;
}

int SlipLineHeight(QPainter& p) { return p.fontMetrics().boundingRect(QStringLiteral("Iу")).height(); }

int SlipColumnWidth(const QPaintDevice& device, bool a4) { return a4 ? kSlipA4Width : device.width(); }

// Returns the top for the next block, so blocks are stacked by passing each result on.
int DrawSlipBlock(QPainter& p, const QString& text, int top, int width, Qt::Alignment align) {
  const int flags = int(align) | Qt::AlignTop | Qt::TextWordWrap;
  // The ten-line height is only room for measuring; drawing uses the measured height.
  const QRect measured = p.boundingRect(QRect(0, top, width, 10 * SlipLineHeight(p)), flags, text);
  // QRect::bottom() is the last row inside: top 100 and height 30 give 129, so the next block
  // starts at 130.
  const int bottom = measured.bottom() + 1;
  p.drawText(QRect(0, top, width, bottom - top), flags, text);
  return bottom;
}

namespace {
TPrinterByName& PrinterHook() {
  static TPrinterByName hook;
  return hook;
}
}  // namespace

void SetPrinterByNameHook(TPrinterByName hook) { PrinterHook() = std::move(hook); }

std::unique_ptr<QPagedPaintDevice> PrinterByName(const QString& name) {
  // Null without a hook, so callers must check the result.
  return PrinterHook() ? PrinterHook()(name) : nullptr;
}
