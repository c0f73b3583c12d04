#pragma once
// Organisations and their subdivisions as the organisation dialogs edit them:
// creating an organisation with its vendor key, deleting one with all its
// rows or none, and the FSRAR id uniqueness of a subdivision. The windows are
// refbooks/forms/orgchoice.
#include <QDate>
#include <QString>

#include "core/datamodule_records.h"

// Checks name, INN, KPP and INN uniqueness (the first failure shows its
// message and names its control in failField), then inserts the organisation
// with a new random 16-byte key, commits, reads it back into org and makes it
// the current organisation for vendor requests. False on a failed check.
bool CreateOrg(const QString& name, const QString& inn, const QString& kpp, TOrg& org,
               QString* failField = nullptr);

// Gives each organisation without a vendor key (a row another tool wrote) a
// new one, as CreateOrg does, commits and shows the message log naming them.
// True when there was any.
bool GiveOrgsMissingKeys();

// Deletes the organisation with its subdivisions and licences in one
// transaction; when the database refuses any of them nothing is deleted and
// the refusal is shown. True when it was deleted.
bool DeleteOrg(const QString& id);

// The message refusing fsrarId for a subdivision (podrId empty: a new one);
// empty when the id is free or empty.
QString PodrFsrarIdConflict(const QString& podrId, const QString& fsrarId);

// A subdivision as its card edits it; Address is the stored address text.
struct TPodrCard {
  QString Id, Kpp, Name, Address, FsrarId;
};
// A retail licence as its card edits it; null dates when not given.
struct TLicCard {
  QString Id, Ser, Vidano;
  QDate Begin, End;
};

// Read the row into card; false when there is no such row.
bool ReadPodr(const QString& id, TPodrCard& card);
bool ReadLic(const QString& id, TLicCard& card);

// Check the card for org's subdivision (name, KPP for a 10-digit INN, FSRAR
// id uniqueness), then update or insert it (committed; a new one's id goes
// into card.Id). A failed check shows its message and then "Не удалось
// записать данные!", names the control in failField and writes nothing.
bool SavePodr(const TOrg& org, TPodrCard& card, QString* failField = nullptr);
// The same for a retail licence: series and both dates are required and
// the register lookup is asked.
bool SaveLic(const TOrg& org, TLicCard& card, QString* failField = nullptr);

// The state licence register lookup; there is none, so it has nothing to
// report for any licence.
int FindLicenseInRegister(const QString& inn, const QString& serNumber);
