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
  int r = std::memcmp(s1, s2, std::min(n1, n2));
  return r != 0 ? r : n1 - n2;
}

struct Column {
  QString name;
  QString type;
  QString collation;  // empty = BINARY
  bool pk = false;
};

struct ForeignKey {
  QString from;
  QString table;
  QString to;
  bool operator==(const ForeignKey& o) const {
    return from == o.from && table == o.table && to == o.to;
  }
};

std::ostream& operator<<(std::ostream& os, const ForeignKey& fk) {
  return os << fk.from.toStdString() << "->" << fk.table.toStdString() << "("
            << fk.to.toStdString() << ")";
}

class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ASSERT_EQ(sqlite3_create_collation_v2(db_, "RU", SQLITE_UTF8, nullptr, CompareBytes, nullptr),
              SQLITE_OK);
    Exec("PRAGMA foreign_keys=ON");
  }
  void TearDown() override { sqlite3_close(db_); }

  // Empty text on success, else SQLite's message.
  QString Exec(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK)
      return QString();
    QString msg = QString::fromUtf8(err ? err : "error");
    sqlite3_free(err);
    return msg;
  }

  void CreateAll() {
    for (const QString& name : TableCreateSQL("scheme").split(',')) {
      QString text = TableCreateSQL(name);
      ASSERT_FALSE(text.isEmpty()) << name.toStdString();
      ASSERT_EQ(Exec(text), QString()) << name.toStdString();
    }
  }

  std::vector<QStringList> Rows(const QString& sql) {
    std::vector<QStringList> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      QStringList row;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }

  std::vector<Column> Columns(const QString& table) {
    std::vector<Column> cols;
    for (const QStringList& r : Rows("PRAGMA table_info(" + table + ")")) {
      Column c{r[1], r[2], QString(), r[5] != "0"};
      const char* type = nullptr;
      const char* coll = nullptr;
      sqlite3_table_column_metadata(db_, nullptr, table.toUtf8().constData(),
                                    c.name.toUtf8().constData(), &type, &coll, nullptr, nullptr,
                                    nullptr);
      if (coll && QString::fromUtf8(coll) != "BINARY") c.collation = QString::fromUtf8(coll);
      cols.push_back(c);
    }
    return cols;
  }

  // In declaration order (PRAGMA foreign_key_list numbers them backwards).
  std::vector<ForeignKey> ForeignKeys(const QString& table) {
    std::vector<std::pair<int, ForeignKey>> numbered;
    for (const QStringList& r : Rows("PRAGMA foreign_key_list(" + table + ")"))
      numbered.push_back({r[0].toInt(), ForeignKey{r[3], r[2], r[4]}});
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ForeignKey> fks;
    for (const auto& p : numbered) fks.push_back(p.second);
    return fks;
  }

  sqlite3* db_ = nullptr;
};

// "name TYPE[ COLLATE X][ PK]" shorthand for the expected layouts below.
std::vector<Column> Cols(const QStringList& decls) {
  std::vector<Column> cols;
  for (const QString& s : decls) {
    Column c;
    QString rest = s;
    if (rest.endsWith(" PK")) {
      c.pk = true;
      rest.chop(3);
    }
    int coll = rest.indexOf(" COLLATE ");
    if (coll >= 0) {
      c.collation = rest.mid(coll + 9);
      rest = rest.left(coll);
    }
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
  ASSERT_EQ(got.size(), want.size()) << table.toStdString();
  const QString text = TableCreateSQL(table);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(table.toStdString() + "." + want[i].name.toStdString());
    EXPECT_EQ(got[i].name.toStdString(), want[i].name.toStdString());
    EXPECT_EQ(got[i].type.toUpper().toStdString(), want[i].type.toUpper().toStdString());
    EXPECT_EQ(got[i].collation.toStdString(), want[i].collation.toStdString());
    EXPECT_EQ(got[i].pk, want[i].pk);
    const QString decl = want[i].name + " " + want[i].type;
    EXPECT_TRUE(text.contains("(" + decl + QString(want[i].pk ? " PRIMARY KEY" : "")) ||
                text.contains(", " + decl + QString(want[i].pk ? " PRIMARY KEY" : "")))
        << decl.toStdString();
  }
}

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
  EXPECT_FALSE(scheme.contains(' '));
  QStringList names = scheme.split(',');
  EXPECT_EQ(names, kSchemeNames);
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 57);
}

TEST_F(TablesTest, EveryTextCreatesItsOwnTableInOrder) {
  CreateAll();
  auto rows = Rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid");
  QStringList created;
  for (const QStringList& r : rows) created << r[0];
  EXPECT_EQ(created, kSchemeNames);
  // The stored text is the creation text itself (the upgrade chain reads it).
  for (const QString& name : kSchemeNames) {
    auto sql = Rows("SELECT sql FROM sqlite_master WHERE name='" + name + "'");
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_EQ(sql[0][0], TableCreateSQL(name));
    EXPECT_TRUE(sql[0][0].startsWith("CREATE TABLE " + name + "(")) << name.toStdString();
  }
}

TEST_F(TablesTest, OtherNamesGiveNoText) {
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
  EXPECT_FALSE(TableCreateSQL("doc_table").contains("foreign key(doc)", Qt::CaseInsensitive));
  EXPECT_FALSE(TableCreateSQL("doc_table").contains("references doc(", Qt::CaseInsensitive));

  // Every mark id column is declared LARGEINT, in upper case.
  CreateAll();
  int markColumns = 0;
  for (const QString& name : kSchemeNames)
    for (const Column& c : Columns(name))
      if ((c.name == "marka" && name != "new_marks") || (name == "new_marks" && c.name == "id")) {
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
  const QSet<QString> plainTypes = {"INTEGER", "integer", "BLOB", "float", "FLOAT", "LARGEINT",
                                    "varchar(50)"};
  for (const QString& name : kSchemeNames) {
    SCOPED_TRACE(name.toStdString());
    for (const Column& c : Columns(name)) {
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
      EXPECT_EQ(fk.to, "id") << fk;
    }
  }
  EXPECT_TRUE(Rows("PRAGMA foreign_key_check").empty());
}

TEST_F(TablesTest, LayoutsOfTheCompactAndMixedTables) {
  CreateAll();
  const QString pkId = "id INTEGER PK";
  const QStringList section2 = {pkId, "decl INTEGER", "podr INTEGER", "postav INTEGER",
                                "vozvrat INTEGER", "date_zak INTEGER", "ttn VARCHAR(100)",
                                "code VARCHAR(3)", "proizv INTEGER", "gtd VARCHAR(100)",
                                "volume INTEGER"};
  const std::vector<std::pair<QString, QStringList>> layouts = {
      {"org",
       {pkId, "inn VARCHAR(12)", "kpp VARCHAR(9)", "uuid BLOB", "name VARCHAR(500) COLLATE RU",
        "address VARCHAR(500) COLLATE RU", "phone VARCHAR(50)",
        "email VARCHAR(50) COLLATE NOCASE", "ruk VARCHAR(500) COLLATE RU",
        "buh VARCHAR(500) COLLATE RU", "fsrar_id VARCHAR(20)"}},
      {"decl_2",
       {pkId, "decl INTEGER", "podr INTEGER", "proizv INTEGER", "code VARCHAR(3)", "p7 INTEGER",
        "p8 INTEGER", "p9 INTEGER", "p10 INTEGER", "p12 INTEGER", "p13 INTEGER", "p14 INTEGER",
        "p16 INTEGER", "p17 INTEGER", "p18 INTEGER", "p19 INTEGER", "p21 INTEGER", "p22 INTEGER",
        "p23 INTEGER", "p26 INTEGER"}},
      {"decl_7_2", section2},
      {"decl_8_2", section2},
      {"decl_3",
       {pkId, "decl INTEGER", "podr INTEGER", "proizv INTEGER", "code VARCHAR(3)",
        "poluch INTEGER", "lic INTEGER", "vozvrat INTEGER", "p12 INTEGER", "p13 VARCHAR(100)",
        "p14 VARCHAR(100)", "p15 INTEGER"}},
      {"utm_ttn",
       {pkId, "org INTEGER", "podr INTEGER", "inout INTEGER", "ttn INTEGER", "uuid VARCHAR(36)",
        "identity VARCHAR(50)", "tip VARCHAR(50)", "sender VARCHAR(255)", "sender_id varchar(50)",
        "num VARCHAR(50)", "date INTEGER", "status INTEGER", "saved INTEGER", "data BLOB",
        "url VARCHAR(250)", "new INTEGER", "new_docs INTEGER", "mstatus INTEGER"}},
      {"doc_table",
       {pkId, "doc INTEGER", "num INTEGER", "goods INTEGER", "amount float", "price VARCHAR(20)",
        "sum VARCHAR(20)", "gtd VARCHAR(100)", "oplata INTEGER", "user INTEGER", "smena INTEGER",
        "cheque INTEGER", "time INTEGER", "amount_buh float"}},
      {"unreg_marks",
       {"marka LARGEINT PK", "org INTEGER", "podr INTEGER", "date integer", "price VARCHAR(20)"}},
      {"ttn_marks", {"ttn INTEGER", "marka LARGEINT"}},
      {"new_marks", {"id LARGEINT PK", "marka VARCHAR(150)", "alccode VARCHAR(50)"}},
      {"queries_queue",
       {"uuid VARCHAR(36)", "tip VARCHAR(100)", "param VARCHAR(500)", "fsrar_id VARCHAR(20)",
        "date INTEGER"}},
      {"rmk_rights",
       {pkId, "name VARCHAR(100) COLLATE RU", "i1 INTEGER", "i2 INTEGER", "i3 INTEGER",
        "i4 INTEGER", "i5 INTEGER", "f1 FLOAT", "f2 FLOAT", "f3 FLOAT", "f4 FLOAT", "f5 FLOAT",
        "s1 VARCHAR(20)", "s2 VARCHAR(20)", "s3 VARCHAR(20)", "s4 VARCHAR(20)", "s5 VARCHAR(20)"}},
      {"storno",
       {pkId, "date integer", "goods VARCHAR(150)", "amount VARCHAR(20)", "price VARCHAR(20)",
        "discount VARCHAR(20)", "tax VARCHAR(20)", "sum VARCHAR(20)", "goods_id VARCHAR(20)",
        "mark VARCHAR(68)", "barcode VARCHAR(13)", "code VARCHAR(20)", "ss VARCHAR(20)"}},
  };
  for (const auto& [table, decls] : layouts) ExpectColumns(Columns(table), Cols(decls), table);
}

TEST_F(TablesTest, ForeignKeysInTheirOrder) {
  CreateAll();
  using FKs = std::vector<ForeignKey>;
  const FKs section2 = {{"decl", "decl", "id"}, {"podr", "podr", "id"},
                        {"postav", "postav", "id"}, {"proizv", "proizv", "id"}};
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
  ASSERT_EQ(Exec("INSERT INTO org(id,name) VALUES(1,'a'); INSERT INTO podr(id,org) VALUES(1,1);"
                 "INSERT INTO goods(id,name) VALUES(1,'g');"
                 "INSERT INTO doc(id,org,podr) VALUES(5,1,1);"
                 "INSERT INTO doc_table(doc,goods) VALUES(5,1);"
                 "INSERT INTO utm_ttn(id,org) VALUES(7,1); INSERT INTO ttn_marks VALUES(7,-42);"),
            QString());
  EXPECT_TRUE(Exec("DELETE FROM org WHERE id=1").contains("FOREIGN KEY"));
  EXPECT_TRUE(Exec("DELETE FROM goods WHERE id=1").contains("FOREIGN KEY"));
  EXPECT_TRUE(Exec("DELETE FROM utm_ttn WHERE id=7").contains("FOREIGN KEY"));
  EXPECT_EQ(Exec("DELETE FROM doc WHERE id=5"), QString());
  // users refers to a table created after it.
  EXPECT_TRUE(Exec("INSERT INTO users(name,rmk_rights) VALUES('u',3)").contains("FOREIGN KEY"));
  EXPECT_EQ(Exec("INSERT INTO rmk_rights(id,name) VALUES(3,'r');"
                 "INSERT INTO users(name,rmk_rights) VALUES('u',3)"),
            QString());
}

}  // namespace
