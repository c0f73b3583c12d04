#pragma once
// The entries of a ZIP archive as the tests read them back.
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Each entry's name and content, in the archive's order; none for bytes
// that are no archive.
QList<std::pair<QString, QByteArray>> ZipEntries(const QByteArray& zip);
