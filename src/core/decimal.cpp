#include "core/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/misc_numbers.h"

namespace {

// Products of two 64-bit values and scales up to 36 places fit in 128 bits.
__extension__ typedef __int128 Wide;

constexpr int kMaxWideDigits = 38;
const Wide kWideMax = Wide(~(unsigned __int128)0 >> 1);

Wide Pow10(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

[[noreturn]] void Overflow() {
  throw EDecimalOverflow(QStringLiteral("Число вне допустимого диапазона"));
}

// n × 10^k with a check against the 128-bit range.
Wide ScaleUp(Wide n, int k) {
  if (k > kMaxWideDigits) {
    if (n != 0) Overflow();
    return 0;
  }
  const Wide p = Pow10(k);
  if (n > kWideMax / p || n < -(kWideMax / p)) Overflow();
  return n * p;
}

// n ÷ d (d > 0) rounded to the nearest integer.
Wide RoundDiv(Wide n, Wide d, TRounding rounding) {
  Wide q = n / d;
  Wide r = n % d;
  if (r < 0) r = -r;
  // r against d − r rather than 2r against d: no overflow for any d.
  bool away = r > d - r;
  if (r == d - r) away = rounding == TRounding::HalfAwayFromZero || (q % 2 != 0);
  if (away) q += n < 0 ? -1 : 1;
  return q;
}

Wide Rescale(Wide units, int from, int to, TRounding rounding) {
  if (to >= from) return ScaleUp(units, to - from);
  if (from - to > kMaxWideDigits) return 0;
  return RoundDiv(units, Pow10(from - to), rounding);
}

TDecimal Make(Wide units, int scale) {
  if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min()) Overflow();
  return TDecimal::FromUnits(qint64(units), scale);
}

int ClampScale(int scale) { return std::clamp(scale, 0, TDecimal::kMaxScale); }

// 10^scale as a double for a clamped scale: every one of them exact.
double Pow10Double(int scale) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  static_assert(std::size(kPowers) == TDecimal::kMaxScale + 1);
  return kPowers[scale];
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

TDecimal TDecimal::FromUnits(qint64 units, int scale) {
  TDecimal d;
  d.units_ = units;
  d.scale_ = ClampScale(scale);
  return d;
}

std::optional<TDecimal> TDecimal::Parse(const QString& text) {
  // Blanks and control characters around it go, as do blanks between digit
  // groups (a field of a file may end in "\r").
  const QString s = RemoveSpaces(text);
  int i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negative = s[i++] == QLatin1Char('-');
  QString digits;
  int fraction = 0;
  bool separator = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (IsDigit(c)) {
      digits += c;
      if (separator) ++fraction;
    } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separator) {
      separator = true;
    } else {
      break;
    }
  }
  if (digits.isEmpty()) return std::nullopt;
  int exponent = 0;
  if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negExp = s[i++] == QLatin1Char('-');
    if (i >= s.size()) return std::nullopt;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      exponent = exponent * 10 + (s[i].unicode() - '0');
      if (exponent > 1000) return std::nullopt;
    }
    if (negExp) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  int scale = fraction - exponent;
  // Leading zeros carry nothing; trailing ones of the fraction neither.
  int lead = 0;
  while (lead < digits.size() - 1 && digits[lead] == QLatin1Char('0')) ++lead;
  digits.remove(0, lead);
  while (scale > 0 && digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) {
    digits.chop(1);
    --scale;
  }
  if (digits == QLatin1String("0")) scale = 0;
  if (scale < 0) {
    if (digits != QLatin1String("0") && digits.size() - scale > kMaxWideDigits) return std::nullopt;
    if (digits != QLatin1String("0")) digits += QString(-scale, QLatin1Char('0'));
    scale = 0;
  }
  // Places beyond the finest scale: round on the first dropped digit, the
  // rest deciding an exact half.
  bool roundUp = false;
  if (scale > kMaxScale) {
    const int drop = scale - kMaxScale;
    const QString kept = drop >= digits.size() ? QString() : digits.left(digits.size() - drop);
    const QString dropped = drop >= digits.size() ? QString(drop - digits.size(), QLatin1Char('0')) + digits
                                                  : digits.right(drop);
    const int first = dropped[0].unicode() - '0';
    bool restNonZero = false;
    for (int k = 1; k < dropped.size(); ++k) restNonZero |= dropped[k] != QLatin1Char('0');
    const int lastKept = kept.isEmpty() ? 0 : kept.back().unicode() - '0';
    roundUp = first > 5 || (first == 5 && (restNonZero || lastKept % 2 != 0));
    digits = kept.isEmpty() ? QStringLiteral("0") : kept;
    scale = kMaxScale;
  }
  if (digits.size() > kMaxWideDigits) return std::nullopt;
  Wide units = 0;
  for (QChar c : digits) units = units * 10 + (c.unicode() - '0');
  if (roundUp) ++units;
  if (negative) units = -units;
  if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min()) return std::nullopt;
  return FromUnits(qint64(units), scale);
}

std::optional<TDecimal> TDecimal::FromDouble(double value, int scale, TRounding rounding) {
  scale = ClampScale(scale);
  const double scaled = value * Pow10Double(scale);
  const double whole = rounding == TRounding::HalfEven ? std::nearbyint(scaled) : std::round(scaled);
  // The conversion to an integer is defined only inside the 64-bit range.
  if (!(whole > -9.2e18 && whole < 9.2e18)) return std::nullopt;
  return FromUnits(qint64(whole), scale);
}

std::optional<TDecimal> TDecimal::FromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Most values are whole or have a few decimals, which is what the text
  // would read as. Others take the text.
  qint64 units = 0;
  int places = 0;
  if (ShortDecimal(value, units, places)) return FromUnits(units, places);
  return Parse(QString::number(value, 'g', 15));
}

double TDecimal::ToDouble() const {
  // Both operands exact: one correctly rounded division, as reading the text
  // would give. Beyond 2^53 units the text is read instead.
  if (units_ > -(qint64(1) << 53) && units_ < (qint64(1) << 53)) return double(units_) / Pow10Double(scale_);
  const QByteArray text = ToString().toLatin1();
  double v = 0;
  std::from_chars(text.constData(), text.constData() + text.size(), v);
  return v;
}

TDecimal TDecimal::Rounded(int scale, TRounding rounding) const {
  scale = ClampScale(scale);
  return Make(Rescale(units_, scale_, scale, rounding), scale);
}

QString TDecimal::ToString(int places, TRounding rounding) const {
  const TDecimal r = Rounded(places, rounding);
  const Wide u = r.units_;
  const Wide magnitude = u < 0 ? -u : u;
  const Wide p = Pow10(r.scale_);
  QString text = QString::number(quint64(magnitude / p));
  if (r.scale_ > 0)
    text += QLatin1Char('.') + QString::number(quint64(magnitude % p)).rightJustified(r.scale_, QLatin1Char('0'));
  if (u < 0) text.prepend(QLatin1Char('-'));
  return text;
}

QString TDecimal::ToString() const {
  QString text = ToString(scale_);
  if (scale_ > 0) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

TDecimal TDecimal::operator+(const TDecimal& other) const {
  const int scale = std::max(scale_, other.scale_);
  return Make(ScaleUp(units_, scale - scale_) + ScaleUp(other.units_, scale - other.scale_), scale);
}

TDecimal TDecimal::operator-(const TDecimal& other) const {
  const int scale = std::max(scale_, other.scale_);
  return Make(ScaleUp(units_, scale - scale_) - ScaleUp(other.units_, scale - other.scale_), scale);
}

TDecimal TDecimal::operator-() const { return Make(-Wide(units_), scale_); }

TDecimal TDecimal::Mul(const TDecimal& other, int scale, TRounding rounding) const {
  scale = ClampScale(scale);
  return Make(Rescale(Wide(units_) * other.units_, scale_ + other.scale_, scale, rounding), scale);
}

std::optional<TDecimal> TDecimal::Div(const TDecimal& other, int scale, TRounding rounding) const {
  if (other.units_ == 0) return std::nullopt;
  scale = ClampScale(scale);
  // (a / 10^sa) / (b / 10^sb) × 10^scale = a × 10^(scale + sb − sa) / b
  const int e = scale + other.scale_ - scale_;
  Wide n = e >= 0 ? ScaleUp(units_, e) : Wide(units_);
  Wide d = e >= 0 ? Wide(other.units_) : ScaleUp(other.units_, -e);
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return Make(RoundDiv(n, d, rounding), scale);
}

std::strong_ordering TDecimal::operator<=>(const TDecimal& other) const {
  const int scale = std::max(scale_, other.scale_);
  const Wide a = ScaleUp(units_, scale - scale_);
  const Wide b = ScaleUp(other.units_, scale - other.scale_);
  return a < b ? std::strong_ordering::less : a > b ? std::strong_ordering::greater : std::strong_ordering::equal;
}

TDecimal DocSumsTotal(const QStringList& sums) {
  TDecimal total;
  for (const QString& s : sums)
    if (const auto v = TDecimal::Parse(s)) total += *v;
  return total;
}
