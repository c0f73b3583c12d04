#pragma once
// Price tags.
#include <QRectF>

class QPainter;
struct TGoods;

// Inserts the built-in price-tag layouts into table maket when they are missing.
void CreateDefaultTagLayouts();

// The size of the tag the goods card prints, in millimetres.
constexpr double GoodsTagWidthMm = 60;
constexpr double GoodsTagHeightMm = 40;

// Draws one price tag of the goods into rect: a frame, the name, the price,
// the barcode and code, and the date.
void DrawGoodsTag(QPainter& painter, const QRectF& rect, const TGoods& goods);
