#pragma once
// What the transfer form between the registers does without a window: the
// lines it is filled with (a stored transfer, an incoming or an outgoing
// waybill, the register-1 rests), the number it proposes and the check
// before a save.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TNode;
class TUTM;

// The columns of the form's lines; column 0 becomes the position identity.
enum TTtsColumn { tcNum, tcName, tcKind, tcCapacity, tcQuantity, tcF2, tcAlccode, tcCount };
using TTtsRows = QList<QStringList>;  // tcCount cells each

// A stored transfer as the form shows it. The row of id read, or an
// Exception "Перемещение не найдено в базе данных. Id:" + id.
struct TTtsStored {
  int Kind = 0;
  QString Num, Status, Note;
  qint64 Date = 0;
  TTtsRows Rows;
};
TTtsStored ReadStoredTransfer(const QString& id);

// The lines of a transfer's tree (kind 0 to the hall, 1 back), numbered from 1.
TTtsRows TransferLines(const TNode& tree, int kind);
// The lines of an incoming waybill for a transfer to the hall: 150-character
// marks lower a position's quantity (a position left with nothing gives no
// line), column 5 from the waybill's registration notice; warns when there
// is none. Stores missing product cards (format 2 on). Raises for a missing
// waybill or notice row.
TTtsRows IncomingWaybillLines(TUTM& utm, const QString& ttnId);
// The lines of our outgoing waybill for a return, form-2 ids from its positions.
TTtsRows OutgoingWaybillLines(TUTM& utm, const QString& ttnId);
// Every register-1 rest of a ReplyRests_v2 tree but lots of 150-character
// marks (and, onlyBeer, but strong alcohol).
TTtsRows Reg1RestsLines(TNode& reply, bool onlyBeer);

// One more than the greatest number of the kind; empty when there is none
// or it is no integer.
QString NextTtsNumber(const QString& orgId, const QString& podrId, int kind);

// The check before a save, stopping at the first fault: its message (empty
// when the document passes) and the field to focus ("edNum", "edDate" or
// empty). The lines are numbered 1, 2, ... on the way.
QString CheckTtsDocument(const QString& number, const QDate& date, TTtsRows& rows, QString& focus);
