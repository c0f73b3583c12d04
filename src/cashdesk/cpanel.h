#pragma once
// TCPanel: the client of the vendor's web control panel. A cash workplace
// joined to a panel reports its transport module's key dates there and takes
// from it the sale controls (rest checks, minimum prices, sale hours, blocked
// dates), which overwrite the local settings.
#include <QString>

#include "core/settings.h"

class TUTM;

// The panel the installation is joined to: the organisation key it joined
// under (empty: not joined) and the panel code the user typed.
inline constexpr TSettingKey kSettingCPanelUuid{"CPANEL", "", "UUID"};
inline constexpr TSettingKey kSettingCPanelCword{"CPANEL", "", "CWORD"};
// "1": the cash workplace checks the rests of beer when selling.
inline constexpr TSettingKey kSettingCheckBeer{"SYSTEM", "", "CHECK_BEER"};

class TCPanel {
 public:
  TCPanel() = delete;

  static bool IsJoined();
  // Joins under the current organisation's key; the service's answer is
  // shown. True when joined (also when it was already, or the panel changed).
  static bool Join(const QString& cword, const QString& fsrarId, const QString& frInfo, int frId);
  // Leaves the panel joined under uuid; the answer is shown. True when left.
  static bool Leave(const QString& uuid);
  // Reports the key dates of the transport module; answer and failures are ignored.
  static void SendUtmInfo(const QString& uuid, const QString& fsrarId, const QString& gostStart,
                          const QString& gostFinish, const QString& rsaStart, const QString& rsaFinish);
  // Applies the panel's settings, member by member, each checked by the
  // settings window's rules and committed at once. A missing, malformed or
  // refused member stops there (those before it stay) and gives False.
  static bool LoadSettings(const QString& uuid);
};

// The workplace's join: TCPanel::Join, and on success the panel code and the
// organisation key are stored.
bool JoinControlPanel(const QString& cword, const QString& fsrarId, const QString& frInfo, int frId);
// The workplace's leave: TCPanel::Leave, then the stored panel is forgotten
// whatever the service answered.
void LeaveControlPanel();
// What the cash workplace does with the panel each time it opens: when
// joined, the key dates of utm's module (when it tells them) are reported and
// the panel's settings loaded.
void SyncControlPanel(TUTM& utm);
