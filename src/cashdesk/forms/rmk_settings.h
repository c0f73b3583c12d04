#pragma once
// Entry points of the cash workplace's settings window. The window itself is
// not built yet: every entry answers "not confirmed", so callers carry on as
// after a closed window.
struct TOrg;

// On the main page; proposedType is the register type chosen before (-1 none).
bool ShowRmkSettings(const TOrg& org, int proposedType);
bool ShowRmkSettingsFRList();
bool ShowRmkSettingsShtrih();
bool ShowRmkSettingsViki();
bool ShowRmkSettingsAtol();
bool ShowRmkSettingsWP();
// Whether the settings window has been shown in this run.
bool RmkSettingsShown();
