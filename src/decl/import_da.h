#pragma once
// Supplies of one supplier to one subdivision, read from a supplier's
// file, become section-2 rows of a declaration.
#include <QString>
#include <functional>

struct TKontr;

// Registers the node classes of the supplies file; a second call does nothing.
void RegisterSuppliesNodes();

struct TSuppliesImport {
  QString DeclId;
  QString Tip;     // "11", "12", "7" or "8"
  int Period = 0;  // year × 10 + quarter
  QString PodrId;  // empty: the organisation itself
  QString PostavId;
  QString LicId;  // form 11 only; may be empty
  // A producer the database does not know and cannot take as it stands:
  // the user corrects it; the id handed back, empty when none.
  std::function<QString(const TKontr& fromFile)> FixProducer;
  // A line that was passed over, for the message panel.
  std::function<void(const QString& text)> AddInfo;
};

// The whole import: reading the file, the checks with their messages, the
// question about the rows imported before, and the rows. True when the data
// was written ("Данные импортированы!" said). The deletion, the rows and the
// recalc flag are written together or not at all.
bool ImportSupplies(const TSuppliesImport& import, const QString& path);

// Removes the supplier's rows of the subdivision from the declaration's
// section 2 and marks it for recalculation.
void ClearSupplies(const QString& declId, const QString& tip, const QString& podrId, const QString& postavId);
