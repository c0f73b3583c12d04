#include "egais/marks.h"

#include "core/datamodule.h"

QString GetMarkId(const QString& mark) {
  if (mark.isEmpty()) return QStringLiteral("0");
  quint64 h = 14695981039346656037ULL;
  const QByteArray bytes = mark.toUtf8();
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return QString::number(static_cast<qint64>(h));
}

QString FixMarkLayout(const QString& text) {
  // Keys of the Russian layout, in the order of the Latin keys below.
  static const QString ru = QStringLiteral("ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ");
  static const QString en = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");
  QString out = text;
  for (int i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    if (c.unicode() < 0x80) continue;
    int k = ru.indexOf(c.toUpper());
    if (k < 0) continue;
    out[i] = c.isUpper() ? en[k] : en[k].toLower();
  }
  return out;
}

namespace {

// Characters 4 to 19 of a 68-character mark are the product code in base 36.
QString AlccodeFromShortMark(const QString& mark) {
  const QString part = mark.mid(3, 16);
  unsigned __int128 v = 0;
  for (QChar c : part) {
    int d;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) d = c.unicode() - 'A' + 10;
    else return QString();
    v = v * 36 + unsigned(d);
  }
  QString digits;
  do {
    digits.prepend(QChar('0' + int(v % 10)));
    v /= 10;
  } while (v != 0);
  if (digits.size() > 19) return QString();
  return digits.rightJustified(19, QLatin1Char('0'));
}

}  // namespace

QString GetMarkAlccode(const QString& text) {
  if (text.size() <= 67) return QString();
  const QString mark = FixMarkLayout(text);
  QString code = dm->GetFirstValueFmt("SELECT alccode FROM new_marks WHERE marka=\"%s\"", {mark},
                                      QString());
  if (!code.isEmpty()) return code;
  code = dm->GetFirstValueFmt("SELECT alccode FROM marks_f2 WHERE marka=%s",
                              {GetMarkId(mark).toLongLong()}, QString());
  if (!code.isEmpty()) return code;
  // A long mark is asked of the vendor service by the EGAIS workspace; here
  // only the code written in a short mark itself is read.
  if (mark.size() == 150) return QString();
  return AlccodeFromShortMark(mark);
}
