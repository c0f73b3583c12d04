#pragma once
// A file written onto a full disk, played two ways: through the writer's
// seam (a short write, a failed flush, a failed sync) for every writer, and
// for real on a small tmpfs mounted in the test's own folder.
//
//   ExpectFullDiskRefused("unload", target, ui, {"Выгрузка завершена!"},
//                         [&] { return Unload(target); });
#include <QString>
#include <QStringList>
#include <functional>

#include "core/safe_file.h"

class TScriptedUI;

// The three faults, for tables.
extern const TWriteFault kFullDiskFaults[3];
const char* FaultName(TWriteFault fault);

// Runs write under each fault with an old file at target. write gives true
// when its caller reported the file as written; an exception it lets out
// counts as a failure reported (the program's handler shows it). Expects a
// failure every time, the old file byte for byte, no file left beside it,
// and none of successTexts among the boxes and log headers shown. With
// onlyName the faults meet only files of that name (the others written on
// the way go down).
void ExpectFullDiskRefused(const char* what, const QString& target, TScriptedUI& ui,
                           const QStringList& successTexts, const std::function<bool()>& write,
                           const QString& onlyName = QString());

// A tmpfs of the given size mounted on a fresh folder "disk" in folder, and
// unmounted again by the destructor. Mounted() is false where mounting is
// not allowed (not root, no capability, a container), with Why().
class TSmallDisk {
 public:
  TSmallDisk(const QString& folder, int kilobytes);
  ~TSmallDisk();
  bool Mounted() const { return mounted_; }
  QString Why() const { return why_; }
  QString Path() const { return path_; }  // with no trailing '/'
  // Fills the disk up to the last few blocks with a file of its own.
  void Fill();

 private:
  QString path_;
  QString why_;
  bool mounted_ = false;
};

// Writes bytes to path with plain QFile (a fixture's old file).
void WritePlainFile(const QString& path, const QByteArray& bytes);
QByteArray ReadPlainFile(const QString& path);
