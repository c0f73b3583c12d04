#pragma once
// Printing caught in a PDF file: the report-grid preview paints into the
// file instead of showing, and the file's pages are counted.
#include <QList>
#include <QPageLayout>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <memory>

// A .pdf's pages, counted by their page objects; -1 when it cannot be read.
int PdfPages(const QString& path);
// Every following preview paints into pdf and tells its orientation, until
// the test's fixture resets TKGridPrintExec::PreviewExec.
void CapturePreviewToPdf(const QString& pdf, QPageLayout::Orientation* orientation);

// What a recording printer was given: each text with its position and font
// size, and the pages started. It outlives the printer, which the code under
// test usually owns.
struct TPrintRecord {
  struct TText {
    QString text;
    int left = 0, top = 0, right = 0;  // device pixels
    int pointSize = 0;
    int page = 1;
  };
  QList<TText> texts;
  int pages = 1;
  int width = 0;  // the page's, in device pixels
  QStringList Texts() const;
};

// A printer that records what is drawn on it instead of writing a file.
class TRecordingPrinter : public QPdfWriter {
 public:
  // A receipt tape of widthMm at 8 dots a millimetre.
  explicit TRecordingPrinter(std::shared_ptr<TPrintRecord> record, int widthMm = 80);
  ~TRecordingPrinter() override;
  bool newPage() override;
  TPrintRecord& Record() { return *record_; }

 protected:
  QPaintEngine* paintEngine() const override;

 private:
  std::shared_ptr<TPrintRecord> record_;
  std::unique_ptr<QPaintEngine> engine_;
};
