// Automatic filling of document lines from the rests, the import of lines
// from a delimited file and the import settings dialog.
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/imported_file.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "refbooks/doc_save.h"
#include "refbooks/docedit.h"
#include "refbooks/docedit_fill.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/docimpsettings.h"
#include "refbooks/forms/docsettings.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "services/hint.h"
#include "services/show_messages.h"
#include "services/users.h"
#include "support/hostile_files.h"
#include "support/test_env.h"

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }

const QDate kDay(2024, 3, 10);
qint64 Day(int offset) { return DateToUnix(kDay.addDays(offset)); }

// Goods id, amount (and for a correction the accounting quantity, unused).
void Save(int tip, qint64 date, const QVector<TDocLine>& lines, const QString& podr = "1",
          const QString& podrPol = QString()) {
  TDocRecord d;
  d.tip = tip;
  d.podr = podr;
  d.podrPol = podrPol;
  d.date = date;
  d.num = "1";
  d.lines = lines;
  ASSERT_TRUE(SaveDocument(d, nullptr));
}

// "goods:amount" of every line, in order; with the accounting quantity as
// "goods:buh/amount" when asked.
QStringList Lines(const TDocRows& rows, bool buh = false) {
  QStringList out;
  for (const TDocRow& r : rows)
    out << r[dcId] + ":" + (buh ? r[dcAmountBuh] + "/" : QString()) + r[dcAmount];
  return out;
}

class DocFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentUser.Reset();
    Hints().ShownHints = {4, 8, 10, 19};
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'ООО Ромашка')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, 'Склад', '770101001')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (2, 1, 'Магазин', '770102001')", true);
    dm->ExecSQL("INSERT INTO goods_group (id, name) VALUES (7, 'Крепкое')", true);
    // Goods: alcohol (two, one in group 7), beer, two without a kind code.
    dm->ExecSQL("INSERT INTO goods (id, name, price, vid, parent, barcode, alccode, code) VALUES "
                "(1, 'Водка Кристалл', '100', '200', 7, '4600000000017', '0000000000000000001', 'K1'), "
                "(2, 'Пиво Жигули', '50', '261', NULL, '4600000000024', NULL, 'K2'), "
                "(3, 'Хлеб', '30', '', NULL, NULL, NULL, 'K3'), "
                "(4, 'Коньяк', '500', '229', NULL, NULL, NULL, NULL), "
                "(5, 'Сок', '20', '', NULL, NULL, NULL, 'Сок1')",
                true);
  }
  TDocFillArgs Args(int tip, qint64 date = Day(0)) {
    TDocFillArgs a;
    a.tip = tip;
    a.org = "1";
    a.podr = "1";
    a.date = date;
    return a;
  }
  int Docs() { return Val("SELECT COUNT(*) FROM doc").toInt(); }
  TTestProgram p;
};

// A ledger: stock received two days before, movements the day before and on
// the day, a correction on the day, and a receipt the day after.
void SmallLedger() {
  Save(DocPurchase, Day(-2), {{1, 10}, {2, 5}, {3, 4}, {4, 2}});
  Save(DocSale, Day(-1), {{1, 1}});                                 // in B
  Save(DocSale, Day(0), {{1, 2}});                                  // O of the day
  Save(DocTransfer, Day(0), {{2, 3}}, "2", "1");                    // I of the day
  Save(DocCorrection, Day(0), {{1, 4}, {2, 8}, {3, 6}, {4, 2}});    // counted at the end of the day
  Save(DocPurchase, Day(1), {{1, 20}, {3, 20}});                    // later: no part of it
}

TEST_F(DocFillTest, SaleAndReceiptTakeTheDifferenceAgainstTheDaysCorrection) {
  SmallLedger();
  const int docs = Docs();
  // Водка: B 9, O 2, counted 4: 3 missing. Пиво: 5 + 3 = 8 as counted. Хлеб: 2 in surplus.
  TDocRows rows;
  ASSERT_TRUE(AutoFillDoc(Args(DocSale), rows));
  EXPECT_EQ(Lines(rows), QStringList{"1:3"});
  EXPECT_EQ(rows[0][dcName], "Водка Кристалл");
  EXPECT_EQ(rows[0][dcPrice], "100");
  EXPECT_EQ(rows[0][dcSum], "300");
  EXPECT_EQ(rows[0][dcVid], "200");
  EXPECT_EQ(rows[0][dcNum], "1");
  EXPECT_EQ(p.ui.LastText(), "Заполнение завершено!\nОбнаружены излишки товара Хлеб");

  // The other receipt takes the surplus and names the shortage; replacing
  // lines is asked first ("Нет" keeps them).
  p.ui.answers = {2};
  EXPECT_FALSE(AutoFillDoc(Args(DocOtherIncome), rows));
  EXPECT_EQ(p.ui.LastText(), "Табличная часть будет очищена!");
  EXPECT_EQ(Lines(rows), QStringList{"1:3"});
  p.ui.answers = {1};
  ASSERT_TRUE(AutoFillDoc(Args(DocOtherIncome), rows));
  EXPECT_EQ(Lines(rows), QStringList{"3:2"});
  EXPECT_EQ(p.ui.LastText(), "Заполнение завершено!\nОбнаружена недостача товара Водка Кристалл");

  // The filter: only goods without a kind code; an issue behaves like a sale.
  TDocFillArgs a = Args(DocOtherOutcome);
  a.settings.Flags[0] = a.settings.Flags[1] = a.settings.Flags[2] = false;
  rows.clear();
  ASSERT_TRUE(AutoFillDoc(a, rows));
  EXPECT_TRUE(rows.isEmpty());
  EXPECT_EQ(p.ui.LastText(),
            "Не обнаружено подходящих остатков! Проверьте наличие документа Корректировка остатков на окончание "
            "периода!");

  // A day without a correction has nothing missing, and the other subdivision neither.
  ASSERT_TRUE(AutoFillDoc(Args(DocSale, Day(-1)), rows));
  EXPECT_TRUE(rows.isEmpty());
  a = Args(DocSale);
  a.podr = "2";
  ASSERT_TRUE(AutoFillDoc(a, rows));
  EXPECT_TRUE(rows.isEmpty());
  EXPECT_EQ(Docs(), docs);  // filling stores no document
}

TEST_F(DocFillTest, CorrectionListsTheComputedRestsAndThenTheRemainingGoods) {
  Save(DocPurchase, Day(-2), {{1, 10}, {2, 5}, {3, 1}});
  Save(DocSale, Day(-1), {{3, 1}, {4, 1}});  // Хлеб 0, Коньяк −1
  Save(DocPurchase, Day(1), {{1, 20}});
  // Leaving out zero rests (the default): Водка 10, Пиво 5; Коньяк is named.
  TDocRows rows;
  ASSERT_TRUE(AutoFillDoc(Args(DocCorrection), rows));
  EXPECT_EQ(Lines(rows, true), (QStringList{"1:10/10", "2:5/5"}));  // by name
  EXPECT_EQ(rows[0][dcSum], "1000");
  EXPECT_EQ(p.ui.LastText(), "Заполнение завершено!\nОбнаружены отрицательные остатки товара Коньяк");
  // A second press with zero rests left out adds nothing.
  EXPECT_FALSE(AutoFillDoc(Args(DocCorrection), rows));
  EXPECT_EQ(rows.size(), 2);

  // Zero rests included, actual quantity 0: Хлеб and Сок (rest 0) as well.
  TDocFillArgs a = Args(DocCorrection);
  a.settings.Flags[4] = false;
  a.settings.AmountVar = 1;
  rows.clear();
  ASSERT_TRUE(AutoFillDoc(a, rows));
  EXPECT_EQ(Lines(rows, true), (QStringList{"1:10/0", "2:5/0", "5:0/0", "3:0/0"}));
  // The second press adds every remaining goods of the filter with zeros.
  rows.removeAt(0);
  ASSERT_TRUE(AutoFillDoc(a, rows));
  EXPECT_EQ(Lines(rows, true), (QStringList{"2:5/0", "5:0/0", "3:0/0", "1:0/0", "4:0/0"}));
  EXPECT_EQ(rows.last()[dcNum], "5");
  EXPECT_EQ(rows.last()[dcSum], "0");

  // The filter narrows by kind code, group and name part; amount variant 2
  // leaves the accounting quantity empty.
  struct Case {
    const char* what;
    std::function<void(TDocSettings&)> set;
    QStringList lines;
  } cases[] = {
      {"kind code", [](TDocSettings& s) { s.Vid = "261"; }, {"2::5"}},
      {"group", [](TDocSettings& s) { s.GroupId = 7; }, {"1::10"}},
      {"name part", [](TDocSettings& s) { s.Name = "жиг"; }, {"2::5"}},
      {"beer only", [](TDocSettings& s) { s.Flags[0] = s.Flags[1] = s.Flags[3] = false; }, {"2::5"}},
      {"alcohol only", [](TDocSettings& s) { s.Flags[0] = s.Flags[2] = s.Flags[3] = false; }, {"1::10"}},
  };
  for (const Case& c : cases) {
    a = Args(DocCorrection);
    a.settings.AmountVar = 2;
    c.set(a.settings);
    rows.clear();
    (void)AutoFillDoc(a, rows);
    QStringList got;
    for (const TDocRow& r : rows) got << r[dcId] + ":" + r[dcAmountBuh] + ":" + r[dcAmount];
    EXPECT_EQ(got, c.lines) << c.what;
  }
  EXPECT_EQ(Docs(), 3);
}

// A goods price an older version stored as typed comes to a sale's line as
// the number it is, filled or added by a scan.
TEST_F(DocFillTest, APriceStoredAsTypedComesToTheLineAsANumber) {
  SmallLedger();
  dm->ExecSQL("UPDATE goods SET price='1 240,50' WHERE id=1", true);
  TDocRows rows;
  ASSERT_TRUE(AutoFillDoc(Args(DocSale), rows));
  ASSERT_EQ(Lines(rows), QStringList{"1:3"});
  EXPECT_EQ(rows[0][dcPrice] + " " + rows[0][dcSum], "1240.50 3721.5");
  TGoods g;
  g.ID = "3";
  g.NAME = "Хлеб";
  g.PRICE = "1\u00a0000,5";
  rows.clear();
  AddGoodsUnit(rows, g, DocSale, QString(), Day(0), QString());
  EXPECT_EQ(rows[0][dcPrice] + " " + rows[0][dcSum], "1000.5 1000.5");
}

TEST_F(DocFillTest, TransferTakesEverythingInStockAndNamesNegativeRests) {
  Save(DocPurchase, Day(-1), {{1, 4}});
  Save(DocSale, Day(0), {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
  dm->ExecSQL("INSERT INTO goods (id, name, price) VALUES (6, 'Яблоки', '1')", true);
  Save(DocSale, Day(0), {{6, 2}});
  TDocRows rows;
  ASSERT_TRUE(AutoFillDoc(Args(DocTransfer), rows));
  EXPECT_EQ(Lines(rows), QStringList{"1:3"});
  EXPECT_EQ(p.ui.LastText(),
            "Заполнение завершено!\nОбнаружены отрицательные остатки товара Коньяк, Пиво Жигули, Сок, Хлеб и других");
  // A goods fixed by a correction of that day takes no part.
  Save(DocCorrection, Day(0), {{1, 7}});
  p.ui.answers = {1};
  ASSERT_TRUE(AutoFillDoc(Args(DocTransfer), rows));
  EXPECT_TRUE(rows.isEmpty());
  // Purchases and returns are not filled.
  EXPECT_FALSE(AutoFillDoc(Args(DocPurchase), rows));
}

TEST_F(DocFillTest, GoodsFilter) {
  TDocSettings all;
  struct Case {
    std::function<void(TDocSettings&)> set;
    QString vid;
    int group;
    QString name;
    bool passes;
  } cases[] = {
      {[](TDocSettings&) {}, "", 0, "x", true},
      {[](TDocSettings& s) { s.Flags[0] = false; }, "200", 0, "x", true},
      {[](TDocSettings& s) { s.Flags[0] = s.Flags[1] = false; }, "200", 0, "x", false},
      {[](TDocSettings& s) { s.Flags[0] = s.Flags[1] = false; }, "500", 0, "x", true},
      {[](TDocSettings& s) { s.Flags[0] = s.Flags[1] = s.Flags[2] = false; }, "500", 0, "x", false},
      {[](TDocSettings& s) { s.Flags[0] = s.Flags[1] = s.Flags[2] = false; }, "", 0, "x", true},
      {[](TDocSettings& s) { s.Flags[0] = s.Flags[1] = s.Flags[2] = s.Flags[3] = false; }, "", 0, "x", false},
      {[](TDocSettings& s) { s.Vid = "200"; }, "229", 0, "x", false},
      {[](TDocSettings& s) { s.GroupId = 3; }, "", 4, "x", false},
      {[](TDocSettings& s) { s.GroupId = 3; }, "", 3, "x", true},
      {[](TDocSettings& s) { s.Name = "кри"; }, "", 0, "Водка КРИСТАЛЛ", true},
      {[](TDocSettings& s) { s.Name = "кри"; }, "", 0, "Водка", false},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) {
    TDocSettings s = all;
    cases[i].set(s);
    EXPECT_EQ(GoodsMatchesSettings(s, cases[i].vid, cases[i].group, cases[i].name), cases[i].passes) << i;
  }
}

// ---------------------------------------------------------------------------
// Import.

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
  const QString path = dir.filePath("lines.csv");
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  return path;
}

TEST_F(DocFillTest, ImportTakesGoodLinesAndLogsBadOnes) {
  QTemporaryDir dir;
  TDocImportSettings s;
  s.kol = 3;
  s.bar = 1;
  s.alc = 2;
  s.kod = 4;
  s.price = 5;
  const QString path = WriteFile(dir,
                                 "4600000000017;;2;;100\r\n"          // 1 by barcode
                                 "4600000000024;;1\r\n"               // 2 too few fields
                                 ";0000000000000000001;1,5;;\"90\"\n"  // 3 by alcohol code
                                 "4600000000024;;два;K2;50\n"         // 4 a bad quantity
                                 "999;;1;K9;1\n"                      // 5 unknown everywhere
                                 ";;4;K3;30\n"                        // 6 by code (empty codes find nothing)
                                 "\n"                                 // 7 empty
                                 "4600000000024;\"x;y\";3;;50\n");    // 8 a quoted delimiter
  TDocRows rows(1, EmptyDocRow());  // lines already there stay
  ClearMessages();
  ASSERT_TRUE(ImportDocLines(path, s, rows));
  EXPECT_EQ(Lines(rows), (QStringList{":", "1:2", "1:1.5", "3:4", "2:3"}));
  EXPECT_EQ(rows[1][dcNum], "2");
  EXPECT_EQ(rows[1][dcName], "Водка Кристалл");
  EXPECT_EQ(rows[1][dcPrice], "100");
  EXPECT_EQ(rows[2][dcPrice], "90");
  EXPECT_EQ(rows[1][dcSum], "");  // no sum column
  EXPECT_EQ(rows[1][dcVid], "200");
  EXPECT_EQ(MessageList(), (QStringList{"В строке 2 недостаточно данных",
                                        "Неверное значение два в поле \"Количество\" в строке 4",
                                        "Не найден товар в строке 5", "В строке 7 недостаточно данных"}));
  ClearMessages();

  // A comma as delimiter: "12,5" in quotes stays one field; a file in
  // windows-1251 is read as such.
  s = TDocImportSettings();
  s.delimiter = ",";
  s.kol = 2;
  s.kod = 1;
  s.sum = 3;
  rows.clear();
  ASSERT_TRUE(ImportDocLines(WriteFile(dir, "K1,\"12,5\",\"1250\"\n\xD1\xEE\xEA" "1,1,2\n"), s, rows));
  EXPECT_EQ(Lines(rows), (QStringList{"1:12.5", "5:1"}));
  EXPECT_EQ(rows[0][dcSum], "1250");
  EXPECT_TRUE(MessageList().isEmpty());
  EXPECT_FALSE(ImportDocLines(dir.filePath("missing.csv"), s, rows));
  // A FIFO, a link to /dev/zero, an oversize file: refused unread, rows kept.
  for (const THostileFile& h : MakeHostileImportFiles(dir.path(), QStringLiteral(".csv"), kImportTextMaxBytes)) {
    SCOPED_TRACE(h.what);
    p.ui.Clear();
    EXPECT_FALSE(ImportDocLines(h.path, s, rows));
    ASSERT_EQ(p.ui.boxes.size(), 1);
    EXPECT_EQ(p.ui.boxes[0].text, h.message);
  }
  EXPECT_EQ(Lines(rows), (QStringList{"1:12.5", "5:1"}));
  EXPECT_EQ(Docs(), 0);
}

// Figures of an imported file stand in the lines as the file wrote them
// ("1 234,50"); the saved document holds them as numbers, so that SQL reads
// them whole, and a text that is no number as it stands.
TEST_F(DocFillTest, ImportedFiguresAreStoredAsNumbers) {
  QTemporaryDir dir;
  TDocImportSettings s;
  s.bar = 1;
  s.kol = 2;
  s.price = 3;
  s.sum = 4;
  TDocRows rows;
  ASSERT_TRUE(ImportDocLines(WriteFile(dir, "4600000000017;2;1 234,50;2\xC2\xA0" "469,00\n4600000000024;1;?;\n"), s,
                             rows));
  EXPECT_EQ(rows[0][dcPrice], "1 234,50");
  TDocRecord d;
  d.tip = DocSale;
  d.podr = "1";
  d.date = Day(0);
  d.num = "1";
  d.lines = DocLinesFromRows(rows, 2);
  ASSERT_TRUE(SaveDocument(d, nullptr));
  EXPECT_EQ(Val("SELECT group_concat(price || '|' || sum, ' ') FROM (SELECT * FROM doc_table ORDER BY num)"),
            "1234.50|2469.00 ?|");
}

TEST_F(DocFillTest, EditorImportsAndFillsButStoresOnlyOnSave) {
  SmallLedger();
  const int docs = Docs();
  QTemporaryDir dir;
  const QString path = WriteFile(dir, "4600000000024;2\nxxx;1\n4600000000017;1,5\n");
  TFormDocEdit* e = FormDocEdit();
  e->DocId.clear();
  e->Tip = DocSale;
  e->Org.ID = "1";
  e->Org.NAME = "ООО Ромашка";
  e->show();
  EXPECT_FALSE(e->btnAuto->isHidden());
  EXPECT_FALSE(e->btnImport->isHidden());
  e->cbPodr->setCurrentIndex(e->cbPodr->findText("Склад КПП 770101001"));
  e->edDate->setDate(kDay);

  // Without a layout the import refuses before asking for a file.
  auto fileAsks = [this] {
    int n = 0;
    for (const auto& a : p.ui.asked) n += a.request.Kind == "OpenFile";
    return n;
  };
  p.ui.values = {path};
  e->btnImport->click();
  EXPECT_EQ(p.ui.LastText(),
            "Не указан номер колонки количества. Необходимо настроить формат файла импорта!");
  EXPECT_EQ(fileAsks(), 0);
  TDocImportSettings s;
  s.kol = 2;
  s.bar = 1;
  SaveDocImportSettings(s);
  e->btnImport->click();
  EXPECT_EQ(fileAsks(), 1);
  EXPECT_EQ(Lines(e->Rows()), (QStringList{"2:2", "1:1.5"}));
  ASSERT_EQ(p.ui.logs.size(), 1);
  EXPECT_EQ(p.ui.logs[0].lines, QStringList{"Не найден товар в строке 2"});
  EXPECT_EQ(Docs(), docs);

  // Filling replaces the lines once confirmed.
  p.ui.answers = {1};
  e->btnAuto->click();
  EXPECT_EQ(Lines(e->Rows()), QStringList{"1:3"});
  EXPECT_EQ(e->stItogo->text(), "300,00");
  EXPECT_EQ(Docs(), docs);
  e->accept();
  EXPECT_FALSE(e->isVisible());
  ASSERT_EQ(Docs(), docs + 1);
  EXPECT_EQ(Val("SELECT tip || '|' || podr || '|' || date || '|' || itogo FROM doc ORDER BY id DESC LIMIT 1"),
            QString("2|1|%1|300.0").arg(Day(0)));
  EXPECT_EQ(Val("SELECT goods || '|' || amount FROM doc_table WHERE doc=(SELECT MAX(id) FROM doc)"), "1|3.0");
}

TEST_F(DocFillTest, ImportSettingsDialogRefusesAnIncompleteLayout) {
  DialogExec = [this](QDialog& d) {
    auto* f = qobject_cast<TFormDocImpSettings*>(&d);
    EXPECT_NE(f, nullptr);
    f->show();
    EXPECT_EQ(f->windowTitle(), "Настройки импорта");
    EXPECT_EQ(f->edDiv->text(), ";");  // the default
    struct Case {
      QString delimiter;
      int kol, alc, bar, kod;
      QString refusal;
    } cases[] = {
        {"", 1, 1, 0, 0, "Не указан разделитель полей!"},
        {";", 0, 1, 0, 0, "Не указан номер колонки количества!"},
        {";", 2, 0, 0, 0, "Не указана ни одна из колонок идентификатора товара!"},
    };
    for (const Case& c : cases) {
      f->edDiv->setText(c.delimiter);
      f->udKol->setValue(c.kol);
      f->udAlc->setValue(c.alc);
      f->udBar->setValue(c.bar);
      f->udKod->setValue(c.kod);
      f->findChild<QPushButton*>("btnOk")->click();
      EXPECT_TRUE(f->isVisible()) << c.refusal.toStdString();
      EXPECT_EQ(p.ui.LastText(), c.refusal);
      // The field at fault takes the focus.
      if (c.delimiter.isEmpty()) {
        EXPECT_EQ(f->focusWidget(), f->edDiv);
      } else if (c.kol == 0) {
        EXPECT_EQ(f->focusWidget(), f->udKol);
      }
    }
    EXPECT_EQ(f->udKod->maximum(), 100);
    EXPECT_EQ(TSettings::GetValue("DOC", "IMPORT", "KOL", "none"), "none");  // nothing stored
    f->edDiv->setText(",");
    f->udKod->setValue(4);
    f->udSum->setValue(6);
    f->findChild<QPushButton*>("btnOk")->click();
    EXPECT_FALSE(f->isVisible());
    return f->result();
  };
  FormDocEdit()->btnImport1Click();
  // "Закрыть" stores nothing.
  DialogExec = [](QDialog& d) {
    auto* f = qobject_cast<TFormDocImpSettings*>(&d);
    f->show();
    f->udKol->setValue(9);
    QPushButton* close = f->findChild<QPushButton*>("btnCancel");
    EXPECT_EQ(close->text(), "Закрыть");
    close->click();
    return f->result();
  };
  FormDocEdit()->btnImport1Click();
  DialogExec = [](QDialog& d) { return d.exec(); };
  const TDocImportSettings s = LoadDocImportSettings();
  EXPECT_EQ(s.delimiter, ",");
  EXPECT_EQ(s.kol, 2);
  EXPECT_EQ(s.kod, 4);
  EXPECT_EQ(s.alc, 0);
  EXPECT_EQ(s.sum, 6);
  // The import's own refusals.
  TDocImportSettings bad = s;
  bad.delimiter.clear();
  EXPECT_EQ(DocImportRefusal(bad), "Не указан разделитель. Необходимо настроить формат файла импорта!");
  bad = s;
  bad.kod = 0;
  EXPECT_EQ(DocImportRefusal(bad),
            "Не указана ни одна из колонок идентификатора товара. Необходимо настроить формат файла импорта!");
  EXPECT_EQ(DocImportRefusal(s), "");
}

TEST_F(DocFillTest, NewFillingSettingsMayEmptyTheLinesOfACorrection) {
  TFormDocEdit* e = FormDocEdit();
  e->DocId.clear();
  e->Tip = DocCorrection;
  e->Org.ID = "1";
  e->show();
  EXPECT_FALSE(e->grid->isColumnHidden(dcAmountBuh));
  e->AddByScan("4600000000017");
  DialogExec = [](QDialog& d) {
    auto* f = qobject_cast<TFormDocSettings*>(&d);
    EXPECT_NE(f, nullptr);
    f->rbAmount[2]->setChecked(true);
    f->accept();  // "ОК" saves the choice in the close check
    return f->result();
  };
  p.ui.answers = {1};
  e->btnAutoOptionClick();
  DialogExec = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(p.ui.LastText(), "Очистить табличную часть для заполнения с новыми параметрами?");
  EXPECT_EQ(e->grid->rowCount(), 0);
  EXPECT_TRUE(e->grid->isColumnHidden(dcAmountBuh));
  EXPECT_EQ(e->DocSettings.AmountVar, 2);
  p.ui.answers = {2};
  e->reject();
  EXPECT_FALSE(e->isVisible());
}

}  // namespace
