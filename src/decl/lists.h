#pragma once
// The declarations' list query; registered with the database module at start-up.
#include <QString>

// The name of the declarations' list query.
namespace ListName {
inline constexpr char sqDecl[] = "sqDecl";
}  // namespace ListName

class TQuery;

void RegisterDeclLists();

QString sqDeclCalcFields(const TQuery& q, int row, const QString& field);
