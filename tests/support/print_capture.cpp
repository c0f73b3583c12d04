/*
 * Catches printing in two ways. The preview hook sends a report grid's pages to a PDF whose page
 * objects can then be counted; the recording printer swaps in its own paint engine, which notes
 * each text in a record shared with the test.
 */
#include "support/print_capture.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPageSize>
#include <cmath>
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
  // The hook keeps the orientation pointer, so its target must live until the hook is reset.
  TKGridPrintExec::PreviewExec = [pdf, orientation](QPrintPreviewDialog& d) {
    QPrinter* printer = d.printer();
    *orientation = printer->pageLayout().orientation();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    // Emitted by hand, the signal makes the connected code paint without the dialog being shown.
    Q_EMIT d.paintRequested(printer);
  };
}

QStringList TPrintRecord::Texts() const {
  QStringList list;
  for (const TText& t : texts) list << t.text;
  return list;
}

namespace {

// Keeps the texts; draws nothing.
class TRecordingEngine : public QPaintEngine {
 public:
  explicit TRecordingEngine(TRecordingPrinter& printer) : QPaintEngine(AllFeatures), printer_(printer) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    // Measured for the printer, so the ascent is in its device pixels. p lies on the baseline:
    // with p.y() 100 and an ascent of 24 the top is 76.
    const QFontMetricsF metrics(item.font(), &printer_);
    TPrintRecord& r = printer_.Record();
    r.texts.append({item.text(), int(p.x()), int(p.y() - metrics.ascent()), int(std::lround(p.x() + item.width())),
                    item.font().pointSize(), r.pages});
  }
  Type type() const override { return User; }

 private:
  TRecordingPrinter& printer_;
};

}  // namespace

TRecordingPrinter::TRecordingPrinter(std::shared_ptr<TPrintRecord> record, int widthMm)
    : QPdfWriter(QString()), record_(std::move(record)) {
  // 203 dots an inch is 8 a millimetre, so a tape of 80 mm is about 639 pixels wide.
  setResolution(203);
  setPageSize(QPageSize(QSizeF(widthMm, 297), QPageSize::Millimeter));
  setPageMargins(QMarginsF(0, 0, 0, 0));
  // The width depends on resolution, page size and margins, so it is read after all three are set.
  record_->width = width();
  engine_ = std::make_unique<TRecordingEngine>(*this);
}

TRecordingPrinter::~TRecordingPrinter() = default;

bool TRecordingPrinter::newPage() {
  ++record_->pages;
  return true;
}

QPaintEngine* TRecordingPrinter::paintEngine() const { return engine_.get(); }
