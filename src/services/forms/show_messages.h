#pragma once
// TFormMessages: the window that shows the message log once a long
// operation has finished.
#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFormMessages : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMessages(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* StaticText1;
  QPlainTextEdit* Memo1;
  QFrame* Panel2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;

  QString HeaderText;
  QStringList Lines;  // the log of the current showing

  void FormShow();
  void Button2Click();
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

TFormMessages* FormMessages();

// Shows lines under header modally (hiding the window first when it is still open).
void ShowMessagesWindow(const QString& header, const QStringList& lines);
