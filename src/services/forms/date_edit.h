#pragma once
// Date fields that take a typed date wherever the cursor stands. A bare
// QDateEdit refuses a digit that would make the part under the cursor
// invalid, so a date typed after a click or over the whole text changed
// nothing; here a click selects the part under it, and digits typed from
// there or over the whole text fill day, month and year in turn.
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLineEdit;

// The typing of the date parts of one date or date-time box, as a filter on
// the box (a child of it); time parts and every other key stay the box's own.
// A box that shows a special text at its minimum ("no date") starts a typed
// date from today.
class TDateTyping : public QObject {
  Q_OBJECT
 public:
  explicit TDateTyping(QDateTimeEdit* edit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the characters typed since the entry began give, read from part from.
  struct TRead {
    QList<QString> parts;  // by part index: the digits of each part ended so far
    int at = 0;            // the part the next digit goes to
    QString partial;       // the digits of that part so far
    bool over = false;     // more was typed than the date parts hold
  };
  bool Type(const QKeyEvent* key);
  bool Begin();
  void Forget() { start_ = -1; }
  TRead Read(int from) const;
  void Show(const TRead& read);
  bool IsDatePart(int index) const;
  int FirstDatePart() const;
  int Width(int index) const;
  void SelectPartAtCursor();

  QDateTimeEdit* edit_;
  QPointer<QLineEdit> line_;
  int start_ = -1;  // the part the entry began at; -1: none in progress
  QString typed_;   // digits and separators typed since then
  QDate base_;      // the date the entry began from
  QDateTime shown_;  // what the entry last set; any other value ends it
};

// A date box with that typing; every date field of the program is one.
class TDateEdit : public QDateEdit {
  Q_OBJECT
 public:
  explicit TDateEdit(QWidget* parent = nullptr);
  explicit TDateEdit(const QDate& date, QWidget* parent = nullptr);
};
