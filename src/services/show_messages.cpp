#include "services/show_messages.h"

#include <QSaveFile>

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
  if (header.isEmpty()) return false;
  ShowMsg(header);
  return true;
}

void SaveLinesToFile(const QString& path, const QStringList& lines) {
  QByteArray data;
  for (const QString& line : lines) data += line.toUtf8() + "\r\n";
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    throw EFCreateError(QStringLiteral("Не удается создать файл \"%1\". %2").arg(path, file.errorString()));
}
