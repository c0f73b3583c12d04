/*
 * Declares a dialog whose buttons and clickable labels store the chosen mode, close it and report
 * the end by a signal.
 */
#pragma once
// TFormModeChoice: the working-mode window of the very first launch.
#include <QDialog>

class QLabel;
class QPushButton;

class TFormModeChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormModeChoice(QWidget* parent = nullptr);

  QLabel* StaticText1;
  QPushButton* btnRMK;
  QPushButton* btnEGAIS;
  QLabel* Label1;
  QLabel* Label2;

  void btnRMKClick();
  void btnEGAISClick();

 Q_SIGNALS:
  // Can fire twice for one closing, so a receiver must tolerate repeats.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
