#include "utm/utm_marks.h"

#include <algorithm>

#include "core/nodes.h"
#include "utm/mark_kinds.h"

namespace {

constexpr quint64 kFnvOffset = 14695981039346656037ULL;
constexpr quint64 kFnvPrime = 1099511628211ULL;

}  // namespace

qint64 MarkIdValueUtf8(QByteArrayView utf8) {
  if (utf8.isEmpty()) return 0;
  quint64 h = kFnvOffset;
  for (const char b : utf8) h = (h ^ static_cast<unsigned char>(b)) * kFnvPrime;
  return static_cast<qint64>(h);
}

qint64 MarkIdValue(const QString& mark) {
  if (mark.isEmpty()) return 0;
  // An ASCII text is its own UTF-8: hashed as it stands, without a copy.
  quint64 h = kFnvOffset;
  for (const QChar c : mark) {
    if (c.unicode() >= 0x80) return MarkIdValueUtf8(mark.toUtf8());
    h = (h ^ c.unicode()) * kFnvPrime;
  }
  return static_cast<qint64>(h);
}

QString GetMarkId(const QString& mark) {
  // Written by hand: QString::number goes through the locale's machinery,
  // which costs half as much again as the hash itself.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const qint64 id = MarkIdValue(mark);
  char16_t digits[20];
  int at = 20;
  quint64 n = id < 0 ? 0 - quint64(id) : quint64(id);
  // Two digits a step: half the dependent divisions.
  while (n >= 100) {
    const unsigned pair = unsigned(n % 100) * 2;
    n /= 100;
    digits[--at] = char16_t(kPairs[pair + 1]);
    digits[--at] = char16_t(kPairs[pair]);
  }
  if (n >= 10) {
    digits[--at] = char16_t(kPairs[n * 2 + 1]);
    digits[--at] = char16_t(kPairs[n * 2]);
  } else {
    digits[--at] = char16_t(u'0' + n);
  }
  if (id < 0) digits[--at] = u'-';
  return QString(reinterpret_cast<const QChar*>(digits + at), 20 - at);
}

bool IsExciseMark(const QString& text) {
  const qsizetype n = FixMarkLayout(text).size();
  return n == 68 || n == 150;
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

void ForEachMarkedPosition(const QString& sql, const QList<QVariant>& params, const char* cls,
                           const QString& contentPath,
                           const std::function<void(qint64, const TNodeIterator&, TNode*)>& f) {
  TPreparedSQL acts(*dm, sql);
  acts.Open(params);
  while (acts.Next()) {
    const qint64 doc = acts.Value(0).toLongLong();
    const QVariant data = acts.Value(1);
    const QByteArray bytes = data.typeId() == QMetaType::QByteArray ? data.toByteArray() : data.toString().toUtf8();
    const auto act = TNode::CreateFromBlob(TNodeClass(cls), bytes, false, false);
    TNode* content = act->FindNode(contentPath);
    if (!content) continue;
    for (TNodeIterator it = content->GetIterator(QStringLiteral("Position")); it.Next();)
      if (TNode* info = it.FindNode(QStringLiteral("MarkCodeInfo"))) f(doc, it, info);
  }
}
