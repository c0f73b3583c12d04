#pragma once
// Windows on a 1280×720 screen: what of a shown window lies outside it or
// is cut, for the screen-fit tests of the shell and the cash workplace.
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QScreen;
class QWidget;

constexpr QSize kSmallScreen(1280, 720);

// The screen of kSmallScreen the windows are tried on: the second screen of
// the tests' offscreen platform (tests/fixtures/offscreen_screens.json).
QScreen* SmallScreen();

// Puts window on the small screen where a window manager may place it (its
// top-left corner, less its title bar, 40 pixels down) at its designed size.
void PlaceOnSmallScreen(QWidget& window);

// Where window lies beyond the available part of its screen with its frame
// (the frame as the program's own WindowFrameMargins reckons it); empty when
// it lies within.
QString OffScreen(const QWidget& window);

// The enabled buttons of window that lie outside it, by object name or text
// (a button in a scrolled area counts by its area).
QStringList ButtonsOutside(QWidget& window);

// Texts window shows cut: a button narrower than its text, a header section
// of a list narrower than its title, a report grid's header cell narrower
// than its longest word or lower than its wrapped title.
QStringList TextsCut(QWidget& window);

// Shows window on the small screen as the program does (fitting windows to
// their screen) and says how it changed size once it reached the screen:
// a window manager places a window at the size it has then, and a window
// that grows after its placement is put back where it stood before it, its
// title bar possibly above the screen. Empty when it kept its size.
QString ShowOnSmallScreen(QWidget& window);

// Shows window on the small screen, the program fitting windows to their
// screen as it does, and lists what does not fit: the window as first shown
// beyond the screen with its frame or grown once on it; then, at the largest size the screen
// leaves it with its frame, for each of its views (select(i) shows view i and
// names it) and each tab of every tab widget a view shows: a minimum beyond
// that room, a window that did not keep that size, a button outside, a text
// cut.
QStringList WindowMisfits(QWidget& window, int views, const std::function<QString(int)>& select);
