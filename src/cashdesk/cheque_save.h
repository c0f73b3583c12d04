#pragma once
// Storing a printed cheque: its positions become lines of the day's sales
// (or returns) document of each register, the goods book learns what the
// cashier sold, and the stock rests follow. A sale whose storing failed is
// kept parked with what the first attempt read, so it is stored later with
// the same values and never printed twice.
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "core/decimal.h"

class TChequeModel;
struct TParkedCheque;

// One register's share of the payment.
struct TRegisterPayment {
  bool cash = true;  // false: wholly by card
  TDecimal given;    // the cash handed over; 0 is the register's exact total
};

// The payment of a cheque printed on several registers, split over their
// totals in list order: the cash goes first, the card pays the rest, and the
// last register gets the change. Card: every register by card; cash with
// nothing given (0): every register its exact total.
QList<TRegisterPayment> SplitPayment(const QList<TDecimal>& totals, bool cash, const TDecimal& given);

// One register's share of the cheque.
struct TSaleRegisterPart {
  QString org, podr;  // the register's organisation and subdivision (empty: none)
  int docNumber = 0;  // its last fiscal document
  int shiftNumber = 0;
  bool cash = true;   // its lines are stored as paid in cash (else by card)
  QList<int> rows;    // grid rows it printed, cancelled ones included
};

struct TChequeSale {
  bool isReturn = false;
  qint64 date = 0;  // the day as Unix seconds
  qint64 time = 0;  // the moment of the sale as Unix seconds
  QString label;    // doc.num, "касса N"
  int user = 0;
  bool freePrice = false;     // goods created now are sold at a free price
  bool onlineLookup = false;  // goods created now may be looked up by alccode
  // The alccodes of marks already looked up in this payment.
  QHash<QString, QString> alccodes;
};

// Stores the cheque and deletes its parked records, as one unit of work
// inside the caller's transaction (committed here); left, when given, is
// parked again in their place (the positions of registers that did not print).
// Raises on any failure, and then nothing of it is left.
void SaveSoldCheque(const TChequeModel& cheque, const TChequeSale& sale, const QList<TSaleRegisterPart>& parts,
                    const TParkedCheque& parked, const TChequeModel* left = nullptr);

// A position's sum as the document line stores it: a number as plain decimal
// text, anything else as it stands.
QString StoredSumText(const QString& cell);
// The undiscounted price of a position sold at price with discount ("d%" or
// an amount); the price unchanged without a discount or when it is no number.
QString UndiscountedPriceText(const QString& price, const QString& discount);
// A document total grown by added, both exact to the cent.
double AddedTotal(double stored, const TDecimal& added);

// A cheque handed to the registers and not stored yet. It is written before
// the first register is asked to print, so a crash, a kill or a full disk
// after that leaves the sale known; at the next start the registers' document
// numbers tell whether it printed.
struct TUnsavedRegister {
  int before = -1;    // its last document number before printing; -1 unknown
  int reversal = -1;  // before its reversal was printed; -1 none asked
  bool printed = false;  // it answered that it printed (numbers below known)
  int docNumber = 0, shiftNumber = 0;
  TRegisterPayment payment;
};
struct TUnsavedSale {
  bool cash = true;
  bool isReturn = false;
  bool egais = false;  // its marks were registered with EGAIS before printing
  qint64 date = 0, time = 0;
  QMap<QString, TUnsavedRegister> registers;  // by register name
};
// Writes the mark of the parked cheque, replacing the one it had; committed.
void KeepUnsavedSale(const TParkedCheque& parked, const TUnsavedSale& sale);
// False when the parked cheque carries no such mark.
bool FindUnsavedSale(const TParkedCheque& parked, TUnsavedSale& sale);
// Removes the mark; committed.
void DropUnsavedSale(const TParkedCheque& parked);
// The cheque numbers whose records carry a mark.
QList<int> UnsavedSaleCheques();
