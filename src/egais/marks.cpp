#include "egais/marks.h"

#include "core/datamodule.h"
#include "services/vendor_client.h"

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
