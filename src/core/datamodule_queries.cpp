/*
 * Builds the statements of the named list queries and tells their listeners when a result changes.
 * Subsystems file variants and registrars in process-wide lists at start-up; InitSqlVariants then
 * loads the "--main--" lines into the filed queries that exist by then, so queries have to be
 * created first. SetSqlVariantMacros and SetMacros put values on lines, BuildSql joins the lines
 * into one statement with its bound values in text order, and Open runs it. Line positions tie it
 * together: a variant's parts, the query's lines and the stored macro values share the same index.
 */
#include "core/datamodule_queries.h"

#include <QLocale>

#include "core/misc_dates.h"
#include "core/misc_numbers.h"

// ---------------------------------------------------------------------------
// Macro values

Tdm::TMacroValue::TMacroValue(int value) : TMacroValue(qint64(value)) {}

Tdm::TMacroValue::TMacroValue(qint64 value) : Sql(QString::number(value)), Shown(Sql) {}

// The text travels as a bound value, so quotes in it need no escaping; Shown keeps the text
// itself, as "?" would tell GetMacro nothing.
Tdm::TMacroValue::TMacroValue(const QString& text)
    : Sql(QStringLiteral("?")), Params{QVariant(text)}, Shown(text) {}

Tdm::TMacroValue::TMacroValue(const char* text) : TMacroValue(QString::fromUtf8(text)) {}

Tdm::TMacroValue::TMacroValue(const SqlArg& arg) {
  switch (arg.kind()) {
    case SqlArg::Int:
      Sql = Shown = QString::number(arg.intValue());
      break;
    case SqlArg::Float:
      // The C locale writes 2.5 with a point whatever the user's locale is; a comma would split
      // the number in two within SQL.
      Sql = Shown = QLocale::c().toString(arg.floatValue(), 'g', 15);
      break;
    case SqlArg::Trusted_:
      // Goes into the statement verbatim with no bound value, so it has to be valid SQL where the
      // line stands.
      Sql = Shown = arg.textValue();
      break;
    case SqlArg::Null:
      Sql = Shown = QStringLiteral("NULL");
      break;
    case SqlArg::OptionalId:
    case SqlArg::Text:
      Sql = QStringLiteral("?");
      // A null still adds an entry to Params, since the one "?" needs exactly one value.
      if (arg.isNull()) {
        Params << QVariant();
        Shown = QStringLiteral("NULL");
      } else {
        Params << QVariant(arg.textValue());
        Shown = arg.textValue();
      }
      break;
    // Shown stays empty here, so the line reads as empty text while the statement gets "?".
    case SqlArg::Blob_:
      Sql = QStringLiteral("?");
      Params << QVariant(arg.blobValue());
      break;
  }
}

Tdm::TMacroValue::TMacroValue(const TSqlText& fragment)
    : Sql(fragment.Sql), Params(fragment.Params), Shown(fragment.Sql) {}

// ---------------------------------------------------------------------------
// List queries

namespace {

// A digit cannot start a name, so the colon in 12:30 is copied as it stands.
bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Turns every :name of a plain SQL line into a placeholder bound to the
// parameter's value; quoted texts and comments are left alone.
void AppendPlainLine(const QString& line, const QHash<QString, QVariant>& params, TSqlText& out) {
  // Each line is scanned afresh, with no quote state carried over, so a quoted text has to open
  // and close on the same line.
  const int n = line.size();
  int i = 0;
  while (i < n) {
    QChar c = line[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      int j = i + 1;
      while (j < n) {
        if (line[j] == c) {
          // A doubled quote belongs to the text: in 'it''s :x' the scan jumps over both quotes and
          // goes on, so :x is not taken for a parameter.
          if (j + 1 < n && line[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // j stands on the closing quote, or at n if there is none; qMin steps past the quote without
      // leaving the line.
      j = qMin(j + 1, n);
      out.Sql += line.mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('-') && i + 1 < n && line[i + 1] == QLatin1Char('-')) {
      out.Sql += line.mid(i);
      i = n;
    } else if (c == QLatin1Char(':') && i + 1 < n && IsNameStart(line[i + 1])) {
      // "ORG=:Org" becomes "ORG=?" with the value stored under "org". A name without a value adds
      // an invalid QVariant, bound as NULL, and a name used twice adds its value twice, one for
      // each "?".
      int j = i + 1;
      while (j < n && IsNameChar(line[j])) ++j;
      out.Sql += QLatin1Char('?');
      out.Params << params.value(line.mid(i + 1, j - i - 1).toLower());
      i = j;
    } else {
      out.Sql += c;
      ++i;
    }
  }
}

QString WithColon(const QString& name) {
  return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

}  // namespace

Tdm::TListQuery::TListQuery(Tdm& db, QString name, QString dataSource, const QString& sql)
    : db_(db), name_(std::move(name)), dataSource_(std::move(dataSource)) {
  FetchOnDemand = true;  // a grid shows a screen of it at a time
  SetSQL(sql);
}

void Tdm::TListQuery::SetSqlLines(const QStringList& lines) {
  // Values are keyed by line index, so old ones would land on unrelated lines of the new SQL.
  lines_ = lines;
  values_.clear();
}

void Tdm::TListQuery::SetSQL(const QString& sql) {
  // Splitting an empty string would give one empty line instead of none.
  SetSqlLines(sql.isEmpty() ? QStringList() : sql.split(QLatin1Char('\n')));
}

Tdm::TMacroValue Tdm::TListQuery::LineValue(int index) const {
  auto it = values_.constFind(index);
  if (it != values_.constEnd()) return *it;
  // Wrapping the line in TSqlText keeps it SQL; passed as a QString it would turn into a bound
  // text.
  return TMacroValue(TSqlText(lines_.value(index)));
}

void Tdm::TListQuery::SetLine(int index, const TMacroValue& value) {
  // lines_ and values_ change together: for the text "abc" the line reads abc, while BuildSql
  // takes "?" and the bound value from values_.
  if (index < 0 || index >= lines_.size()) return;
  lines_[index] = value.Shown;
  values_.insert(index, value);
}

void Tdm::TListQuery::SetParam(const QString& name, const QVariant& value) {
  // ":Org" and "org" set the same parameter, matching the lower-case lookup in AppendPlainLine.
  QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
  params_.insert(key.toLower(), value);
}

TSqlText Tdm::TListQuery::BuildSql() const {
  TSqlText out;
  for (int i = 0; i < lines_.size(); ++i) {
    // The line break is needed, not just tidy: a marker such as "--main--" is an SQL comment, and
    // joined by a space it would comment out what follows.
    if (i > 0) out.Sql += QLatin1Char('\n');
    auto it = values_.constFind(i);
    // A set value is spliced in without scanning for :names, so a fragment has to bring its own
    // "?" and values. Lines without one are scanned, which makes an unset ":org" a parameter.
    if (it != values_.constEnd()) {
      out.Sql += it->Sql;
      out.Params += it->Params;
    } else {
      AppendPlainLine(lines_[i], params_, out);
    }
  }
  return out;
}

void Tdm::TListQuery::Open() {
  // Remembered so that Reopen can tell this statement from one a caller opened through OpenSQLIn.
  lastBuilt_ = BuildSql();
  try {
    db_.OpenSQLIn(*this, lastBuilt_);
  } catch (...) {
    // Listeners are told on failure too, so that grids do not go on showing the earlier result;
    // the error then goes to the caller.
    Changed();
    throw;
  }
  Changed();
}

void Tdm::TListQuery::Reopen() {
  const TSqlText last = SQL();
  // If the last statement came from the lines, it is rebuilt, so macros and parameters set since
  // then take effect. A statement from elsewhere is run again with its own values.
  const bool fromLines = last.Sql.isEmpty() ||
                         (last.Sql == lastBuilt_.Sql && last.Params == lastBuilt_.Params);
  if (fromLines) {
    Open();
    return;
  }
  try {
    db_.OpenSQLIn(*this, last);
  } catch (...) {
    Changed();
    throw;
  }
  Changed();
}

void Tdm::TListQuery::Close() {
  TQuery::Close();
  Changed();
}

QStringList Tdm::TListQuery::FieldNames() const {
  QStringList names;
  for (int i = 0; i < FieldCount(); ++i) names << FieldNameAt(i);
  return names + CalcFieldNames;
}

bool Tdm::TListQuery::IsCalcField(const QString& name) const {
  return CalcFieldNames.contains(name, Qt::CaseInsensitive);
}

QVariant Tdm::TListQuery::FieldValue(int row, const QString& name) const {
  if (!HasRow(row)) return QVariant();
  // Calculated fields are checked first, so one hides a data column of the same name. The handler
  // gets the name in lower case.
  if (IsCalcField(name)) return OnCalcFields ? QVariant(OnCalcFields(*this, row, name.toLower())) : QVariant(QString());
  return ValueAt(row, FieldIndex(name));
}

QString Tdm::TListQuery::DisplayText(int row, const QString& name) const {
  if (!HasRow(row)) return QString();
  auto handler = OnGetText.constFind(name.toLower());
  // A handler has the last word: it is asked even for NULL values, and display formats are not
  // applied to its text.
  if (handler != OnGetText.constEnd()) return (*handler)(*this, row);
  const QVariant v = FieldValue(row, name);
  if (v.isNull()) return QString();
  auto format = DisplayFormats.constFind(name.toLower());
  if (format != DisplayFormats.constEnd()) {
    // Texts (a price typed as "1 240,50") read as the program reads numbers.
    double d = 0;
    bool ok = false;
    if (v.typeId() == QMetaType::QString)
      ok = TryTextToFloat(v.toString(), d);
    else
      d = v.toDouble(&ok);
    // A text that does not read as a number falls through and is shown unchanged.
    if (ok) return FormatDisplayNumber(*format, d);
  }
  if (v.typeId() == QMetaType::Double) return QLocale::c().toString(v.toDouble(), 'g', 15);
  if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  return v.toString();
}

void Tdm::TListQuery::MoveTo(int row) {
  // Staying on the row tells nobody, so a listener that answers by moving to the same row does not
  // start another round.
  if (row == RecNo()) return;
  TQuery::MoveTo(row);
  // A copy: a listener may add or remove listeners.
  const auto listeners = listeners_;
  for (const auto& l : listeners)
    if (l.moved) l.moved();
}

void Tdm::TListQuery::AddListener(const void* owner, std::function<void()> changed, std::function<void()> moved) {
  listeners_.append({owner, std::move(changed), std::move(moved)});
}

void Tdm::TListQuery::RemoveListener(const void* owner) {
  listeners_.removeIf([owner](const TListener& l) { return l.owner == owner; });
}

void Tdm::TListQuery::Changed() {
  // A listener removed during the round is still called from the copy. Unlike moved, changed is
  // called without a test, so AddListener must be given one.
  const auto listeners = listeners_;
  for (const auto& l : listeners) l.changed();
}

// ---------------------------------------------------------------------------
// Named variants and the registered list queries

namespace {

using TVariants = QList<QStringList>;  // each: [marker, piece or macro, ...]

// Filled at start-up by the subsystems; names in lower case, in the order filed.
QHash<QString, TVariants>& Variants() {
  // Created on first call, so other static initialisers can file entries whatever order they run
  // in.
  static QHash<QString, TVariants> v;
  return v;
}

QStringList& NamedQueries() {
  static QStringList names;
  return names;
}

QList<Tdm::TListQueryRegistrar>& Registrars() {
  static QList<Tdm::TListQueryRegistrar> r;
  return r;
}

QList<std::function<void(Tdm&)>>& TablesHooks() {
  static QList<std::function<void(Tdm&)>> h;
  return h;
}

}  // namespace

void Tdm::AddListQueries(TListQueryRegistrar registrar) { Registrars().append(std::move(registrar)); }

void Tdm::AddSqlVariants(const QString& queryName, const QList<QStringList>& variants) {
  const QString key = queryName.toLower();
  // Filing a name again replaces its variants but keeps its place in the list.
  if (!NamedQueries().contains(key)) NamedQueries().append(key);
  Variants().insert(key, variants);
}

void Tdm::CreateListQueries() {
  for (const auto& r : Registrars()) r(*this);
}

void Tdm::AddTablesHook(std::function<void(Tdm&)> hook) { TablesHooks().append(std::move(hook)); }

void Tdm::RunTablesHooks() {
  for (const auto& h : TablesHooks()) h(*this);
}

void Tdm::ReportError(const std::exception& e, const QString& message) {
  if (ErrorReportHook) ErrorReportHook(e, message);
}

QStringList Tdm::GetSqlParts(const QString& queryName, const QString& marker) {
  // An empty name asks for the list of filed names instead of parts.
  if (queryName.isEmpty()) return NamedQueries();
  const auto it = Variants().constFind(queryName.toLower());
  if (it == Variants().constEnd()) return {};
  // first() needs every filed variant to hold at least its marker; markers are compared with case.
  for (const QStringList& parts : *it)
    if (parts.first() == marker) return parts;
  return {};
}

void Tdm::InitSqlVariants() {
  for (const QString& name : NamedQueries()) {
    if (TListQuery* q = FindListQuery(name)) {
      q->Close();
      q->SetSqlLines(GetSqlParts(name, QStringLiteral("--main--")));
    }
  }
}

Tdm::TListQuery* Tdm::FindListQuery(const QString& name) const {
  for (const auto& q : listQueries_)
    if (q->Name().compare(name, Qt::CaseInsensitive) == 0) return q.get();
  return nullptr;
}

Tdm::TListQuery& Tdm::ListQuery(const QString& name) const {
  TListQuery* q = FindListQuery(name);
  if (!q) throw Exception(QStringLiteral("Не найден список ") + name);
  return *q;
}

QString Tdm::GetMacro(const TListQuery& query, const QString& name) {
  const QStringList parts = GetSqlParts(query.Name(), query.SqlLines().value(0));
  const QString macro = WithColon(name);
  for (int i = 1; i < parts.size(); ++i)
    if (parts[i].compare(macro, Qt::CaseInsensitive) == 0) return query.SqlLines().value(i);
  return QString();
}

void Tdm::SetMacros(TListQuery& query, const QStringList& names, const QList<TMacroValue>& values) {
  const QStringList parts = GetSqlParts(query.Name(), query.SqlLines().value(0));
  if (query.Active()) query.Close();
  // Surplus names or values are ignored, and so is a macro the current variant lacks.
  for (int n = 0; n < names.size() && n < values.size(); ++n) {
    const QString macro = WithColon(names[n]);
    for (int i = 1; i < parts.size(); ++i) {
      if (parts[i].compare(macro, Qt::CaseInsensitive) == 0) {
        query.SetLine(i, values[n]);
        break;
      }
    }
  }
}

void Tdm::SetSqlVariantMacros(TListQuery& query, const QString& marker, const QStringList& names,
                              const QList<TMacroValue>& values) {
  if (query.Active()) query.Close();
  if (query.SqlLines().value(0) != marker) {
    const QStringList newParts = GetSqlParts(query.Name(), marker);
    const QStringList oldParts = GetSqlParts(query.Name(), query.SqlLines().value(0));
    // Values already set survive the switch where both variants have the macro.
    // A macro line without a value stays a macro line (a parameter), not
    // its name copied as SQL text.
    QList<std::pair<int, TMacroValue>> kept;
    for (int i = 1; i < newParts.size(); ++i) {
      if (!newParts[i].startsWith(QLatin1Char(':'))) continue;
      const int old = oldParts.indexOf(newParts[i], 1);
      if (old > 0 && query.values_.contains(old)) kept.append({i, query.LineValue(old)});
    }
    query.SetSqlLines(newParts);
    for (const auto& [i, value] : kept) query.SetLine(i, value);
  }
  // Runs after the kept values are back, so the caller's values win.
  SetMacros(query, names, values);
}

void Tdm::SetSqlVariant(TListQuery& query, const QString& marker) {
  SetSqlVariantMacros(query, marker, {}, {});
}

// ---------------------------------------------------------------------------
// Adding list queries; helpers of the display handlers

Tdm::TListQuery& Tdm::AddListQuery(const QString& name, const QString& dataSource, const QString& sql) {
  // The list holds pointers, so the returned reference stays valid as more queries are added.
  auto q = std::make_shared<TListQuery>(*this, name, dataSource, sql);
  listQueries_.append(q);
  return *q;
}

qint64 ListIntAt(const TQuery& q, int row, const char* field) {
  const QVariant v = q.ValueAt(row, q.FieldIndex(QString::fromLatin1(field)));
  bool ok = false;
  qint64 n = 0;
  // A REAL (or a text with a fraction) counts by its integer part, and only
  // within the 64-bit range.
  if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) {
    // Integers are tried first because a double is exact only up to 2^53. The text "12.7" fails
    // here, reads as 12.7 below and gives 12.
    n = v.toLongLong(&ok);
    if (ok) return n;
  }
  const double d = v.toDouble(&ok);
  return ok && TruncToInt64(d, n) ? n : 0;
}

QString ListDateText(const TQuery& q, int row, const char* field) {
  return UnixToDateText(ListIntAt(q, row, field));
}

QString ListDateTimeText(const TQuery& q, int row, const char* field) {
  return UnixToDateTimeText(ListIntAt(q, row, field));
}
