// The SQL console: typed SQL on the program's one transaction, seen from a
// second connection; errors in message boxes; export of the result grid;
// the way in from the settings window.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "services/forms/sheet_export_forms.h"
#include "shell/forms/main_settings.h"
#include "shell/forms/sqlcon.h"
#include "shell/forms/startup.h"
#include "services/users.h"
#include "support/test_env.h"

namespace {

// The first value of sql as another program sees the file: only what is
// committed. Each read is its own short transaction, so it never blocks the
// program's commit.
QString Committed(const QString& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(dm->DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  QString value;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  if (sqlite3_step(st) == SQLITE_ROW) value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return value;
}

class SqlConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, price REAL)", false);
    dm->ExecSQL("INSERT INTO t (name, price) VALUES ('a', 1.5), ('b', NULL)", true);
  }
  void Run(const QString& sql, QPushButton* button) {
    f.MemoSQL->setPlainText(sql);
    button->click();
  }
  QString Cell(int row, int col) const {
    const QAbstractItemModel* m = f.sgResult->model();
    return m->data(m->index(row, col)).toString();
  }
  QString Title(int col) const { return f.sgResult->model()->headerData(col, Qt::Horizontal).toString(); }
  int Rows() const { return f.sgResult->model()->rowCount(); }
  int Columns() const { return f.sgResult->model()->columnCount(); }
  static constexpr const char* kNames = "SELECT group_concat(name, ',') FROM (SELECT name FROM t ORDER BY id)";

  TTestProgram p;
  TFormSQLCon f;
};

// Execute leaves the change in the open transaction: the console sees it,
// another connection does not until Commit; RollBack throws it away.
TEST_F(SqlConsoleTest, ExecuteWaitsForCommitOrRollback) {
  Run("UPDATE t SET name = 'x' WHERE id = 1", f.Button2);
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << p.ui.LastText().toStdString();
  EXPECT_EQ(dm->GetFirstValue(kNames, ""), "x,b");
  EXPECT_EQ(Committed(kNames), "a,b");
  f.Button3->click();
  EXPECT_EQ(Committed(kNames), "x,b");

  Run("DELETE FROM t", f.Button2);
  Run("INSERT INTO t (name) VALUES ('new')", f.Button2);
  EXPECT_EQ(dm->GetFirstValue(kNames, ""), "new");
  f.Button4->click();
  EXPECT_EQ(dm->GetFirstValue(kNames, ""), "x,b");
  EXPECT_EQ(Committed(kNames), "x,b");
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << p.ui.LastText().toStdString();
}

// The typed text runs as it stands: a double-quoted text is an identifier
// for SQLite, not a value the program binds. The error is shown, the
// failed statement leaves nothing, and nothing is committed on the way.
TEST_F(SqlConsoleTest, StatementErrorIsShownAndNothingIsCommitted) {
  Run("UPDATE t SET name = 'y' WHERE id = 2", f.Button2);
  Run("UPDATE t SET name = \"z\"", f.Button2);
  ASSERT_EQ(p.ui.boxes.size(), 1);
  EXPECT_TRUE(p.ui.LastText().contains("no such column: z")) << p.ui.LastText().toStdString();
  EXPECT_EQ(dm->GetFirstValue(kNames, ""), "a,y");  // the earlier change still waits
  EXPECT_EQ(Committed(kNames), "a,b");
  Run("INSERT INTO t (id, name) VALUES (1, 'dup')", f.Button2);
  EXPECT_EQ(p.ui.boxes.size(), 2);
  EXPECT_EQ(Committed(kNames), "a,b");
  f.Button4->click();
  EXPECT_EQ(dm->GetFirstValue(kNames, ""), "a,b");
}

TEST_F(SqlConsoleTest, OpenShowsTheRowsAndErrorsLeaveTheGridEmpty) {
  Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25) "
      "SELECT i, 'row ' || i AS \"текст\", NULL AS empty, i / 4.0 AS q FROM n",
      f.Button1);
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << p.ui.LastText().toStdString();
  ASSERT_EQ(Rows(), 25);
  ASSERT_EQ(Columns(), 4);
  EXPECT_EQ(QStringList({Title(0), Title(1), Title(2), Title(3)}), QStringList({"i", "текст", "empty", "q"}));
  EXPECT_EQ(QStringList({Cell(24, 0), Cell(24, 1), Cell(24, 2), Cell(24, 3)}),
            QStringList({"25", "row 25", "", "6.25"}));

  Run("SELECT * FROM t WHERE id < 0", f.Button1);  // no rows: no titles either
  EXPECT_EQ(Rows() + Columns(), 0);

  Run("SELECT * FROM t", f.Button1);
  ASSERT_EQ(Rows(), 2);
  Run("SELEC * FROM t", f.Button1);
  ASSERT_EQ(p.ui.boxes.size(), 1);  // the console's own message only
  EXPECT_TRUE(p.ui.LastText().startsWith("При выполнении запроса произошла ошибка: near \"SELEC\""))
      << p.ui.LastText().toStdString();
  EXPECT_EQ(Rows() + Columns(), 0);
}

// The grid as it stands goes to the spreadsheet: the query is not run
// again, every cell is text, and a title made of any SQL still names a file
// in the temporary folder.
TEST_F(SqlConsoleTest, ExportWritesTheResultGrid) {
  QString opened;
  SheetOpenHook = [&](const QString& path) { opened = path; };
  Run("SELECT name, price FROM t ORDER BY id -- a/b\n", f.Button1);
  dm->ExecSQL("DELETE FROM t", true);
  f.btnExcel->click();
  SheetOpenHook = nullptr;
  ASSERT_FALSE(opened.isEmpty());
  EXPECT_EQ(QFileInfo(opened).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
  QFile file(opened);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray content;
  ASSERT_TRUE(UnzipAllEntries(file.readAll(), content));
  const QString text = QString::fromUtf8(content);
  for (const char* s : {"Результат запроса SELECT name, price FROM t ORDER BY id -- a/b", "<t>name</t>",
                        "<t>price</t>", "<t>a</t>", "<t>1.5</t>", "<t>b</t>"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
  file.close();
  QFile::remove(opened);
}

// The console is reached through the settings window after its warning,
// and only by an administrator.
TEST(SqlConsoleEntry, OpensFromTheSettingsWindowForAnAdministrator) {
  TTestProgram p;
  InstallFormHooks();
  int opened = 0;
  DialogExec = [&](QDialog& d) {
    if (qobject_cast<TFormSQLCon*>(&d)) ++opened;
    return int(QDialog::Rejected);
  };
  TSettingsForm s;
  s.FormShow();
  ASSERT_TRUE(s.btnSQL->isEnabled());
  p.ui.answers = {2, 1};  // Нет, then Да
  s.btnSQL->click();
  EXPECT_EQ(opened, 0);
  s.btnSQL->click();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(p.ui.LastText().startsWith("Консоль запросов предназначена только для квалифицированных"));
  EXPECT_EQ(FormSQLCon(), FormSQLCon());  // one console, its text kept between showings

  CurrentUser.Id = "2";
  CurrentUser.Rights = RightDoc;
  p.ui.answers = {1};
  s.btnSQL->click();
  EXPECT_EQ(opened, 1);
  CurrentUser.Reset();
  DialogExec = [](QDialog& d) { return d.exec(); };
  TSettingsForm::OpenSqlConsole = nullptr;
}

}  // namespace
