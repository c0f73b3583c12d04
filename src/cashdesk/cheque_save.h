#pragma once
// Storing a printed cheque: its positions become lines of the day's sales
// (or returns) document of each register, the goods book learns what the
// cashier sold, and the stock rests follow. A sale whose storing failed is
// kept parked with what the first attempt read, so it is stored later with
// the same values and never printed twice.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class TChequeModel;
struct TParkedCheque;

// One register's share of the cheque.
struct TSaleRegisterPart {
  QString org, podr;  // the register's organisation and subdivision (empty: none)
  int docNumber = 0;  // its last fiscal document
  int shiftNumber = 0;
  QList<int> rows;    // grid rows it printed, cancelled ones included
};

struct TChequeSale {
  bool isReturn = false;
  bool cash = true;
  qint64 date = 0;  // the day as Unix seconds
  qint64 time = 0;  // the moment of the sale as Unix seconds
  QString label;    // doc.num, "касса N"
  int user = 0;
  bool freePrice = false;     // goods created now are sold at a free price
  bool onlineLookup = false;  // goods created now may be looked up by alccode
};

// Stores the cheque and deletes its parked records, as one unit of work
// inside the caller's transaction (committed here). Raises on any failure,
// and then nothing of it is left.
void SaveSoldCheque(const TChequeModel& cheque, const TChequeSale& sale, const QList<TSaleRegisterPart>& parts,
                    const TParkedCheque& parked);

// A position's sum as the document line stores it: a number as plain decimal
// text, anything else as it stands.
QString StoredSumText(const QString& cell);
// The undiscounted price of a position sold at price with discount ("d%" or
// an amount); the price unchanged without a discount or when it is no number.
QString UndiscountedPriceText(const QString& price, const QString& discount);

// A printed sale not stored yet: what the first attempt read.
struct TUnsavedSale {
  bool cash = true;
  bool isReturn = false;
  qint64 date = 0, time = 0;
  QHash<QString, QPair<int, int>> numbers;  // register name -> document and shift number
};
// Marks the parked cheque as printed and not stored; committed.
void KeepUnsavedSale(const TParkedCheque& parked, const TUnsavedSale& sale);
// False when the parked cheque carries no such mark.
bool FindUnsavedSale(const TParkedCheque& parked, TUnsavedSale& sale);
