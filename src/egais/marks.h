#pragma once
// Excise-mark utilities: the product code of a mark; the mark id and the
// keyboard-layout repair are the transport client's (utm/utm_marks.h).
#include <QString>

#include "utm/utm_marks.h"

// The alcohol code of the product a mark belongs to, empty when unknown:
// from the stored marks, else asked of the vendor service (a 150-character
// mark) or read from the mark itself (a 68-character mark).
QString GetMarkAlccode(const QString& mark);
