#pragma once
// Reading a file the user chose to import (a waybill, rests, document lines).
#include <QChar>
#include <QStringList>
#include <QtGlobal>

class QByteArray;
class QString;

// What each kind of import reads at most: once parsed, a file takes several
// times its size in memory.
constexpr qint64 kImportXmlMaxBytes = qint64(32) << 20;
constexpr qint64 kImportTextMaxBytes = qint64(8) << 20;
// Exchange files with 1C, other installations and the cash workplaces: a
// busy shop's year of documents is about 100 MB.
constexpr qint64 kExchangeXmlMaxBytes = qint64(256) << 20;

// Whether the name read may be a link. A file the user chose may be one; a
// name in a folder shared with another program may not: a link planted
// there would have the program read a file outside the folder.
enum class TImportLinks { Follow, Refuse };

// Reads the whole file. Links are followed unless refused; anything but a
// regular file is refused before it is opened (a FIFO would block the import
// and its window, a device would never end), and so is a file over maxBytes.
// On refusal returns false with refusal set to a message naming the file;
// false with an empty refusal means the file could not be opened, which each
// import words its own way.
bool ReadImportedFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& refusal,
                      TImportLinks links = TImportLinks::Follow);

// The lines of a text file read whole: UTF-8, or windows-1251 when it is not
// valid UTF-8; CR LF or LF ends a line, and the last line break makes no
// empty line.
QStringList ImportedTextLines(const QByteArray& bytes);

// The fields of one line split at delimiter. A field enclosed in double
// quotes is taken without them and may hold the delimiter.
QStringList SplitImportLine(const QString& line, QChar delimiter);
