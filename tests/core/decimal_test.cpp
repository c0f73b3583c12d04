/*
 * Pins down the decimal type: a 64-bit count of units together with the number of decimal places
 * those units stand for. The tests go from reading text, through rounding and arithmetic, to
 * conversion from and to double, and the later ones build their inputs with the text parser that
 * the first one checks. Two kinds of failure are kept apart: unreadable text, a zero divisor and
 * an unusable double give an empty optional, while a sum, negation or product outside the 64-bit
 * range throws EDecimalOverflow. Where no rounding mode is passed, halves are expected to go to
 * the even digit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/decimal.h"

namespace {

// A literal that does not parse records a failure and yields zero, so the calling test runs on
// without dereferencing an empty optional.
TDecimal D(const char* text) {
  auto d = TDecimal::Parse(QString::fromUtf8(text));
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(TDecimal());
}

// Units and scale are checked in reduced form: "12.50" becomes 125 at scale 1, and "1.5E3" becomes
// 1500 at scale 0, not 15 at a negative scale. The range limit applies to the units:
// 922337203685477580.8 would need 9223372036854775808, one above the maximum, and is refused
// instead of losing its last digit.
TEST(Decimal, Parse) {
  struct Case {
    const char* text;
    bool ok;
    qint64 units;
    int scale;
  };
  const Case cases[] = {
      {"12.50", true, 125, 1},
      {"12,5", true, 125, 1},
      {"-0,5", true, -5, 1},
      {"+3", true, 3, 0},
      {".5", true, 5, 1},
      {"5.", true, 5, 0},
      {"1 234,56", true, 123456, 2},
      {"1\u00a0234\u00a0567,5", true, 12345675, 1},
      {"\t12,5\r\n", true, 125, 1},
      {"1\t2", false, 0, 0},
      {"0.1", true, 1, 1},  // exact: no binary fraction behind it
      {"1e-05", true, 1, 5},  // the general float format writes small numbers so
      {"1.5E3", true, 1500, 0},
      {"000.000", true, 0, 0},
      {"9223372036854775807", true, std::numeric_limits<qint64>::max(), 0},
      {"-9223372036854775808", true, std::numeric_limits<qint64>::min(), 0},
      {"922337203685477580.7", true, std::numeric_limits<qint64>::max(), 1},
      {"922337203685477580.8", false, 0, 0},
      {"0.0000000000000000015", true, 2, 18},   // beyond 18 places: half to even
      {"0.0000000000000000025", true, 2, 18},
      {"0.00000000000000000251", true, 3, 18},
      {"9223372036854775808", false, 0, 0},
      {"1e30", false, 0, 0},
      {"1,2,3", false, 0, 0},
      {"1.2.3", false, 0, 0},
      {"", false, 0, 0},
      {"-", false, 0, 0},
      {".", false, 0, 0},
      {"1e", false, 0, 0},
      {"abc", false, 0, 0},
      {"12a", false, 0, 0},
      {"+-1", false, 0, 0},
      {"inf", false, 0, 0},
      {"0x10", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto d = TDecimal::Parse(QString::fromUtf8(c.text));
    EXPECT_EQ(d.has_value(), c.ok) << c.text;
    // Rejected rows carry filler zeros for units and scale, so these are compared only when
    // success was both expected and obtained.
    if (d && c.ok) {
      EXPECT_EQ(d->Units(), c.units) << c.text;
      EXPECT_EQ(d->Scale(), c.scale) << c.text;
    }
  }
}

TEST(Decimal, RoundingHalvesBothSigns) {
  struct Case {
    const char* value;
    int places;
    const char* even;
    const char* away;
  };
  const Case cases[] = {
      {"0.125", 2, "0.12", "0.13"},   {"-0.125", 2, "-0.12", "-0.13"}, {"0.135", 2, "0.14", "0.14"},
      {"-0.135", 2, "-0.14", "-0.14"}, {"2.5", 0, "2", "3"},            {"-2.5", 0, "-2", "-3"},
      {"3.5", 0, "4", "4"},            {"-3.5", 0, "-4", "-4"},         {"0.1251", 2, "0.13", "0.13"},
      {"-0.1249", 2, "-0.12", "-0.12"}, {"-0.004", 2, "0.00", "0.00"},  {"12.5", 2, "12.50", "12.50"},
      {"0.000005", 5, "0.00000", "0.00001"}, {"7", 4, "7.0000", "7.0000"},
  };
  for (const auto& c : cases) {
    const TDecimal v = D(c.value);
    EXPECT_EQ(v.ToString(c.places), QString::fromUtf8(c.even)) << c.value;
    EXPECT_EQ(v.ToString(c.places, TRounding::HalfAwayFromZero), QString::fromUtf8(c.away)) << c.value;
  }
}

TEST(Decimal, PriceTimesQuantity) {
  struct Case {
    const char* price;
    const char* quantity;
    const char* sum;  // to 2 places, halves to even
  };
  const Case cases[] = {
      {"1.015", "1", "1.02"},  // an exact half; the double 1.015 lies below it
      {"0.1", "3", "0.3"},
      {"199.99", "0.5", "100"},     // 99.995
      {"199.97", "0.5", "99.98"},   // 99.985
      {"-10.05", "0.5", "-5.02"},   // -5.025
      {"1234.56", "1.00001", "1234.57"},
      {"999999999.99", "1000", "999999999990"},
      {"59.9", "0", "0"},
  };
  for (const auto& c : cases) {
    // The exact product is rounded once, to money scale: 199.99 x 0.5 = 99.995 becomes 100.00,
    // which ToString without a place count prints as "100".
    const TDecimal sum = D(c.price).Mul(D(c.quantity), TDecimal::kMoneyScale);
    EXPECT_EQ(sum.ToString(), QString::fromUtf8(c.sum)) << c.price << " x " << c.quantity;
  }
  // Beyond the 64-bit range the product fails loudly, never wraps.
  EXPECT_THROW(D("9000000000000").Mul(D("9000000000"), 2), EDecimalOverflow);
}

TEST(Decimal, Arithmetic) {
  EXPECT_EQ((D("0.1") + D("0.2")).ToString(), QStringLiteral("0.3"));
  EXPECT_EQ((D("1.5") - D("2.25")).ToString(), QStringLiteral("-0.75"));
  EXPECT_EQ((-D("1.5")).ToString(), QStringLiteral("-1.5"));
  TDecimal total;
  for (const char* s : {"0.01", "0.02", "0.07"}) total += D(s);
  EXPECT_EQ(total, D("0.1"));
  EXPECT_THROW(TDecimal::FromInt(std::numeric_limits<qint64>::max()) + TDecimal::FromInt(1), EDecimalOverflow);
  // The lowest 64-bit value has no positive counterpart, so negating it must throw.
  EXPECT_THROW(-TDecimal::FromInt(std::numeric_limits<qint64>::min()), EDecimalOverflow);
  // Large values keep every digit.
  EXPECT_EQ((D("92233720368547.75806") + D("0.00001")).ToString(), QStringLiteral("92233720368547.75807"));

  EXPECT_EQ(D("100").Div(D("3"), 2)->ToString(), QStringLiteral("33.33"));
  EXPECT_EQ(D("-100").Div(D("3"), 2)->ToString(), QStringLiteral("-33.33"));
  EXPECT_EQ(D("10").Div(D("-4"), 0)->ToString(), QStringLiteral("-2"));  // -2.5, half to even
  EXPECT_EQ(D("10").Div(D("-4"), 0, TRounding::HalfAwayFromZero)->ToString(), QStringLiteral("-3"));
  EXPECT_EQ(D("5.025").Div(D("0.5"), 2)->ToString(), QStringLiteral("10.05"));
  // The divisor is zero by value, even though it is written with decimal places.
  EXPECT_FALSE(D("1").Div(D("0.00"), 2).has_value());
}

TEST(Decimal, CompareAndScale) {
  EXPECT_EQ(D("1.5"), D("1.50"));
  EXPECT_LT(D("-0.01"), D("0"));
  EXPECT_GT(D("10"), D("9.99999"));
  // At scale 5 the units count hundred-thousandths, so 1.23456 is 123456.
  EXPECT_EQ(D("1.23456").Rounded(5).Units(), 123456);  // fixed five
  EXPECT_EQ(TDecimal::FromUnits(-150000, 5).ToString(), QStringLiteral("-1.5"));
  EXPECT_EQ(TDecimal().ToString(), QStringLiteral("0"));
  EXPECT_EQ(D("-0.00").ToString(2), QStringLiteral("0.00"));
}

// With a scale given, rounding follows the double's exact binary value. That is why 1.015 gives
// 1.01 here, while the same digits parsed from text are a true half and give 1.02.
TEST(Decimal, DoublesAtTheEdges) {
  struct Case {
    double value;
    int scale;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {1.015, 2, true, "1.01"},  // the double is a little below the half
      {0.125, 2, true, "0.12"},  // an exact binary half goes to even
      {-0.125, 2, true, "-0.12"},
      {1234.5678, 2, true, "1234.57"},
      {1e17, 2, false, ""},  // 1e19 units: beyond 64 bits
      {std::numeric_limits<double>::infinity(), 2, false, ""},
      {std::numeric_limits<double>::quiet_NaN(), 2, false, ""},
  };
  for (const auto& c : cases) {
    auto d = TDecimal::FromDouble(c.value, c.scale);
    EXPECT_EQ(d.has_value(), c.ok) << c.value;
    if (d && c.ok) {
      EXPECT_EQ(d->ToString(), QString::fromUtf8(c.text)) << c.value;
    }
  }
  EXPECT_EQ(TDecimal::FromDouble(0.125, 2, TRounding::HalfAwayFromZero)->ToString(), QStringLiteral("0.13"));
  EXPECT_EQ(D("-1234.56").ToDouble(), -1234.56);
  EXPECT_EQ(D("0.1").ToDouble(), 0.1);
  // These units exceed 2^53, so converting them to double and then dividing could round twice; the
  // result must still equal the literal.
  EXPECT_EQ(D("92233720368547.75807").ToDouble(), 92233720368547.75807);
  // A stored double comes back as the decimal the program shows for it.
  EXPECT_EQ(TDecimal::FromDouble(0.1 + 0.2)->ToString(), QStringLiteral("0.3"));
  EXPECT_EQ(TDecimal::FromDouble(1e-05)->ToString(), QStringLiteral("0.00001"));
  EXPECT_FALSE(TDecimal::FromDouble(1e30).has_value());
}

// A stored double gives the decimal of its text of 15 significant digits,
// to the unit and the scale, for values of a few places and others alike.
TEST(Decimal, AStoredDoubleGivesTheDecimalOfItsText) {
  // The fixed seed repeats the same values on each run of a build, so a failure can be reproduced.
  std::mt19937_64 rng(5);
  // Edge values: 1e15 - 0.5 has 16 significant digits and rounds up to 1e+15 in the text, and 5e-5
  // is small enough for the text to use an exponent.
  std::vector<double> values = {0.0, -0.0, 0.1 + 0.2, 1e15 - 0.5, 999999999999999.0, 1e-4, 5e-5, 0.00015, -512.5};
  for (int i = 0; i < 20000; ++i) {
    // Dividing by 10^0 to 10^16 spreads the integers from one digit to seventeen; the next
    // division then moves the point by up to seven places.
    const qint64 n = qint64(rng() % 20000000000000000ULL) / qint64(std::pow(10.0, double(rng() % 17))) *
                     (rng() % 2 ? 1 : -1);
    values.push_back(double(n) / std::pow(10.0, double(rng() % 8)));
  }
  for (double v : values) {
    const auto fast = TDecimal::FromDouble(v);
    const auto text = TDecimal::Parse(QString::number(v, 'g', 15));
    // Stops the test on a mismatch, so past the next check both optionals are known to hold a
    // value.
    ASSERT_EQ(fast.has_value(), text.has_value()) << v;
    if (!fast) continue;
    EXPECT_EQ(fast->Units(), text->Units()) << v;
    EXPECT_EQ(fast->Scale(), text->Scale()) << v;
  }
}

}  // namespace
