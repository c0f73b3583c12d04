#include "support/hostile_files.h"

#include <sys/stat.h>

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
  return {{"a FIFO", fifo, fifo + notAFile},
          {"a link to /dev/zero", zero, zero + notAFile},
          {"over the cap", big, big + QStringLiteral(": файл больше %1 МБ. Файл не загружен").arg(maxBytes >> 20)}};
}
