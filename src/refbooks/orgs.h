#pragma once
// Organisations and their subdivisions as the organisation dialogs edit them:
// creating an organisation with its vendor key, deleting one with all its
// rows or none, and the FSRAR id uniqueness of a subdivision. The windows are
// refbooks/forms/orgchoice.
#include <QString>

#include "core/datamodule_records.h"

// Checks name, INN, KPP and INN uniqueness (the first failure shows its
// message and names its control in failField), then inserts the organisation
// with a new random 16-byte key, commits, reads it back into org and makes it
// the current organisation for vendor requests. False on a failed check.
bool CreateOrg(const QString& name, const QString& inn, const QString& kpp, TOrg& org,
               QString* failField = nullptr);

// Deletes the organisation with its subdivisions and licences in one
// transaction; when the database refuses any of them nothing is deleted and
// the refusal is shown. True when it was deleted.
bool DeleteOrg(const QString& id);

// The message refusing fsrarId for a subdivision (podrId empty: a new one);
// empty when the id is free or empty.
QString PodrFsrarIdConflict(const QString& podrId, const QString& fsrarId);

// The state licence register lookup; there is none, so it has nothing to
// report for any licence.
int FindLicenseInRegister(const QString& inn, const QString& serNumber);
