#include "services/update.h"

#include <elf.h>
#include <sys/stat.h>
#include <zip.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/safe_file.h"
#include "core/settings.h"
#include "core/unpack_lzma.h"
#include "services/program_run.h"
#include "services/vendor_client.h"

namespace {

const QString kPackagePath = QStringLiteral("/static/files/zorny/");
const QString kLzmaPackage = QStringLiteral("zorny.7z");
const QString kZipPackage = QStringLiteral("zorny.zip");
// A package that stalls this long without a byte is given up.
constexpr int kDownloadIdleTimeout = 30000;  // ms
// A digest file is one line.
constexpr qint64 kDigestMaxBody = 4096;
// The pause before the helper replaces the executable: the program must
// have ended by then.
constexpr int kReplacePause = 9;  // s

// A client for the update requests. An https service is never left for
// plain http, not even by a redirect; a plain http address is the
// installation's own choice and is kept.
TVendorClient UpdateClient(int readTimeout) {
  TVendorClient vendor(readTimeout);
  vendor.Http().HttpsOnly = QUrl(VendorSiteUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  return vendor;
}

QString HttpFailure(const THttpResponse& r) {
  return r.Error.isEmpty() ? QStringLiteral("HTTP %1").arg(r.Status) : r.Error;
}

// The package and its published digest; the package comes back only when
// the digest matches.
bool FetchPackage(const QString& name, QByteArray& package, QString& why) {
  TVendorClient vendor = UpdateClient(kDownloadIdleTimeout);
  vendor.Http().MaxBodySize = kHttpPackageMaxBody;
  vendor.Http().Deadline = kHttpPackageDeadline;
  const THttpResponse r = vendor.Get(kPackagePath + name);
  if (!r.Success()) {
    why = QStringLiteral("Не удалось получить пакет обновления %1: %2").arg(name, HttpFailure(r));
    return false;
  }
  vendor.Http().MaxBodySize = kDigestMaxBody;
  const THttpResponse digest = vendor.Get(kPackagePath + name + QStringLiteral(".sha256"));
  if (!digest.Success()) {
    why = QStringLiteral("Не удалось получить контрольную сумму пакета обновления %1: %2")
              .arg(name, HttpFailure(digest));
    return false;
  }
  if (!PackageDigestMatches(r.Body, digest.Body)) {
    why = QStringLiteral("Контрольная сумма пакета обновления %1 не совпадает с опубликованной").arg(name);
    return false;
  }
  package = r.Body;
  return true;
}

bool PrepareFolder(QString& why) {
  if (QDir().mkpath(UpdateFolder())) return true;
  why = QStringLiteral("Не удалось создать папку ") + QDir::toNativeSeparators(UpdateFolder());
  return false;
}

bool SaveWhole(const QString& path, const QByteArray& data, QString& why) {
  TSafeFile f(path);
  if (f.Open()) {
    try {
      f.Write(data);
      f.Commit();
      return true;
    } catch (const Exception&) {
      // The old file stays; said below.
    }
  }
  why = QStringLiteral("Не удалось сохранить файл ") + QDir::toNativeSeparators(path);
  return false;
}

// The new executable gets the permissions of the one it replaces, and may
// be run.
bool MakeExecutable(const QString& path, QString& why) {
  QFileDevice::Permissions p = QFileInfo(ProgramExecutable()).permissions();
  p |= QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeUser;
  if (QFile::setPermissions(path, p)) return true;
  why = QStringLiteral("Не удалось сделать исполняемым файл ") + QDir::toNativeSeparators(path);
  return false;
}

// The first bytes of an ELF file of the running program's class, byte order
// and machine: an update of anything else would not start, or would not be
// a program at all.
bool IsPlatformExecutable(const QByteArray& head) {
  constexpr int kTypeAndMachine = EI_NIDENT + 4;
  static const QByteArray own = [] {
    QFile self(QStringLiteral("/proc/self/exe"));
    return self.open(QIODevice::ReadOnly) ? self.read(kTypeAndMachine) : QByteArray();
  }();
  if (head.size() < kTypeAndMachine || !head.startsWith(ELFMAG)) return false;
  if (own.size() < kTypeAndMachine) return true;
  const bool little = head[EI_DATA] == ELFDATA2LSB;
  const int type = little ? uchar(head[16]) | uchar(head[17]) << 8 : uchar(head[16]) << 8 | uchar(head[17]);
  return head[EI_CLASS] == own[EI_CLASS] && head[EI_DATA] == own[EI_DATA] && head.mid(18, 2) == own.mid(18, 2) &&
         (type == ET_EXEC || type == ET_DYN);
}

QString NotAProgram(const QString& name) {
  return QStringLiteral("Файл %1 в пакете обновления не является программой для этой системы").arg(name);
}

// Runs one route; an exception of any step is a failure of the route.
bool RunRoute(const std::function<bool(QString&)>& route, QString* error) {
  QString why;
  bool ok = false;
  try {
    ok = route(why);
  } catch (const Exception& e) {
    why = e.Message();
  } catch (const std::exception& e) {
    why = QString::fromUtf8(e.what());
  }
  if (!ok && error) *error = why;
  return ok;
}

}  // namespace

bool GetServerVersion(int& build) {
  const THttpResponse r = UpdateClient(ShortReadTimeout)
                              .Get(QStringLiteral("/zorny/ver"),
                                   {{QStringLiteral("cv"), QString::number(GetBuildNumber())}});
  if (!r.Success()) return false;
  bool ok = false;
  const int value = QString::fromUtf8(r.Body).trimmed().toInt(&ok, 10);
  if (!ok) return false;
  build = value;
  return true;
}

int CheckForUpdate() {
  // A new installation has nothing to update.
  if (dm && dm->NewDatabase) return 0;
  int build = 0;
  if (!GetServerVersion(build)) return 0;
  if (build == kCriticalBuild) return 2;
  return build > GetBuildNumber() ? 1 : 0;
}

bool GetSiteVersion(QString& text) {
  const THttpResponse r = UpdateClient(ShortReadTimeout).Get(QStringLiteral("/zorny/current_version"));
  if (!r.Success()) return false;
  text = QString::fromUtf8(r.Body);
  return true;
}

QString UpdateFolder() { return ProgramFolder + QStringLiteral("update/"); }

QString UpdateExecutableName() {
#ifdef Q_OS_WIN
  return ShortName + QStringLiteral(".exe");
#else
  return ShortName;
#endif
}

bool PackageDigestMatches(const QByteArray& package, const QByteArray& published) {
  const QList<QByteArray> words = published.simplified().split(' ');
  const QByteArray digest = words.isEmpty() ? QByteArray() : words.first().toLower();
  if (digest.size() != 64) return false;
  return QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() == digest;
}

bool ExtractUpdateExecutable(const QByteArray& zip, const QString& destination, QString& error, qint64 maxSize) {
  const QString name = UpdateExecutableName();
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  zip_error_fini(&err);
  if (!za) {
    if (src) zip_source_free(src);
    error = QStringLiteral("Пакет обновления не является архивом ZIP");
    return false;
  }
  struct Closer {
    zip_t* za;
    ~Closer() { zip_discard(za); }
  } closer{za};

  // Only the entry of that exact name at the top of the archive: no folder
  // part, so nothing can land outside the update folder.
  const zip_int64_t index = zip_name_locate(za, name.toUtf8().constData(), 0);
  if (index < 0) {
    error = QStringLiteral("В пакете обновления нет файла ") + name;
    return false;
  }
  // A link or a folder under that name is no program.
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, zip_uint64_t(index), 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    const mode_t mode = mode_t(attributes >> 16);
    if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) {
      error = NotAProgram(name);
      return false;
    }
  }
  zip_file_t* f = zip_fopen_index(za, zip_uint64_t(index), 0);
  if (!f) {
    error = QStringLiteral("Не удалось прочитать файл %1 из пакета обновления").arg(name);
    return false;
  }
  TSafeFile out(destination);
  if (!out.Open()) {
    zip_fclose(f);
    error = QStringLiteral("Не удалось создать файл ") + QDir::toNativeSeparators(destination);
    return false;
  }
  // The sizes in the directory may lie: the cap counts what is read.
  bool ok = true;
  qint64 left = qMax<qint64>(maxSize, 0);
  char buf[65536];
  QByteArray head;
  for (;;) {
    const zip_int64_t r = zip_fread(f, buf, zip_uint64_t(qMin<qint64>(qint64(sizeof buf), left + 1)));
    if (r < 0 || r > left) ok = false;
    if (!ok || r == 0) break;
    try {
      out.Write(buf, r);
    } catch (const Exception&) {
      ok = false;
      break;
    }
    if (head.size() < 64) head.append(buf, qMin<qsizetype>(qsizetype(r), 64 - head.size()));
    left -= r;
  }
  zip_fclose(f);
  if (ok && !IsPlatformExecutable(head)) {
    out.Cancel();
    error = NotAProgram(name);
    return false;
  }
  if (ok) {
    try {
      out.Commit();
    } catch (const Exception&) {
      ok = false;
    }
  }
  if (!ok) {
    out.Cancel();
    error = QStringLiteral("Не удалось распаковать файл %1 из пакета обновления").arg(name);
    return false;
  }
  return true;
}

bool DownloadUpdate7z(QString* error) {
  return RunRoute(
      [](QString& why) {
        QByteArray package;
        if (!FetchPackage(kLzmaPackage, package, why) || !PrepareFolder(why)) return false;
        const QString saved = UpdateFolder() + kLzmaPackage;
        const QString exe = UpdateFolder() + UpdateExecutableName();
        if (!SaveWhole(saved, package, why)) return false;
        bool decoded = false;
        try {
          decoded = UnpackLzmaFile(saved, exe);
        } catch (...) {
          QFile::remove(saved);  // a disk too full for the program: fetched again next time
          throw;
        }
        if (!decoded) {
          // A package that does not unpack is of no further use.
          QFile::remove(saved);
          why = QStringLiteral("Не удалось распаковать пакет обновления ") + kLzmaPackage;
          return false;
        }
        QFile unpacked(exe);
        if (!unpacked.open(QIODevice::ReadOnly) || !IsPlatformExecutable(unpacked.read(64))) {
          unpacked.close();
          QFile::remove(exe);
          QFile::remove(saved);
          why = NotAProgram(UpdateExecutableName());
          return false;
        }
        unpacked.close();
        // The database engine is the system's library here: there is no
        // library of our own to refresh.
        return MakeExecutable(exe, why);
      },
      error);
}

bool DownloadUpdateZip(QString* error) {
  return RunRoute(
      [](QString& why) {
        QByteArray package;
        if (!FetchPackage(kZipPackage, package, why) || !PrepareFolder(why)) return false;
        const QString saved = UpdateFolder() + kZipPackage;
        const QString exe = UpdateFolder() + UpdateExecutableName();
        if (!SaveWhole(saved, package, why)) return false;
        if (!ExtractUpdateExecutable(package, exe, why, kLzmaMaxUnpacked)) {
          QFile::remove(saved);  // refused: of no further use
          return false;
        }
        return MakeExecutable(exe, why);
      },
      error);
}

bool DownloadUpdate(QString* error) {
  QString lzma, zip;
  if (DownloadUpdate7z(&lzma)) return true;
  if (DownloadUpdateZip(&zip)) return true;
  if (error) *error = lzma + QLatin1Char('\n') + zip;
  return false;
}

TUpdateCommand UpdateHelperCommand() {
  // The paths travel as arguments of a fixed script, never as its text, so
  // no folder name can change the command. When the move fails the old copy
  // starts again as it is.
  return {QStringLiteral("sh"),
          {QStringLiteral("-c"),
           QStringLiteral("sleep \"$1\"; if mv -f -- \"$2\" \"$3\"; then exec \"$3\" update \"$4\"; "
                          "else exec \"$3\"; fi"),
           QStringLiteral("sh"), QString::number(kReplacePause), UpdateFolder() + UpdateExecutableName(),
           ProgramExecutable(), QString::number(GetBuildNumber())}};
}

bool TProgramRun::RunUpdate() {
  const TUpdateCommand command = UpdateHelperCommand();
  if (!LaunchDetachedProgram(command.program, command.arguments)) return false;
  if (QCoreApplication::instance()) QCoreApplication::quit();
  return true;
}

bool OfferUpdate() {
  switch (CheckForUpdate()) {
    case 1:
      if (!AskYesNo(QStringLiteral("Обнаружена новая версия программы. Установить обновление?"))) return true;
      break;
    case 2:
      if (!AskYesNo(QStringLiteral("Для продолжения необходимо установить критически важное обновление!")))
        return false;
      break;
    default:
      return true;
  }
  QString error;
  if (DownloadUpdate(&error)) {
    if (TProgramRun::RunUpdate()) return false;
    error = QStringLiteral("Не удалось запустить замену программы");
  }
  // The running copy is untouched; the start goes on with it.
  ShowMsg(QStringLiteral("Не удалось установить обновление!") +
          (error.trimmed().isEmpty() ? QString() : QStringLiteral("\n") + error.trimmed()));
  return true;
}

QList<int> ReleaseNoteBuilds() {
  QList<int> builds;
  for (const QString& name : QDir(QStringLiteral(":/res")).entryList(QDir::Files)) {
    bool ok = false;
    const int build = name.toInt(&ok, 10);
    if (ok && build > 0 && QString::number(build) == name) builds << build;
  }
  std::sort(builds.begin(), builds.end());
  return builds;
}

QList<int> UpdateNewsBuilds(const QStringList& args) {
  if (args.size() < 2) return {};
  bool ok = false;
  const int old = args.at(1).toInt(&ok, 10);
  if (!ok || old <= 0) return {};
  QList<int> builds;
  for (int b : ReleaseNoteBuilds())
    if (b > old) builds << b;
  return builds;
}

QString ReleaseNotesText(const QList<int>& builds) {
  QString text;
  for (int b : builds) {
    const QByteArray note = LoadResource(QString::number(b));
    if (!note.isEmpty()) text += QString::fromUtf8(note) + QStringLiteral("<br>");
  }
  return text;
}

QString ReleaseNotesPage(const QString& text) {
  return QStringLiteral("<html><head></head><body>") + text + QStringLiteral("</body></html>");
}
