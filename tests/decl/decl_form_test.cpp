// The declaration editor of forms 11 and 12, driven as its user would:
// the header's save rules, the section-1 grid's heading, cells and totals,
// and the invoices of section 2.
#include "decl/forms/decl_11_12_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "decl/decl_11_12.h"
#include "decl/decl_grid.h"
#include "decl/forms/invoiceedit.h"
#include "decl_form_fixture.h"
#include "decl_world.h"
#include "support/modal_boxes.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

class DeclForm : public TDeclFormFixture {
 protected:
  DeclForm() : TDeclFormFixture(QDate(2021, 1, 20)) {}
  std::unique_ptr<TFormDecl> Open(int form) { return OpenForm<TFormDecl>(form); }
  // The header saved with the organisation itself, then section 1 on code 200 (form 11) or 500.
  void ToTable1(TFormDecl& f, const QString& code) {
    Check(f.clPodr, 0, true);
    if (f.FormNo == 11) Check(f.clLic, 0, true);
    p.ui.answers = {1};
    f.TabControl->setCurrentIndex(2);
    ASSERT_EQ(f.Notebook->currentIndex(), 2) << p.ui.Texts().join('\n').toStdString();
    f.cbVid->setEditText(code);
    f.cbVidEditingDone();
  }
};

}  // namespace

TEST_F(DeclForm, OkAfterARefusedSaveKeepsTheWindowAndItsChanges) {
  auto f = Open(11);
  EXPECT_EQ(f->windowTitle(), "11 декларация за 4 квартал 2020 года. Первичная. Магазин");
  Check(f->clPodr, 0, true);
  for (int i = 0; i < f->clLic->count(); ++i) Check(f->clLic, i, false);
  f->cbKvartal->setCurrentIndex(2);
  EXPECT_TRUE(f->HeaderChanged);
  f->btnSave->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указаны лицензии организации!"});
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->HeaderChanged);
  EXPECT_EQ(f->cbKvartal->currentIndex(), 2);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl"), QStringList{"0"});

  Check(f->clLic, 0, true);
  f->btnSave->click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(Rows("SELECT id, tip, period FROM decl"), QStringList{f->DeclId + "|11|20203"});
}

TEST_F(DeclForm, TablesOpenOnlyAfterTheHeaderIsSavedWithAUnit) {
  auto f = Open(12);
  for (int i = 0; i < f->clPodr->count(); ++i) Check(f->clPodr, i, false);
  f->TabControl->setCurrentIndex(1);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не выбрано ни одного подразделения!"});
  EXPECT_EQ(f->TabControl->currentIndex(), 0);
  Check(f->clPodr, 1, true);
  p.ui.answers = {2};  // Отмена
  f->TabControl->setCurrentIndex(1);
  EXPECT_EQ(f->TabControl->currentIndex(), 0);
  EXPECT_TRUE(f->DeclId.isEmpty());
  p.ui.answers = {1};
  f->TabControl->setCurrentIndex(1);
  EXPECT_EQ(f->Notebook->currentIndex(), 1);
  EXPECT_FALSE(f->DeclId.isEmpty());
  EXPECT_EQ(f->Tab_list2_podr->count(), 1);
  EXPECT_EQ(f->st_Podr_name2->text().left(15), "Подразделение: ");

  // Lines: Enter in the last visible column appends a line and moves to its code.
  TDeclGrid& lines = *f->Lines();
  lines.SetRowCount(2);
  f->cbGTD->setChecked(true);
  f->LinesGridKeyEnter(2, 1);
  EXPECT_EQ(f->LinesGrid->currentIndex(), lines.index(1, 3));
  f->LinesGridKeyEnter(3, 1);
  EXPECT_EQ(lines.RowCount(), 3);
  EXPECT_EQ(f->LinesGrid->currentIndex(), lines.index(2, 0));
  EXPECT_TRUE(f->Table2Changed);
  // Entries are checked as they are taken.
  const struct {
    int col;
    QString typed, kept, message;
  } entries[] = {{0, "200", "", "Неверный код алкогольной продукции!"},
                 {0, "500", "500", ""},
                 {2, "1,5", "1.5", ""},
                 {2, "много", "", "Неверный объем!"}};
  for (const auto& e : entries) {
    p.ui.Clear();
    QString text = e.typed;
    f->LinesGridValidateEntry(e.col, 1, "", text);
    EXPECT_EQ(text, e.kept) << e.typed.toStdString();
    EXPECT_EQ(p.ui.Texts(), e.message.isEmpty() ? QStringList{} : QStringList{e.message});
  }
}

TEST_F(DeclForm, SectionOneCellsAndRunningTotals) {
  auto f = Open(11);
  ToTable1(*f, "2");
  // Several codes begin with "2": the first is selected, nothing is added.
  EXPECT_EQ(f->Tab_list1_code->count(), 1);
  ToTable1(*f, "200");
  EXPECT_EQ(f->Tab_list1_code->tabText(0), "200");
  EXPECT_EQ(f->Tab_list1_code->tabText(1), "Добавить...");
  ASSERT_TRUE(f->Panel_list1_grid->isVisibleTo(f.get()));

  // The two heading rows stay above the data: a view of their own, hidden in the scrolling one.
  auto* head = f->KGrid1->findChild<QTableView*>("FrozenHead");
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(f->KGrid1->isRowHidden(0) && f->KGrid1->isRowHidden(1));
  EXPECT_FALSE(f->KGrid1->isRowHidden(2));
  EXPECT_EQ(head->rowSpan(0, 11), 2);
  EXPECT_EQ(head->rowSpan(0, 3), 1);
  EXPECT_TRUE(head->isColumnHidden(0));
  f->KGrid1->setColumnWidth(5, 133);
  EXPECT_EQ(head->columnWidth(5), 133);
  // A long producer text makes its block higher as the column narrows.
  const int rowHeight = f->KGrid1->rowHeight(2);
  f->Grid1()->SetCell(1, 2,
                      "Общество с ограниченной ответственностью «Ликёро-водочный завод Северная столица», "
                      "7800000001/780001001");
  f->KGrid1->setColumnWidth(1, 120);
  EXPECT_GT(f->KGrid1->rowHeight(2), rowHeight);
  EXPECT_EQ(f->KGrid1->rowHeight(3), f->KGrid1->rowHeight(2));

  // Which cells a user types into, form 11.
  const struct {
    int col, row;
    bool computed, blank;
  } cells[] = {{2, 2, false, false}, {3, 2, true, false},  {7, 2, true, false},  {8, 2, false, false},
               {10, 2, false, false}, {11, 2, true, false}, {3, 3, true, false},  {4, 3, false, false},
               {8, 3, false, false},  {9, 3, false, true},  {10, 3, false, true}};
  for (const auto& c : cells) {
    EXPECT_EQ(f->IsComputedCell(c.col, c.row), c.computed) << c.col << "," << c.row;
    EXPECT_EQ(f->IsBlankCell(c.col, c.row), c.blank) << c.col << "," << c.row;
  }

  TDeclGrid& g = *f->Grid1();
  auto type = [&](int col, int row, const QString& text) {
    g.SetCell(col, row, text);
    f->KGrid1Changed(col, row);
  };
  type(2, 2, "100");
  type(4, 3, "12,5");   // Продажи, comma as decimal mark
  type(8, 3, "5");      // Ст. марки: not an issue
  type(8, 2, "3б5");    // Возврат, the Russian layout's mark
  EXPECT_EQ(g.Cell(4, 3), "12.5");
  EXPECT_EQ(g.Cell(8, 2), "3.5");
  EXPECT_EQ(g.Cell(3, 3), "12.5");
  EXPECT_EQ(g.Cell(3, 2), "3.5");
  EXPECT_EQ(g.Cell(11, 2), "91");
  EXPECT_TRUE(f->Table1Changed);
  EXPECT_TRUE(f->btnSave1->isEnabled());
  // Bad input stays and counts 0.
  type(5, 3, "abc");
  EXPECT_EQ(g.Cell(11, 2), "91");

  // Enter in the last receipts column goes to Продажи of the issues row.
  f->KGrid1->setCurrentIndex(g.index(2, 10));
  f->KGrid1KeyEnter(10, 2);
  EXPECT_EQ(f->KGrid1->currentIndex(), g.index(3, 4));
  // Computed and blank cells are never selected.
  f->KGrid1->setCurrentIndex(g.index(2, 3));
  EXPECT_EQ(f->KGrid1->currentIndex(), g.index(3, 4));
  f->KGrid1->setCurrentIndex(g.index(3, 9));
  EXPECT_EQ(f->KGrid1->currentIndex(), g.index(3, 4));

  // Deleting the only block empties it.
  f->btnDelete1Click();
  EXPECT_EQ(g.RowCount(), 4);
  EXPECT_EQ(g.Cell(2, 2), "");

  // Closing asks about the unsaved code; Нет closes without saving.
  p.ui.Clear();
  p.ui.answers = {2};
  f->btnClose->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Записать изменения?"});
  EXPECT_FALSE(f->isVisible());
}

TEST_F(DeclForm, FormTwelveGridAndReadOnlyMode) {
  auto f = Open(12);
  ToTable1(*f, "500");
  ASSERT_TRUE(f->Panel_list1_grid->isVisibleTo(f.get()));
  TDeclGrid& g = *f->Grid1();
  EXPECT_EQ(g.ColCount(), 11);
  EXPECT_TRUE(f->IsComputedCell(10, 2));
  EXPECT_TRUE(f->IsBlankCell(7, 3));
  EXPECT_TRUE(f->IsBlankCell(9, 3));
  EXPECT_FALSE(f->IsBlankCell(6, 3));
  g.SetCell(9, 2, "2");
  f->KGrid1Changed(9, 2);
  g.SetCell(6, 3, "0.5");
  f->KGrid1Changed(6, 3);
  EXPECT_EQ(g.Cell(3, 2), "2");
  EXPECT_EQ(g.Cell(10, 2), "1.5");
  // Only the code's tab is left in read-only mode, and nothing is edited.
  f->SetReadOnlyMode(true);
  f->Tab_list1_podrChange();
  EXPECT_EQ(f->Tab_list1_code->count(), 0);
  f->SetTable1Changed(true);
  EXPECT_FALSE(f->Table1Changed);
  EXPECT_TRUE(f->btnClose->isEnabled());
  EXPECT_FALSE(f->btnAdd1->isEnabled());
}

TEST_F(DeclForm, InvoicesRefusedDuplicatedAndLineEditsDropped) {
  dm->ExecSQL("INSERT INTO postav (id, name, inn, kpp, vid) VALUES (3, 'Без лицензии', '4000000005', '400001001', 0)",
              false);
  auto f = Open(11);
  Check(f->clPodr, 0, true);
  Check(f->clLic, 0, true);
  p.ui.answers = {1};
  f->TabControl->setCurrentIndex(1);
  ASSERT_EQ(f->Notebook->currentIndex(), 1) << p.ui.Texts().join('\n').toStdString();
  // The invoice dialogue answers with the supplier and number of the case.
  QString postav, ttn;
  DialogExec = [&](QDialog& d) {
    auto* edit = qobject_cast<TFormInvoiceEdit*>(&d);
    if (!edit) return int(QDialog::Rejected);
    edit->Postav.ID = postav;
    edit->Invoice.Ttn = ttn;
    edit->Invoice.DateZak = At(2020, 11, 5);
    return int(QDialog::Accepted);
  };
  const struct {
    QString postav, ttn, message;
    int suppliers;
    bool changed;
  } adds[] = {
      {"3", "Н-1", "У поставщика нет подходящей лицензии. Занесите данные о лицензии в справочник Поставщиков!", 0,
       false},
      {"1", "Н-1", "", 1, true},
      {"1", "Н-1", "Такая накладная уже есть в декларации!", 1, true},
  };
  for (const auto& a : adds) {
    p.ui.Clear();
    postav = a.postav, ttn = a.ttn;
    f->SetTable2Changed(false);
    f->btnAddDocClick();
    EXPECT_EQ(p.ui.Texts(), a.message.isEmpty() ? QStringList{} : QStringList{a.message}) << a.postav.toStdString();
    EXPECT_EQ(f->PostavGrid->rowCount(), a.suppliers) << a.postav.toStdString();
    EXPECT_EQ(f->Table2Changed, a.changed) << a.postav.toStdString();
    if (a.message.isEmpty()) {  // the new invoice gets a line, saved
      f->btnAddLineClick();
      TDeclGrid& lines = *f->Lines();
      lines.SetCell(0, 1, "200");
      lines.SetCell(5, 1, kProizvA);
      lines.SetCell(2, 1, "1.5");
      ASSERT_TRUE(f->SaveTable2IfChanged(false)) << p.ui.Texts().join('\n').toStdString();
    }
  }
  EXPECT_EQ(f->InvoiceGrid->rowCount(), 1);
  EXPECT_EQ(f->InvoiceGrid->currentRow(), 0);

  // Нет to "Сохранить изменения?" drops the edited volume.
  p.ui.Clear();
  f->Lines()->SetCell(2, 1, "3");
  f->SetTable2Changed(true);
  p.ui.answers = {2};
  f->PostavGridClick();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить изменения?"});
  EXPECT_FALSE(f->Table2Changed);
  EXPECT_EQ(f->Lines()->Cell(2, 1), "1.5");
  EXPECT_EQ(f->InvoiceGrid->item(0, 2)->text(), "1.5");
  EXPECT_EQ(Rows("SELECT volume FROM decl_11_2"), QStringList{"150000"});  // five decimals
}


// A refused volume typed into the lines, whatever ends its edit: the message
// once over a running window, the cell emptied as refused entries are, and
// no line added by Enter in the last column of the last line.
TEST_F(DeclForm, ARefusedLineEntryEndsItsEditEveryWaySafely) {
  auto f = Open(11);
  Check(f->clPodr, 0, true);
  Check(f->clLic, 0, true);
  p.ui.answers = {1};
  f->TabControl->setCurrentIndex(1);
  ASSERT_EQ(f->Notebook->currentIndex(), 1) << p.ui.Texts().join('\n').toStdString();
  DialogExec = [](QDialog& d) {
    auto* edit = qobject_cast<TFormInvoiceEdit*>(&d);
    if (!edit) return int(QDialog::Rejected);
    edit->Postav.ID = "1";
    edit->Invoice.Ttn = "Н-1";
    edit->Invoice.DateZak = At(2020, 11, 5);
    return int(QDialog::Accepted);
  };
  f->btnAddDocClick();
  f->btnAddLineClick();
  TDeclGrid& lines = *f->Lines();
  lines.SetCell(0, 1, "200");
  lines.SetCell(5, 1, kProizvA);
  f->cbGTD->setChecked(false);
  f->cbLicPostav->setChecked(false);
  ASSERT_TRUE(f->LinesGrid->isColumnHidden(3) && f->LinesGrid->isColumnHidden(4));  // the volume is the last
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  ShowBoxesModally(p.ui);
  const struct {
    const char* name;
    std::function<void(QWidget*)> end;
  } ends[] = {
      {"Enter", [](QWidget* e) { QTest::keyClick(e, Qt::Key_Return); }},
      {"Tab", [](QWidget* e) { QTest::keyClick(e, Qt::Key_Tab); }},
      {"Shift+Tab", [](QWidget* e) { QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier); }},
      {"a click on another cell",
       [&](QWidget*) {
         QTest::mouseClick(f->LinesGrid->viewport(), Qt::LeftButton, {},
                           f->LinesGrid->visualRect(lines.index(1, 0)).center());
       }},
      {"a click on a button", [&](QWidget*) { QTest::mouseClick(f->cbGTD, Qt::LeftButton); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    f->cbGTD->setChecked(false);
    lines.SetCell(2, 1, "1.5");
    p.ui.Clear();
    f->activateWindow();  // as the window system does once a box is gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->LinesGrid->setFocus();
    f->LinesGrid->setCurrentIndex(lines.index(1, 2));
    f->LinesGrid->edit(lines.index(1, 2));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && f->LinesGrid->isAncestorOf(editor));
    editor->setText("много");
    end.end(editor);
    QTest::qWait(40);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(p.ui.Texts(), QStringList{"Неверный объем!"});
    EXPECT_EQ(lines.RowCount(), 2);
    EXPECT_EQ(lines.Cell(2, 1), "");
    EXPECT_EQ(lines.Cell(0, 1), "200");
  }
  p.ui.Clear();
  p.ui.answers = {2, 2};
  f->close();
}
