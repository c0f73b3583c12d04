/*
 * Finds the next row of an open list that matches a search, by asking the database for candidates
 * in the list's own order and moving the list to the first one it also holds. A list's search
 * function takes quick text or the dialog's answer, turns it into an SQL condition, and describes
 * the source query and its order in a TSearchSource. LocateSearchCandidate then walks that source
 * page by page from the current row or the start. Source queries end in "WHERE 1" and name their
 * rows c, because the walk appends its conditions with AND. SQL text and its parameters travel
 * together and must be extended in the same order.
 */
#include "refbooks/search.h"

#include <QHash>
#include <iterator>
#include <memory>

#include "core/containers.h"
#include "core/dbase.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/ui.h"

const QString AnyFieldCaption = QStringLiteral("Любой реквизит");

// The negative forms stand together at the end, in line with the code below, which takes each how
// from shNotContains on as negative.
const QStringList& SearchHowNames() {
  static const QStringList names = {"содержит",     "равен",         "начинается",      "заканчивается",
                                    "не содержит", "не начинается", "не заканчивается"};
  return names;
}

const QStringList& SearchDirectionNames() {
  static const QStringList names = {"с начала", "ниже", "выше"};
  return names;
}

QString PrepareSearchText(const QString& text) { return text.toLower(); }

// Builds one comparison with the text as a bound parameter. Both sides are lowered, so "Вино" with
// shContains becomes lower(c.name) LIKE ? with "%вино%". An unknown how falls to the default and
// searches as "contains".
TSqlText SearchComparison(const QString& expr, int how, const QString& text) {
  const QString t = PrepareSearchText(text);
  // An empty field contains nothing, so it passes the negative forms.
  const QString f = how >= shNotContains ? QStringLiteral("lower(ifnull(%1, ''))").arg(expr)
                                         : QStringLiteral("lower(%1)").arg(expr);
  const QString pct = QStringLiteral("%");
  switch (how) {
    case shEquals: return TSqlText(f + QStringLiteral(" = ?"), {t});
    case shStarts: return TSqlText(f + QStringLiteral(" LIKE ?"), {t + pct});
    case shEnds: return TSqlText(f + QStringLiteral(" LIKE ?"), {pct + t});
    case shNotContains: return TSqlText(f + QStringLiteral(" NOT LIKE ?"), {pct + t + pct});
    case shNotStarts: return TSqlText(f + QStringLiteral(" NOT LIKE ?"), {t + pct});
    case shNotEnds: return TSqlText(f + QStringLiteral(" NOT LIKE ?"), {pct + t});
    default: return TSqlText(f + QStringLiteral(" LIKE ?"), {pct + t + pct});
  }
}

// Empty parts are skipped, so no joiner is left dangling, and nothing but empty parts gives an
// empty condition. Parameters are appended in the order of the parts, which keeps each ? next to
// its own value.
TSqlText JoinSql(const QList<TSqlText>& parts, const QString& joiner) {
  TSqlText out;
  for (const TSqlText& p : parts) {
    if (p.Sql.isEmpty()) continue;
    if (!out.Sql.isEmpty()) out.Sql += joiner;
    out.Sql += p.Sql;
    out.Params += p.Params;
  }
  return out;
}

namespace {

// Brackets let a condition joined by OR be followed by AND without changing its meaning; an empty
// one stays empty, since "()" is not valid SQL.
TSqlText Parenthesised(TSqlText s) {
  if (!s.Sql.isEmpty()) s.Sql = QLatin1Char('(') + s.Sql + QLatin1Char(')');
  return s;
}

}  // namespace

// An index outside the fields, such as -1, means any field. Callers whose dialog offers "any
// field" first pass the answer minus one: place 0 gives -1, place 1 gives field 0.
TSqlText BuildSearchCondition(const QList<TSearchField>& fields, int field, int how, const QString& text) {
  if (field >= 0 && field < fields.size()) return Parenthesised(SearchComparison(fields[field].Expr, how, text));
  QList<TSqlText> parts;
  for (const TSearchField& f : fields) parts << SearchComparison(f.Expr, how, text);
  // A row "does not contain" the text when none of its fields does, so negative forms need AND;
  // with OR, one field lacking the text would be enough to pass the row.
  const bool negative = how >= shNotContains;
  return Parenthesised(JoinSql(parts, negative ? QStringLiteral(" AND ") : QStringLiteral(" OR ")));
}

// The result carries no brackets of its own; CandidatePage adds them before it appends the zone
// and range.
TSqlText BuildFastSearchCondition(const QStringList& exprs, const QString& text) {
  QList<TSqlText> parts;
  for (const QString& e : exprs) parts << SearchComparison(e, shContains, text);
  return JoinSql(parts, QStringLiteral(" OR "));
}

// Takes a half-open range of one day, so a time within the day matches and the next midnight does
// not. A day starting at 1700006400 gives expr >= 1700006400 AND expr < 1700092800. The column
// stays bare, which lets an index on it serve the range.
TSqlText BuildDaySearchCondition(const QString& expr, const QDate& day) {
  const qint64 from = DateToUnix(day);
  return TSqlText(QStringLiteral("%1 >= %2 AND %1 < %3").arg(expr).arg(from).arg(from + 86400), {});
}

// The id as last term gives rows with equal sort values a fixed order.
QString SortOrderWithId(const QString& field, const QString& idExpr) { return field + QStringLiteral(", ") + idExpr; }

// A column counts as a number when the list has a display format for it; the keys are looked up in
// lower case. The list's order and the candidate walk both ask here, so they agree on how the
// column is compared.
bool ListSortsByNumber(const TListQuery& list, const QString& field) {
  return !field.isEmpty() && list.DisplayFormats.contains(field.toLower());
}

// Rewrites each term of a comma-separated order on its own. In "+goods.price DESC, id", if price
// has a display format, the first term becomes the number value of goods.price followed by "
// DESC", and id stays as it is.
TMacroValue ListOrderValue(const TListQuery& list, const QString& order) {
  QStringList terms = order.split(QLatin1Char(','));
  for (QString& term : terms) {
    term = term.trimmed();
    QString column = term.section(QLatin1Char(' '), 0, 0);
    // Cut before the "+" is removed, because the position comes from the column's full length.
    const QString direction = term.mid(column.size());
    // "+" only keeps an index out, and no index serves a number of a text.
    if (column.startsWith(QLatin1Char('+'))) column.remove(0, 1);
    if (ListSortsByNumber(list, column.section(QLatin1Char('.'), -1))) term = SqlNumberValue(column) + direction;
  }
  TMacroValue value{SqlArg::Trusted(terms.join(QStringLiteral(", ")))};
  // Shown keeps the order as it was given, without the number conversion.
  value.Shown = order;
  return value;
}

// ---------------------------------------------------------------------------
// The dialog, reached through the user interface until the window is installed

namespace {

// On cancel the answer is left untouched and false is returned. Without an offered direction the
// answer is forced to start from the beginning, whatever the interface sent back.
bool AskSearchInfoByUI(const TSearchAsk& ask, TSearchAnswer& answer) {
  QVariantMap params{{QStringLiteral("Captions"), ask.Captions},
                     {QStringLiteral("AnyField"), ask.AnyField},
                     {QStringLiteral("DirectionOffered"), ask.DirectionOffered},
                     {QStringLiteral("Key"), ask.Key ? ask.Key->Name() : QString()}};
  QVariant value;
  if (!UI().AskValue(TValueRequest{QStringLiteral("InputSearchInfo"), QStringLiteral("Найти"), QString(), params},
                     value))
    return false;
  const QVariantMap m = value.toMap();
  answer.Text = m.value(QStringLiteral("Text")).toString();
  answer.Date = m.value(QStringLiteral("Date")).toDate();
  answer.Where = m.value(QStringLiteral("Where")).toInt();
  answer.How = m.value(QStringLiteral("How")).toInt();
  answer.Direction = ask.DirectionOffered ? m.value(QStringLiteral("Direction")).toInt() : int(sdFromStart);
  return true;
}

}  // namespace

// The searches call the dialog through this variable, so assigning another function replaces it
// for all of them.
std::function<bool(const TSearchAsk&, TSearchAnswer&)> AskSearchInfo = AskSearchInfoByUI;

// ---------------------------------------------------------------------------
// Candidate search

namespace {

// Pages of candidates grow: the next match is most often the first
// candidate (a page of one ends the index walk there), while sparse matches
// still get large pages.
constexpr int kCandidatePages[] = {1, 8, 64, 200};

// Where the walk stands in the total order (sort value with NULL lowest, id).
struct TCursor {
  // False means the walk begins at the edge of the zone, with no range condition.
  bool Set = false;
  bool NullZone = false;
  // The field's raw value, not yet converted to a number; CandidatePage applies the same
  // conversion to it as to the column.
  QVariant Value;
  qint64 Id = 0;
};

// One page of candidates of a zone: the NULL zone (sort value NULL, by id) or
// the value zone (sort value, id), from the cursor on (excluded), going up or
// down; at most limit of them.
QList<QPair<qint64, QVariant>> CandidatePage(const TSearchSource& src, const TSqlText& cond, bool nullZone,
                                             const TCursor& from, bool up, int limit) {
  const QString s = src.SortExpr, id = src.IdExpr;
  // The cursor holds the field's value as the list read it.
  const QString v = src.SortByNumber ? SqlNumberValue(QStringLiteral("?")) : QStringLiteral("?");
  const QString dir = up ? QStringLiteral("") : QStringLiteral(" DESC");
  TSqlText q = src.Sql;
  if (!cond.Sql.isEmpty()) {
    // A condition of several fields joins them by OR: the zone and the
    // range below must hold for all of it.
    q.Sql += QStringLiteral(" AND (") + cond.Sql + QLatin1Char(')');
    q.Params += cond.Params;
  }
  const QString gt = up ? QStringLiteral(">") : QStringLiteral("<");
  const QString ge = up ? QStringLiteral(">=") : QStringLiteral("<=");
  QString order;
  // With no sort column the id alone is the order and there is a single zone.
  if (s.isEmpty()) {
    if (from.Set) {
      q.Sql += QStringLiteral(" AND %1 %2 ?").arg(id, gt);
      q.Params << from.Id;
    }
    order = id + dir;
  } else if (nullZone) {
    q.Sql += QStringLiteral(" AND %1 IS NULL").arg(s);
    if (from.Set) {
      q.Sql += QStringLiteral(" AND %1 %2 ?").arg(id, gt);
      q.Params << from.Id;
    }
    order = id + dir;
  } else {
    q.Sql += QStringLiteral(" AND %1 IS NOT NULL").arg(s);
    if (from.Set) {
      // The first term lets an index on the sort column serve the range.
      q.Sql += QStringLiteral(" AND %1 %3 %5 AND (%1 %4 %5 OR %2 %4 ?)").arg(s, id, ge, gt, v);
      q.Params << from.Value << from.Value << from.Id;
    }
    order = s + dir + QStringLiteral(", ") + id + dir;
  }
  q.Sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(order).arg(limit);
  TQueryPtr r = dm->OpenSQL(q);
  const int idCol = 0, sortCol = 1;
  QList<QPair<qint64, QVariant>> out;
  // Relies on the source selecting the id first and the raw sort column second.
  for (r->First(); !r->Eof(); r->Next())
    out.append({r->Field(idCol).AsLargeInt(), s.isEmpty() ? QVariant() : r->Field(sortCol).Value()});
  return out;
}

// Finds a row of the list by id; the index is built on the first miss.
class TListLocator {
 public:
  // The first look walks from row start on (downwards when forward, else
  // upwards), where the search's candidates lie, then over the other rows.
  TListLocator(const TListQuery& list, int start, bool forward)
      : list_(list), idCol_(list.FieldIndex(QStringLiteral("id"))), start_(qMax(start, 0)), forward_(forward) {}
  // Returns the row number, or -1 when the list does not hold the id or has no id column. The list
  // must not change between calls, since the index is built once and kept.
  int RowOf(qint64 id) {
    if (idCol_ < 0) return -1;
    if (!index_) {
      // The common case, the list holding every candidate, needs no index.
      if (tries_++ == 0) {
        const auto at = [&](int r) { return list_.ValueAt(r, idCol_).toLongLong() == id; };
        if (forward_) {
          for (int r = start_; list_.HasRow(r); ++r)
            if (at(r)) return r;
          for (int r = 0; r < start_ && list_.HasRow(r); ++r)
            if (at(r)) return r;
        } else {
          // Row start_ may not exist, for example in an empty list, so presence is checked per row
          // instead of ending the loop.
          for (int r = start_; r >= 0; --r)
            if (list_.HasRow(r) && at(r)) return r;
          for (int r = start_ + 1; list_.HasRow(r); ++r)
            if (at(r)) return r;
        }
        return -1;
      }
      index_ = std::make_unique<QHash<qint64, int>>();
      index_->reserve(list_.RecordCount());
      // Filled from the last row to the first, so if an id repeats, its topmost row overwrites the
      // others and wins.
      for (int r = list_.RecordCount() - 1; r >= 0; --r) index_->insert(list_.ValueAt(r, idCol_).toLongLong(), r);
    }
    return index_->value(id, -1);
  }

 private:
  // A reference only: the list has to outlive the locator.
  const TListQuery& list_;
  int idCol_;
  int start_;
  bool forward_;
  int tries_ = 0;
  std::unique_ptr<QHash<qint64, int>> index_;
};

}  // namespace

// Candidates come from the database and may include rows the list does not show; these are passed
// over until one is found in the list. The list moves only on success. When false is returned its
// current row is as it was, apart from a closed list having been opened.
bool LocateSearchCandidate(TListQuery& list, const TSearchSource& src, const TSqlText& cond, int direction) {
  if (!list.Active()) list.Open();
  // The list's own order runs up or down; "ниже" follows it, "выше" goes against it.
  bool up = !src.Descending;
  if (direction == sdAbove) up = !up;
  TCursor cur;
  // An empty list or one standing past its end has no current row to start from, so the search
  // begins at the edge as if from the start.
  if (direction != sdFromStart && !list.Eof() && !list.IsEmpty()) {
    cur.Set = true;
    cur.Id = list.FieldByName(QStringLiteral("id")).AsLargeInt();
    if (!src.SortField.isEmpty()) {
      cur.Value = list.FieldByName(src.SortField).Value();
      cur.NullZone = cur.Value.isNull();
    }
  }
  // Zones in walking order: NULLs come first going up, last going down.
  QList<bool> zones;
  // From a NULL row going up, the remaining NULLs come first and then all values; going down, only
  // NULLs are left. From a row with a value going up, the NULLs are already behind; going down,
  // they still follow.
  if (src.SortExpr.isEmpty()) zones = {false};
  else if (!cur.Set) zones = up ? QList<bool>{true, false} : QList<bool>{false, true};
  else if (cur.NullZone) zones = up ? QList<bool>{true, false} : QList<bool>{true};
  else zones = up ? QList<bool>{false} : QList<bool>{false, true};

  // "ниже" finds rows after the current one, "выше" before it.
  TListLocator locator(list, cur.Set ? list.RecNo() : 0, direction != sdAbove);
  for (int z = 0; z < zones.size(); ++z) {
    // Only the zone of the current row starts after it.
    TCursor from = (z == 0 && cur.Set) ? cur : TCursor();
    // Page sizes run 1, 8, 64, 200 and then stay at 200. Each zone starts again with a page of
    // one.
    for (int step = 0;; step = qMin(step + 1, int(std::size(kCandidatePages)) - 1)) {
      const int limit = kCandidatePages[step];
      const auto page = CandidatePage(src, cond, zones[z], from, up, limit);
      for (const auto& [id, value] : page) {
        const int row = locator.RowOf(id);
        if (row >= 0) {
          list.MoveTo(row);
          return true;
        }
      }
      // Fewer rows than asked for means the zone is exhausted. Past this line the page is full and
      // so has a last row, from which the next page goes on.
      if (page.size() < limit) break;
      from.Set = true;
      from.Id = page.last().first;
      from.Value = page.last().second;
    }
  }
  return false;
}

// Reads the first term of the list's order: "name, id" and "+goods.name" both give "name". The
// result is the spelling from allowed, so callers can put it into SQL. Anything else, including a
// term with a direction such as "name DESC", gives an empty string, and the search then walks by
// id.
QString ListSortField(const TListQuery& list, const QStringList& allowed) {
  const QString order = Tdm::GetMacro(list, QStringLiteral("order")).trimmed();
  if (order.isEmpty() || order.startsWith(QLatin1Char(':'))) return QString();
  QString first = order.section(QLatin1Char(','), 0, 0).trimmed();
  if (first.startsWith(QLatin1String("+goods."))) first.remove(0, 7);  // an index left out
  for (const QString& a : allowed)
    if (a.compare(first, Qt::CaseInsensitive) == 0) return a;
  return QString();
}

// ---------------------------------------------------------------------------
// The searches of the lists

namespace {

// The candidates of c walk the list's order by its sort field.
void SortBy(TSearchSource& src, const TListQuery& list, const QString& sort) {
  src.SortField = sort;
  src.SortByNumber = ListSortsByNumber(list, sort);
  const QString column = QStringLiteral("c.") + sort;
  src.SortExpr = sort.isEmpty() ? QString() : src.SortByNumber ? SqlNumberValue(column) : column;
}

// Always returns false, so a search can end in "located || NotFound()".
bool NotFound() {
  ShowMsg(QStringLiteral("Значение не найдено!"));
  return false;
}

QStringList Captions(const QList<TSearchField>& fields) {
  QStringList c;
  for (const auto& f : fields) c << f.Caption;
  return c;
}

// The condition of a plain-field list: fast text or the dialog. False when
// cancelled.
bool AskPlainCondition(TListQuery& list, const QList<TSearchField>& fields, const QStringList& fastExprs,
                       const QString& text, bool directionOffered, TSqlText& cond, int& direction) {
  if (!text.isEmpty()) {
    cond = BuildFastSearchCondition(fastExprs, text);
    direction = sdFromStart;
    return true;
  }
  TSearchAsk ask{&list, Captions(fields), true, directionOffered};
  TSearchAnswer a;
  if (!AskSearchInfo(ask, a)) return false;
  cond = BuildSearchCondition(fields, a.Where - 1, a.How, a.Text);
  direction = directionOffered ? a.Direction : int(sdFromStart);
  return true;
}

// The macro line's value as SQL: an id or NULL.
QVariant MacroId(const TListQuery& list, const QString& name) {
  const QString v = Tdm::GetMacro(list, name).trimmed();
  bool ok = false;
  const qint64 id = v.toLongLong(&ok);
  return ok ? QVariant(id) : QVariant();
}

}  // namespace

// The position in this list is what the dialog's answer refers to, so captions and expressions
// must stay paired and in step.
QList<TSearchField> GoodsSearchFields() {
  return {{QStringLiteral("Наименование"), QStringLiteral("c.name")},
          {QStringLiteral("Код"), QStringLiteral("c.code")},
          {QStringLiteral("ШтрихКод"), QStringLiteral("c.barcode")},
          {QStringLiteral("Производитель"), QStringLiteral("c.proizv_name")},
          {QStringLiteral("Alccode"), QStringLiteral("c.alccode")}};
}

QList<TSearchField> KontrSearchFields() {
  return {{QStringLiteral("Наименование"), QStringLiteral("c.name")},
          {QStringLiteral("Официальное наименование"), QStringLiteral("c.full_name")},
          {QStringLiteral("ИНН"), QStringLiteral("c.inn")},
          {QStringLiteral("КПП"), QStringLiteral("c.kpp")},
          {QStringLiteral("FSRAR_ID"), QStringLiteral("c.fsrar_id")}};
}

bool SearchGoods(TListQuery& list, const QString& text) {
  // Apart from samount, which has its own query, each name here must also be a column alias in
  // cols below, since the source selects c.<name>.
  static const QStringList sortable = {"code", "barcode", "vid", "name", "volume", "price", "alccode",
                                       "gradus", "proizv_name", "samount"};
  const QString sort = ListSortField(list, sortable);
  TSqlText cond;
  int direction = sdFromStart;
  // Directions are offered only when the sort column is known; otherwise candidates go by id,
  // which need not be the order on screen.
  if (!AskPlainCondition(list, GoodsSearchFields(), {"c.name", "c.code", "c.barcode"}, text, !sort.isEmpty(), cond,
                         direction))
    return false;
  const QString cols = QStringLiteral(
      "goods.id AS id, goods.name AS name, goods.code AS code, goods.barcode AS barcode, goods.vid AS vid, "
      "goods.volume AS volume, goods.price AS price, goods.alccode AS alccode, goods.gradus AS gradus, "
      "goods.parent AS parent, ifnull(proizv.name, '') AS proizv_name");
  TSearchSource src;
  // Rests are joined only when the list is sorted by them. The organisation and subdivision tests
  // stand in the ON part, so goods without rests stay in, and TOTAL gives them 0 rather than NULL.
  if (sort == QLatin1String("samount")) {
    src.Sql = TSqlText(QStringLiteral("SELECT c.id, c.samount FROM (SELECT ") + cols +
                           QStringLiteral(", TOTAL(rests.amount) AS samount FROM goods LEFT JOIN proizv ON "
                                          "goods.proizv=proizv.id LEFT JOIN rests ON goods.id=rests.goods AND "
                                          "rests.date=0 AND rests.org IS ? AND rests.podr IS ? GROUP BY goods.id) c "
                                          "WHERE 1"),
                       {MacroId(list, QStringLiteral("org")), MacroId(list, QStringLiteral("podr"))});
  } else {
    const QString s = sort.isEmpty() ? QStringLiteral("id") : sort;
    src.Sql = TSqlText(QStringLiteral("SELECT c.id, c.%1 FROM (SELECT ").arg(s) + cols +
                           QStringLiteral(" FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id) c WHERE 1"),
                       {});
  }
  src.IdExpr = QStringLiteral("c.id");
  SortBy(src, list, sort);
  return LocateSearchCandidate(list, src, cond, direction) || NotFound();
}

// Any name other than POSTAV, in either case, selects proizv; the passed name itself never reaches
// the SQL.
bool SearchKontrTable(const QString& table, TListQuery& list, const QString& text) {
  // The table name is one of two fixed names.
  const QString t = table.compare(QLatin1String("POSTAV"), Qt::CaseInsensitive) == 0 ? QStringLiteral("postav")
                                                                                      : QStringLiteral("proizv");
  static const QStringList sortable = {"name", "full_name", "inn", "kpp", "fsrar_id"};
  const QString sort = ListSortField(list, sortable);
  TSqlText cond;
  int direction = sdFromStart;
  if (!AskPlainCondition(list, KontrSearchFields(), {"c.name", "c.full_name", "c.inn", "c.kpp"}, text,
                         !sort.isEmpty(), cond, direction))
    return false;
  TSearchSource src;
  const QString s = sort.isEmpty() ? QStringLiteral("id") : sort;
  src.Sql = TSqlText(QStringLiteral("SELECT c.id, c.%1 FROM %2 c WHERE 1").arg(s, t), {});
  src.IdExpr = QStringLiteral("c.id");
  SortBy(src, list, sort);
  return LocateSearchCandidate(list, src, cond, direction) || NotFound();
}

bool SearchPostav(TListQuery& list, const QString& text) { return SearchKontrTable("POSTAV", list, text); }
bool SearchProizv(TListQuery& list, const QString& text) { return SearchKontrTable("PROIZV", list, text); }

// Quick search only: there is no dialog, and empty text returns false without a message. The walk
// goes by name from the start.
bool SearchOrg(TListQuery& list, const QString& text) {
  if (text.isEmpty()) return false;
  TSearchSource src;
  src.Sql = TSqlText(QStringLiteral("SELECT c.id, c.name FROM org c WHERE 1"), {});
  src.IdExpr = QStringLiteral("c.id");
  src.SortExpr = QStringLiteral("c.name");
  src.SortField = QStringLiteral("name");
  return LocateSearchCandidate(list, src, BuildFastSearchCondition({"c.name", "c.inn", "c.kpp"}, text),
                               sdFromStart) ||
         NotFound();
}

// ---------------------------------------------------------------------------
// The journal and the EGAIS lists: their own query, cut before its ORDER BY

namespace {

// The list's statement before its first "ORDER", with the values of the
// placeholders that stay and a join inserted before the first "WHERE", as
// the candidate source c of id and date.
TSqlText ListSqlBeforeOrder(const TListQuery& list, const QString& join = QString(), bool allColumns = false) {
  TSqlText all = list.BuildSql();
  const int cut = all.Sql.indexOf(QLatin1String("ORDER"), 0, Qt::CaseInsensitive);
  TSqlText out;
  out.Sql = cut < 0 ? all.Sql : all.Sql.left(cut);
  // The EGAIS lists leave the stored document out; the search looks into it.
  const int from = out.Sql.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
  if (allColumns && from >= 0) out.Sql = QStringLiteral("SELECT *") + out.Sql.mid(from);
  // Values are taken from the front, one per ? left in the text. This is right only while the
  // replaced column list held no placeholders and no ? stands in a literal.
  out.Params = all.Params.mid(0, out.Sql.count(QLatin1Char('?')));
  if (!join.isEmpty()) {
    const int where = out.Sql.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (where >= 0) out.Sql.insert(where, join);
  }
  out.Sql = QStringLiteral("SELECT c.id, c.date FROM (") + out.Sql + QStringLiteral(") c WHERE 1");
  return out;
}

// The dialog shows the captions of Fields, Codes and Linked in this order, and SearchUtmList
// decodes the chosen place by the same order.
struct TUtmList {
  QString Table;            // utm_ttn, ...
  QList<TSearchField> Fields;
  QStringList Codes;        // code captions, searched in Table.data
  QStringList Linked;       // linked captions, searched in utm_doc.data
  bool DirectionOffered = true;
  // SQL put before the list's WHERE; it has to supply the doc_data column when Linked is used.
  QString Join;
};

// A code search inside the stored XML: lower(column) LIKE "%piece%" for each piece.
TSqlText CodeCondition(const QString& column, const QStringList& pieces) {
  QList<TSqlText> parts;
  for (const QString& p : pieces)
    parts << TSqlText(QStringLiteral("lower(%1) LIKE ?").arg(column), {QStringLiteral("%") + p.toLower() + "%"});
  return JoinSql(parts, QStringLiteral(" OR "));
}

// Pieces include the closing "<" or quote so that a whole value is matched: "alccode>12<" does not
// find code 123. They begin at the tag's name without "<", so a namespace prefix does not matter.
// Captions are compared exactly: "Штрихкод" and "ШтрихКод", or "Марка" with and without a trailing
// space, choose different searches.
TSqlText CodeCaptionCondition(const QString& caption, const QString& column, const QString& x) {
  const QString q = QStringLiteral("\"");
  if (caption == u"Alccode") return CodeCondition(column, {"alccode>" + x + "<", "productcode>" + x + "<"});
  if (caption == u"Штрихкод") {
    // A barcode is first turned into its alcohol codes, and the XML is searched for any of them.
    // The returned list is owned here and may be null.
    std::unique_ptr<TMyStringList> codes(ListAlccodesByBarcode(x, true));
    QStringList pieces;
    if (codes)
      for (int i = 0; i < codes->Count(); ++i)
        if (!codes->At(i).isEmpty()) pieces << "Alccode>" + codes->At(i) + "<";
    return CodeCondition(column, pieces);
  }
  if (caption == u"ШтрихКод") return CodeCondition(column, {"ean=" + q + x + q});
  if (caption == u"Марка") return CodeCondition(column, {"barcode=" + q + x + q, "markcode>" + x + "<"});
  if (caption == u"Марка ") return CodeCondition(column, {"amc>" + x + "<"});
  if (caption == u"Справка 2") return CodeCondition(column, {"inform2regid>" + x + "<", "f2regid>" + x + "<"});
  return CodeCondition(column, {x});
}

bool SearchUtmList(TListQuery& list, const TUtmList& u, QString* foundId) {
  TSearchAsk ask;
  ask.Key = &list;
  ask.AnyField = false;
  ask.DirectionOffered = u.DirectionOffered;
  ask.Captions = Captions(u.Fields) + u.Codes + u.Linked + QStringList{QStringLiteral("Содержимое")};
  TSearchAnswer a;
  if (!AskSearchInfo(ask, a)) return false;
  // "Any field" is not offered here, so the place counts from 0 without the shift by one. For
  // SearchUtmTtn 0 to 3 are fields, 4 and 5 codes, 6 the linked document and 7 the content.
  const int k = a.Where;
  const QString x = PrepareSearchText(a.Text);
  const QString data = QStringLiteral("c.data");
  TSqlText cond;
  if (k >= 0 && k < u.Fields.size()) {
    // The caption's beginning decides the kind of search: a field named "Дата..." uses the chosen
    // day and ignores the text and the comparison.
    if (u.Fields[k].Caption.startsWith(u"Дата"))
      cond = BuildDaySearchCondition(u.Fields[k].Expr, a.Date);
    else
      cond = SearchComparison(u.Fields[k].Expr, a.How, a.Text);
  } else if (k >= u.Fields.size() && k < u.Fields.size() + u.Codes.size()) {
    cond = CodeCaptionCondition(u.Codes[k - u.Fields.size()], data, x);
  } else if (k >= u.Fields.size() + u.Codes.size() && k < u.Fields.size() + u.Codes.size() + u.Linked.size()) {
    if (u.Linked[k - u.Fields.size() - u.Codes.size()] == u"Справка 2 к товару")
      cond = CodeCondition(QStringLiteral("c.doc_data"), {"informf2regid>" + x + "<"});
  } else {
    cond = CodeCondition(data, {x});
  }
  // Reached for instance when a barcode has no alcohol codes; the search ends without the "not
  // found" message.
  if (cond.Sql.isEmpty()) return false;  // nothing to search for
  TSearchSource src;
  src.Sql = ListSqlBeforeOrder(list, u.Join, true);
  src.IdExpr = QStringLiteral("c.id");
  src.SortExpr = QStringLiteral("c.date");
  src.SortField = QStringLiteral("date");
  src.Descending = true;
  if (!LocateSearchCandidate(list, src, Parenthesised(cond), u.DirectionOffered ? a.Direction : int(sdFromStart)))
    return NotFound();
  // Set only on success, when the list already stands on the found row.
  if (foundId) *foundId = list.FieldByName(QStringLiteral("id")).AsString();
  return true;
}

}  // namespace

// Uses the list's own columns, so its statement has to select num and ttn besides id and date.
bool SearchDocs(TListQuery& list) {
  const QList<TSearchField> fields = {{QStringLiteral("Номер"), QStringLiteral("c.num")},
                                      {QStringLiteral("ТТН"), QStringLiteral("c.ttn")}};
  TSearchAsk ask{&list, Captions(fields), true, true};
  TSearchAnswer a;
  if (!AskSearchInfo(ask, a)) return false;
  TSearchSource src;
  src.Sql = ListSqlBeforeOrder(list);
  src.IdExpr = QStringLiteral("c.id");
  src.SortExpr = QStringLiteral("c.date");
  src.SortField = QStringLiteral("date");
  src.Descending = true;  // the journal shows the newest first
  return LocateSearchCandidate(list, src, BuildSearchCondition(fields, a.Where - 1, a.How, a.Text), a.Direction) ||
         NotFound();
}

bool SearchUtmTtn(TListQuery& list) {
  TUtmList u;
  u.Table = QStringLiteral("utm_ttn");
  u.Fields = {{QStringLiteral("Номер ТТН"), QStringLiteral("c.num")},
              {QStringLiteral("Дата ТТН"), QStringLiteral("c.date")},
              {QStringLiteral("Регистрационный номер ТТН"), QStringLiteral("c.doc_num")},
              {QStringLiteral("Наименование поставщика"), QStringLiteral("c.sender")}};
  u.Codes = {QStringLiteral("Alccode"), QStringLiteral("Штрихкод")};
  u.Linked = {QStringLiteral("Справка 2 к товару")};
  // The waybill's "Справка 2" document: its number is the registration
  // number, its XML holds the products' certificates. Its columns are
  // renamed so the waybill's own stay the list's.
  u.Join = QStringLiteral(
      " LEFT JOIN (SELECT ttn AS doc_ttn, num AS doc_num, data AS doc_data FROM utm_doc WHERE vid=1) d "
      "ON utm_ttn.id=d.doc_ttn ");
  return SearchUtmList(list, u, nullptr);
}

bool SearchUtmTts(TListQuery& list) {
  TUtmList u;
  u.Table = QStringLiteral("utm_tts");
  u.Fields = {{QStringLiteral("Номер документа"), QStringLiteral("c.num")},
              {QStringLiteral("Дата документа"), QStringLiteral("c.date")}};
  u.Codes = {QStringLiteral("Alccode"), QStringLiteral("Марка"), QStringLiteral("Штрихкод")};
  return SearchUtmList(list, u, nullptr);
}

bool SearchUtmMu(TListQuery& list) {
  TUtmList u;
  u.Table = QStringLiteral("utm_mu");
  u.Fields = {{QStringLiteral("Номер документа"), QStringLiteral("c.num")},
              {QStringLiteral("Дата документа"), QStringLiteral("c.date")}};
  // The trailing blank in "Марка " is needed: it selects the search in the amc element instead of
  // barcode and markcode.
  u.Codes = {QStringLiteral("Справка 2"), QStringLiteral("Марка ")};
  u.DirectionOffered = false;
  return SearchUtmList(list, u, nullptr);
}

// Returns the id of the found cheque, or an empty string when the dialog was cancelled or nothing
// was found.
QString SearchUtmCheque(TListQuery& list) {
  TUtmList u;
  u.Table = QStringLiteral("utm_cheque");
  u.Fields = {{QStringLiteral("Номер чека"), QStringLiteral("c.num")},
              {QStringLiteral("Дата чека"), QStringLiteral("c.date")}};
  // "ШтрихКод" with a capital К looks for the ean attribute directly, without going through
  // alcohol codes.
  u.Codes = {QStringLiteral("ШтрихКод"), QStringLiteral("Марка")};
  QString id;
  return SearchUtmList(list, u, &id) ? id : QString();
}
