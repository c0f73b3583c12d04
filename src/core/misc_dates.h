#pragma once
// Dates, times and declaration periods.
//
// Stored dates are "naive" Unix seconds of the local wall clock: computed
// from the date's fields as if they were UTC, so no time zone or
// daylight-saving change ever moves them. Date-times made here carry
// Qt::UTC for the same reason; only their date() and time() fields count,
// and they are never converted to another zone.
//
// Period code: year × 10 + quarter (20243 = third quarter of 2024).
#include <QDate>
#include <QDateTime>
#include <QString>

// The program's date and time texts (never the machine's locale).
extern const QString ShortDateFormat;  // "dd.MM.yyyy"
extern const QString LongTimeFormat;   // "hh:mm:ss"

// Naive Unix seconds.
qint64 DateToUnix(const QDate& date);              // the day at 00:00
qint64 DateTimeToUnix(const QDateTime& dateTime);  // from the fields only
QDateTime UnixToDateTime(qint64 seconds);
QDate UnixToDate(qint64 seconds);
// The local wall clock now, as a naive date-time and as naive seconds.
QDateTime NowLocal();
qint64 NowUnix();

QString DateToText(const QDate& date);
// Reads a ShortDateFormat text; False when it is no valid date.
[[nodiscard]] bool TryTextToDate(const QString& text, QDate& date);
QString DateTimeToText(const QDateTime& dateTime);  // time left out at 00:00:00

QString UnixToDateText(qint64 seconds);
QString UnixToDateTimeText(qint64 seconds);

// An EGAIS date-time text (YYYY-MM-DDThh:mm:ss, Moscow time) as local time;
// an invalid QDateTime when the text has no "T" or cannot be read.
QDateTime XmlDateTimeToLocal(const QString& text);
// The same as a local date-time text; unreadable texts come back unchanged.
QString FormatXmlDateTime(const QString& text);

// "hh:mm:ss" on day (exactly 8 characters).
[[nodiscard]] bool TryTimeOnDate(const QString& text, QDateTime& value, const QDate& day);
// "h" or "h:m", hour 0..24, minute 0..59.
[[nodiscard]] bool TryParseHourMinute(const QString& text, int& hour, int& minute);

QDate MonthStartDate(const QDate& date);
QDate MonthEndDate(const QDate& date);
// form 'i' nominative, 'p' prepositional; anything else gives the empty text.
QString GetMonthName(int month, QChar form);
bool IsWeekdayName(const QString& text);
bool IsValidDateText(const QString& text);

// Declaration periods.
int DateToPeriod(const QDate& date);
QDate PeriodStartDate(int period);
QDate PeriodEndDate(int period);
// declCode: 3, 6, 9 for the first three quarters, 0 for the fourth.
int MakePeriod(int year, int declCode);
bool IsDateInPeriod(int period, const QDate& date);
int PrevPeriod(int period);
