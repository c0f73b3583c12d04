// The older declaration files of forms 2, 3 and 4: each against a file
// written by hand, the stream the viewer shows, and the missing rows that
// must leave no file.
#include "decl/decl_write_old.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/datamodule.h"
#include "core/xml_cp1251.h"
#include "decl/decl.h"
#include "decl/decl_write.h"
#include "decl_world.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// The hook in SetUp returns this GUID in upper case, while the expected file names hold it in
// lower case, so the tests also require the writers to convert it.
const QString kGuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

using TWriter = std::function<bool(const QString&, const QString&, QIODevice*)>;

// Today and DeclNewGuid are global hooks. Pinning them makes the file names and contents
// repeatable, which comparison with a stored file needs.
class DeclOldForms : public ::testing::Test {
 protected:
  void SetUp() override {
    TDecl::Today = [] { return QDate(2021, 1, 20); };
    DeclNewGuid = [] { return kGuid.toUpper(); };
    ASSERT_TRUE(out.isValid());
    // An organisation with a subdivision; producers with and without a KPP
    // and a foreign one; a domestic recipient with two licences, one with a
    // 12-digit INN and a foreign one.
    dm->ExecSQL(
        "INSERT INTO org (id, name, inn, kpp, address, phone, email, ruk, buh) VALUES (1, "
        "'ООО \"Ромашка\" & Сын', '7700000001', '770001001', '101000,77,,Москва,,Тверская ул,1,,,', "
        "'+7 495 000-00-00', 'shop@example.ru', 'Иванов Иван', 'Петрова Анна Сергеевна')",
        false);
    // The second unit has an empty address and never gets rows, so a writer that failed to leave
    // it out would show up in the comparison.
    dm->ExecSQL(
        "INSERT INTO podr (id, org, name, kpp, address) VALUES (1, 1, 'Склад', '770002002', "
        "'170000,69,,Тверь,,,2,,,'), (2, 1, 'Киоск', '770003003', '')",
        false);
    // The brewery has neither a full name nor a KPP, which covers the fallbacks for empty fields.
    dm->ExecSQL(
        "INSERT INTO proizv (id, name, full_name, inn, kpp, inostr) VALUES "
        "(1, 'Завод А', 'АО \"Завод А\"', '5000000001', '500001001', 0), "
        "(2, 'Пивзавод', '', '6000000003', '', 0), (3, 'Moet', 'Moet & Co', 'FR77', 'X1', 1)",
        false);
    dm->ExecSQL(
        "INSERT INTO postav (id, name, full_name, inn, kpp, inostr, vid) VALUES "
        "(1, 'Оптовик В', 'ООО Оптовик В', '4000000004', '400001001', 0, 0), "
        "(2, 'Фермер', 'ИП Фермер', '400000000512', '', 0, 0), "
        "(3, 'Berlin GmbH', 'Berlin Trade GmbH', 'DE123', '', 1, 0)",
        false);
    dm->ExecSQLFmt(
        "INSERT INTO postav_lic (id, postav, ser, vidano, begin, end) VALUES "
        "(1, 1, 'W-1', 'ФСРАР', %d, %d), (2, 1, 'W-2', 'ФСРАР', %d, %d)",
        {At(2020, 1, 1), At(2025, 12, 31), At(2020, 6, 1), At(2026, 5, 31)}, false);
    dm->ExecSQLFmt("INSERT INTO lic (id, org, ser, vidano, begin, end) VALUES (1, 1, '77ЗПА0000001', 'Деп', %d, %d)",
                   {At(2019, 1, 1), At(2024, 12, 31)}, false);
  }
  // The hooks outlive the fixture, so they are cleared here; otherwise later tests in the same
  // process would run with this date and GUID.
  void TearDown() override {
    TDecl::Today = nullptr;
    DeclNewGuid = nullptr;
  }

  // Makes an empty declaration and returns its id, to which the tests attach rows. The period is
  // the year followed by the quarter digit, so 20204 is the fourth quarter of 2020. The
  // declaration is inserted first because the unit and licence rows refer to its id.
  QString Decl(int tip, int period, int korr, bool licence) {
    QString id;
    dm->ExecSQLFmt("INSERT INTO decl (org, tip, period, korr) VALUES (1, %s, %d, %d)",
                   {QString::number(tip), period, korr}, false, &id);
    // The organisation itself, the subdivision with rows, and one without.
    dm->ExecSQLFmt("INSERT INTO decl_podr (decl, podr) VALUES (%s, NULL), (%s, 1), (%s, 2)", {id, id, id}, false);
    if (licence) dm->ExecSQLFmt("INSERT INTO decl_lic (decl, lic) VALUES (%s, 1)", {id}, false);
    return id;
  }

  // The one file written into the folder, as text.
  QString WrittenFile(const QString& expectedName) {
    // Listing the whole folder also catches a second or wrongly named file. The expected name is
    // then opened, so a wrong name fails here too.
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList{expectedName});
    QFile f(QDir(out.path()).filePath(expectedName));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return DecodeCp1251(f.readAll());
  }

  // The stored files are UTF-8 with bare line feeds and are converted to the CRLF the writers
  // produce. They must stay that way in the fixtures: one saved with CRLF would turn into CR CR LF
  // and match nothing.
  static QString Golden(const QString& name) {
    QFile f(FixturePath("decl/" + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll()).replace("\n", "\r\n");
  }

  // Stops at the first differing line, since one missing element would shift and report all lines
  // after it. Past the end of the shorter text value(i) gives an empty string, so the loop can run
  // to the longer length.
  static void ExpectSame(const QString& got, const QString& want) {
    const QStringList g = got.split("\r\n"), w = want.split("\r\n");
    for (int i = 0; i < std::max(g.size(), w.size()); ++i)
      if (g.value(i) != w.value(i)) {
        ADD_FAILURE() << "line " << i + 1 << "\n got: " << g.value(i).toStdString()
                      << "\nwant: " << w.value(i).toStdString();
        return;
      }
  }

  TTestProgram p;
  QTemporaryDir out;
};

TEST_F(DeclOldForms, Form2AgainstTheHandWrittenFile) {
  // No licence; a producer without KPP; two lines of one group summed; the
  // organisation's own unit has no rows and is left out.
  const QString id = Decl(2, 20204, 0, false);
  // The first two rows share unit, producer and kind and must be written as one with p7 = 150000.
  // The values 1234567 and 25 make use of the lowest decimal places.
  dm->ExecSQLFmt(
      "INSERT INTO decl_2 (decl, podr, proizv, code, p7, p8, p9, p10, p12, p13, p14, p16, p17, p18, p19, p21, p22, "
      "p23, p26) VALUES "
      "(%s, 1, 1, '200', 100000, 200000, 0, 0, 0, 0, 0, 150000, 0, 0, 0, 0, 0, 0, 0), "
      "(%s, 1, 1, '200', 50000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
      "(%s, 1, 2, '200', 0, 1234567, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
      "(%s, 1, 2, '500', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 25)",
      {id, id, id, id}, false);
  ASSERT_TRUE(Write_decl_2(id, out.path()));
  // The part after the INN is the two-digit quarter code and the last digit of the year: the
  // fourth quarter has code 0, so 20204 gives 00 and 0.
  ExpectSame(WrittenFile("02_7700000001_000_20012021_" + kGuid + ".xml"), Golden("decl_2.xml"));
}

TEST_F(DeclOldForms, Form3AgainstTheHandWrittenFile) {
  // A correction with a licence; one recipient with two licences in one
  // producer block, a return, a private person and a foreign recipient.
  const QString id = Decl(3, 20211, 2, true);
  // The address of a foreign recipient starts with its country code, while that of a domestic one
  // is a comma-separated list. Recipient 2 gets no address row at all.
  dm->ExecSQLFmt("INSERT INTO decl_kontr_addr (decl, kontr, address) VALUES (%s, 1, '170000,69,,Тверь,,,5,,,'), "
                 "(%s, 3, '276,Berlin, Hauptstr. 1')",
                 {id, id}, false);
  // Two rows agree in everything but volume. The third has the same recipient under its other
  // licence and is a return. Recipients without a licence have NULL there.
  dm->ExecSQLFmt(
      "INSERT INTO decl_3 (decl, podr, proizv, code, poluch, lic, vozvrat, p12, p13, p14, p15) VALUES "
      "(%s, NULL, 1, '200', 1, 1, 0, %d, 'Н-1', 'ТД-1', 100000), "
      "(%s, NULL, 1, '200', 1, 1, 0, %d, 'Н-1', 'ТД-1', 50000), "
      "(%s, NULL, 1, '200', 1, 2, 1, %d, 'В-1', '', 20000), "
      "(%s, NULL, 3, '200', 2, NULL, 0, %d, 'Н-2', '', 300000), "
      "(%s, NULL, 3, '500', 3, NULL, 0, %d, 'Н-3', 'ГТД-3', 7)",
      {id, At(2021, 1, 10), id, At(2021, 1, 10), id, At(2021, 2, 1), id, At(2021, 3, 31), id, At(2021, 3, 1)},
      false);
  ASSERT_TRUE(Write_decl_3(id, out.path()));
  // The first quarter of 2021 gives 03 and 1. The correction number 2 does not appear in the name.
  ExpectSame(WrittenFile("03_7700000001_031_20012021_" + kGuid + ".xml"), Golden("decl_3.xml"));
}

TEST_F(DeclOldForms, Form4AgainstTheHandWrittenFile) {
  const QString id = Decl(4, 20193, 0, true);
  // Here a hyphen, not a comma, separates the country code from the address, so both separators
  // are covered.
  dm->ExecSQLFmt("INSERT INTO decl_kontr_addr (decl, kontr, address) VALUES (%s, 3, '276-Berlin')", {id}, false);
  dm->ExecSQLFmt(
      "INSERT INTO decl_4 (decl, podr, proizv, code, postav, vozvrat, p18, p19, p20, p21) VALUES "
      "(%s, 1, 2, '500', 3, 0, %d, 'И-1', 'ГТД-1', 123456), "
      "(%s, 1, 2, '500', 3, 1, %d, 'И-2', '', 1000), "
      "(%s, 1, 2, '500', 2, 0, %d, 'Ф-1', '', 5)",
      {id, At(2019, 7, 2), id, At(2019, 8, 3), id, At(2019, 9, 30)}, false);
  ASSERT_TRUE(Write_decl_4(id, out.path()));
  // The third quarter of 2019 gives 09 and 9.
  ExpectSame(WrittenFile("04_7700000001_099_20012021_" + kGuid + ".xml"), Golden("decl_4.xml"));
}

// All three units are listed in decl_podr, but decl_4 has no rows, so a single turnover block
// remains, that of the organisation. With a stream given, the folder is not used, and one that
// does not exist does no harm.
TEST_F(DeclOldForms, WithoutRowsTheOrganisationStandsAloneAndAStreamNeedsNoFolder) {
  const QString id = Decl(4, 20194, 0, false);
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  ASSERT_TRUE(Write_decl_4(id, "/no/such/folder", &stream));
  const QString text = DecodeCp1251(stream.data());
  // The trailing space in the pattern matches the opening tag with its attributes; the closing tag
  // starts with a slash and is not counted.
  EXPECT_EQ(text.count("<ОбъемОборота "), 1);
  // The quotes and the ampersand in the organisation's name must be escaped, or the file would not
  // be well-formed XML.
  EXPECT_TRUE(text.contains("<ОбъемОборота Наим=\"ООО &quot;Ромашка&quot; &amp; Сын\" КППЮЛ=\"770001001\">"));
  EXPECT_TRUE(text.contains("ПризПериодОтч=\"0\" ГодПериодОтч=\"2019\""));
  EXPECT_TRUE(text.contains("<ВидДеят>09</ВидДеят>"));
  EXPECT_LT(text.indexOf("<Справочники>"), text.indexOf("<ФормаОтч"));
}

TEST_F(DeclOldForms, AMissingDeclarationOrOrganisationWritesNothing) {
  const QString id = Decl(2, 20204, 0, false);
  // Default arguments are lost when a function is called through std::function, so the calls below
  // spell out the stream, even as nullptr.
  const QList<std::pair<QString, TWriter>> writers = {
      {"2", Write_decl_2}, {"3", Write_decl_3}, {"4", Write_decl_4}};
  for (const auto& [form, write] : writers) {
    EXPECT_FALSE(write("999", out.path(), nullptr)) << form.toStdString();
  }
  // A declaration whose organisation row is gone.
  dm->Commit();
  ASSERT_EQ(sqlite3_exec(dm->Handle(), "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr), SQLITE_OK);
  dm->ExecSQL("UPDATE decl SET org=77", true);
  for (const auto& [form, write] : writers) {
    EXPECT_FALSE(write(id, out.path(), nullptr)) << form.toStdString();
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The stream must stay empty, so the organisation has to be looked up before any output
    // begins.
    EXPECT_FALSE(write(id, QString(), &stream));
    EXPECT_TRUE(stream.data().isEmpty());
  }
  // Not even an empty file may remain from the refused calls.
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// The code is three times the quarter number, except that the fourth quarter gives 0 and not 12.
TEST(DeclQuarterCode, QuartersAndTheFourth) {
  for (const auto& [period, code] : QList<std::pair<int, int>>{{20211, 3}, {20212, 6}, {20213, 9}, {20214, 0}})
    EXPECT_EQ(DeclQuarterCode(period), code) << period;
}

}  // namespace
