#pragma once
// egais/cheques/: the EGAIS cheques of the cheque form and the slip printed
// for them; their windows are in forms/.
//
// The EGAIS cheque of the cheque form: its lines, the checks before it is
// registered, the prices the seller changed, the sold-marks record, and a
// stored cheque read back for viewing.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "utm/utm_int.h"

// One line of the cheque, as the form's grid columns hold it.
struct TChequeEgaisLine {
  QString Name;
  QString Barcode;
  QString Price;     // positive also on a return
  QString Volume;
  QString Mark;      // empty for goods without an excise mark
  QString Id;        // goods id, or the 19-character alccode of a product not in the goods
  QString OldPrice;  // the price as found; another Price at sending was changed by the seller
};

// A price the seller changed, written just before the cheque is sent.
struct TChequePriceChange {
  bool Alccode = false;  // utm_alccodes (else goods)
  QString Id, Price;
};

// The first line that stops the cheque.
struct TChequeRefusal {
  int Line = 0;            // from 1
  QString Text;
  bool PriceEntry = false;  // the form goes into price entry with the line's price
};

// What the checks read of the settings.
struct TChequeCheckOptions {
  bool IsReturn = false;
  bool DoubleControl = false;         // SYSTEM/EGAIS_DOUBLE_CONTROL
  bool CheckMarksOnBalance = false;   // SYSTEM/EGAIS_CHECK_MU
};

// The current rest of goods (organisation, subdivision, goods id, alccode or
// barcode); the reference books install it at start-up.
using TGoodsRestLookup = std::function<double(const QString& org, const QString& podr, const QString& key)>;
void SetChequeGoodsRest(TGoodsRestLookup lookup);

// No cheque of this number and shift was stored today for the organisation
// and subdivision.
bool IsChequeNumberFree(const QString& org, const QString& podr, const QString& number, const QString& shift,
                        const QDate& today);

// The checks of the lines in order, then the marks on the EGAIS balance
// (utm asks the module); the first refusal, or none with the price changes
// to write in prices. The day's cheques are read once, at the first rest
// check, and each mark's alccode is looked up once.
std::optional<TChequeRefusal> CheckChequeEgais(TUTM& utm, const QList<TChequeEgaisLine>& lines,
                                               const TChequeCheckOptions& options, const QDate& today,
                                               QList<TChequePriceChange>& prices);
// The changed prices in one unit of work.
void ApplyChequePrices(const QList<TChequePriceChange>& prices);
// A registered cheque's marks into sold_marks (a sale) or out of it (a
// return), in one unit of work; raises on a failure, leaving nothing.
void StoreChequeSoldMarks(const QList<TChequeEgaisLine>& lines, bool isReturn, const QString& chequeId);
// The lines as the cheque sender reads them (grid rows from 1).
QList<TEgaisChequeLine> EgaisChequeLines(const QList<TChequeEgaisLine>& lines);

// A stored cheque for viewing.
struct TStoredChequeEgais {
  QString Number, Shift;
  qint64 Date = 0;
  bool IsReturn = false;
  QList<TChequeEgaisLine> Lines;
};
// Raises "Чек не найден в базе данных. Id:" with the id when there is no such row.
TStoredChequeEgais LoadStoredChequeEgais(const QString& id);

// The numbers a new cheque starts with, after the newest stored cheque of
// the organisation and subdivision: the next number the same day, else the
// next shift and number 1; 1 and 1 without one.
void ProposeChequeNumbers(const QString& org, const QString& podr, const QDate& today, int& chequeNo, int& shiftNo);
