// Reading declaration files: hostile and broken files end in their message
// with nothing written, the schemas' required parts, the reader's rules on
// small hand-made files, branch files and the older forms.
#include "decl/decl_read.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/nodes.h"
#include "decl/nodes_decl.h"
#include "decl_world.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// SetUp stores this address in the settings, and the expected messages are built from the same
// constant.
const QString kSite = QStringLiteral("https://check.example");
const QString kAddr = QStringLiteral("<АдрОрг><КодСтраны>643</КодСтраны><КодРегион>77</КодРегион><Город>Москва</Город></АдрОрг>");
// The INN must carry a valid check digit, because the reader tests it: the weighted sum of the
// first nine digits is 267, and 267 mod 11 = 3, the last digit. The bad INN case turns that digit
// into 0.
const QString kOrgInn = QStringLiteral("7707083893"), kOrgKpp = QStringLiteral("770701001");

// The attributes of a Движение: every column 0 unless given.
QString Dv(const QMap<int, QString>& values = {}, int from = 6, int to = 21) {
  // The map is keyed by column number, so {6, "1"} becomes attribute П100000000006 with the value
  // 1. The range is a parameter because forms differ in their columns, and a shorter range serves
  // to leave out a required one.
  QString out = QStringLiteral("<Движение ПN=\"1\"");
  for (int nn = from; nn <= to; ++nn)
    out += QStringLiteral(" П1000000000%1=\"%2\"").arg(nn, 2, 10, QLatin1Char('0')).arg(values.value(nn, "0.00000"));
  return out + "/>";
}

// The defaults describe the organisation's own turnover. Tests pass another name or KPP to make a
// block that becomes a unit, and another value of has to try the spellings of the flag.
QString Block11(const QString& inner, const QString& name = "ООО Ромашка", const QString& kpp = kOrgKpp,
                const QString& has = "true") {
  return QStringLiteral("<ОбъемОборота Наим=\"%1\" КППЮЛ=\"%2\" НаличиеОборота=\"%3\">%4%5</ОбъемОборота>")
      .arg(name, kpp, has, kAddr, inner);
}

// One producer block of kind code with its supplies and movement.
QString Turnover11(const QString& code, const QString& proizv, const QString& supplies, const QString& moves) {
  // The second argument refers to a producer in the references by its number within the file,
  // which is not its id in the database.
  return QStringLiteral("<Оборот ПN=\"1\" П000000000003=\"%1\"><СведПроизвИмпорт ПN=\"1\" ИдПроизвИмп=\"%2\">%3%4"
                        "</СведПроизвИмпорт></Оборот>")
      .arg(code, proizv, supplies, moves);
}

// The supplier number is fixed at 1, the one supplier in kRefs11, while date and volume are passed
// as text so that tests can give malformed ones.
QString Supply11(const QString& date, const QString& ttn, const QString& volume, const QString& lic = "1") {
  return QStringLiteral("<Поставщик ПN=\"1\" ИдПоставщика=\"1\" ИдЛицензии=\"%1\"><Продукция П200000000013=\"%2\" "
                        "П200000000014=\"%3\" П200000000015=\"\" П200000000016=\"%4\"/></Поставщик>")
      .arg(lic, date, ttn, volume);
}

// Producer 2 has a foreign number and no KPP. The references spell the attribute ИДПроизвИмп with
// a capital Д, while the turnover blocks use ИдПроизвИмп; the schema of form 11 insists on the
// first spelling here, so the two must not be made alike.
const QString kRefs11 = QStringLiteral(
    "<ПроизводителиИмпортеры ИДПроизвИмп=\"1\" П000000000004=\"Завод\" П000000000005=\"5001007322\" "
    "П000000000006=\"500101001\"/>"
    "<ПроизводителиИмпортеры ИДПроизвИмп=\"2\" П000000000004=\"Шато\" П000000000005=\"FR123\"/>"
    "<Поставщики ИдПостав=\"1\" П000000000007=\"Оптовик\"><Лицензии><Лицензия ИдЛицензии=\"1\" "
    "П000000000011=\"W-1\" П000000000012=\"01.01.2020\" П000000000013=\"31.12.2025\" П000000000014=\"ФСРАР\"/>"
    "</Лицензии><ЮЛ П000000000009=\"7702070139\" П000000000010=\"770201001\"/></Поставщики>");

// A form-11 file of format 4.31.
QString File11(const QString& blocks, const QString& period = "ПризПериодОтч=\"0\" ГодПериодОтч=\"2020\"",
               const QString& refs = kRefs11, const QString& rekv = {}) {
  // The organisation's details can be replaced as a whole through rekv; an empty string selects
  // these defaults.
  const QString r = rekv.isEmpty() ? QStringLiteral("<Реквизиты Наим=\"ООО Ромашка\" ТелОрг=\"123\" "
                                                    "EmailОтпр=\"a@b.ru\">%1<ЮЛ ИННЮЛ=\"%2\" КППЮЛ=\"%3\"/></Реквизиты>")
                                         .arg(kAddr, kOrgInn, kOrgKpp)
                                   : rekv;
  // The parts go in through one arg call with several strings, which Qt substitutes in a single
  // pass, so a percent sign inside a part is not taken for a placeholder. The default period, sign
  // 0 of 2020, is the fourth quarter, stored as 20204.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Файл ДатаДок=\"20.01.2021\" ВерсФорм=\"4.31\" НаимПрог=\"т\">"
             "<ФормаОтч НомФорм=\"11\" %1><Первичная/></ФормаОтч><Справочники>%2</Справочники><Документ>"
             "<Организация>%3<ОтветЛицо><Руководитель><Фамилия>Иванов</Фамилия><Имя>Иван</Имя></Руководитель>"
             "<Главбух><Фамилия>Петрова</Фамилия><Имя>Анна</Имя></Главбух></ОтветЛицо><Деятельность><Лицензируемая>"
             "<Лицензия ВидДеят=\"06\" СерНомЛиц=\"77РПА1\" ДатаНачЛиц=\"01.01.2019\" ДатаОконЛиц=\"31.12.2024\"/>"
             "</Лицензируемая></Деятельность></Организация>%4</Документ></Файл>")
      .arg(period, refs, r, blocks);
}

// Row counts of every table a read may write.
QStringList Counts() {
  // The table name is put before the count, so a failed comparison shows which table changed. A
  // table that the reader starts to write must be added to the list, or leftovers in it would go
  // unnoticed.
  QStringList out;
  for (const char* t : {"org", "podr", "lic", "proizv", "postav", "postav_lic", "decl", "decl_podr", "decl_lic",
                        "decl_11_1", "decl_11_2", "decl_12_1", "decl_12_2", "decl_7_1", "decl_7_2", "decl_8_1",
                        "decl_8_2", "decl_2", "decl_3", "decl_4", "decl_kontr_addr"})
    out << QString::fromLatin1(t) + "=" + Rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).value(0);
  dm->Commit();  // ends the reading transaction: a test then sees whether a read left one open
  return out;
}

class DeclRead : public ::testing::Test {
 protected:
  // The node classes must be registered before a declaration is parsed, and the commit ends the
  // transaction of the setting, so that tests looking at InTransaction see the reader's own.
  void SetUp() override {
    RegisterDeclNodes();
    TSettings::SetValue(kSettingDeclCheckSite, kSite);
    dm->Commit();
  }
  // Numbered names keep the files of one test apart, so a path returned earlier can be loaded
  // again. The QFile closes on return and thereby flushes the bytes.
  QString Put(const QByteArray& bytes) {
    const QString path = p.Folder() + QStringLiteral("f%1.xml").arg(++files);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QString Put(const QString& text) { return Put(text.toUtf8()); }
  QString Load(const QString& text) { return LoadDeclFile(Put(text)); }

  TTestProgram p;
  int files = 0;
};

// Built from kSite when the program starts. That works because constants of one source file are
// initialised in the order of their definition and kSite stands above.
const QString kStructure = "В декларации обнаружены ошибки структуры. Загрузка невозможна. Проверьте декларацию на " +
                           kSite + "!";

}  // namespace

TEST_F(DeclRead, HostileAndBrokenFilesEndInTheirMessageWithNothingWritten) {
  // Three supply lines, so that the trigger further down can fail on the last one after two were
  // stored. Most cases are this same file with one thing damaged.
  const QString good = File11(Block11(Turnover11("200", "1",
                                                  Supply11("05.11.2020", "Н-1", "1.00000") +
                                                      Supply11("06.11.2020", "Н-2", "2.00000") +
                                                      Supply11("07.11.2020", "Н-3", "3.00000"),
                                                  Dv())));
  // Well-formed XML whose only offence is its depth.
  const QString nested = QString("<a>").repeated(300) + QString("</a>").repeated(300);
  // Volumes are stored as 64-bit integers with 100000 to the unit, and the largest such integer is
  // about 9.22e18. One movement of 90000000000000 becomes 9.0e18 and fits; two of them in one
  // column do not, and the message names the column. The value 99999999999999999999.5 does not fit
  // even alone, and there the message names the attribute. Supplies report the number of the
  // invoice.
  const struct {
    const char* what;
    QByteArray bytes;
    QString message;
  } cases[] = {
      {"not XML", "просто текст", "Не удалось прочитать файл!"},
      {"cut in half", good.toUtf8().left(good.toUtf8().size() / 2), "Не удалось прочитать файл!"},
      {"empty", "", "Не удалось прочитать файл!"},
      {"entity", "<?xml version=\"1.0\"?><!DOCTYPE Файл [<!ENTITY x \"y\">]><Файл>&x;</Файл>",
       "Не удалось прочитать файл!"},
      {"300 levels", nested.toUtf8(), "Не удалось прочитать файл!"},
      {"EGAIS waybill",
       "<ns:Documents xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\"><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID>"
       "</ns:Owner></ns:Documents>",
       "Неверный тип декларации!"},
      {"version 4.29", QString(good).replace("ВерсФорм=\"4.31\"", "ВерсФорм=\"4.29\"").toUtf8(),
       "Неверная версия декларации!"},
      {"no Документ", QString(good).replace(QRegularExpression("<Документ>.*</Документ>"), "").toUtf8(), kStructure},
      {"unknown producer after rows",
       File11(Block11(Turnover11("200", "1", Supply11("05.11.2020", "Н-1", "1.00000"), Dv()) +
                      Turnover11("200", "9", "", Dv())))
           .toUtf8(),
       "Не найден производитель с кодом 9"},
      {"bad invoice date",
       File11(Block11(Turnover11("200", "1", Supply11("05.11.2020", "Н-1", "1") + Supply11("31.02.2020", "Н-2", "1"),
                                 Dv())))
           .toUtf8(),
       "Неверная дата накладной 31.02.2020"},
      {"bad period", File11(Block11(""), "ПризПериодОтч=\"x\" ГодПериодОтч=\"2020\"").toUtf8(),
       "Неверный признак периода"},
      {"bad INN", QString(good).replace(kOrgInn, "7707083890").toUtf8(), "Неверный ИНН организации"},
      {"movements that overflow their sum",
       File11(Block11(Turnover11("200", "1", "", Dv({{6, "90000000000000"}}) + Dv({{6, "90000000000000"}}))))
           .toUtf8(),
       "Слишком большое значение в декларации: подразделение «ООО Ромашка», вид продукции 200, производитель с "
       "кодом 1, графа 6"},
      {"a movement beyond any sum",
       File11(Block11(Turnover11("200", "1", "", Dv({{7, "99999999999999999999.5"}})))).toUtf8(),
       "Слишком большое значение в декларации: подразделение «ООО Ромашка», вид продукции 200, производитель с "
       "кодом 1, П100000000007"},
      {"a supply beyond any sum",
       File11(Block11(Turnover11("200", "1", Supply11("05.11.2020", "Н-1", "99999999999999999999"), Dv())))
           .toUtf8(),
       "Слишком большое значение в декларации: подразделение «ООО Ромашка», вид продукции 200, производитель с "
       "кодом 1, накладная Н-1"},
      {"year 2147483647", File11(Block11(""), "ПризПериодОтч=\"0\" ГодПериодОтч=\"2147483647\"").toUtf8(),
       "Неверный признак периода"},
      {"negative year", File11(Block11(""), "ПризПериодОтч=\"0\" ГодПериодОтч=\"-2020\"").toUtf8(),
       "Неверный признак периода"},
      {"invoice of year 1", File11(Block11(Turnover11("200", "1", Supply11("05.11.0001", "Н-1", "1"), Dv()))).toUtf8(),
       "Неверная дата накладной 05.11.0001"},
      {"supplier without ЮЛ and ФЛ",
       QString(good).replace("<ЮЛ П000000000009=\"7702070139\" П000000000010=\"770201001\"/>", "").toUtf8(),
       "Неверный формат декларации! Проверьте декларацию на " + kSite + "!"},
  };
  // Counted once for the whole loop: since no case may write anything, the same figures hold after
  // each.
  const QStringList before = Counts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    p.ui.Clear();
    EXPECT_EQ(LoadDeclFile(Put(c.bytes)), "");
    // An unreadable file has the reader's reason on the line below.
    EXPECT_EQ(p.ui.Texts().value(0).section('\n', 0, 0), c.message);
    // This has to come before Counts, which commits and would hide a transaction left open.
    EXPECT_FALSE(dm->InTransaction());
    EXPECT_EQ(Counts(), before);
  }
  // The structure message is followed by the tree's errors.
  p.ui.Clear();
  Load(QString(good).replace(QRegularExpression("<Документ>.*</Документ>"), ""));
  // The general message comes first and the details second, hence index 1.
  EXPECT_TRUE(p.ui.Texts().value(1).contains("Не найден обязательный узел Документ")) << p.ui.Texts().join('\n').toStdString();

  // A database error on the third supply line: nothing of the read remains.
  dm->ExecSQL(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON decl_11_2 WHEN (SELECT COUNT(*) FROM decl_11_2) >= 2 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END",
      true);
  // The trigger lets two supply lines in and aborts the third. By then the organisation, the
  // producer and part of the declaration may be written, and all of it has to be rolled back.
  // Unlike faults in the file's content, which end in a message and an empty result, a database
  // error reaches the caller as an exception.
  EXPECT_ANY_THROW(Load(good));
  EXPECT_FALSE(dm->InTransaction());
  EXPECT_EQ(Counts(), before);
  dm->ExecSQL("DROP TRIGGER refuse_third", true);
  // With the trigger gone the same file loads, which shows that the failure left nothing in its
  // way.
  EXPECT_EQ(Load(good), "1");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_11_2"), QStringList{"3"});
}

// A well-formed file under the readers' cap loads though it passes
// libxml2's own limits (here a value of 11 MB, above its 10 MB); one that
// cannot be read says why under the message.
TEST_F(DeclRead, LargeFileLoadsAndAnUnreadableOneSaysWhy) {
  const QString good = File11(Block11(Turnover11("200", "1", Supply11("05.11.2020", "Н-1", "1.00000"), Dv())));
  QString large = good;
  // The long value goes into a plain header attribute, so the size of the file is the one thing
  // that sets it apart from a good one.
  large.replace("НаимПрог=\"т\"", "НаимПрог=\"" + QString(11'000'000, 'x') + "\"");
  EXPECT_EQ(Load(large), "1") << p.ui.Texts().join('\n').toStdString();
  p.ui.Clear();
  EXPECT_EQ(Load(good.left(good.size() / 2)), "");
  const QStringList lines = p.ui.Texts().value(0).split('\n');
  // Exactly two lines are expected, the fixed message and then the reason. The wording of the
  // reason comes from the parser, so the test asks merely that it is not blank.
  ASSERT_EQ(lines.size(), 2) << p.ui.Texts().join('|').toStdString();
  EXPECT_EQ(lines[0], "Не удалось прочитать файл!");
  EXPECT_FALSE(lines[1].trimmed().isEmpty());
}

// What the schemas require, on the node classes themselves.
TEST_F(DeclRead, SchemasRequireWhatTheFormsRequire) {
  // The fragments differ by one attribute: the first lacks НаимЮЛ and the second lacks КППЮЛ. The
  // same text is then valid for one class and not for another, which pins down how the versions
  // and forms differ.
  const QString oo431 = "<ОбъемОборота Наим=\"Р\" КППЮЛ=\"1\" НаличиеОборота=\"true\">" + kAddr + "</ОбъемОборота>";
  const QString ooNoKpp = "<ОбъемОборота Наим=\"Р\" НаимЮЛ=\"Р\" НаличиеОборота=\"true\">" + kAddr + "</ОбъемОборота>";
  // The unknown child element is there on purpose: these classes must accept it and must not ask
  // for a movement.
  const QString sved44 = "<СведПроизвИмпортер ПN=\"1\" ИдПроизвИмп=\"1\"><Лишний/></СведПроизвИмпортер>";
  const QString sved11 = "<СведПроизвИмпорт ПN=\"1\" ИдПроизвИмп=\"1\"></СведПроизвИмпорт>";
  // Both ranges begin at column 7. The classes of format 4.4 do without column 6, while TN_F11.Dv
  // must report it missing.
  const QString dv44 = Dv({}, 7, 20), dv11 = Dv({}, 7, 21);
  const struct {
    const char* cls;
    QString xml;
    QString error;  // empty: valid
  } cases[] = {
      {"TN_F11.OO", oo431, "Не найден обязательный атрибут НаимЮЛ"},
      {"TN_F11_431.OO", oo431, ""},
      {"TN_F11.OO", ooNoKpp, "Не найден обязательный атрибут КППЮЛ"},
      {"TN_F12.OO", ooNoKpp, ""},
      {"TN_F12_431.OO", ooNoKpp, ""},
      {"TN_F8_44.OO", "<ОбъемОборота Наим=\"Р\">" + kAddr + "</ОбъемОборота>", ""},
      {"TN_F7_44.Sved", sved44, ""},
      {"TN_F8_44.Sved", sved44, ""},
      {"TN_F11.Sved", sved11, "Не найден обязательный узел Движение"},
      {"TN_F12.Sved", sved11, "Не найден обязательный узел Движение"},
      {"TN_F7_44.Dv", dv44, ""},
      {"TN_F8_44.DV", dv44, ""},
      {"TN_F11.Dv", dv11, "Не найден обязательный атрибут П100000000006"},
      {"TN_F11.Proizv", "<ПроизводителиИмпортеры ИдПроизвИмп=\"1\" П000000000004=\"А\" П000000000005=\"1\"/>",
       "Не найден обязательный атрибут ИДПроизвИмп"},
      {"TN_F11.Proizv", "<ПроизводителиИмпортеры ИДПроизвИмп=\"1\" П000000000004=\"А\" П000000000005=\"1\"/>", ""},
      {"TN_F7_44.Lic_Org",
       "<Лицензия><ВидДеят>06</ВидДеят><СерНомЛиц>1</СерНомЛиц><ДатаНачЛиц>1</ДатаНачЛиц></Лицензия>",
       "Не найден обязательный узел ДатаОконЛиц"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.xml.toStdString());
    auto tree = TNode::CreateFromString(TNodeClass(c.cls), QString(), c.xml, false);
    ASSERT_TRUE(tree);
    // Valid and TreeValid are combined, so that a fault in the node itself and one further down in
    // its tree both count.
    EXPECT_EQ(tree->Valid() && tree->TreeValid(), c.error.isEmpty()) << tree->GetErrors().toStdString();
    if (!c.error.isEmpty()) {
      EXPECT_TRUE(tree->GetErrors().contains(c.error)) << tree->GetErrors().toStdString();
    }
  }
  // Registered once; a second call files nothing.
  const auto attrs = NodeAttrInfos("TN_F11.Proizv");
  RegisterDeclNodes();
  EXPECT_EQ(NodeAttrInfos("TN_F11.Proizv").size(), attrs.size());
  for (const char* cls : {"TN_F2", "TN_F2.Sved", "TN_IDA", "TN_TovIDA", "TN_F5.Sved", "TN_F6.Inostr", "TN_F7.Zakupka"})
    EXPECT_FALSE(NodeAttrInfos(cls).empty() && NodeChildInfos(cls).empty()) << cls;
}

TEST_F(DeclRead, FormElevenOfTwentyTwentyOneBecomesFormSeven) {
  // The twelve columns get different values from 1 to 12, so a value that landed in the wrong
  // column would be recognised by its number.
  const QString moves = Dv({{6, "1"}, {7, "2"}, {8, "3"}, {9, "4"}, {11, "5"}, {12, "6"}, {13, "7"}, {15, "8"},
                            {16, "9"}, {17, "10"}, {18, "11"}, {21, "12"}});
  const QString blocks = Block11(Turnover11("200", "1", Supply11("05.02.2021", "Н-1", "1.50000"), moves));
  // Sign 3 of 2021 is the first quarter, so the file numbered 11 must be stored as form 7 for
  // period 20211, and read-only.
  EXPECT_EQ(Load(File11(blocks, "ПризПериодОтч=\"3\" ГодПериодОтч=\"2021\"")), "1");
  EXPECT_EQ(Rows("SELECT tip, period, korr, readonly FROM decl"), QStringList{"7|20211|0|1"});
  // Form 7 has one column where form 11 has p8 and p9, so p8 = 3 + 4 = 7, stored as 700000. The
  // columns after that move down by one: the file's 11 goes to p10, 12 to p11, and so on up to 21
  // in p20.
  EXPECT_EQ(Rows("SELECT p6, p7, p8, p10, p11, p12, p14, p15, p16, p17, p20 FROM decl_7_1"),
            QStringList{"100000|200000|700000|500000|600000|700000|800000|900000|1000000|1100000|1200000"});
  EXPECT_EQ(Rows("SELECT vozvrat, volume, ttn FROM decl_7_2"), QStringList{"0|150000|Н-1"});

  // The same blocks under the default period stay form 11. The call returns "1" again although a
  // second declaration is stored, so the result must not be taken for the declaration's id.
  EXPECT_EQ(Load(File11(blocks)), "1");
  EXPECT_EQ(Rows("SELECT tip, period FROM decl ORDER BY id"), (QStringList{"7|20211", "11|20204"}));
  // In form 11 the columns 8 and 9 stay apart, with 300000 and 400000.
  EXPECT_EQ(Rows("SELECT p6, p8, p9, p13, p21 FROM decl_11_1"), QStringList{"100000|300000|400000|700000|1200000"});
  EXPECT_EQ(Rows("SELECT l.ser, l.vidano FROM decl_11_2 t JOIN postav_lic l ON l.id=t.lic"), QStringList{"W-1|ФСРАР"});
  // The second read made no second organisation, producer or supplier.
  EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM org), (SELECT COUNT(*) FROM proizv), (SELECT COUNT(*) FROM postav), "
                 "(SELECT COUNT(*) FROM lic), (SELECT COUNT(*) FROM decl_lic)"),
            QStringList{"1|1|1|1|2"});
  // The name parts are joined with spaces, so a missing patronymic leaves one at the end. The
  // address always has ten parts, nine separators with empty places between them; tests that
  // prepare an organisation must imitate both.
  EXPECT_EQ(Rows("SELECT name, inn, kpp, phone, email, ruk, buh, address FROM org"),
            QStringList{"ООО Ромашка|7707083893|770701001|123|a@b.ru|Иванов Иван |Петрова Анна |, 77, , Москва, , , , , , "});
  EXPECT_EQ(Rows("SELECT l.ser, l.begin > 0 FROM lic l"), QStringList{"77РПА1|1"});
}

TEST_F(DeclRead, ProducerBlocksSumTheirMovesAndKeepForeignProducers) {
  // Three movements of one producer add up to 1.5 + 2 + 0.25 = 3.75 and give a single row. The
  // block of kind 999 refers to a producer that the references lack, yet the load succeeds, so
  // that kind is skipped before its producers are looked up; with kind 200 the same reference ends
  // the load.
  const QString blocks = Block11(Turnover11("200", "2", "", Dv({{6, "1.5"}}) + Dv({{6, "2"}}) + Dv({{6, "0.25"}})) +
                                 "<Оборот ПN=\"2\" П000000000003=\"999\"><СведПроизвИмпорт ПN=\"1\" ИдПроизвИмп=\"9\">" +
                                 Dv() + "</СведПроизвИмпорт></Оборот>");
  // A producer known with an empty KPP is found, not made again.
  dm->ExecSQL("INSERT INTO proizv (name, inn, kpp, inostr) VALUES ('Шато', 'FR123', '', 1)", true);
  EXPECT_EQ(Load(File11(blocks)), "1");
  // Producer number 2 of the file became id 1, the row inserted beforehand, so the match goes by
  // INN and KPP and not by the file's number.
  EXPECT_EQ(Rows("SELECT code, proizv, p6 FROM decl_11_1"), QStringList{"200|1|375000"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM proizv"), QStringList{"1"});
  // A new producer whose INN is no Russian INN is foreign; one with a valid INN is not.
  EXPECT_EQ(Load(File11(blocks).replace("FR123", "FR999")), "1");
  EXPECT_EQ(Load(File11(blocks).replace("FR123", kOrgInn)), "1");
  // The row inserted at the start is left out by id > 1. A missing KPP is stored as an empty
  // string, not as NULL, and the one name in the file fills both name columns.
  EXPECT_EQ(Rows("SELECT inn, IFNULL(kpp, 'NULL'), inostr, name, full_name FROM proizv WHERE id > 1 ORDER BY id"),
            (QStringList{"FR999||1|Шато|Шато", kOrgInn + "||0|Шато|Шато"}));
}

TEST_F(DeclRead, OrganisationDetailsAreAskedAboutBeforeAnythingIsWritten) {
  const QString own = Turnover11("200", "1", "", Dv({{6, "1"}}));
  // The first block has the organisation's name and KPP and a true flag. The others each depart
  // from that: another KPP, another name with the flag written as 1, and another name with no
  // turnover.
  const QString blocks = Block11(own) + Block11(own, "ООО Ромашка", "770799999") + Block11(own, "Склад", kOrgKpp, "1") +
                         Block11(own, "Пусто", kOrgKpp, "false");
  // Only another phone, and the file has none: nothing to ask.
  dm->ExecSQLFmt("INSERT INTO org (name, inn, kpp, phone, email, ruk, buh, address) VALUES ('ООО Ромашка', %s, %s, "
                 "'999', 'A@B.RU', 'Иванов Иван ', 'Петрова Анна ', ', 77, , Москва, , , , , , ')",
                 {kOrgInn, kOrgKpp}, true);
  // With the phone emptied, what differs is the phone that the program knows and the file lacks,
  // and the Latin case of the e-mail. Neither counts as a difference.
  const QString file = File11(blocks).replace("ТелОрг=\"123\"", "ТелОрг=\"\"");
  EXPECT_EQ(Load(file), "1");
  // The success message comes first, so no question was shown before it.
  EXPECT_EQ(p.ui.Texts().value(0), "Декларация успешно загружена!");
  // Own turnover, the file's other KPP, "Склад" (turnover "1") and the
  // block without turnover become units.
  EXPECT_EQ(Rows("SELECT IFNULL(p.name || '/' || p.kpp, 'org') FROM decl_podr d LEFT JOIN podr p ON p.id=d.podr "
                 "ORDER BY d.id"),
            (QStringList{"org", "ООО Ромашка/770799999", "Склад/770701001", "Пусто/770701001"}));

  // The file's KPP differs; declined, the program's KPP stays the organisation's.
  dm->ExecSQL("UPDATE org SET kpp='770700000', phone='999'", true);
  p.ui.Clear();
  // Queues the answer for the next question: 2 declines, 1 agrees.
  p.ui.answers = {2};
  EXPECT_EQ(Load(File11(Block11(own) + Block11(own, "ООО Ромашка", "770700000")).replace("ТелОрг=\"123\"", "ТелОрг=\"\"")),
            "1");
  EXPECT_EQ(p.ui.Texts().value(0), "Реквизиты организации в декларации отличаются от реквизитов организации в "
                                   "программе. Изменить реквизиты в программе?");
  // After the refusal the program's KPP 770700000 decides which block is the organisation's. The
  // block with the file's own KPP becomes a unit and the second block belongs to the organisation,
  // the reverse of what the file says.
  EXPECT_EQ(Rows("SELECT IFNULL(p.name || '/' || p.kpp, 'org') FROM decl_podr d LEFT JOIN podr p ON p.id=d.podr "
                 "WHERE d.decl=2 ORDER BY d.id"),
            (QStringList{"ООО Ромашка/770701001", "org"}));
  EXPECT_EQ(Rows("SELECT kpp, phone FROM org"), QStringList{"770700000|999"});
  // Agreed: every detail from the file, the empty phone included.
  p.ui.answers = {1};
  EXPECT_EQ(Load(File11(Block11(own)).replace("ТелОрг=\"123\"", "ТелОрг=\"\"")), "1");
  // An empty phone alone raises no question, but once the change is agreed to, the empty value
  // replaces the old one as well.
  EXPECT_EQ(Rows("SELECT kpp, phone FROM org"), QStringList{"770701001|"});
}

// The whole file is checked before the question about the organisation is
// asked and before anything is written.
TEST_F(DeclRead, AFileIsCheckedWholeBeforeTheQuestionIsAsked) {
  // The name differs from the one in the file, so a load that gets far enough has to ask.
  dm->ExecSQLFmt("INSERT INTO org (name, inn, kpp) VALUES ('ООО Другое', %s, %s)", {kOrgInn, kOrgKpp}, true);
  const QStringList before = Counts();
  const QString first = Turnover11("200", "1", Supply11("05.11.2020", "Н-1", "1"), Dv({{6, "1"}}));
  // The bad date stands in the second block, after a block that is in order, so a reader that
  // stored blocks while checking them would have written the first by then.
  const QString file = File11(Block11(first) + Block11(Turnover11("200", "1", Supply11("31.02.2020", "Н-2", "1"), Dv()),
                                                       "Склад"));
  p.ui.answers = {1};
  EXPECT_EQ(Load(file), "");
  // The list holds the error alone: the question was not asked although an answer stood ready.
  EXPECT_EQ(p.ui.Texts(), QStringList{"Неверная дата накладной 31.02.2020"});
  EXPECT_FALSE(dm->InTransaction());
  EXPECT_EQ(Counts(), before);
  // Mended, the same file asks, then stores.
  p.ui.Clear();
  p.ui.answers = {1};
  // The mended date is a real one but lies outside the declared quarter, and the file is still
  // accepted; the date is not held against the period.
  EXPECT_EQ(Load(QString(file).replace("31.02.2020", "28.02.2020")), "1");
  EXPECT_EQ(p.ui.Texts().value(0), "Реквизиты организации в декларации отличаются от реквизитов организации в "
                                   "программе. Изменить реквизиты в программе?");
  EXPECT_EQ(p.ui.Texts().value(1), "Декларация успешно загружена!");
  // Agreeing took the name from the file, and that happened in the same load that stored the rows.
  EXPECT_EQ(Rows("SELECT name FROM org"), QStringList{"ООО Ромашка"});
  EXPECT_EQ(Rows("SELECT ttn FROM decl_11_2 ORDER BY id"), (QStringList{"Н-1", "Н-2"}));
}

// The rows of a branch file go to the unit chosen by the caller. The name and KPP in the file,
// Филиал and 770755555, match no unit of the program and make no new one.
TEST_F(DeclRead, BranchFilesAddToTheChosenUnit) {
  const QString file = Put(File11(Block11(Turnover11("200", "1", Supply11("05.11.2020", "Н-1", "1.00000"),
                                                     Dv({{6, "1"}, {15, "0.5"}})),
                                          "Филиал", "770755555")));
  dm->ExecSQLFmt("INSERT INTO org (id, name, inn, kpp) VALUES (1, 'ООО Ромашка', %s, %s)", {kOrgInn, kOrgKpp}, false);
  dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (5, 1, 'Магазин', '770702002')", false);
  dm->ExecSQL("INSERT INTO proizv (id, name, inn, kpp) VALUES (1, 'Завод', '5001007322', '500101001')", false);
  // Four targets: a form 11 that can be changed, one of form 12, one of form 2, and a form 11 that
  // is read-only. The last three serve for the refusals.
  dm->ExecSQL("INSERT INTO decl (id, org, tip, period, korr, recalc, readonly) VALUES (1, 1, '11', 20204, 0, 0, 0), "
              "(2, 1, '12', 20204, 0, 0, 0), (3, 1, '2', 20204, 0, 0, 0), (4, 1, '11', 20204, 0, 0, 1)",
              false);
  // The small values 100 and 7 are there before the first file, so the sums show whether rows are
  // added to or overwritten.
  dm->ExecSQL("INSERT INTO decl_11_1 (decl, podr, code, proizv, p6, p15) VALUES (1, 5, '200', 1, 100, 7)", true);

  EXPECT_TRUE(AddDeclBranchFile("1", "5", file));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Декларация успешно добавлена в исходную!"});
  EXPECT_TRUE(AddDeclBranchFile("1", "5", file));
  // Adding is not idempotent. The file brings 100000 and 50000, so after two rounds p6 = 100 +
  // 200000 and p15 = 7 + 100000, still in one row.
  EXPECT_EQ(Rows("SELECT podr, code, proizv, p6, p15 FROM decl_11_1"), QStringList{"5|200|1|200100|100007"});
  // Supply lines are appended and not merged, so the second round leaves the same invoice twice.
  EXPECT_EQ(Rows("SELECT podr, ttn, volume, lic IS NOT NULL FROM decl_11_2"),
            (QStringList{"5|Н-1|100000|1", "5|Н-1|100000|1"}));
  EXPECT_EQ(Rows("SELECT podr FROM decl_podr WHERE decl=1"), QStringList{"5"});
  // The flag is raised because the added rows change the figures of the declaration.
  EXPECT_EQ(Rows("SELECT recalc FROM decl WHERE id=1"), QStringList{"1"});
  // To the organisation itself: a NULL unit is listed once.
  EXPECT_TRUE(AddDeclBranchFile("1", "", file));
  EXPECT_TRUE(AddDeclBranchFile("1", "", file));
  // In SQL, NULL = NULL is not true, so a plain comparison would miss the organisation's entry and
  // insert it again in the second round.
  EXPECT_EQ(Rows("SELECT IFNULL(podr, 'NULL') FROM decl_podr WHERE decl=1 ORDER BY id"), (QStringList{"5", "NULL"}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_11_1 WHERE podr IS NULL"), QStringList{"1"});

  const QStringList before = Counts();
  const QString f37 = Put(File11("").replace("НомФорм=\"11\"", "НомФорм=\"37\""));
  // Its own sum fits; added to the unit's row it would not.
  const QString huge = Put(File11(Block11(Turnover11("200", "1", "", Dv({{6, "92233720368547"}})), "Филиал", "770755555")));
  const struct {
    QString decl, file, message;
  } refused[] = {
      {"", file, "Не выбрана декларация"},
      {"4", file,
       "Декларация закрыта от изменений! Для корректировки уберите флажок Только для чтения в форме декларации"},
      {"1", f37, "Тип загружаемой декларации не соответствует типу исходной!"},
      {"2", file, "Тип загружаемой декларации не соответствует типу исходной!"},
      {"3", file, "Тип загружаемой декларации не соответствует типу исходной!"},
      {"1", huge,
       "Слишком большое значение в декларации: подразделение «Филиал», вид продукции 200, производитель с кодом 1"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.decl.toStdString());
    p.ui.Clear();
    EXPECT_FALSE(AddDeclBranchFile(r.decl, "5", r.file));
    // The whole list is compared, so a refusal shows one message and no success after it.
    EXPECT_EQ(p.ui.Texts(), QStringList{r.message});
  }
  // Taken after all the refusals together; the overflow case in particular must not leave supplies
  // or producers behind.
  EXPECT_EQ(Counts(), before);
}

TEST_F(DeclRead, OlderFormsGoToFormsTwoThreeAndFour) {
  const QString org =
      "<Документ><Организация><Реквизиты Наим=\"ООО Ромашка\" ТелОрг=\"1\" EmailОтпр=\"e\">" + kAddr +
      "<ЮЛ ИННЮЛ=\"" + kOrgInn + "\" КППЮЛ=\"" + kOrgKpp +
      "\"/></Реквизиты><ОтветЛицо><Руководитель><Фамилия>И</Фамилия><Имя>И</Имя></Руководитель><Главбух>"
      "<Фамилия>П</Фамилия><Имя>А</Имя></Главбух></ОтветЛицо><Деятельность/></Организация>";
  // Wraps a turnover in a file of format 4.20. Sign 6 of 2019 is the second quarter, so the
  // declarations below have period 20192. The KPP is a parameter, because another one turns the
  // block into that of a unit.
  auto file = [&](const QString& code, const QString& refs, const QString& turnover, const QString& kpp = kOrgKpp) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Файл ДатаДок=\"1\" ВерсФорм=\"4.20\" НаимПрог=\"т\">"
           "<ФормаОтч НомФорм=\"" + code + "\" ПризПериодОтч=\"6\" ГодПериодОтч=\"2019\"><Первичная/></ФормаОтч>" +
           refs + org + "<ОбъемОборота Наим=\"ООО Ромашка\" КППЮЛ=\"" + kpp + "\" НаличиеОборота=\"false\">" + kAddr +
           turnover + "</ОбъемОборота></Документ></Файл>";
  };
  // Code 05: one row per producer block; the file's 18th column goes to p19.
  QString sved = "<СведПроизвИмпорт ПN=\"1\" П000000000004=\"Завод\" П000000000005=\"5001007322\" "
                 "П000000000006=\"500101001\"";
  // Column n holds the number n, so the stored row tells which file column each value came from.
  for (int nn = 7; nn <= 25; ++nn) sved += QStringLiteral(" П0000000000%1=\"%2\"").arg(nn, 2, 10, QLatin1Char('0')).arg(nn);
  sved += "/>";
  EXPECT_EQ(Load(file("05", "<Справочники/>", "<Оборот ПN=\"1\" П000000000003=\"200\">" + sved + "</Оборот>")), "1")
      << p.ui.Texts().join('\n').toStdString();
  EXPECT_EQ(Rows("SELECT tip, period, readonly FROM decl"), QStringList{"2|20192|1"});
  // Up to column 17 the numbers agree. Then p18 has no source and gets 0, and the rest move up by
  // one: file column 18 goes to p19, 20 to p21, 21 to p22, 22 to p23 and 25 to p26.
  EXPECT_EQ(Rows("SELECT IFNULL(podr, 'NULL'), p7, p8, p9, p10, p12, p13, p14, p16, p17, p18, p19, p21, p22, p23, p26 "
                 "FROM decl_2"),
            QStringList{"NULL|700000|800000|900000|1000000|1200000|1300000|1400000|1600000|1700000|0|1800000|2000000|"
                        "2100000|2200000|2500000"});

  // Code 06: a buyer under two producers gets one address; a foreign buyer
  // keeps its number as INN.
  const QString refs6 =
      "<Справочники><Контрагенты ИдКонтр=\"1\" П000000000007=\"Покупатель\"><Резидент><П000000000008>"
      "<КодСтраны>643</КодСтраны><КодРегион>50</КодРегион></П000000000008><ЮЛ П000000000009=\"7702070139\" "
      "П000000000010=\"770201001\"/></Резидент></Контрагенты><Контрагенты ИдКонтр=\"2\" П000000000007=\"Foreign\">"
      "<Иностр Номер=\"DE77\"><П000000000081>276</П000000000081><П000000000082>Berlin</П000000000082></Иностр>"
      "</Контрагенты><ПроизводителиИмпортеры ИдПроизвИмп=\"1\" П000000000004=\"Завод\" П000000000005=\"5001007322\"/>"
      "<ПроизводителиИмпортеры ИдПроизвИмп=\"2\" П000000000004=\"Шато\" П000000000005=\"FR1\"/></Справочники>";
  // The tag decides between a delivery and a return, while the attributes are the same for both.
  auto poluch = [](const QString& id, const QString& date, const QString& tag) {
    return "<Получатель ПN=\"1\" ИдПолучателя=\"" + id + "\"><" + tag + " П000000000018=\"" + date +
           "\" П000000000019=\"Н\" П000000000020=\"\" П000000000021=\"1.5\"/></Получатель>";
  };
  // Buyer 1 occurs under both producers, the second time in a return. The date of that return is a
  // parameter, so the last use can spoil it after two good deliveries.
  auto turnover6 = [&](const QString& date) {
    return "<Оборот ПN=\"1\" П000000000003=\"200\"><СведПроизвИмпорт ПN=\"1\" ИдПроизвИмп=\"1\">" +
           poluch("1", "01.05.2019", "Поставка") + poluch("2", "02.05.2019", "Поставка") +
           "</СведПроизвИмпорт><СведПроизвИмпорт ПN=\"2\" ИдПроизвИмп=\"2\">" + poluch("1", date, "Возврат") +
           "</СведПроизвИмпорт></Оборот>";
  };
  EXPECT_EQ(Load(file("06", refs6, turnover6("03.05.2019"), "770700001")), "1") << p.ui.Texts().join('\n').toStdString();
  // Two addresses for three movements: buyer 1 is entered once. For the foreign buyer the text
  // Berlin is stored without the country code 276.
  EXPECT_EQ(Rows("SELECT p.inn, IFNULL(p.kpp, ''), p.inostr, a.address FROM decl_kontr_addr a JOIN postav p ON "
                 "p.id=a.kontr ORDER BY a.id"),
            (QStringList{"7702070139|770201001|0|, 50, , , , , , , , ", "DE77||1|Berlin"}));
  EXPECT_EQ(Rows("SELECT vozvrat, p12 > 0, p13, p15 FROM decl_3 ORDER BY id"),
            (QStringList{"0|1|Н|150000", "0|1|Н|150000", "1|1|Н|150000"}));
  // The KPP passed for this file differs from the organisation's, so the block is stored as a unit
  // under the same name.
  EXPECT_EQ(Rows("SELECT p.name, p.kpp FROM decl_podr d JOIN podr p ON p.id=d.podr WHERE d.decl=2"),
            QStringList{"ООО Ромашка|770700001"});
  const QStringList before = Counts();
  p.ui.Clear();
  // May has no day 32. The message speaks of a return and not of an invoice, so the kind of
  // movement chooses the wording.
  EXPECT_EQ(Load(file("06", refs6, turnover6("32.05.2019"))), "");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Неверная дата возврата 32.05.2019"});
  EXPECT_EQ(Counts(), before);

  // Code 07: suppliers and purchases into form 4; read twice, two declarations.
  const QString refs7 =
      "<Справочники><Поставщики ИдПостав=\"1\" П000000000007=\"Оптовик\"><Резидент><П000000000008>"
      "<КодСтраны>643</КодСтраны><КодРегион>77</КодРегион></П000000000008><ЮЛ П000000000009=\"7702070139\" "
      "П000000000010=\"770201001\"/></Резидент></Поставщики><ПроизводителиИмпортеры ИдПроизвИмп=\"1\" "
      "П000000000004=\"Завод\" П000000000005=\"5001007322\"/></Справочники>";
  const QString turnover7 =
      "<Оборот ПN=\"1\" П000000000003=\"200\"><СведПроизвИмпорт ПN=\"1\" ИдПроизвИмп=\"1\"><Поставщик ПN=\"1\" "
      "ИдПоставщика=\"1\"><Закупка П000000000018=\"01.05.2019\" П000000000019=\"З-1\" П000000000020=\"\" "
      "П000000000021=\"2\"/></Поставщик></СведПроизвИмпорт></Оборот>";
  EXPECT_EQ(Load(file("07", refs7, turnover7)), "1");
  // Loading the same file again is not refused and replaces nothing, as the two rows below show.
  EXPECT_EQ(Load(file("07", refs7, turnover7)), "1");
  EXPECT_EQ(Rows("SELECT d.tip, f.vozvrat, f.p19, f.p21 FROM decl_4 f JOIN decl d ON d.id=f.decl"),
            (QStringList{"4|0|З-1|200000", "4|0|З-1|200000"}));
  // Addresses belong to a declaration, not to the supplier, so the one supplier has an entry under
  // each of the two.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_kontr_addr a JOIN decl d ON d.id=a.decl WHERE d.tip='4'"), QStringList{"2"});
}

TEST(DeclReadValues, ValueDiffersByTrimmedTextAndLatinCase) {
  // The comparison is not symmetric: an empty value in the file is no difference, an empty one in
  // the program is. Case is ignored for Latin letters but not for Cyrillic ones, and spaces at the
  // ends do not count.
  const struct {
    const char *program, *file;
    bool differs;
  } cases[] = {{"abc", "ABC", false}, {"Ромашка", "РОМАШКА", true}, {"x", "  ", false},
               {" x ", "x", false},   {"", "y", true},              {"a@B.ru", "A@b.RU ", false}};
  for (const auto& c : cases) EXPECT_EQ(ValueDiffers(c.program, c.file), c.differs) << c.program << " / " << c.file;
}

TEST(DeclReadValues, AddressDiffersPartByPart) {
  // The parts are compared one by one after trimming, with an empty part in the file passed over.
  // An address with fewer than ten parts counts as having the rest empty, so "101000,77,,Москва"
  // agrees with a file of blanks, but a city in the file differs from an empty one in the program.
  const struct {
    const char *program, *file;
    bool differs;
  } cases[] = {{"", ", , , , , , , , , ", false},
               {"101000,77,,Москва,,Тверская ул,1,,,", "101000, 77, , Москва, , Тверская ул, 1, , , ", false},
               {"101000,77,,Москва", ", , , , , , , , , ", false},
               {"", ", , , Тверь, , , , , , ", true},
               {"101000,77,,Москва", "101000, 77, , Тверь, , , , , , ", true},
               {", , , Moscow", ", , , MOSCOW, , , , , , ", false},
               {", , , Москва", ", , , МОСКВА, , , , , , ", true}};
  for (const auto& c : cases) EXPECT_EQ(AddressDiffers(c.program, c.file), c.differs) << c.program << " / " << c.file;
}
