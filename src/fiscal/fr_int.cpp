#include "fiscal/fr_int.h"

#include "core/misc_codes.h"

TFR::~TFR() = default;

QList<TFR*>& FRList() {
  static QList<TFR*> list;
  return list;
}

namespace {

QString WithoutLeadingZeros(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i] == u'0') ++i;
  return text.mid(i);
}

bool IsDataMatrixCode(const QString& code) {
  return code.mid(0, 2) == u"01" && code.mid(16, 2) == u"21";
}

}  // namespace

QString GetPackCodeGtin(const QString& code) { return WithoutLeadingZeros(code.left(14)); }

QString GetDataMatrixGtin(const QString& code) { return WithoutLeadingZeros(code.mid(2, 14)); }

QString GetCodeGtin(const QString& code) {
  if (code.size() == 29) return GetPackCodeGtin(code);
  if (IsDataMatrixCode(code)) return GetDataMatrixGtin(code);
  return code;
}

QString GetPackCodePrice(const QString& code) {
  qint64 kopecks = 0;
  // A code too short or with a character outside the alphabet carries no price.
  if (code.size() < 25 || !DecodeBase80(code.mid(21, 4), kopecks)) return QString();
  if (kopecks < 5000 || kopecks > 100000) return QString();
  QString rubles = QString::number(kopecks / 100);
  if (kopecks % 100 == 0) return rubles;
  return rubles + u'.' + QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}
