// The write-off of register 1 by marks, its settings and the fixation of
// marks: lines from scans, sales and files, the checks, the merge by lot and
// the road from marks sold at the cash desk to an accepted write-off.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/settings.h"
#include "egais/hall/awr_settings.h"
#include "egais/hall/awr_v3.h"
#include "egais/hall/forms/awr_settings.h"
#include "egais/hall/forms/awr_v3.h"
#include "egais/hall/forms/fix_egais.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

const QString kVodka = "0000000000012345";
const QString kNotSaved = "Не удалось записать документ!";

// Numbers are padded to four digits, so Mark(1) ends in 0001 and Mark(12) in 0012. Marks differ in
// nothing but this tail, which is enough for the duplicate checks to tell them apart.
QString Mark(int n) {
  return "22N00000XNX9RGH3L2K1S4T11203001000000000000000000000000000000000" + QString::asprintf("%04d", n);
}

// EXPECT is used because a fatal ASSERT can't stand in a function that returns a value. If the
// file can't be opened, the failure is recorded and the caller goes on with an empty array.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// Shared ground for the tests of this file: a test database, a fake UTM server, and the two forms
// driven through their public widgets. Tests fill the mark tables with KnownMark and SoldMark,
// then work on a document directly or open a form over it.
class WriteOffByMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
    // never came up.
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // The organization row, utm.Org.ID and the org column written by SoldMark all have to be 1, so
    // that the sold marks belong to the organization the forms work for.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  // The message list is reached through free functions and not through the fixture, so it is
  // emptied at both ends to keep one test's messages out of the next.
  void TearDown() override {
    form.hide();
    fix.hide();
    ClearMessages();
  }
  // A mark the program knows: its product and, unless empty, its lot.
  void KnownMark(const QString& mark, const QString& alccode, const QString& f2) {
    // Both tables are tied by MarkIdValue(mark): new_marks keeps the text next to that id, while
    // marks_f2 has the id alone in its marka column.
    dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, \"%s\", \"%s\")",
                   {MarkIdValue(mark), mark, alccode}, true);
    if (!f2.isEmpty())
      dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f2, alccode) VALUES (%s, \"%s\", \"%s\")",
                     {MarkIdValue(mark), f2, alccode}, true);
  }
  // The row holds the mark's id, a date and a price but neither product nor lot, so a test calls
  // KnownMark for the same mark first. The date is a plain number used for ordering; a larger one
  // is later.
  void SoldMark(const QString& mark, const QString& price, qint64 date = 100) {
    dm->ExecSQLFmt("INSERT INTO unreg_marks (marka, org, podr, date, price) VALUES (%s, 1, NULL, %d, \"%s\")",
                   {MarkIdValue(mark), date, price}, true);
  }
  // An empty id opens a new document, any other a stored one. Hiding first makes show() a real
  // opening even if the form was left visible, and Utm and Id have to be set before it because the
  // opening works from them.
  void Open(const QString& id = QString()) {
    form.hide();
    form.Utm = &utm;
    form.Id = id;
    form.show();
  }
  // QTableWidget returns null for a cell that was never set; such a cell reads as empty text here.
  QString Cell(int row, int col) {
    const QTableWidgetItem* item = form.grid->item(row, col);
    return item ? item->text() : QString();
  }

  // Members are built in this order and destroyed in reverse, so utm, whose address the forms
  // keep, outlives both of them.
  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  TFormAWR_v3 form;
  TFormFix_egais fix;
};

}  // namespace

TEST_F(WriteOffByMarks, ScansJoinTheLineOfTheirLot) {
  for (int n : {1, 2, 3}) KnownMark(Mark(n), kVodka, "FB-1");
  KnownMark(Mark(4), kVodka, "");
  KnownMark(Mark(5), kVodka, "");
  TAwrV3Doc doc;
  QString message;
  const struct {
    QString text;
    int row;
    const char* message;
    int rows, quantity;
  } steps[] = {
      {"", -1, "", 0, 0},
      {"12345", -1, "Необходимо сканировать марку!", 0, 0},
      {Mark(1), 0, "", 1, 1},
      {Mark(2), 0, "", 1, 2},
      {Mark(1), -1, "Эта бутылка уже занесена в строку 1", 1, 2},
      {Mark(4), 1, "Не удалось определить номер справки 2. Укажите его самостоятельно!", 2, 2},
  };
  // All steps work on the same document, so their order matters: the second scan of Mark(1) is
  // refused only because the third step has already put it in.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.text.toStdString());
    EXPECT_EQ(AddScannedWriteOffMark(doc, s.text, message), s.row);
    EXPECT_EQ(message, s.message);
    EXPECT_EQ(doc.Rows.size(), s.rows);
    if (s.rows > 0) {
      EXPECT_EQ(doc.Rows[0][awQuantity], QString::number(s.quantity));
    }
  }
  EXPECT_EQ(doc.Rows[1][awF2], "");
  EXPECT_EQ(doc.Rows[1][awAlccode], kVodka);

  // Two bottles sold for 300 and a third: 3 for 450.
  doc.Rows[0][awSum] = "300";
  EXPECT_EQ(AddScannedWriteOffMark(doc, Mark(3), message), 0);
  EXPECT_EQ(doc.Rows[0][awQuantity], "3");
  EXPECT_EQ(doc.Rows[0][awSum], "450");

  // The two lines without a lot become one at saving.
  EXPECT_EQ(AddScannedWriteOffMark(doc, Mark(5), message), 2);
  // Until this call Mark(5) stood in a line of its own at index 2, because a scan without a lot
  // does not join another line without one. The merge treats the two empty lots of the same
  // product as equal.
  MergeWriteOffRowsByF2(doc);
  ASSERT_EQ(doc.Rows.size(), 2);
  EXPECT_EQ(doc.Rows[1][awQuantity], "2");
  // Marks are kept apart from the cells and found by the line's key, so the merge also has to
  // bring the marks of the dropped line under the key of the one that stays.
  EXPECT_EQ(doc.Marks.GetMarks(doc.Rows[1][awKey])->Items(), (QStringList{Mark(4), Mark(5)}));
}

TEST_F(WriteOffByMarks, MergeCountsMarksOnceAndAddsQuantities) {
  // Where both lines are marked, the quantity is the number of distinct marks: a, b and b, c give
  // 3, not 2 + 2. Where one has no marks, quantities add up: 4 + 1 = 5. Sums add as 100 + 50 =
  // 150, but an unreadable sum stays as it was in the first line.
  const struct {
    const char* name;
    QList<QStringList> rows;  // quantity, sum, f2, marks...
    QStringList kept;         // quantity and sum of each line left
    int marks;                // marks of the first line left
  } cases[] = {
      {"unmarked lines of one lot", {{"3", "", "FB-1"}, {"2", "", "FB-1"}}, {"5|"}, 0},
      {"marked lines, a mark in both", {{"2", "100", "FB-1", "a", "b"}, {"2", "50", "FB-1", "b", "c"}}, {"3|150"}, 3},
      {"an unmarked line takes the marks' key",
       {{"4", "", "FB-1"}, {"1", "", "FB-1", "a"}, {"1", "", "FB-2", "d"}}, {"5|", "1|"}, 1},
      {"other lots stay apart", {{"1", "x", "FB-1"}, {"1", "5", "FB-2"}, {"1", "5", "FB-1"}}, {"2|x", "1|5"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAwrV3Doc doc;
    for (const QStringList& r : c.rows) {
      // The other columns stay empty, the product code included, so the lines differ by lot alone.
      QStringList cells(awCount);
      cells[awQuantity] = r[0];
      cells[awSum] = r[1];
      cells[awF2] = r[2];
      // value(3) gives an empty string for a row without marks, so r[3] is read only when it
      // exists. The letter's character code becomes the mark number: a is Mark(97). Further marks
      // need the key that AppendRow has given the line.
      const int row = doc.AppendRow(cells, r.value(3) == "" ? QString() : Mark(r[3][0].unicode()));
      for (int m = 4; m < r.size(); ++m) doc.Marks.AddMark(doc.Rows[row][awKey], Mark(r[m][0].unicode()));
    }
    MergeWriteOffRowsByF2(doc);
    QStringList kept;
    for (const QStringList& r : doc.Rows) kept << r[awQuantity] + "|" + r[awSum];
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(doc.Marks.CountOf(doc.Rows[0][awKey]), c.marks);
  }
}

TEST_F(WriteOffByMarks, SoldMarksRoadToAnAcceptedWriteOff) {
  KnownMark(Mark(1), kVodka, "FB-7");
  KnownMark(Mark(2), kVodka, "FB-7");
  SoldMark(Mark(1), "250");
  SoldMark(Mark(2), "249.5", 200);
  p.ui.Clear();
  Open();
  EXPECT_EQ(form.windowTitle(), "Акт списания");
  EXPECT_EQ(form.cbType->currentText(), "Реализация");
  EXPECT_FALSE(form.grid->isColumnHidden(awSum));
  form.btnFill1->click();
  // The fill makes one line per bottle even though both share the lot FB-7; they are joined only
  // when the act is saved.
  ASSERT_EQ(form.grid->rowCount(), 2);
  // No product card was stored for this code, so the name column shows the code itself.
  EXPECT_EQ(Cell(0, awName), kVodka);
  EXPECT_EQ(Cell(1, awSum), "249.5");
  EXPECT_EQ(Cell(0, awF2), "FB-7");
  // A second fill names what is there already and adds nothing.
  form.btnFill1->click();
  EXPECT_EQ(form.grid->rowCount(), 2);
  ASSERT_EQ(p.ui.logs.size(), 1);
  EXPECT_EQ(p.ui.logs[0].lines.size(), 2);
  // Without a number the act might be stopped for a reason this test is not after; the sums needed
  // for a sale came with the fill.
  form.edNum->setText("1");
  form.btnOk->click();
  ASSERT_FALSE(form.isVisible()) << p.ui.Texts().join('\n').toStdString();
  const QString id = form.Id;
  EXPECT_EQ(form.grid->rowCount(), 1);

  // Saving leaves the act at status 0, stored but not yet sent. The vid of 1 sets it apart from
  // the fixation act, which the last test finds under vid 0.
  TQueryPtr row = dm->OpenSQLFmt("SELECT data FROM utm_mu WHERE id=%s AND vid=1 AND status=0", {id});
  ASSERT_FALSE(row->IsEmpty());
  const QString xml = QString::fromUtf8(row->Field(0).AsBlob());
  EXPECT_EQ(xml.count("<awr:Position>"), 1);
  EXPECT_EQ(xml.count("<ce:amc>"), 2);
  // The merged line carries 250 + 249.5 = 499.50 and lists both marks under a single position.
  EXPECT_TRUE(xml.contains("<awr:SumSale>499.50</awr:SumSale>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("<awr:Quantity>2.0000</awr:Quantity>"));

  ASSERT_TRUE(utm.SendStoredMU(id));
  const TFakeUtmRequest sent = fake.LastRequest();
  EXPECT_EQ(sent.FileName, "ActWriteOff_v3.xml");
  QByteArray ticket = Fixture("ticket.xml");
  // The ticket fixture answers some other request. It has to carry the reply id the fake server
  // gave to this one, and the type of this document, or it could not be matched to the act just
  // sent.
  ticket.replace("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", sent.ReplyId.toUtf8());
  ticket.replace("WayBillAct_v4", "ActWriteOff_v3");
  fake.AddOutDocument("Ticket", ticket);
  utm.ProcessIncoming(true);
  // The ticket moves the act to status 3 and files its two marks in sold_marks under the act's id,
  // which is why the fill below finds nothing to offer.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT status FROM utm_mu WHERE id=%s", {id}, ""), "3");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM sold_marks WHERE mu_id=%s", {id}, ""), "2");

  // A new act's fill offers neither bottle.
  p.ui.Clear();
  Open();
  EXPECT_EQ(form.edNum->text(), "2");
  form.btnFill1->click();
  EXPECT_EQ(form.grid->rowCount(), 0);
  form.reject();
}

TEST_F(WriteOffByMarks, ChecksStopTheSave) {
  // Different lots keep the two scans in separate lines, so that each check can point at a line of
  // its own.
  KnownMark(Mark(1), kVodka, "FB-1");
  KnownMark(Mark(2), kVodka, "FB-2");
  p.ui.Clear();
  Open();
  form.edNum->setText("5");
  form.AddScannedMark(Mark(1));
  form.AddScannedMark(Mark(2));
  ASSERT_EQ(form.grid->rowCount(), 2);
  // A sale needs its sums.
  form.btnOk->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указана сумма в строке 1!"});
  // A failed check also moves the cursor to the line it complains about, here the first, and in
  // the balance check below the second.
  EXPECT_EQ(form.grid->currentRow(), 0);

  // Another kind needs none; with the balance check a mark the register
  // does not hold is named with its line.
  form.cbType->setCurrentIndex(1);
  EXPECT_TRUE(form.grid->isColumnHidden(awSum));
  // The form is already open at this point, so its own flag is switched on along with the stored
  // setting.
  TSettings::SetBool(kSettingEgaisCheckMu, true);
  form.CheckMarkRests = true;
  // The fake register leaves the listed marks out of its answer, so Mark(2) counts as missing
  // while Mark(1) is found. Emptying the list below lets the same lines pass unchanged.
  fake.SetFilteredMarks({Mark(2)});
  p.ui.Clear();
  form.btnOk->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Марка " + Mark(2) +
                                      " в строке 2 не найдена в остатках ЕГАИС. Отключить контроль можно в настройках"});
  EXPECT_EQ(form.grid->currentRow(), 1);
  fake.SetFilteredMarks({});
  p.ui.Clear();
  form.btnOk->click();
  ASSERT_FALSE(form.isVisible()) << p.ui.Texts().join('\n').toStdString();

  // Accepted, it opens with every editing control off and closes without a question.
  dm->ExecSQLFmt("UPDATE utm_mu SET status=3 WHERE id=%s", {form.Id}, true);
  const QString id = form.Id;
  p.ui.Clear();
  Open(id);
  EXPECT_EQ(form.cbType->currentText(), "Недостача");
  EXPECT_EQ(form.grid->rowCount(), 2);
  // The lines now come from the stored document, where quantities have four decimals, so the 1 of
  // the scan reads as 1.0000.
  EXPECT_EQ(Cell(1, awQuantity), "1.0000");
  // The negated OR holds only if every one of the five controls is disabled; a single enabled one
  // fails the check.
  EXPECT_FALSE(form.btnAdd->isEnabled() || form.btnFill1->isEnabled() || form.btnImport->isEnabled() ||
               form.btnDelete->isEnabled() || form.cbType->isEnabled());
  EXPECT_TRUE(form.btnOk->isHidden() && form.btnSend->isHidden());
  EXPECT_TRUE(form.edNum->isReadOnly());
  form.reject();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(p.ui.Texts().isEmpty());

  p.ui.Clear();
  Open("4242");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Акт списания не найден в базе данных. Id:4242"});
}

TEST_F(WriteOffByMarks, ImportTakesEveryLineAsOneBottle) {
  KnownMark(Mark(1), kVodka, "FB-1");
  KnownMark(Mark(2), kVodka, "");
  QTemporaryDir dir;
  const QString file = dir.filePath("marks.csv");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("\"" + Mark(1) + "\";5;100\n" + "short;1;1\n" + Mark(2) + ";1;7\n" + "only\n" + Mark(1) + ";2;3\n")
              .toUtf8());
  // QFile buffers its writes, so the file has to be closed before the import opens it by name.
  f.close();
  TAwrV3Doc doc;
  QString message;
  // The settings are checked in order before any line is taken: first that import is switched on,
  // then that the mark has a column. Both refusals come back through message and a false result.
  EXPECT_FALSE(ImportWriteOffV3(doc, file, message));
  EXPECT_EQ(message, "Необходимо настроить формат файла импорта!");
  TSettings::SetBool(kSettingAwrImport, true);
  EXPECT_FALSE(ImportWriteOffV3(doc, file, message));
  EXPECT_EQ(message, "Не указан номер колонки марки. Необходимо настроить формат файла импорта!");
  // Columns count from 1, and 0 stands for a column that is not set.
  TSettings::SetInt(kSettingAwrImportMarka, 1);
  TSettings::SetInt(kSettingAwrImportKol, 2);
  TSettings::SetInt(kSettingAwrImportSum, 3);
  ClearMessages();
  ASSERT_TRUE(ImportWriteOffV3(doc, file, message));
  // Of five file lines two are kept, the first and the third. The first asks for 5 bottles but
  // becomes 1, since a mark stands for a single bottle, and its sum of 100 is taken as it is. The
  // third has no lot and is kept all the same, with a message.
  ASSERT_EQ(doc.Rows.size(), 2);
  EXPECT_EQ(doc.Rows[0][awQuantity], "1");
  EXPECT_EQ(doc.Rows[0][awSum], "100");
  EXPECT_EQ(doc.Rows[0][awF2], "FB-1");
  EXPECT_EQ(doc.Rows[1][awAlccode], kVodka);
  EXPECT_EQ(MessageList(), (QStringList{"Неверное значение SHORT в поле \"Марка\" в строке 2",
                                        "Не удалось определить номер справки 2 в строке 3",
                                        "В строке 4 недостаточно данных",
                                        "Марка " + Mark(1) + " из строки файла 5 уже занесена в строку документа 1"}));
}

TEST_F(WriteOffByMarks, SettingsChecksAndRoundTrip) {
  // The expected row is the line of the faulty code counted from 1, or 0 when no line is to blame.
  // The layout is checked only with import on, which is why the first cases pass it with every
  // column at 0. A mark column makes both the quantity and the product columns unnecessary, as the
  // last case shows.
  const struct {
    const char* name;
    int variant;
    QStringList codes;
    bool import;
    const char* delimiter;
    int kol, marka, alc;
    const char* error;
    int row;
  } cases[] = {
      {"all kinds need no list", 0, {}, false, ";", 0, 0, 0, "", 0},
      {"only listed kinds need a list", 1, {}, false, ";", 0, 0, 0, "Не выбраны виды товаров!", 0},
      {"a bad code", 2, {"200", "999"}, false, ";", 0, 0, 0, "Неверный код вида в строке 2!", 2},
      {"no delimiter", 0, {}, true, "", 1, 0, 1, "Не указан разделитель полей!", 0},
      {"no quantity nor mark column", 0, {}, true, ";", 0, 0, 1, "Не указан номер колонки количества!", 0},
      {"no product column", 0, {}, true, ";", 1, 0, 0, "Не указана ни одна из колонок идентификатора товара!", 0},
      {"the mark is a product column", 0, {}, true, ";", 0, 2, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAwrSettings s;
    s.FilterVariant = c.variant;
    s.Codes = c.codes;
    s.Import = c.import;
    s.Layout.Delimiter = c.delimiter;
    s.Layout.Kol = c.kol;
    s.Layout.Marka = c.marka;
    s.Layout.Alc = c.alc;
    QString focus;
    // Starting from -1 proves that the check sets the row itself, even when it finds no error.
    int row = -1;
    EXPECT_EQ(CheckAwrSettings(s, focus, row), c.error);
    EXPECT_EQ(row, c.row);
  }

  // Nothing has been stored yet, so these are the defaults: marks of sales are on and the
  // delimiter is a semicolon.
  TAwrSettings d = TAwrSettings::Load();
  EXPECT_TRUE(d.SaleMark);
  EXPECT_EQ(d.Layout.Delimiter, ";");
  TAwrSettings s;
  s.ForbiddenCodes = {"200", "", "999"};
  s.FilterVariant = 2;
  s.Codes = {"261"};
  s.SaleMark = false;
  s.PeriodVariant = 2;
  s.SalePrice = s.Import = s.CorrectClean = true;
  // Each column gets a different number, so two columns swapped in saving or loading would show up
  // below.
  s.Layout = {"\t", 1, 2, 3, 4, 5, 6, true};
  s.Save();
  const TAwrSettings back = TAwrSettings::Load();
  // An empty value is never stored: a missing row reads as empty anyway.
  EXPECT_EQ(back.ForbiddenCodes, (QStringList{"200", "999"}));
  EXPECT_EQ(back.Codes, s.Codes);
  EXPECT_EQ(std::tuple(back.FilterVariant, back.SaleMark, back.PeriodVariant, back.SalePrice, back.Import,
                       back.CorrectClean),
            std::tuple(2, false, 2, true, true, true));
  EXPECT_EQ(std::tuple(back.Layout.Delimiter, back.Layout.Kol, back.Layout.Alc, back.Layout.Bar, back.Layout.Kod,
                       back.Layout.Marka, back.Layout.Sum, back.Layout.UseSprPrice),
            std::tuple(QString("\t"), 1, 2, 3, 4, 5, 6, true));

  // A failure halfway through changes no key.
  dm->ExecSQL("CREATE TRIGGER fail_import BEFORE INSERT ON settings WHEN NEW.name='AWR_IMPORT' "
              "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
              true);
  // Two values are changed, one of them the key whose insert the trigger aborts. SQLite's ABORT
  // undoes only the failing statement, so the old codes can survive only if Save puts back
  // everything else it had written.
  TAwrSettings broken = back;
  broken.ForbiddenCodes = {"100"};
  broken.Import = false;
  EXPECT_ANY_THROW(broken.Save());
  EXPECT_EQ(TAwrSettings::Load().ForbiddenCodes, back.ForbiddenCodes);
  EXPECT_TRUE(TAwrSettings::Load().Import);
}

TEST_F(WriteOffByMarks, SettingsFormKeepsWhatItHides) {
  // Lists are stored one value per key, numbered from 1 as text.
  TSettings::SetValue("EGAIS", "AWR_FORBIDDEN_CODES", "1", "200");
  TSettings::SetValue("EGAIS", "AWR_FORBIDDEN_CODES", "2", "212");
  TSettings::SetBool(kSettingAwrSaleMark, false);
  TSettings::SetBool(kSettingAwrImport, true);
  TSettings::SetValue(kSettingAwrImportDelimiter, ",");
  TSettings::SetInt(kSettingAwrImportMarka, 3);
  KnownMark(Mark(1), kVodka, "FB-1");
  KnownMark(Mark(2), kVodka, "FB-1");
  SoldMark(Mark(1), "10", 100);
  SoldMark(Mark(2), "10", 500);
  TFormAwr_settings s;
  s.Utm = &utm;
  // This mode hides the selection page and starts on the import page; mode 1, used further down,
  // starts on the selection page.
  s.OpenMode = 2;
  s.show();
  EXPECT_FALSE(s.PageControl->isTabVisible(s.PageControl->indexOf(s.tsOtbor)));
  EXPECT_TRUE(s.PageControl->isTabVisible(s.PageControl->indexOf(s.tsBottles)));
  EXPECT_EQ(s.PageControl->currentWidget(), s.tsImport);
  EXPECT_EQ(s.edDiv->text(), ",");
  EXPECT_TRUE(s.udKol->isEnabled());

  // The list of unreported marks, newest first; a deletion asks nothing.
  s.PageControl->setCurrentWidget(s.tsBottles);
  ASSERT_EQ(s.BottlesGrid->rowCount(), 2);
  EXPECT_EQ(s.BottlesGrid->item(0, 2)->text(), Mark(2));
  s.BottlesGrid->selectRow(0);
  s.btnDelMarkClick();
  ASSERT_EQ(s.BottlesGrid->rowCount(), 1);
  EXPECT_EQ(s.BottlesGrid->item(0, 2)->text(), Mark(1));

  // Import off: the layout stays stored; the hidden pages keep their values.
  s.cbImport->setChecked(false);
  EXPECT_FALSE(s.edDiv->isEnabled());
  // The field is disabled but can still be set from code. The new text must not reach the
  // settings, where the comma is expected to remain.
  s.edDiv->setText("|");
  s.btnOk->click();
  EXPECT_FALSE(s.isVisible());
  const TAwrSettings back = TAwrSettings::Load();
  EXPECT_FALSE(back.Import);
  EXPECT_EQ(back.Layout.Delimiter, ",");
  EXPECT_EQ(back.ForbiddenCodes, (QStringList{"200", "212"}));
  EXPECT_FALSE(back.SaleMark);

  // Deleting the first code renumbers the rest.
  s.OpenMode = 1;
  s.show();
  EXPECT_EQ(s.PageControl->currentWidget(), s.tsOtbor);
  s.Grid1->setCurrentCell(0, 1);
  s.btnDel1->click();
  ASSERT_EQ(s.Grid1->rowCount(), 1);
  EXPECT_EQ(s.Grid1->item(0, 0)->text(), "1");
  // Choosing only the listed kinds shows their grid, still empty, so OK is refused until the
  // choice goes back to all kinds.
  s.rbOnly->setChecked(true);
  EXPECT_FALSE(s.Grid2->isHidden());
  p.ui.Clear();
  s.btnOk->click();
  EXPECT_TRUE(s.isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не выбраны виды товаров!"});
  s.rbAll->setChecked(true);
  s.btnOk->click();
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(TAwrSettings::Load().ForbiddenCodes, QStringList{"212"});
}

TEST_F(WriteOffByMarks, FixationFormEdgeCases) {
  p.ui.Clear();
  fix.Utm = &utm;
  fix.Id.clear();
  fix.Kind = 2;
  fix.show();
  EXPECT_EQ(fix.windowTitle(), " Акт отмены фиксации штрихкодов на балансе организации");
  fix.hide();
  fix.Kind = 0;
  fix.show();
  EXPECT_EQ(fix.windowTitle(), "Акт фиксации штрихкодов на балансе");

  fix.AddScannedMark(Mark(1));
  // Answers for the input dialogs, taken in order: three go to the presses of btn_new and the last
  // to btn_edit. Adding or removing a press shifts all that follow.
  p.ui.values = {QVariant("FB-1"), QVariant(""), QVariant("FB-2"), QVariant("FB-1")};
  fix.btn_new->click();  // FB-1
  fix.btn_new->click();  // an empty answer adds nothing
  EXPECT_EQ(fix.SprList->count(), 1);
  fix.AddScannedMark(Mark(1));
  fix.btn_new->click();  // FB-2, selected
  fix.AddScannedMark(Mark(1));  // held by FB-1: refused, FB-1 selected
  EXPECT_EQ(fix.SprList->currentItem()->text(), "FB-1");
  fix.SprList->setCurrentRow(1);
  fix.btn_edit->click();  // FB-1 again: that item selected, both unchanged
  EXPECT_EQ(fix.SprList->currentRow(), 0);
  EXPECT_EQ(fix.SprList->item(1)->text(), "FB-2");
  // The three messages come from the scan made before there was any lot, the repeated scan of
  // Mark(1) and the edit to an existing lot. The empty answer produced none.
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Сначала необходимо занести значение справки 2!", "Эта марка уже добавлена!",
                                       "Эта справка уже добавлена!"}));
  // The last id without marks: refused and selected.
  p.ui.Clear();
  fix.edNum->setText("3");
  fix.btnSend->click();
  EXPECT_TRUE(fix.isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не заполнены данные о марках!"});
  EXPECT_EQ(fix.SprList->currentRow(), 1);
  // The refusal has left FB-2 selected, so the scan goes to it. The grid shows the marks of the
  // selected lot only, hence one row though the act now holds two marks.
  fix.AddScannedMark(Mark(2));
  EXPECT_EQ(fix.Grid->rowCount(), 1);
  // The send flag asked for stays for OK.
  fix.btnOk->click();
  EXPECT_FALSE(fix.isVisible());
  EXPECT_TRUE(fix.SendOnClose);
  const QString id = fix.Id;
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT vid || '|' || num FROM utm_mu WHERE id=%s", {id}, ""), "0|3");

  // Stored, it opens unchanged and closes without a question; a scan after a
  // deletion has no lot to go to.
  p.ui.Clear();
  fix.Id = id;
  // Kind is set to disagree with the stored act on purpose: the title below shows that the stored
  // kind 0 wins.
  fix.Kind = 2;
  fix.show();
  EXPECT_EQ(fix.windowTitle(), "Акт фиксации штрихкодов на балансе");
  ASSERT_EQ(fix.SprList->count(), 2);
  EXPECT_EQ(fix.Grid->item(0, 0)->text(), Mark(1));
  fix.reject();
  EXPECT_FALSE(fix.isVisible());
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  fix.show();
  fix.btn_delete->click();
  fix.AddScannedMark(Mark(3));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сначала необходимо занести значение справки 2!"});
  EXPECT_EQ(fix.Items().size(), 1);
  // The deletion counts as a change, so this time closing asks, unlike the reject above that
  // followed an untouched opening.
  p.ui.answers = {2};  // "Нет" to saving
  fix.reject();
  EXPECT_FALSE(fix.isVisible());
}
