/*
 * Region checks for the address form: a name becomes its code, and what is still no code gets a
 * warning.
 */
#include "services/addredit.h"

#include "core/egais_fields.h"
#include "core/ref_codes.h"

bool RegionNameToCode(QString& text) {
  // Counted in UTF-8 bytes: two Cyrillic letters take 4 and pass, three take 6 and are looked up.
  if (text.toUtf8().size() <= 5) return true;
  QString code = GetRegionCode(text);
  if (code.isEmpty()) return false;
  text = code;
  return true;
}

QString RegionCodeWarning(const QString& region) {
  const QString need = EgaisRegionCodeNeed(region);
  if (region.isEmpty() || need.isEmpty()) return QString();
  return QStringLiteral("Поле «Регион»: «%1» — не код региона, нужно: %2. Адрес сохранен как введен, но документы "
                        "ЕГАИС с ним не будут отправлены, пока регион не исправлен.")
      .arg(region, need);
}
