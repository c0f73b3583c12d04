// The creation texts of the database's tables, in creation order.
//
// The texts are stored in sqlite_master as they stand here, and the upgrade
// chain decides some of its steps by looking for words in them, so every
// declared type keeps its exact spelling (mark ids are "LARGEINT", the rests
// table declares no foreign key, doc_table does not tie its lines to doc).
// A table that refers to a later one (users, utm_doc) is still created in
// this order: SQLite checks a reference only when rows are written.
#include <QLatin1String>
#include <iterator>

#include "core/datamodule.h"

namespace {

// Holds the database layout as constant text and hands it out through two functions; nothing here
// opens a connection or runs SQL. TableCreateSQL answers from kTables: a table name gives that
// table's creation text, and the word "scheme" gives the list of names, so a caller can take the
// list first and then ask for each text through the same function. TableIndexTexts hands out the
// index rows separately, because an index can be created only once its table and columns exist.
// Both functions read constant tables, keep no state between calls and build a fresh result each
// time.
struct TableText {
  // The key that TableCreateSQL compares with, and the word it puts in the "scheme" list. It
  // repeats the name written inside sql, and nothing checks that the two agree: if a table is
  // renamed in one place only, the lookup by the old name still succeeds but creates a table with
  // another name. Keep each name unique, since the lookup stops at the first match, and free of
  // commas, since the list is joined with them. Both members point to string literals, so a row
  // owns nothing and needs no cleanup.
  const char* name;
  // One complete statement without IF NOT EXISTS, so SQLite reports an error if the table is
  // already there; run it only for a missing table. Texts with COLLATE RU also need a collation of
  // that name registered on the connection first, as SQLite has none built in. SQLite does not
  // enforce the lengths in VARCHAR(n), and a VARCHAR price is kept as text. LARGEINT contains
  // "INT" and so gets integer affinity, but only the exact type INTEGER PRIMARY KEY becomes the
  // rowid: a marka or id key declared LARGEINT gets a separate unique index and no automatic
  // value.
  const char* sql;
};

// clang-format off
const TableText kTables[] = {
  // Organisations and reference books.
  {"org",
   "CREATE TABLE org(id INTEGER PRIMARY KEY, inn VARCHAR(12), kpp VARCHAR(9), uuid BLOB, "
   "name VARCHAR(500) COLLATE RU, address VARCHAR(500) COLLATE RU, phone VARCHAR(50), "
   "email VARCHAR(50) COLLATE NOCASE, ruk VARCHAR(500) COLLATE RU, buh VARCHAR(500) COLLATE RU, "
   "fsrar_id VARCHAR(20))"},
  {"podr",
   "CREATE TABLE podr(id INTEGER PRIMARY KEY, org INTEGER, kpp VARCHAR(9), "
   "name VARCHAR(500) COLLATE RU, address VARCHAR(500) COLLATE RU, "
   "short_name VARCHAR(500) COLLATE RU, fsrar_id VARCHAR(20), "
   "FOREIGN KEY(org) REFERENCES org(id))"},
  {"lic",
   "CREATE TABLE lic(id INTEGER PRIMARY KEY, org INTEGER, ser VARCHAR(500) COLLATE RU, "
   "vidano VARCHAR(500) COLLATE RU, begin INTEGER, end INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id))"},
  {"proizv",
   "CREATE TABLE proizv(id INTEGER PRIMARY KEY, inn VARCHAR(20), kpp VARCHAR(9), "
   "name VARCHAR(500) COLLATE RU, full_name VARCHAR(500) COLLATE RU, inostr INTEGER, "
   "gln VARCHAR(13), gcp VARCHAR(10), fsrar_id VARCHAR(20), importer INTEGER)"},
  {"postav",
   "CREATE TABLE postav(id INTEGER PRIMARY KEY, inn VARCHAR(20), kpp VARCHAR(9), "
   "name VARCHAR(500) COLLATE RU, full_name VARCHAR(500) COLLATE RU, vid INTEGER, "
   "inostr INTEGER, fsrar_id VARCHAR(20))"},
  {"postav_lic",
   "CREATE TABLE postav_lic(id INTEGER PRIMARY KEY, postav INTEGER, ser VARCHAR(500) COLLATE RU, "
   "vidano VARCHAR(500) COLLATE RU, begin INTEGER, end INTEGER, "
   "FOREIGN KEY(postav) REFERENCES postav(id))"},
  {"goods_group",
   "CREATE TABLE goods_group(id INTEGER PRIMARY KEY, code VARCHAR(100), "
   "name VARCHAR(500) COLLATE RU, parent INTEGER, num INTEGER, level INTEGER, "
   "FOREIGN KEY(parent) REFERENCES goods_group(id))"},
  {"goods",
   "CREATE TABLE goods(id INTEGER PRIMARY KEY, proizv INTEGER, code VARCHAR(100), "
   "barcode VARCHAR(13), name VARCHAR(500) COLLATE RU, price VARCHAR(20), volume float, "
   "vid VARCHAR(3), parent INTEGER, not_alco INTEGER, alccode VARCHAR(50), gradus VARCHAR(10), "
   "nds VARCHAR(10), taxs VARCHAR(10), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id), FOREIGN KEY(parent) REFERENCES goods_group(id))"},

  // Primary documents and stock.
  {"doc",
   "CREATE TABLE doc(id INTEGER PRIMARY KEY, tip INTEGER, num VARCHAR(100), date INTEGER, "
   "org INTEGER, podr INTEGER, podr_pol INTEGER, postav INTEGER, lic INTEGER, ttn VARCHAR(100), "
   "imported_doc VARCHAR(300), operation VARCHAR(500) COLLATE RU, itogo float, ttn_id INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(postav) REFERENCES postav(id))"},
  // A line's document is deliberately not a foreign key: deleting a document
  // deletes its lines explicitly.
  {"doc_table",
   "CREATE TABLE doc_table(id INTEGER PRIMARY KEY, doc INTEGER, num INTEGER, goods INTEGER, "
   "amount float, price VARCHAR(20), sum VARCHAR(20), gtd VARCHAR(100), oplata INTEGER, "
   "user INTEGER, smena INTEGER, cheque INTEGER, time INTEGER, amount_buh float, "
   "FOREIGN KEY(goods) REFERENCES goods(id))"},
  {"doc_settings",
   "CREATE TABLE doc_settings(id INTEGER PRIMARY KEY, doc integer, flags INTEGER, "
   "vid VARCHAR(3), name VARCHAR(100), group_id INTEGER, amount_var INTEGER)"},

  // Declarations.
  {"decl",
   "CREATE TABLE decl(id INTEGER PRIMARY KEY, org INTEGER, tip VARCHAR(2), period INTEGER, "
   "korr INTEGER, recalc INTEGER, readonly INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id))"},
  {"decl_11_1",
   "CREATE TABLE decl_11_1(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, "
   "code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p9 INTEGER, p11 INTEGER, p12 INTEGER, "
   "p13 INTEGER, p15 INTEGER, p16 INTEGER, p17 INTEGER, p18 INTEGER, p21 INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_11_2",
   "CREATE TABLE decl_11_2(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, "
   "lic INTEGER, date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, "
   "gtd VARCHAR(100), volume INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(postav) REFERENCES postav(id), FOREIGN KEY(lic) REFERENCES postav_lic(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_12_1",
   "CREATE TABLE decl_12_1(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, "
   "code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p9 INTEGER, p11 INTEGER, p12 INTEGER, "
   "p14 INTEGER, p15 INTEGER, p16 INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_12_2",
   "CREATE TABLE decl_12_2(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, "
   "date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, gtd VARCHAR(100), "
   "volume INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(postav) REFERENCES postav(id), FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_lic",
   "CREATE TABLE decl_lic(id INTEGER PRIMARY KEY, decl INTEGER, lic INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(lic) REFERENCES lic(id))"},
  {"decl_podr",
   "CREATE TABLE decl_podr(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id))"},

  // System tables.
  {"settings",
   "CREATE TABLE settings(id INTEGER PRIMARY KEY, section VARCHAR(100), "
   "subsection VARCHAR(100), name VARCHAR(100), value VARCHAR(100))"},
  {"rests",
   "CREATE TABLE rests(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, goods INTEGER, "
   "date INTEGER, doc INTEGER, amount FLOAT)"},
  {"users",
   "CREATE TABLE users(id INTEGER PRIMARY KEY, name VARCHAR(100), inn VARCHAR(12), "
   "password VARCHAR(100), rights INTEGER, rmk_rights INTEGER, "
   "FOREIGN KEY(rmk_rights) REFERENCES rmk_rights(id))"},

  // EGAIS exchange.
  {"utm_ttn",
   "CREATE TABLE utm_ttn(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, inout INTEGER, "
   "ttn INTEGER, uuid VARCHAR(36), identity VARCHAR(50), tip VARCHAR(50), sender VARCHAR(255), "
   "sender_id varchar(50), num VARCHAR(50), date INTEGER, status INTEGER, saved INTEGER, "
   "data BLOB, url VARCHAR(250), new INTEGER, new_docs INTEGER, mstatus INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(ttn) REFERENCES utm_ttn(id))"},
  {"utm_doc",
   "CREATE TABLE utm_doc(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, ttn INTEGER, "
   "tts INTEGER, mu INTEGER, uuid VARCHAR(36), vid integer, num VARCHAR(50), date INTEGER, "
   "status INTEGER, data BLOB, url VARCHAR(250), new INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(ttn) REFERENCES utm_ttn(id), FOREIGN KEY(tts) REFERENCES utm_tts(id), "
   "FOREIGN KEY(mu) REFERENCES utm_mu(id))"},
  {"utm_queries",
   "CREATE TABLE utm_queries(id VARCHAR(36) PRIMARY KEY, date integer, note VARCHAR(250), "
   "vid VARCHAR(100), ready INTEGER, data BLOB)"},
  {"messages",
   "CREATE TABLE messages(id INTEGER PRIMARY KEY, org INTEGER, date INTEGER, read INTEGER, "
   "theme VARCHAR(200), content BLOB, "
   "FOREIGN KEY(org) REFERENCES org(id))"},
  {"utm_formb",
   "CREATE TABLE utm_formb(id VARCHAR(200) PRIMARY KEY, formb VARCHAR(200), ttn INTEGER)"},
  {"utm_formbr",
   "CREATE TABLE utm_formbr(id VARCHAR(200) PRIMARY KEY, sender VARCHAR(255), "
   "sender_id varchar(50), ttn_info VARCHAR(100), alccode VARCHAR(50))"},
  {"utm_cheque",
   "CREATE TABLE utm_cheque(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, "
   "num VARCHAR(10), shift VARCHAR(10), url VARCHAR(250), data BLOB, "
   "FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id))"},
  {"utm_alccodes",
   "CREATE TABLE utm_alccodes(id VARCHAR(20) PRIMARY KEY, price VARCHAR(20), volume float)"},
  {"utm_tts",
   "CREATE TABLE utm_tts(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, "
   "vid INTEGER, uuid VARCHAR(36), identity VARCHAR(50), num VARCHAR(10), data BLOB, "
   "status INTEGER, new_docs INTEGER, ttn INTEGER, doc_id INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(ttn) REFERENCES utm_ttn(id))"},
  {"utm_goods",
   "CREATE TABLE utm_goods(id VARCHAR(50) PRIMARY KEY, name VARCHAR(200) COLLATE RU, "
   "data BLOB, egais INTEGER, producer_id VARCHAR(20))"},

  // Marks and the cash workplace, interleaved as they came into the layout.
  {"sold_marks",
   "CREATE TABLE sold_marks(marka LARGEINT PRIMARY KEY, cheque_id INTEGER, awr_id INTEGER, "
   "mu_id INTEGER)"},
  {"rmk_grid",
   "CREATE TABLE rmk_grid(id INTEGER PRIMARY KEY, cheque INTEGER, row INTEGER, col INTEGER, "
   "value VARCHAR(200))"},
  {"rmk_rights",
   "CREATE TABLE rmk_rights(id INTEGER PRIMARY KEY, name VARCHAR(100) COLLATE RU, "
   "i1 INTEGER, i2 INTEGER, i3 INTEGER, i4 INTEGER, i5 INTEGER, "
   "f1 FLOAT, f2 FLOAT, f3 FLOAT, f4 FLOAT, f5 FLOAT, "
   "s1 VARCHAR(20), s2 VARCHAR(20), s3 VARCHAR(20), s4 VARCHAR(20), s5 VARCHAR(20))"},
  {"unreadable_marks",
   "CREATE TABLE unreadable_marks(number VARCHAR(50) PRIMARY KEY, marka LARGEINT)"},
  {"storno",
   "CREATE TABLE storno(id INTEGER PRIMARY KEY, date integer, goods VARCHAR(150), "
   "amount VARCHAR(20), price VARCHAR(20), discount VARCHAR(20), tax VARCHAR(20), "
   "sum VARCHAR(20), goods_id VARCHAR(20), mark VARCHAR(68), barcode VARCHAR(13), "
   "code VARCHAR(20), ss VARCHAR(20))"},
  {"unreg_marks",
   "CREATE TABLE unreg_marks(marka LARGEINT PRIMARY KEY, org INTEGER, podr INTEGER, "
   "date integer, price VARCHAR(20))"},
  {"marks_f2",
   "CREATE TABLE marks_f2(marka LARGEINT PRIMARY KEY, f1 VARCHAR(50), f2 VARCHAR(50), "
   "alccode VARCHAR(50))"},
  {"rmk_net",
   "CREATE TABLE rmk_net(id INTEGER PRIMARY KEY, name VARCHAR(100) COLLATE RU, org INTEGER, "
   "podr INTEGER, directory VARCHAR(500), ex_in INTEGER, ex_out INTEGER)"},
  {"ttn_marks",
   "CREATE TABLE ttn_marks(ttn INTEGER, marka LARGEINT, "
   "FOREIGN KEY(ttn) REFERENCES utm_ttn(id))"},
  {"maket",
   "CREATE TABLE maket(id INTEGER PRIMARY KEY, name VARCHAR(200) COLLATE RU, data BLOB)"},
  {"utm_mu",
   "CREATE TABLE utm_mu(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, date INTEGER, "
   "vid INTEGER, uuid VARCHAR(36), identity VARCHAR(50), num VARCHAR(10), data BLOB, "
   "status INTEGER, new_docs INTEGER, doc_id INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id))"},
  {"new_marks",
   "CREATE TABLE new_marks(id LARGEINT PRIMARY KEY, marka VARCHAR(150), alccode VARCHAR(50))"},
  {"returned_marks",
   "CREATE TABLE returned_marks(marka LARGEINT PRIMARY KEY, ttn_id INTEGER, ttnr_id INTEGER, "
   "act_id INTEGER)"},
  {"f2_alccodes",
   "CREATE TABLE f2_alccodes(f2 VARCHAR(50) PRIMARY KEY, alccode VARCHAR(50))"},
  {"lost_marks",
   "CREATE TABLE lost_marks(marka LARGEINT PRIMARY KEY, f2 VARCHAR(50))"},
  {"queries_queue",
   "CREATE TABLE queries_queue(uuid VARCHAR(36), tip VARCHAR(100), param VARCHAR(500), "
   "fsrar_id VARCHAR(20), date INTEGER)"},
  {"goods_rekv",
   "CREATE TABLE goods_rekv(id INTEGER PRIMARY KEY, goods INTEGER, name VARCHAR(100), "
   "value VARCHAR(500))"},
  {"upd",
   "CREATE TABLE upd(id INTEGER PRIMARY KEY, org INTEGER, podr INTEGER, idfile VARCHAR(200), "
   "sender VARCHAR(255), sender_id varchar(50), num VARCHAR(50), date INTEGER, saved INTEGER, "
   "data BLOB, new INTEGER, mstatus INTEGER, "
   "FOREIGN KEY(org) REFERENCES org(id), FOREIGN KEY(podr) REFERENCES podr(id))"},

  // Declaration forms added later.
  {"decl_7_1",
   "CREATE TABLE decl_7_1(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, "
   "code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p10 INTEGER, p11 INTEGER, "
   "p12 INTEGER, p14 INTEGER, p15 INTEGER, p16 INTEGER, p17 INTEGER, p20 INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_7_2",
   "CREATE TABLE decl_7_2(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, "
   "vozvrat INTEGER, date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, "
   "gtd VARCHAR(100), volume INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(postav) REFERENCES postav(id), FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_8_1",
   "CREATE TABLE decl_8_1(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, "
   "code VARCHAR(3), p6 INTEGER, p7 INTEGER, p8 INTEGER, p9 INTEGER, p11 INTEGER, p12 INTEGER, "
   "p13 INTEGER, p15 INTEGER, p16 INTEGER, p17 INTEGER, p18 INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_8_2",
   "CREATE TABLE decl_8_2(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, postav INTEGER, "
   "vozvrat INTEGER, date_zak INTEGER, ttn VARCHAR(100), code VARCHAR(3), proizv INTEGER, "
   "gtd VARCHAR(100), volume INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(postav) REFERENCES postav(id), FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_2",
   "CREATE TABLE decl_2(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, "
   "code VARCHAR(3), p7 INTEGER, p8 INTEGER, p9 INTEGER, p10 INTEGER, p12 INTEGER, "
   "p13 INTEGER, p14 INTEGER, p16 INTEGER, p17 INTEGER, p18 INTEGER, p19 INTEGER, "
   "p21 INTEGER, p22 INTEGER, p23 INTEGER, p26 INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id))"},
  {"decl_3",
   "CREATE TABLE decl_3(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, "
   "code VARCHAR(3), poluch INTEGER, lic INTEGER, vozvrat INTEGER, p12 INTEGER, "
   "p13 VARCHAR(100), p14 VARCHAR(100), p15 INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id), FOREIGN KEY(poluch) REFERENCES postav(id), "
   "FOREIGN KEY(lic) REFERENCES postav_lic(id))"},
  {"decl_4",
   "CREATE TABLE decl_4(id INTEGER PRIMARY KEY, decl INTEGER, podr INTEGER, proizv INTEGER, "
   "code VARCHAR(3), postav INTEGER, vozvrat INTEGER, p18 INTEGER, p19 VARCHAR(100), "
   "p20 VARCHAR(100), p21 INTEGER, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(podr) REFERENCES podr(id), "
   "FOREIGN KEY(proizv) REFERENCES proizv(id), FOREIGN KEY(postav) REFERENCES postav(id))"},
  {"decl_kontr_addr",
   "CREATE TABLE decl_kontr_addr(id INTEGER PRIMARY KEY, decl INTEGER, kontr INTEGER, "
   "address VARCHAR(500) COLLATE RU, "
   "FOREIGN KEY(decl) REFERENCES decl(id), FOREIGN KEY(kontr) REFERENCES postav(id))"},
};
// clang-format on

// Secondary indexes of the goods lookups by barcode, alcohol code and code,
// and of the goods lists' order by name.
// An older layout may still lack a column; its index waits for the upgrade.
const TIndexText kIndexes[] = {
    {"goods", "barcode", "CREATE INDEX IF NOT EXISTS ix_goods_barcode ON goods(barcode)"},
    {"goods", "alccode", "CREATE INDEX IF NOT EXISTS ix_goods_alccode ON goods(alccode)"},
    {"goods", "code", "CREATE INDEX IF NOT EXISTS ix_goods_code ON goods(code)"},
    // The goods lists' order by name and the search's walk along it.
    {"goods", "name", "CREATE INDEX IF NOT EXISTS ix_goods_name ON goods(name)"},
    // A price tag reads its goods' requisites.
    {"goods_rekv", "goods", "CREATE INDEX IF NOT EXISTS ix_goods_rekv_goods ON goods_rekv(goods)"},
    // A declaration's section rows by group: making, recalculation,
    // opening rests and adjusting look rows up by these four.
    {"decl_11_1", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_11_1_group ON decl_11_1(decl, podr, code, proizv)"},
    {"decl_11_2", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_11_2_group ON decl_11_2(decl, podr, code, proizv)"},
    {"decl_12_1", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_12_1_group ON decl_12_1(decl, podr, code, proizv)"},
    {"decl_12_2", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_12_2_group ON decl_12_2(decl, podr, code, proizv)"},
    {"decl_7_1", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_7_1_group ON decl_7_1(decl, podr, code, proizv)"},
    {"decl_7_2", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_7_2_group ON decl_7_2(decl, podr, code, proizv)"},
    {"decl_8_1", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_8_1_group ON decl_8_1(decl, podr, code, proizv)"},
    {"decl_8_2", "proizv", "CREATE INDEX IF NOT EXISTS ix_decl_8_2_group ON decl_8_2(decl, podr, code, proizv)"},
    // Every ticket finds its document by the replyId it names; a waybill's
    // acts and registrations are read by kind.
    {"utm_doc", "uuid", "CREATE INDEX IF NOT EXISTS ix_utm_doc_uuid ON utm_doc(uuid)"},
    {"utm_doc", "vid", "CREATE INDEX IF NOT EXISTS ix_utm_doc_ttn_vid ON utm_doc(ttn, vid)"},
    {"utm_ttn", "uuid", "CREATE INDEX IF NOT EXISTS ix_utm_ttn_uuid ON utm_ttn(uuid)"},
    {"utm_tts", "uuid", "CREATE INDEX IF NOT EXISTS ix_utm_tts_uuid ON utm_tts(uuid)"},
    {"utm_mu", "uuid", "CREATE INDEX IF NOT EXISTS ix_utm_mu_uuid ON utm_mu(uuid)"},
    // The EGAIS documents of a waybill or a trading-hall document: its
    // returns, its transfers and its tickets.
    {"utm_ttn", "ttn", "CREATE INDEX IF NOT EXISTS ix_utm_ttn_ttn ON utm_ttn(ttn)"},
    {"utm_tts", "ttn", "CREATE INDEX IF NOT EXISTS ix_utm_tts_ttn ON utm_tts(ttn)"},
    {"utm_doc", "tts", "CREATE INDEX IF NOT EXISTS ix_utm_doc_tts ON utm_doc(tts)"},
    {"utm_doc", "mu", "CREATE INDEX IF NOT EXISTS ix_utm_doc_mu ON utm_doc(mu)"},
    // The EGAIS page's lists: one organisation's and subdivision's rows,
    // newest first, read along the index without a sort.
    {"utm_ttn", "podr", "CREATE INDEX IF NOT EXISTS ix_utm_ttn_list ON utm_ttn(org, podr, date, id)"},
    {"utm_tts", "podr", "CREATE INDEX IF NOT EXISTS ix_utm_tts_list ON utm_tts(org, podr, date, id)"},
    {"utm_cheque", "podr", "CREATE INDEX IF NOT EXISTS ix_utm_cheque_list ON utm_cheque(org, podr, date, id)"},
    {"utm_mu", "podr", "CREATE INDEX IF NOT EXISTS ix_utm_mu_list ON utm_mu(org, podr, date, id)"},
    // The page's waybill lists and their counts, incoming apart from
    // outgoing, read from the index alone: no row looked up for its kind.
    {"utm_ttn", "podr", "CREATE INDEX IF NOT EXISTS ix_utm_ttn_inout ON utm_ttn(org, podr, date, id, inout)"},
    // The marks of a form-2 record, as the register's list of them is applied.
    {"marks_f2", "f2", "CREATE INDEX IF NOT EXISTS ix_marks_f2_f2 ON marks_f2(f2)"},
    // The mark check of a waybill is read and rewritten by its waybill.
    {"ttn_marks", "ttn", "CREATE INDEX IF NOT EXISTS ix_ttn_marks_ttn ON ttn_marks(ttn)"},
};

}  // namespace

// Copies the whole index table into a new list, in the order of kIndexes; std::begin and std::end
// take the bounds from the array, so a row added there is returned without a change here. Each row
// gives the table, one column to look for, and the statement. That column is only the one whose
// presence is tested, not the full key: ix_utm_ttn_list names "podr" but covers org, podr, date
// and id. Table and column together do not identify a row either, since utm_ttn with podr appears
// twice, for ix_utm_ttn_list and ix_utm_ttn_inout. The statements carry IF NOT EXISTS, so running
// them again on a complete database changes nothing.
QList<TIndexText> TableIndexTexts() { return QList<TIndexText>(std::begin(kIndexes), std::end(kIndexes)); }

// Serves two kinds of request through one argument: the reserved word "scheme" returns a
// comma-separated list of table names, and any other value is looked up as a table name and
// returns its creation text. The caller has to know which it asked for, as both come back as a
// plain QString. For example, "podr" returns the text beginning "CREATE TABLE podr(", while
// "scheme" returns a list beginning "org,podr,lic". The indexes are not part of either answer;
// they come from TableIndexTexts and have to be created after the tables.
QString TableCreateSQL(const QString& name) {
  // The reserved word is tested before the lookup, so it takes precedence over kTables. No table
  // has this name at present; one added as "scheme" would appear in the list, but its creation
  // text could not be fetched through this function. The comparison is case-sensitive: "Scheme"
  // does not enter this branch, falls through to the lookup, matches nothing there and returns a
  // null string.
  if (name == QLatin1String("scheme")) {
    // The names are gathered in a list first so that the join puts commas only between them.
    // Appending a name and a comma to one string would leave a trailing comma, and a caller
    // splitting the result would then get an extra empty name at the end.
    QStringList names;
    // Walks kTables from top to bottom, so the list keeps the creation order: org comes before
    // podr, which refers to it, and goods_group before goods. Sorting the names here would lose
    // that order for a caller that creates tables by walking the list. fromLatin1 turns each byte
    // into one character, which is exact for the plain ASCII names used in the table; a name with
    // Cyrillic letters in a UTF-8 source would come out garbled.
    for (const TableText& t : kTables) names << QString::fromLatin1(t.name);
    // The separator is a bare comma without a space, so splitting on ',' gives back names that can
    // be passed to this function unchanged. With a space after the comma, the second name would
    // arrive as " podr", and the exact comparison below would not find it.
    return names.join(QLatin1Char(','));
  }
  // A linear search that compares whole names with case respected. Asking for "goods" therefore
  // passes over the earlier goods_group row and stops at goods, and "GOODS" finds nothing,
  // although SQLite itself ignores case in table names. The names in kTables are all different, so
  // the order of the rows affects the "scheme" list but not which text is found here. The text is
  // returned exactly as stored, converted byte by byte from Latin-1, so the SQL literals also have
  // to stay plain ASCII.
  for (const TableText& t : kTables)
    if (name == QLatin1String(t.name)) return QString::fromLatin1(t.sql);
  // An unknown name, including an empty one, gives a null QString, with no error or log entry.
  // Every row of kTables has a text, so isEmpty() on the result is enough to tell an unknown table
  // from a known one. A caller should make that test before running the result: SQLite accepts an
  // empty statement without an error, so a misspelled table name could otherwise pass as a
  // successful creation and show up only when the table is first used.
  return QString();
}
