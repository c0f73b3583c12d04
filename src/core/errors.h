#pragma once
// The program's exceptions. Each carries a Russian message for the user; the
// class name is shown by the application's exception handler beside it.
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& Message() const { return message_; }
  virtual QString ClassName() const { return QStringLiteral("Exception"); }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// An error reported by the database engine. Code is SQLite's primary or
// extended result code (0 when the error did not come from SQLite itself).
class EDatabaseError : public Exception {
 public:
  EDatabaseError(QString message, int code = 0) : Exception(std::move(message)), code_(code) {}
  QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
  int Code() const { return code_; }
  // A fault of the moment (a full disk, a busy or locked database, an I/O
  // error) rather than of the work: the same work may succeed later.
  bool Passing() const;

 private:
  int code_;
};

// A database file that is not this program's (another program's tables, a
// settings table of another layout, a version newer than this program's).
// It is refused before anything is written to it.
class EForeignDatabase : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  QString ClassName() const override { return QStringLiteral("EForeignDatabase"); }
};

// A failed commit: the statements stay in the open transaction and
// Tdm.PendingCommit is set, so a later commit may still save them.
class ECommitError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  QString ClassName() const override { return QStringLiteral("ECommitError"); }
};

// The message of any exception (ours keep it as text, others give UTF-8).
QString ExceptionMessage(const std::exception& e);
// Our own class name, else the demangled C++ type of the exception.
QString ExceptionClassName(const std::exception& e);

// The text of a system error code (errno) for the user: a full disk and an
// exceeded quota in Russian, any other as the system words it.
QString ErrnoText(int code);
