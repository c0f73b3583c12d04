#pragma once
// The device tab of one single-register kind ("SHTRIH", "VIKI", "ATOL"): what
// every register offers through TFR (the link, the device's state, its
// clock), with the kind's driver controls (fr_forms.h) below when the kind
// has them. Driver controls that show the device themselves (OwnsDevice)
// stand alone: the tab then has none of its own device controls. It works
// on slot 0 of RegisterList.
#include <QString>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TFR;
class TFRDeviceHalf;

class TFRDeviceTab : public QWidget {
  Q_OBJECT
 public:
  TFRDeviceTab(const QString& kind, QWidget* parent = nullptr);

  const QString Kind;
  QLabel *lbDriverVersion = nullptr, *lbStatus = nullptr;  // Shtrih-M and ATOL
  // The tab's own device controls; null where the driver's controls show
  // the device.
  QLineEdit* edSerial = nullptr;
  QPlainTextEdit* edState = nullptr;
  QDateEdit* edDate = nullptr;
  QLineEdit* edTime = nullptr;  // hh:mm:ss
  QPushButton* btnFind = nullptr;  // "Определить": Viki Print
  QPushButton *btnCurrentTime = nullptr, *btnChangeTime = nullptr;
  TFRDeviceHalf* Half;  // null while the kind's driver brings none

  // A listed register's dialog shows the tab for that register in place of
  // slot 0 of RegisterList.
  TFR* Target = nullptr;
  // The register the tab works on: Target, or slot 0 of RegisterList when it
  // is of this kind, else null.
  TFR* Register() const;
  // Makes slot 0 of RegisterList a register of this kind (a new one in place
  // of one of another kind, through MakeFR), links it, asking to search for
  // it where the stored link fails, and refreshes. False when the kind has
  // no maker.
  bool Prepare();
  // Shows the register's settings and the device's state again; it never
  // links the register nor asks.
  void Refresh();
  // The driver controls' check before "ОК".
  bool CheckInput();
  // Hands the driver controls' values to the register and stores its settings.
  void Save();

  void btnFindClick();
  void btnCurrentTimeClick();
  void btnChangeTimeClick();

 private:
  // The state, clock and search controls of a kind whose driver shows none.
  void BuildDeviceControls(QVBoxLayout* root);
  // FindDevice under the busy cursor.
  bool FindDevice(TFR& fr);
};
