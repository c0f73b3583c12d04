#pragma once
// Fixed-point decimal numbers for money and quantities. A value is a 64-bit
// count of units of 10^-scale (scale 0 to 18), so prices, sums and volumes
// are exact: 0.1 + 0.2 is 0.3, and a price times a quantity rounds once, where
// the rule says. Doubles are met only at the edges (FromDouble, ToDouble).
//
// Rounding is to the nearest, exact halves to the even neighbour unless the
// caller asks for halves away from zero: the program's two-decimal and
// fixed-five conversions have always rounded halves to even.
#include <QString>
#include <QStringList>
#include <compare>
#include <optional>

#include "core/errors.h"

// A result that does not fit in the 64-bit range of TDecimal.
class EDecimalOverflow : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EDecimalOverflow"); }
};

enum class TRounding { HalfEven, HalfAwayFromZero };

class TDecimal {
 public:
  static constexpr int kMaxScale = 18;
  // The places of the program's amounts.
  static constexpr int kMoneyScale = 2;
  static constexpr int kFixed5Scale = 5;  // decalitres in the declarations

  constexpr TDecimal() = default;
  // units × 10^-scale; scale is clamped to 0..kMaxScale.
  static TDecimal FromUnits(qint64 units, int scale);
  static TDecimal FromInt(qint64 value) { return FromUnits(value, 0); }
  // Exact reading of a decimal text: an optional sign, digits with one "."
  // or "," and an optional exponent; blanks between digit groups and
  // control characters around the text are ignored. Digits beyond kMaxScale places are rounded (halves to even).
  // Nothing for no number or one out of range.
  static std::optional<TDecimal> Parse(const QString& text);
  // value rounded to scale places as the doubles themselves round (value ×
  // 10^scale to the nearest integer); nothing for NaN, infinity or out of range.
  static std::optional<TDecimal> FromDouble(double value, int scale, TRounding rounding = TRounding::HalfEven);
  // The decimal the program shows for a stored double: its text of 15
  // significant digits (so 0.1 gives 0.1, not the binary fraction behind it).
  static std::optional<TDecimal> FromDouble(double value);

  qint64 Units() const { return units_; }
  int Scale() const { return scale_; }
  double ToDouble() const;
  bool IsZero() const { return units_ == 0; }
  int Sign() const { return units_ > 0 ? 1 : units_ < 0 ? -1 : 0; }

  // The value at scale places (rounded when fewer than now).
  TDecimal Rounded(int scale, TRounding rounding = TRounding::HalfEven) const;
  // Fixed text with places fraction digits (rounded), "." as separator, no
  // grouping: 12.5 with 2 places → "12.50", with 0 → "12".
  QString ToString(int places, TRounding rounding = TRounding::HalfEven) const;
  // The shortest exact text: no trailing zeros, no exponent, "0" for zero.
  QString ToString() const;

  // Sums and differences are exact at the larger scale of the two.
  TDecimal operator+(const TDecimal& other) const;
  TDecimal operator-(const TDecimal& other) const;
  TDecimal operator-() const;
  TDecimal& operator+=(const TDecimal& other) { return *this = *this + other; }
  TDecimal& operator-=(const TDecimal& other) { return *this = *this - other; }
  // The product rounded to scale places.
  TDecimal Mul(const TDecimal& other, int scale, TRounding rounding = TRounding::HalfEven) const;
  // The quotient rounded to scale places; nothing when other is zero.
  std::optional<TDecimal> Div(const TDecimal& other, int scale, TRounding rounding = TRounding::HalfEven) const;

  // Values compare by amount: 1.5 equals 1.50.
  bool operator==(const TDecimal& other) const { return (*this <=> other) == 0; }
  std::strong_ordering operator<=>(const TDecimal& other) const;

 private:
  qint64 units_ = 0;
  int scale_ = 0;
};

// A document's total, its «Итого»: the sum of its lines' sums that read as
// numbers (TDecimal::Parse), the others counting nothing. The editor shows
// and saves it; the upgrade takes old totals again by it.
TDecimal DocSumsTotal(const QStringList& sums);
