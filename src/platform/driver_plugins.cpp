#include "platform/driver_plugins.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

#include "core/misc.h"
#include "core/safe_file.h"
#include "platform/driver_object.h"
#include "platform/driver_plugin.h"

namespace {

const QString kPluginIid = QStringLiteral(ZORNY_DRIVER_PLUGIN_IID);

// A plugin's object behind the program's driver-object calls.
class TPluginDriverObject : public TDriverObject {
 public:
  explicit TPluginDriverObject(IDriverPluginObject* object) : object_(object) {}

  QVariant GetProperty(const QString& name) override {
    QVariant value;
    Call([&](QString& error) { return object_->GetProperty(name, value, error); });
    return value;
  }
  void SetProperty(const QString& name, const QVariant& value) override {
    Call([&](QString& error) { return object_->SetProperty(name, value, error); });
  }
  QVariant Invoke(const QString& method, const QVariantList& args) override {
    QVariant result;
    Call([&](QString& error) { return object_->Invoke(method, args, result, error); });
    return result;
  }

 private:
  template <typename F> void Call(F call) {
    QString error;
    bool ok = false;
    // A plugin that throws anyway must not take the program down with it.
    try {
      ok = call(error);
    } catch (...) {
      throw EDriverObjectError(QStringLiteral("Ошибка драйвера кассы"));
    }
    if (!ok) throw EDriverObjectError(error.isEmpty() ? QStringLiteral("Ошибка драйвера кассы") : error);
  }
  std::unique_ptr<IDriverPluginObject> object_;
};

QStringList ProgIds(const QJsonObject& metaData) {
  QStringList ids;
  for (const QJsonValue& v : metaData.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("progIds")).toArray())
    if (!v.toString().trimmed().isEmpty()) ids << v.toString().trimmed();
  return ids;
}

// What the child prints once the library has loaded; anything else (no
// output, another exit) means the library ended the process itself.
const char kProbeAnswer[] = "driver library loaded";

TDriverProbeCommand& ProbeCommand() {
  static TDriverProbeCommand command;
  return command;
}

// The SHA-256 of a file's bytes in hex; empty when it cannot be read.
QString FileHash(const QString& path) {
  QFile f(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) return QString();
  return QString::fromLatin1(hash.result().toHex());
}

// The trials' results kept for a folder: by the hash of the bytes tried,
// the reason they cannot be loaded (empty when they load) and the file's
// name at the time. Only the hash tells that a file is the one tried: a
// package may give every file one time, and a library of the same name
// and size is then another library. Results kept by size and time (an
// older form, under "files") are not read.
class TProbeCache {
 public:
  explicit TProbeCache(const QString& folder) : path_(DriverProbeCacheFile(folder)) {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    // Anything unreadable is as good as nothing kept: the libraries are tried again.
    read_ = QJsonDocument::fromJson(f.read(1024 * 1024)).object();
    old_ = read_.value(QStringLiteral("sha256")).toObject();
  }
  // Whether these bytes were tried; reason is then what they said.
  bool Find(const QString& hash, QString& reason) {
    const QJsonValue r = old_.value(hash).toObject().value(QStringLiteral("reason"));
    if (!r.isString()) return false;
    reason = r.toString();
    new_.insert(hash, old_.value(hash));
    return true;
  }
  void Keep(const QString& hash, const QString& file, const QString& reason) {
    new_.insert(hash, QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("reason"), reason}});
  }
  // Only the libraries of this start are kept; nothing is written when nothing changed.
  void Save() const {
    const QJsonObject kept{{QStringLiteral("sha256"), new_}};
    if (kept == read_) return;
    TSafeFile f(path_);
    const QByteArray bytes = QJsonDocument(kept).toJson();
    // A kept result only saves time: one that is not written is tried again next start.
    if (!f.Open()) return;
    try {
      f.Write(bytes);
      f.Commit();
    } catch (const std::exception&) {
    }
  }

 private:
  QString path_;
  QJsonObject read_, old_, new_;
};

// Loads the library in a child process. Empty when it loads there; else why
// it must not be loaded here. keep is false when the answer is no verdict on
// the library: the trial could not be made, or it ran out of time (a library
// slow once, as at a cold start, is tried again next start).
QString ProbeLibrary(const QString& path, bool& keep) {
  keep = true;
  const TDriverProbeCommand command = DriverProbeCommand();
  QProcess child;
  child.setProgram(command.program);
  child.setArguments(command.arguments + QStringList{path});
  child.setStandardInputFile(QProcess::nullDevice());
  child.setStandardErrorFile(QProcess::nullDevice());
  child.start();
  if (!child.waitForStarted(command.timeLimitMs)) {
    keep = false;
    return QStringLiteral("не удалось проверить библиотеку (%1)").arg(child.errorString());
  }
  if (!child.waitForFinished(command.timeLimitMs)) {
    keep = false;
    child.kill();
    (void)child.waitForFinished(5000);
    return QStringLiteral("библиотека не загрузилась за %1 с").arg((command.timeLimitMs + 999) / 1000);
  }
  if (child.exitStatus() == QProcess::CrashExit) return QStringLiteral("библиотека аварийно завершилась при загрузке");
  if (child.exitCode() != 0 || !child.readAllStandardOutput().contains(kProbeAnswer))
    return QStringLiteral("библиотека завершила программу при загрузке (код %1)").arg(child.exitCode());
  return QString();
}

}  // namespace

TDriverProbeCommand DriverProbeCommand() {
  TDriverProbeCommand command = ProbeCommand();
  if (command.program.isEmpty()) {
    command.program = QCoreApplication::applicationFilePath();
    command.arguments = {QString::fromLatin1(kDriverProbeArgument)};
  }
  return command;
}

void SetDriverProbeCommand(const TDriverProbeCommand& command) { ProbeCommand() = command; }

QString DriverProbeCacheFile(const QString& folder) {
  return QDir(QFileInfo(folder).absolutePath()).filePath(QStringLiteral("driver_probes.json"));
}

int RunDriverProbe(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  QPluginLoader loader(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
  (void)loader.instance();
  std::fputs(kProbeAnswer, stdout);
  std::fflush(stdout);
  // Whether it loads is all that is asked: the library's own clean-up at exit
  // is not waited for.
  std::_Exit(0);
}

QString DriverPluginFolder() { return QDir(ProgramFolder + QStringLiteral("drivers")).absolutePath(); }

QStringList LoadDriverPlugins(const QString& folder) {
  QStringList lines;
  const QDir dir(folder);
  if (!dir.exists()) return lines;
  auto refuse = [&lines](const QString& file, const QString& reason) {
    lines << QStringLiteral("Драйвер кассы %1 не загружен: %2").arg(file, reason);
  };
  // Which file gave each identifier, so a second one is refused.
  QHash<QString, QString> given;
  TProbeCache cache(folder);
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString file = info.fileName();
    if (!QLibrary::isLibrary(info.absoluteFilePath())) {
      refuse(file, QStringLiteral("файл не является библиотекой"));
      continue;
    }
    // The loaders are kept for the whole run: the objects live in them.
    auto* loader = new QPluginLoader(info.absoluteFilePath());
    const QJsonObject meta = loader->metaData();
    if (meta.isEmpty()) {
      // No plugin metadata: not a plugin at all, or not loadable.
      refuse(file, QStringLiteral("не удалось загрузить библиотеку (%1)").arg(loader->errorString()));
      delete loader;
      continue;
    }
    if (meta.value(QStringLiteral("IID")).toString() != kPluginIid) {
      refuse(file, QStringLiteral("другая версия интерфейса драйвера (%1)").arg(meta.value(QStringLiteral("IID")).toString()));
      delete loader;
      continue;
    }
    const QStringList ids = ProgIds(meta);
    if (ids.isEmpty()) {
      refuse(file, QStringLiteral("драйвер не называет ни одного объекта"));
      delete loader;
      continue;
    }
    QString taken;
    for (const QString& id : ids)
      if (given.contains(id.toLower())) {
        taken = QStringLiteral("объект %1 уже дает драйвер %2").arg(id, given.value(id.toLower()));
        break;
      }
    if (!taken.isEmpty()) {
      refuse(file, taken);
      delete loader;
      continue;
    }
    // Tried in a child first: a library that crashes or hangs in its start-up
    // would take this program with it.
    QString failure;
    const QString hash = FileHash(info.absoluteFilePath());
    if (hash.isEmpty()) {
      failure = QStringLiteral("не удалось прочитать библиотеку");
    } else if (!cache.Find(hash, failure)) {
      bool keep = true;
      failure = ProbeLibrary(info.absoluteFilePath(), keep);
      // What is loaded below must be the bytes that were tried.
      if (FileHash(info.absoluteFilePath()) != hash) {
        failure = QStringLiteral("библиотека изменилась во время проверки");
        keep = false;
      }
      if (keep) cache.Keep(hash, file, failure);
    }
    if (!failure.isEmpty()) {
      refuse(file, failure);
      delete loader;
      continue;
    }
    auto* plugin = qobject_cast<IDriverPlugin*>(loader->instance());
    if (!plugin) {
      refuse(file, QStringLiteral("не удалось загрузить библиотеку (%1)").arg(loader->errorString()));
      delete loader;
      continue;
    }
    for (const QString& id : ids) {
      given.insert(id.toLower(), file);
      RegisterDriverObject(id, [plugin, id]() -> std::unique_ptr<TDriverObject> {
        QString error;
        IDriverPluginObject* object = nullptr;
        try {
          object = plugin->CreateObject(id, error);
        } catch (...) {
          object = nullptr;
        }
        if (!object)
          throw EDriverObjectError(error.isEmpty() ? QStringLiteral("Не удалось создать объект %1").arg(id) : error);
        return std::make_unique<TPluginDriverObject>(object);
      });
    }
  }
  cache.Save();
  return lines;
}
