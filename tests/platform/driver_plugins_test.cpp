// The makers' drivers found as plugin libraries in the program's "drivers"
// folder: which files load, which identifiers become creatable, and the
// line said for every file that does not load.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fiscal/fr_int.h"
#include "platform/driver_object.h"
#include "platform/driver_plugins.h"

namespace {

const QStringList kIds{"Addin.DrvFR", "Test.Second", "Test.Old", "Test.Broken"};

struct PluginFolder {
  QTemporaryDir dir;
  PluginFolder() { Forget(); }
  ~PluginFolder() { Forget(); }
  static void Forget() {
    for (const QString& id : kIds) RegisterDriverObject(id, nullptr);
  }
  QString Path() const { return dir.filePath("drivers"); }
  void Copy(const char* built, const QString& name) {
    QDir().mkpath(Path());
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(built), QDir(Path()).filePath(name)));
  }
  void Write(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(Path());
    QFile f(QDir(Path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList Creatable() const {
    QStringList ids;
    for (const QString& id : kIds)
      if (CanCreateDriverObject(id)) ids << id;
    return ids;
  }
};

}  // namespace

TEST(DriverPlugins, FolderContentsAgainstCreatableIdentifiersAndLines) {
  const struct {
    const char* name;
    std::function<void(PluginFolder&)> fill;
    QStringList creatable;
    QStringList linePrefixes;  // one per refused file, in name order
  } cases[] = {
      {"no folder", [](PluginFolder&) {}, {}, {}},
      {"a good plugin", [](PluginFolder& f) { f.Copy(TEST_DRIVER_GOOD, "libgood.so"); }, {"Addin.DrvFR", "Test.Second"}, {}},
      {"another interface version",
       [](PluginFolder& f) { f.Copy(TEST_DRIVER_OLD, "libold.so"); },
       {},
       {"Драйвер кассы libold.so не загружен: другая версия интерфейса драйвера"}},
      {"objects that cannot be made are still offered",
       [](PluginFolder& f) { f.Copy(TEST_DRIVER_BROKEN, "libbroken.so"); }, {"Test.Broken"}, {}},
      {"no identifier",
       [](PluginFolder& f) { f.Copy(TEST_DRIVER_NOID, "libnoid.so"); },
       {},
       {"Драйвер кассы libnoid.so не загружен: драйвер не называет ни одного объекта"}},
      {"an empty library and a text file",
       [](PluginFolder& f) {
         f.Write("libx.so", "");
         f.Write("readme.txt", "Драйверы кассы");
       },
       {},
       {"Драйвер кассы libx.so не загружен: не удалось загрузить библиотеку",
        "Драйвер кассы readme.txt не загружен: файл не является библиотекой"}},
      {"the same identifier twice: the first file in name order keeps it",
       [](PluginFolder& f) {
         f.Copy(TEST_DRIVER_GOOD, "liba.so");
         f.Copy(TEST_DRIVER_GOOD, "libb.so");
         f.Copy(TEST_DRIVER_BROKEN, "libc.so");
       },
       {"Addin.DrvFR", "Test.Second", "Test.Broken"},
       {"Драйвер кассы libb.so не загружен: объект Addin.DrvFR уже дает драйвер liba.so"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PluginFolder folder;
    c.fill(folder);
    const QStringList lines = LoadDriverPlugins(folder.Path());
    EXPECT_EQ(folder.Creatable(), c.creatable);
    ASSERT_EQ(lines.size(), c.linePrefixes.size()) << lines.join("\n").toStdString();
    for (int i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].startsWith(c.linePrefixes[i])) << lines[i].toStdString();
  }
}

TEST(DriverPlugins, APluginObjectWorksThroughTheDriverObjectCalls) {
  PluginFolder folder;
  folder.Copy(TEST_DRIVER_GOOD, "libgood.so");
  folder.Copy(TEST_DRIVER_BROKEN, "libbroken.so");
  ASSERT_TRUE(LoadDriverPlugins(folder.Path()).isEmpty());
  EXPECT_TRUE(IsShtrihDriverInstalled());

  std::unique_ptr<TDriverObject> drv = CreateDriverObject("addin.drvfr");
  EXPECT_EQ(drv->GetProperty("ResultCode").toInt(), 0);
  EXPECT_EQ(drv->Invoke("Beep", {1, 2}).toString(), "Beep(2)");
  auto message = [&](const std::function<void()>& call) {
    try {
      call();
    } catch (const EDriverObjectError& e) {
      return e.Message();
    }
    return QString("no error");
  };
  EXPECT_EQ(message([&] { drv->Invoke("Fail"); }), "устройство не отвечает");
  EXPECT_EQ(message([&] { drv->GetProperty("Nothing"); }), "нет свойства Nothing");
  // Whatever the plugin throws stays behind the wrapper.
  EXPECT_EQ(message([&] { drv->Invoke("Throw"); }), "Ошибка драйвера кассы");
  // An object that cannot be made says the plugin's reason where it is made.
  EXPECT_EQ(message([&] { (void)CreateDriverObject("Test.Broken"); }), "устройство не подключено");
}
