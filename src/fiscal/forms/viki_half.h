#pragma once
// The Viki Print register's own controls: its serial port, rate and
// password, the periodic link check, the fiscal-storage option and the link
// test and service command. The device tab around it (fr_device_tab.h) adds
// the device's state and clock; the register's settings dialog and the
// workplace settings' Viki Print tab both show that tab.
#include "fiscal/forms/fr_forms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TViki;

class TVikiDeviceHalf : public TFRDeviceHalf {
  Q_OBJECT
 public:
  explicit TVikiDeviceHalf(QWidget* parent = nullptr);

  QComboBox* edVikiPort;  // the system's ports; any name or path may be typed
  QComboBox* cbVikiRate;
  QLineEdit* edVikiPassword;
  QCheckBox* cbVikiCheckConnection;
  QSpinBox* udVikiCheckInterval;  // its edit is edVikiCheckInterval
  QCheckBox* cbVikiUse_FN;
  QPushButton* btnVikiConnect;
  QPushButton* btnVikiConnect1;  // "Услуги"

  void LoadFrom(TFR& fr) override;
  bool CheckInput() override { return true; }
  void StoreTo(TFR& fr) override;

  void btnVikiConnectClick();
  void btnVikiConnect1Click();
  void cbVikiCheckConnectionChange();

 private:
  // The port and rate of the controls into the register.
  void StoreLink(TViki& fr);
  TViki* fr_ = nullptr;
};
