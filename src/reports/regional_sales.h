#pragma once
// The regional retail sales file: one document per day and subdivision of
// the alcohol sold as EGAIS registered it (the accepted write-offs of kind
// "Реализация" and the cash workplace's EGAIS cheques), the documents
// numbered as cash shifts on from the first one given.
#include <QDate>
#include <QList>
#include <QString>

class Tdm;

struct TRegionalSalesOptions {
  QDate From, To;  // whole days, both included
  QString OrgId, Inn;
  // The places written, in the subdivision list's order: id (empty for the
  // organisation itself) and KPP.
  struct TPlace {
    QString Id, Kpp;
  };
  QList<TPlace> Places;
  int FirstShift = 1;
};

// Writes the file; false when it cannot be saved (the writer's message
// shown). Alcohol codes and cards not found are added to the message log.
// A failed query or a cheque that cannot be read raises: no file then.
bool WriteRegionalSales(Tdm& db, const TRegionalSalesOptions& options, const QString& fileName);
