/*
 * Checks that a failed save keeps the old file, and offers two ways to make a save fail: write
 * faults injected one kind at a time, and a small tmpfs that can really be filled. The fault check
 * looks at the target, its folder and the messages shown. The tmpfs is mounted as long as its
 * object lives; when mounting fails, the reason is kept instead.
 */
#include "support/full_disk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "support/scripted_ui.h"

const TWriteFault kFullDiskFaults[3] = {TWriteFault::ShortWrite, TWriteFault::FailedFlush, TWriteFault::FailedSync};

const char* FaultName(TWriteFault fault) {
  switch (fault) {
    case TWriteFault::ShortWrite: return "short write";
    case TWriteFault::FailedFlush: return "failed flush";
    case TWriteFault::FailedSync: return "failed sync";
    default: return "none";
  }
}

void WritePlainFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadPlainFile(const QString& path) {
  QFile f(path);
  // The marker tells a vanished file from an empty one when a comparison fails.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

void ExpectFullDiskRefused(const char* what, const QString& target, TScriptedUI& ui,
                           const QStringList& successTexts, const std::function<bool()>& write,
                           const QString& onlyName) {
  const QByteArray old("the old file, as it was\r\n");
  const QDir folder = QFileInfo(target).absoluteDir();
  for (TWriteFault fault : kFullDiskFaults) {
    SCOPED_TRACE(std::string(what) + ", " + FaultName(fault));
    WritePlainFile(target, old);
    // Listed after the target is written, so a temporary file left behind by the save shows up as
    // a difference.
    const QStringList before = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ui.Clear();
    bool reported = false;
    {
      // The scope covers the save alone; the checks below and the next round's setup lie outside
      // it.
      TWriteFaultScope scope(fault, onlyName);
      try {
        reported = write();
      } catch (const std::exception&) {
        // A thrown std::exception counts as a refusal, just as a false return does.
        reported = false;
      }
    }
    EXPECT_FALSE(reported);
    EXPECT_EQ(ReadPlainFile(target), old);
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QStringList shown = ui.Texts();
    for (const auto& log : ui.logs) shown << log.header;
    for (const QString& success : successTexts) EXPECT_FALSE(shown.contains(success)) << success.toStdString();
  }
}

TSmallDisk::TSmallDisk(const QString& folder, int kilobytes) : path_(QDir(folder).filePath(QStringLiteral("disk"))) {
  QDir().mkpath(path_);
  const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
  if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) ==
      0) {
    mounted_ = true;
  } else {
    why_ = QStringLiteral("a tmpfs cannot be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
  }
}

TSmallDisk::~TSmallDisk() {
  // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
  if (mounted_ && ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH) != 0)
    ADD_FAILURE() << "tmpfs left mounted at " << path_.toStdString();
}

void TSmallDisk::Fill() {
  // Block by block, so the last few kilobytes are taken too.
  QFile f(QDir(path_).filePath(QStringLiteral("filler")));
  // Needs the tmpfs mounted, else path_ is an ordinary folder. Unbuffered, each write goes
  // straight to the file system, so the loop ends at the first block that does not fit whole.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  const QByteArray block(1024, 'x');
  while (f.write(block) == block.size()) {
  }
}
