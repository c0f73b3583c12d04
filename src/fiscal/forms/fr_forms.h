#pragma once
// The per-kind pieces of the register forms: each register kind ("SHTRIH",
// "VIKI", "ATOL", ...) plugs in the driver's own controls, which its settings
// dialog and the workplace settings tab share, and the dialog that sets up a
// listed register of that kind. A kind registers its pieces at start-up.
#include <QString>
#include <QWidget>
#include <functional>

class QDate;
class QLineEdit;
class QSpinBox;
class TFR;

// The driver's own controls of one register kind (port, rate, passwords, ...).
class TFRDeviceHalf : public QWidget {
 public:
  using QWidget::QWidget;
  // Fills the controls from the register's settings and, where the half
  // shows it, the device's state; it never links the register.
  virtual void LoadFrom(TFR& fr) = 0;
  // Whether the half shows the device's state and clock and has its own
  // "Определить" and clock buttons; the tab around it then shows none of its
  // own, and leaves linking the register to Link.
  virtual bool OwnsDevice() const { return false; }
  // With OwnsDevice: the kind's part of preparing the tab: its warnings and
  // link flags, then the link or the search, asking at most once. Whether
  // the register is linked.
  virtual bool Link(TFR& /*fr*/) { return false; }
  // Checks the controls before "ОК"; on a refusal says why, focuses the
  // control and gives false.
  virtual bool CheckInput() = 0;
  // Hands the controls' values to the register; its SaveSettings stores them.
  virtual void StoreTo(TFR& fr) = 0;
  // Shows the device's state again after a control talked to it; set by the
  // tab that shows the half.
  std::function<void()> RefreshDevice;
};

using TFRDeviceHalfMaker = std::function<TFRDeviceHalf*(QWidget* parent)>;
// An empty maker takes the kind out again.
void SetFRDeviceHalfMaker(const QString& kind, TFRDeviceHalfMaker maker);
// Null when the kind has none.
TFRDeviceHalf* MakeFRDeviceHalf(const QString& kind, QWidget* parent);

// Opens the settings dialog of a listed register (its FRLIST name); true after "ОК".
using TFRDialog = std::function<bool(QWidget* parent, const QString& name)>;
// An empty dialog takes the kind out again.
void SetFRDialog(const QString& kind, TFRDialog dialog);
bool HasFRDialog(const QString& kind);
// False when the kind has no dialog.
bool ShowFRDialog(const QString& kind, QWidget* parent, const QString& name);

// Pieces the register forms share.
// An up-down; its edit is named editName when one is given.
QSpinBox* MakeFRUpDown(QWidget* parent, const char* name, const char* editName, int min, int max, int step);
// A read-only text of the device's state.
QLineEdit* MakeFRShown(QWidget* parent, const char* name);
// "Открыть смену": opens the shift and says how it went.
void OpenFRShiftAndTell(TFR& fr);
// "Изменить": the time typed ("hh:mm:ss") on the day chosen into the
// register's clock, with "Дата изменена!" or why not when tell is set. False
// when the time is no time (said, nothing sent).
bool SetFRDateTimeFrom(TFR& fr, const QDate& day, const QString& time, bool tell);
