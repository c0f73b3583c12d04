#pragma once
// The message log: long operations add one line per finding and show the
// whole log once at the end, instead of stopping the user for each problem.
// One log serves the whole program, so an operation that runs inside another
// adds to the same log.
#include <QString>
#include <QStringList>

#include "core/errors.h"
#include "core/misc.h"

// A file that cannot be created or written.
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EFCreateError"); }
};

// The collected lines, in the order added.
QStringList& MessageList();

void AddMessage(const QString& text);
void ClearMessages();
// Shows the log under header (without a header panel when header is empty)
// and empties it. An empty log shows header alone in a message box (True),
// or nothing when header is empty too (False).
bool ShowMessages(const QString& header);

template <typename... A> void AddMessageFmt(const QString& tmpl, const A&... a) {
  AddMessage(Format(tmpl, {QVariant::fromValue(a)...}));
}
template <typename... A> bool ShowMessagesFmt(const QString& tmpl, const A&... a) {
  return ShowMessages(Format(tmpl, {QVariant::fromValue(a)...}));
}

// Writes lines to path as UTF-8 text, each ended by CR LF, replacing the
// file; raises EFCreateError when the file cannot be written.
void SaveLinesToFile(const QString& path, const QStringList& lines);
