/*
 * Keeps one program-wide list of messages, shown and emptied in one go by ShowMessages, and writes
 * lines of text to a file.
 */
#include "services/show_messages.h"

#include "core/safe_file.h"
#include "core/ui.h"

QStringList& MessageList() {
  static QStringList list;
  return list;
}

void AddMessage(const QString& text) { MessageList().append(text); }

void ClearMessages() { MessageList().clear(); }

bool ShowMessages(const QString& header) {
  // Taken out first: the log is empty afterwards whatever the window does.
  QStringList lines;
  lines.swap(MessageList());
  if (!lines.isEmpty()) {
    UI().ShowMessageLog(header, lines);
    return true;
  }
  // Reached only with an empty log.
  if (header.isEmpty()) return false;
  ShowMsg(header);
  return true;
}

void SaveLinesToFile(const QString& path, const QStringList& lines) {
  QByteArray data;
  // The whole content is built in memory first, so the file gets a single write between Open and
  // Commit.
  for (const QString& line : lines) data += line.toUtf8() + "\r\n";
  TSafeFile file(path);
  if (!file.Open())
    throw EFCreateError(QStringLiteral("Не удается создать файл \"%1\". %2").arg(path, file.ErrorString()));
  file.Write(data);
  file.Commit();
}
