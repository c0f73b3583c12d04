#pragma once
// The cash-workplace rights profiles (table rmk_rights) as their editor
// reads and writes them; the profile list and its deletion are the user
// editor's (services/users.h).
#include <QString>
#include <QStringList>

// The captions of the cash-workplace rights, in the order of RmkRightNames.
const QStringList& RmkRightCaptions();

// One rights profile as its editor holds it: rmk_rights' name, i1 and f1.
struct TRmkProfile {
  QString Id;          // empty: a new profile
  QString Name;
  int Deny = 0;        // i1: set bits forbid the operations of RmkRightNames
  double MaxSum = 0;   // f1: below 1 no limit
};
// Reads a profile; False when there is no row with that id.
[[nodiscard]] bool LoadRmkProfile(const QString& id, TRmkProfile& profile);
// Writes the profile, committed at once; a new one gets its id. The sum is
// kept to the kopeck.
void SaveRmkProfile(TRmkProfile& profile);
