#pragma once
// TFormRMK: the cash-register workplace window.
#include <QMainWindow>

class TFormRMK : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormRMK(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool shown_ = false;
};
