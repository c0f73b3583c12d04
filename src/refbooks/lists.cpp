/*
 * Builds the SQL texts, display columns and sort orders of the reference books' lists.
 * RegisterRefbookLists hands the database module the named statement variants and the AddLists
 * callback that creates the list queries. LoadListOrders looks those queries up by name, so they
 * must exist before it runs. An order reaches a statement here through SetListOrder, where
 * BuildOrder turns grid field names into SQL and refuses anything it does not know. SaveListOrders
 * passes the current order through the same check before it writes the setting, and kStoredOrders
 * ties both directions to the same keys and defaults.
 */
#include "refbooks/lists.h"

#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "refbooks/search.h"

#include <algorithm>

namespace {

// One sortable column. Keeping both names lets settings hold the grid's name while the statement
// sorts by an unambiguous SQL name.
struct TOrderField {
  const char* name;  // the grid's field name
  const char* sql;   // what the list's statement sorts by for it
};

// The fields a sorted list's grid shows. Goods columns are qualified where
// the joined producer has a column of the same name.
const QList<TOrderField>* OrderFields(const QString& listName) {
  static const QList<TOrderField> kKontr = {{"inn", "inn"}, {"kpp", "kpp"}, {"name", "name"}};
  // name and proizv_name are aliases given by the SELECT in GoodsVariants, so ORDER BY finds them
  // without a table prefix. Columns left out here, such as alccode or samount, cannot be sorted by
  // through SetListOrder.
  static const QList<TOrderField> kGoods = {
      {"code", "goods.code"},   {"barcode", "goods.barcode"}, {"vid", "goods.vid"},
      {"name", "name"},         {"volume", "goods.volume"},   {"price", "goods.price"},
      {"proizv_name", "proizv_name"}};
  auto is = [&](const char* name) { return listName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  if (is(ListName::sqPostav) || is(ListName::sqProizv)) return &kKontr;
  if (is(ListName::sqGoods) || is(ListName::sqGoods1)) return &kGoods;
  // Null marks a list with no changeable order; SetListOrder tests for it before using the fields.
  return nullptr;
}

// The ORDER BY fragment of an order text built from the known fields only,
// and the text as shown; false when the text names anything else.
bool BuildOrder(const QList<TOrderField>& fields, const QString& text, QString& sql, QString& shown) {
  // Terms gather in local lists, so sql and shown stay untouched when a later term is refused.
  // "barcode desc, NAME" on goods gives sql "goods.barcode DESC, name" and shown "barcode DESC,
  // name".
  QStringList sqlTerms, shownTerms;
  for (const QString& term : text.split(QLatin1Char(','))) {
    const QStringList words = term.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An empty text splits into one empty term and is refused here, as is a stray comma ("name,").
    // More than two words cannot be a field with a direction.
    if (words.isEmpty() || words.size() > 2) return false;
    auto field = std::find_if(fields.begin(), fields.end(), [&](const TOrderField& f) {
      return words[0].compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0;
    });
    if (field == fields.end()) return false;
    QString direction;
    if (words.size() == 2) {
      direction = words[1].toUpper();
      if (direction != QLatin1String("ASC") && direction != QLatin1String("DESC")) return false;
      direction.prepend(QLatin1Char(' '));
    }
    // Only the table's own strings and a checked ASC or DESC go into the SQL, never the caller's
    // words. The order is inserted as statement text, so this must stay so.
    sqlTerms << QLatin1String(field->sql) + direction;
    shownTerms << QLatin1String(field->name) + direction;
  }
  sql = sqlTerms.join(QStringLiteral(", "));
  shown = shownTerms.join(QStringLiteral(", "));
  return true;
}

// One row per list whose order is loaded at start. Its list must be known to OrderFields, because
// SaveListOrders uses that result without a null check, and def must itself pass BuildOrder.
struct TStoredOrder {
  const char* list;
  const TSettingKey& key;
  const char* def;
  bool stored;  // false: it follows another list's stored order
};

// sqGoods1 (the goods chooser) follows the goods list's order.
const TStoredOrder kStoredOrders[] = {{ListName::sqPostav, kSettingPostavOrder, "name, kpp", true},
                                      {ListName::sqProizv, kSettingProizvOrder, "name, kpp", true},
                                      {ListName::sqGoods, kSettingGoodsOrder, "name", true},
                                      {ListName::sqGoods1, kSettingGoodsOrder, "name", false}};

// Each variant is its "--name--" followed by statement pieces, with every placeholder as a piece
// of its own. The filter is placed straight after WHERE, so it has to be a complete condition.
QList<QStringList> GoodsVariants() {
  const QString G = QStringLiteral(
      "SELECT goods.id, goods.code, goods.barcode, goods.vid, goods.name AS name, goods.volume, "
      "goods.price, goods.alccode, goods.not_alco, goods.gradus, goods.nds, goods.taxs, "
      "proizv.name AS proizv_name, proizv.inn AS proizv_inn, proizv.kpp AS proizv_kpp");
  // The conditions on rests belong to the join: in a WHERE they would drop goods that have no
  // matching rest, and :all could then not bring them back. TOTAL gives 0 for such goods where SUM
  // would give NULL. The last bracket is left open for the variants below to close.
  const QStringList restsHead = {
      G + QStringLiteral(" , TOTAL(rests.amount) AS samount FROM goods LEFT JOIN proizv ON "
                         "goods.proizv=proizv.id "),
      QStringLiteral("LEFT JOIN rests ON (goods.id=rests.goods) and (rests.date=0) and (rests.org="),
      QStringLiteral(":org"), QStringLiteral(") and (rests.podr IS"), QStringLiteral(":podr")};
  return {
      {QStringLiteral("--main--"),
       G + QStringLiteral(" FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id ORDER BY"),
       QStringLiteral(":order")},
      {QStringLiteral("--filter--"),
       G + QStringLiteral("  FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id WHERE "),
       QStringLiteral(":filter"), QStringLiteral(" ORDER BY"), QStringLiteral(":order")},
      QStringList{QStringLiteral("--rests--")} + restsHead +
          QStringList{QStringLiteral(") GROUP BY goods.id HAVING (samount>0) OR "), QStringLiteral(":all"),
                      QStringLiteral(" ORDER BY "), QStringLiteral(":order")},
      QStringList{QStringLiteral("--rests-filter--")} + restsHead +
          QStringList{QStringLiteral(") WHERE "), QStringLiteral(":filter"),
                      QStringLiteral(" GROUP BY goods.id HAVING (samount>0) OR "), QStringLiteral(":all"),
                      QStringLiteral(" ORDER BY "), QStringLiteral(":order")},
  };
}

// The filters by goods and by group join the document's lines, so a document would appear once per
// matching line without DISTINCT. Their inner joins also leave out documents that have no lines.
QList<QStringList> DocVariants() {
  const QString D = QStringLiteral(
      "doc.id, doc.tip, doc.num, doc.ttn, doc.date, doc.itogo, org.name AS org_name, "
      "podr.name AS podr_name, postav.name AS postav_name");
  const QString J1 = QStringLiteral(
      "LEFT JOIN org ON doc.org=org.id LEFT JOIN podr on doc.podr=podr.id LEFT JOIN postav ON "
      "doc.postav=postav.id");
  const QString J2 = J1 + QStringLiteral(
                              " INNER JOIN doc_table ON doc.id=doc_table.doc INNER JOIN goods ON "
                              "doc_table.goods=goods.id");
  // Each bracket pairs a condition with a switch. With :d_filter at 0, NOT 0 is true and the dates
  // no longer matter; at 1 the range decides, since AND binds tighter than OR. IS instead of =
  // lets a NULL subdivision or supplier match rows that have none.
  const QStringList T = {
      QStringLiteral("AND (doc.date>="), QStringLiteral(":date1"), QStringLiteral("AND doc.date<="),
      QStringLiteral(":date2"), QStringLiteral("OR  NOT"), QStringLiteral(":d_filter"),
      QStringLiteral(") AND (doc.podr IS"), QStringLiteral(":podr"), QStringLiteral("OR NOT "),
      QStringLiteral(":pd_filter"), QStringLiteral(") AND (doc.postav IS"), QStringLiteral(":postav"),
      QStringLiteral("OR NOT "), QStringLiteral(":p_filter"), QStringLiteral(")")};
  const QString docOrder = QStringLiteral("ORDER BY date desc, doc.id desc");
  // In all four variants :tip follows a finished condition with no operator between them, so a
  // text that is not empty must bring its own AND.
  return {
      {QStringLiteral("--main--"),
       QStringLiteral("SELECT ") + D +
           QStringLiteral(" FROM doc LEFT JOIN org ON doc.org=org.id LEFT JOIN podr ON "
                          "doc.podr=podr.id LEFT JOIN postav ON doc.postav=postav.id WHERE "
                          "doc.org IS"),
       QStringLiteral(":org"), QStringLiteral(":tip"), docOrder},
      QStringList{QStringLiteral("--filter--"),
                  QStringLiteral("SELECT ") + D + QStringLiteral(" from doc ") + J1 +
                      QStringLiteral(" WHERE doc.org IS"),
                  QStringLiteral(":org")} +
          T + QStringList{QStringLiteral(":tip"), docOrder},
      QStringList{QStringLiteral("--filter-goods--"),
                  QStringLiteral("SELECT DISTINCT ") + D + QStringLiteral(" from doc ") + J2 +
                      QStringLiteral(" WHERE doc.org IS"),
                  QStringLiteral(":org")} +
          T +
          QStringList{QStringLiteral("AND goods.id IS"), QStringLiteral(":goods"), QStringLiteral(":tip"),
                      docOrder},
      QStringList{QStringLiteral("--filter-group--"),
                  QStringLiteral("SELECT DISTINCT ") + D + QStringLiteral(" from doc ") + J2 +
                      QStringLiteral(" LEFT JOIN goods_group ON goods.parent=goods_group.id "
                                     "WHERE doc.org IS"),
                  QStringLiteral(":org")} +
          T +
          QStringList{QStringLiteral("AND goods_group.id IS"), QStringLiteral(":group"),
                      QStringLiteral(":tip"), docOrder},
  };
}

// The table name is pasted into the text, so pass only fixed names, as RegisterRefbookLists does.
QList<QStringList> SortedListVariants(const QString& table) {
  return {
      {QStringLiteral("--main--"), QStringLiteral("SELECT * FROM %1 ORDER BY").arg(table),
       QStringLiteral(":order")},
      {QStringLiteral("--filter--"), QStringLiteral("SELECT * FROM %1 WHERE").arg(table),
       QStringLiteral(":filter"), QStringLiteral("ORDER BY"), QStringLiteral(":order")},
  };
}

// Adds two calculated columns whose texts come from the row's begin and end. own chooses between
// the handlers of the organisation's licences and those of the suppliers'.
void AddLicenceTexts(TListQuery& q, bool own) {
  q.CalcFieldNames = QStringList{QStringLiteral("begin_p"), QStringLiteral("end_p")};
  q.OnGetText.insert(QStringLiteral("begin_p"), own ? sqLicbegin_p1GetText : sqPostavLicbegin_p1GetText);
  q.OnGetText.insert(QStringLiteral("end_p"), own ? sqLicend_p1GetText : sqPostavLicend_p1GetText);
}

void AddLists(Tdm& db) {
  db.AddListQuery(ListName::sqOrg, "dsOrg", "SELECT * FROM ORG ORDER BY NAME");
  db.AddListQuery(ListName::sqPodr, "dsPodr", "SELECT * FROM PODR WHERE ORG=:org ORDER BY NAME");
  AddLicenceTexts(db.AddListQuery(ListName::sqLic, "dsLic", "SELECT * FROM LIC WHERE ORG=:org"), true);
  // Lists with named variants start with an empty statement; their text comes from the variants
  // registered under the same name.
  db.AddListQuery(ListName::sqProizv, "dsProizv", "");
  db.AddListQuery(ListName::sqPostav, "dsPostav", "");
  AddLicenceTexts(db.AddListQuery(ListName::sqPostavLic, "dsPostavLic", "SELECT * FROM POSTAV_LIC WHERE POSTAV=:postav"),
                  false);
  // Figures, shown as such and sorted by number (ListSortsByNumber).
  for (const auto& [name, source] : {std::pair{ListName::sqGoods, "dsGoods"}, std::pair{ListName::sqGoods1, "dsGoods1"}}) {
    TListQuery& goods = db.AddListQuery(name, source, "");
    goods.DisplayFormats.insert(QStringLiteral("volume"), QStringLiteral("0.###"));
    goods.DisplayFormats.insert(QStringLiteral("price"), QStringLiteral("0.00"));
    // samount is a column of the two rests variants only.
    goods.DisplayFormats.insert(QStringLiteral("samount"), QStringLiteral("0.###"));
  }
  TListQuery& doc = db.AddListQuery(ListName::sqDoc, "dsDoc", "");
  doc.CalcFieldNames = QStringList{QStringLiteral("tip_name"), QStringLiteral("date_p")};
  doc.OnGetText.insert(QStringLiteral("tip_name"), sqDoctip_nameGetText);
  doc.OnGetText.insert(QStringLiteral("date_p"), sqDocdate_pGetText);
  doc.DisplayFormats.insert(QStringLiteral("itogo"), QStringLiteral("0.00"));
  db.AddListQuery(ListName::sqDocTable, "dsDocTable", "");
}

}  // namespace

// Both goods lists get the same statements under separate names, so the chooser can be filtered
// and sorted apart from the main list.
void RegisterRefbookLists() {
  Tdm::AddSqlVariants(ListName::sqDoc, DocVariants());
  Tdm::AddSqlVariants(ListName::sqPostav, SortedListVariants(QStringLiteral("postav")));
  Tdm::AddSqlVariants(ListName::sqProizv, SortedListVariants(QStringLiteral("proizv")));
  Tdm::AddSqlVariants(ListName::sqGoods, GoodsVariants());
  Tdm::AddSqlVariants(ListName::sqGoods1, GoodsVariants());
  Tdm::AddListQueries(AddLists);
}

// Both refusals return before SetMacros, which is what keeps the previous order in force.
bool SetListOrder(TListQuery& q, const QString& text) {
  const QList<TOrderField>* fields = OrderFields(q.Name());
  QString sql, shown;
  if (!fields || !BuildOrder(*fields, text, sql, shown)) return false;
  TMacroValue value = ListOrderValue(q, sql);
  // Shown must hold the grid's names: SaveListOrders feeds the order back to BuildOrder, which
  // knows "barcode" but would refuse "goods.barcode".
  value.Shown = shown;
  Tdm::SetMacros(q, {QStringLiteral("order")}, {value});
  return true;
}

// The text may still carry additions made by the pages; SaveListOrders strips them before storing.
QString ListOrder(const TListQuery& q) { return Tdm::GetMacro(q, QStringLiteral("order")); }

void LoadListOrders(Tdm& db) {
  for (const TStoredOrder& o : kStoredOrders) {
    TListQuery& q = db.ListQuery(QLatin1String(o.list));
    // A setting can hold a field or word that is not accepted, so a refused text falls back to the
    // default. The second result is dropped because the defaults name known fields only.
    if (!SetListOrder(q, TSettings::GetValue(o.key, QLatin1String(o.def))))
      (void)SetListOrder(q, QLatin1String(o.def));
  }
}

void SaveListOrders(const Tdm& db) {
  for (const TStoredOrder& o : kStoredOrders) {
    // Without this skip the chooser, which comes last and shares the goods key, would overwrite
    // the goods list's order with its own.
    if (!o.stored) continue;
    const TListQuery& q = db.ListQuery(QLatin1String(o.list));
    // What the pages add for themselves is no part of the stored order: the
    // tie by id after a title click, the "+goods." that keeps a filtered
    // list off the sort index.
    QString order = ListOrder(q).trimmed();
    // "+goods.name DESC, goods.id" loses its 7-character prefix here and the tie below, leaving
    // "name DESC". Left in place, either would make BuildOrder refuse the order, as neither
    // "+goods.name" nor an id is a known field.
    if (order.startsWith(QLatin1String("+goods."))) order.remove(0, 7);
    for (const QLatin1String tie : {QLatin1String(", goods.id"), QLatin1String(", id")})
      if (order.endsWith(tie)) order.chop(tie.size());
    // Only an order that was set is written (never a bare macro line).
    QString sql, shown;
    // When the order is refused, the setting keeps its earlier value.
    if (BuildOrder(*OrderFields(q.Name()), order, sql, shown)) TSettings::SetValue(o.key, shown);
  }
}

// These handlers read the stored column of the given row, not the calculated column they fill:
// tip_name comes from tip, date_p from date, begin_p from begin and end_p from end.
QString sqDoctip_nameGetText(const TQuery& q, int row) { return GetDocTipName(int(ListIntAt(q, row, "tip"))); }
QString sqDocdate_pGetText(const TQuery& q, int row) { return ListDateTimeText(q, row, "date"); }
QString sqLicbegin_p1GetText(const TQuery& q, int row) { return ListDateText(q, row, "begin"); }
QString sqLicend_p1GetText(const TQuery& q, int row) { return ListDateText(q, row, "end"); }
QString sqPostavLicbegin_p1GetText(const TQuery& q, int row) { return ListDateText(q, row, "begin"); }
QString sqPostavLicend_p1GetText(const TQuery& q, int row) { return ListDateText(q, row, "end"); }
