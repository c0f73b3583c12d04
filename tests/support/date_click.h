#pragma once
// A mouse click into one part of a date box (day, month, year), at the middle
// of its digits, as a person would place it.
#include <QDateTimeEdit>

void ClickDatePart(QDateTimeEdit* box, QDateTimeEdit::Section part);
