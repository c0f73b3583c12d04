/*
 * Converts between dates, naive Unix seconds, texts and quarter codes. Local times are turned into
 * date-times marked Qt::UTC by copying their fields, and the conversions to seconds rely on that
 * marking. Texts are read with the strict integer parser of misc_numbers, and the Try functions
 * report failure by their result. The quarter functions build on DateToPeriod and PeriodStartDate,
 * so the calendar handles the change of year.
 */
#include "core/misc_dates.h"

#include "core/misc_numbers.h"

// In Qt formats "MM" is the month and "mm" the minutes, so the case matters here and below.
const QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
const QString LongTimeFormat = QStringLiteral("hh:mm:ss");

qint64 DateToUnix(const QDate& date) { return QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch(); }

// The zone of dateTime is ignored: 12:00 marked UTC+3 gives the seconds of 12:00, not of 09:00.
qint64 DateTimeToUnix(const QDateTime& dateTime) {
  return QDateTime(dateTime.date(), dateTime.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime UnixToDateTime(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

QDate UnixToDate(qint64 seconds) { return UnixToDateTime(seconds).date(); }

QDateTime NowLocal() {
  QDateTime now = QDateTime::currentDateTime();
  // The wall clock's fields are relabelled, not converted: 15:30 local stays 15:30.
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

qint64 NowUnix() { return DateTimeToUnix(NowLocal()); }

QString DateToText(const QDate& date) { return date.toString(ShortDateFormat); }

bool TryTextToDate(const QString& text, QDate& date) {
  // One or two digits for day and month, as people type them.
  QDate d = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
  // date keeps its old value when the text can't be read.
  if (!d.isValid()) return false;
  date = d;
  return true;
}

QString DateTimeToText(const QDateTime& dateTime) {
  QString s = DateToText(dateTime.date());
  QTime t = dateTime.time();
  // Milliseconds alone don't bring the time into the text.
  if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
    s += QLatin1Char(' ') + t.toString(LongTimeFormat);
  return s;
}

QString UnixToDateText(qint64 seconds) { return DateToText(UnixToDate(seconds)); }

QString UnixToDateTimeText(qint64 seconds) { return DateTimeToText(UnixToDateTime(seconds)); }

namespace {

bool ReadInt(const QString& text, int from, int count, int& value) {
  // Without this check mid would return a shorter piece, and a cut-off "1" would pass for a
  // two-digit field.
  if (from < 0 || from + count > text.size()) return false;
  return TryStrToInt(text.mid(from, count), value);
}

}  // namespace

QDateTime XmlDateTimeToLocal(const QString& text) {
  int t = int(text.indexOf(QLatin1Char('T')));
  if (t < 0) return QDateTime();
  int year, month, day, hour, minute, second;
  // The date is read from the start of the text and the time from the "T", by position alone;
  // whatever follows the seconds is not read.
  if (!ReadInt(text, 0, 4, year) || !ReadInt(text, 5, 2, month) || !ReadInt(text, 8, 2, day) ||
      !ReadInt(text, t + 1, 2, hour) || !ReadInt(text, t + 4, 2, minute) || !ReadInt(text, t + 7, 2, second))
    return QDateTime();
  if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second)) return QDateTime();
  // The register writes UTC+3 whatever the date (not the zone database's
  // historic Moscow offsets); the local offset is the one at the document's
  // own moment, so a summer document read in winter is right.
  QDateTime source(QDate(year, month, day), QTime(hour, minute, second), Qt::OffsetFromUTC, 3 * 3600);
  // On a machine at UTC+5, 12:00 in the text becomes 14:00 here. The next line drops the zone, so
  // that DateTimeToUnix and the others see a naive time.
  QDateTime local = source.toLocalTime();
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

QString FormatXmlDateTime(const QString& text) {
  QDateTime dt = XmlDateTimeToLocal(text);
  if (!dt.isValid()) return text;
  // Unlike DateTimeToText, midnight is written out as 00:00:00.
  return dt.date().toString(ShortDateFormat) + QLatin1Char(' ') + dt.time().toString(LongTimeFormat);
}

bool TryTimeOnDate(const QString& text, QDateTime& value, const QDate& day) {
  if (text.size() != 8) return false;
  int h, m, s;
  if (!ReadInt(text, 0, 2, h) || !ReadInt(text, 3, 2, m) || !ReadInt(text, 6, 2, s)) return false;
  if (!QTime::isValid(h, m, s)) return false;
  value = QDateTime(day, QTime(h, m, s), Qt::UTC);
  return true;
}

bool TryParseHourMinute(const QString& text, int& hour, int& minute) {
  hour = 0;
  minute = 0;
  // Digits only, no sign; 24 stands for the end of the day, "24:00" and no later.
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  const QString h = colon >= 0 ? text.left(colon) : text, m = colon >= 0 ? text.mid(colon + 1) : QStringLiteral("0");
  // IsAllDigits refuses the signs that TryStrToInt would accept, and TryStrToInt refuses the empty
  // text that IsAllDigits lets through, so ":30" and "+7" both fail.
  if (!IsAllDigits(h) || !IsAllDigits(m) || !TryStrToInt(h, hour) || !TryStrToInt(m, minute)) return false;
  // The numbers are already stored: "25" returns False but leaves hour at 25.
  return hour >= 0 && minute >= 0 && minute <= 59 && (hour < 24 || (hour == 24 && minute == 0));
}

QDate MonthStartDate(const QDate& date) { return QDate(date.year(), date.month(), 1); }

QDate MonthEndDate(const QDate& date) { return QDate(date.year(), date.month(), date.daysInMonth()); }

QString GetMonthName(int month, QChar form) {
  static const char* const kNominative[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                            "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
  static const char* const kPrepositional[] = {"январе", "феврале", "марте",     "апреле",  "мае",    "июне",
                                               "июле",   "августе", "сентябре", "октябре", "ноябре", "декабре"};
  if (month < 1 || month > 12) return QString();
  if (form == QLatin1Char('i')) return QString::fromUtf8(kNominative[month - 1]);
  if (form == QLatin1Char('p')) return QString::fromUtf8(kPrepositional[month - 1]);
  return QString();
}

bool IsWeekdayName(const QString& text) {
  static const QStringList kNames = {QStringLiteral("воскресенье"), QStringLiteral("понедельник"),
                                     QStringLiteral("вторник"),     QStringLiteral("среда"),
                                     QStringLiteral("четверг"),     QStringLiteral("пятница"),
                                     QStringLiteral("суббота")};
  // Full names in any letter case; surrounding spaces are not trimmed.
  return kNames.contains(text.toLower());
}

bool IsValidDateText(const QString& text) {
  QDate date;
  return TryTextToDate(text, date);
}

// August 2024: (8 - 1) / 3 + 1 = 3, giving 20243.
int DateToPeriod(const QDate& date) { return date.year() * 10 + (date.month() - 1) / 3 + 1; }

// The third quarter starts in month 3 * 3 - 2 = 7.
QDate PeriodStartDate(int period) { return QDate(period / 10, (period % 10) * 3 - 2, 1); }

QDate PeriodEndDate(int period) {
  int quarter = period % 10;
  // The general way takes the day before the next quarter, which here would need a month 13. For
  // the third quarter it is 1 October less a day, 30 September.
  if (quarter == 4) return QDate(period / 10, 12, 31);
  return QDate(period / 10, quarter * 3 + 1, 1).addDays(-1);
}

// 0 (no period) for a year outside 1900-9999: a file's year may be anything.
int MakePeriod(int year, int declCode) {
  if (year < 1900 || year > 9999) return 0;
  // Code 9 of 2024 gives 9 / 3 = 3, so 20243; code 0 gives 20244.
  return year * 10 + (declCode == 0 ? 4 : declCode / 3);
}

bool IsDateInPeriod(int period, const QDate& date) { return DateToPeriod(date) == period; }

// Goes through the calendar because the codes aren't consecutive: before 20241 comes 20234, not
// 20240.
int PrevPeriod(int period) { return DateToPeriod(PeriodStartDate(period).addDays(-1)); }
