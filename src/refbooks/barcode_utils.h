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

#include <QByteArray>
#include <QList>
#include <QStringList>

// The start-up exchange: the vendor service names up to ten barcodes it wants
// product names for; those that goods of ours carry are sent with their names.
// Quiet on every failure.
void SendRequestedBarcodeNames();
// The barcodes of the service's reply: 64-bit little-endian numbers, at most
// ten from the first 80 bytes (a short reply padded with zeros), zeros
// skipped; none for a reply under 2 bytes.
QList<qint64> ParseRequestedBarcodes(const QByteArray& body);
// {"b":[...], "n":[...]} with the barcodes and their names as JSON strings.
QString RequestedNamesJson(const QStringList& barcodes, const QStringList& names);
