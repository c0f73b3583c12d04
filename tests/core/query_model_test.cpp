// The table model over a list query: columns by field name, calculated
// fields, reopening after a commit on the same row, the view binding that
// keeps the grid's current row on the query's row.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableView>
#include <QTest>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "support/test_env.h"

namespace {

QString AddOrg(const QString& name) {
  QString id;
  dm->ExecSQLFmt("INSERT INTO org (name, inn) VALUES (\"%s\", \"1\")", {name}, true, &id);
  return id;
}

// The row the view highlights; -1 when none.
int ViewRow(const QTableView& view) { return view.currentIndex().isValid() ? view.currentIndex().row() : -1; }

// The row shown highlighted (selected); -1 when none, -2 when several.
int SelectedRow(const QTableView& view) {
  const QModelIndexList rows = view.selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.size() > 1 ? -2 : rows.first().row();
}

}  // namespace

TEST(QueryModel, ShowsColumnsByNameWithCalculatedTexts) {
  TTestProgram p;
  const QString org = AddOrg("А");
  dm->ExecSQLFmt("INSERT INTO doc (tip, org, date, itogo) VALUES (3, %s, 0, 7)", {org}, true);
  TQueryModel model(dm->ListQuery("sqDoc"));
  EXPECT_EQ(model.objectName(), "dsDoc");
  model.SetColumns({"tip_name", "itogo", "date_p"}, {"Тип", "Сумма"});
  Tdm::SetMacros(dm->ListQuery("sqDoc"), {"org", "tip"}, {NullIfEmpty(org), SqlArg::Trusted("")});
  EXPECT_EQ(model.rowCount(), 0);  // closed
  model.Open();
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Возврат покупателя");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "7,00");
  EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toDouble(), 7.0);
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "01.01.1970");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Сумма");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "date_p");
  EXPECT_EQ(model.ColumnOf("ITOGO"), 1);
}

TEST(QueryModel, RefreshAfterCommitKeepsTheRowAndFollowsQueryChanges) {
  TTestProgram p;
  AddOrg("Б");
  const QString v = AddOrg("В");
  AddOrg("Г");
  TQueryModel model(dm->ListQuery("sqOrg"));
  QTableView view;
  BindQueryView(&view, &model);
  model.Open();
  EXPECT_EQ(model.columnCount(), dm->ListQuery("sqOrg").FieldCount());  // every field
  const int nameCol = model.ColumnOf("name");
  view.setCurrentIndex(model.index(model.RowOfId(v), nameCol));
  EXPECT_EQ(model.CurrentId(), v);
  EXPECT_EQ(dm->ListQuery("sqOrg").FieldByName("name").AsString(), "В");  // the query follows the view

  AddOrg("А");  // sorts first and is committed
  model.Refresh();
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.CurrentId(), v);
  EXPECT_EQ(model.CurrentRow(), 2);
  EXPECT_EQ(view.currentIndex().row(), 2);
  EXPECT_EQ(model.data(model.index(0, nameCol)).toString(), "А");

  // The current row deleted: the same position stays current.
  dm->ExecSQLFmt("DELETE FROM org WHERE id=%s", {v}, true);
  model.Refresh();
  EXPECT_EQ(model.CurrentRow(), 2);
  EXPECT_EQ(dm->ListQuery("sqOrg").FieldByName("name").AsString(), "Г");
  EXPECT_EQ(view.currentIndex().row(), 2);

  // Closing the query elsewhere empties the grid.
  dm->ListQuery("sqOrg").Close();
  EXPECT_EQ(model.rowCount(), 0);
  model.Refresh();
  EXPECT_EQ(model.rowCount(), 3);
}

TEST(QueryModel, LongListShowsItsCountAndReturnsToARowFarDown) {
  TTestProgram p;
  dm->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<4999) "
              "INSERT INTO org (name, inn) SELECT printf('Орг %04d', i), i FROM n",
              true);
  TListQuery& q = dm->ListQuery("sqOrg");
  TQueryModel model(q);
  QTableView view;
  view.resize(400, 300);
  BindQueryView(&view, &model);
  model.Open();
  view.show();
  const int nameCol = model.ColumnOf("name");
  // The first page is shown at once; the count follows in the next turn
  // of the event loop.
  EXPECT_EQ(model.rowCount(), q.FetchedCount());
  EXPECT_LT(model.rowCount(), 5000);
  QCoreApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 5000);  // the whole list, though a screen of it was read
  EXPECT_LT(q.FetchedCount(), 1000);
  EXPECT_EQ(model.data(model.index(4999, nameCol)).toString(), "Орг 4999");

  const QString far = model.IdAt(4321);
  view.setCurrentIndex(model.index(4321, nameCol));
  AddOrg("А");  // sorts first
  model.Refresh();
  EXPECT_EQ(model.rowCount(), 5001);
  EXPECT_EQ(model.CurrentId(), far);
  EXPECT_EQ(view.currentIndex().row(), 4322);
  EXPECT_EQ(q.FieldByName("name").AsString(), "Орг 4321");
}

// Whatever puts the query on a row, the grid highlights that row; a click in
// the grid puts the query there in turn.
TEST(QueryModel, TheGridHighlightsTheQuerysRowWhateverMovedIt) {
  TTestProgram p;
  for (const char* name : {"А", "Б", "В", "Г", "Д"}) AddOrg(name);
  TListQuery& q = dm->ListQuery("sqOrg");
  TQueryModel model(q);
  QTableView view;
  BindQueryView(&view, &model);
  model.Open();
  const int nameCol = model.ColumnOf("name");
  view.setCurrentIndex(model.index(1, nameCol));
  EXPECT_EQ(q.RecNo(), 1);
  struct TMove {
    const char* what;
    std::function<void()> move;
    int row;  // where the query and the grid stand after it
  } moves[] = {
      {"MoveTo", [&] { q.MoveTo(3); }, 3},
      {"Prior", [&] { q.Prior(); }, 2},
      {"Next", [&] { q.Next(); }, 3},
      {"First", [&] { q.First(); }, 0},
      {"the model's SetCurrentRow", [&] { model.SetCurrentRow(4); }, 4},
      {"reopened, then located", [&] { q.Open(); q.MoveTo(q.RowOf("name", "В")); }, 2},
      {"refreshed after a row was added before it", [&] { AddOrg("0"); model.Refresh(); }, 3},
      {"closed and opened", [&] { q.Close(); q.Open(); }, 0},
  };
  for (const TMove& m : moves) {
    m.move();
    EXPECT_EQ(q.RecNo(), m.row) << m.what;
    EXPECT_EQ(ViewRow(view), m.row) << m.what;
  }
  // A click keeps its column and moves the query; the query's move does not
  // come back to the grid as another move.
  view.setCurrentIndex(model.index(2, nameCol));
  EXPECT_EQ(q.RecNo(), 2);
  EXPECT_EQ(view.currentIndex().column(), nameCol);
  q.MoveTo(4);
  EXPECT_EQ(view.currentIndex(), model.index(4, nameCol));
  // Past the last row no row is current, in the grid neither.
  q.MoveTo(q.RecordCount());
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(ViewRow(view), -1);
}

// A long list just opened shows its first page while it is counted; put on
// a row far below it, the grid completes the count and highlights that row.
TEST(QueryModel, AMoveFarDownALongListBeingCountedIsShown) {
  TTestProgram p;
  dm->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2999) "
              "INSERT INTO org (name, inn) SELECT printf('Орг %04d', i), i FROM n",
              true);
  TListQuery& q = dm->ListQuery("sqOrg");
  TQueryModel model(q);
  QTableView view;
  BindQueryView(&view, &model);
  model.Open();
  ASSERT_LT(model.rowCount(), 2500);  // the count waits
  q.MoveTo(q.RowOf("name", "Орг 2500"));
  EXPECT_EQ(model.rowCount(), 3000);
  EXPECT_EQ(ViewRow(view), 2500);
  EXPECT_EQ(model.data(model.index(ViewRow(view), model.ColumnOf("name"))).toString(), "Орг 2500");
  QCoreApplication::processEvents();  // the count queued at the opening finds it done
  EXPECT_EQ(model.rowCount(), 3000);
  EXPECT_EQ(ViewRow(view), 2500);
}

// Buttons act on the current row, so it is the row shown highlighted: the
// ways a user can take the highlight away leave it on the current row.
TEST(QueryModel, TheCurrentRowStaysHighlighted) {
  TTestProgram p;
  for (const char* name : {"А", "Б", "В"}) AddOrg(name);
  TListQuery& q = dm->ListQuery("sqOrg");
  TQueryModel model(q);
  QTableView view;
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  BindQueryView(&view, &model);
  model.Open();
  view.resize(400, 300);  // room under the rows
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QWidget* area = view.viewport();
  auto rowCentre = [&](int row) { return view.visualRect(model.index(row, 1)).center(); };
  ASSERT_LT(view.visualRect(model.index(2, 1)).bottom() + 20, area->height());
  const struct {
    const char* what;
    std::function<void()> clear;
  } gestures[] = {
      {"a click under the last row", [&] { QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, area->height() - 5)); }},
      {"Ctrl+click on the highlighted row",
       [&] { QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, rowCentre(1)); }},
      {"Ctrl+Space", [&] { QTest::keyClick(&view, Qt::Key_Space, Qt::ControlModifier); }},
  };
  for (const auto& g : gestures) {
    QTest::mouseClick(area, Qt::LeftButton, {}, rowCentre(1));
    ASSERT_EQ(SelectedRow(view), 1) << g.what;
    g.clear();
    EXPECT_EQ(SelectedRow(view), 1) << g.what;
    EXPECT_EQ(ViewRow(view), 1) << g.what;
    EXPECT_EQ(q.RecNo(), 1) << g.what;
  }
  // Another row clicked takes the highlight with it; past the last row
  // nothing is current and nothing is highlighted.
  QTest::mouseClick(area, Qt::LeftButton, {}, rowCentre(2));
  EXPECT_EQ(SelectedRow(view), 2);
  EXPECT_EQ(q.RecNo(), 2);
  q.MoveTo(q.RecordCount());
  EXPECT_EQ(SelectedRow(view), -1);
  EXPECT_EQ(ViewRow(view), -1);
}
