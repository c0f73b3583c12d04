#pragma once
// TStartForm: the first-run window of the accounting main window.
#include <QDialog>

class QLabel;
class QPushButton;

class TStartForm : public QDialog {
  Q_OBJECT
 public:
  explicit TStartForm(QWidget* parent = nullptr);

  QLabel* StaticText1;
  QPushButton* btnLoadDecl;
  QPushButton* Button1;
  // 0 = load a declaration, 1 = enter the data by hand.
  int Choice = 0;

  void btnLoadDeclClick();
  void Button1Click();
};
