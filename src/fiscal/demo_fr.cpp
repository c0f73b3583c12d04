/*
 * Takes the demo register's date and time from NowLocal and its serial number from the settings.
 */
#include "fiscal/demo_fr.h"

#include "core/misc_dates.h"
#include "core/settings.h"
#include "services/program_settings.h"

QDateTime TDemoFR::GetDate() { return NowLocal(); }

QTime TDemoFR::GetTime() { return NowLocal().time(); }

QString TDemoFR::GetSerialNumber() {
  return TSettings::GetValue(kSettingChequeKkmNum);
}
