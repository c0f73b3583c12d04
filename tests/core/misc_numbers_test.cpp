#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <limits>

#include "core/decimal.h"
#include "core/misc_numbers.h"
#include "support/test_env.h"

namespace {

struct FloatCase {
  const char* text;
  bool ok;
  double value;
};

TEST(Numbers, TryTextToFloat) {
  const FloatCase cases[] = {
      {"1 234,56", true, 1234.56},
      {"1\u00a0234\u00a0567,5", true, 1234567.5},
      {" 12.5 ", true, 12.5},
      {"-0,5", true, -0.5},
      {"+3", true, 3},
      {"1e3", true, 1000},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1,234.5", false, 0},  // two points after the comma is replaced
      {"1,2,3", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
      {"+-1", false, 0},
      {"12a", false, 0},
  };
  for (const auto& c : cases) {
    double v = -999;
    bool ok = TryTextToFloat(QString::fromUtf8(c.text), v);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Numbers, TextToFloatDefRaisesOnlyForMinusOne) {
  EXPECT_EQ(TextToFloatDef("abc", 0), 0);
  EXPECT_EQ(TextToFloatDef("abc", 7.5), 7.5);
  EXPECT_EQ(TextToFloatDef("2,5", -1), 2.5);
  try {
    TextToFloatDef("abc", -1);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("\"abc\" некорректное числовое значение"));
  }
}

TEST(Numbers, IsDecimalText) {
  for (const char* t : {"0", "0.5", "10", "1,5", ".5", "5.", ".", ",", "0,0", "105", "100.25"})
    EXPECT_TRUE(IsDecimalText(t)) << t;
  for (const char* t : {"", "00", "05", "007.1", "1.2.3", "1,2.3", "-1", "1e5", " 1", "1 "})
    EXPECT_FALSE(IsDecimalText(t)) << t;
}

TEST(Numbers, IntegerTexts) {
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits("-1"));

  EXPECT_EQ(IncIntText("41", 1), "42");
  EXPECT_EQ(IncIntText("-1", 1), "0");
  EXPECT_EQ(IncIntText("A-12", 1), "A-12");
  EXPECT_EQ(IncIntText(" 5", 1), " 5");

  int v = 0;
  EXPECT_FALSE(TryStrToInt(" 5", v));
  EXPECT_FALSE(TryStrToInt("5x", v));
  EXPECT_FALSE(TryStrToInt("2147483648", v));
  EXPECT_TRUE(TryStrToInt("-2147483648", v));
  EXPECT_EQ(v, -2147483647 - 1);
  qint64 w = 0;
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", w));
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", w));

  EXPECT_EQ(IntToStrZeroPad(42, 5), "00042");
  EXPECT_EQ(IntToStrZeroPad(123456, 3), "123456");
  EXPECT_EQ(IntToStrZeroPad(-5, 4), "00-5");
}

TEST(Numbers, FloatToStr2RoundsHalvesToEvenAndDropsNegativeZero) {
  EXPECT_EQ(FloatToStr2(1.0), "1");
  EXPECT_EQ(FloatToStr2(1.5), "1.5");
  EXPECT_EQ(FloatToStr2(2.345678), "2.35");
  EXPECT_EQ(FloatToStr2(0.125), "0.12");  // 12.5 is an exact half
  EXPECT_EQ(FloatToStr2(0.375), "0.38");
  EXPECT_EQ(FloatToStr2(-0.001), "0");
  EXPECT_EQ(FloatToStr2(-2.5), "-2.5");
  EXPECT_EQ(FloatToStrG(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToStrG(-0.0), "0");
}

// The short path for whole numbers and a few decimals prints what the
// general format does, up to its limits.
TEST(Numbers, FloatToStrGIsTheGeneralFormat) {
  const double cases[] = {1, -7, 0.5, -0.25, 2.1, 0.7 * 3, 0.1 + 0.2, 0.0001, -0.00015, 1e-5, 12.3456,
                          12.34567, 99999999999999.9, 999999999999999, 1e15, 1234567890123456, 1e300, 5e-324,
                          100000, 256.25 * 0.7, 1.0 / 3};
  for (double v : cases) EXPECT_EQ(FloatToStrG(v), QString::number(v, 'g', 15)) << v;
  for (int i = -5000; i <= 5000; ++i)
    for (double step : {1.0, 0.5, 0.1, 0.01, 0.001, 0.7, 512.5})
      ASSERT_EQ(FloatToStrG(i * step), i == 0 ? QStringLiteral("0") : QString::number(i * step, 'g', 15)) << i * step;
}

// The groups are parted by no-break spaces: a figure never breaks over two
// lines of a cell, a tag or a label.
TEST(Numbers, FormatNumberGrouped) {
  EXPECT_EQ(FormatNumberGrouped(2, 1234.5), Shown("1 234,50"));
  EXPECT_EQ(FormatNumberGrouped(2, 0.999), Shown("1,00"));
  EXPECT_EQ(FormatNumberGrouped(2, 1234567), Shown("1 234 567,00"));
  EXPECT_EQ(FormatNumberGrouped(2, 123), Shown("123,00"));
  EXPECT_EQ(FormatNumberGrouped(2, 123456.07), Shown("123 456,07"));
  EXPECT_EQ(FormatNumberGrouped(2, 0), Shown("0,00"));
  EXPECT_EQ(FormatNumberGrouped(2, 999.996), Shown("1 000,00"));
  // Beyond 32 and 64 bits, and below zero.
  EXPECT_EQ(FormatNumberGrouped(2, 3e9), Shown("3 000 000 000,00"));
  EXPECT_EQ(FormatNumberGrouped(2, 1e20), Shown("100 000 000 000 000 000 000,00"));
  EXPECT_EQ(FormatNumberGrouped(2, -1234.5), Shown("-1 234,50"));
  EXPECT_EQ(FormatNumberGrouped(2, -0.001), Shown("0,00"));
  // More places than the value has; the last exact figure of two places;
  // past it the binary value is what is rounded, as for any other figure.
  EXPECT_EQ(FormatNumberGrouped(4, 1.5), Shown("1,5000"));
  EXPECT_EQ(FormatNumberGrouped(0, 1234), Shown("1 234"));
  EXPECT_EQ(FormatNumberGrouped(2, -0.5), Shown("-0,50"));
  EXPECT_EQ(FormatNumberGrouped(2, 22517998136852.47), Shown("22 517 998 136 852,47"));
  EXPECT_EQ(FormatNumberGrouped(2, 90000000000000.1), Shown("90 000 000 000 000,09"));
}

// Grids and totals show numbers one way: grouped, with a decimal comma.
TEST(Numbers, DisplayedNumbersAndMoney) {
  struct Case {
    const char* format;
    double value;
    const char* shown;
  } formats[] = {{"0.00", 660, "660,00"},     {"0.00", 1234.5, "1 234,50"}, {"0.###", 0.5, "0,5"},
                 {"0.###", 1500, "1 500"},    {"0.###", 0.0004, "0"},       {"0.###", -0.0004, "0"},
                 {"0.###", 12.3456, "12,346"}, {"0", 2.4, "2"}};
  for (const auto& c : formats) EXPECT_EQ(FormatDisplayNumber(c.format, c.value), Shown(c.shown)) << c.format << " " << c.value;
  struct Money {
    const char* stored;
    const char* shown;
  } money[] = {{"660", "660,00"},        {"660.00", "660,00"}, {"1234.5", "1 234,50"}, {"1.015", "1,015"},
               {"12,5", "12,50"},        {"-3", "-3,00"},      {"", ""},                {"?", "?"}};
  for (const auto& m : money) EXPECT_EQ(MoneyDisplayText(m.stored), Shown(m.shown)) << m.stored;
}

// A stored price as people read it, whatever an older version kept; a word
// kept as a price is shown as it is. The figure reads back as the number.
TEST(Numbers, PriceDisplayText) {
  const struct {
    const char* stored;
    const char* shown;
  } prices[] = {{"1240.50", "1 240,50"}, {"45", "45,00"},         {"150.5", "150,50"},     {"1450.00", "1 450,00"},
                {"1 240,50", "1 240,50"}, {"1 099,9", "1 099,90"}, {"12\u00a0345,67", "12 345,67"},
                {"1234567", "1 234 567,00"}, {"свободная", "свободная"}, {"", ""}};
  for (const auto& c : prices) {
    const QString shown = PriceDisplayText(QString::fromUtf8(c.stored));
    EXPECT_EQ(shown, Shown(c.shown)) << c.stored;
    if (shown != QString::fromUtf8(c.stored))
      EXPECT_EQ(StoredNumberText(shown).toDouble(), StoredNumberText(QString::fromUtf8(c.stored)).toDouble()) << c.stored;
  }
}

// Prices and sums are stored plain (an optional minus, digits, one point),
// however typed; texts that are no number stay as they are. Whatever the
// parser reads, the stored text reads as the same figure.
TEST(Numbers, StoredNumberTexts) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"1 240,50", "1240.50"}, {"12\u00a0345,67", "12345.67"}, {"12345,67", "12345.67"},
               {" 1450 ", "1450"},       {"-3.5", "-3.5"},              {"", ""},
               {"свободная", "свободная"}, {"1,2,3", "1,2,3"},       {"1e3", "1000"},
               {"1E3", "1000"},           {"2.5e+2", "250"},            {"-1,5e-2", "-0.015"},
               {"+5", "5"},               {".5", "0.5"},                {"-.5", "-0.5"},
               {"5.", "5"},               {"1\u2009000e1", "10000"},    {"5e20", "500000000000000000000"},
               {"007.10", "007.10"},      {"1e", "1e"},                 {"0x10", "0x10"}};
  for (const auto& c : cases) {
    const QString typed = QString::fromUtf8(c.typed), stored = StoredNumberText(typed);
    EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.typed;
    double read = 0, plain = 0;
    if (TryTextToFloat(typed, read)) {
      EXPECT_TRUE(QRegularExpression("^-?[0-9]+(\\.[0-9]+)?$").match(stored).hasMatch()) << c.typed;
      EXPECT_TRUE(TryTextToFloat(stored, plain)) << c.typed;
      EXPECT_EQ(plain, read) << c.typed;
    }
  }
}

// Whatever blank parts the digit groups (a space, a no-break space, a thin
// space, a narrow no-break space, as office programs and other locales put
// them), every reader of typed numbers takes the figure whole.
TEST(Numbers, EveryDigitGroupBlankIsReadThrough) {
  for (const QChar blank : {QChar(u' '), QChar(0x00A0), QChar(0x2009), QChar(0x202F)}) {
    const QString typed = QStringList{"1", "234", "567,25"}.join(blank);
    const std::string at = "U+" + QString::number(blank.unicode(), 16).toStdString();
    double value = 0;
    EXPECT_TRUE(TryTextToFloat(typed, value)) << at;
    EXPECT_EQ(value, 1234567.25) << at;
    const auto exact = TDecimal::Parse(typed);
    EXPECT_EQ(exact ? exact->ToString() : QString(), "1234567.25") << at;
    EXPECT_EQ(StoredNumberText(typed), "1234567.25") << at;
    EXPECT_EQ(RemoveSpaces(typed), "1234567,25") << at;
    EXPECT_TRUE(IsDigitGroupBlank(blank)) << at;
  }
  // Other characters are no group blanks: the text is no number.
  for (const char16_t other : {u'_', u'\'', u'\u2002'})
    EXPECT_FALSE(TDecimal::Parse(QStringList{"1", "234"}.join(QChar(other)))) << int(other);
}

TEST(Numbers, TruncToInt64KeepsToTheRange) {
  struct {
    double value;
    bool fits;
    qint64 result;
  } cases[] = {
      {12.9, true, 12},       {-12.9, true, -12},   {-9223372036854775808.0, true, std::numeric_limits<qint64>::min()},
      {9223372036854775808.0, false, 0}, {1e19, false, 0}, {-1e19, false, 0},
      {std::numeric_limits<double>::infinity(), false, 0}, {std::numeric_limits<double>::quiet_NaN(), false, 0},
  };
  for (const auto& c : cases) {
    qint64 r = 0;
    EXPECT_EQ(TruncToInt64(c.value, r), c.fits) << c.value;
    if (c.fits) {
      EXPECT_EQ(r, c.result) << c.value;
    }
  }
}

TEST(Numbers, FixedFive) {
  struct {
    const char* text;
    qint64 exact;
  } cases[] = {
      {"12.345678", 1234567}, {"-1.5", -150000}, {"5", 500000}, {"5.", 500000}, {".5", 50000},
      {",12", 0},             {"abc", 0},        {"", 0},       {"0.00001", 1}, {"1.2.3", 0},
      {"92233720368547", 9223372036854700000}, {"92233720368548", 0},  // beyond 64 bits: no wrap-around
      {"-92233720368548", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalTextToFixed5(c.text), c.exact) << c.text;

  EXPECT_EQ(TextToFixed5(""), 0);
  EXPECT_EQ(TextToFixed5("abc"), 0);
  EXPECT_EQ(TextToFixed5("1,5"), 150000);
  EXPECT_EQ(TextToFixed5("12.345678"), 1234568);  // rounded, unlike the exact reading
  EXPECT_EQ(TextToFixed5("0.0000049"), 0);
  EXPECT_EQ(TextToFixed5("-2,5"), -250000);
  EXPECT_EQ(TextToFixed5("1e20"), 0);  // out of the 64-bit range
  EXPECT_EQ(TextToFixed5("-1e20"), 0);
  EXPECT_EQ(TextToFixed5("1e13"), qint64(1000000000000000000));

  EXPECT_EQ(Fixed5ToText(0), "");
  EXPECT_EQ(Fixed5ToText(150000), "1.5");
  EXPECT_EQ(Fixed5ToText(-1), "-1e-05");
  EXPECT_EQ(Fixed5ToText(123456789), "1234.56789");
  EXPECT_EQ(Fixed5TextToText("250000"), "2.5");
  EXPECT_EQ(Fixed5TextToText("0"), "0");
  EXPECT_EQ(Fixed5TextToText("2.5"), "");
  // What is written reads back as the same amount.
  for (qint64 v : {qint64(1), qint64(99999), qint64(-123456789), qint64(1000000000000)})
    EXPECT_EQ(TextToFixed5(Fixed5ToText(v)), v);
}

TEST(Numbers, DecimalSeparatorsOfTheWrongLayout) {
  QString t = QStringLiteral("1ю5,2");
  EXPECT_TRUE(NormalizeDecimalPointVar(t));
  EXPECT_EQ(t, "1.5,2");
  t = QStringLiteral("3б5б");
  EXPECT_TRUE(NormalizeDecimalPointVar(t));
  EXPECT_EQ(t, QStringLiteral("3.5б"));
  t = QStringLiteral("2/5");
  EXPECT_TRUE(NormalizeDecimalPointVar(t));
  EXPECT_EQ(t, "2.5");
  t = QStringLiteral("25");
  EXPECT_FALSE(NormalizeDecimalPointVar(t));
  EXPECT_EQ(t, "25");

  QString r;
  EXPECT_TRUE(NormalizeDecimalPoint(QStringLiteral("7Б5"), r));
  EXPECT_EQ(r, "7.5");
  QString s = "a-b-c";
  EXPECT_TRUE(ReplaceFirstWithDot(s, "-"));
  EXPECT_EQ(s, "a.b-c");
  EXPECT_FALSE(ReplaceFirstWithDot(s, "x"));
}

TEST(Numbers, Texts) {
  EXPECT_EQ(RemoveSpaces(QStringLiteral("\t 1 2\u00a0\u00a03\u00a0")), "123");
  EXPECT_EQ(RemoveSpaces(QStringLiteral("a\tb")), "a\tb");
  EXPECT_EQ(DoubleQuotes("say \"hi\""), "say \"\"hi\"\"");
  EXPECT_EQ(StripQuotes("\""), "");
  EXPECT_EQ(StripQuotes("'abc\""), "abc");
  EXPECT_EQ(StripQuotes("\"abc"), "abc");
  EXPECT_EQ(StripQuotes("abc"), "abc");
  EXPECT_EQ(StripQuotes("''"), "");
  EXPECT_TRUE(ContainsAnyText(QStringLiteral("водка absolut"), {"ABSOLUT"}));
  EXPECT_FALSE(ContainsAnyText(QStringLiteral("водка"), {QStringLiteral("ВОДКА")}));  // only Latin is upper-cased
  EXPECT_FALSE(ContainsAnyText("abc", {""}));
  EXPECT_EQ(MakeStrArray({"a", "b"}), QStringList({"a", "b"}));
  EXPECT_TRUE(Str01ToBool("1"));
  EXPECT_FALSE(Str01ToBool("true"));
  EXPECT_EQ(BoolToStr01(true), "1");
  EXPECT_EQ(BoolToStr01(false), "0");
  EXPECT_TRUE(IntIsOne(1));
  EXPECT_FALSE(IntIsOne(2));
}

}  // namespace
