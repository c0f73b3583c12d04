#include "fiscal/demo_fr.h"

#include "core/misc_dates.h"
#include "core/settings.h"

QDateTime TDemoFR::GetDate() { return NowLocal(); }

QTime TDemoFR::GetTime() { return NowLocal().time(); }

QString TDemoFR::GetSerialNumber() {
  return TSettings::GetValue(kSystemSection, kChequeSubsection, kKkmNumKey, QString());
}
