#pragma once
// Small helpers shared by the producer, supplier and licence cards.
#include <QDialog>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

class QDate;
class QDateEdit;
class QWidget;

// Enter in an edit or box moves the focus on, as the cards' design has it.
inline bool MoveFocusOnEnter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (!watched->isWidgetType()) return false;
  static_cast<QWidget*>(watched)->nextInFocusChain()->setFocus(Qt::TabFocusReason);
  return true;
}

// Focuses the child of form named name, when there is one.
void FocusNamed(QWidget* form, const QString& name);

// A date edit that can also be empty: its minimum stands for "no date".
QDateEdit* OptionalDateEdit(QWidget* parent, const char* name);
// The edit's date, invalid when it shows "no date".
QDate OptionalDate(const QDateEdit* edit);
// Shows date, or "no date" for an invalid one.
void SetOptionalDate(QDateEdit* edit, const QDate& date);
