#pragma once
// Stored EGAIS documents that several test programs put into the tables.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The three marks that the waybill fixture (egais/waybill_v4.xml) lists for
// its first position: two of 68 characters and one of 150.
extern const QString kWaybillMark1, kWaybillMark2, kWaybillMark3;
// A mark typed on the Russian keyboard layout: each Latin capital becomes
// the Cyrillic letter of its key.
QString RussianLayout(const QString& mark);

// An ActWriteOff_v3 (sale, one position of register 2 FB-1) carrying marks.
QByteArray MarkWriteOffXml(const QStringList& marks);
// An ActWriteOffShop_v2 (sale) with one position of one mark per mark.
QByteArray ShopWriteOffXml(const QStringList& marks);

// A position of register 2: alccode (the number, 19 digits), name, quantity
// as the reply writes it, capacity (none: unpacked goods) and kind code.
struct TShopRest {
  int code;
  QString name, quantity, capacity;
  QString kind = QStringLiteral("261");
};
// A ReplyRestsShop_v2 with these positions, each by one producer.
QByteArray ShopRestsReply(const QList<TShopRest>& positions);
