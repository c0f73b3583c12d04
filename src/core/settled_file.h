#pragma once
// Files that another program drops into an exchange folder. A file is taken
// only once it has settled: a regular file that looked the same (the same
// file, size and modification time) at two looks in a row (Linux has no
// share modes to tell a file still being written). No clock is read: the
// writer's clock and this machine's need not agree, and either may step.
// Moving a file that cannot be processed aside into "bad".
#include <QHash>
#include <QString>
#include <sys/types.h>

// What one look at a file saw (links followed).
struct TFileLook {
  dev_t device = 0;
  ino_t inode = 0;
  qint64 size = -1;
  qint64 modified = 0;  // nanoseconds, as the file system keeps them
  bool operator==(const TFileLook&) const = default;
};

// False when path names no regular file.
bool LookAtFile(const QString& path, TFileLook& look);

// The looks in a row that must agree: 2; tests set 1 (every file has settled).
extern int SettledFileLooks;

// The looks of the files its owner waits for.
class TSettledFiles {
 public:
  enum TState {
    NoFile,     // no regular file under the name
    FirstLook,  // seen for the first time (or again after it was gone)
    Changed,    // not as it was at the last look: still being written
    Settled,
  };
  // Looks at path and keeps the look for the next time.
  TState Look(const QString& path);
  bool IsFileSettled(const QString& path) { return Look(path) == Settled; }
  // Forgets the files not among paths.
  void KeepOnly(const QStringList& paths);

 private:
  QHash<QString, TFileLook> looks_;
};

// Moves the file into the subfolder "bad" of its folder (made on need; a
// name already there gets a number). The new path, or empty when the move
// failed, with why naming what stood in the way. A "bad" that is a link or
// no folder is refused: the folder is shared, and a planted link would have
// the file moved out of it.
QString MoveToBadFolder(const QString& path, QString& why);
