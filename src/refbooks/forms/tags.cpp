#include "refbooks/forms/tags.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "refbooks/tags.h"
#include "core/datamodule_records.h"

void TTags::PrintGoodsTag(const TGoods& goods) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QSizeF(GoodsTagWidthMm, GoodsTagHeightMm), QPageSize::Millimeter));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer.setDocName(QStringLiteral("Ценник"));
  QPrintPreviewDialog preview(&printer);
  preview.setWindowTitle(QStringLiteral("Ценник"));
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&goods](QPrinter* p) {
    QPainter painter(p);
    const QRectF page = p->pageLayout().paintRectPixels(p->resolution());
    DrawGoodsTag(painter, QRectF(QPointF(0, 0), page.size()).adjusted(2, 2, -2, -2), goods);
  });
  if (PreviewExec) PreviewExec(preview);
  else preview.exec();
}
