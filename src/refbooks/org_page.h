#pragma once
// The organisation page's model: writing the organisation's details, the
// in-place edits of its subdivisions and licences, their deletion with the
// database's refusals, the KPP under which the cash workplace works, and the
// organisation's page on the vendor site. Messages go through the UI.
#include <QString>

#include "core/datamodule_records.h"
#include "core/settings.h"
#include "services/program_settings.h"

// The register type (5: a list of registers).
inline constexpr TSettingKey kSettingFrType{"FR", "", "TYPE"};
constexpr int kFrTypeList = 5;

// The details fields of the page.
struct TOrgDetails {
  QString Name, Inn, Kpp, FsrarId, Phone, Email, Ruk, Buh, Address;
};

// The details of organisation id with the RUK and BUH columns (which TOrg
// lacks); false when there is no such organisation.
[[nodiscard]] bool ReadOrgDetails(const QString& id, TOrgDetails& details);
// Checks and writes the details (committed). False, with the message shown
// and nothing written, for no organisation or an invalid INN or KPP.
[[nodiscard]] bool WriteOrgDetails(const QString& orgId, const TOrgDetails& details);

// Deletes the row (committed); a refusal of the database shows the page's
// message for documents or declarations referring to it. False when kept.
[[nodiscard]] bool DeletePodr(const QString& id);
[[nodiscard]] bool DeleteLic(const QString& id);

// Settles RMK//KPP before the cash workplace opens; false when the typed KPP
// belongs to no subdivision (the message is shown) and the button stops.
[[nodiscard]] bool SettleRmkKpp(const TOrg& org);

// The organisation's page on the vendor site.
QString OrgSitePageUrl();

// The heights of the subdivisions and licences boxes sharing what is left
// below the details: half (rounded, halves to even) and the rest.
std::pair<int, int> SplitPodrLicHeight(int left);
