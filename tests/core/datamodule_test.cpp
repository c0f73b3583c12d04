// The database module: bound values, optional ids, numbers, commits,
// deletes refused by foreign keys, collation and lower().
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>

#include "core/datamodule.h"
#include "core/misc.h"
#include "support/test_env.h"

namespace {

// The table name is joined into the statement as it stands, so callers pass literals. count(*)
// gives a row even for an empty table, so "-" would show up only if the query returned nothing.
QString Count(const QString& table) { return dm->GetFirstValue("SELECT count(*) FROM " + table, "-"); }

// The values of the version rows.
QStringList VersionRows(Tdm& db);

}  // namespace

TEST(Datamodule, NewFolderGetsEveryTable) {
  TTestProgram p;
  EXPECT_TRUE(dm->NewDatabase);
  EXPECT_TRUE(QFile::exists(p.Folder() + "DB/zorny.sqlite"));
  // The scheme entry is a comma-separated list of table names, not SQL. It leaves out the ledger's
  // tables, which is why the file holds more tables than this list.
  const QStringList names = Tdm::GetTableSQL("scheme").split(',');
  ASSERT_EQ(names.size(), 57);
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM sqlite_master WHERE type='table'", ""), "61");  // the scheme's 57 and the ledger's 4
  for (const QString& n : names)
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM sqlite_master WHERE type=\"table\" AND name=\"%s\"", {n}, ""),
              "1")
        << n.toStdString();
  EXPECT_EQ(dm->GetFirstValue("PRAGMA foreign_keys", ""), "1");
}

TEST(Datamodule, ExistingFolderIsNotNewAndMissingTablesAreAdded) {
  TTestProgram p;
  // Both statements commit at once, because the second module reads the same file through its own
  // connection and would not see uncommitted work. One table short and one row richer, the file
  // must count as existing and still be completed.
  dm->ExecSQL("DROP TABLE decl_kontr_addr", true);
  dm->ExecSQL("INSERT INTO org (name) VALUES (\"Первая\")", true);
  Tdm second;
  dm = &second;  // the module being created is the program's one
  ASSERT_TRUE(second.DataModuleCreate());
  EXPECT_FALSE(second.NewDatabase);
  EXPECT_EQ(second.GetFirstValue("SELECT count(*) FROM sqlite_master WHERE type='table'", ""), "61");  // the scheme's 57 and the ledger's 4
  EXPECT_EQ(second.GetFirstValue("SELECT name FROM org", ""), "Первая");
  EXPECT_EQ(VersionRows(second), QStringList{QString::number(Tdm::SchemaVersion)});  // no second version row
  // Locals are destroyed in reverse order, so second goes before p. The global pointer must be
  // back on p's module by then, or the teardown would run with a dangling dm.
  dm = p.db;
}

TEST(Datamodule, DeletedFolderIsMadeAgain) {
  // With false the environment leaves the database to the test, so the test creates its own module
  // and sets dm itself.
  TTestProgram p(false);
  {
    Tdm first;
    dm = &first;
    ASSERT_TRUE(first.DataModuleCreate());
    EXPECT_TRUE(first.NewDatabase);
  }
  // The block above ends the first module's life before its folder is removed, so the second start
  // finds neither folder nor file.
  ASSERT_TRUE(QDir(p.Folder() + "DB").removeRecursively());
  Tdm second;
  dm = &second;
  ASSERT_TRUE(second.DataModuleCreate());
  EXPECT_TRUE(second.NewDatabase);
  EXPECT_EQ(second.GetFirstValue("SELECT count(*) FROM sqlite_master WHERE type='table'", ""), "61");  // the scheme's 57 and the ledger's 4
  dm = nullptr;
}

namespace {

// A database file written through the bare SQLite API.
void WriteDatabase(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  // An ASSERT leaves only this helper, not the test that called it. The caller would go on with a
  // file that was not written.
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  char* err = nullptr;
  // sqlite3_exec runs every statement of a text separated by semicolons, so one string can hold a
  // whole fixture. On failure it allocates the message, which sqlite3_free releases; freeing null
  // does nothing.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// An unreadable file gives an empty array, which cannot equal the 32-byte digest of a file that
// was read.
QByteArray FileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Returns every matching row instead of the first value, so a duplicated version row shows up: a
// list of two texts never equals the expected list of one.
QStringList VersionRows(Tdm& db) {
  QStringList rows;
  TQueryPtr q = db.OpenSQL("SELECT value FROM settings WHERE section='DATAMODULE' AND name='VER'");
  for (q->First(); !q->Eof(); q->Next()) rows << q->Field(0).AsString();
  return rows;
}

}  // namespace

TEST(Datamodule, NewDatabaseGetsItsVersionRowWithItsTables) {
  TTestProgram p;
  EXPECT_EQ(VersionRows(*dm), QStringList{QString::number(Tdm::SchemaVersion)});
  EXPECT_FALSE(dm->PendingCommit);
  // Tables, indexes and the version row are committed: a second connection sees them.
  Tdm other;
  // OpenDatabaseFile only opens the file and creates no tables, so whatever this connection finds
  // was committed by the first module.
  other.OpenDatabaseFile(dm->DatabasePath());
  EXPECT_EQ(VersionRows(other), QStringList{QString::number(Tdm::SchemaVersion)});
  // In LIKE an underscore matches any one character, so the pattern takes names that begin with ix
  // and go on. SQLite's automatic indexes begin with sqlite_ and are not counted in the 36.
  EXPECT_EQ(other.GetFirstValue("SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE 'ix_%'", ""),
            "36");
}

// A file that holds no table (an interrupted first start, an emptied file)
// is a new database; one whose creation fails midway keeps no table at all.
TEST(Datamodule, FileWithoutTablesIsNewAndItsCreationIsAllOrNothing) {
  TTestProgram p(false);
  const QString path = p.Folder() + "DB/zorny.sqlite";
  ASSERT_TRUE(QDir().mkpath(p.Folder() + "DB"));
  {
    // Opening for writing is enough to create a file of zero bytes, and the end of the block
    // closes it. SQLite takes such a file as an empty database.
    QFile empty(path);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  {
    Tdm t;
    dm = &t;
    ASSERT_TRUE(t.DataModuleCreate());
    EXPECT_TRUE(t.NewDatabase);
    EXPECT_EQ(t.GetFirstValue("SELECT count(*) FROM sqlite_master WHERE type='table'", ""), "61");  // the scheme's 57 and the ledger's 4
    EXPECT_EQ(VersionRows(t), QStringList{QString::number(Tdm::SchemaVersion)});
    dm = nullptr;
  }
  // A view named upd (the 49th name of the list) makes the creation fail
  // after 48 tables: none of them may stay.
  ASSERT_TRUE(QFile::remove(path));
  // SQLite keeps tables and views in one namespace, so the view occupies the name that a table
  // needs. A file with only a view still holds no table and therefore goes down the creation path.
  WriteDatabase(path, "CREATE VIEW upd AS SELECT 1 AS x");
  {
    Tdm t;
    dm = &t;
    EXPECT_THROW((void)t.DataModuleCreate(), EDatabaseError);
    dm = nullptr;
  }
  Tdm check;
  // A fresh connection reads what is really in the file, not what the failed module may still have
  // had in an open transaction.
  check.OpenDatabaseFile(path);
  EXPECT_EQ(check.GetFirstValue("SELECT count(*) FROM sqlite_master WHERE type='table'", ""), "0");
}

// Files of other programs, or of a newer version of this one, are refused
// before anything is written to them.
TEST(Datamodule, ForeignDatabaseIsRefusedAndLeftAsItWas) {
  // Each case pairs the SQL that builds the file with the complete refusal text. The last one
  // spells out 54 as the file's version and 53 as the program's, so raising Tdm::SchemaVersion
  // means changing both its SQL and its message.
  struct Case {
    const char* what;
    const char* sql;
    const char* message;
  } cases[] = {
      {"other tables only", "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES(1,'x')",
       "Файл базы данных принадлежит другой программе: в нём нет таблиц этой программы. Файл оставлен без "
       "изменений."},
      {"shares our table names but has no settings",
       "CREATE TABLE users(name TEXT, hash TEXT); CREATE TABLE goods(sku TEXT, qty INTEGER); "
       "INSERT INTO users VALUES('admin','x'); INSERT INTO goods VALUES('A-1', 3)",
       "Файл базы данных принадлежит другой программе: в нём нет таблиц этой программы. Файл оставлен без "
       "изменений."},
      {"settings of another layout",
       "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT); CREATE TABLE org(id INTEGER PRIMARY KEY)",
       "Файл базы данных принадлежит другой программе: таблица settings устроена иначе. Файл оставлен без "
       "изменений."},
      {"settings with an extra column",
       "CREATE TABLE settings(id INTEGER PRIMARY KEY, section, subsection, name, value, extra)",
       "Файл базы данных принадлежит другой программе: таблица settings устроена иначе. Файл оставлен без "
       "изменений."},
      {"newer version",
       "CREATE TABLE settings(id INTEGER PRIMARY KEY, section VARCHAR(100), subsection VARCHAR(100), "
       "name VARCHAR(100), value VARCHAR(100)); "
       "INSERT INTO settings(section, subsection, name, value) VALUES('DATAMODULE', '', 'VER', '54')",
       "База данных создана более новой версией программы (версия базы 54, эта версия программы работает с "
       "версией 53). Обновите программу. Файл оставлен без изменений."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestProgram p(false);
    ASSERT_TRUE(QDir().mkpath(p.Folder() + "DB"));
    const QString path = p.Folder() + "DB/zorny.sqlite";
    WriteDatabase(path, c.sql);
    // The digest is taken after the bare connection has closed and before the module opens the
    // file, so a difference later can come only from the module.
    const QByteArray before = FileHash(path);
    Tdm t;
    dm = &t;
    try {
      (void)t.DataModuleCreate();
      // ADD_FAILURE records the failure without leaving the test, so dm is still cleared before t
      // is destroyed. Only EForeignDatabase is caught; another exception type would end the whole
      // loop.
      ADD_FAILURE() << "accepted";
    } catch (const EForeignDatabase& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
    dm = nullptr;
    // A refused module must not keep a connection to the file.
    EXPECT_EQ(t.Handle(), nullptr);
    EXPECT_EQ(FileHash(path), before);
    // The folder must hold nothing but the database: a leftover journal beside it would mean that
    // a write had been started.
    EXPECT_EQ(QDir(p.Folder() + "DB").entryList(QDir::Files), QStringList{"zorny.sqlite"});
  }
}

// An older layout of this program's own tables (columns still missing, an
// old version) opens and keeps what it has for the upgrade chain.
TEST(Datamodule, OlderLayoutOfOurTablesStillOpens) {
  TTestProgram p(false);
  ASSERT_TRUE(QDir().mkpath(p.Folder() + "DB"));
  const QString path = p.Folder() + "DB/zorny.sqlite";
  WriteDatabase(path,
                "CREATE TABLE goods(id INTEGER PRIMARY KEY, proizv INTEGER, code VARCHAR(100), "
                "barcode VARCHAR(13), name VARCHAR(500)); "
                "INSERT INTO goods(id, name) VALUES(1, 'old'); "
                "CREATE TABLE settings(id INTEGER PRIMARY KEY, section VARCHAR(100), subsection VARCHAR(100), "
                "name VARCHAR(100), value VARCHAR(100)); "
                "INSERT INTO settings(section, subsection, name, value) VALUES('DATAMODULE', '', 'VER', '13')");
  Tdm t;
  dm = &t;
  ASSERT_TRUE(t.DataModuleCreate());
  EXPECT_FALSE(t.NewDatabase);
  // Opening completes the tables but does not raise the version. If the row already said the
  // current version, the upgrade would take the file as up to date and skip its steps.
  EXPECT_EQ(VersionRows(t), QStringList{"13"});
  // The script made two of these tables, goods and settings, so this start added the other 59.
  EXPECT_EQ(t.GetFirstValue("SELECT count(*) FROM sqlite_master WHERE type='table'", ""), "61");  // the scheme's 57 and the ledger's 4
  EXPECT_EQ(t.GetFirstValue("SELECT name FROM goods", ""), "old");
  // The alcohol code's index waits until the column exists.
  EXPECT_EQ(t.GetFirstValue("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                            "WHERE tbl_name='goods' AND type='index' ORDER BY name)", ""),
            "ix_goods_barcode,ix_goods_code,ix_goods_name");
  dm = nullptr;
}

TEST(Datamodule, FolderThatCannotBeMadeEndsTheStart) {
  TTestProgram p(false);
  // A plain file already holds the name DB, so a folder of that name cannot be created. This works
  // whatever rights the test runs with.
  QFile blocker(p.Folder() + "DB");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Tdm t;
  dm = &t;
  // A missing folder ends the start with a message box and a false result, while a refused or
  // failing database file is reported by an exception.
  EXPECT_FALSE(t.DataModuleCreate());
  EXPECT_EQ(p.ui.LastText(),
            "Не удалось создать папку базы данных в каталоге программы. Возможно, папка закрыта для записи");
  dm = nullptr;
}

TEST(Datamodule, TextValuesAreBoundNotSpliced) {
  TTestProgram p;
  // Each sample would change or break a statement if it were pasted in: quotes of both kinds, text
  // that looks like a NULL comparison, a closing quote followed by a second statement, and format
  // signs that must not be expanded again. The null string comes last.
  const QStringList samples = {
      QStringLiteral("ООО \"Ромашка\""), QStringLiteral("a=NULL and b<>NULL"), QStringLiteral("O'Brien"),
      QStringLiteral("\"); DROP TABLE org; --"), QStringLiteral("100%"), QStringLiteral("%s %d"), QString()};
  for (const QString& s : samples) {
    QString id;
    dm->ExecSQLFmt("INSERT INTO org (name, inn) VALUES (\"%s\", \"%s\")", {s, "7701"}, true, &id);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT name FROM org WHERE id=%s", {id}, "?"), s);
    // Searching by the value proves that it was stored exactly as bound. For the null QString this
    // also shows that it is bound as an empty text: were it NULL, name=NULL would match no row and
    // the result would be "?".
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT id FROM org WHERE name=\"%s\" AND id=%s", {s, id}, "?"), id);
  }
  // All seven rows are there, so the sample with DROP TABLE was kept as data.
  EXPECT_EQ(Count("org"), QString::number(samples.size()));
}

TEST(Datamodule, PlainTextBindsItsDoubleQuotedTexts) {
  // Without the C++ escapes the text reads SELECT 'it''s', "say ""hi""" WHERE a="=NULL". Each
  // double-quoted part becomes one parameter with its doubled quotes reduced to one, while the
  // single-quoted literal stays in the statement.
  TSqlText t("SELECT 'it''s', \"say \"\"hi\"\"\" WHERE a=\"=NULL\"");
  EXPECT_EQ(t.Sql, "SELECT 'it''s', ? WHERE a=?");
  EXPECT_EQ(t.Params, (QList<QVariant>{QVariant("say \"hi\""), QVariant("=NULL")}));
  // A column default cannot be a bound parameter, so the text of CREATE TABLE keeps its double
  // quotes.
  EXPECT_EQ(TSqlText("CREATE TABLE t(a VARCHAR(5) DEFAULT \"x\")").Sql, "CREATE TABLE t(a VARCHAR(5) DEFAULT \"x\")");
}

TEST(Datamodule, FormatSqlShapes) {
  TTestProgram p;
  // With an empty NullIfEmpty value, = and <> directly before %s become IS and IS NOT, because
  // podr=NULL is true for no row. A = with spaces round it stays as written. NullIfEmptyLower
  // keeps the = for SET, where IS would be a syntax error. Numbers and trusted text go into the
  // statement itself, so those cases expect 0 parameters.
  struct Case {
    const char* tmpl;
    QList<SqlArg> values;
    const char* sql;
    int params;
  } cases[] = {
      {"podr=%s", {NullIfEmpty("")}, "podr IS ?", 1},
      {"podr<>%s", {NullIfEmpty("")}, "podr IS NOT ?", 1},
      {"podr = %s", {NullIfEmpty("")}, "podr = ?", 1},
      {"podr=%s", {NullIfEmpty("5")}, "podr=?", 1},
      {"SET podr=%s", {NullIfEmptyLower("")}, "SET podr=?", 1},
      {"name=\"%s\"", {"=NULL"}, "name=?", 1},
      {"x=%.2f", {1.5}, "x=1.50", 0},
      {"x=%f y=%.5f", {2.0, 0.123456}, "x=2.00 y=0.12346", 0},
      {"n=%d", {42}, "n=42", 0},
      {"name LIKE \"%%%s%%\"", {"ab"}, "name LIKE ?", 1},
      {"a='x%%' AND b=%s", {SqlArg::Trusted("c")}, "a='x%' AND b=c", 0},
  };
  for (const auto& c : cases) {
    TSqlText t = dm->FormatSQL(c.tmpl, c.values);
    EXPECT_EQ(t.Sql, QString::fromUtf8(c.sql)) << c.tmpl;
    EXPECT_EQ(t.Params.size(), c.params) << c.tmpl;
  }
  // The escaped percent signs and the value join into one bound text: %% gives %, %s gives ab, and
  // the parameter is %ab%.
  TSqlText like = dm->FormatSQL("name LIKE \"%%%s%%\"", {"ab"});
  EXPECT_EQ(like.Params.value(0).toString(), "%ab%");
  // A value inside quotes is bound together with the text around it, so x""%s with y becomes the
  // single parameter x"y. The literal 'it''s' has no placeholder and stays in the SQL.
  TSqlText quoted = dm->FormatSQL("a=\"x\"\"%s\" AND b='%s' AND c='it''s'", {"y", "z'"});
  EXPECT_EQ(quoted.Sql, "a=? AND b=? AND c='it''s'");
  EXPECT_EQ(quoted.Params, (QList<QVariant>{QVariant("x\"y"), QVariant("z'")}));
  // A value that is not a number is refused for %d rather than written into the text.
  EXPECT_THROW(dm->FormatSQL("id=%d", {"1 OR 1=1"}), Exception);
  // So is a float that no 64-bit integer holds; one inside the range is truncated.
  for (double d : {1e30, -1e19, 9223372036854775808.0, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(dm->FormatSQL("n=%d", {d}), Exception) << d;
  // Truncation goes toward zero, so -2.9 gives -2 and not -3.
  EXPECT_EQ(dm->FormatSQL("n=%d", {-2.9}).Sql, "n=-2");
  // The range is not symmetric: -2^63 is the lowest 64-bit integer and is accepted, while +2^63,
  // refused above, is one more than the highest.
  EXPECT_EQ(dm->FormatSQL("n=%d", {-9223372036854775808.0}).Sql, "n=-9223372036854775808");
}

TEST(Datamodule, IntegersReadFromHugeFloatsAreClamped) {
  TTestProgram p;
  TQueryPtr q = dm->OpenSQL(
      "SELECT 1e30, -1e30, 1e999, 3000000000, -3000000000.5, 2.9, 9e18, '-1e30'");
  const qint64 big = std::numeric_limits<qint64>::max(), small = std::numeric_limits<qint64>::min();
  // The two widths are clamped separately. 3000000000 fits 64 bits and is read whole, but
  // AsInteger stops at INT_MAX, 2147483647. 1e999 reaches the reader as infinity and is treated
  // like any value too large, and the text '-1e30' is clamped like the number.
  const struct {
    qint64 large;
    int integer;
  } expected[] = {{big, INT_MAX}, {small, INT_MIN}, {big, INT_MAX},  {3000000000, INT_MAX},
                  {-3000000000, INT_MIN}, {2, 2}, {9000000000000000000, INT_MAX}, {small, INT_MIN}};
  for (int i = 0; i < int(std::size(expected)); ++i) {
    EXPECT_EQ(q->Field(i).AsLargeInt(), expected[i].large) << i;
    EXPECT_EQ(q->Field(i).AsInteger(), expected[i].integer) << i;
  }
}

TEST(Datamodule, OptionalIdsCompareWithNull) {
  TTestProgram p;
  // Parents go in before their children: foreign keys are enforced, and podr refers to org.
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, \"Орг\")", true);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (7, 1, \"Магазин\")", true);
  dm->ExecSQL("INSERT INTO doc (org, podr) VALUES (1, NULL)", true);
  dm->ExecSQL("INSERT INTO doc (org, podr) VALUES (1, 7)", true);
  // The empty id turns the condition into podr IS NULL, which finds the first document. The next
  // query becomes podr IS NOT NULL and finds the second.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM doc WHERE podr=%s", {NullIfEmpty("")}, ""), "1");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM doc WHERE podr<>%s", {NullIfEmpty("")}, ""), "1");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM doc WHERE podr=%s", {NullIfEmpty("7")}, ""), "1");
  // Two kinds of optional id meet in one statement: the SET part assigns NULL with a plain =, and
  // the WHERE part compares with 7. Afterwards both documents have no podr.
  dm->ExecSQLFmt("UPDATE doc SET podr=%s WHERE podr=%s", {NullIfEmptyLower(""), NullIfEmpty("7")}, true);
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM doc WHERE podr IS NULL", ""), "2");
}

TEST(Datamodule, NumbersUsePointWhateverTheLocale) {
  TTestProgram p;
  // A default-constructed QLocale takes over the current default, which is process-wide and has to
  // be put back for the tests that follow.
  QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // The placeholder stands in double quotes, so the number is first formatted and then bound as a
  // text. That is why the column gives back "1.50" with its last zero; a Russian decimal comma
  // would give "1,50".
  dm->ExecSQLFmt("INSERT INTO settings (section, value) VALUES (\"N\", \"%.2f\")", {1.5}, true);
  EXPECT_EQ(dm->GetFirstValue("SELECT value FROM settings WHERE section='N'", ""), "1.50");
  EXPECT_EQ(dm->FormatSQL("x=%.3f", {-0.0005}).Sql, "x=-0.001");
  QLocale::setDefault(saved);
}

TEST(Datamodule, FirstValueOfNoRowAndOfNullColumn) {
  TTestProgram p;
  // The fallback is for a missing row only. Once a row exists, its NULL column reads as an empty
  // text, as the second check shows.
  EXPECT_EQ(dm->GetFirstValue("SELECT name FROM org", "нет"), "нет");
  dm->ExecSQL("INSERT INTO org (name) VALUES (NULL)", true);
  EXPECT_EQ(dm->GetFirstValue("SELECT name FROM org", "нет"), "");
}

TEST(Datamodule, NewIdOnlyForUpperCaseInsert) {
  TTestProgram p;
  // The starting "x" makes it visible that the call writes to the variable.
  QString id = "x";
  dm->ExecSQL("INSERT INTO org (name) VALUES (\"a\")", true, &id);
  EXPECT_EQ(id, "1");
  // The lower-case statement does insert its row, but the id is cleared instead of keeping the
  // earlier "1". A caller that needs the new id has to write INSERT in capitals.
  dm->ExecSQL("insert into org (name) values (\"b\")", true, &id);
  EXPECT_EQ(id, "");
  // A UUID has 128 bits, which makes 32 hex digits without dashes.
  EXPECT_EQ(dm->NewUuidHex().size(), 32);
}

TEST(Datamodule, CommitPendingAndRollback) {
  TTestProgram p;
  // With false the row stays in an open transaction and PendingCommit is raised, so a later commit
  // or rollback decides about it.
  dm->ExecSQL("INSERT INTO org (name) VALUES (\"a\")", false);
  EXPECT_TRUE(dm->PendingCommit);
  dm->CommitPending();
  EXPECT_FALSE(dm->PendingCommit);
  dm->CommitPending();  // nothing to do
  dm->ExecSQL("INSERT INTO org (name) VALUES (\"b\")", false);
  dm->Rollback();
  EXPECT_FALSE(dm->PendingCommit);  // nothing is left to commit
  EXPECT_EQ(Count("org"), "1");
  // What a module committed is what a fresh connection sees.
  Tdm other;
  other.OpenDatabaseFile(dm->DatabasePath());
  EXPECT_EQ(other.GetFirstValue("SELECT count(*) FROM org", ""), "1");
}

TEST(Datamodule, StatementErrorsAreWrappedUnlessKnown) {
  TTestProgram p;
  try {
    dm->ExecSQL("INSERT INTO nosuch VALUES (1)", true);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith("При выполнении запроса \"INSERT INTO nosuch VALUES (1)\" произошло исключение: "))
        << e.Message().toStdString();
  }
  // A double-quoted value that reaches SQLite in a statement is an error, not
  // an identifier (plain texts have theirs bound before that).
  EXPECT_THROW(dm->ExecDirect(TSqlText("UPDATE org SET name=\"x\"", {})), EDatabaseError);
  dm->ExecDirect("UPDATE org SET name=\"x\"");
  // A failed query shows its text and passes the error on.
  EXPECT_THROW(dm->OpenSQL("SELECT * FROM nosuch"), EDatabaseError);
  EXPECT_EQ(p.ui.LastText(), "Ошибочный запрос: SELECT * FROM nosuch");
}

TEST(Datamodule, LockedDatabasePassesUnchanged) {
  TTestProgram p;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dm->DatabasePath().toUtf8().constData(), &other), SQLITE_OK);
  // An exclusive transaction keeps every other connection from writing, so the module's insert
  // meets a locked database.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    dm->ExecSQL("INSERT INTO org (name) VALUES (\"a\")", true);
    FAIL();
  } catch (const EDatabaseError& e) {
    QString ru;
    // The error must arrive with a text that TranslateSQLiteError still recognises, since the
    // user's message is chosen from it.
    EXPECT_TRUE(TranslateSQLiteError(e.Message(), ru)) << e.Message().toStdString();
    EXPECT_EQ(ru, "База данных заблокирована. Возможно, программа уже была запущена ранее!");
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST(Datamodule, FailedCommitIsReportedAndKeepsTheWork) {
  TTestProgram p;
  // A deferred reference is checked at commit and not at the insert. This makes a statement that
  // succeeds while its commit fails.
  dm->ExecSQL(
      "CREATE TABLE child(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES org(id) DEFERRABLE INITIALLY "
      "DEFERRED)",
      true);
  EXPECT_THROW(dm->ExecSQL("INSERT INTO child (parent) VALUES (99)", true), ECommitError);
  EXPECT_TRUE(dm->PendingCommit);
  EXPECT_EQ(Count("child"), "1");  // still in the open transaction
  // SQLite leaves the transaction open after such a failed commit, so adding the missing parent 99
  // is enough for the next commit to pass with both rows.
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (99, \"x\")", false);
  dm->Commit();
  EXPECT_FALSE(dm->PendingCommit);
}

TEST(Datamodule, RefusedDeleteKeepsEarlierUncommittedWork) {
  TTestProgram p;
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, \"Орг\")", true);
  dm->ExecSQL("INSERT INTO podr (org, name) VALUES (1, \"Магазин\")", true);
  // This row is left uncommitted on purpose: it is the earlier work that a refused delete must not
  // take with it.
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (2, \"Несохранённая\")", false);
  QString message = "Организация используется";
  // Organization 1 still has a podr row, so the foreign key refuses the delete. The message passed
  // in is kept because it is not empty; with an empty one, as further down, ExecDelete fills in
  // its own text and the database's error.
  EXPECT_FALSE(dm->ExecDelete("DELETE FROM org WHERE id=1", message, true));
  EXPECT_EQ(message, "Организация используется");
  EXPECT_EQ(Count("org"), "2");  // the earlier insert stays in the transaction
  EXPECT_TRUE(dm->PendingCommit);
  message.clear();
  EXPECT_FALSE(dm->ExecDelete("DELETE FROM nosuch", message, true));
  EXPECT_TRUE(message.startsWith("Не получилось удалить элемент. Сообщение БД:no such table"));
  EXPECT_TRUE(dm->ExecDelete("DELETE FROM org WHERE id=2", message, false));
  // This delete commits, and with it the insert and the delete of organization 2 that were still
  // pending. Only organization 1 remains.
  EXPECT_TRUE(dm->ExecDelete("DELETE FROM podr", message, true));
  EXPECT_FALSE(dm->PendingCommit);
  EXPECT_EQ(Count("org"), "1");
  EXPECT_EQ(Count("podr"), "0");
}

TEST(Datamodule, UnitOfWorkRollsBackUnlessReleased) {
  TTestProgram p;
  dm->ExecSQL("INSERT INTO org (name) VALUES (\"before\")", false);
  try {
    // The unit starts inside a transaction that already holds "before". Leaving it without Commit
    // undoes "half" alone, so one row is left.
    TUnitOfWork work;
    dm->ExecSQL("INSERT INTO org (name) VALUES (\"half\")", false);
    throw Exception("fails in the middle");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Count("org"), "1");
  {
    TUnitOfWork work;
    dm->ExecSQL("INSERT INTO org (name) VALUES (\"whole\")", false);
    // Committing this unit also writes the pending "before", which a second connection can then
    // read.
    work.Commit();
  }
  Tdm other;
  other.OpenDatabaseFile(dm->DatabasePath());
  EXPECT_EQ(other.GetFirstValue("SELECT group_concat(name) FROM org", ""), "before,whole");
}

TEST(Datamodule, FailedUnitLeavesNoTransactionOpen) {
  TTestProgram p;
  // Nothing may be pending here, or the units in the loop would not be the outermost ones.
  dm->Commit();
  const QString journal = dm->DatabasePath() + "-journal";
  // Outermost, on a throw and on an early return: nothing stays open.
  for (const bool raise : {true, false}) {
    try {
      TUnitOfWork work;
      dm->ExecSQL("INSERT INTO org (name) VALUES (\"half\")", false);
      // SQLite keeps a rollback journal beside the database while a write transaction is open.
      // Seeing it here gives its absence after the unit a meaning.
      ASSERT_TRUE(QFile::exists(journal));
      if (raise) throw Exception("fails in the middle");
    } catch (const Exception&) {
    }
    EXPECT_FALSE(dm->InTransaction()) << raise;
    EXPECT_FALSE(dm->PendingCommit) << raise;
    EXPECT_FALSE(QFile::exists(journal)) << raise;
  }
  // An inner unit undoes only itself: the outer one goes on and commits.
  {
    TUnitOfWork outer;
    dm->ExecSQL("INSERT INTO org (name) VALUES (\"outer\")", false);
    {
      // Never committed, so the end of its block takes back "inner" while "outer" stays pending in
      // the enclosing unit.
      TUnitOfWork inner;
      dm->ExecSQL("INSERT INTO org (name) VALUES (\"inner\")", false);
    }
    EXPECT_TRUE(dm->HoldsChanges());
    outer.Commit();
  }
  EXPECT_FALSE(dm->InTransaction());
  // Others' changes waiting for a commit are kept, not ended with the unit.
  dm->ExecSQL("INSERT INTO org (name) VALUES (\"waiting\")", false);
  {
    TUnitOfWork work;
    dm->ExecSQL("INSERT INTO org (name) VALUES (\"half\")", false);
  }
  EXPECT_TRUE(dm->HoldsChanges());
  dm->Commit();
  // Neither "half" nor "inner" may appear: only the committed unit and the row written outside any
  // unit are left.
  EXPECT_EQ(dm->GetFirstValue("SELECT group_concat(name) FROM org", ""), "outer,waiting");
}

TEST(Datamodule, CollationRuAndLower) {
  TTestProgram p;
  for (const char* n : {"яблоко", "Арбуз", "банан", "Ёлка", "авокадо"})
    dm->ExecSQLFmt("INSERT INTO org (name) VALUES (\"%s\")", {QString::fromUtf8(n)}, false);
  dm->Commit();
  // Plain byte order would put Ё before А and capitals before small letters. The column's own
  // order ignores case and keeps Ё in its alphabetical place, after б and before я.
  EXPECT_EQ(dm->GetFirstValue("SELECT group_concat(name, ',') FROM (SELECT name FROM org ORDER BY name)", ""),
            "авокадо,Арбуз,банан,Ёлка,яблоко");
  // The collation applies to equality as well, so the capitals find the row stored as Арбуз.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM org WHERE name=\"АРБУЗ\"", ""), "1");
  // SQLite's built-in lower() changes ASCII letters only, so the Cyrillic result needs the
  // function the program puts in its place.
  EXPECT_EQ(dm->GetFirstValue("SELECT lower(\"ПРИВЕТ World Ё\")", ""), "привет world ё");
  EXPECT_EQ(dm->GetFirstValue("SELECT lower(NULL) IS NULL", ""), "1");
  EXPECT_EQ(dm->GetFirstValue("SELECT lower(\"ÄБЯ Ѐ\")", ""), "äбя ѐ");  // outside the fast path too
}

TEST(Datamodule, QueryFieldsAndRows) {
  TTestProgram p;
  dm->ExecSQL("INSERT INTO goods (name, volume, price) VALUES (\"Вино\", 0.75, \"350.50\")", true);
  dm->ExecSQL("INSERT INTO goods (name, volume) VALUES (\"Пиво\", NULL)", true);
  TQueryPtr q = dm->OpenSQL("SELECT id, name, volume, price FROM goods ORDER BY id");
  ASSERT_EQ(q->RecordCount(), 2);
  // Field names are matched without regard to case.
  EXPECT_EQ(q->FieldByName("NAME").AsString(), "Вино");
  EXPECT_DOUBLE_EQ(q->FieldByName("volume").AsFloat(), 0.75);
  EXPECT_DOUBLE_EQ(q->FieldByName("price").AsFloat(), 350.5);
  EXPECT_EQ(q->Field(0).AsInteger(), 1);
  q->Next();
  EXPECT_TRUE(q->FieldByName("volume").IsNull());
  q->Next();
  EXPECT_TRUE(q->Eof());
  // Past the last row a known field throws when its value is read, while an unknown name already
  // throws in FieldByName.
  EXPECT_THROW(q->FieldByName("name").AsString(), EDatabaseError);
  EXPECT_THROW(q->FieldByName("nosuch"), EDatabaseError);
  // Rows stay readable after the transaction ends.
  q->First();
  dm->Rollback();
  EXPECT_EQ(q->FieldByName("name").AsString(), "Вино");
  // The explicit length 3 matters: the first byte is zero, and a text ending at zero would be
  // empty.
  TSqlText blob("INSERT INTO org (uuid) VALUES (?)", {QVariant(QByteArray("\x00\x01\xff", 3))});
  dm->ExecSQL(blob, true);
  EXPECT_EQ(dm->OpenSQL("SELECT uuid FROM org")->Field(0).AsBlob(), QByteArray("\x00\x01\xff", 3));
}

TEST(Datamodule, CorruptFileIsRefusedAndKeptAsItWas) {
  QTemporaryDir dir;
  QString path = dir.filePath("zorny.sqlite");
  QByteArray junk(4096, 'x');
  // A SQLite file must begin with a fixed header, and this text takes its place. The module needs
  // no dm here, since OpenDatabaseFile works on the path alone.
  junk.prepend("not a database at all");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(junk);
  f.close();
  Tdm t;
  EXPECT_THROW(t.OpenDatabaseFile(path), EDatabaseError);
  QFile g(path);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), junk);
}

TEST(Misc, MessageBoxesAndTheirResults) {
  TScriptedUI ui;
  // Each box takes the next answer: 1 is the first button, 2 the second, and 0 means closed
  // without a choice. The seven answers serve the seven boxes up to "f", one for each call.
  ui.answers = {1, 2, 0, 2, 0, 0, 3};
  EXPECT_TRUE(AskYesNo("a"));
  EXPECT_FALSE(AskYesNo("b"));
  EXPECT_FALSE(AskYesNo("c"));  // closed with Esc
  EXPECT_FALSE(AskYesCancel("d"));
  // Closing a box of three buttons counts as its last one, Отмена, so both 0 and 3 give 3.
  EXPECT_EQ(AskYesNoCancel("e"), 3);  // closed
  bool saved = false;
  // A closed question means do not go on: the result is false and the save function is not called.
  EXPECT_FALSE(ConfirmSaveChanges([&] { return saved = true; }, "Сохранить изменения?"));
  EXPECT_FALSE(saved);
  EXPECT_EQ(AskYesNoCancel("f"), 3);
  ASSERT_EQ(ui.boxes.size(), 7);
  EXPECT_EQ(ui.boxes[0].caption, "Зорный Zudidozav");
  EXPECT_EQ(ui.boxes[0].buttons, (QStringList{"Да", "Нет"}));
  EXPECT_EQ(ui.boxes[3].buttons, (QStringList{"Да", "Отмена"}));
  EXPECT_EQ(ui.boxes[4].buttons, (QStringList{"Да", "Нет", "Отмена"}));
  ui.answers = {1, 2};
  EXPECT_TRUE(ConfirmSaveChanges([] { return true; }, "q"));
  // Here the answer is Нет. The result is true although the save function would return false, so
  // declining to save lets the caller continue without asking it.
  EXPECT_TRUE(ConfirmSaveChanges([] { return false; }, "q"));
  ShowMsgFmt(QStringLiteral("100%% готово: %s, %d шт., %.2f руб."), QString("Вино"), 3, 12.5);
  EXPECT_EQ(ui.LastText(), "100% готово: Вино, 3 шт., 12.50 руб.");
  EXPECT_EQ(ui.boxes.last().buttons, QStringList{"OK"});
  ShowErrorMsg("x");
  EXPECT_EQ(ui.boxes.last().kind, TMsgKind::Error);
}

TEST(Misc, KeysAndConstants) {
  // The codes are checked on both sides of the range: 186 and 222 belong to it, 185 and 223 do
  // not.
  EXPECT_TRUE(IsTextKey(186));
  EXPECT_TRUE(IsTextKey(222));
  EXPECT_FALSE(IsTextKey(185));
  EXPECT_FALSE(IsTextKey(223));
  EXPECT_TRUE(IsTextKey(32));
  // Code 55 is the digit 7 itself; a code that is no digit gives the zero character.
  EXPECT_EQ(DigitKeyToChar(55), QChar('7'));
  EXPECT_EQ(DigitKeyToChar(65), QChar(0));
  EXPECT_EQ(GetProgramVersion(), "1.51.29");
  EXPECT_EQ(GetBuildNumber(), 343);
  // InitMisc adds the closing slash, so file names can be appended to ProgramFolder directly.
  InitMisc("/tmp/x");
  EXPECT_EQ(ProgramFolder, "/tmp/x/");
  EXPECT_FALSE(LoadResource("egais64").isEmpty());
  EXPECT_FALSE(LoadResource("332").isEmpty());
  EXPECT_FALSE(HasResource("nosuch"));
}

// A kept statement is prepared once and still sees the rows written after.
TEST(Datamodule, KeptStatementIsPreparedOnceAndReadsCurrentRows) {
  TTestProgram p;
  const QString sql = QStringLiteral("SELECT count(*) FROM org WHERE name=?");
  TPreparedSQL& kept = dm->Prepared(sql);
  // The same SQL text gives back the same object, not a second prepared statement.
  EXPECT_EQ(&kept, &dm->Prepared(sql));
  EXPECT_EQ(kept.FirstValue({QStringLiteral("Вторая")}), "0");
  dm->ExecSQL("INSERT INTO org (name) VALUES (\"Вторая\")", true);
  // The statement has already run once with the answer 0. It must start afresh here, or it would
  // miss the row committed in between.
  EXPECT_EQ(dm->Prepared(sql).FirstValue({QStringLiteral("Вторая")}), "1");
}
