#pragma once
// Packs data in the LZMA-alone layout (5 property bytes, the unpacked size,
// the stream), as update packages and packed files come.
#include <QByteArray>

QByteArray LzmaAlone(const QByteArray& data);
