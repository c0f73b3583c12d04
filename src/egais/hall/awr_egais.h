#pragma once
// What the write-off of the trading hall (register 2) does without a window:
// the lines filled from the register-2 rests reply, from the differences to
// the program's stock, from the sales and the marks sold at the cash desk,
// from a delimited file, the correction against the rests and the checks
// before a save. Its window is forms/awr_egais.
#include <QDate>
#include <QString>
#include <QStringList>

#include "egais/hall/acs_egais.h"
#include "egais/hall/awr_settings.h"

class TNode;
class TUTM;

// The form's columns; the last holds the picture of a line with a mark.
enum TAwrShopColumn { asNum, asName, asKind, asCapacity, asQuantity, asAlccode, asMark, asSum, asPic, asCount };

// The kinds that take bottles only by their marks, one per line.
bool AwrKindByMarks(int kindIndex);

// True when a product of kind code passes the fills' kind filter.
bool AwrKindPasses(const TAwrSettings& s, const QString& code);

// Every rest of the reply that passes the kind filter and is not negative,
// with its price from the goods when both are numbers as the sum.
TAcsRows AwrAllRestsLines(const TNode& reply, const TAwrSettings& s);

// The excess of register 2 over the program's stock, appended to rows.
// onlyBeer leaves strong alcohol out; byMarks too, setting marksLeftOut when
// one was left out. A program rest that is no number raises, the lines so
// far kept.
void AwrDifferenceLines(const TNode& reply, const TAwrSettings& s, const QString& orgId, const QString& podrId,
                        bool onlyBeer, bool byMarks, TAcsRows& rows, bool& marksLeftOut);

// The sales of the days first..last (whole days) by goods; strong alcohol is
// left out with onlyBeer or byMarks. A product without a card is stored from
// reply (when given, once) and sought again; still none goes to the message
// log.
TAcsRows AwrSalesLines(const QDate& first, const QDate& last, const TAwrSettings& s, const QString& orgId,
                       const QString& podrId, bool onlyBeer, bool byMarks, TUTM* utm, TNode* reply);

// The marks sold at the cash desk and not yet written off, one line each at
// the end of rows; one already in a line goes to the message log instead.
void AddAwrUnregMarkLines(TAcsRows& rows, const QString& orgId, const QString& podrId);

// Why the import's layout won't do, empty when it will.
QString AwrShopImportRefusal();
// The lines of a delimited file appended to rows (not renumbered); faults of
// single lines go to the message log. False with message when the file
// can't be read.
bool ImportWriteOffShop(TAcsRows& rows, const QString& fileName, QString& message);

// Lowers the quantities above the register-2 rest and moves the excess to
// products of the same barcode; lines with marks stay. Reports every
// correction to the message log. clean: the part not moved is dropped.
// A rest that is no number raises.
void CorrectWriteOffShop(TAcsRows& rows, const TNode& reply, bool clean);

// The check before a save, stopping at the first fault: its message (empty
// when it passes), the field to focus ("edNum", "edDate", "cbType" or
// empty) and the line (from 0, -1 for none) to select. The lines are
// numbered 1, 2, ... on the way. utm asks whether marks were sold before
// (doubleControl).
QString CheckWriteOffShop(const QString& number, const QDate& date, int kindIndex, TAcsRows& rows,
                          bool doubleControl, TUTM* utm, QString& focus, int& row);

// Stored cards of alccodes that are no readable product are deleted, so that
// they are asked for again.
void DropUnreadableCards(const QStringList& alccodes);
