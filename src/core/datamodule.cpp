#include "core/datamodule.h"

#include <sqlite3.h>

#include <QCollator>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>
#include <utility>

#include "core/collation_ru.h"
#include "core/datamodule_records.h"
#include "core/misc.h"
#include "core/misc_numbers.h"

Tdm* dm = nullptr;

// ---------------------------------------------------------------------------
// Template values

SqlArg SqlArg::Trusted(const QString& fragment) {
  SqlArg a(fragment);
  a.kind_ = Trusted_;
  return a;
}

SqlArg SqlArg::NullValue() { return SqlArg(); }

SqlArg SqlArg::Blob(const QByteArray& bytes) {
  SqlArg a;
  a.kind_ = Blob_;
  a.blob_ = bytes;
  return a;
}

SqlArg NullIfEmpty(const QString& id) {
  SqlArg a;
  a.kind_ = SqlArg::OptionalId;
  a.text_ = id;
  return a;
}

SqlArg NullIfEmptyLower(const QString& value) {
  return value.isEmpty() ? SqlArg::NullValue() : SqlArg(value);
}

QString SqlNumberValue(const QString& expr) { return QStringLiteral("number_value(%1)").arg(expr); }

QString CommaToLines(const QString& text) {
  QString out = text;
  return out.replace(QLatin1Char(','), QLatin1String("\r\n"));
}

bool TranslateSQLiteError(const QString& message, QString& text) {
  static const char* const table[][2] = {
      {"database is locked", "База данных заблокирована. Возможно, программа уже была запущена ранее!"},
      {"database or disk is full", "Нет дополнительного места на диске или в базе данных!"},
      {"attempt to write a readonly database", "База данных находится в режиме Только для чтения!"},
      {"unable to open database file", "Невозможно открыть файл базы данных!"},
      {"disk I/O error", "Ошибка чтения/записи на диск!"},
      {"database disk image is malformed", "Файл базы данных поврежден!"},
  };
  for (const auto& row : table) {
    if (message.contains(QLatin1String(row[0]))) {
      text = QString::fromUtf8(row[1]);
      return true;
    }
  }
  return false;
}

namespace {

// Reads the quoted text that starts at s[i] (its opening quote); a doubled
// quote inside stands for one. Returns the index just after the closing
// quote, or -1 when the text is not closed.
int ScanLiteral(const QString& s, int i, QString& content) {
  const QChar quote = s[i];
  content.clear();
  const int n = s.size();
  for (int j = i + 1; j < n; ++j) {
    if (s[j] != quote) {
      content += s[j];
    } else if (j + 1 < n && s[j + 1] == quote) {
      content += quote;
      ++j;
    } else {
      return j + 1;
    }
  }
  return -1;
}

// Does a 64-bit integer hold the double (truncated toward zero)? NaN, the
// infinities and anything at 2^63 or beyond do not: converting those is
// undefined.
bool FitsInt64(double d) { return d >= -9223372036854775808.0 && d < 9223372036854775808.0; }

// The double truncated, clamped to the 64-bit range; NaN reads as 0.
qint64 ClampToInt64(double d) {
  if (FitsInt64(d)) return qint64(d);
  if (d > 0) return std::numeric_limits<qint64>::max();
  if (d < 0) return std::numeric_limits<qint64>::min();
  return 0;
}

QString QuoteSingle(const QString& content) {
  return QLatin1Char('\'') + QString(content).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

TSqlText::TSqlText(const QString& sql) {
  static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
  if (!sql.contains(QLatin1Char('"')) || ddl.match(sql).hasMatch()) {
    Sql = sql;
    return;
  }
  Sql.reserve(sql.size());
  QString content;
  for (int i = 0; i < sql.size();) {
    QChar c = sql[i];
    if (c != QLatin1Char('"') && c != QLatin1Char('\'')) {
      Sql += c;
      ++i;
      continue;
    }
    int end = ScanLiteral(sql, i, content);
    if (end < 0) {  // an unclosed text is left for SQLite to refuse
      Sql += sql.mid(i);
      break;
    }
    if (c == QLatin1Char('\'')) {
      Sql += QuoteSingle(content);
    } else {
      Sql += QLatin1Char('?');
      Params << QVariant(content);
    }
    i = end;
  }
}

namespace {

// Formats one directive (%s, %d, %f, %.Nf) as text, the program's way.
QString FormatDirectiveText(QChar conv, int decimals, const SqlArg& v) {
  // Bytes have no text form here: a BLOB is only ever bound.
  if (v.kind() == SqlArg::Blob_) throw Exception(QStringLiteral("Двоичное значение вне параметра запроса"));
  switch (conv.unicode()) {
    case 'd':
      if (v.kind() == SqlArg::Float) {
        // A number no integer can hold would be a wrong value in the query.
        if (!FitsInt64(v.floatValue()))
          throw Exception(QStringLiteral("Неверное целое значение в запросе: ") +
                          QLocale::c().toString(v.floatValue(), 'g', 17));
        return QString::number(qint64(v.floatValue()));
      }
      if (v.kind() == SqlArg::Int) return QString::number(v.intValue());
      {
        bool ok = false;
        qint64 n = v.textValue().trimmed().toLongLong(&ok);
        if (!ok) throw Exception(QStringLiteral("Неверное целое значение в запросе: ") + v.textValue());
        return QString::number(n);
      }
    case 'f': {
      double d = v.kind() == SqlArg::Float ? v.floatValue()
                 : v.kind() == SqlArg::Int ? double(v.intValue())
                                           : QLocale::c().toDouble(v.textValue().trimmed());
      return QLocale::c().toString(d, 'f', decimals < 0 ? 2 : decimals);
    }
    default:  // 's'
      switch (v.kind()) {
        case SqlArg::Int: return QString::number(v.intValue());
        case SqlArg::Float: return QLocale::c().toString(v.floatValue(), 'g', 15);
        case SqlArg::Null: return QStringLiteral("null");
        case SqlArg::OptionalId: return v.textValue().isEmpty() ? QStringLiteral("NULL") : v.textValue();
        default: return v.textValue();
      }
  }
}

QVariant BoundValue(const SqlArg& v) {
  switch (v.kind()) {
    case SqlArg::Null: return QVariant();
    case SqlArg::OptionalId: return v.textValue().isEmpty() ? QVariant() : QVariant(v.textValue());
    case SqlArg::Int: return QVariant(v.intValue());
    case SqlArg::Float: return QVariant(v.floatValue());
    case SqlArg::Blob_: return QVariant(v.blobValue());
    default: return QVariant(v.textValue());
  }
}

// Reads a directive at tmpl[i] (tmpl[i] == '%'); returns its length, 0 when it is not one.
int ParseDirective(const QString& tmpl, int i, QChar& conv, int& decimals) {
  decimals = -1;
  int j = i + 1;
  if (j < tmpl.size() && tmpl[j] == QLatin1Char('.')) {
    int k = j + 1;
    int n = 0;
    while (k < tmpl.size() && tmpl[k].isDigit()) n = n * 10 + tmpl[k++].digitValue();
    if (k == j + 1) return 0;
    decimals = n;
    j = k;
  }
  if (j >= tmpl.size()) return 0;
  QChar c = tmpl[j];
  if (c == QLatin1Char('s') || c == QLatin1Char('d') || c == QLatin1Char('f')) {
    if (decimals >= 0 && c != QLatin1Char('f')) return 0;
    conv = c;
    return j - i + 1;
  }
  return 0;
}

const SqlArg& TakeValue(const QList<SqlArg>& values, int& next, const QString& tmpl) {
  if (next >= values.size())
    throw Exception(QStringLiteral("Недостаточно значений для запроса: ") + tmpl);
  return values[next++];
}

}  // namespace

// Every double-quoted literal of the template becomes one bound parameter
// whose value is the literal's content with its directives formatted. A bare
// %s becomes a parameter as well; numbers are written as numbers. An optional
// id compared with = or <> right before it becomes IS / IS NOT when empty, so
// the comparison with NULL means what the template says.
TSqlText Tdm::FormatSQL(const QString& tmpl, const QList<SqlArg>& values) const {
  TSqlText out;
  QString& sql = out.Sql;
  sql.reserve(tmpl.size() + 16);
  int next = 0;
  const int n = tmpl.size();
  for (int i = 0; i < n;) {
    QChar c = tmpl[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // A text literal. Double-quoted texts and texts with directives become
      // bound parameters; a single-quoted constant of the template stays in the text.
      QString raw;
      int end = ScanLiteral(tmpl, i, raw);
      if (end < 0) throw Exception(QStringLiteral("Незакрытая строка в запросе: ") + tmpl);
      QString content;
      bool hasDirective = false;
      for (int j = 0; j < raw.size(); ++j) {
        QChar conv;
        int dec;
        int len;
        if (raw[j] == QLatin1Char('%') && j + 1 < raw.size() && raw[j + 1] == QLatin1Char('%')) {
          content += QLatin1Char('%');
          ++j;
        } else if (raw[j] == QLatin1Char('%') && (len = ParseDirective(raw, j, conv, dec)) > 0) {
          content += FormatDirectiveText(conv, dec, TakeValue(values, next, tmpl));
          hasDirective = true;
          j += len - 1;
        } else {
          content += raw[j];
        }
      }
      if (c == QLatin1Char('\'') && !hasDirective) {
        sql += QuoteSingle(content);
      } else {
        sql += QLatin1Char('?');
        out.Params << QVariant(content);
      }
      i = end;
      continue;
    }
    if (c == QLatin1Char('%')) {
      if (i + 1 < n && tmpl[i + 1] == QLatin1Char('%')) {
        sql += QLatin1Char('%');
        i += 2;
        continue;
      }
      QChar conv;
      int dec;
      int len = ParseDirective(tmpl, i, conv, dec);
      if (len == 0) {
        sql += c;
        ++i;
        continue;
      }
      const SqlArg& v = TakeValue(values, next, tmpl);
      i += len;
      if (conv != QLatin1Char('s') || v.kind() == SqlArg::Int || v.kind() == SqlArg::Float) {
        sql += FormatDirectiveText(conv, dec, v);
        continue;
      }
      if (v.kind() == SqlArg::Trusted_) {
        sql += v.textValue();
        continue;
      }
      if (v.kind() == SqlArg::OptionalId && v.isNull()) {
        if (sql.endsWith(QLatin1String("<>"))) {
          sql.chop(2);
          sql += QLatin1String(" IS NOT ");
        } else if (sql.endsWith(QLatin1Char('=')) && !sql.endsWith(QLatin1String("!=")) &&
                   !sql.endsWith(QLatin1String("<=")) && !sql.endsWith(QLatin1String(">="))) {
          sql.chop(1);
          sql += QLatin1String(" IS ");
        }
      }
      sql += QLatin1Char('?');
      out.Params << BoundValue(v);
      continue;
    }
    sql += c;
    ++i;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Result sets

namespace {

// Rows read at a time from a result read on demand: a screen and then some.
constexpr int kFetchPage = 256;

QVariant ColumnValue(sqlite3_stmt* st, int col);

}  // namespace

TQuery::~TQuery() { StopReading(); }

QVariant TQuery::Current(int col) const {
  if (!HasRow(pos_)) throw EDatabaseError(QStringLiteral("Нет текущей записи"));
  if (col < 0 || col >= columns_.size())
    throw EDatabaseError(QStringLiteral("Поле не найдено: ") + QString::number(col));
  return rows_[pos_][col];
}

QVariant TQuery::ValueAt(int row, int col) const {
  if (col < 0 || col >= columns_.size() || !HasRow(row)) return QVariant();
  return rows_[row][col];
}

int TQuery::RowOf(const QString& field, const QString& text) const {
  const int col = FieldIndex(field);
  if (col < 0) return -1;
  for (int row = 0; HasRow(row); ++row)
    if (rows_[row][col].toString() == text) return row;
  return -1;
}

int TQuery::RecordCount() const {
  if (!reading_) return rows_.size();
  if (count_ < 0) {
    // Counted by the engine without building the rows; a statement that
    // cannot be counted that way is read whole.
    try {
      count_ = readingDb_->CountRows(sql_);
    } catch (const EDatabaseError&) {
      ReadAll();
      return rows_.size();
    }
  }
  return reading_ ? qMax(count_, int(rows_.size())) : int(rows_.size());
}

bool TQuery::ReadTo(int row) const {
  if (!reading_) return false;
  const int cols = columns_.size();
  const int until = (row / kFetchPage + 1) * kFetchPage;
  while (rows_.size() < until) {
    const int rc = sqlite3_step(reading_);
    if (rc == SQLITE_ROW) {
      QVector<QVariant> values(cols);
      for (int c = 0; c < cols; ++c) values[c] = ColumnValue(reading_, c);
      rows_.append(std::move(values));
      continue;
    }
    const QString msg = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(reading_)));
    StopReading();
    if (rc != SQLITE_DONE) throw EDatabaseError(msg, rc);
    break;
  }
  return row < rows_.size();
}

void TQuery::ReadAll() const {
  while (reading_) ReadTo(rows_.size());
}

void TQuery::StopReading() const {
  if (!reading_) return;
  sqlite3_finalize(reading_);
  reading_ = nullptr;
  if (readingDb_) readingDb_->reading_.removeOne(this);
  readingDb_ = nullptr;
  count_ = -1;
}

void TQuery::Close() {
  StopReading();
  active_ = false;
  pos_ = 0;
  columns_.clear();
  rows_.clear();
}

int TQuery::FieldIndex(const QString& name) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TField TQuery::FieldByName(const QString& name) const {
  int i = FieldIndex(name);
  if (i < 0) throw EDatabaseError(QStringLiteral("Поле не найдено: ") + name);
  return TField(this, i);
}

bool TField::IsNull() const { return q_->Current(col_).isNull(); }
QVariant TField::Value() const { return q_->Current(col_); }
QString TField::FieldName() const { return q_->FieldNameAt(col_); }

QString TField::AsString() const {
  QVariant v = q_->Current(col_);
  switch (v.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::Double: return QLocale::c().toString(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}

qint64 TField::AsLargeInt() const {
  QVariant v = q_->Current(col_);
  switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return ClampToInt64(v.toDouble());
    default: {
      QString s = v.toString().trimmed();
      bool ok = false;
      qint64 n = s.toLongLong(&ok);
      if (ok) return n;
      double d = QLocale::c().toDouble(s, &ok);
      if (ok) return ClampToInt64(d);
      if (s.isEmpty()) return 0;
      throw EDatabaseError(QStringLiteral("Значение поля ") + FieldName() +
                           QStringLiteral(" не является целым числом: ") + s);
    }
  }
}

int TField::AsInteger() const {
  // Clamped like AsLargeInt: a value beyond int reads as the nearest end, not wrapped.
  return int(std::clamp<qint64>(AsLargeInt(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double TField::AsFloat() const {
  QVariant v = q_->Current(col_);
  switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: return double(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    default: {
      QString s = v.toString().trimmed();
      if (s.isEmpty()) return 0;
      bool ok = false;
      double d = QLocale::c().toDouble(QString(s).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
      if (ok) return d;
      throw EDatabaseError(QStringLiteral("Значение поля ") + FieldName() +
                           QStringLiteral(" не является числом: ") + s);
    }
  }
}

QByteArray TField::AsBlob() const {
  QVariant v = q_->Current(col_);
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  if (v.isNull()) return QByteArray();
  return v.toString().toUtf8();
}

// ---------------------------------------------------------------------------
// Connection callbacks

const QCollator& RuCollator() {
  static const QCollator collator = [] {
    QCollator c{QLocale(QLocale::Russian, QLocale::Russia)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

namespace {

// The collation RU: Unicode texts compared ignoring case by the rules of the
// Russian locale.
int CompareRU(void*, int len1, const void* s1, int len2, const void* s2) {
  QString a = QString::fromUtf8(static_cast<const char*>(s1), len1);
  QString b = QString::fromUtf8(static_cast<const char*>(s2), len2);
  int r = RuCollator().compare(a, b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// lower() with full Unicode case mapping (SQLite's own lowers ASCII only).
// Lower-cases Latin and basic Cyrillic letters byte by byte, as Unicode
// does; False at the first other non-ASCII character (the caller then takes
// the general path). Searches run this over every row of a list.
bool LowerLatinCyrillic(const unsigned char* s, int len, QByteArray& out) {
  out.resize(len);
  char* o = out.data();
  for (int i = 0; i < len;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      o[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    if ((c != 0xD0 && c != 0xD1) || i + 1 >= len) return false;
    const unsigned cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
    unsigned low;
    if (cp >= 0x410 && cp <= 0x42F) low = cp + 0x20;       // А..Я
    else if (cp >= 0x400 && cp <= 0x40F) low = cp + 0x50;  // Ѐ..Џ, Ё among them
    else if (cp >= 0x430 && cp <= 0x45F) low = cp;         // already lower
    else return false;
    o[i] = char(0xC0 | (low >> 6));
    o[i + 1] = char(0x80 | (low & 0x3F));
    i += 2;
  }
  return true;
}

void SqlLower(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  const auto* text = sqlite3_value_text(argv[0]);
  int len = sqlite3_value_bytes(argv[0]);
  QByteArray lowered;
  if (!LowerLatinCyrillic(text, len, lowered))
    lowered = QString::fromUtf8(reinterpret_cast<const char*>(text), len).toLower().toUtf8();
  sqlite3_result_text(ctx, lowered.constData(), lowered.size(), SQLITE_TRANSIENT);
}

// number_value(x): a text the number parser reads becomes its number.
void SqlNumberValueFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double value = 0;
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT &&
      TryTextToFloat(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                       sqlite3_value_bytes(argv[0])),
                     value))
    sqlite3_result_double(ctx, value);
  else
    sqlite3_result_value(ctx, argv[0]);
}

void BindParams(sqlite3_stmt* st, const QList<QVariant>& params) {
  int count = sqlite3_bind_parameter_count(st);
  if (count != params.size())
    throw EDatabaseError(QStringLiteral("Число параметров запроса (%1) не совпадает с числом значений (%2)")
                             .arg(count)
                             .arg(params.size()));
  for (int i = 0; i < params.size(); ++i) {
    const QVariant& v = params[i];
    int idx = i + 1;
    switch (v.typeId()) {
      case QMetaType::UnknownType: sqlite3_bind_null(st, idx); break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
      case QMetaType::Bool: sqlite3_bind_int64(st, idx, v.toLongLong()); break;
      case QMetaType::Double: sqlite3_bind_double(st, idx, v.toDouble()); break;
      case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, idx, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
      }
      default: {
        if (v.isNull()) {
          sqlite3_bind_null(st, idx);
          break;
        }
        QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
      }
    }
  }
}

// True for a statement that changes data this connection reads: a write,
// and a rollback (which SQLite counts as read-only).
bool ChangesData(sqlite3_stmt* st, const Tdm::TTouched& touched) {
  if (touched.All || !touched.Written.isEmpty() || !sqlite3_stmt_readonly(st)) return true;
  const QByteArray text = QByteArray(sqlite3_sql(st)).trimmed().left(8).toUpper();
  return text == "ROLLBACK";
}

void AddTable(QStringList& tables, const char* name) {
  const QString t = QString::fromUtf8(name ? name : "").toLower();
  if (!tables.contains(t)) tables << t;
}

// A statement prepared with what it touches noted.
class TTouchingStatement {
 public:
  TTouchingStatement(Tdm& db, Tdm::TTouched*& slot, const QByteArray& sql, const char** tail)
      : slot_(slot) {
    slot_ = &touched;
    rc_ = sqlite3_prepare_v2(db.Handle(), sql.constData(), int(sql.size()), &stmt_, tail);
    slot_ = nullptr;
  }
  ~TTouchingStatement() { sqlite3_finalize(stmt_); }
  int rc() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  sqlite3_stmt* release() { return std::exchange(stmt_, nullptr); }
  Tdm::TTouched touched;

 private:
  Tdm::TTouched*& slot_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

QVariant ColumnValue(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, col));
    case SQLITE_TEXT:
      return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                        sqlite3_column_bytes(st, col)));
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(st, col);
      return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, col)));
    }
    default: return QVariant();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The module

Tdm::Tdm() { CreateListQueries(); }

Tdm::~Tdm() { Close(); }

void Tdm::Close() {
  // Results still being read keep the rows read so far.
  while (!reading_.isEmpty()) reading_.first()->StopReading();
  prepared_.clear();
  if (!db_) return;
  // Work that nobody committed is discarded at the end of the run.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Tdm::DataModuleCreate() {
  NewDatabase = false;
  QDir folder(ProgramFolder + QStringLiteral("DB"));
  if (!folder.exists()) {
    QDir().mkpath(folder.path());
    NewDatabase = true;
  }
  if (!folder.exists()) {
    ShowMsg(QStringLiteral(
        "Не удалось создать папку базы данных в каталоге программы. Возможно, папка закрыта для записи"));
    return false;
  }
  OpenDatabaseFile(folder.filePath(QStringLiteral("zorny.sqlite")));
  try {
    CheckDatabaseIsOurs();
    // Tables, indexes and the version row of a new database are one commit:
    // an interrupted first start leaves no half-made database behind.
    CreateTables();
    RunTablesHooks();
    if (NewDatabase)
      ExecSQLFmt("INSERT INTO settings (section, subsection, name, value) "
                 "VALUES (\"DATAMODULE\", \"\", \"VER\", \"%s\")",
                 {QString::number(SchemaVersion)}, false);
    Commit();
  } catch (...) {
    Close();
    throw;
  }
  InitSqlVariants();
  return true;
}

void Tdm::OpenDatabaseFile(const QString& path) {
  Close();
  path_ = path;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                           // One thread uses the connection: SQLite's own mutex is pure cost.
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    throw EDatabaseError(msg, rc);
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  // Double-quoted texts are accepted in table definitions only: a value left
  // in double quotes inside a statement fails loudly instead of being read
  // as an identifier.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_busy_timeout(db_, 0);
  RegisterFunctions();
  try {
    ExecDirect("PRAGMA foreign_keys=ON");
    // A received waybill with its marks is one transaction of several MB;
    // the default 2 MB cache would spill it to the file halfway through.
    ExecDirect("PRAGMA cache_size=-65536");
    if (SkipDiskSync) ExecDirect("PRAGMA synchronous=OFF");
    // Reading the schema here makes a file that is not a database (or a
    // damaged one) fail now, before anything is written to it.
    ExecDirect("SELECT count(*) FROM sqlite_master");
    EnsureTransaction();
  } catch (...) {
    Close();
    throw;
  }
}

void Tdm::RegisterFunctions() {
  sqlite3_create_collation_v2(db_, "RU", SQLITE_UTF8, nullptr, CompareRU, nullptr);
  sqlite3_create_function_v2(db_, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlLower,
                             nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db_, "number_value", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlNumberValueFunction,
                             nullptr, nullptr, nullptr);
  RegisterDocKindFunctions(db_);
  sqlite3_set_authorizer(db_, &Tdm::Authorize, this);
}

bool Tdm::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

bool Tdm::HoldsChanges() const { return db_ && sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE; }

void Tdm::EnsureTransaction() {
  if (!db_) throw EDatabaseError(QStringLiteral("База данных не открыта"));
  if (sqlite3_get_autocommit(db_)) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
      sqlite3_free(err);
      throw EDatabaseError(msg, rc);
    }
  }
}

// Runs every statement of sql (parameters go to the first one); the rows of
// the last statement that returns rows land in into when it is given.
void Tdm::RunStatement(const TSqlText& sql, TQuery* into) {
  if (!db_) throw EDatabaseError(QStringLiteral("База данных не открыта"));
  QByteArray text = sql.Sql.toUtf8();
  const char* begin = text.constData();
  const char* end = begin + text.size();
  const char* cur = begin;
  bool first = true;
  while (cur < end) {
    const char* tail = nullptr;
    TTouchingStatement st(*this, touched_, QByteArray::fromRawData(cur, int(end - cur)), &tail);
    if (st.rc() != SQLITE_OK) throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)), st.rc());
    cur = tail ? tail : end;
    if (!st.get()) continue;  // whitespace or a comment
    ++statementsRun_;
    if (!readHooks_.isEmpty() && sqlite3_stmt_readonly(st.get())) RunReadHooks(st.touched);
    if (first) {
      BindParams(st.get(), sql.Params);
      first = false;
    } else if (sqlite3_bind_parameter_count(st.get()) > 0) {
      throw EDatabaseError(QStringLiteral("Параметры допускаются только в первом операторе запроса"));
    }
    if (!reading_.isEmpty() && ChangesData(st.get(), st.touched)) FinishReading(&st.touched);
    int cols = sqlite3_column_count(st.get());
    if (into && cols > 0) {
      into->StopReading();
      into->columns_.clear();
      into->rows_.clear();
      for (int c = 0; c < cols; ++c) into->columns_ << QString::fromUtf8(sqlite3_column_name(st.get(), c));
      // A list of one reading statement keeps it and reads on demand.
      if (into->FetchOnDemand && sqlite3_stmt_readonly(st.get()) &&
          QByteArray::fromRawData(cur, int(end - cur)).trimmed().isEmpty()) {
        into->reading_ = st.release();
        into->readingDb_ = this;
        into->readingTables_ = st.touched.Read;
        reading_.append(into);
        into->ReadTo(0);
        break;
      }
    }
    for (;;) {
      int rc = sqlite3_step(st.get());
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)), rc);
      if (into && cols > 0) {
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c) row[c] = ColumnValue(st.get(), c);
        into->rows_.append(std::move(row));
      }
    }
  }
  if (first && !sql.Params.isEmpty())
    throw EDatabaseError(QStringLiteral("Запрос без оператора получил параметры"));
}

int Tdm::Authorize(void* self, int action, const char* a1, const char*, const char*, const char*) {
  TTouched* t = static_cast<Tdm*>(self)->touched_;
  if (!t) return SQLITE_OK;
  switch (action) {
    case SQLITE_READ: AddTable(t->Read, a1); break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: AddTable(t->Written, a1); break;
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: break;
    case SQLITE_TRANSACTION:  // BEGIN, COMMIT, ROLLBACK
    case SQLITE_SAVEPOINT:    // BEGIN, RELEASE, ROLLBACK
      if (qstrcmp(a1, "ROLLBACK") == 0) t->All = true;
      break;
    default: t->All = true;  // schema, pragmas, attachments: anything may change
  }
  return SQLITE_OK;
}

void Tdm::SetReadHook(const QString& table, std::function<void(Tdm&)> hook) {
  readHooks_.insert(table.toLower(), std::move(hook));
}

void Tdm::SetCommitHook(const QString& name, std::function<void(Tdm&)> hook) {
  commitHooks_.insert(name, std::move(hook));
}

void Tdm::RunReadHooks(const TTouched& touched) {
  if (inReadHooks_) return;
  inReadHooks_ = true;
  struct TDone {
    bool& running;
    ~TDone() { running = false; }
  } done{inReadHooks_};
  for (auto it = readHooks_.cbegin(); it != readHooks_.cend(); ++it)
    if (touched.Read.contains(it.key())) it.value()(*this);
}

void Tdm::FinishReading(const TTouched* change) {
  for (int i = 0; i < reading_.size();) {
    const TQuery* q = reading_[i];
    const bool altered = !change || change->All || change->Written.isEmpty() ||
                         std::any_of(change->Written.begin(), change->Written.end(),
                                     [q](const QString& t) { return q->readingTables_.contains(t); });
    if (!altered) {
      ++i;
      continue;
    }
    try {
      q->ReadAll();  // leaves the list
    } catch (const std::exception& e) {
      // The list keeps the rows it read; the change goes ahead.
      ReportError(e, q->SQL().Sql);
    }
  }
}

namespace {

// The statement without an ORDER BY that ends it, for counting its rows: an
// ordered subquery is not flattened into the count, so it would be sorted
// in full. Parentheses, quotes and comments are skipped; an ORDER BY
// followed by LIMIT stays.
QString WithoutFinalOrder(const QString& sql) {
  const int n = int(sql.size());
  int depth = 0, order = -1;
  bool limitAfter = false;
  auto wordAt = [&](int i, QLatin1String w) {
    return sql.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0 && (i == 0 || !sql[i - 1].isLetterOrNumber()) &&
           (i + w.size() >= n || !sql[i + w.size()].isLetterOrNumber());
  };
  for (int i = 0; i < n; ++i) {
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
      const int j = int(sql.indexOf(close, i + 1));
      if (j < 0) return sql;
      i = j;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
      const int j = int(sql.indexOf(QLatin1Char('\n'), i));
      if (j < 0) break;
      i = j;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
      const int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
      if (j < 0) return sql;
      i = j + 1;
    } else if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')')) {
      --depth;
    } else if (depth == 0 && wordAt(i, QLatin1String("order"))) {
      int j = i + 5;
      while (j < n && sql[j].isSpace()) ++j;
      if (wordAt(j, QLatin1String("by"))) {
        order = i;
        limitAfter = false;
      }
    } else if (depth == 0 && order >= 0 && wordAt(i, QLatin1String("limit"))) {
      limitAfter = true;
    }
  }
  // A value bound in the order stays: the values are bound by position.
  return order < 0 || limitAfter || sql.indexOf(QLatin1Char('?'), order) >= 0 ? sql : sql.left(order);
}

// The statement with its quoted texts and parenthesised parts blanked out
// (same length): what is left is its top level.
QString TopLevel(const QString& sql) {
  QString out = sql;
  int depth = 0;
  for (int i = 0; i < out.size(); ++i) {
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
      int j = int(sql.indexOf(close, i + 1));
      if (j < 0) j = int(sql.size()) - 1;
      for (int k = i; k <= j; ++k) out[k] = QLatin1Char(' ');
      i = j;
    } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
      depth += c == QLatin1Char('(') ? 1 : -1;
      out[i] = QLatin1Char(' ');
    } else if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < sql.size() &&
               sql[i + 1] == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*'))) {
      int j = c == QLatin1Char('-') ? int(sql.indexOf(QLatin1Char('\n'), i))
                                    : int(sql.indexOf(QLatin1String("*/"), i)) + 1;
      if (j <= 0) j = int(sql.size()) - 1;
      for (int k = i; k <= j; ++k) out[k] = QLatin1Char(' ');
      i = j;
    } else if (depth > 0) {
      out[i] = QLatin1Char(' ');
    }
  }
  return out;
}

// True when the program's own layout makes the column its table's integer key.
bool IsTableKey(const QString& table, const QString& column) {
  const QRegularExpression key(QStringLiteral("\\b%1\\s+INTEGER\\s+PRIMARY\\s+KEY\\b").arg(column),
                               QRegularExpression::CaseInsensitiveOption);
  return TableCreateSQL(table.toLower()).contains(key);
}

// The statement as its count needs it: a plain SELECT gives 1 for its
// columns, and loses each LEFT JOIN of a table by its key that nothing else
// names (such a join can neither add nor drop a row). Anything else is
// given back as it is.
QString CountedBody(const QString& sql) {
  const QString top = TopLevel(sql);
  static const QRegularExpression plain(
      QStringLiteral("^\\s*SELECT\\s+(.*?)\\bFROM\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression grouped(
      QStringLiteral("\\b(DISTINCT|GROUP|HAVING|UNION|INTERSECT|EXCEPT|WINDOW|LIMIT|OVER|count|sum|total|min|max|"
                     "avg|group_concat|json_group_array|json_group_object)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch select = plain.match(top);
  if (!select.hasMatch() || top.contains(grouped)) return sql;
  // The column list goes unless it holds bound values (bound by position).
  const QString columns = sql.mid(select.capturedStart(1), select.capturedLength(1));
  const bool bound = columns.contains(QRegularExpression(QStringLiteral("[?:@$]")));
  QString from = sql.mid(select.capturedEnd(0));
  QString fromTop = top.mid(select.capturedEnd(0));
  static const QRegularExpression join(
      QStringLiteral("\\bLEFT\\s+(?:OUTER\\s+)?JOIN\\s+(\\w+)(?:\\s+(?:AS\\s+)?(?!ON\\b)(\\w+))?\\s+ON\\s+"
                     "(\\w+)\\.(\\w+)\\s*=\\s*(\\w+)\\.(\\w+)\\s*(?=\\b(?:LEFT|INNER|CROSS|JOIN|WHERE|ORDER)\\b|$)"),
      QRegularExpression::CaseInsensitiveOption);
  for (qsizetype at = 0;;) {
    const QRegularExpressionMatch m = join.match(fromTop, at);
    if (!m.hasMatch()) break;
    const QString table = m.captured(1), alias = m.captured(2).isEmpty() ? table : m.captured(2);
    // The side of the condition that names the joined table by its key.
    const bool left = m.captured(3).compare(alias, Qt::CaseInsensitive) == 0;
    const bool right = m.captured(5).compare(alias, Qt::CaseInsensitive) == 0;
    // Named anywhere else, subqueries included, or by columns that stay, it stays.
    const QString rest = from.left(m.capturedStart(0)) + from.mid(m.capturedEnd(0));
    const QRegularExpression named(QStringLiteral("\\b%1\\s*\\.").arg(QRegularExpression::escape(alias)),
                                   QRegularExpression::CaseInsensitiveOption);
    if (left != right && IsTableKey(table, m.captured(left ? 4 : 6)) && !rest.contains(named) &&
        !(bound && columns.contains(named))) {
      from.remove(m.capturedStart(0), m.capturedLength(0));
      fromTop.remove(m.capturedStart(0), m.capturedLength(0));
      at = m.capturedStart(0);
      continue;
    }
    at = m.capturedEnd(0);
  }
  return QStringLiteral("SELECT ") + (bound ? columns : QStringLiteral("1 ")) + QStringLiteral("FROM") + from;
}

}  // namespace

int Tdm::CountRows(const TSqlText& sql) {
  // A list is counted at every open and refresh, and the regular
  // expressions that find its droppable joins cost more than a count of a
  // screenful: a text is made into its count once (the tables' layout they
  // read is the program's own).
  thread_local QHash<QString, std::pair<QString, QString>> countBodies;  // text: body, count's body
  auto made = countBodies.constFind(sql.Sql);
  if (made == countBodies.cend()) {
    if (countBodies.size() >= 256) countBodies.clear();  // texts built with their values
    QString body = sql.Sql.trimmed();
    while (body.endsWith(QLatin1Char(';'))) body = body.chopped(1).trimmed();
    body = WithoutFinalOrder(body);
    made = countBodies.insert(sql.Sql, {body, CountedBody(body)});
  }
  const QString body = made->first, counted = made->second;
  TQuery count;
  const auto run = [&](const QString& what) {
    RunStatement(TSqlText(QStringLiteral("SELECT count(*) FROM (\n") + what + QStringLiteral("\n)"), sql.Params),
                 &count);
  };
  if (counted == body) {
    run(body);
  } else {
    // A column named without its table may have been the dropped table's.
    try {
      run(counted);
    } catch (const EDatabaseError&) {
      run(body);
    }
  }
  return int(count.ValueAt(0, 0).toLongLong());
}

QString Tdm::GetTableSQL(const QString& name) { return TableCreateSQL(name); }

namespace {

// The names of the file's own tables (SQLite's internal ones left out), in
// lower case, as SQLite compares them.
QSet<QString> TableNamesOf(Tdm& db) {
  QSet<QString> names;
  TQueryPtr q = db.OpenSQL("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  for (q->First(); !q->Eof(); q->Next()) names.insert(q->Field(0).AsString().toLower());
  return names;
}

QStringList ColumnsOf(Tdm& db, const QString& table) {
  QStringList columns;
  TQueryPtr q = db.OpenSQLFmt("SELECT name FROM pragma_table_info(\"%s\")", {table});
  for (q->First(); !q->Eof(); q->Next()) columns << q->Field(0).AsString().toLower();
  return columns;
}

const char* const kKeptUnchanged = " Файл оставлен без изменений.";

}  // namespace

void Tdm::CreateTables() {
  const QStringList names = GetTableSQL(QStringLiteral("scheme")).split(QLatin1Char(','));
  const QSet<QString> existing = TableNamesOf(*this);
  for (const QString& name : names)
    if (!existing.contains(name)) ExecSQL(GetTableSQL(name), false);
  CreateLookupIndexes();
}

void Tdm::CreateLookupIndexes() {
  for (const TIndexText& index : TableIndexTexts())
    if (ColumnsOf(*this, QString::fromLatin1(index.table)).contains(QLatin1String(index.column)))
      ExecSQL(QString::fromLatin1(index.sql), false);
}

void Tdm::CreateIndexes() {
  CreateLookupIndexes();
  RunTablesHooks();
}

void Tdm::CheckDatabaseIsOurs() {
  const QSet<QString> existing = TableNamesOf(*this);
  if (existing.isEmpty()) {
    // An interrupted first start or an emptied file: nothing to upgrade.
    NewDatabase = true;
    return;
  }
  // Every layout of ours has had the settings table; a file that only shares
  // a table name with us (users, goods) belongs to another program.
  if (!existing.contains(QStringLiteral("settings")))
    throw EForeignDatabase(
        QStringLiteral("Файл базы данных принадлежит другой программе: в нём нет таблиц этой программы.") +
        QString::fromUtf8(kKeptUnchanged));
  static const QStringList kSettingsColumns = {QStringLiteral("id"), QStringLiteral("section"),
                                               QStringLiteral("subsection"), QStringLiteral("name"),
                                               QStringLiteral("value")};
  if (ColumnsOf(*this, QStringLiteral("settings")) != kSettingsColumns)
    throw EForeignDatabase(
        QStringLiteral("Файл базы данных принадлежит другой программе: таблица settings устроена иначе.") +
        QString::fromUtf8(kKeptUnchanged));
  const QString version = GetFirstValue(
      "SELECT value FROM settings WHERE section=\"DATAMODULE\" AND subsection=\"\" AND name=\"VER\"",
      QString());
  bool number = false;
  const qint64 v = version.trimmed().toLongLong(&number);
  if (number && v > SchemaVersion)
    throw EForeignDatabase(QStringLiteral("База данных создана более новой версией программы (версия базы %1, "
                                          "эта версия программы работает с версией %2). Обновите программу.")
                               .arg(version.trimmed())
                               .arg(SchemaVersion) +
                           QString::fromUtf8(kKeptUnchanged));
}

TQueryPtr Tdm::NewQuery() const { return std::make_unique<TQuery>(); }

TQueryPtr Tdm::OpenSQL(const TSqlText& sql) {
  auto q = NewQuery();
  try {
    EnsureTransaction();
    q->sql_ = sql;
    RunStatement(sql, q.get());
    q->active_ = true;
    q->pos_ = 0;
  } catch (const std::exception& e) {
    ReportError(e, QString());
    ShowMsg(QStringLiteral("Ошибочный запрос: ") + sql.Sql);
    throw;
  }
  return q;
}

void Tdm::OpenSQLQuiet(TQuery& query, const TSqlText& sql) {
  if (query.Active()) query.Close();
  query.sql_ = sql;
  try {
    EnsureTransaction();
    RunStatement(sql, &query);
    query.active_ = true;
    query.pos_ = 0;
  } catch (...) {
    query.Close();
    throw;
  }
}

void Tdm::OpenSQLIn(TQuery& query, const TSqlText& sql) {
  try {
    OpenSQLQuiet(query, sql);
  } catch (const std::exception& e) {
    ReportError(e, sql.Sql);
    ShowMsg(QStringLiteral("Ошибочный запрос: ") + sql.Sql);
    throw;
  }
}

void Tdm::OpenSQLFmtIn(TQuery& query, const QString& tmpl, const QList<SqlArg>& values) {
  OpenSQLIn(query, FormatSQL(tmpl, values));
}

TQueryPtr Tdm::OpenSQLFmt(const QString& tmpl, const QList<SqlArg>& values) {
  auto q = NewQuery();
  OpenSQLFmtIn(*q, tmpl, values);
  return q;
}

QString Tdm::GetFirstValue(const TSqlText& sql, const QString& def) {
  TQueryPtr q = OpenSQL(sql);
  if (q->IsEmpty() || q->FieldCount() == 0) return def;
  return q->Field(0).AsString();
}

QString Tdm::GetFirstValueFmt(const QString& tmpl, const QList<SqlArg>& values, const QString& def) {
  return GetFirstValue(FormatSQL(tmpl, values), def);
}

QString Tdm::GetLastInsertId() { return GetFirstValue("SELECT last_insert_rowid() AS ID", QString()); }

QString Tdm::NewUuidHex() { return GetFirstValue("SELECT HEX(RANDOMBLOB(16));", QString()); }

void Tdm::ExecSQL(const TSqlText& sql, bool commit, QString* newId) {
  try {
    EnsureTransaction();
    RunStatement(sql, nullptr);
  } catch (const EDatabaseError& e) {
    QString ru;
    if (TranslateSQLiteError(e.Message(), ru)) throw;
    throw EDatabaseError(QStringLiteral("При выполнении запроса \"") + sql.Sql +
                             QStringLiteral("\" произошло исключение: ") + e.Message(),
                         e.Code());
  }
  if (newId) {
    *newId = sql.Sql.contains(QLatin1String("INSERT")) ? GetLastInsertId() : QString();
  }
  if (commit) {
    PendingCommit = false;
    try {
      Commit();
    } catch (const EDatabaseError& e) {
      // The statement's effect stays in the open transaction; the caller must
      // learn that it is not saved yet.
      PendingCommit = true;
      throw ECommitError(QStringLiteral("Не удалось зафиксировать транзакцию!") + QStringLiteral(" ") +
                             e.Message(),
                         e.Code());
    }
  } else {
    PendingCommit = true;
  }
}

void Tdm::ExecSQLFmt(const QString& tmpl, const QList<SqlArg>& values, bool commit, QString* newId) {
  ExecSQL(FormatSQL(tmpl, values), commit, newId);
}

void Tdm::ExecDirect(const TSqlText& sql) { RunStatement(sql, nullptr); }

bool Tdm::ExecDelete(const TSqlText& sql, QString& message, bool commit) {
  // A refused delete undoes only itself: the shared transaction may hold the
  // caller's other work, not yet committed.
  TUnitOfWork work(*this);
  try {
    RunStatement(sql, nullptr);
  } catch (const EDatabaseError& e) {
    if (!e.Message().contains(QLatin1String("FOREIGN KEY")))
      message = QStringLiteral("Не получилось удалить элемент. Сообщение БД:") + e.Message();
    return false;
  }
  if (commit)
    work.Commit();
  else
    work.Release();
  return true;
}

void Tdm::Commit() {
  if (!db_) throw EDatabaseError(QStringLiteral("База данных не открыта"));
  if (!sqlite3_get_autocommit(db_)) {
    for (const auto& hook : std::as_const(commitHooks_)) hook(*this);
    char* err = nullptr;
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
      sqlite3_free(err);
      throw EDatabaseError(msg, rc);
    }
  }
  PendingCommit = false;
}

void Tdm::CommitPending() {
  if (!PendingCommit) return;
  PendingCommit = false;
  Commit();
}

void Tdm::Rollback() {
  PendingCommit = false;
  if (!db_ || sqlite3_get_autocommit(db_)) return;
  FinishReading();
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    throw EDatabaseError(msg, rc);
  }
}

// ---------------------------------------------------------------------------
// Prepared statements

TPreparedSQL::TPreparedSQL(Tdm& db, const QString& sql) : db_(db) {
  if (!db_.Handle()) throw EDatabaseError(QStringLiteral("База данных не открыта"));
  const QByteArray text = sql.toUtf8();
  db_.touched_ = &touched_;
  const int rc = sqlite3_prepare_v3(db_.Handle(), text.constData(), int(text.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  db_.touched_ = nullptr;
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db_.Handle())), rc);
  }
  if (!stmt_) throw EDatabaseError(QStringLiteral("Пустой запрос"));
  changesData_ = ChangesData(stmt_, touched_);
}

TPreparedSQL::~TPreparedSQL() { sqlite3_finalize(stmt_); }

TPreparedSQL& Tdm::Prepared(const QString& sql) {
  std::shared_ptr<TPreparedSQL>& kept = prepared_[sql];
  if (!kept) kept = std::make_shared<TPreparedSQL>(*this, sql);
  return *kept;
}

void TPreparedSQL::Open(const QList<QVariant>& params) {
  db_.EnsureTransaction();
  if (changesData_) db_.FinishReading(&touched_);
  sqlite3_reset(stmt_);
  if (!changesData_ && !db_.readHooks_.isEmpty()) db_.RunReadHooks(touched_);
  sqlite3_clear_bindings(stmt_);
  BindParams(stmt_, params);
}

bool TPreparedSQL::Next() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const QString msg = QString::fromUtf8(sqlite3_errmsg(db_.Handle()));
  sqlite3_reset(stmt_);
  throw EDatabaseError(msg, rc);
}

QVariant TPreparedSQL::Value(int col) const { return ColumnValue(stmt_, col); }

bool TPreparedSQL::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

int TPreparedSQL::ColumnType(int col) const { return sqlite3_column_type(stmt_, col); }

qint64 TPreparedSQL::Int64(int col) const { return sqlite3_column_int64(stmt_, col); }

double TPreparedSQL::Double(int col) const { return sqlite3_column_double(stmt_, col); }

QString TPreparedSQL::Text(int col) const {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col)),
                           sqlite3_column_bytes(stmt_, col));
}

void TPreparedSQL::Exec(const QList<QVariant>& params) {
  Open(params);
  while (Next()) {
  }
  sqlite3_reset(stmt_);
}

QString TPreparedSQL::FirstValue(const QList<QVariant>& params, const QString& def) {
  Open(params);
  QString out = def;
  if (Next()) {
    const QVariant v = Value(0);
    out = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
  }
  sqlite3_reset(stmt_);
  return out;
}

// ---------------------------------------------------------------------------
// Unit of work

TUnitOfWork::TUnitOfWork(Tdm& db) : db_(db) {
  static quint64 counter = 0;
  name_ = QStringLiteral("uow_%1").arg(++counter);
  db_.EnsureTransaction();
  ownsTransaction_ = db_.openUnits_ == 0 && !db_.HoldsChanges();
  db_.ExecDirect(QStringLiteral("SAVEPOINT ") + name_);
  ++db_.openUnits_;
}

TUnitOfWork::~TUnitOfWork() {
  if (done_ || !db_.Handle()) return;
  --db_.openUnits_;
  db_.FinishReading();
  // When the transaction held nothing but this unit, it ends with it: undone
  // to its savepoint it would stay a write transaction, its journal on disk
  // until someone's later commit, and a hard stop meanwhile would undo what
  // others write after this failure.
  if (ownsTransaction_ && sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK) {
    db_.PendingCommit = false;
    return;
  }
  // A commit or rollback inside the unit of work has already ended the
  // savepoint; then there is nothing left to undo here.
  QByteArray undo = ("ROLLBACK TO " + name_ + "; RELEASE " + name_).toUtf8();
  sqlite3_exec(db_.Handle(), undo.constData(), nullptr, nullptr, nullptr);
}

void TUnitOfWork::Release() {
  if (done_) return;
  db_.ExecDirect(QStringLiteral("RELEASE ") + name_);
  db_.PendingCommit = true;
  done_ = true;
  --db_.openUnits_;
}

void TUnitOfWork::Commit() {
  Release();
  if (db_.openUnits_ == 0) db_.Commit();
}
