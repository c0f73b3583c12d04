#pragma once
// TFormAtolSettings: sets up one listed ATOL register, its device half beside
// the half every listed-register dialog shares.
#include <QDialog>

class QPushButton;
class TAtol;
class TAtolDeviceHalf;
class TFRCommonHalf;

class TFormAtolSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAtolSettings(QWidget* parent = nullptr);

  TAtol* FR = nullptr;  // the register edited, not owned; set before showing
  TAtolDeviceHalf* Device;
  TFRCommonHalf* Common;
  QPushButton* btnOk;
  QPushButton* Button2;  // "Закрыть"

  void FormShow();
  // "ОК": the checks, then everything into the register and its settings.
  bool FormCloseQuery();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The dialog of the listed register name: the one of RegisterList, or a new
// one added to it. True after "ОК".
bool ShowAtolSettings(QWidget* parent, const QString& name);
