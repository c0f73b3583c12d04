#include "support/date_click.h"

#include <QLineEdit>
#include <QTest>

void ClickDatePart(QDateTimeEdit* box, QDateTimeEdit::Section part) {
  int index = 0;
  while (index < box->sectionCount() && box->sectionAt(index) != part) ++index;
  auto* line = box->findChild<QLineEdit*>();
  // The parts are the runs of digits of the text, in the order of the sections.
  const QString text = line->text();
  int at = 0;
  for (int run = 0; at < text.size(); ++run) {
    while (at < text.size() && !text[at].isDigit()) ++at;
    if (run == index) break;
    while (at < text.size() && text[at].isDigit()) ++at;
  }
  line->setCursorPosition(at + 1);
  const QPoint point = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  line->setCursorPosition(0);
  QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, point);
}
