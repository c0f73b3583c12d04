#pragma once
// Reading a file the user chose to import (a waybill, rests, document lines).
#include <QtGlobal>

class QByteArray;
class QString;

// What each kind of import reads at most: once parsed, a file takes several
// times its size in memory.
constexpr qint64 kImportXmlMaxBytes = qint64(32) << 20;
constexpr qint64 kImportTextMaxBytes = qint64(8) << 20;

// Reads the whole file. Links are followed; anything but a regular file is
// refused before it is opened (a FIFO would block the import and its window,
// a device would never end), and so is a file over maxBytes. On refusal
// returns false with refusal set to a message naming the file; false with an
// empty refusal means the file could not be opened, which each import words
// its own way.
bool ReadImportedFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& refusal);
