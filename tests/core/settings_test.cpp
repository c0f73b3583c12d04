/*
 * Checks the settings store and the form helpers built on it against the settings table of a test
 * database. Rows get there through the setters or by a plain INSERT, and come back through the
 * getters, a direct row count or a second widget filled from the same rows. The proxy tests add a
 * secret key file to this: a password is encrypted with it when stored and decrypted when the
 * proxy is applied, so the key path has to be set first. What the tests share is process-wide: the
 * database behind dm, the key path and the flag that turns off the saving of form sizes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWidget>

#include "core/datamodule.h"
#include "core/http.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/safe_file.h"
#include "core/settings.h"
#include "core/forms/settings_forms.h"
#include "support/full_disk.h"
#include "support/test_env.h"

namespace {

// An empty subsection or name switches its own condition off: the flag passed is 0, "0=0" holds
// for every row, and the text beside it no longer matters. So CountRows("G") counts section G over
// all its subsections, and CountRows("S", "", "K") counts name K in whatever subsection it stands.
// Rows whose subsection is empty cannot be asked for on their own.
int CountRows(const QString& section, const QString& subsection = QString(), const QString& name = QString()) {
  return dm
      ->GetFirstValueFmt(
          "SELECT COUNT(*) FROM settings WHERE section=\"%s\" AND (%d=0 OR subsection=\"%s\") AND (%d=0 OR name=\"%s\")",
          {section, subsection.isEmpty() ? 0 : 1, subsection, name.isEmpty() ? 0 : 1, name}, "0")
      .toInt();
}

// Goes past TSettings, so a test can store what the setters would not: two equal rows, malformed
// dates and numbers, or an empty value where no row exists yet. It always adds a row and never
// replaces one.
void InsertRaw(const QString& section, const QString& subsection, const QString& name, const QString& value) {
  dm->ExecSQLFmt("INSERT INTO settings (section, subsection, name, value) VALUES (\"%s\", \"%s\", \"%s\", \"%s\")",
                 {section, subsection, name, value}, true);
}

// Google Test builds a new fixture for each test, so rows and key do not pass from one test to the
// next. The key lies in a temporary folder of its own, away from the database.
class SettingsTest : public ::testing::Test {
 protected:
  // Only a path is set here: neither the key file nor its folder "user" exists yet. The first
  // secret a test protects has to make both.
  void SetUp() override { SetSecretKeyFile(keyDir.filePath("user/secret.key")); }
  // Runs before the members are destroyed, so the path is dropped while keyDir still has its
  // folder.
  void TearDown() override { SetSecretKeyFile(QString()); }
  TTestProgram program;
  QTemporaryDir keyDir;
};

TEST_F(SettingsTest, RoundTripWithEmptySubsectionAndBooleans) {
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "MODE", "def"), "def");
  TSettings::SetValue("SYSTEM", "", "MODE", "RMK");
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "MODE", "def"), "RMK");
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "X", "MODE", "def"), "def");  // another subsection
  EXPECT_EQ(TSettings::GetValue("system", "", "MODE", "def"), "def");   // keys are case-sensitive

  TSettings::SetBool("SYSTEM", "", "PROXY", true);
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "PROXY", ""), "1");
  TSettings::SetBool("SYSTEM", "", "PROXY", false);
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "PROXY", ""), "0");
  TSettings::SetInt("A", "B", "N", -42);
  EXPECT_EQ(TSettings::GetInt("A", "B", "N", 0), -42);

  // A value with quotes and SQL in it is stored as it stands.
  const QString tricky = QStringLiteral("a\"b'; DELETE FROM settings; --");
  // The text serves as the name as well as the value, so the quoting is tried both in what is
  // written and in the lookup by name.
  TSettings::SetValue("A", "B", tricky, tricky);
  EXPECT_EQ(TSettings::GetValue("A", "B", tricky, ""), tricky);
  // A row written earlier is still there, so the DELETE inside the text was stored and not run.
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "MODE", ""), "RMK");
}

TEST_F(SettingsTest, GetBoolIntAndDate) {
  // Reading with both defaults tells a recognised value from a fallback. "true" gives false both
  // times, so it counts as a stored false; the empty text gives back whichever default was passed,
  // so it counts as no value.
  struct {
    const char* stored;
    bool withDefaultFalse, withDefaultTrue;
  } bools[] = {{"1", true, true}, {"0", false, false}, {"true", false, false}, {"TRUE", false, false},
               {"", false, true}};
  for (const auto& c : bools) {
    // InsertRaw adds and does not replace, so the row of the case before has to go first, or two
    // rows would answer to the same key.
    TSettings::DeleteSection("B", "");
    InsertRaw("B", "", "V", c.stored);
    EXPECT_EQ(TSettings::GetBool("B", "", "V", false), c.withDefaultFalse) << c.stored;
    EXPECT_EQ(TSettings::GetBool("B", "", "V", true), c.withDefaultTrue) << c.stored;
  }
  EXPECT_TRUE(TSettings::GetBool("B", "", "ABSENT", true));

  // 99 is the default, so it marks a refused text. A leading blank, trailing letters and a
  // fraction are refused whole, not read up to the first bad character, and 99999999999 is refused
  // because it exceeds the largest 32-bit int, 2147483647.
  struct {
    const char* stored;
    int value;
  } ints[] = {{"17", 17}, {"-3", -3}, {" 5", 99}, {"5a", 99}, {"", 99}, {"1.5", 99}, {"99999999999", 99}};
  for (const auto& c : ints) {
    TSettings::DeleteSection("I", "");
    InsertRaw("I", "", "V", c.stored);
    EXPECT_EQ(TSettings::GetInt("I", "", "V", 99), c.value) << c.stored;
  }

  // An empty stored value is the empty text, not the default.
  InsertRaw("E", "", "V", "");
  EXPECT_EQ(TSettings::GetValue("E", "", "V", "def"), "");

  InsertRaw("D", "", "OK", "29.02.2024");
  // 2024 is a leap year, so 29 February is a date and 31 February is not; the second gives the
  // default instead of rolling over into March.
  InsertRaw("D", "", "BAD", "31.02.2024");
  EXPECT_EQ(TSettings::GetDate("D", "", "OK", QDate(2000, 1, 1)), QDate(2024, 2, 29));
  EXPECT_EQ(TSettings::GetDate("D", "", "BAD", QDate(2000, 1, 1)), QDate(2000, 1, 1));
  // With no default passed, a missing row gives today's local date.
  EXPECT_EQ(TSettings::GetDate("D", "", "ABSENT"), NowLocal().date());
}

TEST_F(SettingsTest, SetValueWritesOnlyChangesAndKeepsOneRow) {
  TSettings::SetValue("S", "", "K", "");
  EXPECT_EQ(CountRows("S"), 0);  // absent and empty: nothing written

  InsertRaw("S", "", "K", "old");
  // The table accepts two rows with the same key, and the store has to cope with them.
  InsertRaw("S", "", "K", "old");
  // SQLite counts here the rows inserted, updated and deleted since the connection was opened. An
  // equal figure after the call shows that no row was touched, not even to drop the duplicate.
  const int changes = sqlite3_total_changes(dm->Handle());
  TSettings::SetValue("S", "", "K", "old");
  EXPECT_EQ(sqlite3_total_changes(dm->Handle()), changes);  // nothing written

  TSettings::SetValue("S", "", "K", "new");
  // A changed value does clear the duplicate: two rows "old" become one row "new".
  EXPECT_EQ(CountRows("S", "", "K"), 1);
  EXPECT_EQ(TSettings::GetValue("S", "", "K", ""), "new");
  // The write must not leave a transaction open with a commit still owed.
  EXPECT_FALSE(dm->InTransaction() && dm->PendingCommit);
}

TEST_F(SettingsTest, DeleteSection) {
  InsertRaw("G", "", "A", "1");
  InsertRaw("G", "X", "B", "2");
  InsertRaw("G", "Y", "C", "3");
  InsertRaw("H", "X", "D", "4");
  TSettings::DeleteSection("G", "X");
  // Of the three rows of G only B, under X, has gone.
  EXPECT_EQ(CountRows("G"), 2);
  // An empty subsection means the whole section here, not just the rows whose subsection is empty:
  // C under Y goes as well, while H is left alone.
  TSettings::DeleteSection("G", "");
  EXPECT_EQ(CountRows("G"), 0);
  EXPECT_EQ(CountRows("H"), 1);
}

TEST_F(SettingsTest, ListsAndUtmAddress) {
  InsertRaw("L", "S", "n1", "v1");
  InsertRaw("L", "S", "n2", "v2");
  InsertRaw("L", "T", "n3", "v3");
  EXPECT_EQ(TSettings::GetValueList("L", "S"), QStringList({"v1", "v2"}));
  // The old entry shows that loading replaces the contents of the list and does not append to
  // them.
  QStringList names = {"stale"};
  TSettings::LoadNames("L", "S", names);
  EXPECT_EQ(names, QStringList({"n1", "n2"}));

  QListWidget list;
  list.addItem("stale");
  TSettingsForms::LoadNamesToItems(&list, "L", "T");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.item(0)->text(), "n3");

  // The identifier is the subsection, the host is the name and the port is the value of a single
  // row.
  InsertRaw("UTM", "030000111111", "192.168.0.5", "8080");
  QString host = "h", port = "p";
  // An unknown identifier gives false and leaves both output arguments as the caller set them.
  EXPECT_FALSE(TSettings::GetUtmAddress("030000222222", host, port));
  EXPECT_EQ(host, "h");
  EXPECT_EQ(port, "p");
  EXPECT_TRUE(TSettings::GetUtmAddress("030000111111", host, port));
  EXPECT_EQ(host, "192.168.0.5");
  EXPECT_EQ(port, "8080");
}

TEST_F(SettingsTest, SpreadsheetCaption) {
  EXPECT_EQ(TSettings::GetSpreadsheetCaption(), QStringLiteral("В Excel"));
  TSettings::SetValue("SYSTEM", "", "SPREADSHEET", "CALC");
  EXPECT_EQ(TSettings::GetSpreadsheetCaption(), QStringLiteral("В Calc"));
  // The match is exact: "calc" falls back to the Excel caption, as a missing setting does.
  TSettings::SetValue("SYSTEM", "", "SPREADSHEET", "calc");
  EXPECT_EQ(TSettings::GetSpreadsheetCaption(), QStringLiteral("В Excel"));
}

TEST_F(SettingsTest, SaleTimePeriods) {
  // The name is the start of a period and the value its end; an hour may stand without minutes.
  // This one starts later than it ends, so it runs over midnight, from 23:00 to 8:00.
  InsertRaw("EGAIS", "PERIOD", "23", "8");
  InsertRaw("EGAIS", "PERIOD", "10:30", "12:00");
  InsertRaw("EGAIS", "PERIOD", "14:xx", "15");  // malformed: never forbids
  InsertRaw("EGAIS", "PERIOD", "16:50", "16:10");  // same hour, start after end: contains nothing
  EXPECT_TRUE(TSettings::IsSaleTimeAllowed(QTime(23, 30)));  // the check is off
  TSettings::SetBool("SYSTEM", "EGAIS", "TIME", true);
  // Both ends belong to the period: 23:00 and 8:00 are refused, and so are 10:30 and 12:00.
  for (QTime t : {QTime(23, 0), QTime(23, 59), QTime(0, 0), QTime(7, 59), QTime(8, 0), QTime(10, 30),
                  QTime(12, 0)})
    EXPECT_FALSE(TSettings::IsSaleTimeAllowed(t)) << t.toString().toStdString();
  // One minute outside a period is allowed again, as at 8:01 and 22:59. These two also show that
  // 16:50 to 16:10 is not taken over midnight, which would forbid them both; 14:30 shows that the
  // malformed period is passed over.
  for (QTime t : {QTime(8, 1), QTime(22, 59), QTime(10, 29), QTime(12, 1), QTime(14, 30), QTime(16, 30)})
    EXPECT_TRUE(TSettings::IsSaleTimeAllowed(t)) << t.toString().toStdString();
}

TEST_F(SettingsTest, SaleDates) {
  InsertRaw("EGAIS", "DATE", "31.02.2024", "");
  InsertRaw("EGAIS", "DATE", "ab.cd.efgh", "");
  InsertRaw("EGAIS", "DATE", "01-06/2024", "");  // separators are not looked at
  TSettings::SetBool("SYSTEM", "EGAIS", "CHECK_DATE", false);
  EXPECT_TRUE(TSettings::IsSaleDateAllowed(QDate(2024, 6, 1)));
  TSettings::SetBool("SYSTEM", "EGAIS", "CHECK_DATE", true);
  EXPECT_FALSE(TSettings::IsSaleDateAllowed(QDate(2024, 6, 1)));
  // 2 March is where 31.02.2024 would land if its surplus days were carried over (29 February plus
  // two), so this shows that the impossible date is ignored.
  EXPECT_TRUE(TSettings::IsSaleDateAllowed(QDate(2024, 3, 2)));
  // The row "01-06/2024" is read by position as day 01, month 06, year 2024, and forbids that one
  // day only.
  EXPECT_TRUE(TSettings::IsSaleDateAllowed(QDate(2024, 6, 2)));
}

TEST_F(SettingsTest, ProxyPasswordIsNeverStoredInClear) {
  const QString secret = QStringLiteral("p@ss-Пароль");
  TSettings::SetProxyPassword(secret);
  const QString stored = TSettings::GetValue("SYSTEM", "PROXY", "PASSWORD", "");
  EXPECT_TRUE(stored.startsWith(kSecretPrefix));
  EXPECT_FALSE(stored.contains("p@ss"));
  QByteArray file;
  {
    // The raw bytes of the database file are searched, so a plain copy left anywhere in it would
    // be found, not just one in the settings row.
    QFile f(dm->DatabasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    file = f.readAll();
  }
  // Shows that the encrypted value has already reached the file. Without this the next check would
  // also pass on a file that had not been written yet.
  EXPECT_TRUE(file.contains(kSecretPrefix.toUtf8()));
  EXPECT_FALSE(file.contains(secret.toUtf8()));
  EXPECT_EQ(TSettings::GetProxyPassword(), secret);

  struct stat st {};
  // The key file was made by the first SetProxyPassword above; only its owner may read or write
  // it.
  ASSERT_EQ(stat(QFile::encodeName(SecretKeyFile()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Each encryption uses a new nonce.
  EXPECT_NE(ProtectSecret(secret), ProtectSecret(secret));
  // Another key cannot open it.
  QTemporaryDir other;
  // No key file exists under this path, so whatever key is used there, it is not the one that
  // encrypted the text.
  SetSecretKeyFile(other.filePath("k"));
  EXPECT_THROW(UnprotectSecret(stored), Exception);
  // The key follows the path set at the moment of the call, so going back to the first path opens
  // the same text again.
  SetSecretKeyFile(keyDir.filePath("user/secret.key"));
  EXPECT_EQ(UnprotectSecret(stored), secret);
}

// The key goes down whole or not at all: a full disk at its making leaves no
// key file (a later start makes it anew), and a key made meanwhile by another
// process is kept.
TEST_F(SettingsTest, TheKeyFileIsWrittenWhole) {
  const QString keyFile = SecretKeyFile();
  for (TWriteFault fault : kFullDiskFaults) {
    SCOPED_TRACE(FaultName(fault));
    TWriteFaultScope scope(fault);
    // No key exists yet, so encrypting has to make one first, and the write fault surfaces as an
    // exception from here. As nothing is left behind, the next fault meets the same starting
    // point.
    EXPECT_THROW(ProtectSecret("x"), Exception);
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    // Hidden entries are listed too, because the writer's temporary has a name that begins with a
    // dot.
    EXPECT_EQ(QDir(QFileInfo(keyFile).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
  }
  const QString stored = ProtectSecret("secret");
  EXPECT_EQ(UnprotectSecret(stored), "secret");
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(keyFile).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Another process's key under the name: the writer gives way to it.
  const QByteArray theirs(32, 't');
  QFile::remove(keyFile);
  TSafeFile mine(keyFile);
  // The order matters: this writer has its temporary open and filled before the other key appears,
  // so the clash can be noticed only at the commit.
  ASSERT_TRUE(mine.Open(0600));
  mine.Write(QByteArray(32, 'm'));
  WritePlainFile(keyFile, theirs);
  // CommitNew differs from Commit in that it does not replace an existing file: it returns false
  // and removes its own temporary, as the listing below confirms. Replacing the key would make
  // secrets already encrypted with the other one unreadable.
  EXPECT_FALSE(mine.CommitNew());
  EXPECT_EQ(ReadPlainFile(keyFile), theirs);
  EXPECT_EQ(QDir(QFileInfo(keyFile).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(keyFile).fileName()});
}

TEST_F(SettingsTest, ApplyProxy) {
  THttpProxy proxy;
  TSettings::ApplyProxy(proxy);  // off: nothing changes
  EXPECT_TRUE(proxy.Host.isEmpty());

  TSettings::SetBool("SYSTEM", "", "PROXY", true);
  TSettings::SetValue("SYSTEM", "PROXY", "ADDRESS", "proxy.local");
  TSettings::SetValue("SYSTEM", "PROXY", "PORT", "3128");
  TSettings::SetProxyPassword("secret");
  TSettings::ApplyProxy(proxy);
  EXPECT_EQ(proxy.Host, "proxy.local");
  EXPECT_EQ(proxy.Port, 3128);
  // The password is stored, but without a user name neither of the two is passed on.
  EXPECT_EQ(proxy.UserName, "");  // no user: no authentication
  EXPECT_EQ(proxy.Password, "");

  TSettings::SetValue("SYSTEM", "PROXY", "USERNAME", "ivan");
  TSettings::ApplyProxy(proxy);
  EXPECT_EQ(proxy.UserName, "ivan");
  EXPECT_EQ(proxy.Password, "secret");

  // A password left in plain text by an earlier version is used unchanged.
  TSettings::SetValue("SYSTEM", "PROXY", "PASSWORD", "plain");
  // A new object, so the password seen cannot be left over from the call before.
  THttpProxy p2;
  TSettings::ApplyProxy(p2);
  EXPECT_EQ(p2.Password, "plain");

  // A password that cannot be opened switches the proxy off for good.
  TSettings::SetValue("SYSTEM", "PROXY", "PASSWORD", kSecretPrefix + "AAAA");
  THttpProxy p3;
  // The prefix marks the value as encrypted, and "AAAA" after it does not decrypt. The failure
  // stays inside ApplyProxy, which writes "0" to the PROXY row and leaves the host empty.
  EXPECT_NO_THROW(TSettings::ApplyProxy(p3));
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "PROXY", ""), "0");
  EXPECT_TRUE(p3.Host.isEmpty());
}

// A lost or damaged key file switches the proxy off and says so once in the
// message log; a key file others can read is repaired with a note.
TEST_F(SettingsTest, KeyFileFaults) {
  TSettings::SetValue("SYSTEM", "PROXY", "ADDRESS", "proxy.local");
  TSettings::SetValue("SYSTEM", "PROXY", "USERNAME", "ivan");
  TSettings::SetProxyPassword("secret");
  const QString keyFile = SecretKeyFile();
  QByteArray key;
  {
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    key = f.readAll();
  }
  // The old name is removed first: after the FIFO or the link, opening it for writing would reach
  // the pipe or the device instead of a new file. The permissions are set explicitly, as those of
  // a new file depend on the umask. An ASSERT in here leaves only the lambda, not the test.
  auto writeKey = [&](const QByteArray& bytes, QFile::Permissions perms) {
    QFile::remove(keyFile);
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(f.setPermissions(perms));
  };
  const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
  // Each case spoils a good key file in one way. The reason is the end of the expected log line
  // and tells two failures apart: a file that cannot be a key (short, a FIFO, a device) and a
  // password that does not decrypt (key lost, or another key of the right length).
  struct Case {
    const char* what;
    std::function<void()> damage;
    QString reason;
  } cases[] = {
      {"lost", [&] { QFile::remove(keyFile); }, QStringLiteral("Не удалось расшифровать пароль")},
      {"short", [&] { writeKey(key.left(10), owner); }, QStringLiteral("Файл ключа шифрования повреждён: ") + keyFile},
      {"other key", [&] { writeKey(QByteArray(key.size(), 'k'), owner); }, QStringLiteral("Не удалось расшифровать пароль")},
      // Opening a FIFO would wait for a writer for ever; a device never ends.
      {"a FIFO",
       [&] {
         QFile::remove(keyFile);
         ASSERT_EQ(::mkfifo(QFile::encodeName(keyFile).constData(), 0600), 0);
       },
       QStringLiteral("Файл ключа шифрования повреждён: ") + keyFile},
      {"a link to /dev/zero",
       [&] {
         QFile::remove(keyFile);
         ASSERT_TRUE(QFile::link("/dev/zero", keyFile));
       },
       QStringLiteral("Файл ключа шифрования повреждён: ") + keyFile},
  };
  for (const Case& c : cases) {
    // The case before left a damaged key and a proxy switched off. Both are put back, and the log
    // is emptied, so that the one entry expected below belongs to this case.
    writeKey(key, owner);
    TSettings::SetBool("SYSTEM", "", "PROXY", true);
    program.ui.logs.clear();
    c.damage();
    THttpProxy proxy;
    TSettings::ApplyProxy(proxy);
    EXPECT_TRUE(proxy.Host.isEmpty()) << c.what;
    // Has to be an ASSERT, since the lines after it index the first log entry.
    ASSERT_EQ(program.ui.logs.size(), 1) << c.what;
    EXPECT_EQ(program.ui.logs[0].header, QStringLiteral("Прокси-сервер отключён"));
    EXPECT_EQ(program.ui.logs[0].lines.value(0),
              QStringLiteral("Не удалось применить настройки прокси-сервера: ") + c.reason)
        << c.what;
    TSettings::ApplyProxy(proxy);  // off now: nothing more is said
    EXPECT_EQ(program.ui.logs.size(), 1) << c.what;
  }

  // Readable by the group and others: repaired, with a note, and used.
  writeKey(key, owner | QFile::ReadGroup | QFile::ReadOther);
  // The last damaged case has switched the proxy off again.
  TSettings::SetBool("SYSTEM", "", "PROXY", true);
  program.ui.logs.clear();
  THttpProxy proxy;
  TSettings::ApplyProxy(proxy);
  EXPECT_EQ(proxy.Password, "secret");
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(keyFile).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(program.ui.logs.size(), 1);
  EXPECT_EQ(program.ui.logs[0].header, QStringLiteral("Ключ шифрования"));
  EXPECT_TRUE(program.ui.logs[0].lines.value(0).contains(keyFile));
  program.ui.logs.clear();
  // The permissions were put right by the first call, so the second finds nothing to report.
  TSettings::ApplyProxy(proxy);
  EXPECT_TRUE(program.ui.logs.isEmpty());
}

TEST_F(SettingsTest, GridLoadersAndMerge) {
  InsertRaw("RMK", "MINPRICE", "40", "100");
  InsertRaw("RMK", "MINPRICE", "45", "200");
  InsertRaw("RMK", "MINPRICE_01", "45", "210");
  InsertRaw("RMK", "MINPRICE_01", "50", "300");

  // The grid starts with five rows, so the count of three below also shows that loading with the
  // last argument true drops what was there.
  QTableWidget grid(5, 3);
  // The list gives the target columns: names go to column 0, values to column 1.
  TSettingsForms::LoadSubsectionToGrid(&grid, "RMK", "MINPRICE", {0, 1}, true);
  // Rows are matched by the name in column 0. "45" is found, so its 210 goes into column 2 of that
  // row; "50" is not, so a third row is added with column 1 left empty.
  TSettingsForms::MergeSubsectionToGrid(&grid, "RMK", "MINPRICE_01", {0, 2});
  ASSERT_EQ(grid.rowCount(), 3);
  // A cell never filled has no item at all, and reads as empty text here.
  auto cell = [&](int r, int c) { return grid.item(r, c) ? grid.item(r, c)->text() : QString(); };
  EXPECT_EQ(cell(0, 0), "40");
  EXPECT_EQ(cell(0, 1), "100");
  EXPECT_EQ(cell(0, 2), "");
  EXPECT_EQ(cell(1, 0), "45");
  EXPECT_EQ(cell(1, 1), "200");
  EXPECT_EQ(cell(1, 2), "210");
  EXPECT_EQ(cell(2, 0), "50");
  EXPECT_EQ(cell(2, 1), "");
  EXPECT_EQ(cell(2, 2), "300");

  // A whole section brings the subsection as well: it goes to column 2, the name to column 0 and
  // the value to column 1. The four rows of RMK replace the three merged ones.
  TSettingsForms::LoadSectionToGrid(&grid, "RMK", {2, 0, 1}, true);
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(cell(3, 2), "MINPRICE_01");
  EXPECT_EQ(cell(3, 0), "50");
  EXPECT_EQ(cell(3, 1), "300");
  // Without the reset the two MINPRICE rows come after the four already there.
  TSettingsForms::LoadSubsectionToGrid(&grid, "RMK", "MINPRICE", {0, 1}, false);
  EXPECT_EQ(grid.rowCount(), 6);  // appended without reset
}

TEST_F(SettingsTest, FormGeometry) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  // The form saved below reaches x = 30 + 300 = 330, which the screen has to have room for.
  ASSERT_GT(screen.width(), 400);
  QWidget form;
  form.setObjectName("TFormTest");
  form.move(30, 40);
  form.resize(300, 200);
  TSettingsForms::SaveFormSize(&form);
  EXPECT_EQ(TSettings::GetValue("TFormTest", "SIZE", "TOP", ""), "40");
  EXPECT_EQ(TSettings::GetValue("TFormTest", "SIZE", "LEFT", ""), "30");
  EXPECT_EQ(TSettings::GetValue("TFormTest", "SIZE", "WIDTH", ""), "300");
  EXPECT_EQ(TSettings::GetValue("TFormTest", "SIZE", "HEIGHT", ""), "200");

  QWidget other;
  // The rows are found by object name, so a second widget of the same name takes over the geometry
  // of the first.
  other.setObjectName("TFormTest");
  other.resize(150, 150);
  TSettingsForms::LoadFormSize(&other);
  EXPECT_EQ(other.pos(), QPoint(30, 40));
  EXPECT_EQ(other.size(), QSize(300, 200));

  // Bounds out of the allowed range are not applied.
  for (auto [name, value] : {std::pair<const char*, const char*>{"WIDTH", "100"}, {"TOP", "-11"}}) {
    // Both rows are set to good values before one is spoiled, so each round has a single bad
    // bound. One is enough to refuse them all: with only TOP at -11 the good width of 300 is not
    // applied either.
    TSettings::SetValue("TFormTest", "SIZE", "WIDTH", "300");
    TSettings::SetValue("TFormTest", "SIZE", "TOP", "40");
    TSettings::SetValue("TFormTest", "SIZE", name, value);
    QWidget w;
    w.setObjectName("TFormTest");
    w.resize(150, 150);
    TSettingsForms::LoadFormSize(&w);
    EXPECT_EQ(w.size(), QSize(150, 150)) << name;
  }

  // MAXIMIZED wins over every bounds row.
  TSettings::SetValue("TFormTest", "SIZE", "TOP", "40");
  TSettings::SetValue("TFormTest", "SIZE", "WIDTH", "300");
  TSettings::SetValue("TFormTest", "SIZE", "MAXIMIZED", "TRUE");
  QWidget m;
  m.setObjectName("TFormTest");
  m.resize(150, 150);
  TSettingsForms::LoadFormSize(&m);
  EXPECT_TRUE(m.windowState() & Qt::WindowMaximized);

  // With saving switched off no SIZE row changes.
  FormSizeSavingOff = true;
  form.resize(500, 400);
  TSettingsForms::SaveFormSize(&form);
  // The flag is global, so it is reset at once; left on, it would silence the save below and those
  // of later tests.
  FormSizeSavingOff = false;
  EXPECT_EQ(TSettings::GetValue("TFormTest", "SIZE", "WIDTH", ""), "300");
  EXPECT_EQ(TSettings::GetValue("TFormTest", "SIZE", "MAXIMIZED", ""), "TRUE");
  TSettingsForms::SaveFormSize(&form);
  EXPECT_EQ(TSettings::GetValue("TFormTest", "SIZE", "WIDTH", ""), "500");
  // Saving a form that is not maximized also removes the old MAXIMIZED row, which would otherwise
  // override the new bounds at the next load.
  EXPECT_EQ(CountRows("TFormTest", "SIZE", "MAXIMIZED"), 0);
}

TEST_F(SettingsTest, ControlStates) {
  // Builds the same named controls on whichever form is passed, since values are matched to
  // controls by object name. The form is their parent and deletes them.
  auto makeForm = [](QWidget& form) {
    form.setObjectName("TFormFilterParams");
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("edNum");
    auto* combo = new QComboBox(&form);
    combo->setObjectName("cbKind");
    combo->addItems({"Приход", "Расход"});
    auto* editable = new QComboBox(&form);
    editable->setObjectName("cbText");
    editable->setEditable(true);
    auto* check = new QCheckBox(&form);
    check->setObjectName("cbFilterPeriod");
    auto* date = new QDateEdit(&form);
    date->setObjectName("DateEdit1");
  };
  QWidget form;
  makeForm(form);
  form.findChild<QLineEdit*>("edNum")->setText("A-17");
  form.findChild<QComboBox*>("cbKind")->setCurrentIndex(1);
  form.findChild<QComboBox*>("cbText")->setEditText("водка");
  form.findChild<QCheckBox*>("cbFilterPeriod")->setChecked(true);
  form.findChild<QDateEdit*>("DateEdit1")->setDate(QDate(2024, 2, 29));
  TSettingsForms::SaveControls(&form);

  EXPECT_EQ(TSettings::GetValue("TFormFilterParams", "CONTROLS", "DateEdit1", ""), "29.02.2024");
  EXPECT_EQ(TSettings::GetValue("TFormFilterParams", "CONTROLS", "cbFilterPeriod", ""), "1");
  // The editable combo box and the date edit have line edits of their own among the form's
  // descendants; the five rows are the five controls named above.
  EXPECT_EQ(CountRows("TFormFilterParams", "CONTROLS"), 5);  // inner editors are not saved

  // A row for a control the form does not have must be passed over without disturbing the rest.
  InsertRaw("TFormFilterParams", "CONTROLS", "noSuchControl", "x");
  QWidget copy;
  makeForm(copy);
  TSettingsForms::LoadControls(&copy);
  EXPECT_EQ(copy.findChild<QLineEdit*>("edNum")->text(), "A-17");
  // A new form starts on the first item, "Приход", so this text can only come from the saved row.
  EXPECT_EQ(copy.findChild<QComboBox*>("cbKind")->currentText(), QStringLiteral("Расход"));
  EXPECT_EQ(copy.findChild<QComboBox*>("cbText")->currentText(), QStringLiteral("водка"));
  EXPECT_TRUE(copy.findChild<QCheckBox*>("cbFilterPeriod")->isChecked());
  EXPECT_EQ(copy.findChild<QDateEdit*>("DateEdit1")->date(), QDate(2024, 2, 29));

  // A text that is no date leaves the date edit as it is.
  TSettings::SetValue("TFormFilterParams", "CONTROLS", "DateEdit1", "nonsense");
  TSettings::SetValue("TFormFilterParams", "CONTROLS", "cbFilterPeriod", "0");
  TSettingsForms::LoadControls(&copy);
  // The bad date does not stop the load: the date stays as it was, while the check box, loaded in
  // the same call, does change.
  EXPECT_EQ(copy.findChild<QDateEdit*>("DateEdit1")->date(), QDate(2024, 2, 29));
  EXPECT_FALSE(copy.findChild<QCheckBox*>("cbFilterPeriod")->isChecked());
}

}  // namespace
