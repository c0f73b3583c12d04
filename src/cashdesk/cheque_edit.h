#pragma once
// Changing positions of the cheque: numbers typed by the cashier, the
// discount arithmetic with its minimum-price rule, and the storno log.
#include <QString>

class Tdm;
class TChequeModel;

// The input line's text as a number: the decimal separator of either
// keyboard layout is turned into "." first. normalised gets the number as
// the program stores it ("1 234,50" gives "1234.50").
bool TypedNumber(const QString& text, QString& normalised, double& value);
// The length of a typed number, blanks between digit groups not counted.
int TypedNumberLength(const QString& text);

// A position's price and discount cells after a discount of percent. The
// discount is taken from the undiscounted price: the price cell carries the
// last discount, which the discount cell gives as "x%" or as an amount.
// For alcohol of the retail declaration (kind and volume of the goods; an
// empty kind has no minimum) the price never goes below the minimum retail
// price: the discount shrinks to what the minimum allows. False, with the
// cells left alone, when the price is no number.
bool DiscountCells(QString& price, QString& discount, double percent, const QString& kind, const QString& volume);

// Keeps a cancelled position (its columns name .. free-price marker, the
// storno flag left out) in table storno with the moment of the storno; committed.
void LogStornoRow(Tdm& db, const TChequeModel& cheque, int gridRow, qint64 date);
