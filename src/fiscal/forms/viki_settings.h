#pragma once
// TFormVikiSettings: sets up one listed Viki Print register: the device tab
// of the kind (its link controls, state and clock) beside the half every
// listed-register dialog shares.
#include <QDialog>

class QPushButton;
class TFRCommonHalf;
class TFRDeviceTab;
class TViki;
class TVikiDeviceHalf;

class TFormVikiSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormVikiSettings(QWidget* parent = nullptr);

  TViki* Viki = nullptr;  // the register edited, not owned; set before showing
  TFRDeviceTab* Device;
  TVikiDeviceHalf* Half;  // Device's link controls; null without the kind's maker
  TFRCommonHalf* Common;
  QPushButton* btnOpenSession;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  void btnOpenSessionClick();
  // "ОК": the checks, then everything into the register and its settings.
  bool FormCloseQuery();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The dialog of the listed register name: the one of RegisterList, or a new
// one added to it. True after "ОК".
bool ShowVikiSettings(QWidget* parent, const QString& name);
