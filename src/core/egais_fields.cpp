/*
 * Numbers are tested for exact length and digits only, names for length only; the shortening cuts
 * to the same limit that the name check applies.
 */
#include "core/egais_fields.h"

#include "core/misc_numbers.h"

namespace {

bool Digits(const QString& text, int count) { return text.size() == count && IsAllDigits(text); }

}  // namespace

QString EgaisRegionCodeNeed(const QString& code) {
  return Digits(code, 2) ? QString() : QStringLiteral("две цифры");
}

QString EgaisKppNeed(const QString& kpp) { return Digits(kpp, 9) ? QString() : QStringLiteral("девять цифр"); }

QString EgaisInnNeed(const QString& inn, TEgaisPartyForm form) {
  switch (form) {
    case TEgaisPartyForm::Company:
      return Digits(inn, 10) ? QString() : QStringLiteral("десять цифр");
    case TEgaisPartyForm::Person:
      return Digits(inn, 12) ? QString() : QStringLiteral("двенадцать цифр");
    case TEgaisPartyForm::Either:
      // Goes on to the return after the switch, which takes either length; a form value outside
      // the enumerators ends there too.
      break;
  }
  return Digits(inn, 10) || Digits(inn, 12) ? QString() : QStringLiteral("десять или двенадцать цифр");
}

QString EgaisShortNameNeed(const QString& name) {
  return name.size() <= kEgaisShortNameMax ? QString() : QStringLiteral("не больше %1 знаков").arg(kEgaisShortNameMax);
}

QString EgaisShortName(const QString& name) {
  if (name.size() <= kEgaisShortNameMax) return name;
  // Never half of a surrogate pair.
  const int n = name.at(kEgaisShortNameMax - 1).isHighSurrogate() ? kEgaisShortNameMax - 1 : kEgaisShortNameMax;
  // Sizes count UTF-16 units: a high surrogate at index 63 has its partner at 64, so 63 units are
  // kept.
  return name.left(n);
}
