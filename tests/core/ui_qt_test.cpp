// The real Qt message boxes: results of buttons, Esc and the frame's close
// button; the window each box and dialog belongs to.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "core/forms/ui_qt.h"
#include "core/misc.h"

namespace {

// Runs act on the modal box as soon as it is shown. A box that act could not
// close gets its first button pressed after a while, so a fault fails the
// test instead of hanging it.
void WhenBoxShown(std::function<void(QMessageBox*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();
    timer->deleteLater();
    act(box);
    QTimer::singleShot(2000, box, [box] {
      for (QAbstractButton* b : box->buttons())
        if (b->isVisible()) return b->click();
    });
  });
  timer->start();
}

void PressEsc(QMessageBox* box) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(box, &press);
}

void ClickShown(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->isVisible() && b->text() == text) return b->click();
  ADD_FAILURE() << "no visible button " << text.toStdString();
  box->close();
}

struct BoxCase {
  const char* name;
  QStringList buttons;
  std::function<void(QMessageBox*)> act;
  int expected;
};

TEST(QtMessageBoxTest, ABoxIsAsWideAsItsTitle) {
  TQtUserInterface ui;
  const QString title = "Подтверждение удаления документа из журнала";
  int width = 0, titleWidth = 0;
  WhenBoxShown([&](QMessageBox* b) {
    width = b->width();
    titleWidth = b->fontMetrics().horizontalAdvance(title);
    b->buttons().first()->click();
  });
  ui.MessageBox(TMsgKind::Information, title, "Да?", {"OK"});
  EXPECT_GT(width, titleWidth);
}

// A box with no window of ours to sit on ("Программа уже запущена!" from a
// second copy) stays above the windows that are there; one over our own
// window is that window's, as any dialog.
TEST(QtMessageBoxTest, ABoxWithoutAWindowOfOursStaysOnTop) {
  TQtUserInterface ui;
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  bool onTop = false;
  QWidget* owner = reinterpret_cast<QWidget*>(1);
  WhenBoxShown([&](QMessageBox* b) {
    onTop = b->windowFlags() & Qt::WindowStaysOnTopHint;
    owner = b->parentWidget();
    b->buttons().first()->click();
  });
  ui.MessageBox(TMsgKind::Plain, "Зорный", "Программа уже запущена!", {"OK"});
  EXPECT_TRUE(onTop);
  EXPECT_EQ(owner, nullptr);

  QWidget main;
  main.show();
  QApplication::setActiveWindow(&main);
  WhenBoxShown([&](QMessageBox* b) {
    onTop = b->windowFlags() & Qt::WindowStaysOnTopHint;
    owner = b->parentWidget();
    b->buttons().first()->click();
  });
  ui.MessageBox(TMsgKind::Plain, "Зорный", "Готово", {"OK"});
  EXPECT_FALSE(onTop);
  EXPECT_EQ(owner, &main);
}

// What a shown box or dialog was given as its owner.
struct TOwned {
  QWidget* parent = nullptr;
  QWindow* transientParent = nullptr;
  bool visible = false;
  bool onTop = false;
};
TOwned OwnerOf(QWidget* w) {
  return {w->parentWidget(), w->windowHandle() ? w->windowHandle()->transientParent() : nullptr, w->isVisible(),
          bool(w->windowFlags() & Qt::WindowStaysOnTopHint)};
}

// A card asks twice in a row ("Не выбран вид постащика!", then "Не удалось
// записать данные!"). Right after the first box closes no window is active
// yet, and the user clicks the card instead of the second box: the second
// box, and a dialog made without a parent, still belong to the card, so the
// window manager keeps them over it.
TEST(QtMessageBoxTest, ABoxOrDialogRightAfterABoxBelongsToTheWindowThatAsks) {
  TQtUserInterface ui;
  QMainWindow main;
  main.show();
  QDialog card(&main);
  card.resize(300, 200);
  TOwned second, dialogOwner, dialogAfter;
  QTimer::singleShot(0, &card, [&] {
    WhenBoxShown([](QMessageBox* b) { b->buttons().first()->click(); });
    ui.MessageBox(TMsgKind::Warning, "Зорный", "Не выбран вид постащика!", {"OK"});
    QApplication::setActiveWindow(nullptr);
    WhenBoxShown([&](QMessageBox* b) {
      QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));  // a click beside the box
      second = OwnerOf(b);
      b->buttons().first()->click();
    });
    ui.MessageBox(TMsgKind::Error, "Зорный", "Не удалось записать данные!", {"OK"});
    QApplication::setActiveWindow(nullptr);
    auto dialog = std::make_unique<QDialog>();  // a form made once, without a parent
    QTimer::singleShot(0, dialog.get(), [&] {
      dialogOwner = OwnerOf(dialog.get());
      dialog->reject();
    });
    ExecDialog(*dialog);
    dialogAfter = OwnerOf(dialog.get());
    card.accept();
  });
  ExecDialog(card);
  EXPECT_TRUE(second.visible);
  EXPECT_EQ(second.parent, &card);
  EXPECT_FALSE(second.onTop);
  EXPECT_EQ(dialogOwner.transientParent, card.windowHandle());
  EXPECT_TRUE(dialogOwner.visible);
  // Lent for the run only: the form is nobody's child, and belongs to no
  // window once closed.
  EXPECT_EQ(dialogOwner.parent, nullptr);
  EXPECT_EQ(dialogAfter.transientParent, nullptr);
}

// With no window active and no dialog open, a box belongs to the main window.
TEST(QtMessageBoxTest, ABoxWithNoActiveWindowBelongsToTheMainWindow) {
  TQtUserInterface ui;
  QMainWindow main;
  main.show();
  QApplication::setActiveWindow(nullptr);
  TOwned box;
  WhenBoxShown([&](QMessageBox* b) {
    box = OwnerOf(b);
    b->buttons().first()->click();
  });
  ui.MessageBox(TMsgKind::Information, "Зорный", "Готово", {"OK"});
  EXPECT_EQ(box.parent, &main);
  EXPECT_FALSE(box.onTop);
}

TEST(QtMessageBoxTest, ResultsOfButtonsEscAndFrame) {
  const QStringList yesNo{"Да", "Нет"}, yesNoCancel{"Да", "Нет", "Отмена"}, ok{"OK"};
  const std::vector<BoxCase> cases{
      {"esc on yes/no", yesNo, PressEsc, 0},
      {"esc on yes/no/cancel", yesNoCancel, PressEsc, 0},
      {"frame on yes/no", yesNo, [](QMessageBox* b) { b->close(); }, 0},
      {"frame on yes/no/cancel", yesNoCancel, [](QMessageBox* b) { b->close(); }, 0},
      {"second button", yesNo, [](QMessageBox* b) { ClickShown(b, "Нет"); }, 2},
      {"third button", yesNoCancel, [](QMessageBox* b) { ClickShown(b, "Отмена"); }, 3},
      {"esc on OK", ok, PressEsc, 1},
  };
  TQtUserInterface ui;
  for (const auto& c : cases) {
    WhenBoxShown(c.act);
    EXPECT_EQ(ui.MessageBox(TMsgKind::Confirmation, "Зорный", "Вопрос?", c.buttons), c.expected)
        << c.name;
  }
}

TEST(QtMessageBoxTest, EscOnQuestionsThroughTheHelpers) {
  TQtUserInterface ui;
  TUserInterface* old = SetUserInterface(&ui);
  WhenBoxShown(PressEsc);
  EXPECT_FALSE(AskYesNo("Продолжить?"));
  WhenBoxShown(PressEsc);
  EXPECT_EQ(AskYesNoCancel("Сохранить изменения?"), 3);
  bool saved = false;
  WhenBoxShown(PressEsc);
  EXPECT_FALSE(ConfirmSaveChanges([&] { return saved = true; }, "Сохранить изменения?"));
  EXPECT_FALSE(saved);
  SetUserInterface(old);
}

}  // namespace
