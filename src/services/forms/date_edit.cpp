#include "services/forms/date_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// What people type between the parts of a date.
bool IsSeparator(QChar c) { return c == u'.' || c == u',' || c == u'/' || c == u'-'; }

}  // namespace

TDateTyping::TDateTyping(QDateTimeEdit* edit)
    : QObject(edit), edit_(edit), line_(edit->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
  edit->installEventFilter(this);
  if (line_) line_->installEventFilter(this);
}

bool TDateTyping::IsDatePart(int index) const {
  if (index < 0 || index >= edit_->sectionCount()) return false;
  switch (edit_->sectionAt(index)) {
    case QDateTimeEdit::DaySection:
      return true;
    case QDateTimeEdit::MonthSection:  // a month by name is typed as Qt types it
      return !edit_->displayFormat().contains(QStringLiteral("MMM"));
    case QDateTimeEdit::YearSection:
      return true;
    default:
      return false;
  }
}

int TDateTyping::FirstDatePart() const {
  for (int i = 0; i < edit_->sectionCount(); ++i)
    if (IsDatePart(i)) return i;
  return -1;
}

int TDateTyping::Width(int index) const {
  if (edit_->sectionAt(index) == QDateTimeEdit::YearSection)
    return edit_->displayFormat().contains(QStringLiteral("yyyy")) ? 4 : 2;
  return 2;
}

bool TDateTyping::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (watched == edit_) Forget();
      break;
    case QEvent::MouseButtonPress:
      if (watched == line_) Forget();
      break;
    case QEvent::MouseButtonRelease:
      // After the press has put the cursor: a plain click selects its part,
      // so that what is typed next replaces it.
      if (watched == line_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
          !line_->hasSelectedText())
        SelectPartAtCursor();
      break;
    case QEvent::KeyPress:
      if (watched == edit_) return Type(static_cast<QKeyEvent*>(event));
      break;
    default:
      break;
  }
  return false;
}

void TDateTyping::SelectPartAtCursor() {
  if (!edit_->hasFocus() || !IsDatePart(edit_->currentSectionIndex())) return;
  edit_->setSelectedSection(edit_->currentSection());
}

bool TDateTyping::Type(const QKeyEvent* key) {
  if (edit_->isReadOnly()) return false;
  const QString text = key->text();
  const bool typing = text.size() == 1 && (IsDigit(text[0]) || IsSeparator(text[0])) &&
                      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!typing) {
    // Any other key (arrows, erasing, Ctrl+A) ends the entry; Shift alone does not.
    if (key->key() != Qt::Key_Shift) Forget();
    return false;
  }
  if ((start_ < 0 || edit_->dateTime() != shown_) && !Begin()) return false;
  typed_ += text[0];
  TRead read = Read(start_);
  const int first = FirstDatePart();
  if (read.over && start_ != first) {
    // More than fits from the part clicked: a whole date, from its first part.
    start_ = first;
    read = Read(start_);
  }
  if (read.over) {
    typed_.chop(1);
    if (edit_->sectionCount() > read.at) {
      // The date is whole and a time part follows: that part is the box's own.
      Forget();
      return false;
    }
    return true;  // nowhere to put it
  }
  Show(read);
  return true;
}

bool TDateTyping::Begin() {
  const int first = FirstDatePart();
  if (first < 0) return false;
  const bool blank = !edit_->specialValueText().isEmpty() && edit_->dateTime() == edit_->minimumDateTime();
  const bool whole = line_ && line_->hasSelectedText() && line_->selectedText() == line_->text();
  const int at = blank || whole ? first : edit_->currentSectionIndex();
  if (!IsDatePart(at)) return false;
  start_ = at;
  typed_.clear();
  base_ = blank ? QDate::currentDate() : edit_->date();
  return true;
}

TDateTyping::TRead TDateTyping::Read(int from) const {
  TRead r;
  r.parts.resize(edit_->sectionCount());
  r.at = from;
  bool filled = false;  // the last part was ended by its last digit
  for (QChar c : typed_) {
    if (IsSeparator(c) && filled) {
      // A full part moved on by itself; the separator typed after it is habit.
      filled = false;
      continue;
    }
    if (!IsDatePart(r.at)) {
      r.over = true;
      break;
    }
    filled = false;
    if (IsDigit(c)) {
      r.partial += c;
      if (r.partial.size() < Width(r.at)) continue;
      filled = true;
    }
    r.parts[r.at] = r.partial;
    r.partial.clear();
    ++r.at;
  }
  return r;
}

void TDateTyping::Show(const TRead& read) {
  int year = base_.year(), month = base_.month(), day = base_.day();
  auto take = [&](int index, const QString& digits, bool ended) {
    if (digits.isEmpty()) return;
    const int value = digits.toInt();
    switch (edit_->sectionAt(index)) {
      case QDateTimeEdit::DaySection:
        if (value >= 1 && value <= 31) day = value;
        break;
      case QDateTimeEdit::MonthSection:
        if (value >= 1 && value <= 12) month = value;
        break;
      case QDateTimeEdit::YearSection:
        // Only a year typed in full: "20" of "2026" is no year yet.
        if (!ended || digits.size() != Width(index)) break;
        year = Width(index) == 4 ? value : base_.year() / 100 * 100 + value;
        break;
      default:
        break;
    }
  };
  for (int i = 0; i < read.parts.size(); ++i) take(i, read.parts[i], true);
  if (IsDatePart(read.at)) take(read.at, read.partial, false);
  const QDate date(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
  if (date.isValid() && date >= edit_->minimumDate() && date <= edit_->maximumDate()) edit_->setDate(date);
  // The part the next digit goes to stays selected; after the last one, the last.
  int select = read.at;
  if (select >= edit_->sectionCount()) select = edit_->sectionCount() - 1;
  edit_->setSelectedSection(edit_->sectionAt(select));
  shown_ = edit_->dateTime();
}

TDateEdit::TDateEdit(QWidget* parent) : QDateEdit(parent) { new TDateTyping(this); }

TDateEdit::TDateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent) { new TDateTyping(this); }
