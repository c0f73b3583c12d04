#pragma once
// The shell's list queries (users, vendor messages, program updates) and the cash
// workplace's cancelled cheques; registered with the database module at start-up.
#include <QString>

// The names of the shell's list queries.
namespace ListName {
inline constexpr char sqUsers[] = "sqUsers";
inline constexpr char sqStorno[] = "sqStorno";
inline constexpr char sqUpd[] = "sqUpd";
inline constexpr char sqMessages[] = "sqMessages";
}  // namespace ListName

class TQuery;

void RegisterShellLists();

QString sqStornoCalcFields(const TQuery& q, int row, const QString& field);
QString sqUpdCalcFields(const TQuery& q, int row, const QString& field);
QString sqMessagesCalcFields(const TQuery& q, int row, const QString& field);
