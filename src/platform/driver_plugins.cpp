#include "platform/driver_plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include "core/misc.h"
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

}  // namespace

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
  return lines;
}
