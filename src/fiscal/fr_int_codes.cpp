// Marking codes taken apart for the register: GTIN, serial and price of pack
// and DataMatrix codes, and the product-code value (tag 1162) of each kind.
#include "core/misc_codes.h"
#include "fiscal/fr_int.h"

namespace {

QString WithoutLeadingZeros(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u'0') ++i;
  return text.mid(i);
}

// As GetCodeKind tells a GS1 code: a serial must follow the "21".
bool IsDataMatrixCode(const QString& code) {
  return code.size() > 20 && code.mid(0, 2) == u"01" && code.mid(16, 2) == u"21";
}

// The code's characters as the register takes them: printable ASCII only.
bool AppendAscii(QByteArray& value, const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    value.append(char(c.unicode()));
  }
  return true;
}

// "DM" and the GTIN as a 6-byte big-endian integer; False when the 14
// characters are no number.
bool AppendDmGtin(QByteArray& value, const QString& gtin) {
  if (gtin.size() != 14) return false;
  quint64 number = 0;
  for (QChar c : gtin) {
    if (c < u'0' || c > u'9') return false;
    number = number * 10 + (c.unicode() - '0');
  }
  value.append("\x44\x4D", 2);
  for (int shift = 40; shift >= 0; shift -= 8) value.append(char((number >> shift) & 0xFF));
  return true;
}

}  // namespace

QString GetPackCodeGtin(const QString& code) { return WithoutLeadingZeros(code.left(14)); }

QString GetDataMatrixGtin(const QString& code) { return WithoutLeadingZeros(code.mid(2, 14)); }

QString GetCodeGtin(const QString& code) {
  if (code.size() == 29) return GetPackCodeGtin(code);
  if (IsDataMatrixCode(code)) return GetDataMatrixGtin(code);
  return code;
}

QString GetPackCodePrice(const QString& code) {
  qint64 kopecks = 0;
  // A code too short or with a character outside the alphabet carries no price.
  if (code.size() < 25 || !DecodeBase80(code.mid(21, 4), kopecks)) return QString();
  if (kopecks < 5000 || kopecks > 100000) return QString();
  QString rubles = QString::number(kopecks / 100);
  if (kopecks % 100 == 0) return rubles;
  return rubles + u'.' + QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}

QString GetPackCodeSerial(const QString& code) { return code.mid(14, 11); }

QString GetDataMatrixSerial(const QString& code) {
  // A code kept with the GS character itself (not scanned) ends its serial
  // there too; neither character may stand inside a GS1 serial.
  const QString serial = code.mid(18);
  qsizetype end = 0;
  while (end < serial.size() && serial[end] != u'~' && serial[end] != QChar(0x1D)) ++end;
  return serial.left(end);
}

QByteArray BuildPackCodeTag(const QString& code) {
  QByteArray value;
  if (code.size() != 29 || !AppendDmGtin(value, code.left(14)) || !AppendAscii(value, code.mid(14, 11)))
    return QByteArray();
  value.append("  ", 2);
  return value;
}

QByteArray BuildDataMatrixCodeTag(const QString& code) {
  QByteArray value;
  const QString serial = GetDataMatrixSerial(code);
  if (!IsDataMatrixCode(code) || serial.isEmpty() || !AppendDmGtin(value, code.mid(2, 14)) ||
      !AppendAscii(value, serial) || value.size() > kProductCodeMaxSize)
    return QByteArray();
  return value;
}

QByteArray BuildMark68CodeTag(const QString& code) {
  QByteArray value("\xC5\x14", 2);
  if (code.size() != 68 || !AppendAscii(value, code.mid(8, 23))) return QByteArray();
  return value;
}

QByteArray BuildMark150CodeTag(const QString& code) {
  QByteArray value("\xC5\x1E", 2);
  if (code.size() != 150 || !AppendAscii(value, code.left(14))) return QByteArray();
  return value;
}
