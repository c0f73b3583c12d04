// Unpacking LZMA-alone update packages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/errors.h"
#include "core/unpack_lzma.h"
#include "support/lzma_alone.h"

namespace {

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
  // A package that announces its size unpacks the same.
  QByteArray sized = packed;
  for (int b = 0; b < 8; ++b) sized[5 + b] = char((quint64(data.size()) >> (8 * b)) & 0xFF);
  Write(dir.filePath("sized.lzma"), sized);
  EXPECT_TRUE(UnpackLzmaFile(dir.filePath("sized.lzma"), dir.filePath("ok.out"), data.size()));
  EXPECT_EQ(Read(dir.filePath("ok.out")), data);

  EXPECT_THROW((void)UnpackLzmaFile(dir.filePath("missing.lzma"), dir.filePath("x.out")), Exception);
  EXPECT_THROW((void)UnpackLzmaFile(dir.filePath("ok.lzma"), dir.filePath("no/such/folder/x.out")), Exception);
}

// Packages that are broken or unpack to more than the cap are refused, and
// an existing destination keeps its content byte for byte.
TEST(UnpackLzma, HostilePackagesLeaveTheDestinationAlone) {
  constexpr qint64 cap = 1 << 20;
  const QByteArray zeros(4 << 20, '\0');
  const QByteArray bomb = LzmaAlone(zeros);  // size unknown in the header
  ASSERT_LT(bomb.size(), 64 * 1024);
  QByteArray announced = bomb;
  for (int b = 0; b < 8; ++b) announced[5 + b] = char((quint64(zeros.size()) >> (8 * b)) & 0xFF);
  QByteArray props = bomb;
  props[0] = char(0xFF);  // impossible properties
  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"bomb", bomb},
      {"announced above the cap", announced},
      {"no whole header", bomb.left(7)},
      {"bad properties", props},
      {"cut short", bomb.left(bomb.size() / 2)},
      {"empty", QByteArray()},
  };
  QTemporaryDir dir;
  const QString dest = dir.filePath("program.bin");
  const QByteArray old = "the program that runs now";
  for (const Case& c : cases) {
    Write(dest, old);
    Write(dir.filePath("in.lzma"), c.bytes);
    EXPECT_FALSE(UnpackLzmaFile(dir.filePath("in.lzma"), dest, cap)) << c.what;
    EXPECT_EQ(Read(dest), old) << c.what;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << c.what;  // no temporary left
  }
  QFile::remove(dest);
  EXPECT_FALSE(UnpackLzmaFile(dir.filePath("in.lzma"), dest, cap));
  EXPECT_FALSE(QFile::exists(dest));
  // The same bomb within a cap large enough is a package like any other.
  Write(dir.filePath("in.lzma"), bomb);
  EXPECT_TRUE(UnpackLzmaFile(dir.filePath("in.lzma"), dest, zeros.size()));
  EXPECT_EQ(QFileInfo(dest).size(), zeros.size());
}
