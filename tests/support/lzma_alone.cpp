/*
 * Compresses a whole buffer in memory with liblzma in a single call, checking each result through
 * gtest.
 */
#include "support/lzma_alone.h"

#include <gtest/gtest.h>
#include <lzma.h>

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
  // avail_out is the room left unused, so what remains is the packed length.
  out.resize(out.size() - qsizetype(s.avail_out));
  lzma_end(&s);
  return out;
}
