// The editor of forms 7 and 8 where it differs from forms 11 and 12: the
// header, the kind lists, the section-1 columns and totals, and the return
// invoices of section 2.
#include "decl/forms/decl_7_8_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "decl/decl.h"
#include "decl/decl_grid.h"
#include "decl/forms/invoiceedit.h"
#include "decl_form_fixture.h"
#include "decl_world.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// Drives the editor of forms 7 and 8 as its user would, with scripted answers in place of message
// boxes. A test opens the form, has the header saved with a unit (and for form 7 a licence), and
// only then reaches the invoice tab or a code's section-1 grid. Answers must be queued before the
// action that asks, and the message log is emptied between steps so that a later check sees only
// its own messages. The tests cover the fixed layout, then typed totals, then the way from a saved
// invoice to section 1.
class DeclForm78 : public TDeclFormFixture {
 protected:
  // A new declaration is of the 1st quarter of 2021.
  DeclForm78() : TDeclFormFixture(QDate(2021, 4, 20)) {}
  std::unique_ptr<TFormDecl44> Open(int form) { return OpenForm<TFormDecl44>(form); }
  // The header saved with the organisation's own unit, then the tab.
  void ToTab(TFormDecl& f, int tab) {
    Check(f.clPodr, 0, true);
    // Form 7 has a licence list to tick; the header test shows that form 8 hides that panel, so
    // there only the unit is ticked.
    if (f.FormNo == 7) Check(f.clLic, 0, true);
    // Leaving the unsaved header asks for confirmation at once, so the agreeing answer has to be
    // waiting before the tab changes.
    p.ui.answers = {1};
    f.TabControl->setCurrentIndex(tab);
    // A failed ASSERT leaves only this helper and the calling test runs on, so the logged messages
    // are printed to tell why the tab was refused.
    ASSERT_EQ(f.Notebook->currentIndex(), tab) << p.ui.Texts().join('\n').toStdString();
    p.ui.Clear();
  }
  void ToCode(TFormDecl& f, const QString& code) {
    ToTab(f, 2);
    f.cbVid->setEditText(code);
    // Setting the text alone does not finish the entry; this handler takes the code, and the grid
    // panel becoming visible proves that it was accepted.
    f.cbVidEditingDone();
    ASSERT_TRUE(f.Panel_list1_grid->isVisibleTo(&f));
  }
  static QStringList Kinds(const TFormDecl& f) {
    QStringList codes;
    // The code is the first three characters of a list item, so the name after it plays no part in
    // the comparison.
    for (int i = 0; i < f.cbVid->count(); ++i) codes << f.cbVid->itemText(i).left(3);
    return codes;
  }
};

}  // namespace

TEST_F(DeclForm78, HeaderAndKindListsPerForm) {
  // The has flag is about the drop-down list, the takes flags about what may be typed into an
  // invoice line. For 500 one flag serves both checks.
  const struct {
    int form;
    bool licences, has260, takes260, takes500;
  } forms[] = {{7, true, true, true, false}, {8, false, false, false, true}};
  for (const auto& c : forms) {
    SCOPED_TRACE(c.form);
    auto f = Open(c.form);
    EXPECT_EQ(f->objectName(), "FormDecl44");
    // The fixed today is 20 April 2021, and the form proposes the quarter before it, the first of
    // 2021.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("%1 декларация за 1 квартал 2021 года. Первичная. Магазин").arg(c.form));
    EXPECT_EQ(f->upYear->minimum(), 2021);
    EXPECT_EQ(f->upYear->maximum(), 2030);
    EXPECT_FALSE(f->Memo1->isVisibleTo(f.get()));
    EXPECT_EQ(f->Panel6->isVisibleTo(f.get()), c.licences);
    EXPECT_FALSE(f->cbLicPostav->isVisibleTo(f.get()));
    EXPECT_EQ(Kinds(*f).contains("260"), c.has260);
    EXPECT_EQ(Kinds(*f).contains("500"), c.takes500);
    // The line grid: five columns, the producer id hidden, no licence.
    EXPECT_EQ(f->Lines()->ColCount(), 5);
    EXPECT_EQ(f->Lines()->Cell(4, 0), "Код производителя");
    EXPECT_TRUE(f->LinesGrid->isColumnHidden(4));
    EXPECT_EQ(f->InvoiceGrid->columnCount(), 4);
    EXPECT_EQ(f->InvoiceGrid->horizontalHeaderItem(3)->text(), "Возврат");
    const struct {
      QString typed;
      bool kept;
    } entries[] = {{"260", c.takes260}, {"500", c.takes500}, {"200", c.form == 7}};
    for (const auto& e : entries) {
      p.ui.Clear();
      QString text = e.typed;
      // The text goes in by reference: a refused code comes back empty with one message, an
      // accepted one unchanged with none. Column 0 is the code, row 1 the first line under the
      // heading.
      f->LinesGridValidateEntry(0, 1, "", text);
      EXPECT_EQ(text, e.kept ? e.typed : QString()) << e.typed.toStdString();
      EXPECT_EQ(p.ui.Texts(), e.kept ? QStringList{} : QStringList{"Неверный код алкогольной продукции!"});
    }
    // Read-only: only the GTD box and closing stay at hand.
    f->SetReadOnlyMode(true);
    EXPECT_TRUE(f->cbGTD->isEnabled());
    EXPECT_TRUE(f->btnClose->isEnabled());
    EXPECT_FALSE(f->btnAddDoc->isEnabled());
    EXPECT_FALSE(f->btnSave->isEnabled());
  }
}

TEST_F(DeclForm78, SectionOneColumnsTotalsAndEnter) {
  // The numbers are grid columns. Rows 0 and 1 are headings; a producer's block is row 2 for
  // receipts and row 3 for issues, so one column can be computed in one row and typed in the
  // other.
  const struct {
    int form;
    QString code;
    int cols;
    QStringList top, second;
    QList<int> computedReceipts, computedIssues, blankIssues, typedReceipts, typedIssues;
    int lastIssues, lastReceipts;
  } forms[] = {
      {7, "200", 11,
       {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики", "Итого", "Возврат", "Прочее",
        "Перемещение", "Кон. остаток"},
       {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение", "Ст. марки", "", ""},
       {3, 4, 5, 6, 10}, {3, 6}, {9}, {2, 7, 8, 9}, {4, 5, 7, 8}, 8, 9},
      {8, "500", 12,
       {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики", "Импорт", "Итого", "Возврат",
        "Прочее", "Перемещение", "Кон. остаток"},
       {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение", "", "", "", ""},
       {3, 4, 5, 6, 7, 11}, {3, 6}, {8, 9, 10}, {2, 8, 9, 10}, {4, 5, 7}, 7, 10},
  };
  for (const auto& c : forms) {
    SCOPED_TRACE(c.form);
    auto f = Open(c.form);
    ToCode(*f, c.code);
    TDeclGrid& g = *f->Grid1();
    ASSERT_EQ(g.ColCount(), c.cols);
    for (int col = 0; col < c.cols; ++col) {
      EXPECT_EQ(g.Cell(col, 0), c.top[col]) << col;
      EXPECT_EQ(g.Cell(col, 1), c.second[col]) << col;
    }
    EXPECT_EQ(g.CellSpan(c.cols - 1, 0), QSize(1, 2));  // the closing rest over both header rows
    if (c.form == 8) {
      // The size is columns by rows: this heading of the issues row stretches over columns 7 to 9
      // and stays one row high.
      EXPECT_EQ(g.CellSpan(7, 1), QSize(3, 1));
    }
    // Columns 0 and 1 hold the producer, not amounts, so the check starts at the opening rest.
    for (int col = 2; col < c.cols; ++col) {
      EXPECT_EQ(f->IsComputedCell(col, 2), c.computedReceipts.contains(col)) << col;
      EXPECT_EQ(f->IsComputedCell(col, 3), c.computedIssues.contains(col)) << col;
      EXPECT_EQ(f->IsBlankCell(col, 3), c.blankIssues.contains(col)) << col;
    }
    // Every typed receipt and issue counts: 1 each, opening rest 100.
    auto type = [&](int col, int row, const QString& text) {
      g.SetCell(col, row, text);
      // The handler is called by hand, as after a user's edit; it brings the totals up to date and
      // marks the table as changed.
      f->KGrid1Changed(col, row);
    };
    type(2, 2, "100");
    for (int col : c.typedReceipts)
      if (col != 2) type(col, 2, "1");
    for (int col : c.typedIssues) type(col, 3, "2");
    // The opening rest is in the typed list but is no receipt, hence the minus one: four columns
    // give 3.
    const int receipts = int(c.typedReceipts.size()) - 1;
    // Form 7 types 2 into four columns, 8 in all, less the 2 in Ст. марки, which gives 6. Form 8
    // has three columns and also gets 6, so both close at 100 + 3 - 6 = 97.
    const int issues = 2 * int(c.typedIssues.size()) - (c.form == 7 ? 2 : 0);  // old marks are no issue
    EXPECT_EQ(g.Cell(3, 2), QString::number(receipts));
    EXPECT_EQ(g.Cell(3, 3), QString::number(issues));
    EXPECT_EQ(g.Cell(c.cols - 1, 2), QString::number(100 + receipts - issues));
    EXPECT_TRUE(f->Table1Changed);

    // Enter: the last receipts column goes to Продажи below; the last issues
    // column of the last block adds a block.
    f->KGrid1->setCurrentIndex(g.index(2, c.lastReceipts));
    // The handler takes column then row, while index() takes row then column; swapping them would
    // test another cell.
    f->KGrid1KeyEnter(c.lastReceipts, 2);
    EXPECT_EQ(f->KGrid1->currentIndex(), g.index(3, 4));
    const int rows = g.RowCount();
    f->KGrid1KeyEnter(c.lastIssues, rows - 1);
    // A block is two rows, so the grid grows by two, and the cursor lands on the opening rest of
    // the new block.
    EXPECT_EQ(g.RowCount(), rows + 2);
    EXPECT_EQ(f->KGrid1->currentIndex(), g.index(rows, 2));
    // Closing with unsaved totals asks a question; the second answer drops the edits and lets the
    // window close.
    p.ui.answers = {2};
    f->btnClose->click();
  }
}

TEST_F(DeclForm78, ReturnInvoiceIsMarkedAndFeedsTheIssues) {
  auto f = Open(7);
  ToTab(*f, 1);
  bool shownVozvrat = false;
  QString ttn = "В-1";
  bool vozvrat = true;
  // The lambda holds references to the locals above, so changing ttn and vozvrat before a click
  // decides what the next dialog returns. Dialogs of another type are refused.
  DialogExec = [&](QDialog& d) {
    auto* edit = qobject_cast<TFormInvoiceEdit*>(&d);
    if (!edit) return int(QDialog::Rejected);
    // Records whether the editor asked the dialog to offer the return mark, which is checked after
    // the click.
    shownVozvrat = edit->ShowVozvrat;
    edit->Postav.ID = kW;
    edit->Postav.NAME = "Оптовик В";
    edit->Postav.INN = "4000000004";
    edit->Postav.KPP = "400001001";
    edit->Invoice.Ttn = ttn;
    edit->Invoice.DateZak = At(2021, 2, 5);
    edit->Invoice.Vozvrat = vozvrat;
    return int(QDialog::Accepted);
  };
  // Supplier and date are the same for both, so only number, mark and volume tell them apart. The
  // volumes differ to show a mix-up between purchase and return.
  const struct {
    QString ttn;
    bool vozvrat;
    QString volume;
  } invoices[] = {{"В-1", true, "2"}, {"П-1", false, "5"}};
  for (const auto& inv : invoices) {
    ttn = inv.ttn, vozvrat = inv.vozvrat;
    f->btnAddDocClick();
    EXPECT_TRUE(shownVozvrat);
    f->btnAddLineClick();
    TDeclGrid& lines = *f->Lines();
    lines.SetCell(0, 1, "200");
    // Column 4 is the hidden producer id; the line grid of form 11 keeps it in column 5.
    lines.SetCell(4, 1, kProizvA);
    lines.SetCell(2, 1, inv.volume);
    // The line must be stored before the next invoice is added, and the checks on decl_7_2 and
    // section 1 below rest on it.
    ASSERT_TRUE(f->SaveTable2IfChanged(false)) << p.ui.Texts().join('\n').toStdString();
  }
  EXPECT_TRUE(p.ui.Texts().isEmpty()) << p.ui.Texts().join('\n').toStdString();
  ASSERT_EQ(f->InvoiceGrid->rowCount(), 2);
  // Each invoice row: its return box; the caption tells a return.
  QStringList boxes;
  for (int r = 0; r < 2; ++r) {
    // The flag is read from the item's user data and then compared with the check box, so the two
    // cannot drift apart unnoticed.
    boxes << f->InvoiceGrid->item(r, 0)->text() + ":" + f->InvoiceGrid->item(r, 3)->data(Qt::UserRole).toString();
    EXPECT_EQ(f->InvoiceGrid->item(r, 3)->checkState(),
              f->InvoiceGrid->item(r, 3)->data(Qt::UserRole).toString() == "1" ? Qt::Checked : Qt::Unchecked);
  }
  // Sorted because the order of the invoices in the grid is not part of the check.
  boxes.sort();
  EXPECT_EQ(boxes, (QStringList{"В-1:1", "П-1:0"}));
  for (int r = 0; r < 2; ++r) {
    f->InvoiceGrid->selectRow(r);
    const bool isReturn = f->InvoiceGrid->item(r, 0)->text() == "В-1";
    EXPECT_EQ(f->st_Nak_Name->text(), isReturn ? "Накладная на возврат № В-1 от 05.02.2021. Поставщик: Оптовик В ИНН "
                                                 "4000000004 КПП 400001001"
                                               : "Накладная № П-1 от 05.02.2021. Поставщик: Оптовик В ИНН 4000000004 "
                                                 "КПП 400001001");
  }
  // Volumes are stored as whole numbers with five decimals: 2 becomes 200000 and 5 becomes 500000.
  EXPECT_EQ(Rows("SELECT ttn, vozvrat, volume FROM decl_7_2 ORDER BY ttn"),
            (QStringList{"В-1|1|200000", "П-1|0|500000"}));

  // Section 1: the supply is a purchase from wholesalers, the return an issue
  // that cannot be typed.
  f->TabControl->setCurrentIndex(2);
  ASSERT_EQ(f->Notebook->currentIndex(), 2);
  // At least two tabs: the code that came from the invoices and one more beside it.
  ASSERT_GE(f->Tab_list1_code->count(), 2);
  EXPECT_EQ(f->Tab_list1_code->tabText(0), "200");
  TDeclGrid& g = *f->Grid1();
  // Row 2 holds receipts and row 3 issues: the 5 supplied lands under Оптовики, the 2 returned
  // under Возврат.
  EXPECT_EQ(g.Cell(5, 2), "5");
  EXPECT_EQ(g.Cell(6, 3), "2");
  EXPECT_TRUE(f->IsComputedCell(6, 3));
}
