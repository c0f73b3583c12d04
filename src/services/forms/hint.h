#pragma once
// TFormHint: the window of the hint pages.
#include <QDialog>

class QTextBrowser;
class QFrame;
class QPushButton;

class TFormHint : public QDialog {
  Q_OBJECT
 public:
  explicit TFormHint(QWidget* parent = nullptr);

  QTextBrowser* HtmlPanel1;
  QFrame* Panel1;
  QPushButton* Button1;
  QPushButton* Button2;

  int HintId = 0;

  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

TFormHint* FormHint();

// Shows page id modally. Without force only once a run and never once the
// user switched it off; with force always, without the switch-off button.
void ShowHintPage(int id, bool force);
