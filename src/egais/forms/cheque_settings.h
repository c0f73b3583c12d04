#pragma once
// TFormChequeSettings: the settings of the cash receipt printed for EGAIS
// cheques. Its fields come with the EGAIS documents; the settings window
// only shows it.
#include <QDialog>

class TFormChequeSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormChequeSettings(QWidget* parent = nullptr);
};
