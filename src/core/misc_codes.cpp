/*
 * Classifies and decodes scanned codes, checks taxpayer numbers, hashes text, writes bytes as hex
 * and packs or unpacks ZIP archives in memory. The functions share no state. The hex texts all
 * come from HexDigit, and the packing helpers all go through ZipOneEntry, which throws Exception
 * on failure, while UnzipAllEntries reports failure by its result. In both ZIP functions the order
 * of the libzip calls decides who owns each source.
 */
#include "core/misc_codes.h"

#include <zip.h>

#include <new>

#include "core/errors.h"

// The length decides first, so a text of 29 characters is a pack mark even when it starts with
// "01". The GS1 test looks for "01", 14 characters of product number, then "21" at index 16.
int GetCodeKind(const QString& text) {
  switch (text.size()) {
    case 8: return ckEAN8;
    case 13: return ckEAN13;
    case 29: return ckPackMark;
    case 34: return ckExciseQR;
    case 68: return ckExciseOld;
    case 150: return ckExciseNew;
    default: break;
  }
  if (text.size() > 20 && text.mid(0, 2) == QLatin1String("01") && text.mid(16, 2) == QLatin1String("21"))
    return ckGS1;
  return ckOther;
}

// Each step multiplies by 80 and adds the character's place in the alphabet: "BA" is 1 * 80 + 0 =
// 80. An empty text gives 0 and True.
bool DecodeBase80(const QString& text, qint64& value) {
  static const QByteArray kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"%&'*+-./_,:;=<>?";
  value = 0;
  for (QChar c : text) {
    // Characters beyond ASCII are refused before the cast to char, which would cut them down to
    // some other character.
    int digit = c.unicode() < 128 ? int(kAlphabet.indexOf(char(c.unicode()))) : -1;
    if (digit < 0) return false;
    value = qint64(quint64(value) * 80 + quint64(digit));  // long texts wrap around, as 64-bit arithmetic does
  }
  return true;
}

namespace {

// A remainder of 10 becomes 0 by the second modulo. For 123456789 with the ten-digit weights the
// sum is 279, and 279 % 11 = 4, so the tenth digit must be 4. The caller must have checked that
// the characters are digits.
int WeightedCheckDigit(const QString& digits, const int* weights, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += (digits[i].unicode() - '0') * weights[i];
  return sum % 11 % 10;
}

}  // namespace

bool IsValidINN(const QString& text) {
  if (text.size() != 10 && text.size() != 12) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  auto digit = [&](int i) { return text[i].unicode() - '0'; };
  if (text.size() == 10) {
    static const int w10[] = {2, 4, 10, 3, 5, 9, 4, 6, 8};
    return WeightedCheckDigit(text, w10, 9) == digit(9);
  }
  static const int w11[] = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  static const int w12[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  // The twelfth digit is computed over the first eleven, so it covers the eleventh, itself a check
  // digit.
  return WeightedCheckDigit(text, w11, 10) == digit(10) && WeightedCheckDigit(text, w12, 11) == digit(11);
}

bool IsValidKPP(const QString& kpp, const QString& inn) {
  if (inn.size() == 12) return kpp.isEmpty();  // a person has no KPP
  return kpp.size() == 9;
}

quint32 HashText(const QByteArray& bytes) {
  quint32 h = 0;
  for (char ch : bytes) {
    if (ch == '\r' || ch == '\n') continue;
    // The cast to quint8 keeps bytes above 127, as in Cyrillic UTF-8, from being added as negative
    // numbers.
    h = (h << 4) + quint8(ch);
    quint32 g = h & 0xF0000000u;
    if (g != 0) {
      // The top four bits are folded into bits 4 to 7 and then cleared, so h stays below 2^28 and
      // the FFFFFFFF returned in place of 0 can't be the hash of another text.
      h ^= g >> 24;
      h &= ~g;
    }
  }
  return h == 0 ? 0xFFFFFFFFu : h;
}

quint32 HashText(const QString& text) { return HashText(text.toUtf8()); }

QUuid BytesToGUID(const QByteArray& bytes) {
  if (bytes.size() != 16) {
    QString values;
    for (char b : bytes) values += QString::number(quint8(b));
    throw Exception(QStringLiteral("Ошибка при вызове функции BytesToGUID:") + values);
  }
  return QUuid::fromRfc4122(bytes);  // big-endian groups: the text shows the bytes in order
}

QString GUIDToText(const QUuid& guid) { return guid.toString(QUuid::WithBraces); }

QChar HexDigit(int value) {
  if (value >= 0 && value <= 9) return QChar('0' + value);
  if (value >= 10 && value <= 15) return QChar('A' + value - 10);
  return QLatin1Char('X');
}

QString BytesToHex(const QByteArray& data, int count, int offset) {
  // The window [offset, offset + count) clipped to the data: nothing outside it is read.
  const qint64 begin = qMax<qint64>(offset, 0);
  // Summed in 64 bits, since offset + count could overflow an int. With 4 bytes of data, offset -1
  // and count 3 the window is [0, 2), two bytes.
  const qint64 end = qMin<qint64>(qint64(offset) + count, data.size());
  QString s;
  if (end <= begin) return s;
  s.reserve(qsizetype(end - begin) * 2);
  for (qint64 i = begin; i < end; ++i) {
    quint8 b = quint8(data[i]);
    s += HexDigit(b >> 4);
    s += HexDigit(b & 15);
  }
  return s;
}

QString BytesToHex(const QByteArray& data) { return BytesToHex(data, int(data.size()), 0); }

// The separator goes before each byte, the first included: 01 AB with "-" gives "-01-AB".
QString BytesToHexSep(const QByteArray& data, int count, QChar separator) {
  QString s;
  s.reserve(count * 3);
  for (int i = 0; i < count && i < data.size(); ++i) {
    quint8 b = quint8(data[i]);
    s += separator;
    s += HexDigit(b >> 4);
    s += HexDigit(b & 15);
  }
  return s;
}

QString StrToHex(const QString& text) { return BytesToHex(text.toUtf8()); }

// 0x1234 gives "3412".
QString WordToHex(quint16 value) {
  QByteArray b(2, 0);
  b[0] = char(value & 0xFF);
  b[1] = char(value >> 8);
  return BytesToHex(b);
}

QByteArray ZipOneEntry(const QString& entryName, const QByteArray& content) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) throw Exception(QString::fromUtf8(zip_error_strerror(&error)));
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(target);
    throw Exception(QString::fromUtf8(zip_error_strerror(&error)));
  }
  // The archive now owns target and releases it when closed or discarded; this extra reference
  // keeps the written bytes alive until the last zip_source_free.
  zip_source_keep(target);  // read back after zip_close
  // Throws, so nothing after a call to it runs. The message is built by the caller beforehand,
  // because zip_strerror's text belongs to the archive discarded here.
  auto fail = [&](const QString& message) {
    zip_discard(archive);
    zip_source_free(target);
    throw Exception(message);
  };
  // The content is not copied: it must stay unchanged until zip_close, which does the reading and
  // compressing.
  zip_source_t* data = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
  if (!data) fail(QString::fromUtf8(zip_strerror(archive)));
  QByteArray name = entryName.toUtf8();
  zip_int64_t index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // Only a successful zip_file_add takes over data; after a failure it is still ours to free.
    zip_source_free(data);
    fail(QString::fromUtf8(zip_strerror(archive)));
  }
  zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
  // A failed zip_close leaves the archive open, so fail still has to discard it.
  if (zip_close(archive) != 0) fail(QString::fromUtf8(zip_strerror(archive)));

  QByteArray result;
  zip_stat_t st;
  if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
    result.resize(qsizetype(st.size));
    zip_int64_t got = zip_source_read(target, result.data(), st.size);
    zip_source_close(target);
    if (got < 0) result.clear();
    else result.resize(qsizetype(got));
  }
  zip_source_free(target);
  // An archive with an entry is never empty, so an empty result means that one of the reading
  // steps failed.
  if (result.isEmpty()) throw Exception(QStringLiteral("ZIP archive could not be read back"));
  return result;
}

QString ZipStreamToHex(const QByteArray& content) {
  return BytesToHex(ZipOneEntry(QStringLiteral("data.xml"), content));
}

QByteArray ZipStringsToStream(const QStringList& lines, const QString& entryName) {
  QByteArray text;
  for (const QString& line : lines) text += line.toUtf8() + "\r\n";
  return ZipOneEntry(entryName, text);
}

// On False, out may already hold the entries, or part of one, unpacked before the failure.
bool UnzipAllEntries(const QByteArray& blob, QByteArray& out, qint64 maxSize) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(blob.constData(), blob.size(), 0, &err);
  if (!src) {
    zip_error_fini(&err);
    return false;
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  zip_error_fini(&err);
  if (!za) {
    zip_source_free(src);
    return false;
  }
  bool ok = true;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  // The sizes in the directory may lie: the cap counts what is read.
  qint64 left = qMax<qint64>(maxSize, 0);
  char buf[65536];
  for (zip_int64_t i = 0; ok && i < n; ++i) {
    zip_stat_t st;
    // A declared size above what is left is refused before anything is unpacked.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > zip_uint64_t(left)) {
      ok = false;
      break;
    }
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f) {
      ok = false;
      break;
    }
    for (;;) {
      // Asks for one byte more than is left: with 10 left, 11 bytes read prove the excess, while
      // an entry of exactly 10 still passes.
      const zip_int64_t r = zip_fread(f, buf, zip_uint64_t(qMin<qint64>(qint64(sizeof buf), left + 1)));
      if (r < 0 || r > left) ok = false;
      if (!ok || r == 0) break;
      left -= r;
      try {
        out.append(buf, static_cast<qsizetype>(r));
      } catch (const std::bad_alloc&) {
        ok = false;
        break;
      }
    }
    zip_fclose(f);
  }
  // Closes the archive without writing and releases src with it.
  zip_discard(za);
  return ok;
}
