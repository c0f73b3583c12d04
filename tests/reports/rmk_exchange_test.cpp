// The exchange with cash workplaces: goods out, sales in, from both sides
// of two databases made by the program, meeting in one folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include "cashdesk/cheque_items.h"
#include "cashdesk/rmk_desk.h"
#include "cashdesk/rmk_obmen.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "core/containers.h"
#include "core/settled_file.h"
#include "refbooks/rests.h"
#include "reports/forms/page_1c_rmk.h"
#include "reports/rmk_exchange.h"
#include "services/show_messages.h"
#include "support/egais_page_context.h"
#include "support/test_env.h"

namespace {

const QString kInn = "7701000001";

// The accounting side's goods, 10 of each bought at "Магазин 1" (in dm).
void AccountingGoods() {
  dm->ExecSQL("INSERT INTO proizv (id, inn, kpp, name, inostr) VALUES (1, \"7702000002\", \"770201001\", \"Завод\", 0)", true);
  dm->ExecSQL("INSERT INTO goods_group (id, name) VALUES (1, \"Крепкие\")", true);
  dm->ExecSQL("INSERT INTO goods_group (id, name, parent) VALUES (2, \"Водка\", 1)", true);
  dm->ExecSQL("INSERT INTO goods (id, name, vid, parent, proizv, volume, price, alccode, barcode, not_alco) VALUES "
              "(1, \"Водка Пшеничная\", \"200\", 2, 1, 0.5, \"300\", \"0000000000000000001\", \"4600000000017\", 0), "
              "(2, \"Хлеб\", \"\", NULL, NULL, 0, \"40\", NULL, \"4600000000024\", 1)", true);
  const qint64 day = DateToUnix(NowLocal().date().addDays(-3));
  dm->ExecSQLFmt("INSERT INTO doc (id, tip, date, num, org, podr) VALUES (1, 0, %d, \"1\", 1, 1)", {day}, true);
  dm->ExecSQL("INSERT INTO doc_table (doc, num, goods, amount) VALUES (1, 1, 1, 10), (1, 2, 2, 10)", true);
  TRestList list;
  list.Add(1, 10);
  list.Add(2, 10);
  AddDocRests("1", "1", day, list);
  dm->Commit();
}

// The rest of a goods at "Магазин 1", a value, the rows of the sales and
// returns filed (in dm).
double Rest(const QString& goods) { return GetGoodsRest("1", "1", goods); }
QString Value(const QString& sql) { return dm->GetFirstValue(sql, "-"); }
QStringList Rows() {
  QStringList rows;
  TQueryPtr q = dm->OpenSQL("SELECT d.tip, d.num, d.podr, g.name, t.amount FROM doc d JOIN doc_table t ON t.doc=d.id "
                            "JOIN goods g ON g.id=t.goods WHERE d.tip IN (2,3) ORDER BY d.tip, t.num");
  for (q->First(); !q->Eof(); q->Next())
    rows << QStringList{q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString(), q->Field(3).AsString(),
                        q->Field(4).AsString()}
                .join(' ');
  return rows;
}
QStringList InFiles(const QString& folder) { return QDir(folder).entryList({"in*.xml"}, QDir::Files); }

// The accounting side and a workplace of one organisation.
struct RmkExchange : ::testing::Test {
  TTestProgram wp;   // the workplace's database
  TTestProgram acc;  // the accounting side's (dm between hand-overs)
  QString folder, podr;
  TOrg org;
  TRmkExchange x;
  QStringList wpShown, wpLogged;
  int offset = 5;          // seconds the settling clock is ahead
  int waits = 0;           // the seam's waits so far
  QList<int> tickAt;       // the waits at which the workplace's timer fires
  std::function<QDateTime()> clock = SettledFileClock;
  std::function<void()> wait = ExchangeWaitSecond;

  void SetUp() override {
    folder = acc.Folder() + "Касса 1";
    QDir().mkpath(folder);
    for (Tdm* db : {wp.db, acc.db})
      db->ExecSQLFmt("INSERT INTO org (id, name, inn) VALUES (1, \"Ромашка\", \"%s\")", {kInn}, true);
    dm = acc.db;
    acc.db->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, \"Магазин 1\", \"770101002\")", true);
    podr = "1";
    dm->GetOrg("1", org);
    x.DirIn = x.DirOut = folder + "/";
    x.OrgId = "1";
    x.OrgName = "Ромашка";
    x.OrgInn = kInn;
    x.Label = "касса 1";
    x.ShowInfo = [this](const QString& t) { wpShown << t; };
    x.AddMessage = [this](const QString& t) { wpLogged << t; };
    SettledFileClock = [this] { return QDateTime::currentDateTimeUtc().addSecs(offset); };
    ExchangeWaitSecond = [this] {
      ++waits;
      ++offset;
      if (tickAt.contains(waits)) Tick();
    };
    ClearMessages();
  }
  void TearDown() override {
    SettledFileClock = clock;
    ExchangeWaitSecond = wait;
    dm = acc.db;
  }

  // The workplace's exchange timer fires.
  void Tick() {
    Tdm* before = dm;
    dm = wp.db;
    EXPECT_TRUE(ImportExchangeFiles(x));
    EXPECT_TRUE(AnswerDataRequest(x));
    dm = before;
  }

  // The workplace sells (tip 2) or takes back (3) goods of its own today.
  void Sell(int tip, const QString& name, double amount) {
    Tdm* before = dm;
    dm = wp.db;
    const qint64 today = DateToUnix(NowLocal().date());
    QString doc = dm->GetFirstValueFmt("SELECT id FROM doc WHERE tip=%d AND date=%d", {tip, today}, "");
    if (doc.isEmpty())
      dm->ExecSQLFmt("INSERT INTO doc (tip, date, num, org) VALUES (%d, %d, \"касса 1\", 1)", {tip, today}, true, &doc);
    const QString goods = dm->GetFirstValueFmt("SELECT id FROM goods WHERE name=\"%s\"", {name}, "");
    ASSERT_FALSE(goods.isEmpty());
    dm->ExecSQLFmt("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, smena, time) "
                   "VALUES (%s, 1, %s, %f, \"10\", \"%f\", 1, 1, 1, 1, 1)",
                   {doc, goods, amount, amount * 10}, true);
    dm = before;
  }

  TSalesRequest Period(bool clear) {
    TSalesRequest r;
    r.OnlyNew = false;
    r.From = r.To = NowLocal().date();
    r.Clear = clear;
    return r;
  }
  QStringList InFiles() { return ::InFiles(folder); }
  void Goods() {
    dm = acc.db;
    AccountingGoods();
  }
};

// The main road through the model functions, the sales put in as rows.
TEST_F(RmkExchange, MainRoadThroughTheModel) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  ASSERT_EQ(InFiles().size(), 1);
  EXPECT_TRUE(InFiles()[0].contains(QRegularExpression("^in[0-9A-Fa-f]{32}\\.xml$")));
  Tick();
  EXPECT_TRUE(InFiles().isEmpty());
  dm = wp.db;
  EXPECT_EQ(Value("SELECT IFNULL(gg.parent, 'top') FROM goods g JOIN goods_group gg ON gg.id=g.parent WHERE g.name=\"Водка Пшеничная\""),
            "top");
  EXPECT_EQ(Value("SELECT count(*) FROM goods"), "2");
  ASSERT_EQ(wpLogged.size(), 1);
  EXPECT_TRUE(wpLogged[0].endsWith("Проверьте порядок следования элементов!"));
  dm = acc.db;

  Sell(2, "Водка Пшеничная", 2);
  Sell(2, "Хлеб", 1);
  Sell(3, "Водка Пшеничная", 1);
  tickAt = {1};
  TSalesRequest fresh;
  ImportSalesFromRmk(org, folder, podr, fresh);
  const QString today = NowLocal().date().toString("dd.MM.yyyy");
  EXPECT_EQ(MessageList(), (QStringList{"Создан документ Продажа № касса 1 от " + today,
                                        "Создан документ Возврат покупателя № касса 1 от " + today}));
  const QStringList filed{"2 касса 1 1 Водка Пшеничная 2", "2 касса 1 1 Хлеб 1", "3 касса 1 1 Водка Пшеничная 1"};
  EXPECT_EQ(Rows(), filed);
  EXPECT_EQ(Rest("1"), 9);
  EXPECT_EQ(Rest("2"), 9);
  EXPECT_EQ(Value("SELECT itogo FROM doc WHERE tip=2"), "30");
  EXPECT_FALSE(QFile::exists(folder + "/sales.xml"));

  tickAt = {waits + 1};
  ImportSalesFromRmk(org, folder, podr, fresh);
  EXPECT_EQ(Rows(), filed);
  for (int i = 0; i < 2; ++i) {
    tickAt = {waits + 1};
    ImportSalesFromRmk(org, folder, podr, Period(true));
    EXPECT_EQ(Rows(), filed);
    EXPECT_EQ(Rest("1"), 9);
    EXPECT_EQ(Rest("2"), 9);
  }
  EXPECT_TRUE(acc.ui.boxes.isEmpty());
}

TEST_F(RmkExchange, LateAnswersAreFiledOnceAsAsked) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  Tick();
  Sell(2, "Водка Пшеничная", 2);
  // No answer in ten seconds; the user gives up.
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(acc.ui.Texts(), QStringList{"Не удалось получить ответ от кассы " + folder + ". Продолжить опрос?"});
  EXPECT_EQ(waits, 10);
  Sell(2, "Хлеб", 1);
  Tick();  // the answer comes late
  ASSERT_TRUE(QFile::exists(folder + "/sales.xml"));
  tickAt = {waits + 1};
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Rows(), (QStringList{"2 касса 1 1 Водка Пшеничная 2", "2 касса 1 1 Хлеб 1"}));
  EXPECT_EQ(Rest("1"), 8);
  EXPECT_EQ(Rest("2"), 9);

  // A late answer to a period request replaces the day's rows.
  ImportSalesFromRmk(org, folder, podr, Period(true));
  Sell(2, "Хлеб", 1);
  Tick();
  tickAt = {waits + 1};
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Rows(), (QStringList{"2 касса 1 1 Водка Пшеничная 2", "2 касса 1 1 Хлеб 1", "2 касса 1 1 Хлеб 1"}));
  EXPECT_EQ(Rest("1"), 8);
  EXPECT_EQ(Rest("2"), 8);
}

// The answer the workplace would give, written by the test.
struct Answers : RmkExchange {
  void Answer(const QString& inn, const QString& docs, const QString& podrName = "касса 1") {
    QFile f(folder + "/sales.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<?xml version=\"1.0\" encoding=\"utf-8\"?><ВыгрузкаИзЗорногоZudidozav ДатаВыгрузки=\"01.03.2020\" Программа=\"x\">"
             "<Организация Наименование=\"x\" ИНН=\"" + inn + "\" Подразделение=\"" + podrName + "\"/>"
             "<Производители/><Группы/><Товары>"
             "<Товар Ид=\"7\" Наименование=\"Сок\" КодВида=\"\" Штрихкод=\"4600000000031\" Группа=\"Соки\" Цена=\"50\"/>"
             "</Товары><Документы>" + docs + "</Документы></ВыгрузкаИзЗорногоZudidozav>").toUtf8());
  }
};

TEST_F(Answers, RefusedDocumentsAndRowsAreLeftOutTheRestIsFiled) {
  Answer(kInn,
         "<Документ Вид=\"Закупка\" Номер=\"1\" Дата=\"01.03.2020\"/>"
         "<Документ Вид=\"Продажа\" Номер=\"2\" Дата=\"32.03.2020\"/>"
         "<Документ Вид=\"продажа\" Номер=\"3\" Дата=\"01.03.2020\">"
         "<Товар Ид=\"7\" Количество=\"0\"/><Товар Ид=\"8\" Количество=\"1\"/><Товар Ид=\"7\" Количество=\"-1\" Сумма=\"-50\"/>"
         "</Документ>");
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(MessageList(), (QStringList{"Неверный вид документа Закупка № 1 от 01.03.2020",
                                        "При загрузке документа Продажа № 2 не удалось определить дату 32.03.2020",
                                        "Создан документ продажа № касса 1 от 01.03.2020",
                                        "При загрузке документа продажа № 3 от 01.03.2020 некорректно указано количество 0",
                                        "При загрузке документа продажа № 3 от 01.03.2020 не был найден товар с Ид 8"}));
  EXPECT_EQ(Rows(), QStringList{"2 касса 1 1 Сок -1"});
  EXPECT_EQ(Value("SELECT IFNULL(parent, 'none') || not_alco FROM goods WHERE name=\"Сок\""), "none1");
  EXPECT_EQ(Rest("4600000000031"), 1);
  // The answer filed, its copy is gone; only the new request stays.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"request.xml"});
}

TEST_F(Answers, AnotherOrganisationsAnswerGoesToItsOwnRow) {
  acc.db->ExecSQL("INSERT INTO org (id, name, inn) VALUES (2, \"Лютик\", \"7703000003\")", true);
  Answer("7703000003", "<Документ Вид=\"Продажа\" Номер=\"1\" Дата=\"01.03.2020\"><Товар Ид=\"7\" Количество=\"1\"/></Документ>");
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Value("SELECT org || IFNULL(podr, '-') FROM doc WHERE tip=2"), "2-");
}

TEST_F(Answers, UnknownInnBadAnswerAndAFolderNamedSales) {
  Answer("1234567890", "");
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  const QString shown = QDir(folder).filePath("sales.xml");
  EXPECT_EQ(MessageList(), QStringList{"ИНН организации в файле данных о продажах " + shown +
                                       " не соотвествует ни одной организации. Загрузка данных не произведена!"});
  ClearMessages();
  QFile::remove(folder + "/request.xml");
  QFile f(folder + "/sales.xml");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<нет");
  f.close();
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(MessageList(), QStringList{"Удален некорректный xml файл с данными о продажах " + shown +
                                       ". Загрузка данных не произведена!"});
  ClearMessages();
  QDir().mkpath(shown);
  waits = 0;
  acc.ui.Clear();
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(MessageList(), QStringList{"Не удалось удалить файл с данными о продажах " + shown + ". Удалите его самостоятельно!"});
  EXPECT_EQ(acc.ui.Texts().size(), 1);
}

TEST_F(RmkExchange, NoAnswerAsksEachTenSeconds) {
  acc.ui.answers = {1, 1, 2};
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(acc.ui.Texts().size(), 3);
  EXPECT_EQ(waits, 30);
}

TEST_F(RmkExchange, ThePurchasesOfThePeriodIncludeBothDays) {
  Goods();
  const QDate day = NowLocal().date().addDays(-3);
  EXPECT_EQ(PurchasedGoodsIds(day, day), (QStringList{"1", "2"}));
  EXPECT_EQ(PurchasedGoodsIds(day.addDays(1), day.addDays(2)), QStringList());
  EXPECT_EQ(GoodsOfGroups({"1"}), QStringList{"1"});
  ExportGoodsToRmk(org, {"2"}, {folder, folder + "/нет/такого"});
  EXPECT_EQ(InFiles().size(), 1);
  EXPECT_EQ(MessageList(), QStringList{"Не удалось записать файл с данными о товарах в каталог " + folder + "/нет/такого"});
  QFile f(folder + "/" + InFiles()[0]);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("Наименование=\"Хлеб\""));
  EXPECT_FALSE(text.contains("Пшеничная"));
}

// The accounting side with its tab "Обмен с кассами", and the workplace's
// window selling on the demo register, its exchange timer at each second
// of the import's waits.
struct RmkExchangeByHand : ::testing::Test {
  TTestProgram acc;
  QString folder = acc.Folder() + "Касса 1";
  RmkDesk desk{frDemo, [this] {
                 QDir().mkpath(folder);
                 TSettings::SetValue("RMK", "", "DONT_REGISTER_EGAIS", "1");
                 TSettings::SetValue("RMK", "OBMEN", "", "1");
                 TSettings::SetValue("RMK", "OBMEN", "DIR_IN", folder);
                 TSettings::SetValue("RMK", "OBMEN", "DIR_OUT", folder);
                 TSettings::SetValue("RMK", "OBMEN", "TIMEOUT", "1");
               }};
  TScriptedUI& ui = desk.w.p.ui;  // made last: it answers both sides
  TTestEgaisContext context;
  TNamedStringList exchangeGoods{QStringList{"id", "goods_id", "group_id", "name"}};
  std::unique_ptr<TRmkExchangeTab> tab;
  int offset = 5;  // seconds the settling clock is ahead
  std::function<QDateTime()> clock = SettledFileClock;
  std::function<void()> wait = ExchangeWaitSecond;

  void SetUp() override {
    dm = acc.db;
    dm->ExecSQLFmt("INSERT INTO org (id, name, inn) VALUES (1, \"Ромашка\", \"%s\")", {kInn}, true);
    dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, \"Магазин 1\", \"770101002\")", true);
    AccountingGoods();
    dm->GetOrg("1", context.org);
    context.podrs.Load("1");
    tab = std::make_unique<TRmkExchangeTab>(context, exchangeGoods);
    SettledFileClock = [this] { return QDateTime::currentDateTimeUtc().addSecs(offset); };
    ExchangeWaitSecond = [this] {
      ++offset;
      Tick();
    };
  }
  void TearDown() override {
    SettledFileClock = clock;
    ExchangeWaitSecond = wait;
    dm = acc.db;
  }
  // Runs f on the workplace's database.
  void AtTheWorkplace(const std::function<void()>& f) {
    Tdm* before = dm;
    dm = desk.w.p.db;
    f();
    dm = before;
  }
  void Tick() {
    AtTheWorkplace([this] { desk.form().TimerObmenTimer(); });
  }
  void Import(bool onlyNew, bool clear) {
    tab->cbEIall->setChecked(true);
    (onlyNew ? tab->rbEINew : tab->rbEIperiod)->setChecked(true);
    tab->cbEIclear->setChecked(clear);
    tab->btnEI->click();
  }
};

TEST_F(RmkExchangeByHand, MainRoad) {
  ASSERT_TRUE(desk.form().TimerObmen->isActive());
  EXPECT_EQ(desk.form().TimerObmen->interval(), 1000);
  // The register and its folder.
  tab->TabSheet3Show();
  tab->btnAddRMK->click();
  tab->GridModel->setData(tab->GridModel->index(0, 0), "Касса 1", Qt::EditRole);
  tab->GridRMKPickListSelect(0, 1);
  tab->GridModel->setData(tab->GridModel->index(0, 2), folder, Qt::EditRole);
  tab->btnAddRMK1->click();
  EXPECT_EQ(Value("SELECT name || ' ' || podr || ' ' || directory FROM rmk_net"), "Касса 1 1 " + folder);

  // Every goods to every register.
  tab->cbEOall->setChecked(true);
  tab->rbEOgoods->setChecked(true);
  tab->cbEOallgoods->setChecked(true);
  tab->btnEO->click();
  ASSERT_EQ(InFiles(folder).size(), 1);
  EXPECT_TRUE(InFiles(folder)[0].contains(QRegularExpression("^in[0-9A-Fa-f]{32}\\.xml$")));
  EXPECT_EQ(ui.Texts(), QStringList{"Выгрузка завершена!"});
  EXPECT_TRUE(ui.logs.isEmpty());
  ui.Clear();

  // The workplace's timer takes them; then it sells two vodkas and a bread
  // in one cheque and takes one vodka back.
  Tick();
  EXPECT_TRUE(InFiles(folder).isEmpty());
  AtTheWorkplace([this] {
    EXPECT_EQ(Value("SELECT count(*) FROM goods"), "2");
    EXPECT_EQ(Value("SELECT IFNULL(gg.parent, 'top') FROM goods g JOIN goods_group gg ON gg.id=g.parent "
                    "WHERE g.name=\"Водка Пшеничная\""),
              "top");
    EXPECT_TRUE(desk.form().MemoObmen->toPlainText().endsWith("Проверьте порядок следования элементов!"));
    desk.Scan("4600000000017");
    desk.Scan("4600000000017");
    desk.Scan("4600000000024");
    ASSERT_EQ(desk.form().ActiveCheque->GridRowCount(), 3);
    desk.Type("1000", 8);
    EXPECT_EQ(desk.form().InputMode, 1);
    desk.form().RunOperation(3);  // a return
    desk.Scan("4600000000017");
    desk.Type("", 8);
    EXPECT_EQ(desk.form().InputMode, 1);
    EXPECT_EQ(Value("SELECT group_concat(d.tip || ':' || t.amount, ' ') FROM doc d JOIN doc_table t ON t.doc=d.id"),
              "2:2.0 2:1.0 3:1.0");
  });
  EXPECT_EQ(desk.Texts(), "");

  // The sales of every register, the new ones.
  Import(true, false);
  const QString today = NowLocal().date().toString("dd.MM.yyyy");
  ASSERT_FALSE(ui.logs.isEmpty());
  EXPECT_EQ(ui.logs.last().header, "Загрузка завершена!");
  EXPECT_EQ(ui.logs.last().lines, (QStringList{"Создан документ Продажа № касса 1 от " + today,
                                               "Создан документ Возврат покупателя № касса 1 от " + today}));
  const QStringList filed{"2 касса 1 1 Водка Пшеничная 2", "2 касса 1 1 Хлеб 1", "3 касса 1 1 Водка Пшеничная 1"};
  EXPECT_EQ(Rows(), filed);
  EXPECT_EQ(Value("SELECT group_concat(date, ' ') FROM doc WHERE tip IN (2,3)"),
            QStringList(2, QString::number(DateToUnix(NowLocal().date()))).join(' '));
  EXPECT_EQ(Rest("1"), 9);
  EXPECT_EQ(Rest("2"), 9);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());

  EXPECT_TRUE(ui.boxes.isEmpty());

  // Nothing new.
  Import(true, false);
  EXPECT_EQ(ui.Texts(), QStringList{"Загрузка завершена!"});
  EXPECT_EQ(ui.logs.size(), 1);
  EXPECT_EQ(Rows(), filed);
  // Today's sales again, the documents cleared first, twice.
  for (int i = 0; i < 2; ++i) {
    ui.Clear();
    Import(false, true);
    ASSERT_EQ(ui.logs.size(), 1);
    EXPECT_EQ(ui.logs[0].lines, (QStringList{"Изменен документ Продажа № касса 1 от " + today,
                                             "Изменен документ Возврат покупателя № касса 1 от " + today}));
    EXPECT_EQ(Rows(), filed);
    EXPECT_EQ(Rest("1"), 9);
    EXPECT_EQ(Rest("2"), 9);
  }
  EXPECT_TRUE(ui.boxes.isEmpty()) << ui.Texts().join("|").toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

}  // namespace
