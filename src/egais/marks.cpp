#include "egais/marks.h"

#include <algorithm>

#include "core/datamodule.h"
#include "shell/vendor_client.h"

namespace {

constexpr quint64 kFnvOffset = 14695981039346656037ULL;
constexpr quint64 kFnvPrime = 1099511628211ULL;

}  // namespace

qint64 MarkIdValue(const QString& mark) {
  if (mark.isEmpty()) return 0;
  // An ASCII text is its own UTF-8: hashed as it stands, without a copy.
  quint64 h = kFnvOffset;
  for (const QChar c : mark) {
    if (c.unicode() >= 0x80) {
      h = kFnvOffset;
      for (const char b : mark.toUtf8()) h = (h ^ static_cast<unsigned char>(b)) * kFnvPrime;
      break;
    }
    h = (h ^ c.unicode()) * kFnvPrime;
  }
  return static_cast<qint64>(h);
}

QString GetMarkId(const QString& mark) { return QString::number(MarkIdValue(mark));
}

QString FixMarkLayout(const QString& text) {
  // The 32 letter keys of the Russian layout, row by row, and what the same
  // keys type in the Latin layout with shift held (the text is upper-cased
  // first, so shift is what counts).
  static const QString ru = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ");
  static const QString latin = QStringLiteral("QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>");
  // Marks as the register sends them are upper-case ASCII already: handed
  // back as they are, without a copy (a waybill brings thousands).
  const bool canonical = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
    return c.unicode() >= 0x80 || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
  });
  if (canonical) return text;
  const QString upper = text.toUpper();
  QString out;
  out.reserve(upper.size());
  for (const char32_t c : upper.toUcs4()) {
    if (c < 0x80) {
      out += QChar(char16_t(c));
      continue;
    }
    // Anything else a mark cannot hold (Ё, accented letters, symbols) is
    // dropped rather than kept, so the text stays the mark's ASCII.
    const int k = c <= 0xFFFF ? int(ru.indexOf(QChar(char16_t(c)))) : -1;
    if (k >= 0) out += latin[k];
  }
  return out;
}

TMarkRegistrar::TMarkRegistrar(Tdm& db)
    : upsert_(db, QStringLiteral(
                      "INSERT INTO new_marks (id, marka, alccode) VALUES (?, ?, ?) "
                      "ON CONFLICT(id) DO UPDATE SET alccode=excluded.alccode "
                      "WHERE excluded.alccode<>'' AND new_marks.marka=excluded.marka "
                      "AND new_marks.alccode IS NOT excluded.alccode")) {}

QString TMarkRegistrar::Register(const QString& mark, const QString& alccode) {
  return QString::number(RegisterCanonical(FixMarkLayout(mark), alccode));
}

qint64 TMarkRegistrar::RegisterCanonical(const QString& mark, const QString& alccode) {
  const qint64 id = MarkIdValue(mark);
  upsert_.Exec({id, mark, alccode});
  return id;
}

QString RegisterNewMark(const QString& mark, const QString& alccode) {
  return TMarkRegistrar().Register(mark, alccode);
}

namespace {

// The vendor service knows the product code of a long mark by its id; a
// reply longer than one character is the code, a failed request gives none.
QString AskVendorAlccode(const QString& markId) {
  const THttpResponse r =
      TVendorClient().Get(QStringLiteral("/ean/alcode_to_zorny"), {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()},
                                                                    {QStringLiteral("id"), markId}});
  if (!r.Success()) return QString();
  const QString reply = QString::fromUtf8(r.Body).trimmed();
  return reply.size() > 1 ? reply : QString();
}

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
  const qint64 id = MarkIdValue(mark);
  // Found by its key; the text is compared too, so the answer is the one a
  // search by text gives.
  QString code = dm->GetFirstValueFmt("SELECT alccode FROM new_marks WHERE id=%s AND marka=\"%s\"",
                                      {id, mark}, QString());
  if (!code.isEmpty()) return code;
  code = dm->GetFirstValueFmt("SELECT alccode FROM marks_f2 WHERE marka=%s", {id}, QString());
  if (!code.isEmpty()) return code;
  if (mark.size() == 150) return AskVendorAlccode(QString::number(id));
  return AlccodeFromShortMark(mark);
}
