#pragma once
// Update packages are LZMA streams in the LZMA-alone layout: 5 property
// bytes, the 8-byte little-endian unpacked size, then the stream.
#include <QString>

// What one package may unpack to: the program and its files, with room to spare.
constexpr qint64 kLzmaMaxUnpacked = 1024ll * 1024 * 1024;

// Decodes source into destination. The result is written under a temporary
// name and takes the destination's place only when the whole stream decoded,
// so a bad package leaves an existing destination as it was. False when the
// header cannot be read, the decoder fails or the output would exceed
// maxSize; failing to open the source, to create the output or to write it
// (a full disk) raises.
[[nodiscard]] bool UnpackLzmaFile(const QString& source, const QString& destination, qint64 maxSize = kLzmaMaxUnpacked);
