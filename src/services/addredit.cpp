#include "services/addredit.h"

#include "core/ref_codes.h"

bool RegionNameToCode(QString& text) {
  if (text.toUtf8().size() <= 5) return true;
  QString code = GetRegionCode(text);
  if (code.isEmpty()) return false;
  text = code;
  return true;
}
