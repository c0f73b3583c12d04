#pragma once
// The ATOL register's own controls: the link to the driver, the passwords,
// the name length, driver 8's tax code, the driver choice and the device's
// state and clock. The register's settings dialog shows all of it; the
// workplace settings' ATOL tab shows its own state and clock and leaves
// those parts of the half hidden.
#include <QSpinBox>
#include <algorithm>

#include "fiscal/forms/fr_forms.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAtol;

// The port: a COM number from 1, "USB" (1000) or nothing (-1).
class TAtolPortBox : public QSpinBox {
  Q_OBJECT
 public:
  explicit TAtolPortBox(QWidget* parent = nullptr);
  // The port to send: USB as 1000, nothing as the lowest COM port.
  int Port() const { return value() == 1000 ? 1000 : std::max(value(), 1); }
  void stepBy(int steps) override;

 protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& pos) const override;
};

class TAtolDeviceHalf : public TFRDeviceHalf {
  Q_OBJECT
 public:
  explicit TAtolDeviceHalf(QWidget* parent = nullptr);

  TAtolPortBox* udAtolPort;  // its edit is edAtolPort
  QComboBox* cbAtolRate;
  QLineEdit* edAtolPassword;
  QLineEdit* edAtolPassword1;
  QCheckBox* cbAtolLocal;
  QPushButton* btnAtolConnect;
  QPushButton* Button7;  // the driver's own settings window
  QGroupBox* gbState;    // state and clock, hidden on the workplace settings tab
  QLineEdit* edAtolSerNomer;
  QLineEdit* edAtolError;
  QLineEdit* edAtolVersion;
  QLineEdit* edAtolState;
  QDateEdit* edDateAtol;
  QLineEdit* meTimeAtol;
  QPushButton* btnAtolChangeTime;
  QPushButton* btnCurrentTime2;
  QSpinBox* udAtolMaxLen;   // its edit is edAtolMaxLen
  QLabel* Label55;
  QSpinBox* udAtolTaxType;  // its edit is eaAtolStavka
  QCheckBox* cbAtolUse_FN;
  QPushButton* btnOpenSession;

  // Whether the half shows the device's state and clock itself.
  void SetOwnState(bool own);
  TAtol* Register() const { return fr_; }
  void SetRegister(TAtol* fr) { fr_ = fr; }

  // The link flag and the device's state.
  void LoadFrom(TFR& fr) override;
  // With "Локально" the rate must be a whole number (USB needs none).
  bool CheckInput() override;
  // The same without a word: whether the rate passes.
  bool RateAccepted() const;
  // The link, passwords, name length, tax code and driver into the register.
  void StoreTo(TFR& fr) override;

  void ShowDeviceState();
  void cbAtolLocalChange();
  void cbAtolUse_FNChange();
  void Button7Click();
  void btnAtolConnectClick();
  void btnCurrentTime2Click();
  void btnOpenSessionClick();
  void btnAtolChangeTimeClick();

 private:
  // The rate as a number, -1 for none on USB; else says so and gives false.
  bool RateOK(int& rate);
  // Port and rate of the controls into the driver.
  void SendLink(TAtol& fr, int rate);
  // After a button: the half's state, or the whole tab that holds it.
  void Refresh();
  TAtol* fr_ = nullptr;
  bool ownState_ = true;
};
