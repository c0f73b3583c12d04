#pragma once
// Window-free parts of the cash workplace: the layout rule of RMK/RESOLUTION,
// the clock and organisation texts of the status bar, the weight tests of the
// cheque code, and the keyboard-layout service.
#include <QDateTime>
#include <QSize>
#include <QString>

#include "core/settings.h"

struct TOrg;

inline constexpr TSettingKey kSettingRmkResolution{"RMK", "", "RESOLUTION"};
inline constexpr TSettingKey kSettingRmkScale{"RMK", "", "SCALE"};
inline constexpr TSettingKey kSettingFrType{"FR", "", "TYPE"};
inline constexpr TSettingKey kSettingRmkCheqNum{"RMK", "", "CHEQ_NUM"};
// The register opens the cash drawer with every cheque.
inline constexpr TSettingKey kSettingRmkOpenDrawer{"RMK", "", "OPEN_DRAWER"};

// Register types of FR/TYPE.
enum TFrType { frDemo = 0, frShtrih = 1, frViki = 2, frAtol = 3, frWinPrinter = 4, frList = 5 };

// The page (1 the normal one, 2 the large one) and the window size for
// RMK/RESOLUTION on a screen of the given size; fullScreen leaves size empty.
struct TRmkLayout {
  int layout = 2;
  bool fullScreen = true;
  QSize size;
};
TRmkLayout RmkLayoutFor(int resolution, const QSize& screen);
// Whether the form scales itself to the screen's dots per inch: RMK/SCALE,
// when not stored on unless RMK/RESOLUTION is 8, 9 or 10.
bool RmkScaled();

// " hh:mm <day name> dd.MM.yy" of the clock panel.
QString RmkClockText(const QDateTime& now);
// The organisation panel: name, INN and, for a 10-digit INN, the KPP.
QString RmkOrgText(const TOrg& org);
// The folder with a trailing "/" (an empty one stays empty).
QString WithTrailingSlash(const QString& dir);

// A 13-character code matching every digit of the pattern at its place.
bool IsWeightBarcode(const QString& pattern, const QString& code);
// The goods code ("G" places) and the weight digits ("W" places) of a
// weight barcode, each without leading zeros.
void SplitWeightBarcode(const QString& pattern, const QString& code, QString& goodsCode, QString& weightDigits);

// The cashier as the registers print it: the INN, "&" and the name for a
// valid 12-digit INN, else the name alone; message then says what to mend
// (empty when nothing is wrong).
QString CashierText(const QString& name, const QString& inn, QString& message);

// A quantity text whose fractional part exceeds 0.001 (goods sold by weight).
bool IsFractionalQuantity(const QString& text);

// The system keyboard layouts as the workplace uses them (1049 Russian,
// 1033 English). This platform has no per-thread layout the program may
// switch, so the default service remembers the layout last asked for; tests
// install one of their own.
class TKeyboardLayouts {
 public:
  virtual ~TKeyboardLayouts() = default;
  virtual int Active() { return active_; }
  virtual void Activate(int layout) { active_ = layout; }
  virtual void ActivateNext() { active_ = active_ == 1049 ? 1033 : 1049; }
  virtual bool CapsLock() { return capsLock_; }
  // A Caps Lock press and release.
  virtual void ToggleCapsLock() { capsLock_ = !capsLock_; }

 private:
  int active_ = 1049;
  bool capsLock_ = false;
};
TKeyboardLayouts& KeyboardLayouts();
// Installs layouts (not owned); nullptr restores the default service.
void SetKeyboardLayouts(TKeyboardLayouts* layouts);

// Starts the remote-support program without a shell; False when it did not start.
bool StartSupportProgram(const QString& path);
