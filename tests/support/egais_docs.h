#pragma once
// Stored EGAIS documents that several test programs put into the tables.
#include <QByteArray>
#include <QStringList>

// An ActWriteOff_v3 (sale, one position of register 2 FB-1) carrying marks.
QByteArray MarkWriteOffXml(const QStringList& marks);
// An ActWriteOffShop_v2 (sale) with one position of one mark per mark.
QByteArray ShopWriteOffXml(const QStringList& marks);
