// TSettings through the declared keys.
#include "core/settings.h"

namespace {
// Reads the key's literals as UTF-8, which leaves ASCII names such as SYSTEM unchanged.
QString Text(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Four text arguments select the overload by section, subsection and name, so the call does not
// come back here. kSettingProxyPort, for one, is looked up as SYSTEM, PROXY, PORT. The other key
// overloads work the same way.
QString TSettings::GetValue(const TSettingKey& key, const QString& def) {
  return GetValue(Text(key.Section), Text(key.Subsection), Text(key.Name), def);
}

int TSettings::GetInt(const TSettingKey& key, int def) {
  return GetInt(Text(key.Section), Text(key.Subsection), Text(key.Name), def);
}

bool TSettings::GetBool(const TSettingKey& key, bool def) {
  return GetBool(Text(key.Section), Text(key.Subsection), Text(key.Name), def);
}

void TSettings::SetValue(const TSettingKey& key, const QString& value) {
  SetValue(Text(key.Section), Text(key.Subsection), Text(key.Name), value);
}

void TSettings::SetBool(const TSettingKey& key, bool value) {
  SetBool(Text(key.Section), Text(key.Subsection), Text(key.Name), value);
}

void TSettings::SetInt(const TSettingKey& key, int value) {
  SetInt(Text(key.Section), Text(key.Subsection), Text(key.Name), value);
}
