/*
 * Converts between windows-1251 bytes and Qt text, with one table for the upper half of the code
 * page serving both directions. Decoding indexes it by byte, while encoding inverts it once into a
 * lookup by UTF-16 unit. Characters without a byte leave as decimal references, so decoding the
 * bytes alone does not bring them back; an XML reader has to resolve them.
 */
#include "core/xml_cp1251.h"

#include <QChar>
#include <array>

namespace {

// Bytes 0x80-0xFF; 0x98 is unassigned and reads as the replacement character.
const char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

}  // namespace

QString DecodeCp1251(const QByteArray& bytes) {
  // Created unfilled, so the loop has to write every unit; one byte gives exactly one unit.
  QString out(bytes.size(), Qt::Uninitialized);
  char16_t* p = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    // Bytes below 0x80 are ASCII and stand for themselves; byte 0xC0 reads entry 0xC0 - 0x80 = 64.
    p[i] = b < 0x80 ? b : kHigh[b - 0x80];
  }
  return out;
}

QByteArray EncodeCp1251(const QString& text) {
  // One byte per UTF-16 unit where windows-1251 has the character (a flat
  // table keeps the large files of the declarations quick), 0 where not.
  static const std::array<char, 0x10000> table = [] {
    std::array<char, 0x10000> t;
    // 0 marks a unit without a byte. U+FFFD stays unmapped, so text decoded from byte 0x98 is
    // encoded as &#65533; and not as that byte.
    t.fill(0);
    for (int i = 1; i < 0x80; ++i) t[i] = static_cast<char>(i);
    for (int i = 0; i < 128; ++i)
      if (kHigh[i] != 0xFFFD) t[kHigh[i]] = static_cast<char>(0x80 + i);
    return t;
  }();
  QByteArray out;
  out.reserve(text.size());
  const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = in[i];
    // A real NUL also maps to 0, hence the separate test of c. The byte is compared with !=
    // because upper-half values are negative where char is signed.
    if (const char b = table[c]; b != 0 || c == 0) {
      out.append(b);
      continue;
    }
    char32_t code = c;
    // A valid pair is one character and uses up two units: U+1F600 becomes &#128512;, not two
    // references.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(in[i + 1]))
      code = QChar::surrogateToUcs4(c, in[++i]);
    // A lone surrogate is no character: the replacement character stands for it.
    else if (QChar::isSurrogate(c))
      code = 0xFFFD;
    out.append("&#").append(QByteArray::number(quint32(code))).append(';');
  }
  return out;
}

bool IsCp1251Name(const QByteArray& encoding) {
  return encoding.compare("windows-1251", Qt::CaseInsensitive) == 0 ||
         encoding.compare("cp1251", Qt::CaseInsensitive) == 0;
}
