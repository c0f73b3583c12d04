#pragma once
// What the units of the waybill cycle share: readers of a document's tree
// and the marks of the waybill stored last.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/nodes.h"
#include "utm/utm_int.h"

namespace utmdoc {

// A part of the document that its schema requires; a tree handed in from
// outside the exchange may still lack it.
TNode& Need(TNode* node, const QString& path);

// The children of node (none for no node) named name, prefixes ignored.
QList<TNode*> ChildrenNamed(const TNode* node, const QString& name);

// The value of the element at path below node ("InformF2/F2RegId"); empty
// when a part of the path or the node is missing.
QString ValueAt(const TNode* node, const QString& path);

// The positions of a waybill of format 3 or 4, whichever the tree holds.
TNode* WayBillContent(const TNode& tree);

// The waybill whose registration number (WBRegId) regId is, among the
// current organisation's and subdivision's; empty when there is none.
QString WayBillByRegId(const TUTM& utm, const QString& regId);

// Flags a row of utm_ttn, utm_tts or utm_mu as having new documents.
void FlagNewDocs(const char* table, const QString& id);

// An answer of kind vid on waybill ttnId stored once as a utm_doc row (new,
// with its URL), found again by number and kind, and by date when
// dupByDate; the waybill flagged. When stored now, logs storedMessage
// formatted with the waybill's number and date. A failure leaves nothing,
// logs failure followed by the error text, is reported and gives False.
bool StoreOnWayBill(const TUTM& utm, const QString& ttnId, int vid, const QString& num, qint64 date, bool dupByDate,
                    int status, const QByteArray& stream, const QString& url, const QString& storedMessage,
                    const QString& failure);

}  // namespace utmdoc

// The positions of a waybill that carry marks, with what registering their
// marks needs; the marks in canonical form (FixMarkLayout), beer codes as
// the document has them (their letters' case is part of the code).
struct TUTM::TWayBillMarks {
  struct TPosition {
    QString Identity, Alccode, F1;
    QStringList Marks;
  };
  qint64 TtnId = 0;
  int Version = 0;
  QByteArray Data;  // the stored document these were read from
  std::vector<TPosition> Positions;

  static std::vector<TPosition> Read(const TNode& waybill);
};
