#pragma once
// The alcohol retail journal: one line per sold item and day, with totals
// per product kind code, per product name and per day, from the sales
// documents or from the write-offs accepted by EGAIS.
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

class Tdm;

struct TJournalOptions {
  QDate From, To;  // whole days, both included
  bool Alco = true, Pivo = true;
  QString OrgId;
  bool AllPodr = true;
  QString PodrId;   // with AllPodr false; empty for the organisation's own row
  int FirstNum = 1;
  bool Egais = false;  // from EGAIS write-offs instead of sales documents
};

struct TJournalLine {
  enum Kind { Detail, KindTotal, NameTotal, DayTotal };
  Kind kind = Detail;
  // Detail: number, date, name, kind code, volume, quantity. Totals:
  // Caption and Amount only.
  QString Num, Date, Name, Vid, Volume, Amount;
  QString Caption;
};

// The kind codes of the ticked boxes as an SQL list; empty with neither.
QString JournalKindCodes(bool alco, bool pivo);

// Builds the journal line after line. A failure (a quantity that is no
// number, a failed query) raises; the lines given so far stand.
void MakeJournal(Tdm& db, const TJournalOptions& options, const std::function<void(const TJournalLine&)>& out);

// The number cells of the report makers: empty for exactly 0, else the
// shortest text of the value.
QString FloatToStrOrEmpty(double value);
// A value read from the database as the reports show it: a real number by
// its shortest text, NULL as the empty text.
QString ReportValueText(const QVariant& v);
