#pragma once
// The SQL console's work on the program's one connection and transaction.
// This is the one place where SQL that a person typed runs: the text goes to
// SQLite as it stands, without the program's own rewriting of double-quoted
// texts into bound values.
#include <QString>
#include <QStringList>
#include <QVector>

class Tdm;

// What Open shows: the field names and every row as text. Both are empty
// when the result has no rows.
struct TSqlConsoleResult {
  QStringList Fields;
  QVector<QStringList> Rows;
};

// Opens the typed text as a query in the shared transaction. Raises
// (EDatabaseError with the engine's message) and shows nothing on an error.
TSqlConsoleResult SqlConsoleOpen(Tdm& db, const QString& text);
// Executes the typed text without a commit: the change waits in the shared
// transaction. Raises with the message the database module builds.
void SqlConsoleExecute(Tdm& db, const QString& text);
