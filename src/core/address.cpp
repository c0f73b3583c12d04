/*
 * Turns comma-separated text into ten positional parts and back. Both the text constructor and
 * CreateFromNode fill the same array, whose positions follow PartNames, and GetPart and SetPart
 * turn a name into a position through PartIndex. Commas inside values coming from nodes or SetPart
 * become semicolons, so text from GetText splits into the same positions again.
 */
#include "core/address.h"

#include "core/errors.h"
#include "core/nodes.h"

namespace {

QString Trim32(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= 32) ++b;
  while (e > b && s[e - 1].unicode() <= 32) --e;
  return s.mid(b, e - b);
}

// A part never holds a comma: it would shift every later part.
QString NoCommas(QString s) { return s.replace(QLatin1Char(','), QLatin1Char(';')); }

}  // namespace

const std::array<QString, 10>& TAddress::PartNames() {
  static const std::array<QString, 10> names = {
      QStringLiteral("Индекс"), QStringLiteral("КодРегион"), QStringLiteral("Район"),
      QStringLiteral("Город"),  QStringLiteral("НаселПункт"), QStringLiteral("Улица"),
      QStringLiteral("Дом"),    QStringLiteral("Корпус"),    QStringLiteral("Литера"),
      QStringLiteral("Кварт")};
  return names;
}

// Missing parts stay empty and text after the tenth part is dropped. "101000, 77" fills positions
// 0 and 1; trimming removes the space that GetText puts after each comma.
TAddress::TAddress(const QString& text) {
  QString rest = text;
  for (int i = 0; i < 10 && !rest.isEmpty(); ++i) {
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma >= 0) {
      parts_[i] = Trim32(rest.left(comma));
      rest = rest.mid(comma + 1);
    } else {
      parts_[i] = Trim32(rest);
      rest.clear();
    }
  }
}

TAddress TAddress::CreateFromNode(const TNode& node) {
  TAddress a;
  for (int i = 0; i < 10; ++i) a.parts_[i] = NoCommas(node.GetValue(PartNames()[i]));
  return a;
}

// Raises for an unknown name, so SetPart and GetPart never index outside the array.
int TAddress::PartIndex(const QString& partName) const {
  const auto& names = PartNames();
  for (int i = 0; i < 10; ++i)
    if (names[i] == partName) return i;
  throw Exception(QStringLiteral("TAddress - неверная часть адреса:") + partName);
}

void TAddress::SetPart(const QString& partName, const QString& value) {
  parts_[PartIndex(partName)] = NoCommas(value);
}

QString TAddress::GetPart(const QString& partName) const { return parts_[PartIndex(partName)]; }

QString TAddress::GetText() const {
  QString out = parts_[0];
  for (int i = 1; i < 10; ++i) out += QStringLiteral(", ") + parts_[i];
  return out;
}

bool TAddress::IsEmpty() const {
  for (const QString& part : parts_)
    if (!part.isEmpty()) return false;
  return true;
}
