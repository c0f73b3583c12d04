#pragma once
// The one way this program writes a file. The bytes go to a temporary file
// in the target's folder; every write, the flush and the sync are checked
// and the size on disk is compared before the temporary is renamed over the
// name. So a reader never sees half a file, a full disk leaves the old file
// as it was, and a link planted under the name is replaced, never written
// through. (QSaveFile::commit() can report success on a full disk.)
// A temporary is locked while it is written; the next write of the same
// name removes those left by a writer that was killed, never one that
// another process is still writing.
//
//   TSafeFile f(name);
//   if (!f.Open()) ...;          // f.ErrorString() says why
//   f.Write(bytes); f.Commit();  // either throws Exception on failure
#include <QByteArray>
#include <QString>
#include <functional>

// What a full disk does to a write, played by tests: the seam applies to
// every file written while it is set (see TWriteFaultScope), or only to
// files of the name SafeFileFaultName when that is given.
enum class TWriteFault { None, ShortWrite, FailedFlush, FailedSync };
extern TWriteFault SafeFileFault;
extern QString SafeFileFaultName;

class TWriteFaultScope {
 public:
  explicit TWriteFaultScope(TWriteFault fault, const QString& onlyName = QString())
      : saved_(SafeFileFault), savedName_(SafeFileFaultName) {
    SafeFileFault = fault;
    SafeFileFaultName = onlyName;
  }
  ~TWriteFaultScope() {
    SafeFileFault = saved_;
    SafeFileFaultName = savedName_;
  }
  TWriteFaultScope(const TWriteFaultScope&) = delete;
  TWriteFaultScope& operator=(const TWriteFaultScope&) = delete;

 private:
  TWriteFault saved_;
  QString savedName_;
};

class TSafeFile {
 public:
  explicit TSafeFile(const QString& fileName);
  // An uncommitted temporary is removed; the target stays as it was.
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Makes the temporary file (mode before the umask; a file replaced keeps
  // its own). False when it cannot be made (no such folder, no right, the
  // name is a folder or a device); ErrorString() says why.
  [[nodiscard]] bool Open(int mode = 0666);
  void Write(const char* data, qint64 size);
  void Write(const QByteArray& data) { Write(data.constData(), data.size()); }
  // Flushes, syncs, compares the size and renames over the name. beforeRename,
  // when given, runs with the temporary's path when all is written, just
  // before the rename: while the temporary is still there, what it records
  // is known undone. Its absence alone proves nothing: a rename that fails
  // removes it as well. When it throws, the temporary goes and nothing is
  // renamed.
  using TBeforeRename = std::function<void(const QString& tempPath)>;
  void Commit(const TBeforeRename& beforeRename = {});
  // The same, but only where nothing has the name yet: false (and the
  // temporary removed) when another process made the file meanwhile.
  [[nodiscard]] bool CommitNew();
  // Drops the temporary; the target stays as it was.
  void Cancel();

  // For a file that a library renders itself (a spreadsheet, a PDF): it
  // writes to TempPath() after Open(), then CommitRendered() checks the
  // result (a regular, non-empty file whose last bytes satisfy isWhole,
  // when given), syncs it and renames it over the name.
  QString TempPath() const { return tempPath_; }
  void CommitRendered(const std::function<bool(const QByteArray& tail)>& isWhole = {});

  QString FileName() const { return fileName_; }
  QString ErrorString() const { return error_; }

 private:
  void FlushBuffer();
  void RawWrite(const char* data, qint64 size);
  void SyncAndClose(qint64 expectedSize);
  void SyncAndRename(qint64 expectedSize, const TBeforeRename& beforeRename = {});
  [[noreturn]] void Fail(const QString& why);
  bool Faulty(TWriteFault fault) const;

  QString fileName_;
  QString tempPath_;
  QString error_;
  QByteArray buffer_;
  qint64 written_ = 0;
  int fd_ = -1;
  int lockFd_ = -1;  // holds the temporary's lock until the rename
  int rawWrites_ = 0;
};

// The whole file at once. A file that cannot be created shows
// "Невозможно создать файл с именем " + name and gives false; a write,
// flush, sync or size that fails after that throws Exception.
[[nodiscard]] bool SaveFileSafely(const QString& fileName, const QByteArray& bytes,
                                  const TSafeFile::TBeforeRename& beforeRename = {});

// The checks of a rendered file's last bytes, for CommitRendered.
bool IsWholeZip(const QByteArray& tail);
bool IsWholePdf(const QByteArray& tail);
