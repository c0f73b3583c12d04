#include "support/print_capture.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "services/forms/report_grid_print.h"

int PdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = f.readAll();
  int n = 0;
  for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
    if (pdf.mid(at + 11, 1) != "s") ++n;
  return n;
}

void CapturePreviewToPdf(const QString& pdf, QPageLayout::Orientation* orientation) {
  TKGridPrintExec::PreviewExec = [pdf, orientation](QPrintPreviewDialog& d) {
    QPrinter* printer = d.printer();
    *orientation = printer->pageLayout().orientation();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    Q_EMIT d.paintRequested(printer);
  };
}
