// The schema upgrade chain on databases of older versions built from SQL
// scripts: every version reaches the current layout with its rows, a
// current database is not touched, and a failing step leaves the file as it
// found it and is taken up again at the next start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <map>

#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "egais/marks.h"
#include "services/program_run.h"
#include "refbooks/rests.h"
#include "shell/startup.h"
#include "support/scripted_ui.h"
#include "support/upgrade_fixture.h"
#include "utm/nodes_utm.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QSet<QString> kLeftovers{"marks", "bottles", "failed_marks", "marks_f2_old", "ttn_marks_old"};

QStringList Column(Tdm& db, const QString& sql) {
  QStringList out;
  TQueryPtr q = db.OpenSQL(sql);
  for (q->First(); !q->Eof(); q->Next()) out << q->Field(0).AsString();
  return out;
}

QSet<QString> Tables(Tdm& db) {
  const QStringList names =
      Column(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
  return QSet<QString>(names.begin(), names.end());
}

QSet<QString> Columns(Tdm& db, const QString& table) {
  TPreparedSQL q(db, "SELECT name FROM pragma_table_info(?)");
  q.Open({table});
  QSet<QString> out;
  while (q.Next()) out << q.Value(0).toString();
  return out;
}

int Count(Tdm& db, const QString& table) {
  return TPreparedSQL(db, "SELECT COUNT(*) FROM " + table).FirstValue().toInt();
}

std::map<QString, int> Counts(Tdm& db) {
  std::map<QString, int> out;
  for (const QString& t : Tables(db)) out[t] = Count(db, t);
  return out;
}

QString Value(Tdm& db, const QString& sql) { return TPreparedSQL(db, sql).FirstValue({}, "<none>"); }

QString Version(Tdm& db) {
  return Value(db, "SELECT value FROM settings WHERE section='DATAMODULE' AND subsection='' AND name='VER'");
}

QByteArray FileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

const QString kMark = "22N0000000000000000000000000000000000000000000000000000000000000";

class DbUpgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtmNodes();
    InstallModelHooks();
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("zorny.sqlite");
    Open(false);
  }
  void TearDown() override {
    dm = nullptr;
    db.reset();
  }
  // Opens the file; createTables: as a start of the program does (without
  // the folder rule), else empty for a fixture to be loaded.
  void Open(bool createTables) {
    dm = nullptr;
    db.reset();
    db = std::make_unique<Tdm>();
    db->OpenDatabaseFile(path);
    if (createTables) db->CreateTables();
    dm = db.get();
  }
  void Reopen() {
    db->Commit();
    Open(true);
  }

  // The layout of a new database: every table and its columns.
  std::map<QString, QSet<QString>> NewLayout() {
    Tdm fresh;
    fresh.OpenDatabaseFile(dir.filePath("new.sqlite"));
    fresh.CreateTables();
    std::map<QString, QSet<QString>> out;
    for (const QString& t : GetNames()) out[t] = Columns(fresh, t);
    return out;
  }
  static QSet<QString> Indexes(Tdm& db) {
    const QStringList names =
        Column(db, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'");
    return QSet<QString>(names.begin(), names.end());
  }
  QSet<QString> NewIndexes() {
    Tdm fresh;
    fresh.OpenDatabaseFile(dir.filePath("new_ix.sqlite"));
    fresh.CreateTables();
    fresh.CreateIndexes();
    return Indexes(fresh);
  }
  static QStringList GetNames() { return Tdm::GetTableSQL("scheme").split(','); }

  // What must hold after a complete upgrade.
  void ExpectCurrent(const QSet<QString>& leftovers) {
    EXPECT_EQ(Version(*db), QString::number(Tdm::SchemaVersion));
    EXPECT_EQ(Value(*db, "SELECT COUNT(*) FROM settings WHERE section='DATAMODULE' AND name='VER'"), "1");
    const QStringList names = GetNames();
    EXPECT_EQ(names.size(), 57);
    QSet<QString> expected(names.begin(), names.end());
    expected.unite(leftovers);
    expected.insert("rests_checked");  // the rests ledger's own, with its indexes
    expected.insert("rests_stale");
    expected.insert("rests_stale_docs");
    expected.insert("rests_own_writes");
    EXPECT_EQ(Tables(*db), expected);
    // The ledger's marks go with any write to the tables they watch: the
    // triggers are on the upgraded file, rebuilt tables included.
    {
      TUnitOfWork probe(*db);
      for (const char* table : {"goods", "doc", "doc_table", "rests"}) {
        db->ExecSQL(TSqlText("INSERT INTO rests_checked (org, podr, date) VALUES (1, NULL, 86400)"), false);
        db->ExecSQL(TSqlText(QStringLiteral("INSERT INTO %1 (id) VALUES (NULL)").arg(table)), false);
        EXPECT_EQ(Value(*db, "SELECT COUNT(*) FROM rests_checked"), "0") << table;
      }
      // A document's line written by another hand marks its place stale.
      db->ExecSQL(TSqlText("INSERT INTO doc (id, tip, date) VALUES (99999, 0, 86400)"), false);
      db->ExecSQL(TSqlText("DELETE FROM rests_stale"), false);
      db->ExecSQL(TSqlText("INSERT INTO doc_table (doc, goods, amount) VALUES (99999, 1, 1)"), false);
      EXPECT_EQ(Value(*db, "SELECT IFNULL(org, '') || '|' || IFNULL(podr, '') || '|' || date FROM rests_stale"), "||86400");
    }
    for (const auto& [table, columns] : NewLayout()) EXPECT_EQ(Columns(*db, table), columns) << table.toStdString();
    // The tables the chain rebuilt have their secondary indexes back.
    EXPECT_TRUE(Indexes(*db).contains(NewIndexes()));
    EXPECT_EQ(Column(*db, "SELECT \"table\" FROM pragma_foreign_key_check").join(','), "");
    // No table refers to a table that a rebuild renamed and dropped.
    EXPECT_EQ(Value(*db, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%utm_tts_old%' OR sql LIKE "
                         "'%doc_table_old%' OR sql LIKE '%utm_doc_old%' OR sql LIKE '%utm_cheque_old%'"),
              "0");
    EXPECT_EQ(Value(*db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(Value(*db, "PRAGMA legacy_alter_table"), "0");
    // Every mark text has its id.
    TPreparedSQL marks(*db, "SELECT id, marka FROM new_marks");
    marks.Open();
    while (marks.Next())
      EXPECT_EQ(marks.Value(0).toString(), GetMarkId(marks.Value(1).toString())) << marks.Value(1).toString().toStdString();
  }

  QTemporaryDir dir;
  QString path;
  std::unique_ptr<Tdm> db;
  TScriptedUI ui;
};

struct TCase {
  const char* fixture;
  QSet<QString> leftovers;
  std::map<QString, int> changed;  // expected counts of the tables the steps change; others keep theirs
  bool restsRebuilt;
};

TEST_F(DbUpgrade, EveryOlderVersionReachesTheCurrentLayoutWithItsRows) {
  const QList<TCase> cases = {
      {"v00", kLeftovers,
       {{"settings", -1}, {"utm_goods", 0}, {"new_marks", 6}, {"sold_marks", 2}, {"unreadable_marks", 1},
        {"unreg_marks", 1}, {"marks_f2", 2}, {"ttn_marks", 2}, {"marks_f2_old", 2}, {"ttn_marks_old", 2},
        {"rmk_rights", 1}},
       true},
      {"v19", kLeftovers,
       {{"settings", -2}, {"utm_goods", 0}, {"new_marks", 4}, {"sold_marks", 2}, {"unreadable_marks", 0},
        {"unreg_marks", 0}, {"marks_f2", 2}, {"ttn_marks", 2}, {"marks_f2_old", 2}, {"ttn_marks_old", 2},
        {"rmk_rights", 1}, {"bottles", 0}, {"failed_marks", 0}},
       true},
      {"v30", kLeftovers,
       {{"settings", -2}, {"utm_goods", 0}, {"new_marks", 5}, {"sold_marks", 2}, {"unreadable_marks", 1},
        {"unreg_marks", 1}, {"marks_f2", 1}, {"ttn_marks", 1}, {"marks_f2_old", 1}, {"ttn_marks_old", 1},
        {"rmk_rights", 1}},
       true},
      {"v50", {}, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    db.reset();
    dm = nullptr;
    QFile::remove(path);
    Open(false);
    LoadUpgradeFixture(*db, c.fixture);
    const auto before = Counts(*db);
    ASSERT_TRUE(UpgradeDatabase());
    ExpectCurrent(c.leftovers);

    const auto after = Counts(*db);
    for (const auto& [table, count] : after) {
      if (table == "rests") continue;  // rebuilt: checked by its values below
      auto it = c.changed.find(table);
      if (table == "settings")  // the version row comes, two stored grid widths go
        EXPECT_EQ(count, before.at(table) + (it == c.changed.end() ? 0 : it->second)) << table.toStdString();
      else if (it != c.changed.end())
        EXPECT_EQ(count, it->second) << table.toStdString();
      else
        EXPECT_EQ(count, before.count(table) ? before.at(table) : 0) << table.toStdString();
    }
    if (c.restsRebuilt) {
      // The correction of rests is a checkpoint; the current rests follow the documents.
      EXPECT_EQ(Value(*db, "SELECT amount FROM rests WHERE doc=3"), "4");
      EXPECT_EQ(Value(*db, "SELECT amount FROM rests WHERE date=0 AND goods=1"), "9");
      EXPECT_EQ(Value(*db, "SELECT amount FROM rests WHERE date=0 AND goods=2"), "5");
      EXPECT_EQ(Count(*db, "rests"), 3);
      // A total above the sum of its lines is set to that sum.
      EXPECT_EQ(Value(*db, "SELECT itogo FROM doc WHERE id=1"), "4400");
      EXPECT_EQ(Value(*db, "SELECT name FROM rmk_rights WHERE id=1"), "без ограничений");
      EXPECT_EQ(Value(*db, "SELECT rmk_rights FROM users WHERE id=1"), "1");
    } else {
      EXPECT_EQ(Value(*db, "SELECT amount FROM rests WHERE id=1"), "999");
    }
  }
}

TEST_F(DbUpgrade, MarksAreRebuiltFromTheStoredChequesUnderDoubleControl) {
  LoadUpgradeFixture(*db, "v19");
  ASSERT_TRUE(UpgradeDatabase());
  // The first cheque sold marks 1 and 2, the second took 2 back and sold 7.
  EXPECT_EQ(Column(*db, "SELECT substr(marka, 65) || ':' || cheque_id FROM marks ORDER BY marka").join(' '),
            "01:1 07:2");
  EXPECT_EQ(Column(*db, "SELECT substr(new_marks.marka, 65) || ':' || cheque_id FROM sold_marks "
                        "JOIN new_marks ON new_marks.id=sold_marks.marka ORDER BY 1")
                .join(' '),
            "01:1 07:2");
  // The rebuilt utm_tts keeps its rows and utm_doc still refers to it by name.
  EXPECT_EQ(Count(*db, "utm_tts"), 2);
  EXPECT_TRUE(Value(*db, "SELECT sql FROM sqlite_master WHERE name='utm_doc'").contains("REFERENCES utm_tts(id)"));
  EXPECT_FALSE(Value(*db, "SELECT sql FROM sqlite_master WHERE name='utm_tts'").contains("varcahr"));
}

TEST_F(DbUpgrade, ACurrentDatabaseIsNotWritten) {
  db->CreateTables();
  RunSqlScript(*db, QStringLiteral("INSERT INTO settings (section, subsection, name, value) VALUES ('DATAMODULE', '', "
                                    "'VER', '%1')")
                        .arg(Tdm::SchemaVersion)
                        .toUtf8());
  db.reset();
  dm = nullptr;
  const QByteArray hash = FileHash(path);
  Open(true);
  EXPECT_TRUE(UpgradeDatabase());
  db.reset();
  dm = nullptr;
  EXPECT_EQ(FileHash(path), hash);
}

// Prices and sums of document lines that an older version stored as typed,
// with blanks between digit groups or a decimal comma, come out of the
// upgrade as the numbers they show: SQL sums them as a person would. Texts
// that are no number, NULLs and numbers stay as they were.
TEST_F(DbUpgrade, LineFiguresStoredAsTypedBecomeNumbers) {
  db->CreateTables();
  RunSqlScript(*db, QStringLiteral(
                        "INSERT INTO settings (section, subsection, name, value) VALUES ('DATAMODULE', '', 'VER', '51');"
                        "INSERT INTO goods (id, name) VALUES (1, 'Хлеб');"
                        "INSERT INTO doc_table (id, doc, goods, amount, price, sum) VALUES "
                        "(1, 1, 1, 2, '617.00', '1 234.00'), (2, 1, 1, 1, '5\u00a0600,00', '5\u00a0600,00'), "
                        "(3, 1, 1, 1, '1\u2009000', '1\u2009000'), (4, 1, 1, 1, '2\u202f500.5', '2\u202f500.5'), "
                        "(5, 1, 1, 1, 'свободная', NULL), (6, 1, 1, 1, 12.5, '12,5'), (7, 1, 1, 1, '3', '3')")
                        .toUtf8());
  ASSERT_TRUE(UpgradeDatabase());
  EXPECT_EQ(Version(*db), QString::number(Tdm::SchemaVersion));
  EXPECT_EQ(Column(*db, "SELECT id || ':' || price || '|' || IFNULL(sum, 'NULL') FROM doc_table ORDER BY id"),
            (QStringList{"1:617.00|1234.00", "2:5600.00|5600.00", "3:1000|1000", "4:2500.5|2500.5",
                         "5:свободная|NULL", "6:12.5|12.5", "7:3|3"}));
  EXPECT_EQ(Value(*db, "SELECT TOTAL(sum) FROM doc_table"), "10350");
  // Nothing of the file needs the program's own SQL functions: any SQLite
  // client sums the same.
  EXPECT_EQ(Value(*db, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%number_value%'"), "0");
  db->Commit();
  sqlite3* bare = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* total = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(bare, "SELECT TOTAL(sum) FROM doc_table", -1, &total, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(total), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_double(total, 0), 10350);
  sqlite3_finalize(total);
  sqlite3_close(bare);
}

// An older database's document total is checked against its lines before
// the figures are made plain: a line sum typed "3 500,00" counts 3 500 there
// too, and the total stays.
TEST_F(DbUpgrade, TotalsOfOldDocumentsCountTypedLineSumsWhole) {
  LoadUpgradeFixture(*db, "v30");
  RunSqlScript(*db, "UPDATE doc_table SET sum='3 500,00' WHERE id=1");
  ASSERT_TRUE(UpgradeDatabase());
  EXPECT_EQ(Value(*db, "SELECT itogo FROM doc WHERE id=1"), "4400");  // 3 500 + 900, not 3 + 900
  EXPECT_EQ(Value(*db, "SELECT sum FROM doc_table WHERE id=1"), "3500.00");
}

// An older editor summed only the line sums it could read: a sum typed
// with a thin or a narrow no-break space counted nothing in the total it
// saved. Every document whose lines the upgrade rewrites (group blanks, an
// exponent, a sign, a quantity kept as a text) takes its total from its
// lines as the editor sums them, from either version; a document whose
// lines stay keeps its total, above or below its lines.
TEST_F(DbUpgrade, TotalsOfRewrittenDocumentsAreTakenFromTheirLines) {
  for (const char* from : {"51", "52"}) {
    SCOPED_TRACE(from);
    db.reset();
    dm = nullptr;
    QFile::remove(path);
    Open(true);
    RunSqlScript(*db, QStringLiteral(
                          "INSERT INTO settings (section, subsection, name, value) VALUES ('DATAMODULE', '', 'VER', '%1');"
                          "INSERT INTO goods (id, name) VALUES (1, 'Хлеб');"
                          "INSERT INTO org (id, name) VALUES (1, 'Организация');"
                          "INSERT INTO doc (id, tip, org, date, itogo) VALUES (1, 0, 1, 0, 2000), (2, 0, 1, 0, 2000), "
                          "(3, 0, 1, 0, 0), (4, 0, 1, 0, 450), (5, 0, 1, 0, 900), (6, 0, 1, 0, 7);"
                          "INSERT INTO doc_table (id, doc, goods, amount, price, sum) VALUES "
                          "(1, 1, 1, 1, '2 000,00', '2 000,00'), (2, 1, 1, 1, '1\u2009100,00', '1\u2009100,00'), "
                          "(3, 2, 1, 1, '2000', '2000'), (4, 2, 1, 1, '1\u202f100', '1\u202f100'), "
                          "(5, 3, 1, 2, '5e2', '1e3'), (6, 3, 1, 1, 'свободная', 'нет'), (7, 3, 1, 1, '+.5', '.5'), "
                          "(8, 4, 1, 1, '300', '300'), (9, 4, 1, 1, '200', '200'), (10, 5, 1, 1, '300', '300'), "
                          "(11, 6, 1, '2 000', '1', '2000')")
                          .arg(QLatin1String(from))
                          .toUtf8());
    ASSERT_TRUE(UpgradeDatabase());
    EXPECT_EQ(Version(*db), QString::number(Tdm::SchemaVersion));
    EXPECT_EQ(Column(*db, "SELECT id || ':' || itogo FROM doc ORDER BY id"),
              (QStringList{"1:3100.0", "2:3100.0", "3:1000.5", "4:450.0", "5:900.0", "6:2000.0"}));
    EXPECT_EQ(Column(*db, "SELECT id || ':' || typeof(amount) || ' ' || amount || '|' || price || '|' || sum "
                          "FROM doc_table WHERE doc IN (3, 6) ORDER BY id"),
                (QStringList{"5:real 2.0|500|1000", "6:real 1.0|свободная|нет", "7:real 1.0|0.5|0.5",
                             "11:real 2000.0|1|2000"}));
  }
}

TEST_F(DbUpgrade, NewDatabaseIsLeftAlone) {
  LoadUpgradeFixture(*db, "v30");
  db->NewDatabase = true;
  EXPECT_TRUE(UpgradeDatabase());
  EXPECT_EQ(Version(*db), "30");
}

// A file that the program's table creation filled but that has no version
// row (the database file was missing from an existing folder) runs the whole chain.
TEST_F(DbUpgrade, TablesWithoutVersionRowRunTheWholeChain) {
  db->CreateTables();
  ASSERT_TRUE(UpgradeDatabase());
  ExpectCurrent({"bottles", "failed_marks", "marks_f2_old", "ttn_marks_old"});
}

TEST_F(DbUpgrade, AFailedStepLeavesItsVersionAndTheNextStartGoesOn) {
  // A plain step: the rights set 1 is already there, so the step from 33 cannot insert it.
  LoadUpgradeFixture(*db, "v30");
  RunSqlScript(*db, "INSERT INTO rmk_rights (id, name) VALUES (1, 'Кассир')");
  const auto before = Counts(*db);
  EXPECT_FALSE(UpgradeDatabase());
  EXPECT_EQ(Version(*db), "33");
  EXPECT_EQ(Counts(*db), before);
  EXPECT_FALSE(Columns(*db, "users").contains("rmk_rights"));
  EXPECT_TRUE(Columns(*db, "doc_table").contains("smena"));  // the steps before stay
  RunSqlScript(*db, "DELETE FROM rmk_rights");
  Reopen();
  ASSERT_TRUE(UpgradeDatabase());
  ExpectCurrent(kLeftovers);
  EXPECT_EQ(Value(*db, "SELECT name FROM rmk_rights WHERE id=1"), "без ограничений");
}

TEST_F(DbUpgrade, AFailedRebuildLeavesNoHalfRenamedTable) {
  // The marks step fails at its second rename, after new_marks was filled,
  // the sold marks written and marks_f2 renamed and made again.
  LoadUpgradeFixture(*db, "v30");
  RunSqlScript(*db, "CREATE TABLE ttn_marks_old(ttn INTEGER, marka VARCHAR(150))");
  EXPECT_FALSE(UpgradeDatabase());
  EXPECT_EQ(Version(*db), "46");
  EXPECT_FALSE(Tables(*db).contains("marks_f2_old"));
  EXPECT_FALSE(Value(*db, "SELECT sql FROM sqlite_master WHERE name='marks_f2'").contains("LARGEINT"));
  EXPECT_EQ(Value(*db, "SELECT marka FROM marks_f2"), kMark + "05");
  EXPECT_EQ(Count(*db, "new_marks"), 0);
  EXPECT_EQ(Count(*db, "sold_marks"), 0);
  EXPECT_FALSE(Columns(*db, "utm_doc").contains("mu"));
  // The switches are back for the rest of the run.
  EXPECT_EQ(Value(*db, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(Value(*db, "PRAGMA legacy_alter_table"), "0");

  RunSqlScript(*db, "DROP TABLE ttn_marks_old");
  Reopen();
  ASSERT_TRUE(UpgradeDatabase());
  ExpectCurrent(kLeftovers);
  EXPECT_EQ(Count(*db, "sold_marks"), 2);
}

// Two different mark texts under one id would merge two marks: the marks
// step refuses them and leaves the texts as they were.
TEST_F(DbUpgrade, TwoMarkTextsWithOneIdFailTheMarksStep) {
  LoadUpgradeFixture(*db, "v30");
  SetUpgradeServices({RebuildAllRests, [](QByteArrayView) { return qint64(7); }});
  const bool upgraded = UpgradeDatabase();
  SetUpgradeServices({RebuildAllRests, MarkIdValueUtf8});
  EXPECT_FALSE(upgraded);
  EXPECT_EQ(Version(*db), "46");
  EXPECT_EQ(Count(*db, "new_marks"), 0);
  EXPECT_EQ(Value(*db, "SELECT marka FROM marks_f2"), kMark + "05");
}

// A table without a key on the mark may hold a text twice (a mark in two
// waybills): it gets one id, and every row keeps it.
TEST_F(DbUpgrade, AMarkTextRepeatedInATableGetsOneId) {
  LoadUpgradeFixture(*db, "v30");
  const QString mark = kMark + "07";
  RunSqlScript(*db, ("INSERT INTO ttn_marks (ttn, marka) VALUES (1, '" + mark + "'), (1, '" + mark + "')").toUtf8());
  ASSERT_TRUE(UpgradeDatabase());
  ExpectCurrent(kLeftovers);
  EXPECT_EQ(Count(*db, "new_marks"), 6);
  EXPECT_EQ(Value(*db, "SELECT COUNT(DISTINCT marka) || '/' || COUNT(*) FROM ttn_marks"), "2/3");
}

TEST_F(DbUpgrade, AStepWithoutItsServiceFails) {
  LoadUpgradeFixture(*db, "v00");
  SetUpgradeServices({});
  EXPECT_FALSE(UpgradeDatabase());
  EXPECT_EQ(Version(*db), "<none>");
  EXPECT_FALSE(Columns(*db, "goods_group").contains("num"));
}

}  // namespace
