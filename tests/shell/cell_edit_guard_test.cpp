// The end of a cell's edit in any grid: a value refused by the grid's check,
// whatever ends its edit and wherever the cell stands, leaves the program
// running with the message shown once, the cell as it was and no line added.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/misc.h"
#include "services/forms/edit_grid.h"
#include "support/modal_boxes.h"
#include "support/test_env.h"

namespace {

constexpr char kRefusal[] = "Неверное значение!";

bool IsNumber(const QString& text) {
  bool ok = false;
  (void)text.toDouble(&ok);
  return ok || text.isEmpty();
}

// The check in the delegate: a refused text never reaches the cell, a zero
// only when the question about it is answered Да.
class TCheckingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (!IsNumber(text)) return ShowMsg(QString::fromUtf8(kRefusal));
    if (text == "0" && !AskYesNo(QStringLiteral("Обнулить?"))) return;
    QStyledItemDelegate::setModelData(editor, model, index);
  }
};

// A window with a grid of figures whose last cell of the last line adds a
// line on Enter (opening a chooser with its own event loop, as the document
// editor does), and a button. The check sits after the cell has changed
// (giving the old text back) or in the delegate.
class TGridWindow : public QDialog {
 public:
  explicit TGridWindow(bool inDelegate) {
    auto* layout = new QVBoxLayout(this);
    grid = new QTableWidget(2, 3, this);
    layout->addWidget(grid);
    button = new QPushButton(QStringLiteral("Удалить"), this);
    button->setAutoDefault(false);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [] { (void)AskYesNo(QStringLiteral("Удалить строку?")); });
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) grid->setItem(r, c, new QTableWidgetItem(QString::number(r * 3 + c + 1)));
    if (inDelegate) {
      grid->setItemDelegate(new TCheckingDelegate(grid));
    } else {
      connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || IsNumber(item->text())) {
          item->setData(Qt::UserRole, item->text());
          return;
        }
        filling_ = true;
        item->setText(item->data(Qt::UserRole).toString());
        filling_ = false;
        ShowMsg(QString::fromUtf8(kRefusal));
      });
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) grid->item(r, c)->setData(Qt::UserRole, grid->item(r, c)->text());
    }
    grid->installEventFilter(this);
    resize(400, 300);
  }
  QList<QStringList> Lines() const {
    QList<QStringList> out;
    for (int r = 0; r < grid->rowCount(); ++r) {
      QStringList line;
      for (int c = 0; c < 3; ++c) line << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
      out << line;
    }
    return out;
  }
  void AddLine() {
    filling_ = true;
    const int r = grid->rowCount();
    grid->insertRow(r);
    for (int c = 0; c < 3; ++c) grid->setItem(r, c, new QTableWidgetItem());
    filling_ = false;
  }
  QTableWidget* grid;
  QPushButton* button;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == grid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return &&
        grid->currentRow() == grid->rowCount() - 1 && grid->currentColumn() == 2) {
      AddLine();
      QTest::qWait(20);  // the chooser of its goods
      return true;
    }
    return QDialog::eventFilter(o, e);
  }

 private:
  bool filling_ = false;
};

// Whether a cell of the grid has its editor open.
bool Editing(const QTableWidget* grid) {
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (grid->indexWidget(grid->model()->index(r, c))) return true;
  return false;
}

enum TEnd { Enter, Tab, Backtab, ClickCell, ClickButton, Esc, CloseWindow };
const struct {
  TEnd end;
  const char* name;
} kEnds[] = {{Enter, "Enter"},
             {Tab, "Tab"},
             {Backtab, "Shift+Tab"},
             {ClickCell, "a click on another cell"},
             {ClickButton, "a click on a button"},
             {Esc, "Esc"},
             {CloseWindow, "closing the window"}};

// Where the edited cell stands: the last column, the last line, a line just added.
const struct {
  int row, col;
  bool added;
  const char* name;
} kPlaces[] = {{0, 2, false, "the last column"},
               {1, 0, false, "the last line"},
               {1, 2, false, "the last column of the last line"},
               {2, 2, true, "the last column of a new line"}};

// Types text into the cell and ends the edit; the window is shown and active.
void EditAndEnd(TGridWindow& w, int row, int col, const QString& text, TEnd end) {
  w.grid->setFocus();
  w.grid->setCurrentCell(row, col);
  w.grid->editItem(w.grid->item(row, col));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor && w.grid->isAncestorOf(editor));
  editor->setText(text);
  const QPoint other = w.grid->visualItemRect(w.grid->item(row == 0 ? 1 : 0, 1)).center();
  switch (end) {
    case Enter: QTest::keyClick(editor, Qt::Key_Return); break;
    case Tab: QTest::keyClick(editor, Qt::Key_Tab); break;
    case Backtab: QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier); break;
    case ClickCell: QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, other); break;
    case ClickButton: QTest::mouseClick(w.button, Qt::LeftButton); break;
    case Esc: QTest::keyClick(editor, Qt::Key_Escape); break;
    case CloseWindow: w.close(); break;
  }
  QTest::qWait(40);
}

}  // namespace

TEST(CellEditGuard, ARefusedValueLeavesTheLinesAsTheyWereWhateverEndsTheEdit) {
  TTestProgram p;
  ShowBoxesModally(p.ui);
  for (const bool inDelegate : {false, true})
    for (const auto& place : kPlaces)
      for (const auto& e : kEnds) {
        SCOPED_TRACE(std::string(inDelegate ? "checked in the delegate, " : "checked once changed, ") + place.name +
                     ", " + e.name);
        const TEnd end = e.end;
        p.ui.Clear();
        TGridWindow w(inDelegate);
        if (place.added) w.AddLine();
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        const auto before = w.Lines();
        EditAndEnd(w, place.row, place.col, "abc", end);
        EXPECT_EQ(p.ui.Texts().count(kRefusal), end == Esc ? 0 : 1) << p.ui.Texts().join(" | ").toStdString();
        EXPECT_EQ(w.Lines(), before);
        EXPECT_FALSE(Editing(w.grid));
        if (end == Enter || end == Tab || end == Backtab) {
          // The key did no more: the cursor is still on the refused cell.
          EXPECT_EQ(w.grid->currentRow(), place.row);
          EXPECT_EQ(w.grid->currentColumn(), place.col);
        }
      }
}

// A value taken ends its edit as before: Enter on the last cell goes on to
// add a line after the value is in, Tab moves on to the next cell.
TEST(CellEditGuard, AValueTakenEndsTheEditAsBefore) {
  TTestProgram p;
  ShowBoxesModally(p.ui);
  for (const bool inDelegate : {false, true})
    for (const auto& e : kEnds) {
      SCOPED_TRACE(std::string(inDelegate ? "checked in the delegate, " : "checked once changed, ") + e.name);
      const TEnd end = e.end;
      p.ui.Clear();
      TGridWindow w(inDelegate);
      w.show();
      w.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
      auto expected = w.Lines();
      if (end != Esc) expected[1][2] = "7";
      if (end == Enter) expected << QStringList{"", "", ""};
      EditAndEnd(w, 1, 2, "7", end);
      EXPECT_EQ(p.ui.Texts().count(kRefusal), 0);
      EXPECT_EQ(w.Lines(), expected);
      if (end == Tab) EXPECT_EQ(w.grid->currentColumn(), 0);  // the next cell: the first of the next line
      if (end == Backtab) EXPECT_EQ(w.grid->currentColumn(), 1);
    }
}

// A box that comes up over an open editor (a timer's message, a question
// about closing) does not close it: what was typed counts, and the editor is
// there again afterwards.
TEST(CellEditGuard, ABoxOverAnOpenEditorKeepsIt) {
  TTestProgram p;
  ShowBoxesModally(p.ui);
  TGridWindow w(false);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.grid->setFocus();
  w.grid->setCurrentCell(0, 0);
  w.grid->editItem(w.grid->item(0, 0));
  QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor);
  editor->setText("8");
  ShowMsg("Пришел ответ");
  QTest::qWait(20);
  EXPECT_EQ(w.grid->item(0, 0)->text(), "8");
  EXPECT_TRUE(editor);
  EXPECT_TRUE(Editing(w.grid));
  // The same with a value refused: the message once, the cell as it was.
  w.activateWindow();  // as the window system does once the box is gone
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(QApplication::focusWidget(), editor.data());  // back in the editor
  editor->setText("x");
  ShowMsg("Пришел ответ");
  QTest::qWait(20);
  // The refusal comes while the second box is up, so before it is answered.
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Пришел ответ", kRefusal, "Пришел ответ"}));
  EXPECT_EQ(w.grid->item(0, 0)->text(), "8");
  ASSERT_TRUE(editor);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_FALSE(Editing(w.grid));
}

// A question asked while the value is taken (its own event loop running, the
// focus away) keeps the editor until it is answered; the value is as answered,
// and the key that ended the edit goes no further.
TEST(CellEditGuard, AQuestionWhileTheValueIsTakenKeepsTheEditorUntilAnswered) {
  TTestProgram p;
  ShowBoxesModally(p.ui);
  for (const int answer : {1, 2})
    for (const auto& end : kEnds) {
      if (end.end == Esc) continue;
      SCOPED_TRACE(std::string(answer == 1 ? "Да, " : "Нет, ") + end.name);
      p.ui.Clear();
      p.ui.answers = {answer};
      TGridWindow w(true);
      w.show();
      w.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
      auto expected = w.Lines();
      if (answer == 1) expected[1][2] = "0";
      EditAndEnd(w, 1, 2, "0", end.end);
      QStringList texts{"Обнулить?"};
      if (end.end == ClickButton) texts << "Удалить строку?";  // the click goes on to the button
      EXPECT_EQ(p.ui.Texts(), texts);
      EXPECT_EQ(w.Lines(), expected);
      EXPECT_FALSE(Editing(w.grid));
    }
}

// Ending the edit from the program (Ctrl+Enter saving a window): false when refused.
TEST(CellEditGuard, EndCellEditSaysWhetherTheValueWasTaken) {
  TTestProgram p;
  ShowBoxesModally(p.ui);
  TGridWindow w(false);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_TRUE(EndCellEdit(w.grid));  // nothing being edited
  for (const char* typed : {"abc", "9"}) {
    w.grid->setFocus();
    w.grid->setCurrentCell(0, 1);
    w.grid->editItem(w.grid->item(0, 1));
    auto* editor = qobject_cast<QLineEdit*>(w.grid->indexWidget(w.grid->model()->index(0, 1)));
    ASSERT_TRUE(editor);
    editor->setText(typed);
    EXPECT_EQ(EndCellEdit(w.grid), QString(typed) == "9") << typed;
    EXPECT_FALSE(Editing(w.grid));
  }
  EXPECT_EQ(p.ui.Texts(), QStringList{kRefusal});
  EXPECT_EQ(w.grid->item(0, 1)->text(), "9");
}
