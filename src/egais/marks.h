#pragma once
// Excise-mark utilities: tests of a scanned text, the text of a known mark,
// the product code of a mark and the list of sold marks. The mark id and the
// keyboard-layout repair are the transport client's (utm/utm_marks.h).
#include <QString>

#include "core/settings.h"
#include "utm/utm_marks.h"

// "1" once the sold marks were rebuilt from the documents.
inline constexpr TSettingKey kSettingRecalcSoldMarks{"SYSTEM", "EGAIS", "RECALC_SOLD_MARKS"};

// True when the repaired text has the length of an excise mark (68 or 150).
bool IsExciseMark(const QString& text);
// True when the repaired text is a 150-character mark.
bool IsMark150(const QString& text);
// The mark id as a number (0 for an empty text); the text is taken as given,
// unrepaired.
inline qint64 GetMarkIdHash(const QString& mark) { return MarkIdValue(mark); }
// The text new_marks holds for a mark id (decimal text); empty when unknown
// or when the text is no id.
QString GetMarkById(const QString& id);

// The alcohol code of the product a mark belongs to, empty when unknown:
// from the stored marks, else asked of the vendor service (a 150-character
// mark; only an answer of 19 digits counts) or read from the mark itself (a
// 68-character mark). Writes nothing.
QString GetMarkAlccode(const QString& mark);

// Rebuilds sold_marks from the stored EGAIS cheques (a mark sold and not
// returned belongs to its last selling cheque), the accepted write-offs of
// the trading hall and the accepted marking write-offs, registering unknown
// marks in new_marks on the way. One unit of work: on a failure nothing
// changes and error says why. Sets SYSTEM/EGAIS/RECALC_SOLD_MARKS.
bool RecalcSoldMarks(QString& error);
