#pragma once
// TMainPage: one page of the main window's notebook. Each page is a class of
// its subsystem's forms/ folder that holds its own state; the main window
// builds them from its menu table and asks them to refresh.
#include <QWidget>
#include <initializer_list>

class TMainForm;

class TMainPage : public QWidget {
  Q_OBJECT
 public:
  TMainPage(TMainForm* main, const QString& name) : QWidget(nullptr), main_(main) { setObjectName(name); }

  TMainForm* Main() const { return main_; }
  // Brings the page up to date: opens its lists, enables its buttons.
  virtual void Refresh() {}
  // False for a page that refreshes through its own before-show handler.
  virtual bool RefreshOnShow() const { return true; }
  // Whether the scanner listens while the page is shown.
  virtual bool UsesScanner() const { return false; }

 private:
  TMainForm* main_;
};

// Helpers of the pages.
// Enables or disables the widgets of those names under root (missing ones
// are skipped).
void EnableWidgets(QWidget* root, std::initializer_list<const char*> names, bool on);
