// The makers' drivers found as plugin libraries in the program's "drivers"
// folder: which files load, which identifiers become creatable, and the
// line said for every file that does not load; a library that crashes or
// hangs while it loads is found out in a child process and left out, and
// what the child said is reused while the library's bytes stay as they were.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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

QByteArray ReadAll(const char* path) {
  QFile f(QString::fromUtf8(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void SetModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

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

// What the child said is kept beside the folder by the library's bytes: the
// next start loads the good library and names the crashing one without
// starting a child, whatever the files' times say. A time-out is no verdict:
// that library is tried again.
TEST(DriverPlugins, TrialResultsAreReusedForTheSameBytes) {
  PluginFolder folder;
  folder.Copy(TEST_DRIVER_GOOD, "libgood.so");
  folder.Copy(TEST_DRIVER_CRASH, "libcrash.so");
  folder.Copy(TEST_DRIVER_LOOP, "libloop.so");
  const QString crashed = "Драйвер кассы libcrash.so не загружен: библиотека аварийно завершилась при загрузке";
  EXPECT_EQ(LoadDriverPlugins(folder.Path()),
            (QStringList{crashed, "Драйвер кассы libloop.so не загружен: библиотека не загрузилась за 4 с"}));
  EXPECT_EQ(folder.Creatable(), (QStringList{"Addin.DrvFR", "Test.Second"}));
  EXPECT_TRUE(QFileInfo::exists(DriverProbeCacheFile(folder.Path())));
  EXPECT_EQ(QFileInfo(DriverProbeCacheFile(folder.Path())).dir(), QDir(folder.dir.path()));

  // No child can be started now: all that is known comes from the kept results.
  PluginFolder::Forget();
  UseProbeHelper(folder.dir.filePath("no-such-program"));
  SetModified(QDir(folder.Path()).filePath("libgood.so"), QDateTime::currentDateTime().addSecs(-3600));
  QElapsedTimer timer;
  timer.start();
  const QStringList lines = LoadDriverPlugins(folder.Path());
  EXPECT_LT(timer.elapsed(), kProbeLimitMs);
  ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[0], crashed);
  EXPECT_TRUE(lines[1].startsWith("Драйвер кассы libloop.so не загружен: не удалось проверить библиотеку"))
      << lines[1].toStdString();
  EXPECT_EQ(folder.Creatable(), (QStringList{"Addin.DrvFR", "Test.Second"}));
}

// A crashing library under the name, size and time of a good one that was
// tried (a package that stamps every file with one time is enough) is tried
// itself, not loaded; results kept by size and time alone count for nothing.
TEST(DriverPlugins, ALibraryWithAnotherLibrarysNameSizeAndTimeIsTried) {
  PluginFolder folder;
  QByteArray good = ReadAll(TEST_DRIVER_GOOD), crash = ReadAll(TEST_DRIVER_CRASH);
  const qsizetype size = qMax(good.size(), crash.size());
  good.append(size - good.size(), '\0');
  crash.append(size - crash.size(), '\0');
  const QString lib = QDir(folder.Path()).filePath("libgood.so");
  const QDateTime stamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 86400);
  folder.Write("libgood.so", good);
  SetModified(lib, stamp);
  ASSERT_TRUE(LoadDriverPlugins(folder.Path()).isEmpty());
  ASSERT_EQ(folder.Creatable(), (QStringList{"Addin.DrvFR", "Test.Second"}));

  // A new file, not the loaded one written over.
  PluginFolder::Forget();
  ASSERT_TRUE(QFile::remove(lib));
  folder.Write("libgood.so", crash);
  SetModified(lib, stamp);
  ASSERT_EQ(QFileInfo(lib).size(), size);
  EXPECT_EQ(LoadDriverPlugins(folder.Path()),
            QStringList{"Драйвер кассы libgood.so не загружен: библиотека аварийно завершилась при загрузке"});
  EXPECT_TRUE(folder.Creatable().isEmpty());

  // Kept by an older version, by size and time: as if nothing were kept.
  {
    QFile f(DriverProbeCacheFile(folder.Path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"files", QJsonObject{{"libgood.so",
                                                             QJsonObject{{"size", size},
                                                                         {"modified", stamp.toMSecsSinceEpoch()},
                                                                         {"reason", ""}}}}}})
                .toJson());
  }
  UseProbeHelper(folder.dir.filePath("no-such-program"));
  const QStringList lines = LoadDriverPlugins(folder.Path());
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("Драйвер кассы libgood.so не загружен: не удалось проверить библиотеку"))
      << lines[0].toStdString();
  EXPECT_TRUE(folder.Creatable().isEmpty());
}

// A library slow once (its trial ran out of time) is left out for that start
// only: the next start tries it again and loads it.
TEST(DriverPlugins, ALibrarySlowOnceIsTriedAgainAtTheNextStart) {
  PluginFolder folder;
  folder.Copy(TEST_DRIVER_GOOD, "libgood.so");
  SetDriverProbeCommand({"/bin/sh", {"-c", "sleep 10", "sh"}, 300});
  EXPECT_EQ(LoadDriverPlugins(folder.Path()),
            QStringList{"Драйвер кассы libgood.so не загружен: библиотека не загрузилась за 1 с"});
  EXPECT_TRUE(folder.Creatable().isEmpty());
  UseProbeHelper();
  EXPECT_TRUE(LoadDriverPlugins(folder.Path()).isEmpty());
  EXPECT_EQ(folder.Creatable(), (QStringList{"Addin.DrvFR", "Test.Second"}));
}
