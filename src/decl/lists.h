#pragma once
// The declarations' list query; registered with the database module at start-up.
#include <QString>

class TQuery;

void RegisterDeclLists();

QString sqDeclCalcFields(const TQuery& q, int row, const QString& field);
