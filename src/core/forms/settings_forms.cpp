// The settings operations that read or fill widgets: list boxes, grids,
// window geometry and the states of input controls.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"

namespace {

// These two subsection names are the link between saving and loading; changing one leaves rows
// already stored under it unread.
const QString kSize = QStringLiteral("SIZE");
const QString kControls = QStringLiteral("CONTROLS");

// A grid cell has no item until one is set. The grid takes ownership of the new item.
void SetCell(QTableWidget* grid, int row, int col, const QString& text) {
  QTableWidgetItem* item = grid->item(row, col);
  if (!item) grid->setItem(row, col, new QTableWidgetItem(text));
  else item->setText(text);
}

QString CellText(QTableWidget* grid, int row, int col) {
  QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text() : QString();
}

int AppendRow(QTableWidget* grid) {
  int row = grid->rowCount();
  // Adds the row with empty cells, which is why callers fill it through SetCell.
  grid->setRowCount(row + 1);
  return row;
}

// An editor that lives inside another control (a spin box's or a combo box's
// line edit) is saved through its owner, never on its own.
bool IsInnerEdit(const QWidget* w) {
  QWidget* parent = w->parentWidget();
  return parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent));
}

// The saved state of one control; False for controls whose state is not kept.
bool ControlState(QWidget* w, QString& state) {
  if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
    // Only the date is kept; the time of day is not stored, and setDate leaves it alone on
    // restoring.
    state = DateToText(date->date());
    return true;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (IsInnerEdit(edit)) return false;
    state = edit->text();
    return true;
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
    state = edit->toPlainText();
    return true;
  }
  if (auto* edit = qobject_cast<QTextEdit*>(w)) {
    state = edit->toPlainText();
    return true;
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    state = combo->currentText();
    return true;
  }
  if (auto* check = qobject_cast<QCheckBox*>(w)) {
    state = BoolToStr01(check->isChecked());
    return true;
  }
  return false;
}

// The counterpart of ControlState: the two must agree on the text form of each kind of control.
// Signals are not blocked, so change handlers run as values come back.
void RestoreControlState(QWidget* w, const QString& state) {
  if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
    QDate d;
    // Text that does not read as a date leaves the control as it was.
    if (TryTextToDate(state, d)) date->setDate(d);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(state);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
    edit->setPlainText(state);
  } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
    edit->setPlainText(state);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A combo box that is not editable keeps its choice when no entry has this text.
    combo->setCurrentText(state);
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    // Anything but "1" unchecks the box.
    check->setChecked(state == QLatin1String("1"));
  }
}

}  // namespace

void TSettingsForms::LoadNamesToItems(QListWidget* listBox, const QString& section, const QString& subsection) {
  QStringList names;
  LoadNames(section, subsection, names);
  listBox->clear();
  listBox->addItems(names);
}

void TSettingsForms::LoadSectionToGrid(QTableWidget* grid, const QString& section, const int (&columns)[3],
                                  bool reset) {
  // Without reset the rows are added below those already in the grid.
  if (reset) grid->setRowCount(0);
  TQueryPtr q =
      dm->OpenSQLFmt(QStringLiteral("SELECT subsection, name, value FROM settings WHERE section=\"%s\""), {section});
  for (q->First(); !q->Eof(); q->Next()) {
    int row = AppendRow(grid);
    // columns[k] is the grid column for field k of the SELECT: {2, 0, 1} puts the subsection in
    // column 2, the name in 0 and the value in 1.
    for (int k = 0; k < 3; ++k) SetCell(grid, row, columns[k], q->Field(k).AsString());
  }
}

void TSettingsForms::LoadSubsectionToGrid(QTableWidget* grid, const QString& section, const QString& subsection,
                                     const int (&columns)[2], bool reset) {
  if (reset) grid->setRowCount(0);
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT name, value FROM settings WHERE section=\"%s\" AND subsection=\"%s\""),
      {section, subsection});
  for (q->First(); !q->Eof(); q->Next()) {
    int row = AppendRow(grid);
    // columns[0] receives the name and columns[1] the value.
    SetCell(grid, row, columns[0], q->Field(0).AsString());
    SetCell(grid, row, columns[1], q->Field(1).AsString());
  }
}

// Updates the value where the name is already in the grid and adds a row where it is not; rows
// without a stored setting stay. A grid with A=1, B=2 and settings B=5, C=7 ends as A=1, B=5, C=7.
void TSettingsForms::MergeSubsectionToGrid(QTableWidget* grid, const QString& section, const QString& subsection,
                                      const int (&columns)[2]) {
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT name, value FROM settings WHERE section=\"%s\" AND subsection=\"%s\""),
      {section, subsection});
  for (q->First(); !q->Eof(); q->Next()) {
    const QString name = q->Field(0).AsString();
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r) {
      // Names are compared with case, and the first matching row is taken, so a second row of the
      // same name keeps its value.
      if (CellText(grid, r, columns[0]) == name) {
        row = r;
        break;
      }
    }
    if (row < 0) {
      row = AppendRow(grid);
      SetCell(grid, row, columns[0], name);
    }
    SetCell(grid, row, columns[1], q->Field(1).AsString());
  }
}

void TSettingsForms::SaveFormSize(QWidget* form) {
  if (FormSizeSavingOff) return;
  // The object name is the key of the stored rows, so forms that share a name share their bounds,
  // and renaming a form loses them.
  const QString section = form->objectName();
  TUnitOfWork work;
  // Clearing first matters for MAXIMIZED: it is written only when it holds, and an old row would
  // make a window since restored open maximised.
  dm->ExecSQLFmt("DELETE FROM settings WHERE section=\"%s\" AND subsection=\"%s\"", {section, kSize}, false);
  auto insert = [&](const QString& name, const QString& value) {
    dm->ExecSQLFmt("INSERT INTO settings (section, subsection, name, value) VALUES (\"%s\", \"%s\", \"%s\", \"%s\")",
                   {section, kSize, name, value}, false);
  };
  if (form->isMaximized()) insert(QStringLiteral("MAXIMIZED"), QStringLiteral("TRUE"));
  // The position is that of the frame and the size that of the inside, matching move() and
  // resize() in LoadFormSize.
  insert(QStringLiteral("TOP"), QString::number(form->y()));
  insert(QStringLiteral("LEFT"), QString::number(form->x()));
  insert(QStringLiteral("HEIGHT"), QString::number(form->height()));
  insert(QStringLiteral("WIDTH"), QString::number(form->width()));
  try {
    // Inside an active batch this function does not commit on its own.
    if (TSettingsBatch::Active())
      work.Release();
    else
      work.Commit();
  } catch (const EDatabaseError&) {
    // The rows stay in the open transaction; a later commit may still save them.
  }
}

void TSettingsForms::LoadFormSize(QWidget* form) {
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT name, value FROM settings WHERE section=\"%s\" AND subsection=\"%s\""),
      {form->objectName(), kSize});
  // With nothing stored these zeros fail the size test below, and the form keeps its bounds.
  int top = 0, left = 0, height = 0, width = 0;
  for (q->First(); !q->Eof(); q->Next()) {
    const QString name = q->Field(0).AsString();
    if (name == QLatin1String("MAXIMIZED")) {
      // A maximised window ignores its stored bounds: the function returns before they are
      // applied.
      form->setWindowState(form->windowState() | Qt::WindowMaximized);
      return;
    }
    int v = 0;
    // An unreadable number counts as 0; for a width or height that fails the size test below.
    if (!TryStrToInt(q->Field(1).AsString(), v)) v = 0;
    if (name == QLatin1String("WIDTH")) width = v;
    else if (name == QLatin1String("TOP")) top = v;
    else if (name == QLatin1String("LEFT")) left = v;
    else if (name == QLatin1String("HEIGHT")) height = v;
  }
  // Bounds are judged on the screen they were stored on, where that screen is still there.
  QScreen* screen = QGuiApplication::screenAt(QPoint(left, top) + QPoint(width / 2, 20));
  // The point tested lies halfway along the top, 20 pixels down: LEFT 2000, TOP 50 and WIDTH 800
  // give (2400, 70). When no screen holds it, the bounds are judged on the primary one.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // The limits below count from the screen's own corner. On a screen that starts at x 1920, LEFT
  // 2000 becomes 80, and move() adds the corner back. With a height of 1080, top may be from -10
  // to 980.
  top -= s.top();
  left -= s.left();
  // Bounds from another monitor or a smaller screen would put the window out of reach.
  if (top >= -10 && top <= s.height() - 100 && left >= -10 && left <= s.width() - 100 && height > 100 &&
      height <= s.height() && width > 100 && width <= s.width()) {
    form->move(s.left() + left, s.top() + top);
    form->resize(width, height);
    // Stored from a screen with more room (or without its frame): the frame
    // and the panels of this one are left room for.
    FitToScreen(form);
  }
}

void TSettingsForms::SaveControls(QWidget* form) {
  const QString section = form->objectName();
  TUnitOfWork work;
  // Removes the states of all controls first, so one since renamed or removed leaves no row
  // behind.
  dm->ExecSQLFmt("DELETE FROM settings WHERE section=\"%s\" AND subsection=\"%s\"", {section, kControls}, false);
  const QList<QWidget*> controls = form->findChildren<QWidget*>();
  for (QWidget* w : controls) {
    QString state;
    // The name is the key for restoring, so unnamed controls cannot be kept. Inner edits, which Qt
    // may have named, are turned away by ControlState.
    if (w->objectName().isEmpty() || !ControlState(w, state)) continue;
    dm->ExecSQLFmt("INSERT INTO settings (section, subsection, name, value) VALUES (\"%s\", \"%s\", \"%s\", \"%s\")",
                   {section, kControls, w->objectName(), state}, false);
  }
  // Unlike in SaveFormSize, an error from the commit is passed to the caller.
  work.Commit();
}

void TSettingsForms::LoadControls(QWidget* form) {
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT name, value FROM settings WHERE section=\"%s\" AND subsection=\"%s\""),
      {form->objectName(), kControls});
  for (q->First(); !q->Eof(); q->Next()) {
    const QString name = q->Field(0).AsString();
    // findChild with an empty name matches any child, so such a row would land in an arbitrary
    // widget.
    if (name.isEmpty()) continue;
    // Searches at any depth and returns one widget, so saved controls need names unique within the
    // form. A name no longer on the form is skipped.
    QWidget* w = form->findChild<QWidget*>(name);
    if (w) RestoreControlState(w, q->Field(1).AsString());
  }
}
