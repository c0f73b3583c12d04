// The self-update against a local vendor service on 127.0.0.1: the version
// check, the offer and the forced update, both package routes with their
// digest check, the replacement helper's command and the release notes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBrowser>
#include <map>
#include <mutex>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/settings.h"
#include "services/program_run.h"
#include "shell/forms/main_settings.h"
#include "shell/forms/startup.h"
#include "services/forms/update_info.h"
#include "shell/startup.h"
#include "services/update.h"
#include "support/fake_vendor.h"
#include "support/full_disk.h"
#include "support/lzma_alone.h"
#include "support/test_env.h"

namespace {

// A ZIP archive with the entries in order (names taken as they stand); a
// name in links is stored as a symbolic link to its data.
QByteArray Zip(const QList<QPair<QByteArray, QByteArray>>& entries, const QList<QByteArray>& links = {}) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &err);
  zip_source_keep(target);
  for (const auto& [name, data] : entries) {
    zip_source_t* s = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
    const zip_int64_t index = zip_file_add(za, name.constData(), s, ZIP_FL_ENC_RAW);
    EXPECT_GE(index, 0) << name.constData();
    if (links.contains(name)) {
      EXPECT_EQ(zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16),
                0);
    }
  }
  EXPECT_EQ(zip_close(za), 0);
  zip_stat_t st;
  QByteArray out;
  if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
    out.resize(qsizetype(st.size));
    zip_source_read(target, out.data(), st.size);
    zip_source_close(target);
  }
  zip_source_free(target);
  zip_error_fini(&err);
  return out;
}

QByteArray Sha256Line(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  zorny.pkg\n";
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under a folder, relative to it.
QStringList FilesUnder(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  out.sort();
  return out;
}

const QString kLzmaPath = QStringLiteral("/static/files/zorny/zorny.7z");
const QString kZipPath = QStringLiteral("/static/files/zorny/zorny.zip");
// A program of this platform: the test's own ELF header, then filler.
const QByteArray kNewProgram = [] {
  QFile self(QStringLiteral("/proc/self/exe"));
  return (self.open(QIODevice::ReadOnly) ? self.read(64) : QByteArray()) + QByteArray("new build\n").repeated(200);
}();

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vendor.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      QString path = QString::fromStdString(req.path);
      if (req.has_param("cv")) path += "?cv=" + QString::fromStdString(req.get_param_value("cv"));
      requests << path;
      hosts << QString::fromStdString(req.get_header_value("Host"));
      auto it = files.find(path);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second.constData(), size_t(it->second.size()), "application/octet-stream");
    });
    vendor.Start();
    VendorSiteHost = QStringLiteral("vendor.example");
    // An installation in use, not one created at this start.
    p.db->NewDatabase = false;
    SetProgramExecutable(p.Folder() + "zorny");
    SetRestartLauncher([this](const QString& program, const QStringList& args) {
      launches << (QStringList{program} + args);
      return true;
    });
  }
  void TearDown() override {
    SetRestartLauncher(nullptr);
    SetProgramExecutable(QString());
    SetProgramArguments({});
  }
  void Serve(const QString& path, const QByteArray& body) {
    std::lock_guard<std::mutex> lock(mutex);
    files[path] = body;
  }
  // A package with its published digest (or a given digest line).
  void Publish(const QString& path, const QByteArray& package, const QByteArray& digest = QByteArray()) {
    Serve(path, package);
    Serve(path + ".sha256", digest.isNull() ? Sha256Line(package) : digest);
  }
  QStringList Requests() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }
  QString UpdateDir() const { return p.Folder() + "update/"; }
  // What the helper runs for this installation (the script is fixed).
  QStringList HelperCommand() const {
    return {"sh", "-c",
            "sleep \"$1\"; if mv -f -- \"$2\" \"$3\"; then exec \"$3\" update \"$4\"; else exec \"$3\"; fi", "sh",
            "9", p.Folder() + "update/zorny", p.Folder() + "zorny", "343"};
  }

  TTestProgram p{true, QStringLiteral("Моя программа")};
  std::mutex mutex;
  std::map<QString, QByteArray> files;
  QStringList requests, hosts;
  QList<QStringList> launches;
  TFakeVendor vendor;
};

TEST_F(UpdateTest, VersionCheckByReply) {
  struct Case {
    const char* reply;  // nullptr = 404
    int expected;
  } cases[] = {{"344", 1}, {"343", 0}, {"300\n", 0}, {"999", 2}, {"abc", 0}, {"", 0}, {"34 4", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      files.clear();
    }
    if (c.reply) Serve("/zorny/ver?cv=343", c.reply);
    EXPECT_EQ(CheckForUpdate(), c.expected) << (c.reply ? c.reply : "404");
  }
  EXPECT_EQ(Requests().size(), qsizetype(std::size(cases)));
  EXPECT_EQ(Requests().first(), "/zorny/ver?cv=343");
  EXPECT_EQ(hosts.first(), "vendor.example");

  // A database created at this start: no request at all.
  requests.clear();
  Serve("/zorny/ver?cv=343", "999");
  p.db->NewDatabase = true;
  EXPECT_EQ(CheckForUpdate(), 0);
  EXPECT_TRUE(Requests().isEmpty());
}

TEST_F(UpdateTest, SiteVersionShownByTheSettingsForm) {
  Serve("/zorny/current_version", "1.52.0 (сборка 350)");
  QString text;
  ASSERT_TRUE(GetSiteVersion(text));
  EXPECT_EQ(text, "1.52.0 (сборка 350)");
  TSettingsForm f;
  f.FormShow();
  EXPECT_EQ(f.lbVer_site->text(), "1.52.0 (сборка 350)");
  {
    std::lock_guard<std::mutex> lock(mutex);
    files.clear();
  }
  EXPECT_FALSE(GetSiteVersion(text));
  f.FormShow();
  EXPECT_EQ(f.lbVer_site->text(), "Сервер не отвечает");
}

TEST_F(UpdateTest, NewerBuildOfferedDownloadedAndHandedToTheHelper) {
  Serve("/zorny/ver?cv=343", "344");
  Publish(kLzmaPath, LzmaAlone(kNewProgram));
  // Declined: nothing is fetched and the start goes on.
  p.ui.answers = {2};
  EXPECT_TRUE(OfferUpdate());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Обнаружена новая версия программы. Установить обновление?"});
  EXPECT_FALSE(Requests().contains(kLzmaPath));
  EXPECT_FALSE(QFileInfo::exists(UpdateDir()));

  // Accepted: the package is checked, unpacked into "update" and the helper
  // gets the paths as arguments; the program ends.
  p.ui.Clear();
  p.ui.answers = {1};
  EXPECT_FALSE(OfferUpdate());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Обнаружена новая версия программы. Установить обновление?"});
  EXPECT_EQ(Read(UpdateDir() + "zorny"), kNewProgram);
  EXPECT_TRUE(QFileInfo(UpdateDir() + "zorny").isExecutable());
  EXPECT_EQ(FilesUnder(p.Folder() + "update"), (QStringList{"zorny", "zorny.7z"}));
  ASSERT_EQ(launches.size(), 1);
  EXPECT_EQ(launches[0], HelperCommand());
  // The ZIP package was never needed.
  EXPECT_FALSE(Requests().contains(kZipPath));
}

TEST_F(UpdateTest, CriticalBuildMustBeInstalled) {
  Serve("/zorny/ver?cv=343", "999");
  Publish(kLzmaPath, LzmaAlone(kNewProgram));
  // Refused: the program ends, nothing fetched or changed.
  p.ui.answers = {2};
  EXPECT_FALSE(OfferUpdate());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Для продолжения необходимо установить критически важное обновление!"});
  EXPECT_FALSE(Requests().contains(kLzmaPath));
  EXPECT_TRUE(launches.isEmpty());
  // Accepted: installed.
  p.ui.Clear();
  p.ui.answers = {1};
  EXPECT_FALSE(OfferUpdate());
  EXPECT_EQ(Read(UpdateDir() + "zorny"), kNewProgram);
  EXPECT_EQ(launches, QList<QStringList>{HelperCommand()});
}

// The start-up's update step, in a second installation beside the fixture's.
TEST_F(UpdateTest, StartupEndsOnARefusedCriticalUpdateAndHandsOverAnAcceptedOne) {
  Serve("/zorny/ver?cv=343", "999");
  Publish(kLzmaPath, LzmaAlone(kNewProgram));
  TTestProgram q(false);
  VendorSiteUrl = vendor.Url();
  {
    Tdm t;
    dm = &t;
    ASSERT_TRUE(t.DataModuleCreate());
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    TSettings::SetValue("SYSTEM", "", "MODE", "1");
    dm = nullptr;
  }
  q.ui.answers = {2};
  EXPECT_EQ(RunProgram({}), 0);
  ReleaseInstanceLock();
  EXPECT_EQ(q.ui.Texts(), QStringList{"Для продолжения необходимо установить критически важное обновление!"});
  EXPECT_TRUE(launches.isEmpty());

  q.ui.Clear();
  q.ui.answers = {1};
  EXPECT_EQ(RunProgram({}), 0);
  ReleaseInstanceLock();
  EXPECT_EQ(q.ui.Texts(), QStringList{"Для продолжения необходимо установить критически важное обновление!"});
  ASSERT_EQ(launches.size(), 1);
  EXPECT_EQ(launches[0].mid(4), (QStringList{"9", q.Folder() + "update/zorny", p.Folder() + "zorny", "343"}));
  EXPECT_EQ(Read(q.Folder() + "update/zorny"), kNewProgram);
  dm = p.db;
}

TEST_F(UpdateTest, DigestMismatchStoresNothingAndSaysSo) {
  Serve("/zorny/ver?cv=343", "344");
  const QByteArray lzma = LzmaAlone(kNewProgram);
  const QByteArray zip = Zip({{"zorny", kNewProgram}});
  struct Case {
    const char* name;
    QByteArray lzmaDigest, zipDigest;  // empty = not published
  } cases[] = {
      {"other packages' digests", Sha256Line(zip), Sha256Line(lzma)},
      {"not published", "", ""},
      {"not a digest", "deadbeef\n", "<html>404</html>"},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      files.erase(kLzmaPath + ".sha256");
      files.erase(kZipPath + ".sha256");
    }
    Serve(kLzmaPath, lzma);
    Serve(kZipPath, zip);
    if (!c.lzmaDigest.isEmpty()) Serve(kLzmaPath + ".sha256", c.lzmaDigest);
    if (!c.zipDigest.isEmpty()) Serve(kZipPath + ".sha256", c.zipDigest);
    p.ui.Clear();
    p.ui.answers = {1};
    EXPECT_TRUE(OfferUpdate()) << c.name;
    EXPECT_FALSE(QFileInfo::exists(UpdateDir())) << c.name;
    EXPECT_TRUE(launches.isEmpty()) << c.name;
    ASSERT_EQ(p.ui.boxes.size(), 2) << c.name;
    const QString text = p.ui.LastText();
    EXPECT_TRUE(text.startsWith("Не удалось установить обновление!\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("zorny.7z") && text.contains("zorny.zip")) << text.toStdString();
    if (c.lzmaDigest == Sha256Line(zip)) {
      EXPECT_TRUE(text.contains("Контрольная сумма пакета обновления zorny.7z не совпадает с опубликованной"))
          << text.toStdString();
    }
  }
}

TEST_F(UpdateTest, ZipRouteTakesOnlyTheExecutableEntry) {
  // No LZMA package on the server: the ZIP package is used. Its other
  // entries, those that climb out of the folder among them, stay unwritten.
  const QByteArray zip = Zip({{"../evil", "x"},
                              {"../../evil2", "x"},
                              {"sub/zorny", "wrong"},
                              {"readme.txt", "extra"},
                              {"zorny", kNewProgram},
                              {"/tmp/abs_evil", "x"}});
  Publish(kZipPath, zip);
  QString error;
  ASSERT_TRUE(DownloadUpdate(&error)) << error.toStdString();
  EXPECT_EQ(Read(UpdateDir() + "zorny"), kNewProgram);
  EXPECT_EQ(FilesUnder(p.Folder()).filter(QRegularExpression("^(?!DB/)")),
            (QStringList{"update/zorny", "update/zorny.zip"}));
  EXPECT_FALSE(QFileInfo::exists(QDir(p.Folder() + "..").filePath("evil")));

  // An archive whose executable sits only behind a climbing or folder name
  // gives nothing.
  QDir(UpdateDir()).removeRecursively();
  Publish(kZipPath, Zip({{"../zorny", kNewProgram}, {"x/zorny", kNewProgram}}));
  EXPECT_FALSE(DownloadUpdate(&error));
  EXPECT_TRUE(error.contains("В пакете обновления нет файла zorny")) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(UpdateDir() + "zorny"));
  EXPECT_FALSE(QFileInfo::exists(p.Folder() + "zorny"));
  // Not an archive at all.
  Publish(kZipPath, "PK-not-really");
  EXPECT_FALSE(DownloadUpdate(&error));
  EXPECT_FALSE(QFileInfo::exists(UpdateDir() + "zorny"));
}

// The executable entry must be a regular file holding a program of this
// platform: a link, a script or a program of another machine is refused,
// nothing stays in "update" and the update reports failure.
TEST_F(UpdateTest, ZipEntryThatIsNoProgramIsRefused) {
  QByteArray otherMachine = kNewProgram;
  otherMachine[18] = char(otherMachine[18] ^ 0x55);
  struct Case {
    const char* what;
    QByteArray zip;
  } cases[] = {
      {"a symbolic link", Zip({{"zorny", "/etc/passwd"}}, {"zorny"})},
      {"a script", Zip({{"zorny", QByteArray("#!/bin/sh\necho new build\n").repeated(200)}})},
      {"another machine", Zip({{"zorny", otherMachine}})},
      {"a few bytes", Zip({{"zorny", "\x7f" "ELF"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(UpdateDir()).removeRecursively();
    Publish(kZipPath, c.zip);
    QString error;
    EXPECT_FALSE(DownloadUpdate(&error));
    EXPECT_TRUE(error.contains("Файл zorny в пакете обновления не является программой для этой системы"))
        << error.toStdString();
    EXPECT_TRUE(FilesUnder(UpdateDir()).isEmpty()) << FilesUnder(UpdateDir()).join(',').toStdString();
  }
  // The same check holds for the LZMA package.
  QDir(UpdateDir()).removeRecursively();
  Publish(kLzmaPath, LzmaAlone(QByteArray("#!/bin/sh\n").repeated(100)));
  QString error;
  EXPECT_FALSE(DownloadUpdate7z(&error));
  EXPECT_EQ(error, "Файл zorny в пакете обновления не является программой для этой системы");
  EXPECT_TRUE(FilesUnder(UpdateDir()).isEmpty()) << FilesUnder(UpdateDir()).join(',').toStdString();
}

TEST_F(UpdateTest, BrokenLzmaPackageFailsCleanly) {
  QByteArray broken = LzmaAlone(kNewProgram);
  broken.truncate(broken.size() / 2);
  const QByteArray garbage(64, '\x5d');
  for (const QByteArray& package : {broken, garbage}) {
    QDir(UpdateDir()).removeRecursively();
    Publish(kLzmaPath, package);  // its digest matches: the package itself is bad
    QString error;
    EXPECT_FALSE(DownloadUpdate7z(&error));
    EXPECT_TRUE(error.contains("Не удалось распаковать пакет обновления zorny.7z")) << error.toStdString();
    // Neither a half executable nor the useless package stays.
    EXPECT_TRUE(FilesUnder(UpdateDir()).isEmpty()) << FilesUnder(UpdateDir()).join(',').toStdString();
  }
  // With a good ZIP beside it, the update still succeeds.
  Publish(kZipPath, Zip({{"zorny", kNewProgram}}));
  EXPECT_TRUE(DownloadUpdate());
  EXPECT_EQ(Read(UpdateDir() + "zorny"), kNewProgram);
}

// A full disk while the package is saved or the program unpacked: the
// update fails and the program already waiting in "update" stays.
TEST_F(UpdateTest, AFullDiskFailsTheUpdate) {
  Publish(kZipPath, Zip({{"zorny", kNewProgram}}));
  Publish(kLzmaPath, LzmaAlone(kNewProgram));
  QDir().mkpath(UpdateDir());
  for (const char* name : {"zorny.zip", "zorny"})
    ExpectFullDiskRefused(name, UpdateDir() + "zorny", p.ui, {}, [&] {
      QFile::remove(UpdateDir() + "zorny.zip");
      return DownloadUpdateZip();
    }, QString::fromLatin1(name));
  for (const char* name : {"zorny.7z", "zorny"})
    ExpectFullDiskRefused(name, UpdateDir() + "zorny", p.ui, {}, [&] {
      QFile::remove(UpdateDir() + "zorny.7z");
      return DownloadUpdate7z();
    }, QString::fromLatin1(name));
}

TEST_F(UpdateTest, DigestCheck) {
  const QByteArray data = "package";
  const QByteArray hex = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
  EXPECT_TRUE(PackageDigestMatches(data, hex));
  EXPECT_TRUE(PackageDigestMatches(data, hex.toUpper() + "  zorny.7z\r\n"));
  EXPECT_FALSE(PackageDigestMatches(data + "x", hex));
  EXPECT_FALSE(PackageDigestMatches(data, hex.left(63)));
  EXPECT_FALSE(PackageDigestMatches(data, ""));
}

// Release notes: the news after an update once a run, the history newest first.
class ReleaseNotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TFormUpdateInfo::NewsShown = false;
    DialogExec = [this](QDialog& d) {
      captions << d.windowTitle();
      pages << d.findChild<QTextBrowser*>("HtmlPanel1")->toPlainText();
      return int(QDialog::Rejected);
    };
  }
  void TearDown() override {
    DialogExec = [](QDialog& d) { return d.exec(); };
    TFormUpdateInfo::NewsShown = false;
    SetProgramArguments({});
  }
  TTestProgram p;
  QStringList captions, pages;
};

TEST_F(ReleaseNotesTest, WhichNotesQualify) {
  EXPECT_EQ(UpdateNewsBuilds({"update", "330"}), QList<int>{332});
  EXPECT_EQ(UpdateNewsBuilds({"update", "319"}), (QList<int>{328, 330, 332}));
  for (const QStringList& args : {QStringList{}, QStringList{"update"}, QStringList{"update", "0"},
                                  QStringList{"update", "x"}, QStringList{"update", "343"}})
    EXPECT_TRUE(UpdateNewsBuilds(args).isEmpty()) << args.join(' ').toStdString();
  EXPECT_EQ(ReleaseNoteBuilds().size(), 15);
  EXPECT_EQ(ReleaseNotesText({330, 1}), QString::fromUtf8(LoadResource("330")) + "<br>");
}

TEST_F(ReleaseNotesTest, NewsShownOnceAndHistoryNewestFirst) {
  SetProgramArguments({"update", "328"});
  ShowUpdateNews();
  ShowUpdateNews();
  ASSERT_EQ(captions, QStringList{"Описание изменений в новой версии"});
  EXPECT_LT(pages[0].indexOf("1.51.330"), pages[0].indexOf("1.51.332"));
  EXPECT_FALSE(pages[0].contains("1.51.328"));

  ShowVersionHistory();
  ShowVersionHistory();
  ASSERT_EQ(captions.size(), 3);
  EXPECT_EQ(captions[1], "История версий");
  EXPECT_LT(pages[1].indexOf("1.51.332"), pages[1].indexOf("1.51.266"));
  EXPECT_GE(pages[1].indexOf("1.51.266"), 0);

  // Without an update on the command line there is no news.
  TFormUpdateInfo::NewsShown = false;
  SetProgramArguments({});
  ShowUpdateNews();
  EXPECT_EQ(captions.size(), 3);
}

}  // namespace
