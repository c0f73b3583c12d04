#pragma once
// The two kinds of codes a document's mark list carries: excise marks
// (ce:amc) and beer codes (ce:ms), told apart by their length.
#include <QString>
#include <QStringList>

#include "utm/utm_marks.h"

class TXMLWrite;

// True when the repaired text has the length of an excise mark (68 or 150);
// the other codes of a mark list are beer codes.
bool IsExciseMark(const QString& text);
// The text a list's mark is known by: an excise mark repaired, a beer code
// as it came (its letters' case counts).
inline QString StoredMarkText(const QString& text, bool beerCode) { return beerCode ? text : FixMarkLayout(text); }
// A mark list of the ce: namespace as WriteMarkList writes one: excise
// marks as ce:amc, beer codes as ce:ms.
void WriteExciseMarkList(TXMLWrite& xml, const QString& listName, const QStringList& marks);
