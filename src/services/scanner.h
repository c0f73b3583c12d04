#pragma once
// Keyboard-wedge barcode scanners: settings, key codes and the collecting
// of a scan. A scanner types like a keyboard, only
// faster: TScanner watches the key presses of one form, collects a fast burst
// of keys and hands it to the form's callback as one scan; keys typed by hand
// reach the focused control after the pause, all of them and in order, and
// an Enter that ends a scan reaches nothing. Key codes are Windows virtual key
// codes, which do not depend on the keyboard layout, so a scan typed while the
// Russian layout is on still yields Latin letters and digits.
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "core/settings.h"

class QKeyEvent;

using WordArr = QVector<quint16>;

// Class-wide settings shared by every scanner.
extern int ScanInterval;     // longest pause between two keys of one scan, ms
extern WordArr PrefixCodes;  // keys the scanner sends before a code
extern WordArr SuffixCodes;  // keys the scanner sends after a code
constexpr int MinScanLength = 6;
constexpr int ScanTimerInterval = 10;

// The scanner's settings.
inline constexpr TSettingKey kSettingBarcodeInterval{"SYSTEM", "", "BARCODE_INTERVAL"};
inline constexpr TSettingKey kSettingBarcodePrefix{"SYSTEM", "", "BARCODE_PREFIX"};
inline constexpr TSettingKey kSettingBarcodeSuffix{"SYSTEM", "", "BARCODE_SUFFIX"};
inline constexpr TSettingKey kSettingScannerOff{"RMK", "", "SCANNER_OFF"};  // "1": keyboard mode

// "#13#10" -> {13, 10}; pieces that are not integers are skipped.
WordArr ParseKeyCodeList(const QString& text);
bool IsKeyInList(int key, const WordArr& codes);
void LoadScannerSettings();
// Does nothing unless intervalText is an integer.
void SaveScannerSettings(const QString& intervalText, const QString& prefixText,
                         const QString& suffixText);
bool IsScannerConfigured();
// The set-up dialog (shell/forms/barcode_set.cpp); True when closed with OK.
bool ShowScannerSetup(bool autoSave, bool showKeyboardMode);

// The millisecond tick count the scanner times keys with. Tests install
// their own clock; an empty function restores the system one.
using TTickSource = std::function<quint32()>;
quint32 GetTickCount();
void SetTickSource(TTickSource source);

// Virtual key codes of Qt key events.
// From the layout-independent key code of X11 and Wayland (evdev code + 8); 0 when unknown.
int VirtualKeyFromXkbKeycode(quint32 keycode);
// From Qt's key value; Cyrillic letters and Russian-layout punctuation give
// the code of the key they lie on. 0 when unknown.
int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The virtual key code of an event, from its native codes where the platform
// gives them, else from its Qt key.
int VirtualKeyOf(const QKeyEvent& event);
// The character a text key appends to a scan.
QChar TextKeyChar(int key, bool shift);

// The key-collecting part of a scanner, free of widgets: TScanner
// (services/forms/scanner_hook.h) feeds it the key presses of one form.
// The keys of a burst are held back from the focused control until the
// burst ends; typed by hand, they then go on to it before any key typed
// after them, each once and in the order typed.
class TScanKeys {
 public:
  using TScanEvent = std::function<void(const QString& code)>;
  // The form's own key-down handling; it sees key = 0 for held keys and
  // may set key to 0 itself to keep a key from the focused control.
  using TKeyDownEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

  TScanKeys(TScanEvent onScan, TKeyDownEvent savedKeyDown)
      : SavedKeyDown(std::move(savedKeyDown)), OnScan(std::move(onScan)) {}
  virtual ~TScanKeys() { *alive_ = false; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

  // One key-down of the form (key is a virtual key code); key becomes 0 when
  // the scanner holds it back. A key the keyboard repeats because it is held
  // down is typing, never part of a scan.
  void KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift, bool autoRepeat = false);
  // The end-of-scan check, run by the timer every 10 ms.
  void TimerTick();
  void StripPrefixSuffix();

  QString Buffer;
  quint32 LastKeyTime = 0;
  quint16 LastKey = 0;  // 0: no burst in progress, nothing held
  TKeyDownEvent SavedKeyDown;
  TScanEvent OnScan;

 protected:
  // How KeyDown dealt with the key it was given last.
  enum class THeld {
    No,         // it went on to the control
    ScanKey,    // held as a key of the burst
    Passenger,  // held only to keep its place behind the keys before it
  };
  // Sends the oldest held key on to the focused control; the scanner lets it
  // through, the form's own handling sees it. Keys of the burst are dropped
  // instead when the burst was a scan (withScanKeys off). False when no key
  // is held. The key may close the form and destroy the scanner: the caller
  // looks at alive_.
  virtual bool SendHeldKey(bool withScanKeys) = 0;
  // The end-of-scan timer runs only while the scanner is enabled.
  virtual void SetTimerRunning(bool running) = 0;

  THeld held_ = THeld::No;
  bool enabled_ = true;
  // False once the scanner is destroyed.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  // Ends the burst in progress: a scan when it is long enough and not
  // typing, otherwise its keys go on. False when the scanner was destroyed.
  bool EndBurst(bool typing);
  void Hold(int& key);

  bool sending_ = false;  // held keys are on their way to the control
};
