// The value dialogs through the scripted user interface, and the Qt dialogs
// themselves for the scan and the quantity-and-price checks.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

#include "core/dbase.h"
#include "fiscal/demo_fr.h"
#include "refbooks/forms/search.h"
#include "services/forms/input_value.h"
#include "services/forms/podbor.h"
#include "services/input_value.h"
#include "services/scanner.h"
#include "support/scripted_ui.h"
#include "support/test_env.h"

namespace {

// Nothing waits in ui.values for the loop's calls, so each one is cancelled but still recorded in
// ui.asked. The three widths fit a limit of 50 UTF-8 bytes, not 50 characters: 26 Cyrillic letters
// are 52 bytes and get 700, just as 51 Latin letters do, while 50 Latin letters stay at 300.
TEST(InputValueTest, InputTextWidthAndCancel) {
  TScriptedUI ui;
  struct Case {
    QString def;
    int width;
  } cases[] = {{QString(51, u'a'), 700}, {QString(26, QChar(0x0416)), 700}, {QString(50, u'a'), 300}};
  for (const auto& c : cases) {
    InputText("Имя", c.def);
    EXPECT_EQ(ui.asked.last().request.Params["Width"].toInt(), c.width);
    EXPECT_EQ(ui.asked.last().initial.toString(), c.def);  // the edit starts with the default
  }
  EXPECT_EQ(ui.asked.last().request.Kind, "InputText");
  EXPECT_EQ(ui.asked.last().request.Caption, "Ввод значения");
  EXPECT_EQ(InputText("Имя", "по умолчанию"), "");  // cancelled: empty, not the default
  // Each dialog call takes the next entry of ui.values as its confirmed answer; with none left it
  // counts as cancelled.
  ui.values = {QString("ввод")};
  EXPECT_EQ(InputText("Имя", "по умолчанию"), "ввод");
  ui.values = {QString("X")};
  EXPECT_EQ(InputMark("Сканируйте или введите марку", ""), "X");
  EXPECT_TRUE(ui.asked.last().request.Params["UseScanner"].toBool());
  EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST(InputValueTest, NumbersAcceptCommaAndRejectText) {
  // The tested functions are not handed this object; it has to be alive while they run so that
  // their questions reach it.
  TScriptedUI ui;
  struct Case {
    QString text;
    bool ok;
    double value;
  } cases[] = {{"1,5", true, 1.5}, {"1.5", true, 1.5}, {"1 234,5", true, 1234.5},
               {"abc", false, 7}, {"", false, 7}, {"1,2,3", false, 7}};
  for (const auto& c : cases) {
    // Drops the boxes of the case before, since Texts() is compared with this case's messages
    // alone.
    ui.Clear();
    ui.values = {c.text};
    // No text in the table parses to 7, so finding 7 afterwards proves that a refused input left
    // the variable alone. "1 234,5" loses its space and has the comma read as a decimal point,
    // giving 1234.5; "1,2,3" has two separators and is refused.
    double value = 7;
    EXPECT_EQ(InputFloat("Цена", value), c.ok) << c.text.toStdString();
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_EQ(ui.Texts(), c.ok ? QStringList{} : QStringList{"Некорректное числовое значение!"});
    EXPECT_EQ(ui.asked.last().initial.toString(), "");  // the old value is not shown
  }
  ui.Clear();
  double value = 7;
  // An empty queue is a cancel and stays silent, unlike the confirmed empty text in the table,
  // which brings up the message.
  EXPECT_FALSE(InputFloat("Цена", value));  // cancel: no message
  EXPECT_TRUE(ui.boxes.isEmpty());

  int number = 3;
  ui.values = {QString("42")};
  EXPECT_TRUE(InputInteger("Количество", number));
  EXPECT_EQ(number, 42);
  // A fraction is refused and not cut down to 4, and the 42 of the previous call survives.
  ui.values = {QString("4.2")};
  EXPECT_FALSE(InputInteger("Количество", number));
  EXPECT_EQ(number, 42);
  EXPECT_EQ(ui.LastText(), "Некорректное числовое значение!");
}

TEST(InputValueTest, DateStartsWithTodayThenKeepsTheLastOne) {
  TScriptedUI ui;
  // The date is remembered in a global that outlives the test. An invalid QDate restores the state
  // of a first use; otherwise a date picked by an earlier test in the same process would be shown
  // instead of today.
  InputDatePickerDate = QDate();
  EXPECT_FALSE(InputDate("Дата").isValid());  // cancelled
  EXPECT_EQ(ui.asked.last().initial.toDate(), QDate::currentDate());
  EXPECT_EQ(ui.asked.last().request.Params["Width"].toInt(), 200);
  ui.values = {QDate(2024, 3, 31)};
  EXPECT_EQ(InputDate("Дата"), QDate(2024, 3, 31));
  // No answer is queued, so this call is cancelled; it serves to reveal the date with which the
  // picker starts after 31.03.2024 was confirmed.
  InputDate("Дата");
  EXPECT_EQ(ui.asked.last().initial.toDate(), QDate(2024, 3, 31));
}

TEST(InputValueTest, Choices) {
  TScriptedUI ui;
  const QStringList items{"первый", "второй", "третий"};
  // "-" is the result of a cancel. The default that is not in the list only moves the starting
  // selection to index 0; it is not returned.
  EXPECT_EQ(ChooseFromArray(items, "Выбор", "нет такого"), "-");
  EXPECT_EQ(ui.asked.last().initial.toInt(), 0);  // the first item when the default is missing
  EXPECT_EQ(ui.asked.last().request.Params["Items"].toStringList(), items);
  ChooseFromList(items, "Выбор", "третий");
  EXPECT_EQ(ui.asked.last().initial.toInt(), 2);
  // Three kinds of answer in turn: index 1 yields items[1], a text yields itself, and 5 lies
  // beyond the last index, 2, so it ends like a cancel.
  ui.values = {1, QString("третий"), 5};
  EXPECT_EQ(ChooseFromList(items, "Выбор", ""), "второй");
  EXPECT_EQ(ChooseFromList(items, "Выбор", ""), "третий");
  EXPECT_EQ(ChooseFromList(items, "Выбор", ""), "-");  // no such index
  // Index 0 is confirmed on an empty list, where it points at nothing: the result must still be
  // "-", and the starting selection is -1, not 0.
  ui.values = {0};
  EXPECT_EQ(ChooseFromList({}, "Выбор", ""), "-");
  EXPECT_EQ(ui.asked.last().initial.toInt(), -1);
}

TEST(InputValueTest, ChooseRegisterIndexesTheRegisterList) {
  TScriptedUI ui;
  // The register list is shared by the whole program. It is emptied here for a known start, and
  // again at the end so that the demo registers do not reach other tests.
  ClearFRList();
  ui.values = {0};
  EXPECT_EQ(ChooseRegister("Касса", ""), -1);  // an empty list, even on OK
  RegisterList().Add(std::make_unique<TDemoFR>("Штрих"));
  RegisterList().Add(std::make_unique<TDemoFR>("АТОЛ"));
  // An invalid QVariant is no choice at all. The default "АТОЛ" was found at index 1 and
  // preselected, yet the result is -1, so the default does not stand in for a missing answer.
  ui.values = {QVariant()};
  EXPECT_EQ(ChooseRegister("Касса", "АТОЛ"), -1);
  EXPECT_EQ(ui.asked.last().initial.toInt(), 1);
  // The names of the register list, in its order.
  EXPECT_EQ(ui.asked.last().request.Params.value("Items").toStringList(), (QStringList{"Штрих", "АТОЛ"}));
  ui.values = {1};
  EXPECT_EQ(ChooseRegister("Касса", ""), 1);
  ClearFRList();
}

TEST(InputValueTest, QuantityPriceAsksAgainUntilBothAreNumbers) {
  TScriptedUI ui;
  QString quantity = "1", price = "10";
  // The first pair fails on its price "x", so the same call asks a second time and takes the next
  // pair. One refused pair gives one message.
  ui.values = {QStringList{"2", "x"}, QStringList{"2", "3,5"}};
  EXPECT_TRUE(InputQuantityPrice(quantity, price));
  EXPECT_EQ(quantity, "2");
  EXPECT_EQ(price, "3,5");
  EXPECT_EQ(ui.Texts(), QStringList{"Некорректное значение"});
  EXPECT_EQ(ui.asked[1].initial.toStringList(), (QStringList{"2", "x"}));  // what was typed stays
  // "y" is refused, the queue is then empty and the second question is cancelled. The caller's
  // quantity keeps the "2" of the first call, because typed text is handed back only on success.
  ui.values = {QStringList{"y", "1"}};  // then cancelled
  EXPECT_FALSE(InputQuantityPrice(quantity, price));
  EXPECT_EQ(quantity, "2");
  // The result names the first bad field: 0 for none, 1 for the quantity, 2 for the price. An
  // empty text is not a number, while a zero price is accepted.
  EXPECT_EQ(CheckQuantityPrice("1 000,5", "0"), 0);
  EXPECT_EQ(CheckQuantityPrice("", "0"), 1);
  EXPECT_EQ(CheckQuantityPrice("1", "a"), 2);
}

TEST(InputValueTest, ChoosePodrGivesTheRowId) {
  TScriptedUI ui;
  TPodrList list;  // ID, KPP, NAME, ADDRESS, FSRAR_ID
  list.Add({"", "770101001", "ООО Ромашка", "", ""});
  list.Add({"5", "770102001", "Магазин 1", "", ""});
  // Row 1 gives its ID "5", row 0 gives its empty ID, and the third call finds no answer and gives
  // "-". Callers must therefore keep "" and "-" apart: the first is a choice, the second a cancel.
  ui.values = {1, 0};
  EXPECT_EQ(ChoosePodr(list), "5");
  // This reference points into ui.asked, so it is read before the next ChoosePodr adds an entry
  // and possibly moves the list's storage.
  const auto& request = ui.asked.last().request;
  EXPECT_EQ(request.Prompt, "Выберите подразделение");
  EXPECT_EQ(request.Params["Items"].toStringList(),
            (QStringList{"ООО Ромашка КПП 770101001", "Магазин 1 КПП 770102001"}));
  EXPECT_EQ(ui.asked.last().initial.toInt(), 0);
  EXPECT_EQ(ChoosePodr(list), "");  // the organisation itself
  EXPECT_EQ(ChoosePodr(list), "-");
}

// The program's dialogs behind the scripted message boxes.
class TQtValuesUI : public TScriptedUI {
 public:
  // Value requests go to the real dialog and ui.values is not consulted. The call returns only
  // when that dialog closes, which is why the tests below queue their clicks with a timer first.
  bool AskValue(const TValueRequest& request, QVariant& value) override {
    return AskValueQt(request, value);
  }
};

TEST(InputValueDialog, ScanClosesInputMark) {
  TQtValuesUI ui;
  quint32 now = 1000;
  // The clock is replaced by a lambda that refers to the local variable, so it has to be taken out
  // again before the test returns.
  SetTickSource([&] { return now; });
  const QString mark = QString("22N0000") + QString(61, u'7');
  ASSERT_EQ(mark.size(), 68);
  // A zero timer fires once the dialog runs its event loop. It must be set before InputMark, which
  // does not return while the dialog is open.
  QTimer::singleShot(0, [&] {
    TFormInputValue* form = FormInputValue();
    ASSERT_TRUE(form->isVisible());
    ASSERT_NE(form->Scanner, nullptr);
    // The 68 keys come 2 ticks apart, moving the clock from 1000 to 1136. The capital N is sent
    // with Shift, as a keyboard would do it.
    for (QChar c : mark) {
      now += 2;
      QTest::keyClick(form->Edit1, c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
    // No button is pressed: the jump of 100 ticks after the last key has to end the scan, and only
    // that lets InputMark return.
    now += 100;  // the scanner's own timer ends the scan
  });
  EXPECT_EQ(InputMark("Сканируйте или введите марку", ""), mark);
  EXPECT_EQ(FormInputValue()->width(), 300);
  SetTickSource({});
}

TEST(InputValueDialog, EscCancelsAndWidthFollowsTheRequest) {
  TQtValuesUI ui;
  QTimer::singleShot(0, [] {
    TFormInputValue* form = FormInputValue();
    EXPECT_EQ(form->Edit1->text(), QString(60, u'x'));
    EXPECT_FALSE(form->ComboBox1->isVisible());
    QTest::keyClick(form->Edit1, Qt::Key_Escape);
  });
  EXPECT_EQ(InputText("Текст", QString(60, u'x')), "");
  EXPECT_EQ(FormInputValue()->width(), 700);
}

TEST(InputValueDialog, DatePickerKeepsItsDateAlsoAfterACancel) {
  TQtValuesUI ui;
  InputDatePickerDate = QDate();
  QDate shown;
  QTimer::singleShot(0, [&] {
    TFormInputValue* form = FormInputValue();
    shown = form->DateTimePicker1->date();
    EXPECT_FALSE(form->Edit1->isVisible());
    form->DateTimePicker1->setDate(QDate(2024, 5, 6));
    // The new date is set and then the dialog is rejected. The call returns an invalid date, yet
    // the next showing starts with 06.05.2024.
    form->reject();
  });
  EXPECT_FALSE(InputDate("Дата").isValid());
  EXPECT_EQ(shown, QDate::currentDate());  // first use: today
  EXPECT_EQ(FormInputValue()->width(), 200);
  QTimer::singleShot(0, [&] {
    shown = FormInputValue()->DateTimePicker1->date();
    FormInputValue()->btnOk->click();
  });
  EXPECT_EQ(InputDate("Дата"), QDate(2024, 5, 6));
  EXPECT_EQ(shown, QDate(2024, 5, 6));
}

// Every value dialog has a title of its own, never the program's file name.
TEST(InputValueDialog, EveryValueDialogHasATitle) {
  TQtValuesUI ui;
  const struct {
    const char* what;
    std::function<void()> ask;
    std::function<QDialog*()> form;
    const char* title;
  } cases[] = {{"a value", [] { (void)InputText("Текст", ""); }, [] { return FormInputValue(); }, "Ввод значения"},
               {"a quantity and a price",
                [] {
                  QString quantity, price;
                  (void)InputQuantityPrice(quantity, price);
                },
                [] { return FormPodbor(); }, "Ввод количества и цены"}};
  for (const auto& c : cases) {
    QString title;
    QTimer::singleShot(0, [&] {
      QDialog* d = c.form();
      // The marker text makes the title comparison fail readably if another form was opened. The
      // reject that follows is needed in either case, as c.ask() waits for the dialog to close.
      title = d->isVisible() ? d->windowTitle() : QStringLiteral("<not shown>");
      d->reject();
    });
    c.ask();
    EXPECT_EQ(title, c.title) << c.what;
  }
}

TEST(InputValueDialog, QuantityPriceStaysOpenOnABadNumber) {
  TQtValuesUI ui;
  // Only the price is wrong, so the refusal has to leave the focus in Edit2.
  QString quantity = "2", price = "x";
  QTimer::singleShot(0, [&] {
    TFormPodbor* form = FormPodbor();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks have to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
    QTest::keyClick(form->Edit1, Qt::Key_Return);  // Enter in Edit1: on to Edit2
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
    QTest::keyClick(form->Edit2, Qt::Key_Return);  // tries OK
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ui.LastText(), "Некорректное значение");
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
    form->Edit2->setText("5,5");
    QTest::keyClick(form->Edit2, Qt::Key_Return);
  });
  EXPECT_TRUE(InputQuantityPrice(quantity, price));
  EXPECT_EQ(price, "5,5");
}

// "Ввод значения", "Ввод количества и цены" and "Найти" belong to the window
// they were asked from while they run, so they cannot fall behind it; they
// stand where they always stood: the value dialogs over that window, "Найти"
// in the middle of the screen.
TEST(InputValueDialog, DialogsBelongToTheWindowTheyAreAskedFrom) {
  TTestProgram p;
  TQtValuesUI ui;
  QMainWindow main;
  // A small window near the corner keeps its centre away from the screen's. The check for more
  // than 50 pixels makes sure that the two expected positions cannot be confused within the
  // tolerance of 4.
  main.setGeometry(20, 30, 320, 240);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  const QPoint overMain = main.frameGeometry().center();
  const QPoint screenMiddle = main.screen()->availableGeometry().center();
  ASSERT_GT((overMain - screenMiddle).manhattanLength(), 50);
  const struct {
    const char* title;
    std::function<void()> ask;
    QPoint centre;
  } cases[] = {
      {"Ввод значения", [] { (void)InputText("Текст", ""); }, overMain},
      {"Ввод количества и цены",
       [] {
         QString quantity, price;
         (void)InputQuantityPrice(quantity, price);
       },
       overMain},
      {"Найти",
       [] {
         TSearchAnswer answer;
         (void)FormInputSearchInfo()->Ask({.Captions = {"Наименование"}}, answer);
       },
       screenMiddle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    QPointer<QDialog> shown;
    QWindow* owner = nullptr;
    QPoint centre;
    QTimer::singleShot(0, [&] {
      shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!shown) return;
      // The owner and the position are read while the dialog is open, because the owner is
      // released on closing.
      owner = shown->windowHandle() ? shown->windowHandle()->transientParent() : nullptr;
      centre = shown->geometry().center();
      shown->reject();
    });
    c.ask();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), c.title);
    EXPECT_EQ(owner, main.windowHandle());
    // The tolerance is a Manhattan length: 2 pixels off in both directions still passes, 3 in both
    // does not.
    EXPECT_LE((centre - c.centre).manhattanLength(), 4) << centre.x() << "," << centre.y();
    // Made once and reused: it is nobody's once closed.
    EXPECT_EQ(shown->windowHandle()->transientParent(), nullptr);
  }
}

}  // namespace
