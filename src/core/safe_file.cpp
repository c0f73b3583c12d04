#include "core/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/misc.h"

TWriteFault SafeFileFault = TWriteFault::None;
QString SafeFileFaultName;

namespace {

// Written to disk in pieces of this size; the rest waits in the buffer.
constexpr qsizetype kBufferSize = 1 << 20;

const char kRandomChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kRandomLength = 8;
const char kTempSuffix[] = ".tmp";

QString RandomPart() {
  QString s;
  for (int i = 0; i < kRandomLength; ++i) s += QLatin1Char(kRandomChars[QRandomGenerator::global()->bounded(36)]);
  return s;
}

// The temporaries of a target are "." + its name + "." + 8 random
// characters + ".tmp"; this is the part before the random one.
QString TempStem(const QFileInfo& target) { return QLatin1Char('.') + target.fileName().left(100) + QLatin1Char('.'); }

bool IsTempOf(const char* entry, const QByteArray& stem) {
  const size_t n = std::strlen(entry);
  const size_t suffix = sizeof(kTempSuffix) - 1;
  if (n != size_t(stem.size()) + kRandomLength + suffix || std::memcmp(entry, stem.constData(), stem.size()) != 0 ||
      std::memcmp(entry + n - suffix, kTempSuffix, suffix) != 0)
    return false;
  for (const char* c = entry + stem.size(); c < entry + n - suffix; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))) return false;
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether name is still the file open as fd.
bool StillNamed(int fd, const QByteArray& name) {
  struct stat held {}, now {};
  return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &now) == 0 && SameFile(held, now);
}

// A writer holds a lock on its temporary from its creation to the rename,
// so a temporary whose lock can be taken was left by a writer that was
// killed (or the machine went down). Those of the target's name go; one
// that another process is still writing stays, whatever program wrote it.
void RemoveLeftovers(const QString& folder, const QByteArray& stem) {
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (!IsTempOf(e->d_name, stem)) continue;
    // Open for writing where it may be: a network file system may lock
    // only such a descriptor.
    int fd = ::openat(dirFd, e->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, now {};
    // The name must still be the file locked: it is never removed under
    // a writer that made a new temporary of the same name meanwhile.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, now))
      ::unlinkat(dirFd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// The folder is synced too, so the rename itself survives a power cut; a
// file system that cannot sync a folder is no reason to fail.
void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TSafeFile::TSafeFile(const QString& fileName) : fileName_(fileName) {}

bool TSafeFile::Faulty(TWriteFault fault) const {
  return SafeFileFault == fault &&
         (SafeFileFaultName.isEmpty() || QFileInfo(fileName_).fileName() == SafeFileFaultName);
}

TSafeFile::~TSafeFile() { Cancel(); }

bool TSafeFile::Open(int mode) {
  Cancel();
  error_.clear();
  buffer_.clear();
  written_ = 0;
  rawWrites_ = 0;
  const QFileInfo info(fileName_);
  const QByteArray target = QFile::encodeName(fileName_);
  // A link is replaced by the rename; a folder, a device or a FIFO under
  // the name is no file to replace.
  struct stat st {};
  mode_t keepMode = 0;
  if (::lstat(target.constData(), &st) == 0) {
    if (S_ISREG(st.st_mode))
      keepMode = st.st_mode & 07777;
    else if (!S_ISLNK(st.st_mode)) {
      error_ = QStringLiteral("это не обычный файл");
      return false;
    }
  }
  const QString folder = info.absolutePath();
  const QString stem = TempStem(info);
  RemoveLeftovers(folder, QFile::encodeName(stem));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString temp = QDir(folder).filePath(stem + RandomPart() + QLatin1String(kTempSuffix));
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error_ = ErrnoText(errno);
      return false;
    }
    // Locked before anything is written. Another writer that took the new
    // file for a leftover (it locked it first, or removed it before it was
    // locked) has it: another name is made. A file system without these
    // locks still gets its file, and its leftovers stay.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 ? !StillNamed(fd, tempName) : errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    // A second descriptor keeps the lock after the written one is closed
    // (its close is checked before the rename) until the name is given up.
    lockFd_ = ::dup(fd);
    // A file replaced keeps its permissions, as an editor's save does.
    if (keepMode) ::fchmod(fd, keepMode);
    fd_ = fd;
    tempPath_ = temp;
    return true;
  }
  error_ = QStringLiteral("не удалось подобрать имя временного файла");
  return false;
}

void TSafeFile::Fail(const QString& why) {
  Cancel();
  error_ = why;
  throw Exception(QStringLiteral("Ошибка записи файла ") + fileName_ + QStringLiteral(": ") + why);
}

void TSafeFile::RawWrite(const char* data, qint64 size) {
  while (size > 0) {
    ssize_t n;
    ++rawWrites_;
    if (Faulty(TWriteFault::ShortWrite)) {
      // As a disk that fills up: part of the first write goes down, then
      // nothing more.
      if (rawWrites_ == 1 && size > 1) {
        n = ::write(fd_, data, size_t(size / 2));
      } else {
        n = -1;
        errno = ENOSPC;
      }
    } else {
      n = ::write(fd_, data, size_t(size));
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(ErrnoText(errno));
    }
    if (n == 0) Fail(ErrnoText(ENOSPC));
    data += n;
    size -= n;
    written_ += n;
  }
}

void TSafeFile::FlushBuffer() {
  if (Faulty(TWriteFault::FailedFlush)) Fail(ErrnoText(ENOSPC));
  if (buffer_.isEmpty()) return;
  const QByteArray pending = std::exchange(buffer_, QByteArray());
  RawWrite(pending.constData(), pending.size());
}

void TSafeFile::Write(const char* data, qint64 size) {
  if (fd_ < 0) throw Exception(QStringLiteral("Файл не открыт для записи: ") + fileName_);
  if (size <= 0) return;
  if (buffer_.size() + size < kBufferSize) {
    buffer_.append(data, qsizetype(size));
    return;
  }
  if (!buffer_.isEmpty()) {
    const QByteArray pending = std::exchange(buffer_, QByteArray());
    RawWrite(pending.constData(), pending.size());
  }
  RawWrite(data, size);
}

void TSafeFile::SyncAndClose(qint64 expectedSize) {
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  if (Faulty(TWriteFault::FailedSync)) {
    rc = -1;
    errno = EIO;
  }
  if (rc != 0) Fail(ErrnoText(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail(ErrnoText(errno));
  if (qint64(st.st_size) != expectedSize)
    Fail(QStringLiteral("на диске %1 байт из %2").arg(qint64(st.st_size)).arg(expectedSize));
  // A network file system may report a lost write only at the close.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) Fail(ErrnoText(errno));
}

void TSafeFile::SyncAndRename(qint64 expectedSize, const TBeforeRename& beforeRename) {
  SyncAndClose(expectedSize);
  if (beforeRename) {
    try {
      beforeRename(tempPath_);
    } catch (...) {
      Cancel();
      throw;
    }
  }
  if (::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(fileName_).constData()) != 0)
    Fail(ErrnoText(errno));
  tempPath_.clear();
  if (lockFd_ >= 0) ::close(std::exchange(lockFd_, -1));
  SyncFolder(QFileInfo(fileName_).absolutePath());
}

void TSafeFile::Commit(const TBeforeRename& beforeRename) {
  if (fd_ < 0) throw Exception(QStringLiteral("Файл не открыт для записи: ") + fileName_);
  FlushBuffer();
  SyncAndRename(written_, beforeRename);
}

bool TSafeFile::CommitNew() {
  if (fd_ < 0) throw Exception(QStringLiteral("Файл не открыт для записи: ") + fileName_);
  FlushBuffer();
  SyncAndClose(written_);
  // A hard link takes the name only where it is free.
  if (::link(QFile::encodeName(tempPath_).constData(), QFile::encodeName(fileName_).constData()) != 0) {
    if (errno != EEXIST) Fail(ErrnoText(errno));
    Cancel();
    return false;
  }
  Cancel();  // the temporary name goes; the file stays under its own
  SyncFolder(QFileInfo(fileName_).absolutePath());
  return true;
}

void TSafeFile::CommitRendered(const std::function<bool(const QByteArray& tail)>& isWhole) {
  if (tempPath_.isEmpty()) throw Exception(QStringLiteral("Файл не открыт для записи: ") + fileName_);
  // The renderer may have made the file anew under the temporary name: the
  // checks go to what is there now.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  fd_ = ::open(QFile::encodeName(tempPath_).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) Fail(ErrnoText(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail(ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) Fail(QStringLiteral("это не обычный файл"));
  // A file made anew is locked in its turn, as the one it replaced was.
  struct stat locked {};
  if (lockFd_ >= 0 && ::fstat(lockFd_, &locked) == 0 && !SameFile(st, locked)) {
    ::close(std::exchange(lockFd_, ::dup(fd_)));
    if (lockFd_ >= 0) ::flock(lockFd_, LOCK_EX | LOCK_NB);
  }
  qint64 size = qint64(st.st_size);
  if (Faulty(TWriteFault::FailedFlush)) Fail(ErrnoText(ENOSPC));
  if (Faulty(TWriteFault::ShortWrite) && size > 1) {
    // As a renderer whose last writes were lost without a word.
    size /= 2;
    if (::ftruncate(fd_, size) != 0) Fail(ErrnoText(errno));
  }
  if (size == 0) Fail(QStringLiteral("файл пуст"));
  if (isWhole) {
    const qint64 want = qMin<qint64>(size, 64);
    QByteArray tail(want, Qt::Uninitialized);
    if (::pread(fd_, tail.data(), size_t(want), off_t(size - want)) != want || !isWhole(tail))
      Fail(QStringLiteral("файл записан не полностью"));
  }
  SyncAndRename(size);
}

void TSafeFile::Cancel() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // Removed while still locked: no other writer takes the name for a leftover meanwhile.
  if (!tempPath_.isEmpty()) ::unlink(QFile::encodeName(std::exchange(tempPath_, QString())).constData());
  if (lockFd_ >= 0) ::close(std::exchange(lockFd_, -1));
  buffer_.clear();
}

bool SaveFileSafely(const QString& fileName, const QByteArray& bytes, const TSafeFile::TBeforeRename& beforeRename) {
  TSafeFile file(fileName);
  if (!file.Open()) {
    ShowMsg(QStringLiteral("Невозможно создать файл с именем ") + fileName);
    return false;
  }
  file.Write(bytes);
  file.Commit(beforeRename);
  return true;
}

bool IsWholeZip(const QByteArray& tail) {
  // The end of the central directory, with no comment after it.
  return tail.size() >= 22 && tail.right(22).startsWith("PK\x05\x06");
}

bool IsWholePdf(const QByteArray& tail) { return tail.trimmed().endsWith("%%EOF"); }
