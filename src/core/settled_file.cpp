#include "core/settled_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::function<QDateTime()> SettledFileClock = [] { return QDateTime::currentDateTimeUtc(); };

bool IsFileSettled(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.exists() || !fi.isFile()) return false;
  const QDateTime changed = fi.lastModified().toUTC();
  return changed.isValid() && changed.addSecs(1) <= SettledFileClock().toUTC();
}

QString MoveToBadFolder(const QString& path) {
  const QFileInfo fi(path);
  QDir dir = fi.dir();
  if (!dir.mkpath(QStringLiteral("bad")) || !dir.cd(QStringLiteral("bad"))) return QString();
  QString target = dir.filePath(fi.fileName());
  for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
    target = dir.filePath(fi.completeBaseName() + QStringLiteral("_%1.").arg(n) + fi.suffix());
  return QFile::rename(path, target) ? target : QString();
}
