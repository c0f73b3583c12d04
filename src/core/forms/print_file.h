#pragma once
// Printing into a PDF file (the print dialog's "print to file", or a
// preview's print to PDF) writes that file as every other file is written:
// rendered to a temporary beside the chosen name, checked and renamed over
// it (see core/safe_file.h). Printing to a printer, or a preview's pages,
// is drawn as it is.
#include <functional>

class QPrinter;

// paint draws onto the printer and ends its painter before it returns.
// False when the PDF file was not written (the user has been told why).
bool PaintToPrinter(QPrinter& printer, const std::function<void(QPrinter*)>& paint);
