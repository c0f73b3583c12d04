// The document editor's rules, the editor and the kind chooser as windows,
// and the documents page, answered by the scripted interface.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "refbooks/doc_journal.h"
#include "refbooks/doc_save.h"
#include "refbooks/doc_settings.h"
#include "refbooks/docedit.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/postavchoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/page_docs.h"
#include "refbooks/forms/tipchoice.h"
#include "refbooks/rests.h"
#include "reports/vedomost.h"
#include "services/forms/sheet_export_forms.h"
#include "shell/forms/main.h"
#include "services/forms/scanner_hook.h"
#include "services/hint.h"
#include "services/users.h"
#include "support/date_click.h"
#include "support/modal_boxes.h"
#include "support/test_env.h"

namespace {

const QString kBar = "4600000000017";

QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }
double Rest(const QString& podr, int goods = 1) {
  return dm->GetFirstValueFmt("SELECT TOTAL(amount) FROM rests WHERE date=0 AND org=1 AND podr IS %s AND goods=%d",
                              {NullIfEmpty(podr), goods}, "0")
      .toDouble();
}

// ---------------------------------------------------------------------------
// Rules without a window.

TEST(DocLines, ArithmeticOnEntry) {
  struct Case {
    QString amount, price, sum;
    int col;
    QString text;
    QString wantAmount, wantPrice, wantSum;
    QString refusal;
  } cases[] = {
      {"3", "10", "", dcAmount, "4", "4", "10", "40"},
      {"3", "", "", dcPrice, "2,5", "3", "2.5", "7.5"},
      {"3", "", "", dcSum, "100", "3", "33.33", "100"},
      {"0", "5", "", dcSum, "100", "0", "", "100"},
      {"", "5", "7", dcSum, "100", "", "5", "100"},  // no quantity: the price stays
      {"x", "5", "", dcPrice, "6", "x", "6", ""},
      // Exact decimals: an exact half goes to the even cent, whatever binary
      // fraction the double of 1.015 would have been.
      {"1", "", "", dcPrice, "1.015", "1", "1.015", "1.02"},
      {"3", "0.1", "", dcAmount, "3", "3", "0.1", "0.3"},
      // A figure typed as the grid shows it is kept as numbers are stored,
      // whatever blank parts its digit groups.
      {"3", "", "", dcPrice, "1 234,00", "3", "1234.00", "3702"},
      {"", "2", "", dcAmount, "1\u00a0000", "1000", "2", "2000"},
      {"2", "", "", dcSum, "1\u2009234,00", "2", "617", "1234.00"},
      {"1", "", "", dcPrice, "12\u202f345,5", "1", "12345.5", "12345.5"},
      {"1", "", "", dcPrice, "5ю5", "1", "5.5", "5.5"},
      // A figure typed as an exponent or with a sign is kept plain, in each
      // of the three columns.
      {"2", "", "", dcSum, "1e3", "2", "500", "1000"},
      {"", "2", "", dcAmount, "1E1", "10", "2", "20"},
      {"4", "", "", dcPrice, "+2.5e-1", "4", "0.25", "1"},
      // Empty (or blank) is taken; text that is no number is refused with
      // its column named, the line unchanged.
      {"3", "10", "30", dcPrice, " ", "3", "", "30"},
      {"3", "10", "30", dcAmount, "три", "3", "10", "30", "Неверное значение в колонке \"Количество\"!"},
      {"3", "10", "30", dcPrice, "12а", "3", "10", "30", "Неверное значение в колонке \"Цена\"!"},
      {"3", "10", "30", dcSum, "1 234,00 руб", "3", "10", "30", "Неверное значение в колонке \"Сумма\"!"},
  };
  for (const Case& c : cases) {
    TDocRow r = EmptyDocRow();
    r[dcAmount] = c.amount;
    r[dcPrice] = c.price;
    r[dcSum] = c.sum;
    EXPECT_EQ(EnterDocCell(r, c.col, c.text), c.refusal) << c.text.toStdString();
    EXPECT_EQ(r[dcAmount], c.wantAmount) << c.text.toStdString();
    EXPECT_EQ(r[dcPrice], c.wantPrice) << c.text.toStdString();
    EXPECT_EQ(r[dcSum], c.wantSum) << c.text.toStdString();
  }
  TDocRows rows(3, EmptyDocRow());
  rows[0][dcSum] = "10.5";
  rows[1][dcSum] = "abc";
  rows[2][dcSum] = "1";
  rows << EmptyDocRow() << EmptyDocRow();
  rows[3][dcSum] = "0.1";
  rows[4][dcSum] = "0.2";
  EXPECT_EQ(DocLinesTotal(rows).ToString(), "11.8");
}

TEST(DocLines, ChecksAndTheirTexts) {
  TTestProgram p;
  dm->ExecSQL("INSERT INTO goods (id, name) VALUES (1, 'Водка')", true);
  auto line = [](const QString& id, const QString& amount) {
    TDocRow r = EmptyDocRow();
    r[dcName] = "x";
    r[dcId] = id;
    r[dcAmount] = amount;
    return r;
  };
  TDocHeaderInput ok;
  ok.tip = DocSale;
  ok.num = "1";
  struct Case {
    const char* what;
    std::function<void(TDocHeaderInput&, TDocRows&)> change;
    QString message;
    int row;
  } cases[] = {
      {"number", [](auto& h, auto&) { h.num.clear(); }, "Не указан номер!", -1},
      {"subdivision", [](auto& h, auto&) { h.podrChosen = false; }, "Не выбрано подразделение!", -1},
      {"receiver", [](auto& h, auto&) { h.tip = DocTransfer; h.podrPolChosen = false; },
       "Не выбрано подразделение-получатель!", -1},
      {"supplier", [](auto& h, auto&) { h.tip = DocReturnToSupplier; }, "Не выбран поставщик!", -1},
      {"waybill", [](auto& h, auto&) { h.tip = DocPurchase; h.postav = "1"; }, "Не указан номер ТТН!", -1},
      {"no lines", [](auto&, auto& r) { r.clear(); }, "Не заполнена табличная часть!", -1},
      {"no goods", [&](auto&, auto& r) { r << line("", "1"); }, "В строке 2 не выбран товар!", 1},
      {"no quantity", [&](auto&, auto& r) { r << line("1", ""); }, "В строке 2 не указано количество!", 1},
      {"bad quantity", [&](auto&, auto& r) { r << line("1", "два"); }, "В строке 2 неверно указано количество!", 1},
      {"gone goods", [&](auto&, auto& r) { r << line("99", "1"); }, "В строке 2 выбран несуществующий товар!", 1},
      {"correction twice", [&](auto& h, auto& r) { h.tip = DocCorrection; r << line("1", "2"); },
       "В строке 2 продублирован товар!", 1},
      {"blank lines only", [](auto&, auto& r) { r = TDocRows(2, EmptyDocRow()); }, "", -1},
  };
  for (const Case& c : cases) {
    TDocHeaderInput h = ok;
    TDocRows rows{line("1", "1")};
    c.change(h, rows);
    const TDocCheck r = CheckDocument(h, rows);
    EXPECT_EQ(r.message, c.message) << c.what;
    EXPECT_EQ(r.row, c.row) << c.what;
    EXPECT_FALSE(r.ok) << c.what;
  }
  TDocRows rows{line("1", "1"), EmptyDocRow()};  // a blank line is skipped
  EXPECT_TRUE(CheckDocument(ok, rows).ok);
  EXPECT_EQ(rows[0][dcNum], "1");  // an empty number takes its row's
}

TEST(DocSettings, StoredAsBitsAndReadBack) {
  TTestProgram p;
  TDocSettings s;
  LoadDocSettings("", s);
  EXPECT_TRUE(s.Flags[4]);
  EXPECT_EQ(s.AmountVar, 0);
  s.AmountVar = 3;  // stays as it was for a document without a row
  LoadDocSettings("5", s);
  EXPECT_EQ(s.AmountVar, 2);
  s.Flags[1] = false;
  s.Flags[4] = false;
  s.Name = "вод";
  s.GroupId = 7;
  SaveDocSettings(s, "6");
  dm->Commit();
  EXPECT_EQ(Val("SELECT flags FROM doc_settings WHERE doc=6"), "13");
  TDocSettings r;
  LoadDocSettings("6", r);
  EXPECT_FALSE(r.Flags[1]);
  EXPECT_FALSE(r.Flags[4]);
  EXPECT_EQ(r.Name, "вод");
  EXPECT_EQ(r.GroupId, 7);
  EXPECT_EQ(r.AmountVar, 2);
}

TEST(DocSettings, ANewDocumentOnADeletedOnesIdGetsTheDefaults) {
  TTestProgram p;
  dm->ExecSQL("INSERT INTO doc (id, tip, num) VALUES (5, 1, \"1\")", false);
  dm->ExecSQL("INSERT INTO doc (id, tip, num) VALUES (6, 1, \"2\")", false);
  TDocSettings s;
  s.Flags[1] = false;
  s.Vid = "200";
  s.Name = "вод";
  SaveDocSettings(s, "6");
  dm->Commit();
  TDocSettings shown;
  LoadDocSettings("6", shown);
  ASSERT_EQ(shown.Name, "вод");
  DeleteDocument("6");
  dm->ExecSQL("INSERT INTO doc (tip, num) VALUES (1, \"3\")", true);
  ASSERT_EQ(Val("SELECT max(id) FROM doc"), "6");  // SQLite gave the id again
  LoadDocSettings("6", shown);  // the editor's settings of the deleted one
  EXPECT_TRUE(shown.Flags[1]);
  EXPECT_EQ(shown.Vid, "");
  EXPECT_EQ(shown.Name, "");
  EXPECT_EQ(shown.AmountVar, 2);
}

// ---------------------------------------------------------------------------
// The editor, the chooser and the page.

class DocEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentUser.Reset();
    Hints().ShownHints = {4, 8, 10, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'ООО Ромашка', '7701234567')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, 'Склад', '770101001')", true);
    dm->ExecSQL("INSERT INTO podr (id, org, name, kpp) VALUES (2, 1, 'Магазин', '770102001')", true);
    dm->ExecSQL("INSERT INTO postav (id, name, inn, kpp) VALUES (1, 'Поставщик', '7700000001', '770001001')", true);
    dm->ExecSQLFmt("INSERT INTO goods (id, name, barcode, price, vid) VALUES (1, 'Водка Кристалл', %s, '100', '200')",
                   {kBar}, true);
    dm->ExecSQL("INSERT INTO goods (id, name, barcode, price) VALUES (2, 'Вино', '4600000000024', '50')", true);
    org.ID = "1";
    org.NAME = "ООО Ромашка";
  }
  void TearDown() override {
    DialogExec = [](QDialog& d) { return d.exec(); };
    SheetOpenHook = nullptr;
  }
  // Nested dialogs by type: the editor, the goods and supplier choosers, the kind chooser.
  void Answer(std::function<int(TFormDocEdit&)> editor, std::function<int(QDialog&)> list = nullptr,
              std::function<int(TFormTipChoice&)> tip = nullptr) {
    DialogExec = [=](QDialog& d) -> int {
      if (auto* e = qobject_cast<TFormDocEdit*>(&d)) {
        e->show();
        const int r = editor(*e);
        e->hide();
        return r;
      }
      if (qobject_cast<TFormGoodsChoice*>(&d) || qobject_cast<TFormPostavChoice*>(&d)) return list ? list(d) : 0;
      if (auto* t = qobject_cast<TFormTipChoice*>(&d)) return tip ? tip(*t) : 0;
      ADD_FAILURE() << "unexpected dialog";
      return 0;
    };
  }
  // Closes the editor with OK; the result the caller sees.
  static int Ok(TFormDocEdit& e) {
    e.accept();
    return e.result();
  }
  // A chooser answered with the first row of its list.
  static int First(QDialog& d) {
    d.show();
    auto* grid = d.findChild<QTableView*>();
    grid->setFocus();
    grid->selectRow(0);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    d.accept();
    d.hide();
    return d.result();
  }
  int Count(const char* table) { return Val(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }
  // The editor shown for a new document of that kind.
  TFormDocEdit* NewDocument(int tip) {
    TFormDocEdit* e = FormDocEdit();
    e->DocId.clear();
    e->Tip = tip;
    e->Org = org;
    e->show();
    return e;
  }
  TTestProgram p;
  TOrg org;
};

TEST_F(DocEditTest, PurchaseByScanEditAndDeleteMoveTheRests) {
  TMainForm main;
  main.Org = org;
  TPageDocs* page = main.Page<TPageDocs>();
  page->DocKind = 1;  // purchases: no kind is asked
  main.SetPageIndex(TMainForm::PageNames().indexOf("tpDocs"));
  EXPECT_EQ(page->lbJournal->text(), "Закупки. Отбора нет");
  EXPECT_FALSE(page->findChild<QPushButton*>("btnEditDoc")->isEnabled());

  Answer(
      [&](TFormDocEdit& e) {
        EXPECT_EQ(e.windowTitle(), "Новый документ. ООО Ромашка");
        EXPECT_EQ(e.lbHeader->text(), "Закупка");
        EXPECT_FALSE(e.edTTN->isHidden());
        EXPECT_FALSE(e.grid->isColumnHidden(dcGtd));
        EXPECT_TRUE(e.grid->isColumnHidden(dcAmountBuh));
        EXPECT_EQ(e.edNum->text(), "б/н");
        e.edPostavButtonClick();  // the supplier list answers with its first row
        EXPECT_EQ(e.edPostav->text(), "Поставщик ИНН 7700000001 КПП 770001001");
        e.edTTN->setText("ТТН-7");
        for (int i = 0; i < 3; ++i) e.Scanner->OnScan(kBar);
        EXPECT_EQ(e.grid->rowCount(), 1);
        EXPECT_EQ(e.grid->item(0, dcAmount)->text(), "3");
        EXPECT_EQ(e.Edit[3]->text(), kBar);  // the info panel follows the line
        // Ctrl+Enter saves and closes.
        e.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        QTest::keyClick(e.grid, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(e.isVisible());
        return e.result();
      },
      First);
  page->btnAddDocClick();
  EXPECT_EQ(p.ui.Texts(), QStringList());
  ASSERT_EQ(Count("doc"), 1);
  const QString id = Val("SELECT id FROM doc");
  EXPECT_EQ(Val("SELECT tip || '|' || num || '|' || ttn || '|' || postav || '|' || ifnull(podr, 'null') || '|' || "
                "itogo || '|' || ifnull(ttn_id, 'null') FROM doc"),
            "0|б/н|ТТН-7|1|null|0.0|null");
  EXPECT_EQ(Val("SELECT goods || '|' || amount || '|' || num FROM doc_table"), "1|3.0|1");
  EXPECT_DOUBLE_EQ(Rest(""), 3);
  EXPECT_EQ(page->Model->CurrentId(), id);  // the new document is selected
  EXPECT_TRUE(page->findChild<QPushButton*>("btnEditDoc")->isEnabled());

  // Editing the quantity to 1 with a price: the sum and the rest follow.
  Answer([&](TFormDocEdit& e) {
    EXPECT_EQ(e.windowTitle(), "Редактирование документа. ООО Ромашка");
    EXPECT_EQ(e.edPostav->text(), "Поставщик");
    e.grid->item(0, dcPrice)->setText("120");
    e.grid->item(0, dcAmount)->setText("1");
    EXPECT_EQ(e.grid->item(0, dcSum)->text(), "120");
    EXPECT_EQ(e.stItogo->text(), "120,00");
    // Money shows one way: the cells as the total, the stored text unchanged.
    for (int c : {dcPrice, dcSum}) {
      const QModelIndex cell = e.grid->model()->index(0, c);
      auto* shown = qobject_cast<QStyledItemDelegate*>(e.grid->itemDelegateForIndex(cell));
      EXPECT_EQ(shown ? shown->displayText(cell.data(), QLocale::c()) : QString(), "120,00") << c;
    }
    return Ok(e);
  });
  page->btnEditDocClick();
  EXPECT_EQ(Val("SELECT amount || '|' || price || '|' || sum FROM doc_table"), "1.0|120|120");
  EXPECT_EQ(Val("SELECT itogo FROM doc"), "120");
  // The journal shows the sum as the editor did (it showed "120.00").
  EXPECT_EQ(page->Model->index(0, page->Model->ColumnOf("itogo")).data().toString(), "120,00");
  EXPECT_DOUBLE_EQ(Rest(""), 1);

  // Deleting it takes the rest back.
  p.ui.answers = {1};
  page->btnDeleteDocClick();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить документ?"});
  EXPECT_EQ(Count("doc"), 0);
  EXPECT_EQ(Count("doc_table"), 0);
  EXPECT_DOUBLE_EQ(Rest(""), 0);
  p.ui.Clear();
  p.ui.answers = {1};
  page->btnDeleteDocClick();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Удалить документ?", "Не выбран документ!"}));
}

// A scan (keys 10 ms apart, then Enter) adds its line wherever the focus
// stands, "Номер" and "Дата" included, and leaves the field as it was; keys
// typed at a person's pace all reach the field, a date after a click on any
// of its parts, and so do the keys a key held down repeats; a date typed at
// a scanner's speed is a scan.
TEST_F(DocEditTest, ScansAddLinesFromAnyFieldAndTypedKeysStayInTheField) {
  quint32 now = 1000;
  SetTickSource([&] { return now; });
  const int interval = std::exchange(ScanInterval, 50);
  TMainForm main;
  main.Org = org;
  TPageDocs* page = main.Page<TPageDocs>();
  page->DocKind = 1;
  main.SetPageIndex(TMainForm::PageNames().indexOf("tpDocs"));
  const QDate day(2020, 1, 17);
  QStringList got;
  Answer(
      [&](TFormDocEdit& e) {
        e.Scanner->Timer()->stop();  // the test ticks as the timer would
        e.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        auto tick = [&](int ms) {
          for (int t = 0; t < ms; t += 10) {
            now += 10;
            e.Scanner->TimerTick();
            QCoreApplication::sendPostedEvents();
          }
        };
        auto type = [&](const QString& keys, int pause, bool enter) {
          for (QChar c : keys) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            tick(pause);
          }
          if (enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
          tick(200);
        };
        auto state = [&](const QString& what) {
          const QString bottles = e.grid->rowCount() ? e.grid->item(0, dcAmount)->text() : "-";
          got << what + ": " + QString::number(e.grid->rowCount()) + " x" + bottles + " | " + e.edNum->text() + " | " +
                     e.edDate->date().toString("dd.MM.yyyy");
        };
        for (QWidget* field : {static_cast<QWidget*>(e.edNum), static_cast<QWidget*>(e.edDate)}) {
          e.edNum->setText("7");
          e.edDate->setDate(day);
          field->setFocus();
          type(kBar, 10, true);
          state("scan in " + field->objectName());
        }
        for (int pause : {80, 300}) {
          e.edNum->clear();
          e.edNum->setFocus();
          type("12/A-7", pause, false);
          for (auto part : {QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection, QDateTimeEdit::YearSection}) {
            e.edDate->setDate(day);
            ClickDatePart(e.edDate, part);
            type("03.12.2026", pause, false);
            state(QString("%1 ms, part %2").arg(pause).arg(int(part)));
          }
        }
        e.edDate->setDate(day);
        e.edDate->setFocus();
        type("03.12.2026", 10, false);
        state("a date at 10 ms");
        // A key held down repeats faster than a scanner types, and stays typing.
        e.edNum->clear();
        e.edNum->setFocus();
        type("12-", 80, false);
        for (int i = 0; i < 8; ++i) {
          QKeyEvent press(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0", i > 0);
          QApplication::sendEvent(e.edNum, &press);
          tick(30);
        }
        tick(200);
        state("a held key");
        return 0;
      },
      First);
  p.ui.answers = {2};  // no goods card for the "barcode" 03.12.2026
  page->btnAddDocClick();
  ScanInterval = interval;
  SetTickSource({});
  EXPECT_EQ(got, (QStringList{
                     "scan in edNum: 1 x1 | 7 | 17.01.2020",
                     "scan in edDate: 1 x2 | 7 | 17.01.2020",
                     "80 ms, part 256: 1 x2 | 12/A-7 | 03.12.2026",
                     "80 ms, part 512: 1 x2 | 12/A-7 | 03.12.2026",
                     "80 ms, part 1024: 1 x2 | 12/A-7 | 03.12.2026",
                     "300 ms, part 256: 1 x2 | 12/A-7 | 03.12.2026",
                     "300 ms, part 512: 1 x2 | 12/A-7 | 03.12.2026",
                     "300 ms, part 1024: 1 x2 | 12/A-7 | 03.12.2026",
                     "a date at 10 ms: 1 x2 | 12/A-7 | 17.01.2020",
                     "a held key: 1 x2 | 12-00000000 | 17.01.2020",
                 }));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Товар с штрихкодом 03.12.2026 не найден!  Создать новый?"});
}

TEST_F(DocEditTest, CtrlEnterKeepsTheValueTypedIntoAnOpenCell) {
  TMainForm main;
  main.Org = org;
  TPageDocs* page = main.Page<TPageDocs>();
  page->DocKind = 1;
  main.SetPageIndex(TMainForm::PageNames().indexOf("tpDocs"));
  Answer(
      [&](TFormDocEdit& e) {
        e.edPostavButtonClick();
        e.edTTN->setText("ТТН-8");
        e.Scanner->OnScan(kBar);
        e.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        e.grid->setFocus();
        e.grid->setCurrentCell(0, dcAmount);
        QTest::keyClick(e.grid, Qt::Key_7);  // typing over the quantity opens its editor
        QTest::qWait(150);                   // once the scanner has let the key go
        QWidget* editor = QApplication::focusWidget();
        EXPECT_NE(editor, e.grid);
        EXPECT_TRUE(e.grid->isAncestorOf(editor));
        e.resize(760, 520);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(e.isVisible());
        return e.result();
      },
      First);
  page->btnAddDocClick();
  EXPECT_EQ(p.ui.Texts(), QStringList());
  EXPECT_EQ(Val("SELECT amount + 0 = 7 FROM doc_table"), "1");
  // The closing stored the size (the editor itself lives on).
  TFormDocEdit restarted;
  EXPECT_EQ(restarted.size(), QSize(760, 520));
}

// A figure typed as the grid shows it ("1 234,00"), whatever blank parts its
// digit groups, is stored as that number: the sales report and the
// turnover sheet come to the sums by hand.
TEST_F(DocEditTest, FiguresTypedInDigitGroupsReachTheReportsWhole) {
  dm->ExecSQL("INSERT INTO goods (id, name, barcode, price) VALUES (3, 'Хлеб', '4600000000031', '40')", true);
  const QDate day(2024, 6, 5);
  TFormDocEdit* e = NewDocument(DocSale);
  e->cbPodr->setCurrentIndex(e->cbPodr->findText("Склад КПП 770101001"));
  e->edDate->setDate(day);
  const QString barcodes[] = {kBar, "4600000000024", "4600000000031"};
  const QChar blanks[] = {QChar(u' '), QChar(0x00A0), QChar(0x2009)};
  for (int i = 0; i < 3; ++i) {
    e->AddByScan(barcodes[i]);
    e->grid->item(i, dcAmount)->setText(QStringList{"1", "000"}.join(blanks[i]));
    e->grid->item(i, dcSum)->setText(QStringList{"1", "234,00"}.join(blanks[i]));
  }
  EXPECT_EQ(e->stItogo->text(), FormatNumberGrouped(2, 3702));
  e->accept();
  EXPECT_EQ(p.ui.Texts(), QStringList());
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(Val("SELECT group_concat(amount || '|' || price || '|' || sum, ' ') FROM "
                "(SELECT * FROM doc_table ORDER BY num)"),
            "1000.0|1.23|1234.00 1000.0|1.23|1234.00 1000.0|1.23|1234.00");
  EXPECT_EQ(Val("SELECT itogo FROM doc"), "3702");  // the journal's total

  // By hand: 1 000 of each goods sold, for 1 234,00 each; issued at the
  // current prices 100, 50 and 40.
  TVedomostOptions o;
  o.From = o.To = day;
  o.OrgId = "1";
  PrepareVedomost(o.OrgId, {"", "1", "2"}, DateToUnix(day), DateToUnix(day), QString(), true);
  auto lines = [&](TVedomostOptions::Report kind) {
    o.Kind = kind;
    QMap<QString, QStringList> out;  // goods id (or "Итого") → its figures from column 4
    MakeVedomost(*dm, o, [&](const TVedomostLine& l) {
      const QStringList cells(std::begin(l.Cells) + 4, std::end(l.Cells));
      if (l.kind == TVedomostLine::Goods) out.insert(l.Cells[0].mid(1), cells);
      if (l.kind == TVedomostLine::Total) out.insert("Итого", cells);
    });
    return out;
  };
  const auto sales = lines(TVedomostOptions::Sales);
  for (const QString goods : {"1", "2", "3", "Итого"}) {
    const bool total = goods == u"Итого";
    // The sales: quantity, litres, sum.
    EXPECT_EQ(sales.value(goods).value(9), total ? "3000" : "1000") << goods.toStdString();
    EXPECT_EQ(sales.value(goods).value(11), total ? "3702" : "1234") << goods.toStdString();
  }
  const auto turnover = lines(TVedomostOptions::Turnover);
  const QMap<QString, QString> issued = {{"1", "100000"}, {"2", "50000"}, {"3", "40000"}, {"Итого", "190000"}};
  for (auto it = issued.begin(); it != issued.end(); ++it) {
    // The issues: quantity, litres, money.
    EXPECT_EQ(turnover.value(it.key()).value(6), it.key() == u"Итого" ? "3000" : "1000") << it.key().toStdString();
    EXPECT_EQ(turnover.value(it.key()).value(8), it.value()) << it.key().toStdString();
  }
}

// Text that is no number is refused where it is typed, its column named;
// the cell keeps what it held, and Ctrl+Enter over it stays in the editor.
TEST_F(DocEditTest, ATypedCellThatIsNoNumberIsRefused) {
  TFormDocEdit* e = NewDocument(DocSale);
  e->AddByScan(kBar);
  auto line = [&] {
    return QStringList{e->grid->item(0, dcAmount)->text(), e->grid->item(0, dcPrice)->text(),
                       e->grid->item(0, dcSum)->text()};
  };
  ASSERT_EQ(line(), (QStringList{"1", "100", "100"}));
  const struct {
    int col;
    const char* typed;
    const char* message;
  } cases[] = {{dcAmount, "два", "Неверное значение в колонке \"Количество\"!"},
               {dcPrice, "12а", "Неверное значение в колонке \"Цена\"!"},
               {dcSum, "1 234,00 руб", "Неверное значение в колонке \"Сумма\"!"}};
  for (const auto& c : cases) {
    p.ui.Clear();
    e->grid->item(0, c.col)->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(p.ui.Texts(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
    EXPECT_EQ(line(), (QStringList{"1", "100", "100"})) << c.typed;
  }

  p.ui.Clear();
  e->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(e));
  e->grid->setFocus();
  e->grid->setCurrentCell(0, dcAmount);
  QTest::keyClick(e->grid, Qt::Key_X);  // typing over the quantity opens its editor
  QTest::qWait(150);                    // once the scanner has let the key go
  QWidget* editor = QApplication::focusWidget();
  ASSERT_TRUE(e->grid->isAncestorOf(editor));
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Неверное значение в колонке \"Количество\"!"});
  EXPECT_EQ(line(), (QStringList{"1", "100", "100"}));
  EXPECT_EQ(Count("doc"), 0);
  p.ui.answers = {2};  // closed without saving
  e->reject();
  EXPECT_FALSE(e->isVisible());
}

// A refused entry, whatever ends its edit and wherever it stands: the
// message is shown once over a running editor (a real box's own event loop
// runs meanwhile), the cell keeps its old value and no line comes or goes.
TEST_F(DocEditTest, ARefusedCellEndsEveryWayWithTheLinesAsTheyWere) {
  ShowBoxesModally(p.ui);
  // A chooser opened over the editor runs its own event loop, then is cancelled.
  Answer(nullptr, [](QDialog&) {
    QTest::qWait(30);
    return 0;
  });
  enum TEnd { Enter, Tab, Backtab, ClickCell, ClickButton, Esc, CloseWindow };
  const struct {
    TEnd end;
    const char* name;
  } ends[] = {{Enter, "Enter"},           {Tab, "Tab"},
              {Backtab, "Shift+Tab"},     {ClickCell, "a click on another cell"},
              {ClickButton, "a click on a button"}, {Esc, "Esc"},
              {CloseWindow, "closing the window"}};
  const struct {
    int row, col;
    const char* name;
  } places[] = {{0, dcSum, "the last column"}, {1, dcAmount, "the last line"},
                {1, dcSum, "the last column of a new line"}};
  for (const auto& place : places)
    for (const QString typed : {"abc", "1 2OO,00"})
      for (const auto& end : ends) {
        SCOPED_TRACE(std::string(place.name) + ", " + typed.toStdString() + ", " + end.name);
        p.ui.Clear();
        TFormDocEdit* e = NewDocument(DocSale);
        e->AddByScan(kBar);
        e->AddByScan("4600000000024");
        const TDocRows before = e->Rows();
        e->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(e));
        e->grid->setFocus();
        e->grid->setCurrentCell(place.row, place.col);
        e->grid->editItem(e->grid->item(place.row, place.col));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && e->grid->isAncestorOf(editor));
        editor->setText(typed);
        const QString refusal = place.col == dcSum ? "Неверное значение в колонке \"Сумма\"!"
                                                   : "Неверное значение в колонке \"Количество\"!";
        const QPoint other = e->grid->visualItemRect(e->grid->item(1 - place.row, dcPrice)).center();
        switch (end.end) {
          case Enter: QTest::keyClick(editor, Qt::Key_Return); break;
          case Tab: QTest::keyClick(editor, Qt::Key_Tab); break;
          case Backtab: QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier); break;
          case ClickCell: QTest::mouseClick(e->grid->viewport(), Qt::LeftButton, {}, other); break;
          case ClickButton: QTest::mouseClick(e->Button2, Qt::LeftButton); break;  // "Удалить": answered no
          case Esc: QTest::keyClick(editor, Qt::Key_Escape); break;
          case CloseWindow: e->close(); break;  // "Сохранить изменения?": closed, so the editor stays
        }
        QTest::qWait(200);  // the scanner lets the keys go on
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(p.ui.Texts().count(refusal), end.end == Esc ? 0 : 1) << p.ui.Texts().join(" | ").toStdString();
        EXPECT_EQ(e->Rows(), before);
        EXPECT_EQ(e->stItogo->text(), "150,00");
        // An editor kept open under the question about closing is left as it is.
        if (QWidget* open = e->grid->indexWidget(e->grid->currentIndex())) QTest::keyClick(open, Qt::Key_Escape);
        p.ui.answers = {2};  // closed without saving
        e->reject();
        QTest::qWait(10);
        EXPECT_FALSE(e->isVisible());
      }
  EXPECT_EQ(Count("doc"), 0);
}

TEST_F(DocEditTest, TransferMovesStockAndCopyIsDatedToday) {
  TDocRecord in;
  in.tip = DocPurchase;
  in.podr = "1";
  in.date = DateToUnix(QDate(2024, 1, 10));
  in.lines = {{1, 5}};
  ASSERT_TRUE(SaveDocument(in, nullptr));

  TFormDocEdit* e = NewDocument(DocTransfer);
  EXPECT_FALSE(e->cbPodrPol->isHidden());
  EXPECT_TRUE(e->edPostav->isHidden());
  EXPECT_EQ(e->cbPodr->itemText(0), "ООО Ромашка КПП ");
  e->cbPodr->setCurrentIndex(e->cbPodr->findText("Склад КПП 770101001"));
  e->AddByScan(kBar);
  e->AddByScan(kBar);
  e->accept();
  EXPECT_EQ(p.ui.Texts(), QStringList());
  EXPECT_FALSE(e->isVisible());
  // The receiving side kept the organisation's own row.
  EXPECT_DOUBLE_EQ(Rest("1"), 3);
  EXPECT_DOUBLE_EQ(Rest(""), 2);

  // A copy of the transfer is a new document dated today that moves the stock again.
  TMainForm main;
  main.Org = org;
  TPageDocs* page = main.Page<TPageDocs>();
  page->DocKind = 3;
  page->OpenDocList();
  const QString transfer = Val("SELECT id FROM doc WHERE tip=6");
  page->Model->SetCurrentRow(page->Model->RowOfId(transfer));
  p.ui.answers = {1};
  Answer([&](TFormDocEdit& ed) {
    EXPECT_EQ(ed.windowTitle(), "Новый документ. ООО Ромашка");
    EXPECT_EQ(ed.edDate->date(), NowLocal().date());
    return Ok(ed);
  });
  page->btnCopyDocClick();
  EXPECT_EQ(Count("doc"), 3);
  const QString copy = Val("SELECT MAX(id) FROM doc");
  EXPECT_NE(copy, transfer);
  EXPECT_EQ(Val("SELECT date FROM doc WHERE id=" + copy), QString::number(DateToUnix(NowLocal().date())));
  EXPECT_EQ(page->Model->CurrentId(), copy);
  EXPECT_DOUBLE_EQ(Rest("1"), 1);
  EXPECT_DOUBLE_EQ(Rest(""), 4);
}

TEST_F(DocEditTest, SecondCorrectionOnTheSameDateIsRefused) {
  const QDate day(2024, 3, 1);
  auto correction = [&](const QStringList& barcodes) {
    TFormDocEdit* e = FormDocEdit();
    e->DocId.clear();
    e->Tip = DocCorrection;
    e->Org = org;
    e->show();
    e->edDate->setDate(day);
    for (const QString& b : barcodes) e->AddByScan(b);
    e->accept();
    return e;
  };
  TFormDocEdit* e = correction({kBar});
  EXPECT_FALSE(e->isVisible());
  EXPECT_DOUBLE_EQ(Rest(""), 1);
  e = correction({"4600000000024", kBar});
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"На эту дату уже есть документ ввода остатков по товару Водка Кристалл"});
  EXPECT_EQ(e->CurrentLine(), 1);
  EXPECT_EQ(e->FindText, "ВОДКА КРИСТАЛЛ");
  EXPECT_TRUE(e->DocId.isEmpty());
  EXPECT_EQ(Count("doc"), 1);
  EXPECT_EQ(Count("doc_table"), 1);
  EXPECT_DOUBLE_EQ(Rest("", 2), 0);
  // Closing without saving.
  p.ui.answers = {2};
  e->reject();
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(p.ui.LastText(), "Сохранить изменения?");
  EXPECT_EQ(Count("doc"), 1);
}

TEST_F(DocEditTest, AFailureHalfwayLeavesTheDatabaseAsItWas) {
  TDocRecord in;
  in.tip = DocPurchase;
  in.date = DateToUnix(QDate(2024, 1, 10));
  in.lines = {{1, 5}};
  ASSERT_TRUE(SaveDocument(in, nullptr));
  // The third line of any save fails inside the database.
  dm->ExecSQL("CREATE TRIGGER fail_third BEFORE INSERT ON doc_table WHEN NEW.num IN (3, '3') "
              "BEGIN SELECT RAISE(ABORT, 'injected'); END",
              true);
  auto snapshot = [] {
    return Val("SELECT group_concat(x, ';') FROM (SELECT id || tip || num || itogo AS x FROM doc UNION ALL "
               "SELECT doc || goods || amount FROM doc_table UNION ALL SELECT podr || goods || amount || date FROM rests)");
  };
  const QString before = snapshot();

  TFormDocEdit* e = NewDocument(DocSale);
  e->AddByScan(kBar);
  e->AddByScan("4600000000024");
  e->AddByScan(kBar);
  DialogExec = [](QDialog&) { return 0; };
  e->AddRow(QString());  // the list is cancelled: no line
  EXPECT_EQ(e->grid->rowCount(), 2);
  // A third line by hand (the chooser answers with its first row).
  DialogExec = [](QDialog& d) { return First(d); };
  e->AddRow(QString());
  ASSERT_EQ(e->grid->rowCount(), 3);
  EXPECT_ANY_THROW(e->SaveDoc());
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(e->DocId.isEmpty());
  EXPECT_EQ(e->grid->rowCount(), 3);  // the input stays

  // The same for an edit of the stored document.
  TDocRecord edit = in;
  edit.lines = {{1, 1}, {2, 1}, {1, 1}};
  EXPECT_ANY_THROW((void)SaveDocument(edit, &in));
  EXPECT_EQ(snapshot(), before);
  p.ui.answers = {2};
  e->reject();
}

TEST_F(DocEditTest, FindAndDeleteLines) {
  TFormDocEdit* e = NewDocument(DocSale);
  e->AddByScan(kBar);
  e->AddByScan("4600000000024");
  EXPECT_EQ(e->grid->item(1, dcPrice)->text(), "50");
  EXPECT_EQ(e->stItogo->text(), "150,00");
  p.ui.values = {QVariant("вин")};
  e->Button3Click();
  EXPECT_EQ(e->CurrentLine(), 1);
  e->SpeedButton1Click();
  EXPECT_EQ(p.ui.LastText(), "Значение ниже не найдено!");
  p.ui.values = {QVariant(kBar)};
  e->Button3Click();
  EXPECT_EQ(e->CurrentLine(), 0);
  EXPECT_EQ(e->FindText, "1");
  p.ui.values = {QVariant("пиво")};
  e->Button3Click();
  EXPECT_EQ(p.ui.LastText(), "Значение ПИВО не найдено!");
  // An unknown code: declining to create the goods adds nothing.
  p.ui.answers = {2};
  e->AddByScan("4600000000999");
  EXPECT_EQ(p.ui.LastText(), "Товар с штрихкодом 4600000000999 не найден!  Создать новый?");
  EXPECT_EQ(e->grid->rowCount(), 2);
  // A pack code finds its goods by the GTIN inside.
  e->AddByScan("04600000000017" "ABCDEFG" "HIJK" "LMNO");
  EXPECT_EQ(e->grid->item(0, dcAmount)->text(), "2");
  p.ui.answers = {1};
  e->SelectLine(0);
  e->Button2Click();
  EXPECT_EQ(p.ui.LastText(), "Удалить строку № 1?");
  ASSERT_EQ(e->grid->rowCount(), 1);
  EXPECT_EQ(e->grid->item(0, dcNum)->text(), "1");
  EXPECT_EQ(e->stItogo->text(), "50,00");
  p.ui.answers = {2};
  e->reject();
}

// The lines' buttons act on the current line, so it stays the line shown
// highlighted: a click under the lines or Ctrl+click on it keeps it so.
TEST_F(DocEditTest, TheLineDeletedIsTheLineHighlighted) {
  for (const bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "Ctrl+click" : "a click under the lines");
    TFormDocEdit* e = NewDocument(DocSale);
    e->AddByScan(kBar);
    e->AddByScan("4600000000024");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    QWidget* area = e->grid->viewport();
    const QPoint first = e->grid->visualItemRect(e->grid->item(0, dcName)).center();
    ASSERT_LT(e->grid->visualItemRect(e->grid->item(1, dcName)).bottom() + 10, area->height());
    QTest::mouseClick(area, Qt::LeftButton, {}, first);
    QTest::mouseClick(area, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                      ctrl ? first : QPoint(5, area->height() - 5));
    EXPECT_TRUE(e->grid->item(0, dcName)->isSelected());
    p.ui.answers = {1};
    e->Button2Click();
    EXPECT_EQ(p.ui.LastText(), "Удалить строку № 1?");
    ASSERT_EQ(e->grid->rowCount(), 1);
    EXPECT_EQ(e->grid->item(0, dcPrice)->text(), "50");
    p.ui.answers = {2};
    e->reject();
  }
}

TEST_F(DocEditTest, KindChooser) {
  int clicked = 0;
  auto click = [&](TFormTipChoice& t) {
    t.ListView1->setCurrentRow(clicked);
    Q_EMIT t.ListView1->itemClicked(t.ListView1->currentItem());
    return t.result();
  };
  DialogExec = [&](QDialog& d) { return click(*qobject_cast<TFormTipChoice*>(&d)); };
  EXPECT_EQ(ChooseDocTip(true), 1);
  clicked = 5;
  EXPECT_EQ(ChooseDocTip(true), 7);
  EXPECT_EQ(FormTipChoice()->ListView1->item(0)->text(), "Возврат поставщику");
  EXPECT_EQ(ChooseDocTip(false), 5);
  EXPECT_EQ(FormTipChoice()->ListView1->count(), 8);
  DialogExec = [](QDialog& d) {
    QTest::keyClick(&d, Qt::Key_Return);
    return d.result();
  };
  EXPECT_EQ(ChooseFRType(), 0);
  EXPECT_EQ(FormTipChoice()->ListView1->item(3)->text(), "Атол");
  DialogExec = [](QDialog& d) {
    QTest::keyClick(&d, Qt::Key_Escape);
    return d.result();
  };
  EXPECT_EQ(ChooseFRType(), -1);
  EXPECT_EQ(ChooseDocTip(false), -1);
  EXPECT_EQ(FormTipChoice()->ListView1->item(0)->text(), "Закупка");
}

TEST_F(DocEditTest, PageAsksTheKindOnlyForAllAndOther) {
  TMainForm main;
  main.Org = org;
  TPageDocs* page = main.Page<TPageDocs>();
  int editors = 0, choosers = 0;
  Answer([&](TFormDocEdit& e) {
    ++editors;
    EXPECT_EQ(e.lbHeader->text(), "Продажа");
    e.AddByScan(kBar);
    return Ok(e);
  }, nullptr, [&](TFormTipChoice& t) {
    ++choosers;
    t.reject();
    return t.result();
  });
  page->DocKind = 2;
  page->btnAddDocClick();
  EXPECT_EQ(editors, 1);
  EXPECT_EQ(choosers, 0);
  EXPECT_EQ(Val("SELECT tip FROM doc"), "2");
  page->DocKind = 3;
  page->btnAddDocClick();
  EXPECT_EQ(choosers, 1);
  EXPECT_EQ(editors, 1);  // cancelled: no editor
  page->OpenDocList();
  EXPECT_EQ(page->lbJournal->text(), "Прочие. Отбора нет");
  EXPECT_EQ(page->Model->rowCount(), 0);
  // The filter narrows by kind only for "all" and "other".
  page->DocKind = 0;
  page->Filter.FilterOn = true;
  page->Filter.FilterOrg = "1";
  page->Filter.cbFilterTip = true;
  page->Filter.FilterTip = 0;
  page->OpenDocList();
  EXPECT_EQ(page->Model->rowCount(), 0);
  EXPECT_EQ(page->lbJournal->text(), "Все документы. Есть отбор");
  page->DocKind = 2;
  page->OpenDocList();
  EXPECT_EQ(page->Model->rowCount(), 1);
}

TEST_F(DocEditTest, JournalExportsToASpreadsheet) {
  for (int i = 0; i < 3; ++i) {
    TDocRecord d;
    d.tip = i;
    d.num = QString("N%1").arg(i);
    d.itogo = 12.5 * i;
    d.date = DateToUnix(QDate(2024, 5, 1 + i));
    ASSERT_TRUE(SaveDocument(d, nullptr));
  }
  TMainForm main;
  main.Org = org;
  TPageDocs* page = main.Page<TPageDocs>();
  page->OpenDocList();
  QString opened;
  SheetOpenHook = [&](const QString& path) { opened = path; };
  page->btnExcelDocClick();
  ASSERT_FALSE(opened.isEmpty());
  QFile f(opened);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray content;
  ASSERT_TRUE(UnzipAllEntries(f.readAll(), content));
  const QString text = QString::fromUtf8(content);
  for (const char* s : {"Список документов", "Документ", "Сумма", "Возврат поставщику", "N2", "01.05.2024"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
  EXPECT_TRUE(text.contains("<v>25</v>"));  // the total as a number
  f.close();
  QFile::remove(opened);
}

}  // namespace
