#pragma once
// egais/marks/: the excise marks themselves: the inventory of marks, the
// mark reports, the mark lists, the queries about marks and their printing;
// their windows are in forms/.
//
// The inventory of marks: the marks found in the shop against the marks
// register 1 holds for it, product by product (the group key of every
// TMarksList here is the product's alccode). The window is
// forms/invent_mu.h; what its buttons compute lives here.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "core/settings.h"

class TMarksList;
class TNode;
class TUTM;

inline constexpr TSettingKey kSettingInvImpDelimiter{"EGAIS", "INV_IMPORT", "DELIMITER"};
inline constexpr TSettingKey kSettingInvImpMarka{"EGAIS", "INV_IMPORT", "MARKA"};
inline constexpr TSettingKey kSettingInvImpAlc{"EGAIS", "INV_IMPORT", "ALC"};

// The columns of the four mark tables.
enum TInventColumn { icNo, icName, icVCode, icCapacity, icCount, icPicture, icAlccode, icColCount };

// One row of a mark table.
struct TInventRow {
  QString No, Name, VCode, Capacity, Count, Alccode;
};
using TInventRows = QList<TInventRow>;

// The four tables of the document, in the order they are stored.
enum TInventSection { isReal, isEgais, isShortage, isSurplus, isCount };
QString InventSectionName(int section);

// Name, kind code and capacity from the product card of the row's alccode;
// False (and nothing written) when there is none.
bool FillInventRowCard(TInventRow& row);
// Rows in the tables' order: kind code, "~~", name, compared byte by byte.
bool InventRowLess(const TInventRow& a, const TInventRow& b);
// Sorts the rows so and numbers them 1, 2, ...
void SortAndNumberInventRows(TInventRows& rows);

// The marks register 1 holds, from a register-1 rests reply: the products
// are stored first; a lot of 150-character marks gives its marks not sold,
// returned or lost; every doubt goes to the message log (cleared first, not
// shown). One row per group, sorted and numbered.
TInventRows FillEgaisMarks(TUTM& utm, TNode& reply, TMarksList& egais);

// Whether any group of list holds the mark, the group of the empty key too.
bool HoldsMark(const TMarksList& list, const QString& mark);

// The kind filter: the non-empty codes joined by ","; empty when "all" is on.
QString InventKindFilter(bool all, const QStringList& codes);

// The marks missing (on the balance, not found) and in surplus (found, not
// on the balance) of the products that pass the filter; a product without a
// card always passes. shortage and surplus are emptied first.
struct TInventComparison {
  TInventRows shortage, surplus;
};
TInventComparison CompareInventMarks(const TMarksList& real, const TMarksList& egais, const QString& filter,
                                     TMarksList& shortage, TMarksList& surplus);

// A mark found (repaired, not yet in real) with its alccode (maybe empty).
// A scan gives it to the first row of that alccode, an import to every such
// row; else a new last row takes it, named after its alccode when it is a
// scan without a card. The row that took it, with its count updated.
int AddFoundMark(TInventRows& rows, TMarksList& real, const QString& mark, const QString& alccode, bool scan);

// Import of found marks from a delimited file; column numbers count from 1.
struct TInventImportSettings {
  QString delimiter = QStringLiteral(";");
  int marka = 0, alc = 0;
};
TInventImportSettings LoadInventImportSettings();
void SaveInventImportSettings(const TInventImportSettings& s);
// Takes the marks of the lines into rows and real; each line that brings
// none goes to the message log. The number of marks taken.
int ImportInventLines(const QStringList& lines, const TInventImportSettings& s, TInventRows& rows,
                      TMarksList& real);

// The stored document.
struct TInventDocument {
  QString note;
  bool consistent = false;
  QStringList codes;  // the kind filter; empty: every kind
  std::array<TInventRows, isCount> rows;
};
// The XML (utf-8) of the document; lists holds the marks of each section.
QByteArray WriteInventDocument(const TInventDocument& doc, const std::array<const TMarksList*, isCount>& lists);
// Reads a stored document: the codes that are no alcohol kind codes are
// dropped, rows get their product from the card and their marks go into
// lists (a row without alccode takes its first mark's). Raises on a document
// that cannot be read.
TInventDocument ReadInventDocument(const QByteArray& data, const std::array<TMarksList*, isCount>& lists);

// The number after the last inventory of the organisation and subdivision,
// empty when that is no whole number (or there is none).
QString NextInventNumber(const QString& org, const QString& podr);
