#include "cashdesk/forms/rmk_settings.h"

bool ShowRmkSettings(const TOrg&, int) { return false; }
bool ShowRmkSettingsFRList() { return false; }
bool ShowRmkSettingsShtrih() { return false; }
bool ShowRmkSettingsViki() { return false; }
bool ShowRmkSettingsAtol() { return false; }
bool ShowRmkSettingsWP() { return false; }
bool RmkSettingsShown() { return false; }
