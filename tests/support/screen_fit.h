#pragma once
// Windows on a 1280×720 screen: what of a shown window lies outside it or
// is cut, for the screen-fit tests of the shell and the cash workplace.
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

constexpr QSize kSmallScreen(1280, 720);

// The enabled buttons of window that lie outside it, by object name or text
// (a button in a scrolled area counts by its area).
QStringList ButtonsOutside(QWidget& window);

// Texts window shows cut: a button narrower than its text, a header section
// of a list narrower than its title, a report grid's header cell narrower
// than its longest word or lower than its wrapped title.
QStringList TextsCut(QWidget& window);

// Shows window at the screen's size and lists, for each of its views
// (select(i) shows view i and names it) and each tab of every tab widget a
// view shows, whatever does not fit: a minimum beyond the screen, a window
// that did not keep the screen's size, a button outside, a text cut.
QStringList WindowMisfits(QWidget& window, int views, const std::function<QString(int)>& select);
