/*
 * Builds a database in the state an older version left it by running SQL scripts around the
 * program's own table creation. The order matters: the version's old tables must exist before
 * CreateTables so that only the missing ones are added, and rows can go in only once their tables
 * are there.
 */
#include "support/upgrade_fixture.h"

#include <sqlite3.h>

#include <QFile>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "support/test_env.h"

namespace {

QByteArray ReadFixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("upgrade/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

}  // namespace

void RunSqlScript(Tdm& db, const QByteArray& script) {
  char* err = nullptr;
  // SQLite stops at the first failing statement and allocates the message itself, hence
  // sqlite3_free. A failure marks the test as failed but does not stop it.
  if (sqlite3_exec(db.Handle(), script.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    ADD_FAILURE() << "script failed: " << (err ? err : "");
    sqlite3_free(err);
  }
  db.Commit();
}

void LoadUpgradeFixture(Tdm& db, const QString& version) {
  const QByteArray script = ReadFixture(version + QStringLiteral(".sql"));
  // The cut falls on the line break before the marker, so the second part starts with "-- rows",
  // which SQL skips as a comment.
  const int split = script.indexOf("\n-- rows\n");
  ASSERT_GE(split, 0) << "no rows part in " << version.toStdString();
  RunSqlScript(db, script.left(split));
  db.CreateTables();
  RunSqlScript(db, ReadFixture(QStringLiteral("rows.sql")));
  RunSqlScript(db, script.mid(split));
}
