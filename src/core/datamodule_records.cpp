/*
 * Translates codes of document kinds and UTM statuses to names and back, and copies result rows
 * into goods, organisation and counterparty records. The document kind table serves the C++
 * lookups as well as the SQL functions is_income and is_outcome, so both agree on a document's
 * direction. RegisterDocKindFunctions has to run on a connection before its statements use those
 * functions. The Get methods fetch one row by id and hand it to the matching Read method, which
 * also works on results opened elsewhere.
 */
#include "core/datamodule_records.h"

#include <sqlite3.h>

#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"

const QString UnknownStatusName = QStringLiteral("Статус неопределен");

namespace {

// Holds tables that are searched by code, so their codes may have gaps or stand in any order.
struct TCodeName {
  int code;
  const char* name;
};

#define ZORNY_CODE_NAME(name, code, text) {name, text},
const TCodeName TtnStatuses[] = {UTM_TTN_STATUSES(ZORNY_CODE_NAME)};
#undef ZORNY_CODE_NAME

// The tables whose codes are their indexes, checked at compile time.
#define ZORNY_CODE(name, code, text) code,
#define ZORNY_TEXT(name, code, text) QString::fromUtf8(text),
// Defines a function that builds its list on first call. The position check matters because
// EntryOrUnknown uses the code directly as an index: a code 3 in second place would show the wrong
// name.
#define ZORNY_INDEXED_NAMES(Func, TABLE)                                       \
  constexpr int Func##Codes[] = {TABLE(ZORNY_CODE)};                           \
  static_assert(CodesAreIndexes(Func##Codes), #TABLE " is looked up by code"); \
  const QStringList& Func() {                                                  \
    static const QStringList t = {TABLE(ZORNY_TEXT)};                          \
    return t;                                                                  \
  }
ZORNY_INDEXED_NAMES(TtsStatuses, UTM_TTS_STATUSES)
ZORNY_INDEXED_NAMES(TtsKinds, UTM_TTS_KINDS)
ZORNY_INDEXED_NAMES(MuStatuses, UTM_MU_STATUSES)
ZORNY_INDEXED_NAMES(MuKinds, UTM_MU_KINDS)
#undef ZORNY_INDEXED_NAMES
#undef ZORNY_TEXT
#undef ZORNY_CODE

QString EntryOrUnknown(const QStringList& table, int index) {
  return index >= 0 && index < table.size() ? table[index] : UnknownStatusName;
}

// Names must match exactly. The 9999 for an unknown name lies outside these short tables, so
// turning it back into a name gives UnknownStatusName.
int IndexOrUnknown(const QStringList& table, const QString& name) {
  int i = table.indexOf(name);
  return i < 0 ? 9999 : i;
}

}  // namespace

void ClearGoods(TGoods& goods) {
  // The assignment empties fields left from an earlier record; the flag then gets an explicit "0"
  // instead of an empty text.
  goods = TGoods();
  goods.NOT_ALCO = QStringLiteral("0");
}

QString KontrToText(const TKontr& kontr) {
  // One arg call with all three values fills the places in a single pass, so a "%2" inside a name
  // is not replaced by the INN.
  return QStringLiteral("%1 ИНН %2 КПП %3").arg(kontr.NAME, kontr.INN, kontr.KPP);
}

namespace {

// The one table of document kinds: name and direction (+1 income, -1
// outcome, 0 neither), in kind order.
struct TDocKindRow {
  TDocKind kind;
  const char* name;
  int direction;
};
// Rows stand in kind order without gaps because GetDocTipName and GetDocTipByName work by
// position. DocInvalidKind stays last, as the last name is the answer for a kind out of range.
constexpr TDocKindRow DocKinds[] = {
    {DocPurchase, "Закупка", +1},
    {DocReturnToSupplier, "Возврат поставщику", -1},
    {DocSale, "Продажа", -1},
    {DocReturnFromBuyer, "Возврат покупателя", +1},
    {DocOtherIncome, "Прочее поступление", +1},
    {DocOtherOutcome, "Прочий расход", -1},
    {DocTransfer, "Перемещение", 0},
    {DocCorrection, "Корректировка остатков", 0},
    {DocInvalidKind, "Неверный тип", 0},
};

// Takes 64 bits, as SQLite integers do: cut to 32 bits, 4294967297 would pass for kind 1.
int DocDirection(qint64 tip) {
  for (const auto& row : DocKinds)
    if (row.kind == tip) return row.direction;
  return 0;
}

void SqlDocDirection(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // One callback serves both SQL functions; the user data given at registration says which
  // direction counts as a match.
  const int wanted = *static_cast<const int*>(sqlite3_user_data(ctx));
  // A NULL kind gives 0, not NULL, so NOT is_income(x) holds for such rows.
  if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  sqlite3_result_int(ctx, DocDirection(sqlite3_value_int64(argv[0])) == wanted ? 1 : 0);
}

}  // namespace

const QStringList& DocTipNames() {
  static const QStringList t = [] {
    QStringList names;
    for (const auto& row : DocKinds) names << QString::fromUtf8(row.name);
    return names;
  }();
  return t;
}

void RegisterDocKindFunctions(sqlite3* db) {
  // SQLite keeps the pointers and reads them at every call, so the values must outlive this
  // function; plain locals would not.
  static const int income = +1, outcome = -1;
  // SQLITE_DETERMINISTIC promises the same answer for the same argument, which holds because the
  // table is constant. SQLite may then reuse results within a statement.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db, "is_income", 1, flags, const_cast<int*>(&income), SqlDocDirection, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(db, "is_outcome", 1, flags, const_cast<int*>(&outcome), SqlDocDirection, nullptr,
                             nullptr, nullptr);
}

QString GetDocTipName(int tip) {
  const QStringList& t = DocTipNames();
  return tip >= 0 && tip < t.size() ? t[tip] : t.last();
}

int GetDocTipByName(const QString& name) {
  const QStringList& t = DocTipNames();
  // An unknown name gives -1, but the name of the last row is a match like the others and gives 8.
  for (int i = 0; i < t.size(); ++i)
    if (t[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Kinds with direction 0, such as a transfer, and kinds not in the table are neither income nor
// outcome.
bool IsIncomeDocTip(int tip) { return DocDirection(tip) > 0; }
bool IsOutcomeDocTip(int tip) { return DocDirection(tip) < 0; }

QString GetTtnStatusName(int code) {
  for (const auto& e : TtnStatuses)
    if (e.code == code) return QString::fromUtf8(e.name);
  return UnknownStatusName;
}

// Unlike document kind names, status names are compared with case; the first match wins.
int GetTtnStatusCode(const QString& name) {
  for (const auto& e : TtnStatuses)
    if (QString::fromUtf8(e.name) == name) return e.code;
  return 9999;
}

QString GetTtsStatusName(int index) { return EntryOrUnknown(TtsStatuses(), index); }
QString GetTtsKindName(int index) { return EntryOrUnknown(TtsKinds(), index); }
QString GetMuStatusName(int index) { return EntryOrUnknown(MuStatuses(), index); }
QString GetMuKindName(int index) { return EntryOrUnknown(MuKinds(), index); }
int GetTtsStatusIndex(const QString& name) { return IndexOrUnknown(TtsStatuses(), name); }
int GetMuStatusIndex(const QString& name) { return IndexOrUnknown(MuStatuses(), name); }

void FillTtnStatusNames(QStringList& list) {
  // Names are appended below, so a list filled before has to be emptied first.
  list.clear();
  for (const auto& e : TtnStatuses) list << QString::fromUtf8(e.name);
}
void FillTtsStatusNames(QStringList& list) { list = TtsStatuses(); }
void FillMuStatusNames(QStringList& list) { list = MuStatuses(); }

// ---------------------------------------------------------------------------
// Row records read from result sets

namespace {

// The columns of table goods that TGoods holds.
const std::pair<const char*, QString TGoods::*> GoodsColumns[] = {
    {"ID", &TGoods::ID}, {"CODE", &TGoods::CODE}, {"BARCODE", &TGoods::BARCODE}, {"NAME", &TGoods::NAME},
    {"VID", &TGoods::VID}, {"PRICE", &TGoods::PRICE}, {"ALCCODE", &TGoods::ALCCODE}, {"VOLUME", &TGoods::VOLUME},
    {"GRADUS", &TGoods::GRADUS}, {"NDS", &TGoods::NDS}, {"NOT_ALCO", &TGoods::NOT_ALCO}, {"TAXS", &TGoods::TAXS},
};

// Looks the columns up once for a whole result. The fields come in the order of GoodsColumns,
// which ReadGoodsFields relies on to pair them with members by index.
QList<TField> GoodsFields(const TQuery& query) {
  QList<TField> fields;
  for (const auto& column : GoodsColumns) fields << query.FieldByName(QString::fromLatin1(column.first));
  return fields;
}

void ReadGoodsFields(const QList<TField>& fields, TGoods& goods) {
  for (qsizetype i = 0; i < fields.size(); ++i) goods.*GoodsColumns[i].second = fields[i].AsString();
}

}  // namespace

void Tdm::ReadGoods(const TQuery& query, TGoods& goods) const { ReadGoodsFields(GoodsFields(query), goods); }

void Tdm::ReadGoodsRows(TQuery& query, QList<TGoods>& rows) const {
  if (query.Eof()) return;
  const QList<TField> fields = GoodsFields(query);
  // Reads from the current row on and leaves the cursor at the end; rows already in the list stay.
  for (; !query.Eof(); query.Next()) ReadGoodsFields(fields, rows.emplace_back());
}

TGoods Tdm::GetGoods(const QString& id) {
  TGoods goods;
  ClearGoods(goods);
  // An empty or unknown id gives a cleared record, so callers can tell by its empty ID.
  if (id.isEmpty()) return goods;
  TQueryPtr q = OpenSQLFmt(QStringLiteral("SELECT * FROM GOODS WHERE id=%s"), {id});
  if (!q->IsEmpty()) ReadGoods(*q, goods);
  return goods;
}

QString Tdm::GetGoodsGroupName(const QString& id) {
  if (id.isEmpty()) return QString();
  return GetFirstValueFmt(QStringLiteral("SELECT name FROM goods_group WHERE id=%s"), {id}, QString());
}

void Tdm::ReadOrg(const TQuery& query, TOrg& org) const {
  auto f = [&](const char* name) { return query.FieldByName(QString::fromLatin1(name)).AsString(); };
  org.ID = f("ID");
  org.NAME = f("NAME");
  org.INN = f("INN");
  org.KPP = f("KPP");
  org.FSRAR_ID = f("FSRAR_ID");
  org.ADDRESS = f("ADDRESS");
  org.PHONE = f("PHONE");
  org.EMAIL = f("EMAIL");
  // The UUID column holds 16 raw bytes; NULL or a value of another length gives an empty text.
  const QByteArray uuid = query.FieldByName(QStringLiteral("UUID")).AsBlob();
  org.UUID = uuid.size() == 16 ? GUIDToText(BytesToGUID(uuid)) : QString();
}

void Tdm::GetOrg(const QString& id, TOrg& org) {
  // An empty id finds no row (the record stays as it is).
  if (id.isEmpty()) return;
  TQueryPtr q = OpenSQLFmt(QStringLiteral("SELECT * FROM org WHERE id=%s"), {id});
  // When no row is found the record keeps its contents, whereas GetGoods returns a cleared one.
  if (!q->IsEmpty()) ReadOrg(*q, org);
}

void Tdm::ReadKontr(const TQuery& query, TKontr& kontr) const {
  auto f = [&](const char* name) { return query.FieldByName(QString::fromLatin1(name)).AsString(); };
  // Some results lack the later columns, so those are tested first. Without its column FSRAR_ID
  // keeps the value it had, while the two flags become false.
  auto has = [&](const char* name) { return query.FieldIndex(QString::fromLatin1(name)) >= 0; };
  kontr.ID = f("ID");
  kontr.NAME = f("NAME");
  kontr.INN = f("INN");
  kontr.KPP = f("KPP");
  if (has("FSRAR_ID")) kontr.FSRAR_ID = f("FSRAR_ID");
  kontr.INOSTR = has("INOSTR") && Str01ToBool(f("INOSTR"));
  kontr.IMPORTER = has("IMPORTER") && Str01ToBool(f("IMPORTER"));
  kontr.FULL_NAME = has("FULL_NAME") ? f("FULL_NAME") : QString();
  // An absent or empty full name falls back to the short one, so FULL_NAME is empty only when NAME
  // is.
  if (kontr.FULL_NAME.isEmpty()) kontr.FULL_NAME = kontr.NAME;
}
