/*
 * These tests check date and time conversions in which a count of seconds stands for calendar
 * fields as written, with no zone attached. The machine's zone matters only for reading the
 * current time and for turning document times, taken as UTC+3, into local ones. ZoneGuard
 * therefore switches the process to a chosen zone for one scope, and the expected values are
 * worked out for that zone. The remaining tests cover parsing of typed dates and times, month ends
 * and names, and quarters coded as a single number.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/misc_dates.h"

namespace {

// Runs a test in a given machine time zone and puts the old one back.
class ZoneGuard {
 public:
  // Remembers the present TZ and switches the whole process to the given zone, so two guards with
  // different zones must not overlap on different threads.
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    // An unset TZ and an empty one mean different things, so the flag is kept apart from the text.
    had_ = old != nullptr;
    // The text is copied because the pointer from getenv may no longer be valid after setenv.
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library take up the changed variable; setenv alone need not affect later
    // conversions.
    tzset();
  }
  ~ZoneGuard() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(Dates, UnixSecondsIgnoreTheMachineZoneAndDaylightSaving) {
  ZoneGuard zone("America/New_York");
  EXPECT_EQ(DateToUnix(QDate(1970, 1, 1)), 0);
  EXPECT_EQ(DateToUnix(QDate(1970, 1, 2)), 86400);
  // The days of the spring and autumn changes are 24 hours like any other.
  for (QDate day : {QDate(2024, 3, 10), QDate(2024, 11, 3)}) {
    const qint64 start = DateToUnix(day);
    // Midnight is an exact multiple of 86400 because no zone offset enters the count.
    EXPECT_EQ(start % 86400, 0) << day.toString().toStdString();
    EXPECT_EQ(DateToUnix(day.addDays(1)) - start, 86400);
    // Every hour must survive the round trip, including 02:00 on 10 March, which New York clocks
    // skip, and 01:00 on 3 November, which they show twice.
    for (int h = 0; h < 24; ++h) {
      QDateTime dt = UnixToDateTime(start + h * 3600 + 59);
      EXPECT_EQ(dt.date(), day);
      EXPECT_EQ(dt.time(), QTime(h, 0, 59));
      EXPECT_EQ(DateTimeToUnix(dt), start + h * 3600 + 59);
    }
  }
  // A local date-time made by the caller counts by its fields only.
  QDateTime local(QDate(2024, 11, 3), QTime(1, 30), Qt::LocalTime);
  // 01:30 happens twice on this day in New York, yet the answer is unique: 90 minutes after the
  // naive midnight.
  EXPECT_EQ(DateTimeToUnix(local), DateToUnix(QDate(2024, 11, 3)) + 90 * 60);
  // The wall clock now, read as naive seconds, matches the local fields.
  QDateTime now = QDateTime::currentDateTime();
  // The clock is read twice, so a small difference is allowed.
  EXPECT_NEAR(double(NowUnix()), double(DateTimeToUnix(now)), 2.0);
}

TEST(Dates, TextsAroundMidnight) {
  EXPECT_EQ(UnixToDateText(0), "01.01.1970");
  // At exactly midnight the time part is left out; one second earlier, at 86399, it is shown in
  // full.
  EXPECT_EQ(UnixToDateTimeText(0), "01.01.1970");
  EXPECT_EQ(UnixToDateTimeText(86399), "01.01.1970 23:59:59");
  EXPECT_EQ(UnixToDateText(86399), "01.01.1970");
  EXPECT_EQ(UnixToDateTimeText(86400), "02.01.1970");
  const qint64 leap = DateToUnix(QDate(2024, 2, 29));
  EXPECT_EQ(UnixToDateText(leap - 1), "28.02.2024");
  EXPECT_EQ(UnixToDateText(leap + 86400), "01.03.2024");
  // 3661 seconds are one hour, one minute and one second.
  EXPECT_EQ(UnixToDateTimeText(leap + 3661), "29.02.2024 01:01:01");

  QDate d;
  EXPECT_TRUE(TryTextToDate("29.02.2024", d));
  EXPECT_EQ(d, QDate(2024, 2, 29));
  // Day and month may be typed without a leading zero.
  EXPECT_TRUE(TryTextToDate("1.3.2024", d));
  EXPECT_EQ(d, QDate(2024, 3, 1));
  EXPECT_FALSE(TryTextToDate("29.02.2023", d));
  EXPECT_FALSE(TryTextToDate("", d));
}

TEST(Dates, EgaisDateTimeToLocal) {
  {
    ZoneGuard zone("Asia/Yekaterinburg");  // UTC+5
    // A text without a zone is taken as UTC+3: 10:00 is 07:00 UTC, which is 12:00 at UTC+5. The
    // result holds local clock fields but is marked Qt::UTC, so Qt applies no further shift to it.
    EXPECT_EQ(XmlDateTimeToLocal("2024-03-01T10:00:00"), QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
    // The fraction of a second is dropped, and the written +03:00 gives the same result as no zone
    // at all.
    EXPECT_EQ(FormatXmlDateTime("2024-03-01T10:00:00.512+03:00"), "01.03.2024 12:00:00");
    EXPECT_EQ(FormatXmlDateTime("2024-12-31T23:30:00"), "01.01.2025 01:30:00");
  }
  {
    // The difference of the zones is the one at the document's moment.
    ZoneGuard zone("America/New_York");
    // New York is at UTC-4 in July and UTC-5 in January, so the same 10:00 becomes 03:00 here and
    // 02:00 on the next line.
    EXPECT_EQ(FormatXmlDateTime("2024-07-01T10:00:00"), "01.07.2024 03:00:00");
    EXPECT_EQ(FormatXmlDateTime("2024-01-15T10:00:00"), "15.01.2024 02:00:00");
    // 02:00 at UTC+3 is 23:00 UTC on the day before, then 18:00 in New York; the date falls back
    // to the leap day.
    EXPECT_EQ(FormatXmlDateTime("2024-03-01T02:00:00"), "29.02.2024 18:00:00");
  }
  {
    // Always UTC+3, also for dates when the zone database has Moscow at UTC+4.
    ZoneGuard zone("UTC");
    EXPECT_EQ(FormatXmlDateTime("2013-01-15T10:00:00"), "15.01.2013 07:00:00");
    EXPECT_EQ(FormatXmlDateTime("2010-07-01T10:00:00"), "01.07.2010 07:00:00");
    EXPECT_EQ(FormatXmlDateTime("2024-01-15T10:00:00"), "15.01.2024 07:00:00");
  }
  for (const char* bad : {"2024-03-01", "2024-02-30T10:00:00", "2024-03-01T25:00:00", "xxxx-03-01T10:00:00",
                          "2024-03-01T10:00", ""}) {
    EXPECT_FALSE(XmlDateTimeToLocal(bad).isValid()) << bad;
    // A text that can't be read is shown unchanged rather than as an empty string.
    EXPECT_EQ(FormatXmlDateTime(bad), QString::fromLatin1(bad));
  }
}

TEST(Dates, TimeTexts) {
  QDateTime v;
  const QDate day(2024, 5, 31);
  EXPECT_TRUE(TryTimeOnDate("12:34:56", v, day));
  EXPECT_EQ(v, QDateTime(day, QTime(12, 34, 56), Qt::UTC));
  EXPECT_TRUE(TryTimeOnDate("23-59-59", v, day));  // separators are not looked at
  // The digits are expected at fixed places in a text of exactly eight characters, so a one-digit
  // hour or a third digit of seconds is refused.
  for (const char* bad : {"25:00:00", "1:00:00", "12:60:00", "12:00:61", "ab:cd:ef", "12:00:000"})
    EXPECT_FALSE(TryTimeOnDate(bad, v, day)) << bad;

  // Hour 24 is accepted only as the end of the day, alone or with zero minutes. Signs and blanks
  // are refused, though common integer parsers would take them.
  struct {
    const char* text;
    bool ok;
    int hour, minute;
  } cases[] = {{"24", true, 24, 0},  {"8:30", true, 8, 30}, {"0:0", true, 0, 0}, {"23:59", true, 23, 59},
               {"8:60", false, 0, 0}, {"7:", false, 0, 0},  {"25", false, 0, 0}, {"-1", false, 0, 0},
               {"", false, 0, 0},     {"a:10", false, 0, 0},  {"24:00", true, 24, 0}, {"24:59", false, 0, 0},
               {"+8:30", false, 0, 0}, {"8:+3", false, 0, 0}, {" 8:30", false, 0, 0}};
  for (const auto& c : cases) {
    // Neither seed is a valid hour or minute, so a success that leaves an output unset fails the
    // checks below.
    int h = -5, m = -5;
    EXPECT_EQ(TryParseHourMinute(c.text, h, m), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(h, c.hour) << c.text;
      EXPECT_EQ(m, c.minute) << c.text;
    }
  }
}

TEST(Dates, MonthEndsAndNames) {
  EXPECT_EQ(MonthStartDate(QDate(2024, 2, 17)), QDate(2024, 2, 1));
  EXPECT_EQ(MonthEndDate(QDate(2024, 2, 17)), QDate(2024, 2, 29));
  EXPECT_EQ(MonthEndDate(QDate(2023, 2, 1)), QDate(2023, 2, 28));
  // A century year is a leap year only if 400 divides it: 1900 is not, 2000 is.
  EXPECT_EQ(MonthEndDate(QDate(1900, 2, 1)), QDate(1900, 2, 28));
  EXPECT_EQ(MonthEndDate(QDate(2000, 2, 1)), QDate(2000, 2, 29));
  EXPECT_EQ(MonthEndDate(QDate(2024, 12, 31)), QDate(2024, 12, 31));
  EXPECT_EQ(MonthEndDate(QDate(2024, 4, 30)), QDate(2024, 4, 30));

  EXPECT_EQ(GetMonthName(1, 'i'), QStringLiteral("январь"));
  EXPECT_EQ(GetMonthName(12, 'i'), QStringLiteral("декабрь"));
  // 'i' gives the nominative and 'p' the prepositional form. Any other letter, the capital
  // included, gives an empty text, as does a month outside 1 to 12.
  EXPECT_EQ(GetMonthName(5, 'p'), QStringLiteral("мае"));
  EXPECT_EQ(GetMonthName(13, 'i'), "");
  EXPECT_EQ(GetMonthName(0, 'p'), "");
  EXPECT_EQ(GetMonthName(3, 'x'), "");
  EXPECT_EQ(GetMonthName(3, 'I'), "");

  EXPECT_TRUE(IsWeekdayName(QStringLiteral("Понедельник")));
  // Case is ignored for Cyrillic too, but blanks are not trimmed, so a trailing space makes the
  // name unknown.
  EXPECT_TRUE(IsWeekdayName(QStringLiteral("ПЯТНИЦА")));
  EXPECT_FALSE(IsWeekdayName(QStringLiteral("monday")));
  EXPECT_FALSE(IsWeekdayName(QStringLiteral("среда ")));
  EXPECT_FALSE(IsValidDateText("anything"));
  EXPECT_TRUE(IsValidDateText("08.03.2025"));
  EXPECT_FALSE(IsValidDateText("31.02.2025"));
}

TEST(Dates, DeclarationPeriods) {
  // A period is year * 10 + quarter: 2024 * 10 + 1 = 20241.
  EXPECT_EQ(DateToPeriod(QDate(2024, 1, 1)), 20241);
  EXPECT_EQ(DateToPeriod(QDate(2024, 3, 31)), 20241);
  EXPECT_EQ(DateToPeriod(QDate(2024, 4, 1)), 20242);
  EXPECT_EQ(DateToPeriod(QDate(2024, 12, 31)), 20244);

  EXPECT_EQ(PeriodStartDate(20241), QDate(2024, 1, 1));
  EXPECT_EQ(PeriodStartDate(20243), QDate(2024, 7, 1));
  EXPECT_EQ(PeriodStartDate(20244), QDate(2024, 10, 1));
  EXPECT_EQ(PeriodEndDate(20241), QDate(2024, 3, 31));
  EXPECT_EQ(PeriodEndDate(20242), QDate(2024, 6, 30));
  EXPECT_EQ(PeriodEndDate(20243), QDate(2024, 9, 30));
  EXPECT_EQ(PeriodEndDate(20244), QDate(2024, 12, 31));

  // The second argument is the quarter's last month, except that the fourth quarter is given as 0
  // and not as 12.
  EXPECT_EQ(MakePeriod(2024, 0), 20244);
  EXPECT_EQ(MakePeriod(2024, 3), 20241);
  EXPECT_EQ(MakePeriod(2024, 6), 20242);
  EXPECT_EQ(MakePeriod(2024, 9), 20243);

  // Plain subtraction would give 20240, which is no quarter, so the first quarter steps to the
  // fourth of the year before.
  EXPECT_EQ(PrevPeriod(20241), 20234);  // across the year end
  EXPECT_EQ(PrevPeriod(20243), 20242);
  EXPECT_EQ(PrevPeriod(20244), 20243);
  EXPECT_EQ(PrevPeriod(20001), 19994);

  EXPECT_TRUE(IsDateInPeriod(20244, QDate(2024, 12, 31)));
  EXPECT_FALSE(IsDateInPeriod(20244, QDate(2025, 1, 1)));
}

}  // namespace
