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

// The positions of a waybill of format 3 or 4, whichever the tree holds.
TNode* WayBillContent(const TNode& tree);

}  // namespace utmdoc

// The positions of a waybill that carry marks, with what registering their
// marks needs; the marks as the document has them.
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
