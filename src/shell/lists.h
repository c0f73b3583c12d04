#pragma once
// The shell's list queries (users, vendor messages, program updates) and the cash
// workplace's cancelled cheques; registered with the database module at start-up.
#include <QString>

class TQuery;

void RegisterShellLists();

QString sqStornoCalcFields(const TQuery& q, int row, const QString& field);
QString sqUpdCalcFields(const TQuery& q, int row, const QString& field);
QString sqMessagesCalcFields(const TQuery& q, int row, const QString& field);
