// The supplier and producer pages of the main window: list, refused and
// complete deletions, ordering by a title click; and every list page acting
// on the row its grid highlights.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "decl/forms/main_decl.h"
#include "decl/lists.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/forms/page_docs.h"
#include "refbooks/forms/page_goods.h"
#include "refbooks/forms/page_reflist.h"
#include "refbooks/forms/postavedit.h"
#include "refbooks/forms/proizvedit.h"
#include "refbooks/forms/tipchoice.h"
#include "refbooks/ref_delete.h"
#include "services/hint.h"
#include "services/users.h"
#include "shell/forms/main.h"
#include "support/test_env.h"

namespace {

// Returns the first value of the result as text, or a null string when there is none. The SQL is
// passed on as written, so any values must already be in it.
QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }
void Exec(const QString& sql) { dm->ExecSQL(TSqlText(sql), true); }

// Supplier 1 is named by a document and supplier 2 is not. Both have a licence, so the counts show
// whether a deletion took the dependent rows along or left them alone.
TEST(RefPages, DeletingAUsedSupplierIsRefusedAndChangesNothing) {
  TTestProgram p;
  Exec("INSERT INTO org (id, name, inn) VALUES (1, 'А', '7707083893')");
  Exec("INSERT INTO postav (id, name, inn) VALUES (1, 'Оптовик', '7707083893')");
  Exec("INSERT INTO postav (id, name, inn) VALUES (2, 'Завод', '500100732259')");
  Exec("INSERT INTO postav_lic (postav, ser) VALUES (1, 'Л1')");
  Exec("INSERT INTO postav_lic (postav, ser) VALUES (2, 'Л2')");
  Exec("INSERT INTO doc (tip, org, postav) VALUES (0, 1, 1)");
  EXPECT_FALSE(DeletePostav("1"));
  EXPECT_EQ(p.ui.LastText(), "Этот поставщик используется в поставках или декларациях. Удаление невозможно!");
  EXPECT_EQ(Val("SELECT count(*) FROM postav"), "2");
  EXPECT_EQ(Val("SELECT count(*) FROM postav_lic"), "2");
  EXPECT_TRUE(DeletePostav("2"));
  // Listing the ids tells which supplier is left, which a bare count would not.
  EXPECT_EQ(Val("SELECT group_concat(id) FROM postav"), "1");
  EXPECT_EQ(Val("SELECT count(*) FROM postav_lic"), "1");
}

// A line of a document holds goods 1, so deleting it must fail and leave its rest and requisite in
// place. Goods 2 is unused and must go together with both. A producer is then refused because
// goods 1 refers to it.
TEST(RefPages, DeletingGoodsTakesItsRestsAndRequisitesOrNothing) {
  TTestProgram p;
  Exec("INSERT INTO org (id, name, inn) VALUES (1, 'А', '7707083893')");
  Exec("INSERT INTO goods (id, name) VALUES (1, 'Пиво')");
  Exec("INSERT INTO goods (id, name) VALUES (2, 'Вода')");
  for (int g : {1, 2}) {
    Exec(QString("INSERT INTO goods_rekv (goods, name, value) VALUES (%1, 'x', 'y')").arg(g));
    Exec(QString("INSERT INTO rests (org, goods, amount) VALUES (1, %1, 1)").arg(g));
  }
  Exec("INSERT INTO doc (id, tip, org) VALUES (1, 0, 1)");
  Exec("INSERT INTO doc_table (doc, goods, amount) VALUES (1, 1, 1)");
  // The fixture wrote its rests by hand: no reader is to take them again.
  Exec("DELETE FROM rests_stale");
  EXPECT_FALSE(DeleteGoods("1"));
  EXPECT_EQ(p.ui.LastText(), "Существуют документы с этим товаром. Удаление невозможно!");
  // Both rests must survive the refusal; one missing would mean that rows are removed before the
  // check.
  EXPECT_EQ(Val("SELECT count(*) FROM rests"), "2");
  EXPECT_TRUE(DeleteGoods("2"));
  EXPECT_EQ(Val("SELECT count(*) FROM rests"), "1");
  EXPECT_EQ(Val("SELECT count(*) FROM goods_rekv"), "1");
  Exec("INSERT INTO proizv (id, name) VALUES (1, 'Завод')");
  // Goods 1 is still there after its refused deletion, so it can serve as the reference that keeps
  // the producer.
  Exec("UPDATE goods SET proizv=1 WHERE id=1");
  EXPECT_FALSE(DeleteProizv("1"));
  EXPECT_EQ(p.ui.LastText(), "На этого производителя есть ссылки в декларациях или товарах. Удаление невозможно!");
}

// Бета has the lower KPP and Альфа the earlier name, so the two sort orders put different
// suppliers first. The deletion after the click must hit the supplier now shown in row 0, not the
// one that was there before.
TEST(RefPages, SupplierPageListsDeletesAndSorts) {
  TTestProgram p;
  Exec("INSERT INTO postav (id, name, inn, kpp) VALUES (1, 'Бета', '2', '1')");
  Exec("INSERT INTO postav (id, name, inn, kpp) VALUES (2, 'Альфа', '1', '2')");
  TMainForm main;
  auto* page = main.Page<TPagePostav>();
  page->Refresh();
  ASSERT_EQ(page->Model->rowCount(), 2);
  EXPECT_EQ(page->Model->data(page->Model->index(0, 2)).toString(), "Альфа");
  // The counter keeps running, so the cost of the click is the difference between two readings.
  const quint64 before = dm->StatementsRun();
  page->GridTitleClick(1);  // КПП
  EXPECT_EQ(dm->StatementsRun() - before, 1u);  // the list runs once per click
  EXPECT_EQ(page->Model->data(page->Model->index(0, 2)).toString(), "Бета");
  p.ui.defaultAnswer = 1;  // Да
  // After sorting by KPP, row 0 is Бета with id 1, so id 2 is the one expected to remain.
  page->Grid->setCurrentIndex(page->Model->index(0, 0));
  page->btnDeleteClick();
  EXPECT_EQ(Val("SELECT group_concat(id) FROM postav"), "2");
  // The page has to reload its list after the deletion for the model to show one row.
  EXPECT_EQ(page->Model->rowCount(), 1);
}

// The id of the row a grid shows highlighted; empty when none is.
QString Highlighted(const QTableView* grid, const TQueryModel* model) {
  // selectedRows() returns a row only when all its columns are selected, so a single selected cell
  // does not count as a highlight.
  const QModelIndexList rows = grid->selectionModel()->selectedRows();
  // Several highlighted rows also give an empty id, because then it is unclear which row an action
  // would take.
  return rows.size() == 1 ? model->IdAt(rows.first().row()) : QString();
}

// One list page in the main window: its grid, the table its rows come from,
// its "Удалить" and the question that asks first.
struct TListPage {
  // The grid and the model belong to the page or dialog, which must outlive this struct.
  QTableView* grid;
  TQueryModel* model;
  // This name is pasted into SQL text, so it has to be a plain table name.
  QString table;
  std::function<void()> remove;
  QString question;
};

// A step that leaves a row current: what it is, and the row's id.
struct TListStep {
  const char* what;
  // Performs the step and returns the id that the grid is expected to highlight afterwards.
  std::function<QString()> run;
};

// After each step the grid highlights the row the step left current, and
// "Удалить", answered "Да", deletes exactly that row and nothing else.
void CheckStepsActOnTheHighlightedRow(TTestProgram& p, const TListPage& page, const QList<TListStep>& steps) {
  // Each step ends with a deletion, and the next one starts from what is left. The caller
  // therefore has to supply enough rows for its whole list of steps.
  for (const TListStep& step : steps) {
    const QString id = step.run();
    // An empty id would break the SQL below. ASSERT leaves this function only, so the calling test
    // carries on.
    ASSERT_FALSE(id.isEmpty()) << step.what;
    // The highlight is what the user sees and CurrentId is what the model reports. They are
    // checked apart because either could move without the other.
    EXPECT_EQ(Highlighted(page.grid, page.model), id) << step.what;
    EXPECT_EQ(page.model->CurrentId(), id) << step.what;
    // Taken after the step, so rows the step added are included. With rows 1, 2 and 3 and id 2
    // this is "1,3", and the table must read the same after the deletion. The inner ORDER BY keeps
    // the two lists comparable.
    const QString others =
        Val(QString("SELECT group_concat(id) FROM (SELECT id FROM %1 WHERE id<>%2 ORDER BY id)").arg(page.table, id));
    p.ui.Clear();
    // Set after the step has run, so that boxes shown by the step cannot use up this answer.
    p.ui.answers = {1};  // Да
    page.remove();
    // value(0) gives an empty string when no box appeared, so a missing question fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(p.ui.Texts().value(0), page.question) << step.what;
    EXPECT_EQ(Val(QString("SELECT group_concat(id) FROM (SELECT id FROM %1 ORDER BY id)").arg(page.table)), others)
        << step.what;
  }
}

// The last row clicked, then its highlight taken away as a user can: by a
// click on the empty part of the grid under the rows, or by Ctrl+click on
// the highlighted row.
QList<TListStep> HighlightCleared(QTableView* grid, TQueryModel* model) {
  // Clicks the last row, clears its highlight in one of the two ways and returns the id of that
  // row. The caller then expects the row to be highlighted all the same.
  auto step = [grid, model](bool ctrl) {
    // The clicks need real coordinates, so the window must be shown and laid out first.
    grid->window()->show();
    // While the list has two or more rows, taking the last one exposes an action that falls back
    // to the first.
    const int row = model->rowCount() - 1;
    QWidget* area = grid->viewport();
    // The vertical middle of the row: a row that starts at 60 and is 30 high is clicked at 75.
    const QPoint at(5, grid->rowViewportPosition(row) + grid->rowHeight(row) / 2);
    const QPoint under(5, area->height() - 3);
    // rowAt() gives -1 where there is no row. A list that fills the grid would turn the second
    // click into a click on another row. ASSERT cannot be used here, because this lambda returns a
    // value.
    if (grid->rowAt(under.y()) >= 0) ADD_FAILURE() << "no room under the rows";
    QTest::mouseClick(area, Qt::LeftButton, {}, at);
    // Ctrl+click on a selected row deselects it, so that variant repeats the same point, while the
    // plain click goes to the empty area.
    QTest::mouseClick(area, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, ctrl ? at : under);
    return model->IdAt(row);
  };
  // The steps run after this function has returned. Capturing by copy keeps the inner lambda and
  // its pointers usable, provided the grid and the model still exist.
  return {{"highlight cleared by a click under the rows", [=] { return step(false); }},
          {"highlight cleared by Ctrl+click", [=] { return step(true); }}};
}

// Gives each test a main window with one organisation and answers dialogs without a user. A test
// sets card to play the part of the edit windows it expects; while card is empty, every dialog
// that goes through DialogExec is rejected.
class ListPages : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentUser.Reset();
    Hints().ShownHints = {4, 8, 10, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    // The organisation has to be stored before the window exists, because GetOrg then reads it
    // into the window's Org.
    Exec("INSERT INTO org (id, name, inn) VALUES (1, 'ООО Ромашка', '7701234567')");
    main = std::make_unique<TMainForm>();
    dm->GetOrg("1", main->Org);
    // Cards answer OK; any other window is closed.
    DialogExec = [this](QDialog& d) { return card ? card(d) : int(QDialog::Rejected); };
  }
  // The window goes first, while the dialog hook still works. The hook captures this fixture and
  // is global, so it must not stay set after the test.
  void TearDown() override {
    main.reset();
    DialogExec = nullptr;
  }
  // Finds the page by name, so the tests do not depend on page order.
  void ShowPage(const char* name) { main->SetPageIndex(int(TMainForm::PageNames().indexOf(name))); }
  // Puts the grid on the row of that id, as a click does.
  static void Click(QTableView* grid, TQueryModel* model, const QString& id) {
    // An id missing from the list stops here, before an invalid row could be made current.
    ASSERT_GE(model->RowOfId(id), 0);
    grid->setCurrentIndex(model->index(model->RowOfId(id), 0));
  }

  // Declared before main, so it is built earlier and destroyed later than the window that uses it.
  TTestProgram p;
  std::unique_ptr<TMainForm> main;
  std::function<int(QDialog&)> card;
};

// Runs an insert and returns the id of the new row, which the tests use as the expected highlight.
QString NewRow(const QString& sql) {
  QString id;
  dm->ExecSQL(TSqlText(sql), true, &id);
  return id;
}

// Starts with five goods. The first step adds two, and six deletions follow, one per step, so the
// last step still has two rows to choose from.
TEST_F(ListPages, GoodsPageActsOnTheHighlightedGoods) {
  const QString beer = NewRow("INSERT INTO goods_group (name) VALUES ('Пиво')");
  const QString matches = NewRow("INSERT INTO goods (name, not_alco) VALUES ('Спички', 1)");
  // This item sits inside the group, so clicking the group keeps it in the list during the group
  // step.
  NewRow(QString("INSERT INTO goods (name, not_alco, parent) VALUES ('Пиво светлое', 1, %1)").arg(beer));
  NewRow("INSERT INTO goods (name, not_alco) VALUES ('Вода', 1)");
  for (const char* name : {"Соль", "Сахар"}) NewRow(QString("INSERT INTO goods (name, not_alco) VALUES ('%1', 1)").arg(name));
  auto* page = main->Page<TPageGoods>();
  ShowPage("tpGoods");
  QString named;  // the name the card gives a new goods item
  card = [&](QDialog& d) {
    // Any dialog other than the goods card gives a null pointer here and is rejected.
    auto* goods = qobject_cast<TFormGoodsEdit*>(&d);
    if (!goods) return int(QDialog::Rejected);
    // An empty ID marks a new item, so the card inserts a row and hands its id back as a save
    // would. An edited item keeps its id.
    if (goods->Goods.ID.isEmpty())
      goods->Goods.ID = NewRow(QString("INSERT INTO goods (name, not_alco) VALUES ('%1', 1)").arg(named));
    return int(QDialog::Accepted);
  };
  // The row is created inside the card while the button's handler runs, so its id is looked up by
  // name afterwards.
  auto add = [&](const QString& name) {
    named = name;
    page->btnAddGoodsClick();
    return Val(QString("SELECT id FROM goods WHERE name='%1'").arg(name));
  };
  // Puts the grid on the item first, since the edit button works on the current row.
  auto edit = [&](const QString& id) {
    Click(page->DBGridGoods, page->Model, id);
    page->btnEditGoodsClick();
    return id;
  };
  auto back = [&] {
    // Another row clicked, another page shown and the goods page again: the
    // list returns to the goods last edited.
    Click(page->DBGridGoods, page->Model, page->Model->IdAt(0));
    // Leaving the page and returning makes it show its list anew, which must undo the click on row
    // 0.
    ShowPage("tpDocs");
    ShowPage("tpGoods");
    return page->GoodsLocateId;
  };
  // Narrows the list to one group and then widens it to all goods. The edited item must be found
  // again after both changes.
  auto group = [&](const QString& id) {
    page->tvGoodsGroups->setCurrentItem(FindGroupNode(page->tvGoodsGroups, id));
    page->tvGoodsGroups->setCurrentItem(page->tvGoodsGroups->topLevelItem(0));  // "Все товары"
    return page->GoodsLocateId;
  };
  // The first step adds two goods in a row, so the second addition must move the highlight away
  // from the first.
  CheckStepsActOnTheHighlightedRow(
      p, {page->DBGridGoods, page->Model, "goods", [&] { page->btnDeleteGoodsClick(); }, "Удалить товар?"},
      QList<TListStep>{
          {"added", [&] { add("Аааа"); return add("Бббб"); }},
          {"edited", [&] { return edit(matches); }},
          {"edited, back on the page", [&] { edit(Val("SELECT id FROM goods WHERE name='Вода'")); return back(); }},
          {"edited, its group and all goods clicked",
           [&] { edit(Val("SELECT id FROM goods WHERE name='Пиво светлое'")); return group(beer); }},
      } + HighlightCleared(page->DBGridGoods, page->Model));
}

// Runs the same steps on the four journals in turn. Each round begins with two documents and ends
// with an empty list, and whatever remains is cleared before the next kind.
TEST_F(ListPages, EachDocumentsListActsOnTheHighlightedDocument) {
  Exec("INSERT INTO goods (id, name) VALUES (1, 'Вода')");
  auto* page = main->Page<TPageDocs>();
  // Indexed by the journal number in the loop below, so the order of these entries matters.
  const int tips[] = {DocPurchase, DocPurchase, DocSale, DocOtherIncome};  // a kind of each journal
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    const int tip = tips[kind];
    // The newest document comes first; those the steps make are older.
    auto doc = [&](int date) {
      const QString id = NewRow(QString("INSERT INTO doc (tip, org, date, num) VALUES (%1, 1, %2, 'Н')").arg(tip).arg(date));
      // The line gives the deletion something to take along, which the orphan check at the end of
      // the round relies on.
      Exec(QString("INSERT INTO doc_table (doc, goods, amount) VALUES (%1, 1, 1)").arg(id));
      return id;
    };
    doc(2000000000);
    const QString older = doc(1000000000);
    // The kind must be set before the page is shown and the list opened, so that the right journal
    // is read.
    page->DocKind = kind;
    ShowPage("tpDocs");
    page->OpenDocList();
    card = [&](QDialog& d) {
      // Adding a document may first ask for its type; the answer is one that belongs to the
      // journal under test.
      if (auto* t = dynamic_cast<TFormTipChoice*>(&d)) {
        t->ChosenValue = tip;
        return int(QDialog::Accepted);
      }
      auto* e = qobject_cast<TFormDocEdit*>(&d);
      if (!e) return int(QDialog::Rejected);
      // A new or copied document gets a fresh row, while an edited one keeps its id. The date 1000
      // makes the new row the oldest, so it lands at the bottom of the list and a highlight left
      // on the first row is noticed.
      if (e->DocId.isEmpty() || e->CopyDoc) e->DocId = doc(1000);  // saved as a new document
      return int(QDialog::Accepted);
    };
    auto click = [&](const QString& id) { Click(page->DBGridDoc, page->Model, id); };
    CheckStepsActOnTheHighlightedRow(
        p, {page->DBGridDoc, page->Model, "doc", [&] { page->btnDeleteDocClick(); }, "Удалить документ?"},
        QList<TListStep>{
            {"added", [&] { page->btnAddDocClick(); return Val("SELECT max(id) FROM doc"); }},
            {"edited", [&] { click(older); page->btnEditDocClick(); return older; }},
            {"copied",
             [&] {
               const QString source = doc(500000000);
               // The source was inserted behind the page's back, so the list is read again before
               // the source can be clicked.
               page->OpenDocList();
               click(source);
               p.ui.answers = {1};
               page->btnCopyDocClick();
               // The copy is made after its source, so the highest id is the copy and not the
               // document it came from.
               return Val("SELECT max(id) FROM doc");
             }},
        } + HighlightCleared(page->DBGridDoc, page->Model));
    // The rows of the deleted documents went with them.
    EXPECT_EQ(Val("SELECT count(*) FROM doc_table WHERE doc NOT IN (SELECT id FROM doc)"), "0");
    Exec("DELETE FROM doc_table");
    Exec("DELETE FROM doc");
    // The handler refers to locals of this round, so it must not outlive them.
    card = nullptr;
  }
}

// Both pages share one base class, so one body of steps serves suppliers and producers. Three rows
// are enough: the added row is deleted again, Бета follows, and the two clearing steps take the
// rest.
TEST_F(ListPages, SupplierAndProducerPagesActOnTheHighlightedRow) {
  for (const bool postav : {true, false}) {
    SCOPED_TRACE(postav ? "postav" : "proizv");
    const QString table = postav ? "postav" : "proizv";
    // Both branches are cast to the base, because ?: needs a common type for two different page
    // pointers.
    TPageRefList* page = postav ? static_cast<TPageRefList*>(main->Page<TPagePostav>())
                                : static_cast<TPageRefList*>(main->Page<TPageProizv>());
    auto row = [&](const QString& name) {
      return NewRow(QString("INSERT INTO %1 (name, inn) VALUES ('%2', '1')").arg(table, name));
    };
    row("Альфа");
    const QString beta = row("Бета");
    row("Гамма");
    ShowPage(postav ? "tpPostav" : "tpProizv");
    card = [&](QDialog& d) {
      if (auto* c = qobject_cast<TFormPostavEdit*>(&d)) {
        // A row is inserted for a new card only. With an existing id the card is simply accepted,
        // as if saved unchanged.
        if (c->Card.Kontr.ID.isEmpty()) c->Card.Kontr.ID = row("Новый");
      } else if (auto* c = qobject_cast<TFormProizvEdit*>(&d)) {
        if (c->Kontr.ID.isEmpty()) c->Kontr.ID = row("Новый");
      } else {
        return int(QDialog::Rejected);
      }
      return int(QDialog::Accepted);
    };
    CheckStepsActOnTheHighlightedRow(
        p,
        {page->Grid, page->Model, table, [&] { page->btnDeleteClick(); },
         postav ? "Удалить поставщика?" : "Удалить производителя?"},
        QList<TListStep>{
            {"added", [&] { page->btnAddClick(); return Val("SELECT max(id) FROM " + table); }},
            {"edited", [&] { Click(page->Grid, page->Model, beta); page->btnEditClick(); return beta; }},
        } + HighlightCleared(page->Grid, page->Model));
    card = nullptr;
  }
}

TEST_F(ListPages, OrganisationChooserActsOnTheHighlightedRow) {
  Exec("INSERT INTO org (id, name, inn) VALUES (2, 'Вторая', '2')");
  Exec("INSERT INTO org (id, name, inn) VALUES (3, 'Третья', '3')");
  // Closes the shared list so that its next opening reads the organisations just inserted by SQL.
  dm->ListQuery("sqOrg").Close();
  TFormOrgChoice chooser;
  // Set before the dialog is shown, because the first step expects it to open on this
  // organisation.
  chooser.SelectedOrgId = "3";
  // The dialog owns its model as a child object, so it is looked up by type. The result is null if
  // there is no such child.
  auto* model = chooser.findChild<TQueryModel*>();
  ASSERT_TRUE(model);
  // Three organisations meet three deletions: the preset one first, then the last row of what is
  // left, twice.
  CheckStepsActOnTheHighlightedRow(p, {chooser.dbgOrg, model, "org", [&] { chooser.btnDeleteClick(); }, "Удалить организацию?"},
                                   QList<TListStep>{{"shown on the preset organisation", [&] {
                                                       chooser.show();
                                                       return QString("3");
                                                     }}} + HighlightCleared(chooser.dbgOrg, model));
}

TEST_F(ListPages, DeclarationsPageActsOnTheHighlightedDeclaration) {
  auto decl = [](int period) {
    return NewRow(QString("INSERT INTO decl (org, tip, period, korr, readonly) VALUES (1, 3, %1, 0, 0)").arg(period));
  };
  // Four declarations plus the one made in the first step leave at least two rows for every step.
  for (int period : {20211, 20212, 20213, 20214}) decl(period);
  auto* page = main->Page<TPageDecls>();
  ShowPage("tpDecls");
  CheckStepsActOnTheHighlightedRow(
      p,
      {page->DBGridDecl, page->Model, "decl", [&] { page->btnDeleteDeclClick(); },
       "Удалить декларацию без возможности восстановления?"},
      QList<TListStep>{{"returned to",
                        [&] {
                          const QString id = decl(20221);
                          // Set before the list is read again, because the refresh uses it to find
                          // the row to highlight.
                          page->DeclLocateId = id;
                          // The declaration was inserted directly, so an open list would not
                          // contain it. Closing the list makes the refresh read it again.
                          dm->ListQuery(ListName::sqDecl).Close();
                          page->Refresh();
                          return id;
                        }}} +
          HighlightCleared(page->DBGridDecl, page->Model));
}

}  // namespace
