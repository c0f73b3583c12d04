/*
 * Runs a paint callback on a printer, either directly or, for a PDF file, into a temporary that
 * takes the chosen name only once it is rendered and accepted.
 */
#include "core/forms/print_file.h"

#include <QPaintEngine>
#include <QPrinter>

#include "core/errors.h"
#include "core/misc.h"
#include "core/safe_file.h"

bool PaintToPrinter(QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
  // A preview draws its pages into pictures, whatever file name the
  // printer holds from an earlier print to file.
  const QPaintEngine* engine = printer.paintEngine();
  const bool preview = engine && engine->type() == QPaintEngine::Picture;
  const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
  if (preview || target.isEmpty()) {
    paint(&printer);
    return true;
  }
  TSafeFile out(target);
  if (!out.Open()) {
    ShowMsg(QStringLiteral("Невозможно создать файл с именем ") + target);
    return false;
  }
  printer.setOutputFileName(out.TempPath());
  try {
    paint(&printer);
  } catch (...) {
    // The caller's printer must get its own file name back on failure too, or its next print would
    // go to the temporary's path.
    printer.setOutputFileName(target);
    throw;
  }
  printer.setOutputFileName(target);
  try {
    out.CommitRendered(IsWholePdf);
  } catch (const Exception& e) {
    ShowErrorMsg(e.Message());
    return false;
  }
  return true;
}
