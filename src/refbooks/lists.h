#pragma once
// The reference books' list queries (organisations, subdivisions, licences,
// producers, suppliers, goods, documents) with their display handlers and
// named variants; registered with the database module at start-up.
#include <QString>

class TQuery;

void RegisterRefbookLists();

// Display texts of the lists (one row).
QString sqDoctip_nameGetText(const TQuery& q, int row);
QString sqDocdate_pGetText(const TQuery& q, int row);
QString sqLicbegin_p1GetText(const TQuery& q, int row);
QString sqLicend_p1GetText(const TQuery& q, int row);
QString sqPostavLicbegin_p1GetText(const TQuery& q, int row);
QString sqPostavLicend_p1GetText(const TQuery& q, int row);
