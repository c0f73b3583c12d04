/*
 * These tests pin down code recognition, base-80 numbers, tax number checks, a text hash, GUID and
 * hex conversion, and ZIP packing and unpacking. The smaller conversions are checked against fixed
 * expected values, many of them at a limit or just past it. For ZIP, libzip serves as an
 * independent second party: one helper reads back what the tested code packed, another builds
 * archives for the tested code to unpack. The refusal test damages such archives byte by byte and
 * runs each unpacking through RunLimited, whose result of 0 means that the answer and the output
 * size were both as expected.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <climits>

#include "core/errors.h"
#include "core/misc_codes.h"
#include "support/limited_run.h"

namespace {

TEST(Codes, GetCodeKindByLengthAndAlphabet) {
  auto text = [](int n, QChar fill = QLatin1Char('X')) { return QString(n, fill); };
  auto gs1 = [](int n) {
    // The prefix is 18 characters: "01", 14 digits, then "21". So n must be at least 18, and
    // gs1(21) ends in three 'a's.
    QString s = QStringLiteral("0104600000000000") + QStringLiteral("21");
    return s + QString(n - s.size(), QLatin1Char('a'));
  };
  struct {
    QString code;
    int kind;
  } cases[] = {
      {text(8, '4'), ckEAN8},
      {text(13, '4'), ckEAN13},
      {text(29), ckPackMark},
      {gs1(29), ckPackMark},  // 29 wins whatever it holds
      {text(34), ckExciseQR},
      {text(68), ckExciseOld},
      {text(150), ckExciseNew},
      {gs1(31), ckGS1},
      {gs1(21), ckGS1},
      {gs1(20), ckOther},  // the GS1 rule needs more than 20 characters
      {QStringLiteral("02") + gs1(31).mid(2), ckOther},
      {gs1(31).left(16) + QStringLiteral("22") + gs1(31).mid(18), ckOther},
      {text(12), ckOther},
      {QString(), ckOther},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCodeKind(c.code), c.kind) << c.code.toStdString();
}

TEST(Codes, DecodeBase80) {
  // Starting from -1 shows that the first successful call really writes v.
  qint64 v = -1;
  EXPECT_TRUE(DecodeBase80("AB", v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(DecodeBase80("BA", v));
  // The first character is the most significant digit: B is 1 and A is 0, so "BA" is 1 * 80 + 0.
  EXPECT_EQ(v, 80);
  EXPECT_TRUE(DecodeBase80("?", v));
  EXPECT_EQ(v, 79);
  EXPECT_TRUE(DecodeBase80("!\"", v));
  EXPECT_EQ(v, 62 * 80 + 63);
  EXPECT_TRUE(DecodeBase80("z9", v));
  EXPECT_EQ(v, 51 * 80 + 61);
  EXPECT_TRUE(DecodeBase80("", v));
  // An empty text counts as a valid zero, not as a failure.
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(DecodeBase80("B C", v));
  EXPECT_EQ(v, 1);  // the digits read before the blank
  EXPECT_FALSE(DecodeBase80(QStringLiteral("AЖ"), v));
  EXPECT_FALSE(DecodeBase80("A#", v));
}

TEST(Codes, InnAndKppChecks) {
  // In "5000000000" only the first digit adds to the weighted sum: 5 * 2 = 10, and 10 mod 11 is
  // 10, which is cut to the check digit 0.
  for (const char* ok : {"7707083893", "500100732259", "5000000000"}) EXPECT_TRUE(IsValidINN(ok)) << ok;
  for (const char* bad : {"7707083894",     // wrong check digit
                          "500100732258",   // wrong twelfth digit
                          "500100732269",   // wrong eleventh digit
                          "5000000001",     // sum mod 11 is 10: only 0 is right
                          "770708389",      // 9 digits
                          "77070838930",    // 11 digits
                          "7707O83893",     // a letter
                          "", " 7707083893"})
    EXPECT_FALSE(IsValidINN(bad)) << bad;

  // The KPP rule depends on the INN: a 10-digit one needs a KPP of nine characters, a 12-digit one
  // needs an empty KPP.
  EXPECT_TRUE(IsValidKPP("773601001", "7707083893"));
  EXPECT_FALSE(IsValidKPP("", "7707083893"));
  EXPECT_FALSE(IsValidKPP("77360100", "7707083893"));
  EXPECT_TRUE(IsValidKPP("ABCDEFGHI", ""));  // the characters are not examined
  EXPECT_TRUE(IsValidKPP("", "500100732259"));
  EXPECT_FALSE(IsValidKPP("773601001", "500100732259"));
}

TEST(Codes, HashText) {
  EXPECT_EQ(HashText(QString()), 0xFFFFFFFFu);
  // CR and LF are skipped, so a text of nothing else keeps the value of the empty text.
  EXPECT_EQ(HashText(QStringLiteral("\r\n\r")), 0xFFFFFFFFu);
  EXPECT_EQ(HashText(QStringLiteral("A")), 0x41u);
  // Each further byte shifts the hash left by four bits and is added: 0x41 * 16 + 0x42 = 0x452.
  EXPECT_EQ(HashText(QStringLiteral("AB")), 0x452u);
  EXPECT_EQ(HashText(QStringLiteral("a\r\nb")), HashText(QStringLiteral("ab")));
  EXPECT_EQ(HashText(QStringLiteral("hello world, this is a longer text")), 0x0e1edd74u);
  // The hash runs over the UTF-8 bytes, and a top nibble that fills up is folded back in. After
  // the last byte the sum is 0xC8133F92; its C is XORed into the low byte (0x92 ^ 0xC0 = 0x52) and
  // cleared, which gives 0x08133F52.
  EXPECT_EQ(HashText(QStringLiteral("Привет")), 0x08133f52u);
}

TEST(Codes, GuidAndHex) {
  QByteArray bytes;
  // i * 17 gives the bytes 00, 11, 22 up to FF, so a swapped byte would show in the text. The
  // expected GUID keeps them in plain order, without reversing its first three groups.
  for (int i = 0; i < 16; ++i) bytes += char(i * 17);
  EXPECT_EQ(GUIDToText(BytesToGUID(bytes)), "{00112233-4455-6677-8899-aabbccddeeff}");
  try {
    // Only 15 bytes, one short of a GUID. The message lists them in decimal with no separator or
    // padding: 01 02 0a becomes "1210".
    BytesToGUID(QByteArray::fromHex("01020a0b0c0d0e0f10111213141516"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Ошибка при вызове функции BytesToGUID:") + "1210111213141516171819202122");
  }
  EXPECT_THROW(BytesToGUID(QByteArray()), Exception);

  EXPECT_EQ(HexDigit(0), QLatin1Char('0'));
  EXPECT_EQ(HexDigit(15), QLatin1Char('F'));
  EXPECT_EQ(HexDigit(16), QLatin1Char('X'));
  EXPECT_EQ(HexDigit(-1), QLatin1Char('X'));
  const QByteArray data = QByteArray::fromHex("00ff10ab7f");
  // The second argument is the number of bytes and the third the index of the first one.
  EXPECT_EQ(BytesToHex(data, 3, 1), "FF10AB");
  EXPECT_EQ(BytesToHex(data), "00FF10AB7F");
  // Windows reaching outside the data read only what lies inside.
  EXPECT_EQ(BytesToHex(data, 3, -1), "00FF");
  EXPECT_EQ(BytesToHex(data, 2, INT_MIN), "");
  // Start plus count does not fit an int here, so the window's end must not be computed as a plain
  // int sum.
  EXPECT_EQ(BytesToHex(data, INT_MAX, 4), "7F");
  EXPECT_EQ(BytesToHex(data, -2, 1), "");
  // The separator goes before every byte, the first included.
  EXPECT_EQ(BytesToHexSep(data, 2, QLatin1Char(' ')), " 00 FF");
  EXPECT_EQ(StrToHex(QStringLiteral("Aж")), "41D0B6");
  // The low byte is written first: 0x34, then 0x12.
  EXPECT_EQ(WordToHex(0x1234), "3412");
}

// Reads the one entry of a ZIP archive: its name, method and content.
struct ZipEntry {
  QString name;
  // This -1 and the zero count below survive when the archive can't be opened, so a caller's check
  // of count fails instead of reading garbage.
  int method = -1;
  QByteArray content;
  int count = 0;
};

ZipEntry ReadSingleEntry(const QByteArray& archiveBytes) {
  ZipEntry e;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads archiveBytes in place, so it must
  // outlive the archive handle.
  zip_source_t* src = zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!za) {
    // A successful open takes over the source, so it is freed here only after a failed one;
    // zip_close releases it otherwise.
    zip_source_free(src);
    return e;
  }
  e.count = int(zip_get_num_entries(za, 0));
  zip_stat_t st;
  zip_stat_index(za, 0, 0, &st);
  // The strict flag makes libzip decode the name as the ZIP format lays down, as UTF-8 only if the
  // entry is marked so. Without it libzip would guess the encoding and could hide a missing mark.
  e.name = QString::fromUtf8(zip_get_name(za, 0, ZIP_FL_ENC_STRICT));
  e.method = st.comp_method;
  zip_file_t* f = zip_fopen_index(za, 0, 0);
  e.content.resize(qsizetype(st.size));
  zip_fread(f, e.content.data(), st.size);
  zip_fclose(f);
  zip_close(za);
  return e;
}

TEST(Codes, ZipRoundTripKeepsANonAsciiEntryName) {
  QByteArray archive = ZipStringsToStream({QStringLiteral("строка один"), QStringLiteral("two")},
                                          QStringLiteral("накладная №1.txt"));
  ZipEntry e = ReadSingleEntry(archive);
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(e.name, QStringLiteral("накладная №1.txt"));
  EXPECT_EQ(e.method, ZIP_CM_DEFLATE);
  // Each string is followed by CR LF, the last one too.
  EXPECT_EQ(e.content, QStringLiteral("строка один\r\ntwo\r\n").toUtf8());
}

TEST(Codes, ZipStreamToHexHoldsDataXml) {
  const QByteArray xml = QByteArray("<?xml version=\"1.0\"?><a>") + QByteArray(2000, 'x') + "</a>";
  QString hex = ZipStreamToHex(xml);
  EXPECT_EQ(hex, hex.toUpper());
  ZipEntry e = ReadSingleEntry(QByteArray::fromHex(hex.toLatin1()));
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(e.name, "data.xml");
  EXPECT_EQ(e.content, xml);
  EXPECT_LT(hex.size() / 2, xml.size());  // compressed
}

// An archive of several deflated entries, written with libzip directly.
QByteArray ZipEntries(const QList<QByteArray>& contents) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  // zip_close gives up the archive's reference to the source. This extra one keeps the written
  // bytes readable until zip_source_free below.
  zip_source_keep(target);
  for (int i = 0; i < contents.size(); ++i) {
    // The data is not copied here but read during zip_close, so contents must stay alive and
    // unchanged until then.
    zip_source_t* data = zip_source_buffer(za, contents[i].constData(), zip_uint64_t(contents[i].size()), 0);
    zip_file_add(za, QByteArray::number(i).constData(), data, 0);
  }
  // Compression and writing happen in this call; before it the target holds no archive to measure
  // or read.
  EXPECT_EQ(zip_close(za), 0);
  zip_stat_t st;
  zip_source_stat(target, &st);
  QByteArray out(qsizetype(st.size), '\0');
  zip_source_open(target);
  zip_source_read(target, out.data(), st.size);
  zip_source_close(target);
  zip_source_free(target);
  return out;
}

// Writes a little-endian 32-bit value at every place a signature is followed
// by the field (local header: +22, central directory: +24, the unpacked size).
void PatchSizes(QByteArray& zip, quint32 size) {
  auto put = [&](qsizetype at) {
    // The low byte comes first: a size of 16 is written as 10 00 00 00 in hex.
    for (int b = 0; b < 4; ++b) zip[at + b] = char((size >> (8 * b)) & 0xFF);
  };
  for (qsizetype i = zip.indexOf("PK\x03\x04"); i >= 0; i = zip.indexOf("PK\x03\x04", i + 4)) put(i + 22);
  for (qsizetype i = zip.indexOf("PK\x01\x02"); i >= 0; i = zip.indexOf("PK\x01\x02", i + 4)) put(i + 24);
}

// Archives that unpack to more than the cap, or not at all, are refused
// without taking more memory than the cap.
TEST(Codes, HostileZipArchivesAreRefused) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  constexpr qint64 cap = 1 << 20;
  const QByteArray zeros(4 << 20, '\0');
  const QByteArray bomb = ZipEntries({zeros});
  // Makes sure that the archive is tiny beside the 4 MiB it unpacks to, so its own size gives no
  // warning.
  ASSERT_LT(bomb.size(), 16 * 1024);
  QByteArray lying = bomb;
  // Both headers now claim 16 bytes while the data still inflates to 4 MiB, so a check of the
  // declared size alone would let it through.
  PatchSizes(lying, 16);
  QByteArray crc = ZipEntries({QByteArray(1000, 'a')});
  // The same XOR is applied to both headers, so they still agree with each other and only the
  // unpacked data can reveal the mismatch.
  crc[crc.indexOf("PK\x03\x04") + 14] ^= 0x55;  // the CRC in both headers
  crc[crc.indexOf("PK\x01\x02") + 16] ^= 0x55;
  // The two cap cases sit on either side of the limit: 524289 + 524288 is one byte above 1048576,
  // and 524288 twice is exactly the cap. The cap therefore applies to the sum of all entries, not
  // to each one.
  struct Case {
    const char* what;
    QByteArray zip;
    bool ok;
  } cases[] = {
      {"bomb", bomb, false},
      {"bomb with lying sizes", lying, false},
      {"entries together above the cap", ZipEntries({QByteArray(cap / 2 + 1, 'a'), QByteArray(cap / 2, 'b')}), false},
      {"exactly the cap", ZipEntries({QByteArray(cap / 2, 'a'), QByteArray(cap / 2, 'b')}), true},
      {"truncated", bomb.left(bomb.size() / 2), false},
      {"bad checksum", crc, false},
      {"not an archive", QByteArray("PK\x05\x06 garbage"), false},
  };
  for (const Case& c : cases) {
    const int rc = RunLimited(
        [&] {
          QByteArray out;
          const bool ok = UnzipAllEntries(c.zip, out, cap);
          // The size bound is checked for refused archives too: output left behind by a failed
          // call must not exceed the cap either.
          return ok == c.ok && out.size() <= cap ? 0 : 1;
        },
        32, 5);
    EXPECT_EQ(rc, 0) << c.what;
  }
  QByteArray out;
  EXPECT_TRUE(UnzipAllEntries(bomb, out));  // the default cap is larger
  EXPECT_EQ(out, zeros);
}

}  // namespace
