#pragma once
// Tdm: the program's only door to its database. One instance, `dm`, owns the
// one SQLite connection and the one transaction shared by the whole program.
//
// SQL is written as templates in the program's habit: text values between
// double quotes ("%s"), ids bare (id=%s), numbers with %d, %f or %.Nf.
// FormatSQL never splices a text value into the SQL: every double-quoted
// literal of the template becomes one bound parameter, a bare %s with a text
// value becomes a bound parameter too, and only numbers and fragments that the
// program marks as trusted (SqlArg::Trusted) are written into the text.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>

#include "core/errors.h"

struct sqlite3;
struct sqlite3_stmt;

// One value for a SQL template.
class SqlArg {
 public:
  enum Kind { Null, Int, Float, Text, OptionalId, Trusted_, Blob_ };

  SqlArg(int v) : kind_(Int), int_(v) {}
  SqlArg(long v) : kind_(Int), int_(v) {}
  SqlArg(long long v) : kind_(Int), int_(v) {}
  SqlArg(unsigned v) : kind_(Int), int_(v) {}
  SqlArg(double v) : kind_(Float), float_(v) {}
  SqlArg(const QString& v) : kind_(Text), text_(v) {}
  SqlArg(const char* v) : kind_(Text), text_(QString::fromUtf8(v)) {}

  // A piece of SQL text chosen by the program (a table or column name from a
  // fixed list, an IN list of integers); written into the statement as it is.
  static SqlArg Trusted(const QString& fragment);
  // The SQL NULL value.
  static SqlArg NullValue();
  // Bytes bound as a BLOB (a bare %s only; a document's XML for a data column).
  static SqlArg Blob(const QByteArray& bytes);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Null || (kind_ == OptionalId && text_.isEmpty()); }
  qint64 intValue() const { return int_; }
  double floatValue() const { return float_; }
  const QString& textValue() const { return text_; }
  const QByteArray& blobValue() const { return blob_; }

 private:
  friend SqlArg NullIfEmpty(const QString&);
  SqlArg() = default;
  Kind kind_ = Null;
  qint64 int_ = 0;
  double float_ = 0;
  QString text_;
  QByteArray blob_;
};

// An optional id for a condition: written as podr=%s or podr<>%s in the
// template, an empty id turns the comparison into IS NULL / IS NOT NULL.
SqlArg NullIfEmpty(const QString& id);
// An optional value for a VALUES list or a SET assignment: empty gives NULL.
SqlArg NullIfEmptyLower(const QString& value);

// A statement ready to run: SQL text with ? placeholders and their values.
struct TSqlText {
  QString Sql;
  QList<QVariant> Params;  // null QVariant = NULL; QByteArray = BLOB

  TSqlText() = default;
  // Plain SQL text in the program's habit: its double-quoted texts become
  // bound parameters (table definitions keep them, as SQLite accepts them there).
  TSqlText(const QString& sql);
  TSqlText(const char* sql) : TSqlText(QString::fromUtf8(sql)) {}
  TSqlText(QString sql, QList<QVariant> params) : Sql(std::move(sql)), Params(std::move(params)) {}
};

class TQuery;
class Tdm;
class TPreparedSQL;

// One column of the current row of a query.
class TField {
 public:
  TField(const TQuery* q, int col) : q_(q), col_(col) {}
  bool IsNull() const;
  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  QByteArray AsBlob() const;
  QVariant Value() const;
  QString FieldName() const;

 private:
  const TQuery* q_;
  int col_;
};

// A result set. Opening reads all rows, or, with FetchOnDemand (the lists),
// only a first page: the rest is read as rows are asked for, and RecordCount
// counts the rows apart, so a long list costs what is shown of it. It can be
// positioned on its first row, tells whether it is past the last one, and
// moves forward. A result still being read is read to its end before this
// connection changes any data, so its rows are those of the moment it was
// opened; they stay readable after a commit or rollback of the transaction.
class TQuery {
 public:
  TQuery() = default;
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;
  bool Active() const { return active_; }
  void Close();
  void First() { pos_ = 0; }
  void Next() {
    if (HasRow(pos_)) ++pos_;
  }
  void Prior() {
    if (pos_ > 0) --pos_;
  }
  bool Eof() const { return !HasRow(pos_); }
  bool IsEmpty() const { return !HasRow(0); }
  int RecordCount() const;
  // True when RecordCount costs nothing: the result is read or counted.
  bool CountKnown() const { return !reading_ || count_ >= 0; }
  int RecNo() const { return pos_; }        // 0-based row position
  void MoveTo(int row) { pos_ = row; }
  // True when the row exists; reads up to it when it is not read yet.
  bool HasRow(int row) const { return row >= 0 && (row < rows_.size() || ReadTo(row)); }
  // The rows read so far.
  int FetchedCount() const { return rows_.size(); }
  int FieldCount() const { return columns_.size(); }
  QString FieldNameAt(int col) const { return columns_.value(col); }
  int FieldIndex(const QString& name) const;  // -1 when there is no such column
  TField FieldByName(const QString& name) const;  // raises for an unknown name
  TField Field(int col) const { return TField(this, col); }
  QVariant ValueAt(int row, int col) const;
  // The first row whose field holds text (compared as text), -1 when none
  // or when there is no such field.
  int RowOf(const QString& field, const QString& text) const;
  const TSqlText& SQL() const { return sql_; }

  // Read rows as they are asked for (set before opening).
  bool FetchOnDemand = false;

 private:
  friend class Tdm;
  friend class TField;
  QVariant Current(int col) const;
  bool ReadTo(int row) const;  // reads whole pages until row is read or the result ends
  void ReadAll() const;
  void StopReading() const;  // the statement finished; the rows read stay
  bool active_ = false;
  int pos_ = 0;
  TSqlText sql_;
  QStringList columns_;
  mutable QVector<QVector<QVariant>> rows_;
  // While the result is being read: its statement, the module that keeps it
  // in its list of results being read, and the counted rows (-1 not counted).
  mutable sqlite3_stmt* reading_ = nullptr;
  mutable Tdm* readingDb_ = nullptr;
  mutable int count_ = -1;
  QStringList readingTables_;  // the tables its statement reads
};

using TQueryPtr = std::unique_ptr<TQuery>;

class Tdm {
 public:
  Tdm();
  ~Tdm();  // DataModuleDestroy: discards uncommitted work and closes
  Tdm(const Tdm&) = delete;
  Tdm& operator=(const Tdm&) = delete;

  // The start-up of the module: database folder, connection, collation,
  // functions, transaction, tables, list queries. False when the database
  // folder cannot be created (the message has been shown): the program ends.
  // Raises when the file cannot be opened or is not a database, and
  // EForeignDatabase (the file left untouched) when it is not this program's.
  // A file without any table is a new database, like a new folder; a new
  // database gets its tables, indexes and version row in one commit.
  [[nodiscard]] bool DataModuleCreate();
  // Opens the file at path (for tools and tests; the program uses DataModuleCreate).
  void OpenDatabaseFile(const QString& path);

  // The schema version this program writes into a new database and reads.
  static constexpr int SchemaVersion = 53;

  bool NewDatabase = false;
  bool PendingCommit = false;
  // Tests set it: commits then do not wait for the disk.
  static inline bool SkipDiskSync = false;

  static QString GetTableSQL(const QString& name);
  // Creates the missing tables in list order and the lookup indexes whose
  // columns exist, without committing: the caller commits them together.
  void CreateTables();
  // The lookup indexes and the subsystems' secondary indexes, without
  // committing: again after an upgrade, whose table rebuilds drop them.
  void CreateIndexes();
  // Raises EForeignDatabase when the open file holds tables but none of
  // ours, a settings table of another layout, or a version above ours.
  // Reads only. Sets NewDatabase when the file holds no table at all.
  void CheckDatabaseIsOurs();

  TSqlText FormatSQL(const QString& tmpl, const QList<SqlArg>& values) const;

  TQueryPtr NewQuery() const;
  TQueryPtr OpenSQL(const TSqlText& sql);
  void OpenSQLIn(TQuery& query, const TSqlText& sql);
  // OpenSQLIn for a caller that shows the error its own way: a failure only
  // raises (EDatabaseError with the engine's message), nothing is shown or
  // reported, and the query is left closed.
  void OpenSQLQuiet(TQuery& query, const TSqlText& sql);
  void OpenSQLFmtIn(TQuery& query, const QString& tmpl, const QList<SqlArg>& values);
  TQueryPtr OpenSQLFmt(const QString& tmpl, const QList<SqlArg>& values);
  QString GetFirstValue(const TSqlText& sql, const QString& def);
  QString GetFirstValueFmt(const QString& tmpl, const QList<SqlArg>& values, const QString& def);
  QString GetLastInsertId();
  QString NewUuidHex();

  // Raises on an error (see the .cpp) and on a failed commit (ECommitError).
  void ExecSQL(const TSqlText& sql, bool commit, QString* newId = nullptr);
  void ExecSQLFmt(const QString& tmpl, const QList<SqlArg>& values, bool commit,
                  QString* newId = nullptr);
  void ExecDirect(const TSqlText& sql);
  [[nodiscard]] bool ExecDelete(const TSqlText& sql, QString& message, bool commit);
  void BeginBatch() {}

  void Commit();
  void CommitPending();
  void Rollback();

  sqlite3* Handle() const { return db_; }
  // Statements run through this module so far (not those of TPreparedSQL),
  // so a test can tell how often a list's statement ran.
  quint64 StatementsRun() const { return statementsRun_; }
  // A statement prepared once and kept until the connection closes, for
  // lookups run often. Read each use to its end before the same text is
  // used again.
  TPreparedSQL& Prepared(const QString& sql);
  // The tables a statement reads and writes, as the engine tells them while
  // it prepares the statement; All: it changes more than rows of tables
  // (a rollback, a schema change).
  struct TTouched {
    QStringList Read, Written;
    bool All = false;
  };
  const QString& DatabasePath() const { return path_; }
  // A transaction is open (also one that has only read).
  bool InTransaction() const;
  // The open transaction has written: its changes wait for a commit.
  bool HoldsChanges() const;

  // --- named list queries and their variants (datamodule_queries.cpp) ---
  // The list queries that the main window's grids show, with their named
  // variants and macro lines (core/datamodule_queries.h), and the row
  // records (core/datamodule_records.h). Each subsystem registers its own
  // lists, display handlers and variants at start-up (AddListQueries); every
  // module created afterwards holds them, found by name.
  class TListQuery;
  class TMacroValue;
  using TListQueryRegistrar = std::function<void(Tdm&)>;
  static void AddListQueries(TListQueryRegistrar registrar);
  // Adds a list query to this module (for the registrars).
  TListQuery& AddListQuery(const QString& name, const QString& dataSource, const QString& sql);
  // Files the named variants of a query: each [marker, piece or macro, ...].
  static void AddSqlVariants(const QString& queryName, const QList<QStringList>& variants);

  // [marker, piece or macro, ...] of a named query's variant; empty for an
  // unknown query or variant; the named query list for an empty query name.
  static QStringList GetSqlParts(const QString& queryName, const QString& marker);
  void InitSqlVariants();
  // The list query of that name (case ignored), nullptr when there is none.
  TListQuery* FindListQuery(const QString& name) const;
  // The same; raises when there is none.
  TListQuery& ListQuery(const QString& name) const;
  static QString GetMacro(const TListQuery& query, const QString& name);
  // These change a list's lines only. An open list is closed, not run
  // again: its caller opens it once, when every line is set.
  static void SetMacros(TListQuery& query, const QStringList& names,
                        const QList<TMacroValue>& values);
  static void SetSqlVariantMacros(TListQuery& query, const QString& marker,
                                  const QStringList& names, const QList<TMacroValue>& values);
  static void SetSqlVariant(TListQuery& query, const QString& marker);

  // Row records.
  void ReadGoods(const TQuery& query, struct TGoods& goods) const;
  // Appends the goods rows from the current one to the end, the columns
  // found once for all of them.
  void ReadGoodsRows(TQuery& query, QList<struct TGoods>& rows) const;
  struct TGoods GetGoods(const QString& id);
  QString GetGoodsGroupName(const QString& id);
  void ReadOrg(const TQuery& query, struct TOrg& org) const;
  void GetOrg(const QString& id, struct TOrg& org);
  void ReadKontr(const TQuery& query, struct TKontr& kontr) const;

  // --- hooks of the higher folders, installed at start-up ---
  // Run by DataModuleCreate after CreateTables, in the order added (the
  // subsystems' secondary indexes).
  static void AddTablesHook(std::function<void(Tdm&)> hook);
  // Reports a failed query (the shell's error report); nothing when unset.
  static inline std::function<void(const std::exception& e, const QString& message)> ErrorReportHook;
  // Hooks of the higher folders on this connection, set with their tables;
  // setting one again under the same key replaces it. A read hook runs
  // before a statement that only reads runs, when the statement reads its
  // table (the statements the hook runs start no hook). A commit hook runs
  // before every commit of the transaction.
  void SetReadHook(const QString& table, std::function<void(Tdm&)> hook);
  void SetCommitHook(const QString& name, std::function<void(Tdm&)> hook);

 private:
  friend class TUnitOfWork;
  friend class TPreparedSQL;
  friend class TQuery;
  void EnsureTransaction();
  void RunStatement(const TSqlText& sql, TQuery* into);
  static int Authorize(void* self, int action, const char* a1, const char* a2, const char* a3,
                       const char* a4);
  // Reads to their end the results still being read that change would alter
  // (every one when change is null), before it runs on the connection.
  void FinishReading(const TTouched* change = nullptr);
  int CountRows(const TSqlText& sql);
  void RegisterFunctions();
  void Close();
  void RunTablesHooks();
  void CreateLookupIndexes();
  void CreateListQueries();
  void ReportError(const std::exception& e, const QString& message);
  void RunReadHooks(const TTouched& touched);

  QList<std::shared_ptr<TListQuery>> listQueries_;
  QHash<QString, std::function<void(Tdm&)>> readHooks_, commitHooks_;
  bool inReadHooks_ = false;
  QList<const TQuery*> reading_;  // results opened with FetchOnDemand, not read to their end
  TTouched* touched_ = nullptr;    // filled by Authorize while a statement is prepared
  sqlite3* db_ = nullptr;
  int openUnits_ = 0;  // units of work not yet released or rolled back
  quint64 statementsRun_ = 0;
  QHash<QString, std::shared_ptr<TPreparedSQL>> prepared_;
  QString path_;
};

// The program's database module; created first at start-up.
extern Tdm* dm;

// A unit of work inside the shared transaction: a SAVEPOINT taken at
// construction, released by Release() (the changes then wait for the next
// commit) or Commit() (released and committed), and rolled back to when the
// guard is destroyed without either, so half a change never reaches a commit.
// An outermost unit begun with no changes pending ends the transaction when
// it is rolled back, so a failure leaves no transaction open.
// Units nest: Commit() of a unit inside another only releases it, and the
// outermost one commits, so an inner unit never commits half of its caller.
class TUnitOfWork {
 public:
  explicit TUnitOfWork(Tdm& db = *dm);
  ~TUnitOfWork();
  TUnitOfWork(const TUnitOfWork&) = delete;
  TUnitOfWork& operator=(const TUnitOfWork&) = delete;
  void Release();
  void Commit();

 private:
  Tdm& db_;
  QString name_;
  bool done_ = false;
  bool ownsTransaction_ = false;  // outermost, begun with no changes of others pending
};

// One statement prepared once and run many times with new values, for bulk
// work inside the shared transaction (a per-row upgrade step, an import):
// preparing a statement per row costs more than running it. Values are bound
// (null QVariant = NULL, QByteArray = BLOB). Errors raise EDatabaseError with
// the engine's message; nothing is shown or reported, the caller decides.
class TPreparedSQL {
 public:
  TPreparedSQL(Tdm& db, const QString& sql);
  ~TPreparedSQL();
  TPreparedSQL(const TPreparedSQL&) = delete;
  TPreparedSQL& operator=(const TPreparedSQL&) = delete;

  // Runs the statement to its end.
  void Exec(const QList<QVariant>& params = {});
  // The first column of the first row as text; def when there is no row.
  QString FirstValue(const QList<QVariant>& params = {}, const QString& def = QString());
  // Row by row: Open binds the values, Next steps to the following row and
  // is False after the last; Value reads a column of the current row.
  void Open(const QList<QVariant>& params = {});
  bool Next();
  QVariant Value(int col) const;
  // The same without a QVariant, for loops over many rows: NULL reads as 0
  // or the empty text.
  bool IsNull(int col) const;
  // SQLite's type code of the column's value (SQLITE_INTEGER, ...).
  int ColumnType(int col) const;
  qint64 Int64(int col) const;
  double Double(int col) const;
  QString Text(int col) const;

 private:
  Tdm& db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool changesData_ = false;
  Tdm::TTouched touched_;
};

// The creation texts of CreateTables: a table's CREATE TABLE statement, the
// comma-separated table list for "scheme", an empty text for other names.
QString TableCreateSQL(const QString& name);

// A secondary index that CreateTables makes when its table has the column.
struct TIndexText {
  const char* table;
  const char* column;
  const char* sql;
};
QList<TIndexText> TableIndexTexts();

// The SQL of expr's number: the connection's function number_value gives a
// text that the number parser reads ("1 240,50", "95.00") as that number and
// any other value as it is, so an order by it puts numbers by value, before
// the texts that are none. Never part of the schema: other programs open
// the file without it.
QString SqlNumberValue(const QString& expr);

// Every comma of text replaced by CR LF.
QString CommaToLines(const QString& text);

// The Russian text of a known SQLite failure found in message (first match
// of the table wins); False when the message holds none of them.
[[nodiscard]] bool TranslateSQLiteError(const QString& message, QString& text);
