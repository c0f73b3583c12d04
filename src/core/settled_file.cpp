/*
 * Tells whether a file has stopped changing by comparing its device, inode, size and modification
 * time with what the previous look recorded, and moves unwanted files into a "bad" subfolder. The
 * answer depends on the owner looking repeatedly through the same TSettledFiles object, with time
 * between the looks. The move works through a descriptor of the opened folder and tries numbered
 * names until one is free. Failures come back as a state, false or an empty path, with the reason
 * of a failed move in why.
 */
#include "core/settled_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Look only asks whether this is at most 1, so a value of 3 still settles a file at its second
// equal look.
int SettledFileLooks = 2;

// On false, look keeps what it held before.
bool LookAtFile(const QString& path, TFileLook& look) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  look.device = st.st_dev;
  look.inode = st.st_ino;
  look.size = qint64(st.st_size);
  // Seconds and nanoseconds join in one number, so writes within the same second can still be told
  // apart: 5 s and 20 ns give 5000000020.
  look.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

TSettledFiles::TState TSettledFiles::Look(const QString& path) {
  TFileLook now;
  if (!LookAtFile(path, now)) {
    // Dropping the old look makes a file that comes back start again at FirstLook, even if it is
    // identical.
    looks_.remove(path);
    return NoFile;
  }
  const auto it = looks_.constFind(path);
  // The state is worked out before insert overwrites the look that it refers to, and the end
  // iterator is ruled out before *it is read.
  const TState state = SettledFileLooks <= 1 ? Settled : it == looks_.cend() ? FirstLook : *it == now ? Settled : Changed;
  looks_.insert(path, now);
  return state;
}

void TSettledFiles::KeepOnly(const QStringList& paths) {
  // erase already returns the next entry, so the iterator is advanced only when an entry is kept.
  for (auto it = looks_.begin(); it != looks_.end();) {
    if (paths.contains(it.key()))
      ++it;
    else
      it = looks_.erase(it);
  }
}

namespace {

// Moves from into the folder dir under name to, never over an entry already
// there (that fails with EEXIST).
int RenameNoReplace(const QByteArray& from, int dir, const QByteArray& to) {
  const int rc = ::renameat2(AT_FDCWD, from.constData(), dir, to.constData(), RENAME_NOREPLACE);
  // EINVAL is the answer for a flag the file system does not support; other errors go back with
  // errno untouched for the caller.
  if (rc == 0 || errno != EINVAL) return rc;
  // A file system without the flag: looked for, then renamed.
  struct stat st {};
  // Not following links makes even a dangling link count as a taken name. EEXIST is then set by
  // hand, so the caller's numbering loop sees the same result on both ways.
  if (::fstatat(dir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(AT_FDCWD, from.constData(), dir, to.constData());
}

}  // namespace

QString MoveToBadFolder(const QString& path, QString& why) {
  why.clear();
  const QFileInfo fi(path);
  const QString badPath = QDir(fi.path()).filePath(QStringLiteral("bad"));
  const QByteArray bad = QFile::encodeName(badPath);
  // An existing name is accepted here; whether it is really a folder is settled by the open below.
  if (::mkdir(bad.constData(), 0777) != 0 && errno != EEXIST) {
    why = badPath + QStringLiteral(": не удалось создать каталог (") + QString::fromLocal8Bit(std::strerror(errno)) +
          QLatin1Char(')');
    return QString();
  }
  // Opened without following a link, and the file moved relative to what was
  // opened: a "bad" swapped for a link after the check still leads nowhere.
  const int dir = ::open(bad.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (dir < 0) {
    // Saved first, because lstat may overwrite errno.
    const int error = errno;
    struct stat st {};
    if (::lstat(bad.constData(), &st) == 0 && S_ISLNK(st.st_mode))
      why = badPath + QStringLiteral(": это ссылка, а не каталог");
    else if (error == ENOTDIR || error == ELOOP)
      why = badPath + QStringLiteral(": это не каталог");
    else
      why = badPath + QStringLiteral(": не удалось открыть каталог (") + QString::fromLocal8Bit(std::strerror(error)) +
            QLatin1Char(')');
    return QString();
  }
  const QByteArray from = QFile::encodeName(path);
  QString name = fi.fileName();
  int rc = -1;
  // The plain name is tried first, then a_1.txt, a_2.txt and so on for a.txt. Each name is built
  // from the original one, so numbers do not pile up. Errors other than a taken name end the loop
  // at once, and running out of numbers is reported as a failed move.
  for (int n = 1; n < 10000; ++n) {
    const QByteArray to = QFile::encodeName(name);
    // Never over a name already there, whatever it is.
    rc = RenameNoReplace(from, dir, to);
    if (rc == 0 || errno != EEXIST) break;
    name = fi.completeBaseName() + QStringLiteral("_%1.").arg(n) + fi.suffix();
  }
  // close may change errno, so the rename's error is taken before it.
  const int error = errno;
  ::close(dir);
  if (rc != 0) {
    why = QStringLiteral("не удалось переместить в ") + badPath + QStringLiteral(" (") +
          QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
    return QString();
  }
  return QDir(badPath).filePath(name);
}
