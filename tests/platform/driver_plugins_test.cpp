// The makers' drivers found as plugin libraries in the program's "drivers"
// folder: which files load, which identifiers become creatable, and the
// line said for every file that does not load; a library that crashes or
// hangs while it loads is found out in a child process and left out, and
// what the child said is reused while the file stays as it was.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "fiscal/fr_int.h"
#include "platform/driver_object.h"
#include "platform/driver_plugins.h"

namespace {

const QStringList kIds{"Addin.DrvFR", "Test.Second", "Test.Old", "Test.Broken", "Test.Crash", "Test.Loop"};
constexpr int kProbeLimitMs = 4000;

// The trial loads run in the helper program, not in the test program.
void UseProbeHelper(const QString& program = QString::fromUtf8(TEST_DRIVER_PROBE)) {
  SetDriverProbeCommand({program, {QString::fromLatin1(kDriverProbeArgument)}, kProbeLimitMs});
}

struct PluginFolder {
  QTemporaryDir dir;
  PluginFolder() {
    Forget();
    UseProbeHelper();
  }
  ~PluginFolder() {
    Forget();
    SetDriverProbeCommand({});
  }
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
      {"a library that crashes while it loads, beside a good one",
       [](PluginFolder& f) {
         f.Copy(TEST_DRIVER_CRASH, "libcrash.so");
         f.Copy(TEST_DRIVER_GOOD, "libgood.so");
       },
       {"Addin.DrvFR", "Test.Second"},
       {"Драйвер кассы libcrash.so не загружен: библиотека аварийно завершилась при загрузке"}},
      {"a library that never finishes loading",
       [](PluginFolder& f) { f.Copy(TEST_DRIVER_LOOP, "libloop.so"); },
       {},
       {"Драйвер кассы libloop.so не загружен: библиотека не загрузилась за 4 с"}},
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

// What the child said is kept beside the folder: the next start loads the
// good library and names the bad ones without starting a child, and a file
// that changed is tried again.
TEST(DriverPlugins, TrialResultsAreReusedUntilTheFileChanges) {
  PluginFolder folder;
  folder.Copy(TEST_DRIVER_GOOD, "libgood.so");
  folder.Copy(TEST_DRIVER_CRASH, "libcrash.so");
  folder.Copy(TEST_DRIVER_LOOP, "libloop.so");
  const QStringList bad{"Драйвер кассы libcrash.so не загружен: библиотека аварийно завершилась при загрузке",
                        "Драйвер кассы libloop.so не загружен: библиотека не загрузилась за 4 с"};
  EXPECT_EQ(LoadDriverPlugins(folder.Path()), bad);
  EXPECT_EQ(folder.Creatable(), (QStringList{"Addin.DrvFR", "Test.Second"}));
  EXPECT_TRUE(QFileInfo::exists(DriverProbeCacheFile(folder.Path())));
  EXPECT_EQ(QFileInfo(DriverProbeCacheFile(folder.Path())).dir(), QDir(folder.dir.path()));

  // No child can be started now: all that is known comes from the kept results.
  PluginFolder::Forget();
  UseProbeHelper(folder.dir.filePath("no-such-program"));
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(LoadDriverPlugins(folder.Path()), bad);
  EXPECT_LT(timer.elapsed(), kProbeLimitMs);
  EXPECT_EQ(folder.Creatable(), (QStringList{"Addin.DrvFR", "Test.Second"}));

  // A library with another time is tried again: without a child it is not loaded.
  PluginFolder::Forget();
  {
    QFile f(QDir(folder.Path()).filePath("libgood.so"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  }
  const QStringList lines = LoadDriverPlugins(folder.Path());
  ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[0], bad[0]);
  EXPECT_TRUE(lines[1].startsWith("Драйвер кассы libgood.so не загружен: не удалось проверить библиотеку"))
      << lines[1].toStdString();
  EXPECT_EQ(lines[2], bad[1]);
  EXPECT_TRUE(folder.Creatable().isEmpty());

  // With the child back, it loads again.
  UseProbeHelper();
  EXPECT_EQ(LoadDriverPlugins(folder.Path()), bad);
  EXPECT_EQ(folder.Creatable(), (QStringList{"Addin.DrvFR", "Test.Second"}));
}
