#include "core/unpack_lzma.h"

#include <lzma.h>

#include <QFile>

#include "core/errors.h"
#include "core/safe_file.h"

namespace {

// The decoder never takes more memory than this, whatever the header says.
constexpr uint64_t kMemoryLimit = 256ull * 1024 * 1024;
constexpr int kHeaderSize = 13;

// The unpacked size the header announces; UINT64_MAX when unknown.
uint64_t AnnouncedSize(const QByteArray& header) {
  uint64_t size = 0;
  for (int i = 12; i >= 5; --i) size = (size << 8) | uint8_t(header[i]);
  return size;
}

}  // namespace

bool UnpackLzmaFile(const QString& source, const QString& destination, qint64 maxSize) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Не удалось открыть файл ") + source);

  // The header must be there before anything is decoded; a size it
  // announces above the cap is refused at once.
  const QByteArray header = in.peek(kHeaderSize);
  if (header.size() < kHeaderSize) return false;
  const uint64_t announced = AnnouncedSize(header);
  const uint64_t cap = uint64_t(qMax<qint64>(maxSize, 0));
  if (announced != UINT64_MAX && announced > cap) return false;

  TSafeFile out(destination);
  if (!out.Open()) throw Exception(QStringLiteral("Не удалось создать файл ") + destination);

  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&strm, kMemoryLimit) != LZMA_OK) return false;

  bool ok = true;
  uint64_t written = 0;
  QByteArray inBuf(1 << 16, Qt::Uninitialized);
  QByteArray outBuf(1 << 16, Qt::Uninitialized);
  lzma_action action = LZMA_RUN;
  strm.next_out = reinterpret_cast<uint8_t*>(outBuf.data());
  strm.avail_out = size_t(outBuf.size());
  for (;;) {
    if (strm.avail_in == 0 && action == LZMA_RUN) {
      qint64 n = in.read(inBuf.data(), inBuf.size());
      if (n < 0) {
        ok = false;
        break;
      }
      strm.next_in = reinterpret_cast<const uint8_t*>(inBuf.constData());
      strm.avail_in = size_t(n);
      if (n == 0) action = LZMA_FINISH;
    }
    lzma_ret ret = lzma_code(&strm, action);
    if (strm.avail_out == 0 || ret == LZMA_STREAM_END) {
      qint64 have = outBuf.size() - qint64(strm.avail_out);
      written += uint64_t(have);
      if (written > cap) {
        ok = false;
        break;
      }
      // A write that fails raises, the temporary gone with out.
      if (have > 0) {
        try {
          out.Write(outBuf.constData(), have);
        } catch (...) {
          lzma_end(&strm);
          throw;
        }
      }
      strm.next_out = reinterpret_cast<uint8_t*>(outBuf.data());
      strm.avail_out = size_t(outBuf.size());
    }
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      ok = false;
      break;
    }
  }
  lzma_end(&strm);
  // Only a whole stream replaces the destination; otherwise the temporary
  // file goes away with out.
  if (!ok) return false;
  out.Commit();
  return true;
}
