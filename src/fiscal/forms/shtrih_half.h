#pragma once
// The Shtrih-M register's own controls: the link to the driver, the device's
// state and clock, the printing options and the service actions. The
// register's settings dialog and the workplace settings' Shtrih-M tab both
// show it.
#include "fiscal/forms/fr_forms.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TShtrih;

class TShtrihDeviceHalf : public TFRDeviceHalf {
  Q_OBJECT
 public:
  explicit TShtrihDeviceHalf(QWidget* parent = nullptr);

  QSpinBox* udShtrihPort;  // its edit is edShtrihPort
  QComboBox* cbShtrihRate;
  QCheckBox* cbShtrihLocal;
  QCheckBox* cbUseLD;
  QSpinBox* udShtrihLD;
  QLineEdit* edShtrihPassword;
  QSpinBox* udShtrihTimeOut;
  QSpinBox* udShtrihMaxLen;
  QRadioButton* rbQRVar0;
  QRadioButton* rbQRVar1;
  QCheckBox* cbShtrihSetOpname;
  QCheckBox* cbShtrihUse_FN;
  QLineEdit* edShtrihSerNomer;
  QLineEdit* edShtrihState;
  QLineEdit* edShtrihVersion;
  QLineEdit* edShtrihError;
  QDateEdit* edDateShtrih;
  QLineEdit* meTimeShtrih;
  QPushButton* btnShtrihFind;
  QPushButton* btnShtrihConnect;
  QPushButton* Button1;  // the driver's properties
  QPushButton* Button8;  // QR test
  QPushButton* btnShtrihChangeTime;
  QPushButton* btnCurrentTime;
  QPushButton* btnOpenSession;

  // The register's link flags and settings and the device's state; no link.
  void LoadFrom(TFR& fr) override;
  bool OwnsDevice() const override { return true; }
  // Prepare on a Shtrih-M register.
  bool Link(TFR& fr) override;
  // The password must be a whole number.
  bool CheckInput() override;
  // The link, password and printing options into the register.
  void StoreTo(TFR& fr) override;

  // The old-driver warning, the link flags and the connection or search;
  // whether the register is linked.
  bool Prepare(TShtrih& fr);
  void ShowDeviceState();

  void btnShtrihFindClick();
  void btnShtrihConnectClick();
  void Button1Click();
  void Button8Click();
  void btnShtrihChangeTimeClick();
  void btnCurrentTimeClick();
  void btnOpenSessionClick();
  void cbShtrihLocalChange();
  void cbUseLDChange();

 private:
  bool PasswordOK();
  // Takes up the register and its link flags.
  void Bind(TShtrih& fr);
  TShtrih* fr_ = nullptr;
};
