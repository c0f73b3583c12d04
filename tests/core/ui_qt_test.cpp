// The real Qt message boxes: results of buttons, Esc and the frame's close button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>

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
