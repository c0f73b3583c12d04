/*
 * Makes three paths an import has to turn away, each paired with the exact text expected for it,
 * and lets a root process meet ordinary file permissions. The two parts are independent: one
 * leaves its files in the caller's folder, the other alters the calling thread's effective
 * capabilities from construction to destruction.
 */
#include "support/hostile_files.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>

QList<THostileFile> MakeHostileImportFiles(const QString& folder, const QString& suffix, qint64 maxBytes) {
  const QString fifo = folder + QStringLiteral("/fifo") + suffix;
  const QString zero = folder + QStringLiteral("/zero") + suffix;
  const QString big = folder + QStringLiteral("/big") + suffix;
  ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
  QFile::link(QStringLiteral("/dev/zero"), zero);
  QFile f(big);
  if (f.open(QIODevice::WriteOnly)) f.resize(maxBytes + 1);
  const QString notAFile = QStringLiteral(": это не обычный файл (канал, устройство или папка). Файл не загружен");
  // The cap is told in whole mebibytes: 5242880 >> 20 gives 5.
  return {{"a FIFO", fifo, fifo + notAFile},
          {"a link to /dev/zero", zero, zero + notAFile},
          {"over the cap", big, big + QStringLiteral(": файл больше %1 МБ. Файл не загружен").arg(maxBytes >> 20)}};
}

namespace {

bool Caps(bool set, __user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

TNoRootPowers::TNoRootPowers() {
  __user_cap_data_struct data[2] = {};
  if (!Caps(false, data)) return;
  saved_[0] = data[0].effective;
  saved_[1] = data[1].effective;
  // Only the effective bits go; the permitted ones stay, which is what lets the destructor raise
  // them again.
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
  changed_ = Caps(true, data);
}

TNoRootPowers::~TNoRootPowers() {
  if (!changed_) return;
  __user_cap_data_struct data[2] = {};
  if (!Caps(false, data)) return;
  data[0].effective = saved_[0];
  data[1].effective = saved_[1];
  Caps(true, data);
}
