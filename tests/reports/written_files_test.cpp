// Files the exchange with cash workplaces and the spreadsheet export write:
// on a full disk no caller takes an unwritten file for written, and a link
// planted in the shared folder is replaced, never written through.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>

#include "cashdesk/rmk_obmen.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "core/settled_file.h"
#include "reports/rmk_exchange.h"
#include "services/forms/report_grid_print.h"
#include "services/sheet_export.h"
#include "services/show_messages.h"
#include "support/full_disk.h"
#include "support/test_env.h"

namespace {

const QString kInn = "7701000001";

// The accounting side (acc) and a workplace (wp) of one organisation, one
// shared folder between them, and a folder outside it.
struct WrittenFiles : ::testing::Test {
  TTestProgram wp;
  TTestProgram acc;
  QString folder, outside;
  TOrg org;
  TRmkExchange x;
  QStringList wpShown, wpLogged;
  QList<std::function<void()>> atWait;  // what happens at each second waited
  int looks = SettledFileLooks;
  std::function<void()> wait = ExchangeWaitSecond;

  void SetUp() override {
    folder = acc.Folder() + "Касса 1";
    outside = acc.Folder() + "outside";
    QDir().mkpath(folder);
    QDir().mkpath(outside);
    for (Tdm* db : {wp.db, acc.db})
      db->ExecSQLFmt("INSERT INTO org (id, name, inn) VALUES (1, \"Ромашка\", \"%s\")", {kInn}, true);
    dm = acc.db;
    acc.db->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, \"Магазин 1\", \"770101002\")", true);
    acc.db->ExecSQL("INSERT INTO goods (id, name, price, barcode, not_alco) VALUES (1, \"Хлеб\", \"40\", "
                    "\"4600000000024\", 1)",
                    true);
    dm->GetOrg("1", org);
    x.DirIn = x.DirOut = folder + "/";
    x.OrgId = "1";
    x.OrgName = "Ромашка";
    x.OrgInn = kInn;
    x.Label = "касса 1";
    x.ShowInfo = [this](const QString& t) { wpShown << t; };
    x.AddMessage = [this](const QString& t) { wpLogged << t; };
    SettledFileLooks = 1;  // every file has settled
    ExchangeWaitSecond = [this] {
      if (!atWait.isEmpty()) atWait.takeFirst()();
    };
    ClearMessages();
  }
  void TearDown() override {
    SettledFileLooks = looks;
    ExchangeWaitSecond = wait;
    dm = acc.db;
  }
  // What f gives, run on the workplace's database; the one before is back
  // after it, a throw too.
  template <class F>
  auto OnWorkplace(F f) {
    struct Back {
      Tdm* db;
      ~Back() { dm = db; }
    } back{dm};
    dm = wp.db;
    return f();
  }
  // The workplace's exchange timer fires.
  void Tick() {
    OnWorkplace([&] {
      EXPECT_TRUE(ImportExchangeFiles(x));
      AnswerDataRequest(x);
    });
  }
  // The workplace sold a loaf today, each on a cheque of its own (a
  // repeated cheque would be taken for a sale already filed).
  int cheque = 0;
  void SellBread() {
    OnWorkplace([&] {
      const qint64 today = DateToUnix(NowLocal().date());
      QString doc;
      dm->ExecSQLFmt("INSERT INTO doc (tip, date, num, org) VALUES (2, %d, \"касса 1\", 1)", {today}, true, &doc);
      dm->ExecSQLFmt("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, smena, time) "
                     "VALUES (%s, 1, 1, 1, \"40\", \"40\", 1, 1, %d, 1, 1)",
                     {doc, ++cheque}, true);
    });
  }
  QString LastTrans() {
    return OnWorkplace([] { return TSettings::GetValue(kSettingRmkObmenLastTrans, QStringLiteral("0")); });
  }
  // Loaves filed as sold on the accounting side.
  int Filed() {
    return acc.db->GetFirstValue("SELECT total(t.amount) FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.tip=2", "0")
        .toDouble();
  }
  // Goods out, taken in by the workplace, and one loaf sold there.
  void GoodsOnTheWorkplace() {
    ASSERT_TRUE(ExportGoodsToRmk(org, {}, {folder}));
    Tick();
    SellBread();
    ClearMessages();
  }
};

// Each writer of the exchange and the spreadsheet export on a full disk.
TEST_F(WrittenFiles, AFullDiskIsAFailureForEveryExchangeFile) {
  GoodsOnTheWorkplace();
  // The goods file (its name is new each time: the folder must stay as it was).
  const QString goodsFolder = acc.Folder() + "goods";
  QDir().mkpath(goodsFolder);
  ExpectFullDiskRefused("goods file", goodsFolder + "/old.xml", acc.ui, {"Выгрузка завершена!"}, [&] {
    ClearMessages();
    const bool all = ExportGoodsToRmk(org, {}, {goodsFolder});
    EXPECT_EQ(MessageList(), QStringList{"Не удалось записать файл с данными о товарах в каталог " + goodsFolder});
    return all;
  });

  // The sales request: said in the messages, nothing waited for.
  ExpectFullDiskRefused("sales request", folder + "/request.xml", acc.ui, {}, [&] {
    ClearMessages();
    ImportSalesFromRmk(org, folder, "1", TSalesRequest());
    return !(MessageList().size() == 1 &&
             MessageList()[0].startsWith("Ошибка записи файла запроса в каталог " + folder + "! "));
  });
  EXPECT_TRUE(acc.ui.boxes.isEmpty());

  // The workplace's answer: its rows are not marked as sent, the request
  // stays to be answered again.
  QFile::remove(folder + "/request.xml");
  atWait = {[] {}};
  ImportSalesFromRmk(org, folder, "1", TSalesRequest());  // leaves its request; the answer never comes
  ASSERT_TRUE(QFile::exists(folder + "/request.xml"));
  const QByteArray request = ReadPlainFile(folder + "/request.xml");
  const QString lastBefore = LastTrans();
  ExpectFullDiskRefused("sales answer", folder + "/sales.xml", acc.ui, {}, [&] {
    (void)OnWorkplace([&] { return AnswerDataRequest(x); });
    return LastTrans() != lastBefore;
  });
  EXPECT_EQ(LastTrans(), lastBefore);
  EXPECT_EQ(ReadPlainFile(folder + "/request.xml"), request);
  // Room again: the next exchange brings the sale in.
  QFile::remove(folder + "/sales.xml");
  Tick();
  EXPECT_NE(LastTrans(), lastBefore);
  EXPECT_FALSE(QFile::exists(folder + "/request.xml"));
  atWait = {};
  ImportSalesFromRmk(org, folder, "1", TSalesRequest());
  EXPECT_EQ(Filed(), 1);

  // The spreadsheet export.
  TSheetData data;
  data.Title = "Отчет";
  data.ColumnCount = 1;
  data.Rows = {{{"строка", false, false}}};
  ExpectFullDiskRefused("spreadsheet", acc.Folder() + "sheet.xlsx", acc.ui, {}, [&] {
    QString error;
    const bool ok = WriteSheetXlsx(data, acc.Folder() + "sheet.xlsx", error);
    EXPECT_TRUE(error.startsWith("Не удалось записать файл " + acc.Folder() + "sheet.xlsx: ")) << error.toStdString();
    return ok;
  });
}

// A link planted in the shared folder under a name either side writes: the
// name becomes the file written, what the link pointed at stays as it was.
TEST_F(WrittenFiles, ALinkPlantedInTheExchangeFolderIsNotWrittenThrough) {
  GoodsOnTheWorkplace();
  const QByteArray precious("outside, not to be touched");
  struct Case {
    const char* name;
    bool beforeRequest;  // planted before the accounting side asks, else while it waits
    int filed;           // loaves filed afterwards
  } cases[] = {{"request.xml", true, 2}, {"sales.xml", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = outside + "/" + c.name;
    WritePlainFile(target, precious);
    const QString link = folder + "/" + c.name;
    auto plant = [&] { ASSERT_TRUE(QFile::link(target, link)); };
    if (c.beforeRequest) plant();
    // At the first second waited the workplace answers (after the link is
    // planted under the answer's name).
    atWait = {[&] {
      if (!c.beforeRequest) plant();
      Tick();
    }};
    SellBread();
    ImportSalesFromRmk(org, folder, "1", TSalesRequest());
    EXPECT_EQ(ReadPlainFile(target), precious);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Filed(), c.filed);
  }
  // A goods file's name in the workplace's folder, as any file written there.
  const QString target = outside + "/in0123.xml", link = folder + "/in0123.xml";
  WritePlainFile(target, precious);
  ASSERT_TRUE(QFile::link(target, link));
  ASSERT_TRUE(SaveFileSafely(link, "<?xml version=\"1.0\"?><a/>"));
  EXPECT_EQ(ReadPlainFile(target), precious);
  EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// A report printed into a PDF file: the file is written as any other.
TEST(PrintedFiles, AReportPrintedToAPdfFile) {
  TTestProgram p;
  QStandardItemModel model(2, 2);
  model.setItem(0, 0, new QStandardItem("Водка"));
  QTableView grid;
  grid.setModel(&model);
  const QString target = p.Folder() + "report.pdf";
  struct Restore {
    ~Restore() { TKGridPrintExec::PrintExec = nullptr; }
  } restore;
  TKGridPrintExec::PrintExec = [&](QPrintDialog& d) {
    d.printer()->setOutputFormat(QPrinter::PdfFormat);
    d.printer()->setOutputFileName(target);
    return true;
  };
  ASSERT_TRUE(PrintReportGrid(&grid, 0, "Отчет", "Отчет"));
  EXPECT_TRUE(ReadPlainFile(target).startsWith("%PDF"));
  ExpectFullDiskRefused("printed report", target, p.ui, {},
                        [&] { return PrintReportGrid(&grid, 0, "Отчет", "Отчет"); });
}

}  // namespace
