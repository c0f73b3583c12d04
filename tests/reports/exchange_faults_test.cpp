// The exchange-file load under faults: a program killed at any moment of a
// large load, and a load onto a full file system. Either leaves the database
// as it was or fully loaded, and sound.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "reports/exchange_load.h"
#include "support/test_env.h"

namespace {

// The parent test hands the folder and the file to its child through these environment variables.
// The child test takes a missing folder to mean an ordinary run and skips itself.
const char* const kChildFolder = "ZORNY_TEST_LOAD_FOLDER";
const char* const kChildFile = "ZORNY_TEST_LOAD_FILE";

// A shop's file of docs documents of ten rows, with its references and marks.
QByteArray LargeFile(int docs) {
  QByteArray out;
  auto add = [&out](const QString& line) {
    out += line.toUtf8();
    out += "\r\n";
  };
  add(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
  add(QStringLiteral("<ВыгрузкаИзЗорногоZudidozav ДатаВыгрузки=\"31.12.2024\" Программа=\"test\">"));
  add(QStringLiteral("<Организация Наименование=\"ООО Ромашка\" ИНН=\"7701000001\" Подразделение=\"Магазин 1\"/>"));
  add(QStringLiteral("<Производители>"));
  // Twenty producers with ids 1 to 20. Adding p to a large base gives each its own INN and its own
  // twelve-digit FSRAR_ID.
  for (int p = 1; p <= 20; ++p)
    add(QStringLiteral("<Производитель Ид=\"%1\" Наименование=\"Завод %1\" ИНН=\"%2\" КПП=\"500001001\" "
                       "FSRAR_ID=\"%3\" Иностранный=\"0\"/>")
            .arg(p)
            .arg(5000000000LL + p)
            .arg(10000000000LL + p, 12, 10, QLatin1Char('0')));
  add(QStringLiteral("</Производители><Поставщики>"));
  add(QStringLiteral("<Поставщик Ид=\"1\" Наименование=\"Поставщик\" ИНН=\"4000000001\" КПП=\"400001001\" "
                     "Иностранный=\"0\"><Лицензия Ид=\"1\" НомерСерия=\"77РПА0000001\" ДатаВыдачи=\"01.01.2021\" "
                     "ДатаОкончания=\"31.12.2099\" КемВыдана=\"ФС РАР\"/></Поставщик>"));
  add(QStringLiteral("</Поставщики><Группы><Группа Ид=\"1\" Наименование=\"Алкоголь\"/></Группы><Товары>"));
  const int goods = 500;
  // Goods share the producers in turn: 1 + g % 20 stays within 1 to 20, so goods 19 refer to
  // producer 20 and goods 20 to producer 1.
  for (int g = 1; g <= goods; ++g)
    add(QStringLiteral("<Товар Ид=\"%1\" Наименование=\"Товар %1\" КодВида=\"200\" Код=\"%1\" Группа=\"1\" "
                       "Производитель=\"%2\" Объем=\"0.5\" Цена=\"%1.50\" AlcCode=\"%3\" Вид=\"0\"/>")
            .arg(g)
            .arg(1 + g % 20)
            .arg(QString::number(1000000 + g).rightJustified(19, QLatin1Char('0'))));
  add(QStringLiteral("</Товары><Документы>"));
  for (int d = 0; d < docs; ++d) {
    // Every fifth document is a purchase and carries a supplier and a licence; for a sale both
    // attributes are written empty.
    const bool purchase = d % 5 == 0;
    // The dates spread over the leap year 2024: with 2000 documents, the last adds 1999 * 366 /
    // 2000 = 365 days and falls on 31 December.
    add(QStringLiteral("<Документ Вид=\"%1\" Дата=\"%2\" Номер=\"%3\" ТТН=\"Т-%3\" Поставщик=\"%4\" Лицензия=\"%4\">")
            .arg(purchase ? QStringLiteral("Закупка") : QStringLiteral("Продажа"),
                 DateToText(QDate(2024, 1, 1).addDays(d * 366 / docs)), QString::number(d + 1),
                 purchase ? QStringLiteral("1") : QString()));
    // The goods ids run on from document to document and wrap after 500, so they stay within the
    // list above; document 50 starts at goods 1 again.
    for (int r = 0; r < 10; ++r)
      add(QStringLiteral("<Товар Ид=\"%1\" Количество=\"%2\" Цена=\"100\" Сумма=\"%3\"/>")
              .arg(1 + (d * 10 + r) % goods)
              .arg(purchase ? 5 : 1)
              .arg(purchase ? 500 : 100));
    add(QStringLiteral("</Документ>"));
  }
  add(QStringLiteral("</Документы><НесписанныеМарки>"));
  // The five-digit number inside the code makes the 200 marks differ from one another.
  for (int m = 0; m < 200; ++m)
    add(QStringLiteral("<Марка Дата=\"%1\" Код=\"22N%2ABCDEFGHIJKLMNOPQRST0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\" "
                       "Цена=\"500\"/>")
            .arg(DateToText(QDate(2024, 1, 1).addDays(m)))
            .arg(m, 5, 10, QLatin1Char('0')));
  add(QStringLiteral("</НесписанныеМарки></ВыгрузкаИзЗорногоZudidozav>"));
  return out;
}

// The names and the INN are those in the head of LargeFile and in the request of LoadFile; a file
// of another organisation would not be loaded. The second insert commits both rows.
void AddShop() {
  dm->ExecSQL("INSERT INTO org (id, name, inn, kpp) VALUES (1, 'ООО Ромашка', '7701000001', '770101001')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (1, 1, '770101002', 'Магазин 1')", true);
}

// Calls the load directly, without the page, and drops its messages. The shop is the one stored by
// AddShop.
TExchangeLoadOutcome LoadFile(const QString& path) {
  TExchangeLoadRequest r;
  r.FileName = path;
  r.OrgId = QStringLiteral("1");
  r.OrgInn = QStringLiteral("7701000001");
  r.PodrIndex = 1;
  r.PodrId = QStringLiteral("1");
  r.PodrName = QStringLiteral("Магазин 1");
  return LoadExchangeFile(r, [](const QString&) {}, {});
}

// Every table a load may touch, whole.
QStringList Everything() {
  // Each table's name goes in before its rows, so equal lists mean equal tables and a failure
  // shows where they part.
  QStringList s;
  for (const char* t : {"proizv", "postav", "postav_lic", "goods_group", "goods", "doc", "doc_table", "rests",
                        "unreg_marks", "new_marks"})
    s << QString::fromLatin1(t) << Rows(QStringLiteral("SELECT * FROM ") + t);
  return s;
}

// SQLite answers with the single row "ok" for a sound database, otherwise with its findings, of
// which the first is returned.
QString Integrity() { return dm->GetFirstValue(TSqlText(QStringLiteral("PRAGMA integrity_check")), QString()); }

}  // namespace

// Run only as the child of KilledLoadLeavesTheDatabaseWholeOrUntouched: loads
// the file into the database of the folder, saying when it starts.
TEST(ExchangeFaults, ChildLoadsALargeFile) {
  const QString folder = qEnvironmentVariable(kChildFolder);
  if (folder.isEmpty()) GTEST_SKIP() << "run by KilledLoadLeavesTheDatabaseWholeOrUntouched";
  // This process opens the database that the parent has already filled, through a data module of
  // its own in the folder it was given.
  TTestProgram program(false);
  InitMisc(folder);
  Tdm db;
  dm = &db;
  ASSERT_TRUE(db.DataModuleCreate());
  std::printf("loading\n");
  // The output is a pipe here and therefore buffered; without the flush the parent could wait for
  // the word until the load was over.
  std::fflush(stdout);
  EXPECT_EQ(LoadFile(qEnvironmentVariable(kChildFile)).Result, TExchangeLoadResult::Done);
  // The global must not outlive db, which is destroyed at the end of this test.
  dm = nullptr;
}

TEST(ExchangeFaults, KilledLoadLeavesTheDatabaseWholeOrUntouched) {
  QTemporaryDir dir;
  const QString file = dir.filePath("large.xml");
  {
    // The block closes the file, so the children read it whole.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_GT(f.write(LargeFile(2000)), 0);
  }
  // Kept and printed with each failure, so that the same delays can be drawn again.
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  QStringList before, after;
  qint64 loadMs = 0;
  int killed = 0;
  // Round 0 lets the load finish and gives the reference state and the time it takes; the other
  // eight each kill a child.
  for (int round = 0; round < 9; ++round) {
    TTestProgram program;
    AddShop();
    // A new database each round must start out the same, ids included. Otherwise the states seen
    // in round 0 could not be compared with those of later rounds.
    const QStringList start = Everything();
    if (round == 0) before = start;
    ASSERT_EQ(start, before);
    dm->Commit();  // nothing of ours holds the file while the child writes
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFolder, program.Folder());
    env.insert(kChildFile, file);
    child.setProcessEnvironment(env);
    // Starts this same test program again, filtered down to the one child test.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExchangeFaults.ChildLoadsALargeFile"});
    ASSERT_TRUE(child.waitForStarted(60000));
    QByteArray said;
    while (!said.contains("loading") && child.waitForReadyRead(60000)) said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("loading")) << said.toStdString();
    // Started once the child has said it is loading, so the time covers the load and the exit but
    // not the start of the program.
    QElapsedTimer t;
    t.start();
    // The first round measures a whole load; the others die at a random moment of one.
    const int at = round == 0 ? -1 : int(random.bounded(qint64(loadMs) + 1));
    // The delay lies between 0 and the measured time of a whole load; -1 marks the round without a
    // kill.
    if (at >= 0) {
      QThread::msleep(at);
      child.kill();
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    // A killed process counts as crashed. A child that finished before the kill came exits
    // normally; it is not counted, but its database is checked all the same.
    const bool died = child.exitStatus() == QProcess::CrashExit;
    if (round == 0) {
      ASSERT_FALSE(died);
      ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
      loadMs = t.elapsed();
    }
    killed += died;
    const QString what = QStringLiteral("seed %1, round %2, killed after %3 ms of %4").arg(seed).arg(round).arg(at).arg(loadMs);
    // The first look at the database after the child's death; SQLite deals here with whatever the
    // interrupted transaction left on disk.
    EXPECT_EQ(Integrity(), "ok") << what.toStdString();
    const QStringList now = Everything();
    if (round == 0) {
      after = now;
      ASSERT_NE(after, before);
      // 2000 documents of ten rows each.
      ASSERT_TRUE(Rows("SELECT COUNT(*) FROM doc_table") == QStringList{"20000"});
    } else {
      // Any third state would be a load that was kept in part.
      EXPECT_TRUE(now == before || now == after) << what.toStdString();
    }
  }
  // If each child had finished in time, the rounds would have shown nothing about a kill.
  EXPECT_GT(killed, 0) << "seed " << seed;
}

// A small file system mounted over a folder of the test, unmounted at the end.
class TSmallFileSystem {
 public:
  // Mounting needs rights that the test may not have, so a failure is kept in error_ instead of
  // stopping anything, and the test can skip itself with the reason.
  TSmallFileSystem(const QString& path, int kilobytes) : path_(path) {
    QDir().mkpath(path);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0)
      mounted_ = true;
    else
      error_ = QString::fromLocal8Bit(strerror(errno));
  }
  ~TSmallFileSystem() {
    // If something still holds the file system, the plain unmount fails. The lazy one takes it out
    // of the tree at once, so the folder above it can be removed.
    if (mounted_ && umount(QFile::encodeName(path_).constData()) != 0)
      umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  QString Error() const { return error_; }

 private:
  QString path_;
  bool mounted_ = false;
  QString error_;
};

// Fills the file system of folder up to free bytes, with a file that can
// give room back.
bool FillUpTo(const QString& folder, qint64 free) {
  QFile f(folder + "filler");
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray block(4096, 'x');
  // Counts full blocks that were both written and flushed. QFile buffers its writes, so the lack
  // of room may show only at the flush.
  qint64 written = 0;
  while (f.write(block) == block.size() && f.flush()) written += block.size();
  f.close();
  // Cuts the file by the wanted room: for 64 KB free it gives back sixteen of the 4096-byte
  // blocks. It fails if no more than that could be written in the first place.
  return written > free && f.resize(written - free);
}

TEST(ExchangeFaults, LoadOntoAFullDiskLeavesTheDatabaseAsItWas) {
  QTemporaryDir dir;
  const QString file = dir.filePath("large.xml");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_GT(f.write(LargeFile(500)), 0);
  }
  // Declared after dir and so destroyed before it: the file system is unmounted before the
  // temporary folder is removed. The exchange file lies outside it and takes none of its room.
  TSmallFileSystem fs(dir.filePath("fs"), 8192);
  if (!fs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << fs.Error().toStdString();
  {
    TTestProgram program(false);
    const QString folder = dir.filePath("fs") + "/";
    InitMisc(folder);
    Tdm db;
    dm = &db;
    ASSERT_TRUE(db.DataModuleCreate());
    AddShop();
    dm->Commit();
    const QStringList before = Everything();
    // Room for a little, not for the load.
    ASSERT_TRUE(FillUpTo(folder, 64 * 1024));
    QString raised;
    // The load may end by raising, and then the text is kept for the check below, which expects
    // SQLite's word that the disk is full. A normal return must at least not claim success.
    try {
      const TExchangeLoadOutcome out = LoadFile(file);
      EXPECT_NE(out.Result, TExchangeLoadResult::Done);
    } catch (const std::exception& e) {
      raised = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(raised.contains("full")) << raised.toStdString();
    EXPECT_EQ(program.ui.LastText(), "Импорт прерван!");
    // The failed load ends its transaction: nothing of it waits for a commit.
    EXPECT_FALSE(dm->InTransaction());
    EXPECT_EQ(Integrity(), "ok");
    EXPECT_EQ(Everything(), before);
    // With room again the same load goes through.
    QFile::remove(folder + "filler");
    EXPECT_EQ(LoadFile(file).Result, TExchangeLoadResult::Done);
    // 500 documents of ten rows each; none is left over from the failed attempt.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM doc_table"), QStringList{"5000"});
    EXPECT_EQ(Integrity(), "ok");
    dm = nullptr;
  }
}
