// The creation texts of the tables, run through the bare SQLite API so that
// they are checked apart from Tdm.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/datamodule.h"

namespace {

// A byte-wise stand-in for the program's RU collation.
int CompareBytes(void*, int n1, const void* s1, int n2, const void* s2) {
  // SQLite passes lengths, and the texts need not end in a zero byte, so just the shared length is
  // compared. On a tie the shorter text goes first: "ab" against "abc" gives 2 - 3 = -1.
  int r = std::memcmp(s1, s2, std::min(n1, n2));
  return r != 0 ? r : n1 - n2;
}

// One column of a table in the form that both sides are brought to: Columns fills it from the live
// database, Cols from the golden list, and ExpectColumns compares the two.
struct Column {
  QString name;
  QString type;
  QString collation;  // empty = BINARY
  bool pk = false;
};

// One reference: the column `from` of the table being examined points at the column `to` of
// `table`.
struct ForeignKey {
  QString from;
  QString table;
  QString to;
  // Needed by EXPECT_EQ on whole vectors, which compares element by element and so checks the
  // order and number of the keys too.
  bool operator==(const ForeignKey& o) const {
    return from == o.from && table == o.table && to == o.to;
  }
};

// Lets a failed check print a key readably, for instance lic->postav_lic(id). It must stay in the
// same namespace as ForeignKey, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const ForeignKey& fk) {
  return os << fk.from.toStdString() << "->" << fk.table.toStdString() << "("
            << fk.to.toStdString() << ")";
}

// Gives each test its own in-memory database with no tables in it. Tests that look at tables call
// CreateAll first; tests that just read the creation texts do not need it.
class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database lives as long as this connection. The assertion ends SetUp on failure, because
    // the steps below need an open handle.
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // The collation must be registered before any table is made: SQLite refuses a CREATE TABLE
    // whose COLLATE names an unknown one. No query in these tests sorts by an RU column, so the
    // byte order does not affect the results.
    ASSERT_EQ(sqlite3_create_collation_v2(db_, "RU", SQLITE_UTF8, nullptr, CompareBytes, nullptr),
              SQLITE_OK);
    // Enforcement is a setting of the connection and SQLite normally starts with it off; without
    // this line the refused deletes in ForeignKeysAreEnforced would succeed.
    Exec("PRAGMA foreign_keys=ON");
  }
  // Runs even when SetUp failed, and sqlite3_close accepts null. Closing needs every statement
  // finalized first, which Rows does before it returns.
  void TearDown() override { sqlite3_close(db_); }

  // Empty text on success, else SQLite's message.
  QString Exec(const QString& sql) {
    // sqlite3_exec runs all statements of the text in turn and stops at the first that fails; the
    // ones before it keep their effect, as no transaction is opened here. The temporary UTF-8 copy
    // lives until the call has returned.
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK)
      return QString();
    // The message is copied before it is freed, and a null pointer is replaced by a fixed word, so
    // that a failure can never look like the empty text that means success.
    QString msg = QString::fromUtf8(err ? err : "error");
    sqlite3_free(err);
    return msg;
  }

  // Builds the whole schema in the order of the "scheme" list. A failed ASSERT leaves just this
  // helper, not the test that called it, so later failures in the same test may be mere
  // consequences of the first.
  void CreateAll() {
    for (const QString& name : TableCreateSQL("scheme").split(',')) {
      QString text = TableCreateSQL(name);
      // A name without a text gives an empty string, which SQLite would run without an error, so
      // it has to be caught before Exec.
      ASSERT_FALSE(text.isEmpty()) << name.toStdString();
      ASSERT_EQ(Exec(text), QString()) << name.toStdString();
    }
  }

  // Returns every row of a query as texts; SQLite converts numbers, so callers compare with "0" or
  // use toInt. The function returns a value, which rules out ASSERT, so a failed prepare is
  // reported and gives an empty result.
  std::vector<QStringList> Rows(const QString& sql) {
    std::vector<QStringList> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    // After a failed prepare the statement is still null; the test of st skips the loop, and
    // finalizing null below does nothing.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      QStringList row;
      // The pointer from sqlite3_column_text holds only until the next step or the finalize, so
      // the text is copied at once. An SQL NULL gives a null pointer, which becomes a null
      // QString.
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }

  // Joins two sources, because table_info reports no collation: it supplies the names, types and
  // key flags in declaration order, and the metadata call adds the collation column by column.
  std::vector<Column> Columns(const QString& table) {
    std::vector<Column> cols;
    for (const QStringList& r : Rows("PRAGMA table_info(" + table + ")")) {
      // In a table_info row, 1 is the name, 2 the type and 5 the place in the primary key. That
      // place counts from 1, with 0 for columns outside the key, hence the test for "not 0".
      Column c{r[1], r[2], QString(), r[5] != "0"};
      const char* type = nullptr;
      const char* coll = nullptr;
      // The null database name searches all attached databases, and the null pointers at the end
      // skip the not-null, key and autoincrement answers.
      sqlite3_table_column_metadata(db_, nullptr, table.toUtf8().constData(),
                                    c.name.toUtf8().constData(), &type, &coll, nullptr, nullptr,
                                    nullptr);
      // SQLite answers BINARY for a column declared without COLLATE. It is turned into an empty
      // text, as Cols leaves it, or each such column would differ from the golden list.
      if (coll && QString::fromUtf8(coll) != "BINARY") c.collation = QString::fromUtf8(coll);
      cols.push_back(c);
    }
    return cols;
  }

  // In declaration order (PRAGMA foreign_key_list numbers them backwards).
  std::vector<ForeignKey> ForeignKeys(const QString& table) {
    // The key's number is kept beside it just for sorting. In a foreign_key_list row, 0 is that
    // number, 2 the referenced table, 3 the referring column and 4 the referenced column.
    std::vector<std::pair<int, ForeignKey>> numbered;
    for (const QStringList& r : Rows("PRAGMA foreign_key_list(" + table + ")"))
      numbered.push_back({r[0].toInt(), ForeignKey{r[3], r[2], r[4]}});
    // Higher numbers were declared earlier. In goods, proizv has number 1 and parent has 0, so the
    // descending sort gives proizv, then parent.
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ForeignKey> fks;
    for (const auto& p : numbered) fks.push_back(p.second);
    return fks;
  }

  // Owned by the fixture: opened in SetUp, closed in TearDown and used by the helpers in between.
  sqlite3* db_ = nullptr;
};

// "name TYPE[ COLLATE X][ PRIMARY KEY]" of the golden list below.
std::vector<Column> Cols(const QStringList& decls) {
  // Each declaration is taken apart from its end: first the key words, then the collation, then
  // the split into name and type. In another order the key words would end up inside the collation
  // or the type.
  std::vector<Column> cols;
  for (const QString& s : decls) {
    Column c;
    QString rest = s;
    if (rest.endsWith(" PRIMARY KEY")) {
      c.pk = true;
      // 12 is the length of " PRIMARY KEY" with its leading space.
      rest.chop(12);
    }
    int coll = rest.indexOf(" COLLATE ");
    if (coll >= 0) {
      // 9 is the length of " COLLATE " with both spaces. In "name VARCHAR(500) COLLATE RU" it is
      // found at 17, so the collation starts at 26 and the rest is cut to "name VARCHAR(500)".
      c.collation = rest.mid(coll + 9);
      rest = rest.left(coll);
    }
    // The first space ends the name; whatever follows is the type, so "id INTEGER" splits at 2.
    int sp = rest.indexOf(' ');
    c.name = rest.left(sp);
    c.type = rest.mid(sp + 1);
    cols.push_back(c);
  }
  return cols;
}

// table_info shows standard type names in upper case ("integer" as
// "INTEGER"), so the exact spelling is checked in the creation text too.
void ExpectColumns(const std::vector<Column>& got, const std::vector<Column>& want,
                   const QString& table) {
  // Must be fatal: the loop runs to the size of want and indexes got with the same number.
  ASSERT_EQ(got.size(), want.size()) << table.toStdString();
  const QString text = TableCreateSQL(table);
  for (size_t i = 0; i < want.size(); ++i) {
    // Adds the table and column, such as org.inn, to each failure reported in this pass of the
    // loop.
    SCOPED_TRACE(table.toStdString() + "." + want[i].name.toStdString());
    EXPECT_EQ(got[i].name.toStdString(), want[i].name.toStdString());
    // Both sides are upper-cased because SQLite may change the case of standard type names; the
    // search in the creation text below keeps the case strict.
    EXPECT_EQ(got[i].type.toUpper().toStdString(), want[i].type.toUpper().toStdString());
    EXPECT_EQ(got[i].collation.toStdString(), want[i].collation.toStdString());
    EXPECT_EQ(got[i].pk, want[i].pk);
    const QString decl = want[i].name + " " + want[i].type;
    // A declaration must follow "(" or ", ". Without that, "id INTEGER" would also be found inside
    // "doc_id INTEGER". It also fixes the layout of the texts: one comma and one space between
    // columns.
    EXPECT_TRUE(text.contains("(" + decl + QString(want[i].pk ? " PRIMARY KEY" : "")) ||
                text.contains(", " + decl + QString(want[i].pk ? " PRIMARY KEY" : "")))
        << decl.toStdString();
  }
}

// The expected creation order. It is compared with the "scheme" text, with the tables in the
// database and with the golden list, so a new table has to take the same place in all of them, and
// the count of 57 changes too.
const QStringList kSchemeNames = {
    "org", "podr", "lic", "proizv", "postav", "postav_lic", "goods_group", "goods", "doc",
    "doc_table", "doc_settings", "decl", "decl_11_1", "decl_11_2", "decl_12_1", "decl_12_2",
    "decl_lic", "decl_podr", "settings", "rests", "users", "utm_ttn", "utm_doc", "utm_queries",
    "messages", "utm_formb", "utm_formbr", "utm_cheque", "utm_alccodes", "utm_tts", "utm_goods",
    "sold_marks", "rmk_grid", "rmk_rights", "unreadable_marks", "storno", "unreg_marks",
    "marks_f2", "rmk_net", "ttn_marks", "maket", "utm_mu", "new_marks", "returned_marks",
    "f2_alccodes", "lost_marks", "queries_queue", "goods_rekv", "upd", "decl_7_1", "decl_7_2",
    "decl_8_1", "decl_8_2", "decl_2", "decl_3", "decl_4", "decl_kontr_addr"};

TEST_F(TablesTest, SchemeListsThe57TablesInCreationOrder) {
  QString scheme = TableCreateSQL("scheme");
  // The list is split at commas without trimming, so a space would become part of a name, and a
  // name such as " org" has no text.
  EXPECT_FALSE(scheme.contains(' '));
  QStringList names = scheme.split(',');
  EXPECT_EQ(names, kSchemeNames);
  // The set drops repeats, so this size proves both the count and that no name occurs twice.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 57);
}

TEST_F(TablesTest, EveryTextCreatesItsOwnTableInOrder) {
  CreateAll();
  // Row numbers in sqlite_master follow the order of creation here. The filter on type leaves out
  // the indexes that SQLite makes by itself for keys such as the VARCHAR id of utm_queries.
  auto rows = Rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid");
  QStringList created;
  for (const QStringList& r : rows) created << r[0];
  EXPECT_EQ(created, kSchemeNames);
  // The stored text is the creation text itself (the upgrade chain reads it).
  for (const QString& name : kSchemeNames) {
    auto sql = Rows("SELECT sql FROM sqlite_master WHERE name='" + name + "'");
    // Must be fatal, since the lines below read the first row.
    ASSERT_EQ(sql.size(), 1u);
    // SQLite tidies the start of a statement before storing it, for example upper-casing the first
    // keywords, so equality holds just for a text already written in that form.
    EXPECT_EQ(sql[0][0], TableCreateSQL(name));
    EXPECT_TRUE(sql[0][0].startsWith("CREATE TABLE " + name + "(")) << name.toStdString();
  }
}

TEST_F(TablesTest, OtherNamesGiveNoText) {
  // The lookup is exact: another case, an outer space or two names joined by a comma gives
  // nothing, and so do names outside the schema, such as "marks".
  for (const char* name : {"", "ORG", "Org", "Scheme", "SCHEME", "org ", " org", "marks",
                           "bottles", "marks_f2_old", "sqlite_master", "org,podr"})
    EXPECT_TRUE(TableCreateSQL(name).isEmpty()) << name;
}

// Words the upgrade chain looks for in the stored texts.
TEST_F(TablesTest, TextsKeepTheWordsTheUpgradeChainReads) {
  for (const QString& name : kSchemeNames) {
    QString text = TableCreateSQL(name);
    EXPECT_FALSE(text.contains("varcahr", Qt::CaseInsensitive)) << name.toStdString();
  }
  EXPECT_FALSE(TableCreateSQL("rests").contains("foreign", Qt::CaseInsensitive));
  // Two spellings are sought, one for a separate key clause and one for the reference itself. The
  // bracket after doc keeps the second from matching a longer table name.
  EXPECT_FALSE(TableCreateSQL("doc_table").contains("foreign key(doc)", Qt::CaseInsensitive));
  EXPECT_FALSE(TableCreateSQL("doc_table").contains("references doc(", Qt::CaseInsensitive));

  // Every mark id column is declared LARGEINT, in upper case.
  CreateAll();
  // Counts the columns found, so that a renamed column cannot make the loop pass by checking
  // nothing. The 8 are marka in sold_marks, unreadable_marks, unreg_marks, marks_f2, ttn_marks,
  // returned_marks and lost_marks, plus id in new_marks, where marka is a VARCHAR.
  int markColumns = 0;
  for (const QString& name : kSchemeNames)
    for (const Column& c : Columns(name))
      if ((c.name == "marka" && name != "new_marks") || (name == "new_marks" && c.name == "id")) {
        // LARGEINT contains INT, so SQLite gives the column integer affinity; but just the exact
        // type INTEGER makes a primary key an alias of the rowid, so the two words are not
        // interchangeable.
        EXPECT_EQ(c.type, "LARGEINT") << name.toStdString();
        EXPECT_TRUE(TableCreateSQL(name).contains(c.name + " LARGEINT")) << name.toStdString();
        ++markColumns;
      }
  EXPECT_EQ(markColumns, 8);
}

// Every declared type is one of the schema's spellings and every foreign key
// points at the id of a table of the list: a typo in either would pass
// CREATE TABLE silently.
TEST_F(TablesTest, TypesAndReferencesAreWellFormed) {
  CreateAll();
  // The lookup respects case, so each accepted spelling needs its own entry. Upper-case VARCHAR is
  // recognised by its form below; the lower-case one is accepted with length 50 alone, as in
  // utm_ttn.sender_id.
  const QSet<QString> plainTypes = {"INTEGER", "integer", "BLOB", "float", "FLOAT", "LARGEINT",
                                    "varchar(50)"};
  for (const QString& name : kSchemeNames) {
    SCOPED_TRACE(name.toStdString());
    for (const Column& c : Columns(name)) {
      // "VARCHAR(" has 8 characters and the closing bracket is one more, hence size - 9:
      // "VARCHAR(500)" has 12, so 3 characters from position 8 give 500. A missing or non-numeric
      // length turns into 0 and fails.
      bool varchar = c.type.startsWith("VARCHAR(") && c.type.endsWith(")") &&
                     c.type.mid(8, c.type.size() - 9).toInt() > 0;
      EXPECT_TRUE(varchar || plainTypes.contains(c.type)) << c.name.toStdString() << " "
                                                          << c.type.toStdString();
      EXPECT_TRUE(c.collation.isEmpty() || c.collation == "RU" || c.collation == "NOCASE");
      if (!c.collation.isEmpty()) {
        EXPECT_TRUE(c.type.startsWith("VARCHAR("));
      }
    }
    for (const ForeignKey& fk : ForeignKeys(name)) {
      EXPECT_TRUE(kSchemeNames.contains(fk.table)) << fk;
      // SQLite reports NULL for a reference that names no target column, so each key must spell
      // out id.
      EXPECT_EQ(fk.to, "id") << fk;
    }
  }
  EXPECT_TRUE(Rows("PRAGMA foreign_key_check").empty());
}

// The layout of every table, written down from the design: table name, then
// its columns in order with their declared types as spelled there.
const char* const kGoldenColumns = R"(
org: id INTEGER PRIMARY KEY, inn VARCHAR(12), kpp VARCHAR(9), uuid BLOB, name VARCHAR(500) COLLATE RU, address VARCHAR(500) COLLATE RU, phone VARCHAR(50), email VARCHAR(50) COLLATE NOCASE, ruk VARCHAR(500) COLLATE RU, buh VARCHAR(500) COLLATE RU, fsrar_id VARCHAR(20)
podr: id INTEGER PRIMARY KEY, org INTEGER, kpp VARCHAR(9), name VARCHAR(500) COLLATE RU, address VARCHAR(500) COLLATE RU, short_name VARCHAR(500) COLLATE RU, fsrar_id VARCHAR(20)
lic: id INTEGER PRIMARY KEY, org INTEGER, ser VARCHAR(500) COLLATE RU, vidano VARCHAR(500) COLLATE RU, begin INTEGER, end INTEGER
proizv: id INTEGER PRIMARY KEY, inn VARCHAR(20), kpp VARCHAR(9), name VARCHAR(500) COLLATE RU, full_name VARCHAR(500) COLLATE RU, inostr INTEGER, gln VARCHAR(13), gcp VARCHAR(10), fsrar_id VARCHAR(20), importer INTEGER
postav: id INTEGER PRIMARY KEY, inn VARCHAR(20), kpp VARCHAR(9), name VARCHAR(500) COLLATE RU, full_name VARCHAR(500) COLLATE RU, vid INTEGER, inostr INTEGER, fsrar_id VARCHAR(20)
postav_lic: id INTEGER PRIMARY KEY, postav INTEGER, ser VARCHAR(500) COLLATE RU, vidano VARCHAR(500) COLLATE RU, begin INTEGER, end INTEGER
goods_group: id INTEGER PRIMARY KEY, code VARCHAR(100), name VARCHAR(500) COLLATE RU, parent INTEGER, num INTEGER, level INTEGER
goods: id INTEGER PRIMARY KEY, proizv INTEGER, code VARCHAR(100), barcode VARCHAR(13), name VARCHAR(500) COLLATE RU, price VARCHAR(20), volume float, vid VARCHAR(3), parent INTEGER, not_alco INTEGER, alccode VARCHAR(50), gradus VARCHAR(10), nds VARCHAR(10), taxs VARCHAR(10)
doc: id INTEGER PRIMARY KEY, tip INTEGER, num VARCHAR(100), date INTEGER, org INTEGER, podr INTEGER, podr_pol INTEGER, postav INTEGER, lic INTEGER, ttn VARCHAR(100), imported_doc VARCHAR(300), operation VARCHAR(500) COLLATE RU, itogo float, ttn_id INTEGER
doc_table: id INTEGER PRIMARY KEY, doc INTEGER, num INTEGER, goods INTEGER, amount float, price VARCHAR(20), sum VARCHAR(20), gtd VARCHAR(100), oplata INTEGER, user INTEGER, smena INTEGER, cheque INTEGER, time INTEGER, amount_buh float
doc_settings: id INTEGER PRIMARY KEY, doc integer, flags INTEGER, vid VARCHAR(3), name VARCHAR(100), group_id INTEGER, amount_var INTEGER
decl: id INTEGER PRIMARY KEY, org INTEGER, tip VARCHAR(2), period INTEGER, korr INTEGER, recalc INTEGER, readonly INTEGER
decl_11_1: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p9 INTEGER, p11 INTEGER, p12 INTEGER, p13 INTEGER, p15 INTEGER, p16 INTEGER, p17 INTEGER, p18 INTEGER, p21 INTEGER
decl_11_2: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, lic INTEGER, date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, gtd VARCHAR(100), volume INTEGER
decl_12_1: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p9 INTEGER, p11 INTEGER, p12 INTEGER, p14 INTEGER, p15 INTEGER, p16 INTEGER
decl_12_2: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, gtd VARCHAR(100), volume INTEGER
decl_lic: id INTEGER PRIMARY KEY, decl INTEGER, lic INTEGER
decl_podr: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER
settings: id INTEGER PRIMARY KEY, section VARCHAR(100), subsection VARCHAR(100), name VARCHAR(100), value VARCHAR(100)
rests: id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, goods INTEGER, date INTEGER, doc INTEGER, amount FLOAT
users: id INTEGER PRIMARY KEY, name VARCHAR(100), inn VARCHAR(12), password VARCHAR(100), rights INTEGER, rmk_rights INTEGER
utm_ttn: id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, inout INTEGER, ttn INTEGER, uuid VARCHAR(36), identity VARCHAR(50), tip VARCHAR(50), sender VARCHAR(255), sender_id varchar(50), num VARCHAR(50), date INTEGER, status INTEGER, saved INTEGER, data BLOB, url VARCHAR(250), new INTEGER, new_docs INTEGER, mstatus INTEGER
utm_doc: id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, ttn INTEGER, tts INTEGER, mu INTEGER, uuid VARCHAR(36), vid integer, num VARCHAR(50), date INTEGER, status INTEGER, data BLOB, url VARCHAR(250), new INTEGER
utm_queries: id VARCHAR(36) PRIMARY KEY, date integer, note VARCHAR(250), vid VARCHAR(100), ready INTEGER, data BLOB
messages: id INTEGER PRIMARY KEY, org INTEGER, date INTEGER, read INTEGER, theme VARCHAR(200), content BLOB
utm_formb: id VARCHAR(200) PRIMARY KEY, formb VARCHAR(200), ttn INTEGER
utm_formbr: id VARCHAR(200) PRIMARY KEY, sender VARCHAR(255), sender_id varchar(50), ttn_info VARCHAR(100), alccode VARCHAR(50)
utm_cheque: id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, num VARCHAR(10), shift VARCHAR(10), url VARCHAR(250), data BLOB
utm_alccodes: id VARCHAR(20) PRIMARY KEY, price VARCHAR(20), volume float
utm_tts: id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, vid INTEGER, uuid VARCHAR(36), identity VARCHAR(50), num VARCHAR(10), data BLOB, status INTEGER, new_docs INTEGER, ttn INTEGER, doc_id INTEGER
utm_goods: id VARCHAR(50) PRIMARY KEY, name VARCHAR(200) COLLATE RU, data BLOB, egais INTEGER, producer_id VARCHAR(20)
sold_marks: marka LARGEINT PRIMARY KEY, cheque_id INTEGER, awr_id INTEGER, mu_id INTEGER
rmk_grid: id INTEGER PRIMARY KEY, cheque INTEGER, row INTEGER, col INTEGER, value VARCHAR(200)
rmk_rights: id INTEGER PRIMARY KEY, name VARCHAR(100) COLLATE RU, i1 INTEGER, i2 INTEGER, i3 INTEGER, i4 INTEGER, i5 INTEGER, f1 FLOAT, f2 FLOAT, f3 FLOAT, f4 FLOAT, f5 FLOAT, s1 VARCHAR(20), s2 VARCHAR(20), s3 VARCHAR(20), s4 VARCHAR(20), s5 VARCHAR(20)
unreadable_marks: number VARCHAR(50) PRIMARY KEY, marka LARGEINT
storno: id INTEGER PRIMARY KEY, date integer, goods VARCHAR(150), amount VARCHAR(20), price VARCHAR(20), discount VARCHAR(20), tax VARCHAR(20), sum VARCHAR(20), goods_id VARCHAR(20), mark VARCHAR(68), barcode VARCHAR(13), code VARCHAR(20), ss VARCHAR(20)
unreg_marks: marka LARGEINT PRIMARY KEY, org INTEGER, podr INTEGER, date integer, price VARCHAR(20)
marks_f2: marka LARGEINT PRIMARY KEY, f1 VARCHAR(50), f2 VARCHAR(50), alccode VARCHAR(50)
rmk_net: id INTEGER PRIMARY KEY, name VARCHAR(100) COLLATE RU, org INTEGER, podr INTEGER, directory VARCHAR(500), ex_in INTEGER, ex_out INTEGER
ttn_marks: ttn INTEGER, marka LARGEINT
maket: id INTEGER PRIMARY KEY, name VARCHAR(200) COLLATE RU, data BLOB
utm_mu: id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, vid INTEGER, uuid VARCHAR(36), identity VARCHAR(50), num VARCHAR(10), data BLOB, status INTEGER, new_docs INTEGER, doc_id INTEGER
new_marks: id LARGEINT PRIMARY KEY, marka VARCHAR(150), alccode VARCHAR(50)
returned_marks: marka LARGEINT PRIMARY KEY, ttn_id INTEGER, ttnr_id INTEGER, act_id INTEGER
f2_alccodes: f2 VARCHAR(50) PRIMARY KEY, alccode VARCHAR(50)
lost_marks: marka LARGEINT PRIMARY KEY, f2 VARCHAR(50)
queries_queue: uuid VARCHAR(36), tip VARCHAR(100), param VARCHAR(500), fsrar_id VARCHAR(20), date INTEGER
goods_rekv: id INTEGER PRIMARY KEY, goods INTEGER, name VARCHAR(100), value VARCHAR(500)
upd: id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, idfile VARCHAR(200), sender VARCHAR(255), sender_id varchar(50), num VARCHAR(50), date INTEGER, saved INTEGER, data BLOB, new INTEGER, mstatus INTEGER
decl_7_1: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p10 INTEGER, p11 INTEGER, p12 INTEGER, p14 INTEGER, p15 INTEGER, p16 INTEGER, p17 INTEGER, p20 INTEGER
decl_7_2: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, vozvrat INTEGER, date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, gtd VARCHAR(100), volume INTEGER
decl_8_1: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p9 INTEGER, p11 INTEGER, p12 INTEGER, p13 INTEGER, p15 INTEGER, p16 INTEGER, p17 INTEGER, p18 INTEGER
decl_8_2: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, vozvrat INTEGER, date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, gtd VARCHAR(100), volume INTEGER
decl_2: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, code VARCHAR(3), p7 INTEGER, p8 INTEGER, p9 INTEGER, p10 INTEGER, p12 INTEGER, p13 INTEGER, p14 INTEGER, p16 INTEGER, p17 INTEGER, p18 INTEGER, p19 INTEGER, p21 INTEGER, p22 INTEGER, p23 INTEGER, p26 INTEGER
decl_3: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, code VARCHAR(3), poluch INTEGER, lic INTEGER, vozvrat INTEGER, p12 INTEGER, p13 VARCHAR(100), p14 VARCHAR(100), p15 INTEGER
decl_4: id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, code VARCHAR(3), postav INTEGER, vozvrat INTEGER, p18 INTEGER, p19 VARCHAR(100), p20 VARCHAR(100), p21 INTEGER
decl_kontr_addr: id INTEGER PRIMARY KEY, decl INTEGER, kontr INTEGER, address VARCHAR(500) COLLATE RU
)";

TEST_F(TablesTest, EveryTableHasItsGoldenColumns) {
  CreateAll();
  QStringList tables;
  // Empty parts are skipped because the raw string begins and ends with a line break.
  for (const QString& line : QString::fromUtf8(kGoldenColumns).split('\n', Qt::SkipEmptyParts)) {
    const QString table = line.section(':', 0, 0);
    tables << table;
    // What follows the first colon is trimmed and split at ", ", which works because no type holds
    // a comma. The decl_lic line gives three declarations: "id INTEGER PRIMARY KEY", "decl
    // INTEGER" and "lic INTEGER".
    ExpectColumns(Columns(table), Cols(line.section(':', 1).trimmed().split(", ")), table);
  }
  // Catches a golden line that is missing or out of place, which the loop alone would not notice.
  EXPECT_EQ(tables, kSchemeNames);
}

TEST_F(TablesTest, ForeignKeysInTheirOrder) {
  CreateAll();
  using FKs = std::vector<ForeignKey>;
  // The same four references, in the same order, serve decl_12_2 and decl_8_2.
  const FKs section2 = {{"decl", "decl", "id"}, {"podr", "podr", "id"},
                        {"postav", "postav", "id"}, {"proizv", "proizv", "id"}};
  // An empty list means that the table must have no foreign key at all. A column need not point at
  // the table of its own name: lic goes to postav_lic in decl_11_2 and decl_3 but to lic in
  // decl_lic, while poluch and kontr go to postav.
  const std::vector<std::pair<QString, FKs>> expected = {
      {"goods", {{"proizv", "proizv", "id"}, {"parent", "goods_group", "id"}}},
      {"doc", {{"org", "org", "id"}, {"podr", "podr", "id"}, {"postav", "postav", "id"}}},
      {"doc_table", {{"goods", "goods", "id"}}},
      {"rests", {}},
      {"users", {{"rmk_rights", "rmk_rights", "id"}}},
      {"decl_11_1",
       {{"decl", "decl", "id"}, {"podr", "podr", "id"}, {"proizv", "proizv", "id"}}},
      {"decl_11_2",
       {{"decl", "decl", "id"}, {"podr", "podr", "id"}, {"postav", "postav", "id"},
        {"lic", "postav_lic", "id"}, {"proizv", "proizv", "id"}}},
      {"decl_12_2", section2},
      {"decl_8_2", section2},
      {"decl_3",
       {{"decl", "decl", "id"}, {"podr", "podr", "id"}, {"proizv", "proizv", "id"},
        {"poluch", "postav", "id"}, {"lic", "postav_lic", "id"}}},
      {"decl_4",
       {{"decl", "decl", "id"}, {"podr", "podr", "id"}, {"proizv", "proizv", "id"},
        {"postav", "postav", "id"}}},
      {"decl_lic", {{"decl", "decl", "id"}, {"lic", "lic", "id"}}},
      {"decl_kontr_addr", {{"decl", "decl", "id"}, {"kontr", "postav", "id"}}},
      {"utm_ttn", {{"org", "org", "id"}, {"podr", "podr", "id"}, {"ttn", "utm_ttn", "id"}}},
      {"utm_doc",
       {{"org", "org", "id"}, {"podr", "podr", "id"}, {"ttn", "utm_ttn", "id"},
        {"tts", "utm_tts", "id"}, {"mu", "utm_mu", "id"}}},
      {"ttn_marks", {{"ttn", "utm_ttn", "id"}}},
      {"unreg_marks", {}},
      {"rmk_net", {}},
      {"utm_formb", {}},
  };
  for (const auto& [table, fks] : expected) EXPECT_EQ(ForeignKeys(table), fks) << table.toStdString();
}

// The keys are enforced: a referenced row cannot go, an unreferenced one can,
// and doc_table lines do not hold their document.
TEST_F(TablesTest, ForeignKeysAreEnforced) {
  CreateAll();
  // Referenced rows are inserted before the rows that point at them, since the keys are checked
  // with each statement. The last insert names no columns and so depends on ttn_marks having ttn
  // first and marka second; the mark id may be negative. Must be fatal, because the deletes below
  // need all these rows.
  ASSERT_EQ(Exec("INSERT INTO org(id,name) VALUES(1,'a'); INSERT INTO podr(id,org) VALUES(1,1);"
                 "INSERT INTO goods(id,name) VALUES(1,'g');"
                 "INSERT INTO doc(id,org,podr) VALUES(5,1,1);"
                 "INSERT INTO doc_table(doc,goods) VALUES(5,1);"
                 "INSERT INTO utm_ttn(id,org) VALUES(7,1); INSERT INTO ttn_marks VALUES(7,-42);"),
            QString());
  // The organisation is held by document 5 and by utm_ttn row 7. A refused delete changes nothing,
  // so the next checks still find their rows.
  EXPECT_TRUE(Exec("DELETE FROM org WHERE id=1").contains("FOREIGN KEY"));
  EXPECT_TRUE(Exec("DELETE FROM goods WHERE id=1").contains("FOREIGN KEY"));
  EXPECT_TRUE(Exec("DELETE FROM utm_ttn WHERE id=7").contains("FOREIGN KEY"));
  EXPECT_EQ(Exec("DELETE FROM doc WHERE id=5"), QString());
  // users refers to a table created after it.
  EXPECT_TRUE(Exec("INSERT INTO users(name,rmk_rights) VALUES('u',3)").contains("FOREIGN KEY"));
  // The same insert passes once right 3 exists. SQLite looks for the referenced row when data is
  // written, not when the table is created, which is why users may come before rmk_rights in the
  // creation order.
  EXPECT_EQ(Exec("INSERT INTO rmk_rights(id,name) VALUES(3,'r');"
                 "INSERT INTO users(name,rmk_rights) VALUES('u',3)"),
            QString());
}

}  // namespace
