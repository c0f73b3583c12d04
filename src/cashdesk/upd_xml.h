#pragma once
// TUPD: suppliers' universal transfer documents (UPD) of marked goods, read
// from a folder into table upd, each file zipped as it came, once per buyer,
// seller, number and date. Refused files are lines of the message log.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TNode;

// Unix seconds of the day DD.MM.YYYY at 00:00; 0 for anything else.
qint64 ParseUpdDate(const QString& text);

class TUPD {
 public:
  TUPD() = delete;

  // The one-line text of a participant's identity node (ИдСв); empty for
  // none or an identity of no known kind.
  static QString ParticipantText(const TNode* idSv);
  // The files of folder whose names end in ".xml" in any letter case
  // (folders left out), sorted by name.
  static QStringList FolderFiles(const QString& folder);
  // Imports every file of FolderFiles; the number stored now or before.
  static int ImportFolder(const QString& folder);
  // Checks, finds the buyer and stores one file; False when it is refused.
  static bool ImportFile(const QString& path);
  // Stores the document unless it is there already (True then too); False,
  // with nothing stored, when the database refuses it.
  static bool Store(const TNode& tree, const QByteArray& bytes, const QString& orgId, const QString& podrId);
};

// The secondary index of the duplicate test (a tables hook).
class Tdm;
void CreateUpdIndexes(Tdm& db);
