/*
 * Converts between single-byte text and UTF-16 through a table of the upper 128 bytes.
 * DecodeByTable reads that table directly, while EncoderOf inverts it into an array indexed by
 * UTF-16 unit.
 */
#include "core/codepage.h"

QString DecodeByTable(const QByteArray& bytes, const TCodePageHigh& high) {
  QString out(bytes.size(), Qt::Uninitialized);
  char16_t* p = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    p[i] = b < 0x80 ? b : high[b - 0x80];
  }
  return out;
}

TCodePageEncoder EncoderOf(const TCodePageHigh& high) {
  TCodePageEncoder t;
  t.fill(0);
  for (int i = 1; i < 0x80; ++i) t[i] = static_cast<char>(i);
  for (int i = 0; i < 128; ++i)
    if (high[i] != 0xFFFD) t[high[i]] = static_cast<char>(0x80 + i);
  return t;
}
