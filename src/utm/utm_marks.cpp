#include "utm/utm_marks.h"

#include <algorithm>
#include <cstring>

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

namespace {

// The four digits of every number below 10,000, zeros in front.
struct TFourDigits {
  char16_t digits[10000][4];
  constexpr TFourDigits() : digits() {
    for (int n = 0; n < 10000; ++n) {
      digits[n][0] = char16_t(u'0' + n / 1000);
      digits[n][1] = char16_t(u'0' + n / 100 % 10);
      digits[n][2] = char16_t(u'0' + n / 10 % 10);
      digits[n][3] = char16_t(u'0' + n % 10);
    }
  }
};

constexpr TFourDigits kFourDigits;

}  // namespace

QString GetMarkId(const QString& mark) {
  // Written by hand: QString::number goes through the locale's machinery,
  // which costs half as much again as the hash itself. Four digits a step:
  // the hash is a long chain of multiplications, and the fewer steps there
  // are between one mark's chain and the next, the sooner the next starts.
  const qint64 id = MarkIdValue(mark);
  char16_t digits[24];
  int at = 24;
  quint64 n = id < 0 ? 0 - quint64(id) : quint64(id);
  while (n >= 10000) {
    at -= 4;
    std::memcpy(digits + at, kFourDigits.digits[n % 10000], sizeof(char16_t) * 4);
    n /= 10000;
  }
  const char16_t* last = kFourDigits.digits[n];
  const int lead = n >= 1000 ? 0 : n >= 100 ? 1 : n >= 10 ? 2 : 3;
  for (int i = 3; i >= lead; --i) digits[--at] = last[i];
  if (id < 0) digits[--at] = u'-';
  return QString(reinterpret_cast<const QChar*>(digits + at), 24 - at);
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
