#pragma once
// Zipped XML documents kept in BLOB columns.
#include <QByteArray>

class TField;

// Unpacks every entry of the ZIP archive held by the field into one stream
// (the entries one after another). False, and out left empty, on any failure.
[[nodiscard]] bool UnzipFieldToStream(const TField& field, QByteArray& out);
