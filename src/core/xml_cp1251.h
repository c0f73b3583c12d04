#pragma once
// windows-1251, the encoding of the declaration files. Our own table rather
// than the system's converter: byte 0x98, which the published table leaves
// unassigned, must read as U+FFFD instead of failing the whole document.
#include <QByteArray>
#include <QString>

QString DecodeCp1251(const QByteArray& bytes);
// Characters that windows-1251 lacks become XML character references
// ("&#235;"), which any XML reader decodes: the text is XML markup or its
// content, never a bare text file.
QByteArray EncodeCp1251(const QString& text);
// "windows-1251" or its alias "cp1251", in any case of their Latin letters.
bool IsCp1251Name(const QByteArray& encoding);
