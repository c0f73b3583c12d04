// Supplies of a supplier's file imported into section 2: producers found,
// made or corrected, lines passed over with their messages, the question
// about earlier rows, and an import that fails leaving nothing behind.
#include "decl/import_da.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/errors.h"
#include "decl_world.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// Form 11 kinds 200 and 500 (form 12's beer) in one file: producer A as it
// stands, a new producer with sound requisites, and a person without KPP.
const char* kFile = R"(<?xml version="1.0" encoding="windows-1251"?>
<Файл ДатаДок="01.04.2021" ВерсФорм="4.4" НаимПрог="Алко">
  <Документ>
    <Оборот ПN="1" П000000000003="200">
      <СведПроизвИмпорт INN="5000000001" KPP="500001001" NameOrg="Завод А">
        <Продукция П200000000013="05.01.2021" П200000000014="Н-1" П200000000015="" П200000000016="1.2345678"/>
        <Продукция П200000000013="06.01.2021" П200000000014="Н-2" П200000000015="ГТД" П200000000016="0"/>
        <Продукция П200000000013="07.01.2021" П200000000014="Н-3" П200000000015="" П200000000016="много"/>
        <Продукция П200000000013="2021-01-08" П200000000014="Н-4" П200000000015="" П200000000016="1"/>
        <Продукция П200000000013="01.04.2021" П200000000014="Н-5" П200000000015="" П200000000016="1"/>
      </СведПроизвИмпорт>
      <СведПроизвИмпорт INN="7707083893" KPP="770701001" NameOrg="Новый завод">
        <Продукция П200000000013="31.03.2021" П200000000014="Н-6" П200000000015="" П200000000016="2.5"/>
      </СведПроизвИмпорт>
      <СведПроизвИмпорт INN="500100732259" NameOrg="ИП Винодел">
        <Продукция П200000000013="10.02.2021" П200000000014="Н-7" П200000000015="" П200000000016="3"/>
      </СведПроизвИмпорт>
    </Оборот>
    <Оборот ПN="2" П000000000003="500">
      <СведПроизвИмпорт INN="5000000001" KPP="500001001" NameOrg="Завод А">
        <Продукция П200000000013="05.01.2021" П200000000014="П-1" П200000000015="" П200000000016="9"/>
      </СведПроизвИмпорт>
    </Оборот>
  </Документ>
</Файл>
)";

// The fixture imports into declaration 10, form 11, first quarter of 2021, on behalf of supplier
// kW with licence kWLic. The two callbacks only record what they are given, so a test can compare
// the messages and the producers offered for correction after the import returns.
class ImportSuppliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeWorld();
    // recalc starts at 0, so a test can tell that the import raised it to 1.
    dm->ExecSQL("INSERT INTO decl (id, org, tip, period, korr, recalc) VALUES (10, 1, '11', 20211, 0, 0)", true);
    ASSERT_TRUE(dir.isValid());
    import.DeclId = "10";
    import.Tip = "11";
    import.Period = 20211;
    import.PostavId = kW;
    import.LicId = kWLic;
    import.AddInfo = [this](const QString& t) { info << t; };
    import.FixProducer = [this](const TKontr& k) {
      // The empty string returned here stands for a producer left uncorrected; its supplies are
      // then passed over with a message.
      fixed << k.ID + "|" + k.NAME + "|" + k.INN + "|" + k.KPP;
      return QString();
    };
  }
  // Calls with the default name overwrite the same file, so a test that needs one text twice keeps
  // the path. The QFile destructor closes the file on return, so the import reads it complete.
  QString File(const QByteArray& text, const QString& name = "supplies.xml") {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    // EXPECT is needed here: a fatal ASSERT returns without a value and would not compile in a
    // function that returns QString.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Written as UTF-8, so the declaration says so.
    f.write(QByteArray(text).replace("windows-1251", "UTF-8"));
    return path;
  }
  // Reads form 11 only. NULL in podr or lic becomes "-", which keeps it apart from an empty
  // string, and ordering by id gives the order of insertion.
  QStringList Section2() {
    return Rows("SELECT IFNULL(podr,'-'), code, proizv, postav, IFNULL(lic,'-'), date_zak, ttn, gtd, volume "
                "FROM decl_11_2 ORDER BY id");
  }

  // Members are destroyed in reverse order, so the program object outlives the import and the
  // directory declared after it.
  TTestProgram p;
  QTemporaryDir dir;
  TSuppliesImport import;
  QStringList info, fixed;
};

TEST_F(ImportSuppliesTest, LinesOfTheFormImportedUnderAnyLocale) {
  // A desktop whose short date is M/d/yy reads the file's dates all the same.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The result is kept in a variable so that the default locale is restored before ASSERT_TRUE can
  // leave the test; otherwise the American locale would leak into later tests.
  const bool done = ImportSupplies(import, File(kFile));
  QLocale::setDefault(before);
  ASSERT_TRUE(done);
  EXPECT_FALSE(dm->InTransaction());
  // Section 2 was empty, so no question about earlier rows comes before the final message.
  EXPECT_EQ(p.ui.Texts(), QStringList{"Данные импортированы!"});
  // The search names each requisite the new row must have, the full name copied from the short one
  // included. The fallback "none" cannot be mistaken for an id.
  const QString made = dm->GetFirstValue("SELECT id FROM proizv WHERE inn='7707083893' AND kpp='770701001' "
                                         "AND name='Новый завод' AND full_name='Новый завод' AND inostr=0",
                                         "none");
  ASSERT_NE(made, "none");
  // Two of the seven lines of kind 200 are stored. Volumes are kept as whole numbers, 100000 to
  // the unit, with the rest cut off: 1.2345678 gives 123456, not the rounded 123457, and 2.5 gives
  // 250000. Н-6 of 31 March shows that the last day of the quarter still belongs to it. The line
  // of kind 500 is absent without a message.
  EXPECT_EQ(Section2(), (QStringList{QString("-|200|1|1|1|%1|Н-1||123456").arg(At(2021, 1, 5)),
                                     QString("-|200|%1|1|1|%2|Н-6||250000").arg(made).arg(At(2021, 3, 31))}));
  // Messages follow the order of the file. A zero volume and a volume that is not a number get the
  // same text, while a date of the wrong form and a sound date outside the quarter get different
  // ones. The missing KPP leaves two spaces in the last message.
  EXPECT_EQ(info, (QStringList{
                      "Неверный объем 0. Накладная № Н-2 от 06.01.2021. Код продукции 200, производитель Завод А",
                      "Неверный объем много. Накладная № Н-3 от 07.01.2021. Код продукции 200, производитель Завод А",
                      "2021-01-08. Неверный формат даты накладной № Н-4. Код продукции 200, производитель Завод А",
                      "01.04.2021. Дата накладной № Н-5 не попадает в период декларации. Код продукции 200, "
                      "производитель Завод А",
                      "Данные по производителю ИП Винодел ИНН 500100732259 КПП  не импортированы!"}));
  // Only the person without KPP is offered for correction; the unknown producer with sound
  // requisites is created without asking. The id "импорт" marks a producer that has no row yet.
  EXPECT_EQ(fixed, QStringList{"импорт|ИП Винодел|500100732259|"});
  EXPECT_EQ(dm->GetFirstValue("SELECT recalc FROM decl WHERE id=10", ""), "1");
}

TEST_F(ImportSuppliesTest, EarlierRowsKeptOrReplacedAndOtherFormsWithoutLicence) {
  const QString path = File(kFile);
  import.FixProducer = nullptr;
  // With no FixProducer set the import still succeeds, and the person's line is passed over.
  ASSERT_TRUE(ImportSupplies(import, path));
  p.ui.answers = {2};  // Нет: the file's rows are added
  ASSERT_TRUE(ImportSupplies(import, path));
  // Two rows from each import: the same invoices are added again, not merged.
  EXPECT_EQ(Section2().size(), 4);
  p.ui.Clear();
  p.ui.answers = {1};  // Да: they replace the supplier's rows
  ASSERT_TRUE(ImportSupplies(import, path));
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Удалить ранее занесенные накладные поставщика по этому подразделению?",
                                       "Данные импортированы!"}));
  // Two and not six: the four earlier rows are gone before the new ones are written.
  EXPECT_EQ(Section2().size(), 2);
  // Form 12 takes the beer only, with no licence, for the subdivision.
  dm->ExecSQL("INSERT INTO decl (id, org, tip, period, korr) VALUES (11, 1, '12', 20211, 0)", true);
  import.DeclId = "11";
  import.Tip = "12";
  import.PodrId = kPodr;
  ASSERT_TRUE(ImportSupplies(import, path));
  // Volume 9 is stored as 900000, by the same scale as in form 11.
  EXPECT_EQ(Rows("SELECT podr, code, ttn, volume FROM decl_12_2"), QStringList{"1|500|П-1|900000"});
}

TEST_F(ImportSuppliesTest, AFailingRowLeavesSectionTwoAndTheFlagAsTheyWere) {
  const QString path = File(kFile);
  import.FixProducer = nullptr;
  ASSERT_TRUE(ImportSupplies(import, path));
  // The first import has set the flag, so it is cleared here; otherwise a flag wrongly raised by
  // the failing import would go unnoticed.
  dm->ExecSQL("UPDATE decl SET recalc=0", true);
  const QStringList before = Section2();
  // The second row of the new import is refused; Да replaces what stood.
  dm->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON decl_11_2 WHEN NEW.ttn='Н-6' "
              "BEGIN SELECT RAISE(ABORT, 'диск полон'); END",
              true);
  // Replacing makes the failure harder to undo: by the time Н-6 is refused, the old rows are
  // deleted and Н-1 is written.
  p.ui.answers = {1};
  EXPECT_THROW(ImportSupplies(import, path), Exception);
  // The rollback comes before the reads, so they see what is committed and not the remains of an
  // unfinished import.
  dm->Rollback();
  EXPECT_EQ(Section2(), before);
  EXPECT_EQ(dm->GetFirstValue("SELECT recalc FROM decl WHERE id=10", ""), "0");
}

TEST_F(ImportSuppliesTest, FilesThatStopTheImportBeforeAnyWrite) {
  struct TCase {
    const char* name;
    QByteArray file;
    QString tip;
    QStringList texts;
  };
  // The wrong type case uses the good file, so nothing but the form can stop it. The entity case
  // is well-formed XML with an entity declared in its own DOCTYPE, and it is refused like a file
  // that is not XML.
  const QList<TCase> cases = {
      {"not XML", "Поставки", "11", {"Не удалось прочитать файл!"}},
      {"entity", "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "11", {"Не удалось прочитать файл!"}},
      {"no document", "<Файл ДатаДок=\"1\" ВерсФорм=\"2\" НаимПрог=\"3\"/>", "11",
       {"Неверный формат файла. Загрузка невозможна!"}},
      {"wrong type", kFile, "5", {"Неверный тип декларации! Загрузка невозможна!"}},
  };
  for (const TCase& c : cases) {
    p.ui.Clear();
    import.Tip = c.tip;
    EXPECT_FALSE(ImportSupplies(import, File(c.file))) << c.name;
    // This must be fatal, since first() on an empty list is undefined.
    ASSERT_GE(p.ui.Texts().size(), 1) << c.name;
    // An unreadable file has the reader's reason on the line below.
    EXPECT_EQ(p.ui.Texts().first().section('\n', 0, 0), c.texts.first()) << c.name;
  }
  // An invalid tree is followed by what the tree found wrong.
  p.ui.Clear();
  import.Tip = "11";
  ImportSupplies(import, File("<Файл ДатаДок=\"1\" ВерсФорм=\"2\" НаимПрог=\"3\"/>"));
  EXPECT_EQ(p.ui.Texts().size(), 2);
  EXPECT_EQ(Section2(), QStringList{});
  // The two producers are those of the starting world. The good file names a third, so the count
  // also shows that the wrong type was refused before any producer was made.
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM proizv", ""), "2");
}

}  // namespace
