#pragma once
// The list queries of Tdm: result sets with a name, their SQL held as lines,
// and the calculated fields and display texts their grids show.
//
// A named query's SQL lines are the parts of one variant: line 0 is the
// variant's marker ("--main--", "--filter--", ...), every following line a
// fixed piece or a macro line (":org", ":order", ...). Setting a macro
// replaces its line with a value chosen by the program:
//   - a number is written into the text;
//   - a text (or NullIfEmpty of an id) is a bound value: the line becomes "?";
//   - an SQL fragment (a sort list, a condition, " AND TIP=0") is given as
//     SqlArg::Trusted or as a TSqlText carrying its own bound values.
// A macro line that has no value yet, and a :name in design-time SQL such as
// "... WHERE ORG=:org", is a parameter: bound to its SetParam value, NULL
// without one (as SQLite treats an unbound parameter).
#include <QHash>
#include <functional>

#include "core/datamodule.h"

// One value of a macro line.
class Tdm::TMacroValue {
 public:
  TMacroValue(int value);
  TMacroValue(qint64 value);
  TMacroValue(const QString& text);  // a bound value
  TMacroValue(const char* text);     // a bound value
  TMacroValue(const SqlArg& arg);
  TMacroValue(const TSqlText& fragment);  // SQL chosen by the program

  QString Sql;             // the text the line holds in the statement
  QList<QVariant> Params;  // values of the ? placeholders of Sql
  QString Shown;           // the line's text as GetMacro tells it
};
using TMacroValue = Tdm::TMacroValue;

class Tdm::TListQuery : public TQuery {
 public:
  using TCalcHandler = std::function<QString(const TQuery& q, int row, const QString& field)>;
  using TTextHandler = std::function<QString(const TQuery& q, int row)>;

  TListQuery(Tdm& db, QString name, QString dataSource, const QString& sql);

  Tdm& Db() const { return db_; }
  const QString& Name() const { return name_; }
  // The name of the data source a grid shows it through ("dsDoc").
  const QString& DataSourceName() const { return dataSource_; }

  // The SQL lines; a macro line that has a value holds the value's text.
  const QStringList& SqlLines() const { return lines_; }
  // Replaces the SQL; macro values are dropped. SetSQL splits at line breaks.
  void SetSqlLines(const QStringList& lines);
  void SetSQL(const QString& sql);
  // The line that has a value, as set (a plain line as it stands).
  TMacroValue LineValue(int index) const;
  void SetLine(int index, const TMacroValue& value);

  void SetParam(const QString& name, const QVariant& value);
  void ClearParams() { params_.clear(); }

  // The statement the lines make, placeholders and values in text order.
  TSqlText BuildSql() const;
  // Opens the statement of the lines; closes first when open.
  void Open();
  // Opens again what was opened last (a statement that a caller opened in it
  // through Tdm::OpenSQLIn as well); the lines when nothing was opened yet.
  void Reopen();
  void Close();  // TQuery::Close, then the listeners are told

  // The cursor moves of TQuery; these also tell the listeners when the
  // current row changes, so a grid showing the list highlights the row the
  // program acts on, whoever moved it. (Opening and closing put the cursor on
  // the first row and tell the listeners as a change.)
  void First() { MoveTo(0); }
  void Next() {
    if (!Eof()) MoveTo(RecNo() + 1);
  }
  void Prior() {
    if (RecNo() > 0) MoveTo(RecNo() - 1);
  }
  void MoveTo(int row);

  // Calculated fields, shown after the data columns. OnCalcFields gives the
  // value of one of them; OnGetText, by field name, the text a grid shows
  // for any field (calculated or not).
  QStringList CalcFieldNames;
  TCalcHandler OnCalcFields;
  QHash<QString, TTextHandler> OnGetText;
  // Display formats of number fields by field name ("0.00").
  QHash<QString, QString> DisplayFormats;

  // Data columns of the open result, then the calculated fields.
  QStringList FieldNames() const;
  bool IsCalcField(const QString& name) const;
  // A data column's value, or a calculated field's text; invalid when the
  // row or the field does not exist.
  QVariant FieldValue(int row, const QString& name) const;
  // The text a grid shows.
  QString DisplayText(int row, const QString& name) const;

  // changed is called after the query was opened, reopened or closed
  // through this class (grids showing it reset themselves), moved after its
  // cursor went to another row (grids highlight that row); owner identifies
  // the caller.
  void AddListener(const void* owner, std::function<void()> changed, std::function<void()> moved = {});
  void RemoveListener(const void* owner);

 private:
  friend class Tdm;
  void Changed();

  Tdm& db_;
  QString name_;
  QString dataSource_;
  QStringList lines_;
  QHash<int, TMacroValue> values_;
  QHash<QString, QVariant> params_;  // names in lower case, without ':'
  TSqlText lastBuilt_;
  struct TListener {
    const void* owner;
    std::function<void()> changed, moved;
  };
  QList<TListener> listeners_;
};
using TListQuery = Tdm::TListQuery;

// Helpers of the display handlers: a field of a row as an integer (0 when
// empty or not a number), as a date text, as a date-and-time text.
qint64 ListIntAt(const TQuery& q, int row, const char* field);
QString ListDateText(const TQuery& q, int row, const char* field);
QString ListDateTimeText(const TQuery& q, int row, const char* field);
