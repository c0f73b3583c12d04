#pragma once
// The rows of the EGAIS rests view: the positions of both registers' rests
// replies merged by product (or, in summary mode, by kind and producer) and
// set beside the program's own rests.
#include <QColor>
#include <QList>
#include <QString>
#include <array>

class TNode;

// Columns of the view's grid.
enum TRestColumn {
  rcName, rcAlccode, rcVid, rcCapacity, rcProducer, rcReg1, rcReg2, rcTotal, rcProgram, rcBarcode, rcCount
};
using TRestRow = std::array<QString, rcCount>;

struct TRestSource {
  const TNode* Reg1 = nullptr;  // ns:Document/ns:ReplyRests_v2
  const TNode* Reg2 = nullptr;  // ns:Document/ns:ReplyRestsShop_v2
  bool Summary = false;         // volumes by kind code and producer
  bool AllRest = false;         // the program's rests without an EGAIS row too
  QString Filter;               // lower-cased; empty takes every position
  QString Org, Podr;            // whose program rests (empty podr: the organisation's own)
};

// The rows ordered by key. A quantity or capacity that is no number raises
// the number reader's error.
QList<TRestRow> BuildRestRows(const TRestSource& source);

// The background of a detail row by its total and program quantity; an
// invalid colour where they agree.
QColor RestRowColor(const TRestRow& row);
