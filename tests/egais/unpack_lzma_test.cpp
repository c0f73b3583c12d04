// Unpacking LZMA-alone update packages.
#include <gtest/gtest.h>
#include <lzma.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/errors.h"
#include "egais/unpack_lzma.h"

namespace {

QByteArray LzmaAlone(const QByteArray& data) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 1);
  lzma_stream s = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_alone_encoder(&s, &opt), LZMA_OK);
  QByteArray out(data.size() + 1024, '\0');
  s.next_in = reinterpret_cast<const uint8_t*>(data.constData());
  s.avail_in = size_t(data.size());
  s.next_out = reinterpret_cast<uint8_t*>(out.data());
  s.avail_out = size_t(out.size());
  EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(out.size() - qsizetype(s.avail_out));
  lzma_end(&s);
  return out;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(UnpackLzma, RoundTripAndBrokenPackages) {
  QTemporaryDir dir;
  QByteArray data;
  for (int i = 0; i < 20000; ++i) data += QByteArray::number(i * 7919 % 1000) + ';';
  const QByteArray packed = LzmaAlone(data);
  Write(dir.filePath("ok.lzma"), packed);
  EXPECT_TRUE(UnpackLzmaFile(dir.filePath("ok.lzma"), dir.filePath("ok.out")));
  EXPECT_EQ(Read(dir.filePath("ok.out")), data);

  Write(dir.filePath("short.lzma"), packed.left(7));  // no whole header
  EXPECT_FALSE(UnpackLzmaFile(dir.filePath("short.lzma"), dir.filePath("short.out")));

  QByteArray damaged = packed;
  damaged[0] = char(0xFF);  // impossible properties
  Write(dir.filePath("bad.lzma"), damaged);
  EXPECT_FALSE(UnpackLzmaFile(dir.filePath("bad.lzma"), dir.filePath("bad.out")));

  Write(dir.filePath("cut.lzma"), packed.left(packed.size() / 2));
  EXPECT_FALSE(UnpackLzmaFile(dir.filePath("cut.lzma"), dir.filePath("cut.out")));

  EXPECT_THROW((void)UnpackLzmaFile(dir.filePath("missing.lzma"), dir.filePath("x.out")), Exception);
}
