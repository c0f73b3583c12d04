#pragma once
// Barcode helpers of the goods card and the cash workplace: the in-store
// prefix, the GS1 check digit and the validity test.
#include <QChar>
#include <QString>

// True when the code does not begin with "2" (barcodes beginning with "2" are
// the shop's own and are never looked up outside).
bool IsNotInStoreBarcode(const QString& code);
// The GS1 modulo-10 check digit of 7, 11 or 12 digits; False for any other
// length or a character that is no decimal digit (check is then left as it was).
bool CalcCheckDigit(const QString& digits, QChar& check);
// A barcode of 8, 12 or 13 digits (blanks removed) whose last digit is the
// check digit of the others.
bool IsValidBarcode(const QString& code);
