#pragma once
// TFormTTNImpSettings: "Настройки формата файла обмена", the columns and the
// delimiter of the marks file of a received waybill. OK stores them.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

class TFormTTNImpSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTTNImpSettings(QWidget* parent = nullptr);

  QLineEdit* edDiv;
  QSpinBox *udMarka, *udName, *udKol, *udAlc, *udPrice, *udSum;
  QPushButton *btnOk, *btnCancel;

  void FormShow();  // the stored settings into the inputs

 protected:
  void showEvent(QShowEvent* e) override;
  void accept() override;
};
