#pragma once
// Conversions between numbers and texts shared by the whole program.
// Numbers are written with "." as the decimal separator and no thousands
// separator; user input also accepts "," and blanks between digit groups.
// Fixed-five amounts are 64-bit integers holding a value × 100000.
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "core/decimal.h"
#include "core/errors.h"

using TStrArray = QStringList;

// A text that is no number where a number was required.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// Strict integer reading: an optional sign and decimal digits, nothing else
// (no blanks, no hexadecimal). False on overflow.
[[nodiscard]] bool TryStrToInt(const QString& text, int& value);
[[nodiscard]] bool TryStrToInt64(const QString& text, qint64& value);

// Numbers from text.
[[nodiscard]] bool TryTextToFloat(const QString& text, double& value);
// Default -1 raises EConvertError instead of returning it.
double TextToFloatDef(const QString& text, double def);
// Raises the EConvertError of a text that is no number.
[[noreturn]] void RaiseNotANumber(const QString& text);
bool IsDecimalText(const QString& text);
bool IsAllDigits(const QString& text);
QString IncIntText(const QString& text, int delta);

// A value that is the nearest double to units / 10^places, units of at most
// 15 digits and places up to 4 (the least): the number its 15 significant
// digits read as. False for any other (NaN and the infinities too).
bool ShortDecimal(double value, qint64& units, int& places);

// Numbers to text.
// The general floating format: shortest text of up to 15 significant digits.
QString FloatToStrG(double value);
// The same written into a string, over its own room where it has it alone.
void FloatToStrG(double value, QString& into);
QString IntToStrZeroPad(qint64 value, qint64 width);
QString FloatToStr2(double value);
// Digits grouped by three, a decimal comma: "3 000 000 000,00". The groups
// are parted by no-break spaces (U+00A0): a figure is never split over two
// lines of a grid cell, a tag or a label; the number parser reads it back.
QString FormatNumberGrouped(int decimals, double value);
// How grids and totals show numbers and money, one format for the whole
// program: grouped as FormatNumberGrouped, with the decimals of a display
// format ("0.00": two; "0.###": up to three, trailing zeros dropped).
QString FormatDisplayNumber(const QString& format, double value);
// A stored amount of money ("660.5", "1234.015") as shown: at least two
// decimals, never fewer than it has; a text that is no number stays as is.
QString MoneyDisplayText(const QString& stored);
// A stored price as shown to a person, on tags, at the till and in grids:
// the grids' price form, two decimals ("1240.5" and "1 240,50" both give
// "1 240,50"). A price that is no number ("свободная") is shown as stored.
QString PriceDisplayText(const QString& stored);
// A number text as the program stores it, however it was typed or loaded:
// plain, an optional "-", digits and at most one "." ("1 240,50" gives
// "1240.50", SQL would read the first as 1; "1e3" gives "1000", which a
// reader of plain decimals reads too). A text that is no number
// ("свободная", empty) stays as it is.
QString StoredNumberText(const QString& text);
// The same for a text already read as value (TDecimal::Parse): the text
// itself, its trailing zeros kept, once its group blanks are gone and its
// comma is a point, when that is plain; else value's shortest exact text
// ("1e3" gives "1000", "+.5" gives "0.5").
QString PlainNumberText(const QString& text, const TDecimal& value);
// The integer part of value when it lies in the 64-bit range; false for
// NaN, the infinities and anything beyond, whose conversion is undefined.
[[nodiscard]] bool TruncToInt64(double value, qint64& result);

// Fixed-five amounts.
qint64 TextToFixed5(const QString& text);
qint64 DecimalTextToFixed5(const QString& text);
QString Fixed5TextToText(const QString& text);
QString Fixed5ToText(qint64 value);

// Decimal separators typed in the Russian keyboard layout.
bool NormalizeDecimalPointVar(QString& text);
bool NormalizeDecimalPoint(const QString& text, QString& result);
bool ReplaceFirstWithDot(QString& text, const QString& part);

// A blank people and programs put between digit groups: a space, a
// no-break space, a thin space or a narrow no-break space ("1 234,00").
bool IsDigitGroupBlank(QChar c);

// Texts.
// Trimmed (characters up to code 32 at both ends), then without the digit
// group blanks inside (IsDigitGroupBlank).
QString RemoveSpaces(const QString& text);
QString DoubleQuotes(const QString& text);
QString StripQuotes(const QString& text);
// Parts are compared as given: callers pass them upper-cased.
bool ContainsAnyText(const QString& text, const QStringList& parts);
TStrArray MakeStrArray(std::initializer_list<QString> items);
bool Str01ToBool(const QString& text);
QString BoolToStr01(bool value);
bool IntIsOne(int value);
