#pragma once
// egais/hall/: the trading hall's documents: transfers between the
// registers, write-offs from the hall (both versions), charge-ons,
// re-grading and the fixation of marks, with the skeleton every EGAIS
// document form builds on (forms/trade_hall_forms.h); windows in forms/.
//
// What the charge-on and re-grading forms of the trading hall do without a
// window: reading a stored act or pair, the numbers they propose, the lines
// filled from the register-2 rests reply and the program's stock, the code a
// scan or the user gives, the checks before a save and the product queries
// after it.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TNode;
class TUTM;

// The charge-on form's columns; column 0 becomes the position identity.
enum TAcsColumn { acNum, acName, acKind, acCapacity, acQuantity, acAlccode, acMark, acCount };
// The re-grading form's columns: the product to charge on, the one to write
// off, one quantity for both.
enum TPeresortColumn { psNum, psName1, psName2, psQuantity, psAlccode1, psAlccode2, psCount };
using TAcsRows = QList<QStringList>;

// The charge-on kinds, in the order the form offers them; the first pairs
// with a write-off.
QStringList ChargeOnKinds();

// A stored charge-on as the form shows it. The row of id read, or an
// Exception "Оприходование не найдено в базе данных. Id:" + id.
struct TAcsStored {
  QString Num, Status, Note, Kind, WriteOff;
  qint64 Date = 0;
  TAcsRows Rows;
};
TAcsStored ReadStoredChargeOn(const QString& id);

// A stored write-off of the trading hall in the write-off form's columns
// (number, name, kind, capacity, quantity, alccode, mark, sum, picture).
// Raises "Акт списания не найден в базе данных. Id:" + id when it is gone.
TAcsStored ReadStoredWriteOffShop(const QString& id);

// One more than the greatest number of the trading-hall acts of that vid
// (2 charge-on, 3 write-off) of the organisation and subdivision, re-grading
// numbers ("PS...") left out; empty when there is none or it is no integer.
QString NextChargeOnNumber(const QString& orgId, const QString& podrId, int vid = 2);

// The lines of the program's stock (goods with an alccode, amount above 0)
// that register 2 holds less of; a product missing from the reply comes with
// the program's own amount and sets missing. onlyBeer: strong alcohol is
// left out.
// The program's rest of unpacked goods in register-2 decalitres: amount ×
// the goods' volume (litres a unit) ÷ 10 where the volume is known, else the
// amount itself.
double UnpackedDecalitres(double amount, const QString& volume);

TAcsRows ChargeOnDifferenceLines(const TNode& reply, const QString& orgId, const QString& podrId, bool onlyBeer,
                                 bool& missing);
// The negative rests of a ReplyRestsShop_v2 tree, negated, in the charge-on
// form's columns (mark empty), numbered from 1.
TAcsRows Reg2NegativeLines(const TNode& reply);

// The number and date of a trading-hall document: the message of the first
// fault (empty when both are there) and the field to focus.
QString CheckNumberAndDate(const QString& number, const QDate& date, QString& focus);
// The check before saving a charge-on, stopping at the first fault: its
// message (empty when it passes) and the field to focus ("edNum", "edDate",
// "cbType" or empty). The lines are numbered 1, 2, ... on the way.
QString CheckChargeOn(const QString& number, const QDate& date, const QString& kind, TAcsRows& rows,
                      QString& focus);

// The goods chooser for a barcode that several goods carry: True with the
// chosen goods' alccode (possibly empty) on OK.
using TChooseAlccode = std::function<bool(const QString& barcode, QString& alccode)>;
// The alccode a scanned or typed code names: a mark (68 characters or more;
// mark then holds it in canonical form), an alccode of 19 characters or a
// barcode of 13. False, with the message shown, when nothing is to be added.
bool AlccodeOfCode(const QString& code, const TChooseAlccode& choose, QString& alccode, QString& mark);

// A scan of alccode added to lines: the first line whose alccodeColumn holds
// it gets one more in quantityColumn, else newLine is appended (numbered
// after the last line). The row changed or added; -1, with the message
// shown, when that quantity is not a whole number.
int AddScannedLine(TAcsRows& rows, const QString& alccode, int alccodeColumn, int quantityColumn,
                    const QStringList& newLine);

// One product query per alccode through send (the transport client's query
// of either format), each recorded in utm_queries; the first failure shows
// its message and ends the loop. False after a failure.
bool SendProductQueries(const QStringList& alccodes, const std::function<bool(const QString&, QString&)>& send);
// After a save: the alccodes without a stored product card (each time one
// occurs) are offered for a product query; each query sent is recorded in
// utm_queries. The first failure ends the loop with its message.
void QueryMissingProducts(TUTM& utm, const QStringList& alccodes);

// A stored re-grading pair: either act's id opens both. The partner has the
// same number and date, the other kind, and the act's organisation and
// subdivision. A missing act or partner raises
// "Документ не найден в базе данных. Id:" + id; too many write-off positions
// are reported and left out.
struct TPeresortStored {
  QString ChargeOnId, WriteOffId, Num, Note;
  qint64 Date = 0;
  bool ReadOnly = false;
  TAcsRows Rows;
};
TPeresortStored ReadStoredRegrading(const QString& id);

// The next re-grading number (without "PS"): one more than the greatest
// integer after "PS" among the numbers of the latest date; empty when none.
QString NextRegradingNumber(const QString& orgId, const QString& podrId);

// The negative rests as re-grading lines: the product to charge on and the
// quantity; the product to write off is left to the user.
TAcsRows RegradingNegativeLines(const TNode& reply);

// The check before saving a re-grading: its message, empty when it passes;
// focus as CheckChargeOn. The line numbers stay as they are.
QString CheckRegrading(const QString& number, const QDate& date, const TAcsRows& rows, QString& focus);
