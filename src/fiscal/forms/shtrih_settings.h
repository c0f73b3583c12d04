#pragma once
// TFormShtrihSettings: sets up one listed Shtrih-M register, its device half
// beside the half every listed-register dialog shares.
#include <QDialog>

class QPushButton;
class TFRCommonHalf;
class TShtrih;
class TShtrihDeviceHalf;

class TFormShtrihSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormShtrihSettings(QWidget* parent = nullptr);

  TShtrih* Shtrih = nullptr;  // the register edited, not owned; set before showing
  TShtrihDeviceHalf* Device;
  TFRCommonHalf* Common;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  // "ОК": the checks, then everything into the register and its settings.
  bool FormCloseQuery();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The dialog of the listed register name: the one of RegisterList, or a new
// one added to it. True after "ОК".
bool ShowShtrihSettings(QWidget* parent, const QString& name);
