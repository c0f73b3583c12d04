/*
 * Decodes an LZMA-alone file through two 64 KiB buffers, so the whole file is never held in
 * memory. Input is refilled once the decoder has used it up, and output is written when its buffer
 * is full or the stream ends. A read, write or decoder error leaves the loop with false, and the
 * decoder is still released after it.
 */
#include "egais/unpack_lzma.h"

#include <lzma.h>

#include <QFile>

#include "core/errors.h"

namespace {

// The decoder never takes more memory than this, whatever the header says.
constexpr uint64_t kMemoryLimit = 256ull * 1024 * 1024;

}  // namespace

bool UnpackLzmaFile(const QString& source, const QString& destination) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Не удалось открыть файл ") + source);
  QFile out(destination);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Не удалось создать файл ") + destination);

  // The 13-byte header must be there before anything is decoded.
  if (in.size() < 13) return false;

  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&strm, kMemoryLimit) != LZMA_OK) return false;

  bool ok = true;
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
      // An empty read means the end of the file. LZMA_FINISH tells the decoder that no more input
      // follows, so a cut-off stream ends in an error instead of looping.
      if (n == 0) action = LZMA_FINISH;
    }
    lzma_ret ret = lzma_code(&strm, action);
    if (strm.avail_out == 0 || ret == LZMA_STREAM_END) {
      qint64 have = outBuf.size() - qint64(strm.avail_out);
      if (have > 0 && out.write(outBuf.constData(), have) != have) {
        ok = false;
        break;
      }
      strm.next_out = reinterpret_cast<uint8_t*>(outBuf.data());
      strm.avail_out = size_t(outBuf.size());
    }
    if (ret == LZMA_STREAM_END) break;
    // A header that asks for more than kMemoryLimit also ends here, as LZMA_MEMLIMIT_ERROR.
    if (ret != LZMA_OK) {
      ok = false;
      break;
    }
  }
  lzma_end(&strm);
  return ok;
}
