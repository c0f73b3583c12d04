#pragma once
// Stored EGAIS documents that several test programs put into the tables.
#include <QByteArray>
#include <QStringList>

// An ActWriteOff_v3 (sale, one position of register 2 FB-1) carrying marks.
QByteArray MarkWriteOffXml(const QStringList& marks);
