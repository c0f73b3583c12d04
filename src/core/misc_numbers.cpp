#include "core/misc_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QChar kNoBreakSpace(0x00A0);

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Rounds to the nearest integer, exact halves to even (the default rounding
// mode of the floating-point unit, which the program never changes).
double RoundHalfEven(double v) { return std::nearbyint(v); }

}  // namespace

bool TryStrToInt64(const QString& text, qint64& value) {
  int i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  if (i >= text.size()) return false;
  // Accumulate as a negative number so that the minimum value fits too.
  qint64 acc = 0;
  const qint64 minValue = std::numeric_limits<qint64>::min();
  for (; i < text.size(); ++i) {
    if (!IsAsciiDigit(text[i])) return false;
    int d = text[i].unicode() - '0';
    if (acc < (minValue + d) / 10) return false;
    acc = acc * 10 - d;
  }
  if (!negative) {
    if (acc == minValue) return false;
    acc = -acc;
  }
  value = acc;
  return true;
}

bool TryStrToInt(const QString& text, int& value) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v)) return false;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = int(v);
  return true;
}

bool TryTextToFloat(const QString& text, double& value) {
  QString s = text;
  int comma = s.indexOf(QLatin1Char(','));
  if (comma >= 0) s[comma] = QLatin1Char('.');
  s = RemoveSpaces(s);
  if (s.isEmpty()) return false;
  // Only a sign, digits, one point and an exponent: no "inf", "nan" or hex.
  for (QChar c : s) {
    if (!IsAsciiDigit(c) && c != QLatin1Char('.') && c != QLatin1Char('+') && c != QLatin1Char('-') &&
        c != QLatin1Char('e') && c != QLatin1Char('E'))
      return false;
  }
  QByteArray a = s.toLatin1();
  const char* begin = a.constData();
  const char* end = begin + a.size();
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '+' || *begin == '-') return false;
  }
  double v = 0;
  auto res = std::from_chars(begin, end, v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != end) return false;
  value = v;
  return true;
}

double TextToFloatDef(const QString& text, double def) {
  double v = 0;
  if (TryTextToFloat(text, v)) return v;
  if (def == -1) RaiseNotANumber(text);
  return def;
}

void RaiseNotANumber(const QString& text) {
  throw EConvertError(QStringLiteral("\"%1\" некорректное числовое значение").arg(text));
}

bool IsDecimalText(const QString& text) {
  if (text.isEmpty()) return false;
  int separators = 0;
  int digitsBeforeSeparator = 0;
  for (QChar c : text) {
    if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
      if (++separators > 1) return false;
    } else if (IsAsciiDigit(c)) {
      if (separators == 0) {
        // A leading zero may only stand alone before the separator.
        if (digitsBeforeSeparator == 1 && text[0] == QLatin1Char('0')) return false;
        ++digitsBeforeSeparator;
      }
    } else {
      return false;
    }
  }
  return true;
}

bool IsAllDigits(const QString& text) {
  for (QChar c : text)
    if (!IsAsciiDigit(c)) return false;
  return true;
}

QString IncIntText(const QString& text, int delta) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v)) return text;
  return QString::number(v + delta);
}

bool ShortDecimal(double value, qint64& units, int& places) {
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
  for (int d = 0; d < 5; ++d) {
    const double scaled = value * kScale[d];
    if (!(std::fabs(scaled) < 1e15)) return false;
    const qint64 n = std::llround(scaled);
    if (double(n) / kScale[d] == value) {
      units = n;
      places = d;
      return true;
    }
  }
  return false;
}

void FloatToStrG(double value, QString& into) {
  if (value == 0) {  // also for -0
    into.resize(1);
    into[0] = QLatin1Char('0');
    return;
  }
  // Reports print this for every figure, and most are whole or have a few
  // decimals: those print as their short decimal with the point set in.
  // Others take the general path.
  qint64 n = 0;
  int d = 0;
  if (ShortDecimal(value, n, d)) {
    // The digits written from the right, the point set in after d of them
    // (at least one before it), the fraction's trailing zeros dropped:
    // written over the string's own room, without the locale's machinery.
    char16_t buf[32];
    int at = 32, end = 32, i = 0;
    quint64 u = n < 0 ? 0 - quint64(n) : quint64(n);
    do {
      if (i == d && d > 0) buf[--at] = u'.';
      buf[--at] = char16_t(u'0' + u % 10);
      u /= 10;
      ++i;
    } while (u != 0 || i <= d);
    if (d > 0) {
      while (buf[end - 1] == u'0') --end;
      if (buf[end - 1] == u'.') --end;
    }
    if (n < 0) buf[--at] = u'-';
    into.resize(end - at);
    std::copy(buf + at, buf + end, reinterpret_cast<char16_t*>(into.data()));
    return;
  }
  into = QString::number(value, 'g', 15);
}

QString FloatToStrG(double value) {
  if (value == 0) return QStringLiteral("0");
  QString text;
  FloatToStrG(value, text);
  return text;
}

QString IntToStrZeroPad(qint64 value, qint64 width) {
  QString s = QString::number(value);
  if (s.size() < width) s.prepend(QString(int(width - s.size()), QLatin1Char('0')));
  return s;
}

QString FloatToStr2(double value) { return FloatToStrG(RoundHalfEven(value * 100) / 100); }

namespace {

// |value| to `decimals` places as the integer its digits read without the
// point, where that needs no rounding of the binary value: the nearest double
// to a decimal of no more places, small enough (under 2^51 in last places)
// that its binary error stays far below half a last place. The general
// formatting gives these same digits; this takes no allocation.
bool ExactScaledDigits(double value, int decimals, quint64& scaled) {
  qint64 units = 0;
  int places = 0;
  if (decimals > 15 || !ShortDecimal(value, units, places) || places > decimals) return false;
  constexpr quint64 kLimit = quint64(1) << 51;
  quint64 u = units < 0 ? 0 - quint64(units) : quint64(units);
  for (int k = places; k < decimals; ++k) {
    if (u >= kLimit / 10) return false;
    u *= 10;
  }
  if (u >= kLimit) return false;
  scaled = u;
  return true;
}

// The figure's text built in one allocation: the whole digits grouped by
// three, then the decimal comma and the fraction's digits.
QString GroupedText(bool negative, QStringView whole, QStringView fraction) {
  const qsizetype size = (negative ? 1 : 0) + whole.size() + (whole.size() - 1) / 3 +
                         (fraction.isEmpty() ? 0 : 1 + fraction.size());
  QString text(size, Qt::Uninitialized);
  QChar* out = text.data();
  if (negative) *out++ = QLatin1Char('-');
  for (qsizetype k = 0; k < whole.size(); ++k) {
    if (k > 0 && (whole.size() - k) % 3 == 0) *out++ = kNoBreakSpace;
    *out++ = whole[k];
  }
  if (!fraction.isEmpty()) {
    *out++ = QLatin1Char(',');
    std::copy(fraction.begin(), fraction.end(), out);
  }
  return text;
}

}  // namespace

// Grids, tags and the till show a figure per cell: most are short decimals,
// written here from their integer digits; others (more places than shown,
// beyond 2^51) are rounded by the general formatting.
QString FormatNumberGrouped(int decimals, double value) {
  if (!std::isfinite(value)) return QString::number(value);
  decimals = qMax(decimals, 0);
  if (quint64 scaled = 0; ExactScaledDigits(value, decimals, scaled)) {
    // At least one whole digit: 0.5 to two places is "0,50".
    char16_t digits[24];
    qsizetype at = 24;
    do {
      digits[--at] = char16_t(u'0' + scaled % 10);
      scaled /= 10;
    } while (scaled != 0 || 24 - at <= decimals);
    const QStringView all(digits + at, 24 - at);
    return GroupedText(value < 0, all.first(all.size() - decimals), all.last(decimals));
  }
  // From the decimal text: a total beyond any integer type still shows right.
  const QString digits = QString::number(std::fabs(value), 'f', decimals);
  const qsizetype dot = digits.indexOf(QLatin1Char('.'));
  const QStringView whole = dot < 0 ? QStringView(digits) : QStringView(digits).first(dot);
  const QStringView fraction = dot < 0 ? QStringView() : QStringView(digits).sliced(dot + 1);
  const auto nonZero = [](QChar c) { return c != QLatin1Char('0'); };
  const bool negative = value < 0 && (std::any_of(whole.begin(), whole.end(), nonZero) ||
                                      std::any_of(fraction.begin(), fraction.end(), nonZero));  // no "-0,00"
  return GroupedText(negative, whole, fraction);
}

QString FormatDisplayNumber(const QString& format, double value) {
  const qsizetype dot = format.indexOf(QLatin1Char('.'));
  QString t = FormatNumberGrouped(dot < 0 ? 0 : int(format.size() - dot - 1), value);
  // "#" decimals show only where they are not trailing zeros.
  if (dot >= 0 && format.endsWith(QLatin1Char('#'))) {
    const qsizetype optional = format.mid(dot).count(QLatin1Char('#'));
    for (qsizetype cut = 0; cut < optional && t.endsWith(QLatin1Char('0')); ++cut) t.chop(1);
    if (t.endsWith(QLatin1Char(','))) t.chop(1);
  }
  return t;
}

QString MoneyDisplayText(const QString& stored) {
  double value = 0;
  if (!TryTextToFloat(stored, value)) return stored;
  int decimals = 0;
  qsizetype k = 0;
  while (k < stored.size() && stored[k] != QLatin1Char('.') && stored[k] != QLatin1Char(',')) ++k;
  for (++k; k < stored.size() && IsAsciiDigit(stored[k]); ++k) ++decimals;
  return FormatNumberGrouped(qMax(2, decimals), value);
}

QString PriceDisplayText(const QString& stored) {
  double value = 0;
  return TryTextToFloat(stored, value) ? FormatNumberGrouped(2, value) : stored;
}

namespace {

// An optional "-", digits, at most one "." between them.
bool IsPlainNumberText(const QString& text) {
  qsizetype k = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  if (k == text.size() || !IsAsciiDigit(text[k]) || text.endsWith(QLatin1Char('.'))) return false;
  bool point = false;
  for (; k < text.size(); ++k) {
    if (text[k] == QLatin1Char('.') && !point)
      point = true;
    else if (!IsAsciiDigit(text[k]))
      return false;
  }
  return true;
}

}  // namespace

QString PlainNumberText(const QString& text, const TDecimal& value) {
  QString t = RemoveSpaces(text);
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  return IsPlainNumberText(t) ? t : value.ToString();
}

QString StoredNumberText(const QString& text) {
  if (const auto value = TDecimal::Parse(text)) return PlainNumberText(text, *value);
  double value = 0;
  if (!TryTextToFloat(text, value)) return text;
  // Beyond the decimals' range: the figure the parser reads, written whole.
  return QString::number(value, 'f', 0);
}

bool TruncToInt64(double value, qint64& result) {
  // 2^63 is exact as a double; NaN fails both comparisons.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return false;
  result = qint64(value);
  return true;
}

qint64 TextToFixed5(const QString& text) {
  if (text.isEmpty()) return 0;
  double v = 0;
  if (!TryTextToFloat(text, v)) return 0;
  const double scaled = RoundHalfEven(v * 100000);
  // Beyond the 64-bit range the conversion would give garbage: no amount.
  if (!(scaled > -9.2e18 && scaled < 9.2e18)) return 0;
  return qint64(scaled);
}

qint64 DecimalTextToFixed5(const QString& text) {
  QString joined = text;
  int missing = 5;
  int p = text.indexOf(QLatin1Char('.'));
  if (p >= 0) {
    QString fraction = text.mid(p + 1, 5);
    missing = 5 - int(fraction.size());
    joined = text.left(p) + fraction;
  }
  qint64 v = 0;
  if (!TryStrToInt64(joined, v)) return 0;
  for (int k = 0; k < missing; ++k) {
    // An amount that would overflow is no amount rather than a wrapped one.
    if (v > std::numeric_limits<qint64>::max() / 10 || v < std::numeric_limits<qint64>::min() / 10) return 0;
    v *= 10;
  }
  return v;
}

QString Fixed5TextToText(const QString& text) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v)) return QString();
  return FloatToStrG(double(v) / 100000);
}

QString Fixed5ToText(qint64 value) {
  if (value == 0) return QString();
  return FloatToStrG(double(value) / 100000);
}

bool ReplaceFirstWithDot(QString& text, const QString& part) {
  int p = text.indexOf(part);
  if (p < 0) return false;
  text.replace(p, part.size(), QStringLiteral("."));
  return true;
}

bool NormalizeDecimalPointVar(QString& text) {
  // The Russian layout puts "б" and "ю" on the keys of "," and "." of the Latin one.
  static const QStringList kCandidates = {QStringLiteral("б"), QStringLiteral("ю"), QStringLiteral(","),
                                          QStringLiteral("Б"), QStringLiteral("/")};
  for (const QString& c : kCandidates)
    if (ReplaceFirstWithDot(text, c)) return true;
  return false;
}

bool NormalizeDecimalPoint(const QString& text, QString& result) {
  result = text;
  return NormalizeDecimalPointVar(result);
}

bool IsDigitGroupBlank(QChar c) {
  // Office programs and other locales group with the thin ones.
  return c == QLatin1Char(' ') || c == kNoBreakSpace || c == QChar(0x2009) || c == QChar(0x202F);
}

QString RemoveSpaces(const QString& text) {
  int b = 0, e = int(text.size());
  while (b < e && text[b].unicode() <= 32) ++b;
  while (e > b && text[e - 1].unicode() <= 32) --e;
  QString s;
  s.reserve(e - b);
  for (int k = b; k < e; ++k)
    if (!IsDigitGroupBlank(text[k])) s += text[k];
  return s;
}

QString DoubleQuotes(const QString& text) {
  QString s = text;
  return s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

QString StripQuotes(const QString& text) {
  auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
  QString s = text;
  if (!s.isEmpty() && isQuote(s.front())) s.remove(0, 1);
  if (!s.isEmpty() && isQuote(s.back())) s.chop(1);
  return s;
}

bool ContainsAnyText(const QString& text, const QStringList& parts) {
  QString upper = text;
  for (QChar& c : upper)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  for (const QString& p : parts)
    if (!p.isEmpty() && upper.contains(p)) return true;
  return false;
}

TStrArray MakeStrArray(std::initializer_list<QString> items) { return TStrArray(items); }

bool Str01ToBool(const QString& text) { return text == QLatin1String("1"); }

QString BoolToStr01(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

bool IntIsOne(int value) { return value == 1; }
