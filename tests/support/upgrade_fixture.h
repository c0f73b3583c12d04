#pragma once
// Databases of older program versions, built from the SQL scripts in
// tests/fixtures/upgrade the way the program meets them at start-up: the old
// tables of the version script, then the program's own creation of the
// missing tables, then the shared rows and the version's own rows.
#include <QString>

class Tdm;

// Loads tests/fixtures/upgrade/<version>.sql into the open, empty database of db.
void LoadUpgradeFixture(Tdm& db, const QString& version);
// Runs a script of statements as it stands and commits.
void RunSqlScript(Tdm& db, const QByteArray& script);
