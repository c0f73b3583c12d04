#include "refbooks/tags.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "core/datamodule_records.h"
#include "core/misc_numbers.h"

// The built-in layouts come with the price tags.
void CreateDefaultTagLayouts() {}

void DrawGoodsTag(QPainter& painter, const QRectF& rect, const TGoods& goods) {
  painter.save();
  const double h = rect.height();
  const double pad = h * 0.05;
  QPen pen(Qt::black);
  pen.setWidthF(h * 0.01);
  painter.setPen(pen);
  painter.drawRect(rect);
  const QRectF inner = rect.adjusted(pad, pad, -pad, -pad);

  auto font = [&](double share, bool bold) {
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(qMax(1, int(h * share)));
    f.setBold(bold);
    return f;
  };
  // The name on top, wrapped to at most three lines.
  const QRectF nameRect(inner.left(), inner.top(), inner.width(), inner.height() * 0.38);
  painter.setFont(font(0.095, true));
  painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, goods.NAME);

  // The price, large, in the middle.
  double price = 0;
  const QString priceText =
      TryTextToFloat(goods.PRICE, price) ? FormatNumberGrouped(2, price) : goods.PRICE;
  const QRectF priceRect(inner.left(), nameRect.bottom(), inner.width(), inner.height() * 0.38);
  painter.setFont(font(0.22, true));
  painter.drawText(priceRect, Qt::AlignCenter, priceText + QStringLiteral(" ₽"));

  // Barcode and code at the bottom left, the date at the bottom right.
  const QRectF footRect(inner.left(), priceRect.bottom(), inner.width(), inner.bottom() - priceRect.bottom());
  painter.setFont(font(0.075, false));
  QStringList foot;
  if (!goods.BARCODE.isEmpty()) foot << goods.BARCODE;
  if (!goods.CODE.isEmpty()) foot << QStringLiteral("код ") + goods.CODE;
  const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
  painter.drawText(footRect, Qt::AlignRight | Qt::AlignBottom, date);
  // The left part gives way to the date rather than running into it.
  const QFontMetricsF metrics(painter.font(), painter.device());
  const double room = footRect.width() - metrics.horizontalAdvance(date + QStringLiteral("  "));
  painter.drawText(QRectF(footRect.left(), footRect.top(), room, footRect.height()), Qt::AlignLeft | Qt::AlignBottom,
                   metrics.elidedText(foot.join(QStringLiteral("  ")), Qt::ElideRight, room));
  painter.restore();
}
