// The table model over a list query: columns by field name, calculated
// fields, reopening after a commit on the same row, the view binding.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableView>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "support/test_env.h"

namespace {

QString AddOrg(const QString& name) {
  QString id;
  dm->ExecSQLFmt("INSERT INTO org (name, inn) VALUES (\"%s\", \"1\")", {name}, true, &id);
  return id;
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
