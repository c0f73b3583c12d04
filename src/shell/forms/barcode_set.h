#pragma once
// TFormBarCodeSet: the scanner set-up dialog, which learns the scanner's
// settings from one test scan.
#include <QDialog>

#include "shell/barcode_set.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

class TFormBarCodeSet : public QDialog {
  Q_OBJECT
 public:
  explicit TFormBarCodeSet(QWidget* parent = nullptr);
  ~TFormBarCodeSet() override;

  QLabel* Label4;
  QLineEdit* Edit1;  // interval
  QWidget* UpDown1;
  QLineEdit* Edit2;  // suffix
  QLineEdit* Edit3;  // prefix
  QLineEdit* Edit4;  // the learned barcode
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QLabel* Image1;
  QTimer* Timer1;

  TScannerLearner Learner;
  bool AutoSave = false;
  bool ShowKeyboardMode = false;

  void FormShow();
  // One key of the form, before any control; key becomes 0.
  void FormKeyDown(int& key);
  void Timer1Timer();
  void Button1Click();
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StepInterval(int delta);
};

TFormBarCodeSet* FormBarCodeSet();
