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

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/imported_file.h"
#include "core/misc_dates.h"
#include "refbooks/doc_save.h"
#include "refbooks/rests.h"
#include "reports/forms/page_1c.h"
#include "support/egais_page_context.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "utm/utm_marks.h"

// Texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char* const kMark1 = "22N00001ABCDEFGHIJKLMNOPQRST0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
const char* const kMark2 = "22N00002ABCDEFGHIJKLMNOPQRST0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

QByteArray Fixture() {
  QFile f(FixturePath("exchange/1c.xml"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// The rows of a table as texts, in id order.
QStringList Rows(const QString& sql) {
  QStringList out;
  TQueryPtr q = dm->OpenSQL(TSqlText(sql));
  for (q->First(); !q->Eof(); q->Next()) {
    QStringList cells;
    for (int c = 0; c < q->FieldCount(); ++c) cells << (q->Field(c).IsNull() ? QStringLiteral("NULL") : q->Field(c).AsString());
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

int Count(const char* table) { return dm->GetFirstValue(TSqlText(QStringLiteral("SELECT COUNT(*) FROM ") + table), "0").toInt(); }

// What the load writes, by natural keys: the same in any database.
QStringList Snapshot() {
  QStringList s;
  s << Rows("SELECT inn, kpp, name, full_name, inostr FROM proizv ORDER BY inn");
  s << Rows("SELECT inn, kpp, name, full_name, inostr, vid FROM postav ORDER BY inn");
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
    page.reset();
    program.reset();
    program = std::make_unique<TTestProgram>();
    dm->ExecSQL("INSERT INTO org (id, name, inn, kpp) VALUES (1, \"ООО Ромашка\", \"7701000001\", \"770101001\")",
                false);
    dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (1, 1, \"770101002\", \"Магазин 1\")", false);
    dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (2, 1, \"770101003\", \"Магазин 2\")", true);
    ctx.org = TOrg();
    dm->GetOrg("1", ctx.org);
    ctx.podrs.Load("1");
    page = std::make_unique<TPage1C>(ctx);
    QStringList items;
    ctx.podrs.FillItems(items, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
    for (QComboBox* cb : {page->cbPodr4, page->cbPodr7}) cb->addItems(items);
    page->LoadLayout();
  }

  TScriptedUI& Ui() { return program->ui; }

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Answers set before it stay for it.
  void Load(const QString& path, int podr = 1) {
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
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }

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
  std::unique_ptr<TPage1C> page;
};

QString Masked(QString xml) {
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
  EXPECT_TRUE(page->cbSeekAlcCode->isChecked());
  EXPECT_FALSE(page->cbSeekAlcCode->isEnabled());
  EXPECT_TRUE(page->Panel39->isHidden());
  ASSERT_EQ(page->ExportDocs.size(), 10);
  for (QCheckBox* c : page->ExportDocs) EXPECT_TRUE(c->isChecked());
  EXPECT_TRUE(page->HtmlPanelImport->toHtml().contains("1C") || page->HtmlPanelImport->toPlainText().contains("1С"));
  int shown = 0;
  page->AddTab(new QWidget, "Четвертая", [&] { ++shown; });
  page->pc1C->setCurrentIndex(3);
  EXPECT_EQ(shown, 1);
  page->Refresh();
  EXPECT_EQ(shown, 2);
}

TEST_F(ExchangeTest, LoadOfA1CFile) {
  Load(FixturePath("exchange/1c.xml"));
  EXPECT_EQ(Ui().Texts(), QStringList{"Импорт завершен!"});
  EXPECT_EQ(Lines(), (QStringList{
                         "Для товара Водка с Ид T4 и кодом алкогольной продукции 200 не указан производитель",
                         "Для товара Водка с Ид T4 и кодом алкогольной продукции 200 не указан объем",
                         "В документе Закупка № 2 от 11.01.2024 не указан номер ТТН",
                     }));
  EXPECT_FALSE(page->Panel39->isHidden());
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
  EXPECT_EQ(Rows("SELECT id, name, parent FROM goods_group"),
            (QStringList{"1|Алкоголь|NULL", "2|Вино|1", "3|Прочее|NULL"}));
  EXPECT_EQ(Rows("SELECT id, name, code, barcode, alccode, vid, parent, proizv, CASE WHEN volume IS NULL THEN 'NULL' ELSE printf('%.4f', volume) END, price, "
                 "not_alco, gradus, nds, taxs FROM goods"),
            (QStringList{"1|Вино красное|101|4600000000011|0000000000000000001|403|2|1|0.7500|500.00|0|12|20|0",
                         "2|Вино белое|102|3000000000012|0000000000000000002|403|2|2|0.5000|1200|0|11.5|20|0",
                         "3|Пакет|900||NULL||3|NULL|NULL|5|1||20|0",
                         "4|Водка|||0000000000000000004|200|1|NULL|0.0000||0|||"}));
  const qint64 d10 = DateToUnix(QDate(2024, 1, 10));
  const qint64 day = 86400;
  EXPECT_EQ(Rows("SELECT id, tip, num, date, org, podr, podr_pol, postav, lic, ttn, itogo FROM doc"),
            (QStringList{QStringLiteral("1|0|1|%1|1|1|NULL|1|1|ТТН-1|6603").arg(d10),
                         QStringLiteral("2|0|2|%1|1|1|NULL|1|2||100").arg(d10 + day),
                         QStringLiteral("3|0|3|%1|1|1|NULL|NULL|NULL||1").arg(d10 + day),
                         QStringLiteral("4|1|4|%1|1|1|NULL|1|NULL||300").arg(d10 + 2 * day),
                         QStringLiteral("5|2|5|%1|1|1|NULL|NULL|NULL||1015").arg(d10 + 2 * day),
                         QStringLiteral("6|3|6|%1|1|1|NULL|NULL|NULL||500").arg(d10 + 3 * day),
                         QStringLiteral("7|4|7|%1|1|1|NULL|NULL|NULL||150.5").arg(d10 + 3 * day),
                         QStringLiteral("8|5|8|%1|1|1|NULL|NULL|NULL||5").arg(d10 + 4 * day),
                         QStringLiteral("9|6|9|%1|1|1|2|NULL|NULL||1200").arg(d10 + 4 * day),
                         QStringLiteral("10|7|10|%1|1|1|NULL|NULL|NULL||0").arg(d10 + 5 * day)}));
  EXPECT_EQ(Rows("SELECT doc, num, goods, amount, price, sum, gtd FROM doc_table WHERE doc IN (1, 7, 10)"),
            (QStringList{"1|1|1|10|300|3000|", "1|2|2|6|600.5|3603|10000000/010124/0000001",
                         "7|1|2|0.5|301|150.50|", "10|1|3|50|||"}));
  EXPECT_EQ(Count("doc_table"), 12);
  EXPECT_EQ(Rows("SELECT org, podr, date, marka, price FROM unreg_marks ORDER BY date"),
            (QStringList{QStringLiteral("1|1|%1|%2|500").arg(d10 + 4 * day + 15 * 3600 + 30 * 60).arg(GetMarkId(kMark1)),
                         QStringLiteral("1|1|%1|%2|1200").arg(d10 + 5 * day).arg(GetMarkId(kMark2))}));
  EXPECT_EQ(Id(QStringLiteral("SELECT marka FROM new_marks WHERE id=%1").arg(GetMarkId(kMark1))), kMark1);
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "1"), 8);    // +10 -1 -2 +1
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "2"), 5.5);  // +6 +0.5 -1
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "2", "2"), 1);    // the transfer's receiver
  EXPECT_DOUBLE_EQ(GetGoodsRest("1", "1", "3"), 50);   // the correction
  EXPECT_FALSE(dm->InTransaction() && dm->PendingCommit);
}

TEST_F(ExchangeTest, RoundTripThroughTheUnload) {
  Load(FixturePath("exchange/1c.xml"));
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  // A purchase without a supplier cannot travel: a load demands one for "Закупка".
  DeleteDocument(QStringLiteral("3"));
  const QStringList first = Snapshot();
  const QString fileA = dir.filePath("a.xml");
  for (QCheckBox* c : page->ExportDocs) c->setChecked(true);
  ASSERT_TRUE(Unload(fileA)) << Ui().Texts().join("; ").toStdString();
  EXPECT_EQ(Ui().Texts(), QStringList{"Выгрузка завершена!"});

  Start();  // a second fresh database
  Load(fileA);
  EXPECT_EQ(Ui().LastText(), "Импорт завершен!") << Ui().Texts().join("; ").toStdString() << Lines().join("\n").toStdString();
  EXPECT_EQ(Snapshot(), first);
  const QString fileB = dir.filePath("b.xml");
  ASSERT_TRUE(Unload(fileB));
  EXPECT_EQ(Masked(ReadText(fileB)), Masked(ReadText(fileA)));
}

TEST_F(ExchangeTest, BadFilesLeaveEverythingAsItWas) {
  const QByteArray good = Fixture();
  struct Case {
    const char* what;
    QByteArray from, to;
    QStringList boxes;
    QStringList lines;
  };
  const QString end = QStringLiteral("Импорт прерван!");
  const QString g1 = QStringLiteral("<v8:Группа Ид=\"G1\" Наименование=\"Алкоголь\" Родитель=\"\"/>");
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
      {"another INN", "ИНН=\"7701000001\"", "ИНН=\"7701999999\"", {end},
       {"В файле содержатся данные организации ООО Ромашка ИНН 7701999999. Для импорта занесите информацию об этой "
        "организации перейдя по ссылке Выбрать другую"}},
  };
  // Something loaded earlier into the other shop (its marks would clash).
  Ui().answers = {1};
  LoadBytes(good.left(good.indexOf("<v8:НесписанныеМарки>")) + "</v8:ВыгрузкаИз1С>", 2);
  ASSERT_EQ(Ui().LastText(), "Импорт завершен!");
  const QStringList before = Everything();
  for (const Case& c : cases) {
    QByteArray bytes = good;
    ASSERT_TRUE(bytes.contains(c.from)) << c.what;
    bytes.replace(bytes.indexOf(c.from), c.from.size(), c.to);
    // A change of another unit of work waits for its commit.
    dm->ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES (\"T\", \"\", \"P\", \"1\")", false);
    LoadBytes(bytes);
    EXPECT_EQ(Ui().Texts(), c.boxes) << c.what;
    EXPECT_EQ(Lines().mid(Lines().size() - c.lines.size()), c.lines) << c.what;
    EXPECT_EQ(Everything(), before) << c.what;
    EXPECT_EQ(Id("SELECT value FROM settings WHERE section='T'"), "1") << c.what;
    dm->Rollback();
  }
}

TEST_F(ExchangeTest, UnreadableFilesAreRefusedBeforeAnything) {
  const QStringList before = Everything();
  QByteArray cut = Fixture();
  cut.chop(40);
  LoadBytes(cut);
  ASSERT_EQ(Ui().boxes.size(), 1);
  EXPECT_TRUE(Ui().LastText().startsWith("Не удалось прочитать файл!\n")) << Ui().LastText().toStdString();
  EXPECT_GT(Ui().LastText().size(), QString("Не удалось прочитать файл!\n").size());
  for (const THostileFile& f : MakeHostileImportFiles(dir.path(), ".xml", kExchangeXmlMaxBytes)) {
    Load(f.path);
    EXPECT_EQ(Ui().Texts(), QStringList{f.message}) << f.what;
  }
  Load(dir.filePath("none.xml"));
  EXPECT_EQ(Ui().Texts(), QStringList{"Не удалось прочитать файл!"});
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
  EXPECT_ANY_THROW(page->btnImport1CClick());
  EXPECT_EQ(Ui().LastText(), "Импорт прерван!");
  EXPECT_EQ(Everything(), before);
}

TEST_F(ExchangeTest, ChecksBeforeTheLoad) {
  page->edFile1C->clear();
  page->btnImport1CClick();
  EXPECT_EQ(Ui().Texts(), QStringList{"Не указан файл!"});
  page->edFile1C->setText(FixturePath("exchange/1c.xml"));
  page->cbPodr4->setCurrentIndex(-1);
  Ui().Clear();
  page->btnImport1CClick();
  EXPECT_EQ(Ui().Texts(), QStringList{"Не выбрано подразделение!"});
  for (int i = 0; i < 3; ++i) page->ImportSwitches[i]->setChecked(false);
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
  Ui().answers = {1};
  page->btnImport1CClick();
  EXPECT_EQ(TSettings::GetValue("IMPORT", "SPR", "6", "none"), "0");
  ASSERT_GE(Ui().Texts().size(), 2);
  EXPECT_EQ(Ui().Texts()[1], "Наименование подразделения в файле выгрузки \"Магазин 1\" не совпадает с выбранным. "
                             "Продолжить?");
  EXPECT_EQ(Ui().LastText(), "Импорт прерван!");  // the default answer: closed
  EXPECT_EQ(Count("goods"), 0);
}

TEST_F(ExchangeTest, DocumentModesOnASecondLoad) {
  struct Case {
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
    const QString firstId = Id("SELECT id FROM doc WHERE num='1'");
    (page.get()->*c.mode)->setChecked(true);
    page->ClearImportInfo();
    Load(FixturePath("exchange/1c.xml"));
    EXPECT_EQ(Ui().LastText(), "Импорт завершен!");
    EXPECT_EQ(Count("doc"), c.docs);
    EXPECT_EQ(Id("SELECT MIN(id) FROM doc WHERE num='1'"), firstId);
    if (c.firstLine) EXPECT_TRUE(Lines().contains(QString::fromUtf8(c.firstLine)));
    EXPECT_EQ(Count("doc_table"), c.docs == 20 ? 24 : 12);
  }
}
