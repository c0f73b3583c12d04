/*
 * Looks up an installed printer by name and gives the caller ownership of its device.
 */
#include "services/forms/named_printer.h"

#include <QPrinter>
#include <QPrinterInfo>

std::unique_ptr<QPagedPaintDevice> OpenNamedPrinter(const QString& name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}
