#pragma once
// A line-oriented XML writer: every element is one line written when it is
// opened, written or closed, indented by the depth of open elements. Lines
// are held in the output encoding and saved at the end.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/containers.h"
#include "core/safe_file.h"

class QIODevice;

class TXMLWrite {
 public:
  // encoding is written into the declaration: "utf-8" or "windows-1251".
  explicit TXMLWrite(const QString& encoding);

  void OpenNode(const QString& name);
  void OpenNodeWithAttrs(const QString& name, const QStringList& attrNames,
                         const QStringList& attrValues);
  void WriteNode(const QString& name, const QString& value);
  void WriteEmptyNode(const QString& name, const QStringList& attrNames,
                      const QStringList& attrValues);
  void WriteRaw(const QString& text);
  // Closes every element opened after name and then name itself; an empty
  // name closes the innermost one.
  void Close(const QString& name = QString());
  void WriteAddress(const QString& addressText, const QString& elementName);
  void WriteFio(const QString& fullName);

  // Both close whatever is open first; every line ends with CR LF.
  // SaveToFile writes through TSafeFile: false (with the message shown)
  // when the file cannot be created, an exception when writing it fails;
  // beforeRename as TSafeFile::Commit takes it.
  [[nodiscard]] bool SaveToFile(const QString& fileName, const TSafeFile::TBeforeRename& beforeRename = {});
  void SaveToStream(QIODevice& stream);

  const QString& Encoding() const { return encoding_; }
  const TMyStringList& Stack() const { return stack_; }
  QList<QByteArray> Lines() const;
  // All lines as they are saved.
  QByteArray Bytes() const;

 private:
  QString Indent() const;
  void AddLine(const QString& line);
  void CloseAll();
  static QString Attributes(const QStringList& attrNames, const QStringList& attrValues);

  TMyStringList stack_;
  // Every line so far, each ended by CR LF, already in the output encoding
  // (windows-1251 lines are not UTF-8): one buffer, as large files need.
  QByteArray bytes_;
  QList<qsizetype> lineEnds_;  // where each line's CR LF starts
  QString encoding_;
  bool utf8_;
};
