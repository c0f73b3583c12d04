#pragma once
// TFormPodbor: a quantity and a price, both of which must be numbers before
// the dialog closes with OK.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormPodbor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPodbor(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QPushButton* btnOk;

  // Shows the texts, and on OK writes the edited ones back.
  bool Ask(QString& quantity, QString& price);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

TFormPodbor* FormPodbor();
