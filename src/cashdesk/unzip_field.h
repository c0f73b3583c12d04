#pragma once
// Zipped XML documents kept in BLOB columns.
#include <QByteArray>

#include "core/misc_codes.h"

class TField;

// Unpacks every entry of the ZIP archive held by the field into one stream
// (the entries one after another). False, and out left empty, on any failure,
// an archive that unpacks to more than maxSize among them.
[[nodiscard]] bool UnzipFieldToStream(const TField& field, QByteArray& out, qint64 maxSize = kUnzipMaxSize);
