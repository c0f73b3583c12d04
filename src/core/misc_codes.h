#pragma once
// Scanned codes, taxpayer-number checks, hexadecimal texts, GUIDs, small ZIP
// archives and the text hash of the fiscal register drivers.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

// Kinds of a scanned code (GetCodeKind).
enum TCodeKind {
  ckPackMark = 0,     // 29 characters: marking code of a pack
  ckExciseOld = 1,    // 68: excise mark, older format
  ckExciseNew = 2,    // 150: excise mark, newer format
  ckExciseQR = 3,     // 34: QR code printed on an excise mark
  ckEAN8 = 4,         // 8
  ckEAN13 = 5,        // 13
  ckOther = 6,        // anything else
  ckGS1 = 7,          // more than 20, "01" at 1 and "21" at 17
};

int GetCodeKind(const QString& text);
// Base-80 number, last character least significant. False at the first
// character outside the alphabet (value then holds the digits read so far).
[[nodiscard]] bool DecodeBase80(const QString& text, qint64& value);

bool IsValidINN(const QString& text);
bool IsValidKPP(const QString& kpp, const QString& inn);

// ELF hash over the bytes (CR and LF skipped); never 0 (0 gives FFFFFFFF).
quint32 HashText(const QByteArray& bytes);
quint32 HashText(const QString& text);  // over the UTF-8 bytes

// Exactly 16 bytes, read in their order; any other length raises Exception.
QUuid BytesToGUID(const QByteArray& bytes);
// The braced text of 38 characters with lower-case hex digits.
QString GUIDToText(const QUuid& guid);

QChar HexDigit(int value);
QString BytesToHex(const QByteArray& data, int count, int offset = 0);
QString BytesToHex(const QByteArray& data);
QString BytesToHexSep(const QByteArray& data, int count, QChar separator);
QString StrToHex(const QString& text);  // the UTF-8 bytes
QString WordToHex(quint16 value);       // low byte first

// What the entries of one archive may unpack to together: our zipped
// documents are a few megabytes, a ZIP bomb is gigabytes.
constexpr qint64 kUnzipMaxSize = 64ll * 1024 * 1024;
// Every entry of a ZIP archive unpacked, one after another, appended to out.
// False when the archive cannot be read or unpacks to more than maxSize.
[[nodiscard]] bool UnzipAllEntries(const QByteArray& zip, QByteArray& out, qint64 maxSize = kUnzipMaxSize);
// A ZIP archive with the content as the single entry "data.xml", as hex text.
// A ZIP archive holding one entry, written in memory.
QByteArray ZipOneEntry(const QString& entryName, const QByteArray& content);
QString ZipStreamToHex(const QByteArray& content);
// A ZIP archive with one entry holding the lines, each followed by CR LF.
QByteArray ZipStringsToStream(const QStringList& lines, const QString& entryName);
