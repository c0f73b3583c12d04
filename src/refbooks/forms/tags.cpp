/*
 * Prints price tags for one goods item, a list of ids or all goods. Each entry point chooses the
 * layout, refills the shared rows of TTags and passes them to ShowReport, which paints them into a
 * print preview. The layout comes first so that a refused choice leaves the rows alone, and the
 * rows are cleared before adding, or earlier ones would be printed too.
 */
#include "refbooks/forms/tags.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

#include "core/forms/print_file.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"

void TTags::PrintGoodsTag(const TGoods& goods, const QString& layoutName) {
  if (!ChooseLayout(layoutName)) return;
  ClearGoods();
  AddGoods(goods);
  ShowReport();
}

void TTags::PrintGoodsTags(const QList<qint64>& ids, const QString& layoutName) {
  if (ids.isEmpty()) {
    ShowMsg(QStringLiteral("Нет товаров для печати ценников!"));
    return;
  }
  if (!ChooseLayout(layoutName)) return;
  ClearGoods();
  AddGoodsIds(ids);
  // Ids were given, but they may still have added no rows.
  if (Count() == 0) {
    ShowMsg(QStringLiteral("Нет товаров для печати ценников!"));
    return;
  }
  ShowReport();
}

void TTags::PrintAllGoodsTags(const QString& layoutName) {
  if (!ChooseLayout(layoutName)) return;
  ClearGoods();
  AddAllGoods();
  if (Count() == 0) {
    ShowMsg(QStringLiteral("Нет товаров для печати ценников!"));
    return;
  }
  ShowReport();
}

void TTags::ShowReport() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(Layout().landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // With full page and zero margins the painting coordinates start at the edge of the paper.
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer.setDocName(QStringLiteral("Ценники"));
  QPrintPreviewDialog preview(&printer);
  preview.setWindowTitle(QStringLiteral("Ценники"));
  ProgressShown = false;
  // The preview emits this whenever it needs the pages, so the painting can run several times and
  // creates its own painter and progress window each time.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [](QPrinter* printer) {
    PaintToPrinter(*printer, [](QPrinter* p) {
      QPainter painter(p);
      // Long runs show how far they got and can be stopped.
      std::unique_ptr<QProgressDialog> progress;
      // 100 tags run without the window, 101 bring it up.
      if (Count() > 100) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Подготовка ценников..."),
                                                     QStringLiteral("Отмена"), 0, Count(), DialogOwner());
        progress->setWindowModality(Qt::ApplicationModal);
        // Qt would otherwise wait some seconds before showing it.
        progress->setMinimumDuration(0);
        ProgressShown = true;
      }
      // The callback's result says whether to go on; a pressed "Отмена" returns false.
      Paint(painter, p, [&](int done) {
        if (!progress) return true;
        progress->setValue(done);
        return !progress->wasCanceled();
      });
    });
  });
  // PreviewExec, when set, runs in place of the modal dialog.
  if (PreviewExec) PreviewExec(preview);
  else ExecDialog(preview);
}
