#pragma once
// Printing caught in a PDF file: the report-grid preview paints into the
// file instead of showing, and the file's pages are counted.
#include <QPageLayout>
#include <QString>

// A .pdf's pages, counted by their page objects; -1 when it cannot be read.
int PdfPages(const QString& path);
// Every following preview paints into pdf and tells its orientation, until
// the test's fixture resets TKGridPrintExec::PreviewExec.
void CapturePreviewToPdf(const QString& pdf, QPageLayout::Orientation* orientation);
