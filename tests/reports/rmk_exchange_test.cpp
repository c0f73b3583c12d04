// The exchange with cash workplaces: goods out, sales in, from both sides
// of two databases made by the program, meeting in one folder.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include "cashdesk/cheque_items.h"
#include "cashdesk/rmk_desk.h"
#include "cashdesk/rmk_obmen.h"
#include "core/datamodule.h"
#include "core/misc.h"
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
// The answers in a folder: the workplace's, and those taken by an import.
QStringList AnswerFiles(const QString& folder) {
  return QDir(folder)
      .entryList(QDir::Files | QDir::System)
      .filter(QRegularExpression("^sales(_[0-9A-F]{32})?\\.xml$", QRegularExpression::CaseInsensitiveOption));
}

// The copy the accounting side (dm) keeps of the answer it filed last.
QString KeptCopy(const QString& folder) { return TSettings::GetValue("EXCH", "RMK_FILED", folder, QString()); }
// The answers in a folder but that copy.
QStringList AnswersLeft(const QString& folder) {
  QStringList left = AnswerFiles(folder);
  left.removeAll(KeptCopy(folder));
  return left;
}

// The workplace of "Ромашка" exchanging through folder.
TRmkExchange WorkplaceOf(const QString& folder) {
  TRmkExchange x;
  x.DirIn = x.DirOut = folder + "/";
  x.OrgId = "1";
  x.OrgName = "Ромашка";
  x.OrgInn = kInn;
  x.Label = "касса 1";
  x.ShowInfo = x.AddMessage = [](const QString&) {};
  return x;
}

// The workplace (its database db) sells (tip 2) or takes back (3) goods of
// its own on a day (today), a line of a cheque.
void SellOn(Tdm& db, int tip, const QString& name, double amount, int cheque = 1, qint64 time = 1, int daysAgo = 0) {
  const qint64 day = DateToUnix(NowLocal().date().addDays(-daysAgo));
  QString doc = db.GetFirstValueFmt("SELECT id FROM doc WHERE tip=%d AND date=%d", {tip, day}, "");
  if (doc.isEmpty())
    db.ExecSQLFmt("INSERT INTO doc (tip, date, num, org) VALUES (%d, %d, \"касса 1\", 1)", {tip, day}, true, &doc);
  const QString goods = db.GetFirstValueFmt("SELECT id FROM goods WHERE name=\"%s\"", {name}, "");
  ASSERT_FALSE(goods.isEmpty());
  db.ExecSQLFmt("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, smena, time) "
                "VALUES (%s, 1, %s, %f, \"10\", \"%f\", 1, 1, %d, 1, %d)",
                {doc, goods, amount, amount * 10, cheque, time}, true);
}

// The sales and returns lines of a database as both sides keep them, sorted
// (a line without a time has none on the workplace, 0 once filed).
QStringList Lines(Tdm& db) {
  QStringList lines;
  TQueryPtr q = db.OpenSQL("SELECT d.tip, g.name, t.amount, t.sum, t.cheque, t.smena, IFNULL(t.time, 0) FROM doc d "
                           "JOIN doc_table t ON t.doc=d.id JOIN goods g ON g.id=t.goods WHERE d.tip IN (2,3)");
  for (q->First(); !q->Eof(); q->Next()) {
    QStringList fields;
    for (int i = 0; i < 7; ++i) fields << q->Field(i).AsString();
    lines << fields.join(' ');
  }
  lines.sort();
  return lines;
}

// The accounting side and a workplace of one organisation.
struct RmkExchange : ::testing::Test {
  TTestProgram wp;   // the workplace's database
  TTestProgram acc;  // the accounting side's (dm between hand-overs)
  QString folder, podr;
  TOrg org;
  TRmkExchange x;
  QStringList wpShown, wpLogged;
  int waits = 0;           // the seam's waits so far
  QList<int> tickAt;       // the waits at which the workplace's timer fires
  int looks = SettledFileLooks;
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
    x = WorkplaceOf(folder);
    x.ShowInfo = [this](const QString& t) { wpShown << t; };
    x.AddMessage = [this](const QString& t) { wpLogged << t; };
    SettledFileLooks = 1;  // every file has settled
    ExchangeWaitSecond = [this] {
      ++waits;
      if (tickAt.contains(waits)) Tick();
    };
    ClearMessages();
  }
  void TearDown() override {
    SettledFileLooks = looks;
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
  void Sell(int tip, const QString& name, double amount, int cheque = 1, qint64 time = 1, int daysAgo = 0) {
    SellOn(*wp.db, tip, name, amount, cheque, time, daysAgo);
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
  // The fixture wrote its purchase by SQL and moved the rests by hand.
  dm->ExecSQL("DELETE FROM rests_stale", true);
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
  // The filed rows moved the rests themselves: no place waits for a rebuild.
  EXPECT_EQ(Value("SELECT count(*) FROM rests_stale"), "0");
  EXPECT_TRUE(acc.ui.boxes.isEmpty());
}

// Yesterday's sales not yet taken, then today's taken as a period: the next
// new sales bring yesterday's once and none of today's again.
TEST_F(RmkExchange, APeriodNeverHidesEarlierSalesFromNewOnes) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  Tick();
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    const int cheque = wp.db->GetFirstValue("SELECT IFNULL(max(cheque), 0) + 1 FROM doc_table", "1").toInt();
    Sell(2, "Водка Пшеничная", 3, cheque, 1000 + cheque, 1);
    Sell(2, "Водка Пшеничная", 2, cheque + 1, 1001 + cheque);
    Sell(2, "Хлеб", 1, cheque + 1, 1001 + cheque);
    tickAt = {waits + 1};
    ImportSalesFromRmk(org, folder, podr, Period(clear));
    for (int i = 0; i < 2; ++i) {
      ClearMessages();
      tickAt = {waits + 1};
      ImportSalesFromRmk(org, folder, podr, TSalesRequest());
    }
    EXPECT_EQ(Lines(*acc.db).join('\n'), Lines(*wp.db).join('\n'));
    const double sold = clear ? 10 : 5;
    EXPECT_EQ(Rest("1"), 10 - sold);
    EXPECT_EQ(Rest("2"), 10 - sold / 5);
    EXPECT_EQ(AnswersLeft(folder), QStringList());
  }
}

// Whichever imports take the day, each line the workplace sold is filed once,
// the rests and the day's total with it: new sales, then the day as a period
// without and with "Очищать", or a period first. Each round sells a cheque
// with two equal lines and a return, and a line written before lines had a
// time, equal to those of the other rounds.
TEST_F(RmkExchange, EachSaleIsFiledOnceWhicheverImportsTakeTheDay) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  Tick();
  enum Import { NewSales, Kept, Cleared };
  const char* const names[] = {"new", "period", "period cleared"};
  const std::vector<Import> rounds[] = {{NewSales, Kept, Cleared}, {Cleared, NewSales}, {Kept, NewSales}, {NewSales, Kept, NewSales}};
  auto sum = [](Tdm& db, int tip) {
    return db.GetFirstValueFmt("SELECT TOTAL(t.sum) FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.tip=%d", {tip}, "");
  };
  auto sold = [this](const QString& goods) {
    return wp.db
        ->GetFirstValueFmt("SELECT TOTAL(CASE d.tip WHEN 2 THEN t.amount ELSE -t.amount END) FROM doc d JOIN doc_table t "
                           "ON t.doc=d.id JOIN goods g ON g.id=t.goods WHERE g.name=\"%s\"",
                           {goods}, "")
        .toDouble();
  };
  for (const auto& imports : rounds) {
    QStringList round;
    for (const Import import : imports) round << names[import];
    SCOPED_TRACE(round.join(", ").toStdString());
    const int cheque = wp.db->GetFirstValue("SELECT IFNULL(max(cheque), 0) + 1 FROM doc_table", "1").toInt();
    for (const char* name : {"Водка Пшеничная", "Водка Пшеничная", "Хлеб"}) Sell(2, name, 1, cheque, 1000 + cheque);
    Sell(3, "Хлеб", 1, cheque, 1000 + cheque);
    Sell(2, "Хлеб", 2, 0, 0);
    wp.db->ExecSQL("UPDATE doc_table SET time=NULL WHERE time=0", true);
    for (const Import import : imports) {
      SCOPED_TRACE(names[import]);
      ClearMessages();
      const qsizetype filed = Lines(*acc.db).size();
      tickAt = {waits + 1};
      ImportSalesFromRmk(org, folder, podr, import == NewSales ? TSalesRequest() : Period(import == Cleared));
      EXPECT_EQ(Lines(*acc.db).join('\n').toStdString(), Lines(*wp.db).join('\n').toStdString());
      EXPECT_EQ(Rest("1"), 10 - sold("Водка Пшеничная"));
      EXPECT_EQ(Rest("2"), 10 - sold("Хлеб"));
      EXPECT_EQ(Value("SELECT itogo FROM doc WHERE tip=2"), sum(*wp.db, 2));
      EXPECT_EQ(Value("SELECT itogo FROM doc WHERE tip=3"), sum(*wp.db, 3));
      // A period not cleared brings every line filed before: each is counted as skipped.
      if (import == Kept) {
        qsizetype skipped = 0;
        static const QRegularExpression kSkipped("^В документе .* пропущено строк, загруженных ранее: (\\d+)$");
        for (const QString& line : MessageList())
          if (const auto m = kSkipped.match(line); m.hasMatch()) skipped += m.captured(1).toInt();
        EXPECT_EQ(skipped, filed) << MessageList().join('\n').toStdString();
      }
    }
  }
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
  void Answer(const QString& inn, const QString& docs, const QString& podrName = "касса 1",
              const QString& price = "50") {
    QFile f(folder + "/sales.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<?xml version=\"1.0\" encoding=\"utf-8\"?><ВыгрузкаИзЗорногоZudidozav ДатаВыгрузки=\"01.03.2020\" Программа=\"x\">"
             "<Организация Наименование=\"x\" ИНН=\"" + inn + "\" Подразделение=\"" + podrName + "\"/>"
             "<Производители/><Группы/><Товары>"
             "<Товар Ид=\"7\" Наименование=\"Сок\" КодВида=\"\" Штрихкод=\"4600000000031\" Группа=\"Соки\" Цена=\"" +
             price + "\"/>"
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
  // The answer filed, its copy is kept; and the new request.
  EXPECT_TRUE(IsTakenAnswerName(KeptCopy(folder)));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"request.xml", KeptCopy(folder)}));
}

// New sales answered again are filed once: two equal lines of a cheque stay
// two, a line without its time (a peer may leave it out) is filed each
// time; a period import without "Очищать" skips the lines filed, with or
// without a time, and appends the others.
TEST_F(Answers, NewSalesAnsweredAgainAreFiledOnce) {
  const QString line = "<Товар Ид=\"7\" Количество=\"1\" Цена=\"50\" Сумма=\"50\" НомерЧека=\"%1\" НомерСмены=\"1\" Время=\"%2\"/>";
  const QString cheque3 = line.arg(3).arg(1583020800).repeated(2), cheque4 = line.arg(4).arg(1583020900);
  const QString untimed = "<Товар Ид=\"7\" Количество=\"1\" Цена=\"50\" Сумма=\"50\"/>";
  auto doc = [](const QString& rows) { return "<Документ Вид=\"Продажа\" Номер=\"1\" Дата=\"01.03.2020\">" + rows + "</Документ>"; };
  Answer(kInn, doc(cheque3 + cheque4 + untimed));
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Rows().size(), 4);
  ClearMessages();
  Answer(kInn, doc(cheque3 + cheque4 + cheque4 + untimed));
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Rows().size(), 6);
  EXPECT_EQ(MessageList(), (QStringList{"Изменен документ Продажа № касса 1 от 01.03.2020",
                                        "В документе Продажа № касса 1 от 01.03.2020 пропущено строк, загруженных ранее: 3"}));
  EXPECT_EQ(Rest(Value("SELECT id FROM goods WHERE barcode=\"4600000000031\"")), -6);
  ImportSalesFromRmk(org, folder, podr, Period(false));  // no answer: asked as a period
  Answer(kInn, doc(cheque3 + cheque4.repeated(2) + untimed.repeated(3) + line.arg(5).arg(1583021000)));
  ClearMessages();
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Rows().size(), 8);
  EXPECT_EQ(MessageList(), (QStringList{"Изменен документ Продажа № касса 1 от 01.03.2020",
                                        "В документе Продажа № касса 1 от 01.03.2020 пропущено строк, загруженных ранее: 6"}));
}

// The copy of the answer filed last stays in the folder (the workplace's
// proof that it came); one filed before it goes, and is forgotten only once
// it is known gone: a folder out of reach keeps it in mind, so that it is
// never filed again when the folder is back.
TEST_F(Answers, TheLastFiledCopyStaysOlderOnesGoOnceSeenGone) {
  const QString doc = "<Документ Вид=\"Продажа\" Номер=\"1\" Дата=\"01.03.2020\"><Товар Ид=\"7\" Количество=\"1\" "
                      "Цена=\"50\" Сумма=\"50\" НомерЧека=\"3\" НомерСмены=\"1\"/></Документ>";
  Answer(kInn, doc);
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  const QString last = KeptCopy(folder);
  ASSERT_TRUE(IsTakenAnswerName(last));
  EXPECT_EQ(AnswerFiles(folder), QStringList{last});
  // An older copy left by a kill after its filing, while the folder is away.
  const QString older = "sales_00000000000000000000000000000000.xml";
  ASSERT_TRUE(QFile::copy(folder + "/" + last, folder + "/" + older));
  TSettings::SetValue("EXCH", "RMK_FILED", folder, older + ";" + last);
  const QString away = folder + " away";
  ASSERT_TRUE(QDir().rename(folder, away));
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(KeptCopy(folder), older + ";" + last);
  ASSERT_TRUE(QDir().rename(away, folder));
  ClearMessages();
  QFile::remove(folder + "/request.xml");
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(MessageList(), QStringList());
  EXPECT_EQ(Rows(), QStringList{"2 касса 1 1 Сок 1"});
  EXPECT_EQ(KeptCopy(folder), last);
  EXPECT_EQ(AnswerFiles(folder), QStringList{last});
}

// Prices and sums with group blanks and a comma are filed as numbers, so the
// document's total is theirs (SQL reads "2 501,00" as 2), and lines answered
// again are still known as filed.
TEST_F(Answers, PricesAndSumsAreFiledAsNumbers) {
  const QString doc = "<Документ Вид=\"Продажа\" Номер=\"1\" Дата=\"01.03.2020\"><Товар Ид=\"7\" Количество=\"2\" "
                      "Цена=\"1 250,50\" Сумма=\"2 501,00\" НомерЧека=\"3\" НомерСмены=\"1\" Время=\"1583020800\"/></Документ>";
  Answer(kInn, doc, "касса 1", "1 250,50");
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Value("SELECT price FROM goods WHERE name=\"Сок\""), "1250.50");
  EXPECT_EQ(Value("SELECT price || ' ' || sum FROM doc_table"), "1250.50 2501.00");
  EXPECT_EQ(Value("SELECT itogo FROM doc WHERE tip=2"), "2501");
  Answer(kInn, doc);
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(Value("SELECT count(*) FROM doc_table"), "1");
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
  // The answer stays under its taken name, and is tried again first.
  const QStringList taken = QDir(folder).entryList({"sales_*.xml"}, QDir::Files);
  ASSERT_EQ(taken.size(), 1);
  const QString kept = QDir(folder).filePath(taken[0]);
  ClearMessages();
  QFile::remove(folder + "/request.xml");
  QFile f(folder + "/sales.xml");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<нет");
  f.close();
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(MessageList(), (QStringList{"Загружается файл с данными о продажах " + kept + ", не загруженный прежде",
                                        "ИНН организации в файле данных о продажах " + kept +
                                            " не соотвествует ни одной организации. Загрузка данных не произведена!",
                                        "Удален некорректный xml файл с данными о продажах " + shown +
                                            ". Загрузка данных не произведена!"}));
  // Its organisation entered, it is filed.
  acc.db->ExecSQL("INSERT INTO org (id, name, inn) VALUES (3, \"Лютик\", \"1234567890\")", true);
  ClearMessages();
  QDir().mkpath(shown);
  waits = 0;
  acc.ui.Clear();
  ImportSalesFromRmk(org, folder, podr, TSalesRequest());
  EXPECT_EQ(MessageList(), (QStringList{"Загружается файл с данными о продажах " + kept + ", не загруженный прежде",
                                        "Не удалось удалить файл с данными о продажах " + shown + ". Удалите его самостоятельно!"}));
  EXPECT_EQ(folder + "/" + KeptCopy(folder), kept);  // filed, kept as the last one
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
  dm->ExecSQL("UPDATE goods SET price='1 240,50' WHERE id=2", true);  // as an older version kept it
  ExportGoodsToRmk(org, {"2"}, {folder, folder + "/нет/такого"});
  EXPECT_EQ(InFiles().size(), 1);
  EXPECT_EQ(MessageList(), QStringList{"Не удалось записать файл с данными о товарах в каталог " + folder + "/нет/такого"});
  QFile f(folder + "/" + InFiles()[0]);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("Наименование=\"Хлеб\""));
  EXPECT_TRUE(text.contains("Цена=\"1240.50\""));
  EXPECT_FALSE(text.contains("Пшеничная"));
}

// Goods file names rise in the order they are made, strictly, and each is
// placed after every goods file waiting in the folder, one of another name
// by its time whatever that is; with none waiting, a name is placed before
// any file written after it, whatever that file's time. No clock is read.
// Other names carry no order.
TEST_F(RmkExchange, GoodsFileNamesArePlacedAfterEveryWaitingFile) {
  QStringList names;
  auto make = [&] {
    names << NewGoodsFileName(folder);
    QFile f(folder + "/" + names.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  auto place = [&](const QString& name) { return GoodsFilePlace(QFileInfo(folder + "/" + name)); };
  auto other = [&](const QString& name, qint64 secondsAhead) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(secondsAhead), QFileDevice::FileModificationTime));
  };
  for (int i = 0; i < 300; ++i) make();
  other("in_ahead.xml", 3600);  // written by a clock an hour ahead
  make();
  for (int i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    ASSERT_TRUE(name.contains(QRegularExpression("^in[0-9A-F]{32}\\.xml$"))) << name.toStdString();
    quint64 order = 0;
    ASSERT_TRUE(GoodsFileOrder(name, order)) << name.toStdString();
    EXPECT_EQ(place(name), order);
    if (i > 0) {
      ASSERT_LT(place(names[i - 1]), order) << name.toStdString();
    }
  }
  EXPECT_LT(place(names[299]), place("in_ahead.xml"));
  EXPECT_LT(place("in_ahead.xml"), place(names.last()));
  // Gone from the folder, they hold nothing back: a name comes before a file
  // written after it by a clock a day behind.
  for (const QString& name : QDir(folder).entryList({"in*.xml"}, QDir::Files)) QFile::remove(folder + "/" + name);
  names.clear();
  make();
  other("in_behind.xml", -24 * 3600);
  EXPECT_LT(place(names.last()), place("in_behind.xml"));

  quint64 order = 0;
  QString changed = names.first();
  changed[20] = changed[20] == QChar('0') ? QChar('1') : QChar('0');
  for (const QString& other : {QString("in") + dm->NewUuidHex() + ".xml", changed, QString("in1.xml"),
                               names.first().chopped(4) + ".txt"})
    EXPECT_FALSE(GoodsFileOrder(other, order)) << other.toStdString();
}

// The till's database fails once, with a passing fault, while armed.
bool failOnce = false;
void FailOnceInSql(sqlite3_context* context, int, sqlite3_value**) {
  if (failOnce) {
    failOnce = false;
    sqlite3_result_error_code(context, SQLITE_BUSY);
  } else {
    sqlite3_result_null(context);
  }
}

// Prices sent twice while the till was off: the till keeps the newer one,
// every time, also when the older file first meets a passing fault.
TEST_F(RmkExchange, TheNewerOfTwoWaitingGoodsFilesWins) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  Tick();
  sqlite3_create_function(wp.db->Handle(), "fail_once", 0, SQLITE_UTF8, nullptr, FailOnceInSql, nullptr, nullptr);
  wp.db->ExecSQL("CREATE TEMP TRIGGER fail_once BEFORE UPDATE ON goods BEGIN SELECT fail_once(); END", true);
  for (const bool fault : {false, true})
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(QString("fault %1, round %2").arg(fault).arg(round).toStdString());
      for (const char* price : {"100", "120"}) {
        dm->ExecSQLFmt("UPDATE goods SET price=\"%s\" WHERE id=2", {price}, true);
        ExportGoodsToRmk(org, {"2"}, {folder});
      }
      // As a coarse file system keeps them: of one time, so the names decide.
      const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-10);
      for (const QString& name : InFiles()) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
      }
      failOnce = fault;
      Tick();
      if (fault) {
        EXPECT_EQ(InFiles().size(), 2);
        Tick();
      }
      EXPECT_EQ(InFiles(), QStringList());
      EXPECT_EQ(wp.db->GetFirstValue("SELECT price FROM goods WHERE name=\"Хлеб\"", "-").toStdString(), "120");
    }
  failOnce = false;
}

// A shared folder's hostile contents: a request naming as its answer the
// request itself, a goods file or a file of the exchange, and links (or a
// FIFO) planted under the exchange's names, read by either side. Nothing is
// read through a link, written over a name the exchange keeps, or lost.
TEST_F(RmkExchange, HostileNamesAndPlantedLinksAreRefused) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  Tick();
  Sell(2, "Водка Пшеничная", 2, 5, 1005);
  auto lastTrans = [this] {
    dm = wp.db;
    const QString v = TSettings::GetValue(kSettingRmkObmenLastTrans, "0");
    dm = acc.db;
    return v;
  };
  const QString last = lastTrans();
  auto writeFile = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  auto request = [](const QString& name) {
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?><ЗапросПродажИзЗорногоZudidozav ДатаНачала=\"01.01.2000\" "
            "ДатаОкончания=\"01.01.2000\" ИмяФайла=\"" + name + "\"><Новые/><Организация Наименование=\"\" ИНН=\"\" "
            "Подразделение=\"\"/></ЗапросПродажИзЗорногоZudidozav>").toUtf8();
  };

  // Answer names that would replace what the exchange needs.
  const struct {
    QString name, why;
  } names[] = {
      {"request.xml", "совпадает с именем файла запроса"},
      {"../Касса 1/REQUEST.XML", "совпадает с именем файла запроса"},
      {"in0123.xml", "является именем файла загрузки товаров"},
      {"sales_0123456789ABCDEF0123456789ABCDEF.xml", "является именем служебного файла обмена"},
      {"bad", "является именем служебного файла обмена"},
      {"x/", "не является именем файла в каталоге обмена"},
      {"..", "не является именем файла в каталоге обмена"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name.toStdString());
    wpShown.clear();
    writeFile(folder + "/request.xml", request(n.name));
    dm = wp.db;
    EXPECT_FALSE(AnswerDataRequest(x));
    dm = acc.db;
    EXPECT_EQ(wpShown, QStringList{"Имя файла ответа \"" + n.name + "\" в файле запроса данных request.xml " + n.why +
                                   "! Запрос не выполнен, обмен прекращен до следующего запуска программы!"});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"request.xml"});
    QFile f(folder + "/request.xml");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), request(n.name));
    EXPECT_EQ(lastTrans(), last);
  }
  QFile::remove(folder + "/request.xml");

  // Links planted in the folder, each to a good file of its kind outside it.
  const QString outside = acc.Folder() + "outside/";
  QDir().mkpath(outside);
  dm->ExecSQL("INSERT INTO goods (id, name, barcode, price, not_alco) VALUES (3, \"Сок\", \"4600000000031\", \"50\", 1)", true);
  ExportGoodsToRmk(org, {"3"}, {outside});
  ASSERT_EQ(::InFiles(outside).size(), 1);
  QFile::rename(outside + ::InFiles(outside)[0], outside + "goods.xml");
  writeFile(outside + "request.xml", request("sales.xml"));
  writeFile(outside + "answer.xml",
            ("<?xml version=\"1.0\" encoding=\"utf-8\"?><ВыгрузкаИзЗорногоZudidozav ДатаВыгрузки=\"01.03.2020\" Программа=\"x\">"
             "<Организация Наименование=\"x\" ИНН=\"" + kInn + "\" Подразделение=\"касса 1\"/><Производители/><Группы/><Товары>"
             "<Товар Ид=\"7\" Наименование=\"Сок\" КодВида=\"\" Штрихкод=\"4600000000031\" Цена=\"50\"/></Товары><Документы>"
             "<Документ Вид=\"Продажа\" Номер=\"1\" Дата=\"01.03.2020\"><Товар Ид=\"7\" Количество=\"1\"/></Документ>"
             "</Документы></ВыгрузкаИзЗорногоZudidozav>").toUtf8());
  QHash<QString, QByteArray> kept;
  for (const QString& name : QDir(outside).entryList(QDir::Files)) {
    QFile f(outside + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    kept[name] = f.readAll();
  }
  const QString taken = "sales_0123456789ABCDEF0123456789ABCDEF.xml";
  const QString f = QRegularExpression::escape(folder + "/");
  const QString aLink = ": это ссылка на другой файл\\. Файл не загружен$";
  enum Side { Request, GoodsFiles, Sales };
  const struct {
    QString name, target;  // no target: a FIFO
    Side side;
    QString said;  // the one line that tells it
  } links[] = {
      {"request.xml", "request.xml", Request, "^" + f + "request\\.xml" + aLink},
      {"in1.xml", "goods.xml", GoodsFiles,
       "^Файл загрузки in1\\.xml не загружен и перемещен в " + f + "bad/in1\\.xml: " + f + "in1\\.xml" + aLink},
      {"in2.xml", "", GoodsFiles, "^Файл загрузки in2\\.xml не загружен и перемещен в " + f + "bad/in2\\.xml: " + f +
                                      "in2\\.xml: это не обычный файл"},
      {"sales.xml", "answer.xml", Sales, "^" + f + "sales\\.xml" + aLink},
      {taken, "answer.xml", Sales, "^" + f + taken + aLink},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(l.name.toStdString());
    const QString planted = folder + "/" + l.name;
    if (l.target.isEmpty())
      ASSERT_EQ(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
    else
      ASSERT_TRUE(QFile::link(outside + l.target, planted));
    wpShown.clear();
    wpLogged.clear();
    ClearMessages();
    QStringList said;
    dm = wp.db;
    if (l.side == Request) {
      EXPECT_FALSE(AnswerDataRequest(x));
      EXPECT_EQ(wpShown, QStringList{"Не удалось прочитать файл запроса данных request.xml! Обмен прекращен до следующего "
                                     "запуска программы!"});
      said = wpLogged;
    } else if (l.side == GoodsFiles) {
      for (int tick = 0; tick < 2; ++tick) EXPECT_TRUE(ImportExchangeFiles(x));  // said once
      said = wpLogged;
    }
    dm = acc.db;
    if (l.side == Sales) {
      ImportSalesFromRmk(org, folder, podr, TSalesRequest());
      QFile::remove(folder + "/request.xml");
      said = MessageList();
    }
    EXPECT_EQ(said.filter(QRegularExpression(l.said)).size(), 1) << said.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(planted) || QFileInfo(planted).isSymLink());
    EXPECT_EQ(Lines(*acc.db), QStringList());
    EXPECT_EQ(Lines(*wp.db).size(), 1);
    EXPECT_EQ(wp.db->GetFirstValue("SELECT count(*) FROM goods", ""), "2");
    EXPECT_EQ(lastTrans(), last);
    EXPECT_EQ(AnswersLeft(folder), QStringList());
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
      QFile k(outside + it.key());
      ASSERT_TRUE(k.open(QIODevice::ReadOnly));
      EXPECT_EQ(k.readAll(), it.value()) << it.key().toStdString();
    }
  }
}

// ---------------------------------------------------------------------------
// Nothing sold is lost or filed twice: both sides in one child process,
// killed at each step from the workplace's answer to the accounting side's
// commit, and at random; the next imports file every sold line once.

const char* const kKillFolders = "ZORNY_TEST_EXCHANGE_FOLDERS";  // workplace|accounting|exchange
const char* const kKillPoint = "ZORNY_TEST_EXCHANGE_KILL";

bool killArmed = false;  // set by mark(): the next commit (or its end) kills
int calls = 0;
// die_at(n): kills at its n-th call.
void DieInSql(sqlite3_context* context, int, sqlite3_value** args) {
  if (++calls == sqlite3_value_int(args[0])) std::raise(SIGKILL);
  sqlite3_result_null(context);
}
void MarkInSql(sqlite3_context*, int, sqlite3_value**) { killArmed = true; }
int DieAtCommit(void*) {
  if (killArmed) std::raise(SIGKILL);
  return 0;
}
int DieAfterCommit(unsigned, void*, void* statement, void*) {
  if (killArmed && QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))) == "COMMIT") std::raise(SIGKILL);
  return 0;
}

// The point's trigger on db: die_at(n) at it, or mark() for a kill at the
// next commit, before (at) or after it (after).
void KillAt(Tdm& db, const QString& trigger, const char* commit = nullptr) {
  sqlite3_create_function(db.Handle(), "die_at", 1, SQLITE_UTF8, nullptr, DieInSql, nullptr, nullptr);
  sqlite3_create_function(db.Handle(), "mark", 0, SQLITE_UTF8, nullptr, MarkInSql, nullptr, nullptr);
  db.ExecSQL(TSqlText("CREATE TEMP TRIGGER kill_point " + trigger), true);
  if (commit && QByteArray(commit) == "at") sqlite3_commit_hook(db.Handle(), DieAtCommit, nullptr);
  if (commit && QByteArray(commit) == "after") sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_PROFILE, DieAfterCommit, nullptr);
}

// A cheque of the random rounds: two equal vodka lines and a bread.
void SellCheque(Tdm& db) {
  const int cheque = db.GetFirstValue("SELECT IFNULL(max(cheque), 0) + 1 FROM doc_table", "1").toInt();
  for (const char* name : {"Водка Пшеничная", "Водка Пшеничная", "Хлеб"}) SellOn(db, 2, name, 1, cheque, 1000 + cheque);
}

// Starts ChildExchangesUntilKilled on the fixture's folders.
void StartChild(QProcess& child, const char* point, Tdm& wp, Tdm& acc, const QString& folders) {
  wp.Commit();  // nothing of ours holds a file while the child writes
  acc.Commit();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kKillFolders, folders);
  env.insert(kKillPoint, point);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RmkExchangeKill.ChildExchangesUntilKilled"});
}

// Run only as the child of KilledAtAnyPointEachSaleIsFiledOnce.
TEST(RmkExchangeKill, ChildExchangesUntilKilled) {
  const QStringList folders = qEnvironmentVariable(kKillFolders).split('|');
  const QString point = qEnvironmentVariable(kKillPoint);
  if (folders.size() != 3 || point.isEmpty()) GTEST_SKIP() << "run by KilledAtAnyPointEachSaleIsFiledOnce";
  TScriptedUI ui;
  InitMisc(folders[0]);
  Tdm wpDb;
  ASSERT_TRUE(wpDb.DataModuleCreate());
  InitMisc(folders[1]);
  Tdm accDb;
  ASSERT_TRUE(accDb.DataModuleCreate());
  dm = &accDb;
  TOrg org;
  dm->GetOrg("1", org);
  const QString folder = folders[2];
  const TRmkExchange x = WorkplaceOf(folder);
  const auto wait = ExchangeWaitSecond;
  SettledFileLooks = 1;
  ExchangeWaitSecond = [&] {
    if (point == "asked") std::raise(SIGKILL);
    if (point == "answered" && QFile::exists(folder + "/sales.xml")) std::raise(SIGKILL);
    dm = &wpDb;
    ImportExchangeFiles(x);
    AnswerDataRequest(x);
    dm = &accDb;
  };
  // The workplace's points, then the accounting side's.
  if (point == "answer written")
    KillAt(wpDb, "BEFORE INSERT ON settings WHEN NEW.name='LAST_TRANS' BEGIN SELECT die_at(1); END");
  if (point == "last stored")
    KillAt(wpDb, "AFTER INSERT ON settings WHEN NEW.name='LAST_TRANS' BEGIN SELECT mark(); END", "after");
  if (point == "taken") KillAt(accDb, "BEFORE INSERT ON doc_table BEGIN SELECT die_at(1); END");
  if (point == "filing") KillAt(accDb, "AFTER INSERT ON doc_table BEGIN SELECT die_at(2); END");
  if (point == "commit") KillAt(accDb, "AFTER INSERT ON doc_table BEGIN SELECT mark(); END", "at");
  if (point == "committed") KillAt(accDb, "AFTER INSERT ON doc_table BEGIN SELECT mark(); END", "after");
  // An answer on its way (its record stored, not yet in place); a period's
  // answer in place with nothing recorded yet.
  if (point.endsWith("on its way"))
    KillAt(wpDb, "AFTER INSERT ON settings WHEN NEW.name='ANSWER' AND NEW.value<>'' BEGIN SELECT mark(); END", "after");
  if (point == "period answered") KillAt(wpDb, "BEFORE INSERT ON settings WHEN NEW.name='SENT_UNTIMED' BEGIN SELECT die_at(1); END");
  if (point == "random") {
    std::printf("exchanging\n");
    std::fflush(stdout);
    for (int round = 0; round < 1000; ++round) {
      SellCheque(wpDb);
      ImportSalesFromRmk(org, folder, "1", TSalesRequest());
    }
  } else {
    TSalesRequest request;
    if (point.startsWith("period")) {
      request.OnlyNew = false;
      request.From = request.To = NowLocal().date();
    }
    ImportSalesFromRmk(org, folder, "1", request);
    ADD_FAILURE() << "not killed at " << point.toStdString();
  }
  // Not killed in time: the parent sees a normal end.
  ExchangeWaitSecond = wait;
  dm = nullptr;
}

TEST_F(RmkExchange, KilledAtAnyPointEachSaleIsFiledOnce) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  Tick();
  const struct {
    const char* point;
    int notes;         // lines of the imports after the kill on rows skipped or files left
    const char* said;  // in the first of them
  } cases[] = {
      {"asked", 0, ""},
      {"answer written", 0, ""},
      {"last stored", 0, ""},
      {"answered", 0, ""},
      {"taken", 1, "не загруженный прежде"},
      {"filing", 1, "не загруженный прежде"},
      {"commit", 1, "не загруженный прежде"},
      {"committed", 0, ""},
      {"random", -1, ""},
  };
  const quint32 seed = QRandomGenerator::global()->generate();
  SCOPED_TRACE(seed);
  QRandomGenerator random(seed);
  auto nextCheque = [this] { return wp.db->GetFirstValue("SELECT IFNULL(max(cheque), 0) + 1 FROM doc_table", "1").toInt(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    const bool randomKills = QByteArray(c.point) == "random";
    // A cheque with two equal lines, a bread, and a return.
    int cheque = nextCheque();
    Sell(2, "Водка Пшеничная", 1, cheque, 1000 + cheque);
    Sell(2, "Водка Пшеничная", 1, cheque, 1000 + cheque);
    Sell(2, "Хлеб", 1, cheque, 1000 + cheque);
    Sell(3, "Хлеб", 1, cheque, 1000 + cheque);
    for (int kill = 0; kill < (randomKills ? 8 : 1); ++kill) {
      QProcess child;
      StartChild(child, c.point, *wp.db, *acc.db, wp.Folder() + "|" + acc.Folder() + "|" + folder);
      if (randomKills) {
        // Killed a random time into its rounds of selling and importing.
        QByteArray out;
        while (!out.contains("exchanging") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
          out += child.readAllStandardOutput();
        QThread::msleep(random.bounded(1500));
        child.kill();
      }
      ASSERT_TRUE(child.waitForFinished(60000));
      if (!randomKills)
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    }
    // One more sale, and the next imports of new sales.
    cheque = nextCheque();
    Sell(2, "Водка Пшеничная", 1, cheque, 1000 + cheque);
    ClearMessages();
    for (int i = 0; i < 2; ++i) {
      tickAt = {waits + 1};
      ImportSalesFromRmk(org, folder, podr, TSalesRequest());
    }
    const QStringList notes = MessageList().filter(QRegularExpression("не загруженный прежде|пропущено строк"));
    if (c.notes >= 0) EXPECT_EQ(notes.size(), c.notes) << MessageList().join('\n').toStdString();
    if (c.notes > 0) EXPECT_TRUE(notes.value(0).contains(QRegularExpression(c.said))) << notes.value(0).toStdString();
    const QStringList sold = Lines(*wp.db);
    EXPECT_EQ(Lines(*acc.db), sold);
    const qint64 vodka = sold.filter(QRegularExpression("^2 Водка")).size();
    const qint64 bread = sold.filter(QRegularExpression("^2 Хлеб")).size() - sold.filter(QRegularExpression("^3 Хлеб")).size();
    EXPECT_EQ(Rest("1"), 10 - vodka);
    EXPECT_EQ(Rest("2"), 10 - bread);
    EXPECT_EQ(AnswersLeft(folder), QStringList());
  }
}

// An answer stopped on its way files each sale once, a row without a time
// (sold before rows had one, which the accounting side cannot tell from a
// new sale) as well, whether the workplace's timer comes first after the
// kill or the import does: killed before its rename (its temporary left, or
// deleted by hand before the restart), between the rename and its request's
// deletion (never answered again over the answer in place), or a period's
// answer in place before what it records is stored.
TEST_F(RmkExchange, AnAnswerStoppedOnItsWayFilesEachSaleOnce) {
  Goods();
  ExportGoodsToRmk(org, {}, {folder});
  Tick();
  const struct {
    const char* point;
    bool tempByHand;  // its leftover temporary deleted before the restart
  } cases[] = {{"period answered", false}, {"period on its way", false}, {"period on its way", true},
               {"on its way", false},      {"on its way", true},         {"answer written", false},
               {"last stored", false}};
  for (const auto& c : cases)
    for (const bool tickFirst : {false, true}) {
      SCOPED_TRACE(QString("%1%2, the workplace first: %3")
                       .arg(c.point, c.tempByHand ? ", its temporary deleted" : "")
                       .arg(tickFirst)
                       .toStdString());
      const int cheque = wp.db->GetFirstValue("SELECT IFNULL(max(cheque), 0) + 1 FROM doc_table", "1").toInt();
      Sell(2, "Хлеб", 1, cheque, 0);
      Sell(2, "Водка Пшеничная", 1, cheque, 1000 + cheque);
      wp.db->ExecSQL("UPDATE doc_table SET time=NULL WHERE time=0", true);
      QProcess child;
      StartChild(child, c.point, *wp.db, *acc.db, wp.Folder() + "|" + acc.Folder() + "|" + folder);
      ASSERT_TRUE(child.waitForFinished(60000));
      ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
      if (c.tempByHand) {
        const QStringList temps =
            QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.sales\\.xml\\..*\\.tmp$"));
        ASSERT_EQ(temps.size(), 1);
        ASSERT_TRUE(QFile::remove(folder + "/" + temps[0]));
      }
      if (tickFirst) Tick();
      for (int i = 0; i < 2; ++i) {
        tickAt = {waits + 1};
        ImportSalesFromRmk(org, folder, podr, TSalesRequest());
      }
      const QStringList sold = Lines(*wp.db);
      EXPECT_EQ(Lines(*acc.db), sold);
      EXPECT_EQ(Rest("1"), 10 - sold.filter(QRegularExpression("^2 Водка")).size());
      EXPECT_EQ(Rest("2"), 10 - sold.filter(QRegularExpression("^2 Хлеб")).size());
      EXPECT_EQ(AnswersLeft(folder), QStringList());
      EXPECT_FALSE(QFile::exists(folder + "/request.xml"));
    }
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
  int looks = SettledFileLooks;
  std::function<void()> wait = ExchangeWaitSecond;

  void SetUp() override {
    dm = acc.db;
    dm->ExecSQLFmt("INSERT INTO org (id, name, inn) VALUES (1, \"Ромашка\", \"%s\")", {kInn}, true);
    dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, \"Магазин 1\", \"770101002\")", true);
    AccountingGoods();
    dm->GetOrg("1", context.org);
    context.podrs.Load("1");
    tab = std::make_unique<TRmkExchangeTab>(context, exchangeGoods);
    SettledFileLooks = 1;  // every file has settled
    ExchangeWaitSecond = [this] { Tick(); };
  }
  void TearDown() override {
    SettledFileLooks = looks;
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
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{KeptCopy(folder)});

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
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{KeptCopy(folder)});
}

}  // namespace
