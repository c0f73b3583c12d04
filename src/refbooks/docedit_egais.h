#pragma once
// Primary documents made from EGAIS data: the header and lines that the
// document editor starts with for a stored waybill, a day's sold goods, a
// charge-on act, a shop write-off act, a write-off act by marks, or the rests
// replies of the two registers. Goods, producers and suppliers missing from
// the reference books are created on the way and stay (each committed at once).
// Problems go to the message log or, for a source that cannot be read, to a
// message box; the lines then stay empty.
#include <QDate>
#include <QString>
#include <QStringList>

#include "refbooks/docedit.h"

class TNamedStringList;
class TNode;
class TNodeIterator;

struct TEgaisDocFill {
  int Tip = 0;
  QString Num;  // the document number
  QString Ttn;  // the waybill number (purchases)
  QDate Date;
  QString PostavId, PostavName;
  TDocRows Rows;
};

// A stored waybill (utm_ttn) of kind 0 (the shipper is the supplier) or 1
// (the consignee is). False when the row is missing or cannot be read or bound.
bool FillFromEgaisTtn(const QString& ttnId, TEgaisDocFill& fill);
// A day's sold units (columns goods and price, one entry per unit) as a sale
// (kind 2) or a return from buyers (kind 3, prices negative in the cheques).
void FillFromSoldGoods(const TNamedStringList& sold, const QDate& saleDate, TEgaisDocFill& fill);
// A charge-on act (utm_tts) as another receipt.
bool FillFromChargeOnAct(const QString& actId, TEgaisDocFill& fill);
// A shop write-off act (utm_tts): a sale for "Реализация", else another issue.
bool FillFromShopWriteOffAct(const QString& actId, TEgaisDocFill& fill);
// A write-off act by marks (utm_mu); goods from the marks' alcohol codes.
bool FillFromWriteOffAct(const QString& actId, TEgaisDocFill& fill);
// The rests of register 1 (a ReplyRests_v2 node) and register 2 (a
// ReplyRestsShop_v2 node), either may be null, as a correction of rests
// dated today; every alcohol goods absent from both gets a zero line.
void FillFromEgaisRestsNodes(TNode* reg1, TNode* reg2, TEgaisDocFill& fill);
// One register's positions added to the lines: a negative quantity is
// skipped, a goods already placed grows its line. placed: the goods ids
// that have a line.
void FillFromEgaisRests(TNodeIterator& positions, QStringList& placed, TDocRows& rows);
