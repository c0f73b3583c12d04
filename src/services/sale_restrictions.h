#pragma once
// The sale restrictions for alcohol that the EGAIS tabs of both settings
// windows edit and the cheque checks read (TSettings::IsSaleTimeAllowed,
// IsSaleDateAllowed, CheckMinPrice): minimum prices by kind code and bottle
// volume, forbidden periods of the day, forbidden dates. The grids' problems
// name GridPrice, GridTime and lbDates with the bad cell.
#include <QList>
#include <QString>
#include <QStringList>

#include "services/program_settings.h"

// EGAIS/DATE/(date) = "1": the dates on which alcohol is not sold.
extern const QString kDateSubsection;

// The rows of a subsection: name and value, in the order the database
// returns them.
QList<QStringList> LoadSettingRows(const QString& section, const QString& subsection);

// A row per kind code with the seven prices: the 0.5 l prices give the rows,
// the other volumes join the row of their code or make one.
QList<QStringList> LoadMinPrices();
TSettingsProblem CheckMinPrices(const QList<QStringList>& prices);
// The switch, and the prices whether it is on or not (empty cells too).
void SaveMinPrices(bool on, const QList<QStringList>& prices);
QList<QStringList> LoadSalePeriods();  // from, to
TSettingsProblem CheckSalePeriods(const QList<QStringList>& periods);
// The switch; the periods are kept only while it is on.
void SaveSalePeriods(bool on, const QList<QStringList>& periods);
QStringList LoadSaleDates();  // DD/MM/YYYY
// The switch; the dates are kept only while it is on.
void SaveSaleDates(bool on, const QStringList& dates);

struct TSaleRestrictions {
  bool PriceOn = false;
  QList<QStringList> Prices;   // kind code and the seven prices
  bool TimeOn = false;
  QList<QStringList> Periods;  // from, to
  bool DateOn = false;
  QStringList Dates;           // DD/MM/YYYY
  bool operator==(const TSaleRestrictions&) const = default;
};
TSaleRestrictions LoadSaleRestrictions();
// The checks of the switched-on restrictions: prices, then periods, then dates.
TSettingsProblem CheckSaleRestrictions(const TSaleRestrictions& r);
// Writes them all; inside the caller's batch when there is one.
void SaveSaleRestrictions(const TSaleRestrictions& r);
