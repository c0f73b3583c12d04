#pragma once
// The shell's list query of vendor messages; registered with the database
// module at start-up.
#include <QString>

#include "services/lists.h"

// The names of the shell's list queries.
namespace ListName {
inline constexpr char sqMessages[] = "sqMessages";
}  // namespace ListName

class TQuery;

void RegisterShellLists();

QString sqMessagesCalcFields(const TQuery& q, int row, const QString& field);
