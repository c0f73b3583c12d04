#include "core/db_upgrade.h"

#include <sqlite3.h>

#include <QSet>
#include <optional>
#include <set>
#include <vector>

#include "core/datamodule.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/settings.h"

namespace {

TUpgradeServices services;

// ---------------------------------------------------------------------------
// Reading the schema and the version

const char* const kVersionWhere = " FROM settings WHERE section='DATAMODULE' AND subsection='' AND name='VER'";

QString ReadValue(const QString& sql, const QList<QVariant>& params = {}) {
  TPreparedSQL q(*dm, sql);
  return q.FirstValue(params);
}

QString ReadVersion() { return ReadValue(QStringLiteral("SELECT value") + QLatin1String(kVersionWhere)); }

void SetVersion(int version) {
  const QString id = ReadValue(QStringLiteral("SELECT id") + QLatin1String(kVersionWhere));
  if (id.isEmpty()) {
    TPreparedSQL(*dm, QStringLiteral("INSERT INTO settings (section, subsection, name, value) "
                                     "VALUES ('DATAMODULE', '', 'VER', ?)"))
        .Exec({QString::number(version)});
  } else {
    // The value column has text affinity: the number is stored as its digits.
    TPreparedSQL(*dm, QStringLiteral("UPDATE settings SET value=? WHERE id=?")).Exec({qint64(version), id.toLongLong()});
  }
}

// The creation text of a table as stored; empty when there is no such table.
QString CreationText(const char* table) {
  return ReadValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"),
                   {QString::fromLatin1(table)});
}

bool TableExists(const char* table) {
  return !ReadValue(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"),
                    {QString::fromLatin1(table)})
              .isEmpty();
}

// Creation texts are plain ASCII; only its letters are lowered.
QString AsciiLower(QString text) {
  for (QChar& c : text)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return text;
}

bool TextHas(const char* table, const char* word) {
  return AsciiLower(CreationText(table)).contains(QLatin1String(word));
}

// A column is missing when the table exists and its creation text lacks the
// word; a table that does not exist gets nothing.
bool Missing(const char* table, const char* word) {
  const QString text = CreationText(table);
  return !text.isEmpty() && !AsciiLower(text).contains(QLatin1String(word));
}

bool HasRows(const char* table) {
  return ReadValue(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)) != QLatin1String("0");
}

// ---------------------------------------------------------------------------
// Statements

void Exec(const char* sql) { dm->ExecSQL(TSqlText(QString::fromUtf8(sql)), false); }
void Direct(const char* sql) { dm->ExecDirect(TSqlText(QString::fromUtf8(sql))); }

void AddColumn(const char* table, const char* word, const char* sql) {
  if (Missing(table, word)) Exec(sql);
}

template <typename F>
const F& Service(const F& f, const char* name) {
  if (!f) throw Exception(QStringLiteral("Не подключена служба обновления базы данных: ") + QLatin1String(name));
  return f;
}

// ---------------------------------------------------------------------------
// The frame of the steps that rebuild tables

// Foreign keys can be switched only outside a transaction, so a rebuilding
// step ends the running one, switches them off and only then opens its own:
// the rename, copy and drop of a rebuild then commit or roll back together
// and no half-renamed table is ever left behind. Renames keep the references
// of other tables as they are written (SQLite would otherwise point them at
// the *_old table that is dropped a moment later). Whatever happens, both
// switches are back before the next step.
class TRebuildFrame {
 public:
  TRebuildFrame() {
    try {
      dm->Rollback();
      Direct("PRAGMA foreign_keys=OFF;");
      Direct("PRAGMA legacy_alter_table=ON;");
      // A transaction left open would make the switch a silent no-op, and a
      // rename with foreign keys on would rewrite the references after all.
      const bool off = ReadValue(QStringLiteral("PRAGMA foreign_keys")) == QLatin1String("0");
      dm->Rollback();  // the check itself opened a transaction
      if (!off) throw EDatabaseError(QStringLiteral("Не удалось отключить внешние ключи"));
    } catch (...) {
      Restore();
      throw;
    }
  }
  ~TRebuildFrame() { Restore(); }
  TRebuildFrame(const TRebuildFrame&) = delete;
  TRebuildFrame& operator=(const TRebuildFrame&) = delete;

 private:
  static void Restore() {
    try {
      dm->Rollback();
      Direct("PRAGMA legacy_alter_table=OFF;");
      Direct("PRAGMA foreign_keys=ON;");
    } catch (const std::exception&) {  // nothing better to do in a destructor
    }
  }
};

// ---------------------------------------------------------------------------
// Steps

struct TStep {
  const char* from;  // the version text the step applies to; "" for no version row
  int to;
  bool rebuild;  // runs in a TRebuildFrame
  void (*changes)();
  void (*after)() = nullptr;  // after the commit; its errors are ignored
};

void RebuildUtmTts() {
  Direct("ALTER TABLE utm_tts RENAME TO utm_tts_old");
  Direct(
      "CREATE TABLE utm_tts( id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, vid INTEGER, "
      "uuid VARCHAR(36), identity VARCHAR(50), num VARCHAR(10), data BLOB, status INTEGER, new_docs INTEGER, "
      "ttn INTEGER, FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id), "
      "FOREIGN KEY(ttn) REFERENCES utm_ttn(id))");
  Direct(
      "INSERT INTO utm_tts SELECT id, org, podr, date, vid, uuid, identity, num, data, status, new_docs, ttn "
      "FROM utm_tts_old");
  Direct("DROP TABLE utm_tts_old");
}

void StepNoVersion() {
  AddColumn("goods_group", "num integer", "ALTER TABLE goods_group ADD COLUMN num INTEGER");
  AddColumn("goods_group", "level integer", "ALTER TABLE goods_group ADD COLUMN level INTEGER");
  // The ledger rebuild writes the checkpoints of every correction of rests
  // before the current rests, so it takes the place of writing them here.
  Exec("DELETE FROM rests");
  Service(services.RebuildAllRests, "RebuildAllRests")();
}

void Step13() {
  AddColumn("org", "fsrar_id", "ALTER TABLE org ADD COLUMN fsrar_id VARCHAR(20)");
  AddColumn("goods", "alccode", "ALTER TABLE goods ADD COLUMN alccode VARCHAR(50)");
  AddColumn("doc", "ttn_id", "ALTER TABLE doc ADD COLUMN ttn_id INTEGER");
  AddColumn("postav", "fsrar_id", "ALTER TABLE postav ADD COLUMN fsrar_id VARCHAR(20)");
  AddColumn("proizv", "fsrar_id", "ALTER TABLE proizv ADD COLUMN fsrar_id VARCHAR(20)");
}

void Step14() {
  AddColumn("podr", "fsrar_id", "ALTER TABLE podr ADD COLUMN fsrar_id VARCHAR(20)");
  AddColumn("utm_ttn", "podr", "ALTER TABLE utm_ttn ADD COLUMN podr VARCHAR(20) REFERENCES podr(id)");
  AddColumn("utm_doc", "podr", "ALTER TABLE utm_doc ADD COLUMN podr VARCHAR(20) REFERENCES podr(id)");
}

void Step17() {
  AddColumn("utm_queries", "ready", "ALTER TABLE utm_queries ADD COLUMN ready INTEGER");
  AddColumn("utm_queries", "vid", "ALTER TABLE utm_queries ADD COLUMN vid VARCHAR(100)");
}

void Step18() { AddColumn("goods", "gradus", "ALTER TABLE goods ADD COLUMN gradus VARCHAR(10)"); }

void Step19() {
  if (!Missing("utm_doc", "tts")) return;
  Exec("ALTER TABLE utm_doc RENAME TO utm_doc_old");
  Exec(
      "CREATE TABLE utm_doc(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, ttn INTEGER, tts INTEGER, "
      "uuid VARCHAR(36), vid integer, num VARCHAR(50), date INTEGER, status INTEGER, data BLOB, "
      "url VARCHAR(250), new INTEGER, FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES "
      "podr(id), FOREIGN KEY(ttn) REFERENCES utm_ttn(id), FOREIGN KEY(tts) REFERENCES utm_tts(id))");
  Exec(
      "INSERT INTO utm_doc SELECT id, org, podr, ttn, NULL, uuid, vid, num, date, status, data, url, new "
      "FROM utm_doc_old");
  Exec("DROP TABLE utm_doc_old");
}

// Product cards are fetched again.
void DeleteUtmGoods() { Exec("DELETE FROM utm_goods"); }

void Step21() { AddColumn("utm_tts", "ttn", "ALTER TABLE utm_tts ADD COLUMN ttn INTEGER REFERENCES utm_ttn(id)"); }

// The old marks table rebuilt from the stored EGAIS cheques.
void Step24() {
  if (!TSettings::GetBool(QStringLiteral("SYSTEM"), QString(), QStringLiteral("EGAIS_DOUBLE_CONTROL"), false))
    return;
  // Without the registered cheque schema no Bottle would be read and the
  // table would be emptied silently.
  if (NodeAttrInfos(QStringLiteral("TN_CHEQUE")).empty())
    throw Exception(QStringLiteral("Не зарегистрирован класс узлов TN_CHEQUE"));
  Exec("DELETE FROM marks");
  // One look-up per bottle.
  Exec("CREATE INDEX IF NOT EXISTS ix_marks_marka ON marks(marka)");
  TPreparedSQL cheques(*dm, QStringLiteral("SELECT id, data FROM utm_cheque ORDER BY date"));
  TPreparedSQL count(*dm, QStringLiteral("SELECT COUNT(*) FROM marks WHERE marka=?"));
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO marks (marka, cheque_id) VALUES (?, ?)"));
  TPreparedSQL remove(*dm, QStringLiteral("DELETE FROM marks WHERE marka=?"));
  const TNodeClass cls("TN_CHEQUE");
  cheques.Open();
  while (cheques.Next()) {
    const QVariant id = cheques.Value(0);
    const QVariant data = cheques.Value(1);
    const QByteArray bytes = data.typeId() == QMetaType::QByteArray ? data.toByteArray() : data.toString().toUtf8();
    auto cheque = TNode::CreateFromBlob(cls, bytes, false, false);
    for (const auto& bottle : cheque->Children) {
      if (!SameNodeName(bottle->Name, QStringLiteral("Bottle"))) continue;
      const QString barcode = bottle->GetValue(QStringLiteral("barcode"));
      if (bottle->GetValue(QStringLiteral("price")).contains(QLatin1Char('-')))
        remove.Exec({barcode});
      else if (count.FirstValue({barcode}) == QLatin1String("0"))
        insert.Exec({barcode, id});
    }
  }
}

void Step25() { Exec("DELETE FROM utm_goods WHERE NOT (lower(data) LIKE '%unittype%')"); }

void Step27() {
  if (HasRows("utm_tts") && TextHas("utm_tts", "varcahr")) RebuildUtmTts();
}

void Step28() {
  Step27();
  if (HasRows("doc_table") && TextHas("doc_table", "foreign key(doc)")) {
    Direct("ALTER TABLE doc_table RENAME TO doc_table_old");
    Direct(
        "CREATE TABLE doc_table( id INTEGER PRIMARY KEY, doc INTEGER, num INTEGER, goods INTEGER, amount float, "
        "price VARCHAR(20), sum VARCHAR(20), gtd VARCHAR(100), FOREIGN KEY(goods) REFERENCES goods(id) )");
    Direct("INSERT INTO doc_table SELECT id, doc, num, goods, amount, price, sum, gtd FROM doc_table_old");
    Direct("DROP TABLE doc_table_old");
  }
}

void Step29() { AddColumn("users", "inn", "ALTER TABLE users ADD COLUMN inn VARCHAR(12)"); }

void Step30() {
  AddColumn("doc_table", "oplata", "ALTER TABLE doc_table ADD COLUMN oplata INTEGER");
  AddColumn("doc_table", "user", "ALTER TABLE doc_table ADD COLUMN user INTEGER");
  AddColumn("doc_table", "cheque", "ALTER TABLE doc_table ADD COLUMN cheque INTEGER");
  AddColumn("doc_table", "smena", "ALTER TABLE doc_table ADD COLUMN smena INTEGER");
}

void Step32() { AddColumn("utm_goods", "egais", "ALTER TABLE utm_goods ADD COLUMN egais INTEGER"); }

void Step33() {
  AddColumn("users", "rmk_rights", "ALTER TABLE users ADD COLUMN rmk_rights INTEGER REFERENCES rmk_rights(id)");
  if (!HasRows("users")) return;
  TPreparedSQL(*dm, QStringLiteral("INSERT INTO rmk_rights (id, name) VALUES (1, ?)"))
      .Exec({QStringLiteral("без ограничений")});
  Exec("UPDATE users SET rmk_rights=1");
}

void AddDocTableTime() { AddColumn("doc_table", "time", "ALTER TABLE doc_table ADD COLUMN time INTEGER"); }

void Step34() {
  if (TextHas("utm_tts", "varcahr")) RebuildUtmTts();
  AddDocTableTime();
}

// Documents whose total exceeds the sum of their lines get that sum.
void Step35() {
  struct Fix {
    qint64 id;
    double itogo;
  };
  std::vector<Fix> fixes;
  {
    // Line sums as typed ("3 500,00") are the figures they show, not the
    // figure before their first blank.
    TPreparedSQL q(*dm, QStringLiteral("SELECT doc.id AS id, dt.sum AS itogo FROM doc INNER JOIN (SELECT doc, "
                                       "sum(%1) AS sum FROM doc_table GROUP BY doc) AS dt ON doc.id=dt.doc "
                                       "WHERE doc.itogo-dt.sum>0.001")
                            .arg(SqlNumberValue(QStringLiteral("sum"))));
    q.Open();
    while (q.Next()) fixes.push_back({q.Value(0).toLongLong(), q.Value(1).toDouble()});
  }
  TPreparedSQL update(*dm, QStringLiteral("UPDATE doc SET itogo=? WHERE id=?"));
  for (const Fix& f : fixes) update.Exec({QString::number(f.itogo, 'f', 5).toDouble(), f.id});
}

bool restsRebuilt = false;

void Step36() {
  restsRebuilt = false;
  AddDocTableTime();
  if (TextHas("rests", "foreign")) {
    Direct("DROP TABLE rests");
    Direct(
        "CREATE TABLE rests( id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, goods INTEGER, date INTEGER, "
        "doc INTEGER, amount FLOAT)");
    restsRebuilt = true;
  }
}

void AfterStep36() {
  if (!restsRebuilt) return;
  restsRebuilt = false;
  try {
    Service(services.RebuildAllRests, "RebuildAllRests")();
    dm->Commit();
  } catch (const std::exception&) {
    dm->Rollback();  // the table stays empty until the next recalculation
  }
}

void Step37() { AddColumn("doc_table", "amount_buh", "ALTER TABLE doc_table ADD COLUMN amount_buh float"); }
void Step38() { AddColumn("rmk_grid", "cheque", "ALTER TABLE rmk_grid ADD COLUMN cheque INTEGER"); }
void Step39() { AddColumn("proizv", "importer", "ALTER TABLE proizv ADD COLUMN importer INTEGER"); }

// Stored column widths of two report grids are reset.
void Step40() {
  Exec("DELETE FROM settings WHERE subsection='VEDOMOST_GRID_COL_WIDTH'");
  Exec("DELETE FROM settings WHERE subsection='SALES_GRID_COL_WIDTH_CODE'");
}

void Step41() { AddColumn("marks", "awr_id", "ALTER TABLE marks ADD COLUMN awr_id INTEGER"); }
void Step42() { AddColumn("utm_ttn", "mstatus", "ALTER TABLE utm_ttn ADD COLUMN mstatus INTEGER"); }

void Step43() {
  Direct("DROP TABLE utm_goods");
  Direct(
      "CREATE TABLE utm_goods(id VARCHAR(50) PRIMARY KEY, name  VARCHAR(200) COLLATE RU, data BLOB, egais INTEGER, "
      "producer_id VARCHAR(20))");
}

void Step44() {
  if (!TextHas("utm_cheque", "varcahr")) return;
  Direct("ALTER TABLE utm_cheque RENAME TO utm_cheque_old");
  Direct(
      "CREATE TABLE utm_cheque( id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, num VARCHAR(10), "
      "shift VARCHAR(10), url VARCHAR(250), data BLOB, FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) "
      "REFERENCES podr(id))");
  Direct("INSERT INTO utm_cheque SELECT id, org, podr, date, num, shift, url, data FROM utm_cheque_old");
  Direct("DROP TABLE utm_cheque_old");
}

void Step45() { AddColumn("utm_queries", "data", "ALTER TABLE utm_queries ADD COLUMN data BLOB"); }

// The mark id of a text, hashed from the UTF-8 bytes SQLite holds.
void SqlMarkId(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  sqlite3_result_int64(ctx, services.MarkIdValue(QByteArrayView(text, sqlite3_value_bytes(argv[0]))));
}

// True when a unique index over all rows of the table holds its marka
// column alone.
bool UniqueMarks(const char* table) {
  return ReadValue(QStringLiteral("SELECT count(*) FROM pragma_index_list(?1) l WHERE l.\"unique\" AND NOT l.partial "
                                  "AND (SELECT group_concat(name) FROM pragma_index_info(l.name))='marka'"),
                   {QString::fromLatin1(table)}) != QLatin1String("0");
}

// Excise marks stored as 64-bit ids instead of texts.
void Step46() {
  if (!TableExists("bottles"))
    Direct("CREATE TABLE bottles(marka VARCHAR(68), org INTEGER, podr INTEGER, date integer, price VARCHAR(20))");
  if (!TableExists("failed_marks"))
    Direct("CREATE TABLE failed_marks(number VARCHAR(50) PRIMARY KEY, marka VARCHAR(68))");
  Direct("DELETE FROM new_marks");

  // The ids come from a function registered on the connection for this
  // step, computed where each row is copied: no join back by text. A table
  // that holds ids already keeps them.
  TSqlMarkIdFunction markId;
  QSet<QString> holdsIds;
  for (const char* table : {"marks", "failed_marks", "bottles", "marks_f2", "ttn_marks"})
    if (CreationText(table).contains(QLatin1String("LARGEINT"))) holdsIds.insert(QLatin1String(table));
  const auto copy = [&](const char* sql, const char* table) {
    const QString id = holdsIds.contains(QLatin1String(table)) ? QStringLiteral("marka")
                                                               : QStringLiteral("upgrade_mark_id(marka)");
    dm->ExecDirect(TSqlText(QString::fromLatin1(sql).arg(id)));
  };
  // Every table that still holds mark texts adds its marks, table by table.
  // A text already there is skipped; another text with the same id breaks
  // the key of new_marks and fails the step, so no mark takes another's id.
  const bool hasMarks = TableExists("marks");
  bool first = true;
  for (const char* table : {"marks", "failed_marks", "bottles", "marks_f2", "ttn_marks"}) {
    if ((!hasMarks && qstrcmp(table, "marks") == 0) || holdsIds.contains(QLatin1String(table))) continue;
    // The first table (the sold marks, the most) finds new_marks empty; a
    // table whose key is the mark has no text twice, and DISTINCT over it
    // would make the statement half as slow again.
    const QString known = first ? QString()
                                : QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM new_marks n "
                                                 "WHERE n.id=upgrade_mark_id(t.marka) AND n.marka=t.marka)");
    const QLatin1String distinct(UniqueMarks(table) ? "" : "DISTINCT ");
    dm->ExecDirect(TSqlText(
        QStringLiteral("INSERT INTO new_marks (id, marka, alccode) SELECT upgrade_mark_id(t.marka), t.marka, '' "
                       "FROM (SELECT %1marka FROM %2 WHERE marka IS NOT NULL) t")
            .arg(distinct, QLatin1String(table)) +
        known));
    first = false;
  }

  if (hasMarks)
    copy("INSERT INTO sold_marks SELECT %1, cheque_id, awr_id, NULL FROM marks WHERE marka IS NOT NULL", "marks");
  copy("INSERT INTO unreadable_marks SELECT number, %1 FROM failed_marks WHERE marka IS NOT NULL", "failed_marks");
  copy("INSERT INTO unreg_marks SELECT %1, org, podr, date, NULL FROM bottles WHERE marka IS NOT NULL", "bottles");
  Direct("ALTER TABLE marks_f2 RENAME TO marks_f2_old");
  Direct("CREATE TABLE marks_f2(marka LARGEINT PRIMARY KEY, f1 VARCHAR(50), f2 VARCHAR(50), alccode VARCHAR(50))");
  copy("INSERT INTO marks_f2 SELECT %1, f1, f2, alccode FROM marks_f2_old WHERE marka IS NOT NULL", "marks_f2");
  Direct("ALTER TABLE ttn_marks RENAME TO ttn_marks_old");
  Direct("CREATE TABLE ttn_marks(ttn INTEGER, marka LARGEINT, FOREIGN KEY(ttn) REFERENCES utm_ttn(id))");
  copy("INSERT INTO ttn_marks SELECT ttn, %1 FROM ttn_marks_old WHERE marka IS NOT NULL", "ttn_marks");
  AddColumn("utm_doc", "mu", "ALTER TABLE utm_doc ADD COLUMN mu INTEGER REFERENCES utm_mu(id)");
}

void Step47() {
  AddColumn("utm_tts", "doc_id", "ALTER TABLE utm_tts ADD COLUMN doc_id INTEGER");
  AddColumn("utm_mu", "doc_id", "ALTER TABLE utm_mu ADD COLUMN doc_id INTEGER");
}

void Step48() { AddColumn("goods", "nds", "ALTER TABLE goods ADD COLUMN nds VARCHAR(10)"); }
void Step49() { AddColumn("utm_formbr", "alccode", "ALTER TABLE utm_formbr ADD COLUMN alccode VARCHAR(50)"); }
void Step50() { AddColumn("goods", "taxs", "ALTER TABLE goods ADD COLUMN taxs VARCHAR(10)"); }

// The documents whose lines the upgrade rewrote in this run: their totals
// are taken again from the lines (Step52).
std::set<qint64> linesRewritten;

// A line's price or sum as the program stores it: a text plain (see
// StoredNumberText), a number as it is.
QVariant PlainLineFigure(const QVariant& v) {
  return v.typeId() == QMetaType::QString ? QVariant(StoredNumberText(v.toString())) : v;
}

// Prices and sums of document lines stored as typed, with blanks between
// digit groups or a decimal comma ("1 234,00"), become plain number texts:
// SQL reads the others as the figure before the first blank (or comma).
// Texts that are no number stay as they are.
void Step51() {
  linesRewritten.clear();
  TPreparedSQL rows(*dm, QStringLiteral("SELECT id, price, sum, doc FROM doc_table WHERE "
                                        "instr(price, ?1) OR instr(price, ?2) OR instr(price, ?3) OR "
                                        "instr(price, ?4) OR instr(price, ?5) OR instr(sum, ?1) OR instr(sum, ?2) OR "
                                        "instr(sum, ?3) OR instr(sum, ?4) OR instr(sum, ?5)"));
  rows.Open({QStringLiteral(" "), QStringLiteral(","), QString(QChar(0x00A0)), QString(QChar(0x2009)),
             QString(QChar(0x202F))});
  struct TLine {
    qint64 id;
    QVariant price, sum;
  };
  // Read whole before the rows under it change.
  std::vector<TLine> lines;
  std::set<qint64> docs;
  while (rows.Next()) {
    const QVariant price = PlainLineFigure(rows.Value(1)), sum = PlainLineFigure(rows.Value(2));
    if (price != rows.Value(1) || sum != rows.Value(2)) {
      lines.push_back({rows.Int64(0), price, sum});
      docs.insert(rows.Int64(3));
    }
  }
  TPreparedSQL fix(*dm, QStringLiteral("UPDATE doc_table SET price=?, sum=? WHERE id=?"));
  for (const TLine& l : lines) fix.Exec({l.price, l.sum, l.id});
  linesRewritten = std::move(docs);
}

// Line figures in any other form than a plain number ("1e3", "+5", ".5",
// and the blanks of older files) become plain: a reader of plain decimals,
// the exchange file's peer among them, reads no other. Quantities stored as
// texts become numbers. Then every document whose lines were rewritten, here
// or by the step before in this run, takes its total from its lines as the
// editor sums them: an older editor summed only the lines it could read, and
// the check of totals (Step35) only lowers one that exceeds its lines.
void Step52() {
  std::set<qint64> docs = std::move(linesRewritten);
  linesRewritten.clear();
  // Texts with anything but digits, "." and "-", or with a point at an end:
  // the others are plain already or no number.
  const auto odd = [](const char* c) {
    return QStringLiteral("(typeof(%1)='text' AND (%1 GLOB '*[^0-9.-]*' OR %1 GLOB '.*' OR %1 GLOB '-.*' OR "
                          "%1 GLOB '*.'))")
        .arg(QLatin1String(c));
  };
  TPreparedSQL rows(*dm, QStringLiteral("SELECT id, doc, amount, amount_buh, price, sum FROM doc_table WHERE "
                                        "typeof(amount)='text' OR typeof(amount_buh)='text' OR ") +
                             odd("price") + QStringLiteral(" OR ") + odd("sum"));
  rows.Open();
  struct TLine {
    qint64 id;
    QVariant amount, amountBuh, price, sum;
  };
  std::vector<TLine> lines;
  const auto quantity = [](const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return v;
    const auto value = TDecimal::Parse(v.toString());
    return value ? QVariant(value->ToDouble()) : v;
  };
  while (rows.Next()) {
    const TLine l{rows.Int64(0), quantity(rows.Value(2)), quantity(rows.Value(3)),
                  PlainLineFigure(rows.Value(4)), PlainLineFigure(rows.Value(5))};
    if (l.amount != rows.Value(2) || l.amountBuh != rows.Value(3) || l.price != rows.Value(4) ||
        l.sum != rows.Value(5)) {
      lines.push_back(l);
      docs.insert(rows.Int64(1));
    }
  }
  TPreparedSQL fix(*dm, QStringLiteral("UPDATE doc_table SET amount=?, amount_buh=?, price=?, sum=? WHERE id=?"));
  for (const TLine& l : lines) fix.Exec({l.amount, l.amountBuh, l.price, l.sum, l.id});

  TPreparedSQL sums(*dm, QStringLiteral("SELECT sum FROM doc_table WHERE doc=?"));
  TPreparedSQL total(*dm, QStringLiteral("UPDATE doc SET itogo=? WHERE id=?"));
  for (const qint64 doc : docs) {
    QStringList texts;
    sums.Open({doc});
    while (sums.Next()) texts << sums.Text(0);
    // Five places, as the editor's save writes it.
    total.Exec({QString::number(DocSumsTotal(texts).ToDouble(), 'f', 5).toDouble(), doc});
  }
}

void Nothing() {}

// clang-format off
const TStep kSteps[] = {
  {"",   12, false, StepNoVersion},
  {"12", 13, false, Nothing},
  {"13", 14, false, Step13},
  {"14", 15, false, Step14},
  {"15", 16, false, Nothing},
  {"16", 17, false, Nothing},
  {"17", 18, false, Step17},
  {"18", 19, false, Step18},
  {"19", 20, false, Step19},
  {"20", 21, false, DeleteUtmGoods},
  {"21", 22, false, Step21},
  {"22", 23, false, DeleteUtmGoods},
  {"23", 24, false, Nothing},
  {"24", 25, false, Step24},
  {"25", 26, false, Step25},
  {"26", 27, false, Nothing},
  {"27", 28, true,  Step27},
  {"28", 29, true,  Step28},
  {"29", 30, false, Step29},
  {"30", 31, false, Step30},
  {"31", 32, false, Step30},
  {"32", 33, false, Step32},
  {"33", 34, false, Step33},
  {"34", 35, true,  Step34},
  {"35", 36, false, Step35},
  {"36", 37, false, Step36, AfterStep36},
  {"37", 38, false, Step37},
  {"38", 39, false, Step38},
  {"39", 40, false, Step39},
  {"40", 41, false, Step40},
  {"41", 42, false, Step41},
  {"42", 43, false, Step42},
  {"43", 44, true,  Step43},
  {"44", 45, true,  Step44},
  {"45", 46, false, Step45},
  {"46", 47, true,  Step46},
  {"47", 48, false, Step47},
  {"48", 49, false, Step48},
  {"49", 50, false, Step49},
  {"50", 51, false, Step50},
  {"51", 52, false, Step51},
  {"52", 53, false, Step52},
};
// clang-format on

// One step: nothing when the database is at another version; otherwise all
// its changes and the new version in one transaction, or none of them.
bool RunStep(const TStep& step) {
  try {
    if (ReadVersion() != QLatin1String(step.from)) return true;
    std::optional<TRebuildFrame> frame;
    if (step.rebuild) frame.emplace();
    {
      TUnitOfWork work(*dm);
      step.changes();
      SetVersion(step.to);
      work.Commit();
    }
  } catch (const std::exception&) {
    dm->Rollback();
    return false;
  }
  if (step.after) step.after();
  return true;
}

}  // namespace

void SetUpgradeServices(TUpgradeServices s) { services = std::move(s); }

TSqlMarkIdFunction::TSqlMarkIdFunction() {
  Service(services.MarkIdValue, "MarkIdValue");
  if (sqlite3_create_function_v2(dm->Handle(), "upgrade_mark_id", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                 SqlMarkId, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(dm->Handle())));
}

TSqlMarkIdFunction::~TSqlMarkIdFunction() {
  sqlite3_create_function_v2(dm->Handle(), "upgrade_mark_id", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
}

bool UpgradeDatabase() {
  if (!dm) return false;
  if (dm->NewDatabase) return true;
  const QString before = ReadVersion();
  for (const TStep& step : kSteps)
    if (!RunStep(step)) return false;
  if (ReadVersion() == before) return true;
  // The rebuilt tables came back without their secondary indexes.
  try {
    TUnitOfWork work(*dm);
    dm->CreateIndexes();
    work.Commit();
  } catch (const std::exception&) {
    dm->Rollback();
    return false;
  }
  return true;
}
