#pragma once
// The cash workplace's list queries: the storno operations logged for
// cashiers without the cancel right and the imported UPD documents;
// registered with the database module at start-up.
#include <QString>

namespace ListName {
inline constexpr char sqStorno[] = "sqStorno";
inline constexpr char sqUpd[] = "sqUpd";
}  // namespace ListName

class TQuery;

void RegisterCashdeskLists();

QString sqStornoCalcFields(const TQuery& q, int row, const QString& field);
QString sqUpdCalcFields(const TQuery& q, int row, const QString& field);
