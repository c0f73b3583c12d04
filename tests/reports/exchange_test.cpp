// The load from an exchange file and the unload into one, through the
// exchange page's buttons.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QXmlStreamReader>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/datamodule_records.h"
#include "core/imported_file.h"
#include "core/misc_dates.h"
#include "core/xml_cp1251.h"
#include "refbooks/doc_save.h"
#include "refbooks/rests.h"
#include "reports/exchange_unload.h"
#include "reports/forms/page_1c.h"
#include "support/egais_page_context.h"
#include "support/full_disk.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "utm/utm_marks.h"

// Texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Two marks of 68 characters that the fixture file lists as not written off. They differ only in
// the last digit of the number after 22N.
const char* const kMark1 = "22N00001ABCDEFGHIJKLMNOPQRST0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
const char* const kMark2 = "22N00002ABCDEFGHIJKLMNOPQRST0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

// Returns the bytes as they are, so that tests can damage or reorder them before loading. If the
// file does not open, the failure is recorded and the result is empty.
QByteArray Fixture() {
  QFile f(FixturePath("exchange/1c.xml"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

int Count(const char* table) { return dm->GetFirstValue(TSqlText(QStringLiteral("SELECT COUNT(*) FROM ") + table), "0").toInt(); }

// What the load writes, by natural keys: the same in any database.
QStringList Snapshot() {
  // Rows refer to one another by INN, series or name in place of ids, and each query is sorted,
  // because another database may number the same rows differently. The left joins keep rows whose
  // reference is empty, so a lost link shows up as NULL.
  QStringList s;
  s << Rows("SELECT inn, kpp, name, full_name, inostr, fsrar_id FROM proizv ORDER BY inn");
  s << Rows("SELECT inn, kpp, name, full_name, inostr, vid, fsrar_id FROM postav ORDER BY inn");
  s << Rows("SELECT postav.inn, ser, vidano, begin, end FROM postav_lic JOIN postav ON postav.id=postav_lic.postav "
            "ORDER BY ser");
  s << Rows("SELECT g.name, p.name FROM goods_group g LEFT JOIN goods_group p ON p.id=g.parent ORDER BY g.name");
  s << Rows("SELECT goods.name, goods.code, barcode, alccode, vid, goods_group.name, proizv.inn, volume, price, "
            "not_alco, gradus, nds, taxs FROM goods LEFT JOIN goods_group ON goods_group.id=goods.parent "
            "LEFT JOIN proizv ON proizv.id=goods.proizv ORDER BY goods.name");
  s << Rows("SELECT tip, num, date, podr.name, pol.name, postav.inn, postav_lic.ser, ttn, itogo FROM doc "
            "LEFT JOIN podr ON podr.id=doc.podr LEFT JOIN podr pol ON pol.id=doc.podr_pol "
            "LEFT JOIN postav ON postav.id=doc.postav LEFT JOIN postav_lic ON postav_lic.id=doc.lic "
            "ORDER BY tip, num, date");
  s << Rows("SELECT doc.tip, doc.num, doc_table.num, goods.name, amount, doc_table.price, sum, gtd FROM doc_table "
            "JOIN doc ON doc.id=doc_table.doc JOIN goods ON goods.id=doc_table.goods ORDER BY doc.tip, doc.num, "
            "doc_table.num");
  s << Rows("SELECT new_marks.marka, podr.name, unreg_marks.date, unreg_marks.price FROM unreg_marks "
            "JOIN new_marks ON new_marks.id=unreg_marks.marka LEFT JOIN podr ON podr.id=unreg_marks.podr "
            "ORDER BY new_marks.marka");
  return s;
}

// Every table a load may touch, whole.
QStringList Everything() {
  // Takes the ids in as well, unlike Snapshot, so two results can be compared only within one
  // database. It shows that a refused or repeated load changed nothing at all.
  QStringList s;
  for (const char* t : {"proizv", "postav", "postav_lic", "goods_group", "goods", "doc", "doc_table", "doc_settings",
                        "rests", "unreg_marks", "new_marks", "utm_ttn"})
    s << Rows(QStringLiteral("SELECT * FROM ") + t);
  return s;
}

class ExchangeTest : public ::testing::Test {
 protected:
  ExchangeTest() { Start(); }

  void Start() {
    // The page goes first because it works on the program's database, and the old program goes
    // before the new one is built, since both use the global dm.
    page.reset();
    program.reset();
    program = std::make_unique<TTestProgram>();
    dm->ExecSQL("INSERT INTO org (id, name, inn, kpp) VALUES (1, \"ООО Ромашка\", \"7701000001\", \"770101001\")",
                false);
    dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (1, 1, \"770101002\", \"Магазин 1\")", false);
    dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (2, 1, \"770101003\", \"Магазин 2\")", true);
    // The context is a member that outlives a restart, so the organisation is reset and read again
    // from the new database before the page is built on it.
    ctx.org = TOrg();
    dm->GetOrg("1", ctx.org);
    ctx.podrs.Load("1");
    page = std::make_unique<TPage1C>(ctx);
    QStringList items;
    // Item 0 is the organisation itself, and items 1 and 2 are the two shops. The podr arguments
    // of Load and Unload are these indexes, which here match the ids of the shops.
    ctx.podrs.FillItems(items, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
    for (QComboBox* cb : {page->cbPodr4, page->cbPodr7}) cb->addItems(items);
    page->LoadLayout();
  }

  TScriptedUI& Ui() { return program->ui; }

  // Writes into the fixture's folder, which outlives Start, so a file made with one database can
  // be loaded into the next. The file is closed on return, before its path is used.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Answers set before it stay for it.
  void Load(const QString& path, int podr = 1) {
    // Clear empties the scripted answers along with the boxes of the last run, so they are put
    // aside and set again. Afterwards Texts holds only what this load showed.
    const QList<int> answers = Ui().answers;
    Ui().Clear();
    Ui().answers = answers;
    page->edFile1C->setText(path);
    page->cbPodr4->setCurrentIndex(podr);
    page->btnImport1CClick();
  }
  void LoadBytes(const QByteArray& bytes, int podr = 1) { Load(Write("in.xml", bytes), podr); }

  QStringList Lines() const {
    const QString text = page->InfoMemo->toPlainText();
    // Splitting an empty text would give a list of one empty line, so an empty memo is answered
    // with an empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }

  // Success is read from the box that the user sees. The default period, January 2024, covers the
  // documents and marks of the fixture file. Scripted answers are dropped here, unlike in Load.
  bool Unload(const QString& path, int podr = 1, QDate from = QDate(2024, 1, 1), QDate to = QDate(2024, 1, 31)) {
    Ui().Clear();
    page->edFile1CExp->setText(path);
    page->cbPodr7->setCurrentIndex(podr);
    page->DateEdit7->setDate(from);
    page->DateEdit8->setDate(to);
    page->btnExportC1Click();
    return Ui().Texts().contains("Выгрузка завершена!");
  }

  QString Id(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }

  QTemporaryDir dir;
  std::unique_ptr<TTestProgram> program;
  TTestEgaisContext ctx;
  // Declared last and so destroyed first, while the context and the program it works on still
  // stand.
  std::unique_ptr<TPage1C> page;
};

QString Masked(QString xml) {
  // Ids are handed out by each database and the unload date is the day of the run, so their values
  // are blanked while the attribute names stay: Группа="3" becomes Группа="". What remains must be
  // the same in two unloads of the same data.
  static const QRegularExpression ids(
      QStringLiteral("(ДатаВыгрузки|Ид|Родитель|Группа|Производитель|Поставщик|Лицензия)=\"[^\"]*\""));
  return xml.replace(ids, QStringLiteral("\\1=\"\""));
}

QString ReadText(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST_F(ExchangeTest, PageHasTheThreeTabs) {
  ASSERT_EQ(page->pc1C->count(), 3);
  EXPECT_EQ(page->pc1C->tabText(0), "Загрузка из файла");
  EXPECT_EQ(page->pc1C->tabText(1), "Выгрузка в файл");
  EXPECT_EQ(page->pc1C->tabText(2), "Обмен с кассами");
  // The search by AlcCode is shown ticked but cannot be turned off; a later case shows that it
  // works even with the other search switches off.
  EXPECT_TRUE(page->cbSeekAlcCode->isChecked());
  EXPECT_FALSE(page->cbSeekAlcCode->isEnabled());
  // Hidden until there is something to tell; a load brings it up.
  EXPECT_TRUE(page->Panel39->isHidden());
  // Eight kinds of documents as items 0 to 7, then all goods and marks. The unload tests tick
  // items by these indexes.
  ASSERT_EQ(page->ExportDocs.size(), 10);
  for (QCheckBox* c : page->ExportDocs) EXPECT_TRUE(c->isChecked());
  EXPECT_TRUE(page->HtmlPanelImport->toHtml().contains("1C") || page->HtmlPanelImport->toPlainText().contains("1С"));
  int shown = 0;
  // The callback of an added tab runs when the tab is turned to, and again on Refresh while it is
  // the current one.
  page->AddTab(new QWidget, "Четвертая", [&] { ++shown; });
  page->pc1C->setCurrentIndex(3);
  EXPECT_EQ(shown, 1);
  page->Refresh();
  EXPECT_EQ(shown, 2);
}

TEST_F(ExchangeTest, LoadOfA1CFile) {
  Load(FixturePath("exchange/1c.xml"));
  EXPECT_EQ(Ui().Texts(), QStringList{"Импорт завершен!"});
  // Gaps such as a missing volume or waybill number are reported line by line and do not stop the
  // load; the box above still says that it finished.
  EXPECT_EQ(Lines(), (QStringList{
                         "Для товара Водка с Ид T4 и кодом алкогольной продукции 200 не указан производитель",
                         "Для товара Водка с Ид T4 и кодом алкогольной продукции 200 не указан объем",
                         "В документе Закупка № 2 от 11.01.2024 не указан номер ТТН",
                         "В документе закупка № 3 от 11.01.2024 не указан номер ТТН",
                     }));
  EXPECT_FALSE(page->Panel39->isHidden());
  // The foreign producer has no KPP and is stored with the flag 1; its INN is a text, not a
  // number.
  EXPECT_EQ(Rows("SELECT id, inn, kpp, name, full_name, inostr FROM proizv"),
            (QStringList{"1|7702000001|770201001|ЗАО Винзавод|ЗАО Винзавод|0",
                         "2|FR12345||Chateau Margaux|Chateau Margaux|1"}));
  EXPECT_EQ(Rows("SELECT id, inn, kpp, name, full_name, inostr, vid FROM postav"),
            QStringList{"1|7703000001|770301001|ООО Поставка|ООО Поставка|0|0"});
  EXPECT_EQ(Rows("SELECT id, postav, ser, vidano, begin, end FROM postav_lic"),
            (QStringList{QStringLiteral("1|1|77РПА0000001|ФС РАР|%1|%2")
                             .arg(DateToUnix(QDate(2020, 1, 1)))
                             .arg(DateToUnix(QDate(2020, 12, 31))),
                         QStringLiteral("2|1|77РПА0000002|ФС РАР|%1|%2")
                             .arg(DateToUnix(QDate(2021, 1, 1)))
                             .arg(DateToUnix(QDate(2099, 12, 31)))}));
  // The parent is stored as the database id: "Вино" points to row 1, which the file knows as G1. A
  // group without a parent gets NULL.
  EXPECT_EQ(Rows("SELECT id, name, parent FROM goods_group"),
            (QStringList{"1|Алкоголь|NULL", "2|Вино|1", "3|Прочее|NULL"}));
  // The volume is a floating-point column, so it is printed with four decimals to compare
  // reliably. NULL is kept apart from zero: the bag has no volume at all, while the vodka without
  // one in the file is stored as 0.
  EXPECT_EQ(Rows("SELECT id, name, code, barcode, alccode, vid, parent, proizv, CASE WHEN volume IS NULL THEN 'NULL' ELSE printf('%.4f', volume) END, price, "
                 "not_alco, gradus, nds, taxs FROM goods"),
            (QStringList{"1|Вино красное|101|4600000000011|0000000000000000001|403|2|1|0.7500|500.00|0|12|20|0",
                         "2|Вино белое|102|3000000000012|0000000000000000002|403|2|2|0.5000|1200|0|11.5|20|0",
                         "3|Пакет|900||NULL||3|NULL|NULL|5|1||20|0",
                         "4|Водка|||0000000000000000004|200|1|NULL|0.0000||0|||"}));
  // Dates are kept as seconds at the start of the day, so the expected rows count on from 10
  // January in steps of 86400.
  const qint64 d10 = DateToUnix(QDate(2024, 1, 10));
  const qint64 day = 86400;
  // The eight kinds map to tip 0 to 7, and document 3, spelt in lower case in the file, is a
  // purchase like the first two. The last column is the sum of the rows: 3000 + 3603 = 6603 for
  // document 1. The transfer alone has a receiving shop.
  EXPECT_EQ(Rows("SELECT id, tip, num, date, org, podr, podr_pol, postav, lic, ttn, itogo FROM doc"),
            (QStringList{QStringLiteral("1|0|1|%1|1|1|NULL|1|1|ТТН-1|6603").arg(d10),
                         QStringLiteral("2|0|2|%1|1|1|NULL|1|2||100").arg(d10 + day),
                         QStringLiteral("3|0|3|%1|1|1|NULL|1|2||1").arg(d10 + day),
                         QStringLiteral("4|1|4|%1|1|1|NULL|1|NULL||300").arg(d10 + 2 * day),
                         QStringLiteral("5|2|5|%1|1|1|NULL|NULL|NULL||1015").arg(d10 + 2 * day),
                         QStringLiteral("6|3|6|%1|1|1|NULL|NULL|NULL||500").arg(d10 + 3 * day),
                         QStringLiteral("7|4|7|%1|1|1|NULL|NULL|NULL||150.5").arg(d10 + 3 * day),
                         QStringLiteral("8|5|8|%1|1|1|NULL|NULL|NULL||5").arg(d10 + 4 * day),
                         QStringLiteral("9|6|9|%1|1|1|2|NULL|NULL||1200").arg(d10 + 4 * day),
                         QStringLiteral("10|7|10|%1|1|1|NULL|NULL|NULL||0").arg(d10 + 5 * day)}));
  // Three samples: a purchase with a customs number in its second row, a row of half a unit (0.5
  // at 301 gives 150.50), and the correction, whose row has neither price nor sum.
  EXPECT_EQ(Rows("SELECT doc, num, goods, amount, price, sum, gtd FROM doc_table WHERE doc IN (1, 7, 10)"),
            (QStringList{"1|1|1|10|300|3000|", "1|2|2|6|600.5|3603|10000000/010124/0000001",
                         "7|1|2|0.5|301|150.50|", "10|1|3|50|||"}));
  EXPECT_EQ(Count("doc_table"), 12);
  // A mark keeps the time of day: the first is dated 14 January, 15:30, the second is at midnight
  // of the 15th.
  EXPECT_EQ(Rows("SELECT org, podr, date, marka, price FROM unreg_marks ORDER BY date"),
            (QStringList{QStringLiteral("1|1|%1|%2|500").arg(d10 + 4 * day + 15 * 3600 + 30 * 60).arg(GetMarkId(kMark1)),
                         QStringLiteral("1|1|%1|%2|1200").arg(d10 + 5 * day).arg(GetMarkId(kMark2))}));
  EXPECT_EQ(Id(QStringLiteral("SELECT marka FROM new_marks WHERE id=%1").arg(GetMarkId(kMark1))), kMark1);
  // The stock in hand is worked out from the loaded documents, so a wrong sign or kind would show
  // here even if the document rows looked right.
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "1"), 8);    // +10 -1 -2 +1
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "2"), 5.5);  // +6 +0.5 -1
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "2", "2"), 1);    // the transfer's receiver
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "3"), 50);   // the correction
  // The load has committed its own work, and nothing is left waiting for a later commit.
  EXPECT_FALSE(dm->InTransaction() && dm->PendingCommit);
}

TEST_F(ExchangeTest, RoundTripThroughTheUnload) {
  // The producers' and suppliers' FSRAR_ID travel: a stored row without one
  // takes the file's, a stored one stays.
  dm->ExecSQL("INSERT INTO proizv (inn, kpp, name, full_name, inostr) VALUES ('7702000001', '770201001', "
              "'Винзавод', 'Винзавод', 0)",
              false);
  dm->ExecSQL("INSERT INTO proizv (inn, kpp, name, full_name, inostr, fsrar_id) VALUES ('FR12345', '', "
              "'Chateau', 'Chateau', 1, '030000000003')",
              true);
  // The file is altered so that each outcome occurs. The stored 7702000001 has no FSRAR_ID and
  // takes the file's; FR12345 has one and keeps it against the file's 050000000005; the supplier
  // is new and comes with its own.
  QByteArray bytes = Fixture();
  bytes.replace("FSRAR_ID=\"\"", "FSRAR_ID=\"020000000002\"");
  bytes.replace("ИНН=\"FR12345\"", "ИНН=\"FR12345\" FSRAR_ID=\"050000000005\"");
  LoadBytes(bytes);
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  EXPECT_EQ(Rows("SELECT inn, fsrar_id FROM proizv ORDER BY id"),
            (QStringList{"7702000001|010000000001", "FR12345|030000000003"}));
  EXPECT_EQ(Rows("SELECT inn, fsrar_id FROM postav ORDER BY id"), QStringList{"7703000001|020000000002"});
  // Taken after the first load, to be compared with a load of our own unload into an empty
  // database.
  const QStringList first = Snapshot();
  const QString fileA = dir.filePath("a.xml");
  for (QCheckBox* c : page->ExportDocs) c->setChecked(true);
  ASSERT_TRUE(Unload(fileA)) << Ui().Texts().join("; ").toStdString();
  EXPECT_EQ(Ui().Texts(), QStringList{"Выгрузка завершена!"});
  for (const char* id : {"010000000001", "030000000003", "020000000002"})
    EXPECT_TRUE(ReadText(fileA).contains(QStringLiteral("FSRAR_ID=\"%1\"").arg(id))) << id;

  Start();  // a second fresh database
  // The file comes from this program now, so the load must read all that the unload writes.
  Load(fileA);
  EXPECT_EQ(Ui().LastText(), "Импорт завершен!") << Ui().Texts().join("; ").toStdString() << Lines().join("\n").toStdString();
  EXPECT_EQ(Snapshot(), first);
  const QString fileB = dir.filePath("b.xml");
  ASSERT_TRUE(Unload(fileB));
  // A second unload from the second database closes the circle. Ids may have been numbered anew,
  // hence the mask; the order of the elements and the rest of the attributes have to agree.
  EXPECT_EQ(Masked(ReadText(fileB)), Masked(ReadText(fileA)));
}

TEST_F(ExchangeTest, BadFilesLeaveEverythingAsItWas) {
  const QByteArray good = Fixture();
  // Each case changes one place of the valid file from one text to another. It names the boxes
  // expected and the last lines of the page's memo; a format error is told in a box and adds no
  // line.
  struct Case {
    const char* what;
    QByteArray from, to;
    QStringList boxes;
    QStringList lines;
  };
  const QString end = QStringLiteral("Импорт прерван!");
  // Needed twice: to find the two groups in the right order and to put the child before its
  // parent, which the load refuses.
  const QString g1 = QStringLiteral("<v8:Группа Ид=\"G1\" Наименование=\"Алкоголь\" Родитель=\"\"/>");
  // Several cases break the last document, its row or the last mark on purpose. By then most of
  // the file has been read as good, so an undo that missed anything would show.
  const QList<Case> cases = {
      {"child group first", (g1 + "\n    <v8:Группа Ид=\"G2\" Наименование=\"Вино\" Родитель=\"G1\"/>").toUtf8(),
       "<v8:Группа Ид=\"G2\" Наименование=\"Вино\" Родитель=\"G1\"/>\n    " + g1.toUtf8(),
       {end},
       {"При загрузке группы c Ид G2 не была найдена группа с Ид G1. Проверьте порядок следования элементов!"}},
      {"unknown producer", "Производитель=\"P1\"", "Производитель=\"P9\"", {end},
       {"При загрузке товара с Ид T1 не был найден производитель с Ид P9"}},
      {"unknown group", "Группа=\"G3\"", "Группа=\"G9\"", {end},
       {"При загрузке товара с Ид T3 не была найдена группа с Ид G9"}},
      {"unknown goods", "<v8:Товар Ид=\"T1\" Количество=\"10\"", "<v8:Товар Ид=\"T9\" Количество=\"10\"", {end},
       {"При загрузке документа Закупка № 1 от 10.01.2024 не был найден товар с Ид T9"}},
      {"bad kind code", "КодВида=\"200\"", "КодВида=\"999\"", {end},
       {"При загрузке товара с Ид T4 обнаружен неверный код алкогольной продукции 999"}},
      {"bad quantity", "Количество=\"6\"", "Количество=\"шесть\"", {end},
       {"При загрузке документа Закупка № 1 от 10.01.2024 не удалось определить количество шесть"}},
      {"bad date", "Дата=\"10.01.2024\"", "Дата=\"32.01.2024\"", {end},
       {"При загрузке документа Закупка № 1 не удалось определить дату 32.01.2024"}},
      {"bad kind", "Вид=\"Прочий расход\"", "Вид=\"Списание\"", {end}, {"Неверный вид документа Списание № 8 от 14.01.2024"}},
      {"unknown receiver", "Получатель=\"Магазин 2\"", "Получатель=\"Склад\"", {end},
       {"Для документа Перемещение № 9 от 14.01.2024 не удалось найти подразделение-получатель с наименованием Склад"}},
      {"bad mark date", "Дата=\"15.01.2024\" Код", "Дата=\"вчера\" Код", {end},
       {"При загрузке несписанной марки не удалось определить дату вчера"}},
      {"producer without Иностранный", "FSRAR_ID=\"010000000001\" Иностранный=\"0\"", "FSRAR_ID=\"010000000001\"",
       {"Неверный формат файла. Загрузка невозможна!", "Не найден обязательный атрибут Иностранный\r\n", end},
       {}},
      {"unknown goods in the last document", "<v8:Товар Ид=\"T3\" Количество=\"50\"/>",
       "<v8:Товар Ид=\"T9\" Количество=\"50\"/>", {end},
       {"При загрузке документа Корректировка остатков № 10 от 15.01.2024 не был найден товар с Ид T9"}},
      {"the last row without its quantity", "<v8:Товар Ид=\"T3\" Количество=\"50\"/>", "<v8:Товар Ид=\"T3\"/>",
       {"Неверный формат файла. Загрузка невозможна!", "Не найден обязательный атрибут Количество\r\n", end},
       {}},
      {"the last mark without its code", "Код=\"22N00002", "Кот=\"22N00002",
       {"Неверный формат файла. Загрузка невозможна!", "Не найден обязательный атрибут Код\r\n", end},
       {}},
      {"another INN", "ИНН=\"7701000001\"", "ИНН=\"7701999999\"", {end},
       {"В файле содержатся данные организации ООО Ромашка ИНН 7701999999. Для импорта занесите информацию об этой "
        "организации перейдя по ссылке Выбрать другую"}},
  };
  // Something loaded earlier into the other shop (its marks would clash).
  Ui().answers = {1};
  // The file is cut before its marks and closed again by hand. It goes to the other shop, whose
  // name does not match the file's, so the scripted answer agrees to go on.
  LoadBytes(good.left(good.indexOf("<v8:НесписанныеМарки>")) + "</v8:ВыгрузкаИз1С>", 2);
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  const QStringList before = Everything();
  for (const Case& c : cases) {
    QByteArray bytes = good;
    // If the fixture changed and the text were gone, the file would stay valid and the case would
    // test nothing.
    ASSERT_TRUE(bytes.contains(c.from)) << c.what;
    // Replaces the first occurrence alone; the same text may stand elsewhere in the file.
    bytes.replace(bytes.indexOf(c.from), c.from.size(), c.to);
    // A change of another unit of work waits for its commit.
    dm->ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES (\"T\", \"\", \"P\", \"1\")", false);
    // The setting inserted just before is still uncommitted, so the load runs while a transaction
    // of someone else is open.
    LoadBytes(bytes);
    EXPECT_EQ(Ui().Texts(), c.boxes) << c.what;
    // Compares as many lines from the end as the case names, since warnings about earlier goods
    // may stand above them. With no lines named, both sides are empty.
    EXPECT_EQ(Lines().mid(Lines().size() - c.lines.size()), c.lines) << c.what;
    EXPECT_EQ(Everything(), before) << c.what;
    // The refused load may undo its own changes and nothing more: the pending setting is still
    // there.
    EXPECT_EQ(Id("SELECT value FROM settings WHERE section='T'"), "1") << c.what;
    // Drops the setting, so each case starts from the same database.
    dm->Rollback();
  }
}

// References are filed before the documents whatever their order in the file
// and its encoding.
TEST_F(ExchangeTest, DocumentsBeforeReferencesLoadAlike) {
  // The file in its usual order gives the rows and the warnings that each rearranged copy has to
  // reproduce.
  Load(FixturePath("exchange/1c.xml"));
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  const QStringList expected = Snapshot();
  const QStringList lines = Lines();
  QByteArray bytes = Fixture();
  // Moves each of the two lists to the front: cuts it from its indent through the line break after
  // its closing tag and inserts it before the organisation. Both then stand ahead of the
  // producers, suppliers and goods that they refer to.
  for (const QByteArray& name : {QByteArray("Документы"), QByteArray("НесписанныеМарки")}) {
    const qsizetype from = bytes.indexOf("  <v8:" + name + ">");
    const QByteArray close = "</v8:" + name + ">\n";
    const qsizetype to = bytes.indexOf(close) + close.size();
    // A missing list would give -1 here and the cut would take the wrong bytes.
    ASSERT_GT(from, 0);
    const QByteArray part = bytes.mid(from, to - from);
    bytes.remove(from, to - from);
    bytes.insert(bytes.indexOf("  <v8:Организация"), part);
  }
  // The same in the other encodings a file may declare.
  QString text = QString::fromUtf8(bytes);
  // The declaration inside the file has to change along with the bytes, or the two would
  // contradict each other.
  QString cp1251 = text;
  cp1251.replace("encoding=\"UTF-8\"", "encoding=\"windows-1251\"");
  QString utf16 = text;
  utf16.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
  // The byte order mark of little-endian UTF-16. The text is then copied from memory, two bytes to
  // a unit, which matches the mark on a little-endian machine.
  QByteArray utf16Bytes("\xFF\xFE");
  utf16Bytes += QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
  for (const QByteArray& file : {bytes, EncodeCp1251(cp1251), utf16Bytes}) {
    // Each encoding loads into an empty database, as goods found again would take another path
    // than new ones.
    Start();
    LoadBytes(file);
    EXPECT_EQ(Ui().Texts(), QStringList{"Импорт завершен!"});
    // The warnings come in the same order too, so they depend on the goods and documents and not
    // on where the lists stand.
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(Snapshot(), expected);
  }
}

TEST_F(ExchangeTest, UnreadableFilesAreRefusedBeforeAnything) {
  const QStringList before = Everything();
  QByteArray cut = Fixture();
  // Cuts into the end of the file, so that the XML breaks off after nearly everything has been
  // read.
  cut.chop(40);
  LoadBytes(cut);
  ASSERT_EQ(Ui().boxes.size(), 1);
  EXPECT_TRUE(Ui().LastText().startsWith("Не удалось прочитать файл!\n")) << Ui().LastText().toStdString();
  // The first line is the same for any broken file; being longer means that the reader's own
  // reason follows it.
  EXPECT_GT(Ui().LastText().size(), QString("Не удалось прочитать файл!\n").size());
  // Each of these files comes with the message it has to produce. The size limit is passed in so
  // that a file over it can be made.
  for (const THostileFile& f : MakeHostileImportFiles(dir.path(), ".xml", kExchangeXmlMaxBytes)) {
    Load(f.path);
    EXPECT_EQ(Ui().Texts(), QStringList{f.message}) << f.what;
  }
  Load(dir.filePath("none.xml"));
  // For a file that does not exist the box has the bare sentence, with no reason after it.
  EXPECT_EQ(Ui().Texts(), QStringList{"Не удалось прочитать файл!"});
  // One comparison at the end covers all the files, since none of them may have written anything.
  EXPECT_EQ(Everything(), before);
  EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(ExchangeTest, ADatabaseErrorRollsBackAndReachesTheHandler) {
  // The first mark is unregistered under the other shop already.
  dm->ExecSQLFmt("INSERT INTO unreg_marks (org, podr, date, marka, price) VALUES (1, 2, 0, %s, \"1\")",
                 {SqlArg(GetMarkId(kMark1).toLongLong())}, true);
  const QStringList before = Everything();
  page->edFile1C->setText(FixturePath("exchange/1c.xml"));
  page->cbPodr4->setCurrentIndex(1);
  // Unlike a fault in the file, a database error is not turned into a line of the memo: it leaves
  // the click handler, after the box has told the user that the import stopped.
  EXPECT_ANY_THROW(page->btnImport1CClick());
  EXPECT_EQ(Ui().LastText(), "Импорт прерван!");
  // The goods and documents of the file went in the same transaction as the marks, so they are
  // gone as well.
  EXPECT_EQ(Everything(), before);
}

// The checks run in a fixed order: the file, the shop, the search switches, and then the name of
// the shop in the file. Each part here passes the earlier checks and fails the next one.
TEST_F(ExchangeTest, ChecksBeforeTheLoad) {
  page->edFile1C->clear();
  page->btnImport1CClick();
  EXPECT_EQ(Ui().Texts(), QStringList{"Не указан файл!"});
  page->edFile1C->setText(FixturePath("exchange/1c.xml"));
  page->cbPodr4->setCurrentIndex(-1);
  Ui().Clear();
  page->btnImport1CClick();
  EXPECT_EQ(Ui().Texts(), QStringList{"Не выбрано подразделение!"});
  // The first three switches choose how goods are looked up. With all of them off the load asks
  // before it goes on, because goods without an AlcCode would be added again.
  for (int i = 0; i < 3; ++i) page->ImportSwitches[i]->setChecked(false);
  // The switch at index 5 is kept in the settings under the name 6. It is unticked so that writing
  // the settings leaves a "0" to be found below.
  page->ImportSwitches[5]->setChecked(false);
  page->edFile1C->setText(FixturePath("exchange/1c.xml"));
  page->cbPodr4->setCurrentIndex(1);
  Ui().Clear();
  Ui().answers = {2};  // "Нет"
  page->btnImport1CClick();
  EXPECT_EQ(Ui().Texts(), QStringList{"Не выбран ни один режимов поиска товаров. Все товары из файла, у которых не "
                                      "указан Alccode, будут добавлены к существующему списку товаров. Продолжить?"});
  EXPECT_EQ(Count("goods"), 0);
  // The settings are written only once the checks have passed.
  EXPECT_EQ(TSettings::GetValue("IMPORT", "SPR", "6", "none"), "none");
  page->cbPodr4->setCurrentIndex(2);  // "Магазин 2": not the file's subdivision
  Ui().Clear();
  // One answer for two questions: yes to the search switches, while the one about the shop's name
  // gets the default, which stops the load.
  Ui().answers = {1};
  page->btnImport1CClick();
  // Written between the two questions, so it is there although the load itself did not go ahead.
  EXPECT_EQ(TSettings::GetValue("IMPORT", "SPR", "6", "none"), "0");
  // An assertion, since the second text is read by index next.
  ASSERT_GE(Ui().Texts().size(), 2);
  EXPECT_EQ(Ui().Texts()[1], "Наименование подразделения в файле выгрузки \"Магазин 1\" не совпадает с выбранным. "
                             "Продолжить?");
  EXPECT_EQ(Ui().LastText(), "Импорт прерван!");  // the default answer: closed
  EXPECT_EQ(Count("goods"), 0);
}

TEST_F(ExchangeTest, DocumentModesOnASecondLoad) {
  struct Case {
    // A pointer to a member and not to a button, because Start builds a new page for each case and
    // a button's address would not last.
    QRadioButton* TPage1C::*mode;
    int docs;
    const char* firstLine;
  };
  const Case cases[] = {
      {&TPage1C::rbChangeDoc, 10, nullptr},
      {&TPage1C::rbAllDoc, 20, nullptr},
      {&TPage1C::rbDontChangeDoc, 10, "Документ Закупка № 1 от 10.01.2024 уже был загружен ранее!"},
  };
  for (const Case& c : cases) {
    Start();
    Load(FixturePath("exchange/1c.xml"));
    // Remembered from the first load to show that the second one did not replace document 1 with a
    // new row.
    const QString firstId = Id("SELECT id FROM doc WHERE num='1'");
    (page.get()->*c.mode)->setChecked(true);
    // Empties the memo, so the line sought below can come only from the second load.
    page->ClearImportInfo();
    Load(FixturePath("exchange/1c.xml"));
    EXPECT_EQ(Ui().LastText(), "Импорт завершен!");
    EXPECT_EQ(Count("doc"), c.docs);
    // The smallest id is the original document. It stays in all three modes: updated in place,
    // joined by a copy with a larger id, or skipped with a line in the memo.
    EXPECT_EQ(Id("SELECT MIN(id) FROM doc WHERE num='1'"), firstId);
    if (c.firstLine) {
      EXPECT_TRUE(Lines().contains(QString::fromUtf8(c.firstLine)));
    }
    // The rows follow the documents: twelve for one set, 24 when the set is added again. Changing
    // a document replaces its rows and does not add to them.
    EXPECT_EQ(Count("doc_table"), c.docs == 20 ? 24 : 12);
  }
}

namespace {

// A file of one shop's goods, documents and marks, with one supplier S and its
// licence L.
QByteArray ShopFile(const QString& goods, const QString& docs, const QString& marks) {
  // Goods W is in the file whatever the case, so a document can refer to it without any goods of
  // its own. The root is "Обмен" and the elements have no prefix, unlike in the fixture file; the
  // load accepts both forms.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Обмен ДатаВыгрузки=\"01.02.2024\" Программа=\"1С\">"
                         "<Организация Наименование=\"ООО Ромашка\" ИНН=\"7701000001\" Подразделение=\"Магазин 1\"/>"
                         "<Производители/><Поставщики><Поставщик Ид=\"S\" Наименование=\"ООО Поставка\" "
                         "ИНН=\"7703000001\" КПП=\"770301001\" Иностранный=\"0\"><Лицензия Ид=\"L\" "
                         "НомерСерия=\"77РПА0000001\" ДатаВыдачи=\"01.01.2020\" ДатаОкончания=\"31.12.2020\" "
                         "КемВыдана=\"ФС РАР\"/></Поставщик></Поставщики><Группы/><Товары>"
                         "<Товар Ид=\"W\" Наименование=\"Пакет\" КодВида=\"\" Код=\"5\" Цена=\"5\" Вид=\"1\"/>") +
          goods + QStringLiteral("</Товары><Документы>") + docs + QStringLiteral("</Документы><НесписанныеМарки>") +
          marks + QStringLiteral("</НесписанныеМарки></Обмен>"))
      .toUtf8();
}

}  // namespace

// What a load once met badly when the same file came again: each file is
// loaded twice, then unloaded; the rows stand as after the first load, and
// the unload carries them as this program writes them.
TEST_F(ExchangeTest, ALoadRepeatedChangesNothing) {
  // The query and its expected rows are checked after both loads; the texts listed last must then
  // occur in the unload. An empty list of texts leaves the unload unchecked beyond its success.
  struct Case {
    const char* what;
    QString goods, docs, marks;
    const char* sql;
    QStringList stored;
    QStringList unloaded;  // texts of the unload
  };
  // The fixture's mark in lower case. The load stores excise marks in capitals, so both spellings
  // must lead to one row, whether they come in one file or in two.
  const QString lower = QString::fromLatin1(kMark1).toLower();
  const QString marked = QStringLiteral("<Марка Дата=\"15.01.2024\" Код=\"%1\" Цена=\"500\"/>");
  // What is stored is the cleaned form of what the file says: "закупка" still keeps its supplier
  // and licence, and "3 603 000,00" becomes 3603000.00. The mark's price has a no-break space
  // between its groups, and "12 500,5" becomes 12500.5 with its single decimal.
  const Case cases[] = {
      {"an unregistered mark in lower case", {}, {}, marked.arg(lower),
       "SELECT new_marks.marka, unreg_marks.price FROM unreg_marks JOIN new_marks ON new_marks.id=unreg_marks.marka",
       {QString::fromLatin1(kMark1) + "|500"},
       {QStringLiteral("Код=\"%1\"").arg(QString::fromLatin1(kMark1))}},
      {"the same mark spelt twice", {}, {}, marked.arg(lower) + marked.arg(QString::fromLatin1(kMark1)),
       "SELECT new_marks.marka FROM unreg_marks JOIN new_marks ON new_marks.id=unreg_marks.marka",
       {QString::fromLatin1(kMark1)}, {}},
      {"weight goods",
       "<Товар Ид=\"K\" Наименование=\"Сыр\" КодВида=\"\" Код=\"6\" Цена=\"700\" Вид=\"6\"/>", {}, {},
       "SELECT name, not_alco FROM goods ORDER BY id", {"Пакет|1", "Сыр|6"},
       {"Наименование=\"Сыр\"", "Вид=\"6\""}},
      {"a purchase in lower case", {},
       "<Документ Вид=\"закупка\" Номер=\"1\" Дата=\"10.01.2024\" ТТН=\"Т-1\" Поставщик=\"S\" Лицензия=\"L\">"
       "<Товар Ид=\"W\" Количество=\"1\" Цена=\"5\" Сумма=\"5\"/></Документ>",
       {},
       "SELECT tip, num, postav.inn, postav_lic.ser, ttn FROM doc LEFT JOIN postav ON postav.id=doc.postav "
       "LEFT JOIN postav_lic ON postav_lic.id=doc.lic",
       {"0|1|7703000001|77РПА0000001|Т-1"},
       {"Вид=\"Закупка\"", "Поставщик=\"1\" Лицензия=\"1\""}},
      {"a sum with blanks between digit groups", {},
       "<Документ Вид=\"Продажа\" Номер=\"2\" Дата=\"11.01.2024\">"
       "<Товар Ид=\"W\" Количество=\"3 000\" Цена=\"1 201,00\" Сумма=\"3 603 000,00\"/></Документ>",
       {},
       "SELECT amount, doc_table.price, sum, itogo FROM doc_table JOIN doc ON doc.id=doc_table.doc",
       {"3000|1201.00|3603000.00|3603000"},
       {"Цена=\"1201.00\" Сумма=\"3603000.00\""}},
      {"prices of goods and of a mark with group blanks and a comma",
       "<Товар Ид=\"K\" Наименование=\"Сыр\" КодВида=\"\" Код=\"6\" Цена=\"1 240,50\" Вид=\"1\"/>", {},
       marked.arg(QString::fromLatin1(kMark1)).replace("\"500\"", "\"12\u00a0500,5\""),
       "SELECT name, price FROM goods UNION ALL SELECT 'марка', price FROM unreg_marks",
       {"Пакет|5", "Сыр|1240.50", "марка|12500.5"},
       {"Наименование=\"Сыр\" КодВида=\"\" Код=\"6\"", "Цена=\"1240.50\"", "Цена=\"12500.5\""}},
      // A beer code's letters' case is part of it, unlike an excise mark's.
      {"a beer code in mixed case", {}, {}, marked.arg("010460000000000121aBcDeF9"),
       "SELECT new_marks.marka FROM unreg_marks JOIN new_marks ON new_marks.id=unreg_marks.marka",
       {"010460000000000121aBcDeF9"},
       {"Код=\"010460000000000121aBcDeF9\""}},
  };
  for (const Case& c : cases) {
    // Each case needs an empty database, since its query lists whole tables.
    Start();
    const QByteArray file = ShopFile(c.goods, c.docs, c.marks);
    QStringList first;
    for (int round = 0; round < 2; ++round) {
      // A mark registered a second time would end in a database error, so the absence of an
      // exception is checked as well as the message.
      EXPECT_NO_THROW(LoadBytes(file)) << c.what;
      EXPECT_EQ(Ui().Texts(), QStringList{"Импорт завершен!"}) << c.what << " round " << round;
      EXPECT_EQ(Rows(QString::fromUtf8(c.sql)), c.stored) << c.what << " round " << round;
      // The state after the first round, ids included; the second round has to leave exactly this.
      if (round == 0) first = Everything();
    }
    EXPECT_EQ(Everything(), first) << c.what;
    const QString out = dir.filePath("out.xml");
    // The default period of Unload covers the dates used in the cases, and a new page has all the
    // items ticked, so documents, goods and marks all go out.
    ASSERT_TRUE(Unload(out)) << c.what;
    const QString text = ReadText(out);
    for (const QString& u : c.unloaded) EXPECT_TRUE(text.contains(u)) << c.what << ": " << u.toStdString();
  }
}

namespace {

// A file of one goods item beside the stored one: a new producer and a new
// group, whose rows get the ids 2.
QByteArray OneGoodsFile(const QString& goods) {
  // Has neither suppliers nor documents, so a test sees the effect on goods alone. The load
  // numbers the new producer and group 2, after the stored ones with id 1.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Обмен ДатаВыгрузки=\"01.02.2024\" Программа=\"1С\">"
                         "<Организация Наименование=\"ООО Ромашка\" ИНН=\"7701000001\" Подразделение=\"Магазин 1\"/>"
                         "<Производители><Производитель Ид=\"P\" Наименование=\"Новый завод\" ИНН=\"7709000009\" "
                         "КПП=\"770901001\" Иностранный=\"0\"/></Производители>"
                         "<Группы><Группа Ид=\"G\" Наименование=\"Новая\"/></Группы><Товары>") +
          goods + QStringLiteral("</Товары></Обмен>"))
      .toUtf8();
}

// The columns in the order that the expected rows below are written in. Volume is printed with
// four decimals, and NULL is spelt out to tell it from zero.
const char* const kGoodsRow =
    "SELECT name, code, barcode, alccode, vid, parent, proizv, CASE WHEN volume IS NULL THEN 'NULL' ELSE "
    "printf('%.4f', volume) END, price, not_alco FROM goods ORDER BY id";

// The stored goods item, its producer and its group, all with id 1.
void StoreGoods(const QString& values) {
  // The statements pass false, so nothing is committed here: the rows belong to the unit of work
  // that the caller has opened and vanish with it. The values are put into the statement as they
  // are and must follow its column order after the id.
  dm->ExecSQL("INSERT INTO proizv (id, inn, kpp, name, full_name, inostr) VALUES (1, '7708000008', '770801001', "
              "'Старый завод', 'Старый завод', 0)",
              false);
  dm->ExecSQL("INSERT INTO goods_group (id, name) VALUES (1, 'Старая')", false);
  dm->ExecSQL(TSqlText(QStringLiteral("INSERT INTO goods (id, name, code, barcode, alccode, vid, parent, proizv, volume, "
                                      "price, not_alco) VALUES (1, ") +
                       values + QLatin1Char(')')),
              false);
}

}  // namespace

// Each change switch alone decides its field of a goods item found again.
TEST_F(ExchangeTest, GoodsChangeSwitchesKeepOrChangeTheirField) {
  // Field by field in the order of the switches cbChangeBarcode .. cbChangeVolume.
  const QStringList stored = {"4600000000001", "1", "Старое", "100", "200", "1", "1", "0.5000"};
  // What the file brings, field by field against the list above: barcode, code, name, price, kind,
  // producer, group and volume. Each value differs from the stored one, so it can be told which
  // side won.
  const QStringList file = {"4600000000002", "2", "Новое", "200", "403", "2", "2", "0.7500"};
  const QString goods = QStringLiteral(
      "<Товар Ид=\"T\" Наименование=\"Новое\" КодВида=\"403\" Код=\"2\" Штрихкод=\"4600000000002\" Группа=\"G\" "
      "Производитель=\"P\" Объем=\"0,75\" Цена=\"200\" AlcCode=\"0000000000000000001\"/>");
  const QString path = Write("goods.xml", OneGoodsFile(goods));
  for (int i = 0; i < 8; ++i)
    for (const bool alone : {true, false}) {
      // Not committed, so at the end of each pass both the stored goods and whatever the load
      // wrote are rolled back, and ids 1 and 2 are free for the next pass.
      TUnitOfWork undo;
      StoreGoods("'Старое', '1', '4600000000001', '0000000000000000001', '200', 1, 1, 0.5, '100', 0");
      QStringList expected;
      for (int j = 0; j < 8; ++j) {
        // Two patterns from one expression: with alone set, switch i is on and the other seven are
        // off; otherwise i is off and the others are on. Eight switches make sixteen loads.
        const bool on = (j == i) == alone;
        // The first three places belong to the search switches, so the change switches start at 3.
        // The goods are found by their AlcCode in each pass, whatever the search switches say.
        page->ImportSwitches[3 + j]->setChecked(on);
        expected << (on ? file[j] : stored[j]);
      }
      Load(path);
      const QString what = QStringLiteral("switch %1 %2").arg(i).arg(alone ? "alone" : "off alone");
      EXPECT_EQ(Ui().Texts(), QStringList{"Импорт завершен!"}) << what.toStdString();
      // Puts the fields from the order of the switches into that of the query; note that the group
      // (6) comes before the producer (5). The AlcCode has no switch and stays.
      const QString row = expected[2] + '|' + expected[1] + '|' + expected[0] + "|0000000000000000001|" + expected[4] +
                          '|' + expected[6] + '|' + expected[5] + '|' + expected[7] + '|' + expected[3] + "|0";
      EXPECT_EQ(Rows(kGoodsRow), QStringList{row}) << what.toStdString();
    }
}

// The change table's other rules: stored empties, the group, the alccode,
// and the search switches.
TEST_F(ExchangeTest, GoodsFoundAgainByTheSearchRules) {
  // The switches are a string of eleven digits: three for the search by barcode, code and name,
  // then eight for the changes. "11000000000" looks by barcode and code, not by name, and changes
  // nothing.
  struct Case {
    const char* what;
    const char* stored;   // the stored goods item's values
    const char* goods;    // the file's Товар
    const char* switches; // cbSeekBarCode .. cbChangeVolume
    QStringList expected;
  };
  // Rules to note: an empty stored field takes the file's value even with its switch off, but an
  // empty group stays empty. With the switches on, a missing group clears the stored one, while a
  // missing price, volume or producer does not. A stored AlcCode is kept, an empty one is filled.
  const Case cases[] = {
      {"stored empties let the file's values through",
       "'', '', '', '0000000000000000001', '', NULL, NULL, 0, '', 1",
       "<Товар Ид=\"T\" Наименование=\"Новое\" КодВида=\"403\" Код=\"2\" Штрихкод=\"4600000000002\" Группа=\"G\" "
       "Производитель=\"P\" Объем=\"0.75\" Цена=\"200\" AlcCode=\"0000000000000000001\"/>",
       "11100000000",
       {"Новое|2|4600000000002|0000000000000000001|403|NULL|2|0.7500|200|0"}},
      {"the group changed to none",
       "'Старое', '1', '', '0000000000000000001', '200', 1, 1, 0.5, '100', 0",
       "<Товар Ид=\"T\" Наименование=\"Старое\" КодВида=\"200\" AlcCode=\"0000000000000000001\"/>",
       "11111111111",
       {"Старое|1||0000000000000000001|200|NULL|1|0.5000|100|0"}},
      {"found by barcode: its alccode kept",
       "'Старое', '1', '4600000000001', '0000000000000000001', '200', 1, 1, 0.5, '100', 0",
       "<Товар Ид=\"T\" Наименование=\"Новое\" КодВида=\"200\" Штрихкод=\"4600000000001\" Объем=\"0.5\" "
       "AlcCode=\"0000000000000000009\"/>",
       "11111111111",
       {"Новое|1|4600000000001|0000000000000000001|200|NULL|1|0.5000|100|0"}},
      {"found by code without an alccode: the file's taken",
       "'Старое', '1', '', '', '200', 1, 1, 0.5, '100', 0",
       "<Товар Ид=\"T\" Наименование=\"Новое\" КодВида=\"200\" Код=\"1\" Объем=\"0.5\" "
       "AlcCode=\"0000000000000000009\"/>",
       "11111111111",
       {"Новое|1||0000000000000000009|200|NULL|1|0.5000|100|0"}},
      {"found by name only with its switch",
       "'Старое', '1', '', '', '200', 1, 1, 0.5, '100', 0",
       "<Товар Ид=\"T\" Наименование=\"Старое\" КодВида=\"200\" Код=\"7\" Объем=\"0.5\"/>",
       "10111111111",
       {"Старое|7|||200|NULL|1|0.5000|100|0"}},
      {"the name switch off: a second item",
       "'Старое', '1', '', '', '200', 1, 1, 0.5, '100', 0",
       "<Товар Ид=\"T\" Наименование=\"Старое\" КодВида=\"200\" Код=\"7\" Объем=\"0.5\"/>",
       "11000000000",
       {"Старое|1|||200|1|1|0.5000|100|0", "Старое|7|||200|NULL|NULL|0.5000||0"}},
      {"no search switch: a known AlcCode is still found",
       "'Старое', '1', '4600000000001', '0000000000000000001', '200', 1, 1, 0.5, '100', 0",
       "<Товар Ид=\"T\" Наименование=\"Новое\" КодВида=\"200\" Штрихкод=\"4600000000001\" "
       "AlcCode=\"0000000000000000001\"/><Товар Ид=\"U\" Наименование=\"Старое\" КодВида=\"\" "
       "Штрихкод=\"4600000000001\" Цена=\"5\"/>",
       "00011111111",
       {"Новое|1|4600000000001|0000000000000000001|200|NULL|1|0.5000|100|0",
        "Старое||4600000000001|NULL||NULL|NULL|NULL|5|1"}},
  };
  for (const Case& c : cases) {
    // Rolled back at the end of the case, so the stored item can take id 1 again in the next one.
    TUnitOfWork undo;
    StoreGoods(QString::fromUtf8(c.stored));
    // All eleven are set each time, as the page keeps its switches from one case to the next.
    for (int i = 0; i < 11; ++i) page->ImportSwitches[i]->setChecked(c.switches[i] == '1');
    // Used only by a case with the three search switches off; the others ask nothing.
    Ui().answers = {1};  // to go on without a search switch
    Load(Write("goods.xml", OneGoodsFile(QString::fromUtf8(c.goods))));
    EXPECT_EQ(Ui().LastText(), "Импорт завершен!") << c.what;
    EXPECT_EQ(Rows(kGoodsRow), c.expected) << c.what;
  }
}

// Erasing a period's documents before the load: the rests stand right
// after it, the erased documents' settings go and their waybills are free.
TEST_F(ExchangeTest, EraseModeReplacesThePeriodsDocuments) {
  Load(FixturePath("exchange/1c.xml"));
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  // Saves a one-line purchase through the program's own saving and not by plain inserts, so the
  // rests are written for it too. The number is made from the day: 9 January gives Р-9.
  auto save = [](const char* podr, QDate date, int goods, double amount) {
    TDocRecord d;
    d.tip = DocPurchase;
    d.podr = QString::fromLatin1(podr);
    d.date = DateToUnix(date);
    d.num = QStringLiteral("Р-%1").arg(date.day());
    d.lines = {TDocLine(goods, amount)};
    EXPECT_TRUE(SaveDocument(d, nullptr));
    return d.id;
  };
  const QString before = save("1", QDate(2024, 1, 9), 2, 2);    // the day before: kept
  const QString lastDay = save("1", QDate(2024, 1, 31), 1, 100);  // the last day: erased
  const QString after = save("1", QDate(2024, 2, 1), 1, 7);       // the day after: kept
  const QString other = save("2", QDate(2024, 1, 12), 2, 3);      // another shop: kept
  // Document 1 from the first load. It lies in the period, so it is erased, and the second load
  // brings it back under a new id.
  const QString loaded = Id("SELECT id FROM doc WHERE num='1'");
  // Documents made from EGAIS waybills, with their filling settings.
  const std::pair<QString, int> waybills[] = {{loaded, 5}, {lastDay, 6}, {after, 7}};
  for (const auto& [doc, ttn] : waybills) {
    // A waybill with saved = 1 has been turned into a document. Erasing that document has to set
    // it back to 0, or no new one could be made from the waybill.
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, podr, saved) VALUES (%d, 1, 1, 1)", {ttn}, false);
    dm->ExecSQLFmt("UPDATE doc SET ttn_id=%d WHERE id=%s", {ttn, doc}, false);
    dm->ExecSQLFmt("INSERT INTO doc_settings (doc, flags) VALUES (%s, 1)", {doc}, true);
  }
  page->rbAllDocErase->setChecked(true);
  // The period takes in both its days: it begins with the first document of the file and ends on
  // the day of the extra purchase that must go.
  page->DateEdit9->setDate(QDate(2024, 1, 10));
  page->DateEdit10->setDate(QDate(2024, 1, 31));
  // Agrees to the warning that the documents entered earlier will be deleted.
  Ui().answers = {1};
  Load(FixturePath("exchange/1c.xml"));
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!") << Lines().join("\n").toStdString();
  EXPECT_TRUE(Ui().Texts()[0].startsWith("Внимание! Все ранее введенные документы"));
  // Ten documents from the file and the three kept ones: the day before, the day after and the
  // other shop's.
  EXPECT_EQ(Count("doc"), 13);
  EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM doc WHERE id IN (%1, %2, %3)").arg(before, after, other)), "3");
  EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM doc WHERE id=%1 OR date=%2").arg(lastDay).arg(DateToUnix(QDate(2024, 1, 31)))), "0");
  // No rows may stay behind without their document.
  EXPECT_EQ(Id("SELECT COUNT(*) FROM doc_table WHERE doc NOT IN (SELECT id FROM doc)"), "0");
  EXPECT_EQ(Rows("SELECT doc FROM doc_settings"), QStringList{after});
  // Waybills 5 and 6 lost their documents and are free again; 7 belongs to the document of 1
  // February and stays used.
  EXPECT_EQ(Rows("SELECT id, saved FROM utm_ttn ORDER BY id"), (QStringList{"5|0", "6|0", "7|1"}));
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "1"), 15);   // the file's 8 and the day after's 7
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "2"), 7.5);  // the file's 5.5 and the day before's 2
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "2", "2"), 4);    // the transfer's 1 and the shop's own 3
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "3"), 50);
  const QString rests = "SELECT org, podr, date, goods, amount, doc FROM rests ORDER BY org, podr, goods, date, doc";
  EXPECT_FALSE(dm->InTransaction() && dm->PendingCommit);
  const QStringList loadedRests = Rows(rests);
  // Works the rests out afresh from all the documents. Equal rows, down to date and document, mean
  // that the erasing and the load kept them right by themselves.
  RebuildAllRests();
  EXPECT_EQ(Rows(rests), loadedRests);
}

namespace {

// What an unload holds: the subdivision, then each list by its elements'
// names (documents by kind and number, marks by date); a list the file
// leaves out is missing.
QStringList Summary(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives one telling entry, so the comparison fails with a readable
  // text.
  if (!f.open(QIODevice::ReadOnly)) return {"no file"};
  QXmlStreamReader x(&f);
  QStringList out;
  QString list;
  QStringList items;
  // The names of the lists. The one being read is remembered in list, so that an element can be
  // judged by where it stands.
  const QStringList lists = {"Производители", "Поставщики", "Группы", "Товары", "Документы", "НесписанныеМарки"};
  while (!x.atEnd()) {
    x.readNext();
    // The name without a prefix, so files with and without one are read alike.
    const QString name = x.name().toString();
    const QXmlStreamAttributes a = x.attributes();
    if (x.isStartElement()) {
      if (name == "Организация") {
        out << a.value("Подразделение").toString();
      } else if (lists.contains(name)) {
        list = name;
        items.clear();
      } else if (name == "Документ") {
        items << a.value("Вид").toString() + ' ' + a.value("Номер").toString();
      } else if (name == "Марка") {
        items << a.value("Дата").toString();
      } else if (name == "Производитель" || name == "Поставщик" || name == "Группа" ||
                 (name == "Товар" && list == "Товары")) {
        items << a.value("Наименование").toString();
      }
    } else if (x.isEndElement() && name == list) {
      // Written at the closing tag, so a list that is present but empty gives "Поставщики: ", and
      // one that the file leaves out gives no entry at all.
      out << list + ": " + items.join(", ");
      list.clear();
    }
  }
  return out;
}

}  // namespace

// The unload's choices: kinds, "Все товары" alone, the organisation's own
// row, the last day of the period and the marks.
TEST_F(ExchangeTest, UnloadChoosesItsDocumentsAndReferences) {
  Load(FixturePath("exchange/1c.xml"));
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  // Has no podr set, so it belongs to the organisation itself and should appear only when item 0
  // of the subdivision box is chosen.
  TDocRecord own;  // a sale of the organisation without a subdivision
  own.tip = DocSale;
  own.date = DateToUnix(QDate(2024, 1, 12));
  own.num = QStringLiteral("О-1");
  // Goods 3 is the bag, which has no producer; that is why the list of producers is empty in that
  // case.
  own.lines = {TDocLine(3, 1.0)};
  ASSERT_TRUE(SaveDocument(own, nullptr));
  struct Case {
    const char* what;
    QList<int> items;  // the ticked items
    int podr;
    QDate from, to;
    QStringList expected;
  };
  const QDate d10(2024, 1, 10), d15(2024, 1, 15);
  // All groups go out whatever is ticked. Both top groups come before "Вино", because the load
  // refuses a child that stands before its parent.
  const QStringList allGroups = {"Группы: Алкоголь, Прочее, Вино"};  // parents first
  // Goods, producers and suppliers follow the documents chosen, unless all goods are ticked, which
  // adds the vodka. The period runs to the end of its last day, so a mark at 15:30 on the 14th is
  // in; one at midnight goes out as a date without a time.
  const Case cases[] = {
      {"purchases and sales", {0, 2}, 1, d10, d15,
       QStringList{"Магазин 1", "Производители: ЗАО Винзавод, Chateau Margaux", "Поставщики: ООО Поставка"} + allGroups +
           QStringList{"Товары: Вино красное, Вино белое, Пакет",
                       "Документы: Закупка 1, Закупка 2, Закупка 3, Продажа 5"}},
      {"other receipts", {4}, 1, d10, d15,
       QStringList{"Магазин 1", "Производители: Chateau Margaux", "Поставщики: "} + allGroups +
           QStringList{"Товары: Вино белое", "Документы: Прочее поступление 7"}},
      {"all goods alone", {kExportItemAllGoods}, 1, d10, d15,
       QStringList{"Магазин 1", "Производители: ЗАО Винзавод, Chateau Margaux", "Поставщики: "} + allGroups +
           QStringList{"Товары: Вино красное, Вино белое, Пакет, Водка", "Документы: "}},
      {"the organisation's own row", {0, 1, 2, 3, 4, 5, 6, 7, kExportItemMarks}, 0, d10, d15,
       QStringList{"ООО Ромашка", "Производители: ", "Поставщики: "} + allGroups +
           QStringList{"Товары: Пакет", "Документы: Продажа О-1", "НесписанныеМарки: "}},
      {"the last day after midnight", {0, 1, 2, 3, 4, 5, 6, 7, kExportItemMarks}, 1, d10, QDate(2024, 1, 14),
       QStringList{"Магазин 1", "Производители: ЗАО Винзавод, Chateau Margaux", "Поставщики: ООО Поставка"} +
           allGroups +
           QStringList{"Товары: Вино красное, Вино белое, Пакет",
                       "Документы: Закупка 1, Закупка 2, Закупка 3, Возврат поставщику 4, Продажа 5, Возврат "
                       "покупателя 6, Прочее поступление 7, Прочий расход 8, Перемещение 9",
                       "НесписанныеМарки: 14.01.2024 15:30:00"}},
      {"marks alone, one at midnight", {kExportItemMarks}, 1, d15, d15,
       QStringList{"Магазин 1", "Производители: ", "Поставщики: "} + allGroups +
           QStringList{"Товары: ", "Документы: ", "НесписанныеМарки: 15.01.2024"}},
  };
  for (const Case& c : cases) {
    // Ticks exactly the items named and clears the rest, which were all ticked on a new page.
    for (int i = 0; i < page->ExportDocs.size(); ++i) page->ExportDocs[i]->setChecked(c.items.contains(i));
    const QString path = dir.filePath("out.xml");
    // The cases share one path; without the removal, the file of the case before could pass for
    // the result of this one.
    QFile::remove(path);
    EXPECT_TRUE(Unload(path, c.podr, c.from, c.to)) << c.what;
    EXPECT_EQ(Summary(path), c.expected) << c.what;
  }
}

// Prices and sums that an older version stored as typed go out as numbers.
TEST_F(ExchangeTest, PricesStoredAsTypedUnloadAsNumbers) {
  Load(FixturePath("exchange/1c.xml"));
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  // Written past the program's own saving, so the text with a blank and a comma really stands in
  // the column. The last of the three updates commits them all.
  dm->ExecSQL("UPDATE goods SET price='1 240,50' WHERE name='Пакет'", false);
  dm->ExecSQL("UPDATE unreg_marks SET price='12 500,5'", false);
  dm->ExecSQL("UPDATE doc_table SET price='1 201,00', sum='3 603,00' WHERE doc=1 AND num=2", true);
  for (QCheckBox* c : page->ExportDocs) c->setChecked(true);
  const QString path = dir.filePath("out.xml");
  ASSERT_TRUE(Unload(path));
  const QString text = ReadText(path);
  // The blanks go and the comma becomes a point, while the number of decimals stays: 1 240,50
  // gives 1240.50 and 12 500,5 gives 12500.5.
  for (const char* wanted : {"Наименование=\"Пакет\" КодВида=\"\" Код=\"900\" Штрихкод=\"\" Группа=\"3\" "
                             "Производитель=\"\" Объем=\"\" Цена=\"1240.50\"",
                             "Цена=\"1201.00\" Сумма=\"3603.00\"", "Цена=\"12500.5\""})
    EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted;
}

// Figures stored in another form (an exponent typed or loaded, a quantity
// or volume whose general format would take one) go out plain too: no
// figure of the file has an exponent, which a reader of plain decimals
// does not read.
TEST_F(ExchangeTest, NoFigureIsUnloadedWithAnExponent) {
  Load(FixturePath("exchange/1c.xml"));
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  // Two sorts of figures: a price kept as text with an exponent, where 1e3 must come out as 1000,
  // and a volume kept as a number, which the general format would write as 5e-05.
  dm->ExecSQL("UPDATE goods SET price='1e3', volume=0.00005 WHERE name='Пакет'", false);
  // A sign and a capital E are allowed for as well: +1.25E2 is 125.
  dm->ExecSQL("UPDATE unreg_marks SET price='+1.25E2'", false);
  // In the same way 1.2e3 gives 1200 and 12e-3 gives 0.012, while the quantity 0.00001 must not
  // turn into 1e-05.
  dm->ExecSQL("UPDATE doc_table SET amount=0.00001, price='1.2e3', sum='12e-3' WHERE doc=1 AND num=2", true);
  for (QCheckBox* c : page->ExportDocs) c->setChecked(true);
  const QString path = dir.filePath("out.xml");
  ASSERT_TRUE(Unload(path));
  const QString text = ReadText(path);
  for (const char* wanted : {"Объем=\"0.00005\" Цена=\"1000\"", "Количество=\"0.00001\" Цена=\"1200\" Сумма=\"0.012\"",
                             "Цена=\"125\""})
    EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted;
  // Looks for an attribute whose whole value is a number with an exponent. The quotes at both ends
  // keep out codes and names that merely have a letter e among digits.
  const QRegularExpression exponent(QStringLiteral("=\"[-+]?[0-9.]+[eE][-+]?[0-9]+\""));
  EXPECT_FALSE(text.contains(exponent)) << text.toStdString();
}

TEST_F(ExchangeTest, AnUnwritableUnloadFileIsNotReportedDone) {
  Load(FixturePath("exchange/1c.xml"));
  // Two ways to fail: a folder that does not exist, and a path that is itself a folder. Either is
  // told by name in a single box.
  for (const QString& path : {dir.filePath("none/out.xml"), dir.path()}) {
    EXPECT_FALSE(Unload(path));
    EXPECT_EQ(Ui().Texts(), QStringList{"Невозможно создать файл с именем " + path});
  }
  // The missing folder is not created on the way.
  EXPECT_FALSE(QFile::exists(dir.filePath("none/out.xml")));
  // A full disk: the old file stays, "Выгрузка завершена!" is never said.
  ExpectFullDiskRefused("exchange unload", dir.filePath("out.xml"), Ui(), {"Выгрузка завершена!"},
                        [&] { return Unload(dir.filePath("out.xml")); });
}

TEST_F(ExchangeTest, AnUnloadOfAReversedPeriodIsRefused) {
  Load(FixturePath("exchange/1c.xml"));
  const QString path = dir.filePath("out.xml");
  // The dates are given the wrong way round; the unload is refused with both of them in the
  // message, and no file is made, not even an empty one.
  EXPECT_FALSE(Unload(path, 1, QDate(2024, 1, 15), QDate(2024, 1, 10)));
  EXPECT_EQ(Ui().Texts(), QStringList{"Дата начала 15.01.2024 позже даты окончания 10.01.2024!"});
  EXPECT_FALSE(QFile::exists(path));
}

// For real: the unload onto a disk that is full.
TEST_F(ExchangeTest, AnUnloadOntoAFullDisk) {
  TSmallDisk disk(dir.path(), 64);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  // Loaded before the disk is filled, so that the unload has something to write.
  Load(FixturePath("exchange/1c.xml"));
  const QString target = disk.Path() + "/out.xml";
  // An earlier file under the same name, whose content shows afterwards whether the failed unload
  // touched it.
  WritePlainFile(target, "old");
  disk.Fill();
  // Here the error leaves the click as an exception, so Unload does not get to its return value;
  // the boxes are looked at directly below.
  EXPECT_THROW(Unload(target), Exception);
  EXPECT_FALSE(Ui().Texts().contains("Выгрузка завершена!"));
  EXPECT_EQ(ReadPlainFile(target), "old");
  // Hidden files are listed too, so a temporary file left behind by the broken write would be
  // seen.
  EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "out.xml"}));
}
