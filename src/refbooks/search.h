#pragma once
// Search in the lists: the conditions the "Найти" dialog and the fast-choice
// boxes ask for, and the candidate search that moves a list to the next
// matching row. A typed value always reaches SQLite as a bound parameter; a
// field or sort column comes from the list's own field table, never from text.
//
// The candidate search walks the list's order as (sort value, id), with NULL
// sort values before all others as SQLite orders them, so rows with equal
// sort values are neither skipped nor visited twice. Lists searched "ниже" or
// "выше" must therefore be ordered by their sort column and then by id
// (SortOrderWithId).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/datamodule_queries.h"

// Items of "Как искать", by index.
enum TSearchHow {
  shContains = 0,
  shEquals,
  shStarts,
  shEnds,
  shNotContains,
  shNotStarts,
  shNotEnds,
};
const QStringList& SearchHowNames();

// Items of "Направление", by index.
enum TSearchDirection { sdFromStart = 0, sdBelow = 1, sdAbove = 2 };
const QStringList& SearchDirectionNames();

extern const QString AnyFieldCaption;  // "Любой реквизит"

// One searchable field of a list: its caption in "Где искать" and its SQL
// expression (chosen by the program).
struct TSearchField {
  QString Caption;
  QString Expr;
};

// The text as the comparisons use it: lower case, Unicode aware ("%" and "_"
// keep their LIKE meaning).
QString PrepareSearchText(const QString& text);
// lower(expr) compared with the text by the form how; the text is bound.
TSqlText SearchComparison(const QString& expr, int how, const QString& text);
// The dialog's condition in parentheses: field is the index into fields, -1
// for every field (joined by OR, or by AND for the negative forms).
TSqlText BuildSearchCondition(const QList<TSearchField>& fields, int field, int how, const QString& text);
// "содержит" over every field, joined by OR, without parentheses.
TSqlText BuildFastSearchCondition(const QStringList& exprs, const QString& text);
// field >= the day's first second and < the next day's (naive Unix seconds).
TSqlText BuildDaySearchCondition(const QString& expr, const QDate& day);

// Joins fragments with a word (" AND "); empty fragments are left out.
TSqlText JoinSql(const QList<TSqlText>& parts, const QString& joiner);

// "<field>, <id>": the order a searchable list is given so the search walks
// it row by row (the goods lists name their id "goods.id").
QString SortOrderWithId(const QString& field, const QString& idExpr = QStringLiteral("id"));
// A field the list shows as a figure (it has a display format) sorts by its
// number: "95,00" before "900,00", whatever text it is stored as.
bool ListSortsByNumber(const TListQuery& list, const QString& field);
// The value of a list's "order" macro for an order as shown ("price,
// goods.id", "+goods.price DESC, goods.id"): the SQL sorts the figures of
// ListSortsByNumber by number, GetMacro still tells the order as given.
TMacroValue ListOrderValue(const TListQuery& list, const QString& order);

// What the dialog answers.
struct TSearchAnswer {
  QString Text;      // empty in date mode
  QDate Date;        // null in text mode
  int Where = 0;     // index into the dialog's field captions
  int How = shContains;
  int Direction = sdFromStart;
};

// What the dialog is shown with.
struct TSearchAsk {
  const TListQuery* Key = nullptr;  // the list searched
  QStringList Captions;             // "Где искать" in order
  bool AnyField = true;             // "Любой реквизит" comes first
  bool DirectionOffered = true;     // else only "с начала"
};

// Shows the "Найти" dialog; False when cancelled. The program installs the
// window (refbooks/forms/search); by default the request goes to UI().AskValue
// as "InputSearchInfo" with the captions in Params, answered by a map with
// Text, Date, Where, How and Direction (tests script it that way).
extern std::function<bool(const TSearchAsk& ask, TSearchAnswer& answer)> AskSearchInfo;

// Where the candidates come from. Sql is a SELECT whose WHERE clause is open
// for " AND ..." (it may be "... WHERE 1"), selecting at least the id and the
// sort expression; Params its bound values.
struct TSearchSource {
  TSqlText Sql;
  QString IdExpr;       // "c.id"
  QString SortExpr;     // empty: the id alone orders
  QString SortField;    // the list's field holding the sort value
  bool SortByNumber = false;  // SortExpr is a number (SqlNumberValue) of the field
  bool Descending = false;  // the list's own order runs down
};

// Moves list to the first candidate after (sdBelow) or before (sdAbove) its
// current row, or from the top of its order (sdFromStart), that matches cond
// and is a row of the list. The list is opened when closed. False when none.
bool LocateSearchCandidate(TListQuery& list, const TSearchSource& source, const TSqlText& cond, int direction);

// The list's sort column: the part of its "order" macro before the first
// comma, when it names one of allowed (case ignored); empty otherwise (also
// for an unset macro).
QString ListSortField(const TListQuery& list, const QStringList& allowed);

// The searches of the lists. An empty text shows the dialog (SearchOrg: does
// nothing); a text is a fast search from the top. True when the list moved.
// Nothing found says "Значение не найдено!".
bool SearchGoods(TListQuery& list, const QString& text);
bool SearchKontrTable(const QString& table, TListQuery& list, const QString& text);
bool SearchPostav(TListQuery& list, const QString& text);
bool SearchProizv(TListQuery& list, const QString& text);
bool SearchOrg(TListQuery& list, const QString& text);
bool SearchDocs(TListQuery& list);
bool SearchUtmTtn(TListQuery& list);
bool SearchUtmTts(TListQuery& list);
bool SearchUtmMu(TListQuery& list);
// The id of the found cheque, empty when cancelled or not found.
QString SearchUtmCheque(TListQuery& list);

// The fields of the goods and counterparty searches (captions as the dialog shows them).
QList<TSearchField> GoodsSearchFields();
QList<TSearchField> KontrSearchFields();
