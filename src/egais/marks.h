#pragma once
// Excise-mark utilities: the mark id, the keyboard-layout repair and the
// product code of a mark.
#include <QString>

// The FNV-1a 64-bit hash of the mark text's UTF-8 bytes as a signed decimal;
// "0" for an empty text.
QString GetMarkId(const QString& mark);
// A mark typed in the Russian keyboard layout turned back into the Latin
// characters of the same keys; other characters are kept.
QString FixMarkLayout(const QString& text);
// The alcohol code of the product a mark belongs to, empty when unknown:
// from the stored marks, else asked of the vendor service (a 150-character
// mark) or read from the mark itself (a 68-character mark).
QString GetMarkAlccode(const QString& mark);
