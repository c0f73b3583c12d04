// The alcohol retail journal: its lines from sales documents and from EGAIS
// write-offs, the journal page (options, state, output) and its sheet.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <sqlite3.h>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "refbooks/doc_save.h"
#include "refbooks/forms/search.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/main_reports.h"
#include "reports/forms/report_grid.h"
#include "services/forms/sheet_export_forms.h"
#include "reports/journal.h"
#include "reports/forms/page_journal.h"
#include "shell/forms/main.h"
#include "services/show_messages.h"
#include "support/egais_docs.h"
#include "support/full_disk.h"
#include "support/print_capture.h"
#include "support/test_env.h"
#include "support/xlsx_reader.h"
#include "utm/nodes_utm.h"

namespace {

enum { kPshen = 1, kStol = 2, kPivo = 3 };

QDate June(int day) { return QDate(2024, 6, day); }

// A line as its texts: a detail line numbered, a total as caption and amount.
QStringList Texts(const TJournalLine& l) {
  if (l.kind == TJournalLine::Detail)
    return {l.Num.toString(), l.Date.toString(), l.Name.toString(), l.Vid.toString(), l.Volume.toString(),
            l.Amount.toString()};
  return {l.Caption.toString(), l.Amount.toString()};
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    dm->ExecSQL(
        "INSERT INTO org (id, name, inn, kpp, address, uuid) VALUES (1, 'ООО \"Вектор\"', '7701234567', "
        "'770101001', 'г. Москва, ул. Ленина, д. 1', randomblob(16))",
        true);
    dm->ExecSQL(
        "INSERT INTO podr (id, org, kpp, name, address) VALUES (2, 1, '770102002', 'Магазин 2', "
        "'г. Москва, ул. Тверская, д. 5')",
        true);
    dm->ExecSQL(
        "INSERT INTO goods (id, name, vid, volume) VALUES (1, 'Водка Пшеничная', '200', 0.5), "
        "(2, 'Водка Столичная', '200', 0.7), (3, 'Пиво Жигулевское', '500', 0.5)",
        true);
    Save(DocPurchase, June(1), "", {{kPshen, 10}, {kStol, 10}, {kPivo, 20}});
    Save(DocSale, June(3), "", {{kPshen, 2}, {kPivo, 3}});
    Save(DocSale, June(3), "", {{kStol, 1}});
    Save(DocReturnFromBuyer, June(3), "", {{kPshen, 1}});
    Save(DocSale, June(15), "2", {{kPivo, 6}});
    Save(DocSale, June(30), "", {{kPshen, 1}});
  }
  static void Save(int tip, const QDate& day, const QString& podr, const QVector<TDocLine>& lines) {
    TDocRecord d;
    d.tip = tip;
    d.org = QStringLiteral("1");
    d.podr = podr;
    d.date = DateToUnix(day);
    d.num = QString::number(day.day());
    d.lines = lines;
    ASSERT_TRUE(SaveDocument(d, nullptr));
  }
  static QList<QStringList> Make(const TJournalOptions& o) {
    QList<QStringList> out;
    MakeJournal(*dm, o, [&](const TJournalLine& l) { out << Texts(l); });
    return out;
  }
  static TJournalOptions JuneOptions() {
    TJournalOptions o;
    o.From = June(1);
    o.To = June(30);
    o.OrgId = QStringLiteral("1");
    return o;
  }
  TTestProgram p;
};

TEST_F(JournalTest, SalesModeListsEachDayWithItsTotals) {
  const QList<QStringList> expected = {
      {"1", "03.06.2024", "Водка Пшеничная", "200", "0.5", "2"},
      {"2", "03.06.2024", "Пиво Жигулевское", "500", "0.5", "3"},
      {"3", "03.06.2024", "Водка Столичная", "200", "0.7", "1"},
      {"Итого по коду 200", "3"},
      {"Итого по коду 500", "3"},
      {"Итого по наименованию Водка Пшеничная", "2"},
      {"Итого по наименованию Водка Столичная", "1"},
      {"Итого по наименованию Пиво Жигулевское", "3"},
      {"Итого по количеству (штук)", "6"},
      {"4", "15.06.2024", "Пиво Жигулевское", "500", "0.5", "6"},
      {"Итого по коду 500", "6"},
      {"Итого по наименованию Пиво Жигулевское", "6"},
      {"Итого по количеству (штук)", "6"},
      {"5", "30.06.2024", "Водка Пшеничная", "200", "0.5", "1"},
      {"Итого по коду 200", "1"},
      {"Итого по наименованию Водка Пшеничная", "1"},
      {"Итого по количеству (штук)", "1"},
  };
  EXPECT_EQ(Make(JuneOptions()), expected);
}

// The widest range the date boxes allow reads what the data holds, day by
// day as the data's own month does; a range without data gives nothing.
TEST_F(JournalTest, TheWidestRangeCostsItsRowsNotItsDays) {
  for (bool egais : {false, true}) {
    TJournalOptions o = JuneOptions(), wide = JuneOptions();
    o.Egais = wide.Egais = egais;
    wide.From = QDate(1752, 9, 14);
    wide.To = QDate(9999, 12, 31);
    EXPECT_EQ(Make(wide), Make(o)) << egais;
    wide.To = June(1).addDays(-1);
    EXPECT_TRUE(Make(wide).isEmpty()) << egais;
  }
}

TEST_F(JournalTest, OptionsChooseTheLines) {
  // Each case: its detail lines as "number date name".
  struct Case {
    const char* what;
    std::function<void(TJournalOptions&)> set;
    QStringList details;
  };
  const QList<Case> cases = {
      {"beer only", [](TJournalOptions& o) { o.Alco = false; },
       {"1 03.06.2024 Пиво Жигулевское", "2 15.06.2024 Пиво Жигулевское"}},
      {"alcohol only", [](TJournalOptions& o) { o.Pivo = false; },
       {"1 03.06.2024 Водка Пшеничная", "2 03.06.2024 Водка Столичная", "3 30.06.2024 Водка Пшеничная"}},
      {"first number 10", [](TJournalOptions& o) { o.FirstNum = 10; },
       {"10 03.06.2024 Водка Пшеничная", "11 03.06.2024 Пиво Жигулевское", "12 03.06.2024 Водка Столичная",
        "13 15.06.2024 Пиво Жигулевское", "14 30.06.2024 Водка Пшеничная"}},
      {"the organisation's own row",
       [](TJournalOptions& o) {
         o.AllPodr = false;
         o.PodrId.clear();
       },
       {"1 03.06.2024 Водка Пшеничная", "2 03.06.2024 Пиво Жигулевское", "3 03.06.2024 Водка Столичная",
        "4 30.06.2024 Водка Пшеничная"}},
      {"Магазин 2",
       [](TJournalOptions& o) {
         o.AllPodr = false;
         o.PodrId = "2";
       },
       {"1 15.06.2024 Пиво Жигулевское"}},
      {"a day without sales", [](TJournalOptions& o) { o.From = o.To = June(2); }, {}},
      {"start after the end", [](TJournalOptions& o) { o.From = June(30), o.To = June(1); }, {}},
  };
  for (const Case& c : cases) {
    TJournalOptions o = JuneOptions();
    c.set(o);
    QStringList details;
    int totals = 0;
    for (const QStringList& l : Make(o)) {
      if (l.size() == 6)
        details << l.mid(0, 3).join(' ');
      else
        ++totals;
    }
    EXPECT_EQ(details, c.details) << c.what;
    EXPECT_EQ(totals == 0, c.details.isEmpty()) << c.what;
  }
  // Beer alone: its day totals.
  TJournalOptions o = JuneOptions();
  o.Alco = false;
  o.To = June(3);
  EXPECT_EQ(Make(o), (QList<QStringList>{{"1", "03.06.2024", "Пиво Жигулевское", "500", "0.5", "3"},
                                         {"Итого по коду 500", "3"},
                                         {"Итого по наименованию Пиво Жигулевское", "3"},
                                         {"Итого по количеству (штук)", "3"}}));
}

// The journal reads the period's lines once: its day sums come from the
// detail rows, not from statements of their own.
TEST_F(JournalTest, TheSalesPeriodIsReadInOneStatement) {
  int reads = 0;
  auto count = [](unsigned, void* n, void* stmt, void*) -> int {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql && QByteArray(sql).toUpper().contains("DOC_TABLE")) ++*static_cast<int*>(n);
    return 0;
  };
  sqlite3_trace_v2(dm->Handle(), SQLITE_TRACE_STMT, count, &reads);
  const QList<QStringList> lines = Make(JuneOptions());
  sqlite3_trace_v2(dm->Handle(), 0, nullptr, nullptr);
  EXPECT_EQ(lines.size(), 17);
  EXPECT_EQ(reads, 1);
}

// A day's sums are what SQL's SUM and GROUP BY give over the same lines:
// names that differ in case are one name (as the collation has them), in
// the collation's order, NULL before all; quantities that are text (a comma is no point to SQL)
// or fractions summed as SQLite sums them.
TEST_F(JournalTest, DaySumsAreTheSqlGroupSums) {
  dm->ExecSQL(
      "INSERT INTO goods (id, name, vid, volume) VALUES (11, 'водка пшеничная', '200', 0.5), "
      "(12, 'Ёрш', '500', 0.5), (13, 'ерш', '500', 0.5), (14, 'Ель', '500', 0.5), (15, NULL, '200', 0.5), "
      "(16, 'Zubrowka', '200', 0.5), (17, 'ЕРШ', '200', 0.5), (18, '10 лет', '200', 0.5), (19, '9 дней', '200', 0.5)",
      true);
  const qint64 day = DateToUnix(June(5));
  dm->ExecSQLFmt("INSERT INTO doc (id, tip, num, org, date) VALUES (100, 2, '5', 1, %d), (101, 2, '5а', 1, %d)",
                 {day, day}, true);
  // amount: REAL where it is a number, else the text as written.
  dm->ExecSQL(
      "INSERT INTO doc_table (doc, num, goods, amount) VALUES (101, 1, 13, 0.1), (101, 2, 1, 2), (101, 3, 11, 0.2), "
      "(100, 1, 12, 0.1), (100, 2, 15, 1), (100, 3, 17, '1,5'), (100, 4, 16, 2), "
      "(100, 6, 18, 0.3), (100, 7, 19, 0.25), (100, 8, 1, 0.7), (100, 9, 2, ' 3 '), (100, 10, 19, 1)",
      true);
  TJournalOptions o = JuneOptions();
  o.From = o.To = June(5);
  QList<QStringList> totals;
  for (const QStringList& l : Make(o))
    if (l.size() == 2 && !l[0].startsWith(QStringLiteral("Итого по количеству"))) totals << l;
  // What the day's GROUP BY statements give.
  QList<QStringList> expected;
  const QString from = QStringLiteral(
      " FROM doc INNER JOIN doc_table ON doc.id=doc_table.doc INNER JOIN goods ON goods.id=doc_table.goods "
      "WHERE doc.tip=2 AND goods.vid IN (%1) AND doc.date=?").arg(GetAllKindCodes());
  for (const auto& [key, caption] : {std::pair<QString, QString>{"goods.vid", "Итого по коду "},
                                     std::pair<QString, QString>{"goods.name", "Итого по наименованию "}}) {
    TPreparedSQL q(*dm, "SELECT " + key + ", SUM(doc_table.amount)" + from + " GROUP BY " + key + " ORDER BY " + key);
    q.Open({day});
    while (q.Next()) expected << QStringList{caption + ReportValueText(q.Value(0)), ReportValueText(q.Value(1))};
  }
  EXPECT_EQ(totals, expected);
  // Among them: two spellings of one name as one, shown as first met; a
  // comma's text counted as its whole part.
  EXPECT_TRUE(totals.contains(QStringList{"Итого по наименованию Водка Пшеничная", "2.9"}));
  EXPECT_TRUE(totals.contains(QStringList{"Итого по коду 200", "11.45"}));
}

// A long period is read in runs of whole days: each day's lines stay
// together, in the statement's order, with the day's sums after them, over
// goods of any id and quantities whole, fractional or text.
TEST_F(JournalTest, ALongPeriodsDaysStayWholeAcrossItsRuns) {
  constexpr int kDays = 45, kLines = 1000, kGoods = 300;
  const QDate first(2025, 1, 1);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) INSERT INTO goods (id, name, vid, "
      "volume) SELECT CASE WHEN i=%d THEN 5000000000 ELSE 100+i END, 'Товар ' || i, CASE i%%2 WHEN 0 THEN '200' "
      "ELSE '500' END, 0.5 FROM n",
      {kGoods, kGoods}, true);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d) INSERT INTO doc (id, tip, num, org, "
      "date) SELECT 1000+i, 2, 'N' || i, 1, %d+86400*i FROM n",
      {kDays - 1, DateToUnix(first)}, true);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d) INSERT INTO doc_table (doc, num, "
      "goods, amount) SELECT 1000+i/%d, i%%%d, CASE WHEN i%%%d=%d THEN 5000000000 ELSE 101+i%%%d END, "
      "CASE i%%7 WHEN 0 THEN 0.5 WHEN 3 THEN 2.0 WHEN 5 THEN '1,5' ELSE 1+i%%3 END FROM n",
      {kDays * kLines - 1, kLines, kLines, kGoods, kGoods - 1, kGoods}, true);
  TJournalOptions o = JuneOptions();
  o.From = first;
  o.To = first.addDays(kDays - 1);
  const QList<QStringList> lines = Make(o);
  const QString from = QStringLiteral(
                           " FROM doc INNER JOIN doc_table ON doc.id=doc_table.doc INNER JOIN goods ON "
                           "goods.id=doc_table.goods WHERE doc.tip=2 AND goods.vid IN (%1) AND doc.date>=? AND doc.date<=?")
                           .arg(GetAllKindCodes());
  const QList<QVariant> period = {DateToUnix(o.From), DateToUnix(o.To)};
  TPreparedSQL rows(*dm, "SELECT doc.date, goods.name, doc_table.amount" + from + " ORDER BY doc.date, doc.id, doc_table.num");
  rows.Open(period);
  TPreparedSQL days(*dm, "SELECT doc.date, COUNT(DISTINCT goods.vid) + COUNT(DISTINCT goods.name) + 1" + from +
                             " GROUP BY doc.date ORDER BY doc.date");
  days.Open(period);
  int at = 0, number = 0;
  while (days.Next()) {
    const QString date = UnixToDateText(days.Int64(0));
    for (; at < lines.size() && lines[at].size() == 6; ++at) {
      ASSERT_TRUE(rows.Next());
      ASSERT_EQ(lines[at], (QStringList{QString::number(++number), date, rows.Value(1).toString(), lines[at][3],
                                        lines[at][4], ReportValueText(rows.Value(2))}))
          << at;
      ASSERT_EQ(rows.Int64(0), days.Int64(0));
    }
    // The day's totals, once, the quantity's last.
    for (int k = 0; k < days.Int64(1); ++k, ++at) ASSERT_EQ(lines.value(at).size(), 2) << qPrintable(date);
    EXPECT_EQ(lines[at - 1][0], "Итого по количеству (штук)");
  }
  EXPECT_FALSE(rows.Next());
  EXPECT_EQ(at, lines.size());
  EXPECT_EQ(number, kDays * kLines);
}

TEST(ReportNumbers, FloatToStrOrEmpty) {
  const std::pair<double, const char*> cases[] = {{0, ""}, {0.5, "0.5"}, {1500, "1500"}, {-2.25, "-2.25"},
                                                  {1.0 / 3, "0.333333333333333"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(FloatToStrOrEmpty(v), QString::fromUtf8(text)) << v;
}

// ---- EGAIS mode ----

const char* const kProducer =
    "<pref:Producer><oref:UL><oref:ClientRegId>0100</oref:ClientRegId><oref:FullName>Завод</oref:FullName>"
    "<oref:INN>5001000001</oref:INN><oref:KPP>500101001</oref:KPP><oref:address><oref:Country>643</oref:Country>"
    "<oref:RegionCode>50</oref:RegionCode><oref:description>Химки</oref:description></oref:address></oref:UL>"
    "</pref:Producer>";

QString Product(const QString& name, const QString& vcode, const QString& capacity) {
  return QStringLiteral("<pref:UnitType>Packed</pref:UnitType><pref:FullName>%1</pref:FullName><pref:AlcCode>"
                        "0000000000011111</pref:AlcCode><pref:Capacity>%3</pref:Capacity><pref:ProductVCode>%2"
                        "</pref:ProductVCode>")
             .arg(name, vcode, capacity) +
         QString::fromUtf8(kProducer);
}

QString ShopPosition(const QString& product, const QString& quantity, const QString& alccode = QString()) {
  return "<awr:Position><awr:Identity>1</awr:Identity><awr:Product>" + product + "</awr:Product>" +
         (alccode.isEmpty() ? QString() : "<Alccode>" + alccode + "</Alccode>") + "<awr:Quantity>" + quantity +
         "</awr:Quantity></awr:Position>";
}

QByteArray ShopAct(const QString& type, const QString& positions) {
  return ("<ns:Documents xmlns:ns=\"n\" xmlns:awr=\"a\" xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>1"
          "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ActWriteOffShop_v2><awr:Identity>1</awr:Identity><awr:Header>"
          "<awr:ActDate>2024-06-10</awr:ActDate><awr:ActNumber>1</awr:ActNumber><awr:TypeWriteOff>" +
          type +
          "</awr:TypeWriteOff><awr:Note/></awr:Header><awr:Content>" + positions +
          "</awr:Content></ns:ActWriteOffShop_v2></ns:Document></ns:Documents>")
      .toUtf8();
}

void AddWriteOff(const char* table, int vid, int status, const QString& num, const QDate& day, const QByteArray& data) {
  dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (org, podr, date, vid, num, status, data) VALUES (1, NULL, %d, %d, "
                                "\"%s\", %d, %s)")
                     .arg(QLatin1String(table)),
                 {DateToUnix(day), vid, num, status, SqlArg::Blob(data)}, true);
}

class JournalEgaisTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    RegisterUtmRegisterNodes();
    RegisterUtmCommonNodes();
    const QString beer = Product("Пиво Жигулевское", "500", "0.5");
    AddWriteOff("utm_tts", 3, 3, "С-1", June(10),
                ShopAct("Реализация", ShopPosition(beer, "2") + ShopPosition(beer, "4", "0000000000011111") +
                                          ShopPosition(Product("Настойка", "20", "0.5"), "5")));
    AddWriteOff("utm_tts", 3, 3, "С-2", June(10), ShopAct("Порча", ShopPosition(beer, "7")));
    AddWriteOff("utm_tts", 3, 1, "С-3", June(10), ShopAct("Реализация", ShopPosition(beer, "8")));
    AddWriteOff("utm_tts", 3, 3, "С-4", June(10), "не документ");
    AddWriteOff("utm_tts", 4, 3, "С-5", June(10), ShopAct("Реализация", ShopPosition(beer, "9")));
    // Marks: one of a product with a card, one whose card is missing, one unknown.
    const QString carded = "22N" + QString(63, '0') + "A1", cardless = "22N" + QString(63, '0') + "B2";
    RegisterNewMark(carded, "0000000000000066666");
    RegisterNewMark(cardless, "0000000000000077777");
    const QString card = "<pref:Product xmlns:pref=\"p\" xmlns:oref=\"o\">" +
                         Product("Ликёр \"Вишня\"", "237", "0.5").replace("0000000000011111", "0000000000000066666") +
                         "</pref:Product>";
    dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES ('0000000000000066666', 'Ликёр', %s)",
                   {SqlArg::Blob(card.toUtf8())}, true);
    AddWriteOff("utm_mu", 1, 3, "М-1", June(10), MarkWriteOffXml({carded, cardless, "short"}));
  }
  static TJournalOptions Options() {
    TJournalOptions o = JuneOptions();
    o.From = o.To = June(10);
    o.Egais = true;
    return o;
  }
};

TEST_F(JournalEgaisTest, AcceptedSalesWriteOffsMakeTheDay) {
  EXPECT_EQ(Make(Options()), (QList<QStringList>{{"1", "10.06.2024", "Пиво Жигулевское", "500", "0.5", "2"},
                                                 {"2", "10.06.2024", "Ликёр \"Вишня\"", "237", "0.5", "1"},
                                                 {"Итого по коду 237", "1"},
                                                 {"Итого по коду 500", "2"},
                                                 {"Итого по наименованию Ликёр \"Вишня\"", "1"},
                                                 {"Итого по наименованию Пиво Жигулевское", "2"},
                                                 {"Итого по количеству (штук)", "3"}}));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не удалось прочитать списание № С-4 от 10.06.2024. Продажи, зафиксированные "
                                      "в этом документе не были включены в отчет!"});
  // The make itself does not show the log: the page does, at its end.
  EXPECT_EQ(MessageList(), (QStringList{"Не найдена информация о товаре с алкокодом 0000000000000077777. Сделайте "
                                        "запрос об этом товаре в ЕГАИС!",
                                        "Не удалось определить алкокод товара для марки short из документа Списание "
                                        "№ М-1 от 10.06.2024!"}));
  ClearMessages();

  // Beer alone: the mark write-offs are not read.
  p.ui.Clear();
  TJournalOptions o = Options();
  o.Alco = false;
  EXPECT_EQ(Make(o).size(), 4);
  EXPECT_TRUE(MessageList().isEmpty());
}

// ---- The regional retail sales file ----

class RegionalSalesTest : public JournalEgaisTest {
 protected:
  void SetUp() override {
    JournalEgaisTest::SetUp();
    dm->ExecSQL("INSERT INTO podr (id, org, kpp, name, address) VALUES (1, 1, '770102001', 'Магазин 1', 'г. Москва')",
                true);
    dm->ExecSQL("UPDATE goods SET alccode='0000000000011111', barcode='4600000000003' WHERE id=3", true);
    RegisterUtmNodes();
    // Магазин 1: a position of three marks for 300 on 10.06, a cheque on 12.06.
    const QString beer = Product("Пиво Жигулевское", "500", "0.5");
    AddWriteOff("utm_tts", 3, 3, "С-7", June(10),
                ShopAct("Реализация", "<awr:Position><awr:Identity>1</awr:Identity><awr:Product>" + beer +
                                          "</awr:Product><awr:Quantity>3</awr:Quantity><awr:SumSale>300</awr:SumSale>"
                                          "<awr:MarkCodeInfo><MarkCode>M1</MarkCode><MarkCode>M2</MarkCode><MarkCode>"
                                          "M3</MarkCode></awr:MarkCodeInfo></awr:Position>"));
    dm->ExecSQL("UPDATE utm_tts SET podr=1 WHERE num='С-7'", true);
    const QString carded = "22N" + QString(63, '0') + "A1";
    AddCheque(1, June(12), "31", {{"150.00", carded, "4601"}, {"-150.00", carded, "4601"}});
    // The organisation's own row: a cheque of 10.06, one mark of it unknown.
    AddCheque(QString(), June(10), "30", {{"99.50", carded, ""}, {"10", "short", "1"}});
  }
  struct TBottle {
    QString price, mark, ean;
  };
  static void AddCheque(const QVariant& podr, const QDate& day, const QString& num, const QList<TBottle>& bottles) {
    QString xml = "<Cheque inn=\"7701234567\" kpp=\"770101001\" address=\"Москва\" name=\"Вектор\" kassa=\"K1\" "
                  "shift=\"1\" number=\"" + num + "\" datetime=\"1006241200\">";
    for (const TBottle& b : bottles)
      xml += "<Bottle price=\"" + b.price + "\" barcode=\"" + b.mark + "\" ean=\"" + b.ean + "\" volume=\"0.5\"/>";
    xml += "</Cheque>";
    dm->ExecSQL(TSqlText("INSERT INTO utm_cheque (org, podr, date, num, data) VALUES (1, ?, ?, ?, ?)",
                         {podr.toString().isEmpty() ? QVariant() : podr, DateToUnix(day) + 12 * 3600, num,
                          QVariant(xml.toUtf8())}),
                true);
  }
  void SetUpPage() {
    f = std::make_unique<TMainForm>();
    f->SelectOrg("1");
    page = f->Page<TPageJournal>();
    page->DateEdit1->setDate(June(10));
    page->DateEdit2->setDate(June(12));
    page->rbJournalMode1->setChecked(true);
    page->cbPivo->setChecked(false);
  }
  QString Export(const QString& name, const QVariant& first = 15) {
    const QString path = p.Folder() + name;
    p.ui.Clear();
    p.ui.values = {QVariant(path), first};
    page->btnTatarExportClick();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  std::unique_ptr<TMainForm> f;
  TPageJournal* page = nullptr;
};

QString Product(const QString& name, const QString& sum, const QString& quantity, const QString& alccode,
                const QString& mark, const QString& barcode) {
  const QString b = barcode.isEmpty() ? "<barcode/>" : "<barcode>" + barcode + "</barcode>";
  // The writer puts a product's barcode on the product's own depth.
  return "      <product name=\"" + name + "\" itemcode=\"\" tax=\"0\" sumstring=\"" + sum + "\" quantity=\"" +
         quantity + "\" codeOKE=\"796\" AlcoCode=\"" + alccode + "\" excisemark=\"" + mark + "\">\r\n      " + b +
         "\r\n      </product>\r\n";
}

TEST_F(RegionalSalesTest, TheWholeFile) {
  SetUpPage();
  const QString beer = "Пиво Жигулевское", liker = "Ликёр &quot;Вишня&quot;", carded = "22N" + QString(63, '0') + "A1";
  const QString expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<data>\r\n"
      // 10.06, the organisation's own row: the write-offs, then the cheque.
      "  <document barcode=\"\" number=\"15\" date=\"10.06.2024\" INN=\"7701234567\" KPP=\"770101001\">\r\n"
      "    <table>\r\n" +
      Product(beer, "", "2", "0000000000011111", "", "4600000000003") +
      Product("Настойка", "", "5", "0000000000011111", "", "4600000000003") +
      Product(liker, "", "1", "0000000000000066666", carded, "") +
      Product(liker, "99.50", "1", "0000000000000066666", carded, "") +
      "    </table>\r\n  </document>\r\n"
      // 10.06, Магазин 1: three marks of one position at 100 each.
      "  <document barcode=\"\" number=\"16\" date=\"10.06.2024\" INN=\"7701234567\" KPP=\"770102001\">\r\n"
      "    <table>\r\n" +
      Product(beer, "100", "1", "0000000000011111", "M1", "4600000000003") +
      Product(beer, "100", "1", "0000000000011111", "M2", "4600000000003") +
      Product(beer, "100", "1", "0000000000011111", "M3", "4600000000003") +
      "    </table>\r\n  </document>\r\n"
      // 11.06 nothing; 12.06 Магазин 1's cheque, its return left out.
      "  <document barcode=\"\" number=\"17\" date=\"12.06.2024\" INN=\"7701234567\" KPP=\"770102001\">\r\n"
      "    <table>\r\n" +
      Product(liker, "150.00", "1", "0000000000000066666", carded, "4601") + "    </table>\r\n  </document>\r\n</data>\r\n";
  EXPECT_EQ(Export("tatar.xml").toStdString(), expected.toStdString());
  ASSERT_EQ(p.ui.asked.size(), 2);
  EXPECT_EQ(p.ui.asked[0].request.Kind, "NewFile");
  EXPECT_EQ(p.ui.asked[1].request.Kind, "InputInteger");
  EXPECT_EQ(p.ui.Texts().join("\n").toStdString(), QStringList({"Не удалось прочитать списание № С-4 от 10.06.2024. Продажи, зафиксированные "
                                       "в этом документе не были включены в выгрузку!"}).join("\n").toStdString());
  ASSERT_EQ(p.ui.logs.size(), 1);
  EXPECT_EQ(p.ui.logs[0].header, "Выгрузка завершена!");
  EXPECT_EQ(p.ui.logs[0].lines,
            (QStringList{"Не найдена информация о товаре с алкокодом 0000000000000077777. Сделайте запрос об этом "
                         "товаре в ЕГАИС!",
                         "Не удалось определить алкокод товара для марки short из документа Списание № М-1 от "
                         "10.06.2024!",
                         "Не удалось определить алкокод товара для марки short из документа Чек № 30 от 10.06.2024!"}));
  // The journal's controls now show the EGAIS alcohol and beer journal.
  EXPECT_TRUE(page->rbJournalMode2->isChecked());
  EXPECT_TRUE(page->cbAlco->isChecked() && page->cbPivo->isChecked());
  // A full disk: the old file stays, and no "Выгрузка завершена!".
  ExpectFullDiskRefused("regional sales", p.Folder() + "tatar.xml", p.ui, {"Выгрузка завершена!"}, [&] {
    Export("tatar.xml");
    return p.ui.logs.size() + p.ui.boxes.size() > 0 &&
           !p.ui.LastText().startsWith("Ошибка записи файла " + p.Folder() + "tatar.xml: ");
  });
}

TEST_F(RegionalSalesTest, EdgeCases) {
  SetUpPage();
  struct Case {
    const char* what;
    std::function<void()> set;
    QVariant first;
    QStringList numbers;  // of the documents written; empty: no file
    QStringList boxes;
  };
  const QString unreadable = "Не удалось прочитать списание № С-4 от 10.06.2024. Продажи, зафиксированные в этом "
                             "документе не были включены в выгрузку!";
  const QList<Case> cases = {
      {"one subdivision", [this] { page->rbPodr1->setChecked(true), page->cbPodr1->setCurrentIndex(1); }, 1,
       {"1", "2"}, {"Выгрузка завершена!"}},
      {"no subdivision chosen", [this] { page->rbPodr1->setChecked(true), page->cbPodr1->setCurrentIndex(-1); }, 1,
       {}, {"Не выбрано подразделение!"}},
      {"a day without sales", [this] { page->DateEdit1->setDate(June(11)), page->DateEdit2->setDate(June(11)); }, 7,
       {}, {"Выгрузка завершена!"}},
      {"the first shift cancelled", [] {}, QVariant(), {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    page->rbAllPodr1->setChecked(true);
    page->DateEdit1->setDate(June(10));
    page->DateEdit2->setDate(June(12));
    c.set();
    const QString name = QStringLiteral("edge%1.xml").arg(++n);
    const QString file = Export(name, c.first);
    QStringList numbers;
    for (const QString& line : file.split("\r\n"))
      if (line.trimmed().startsWith("<document")) numbers << line.section("number=\"", 1).section('"', 0, 0);
    EXPECT_EQ(numbers, c.numbers) << c.what;
    QStringList boxes = p.ui.Texts();
    boxes.removeAll(unreadable);
    EXPECT_EQ(boxes, c.boxes) << c.what;
  }
  // A cancelled file dialog asks nothing more.
  p.ui.Clear();
  p.ui.values = {QVariant()};
  page->btnTatarExportClick();
  EXPECT_EQ(p.ui.asked.size(), 1);
  EXPECT_TRUE(p.ui.boxes.isEmpty());
  // A file that cannot be written: the writer's message alone, the log
  // still shown.
  const QString folder = p.Folder() + "no/such/folder/x.xml";
  p.ui.Clear();
  p.ui.values = {QVariant(folder), 15};
  page->btnTatarExportClick();
  QStringList boxes = p.ui.Texts();
  boxes.removeAll(unreadable);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Невозможно создать файл с именем ")) << boxes[0].toStdString();
  ASSERT_EQ(p.ui.logs.size(), 1);
  EXPECT_TRUE(p.ui.logs[0].header.isEmpty());
  // A cheque that cannot be read ends the export without a file.
  dm->ExecSQL("UPDATE utm_cheque SET data='не чек' WHERE num='31'", true);
  EXPECT_TRUE(Export("broken.xml").isEmpty());
  EXPECT_FALSE(QFile::exists(p.Folder() + "broken.xml"));
  EXPECT_FALSE(p.ui.Texts().contains("Выгрузка завершена!"));
}

// ---- The page ----

class JournalPageTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    f = std::make_unique<TMainForm>();
    f->SelectOrg("1");
    page = f->Page<TPageJournal>();
    page->DateEdit1->setDate(June(1));
    page->DateEdit2->setDate(June(30));
  }
  void TearDown() override {
    SheetOpenHook = nullptr;
    TKGridPrintExec::PreviewExec = nullptr;
  }
  bool OutputOn() const {
    for (QPushButton* b : page->OutputButtons)
      if (!b->isEnabled()) return false;
    return true;
  }
  bool OutputOff() const {
    for (QPushButton* b : page->OutputButtons)
      if (b->isEnabled()) return false;
    return true;
  }
  QString Row(int r) const {
    QStringList t;
    for (int c = 0; c < 7; ++c) t << page->KGridJournal->Text(r, c);
    return t.join('|');
  }
  std::unique_ptr<TMainForm> f;
  TPageJournal* page = nullptr;
};

TEST_F(JournalPageTest, RowsGrowToTheirText) {
  const QString name = QStringLiteral("Водка Пшеничная особая мягкая на родниковой воде, выдержанная в дубовой бочке");
  dm->ExecSQLFmt("UPDATE goods SET name=%s WHERE id=1", {name}, true);
  TReportGrid* g = page->KGridJournal;
  g->setColumnWidth(3, 150);
  page->btnMake1->click();
  ASSERT_EQ(g->Text(2, 3), name);
  const int line = g->verticalHeader()->defaultSectionSize();
  EXPECT_GT(g->rowHeight(2), line);  // the detail line with the long name
  EXPECT_EQ(g->rowHeight(3), line);  // a short one
  // Its name total is merged over three columns and wraps too.
  int total = -1;
  for (int r = 2; r < g->rowCount(); ++r)
    if (g->Text(r, 3) == QStringLiteral("Итого по наименованию ") + name) total = r;
  ASSERT_GE(total, 0);
  EXPECT_GT(g->rowHeight(total), line);
}

TEST_F(JournalPageTest, MakeFillsTheGridWithMergedMarkedTotals) {
  TReportGrid* g = page->KGridJournal;
  EXPECT_EQ(page->cbPodr1->count(), 2);
  EXPECT_FALSE(page->cbPodr1->isEnabled());
  EXPECT_TRUE(OutputOff());
  page->btnMake1->click();
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << p.ui.LastText().toStdString();
  EXPECT_TRUE(page->Made);
  EXPECT_TRUE(OutputOn());
  EXPECT_TRUE(page->Warning->isHidden());
  ASSERT_EQ(g->rowCount(), 2 + 17);
  EXPECT_EQ(g->model()->rowCount(), 2 + 17);
  EXPECT_EQ(Row(2), "1|03.06.2024||Водка Пшеничная|200|0.5|2");
  EXPECT_EQ(Row(5), "|||Итого по коду 200|||3");
  EXPECT_EQ(Row(10), "|||Итого по количеству (штук)|||6");
  EXPECT_EQ(g->MergeAt(5, 0), QSize(3, 1));
  EXPECT_EQ(g->MergeAt(5, 3), QSize(3, 1));
  EXPECT_EQ(g->columnSpan(7, 3), 3);  // the view shows the merge
  EXPECT_EQ(g->MergeAt(2, 0), QSize(1, 1));
  // Markers: "4" on kind totals, "2" on day totals, none on name totals.
  EXPECT_TRUE(g->Cell(5, 6).Bold);
  EXPECT_EQ(g->Cell(5, 6).Back, QColor(0xFF, 0xFB, 0xF0));
  EXPECT_EQ(g->Cell(10, 0).Back, QColor(0xFF, 0xF2, 0xD2));
  EXPECT_FALSE(g->Cell(7, 3).Bold);
  EXPECT_FALSE(g->Cell(7, 3).Back.isValid());

  // A change of an option makes the report out of date; a new make clears it.
  page->cbPivo->setChecked(false);
  EXPECT_FALSE(page->Warning->isHidden());
  page->btnMake1->click();
  EXPECT_TRUE(page->Warning->isHidden());
  EXPECT_EQ(g->rowCount(), 2 + 10);
  // Row 8 held a name total; now a detail line, without the old merge.
  EXPECT_EQ(Row(8), "3|30.06.2024||Водка Пшеничная|200|0.5|1");
  EXPECT_EQ(g->MergeAt(8, 0), QSize(1, 1));
  EXPECT_EQ(g->columnSpan(8, 0), 1);
}

TEST_F(JournalPageTest, OptionsAreCheckedBeforeAnythingChanges) {
  struct Case {
    const char* what;
    std::function<void(TPageJournal*)> set;
    const char* message;
  };
  const QList<Case> cases = {
      {"neither box",
       [](TPageJournal* j) {
         j->cbAlco->setChecked(false);
         j->cbPivo->setChecked(false);
       },
       "Не выбраны ни алкоголь, ни пиво!"},
      {"number not a number", [](TPageJournal* j) { j->edJournalNum->setText("1a"); }, "Неверный номер первой строки!"},
      {"number empty", [](TPageJournal* j) { j->edJournalNum->setText(""); }, "Неверный номер первой строки!"},
      {"no subdivision",
       [](TPageJournal* j) {
         j->rbPodr1->setChecked(true);
         j->cbPodr1->setCurrentIndex(-1);
       },
       "Не выбрано подразделение!"},
  };
  page->btnMake1->click();
  const int rows = page->KGridJournal->rowCount();
  for (const Case& c : cases) {
    page->cbAlco->setChecked(true);
    page->cbPivo->setChecked(true);
    page->edJournalNum->setText("1");
    page->rbAllPodr1->setChecked(true);
    c.set(page);
    p.ui.Clear();
    page->btnMake1->click();
    EXPECT_EQ(p.ui.Texts(), QStringList{QString::fromUtf8(c.message)}) << c.what;
    EXPECT_TRUE(page->Warning->isHidden()) << c.what;
    EXPECT_TRUE(page->Made) << c.what;
    EXPECT_TRUE(OutputOn()) << c.what;
    EXPECT_EQ(page->KGridJournal->rowCount(), rows) << c.what;
  }
}

TEST_F(JournalPageTest, PageStateFollowsMakeAndChanges) {
  // Before a make a change shows nothing; page show shows the warning.
  page->DateEdit1->setDate(June(2));
  EXPECT_TRUE(page->Warning->isHidden());
  f->RefreshPage("tpJournal");
  EXPECT_FALSE(page->Warning->isHidden());
  page->rbPodr1->setChecked(true);
  EXPECT_TRUE(page->cbPodr1->isEnabled());
  page->cbPodr1->setCurrentIndex(1);
  page->btnMake1->click();
  EXPECT_EQ(Row(2), "1|15.06.2024||Пиво Жигулевское|500|0.5|6");
  for (auto change : std::initializer_list<std::function<void()>>{
           [&] { page->DateEdit2->setDate(June(29)); }, [&] { page->cbAlco->setChecked(false); },
           [&] { page->cbPodr1->setCurrentIndex(0); }, [&] { page->rbJournalMode2->setChecked(true); },
           [&] { page->rbAllPodr1->setChecked(true); }}) {
    page->Warning->hide();
    change();
    EXPECT_FALSE(page->Warning->isHidden());
  }
  EXPECT_FALSE(page->cbPodr1->isEnabled());
  f->ResetJournalGrid();
  EXPECT_TRUE(page->Warning->isHidden());
  EXPECT_FALSE(page->Made);
  EXPECT_TRUE(OutputOff());
  EXPECT_EQ(page->KGridJournal->rowCount(), 3);
}

TEST_F(JournalPageTest, AFailedMakeKeepsItsLinesButOffersNoOutput) {
  RegisterUtmRegisterNodes();
  RegisterUtmCommonNodes();
  const QString beer = Product("Пиво Жигулевское", "500", "0.5");
  AddWriteOff("utm_tts", 3, 3, "С-1", June(10), ShopAct("Реализация", ShopPosition(beer, "2")));
  AddWriteOff("utm_tts", 3, 3, "С-2", June(11), ShopAct("Реализация", ShopPosition(beer, "abc")));
  page->DateEdit1->setDate(June(10));
  page->DateEdit2->setDate(June(11));
  page->rbJournalMode2->setChecked(true);
  page->btnMake1->click();
  EXPECT_EQ(p.ui.LastText(), "\"abc\" некорректное числовое значение");
  EXPECT_EQ(Row(2), "1|10.06.2024||Пиво Жигулевское|500|0.5|2");
  EXPECT_EQ(page->KGridJournal->rowCount(), 2 + 4 + 1);  // day 10 and the failed line of day 11
  EXPECT_FALSE(page->Warning->isHidden());
  EXPECT_FALSE(page->Made);
  EXPECT_TRUE(OutputOff());
}

TEST_F(JournalPageTest, ExportedSheetReadsBack) {
  page->btnMake1->click();
  QString path;
  SheetOpenHook = [&](const QString& written) { path = written; };
  page->btnExcel1->click();
  ASSERT_FALSE(path.isEmpty()) << p.ui.LastText().toStdString();
  TXlsxSheet s;
  ASSERT_TRUE(ReadXlsx(path, s));
  QFile::remove(path);
  EXPECT_EQ(s.Text("A1"), "ООО \"Вектор\". Журнал учета алкогольной продукции с 01.06.2024 по 30.06.2024");
  EXPECT_TRUE(s.Cell("A1").Bold);
  EXPECT_TRUE(s.Cell("A1").Centred);
  EXPECT_EQ(s.Merges.first(), "A1:G1");
  // Header rows 2-3: grey, bordered, wrapped, centred.
  EXPECT_EQ(s.Text("D2"), "Наименование продукции");
  for (const char* ref : {"A2", "G3"}) {
    EXPECT_EQ(s.Cell(ref).Fill, "C0C0C0") << ref;
    EXPECT_TRUE(s.Cell(ref).Border && s.Cell(ref).Wrap && s.Cell(ref).Centred) << ref;
  }
  EXPECT_EQ(s.Text("G3"), "7");
  EXPECT_TRUE(s.Cell("G3").Number);
  // Line 1 on row 4.
  EXPECT_EQ(s.Text("A4"), "1");
  EXPECT_TRUE(s.Cell("A4").Number);
  EXPECT_EQ(s.Text("B4"), "03.06.2024");
  EXPECT_FALSE(s.Cell("B4").Number);
  EXPECT_EQ(s.Text("D4"), "Водка Пшеничная");
  EXPECT_TRUE(s.Cell("D4").Wrap);
  EXPECT_FALSE(s.Cell("E4").Wrap);
  EXPECT_EQ(s.Text("F4"), "0.5");
  EXPECT_TRUE(s.Cell("F4").Number);
  // The first kind total (grid row 5): merged A:C and D:F, bold, its colour.
  EXPECT_TRUE(s.Merges.contains("A7:C7"));
  EXPECT_TRUE(s.Merges.contains("D7:F7"));
  EXPECT_EQ(s.Text("D7"), "Итого по коду 200");
  EXPECT_TRUE(s.Cell("D7").Bold);
  EXPECT_EQ(s.Text("G7"), "3");
  EXPECT_TRUE(s.Cell("G7").Number);
  EXPECT_EQ(s.LastRow, 1 + 2 + 17);
  EXPECT_NEAR(s.Widths.value(4), 250 / 7, 1);  // the library adds its padding
}

TEST_F(JournalPageTest, PreviewPrintsPortraitWithTheSubdivisionHeading) {
  page->rbPodr1->setChecked(true);
  page->cbPodr1->setCurrentIndex(1);
  page->btnMake1->click();
  const QString heading = page->PrintHeading();
  EXPECT_EQ(heading.split('\n'),
            (QStringList{"Журнал учета объема розничной продажи алкогольной и спиртосодержащей продукции",
                         "ООО \"Вектор\" ИНН: 7701234567 КПП: 770102002",
                         "Адрес места осуществления деятельности организацией, индивидуальным предпринимателем:",
                         "г. Москва, ул. Тверская, д. 5"}));
  page->rbAllPodr1->setChecked(true);
  EXPECT_TRUE(page->PrintHeading().contains("КПП: 770101001\n"));
  EXPECT_TRUE(page->PrintHeading().endsWith("г. Москва, ул. Ленина, д. 1"));

  // The whole June on one portrait page; a long journal goes on with its header.
  page->btnMake1->click();
  const QString pdf = p.Folder() + "journal.pdf";
  QPageLayout::Orientation orientation = QPageLayout::Landscape;
  CapturePreviewToPdf(pdf, &orientation);
  page->btnPreview1->click();
  EXPECT_EQ(orientation, QPageLayout::Portrait);
  EXPECT_EQ(PdfPages(pdf), 1);
  TReportGrid* g = page->KGridJournal;
  for (int i = 0; i < 200; ++i) g->SetText(g->AddRow(), 3, QStringLiteral("Водка Пшеничная"));
  page->btnPreview1->click();
  EXPECT_GE(PdfPages(pdf), 3);
}

TEST_F(JournalPageTest, SearchButtonAsksAndGoesOnDownwards) {
  page->btnMake1->click();
  TFormInputSearchGridInfo* dialog = FormInputSearchGridInfo();
  auto answer = [dialog](const QString& text) {
    QTimer::singleShot(0, dialog, [dialog, text] {
      dialog->cbWhat->setEditText(text);
      dialog->btnOk->click();
    });
  };
  dialog->SetPosition(0);
  answer("ПИВО");  // typed in capitals
  page->btnSearch1->click();
  EXPECT_EQ(page->KGridJournal->currentIndex().row(), 3);
  EXPECT_EQ(page->KGridJournal->currentIndex().column(), 3);
  EXPECT_EQ(dialog->cbPosition->currentIndex(), 1);
  answer("пиво");
  page->btnSearch1->click();
  EXPECT_EQ(page->KGridJournal->currentIndex().row(), 9);  // the name total of the beer
  EXPECT_TRUE(p.ui.boxes.isEmpty());
}

// ---- Grid helpers ----

TEST(ReportGrid, MarkersStyleTheWholeRow) {
  TReportGrid g(nullptr, "g", 3, 1);
  g.SetRowCount(2);
  const std::tuple<const char*, bool, QColor> cases[] = {
      {"1", true, QColor(0xFF, 0xEA, 0xB0)}, {"2", true, QColor(0xFF, 0xF2, 0xD2)},
      {"3", true, QColor(0xFF, 0xF7, 0xE1)}, {"4", true, QColor(0xFF, 0xFB, 0xF0)},
      {"5", false, QColor(Qt::green)},       {"", false, QColor(Qt::green)},
      {"6", false, QColor(Qt::green)},       {"11", false, QColor(Qt::green)},
  };
  for (const auto& [marker, coloured, back] : cases) {
    g.StyleRow(1, false, QColor(Qt::green));
    MarkKGridRow(&g, 1, marker);
    const bool bold = coloured || QString(marker) == "5";
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(g.Cell(1, c).Bold, bold) << marker;
      EXPECT_EQ(g.Cell(1, c).Back, back) << marker;
    }
  }
}

// A row keeps its texts together: each cell must read back what was last
// written to it, whatever the order of writing and the column count.
TEST(ReportGrid, CellsKeepTheirTextsAndStylesWhateverTheOrderOfWriting) {
  TReportGrid g(nullptr, "g", 4, 1);
  const int r = g.AddRow();
  const QString longText(70000, QChar(u'ж'));  // beyond a 16-bit offset
  g.SetText(r, 2, "в");
  g.SetText(r, 0, "а");
  g.SetText(r, 3, longText);
  g.SetText(r, 1, "бб");
  g.SetText(r, 2, QString());
  g.SetText(r, 0, "ааа");
  const QStringList expected = {"ааа", "бб", "", longText};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g.Text(r, c), expected[c]) << c;
  EXPECT_EQ(g.Text(r, 4), QString());  // beyond the columns
  EXPECT_EQ(g.Text(r + 5, 0), QString());
  // A whole row at once empties the cells it does not give.
  const QString two[] = {"x", "y"};
  g.SetTexts(r, two, 2);
  EXPECT_EQ(QStringList({g.Text(r, 0), g.Text(r, 1), g.Text(r, 2), g.Text(r, 3)}), QStringList({"x", "y", "", ""}));
  // Columns added keep the texts; removed ones take theirs with them.
  g.SetText(r, 3, "z");
  g.SetColumnCount(6);
  g.SetText(r, 5, "конец");
  EXPECT_EQ(QStringList({g.Text(r, 0), g.Text(r, 3), g.Text(r, 4), g.Text(r, 5)}), QStringList({"x", "z", "", "конец"}));
  g.SetColumnCount(2);
  g.SetColumnCount(4);
  EXPECT_EQ(QStringList({g.Text(r, 0), g.Text(r, 1), g.Text(r, 3)}), QStringList({"x", "y", ""}));
  // A cell's own style stands until the row is styled anew; bold for the
  // row keeps the cell's colour.
  g.StyleCell(r, 1, false, QColor(Qt::red));
  EXPECT_EQ(g.Cell(r, 1).Back, QColor(Qt::red));
  EXPECT_FALSE(g.Cell(r, 0).Back.isValid());
  g.SetRowBold(r);
  EXPECT_TRUE(g.Cell(r, 1).Bold);
  EXPECT_EQ(g.Cell(r, 1).Back, QColor(Qt::red));
  EXPECT_TRUE(g.Cell(r, 3).Bold);
  g.StyleRow(r, false, QColor(Qt::blue));
  EXPECT_EQ(g.Cell(r, 1).Back, QColor(Qt::blue));
  EXPECT_FALSE(g.Cell(r, 1).Bold);
  EXPECT_EQ(g.Cell(r, 1).Text, "y");
  EXPECT_EQ(g.model()->data(g.model()->index(r, 1), Qt::DisplayRole).toString(), "y");
  // Bold for the row keeps the row's colour; a row cut and added anew is plain.
  g.SetRowBold(r);
  EXPECT_TRUE(g.Cell(r, 2).Bold);
  EXPECT_EQ(g.Cell(r, 2).Back, QColor(Qt::blue));
  g.SetRowCount(r);
  g.SetRowCount(r + 1);
  EXPECT_FALSE(g.Cell(r, 2).Bold);
  EXPECT_FALSE(g.Cell(r, 2).Back.isValid());
}

// A long report's rows rewritten out of order, many times over (their old
// texts given up and the store made anew), cut and grown: each row keeps
// its last texts.
TEST(ReportGrid, ManyRowsKeepTheirLastTextsThroughRewritesAndCuts) {
  TReportGrid g(nullptr, "g", 3, 1);
  const int rows = 3000;
  auto text = [](int row, int round) { return QStringLiteral("строка %1 раз %2").arg(row).arg(round); };
  for (int r = 1; r <= rows; ++r) g.SetText(g.AddRow(), 1, text(r, 0));
  for (int round = 1; round <= 20; ++round)
    for (int r = rows; r >= 1; r -= 7) g.SetText(r, 1, text(r, round));
  auto last = [&](int r) { return (rows - r) % 7 == 0 ? text(r, 20) : text(r, 0); };
  for (int r = 1; r <= rows; ++r) ASSERT_EQ(g.Text(r, 1), last(r)) << r;
  g.SetText(0, 0, "шапка");
  g.SetRowCount(rows / 2);
  g.SetRowCount(rows);
  EXPECT_EQ(g.Text(0, 0), "шапка");
  for (int r = 1; r < rows / 2; ++r) ASSERT_EQ(g.Text(r, 1), last(r)) << r;
  for (int r = rows / 2; r < rows; ++r) ASSERT_EQ(g.Text(r, 1), QString()) << r;
  g.Reset();
  EXPECT_EQ(g.Text(0, 0), "шапка");
  EXPECT_EQ(g.Text(1, 1), QString());
  // The next make's rows show no old text, and a row longer than a block
  // has room of its own.
  const QString wide(40000, QChar(u'ш'));
  for (int r = 1; r <= rows; ++r) g.SetText(r == 1 ? 1 : g.AddRow(), 2, r == rows / 3 ? wide : text(r, 99));
  for (int r = 1; r <= rows; ++r) {
    ASSERT_EQ(g.Text(r, 2), r == rows / 3 ? wide : text(r, 99)) << r;
    ASSERT_EQ(g.Text(r, 1), QString()) << r;
  }
  EXPECT_EQ(g.Text(0, 0), "шапка");
}

// A report long enough for its tables to take large memory: its texts,
// merges and styles hold, and so they do in a second make after a reset.
TEST(ReportGrid, ALongReportsRowsHoldInLargeMemoryAndAfterAReset) {
  TReportGrid g(nullptr, "g", 7, 1);
  const int rows = 80000;
  auto text = [](int row, int make) { return QStringLiteral("Итого по наименованию Товар %1 (%2)").arg(row).arg(make); };
  for (int make = 0; make < 2; ++make) {
    g.Reset();
    for (int r = 1; r <= rows; ++r) {
      const int row = r == 1 ? 1 : g.AddRow();
      const QString texts[] = {QString(), QString::number(r), QString(), text(r, make), QString(), QString(), "1"};
      g.SetTexts(row, texts, 7);
      if (r % 3 == make) g.Merge(row, 3, 1, 3);
      if (r % 5 == 0) MarkKGridRow(&g, row, QStringLiteral("2"));
    }
    g.Flush();
    ASSERT_EQ(g.rowCount(), rows + 1);
    for (int r = 1; r <= rows; ++r) {
      ASSERT_EQ(g.Text(r, 3), text(r, make)) << r;
      ASSERT_EQ(g.Text(r, 1), QString::number(r)) << r;
      ASSERT_EQ(g.MergeAt(r, 3).width(), r % 3 == make ? 3 : 1) << r;
      ASSERT_EQ(g.Cell(r, 0).Bold, r % 5 == 0) << r;
    }
  }
}

TEST(ReportGrid, ALongReportsLaterMergesReachTheViewAsTheirRowsArePainted) {
  TReportGrid g(nullptr, "g", 4, 1);
  g.resize(400, 300);
  const int lines = 3000;
  for (int i = 0; i < lines; ++i) {
    const int r = g.AddRow();
    g.SetText(r, 1, QStringLiteral("Строка %1").arg(r));
    g.Merge(r, 1, 1, 3);
  }
  g.Merge(2500, 0, 2, 1);  // merges down are given at once
  g.Merge(2800, 1, 1, 1);  // undone before the view took it
  g.Flush();
  struct Case {
    int row, column, shown, merged;  // the view's columns and the grid's
  };
  // The first lines' merges at once, the later ones known but not shown.
  const Case afterFlush[] = {
      {1, 1, 3, 3}, {900, 1, 3, 3}, {2500, 0, 1, 1}, {2600, 1, 1, 3}, {2800, 1, 1, 1},
  };
  for (const Case& c : afterFlush) {
    EXPECT_EQ(g.columnSpan(c.row, c.column), c.shown) << c.row;
    EXPECT_EQ(g.MergeAt(c.row, c.column).width(), c.merged) << c.row;
  }
  EXPECT_EQ(g.rowSpan(2500, 0), 2);
  // A painted row takes its merges; the rows out of sight still wait.
  g.show();
  QCoreApplication::processEvents();
  g.scrollTo(g.model()->index(2600, 1), QAbstractItemView::PositionAtTop);
  g.grab();
  EXPECT_EQ(g.columnSpan(2600, 1), 3);
  EXPECT_EQ(g.columnSpan(2900, 1), 1);
  // Before printing the view takes every merge, as they stand.
  g.ShowAllMerges();
  for (const Case& c : {Case{2900, 1, 3, 3}, Case{lines, 1, 3, 3}, Case{2800, 1, 1, 1}})
    EXPECT_EQ(g.columnSpan(c.row, c.column), c.shown) << c.row;
  // A new make starts without the old merges.
  g.Reset();
  g.Merge(g.AddRow(), 1, 1, 2);
  g.Flush();
  EXPECT_EQ(g.columnSpan(2, 1), 2);
  EXPECT_EQ(g.columnSpan(2600, 1), 1);
  EXPECT_EQ(g.MergeAt(2600, 1), QSize(1, 1));
}

TEST(ReportGrid, SearchGoesByDirectionAndSkipsTheCurrentRow) {
  TScriptedUI ui;
  TReportGrid g(nullptr, "g", 2, 2);
  g.SetText(0, 1, "водка в заголовке");
  for (const QStringList& row : {QStringList{"1", "Водка Пшеничная"}, QStringList{"2", "ПИВО"},
                                 QStringList{"3", "Водка Столичная"}}) {
    const int r = g.AddRow();
    g.SetText(r, 0, row[0]);
    g.SetText(r, 1, row[1]);
  }
  g.Flush();
  struct Case {
    int currentRow, direction;
    const char* text;
    int row, column, directionAfter;  // row -1: not found
  };
  const Case cases[] = {
      {2, 0, "водка", 2, 1, 1},  // from the start: the current row counts
      {2, 1, "водка", 4, 1, 1},  // down: the current row does not
      {4, 1, "водка", -1, 0, 0}, {4, 2, "водка", 2, 1, 1}, {2, 2, "водка", -1, 0, 0},
      {2, 0, "пиво", 3, 1, 1},   {2, 0, "3", 4, 0, 1},     {2, 0, "заголов", -1, 0, 0},
  };
  for (const Case& c : cases) {
    ui.Clear();
    g.setCurrentIndex(g.model()->index(c.currentRow, 0));
    int direction = c.direction;
    SearchKGrid(&g, QString::fromUtf8(c.text), direction, false);
    EXPECT_EQ(direction, c.directionAfter) << c.text << " " << c.currentRow;
    if (c.row < 0) {
      EXPECT_EQ(ui.Texts(), QStringList{"Значение не найдено!"}) << c.text;
      continue;
    }
    EXPECT_TRUE(ui.boxes.isEmpty()) << c.text;
    EXPECT_EQ(g.currentIndex().row(), c.row) << c.text;
    EXPECT_EQ(g.currentIndex().column(), c.column) << c.text;
  }
  // Only the selected columns: the numbers' column holds no "водка".
  g.setCurrentIndex(g.model()->index(2, 0));
  g.selectionModel()->select(g.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
  int direction = 0;
  SearchKGrid(&g, "водка", direction, true);
  EXPECT_EQ(direction, 0);
}

}  // namespace
