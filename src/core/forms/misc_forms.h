#pragma once
// Routines that act on the controls of a window, draw into grid cells,
// print a list of lines and open files or addresses with the desktop.
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QEvent;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QPainter;
class QPrinter;
class QWidget;

// The component name of a button and the embedded image it shows.
struct TBtnPic {
  QString Button;
  QString Picture;
};

// Gives each named button of form its picture (push and tool buttons, and
// line edits with a button). A missing component raises "Не найден компонент "
// with its name; the pairs after it are not processed.
void SetButtonGlyphs(QWidget* form, const QList<TBtnPic>& pictures);

// A push button with its component name.
QPushButton* MakeNamedButton(QWidget* parent, const char* name, const QString& text);

// The "ОК" and "Отмена" buttons of a dialog (named btnOk and btnCancel,
// wired to accept and reject), in a row aligned to the right.
QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);

// Runs a window's opening. When it raises, says why and, in the next turn
// of the event loop, runs cleanup and closes the window as cancelled (past
// the window's own close questions).
void OpenOrReject(QDialog* dialog, const std::function<void()>& open, const std::function<void()>& cleanup);

// True for a key press of Enter without modifiers: the document forms move
// the focus to the next control with it.
bool IsPlainEnter(const QEvent* e);

// Sets the state without running the box's change handlers.
void SetCheckedSilently(QCheckBox* box, bool state);

// Every control below parent at any depth: for each direct child, first the
// controls below it, then the child itself.
QList<QWidget*> GetAllControls(QWidget* parent);

// Enables or disables the input controls among the children of parent:
// edits, list boxes, plain push buttons, check boxes and combo boxes; other
// containers are descended into.
void DisableInputs(QWidget* parent, bool disable);

// Empties edits, clears check boxes and unselects combo boxes below parent.
void ClearInputs(QWidget* parent);

// The rectangle the text of a grid cell is drawn into: the cell inset by its
// 3-pixel margin as the alignment asks, collapsed when it turned inside out.
QRect CellTextRect(const QRect& cell, int alignment);
// Draws text into a grid cell clipped to CellTextRect; an empty one draws nothing.
void DrawCellText(QPainter& painter, const QRect& cell, const QString& text, int alignment);

// pixels × screen dots-per-inch / 96, rounded half away from zero.
qint64 ScaleToScreenDpi(int pixels);
qint64 ScaleToScreenDpi(int pixels, int dpi);

// Asks for a printer and prints the lines, word-wrapped, in a fixed-pitch font.
void PrintStrings(const QStringList& lines);
// Prints on a printer that is already chosen.
void PrintStringsTo(QPrinter& printer, const QStringList& lines);

// What a window manager's frame takes around a window's inside when the
// platform cannot say yet (before the first show) or draws less: a title bar
// and thin borders.
constexpr QMargins kFrameAllowance(8, 32, 8, 8);
// The frame around a top-level window: on each side the larger of what the
// platform reports for it and kFrameAllowance; a frameless window has none.
QMargins WindowFrameMargins(const QWidget* window);
// What window takes on the screen with its frame (WindowFrameMargins).
QRect FrameOnScreen(const QWidget* window);
// Where the inside of window may lie: the available geometry of its screen
// (less panels and docks) less its frame.
QRect WindowRoom(const QWidget* window);
// Shrinks window to its room and moves it, frame included, onto the
// available part of its screen; a maximised or full-screen window is left
// as it is, and so is a window that fits.
void FitToScreen(QWidget* window);
// Fits every window and dialog to its screen as it is shown (FitToScreen),
// from now until RemoveScreenFit; installing twice installs once.
void InstallScreenFit();
void RemoveScreenFit();

// Opens a file, folder or web address with the desktop's program for it.
void ShellOpen(const QString& target);
