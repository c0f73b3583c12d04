// The workplace's side of the file exchange: goods files into the goods
// book, sales requests answered.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cashdesk/rmk_obmen.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "core/settled_file.h"
#include "reports/rmk_exchange.h"
#include "support/hostile_files.h"
#include "support/test_env.h"

namespace {

const QString kHead = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ВыгрузкаВЗорныйZudidozav ДатаВыгрузки=\"01.03.2020\" Программа=\"x\">"
    "<Организация Наименование=\"Ромашка\" ИНН=\"7701000001\" Подразделение=\"\"/>");

// A goods file with the given producers, groups and goods elements.
QString GoodsFile(const QString& producers, const QString& groups, const QString& goods) {
  return kHead + "<Производители>" + producers + "</Производители><Группы>" + groups + "</Группы><Товары>" + goods +
         "</Товары></ВыгрузкаВЗорныйZudidozav>";
}

const QString kProducer = QStringLiteral(
    "<Производитель Ид=\"p1\" Наименование=\"Завод\" ИНН=\"7702000002\" КПП=\"770201001\" Иностранный=\"0\"/>");
const QString kGroups = QStringLiteral(
    "<Группа Ид=\"g1\" Наименование=\"Крепкие\" Родитель=\"\"/><Группа Ид=\"g2\" Наименование=\"Водка\" Родитель=\"g1\"/>");
const QString kVodka = QStringLiteral(
    "<Товар Ид=\"1\" Наименование=\"Водка Пшеничная\" КодВида=\"200\" Код=\"100\" Штрихкод=\"4600000000017\" "
    "Группа=\"g2\" Производитель=\"p1\" Объем=\"0,5\" Цена=\"300\" AlcCode=\"0000000000000000001\" Вид=\"0\"/>");
const QString kBread = QStringLiteral(
    "<Товар Ид=\"2\" Наименование=\"Хлеб\" КодВида=\"\" Штрихкод=\"4600000000024\" Цена=\"40\" Вид=\"1\"/>");

struct Exchange : ::testing::Test {
  TTestProgram p;
  QString folder;
  QStringList shown, logged;
  TRmkExchange x;
  int looks = SettledFileLooks;

  void SetUp() override {
    p.db->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, \"Ромашка\", \"7701000001\")", true);
    folder = p.Folder() + "obmen/";
    QDir().mkpath(folder);
    x.DirIn = x.DirOut = folder;
    x.OrgId = "1";
    x.OrgName = "Ромашка";
    x.OrgInn = "7701000001";
    x.Label = "касса 1";
    x.ShowInfo = [this](const QString& t) { shown << t; };
    x.AddMessage = [this](const QString& t) { logged << t; };
    SettledFileLooks = 1;  // every file has settled
  }
  void TearDown() override { SettledFileLooks = looks; }

  void Write(const QString& name, const QString& text) {
    QFile f(folder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  QString Value(const QString& sql) { return dm->GetFirstValue(sql, "-"); }
};

TEST_F(Exchange, GoodsFilesAreTakenAndDeletedOthersLeft) {
  Write("in1.xml", GoodsFile(kProducer, kGroups, kVodka));
  Write("in2.xml", GoodsFile("", "", kBread));
  Write("other.xml", GoodsFile("", "", kBread));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_FALSE(QFile::exists(folder + "in1.xml"));
  EXPECT_FALSE(QFile::exists(folder + "in2.xml"));
  EXPECT_TRUE(QFile::exists(folder + "other.xml"));
  EXPECT_EQ(Value("SELECT c.name || '/' || IFNULL(p.name, '') FROM goods g JOIN goods_group c ON c.id=g.parent "
                  "LEFT JOIN goods_group p ON p.id=c.parent WHERE g.alccode=\"0000000000000000001\""),
            "Водка/Крепкие");
  EXPECT_EQ(Value("SELECT vid || ' ' || volume || ' ' || not_alco || ' ' || price FROM goods WHERE code=\"100\""),
            "200 0.5 0 300");
  EXPECT_EQ(Value("SELECT IFNULL(vid, 'null') || ' ' || not_alco || ' ' || IFNULL(parent, 'none') FROM goods WHERE name=\"Хлеб\""),
            " 1 none");
  EXPECT_EQ(Value("SELECT name FROM proizv WHERE inn=\"7702000002\""), "Завод");
  EXPECT_TRUE(logged.isEmpty()) << logged.join("\n").toStdString();
  EXPECT_TRUE(shown.isEmpty());
}

// Prices are stored as numbers are, whoever wrote the file.
TEST_F(Exchange, APriceWithGroupBlanksIsStoredAsANumber) {
  Write("in1.xml", GoodsFile(kProducer, kGroups, QString(kVodka).replace("Цена=\"300\"", "Цена=\"1 240,50\"") +
                                                     QString(kBread).replace("Цена=\"40\"", "Цена=\"40,5\"")));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(Value("SELECT group_concat(price, ' ') FROM (SELECT price FROM goods ORDER BY id)"), "1240.50 40.5");
  // Found again, the row takes the price the same way.
  Write("in2.xml", GoodsFile(kProducer, kGroups, QString(kBread).replace("Цена=\"40\"", "Цена=\"1\u00a0000\"")));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(Value("SELECT price FROM goods WHERE name=\"Хлеб\""), "1000");
}

TEST_F(Exchange, FileLinesForOrderKindProducerVolume) {
  const QString groups = "<Группа Ид=\"g2\" Наименование=\"Водка\" Родитель=\"g1\"/><Группа Ид=\"g1\" Наименование=\"Крепкие\"/>";
  const QString goods =
      "<Товар Ид=\"5\" Наименование=\"Ром\" КодВида=\"999\" Группа=\"g9\" Вид=\"0\"/>"
      "<Товар Ид=\"6\" Наименование=\"Джин\" КодВида=\"200\" Объем=\"abc\"/>";
  Write("in1.xml", GoodsFile("", groups, goods));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(logged, (QStringList{
                        "При загрузке группы c Ид g2 не была найдена группа с Ид g1. Проверьте порядок следования элементов!",
                        "При загрузке товара с Ид 5 не была найдена группа с Ид g9",
                        "При загрузке товара Ром с Ид 5 обнаружен неверный код алкогольной продукции 999",
                        "Для товара Джин с Ид 6 и кодом алкогольной продукции 200 не указан производитель",
                        "Для товара Джин с Ид 6 и кодом алкогольной продукции 200 неверно указан объем abc"}));
  EXPECT_EQ(Value("SELECT IFNULL(parent, 'top') FROM goods_group WHERE name=\"Водка\""), "top");
  // A dropped kind code with a goods kind of neither 1 nor 6: ordinary goods.
  EXPECT_EQ(Value("SELECT not_alco || IFNULL(alccode, '') FROM goods WHERE name=\"Ром\""), "1");
}

TEST_F(Exchange, MatchingByAlccodeThenTheFirstKeyOnly) {
  p.db->ExecSQL("INSERT INTO goods (id, name, code, barcode, alccode, not_alco) VALUES "
                "(7, \"Старая\", \"100\", \"1111111111111\", \"0000000000000000001\", 0), "
                "(8, \"Другая\", \"555\", \"2222222222222\", NULL, 1)", true);
  const QString goods = kVodka + "<Товар Ид=\"3\" Наименование=\"Новая\" КодВида=\"\" Код=\"555\" Штрихкод=\"3333333333333\"/>";
  Write("in1.xml", GoodsFile(kProducer, kGroups, goods));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(Value("SELECT name || ' ' || barcode FROM goods WHERE id=7"), "Водка Пшеничная 4600000000017");
  EXPECT_EQ(Value("SELECT count(*) FROM goods WHERE code=\"555\""), "2");
  EXPECT_EQ(Value("SELECT name FROM goods WHERE id=8"), "Другая");
}

TEST_F(Exchange, BadFilesAreDeletedWithTheirMessages) {
  Write("in1.xml", "<не xml");
  Write("in2.xml", kHead + "<Производители/><Группы/></ВыгрузкаВЗорныйZudidozav>");
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(shown, (QStringList{"Удален некорректный xml файл загрузки in1.xml. Загрузка данных не произведена!",
                                "Удален некорректный файл загрузки in2.xml. Загрузка данных не произведена!"}));
  EXPECT_FALSE(QFile::exists(folder + "in1.xml"));
  EXPECT_FALSE(QFile::exists(folder + "in2.xml"));
}

TEST_F(Exchange, AFileFailingInTheDatabaseIsMovedAsideWhole) {
  p.db->ExecSQL("CREATE TEMP TRIGGER fail BEFORE INSERT ON goods WHEN NEW.name='Хлеб' BEGIN SELECT RAISE(ABORT, 'сбой'); END",
                true);
  Write("in1.xml", GoodsFile(kProducer, kGroups, kVodka + kBread));
  QDir().mkpath(folder + "bad");
  Write("bad/in1.xml", "taken before");
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(Value("SELECT count(*) FROM goods"), "0");
  EXPECT_EQ(Value("SELECT count(*) FROM proizv"), "0");
  EXPECT_EQ(Value("SELECT count(*) FROM goods_group"), "0");
  EXPECT_FALSE(QFile::exists(folder + "in1.xml"));
  EXPECT_TRUE(QFile::exists(folder + "bad/in1_1.xml"));
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].startsWith("Файл загрузки in1.xml не загружен и перемещен в " + folder + "bad/in1_1.xml: "))
      << logged[0].toStdString();
}

// The code the function fault() raises while it is not 0, faultsLeft times
// more (-1: every time).
int faultCode = 0;
int faultsLeft = -1;
void FaultInSql(sqlite3_context* context, int, sqlite3_value**) {
  if (faultCode != 0 && faultsLeft != 0) {
    if (faultsLeft > 0) --faultsLeft;
    sqlite3_result_error_code(context, faultCode);
  } else {
    sqlite3_result_null(context);
  }
}

// A full disk or a busy database passes: the file waits in its folder, said
// once, and is taken when the fault is gone; a fault that lasts puts it aside.
TEST_F(Exchange, AFileMeetingAPassingFaultIsTakenWhenItIsGone) {
  sqlite3_create_function(p.db->Handle(), "fault", 0, SQLITE_UTF8, nullptr, FaultInSql, nullptr, nullptr);
  p.db->ExecSQL("CREATE TEMP TRIGGER fault BEFORE INSERT ON goods BEGIN SELECT fault(); END", true);
  for (const int code : {SQLITE_FULL, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_IOERR_WRITE}) {
    SCOPED_TRACE(code);
    p.db->ExecSQL("DELETE FROM goods", true);
    logged.clear();
    Write("in1.xml", GoodsFile(kProducer, kGroups, kVodka + kBread));
    faultCode = code;
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(ImportExchangeFiles(x));
    EXPECT_TRUE(QFile::exists(folder + "in1.xml"));
    EXPECT_EQ(Value("SELECT count(*) FROM goods"), "0");
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Файл загрузки in1.xml не загружен: ")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith(". Загрузка будет повторена")) << logged[0].toStdString();
    faultCode = 0;
    EXPECT_TRUE(ImportExchangeFiles(x));
    EXPECT_FALSE(QFile::exists(folder + "in1.xml"));
    EXPECT_EQ(Value("SELECT count(*) FROM goods"), "2");
    EXPECT_EQ(logged.size(), 1);
  }
  EXPECT_FALSE(QFileInfo::exists(folder + "bad"));

  // Lasting: put aside after its tries, said once more.
  logged.clear();
  Write("in2.xml", GoodsFile("", "", "<Товар Ид=\"3\" Наименование=\"Сок\" КодВида=\"\" Штрихкод=\"4600000000031\"/>"));
  faultCode = SQLITE_FULL;
  int ticks = 0;
  while (QFile::exists(folder + "in2.xml") && ticks < 100) {
    EXPECT_TRUE(ImportExchangeFiles(x));
    ++ticks;
  }
  faultCode = 0;
  EXPECT_EQ(ticks, 30);
  EXPECT_TRUE(QFile::exists(folder + "bad/in2.xml"));
  ASSERT_EQ(logged.size(), 2);
  EXPECT_TRUE(logged[1].startsWith("Файл загрузки in2.xml не загружен и перемещен в " + folder + "bad/in2.xml: "))
      << logged[1].toStdString();
  EXPECT_TRUE(shown.isEmpty());
}

// Goods files that waited (the till off) are taken in the order they were
// written, each once; each gives the bread its price, so the price left is
// that of the file taken last. A file named by the accounting side is placed
// after every file that waited when it was named, whatever time that file
// bears, and before every file written after it, whatever its own time;
// others go by their time, then by their name. A passing fault on the oldest
// file (the database's, or a file the user may not read) holds back the
// newer ones until it is taken; one that lasts puts it aside, or, where it
// cannot be moved, leaves it never to be applied, and lets them go. A file
// applied that cannot be deleted is never applied again, also after a tick
// that could not look into its folder or found it empty.
TEST_F(Exchange, GoodsFilesAreTakenInTheOrderTheyWereWritten) {
  enum { kNone, kOnce, kLasting };
  constexpr int kForever = 1000;
  enum TFolder { kWritable, kReadOnly, kSticky };  // the last two: nothing in it can be deleted or moved
  // A tick after the files are applied: the folder can be looked into, or
  // is at mode 000, or another, empty one stands in its place (a share
  // unmounted leaves its mount point so).
  enum TOutage { kInReach, kNoEntry, kEmptyInstead };
  struct File {
    const char* name;  // null: named by the accounting side
    int age;           // seconds since it was written by the workplace's clock (below 0: ahead of it)
    const char* price;
    int unreadable = 0;  // the ticks for which it cannot be read
  };
  const struct {
    const char* what;
    QList<File> files;  // in the order written
    QList<int> faults = {kNone, kOnce, kLasting};
    TFolder folder = kWritable;
  } cases[] = {
      {"names in order", {{"in1.xml", 20, "100"}, {"in2.xml", 10, "120"}}},
      {"names against the times", {{"in2.xml", 20, "100"}, {"in1.xml", 10, "120"}}},
      {"equal times: the name, hex in either case", {{"in0a.xml", 10, "100"}, {"in0B.xml", 10, "120"}}},
      {"three out of order", {{"inC.xml", 30, "100"}, {"inA.xml", 20, "110"}, {"inB.xml", 10, "120"}}},
      {"three, two of one time", {{"in9.xml", 30, "100"}, {"in1.xml", 10, "110"}, {"in2.xml", 10, "120"}}},
      {"named ones against their times", {{nullptr, 10, "100"}, {nullptr, 3600, "120"}}},
      {"the older named one's time ahead of the workplace's clock", {{nullptr, -3600, "100"}, {nullptr, 10, "120"}}},
      {"an other name's time ahead of the accounting side's clock, then a named one",
       {{"in1.xml", -3600, "100"}, {nullptr, 10, "120"}}},
      {"a named one, then an other name copied in with a time behind the accounting side's clock",
       {{nullptr, 20, "100"}, {"in1.xml", 10, "120"}}},
      {"other names and named ones in turn",
       {{"inB.xml", 40, "100"}, {nullptr, 30, "105"}, {"inA.xml", 20, "110"}, {nullptr, 10, "120"}}},
      {"an unreadable file before a newer one", {{"in1.xml", 20, "100", kForever}, {"in2.xml", 10, "120"}}, {kNone}},
      {"a file unreadable for a few ticks before a newer one", {{"in1.xml", 20, "100", 4}, {"in2.xml", 10, "120"}}, {kNone}},
      {"files that cannot be deleted", {{"in1.xml", 20, "100"}, {"in2.xml", 10, "120"}}, {kNone}, kReadOnly},
      {"files of another user in a sticky folder", {{"in1.xml", 20, "100"}, {"in2.xml", 10, "120"}}, {kNone}, kSticky},
      {"an unreadable file that cannot be moved", {{"in1.xml", 20, "100", kForever}, {"in2.xml", 10, "120"}}, {kNone},
       kReadOnly},
  };
  sqlite3_create_function(p.db->Handle(), "fault", 0, SQLITE_UTF8, nullptr, FaultInSql, nullptr, nullptr);
  // The prices the files gave, in the order they were applied.
  p.db->ExecSQL("CREATE TEMP TABLE applied (price TEXT)", true);
  for (const char* event : {"INSERT", "UPDATE"}) {
    // The oldest file's price meets the fault, whether it makes the row or finds it.
    p.db->ExecSQL(QString("CREATE TEMP TRIGGER fault_%1 BEFORE %1 ON goods WHEN NEW.price='100' BEGIN SELECT fault(); END")
                      .arg(event),
                  true);
    p.db->ExecSQL(QString("CREATE TEMP TRIGGER log_%1 AFTER %1 ON goods BEGIN INSERT INTO applied VALUES (NEW.price); END")
                      .arg(event),
                  true);
  }
  SettledFileLooks = 2;  // as the program runs: two looks at a file that has settled
  const QString moved = p.Folder() + "obmen_moved";
  const QFileDevice::Permissions rwx = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  auto setOwner = [](const QString& path, uid_t uid) { return ::chown(QFile::encodeName(path).constData(), uid, uid) == 0; };
  for (const auto& c : cases)
    for (const int fault : c.faults)
      for (const TOutage outage : c.folder == kWritable ? QList<TOutage>{kInReach}
                                                        : QList<TOutage>{kInReach, kNoEntry, kEmptyInstead}) {
        SCOPED_TRACE(QString("%1, fault %2, outage %3").arg(c.what).arg(fault).arg(int(outage)).toStdString());
        p.db->ExecSQL("DELETE FROM goods", true);
        p.db->ExecSQL("DELETE FROM applied", true);
        QDir(folder + "bad").removeRecursively();
        TSettings::SetValue(kSettingRmkObmenDoneFiles, "");
        EXPECT_TRUE(ImportExchangeFiles(x));  // the last run's files, gone, are forgotten
        logged.clear();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList names, unreadable;
        for (const File& f : c.files) {
          const QString name = f.name ? QString(f.name) : NewGoodsFileName(folder);
          names << name;
          Write(name, GoodsFile("", "", QString(kBread).replace("Цена=\"40\"", QString("Цена=\"%1\"").arg(f.price))));
          QFile file(folder + name);
          ASSERT_TRUE(file.open(QIODevice::ReadWrite));
          ASSERT_TRUE(file.setFileTime(now.addSecs(-f.age), QFileDevice::FileModificationTime));
          if (f.unreadable) {
            ASSERT_TRUE(file.setPermissions({}));
            unreadable << name;
          }
          // Another user's file in a folder of another user.
          if (c.folder == kSticky) {
            ASSERT_TRUE(setOwner(folder + name, 65534));
          }
        }
        auto left = [&] { return QDir(folder).entryList({"in*.xml"}, QDir::Files); };
        auto applied = [&] { return dm->GetFirstValue("SELECT group_concat(price, ' ') FROM applied", ""); };
        auto readable = [&](int tick) {
          for (int i = 0; i < c.files.size(); ++i)
            if (c.files[i].unreadable > 0 && c.files[i].unreadable == tick) {
              ASSERT_TRUE(QFile(folder + names[i]).setPermissions(QFileDevice::ReadOwner));
            }
        };
        faultCode = fault == kNone ? 0 : SQLITE_BUSY;
        faultsLeft = fault == kOnce ? 1 : -1;
        {
          TNoRootPowers asAUser;
          if (c.folder == kReadOnly) {
            ASSERT_TRUE(QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
          } else if (c.folder == kSticky) {
            ASSERT_TRUE(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
            ASSERT_TRUE(setOwner(folder, 65534));
          }
          for (int tick = 0; tick < 40 && !left().isEmpty(); ++tick) {
            readable(tick);
            EXPECT_TRUE(ImportExchangeFiles(x));
          }
          faultCode = 0;
          faultsLeft = -1;
          // The folder out of reach for a tick, then back.
          if (outage == kNoEntry) {
            struct stat was {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &was), 0);
            ASSERT_TRUE(setOwner(folder, 0));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);
            EXPECT_TRUE(ImportExchangeFiles(x));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), was.st_mode & 07777), 0);
            ASSERT_TRUE(setOwner(folder, was.st_uid));
          } else if (outage == kEmptyInstead) {
            ASSERT_TRUE(QDir().rename(folder, moved));
            ASSERT_TRUE(QDir().mkdir(folder));
            EXPECT_TRUE(ImportExchangeFiles(x));
            ASSERT_TRUE(QDir().rmdir(folder));
            ASSERT_TRUE(QDir().rename(moved, folder));
          }
          for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(ImportExchangeFiles(x));
          if (c.folder == kSticky) {
            ASSERT_TRUE(setOwner(folder, 0));
          }
          if (c.folder != kWritable) {
            ASSERT_TRUE(QFile(folder).setPermissions(rwx));
          }
        }
        // Each file applied once, in the order written, but those that were
        // put aside, or could not be read.
        QStringList want;
        for (int i = 0; i < c.files.size(); ++i)
          if (c.files[i].unreadable != kForever && !(i == 0 && fault == kLasting)) want << c.files[i].price;
        EXPECT_EQ(applied().toStdString(), want.join(' ').toStdString());
        EXPECT_EQ(Value("SELECT price FROM goods WHERE name=\"Хлеб\"").toStdString(), c.files.last().price);
        const bool aside = c.folder == kWritable && (fault == kLasting || c.files.first().unreadable == kForever);
        EXPECT_EQ(QFileInfo::exists(folder + "bad/" + names.first()), aside);
        QStringList stay = c.folder != kWritable ? names : QStringList();
        stay.sort(Qt::CaseInsensitive);
        EXPECT_EQ(left(), stay);
        for (const QString& name : unreadable) {
          const bool lasting = c.files[names.indexOf(name)].unreadable == kForever;
          const QStringList lines = logged.filter(name);
          ASSERT_EQ(lines.size(), lasting ? 2 : 1) << logged.join('\n').toStdString();
          EXPECT_TRUE(lines[0].startsWith("Файл загрузки " + name + " не загружен: не удалось открыть файл ("))
              << lines[0].toStdString();
          EXPECT_TRUE(lines[0].endsWith(". Загрузка будет повторена")) << lines[0].toStdString();
          if (lasting) {
            EXPECT_TRUE(lines[1].startsWith(c.folder != kWritable
                                                ? "Файл загрузки " + name + " не загружен и загружаться не будет: "
                                                : "Файл загрузки " + name + " не загружен и перемещен в "))
                << lines[1].toStdString();
          }
        }
        if (c.folder != kWritable && unreadable.isEmpty()) {
          EXPECT_EQ(logged.count("Не удалось удалить файл загрузки!"), c.files.size());
        }
        // Readable and deletable again: the files applied go, the one never
        // applied stays, and nothing is applied twice, after a restart too.
        for (const QString& name : names) setOwner(folder + name, 0);
        for (const QString& name : unreadable) QFile(folder + name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(ImportExchangeFiles(x));
        EXPECT_EQ(applied().toStdString(), want.join(' ').toStdString());
        QStringList never;
        for (const QString& name : unreadable)
          if (c.folder != kWritable && c.files[names.indexOf(name)].unreadable == kForever) never << name;
        EXPECT_EQ(left(), never);
        for (const QString& name : left()) QFile::remove(folder + name);
      }
}

// The files done with are kept in the settings, which may be written from
// outside: an entry that names a path out of the folder deletes nothing.
TEST_F(Exchange, AFileDoneWithIsNeverAPathOutOfTheFolder) {
  const QString outside = p.Folder() + "inside.xml";
  QFile f(outside);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("keep");
  f.close();
  TFileLook look;
  ASSERT_TRUE(LookAtFile(outside, look));
  TSettings::SetValue(kSettingRmkObmenDoneFiles,
                      QString("[{\"name\":\"../inside.xml\",\"size\":\"%1\",\"modified\":\"%2\",\"applied\":true}]")
                          .arg(look.size)
                          .arg(look.modified));
  Write("in1.xml", GoodsFile("", "", kBread));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_FALSE(QFile::exists(folder + "in1.xml"));
}

// A file done with is forgotten only once it has not been seen for days
// while its folder could be looked into and had entries, or when too many
// are kept: an empty folder (a share's mount point) or one that cannot be
// read says nothing of its files. One seen again is kept as seen now.
TEST_F(Exchange, AFileDoneWithIsForgottenByAgeOrCountOnly) {
  const qint64 now = QDateTime::currentSecsSinceEpoch(), day = 24 * 3600;
  Write("in1.xml", GoodsFile("", "", kBread));
  TFileLook look;
  ASSERT_TRUE(LookAtFile(folder + "in1.xml", look));
  auto entry = [&](const QString& name, qint64 seen) {
    return QString("{\"name\":\"%1\",\"size\":\"%2\",\"modified\":\"%3\",\"applied\":false,\"seen\":\"%4\"}")
        .arg(name)
        .arg(look.size)
        .arg(look.modified)
        .arg(seen);
  };
  auto kept = [&] {
    QStringList names;
    const QJsonArray list = QJsonDocument::fromJson(TSettings::GetValue(kSettingRmkObmenDoneFiles).toUtf8()).array();
    for (const QJsonValue& v : list) names << v.toObject().value("name").toString();
    return names;
  };
  auto seen = [&](const QString& name) {
    const QJsonArray list = QJsonDocument::fromJson(TSettings::GetValue(kSettingRmkObmenDoneFiles).toUtf8()).array();
    for (const QJsonValue& v : list)
      if (v.toObject().value("name").toString() == name) return v.toObject().value("seen").toString().toLongLong();
    return qint64(-1);
  };
  const QString list = "[" + entry("in1.xml", now - 30 * day) + "," + entry("in2.xml", now - 8 * day) + "," +
                       entry("in3.xml", now - 6 * day) + "]";
  // Out of reach or empty: nothing is forgotten, however old.
  {
    TNoRootPowers asAUser;
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    TSettings::SetValue(kSettingRmkObmenDoneFiles, list);
    EXPECT_TRUE(ImportExchangeFiles(x));
    EXPECT_EQ(kept(), (QStringList{"in1.xml", "in2.xml", "in3.xml"}));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  }
  ASSERT_TRUE(QFile::rename(folder + "in1.xml", p.Folder() + "in1.xml"));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(kept(), (QStringList{"in1.xml", "in2.xml", "in3.xml"}));
  // Back with its file, the folder tells: the file there is seen now and
  // stays done with, the one missing for more than a week is forgotten.
  ASSERT_TRUE(QFile::rename(p.Folder() + "in1.xml", folder + "in1.xml"));
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_EQ(kept(), (QStringList{"in1.xml", "in3.xml"}));
  EXPECT_GE(seen("in1.xml"), now);
  EXPECT_TRUE(QFile::exists(folder + "in1.xml"));
  EXPECT_EQ(Value("SELECT count(*) FROM goods"), "0");

  // Of too many, those seen least lately go, whatever the folder tells.
  ASSERT_TRUE(QFile::remove(folder + "in1.xml"));
  QStringList many;
  for (int i = 0; i < 600; ++i) many << entry(QString("in_%1.xml").arg(i), now - i);
  TSettings::SetValue(kSettingRmkObmenDoneFiles, "[" + many.join(',') + "]");
  EXPECT_TRUE(ImportExchangeFiles(x));
  const QStringList left = kept();
  ASSERT_EQ(left.size(), 500);
  EXPECT_TRUE(left.contains("in_0.xml"));
  EXPECT_TRUE(left.contains("in_499.xml"));
  EXPECT_FALSE(left.contains("in_500.xml"));
}

// "bad" is never a way out of the folder: a link (to a folder outside, or
// dangling), a file or a FIFO under that name is refused, named, and the file
// stays; the exchange stops.
TEST_F(Exchange, ABadThatIsNoFolderIsRefused) {
  const QString outside = p.Folder() + "outside/";
  QDir().mkpath(outside);
  const struct {
    const char* what;
    std::function<bool(const QString&)> plant;
    const char* why;
  } cases[] = {
      {"a link to a folder", [&](const QString& bad) { return QFile::link(outside, bad); }, "это ссылка, а не каталог"},
      {"a dangling link", [&](const QString& bad) { return QFile::link(outside + "none", bad); }, "это ссылка, а не каталог"},
      {"a file", [](const QString& bad) {
         QFile f(bad);
         return f.open(QIODevice::WriteOnly);
       }, "это не каталог"},
      {"a FIFO", [](const QString& bad) { return ::mkfifo(QFile::encodeName(bad).constData(), 0600) == 0; }, "это не каталог"},
  };
  p.db->ExecSQL("CREATE TEMP TRIGGER fail BEFORE INSERT ON goods BEGIN SELECT RAISE(ABORT, 'сбой'); END", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString bad = folder + "bad";
    ASSERT_TRUE(c.plant(bad));
    shown.clear();
    logged.clear();
    Write("in1.xml", GoodsFile("", "", kBread));
    EXPECT_FALSE(ImportExchangeFiles(x));
    EXPECT_TRUE(QFile::exists(folder + "in1.xml"));
    EXPECT_EQ(shown, QStringList{"Не удалось переместить файл загрузки in1.xml в каталог bad: " + bad + ": " + c.why +
                                 "! Обмен приостановлен до следующего запуска программы!"});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Файл загрузки in1.xml не загружен: ")) << logged[0].toStdString();
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
    ASSERT_TRUE(QFile::remove(bad));
  }
}

// A file is taken once two looks a tick apart agree, whatever its time:
// one still growing waits, and so does one whose time is ahead of this
// clock no longer than that. One that never stops changing is put aside in
// time, said, and lets the newer files go.
TEST_F(Exchange, AFileIsTakenWhenItHasStoppedChanging) {
  SettledFileLooks = 2;
  Write("in1.xml", GoodsFile("", "", kBread));
  QFile file(folder + "in1.xml");
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_TRUE(QFile::exists(folder + "in1.xml"));
  EXPECT_TRUE(ExchangeLooksAgainSoon());
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_FALSE(QFile::exists(folder + "in1.xml"));
  EXPECT_FALSE(ExchangeLooksAgainSoon());
  EXPECT_EQ(Value("SELECT price FROM goods WHERE name=\"Хлеб\""), "40");
  EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();

  // One still growing holds back the newer one; one that never stops is
  // given up after its tries.
  Write("in2.xml", GoodsFile("", "", QString(kBread).replace("Цена=\"40\"", "Цена=\"50\"")));
  Write("in3.xml", GoodsFile("", "", QString(kBread).replace("Цена=\"40\"", "Цена=\"60\"")));
  QFile in3(folder + "in3.xml");
  ASSERT_TRUE(in3.open(QIODevice::ReadWrite));
  ASSERT_TRUE(in3.setFileTime(QDateTime::currentDateTimeUtc().addSecs(10), QFileDevice::FileModificationTime));
  in3.close();
  int ticks = 0;
  for (QFile in2(folder + "in2.xml"); in2.exists() && ticks < 100; ++ticks) {
    ASSERT_TRUE(in2.open(QIODevice::Append));
    in2.write(" ");
    in2.close();
    EXPECT_TRUE(ImportExchangeFiles(x));
  }
  EXPECT_EQ(ticks, 31);
  EXPECT_TRUE(QFile::exists(folder + "bad/in2.xml"));
  EXPECT_EQ(logged, QStringList{"Файл загрузки in2.xml не загружен и перемещен в " + folder +
                                "bad/in2.xml: файл не перестает изменяться"});
  EXPECT_TRUE(ImportExchangeFiles(x));
  EXPECT_FALSE(QFile::exists(folder + "in3.xml"));
  EXPECT_EQ(Value("SELECT price FROM goods WHERE name=\"Хлеб\""), "60");
}

// ---- requests

struct Answer : Exchange {
  void SetUp() override {
    Exchange::SetUp();
    p.db->ExecSQL("INSERT INTO proizv (id, inn, kpp, name, inostr) VALUES (1, \"7702000002\", \"770201001\", \"Завод\", 0)", true);
    p.db->ExecSQL("INSERT INTO goods_group (id, name) VALUES (1, \"Водка\")", true);
    p.db->ExecSQL("INSERT INTO goods (id, name, vid, parent, proizv, volume, price, alccode, not_alco) VALUES "
                  "(1, \"Водка Пшеничная\", \"200\", 1, 1, 0.5, \"300\", \"0000000000000000001\", 0), "
                  "(2, \"Хлеб\", \"\", NULL, NULL, 0, \"40\", NULL, 1)", true);
  }
  // A sale (tip 2) or return (3) row of the day, in the workplace's day document.
  void Row(int tip, const QDate& day, int goods, double amount, const QString& num = "касса 1") {
    QString doc = dm->GetFirstValueFmt("SELECT id FROM doc WHERE tip=%d AND date=%d AND num=\"%s\"",
                                       {tip, DateToUnix(day), num}, "");
    if (doc.isEmpty()) dm->ExecSQLFmt("INSERT INTO doc (tip, date, num, org) VALUES (%d, %d, \"%s\", 1)",
                                      {tip, DateToUnix(day), num}, true, &doc);
    dm->ExecSQLFmt("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, smena, time) "
                   "VALUES (%s, 1, %d, %f, \"300\", \"600\", 1, 5, 7, 3, 1583020800)",
                   {doc, goods, amount}, true);
  }
  void Request(const QString& from, const QString& to, bool onlyNew, const QString& name = "sales.xml") {
    Write("request.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><ЗапросПродажИзЗорногоZudidozav ДатаНачала=\"" + from +
                             "\" ДатаОкончания=\"" + to + "\" ИмяФайла=\"" + name + "\">" + (onlyNew ? "<Новые/>" : "") +
                             "<Организация Наименование=\"\" ИНН=\"\" Подразделение=\"\"/></ЗапросПродажИзЗорногоZudidozav>");
  }
  QString Read(const QString& name) {
    QFile f(folder + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};

TEST_F(Answer, NewRowsOnlyOnceThenAnEmptyAnswer) {
  Row(2, QDate(2020, 3, 1), 1, 2);
  Row(3, QDate(2020, 3, 1), 2, 1);
  Row(2, QDate(2020, 3, 1), 1, 1, "касса 2");  // another register's
  Request("01.01.2000", "01.01.2000", true);
  EXPECT_TRUE(AnswerDataRequest(x));
  EXPECT_FALSE(QFile::exists(folder + "request.xml"));
  const QString a = Read("sales.xml");
  EXPECT_TRUE(a.contains("<Организация Наименование=\"Ромашка\" ИНН=\"7701000001\" Подразделение=\"касса 1\"/>")) << a.toStdString();
  EXPECT_TRUE(a.contains("Вид=\"Продажа\" Дата=\"01.03.2020\" Номер=\"касса 1\""));
  EXPECT_TRUE(a.contains("Вид=\"Возврат покупателя\""));
  EXPECT_TRUE(a.contains("Группа=\"Водка\""));
  EXPECT_TRUE(a.contains("<Товар Ид=\"1\" Количество=\"2\" Цена=\"300\" Сумма=\"600\" ГТД=\"\" ВидОплаты=\"1\" Кассир=\"5\" "
                         "НомерЧека=\"7\" НомерСмены=\"3\" Время=\"1583020800\"/>"));
  EXPECT_EQ(a.count("<Документ "), 2);
  EXPECT_EQ(TSettings::GetValue(kSettingRmkObmenLastTrans), "2");

  Request("01.01.2000", "01.01.2000", true);
  EXPECT_TRUE(AnswerDataRequest(x));
  const QString again = Read("sales.xml");
  EXPECT_EQ(again.count("<Документ "), 0);
  EXPECT_TRUE(again.contains("<Организация "));
  EXPECT_EQ(TSettings::GetValue(kSettingRmkObmenLastTrans), "2");
}

TEST_F(Answer, APeriodListsItsRowsAgainAndTheNameStaysInTheFolder) {
  Row(2, QDate(2020, 3, 1), 1, 2);
  Row(2, QDate(2020, 3, 31), 2, 1);
  Row(2, QDate(2020, 4, 1), 2, 1);
  TSettings::SetValue(kSettingRmkObmenLastTrans, "99");
  Request("01.03.2020", "31.03.2020", false, "../x/answer.xml");
  EXPECT_TRUE(AnswerDataRequest(x));
  const QString a = Read("answer.xml");
  EXPECT_EQ(a.count("<Документ "), 2);
  EXPECT_EQ(a.count(" Количество="), 2);
}

// Rows written before rows had a time of day cannot be told from new sales
// by the accounting side: once a period's answer has sent them, the answers
// of new rows leave them out (their goods and an emptied document with them)
// and send every other row after the mark.
TEST_F(Answer, RowsWithoutATimeThatAPeriodSentAreNotSentAsNew) {
  const QDate day(2020, 3, 1);
  Row(2, day, 1, 2);
  Row(2, day, 2, 1);
  Row(3, day, 2, 1);
  dm->ExecSQL("UPDATE doc_table SET time=NULL WHERE id IN (2, 3)", true);
  Request("01.03.2020", "01.03.2020", false);
  EXPECT_TRUE(AnswerDataRequest(x));
  EXPECT_EQ(Read("sales.xml").count(" Количество="), 3);
  EXPECT_EQ(Read("sales.xml").count(" Время=\"\""), 2);

  Row(2, day, 1, 1);
  dm->ExecSQL("UPDATE doc_table SET time=NULL WHERE id=4", true);  // never sent: sent as new
  Request("01.01.2000", "01.01.2000", true);
  EXPECT_TRUE(AnswerDataRequest(x));
  const QString a = Read("sales.xml");
  EXPECT_EQ(a.count(" Количество="), 2) << a.toStdString();
  EXPECT_EQ(a.count("<Документ "), 1);
  EXPECT_FALSE(a.contains("Хлеб"));
  EXPECT_EQ(TSettings::GetValue(kSettingRmkObmenLastTrans), "4");
  // The mark has passed them: they are no longer kept.
  EXPECT_EQ(TSettings::GetValue(kSettingRmkObmenSentUntimed), "");
}

// block_answer(): a folder takes the answer's name, so that its rename fails.
QString blockedAnswer;
void BlockAnswer(sqlite3_context* context, int, sqlite3_value**) {
  QDir().mkpath(blockedAnswer + "/x");
  sqlite3_result_null(context);
}

// An answer stopped between the record of what it sends and its request's
// deletion is settled at the next tick by what the folder holds. Its bytes
// found, in place or as the copy the accounting side took, it is recorded
// and its request deleted, never answered again over it; not found (a
// rename that failed, a taker that kept nothing, another file in its place)
// the request is answered again from the mark as it was. A folder out of
// reach meanwhile settles nothing.
TEST_F(Answer, AnAnswerStoppedOnItsWayIsRecordedOnlyWhenFound) {
  const char* const renameFails =
      "AFTER INSERT ON settings WHEN NEW.name='ANSWER' AND NEW.value<>'' BEGIN SELECT block_answer(); END";
  const char* const clearFails =
      "BEFORE INSERT ON settings WHEN NEW.name='ANSWER' AND NEW.value='' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END";
  const char* const recordFails =
      "BEFORE INSERT ON settings WHEN NEW.name='LAST_TRANS' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END";
  const QString taken = "sales_0123456789abcdef0123456789abcdef.xml";
  const QString moved = p.Folder() + "moved";
  const struct {
    const char* name;
    QStringList fails;
    std::function<void()> then;  // before the next tick
    bool again;                  // the request is answered anew
  } cases[] = {
      {"the rename fails, its record stays", {renameFails, clearFails}, [] {}, true},
      {"the same, the folder out of reach at a tick", {renameFails, clearFails},
       [&] {
         ASSERT_TRUE(QDir().rename(folder, moved));
         EXPECT_TRUE(AnswerDataRequest(x));
         EXPECT_EQ(TSettings::GetValue(kSettingRmkObmenLastTrans), "");
         ASSERT_TRUE(QDir().rename(moved, folder));
       },
       true},
      {"in place, its request left", {recordFails}, [] {}, false},
      {"taken, its request left", {recordFails}, [&] { ASSERT_TRUE(QFile::rename(folder + "sales.xml", folder + taken)); }, false},
      {"taken and deleted", {recordFails}, [&] { ASSERT_TRUE(QFile::remove(folder + "sales.xml")); }, true},
      {"another of its size in its place", {recordFails},
       [&] {
         const qint64 size = QFileInfo(folder + "sales.xml").size();
         ASSERT_TRUE(QFile::remove(folder + "sales.xml"));
         Write("sales.xml", QString(size, 'x'));
       },
       true},
  };
  sqlite3_create_function(p.db->Handle(), "block_answer", 0, SQLITE_UTF8, nullptr, BlockAnswer, nullptr, nullptr);
  blockedAnswer = folder + "sales.xml";
  Row(2, QDate(2020, 3, 1), 1, 2);
  Row(3, QDate(2020, 3, 1), 2, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSettings::SetValue(kSettingRmkObmenLastTrans, "");
    Request("01.01.2000", "01.01.2000", true);
    for (int i = 0; i < c.fails.size(); ++i)
      p.db->ExecSQL(TSqlText(QString("CREATE TEMP TRIGGER stop%1 %2").arg(i).arg(c.fails[i])), true);
    EXPECT_ANY_THROW(AnswerDataRequest(x));
    for (int i = 0; i < c.fails.size(); ++i) p.db->ExecSQL(TSqlText(QString("DROP TRIGGER stop%1").arg(i)), true);
    QDir(blockedAnswer).removeRecursively();  // the way is clear again
    const QString sent = Read("sales.xml");
    c.then();
    EXPECT_TRUE(AnswerDataRequest(x));
    EXPECT_FALSE(QFile::exists(folder + "request.xml"));
    EXPECT_EQ(TSettings::GetValue(kSettingRmkObmenLastTrans), "2");
    EXPECT_EQ(TSettings::GetValue(kSettingRmkObmenAnswer), "");
    if (c.again) {
      EXPECT_EQ(Read("sales.xml").count(" Количество="), 2);
    } else {
      EXPECT_EQ(sent.count(" Количество="), 2);
      EXPECT_EQ(Read("sales.xml") + Read(taken), sent);  // where it was, never answered again over it
    }
    QFile::remove(folder + "sales.xml");
    QFile::remove(folder + taken);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
  }
}

TEST_F(Answer, BadRequestsStopTheExchange) {
  Write("request.xml", "<нет");
  EXPECT_FALSE(AnswerDataRequest(x));
  Write("request.xml", "<?xml version=\"1.0\"?><r ДатаНачала=\"\" ДатаОкончания=\"\"/>");
  EXPECT_FALSE(AnswerDataRequest(x));
  EXPECT_EQ(shown, (QStringList{"Не удалось прочитать файл запроса данных request.xml! Обмен прекращен до следующего запуска программы!",
                                "Неверный формат файл запроса данных request.xml! Обмен прекращен до следующего запуска программы!"}));
  EXPECT_FALSE(QFile::exists(folder + "request.xml"));
  EXPECT_TRUE(AnswerDataRequest(x));  // nothing asked
}

}  // namespace
