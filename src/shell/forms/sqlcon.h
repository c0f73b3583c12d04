#pragma once
// TFormSQLCon: the SQL console, opened from the settings window. Its
// statements run on the program's one connection and in its one transaction
// (shell/sqlcon.h).
#include <QDialog>

class QAbstractTableModel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QWidget;
struct TSqlConsoleResult;

class TFormSQLCon : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSQLCon(QWidget* parent = nullptr);

  QWidget* Panel1;
  QPlainTextEdit* MemoSQL;
  QPushButton *Button1, *Button2, *Button3, *Button4, *btnExcel;
  QSplitter* Splitter1;
  QWidget* Panel2;
  QTableView* sgResult;  // the rows of the last Open, as text

  void FormShow();
  void Button1Click();  // Open
  void Button2Click();  // Execute
  void Button3Click();  // Commit
  void Button4Click();  // RollBack
  void btnExcelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetResult(const TSqlConsoleResult& result);
  QAbstractTableModel* result_;
};

// The one console of the program, created on its first use.
TFormSQLCon* FormSQLCon();
