#pragma once
// TFormChequeSettings: the settings of the receipt printed for EGAIS cheques
// and of the cheque form's input, with a test print.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFormChequeSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormChequeSettings(QWidget* parent = nullptr);

  QComboBox* ComboBox1;
  QLineEdit *Edit2, *Edit3, *Edit4, *Edit5;
  QCheckBox *cbPrinterA4, *cbDontPrint, *cbAskChequeNum, *cbScannerError;
  QPushButton *btnTest, *Button3, *Button2;

  void FormShow();
  void cbDontPrintChange();
  // The checks of "ОK"; False leaves the form open on the faulty field.
  bool CheckAndStore();
  void btnTestClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};
