#pragma once
// Update packages are LZMA streams in the LZMA-alone layout: 5 property
// bytes, the 8-byte little-endian unpacked size, then the stream.
#include <QString>

// Decodes source into destination. False when the header cannot be read or
// the decoder fails; failing to open or create the files raises.
[[nodiscard]] bool UnpackLzmaFile(const QString& source, const QString& destination);
