// Date boxes take a typed date wherever the cursor stands: after a click on
// any part, over the whole text, with or without separators.
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "services/forms/date_edit.h"
#include "support/date_click.h"

namespace {

// The form holds a plain line edit and the date box. Tests move the focus to the line edit and
// back, so that each typing starts as a fresh entry into the box.
class DateTypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&form);
    // Created before the date box because Qt's default Tab order follows creation order, and the
    // "Tab" case relies on it leading to the box.
    before = new QLineEdit(&form);
    box = new TDateEdit(&form);
    box->setDisplayFormat("dd.MM.yyyy");
    layout->addWidget(before);
    layout->addWidget(box);
    form.show();
    form.activateWindow();
    // Focus and key handling depend on an active window. A fatal failure here keeps the test body
    // from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // Owns both widgets as their parent, so the pointers below are never deleted by hand.
  QWidget form;
  QLineEdit* before = nullptr;
  TDateEdit* box = nullptr;
};

TEST_F(DateTypingTest, AWholeDateFromAnyPartOrOverTheWholeText) {
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"click on the day", [&] { ClickDatePart(box, QDateTimeEdit::DaySection); }},
      {"click on the month", [&] { ClickDatePart(box, QDateTimeEdit::MonthSection); }},
      {"click on the year", [&] { ClickDatePart(box, QDateTimeEdit::YearSection); }},
      {"Ctrl+A after a click",
       [&] {
         ClickDatePart(box, QDateTimeEdit::MonthSection);
         QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
       }},
      {"Tab",
       [&] {
         before->setFocus();
         QTest::keyClick(before, Qt::Key_Tab);
       }},
  };
  for (const auto& [way, reach] : ways) {
    // With separators, without them, with a one-digit day, and with a slash although the box
    // displays dots. All four must give 3 December 2026.
    for (const char* typed : {"03.12.2026", "03122026", "3.12.2026", "03/12/2026"}) {
      // The start date differs from the target in day, month and year, so a part that was not
      // taken from the typing shows up.
      box->setDate(QDate(2020, 1, 17));
      before->setFocus();
      reach();
      ASSERT_TRUE(box->hasFocus()) << way;
      QTest::keyClicks(box, typed);
      EXPECT_EQ(box->date(), QDate(2026, 12, 3)) << way << ", " << typed;
    }
  }
}

TEST_F(DateTypingTest, APartTypedAloneChangesThatPart) {
  // Each case starts from 17 January 2020, and the parts that were not typed must keep their
  // values.
  struct Case {
    QDateTimeEdit::Section part;
    const char* typed;
    QDate want;
  } cases[] = {
      {QDateTimeEdit::DaySection, "9", QDate(2020, 1, 9)},
      {QDateTimeEdit::DaySection, "31", QDate(2020, 1, 31)},
      {QDateTimeEdit::MonthSection, "5", QDate(2020, 5, 17)},
      {QDateTimeEdit::MonthSection, "02", QDate(2020, 2, 17)},
      {QDateTimeEdit::YearSection, "2025", QDate(2025, 1, 17)},
      {QDateTimeEdit::YearSection, "20", QDate(2020, 1, 17)},  // no year yet
  };
  for (const Case& c : cases) {
    box->setDate(QDate(2020, 1, 17));
    before->setFocus();
    ClickDatePart(box, c.part);
    QTest::keyClicks(box, c.typed);
    EXPECT_EQ(box->date(), c.want) << int(c.part) << " " << c.typed;
  }
  // A day beyond the month's end while the month is still being typed.
  box->setDate(QDate(2021, 2, 10));
  ClickDatePart(box, QDateTimeEdit::DaySection);
  QTest::keyClicks(box, "31");
  EXPECT_EQ(box->date(), QDate(2021, 2, 28));
  // The two digits of the day moved the cursor on to the month. February 2021 could show only 28,
  // but the typed 31 is remembered and returns once the month is March.
  QTest::keyClicks(box, "03");
  EXPECT_EQ(box->date(), QDate(2021, 3, 31));
}

TEST_F(DateTypingTest, TheTimeOfADateTimeBoxStaysTheBoxsOwn) {
  auto* stamp = new QDateTimeEdit(&form);
  stamp->setDisplayFormat("dd.MM.yyyy HH:mm");
  // Here the typing is attached to a plain Qt box instead of coming with TDateEdit.
  new TDateTyping(stamp);
  form.layout()->addWidget(stamp);
  stamp->setDateTime(QDateTime(QDate(2020, 1, 17), QTime(10, 45)));
  ClickDatePart(stamp, QDateTimeEdit::MonthSection);
  QTest::keyClicks(stamp, "03.12.2026");
  EXPECT_EQ(stamp->dateTime(), QDateTime(QDate(2026, 12, 3), QTime(10, 45)));
  // After the year the cursor goes on to the hours, so the "15" typed next turns 10:45 into 15:45.
  EXPECT_EQ(stamp->currentSection(), QDateTimeEdit::HourSection);
  QTest::keyClicks(stamp, "15");
  EXPECT_EQ(stamp->dateTime(), QDateTime(QDate(2026, 12, 3), QTime(15, 45)));
}

// Every date box of the program is made as one with this typing.
TEST(DateTyping, EveryDateBoxOfTheProgramTypesThisWay) {
  // Finds boxes created with new and classes derived from the Qt ones. The closing word boundary
  // keeps longer class names from matching.
  static const QRegularExpression plain(QStringLiteral(R"((new|public)\s+QDate(Time)?Edit\b)"));
  QStringList found;
  QDirIterator it(QStringLiteral(ZORNY_SOURCE_DIR), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // These two files define the program's own date box, so they may name the Qt class.
    if (path.endsWith("services/forms/date_edit.h") || path.endsWith("services/forms/date_edit.cpp")) continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    // The file is searched as one text, so a line break between the keyword and the class name
    // does not hide a match.
    if (plain.match(QString::fromUtf8(f.readAll())).hasMatch()) found << path;
  }
  EXPECT_EQ(found, QStringList());
}

}  // namespace
