#pragma once
// TFormProxySettings: the proxy of the vendor and lookup services, opened
// from the settings window. The password is stored encrypted.
#include <QDialog>

#include "shell/main_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The proxy dialog of the settings window.
class TFormProxySettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProxySettings(QWidget* parent = nullptr);

  QCheckBox* cbProxy;
  QLineEdit *edAddress, *edPort, *edName, *edPassword;
  QPushButton *btnOk, *Button2;

  void FormShow();
  TProxySettings Values() const;
  void cbProxyChange();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
