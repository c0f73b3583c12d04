/*
 * Collects fast key presses into barcode scans and turns platform key events into key codes that
 * do not depend on the layout. KeyDown holds text, prefix and suffix keys back while Buffer
 * gathers their characters; a pause longer than ScanInterval closes the burst, noticed by
 * TimerTick or by the next KeyDown. EndBurst then hands the code to OnScan or releases the held
 * keys to the control. A nonzero LastKey marks an open burst, and sending_ marks the release under
 * way. The interval and both key lists are globals, so saving new settings affects running
 * scanners at once.
 */
#include "services/scanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <utility>

#include "core/keys.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/settings.h"

int ScanInterval = 50;
WordArr PrefixCodes;
WordArr SuffixCodes;

namespace {

TTickSource& TickSource() {
  static TTickSource source;
  return source;
}

// Counts from the first call, not from system start, and wraps after about 49.7 days, so only
// differences between two readings mean anything.
quint32 SystemTickCount() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return quint32(clock.elapsed());
}

}  // namespace

quint32 GetTickCount() { return TickSource() ? TickSource()() : SystemTickCount(); }

void SetTickSource(TTickSource source) { TickSource() = std::move(source); }

// A piece is closed at each # and once more at the end of the text. For "#13#10" the first #
// closes an empty piece, which adds nothing, the second adds 13 and the final close adds 10.
WordArr ParseKeyCodeList(const QString& text) {
  WordArr codes;
  QString piece;
  auto close = [&] {
    int value = 0;
    if (!piece.isEmpty() && TryStrToInt(piece, value)) codes.append(quint16(value));
    piece.clear();
  };
  for (QChar c : text) {
    if (c == u'#')
      close();
    else
      piece += c;
  }
  close();
  return codes;
}

bool IsKeyInList(int key, const WordArr& codes) {
  for (quint16 code : codes)
    if (code == key) return true;
  return false;
}

void LoadScannerSettings() {
  ScanInterval = TSettings::GetInt(kSettingBarcodeInterval, 50);
  PrefixCodes = ParseKeyCodeList(TSettings::GetValue(kSettingBarcodePrefix));
  SuffixCodes = ParseKeyCodeList(TSettings::GetValue(kSettingBarcodeSuffix));
}

// The interval is parsed before anything is stored, so a bad number leaves both the settings and
// the globals untouched. The texts are stored as given; the parsed forms go to the globals, which
// saves a reload.
void SaveScannerSettings(const QString& intervalText, const QString& prefixText,
                         const QString& suffixText) {
  int interval = 0;
  if (!TryStrToInt(intervalText, interval)) return;
  TSettings::SetValue(kSettingBarcodeInterval, intervalText);
  TSettings::SetValue(kSettingBarcodePrefix, prefixText);
  TSettings::SetValue(kSettingBarcodeSuffix, suffixText);
  ScanInterval = interval;
  PrefixCodes = ParseKeyCodeList(prefixText);
  SuffixCodes = ParseKeyCodeList(suffixText);
}

// -1 stands for "no interval stored", so a stored -1 counts as not configured too. Keyboard mode
// alone is also a finished configuration.
bool IsScannerConfigured() {
  return TSettings::GetInt(kSettingBarcodeInterval, -1) != -1 ||
         TSettings::GetBool(kSettingScannerOff, false);
}

// ---------------------------------------------------------------------------
// Virtual key codes

int VirtualKeyFromXkbKeycode(quint32 keycode) {
  // Indexed by the evdev code (xkb keycode - 8): the physical key, whatever the layout.
  static const quint8 table[] = {
      0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 189, 187, 8,   9,    // 0-15
      'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221, 13,  17,  'A', 'S',  // 16-31
      'D', 'F', 'G', 'H', 'J', 'K', 'L', 186, 222, 192, 16,  220, 'Z', 'X', 'C', 'V',  // 32-47
      'B', 'N', 'M', 188, 190, 191, 16,  106, 18,  32,  20,  112, 113, 114, 115, 116,  // 48-63
      117, 118, 119, 120, 121, 144, 145, 103, 104, 105, 109, 100, 101, 102, 107, 97,   // 64-79
      98,  99,  96,  110, 0,   0,   226, 122, 123, 0,   0,   0,   0,   0,   0,   0,    // 80-95
      13,  17,  111, 44,  18,  0,   36,  38,  33,  37,  39,  35,  40,  34,  45,  46,   // 96-111
      0,   0,   0,   0,   0,   0,   0,   19,  0,   0,   0,   0,   0,   91,  92,  93,   // 112-127
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 128-143
  };
  // Must come before the subtraction, which would wrap around for an unsigned keycode below 8.
  if (keycode < 8) return 0;
  quint32 evdev = keycode - 8;
  if (evdev >= sizeof(table)) return 0;
  // Keycode 38 gives index 30, the entry 'A'. Zero entries are keys without a mapping, and
  // VirtualKeyOf then falls back to the Qt key.
  return table[evdev];
}

int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers & Qt::KeypadModifier;
  // Qt's values for digits and Latin letters equal the virtual key codes, so they pass unchanged;
  // only keypad digits move, 5 becoming 96 + 5 = 101.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  // Has to run before the general switch, where the same Qt keys mean main-block keys: an asterisk
  // there is Shift+8 and yields '8', on the keypad VK_MULTIPLY.
  if (keypad) {
    switch (qtKey) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period:
      case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Shifted digits of the US layout, and "№" of the Russian one.
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign:
    case 0x2116: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    // Punctuation keys of the US layout.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: break;
  }
  // Russian layout letters: the key of the same place in the US layout.
  static const QString cyrillic = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
  // Parallel to cyrillic: both hold 33 entries in the same order, and a change to one needs the
  // same change in the other. Ф is at index 12 and gives 'A'.
  static const quint8 latin[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6,
                                 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7,
                                 'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_3};
  // Qt's special keys lie above 0xFFFF; cut down to 16 bits they could pass for an unrelated
  // character.
  if (qtKey > 0 && qtKey <= 0xFFFF) {
    int i = cyrillic.indexOf(QChar(char16_t(qtKey)).toUpper());
    if (i >= 0) return latin[i];
  }
  return 0;
}

int VirtualKeyOf(const QKeyEvent& event) {
#ifdef Q_OS_WIN
  if (event.nativeVirtualKey() != 0) return int(event.nativeVirtualKey() & 0xFFFF);
#else
  // Native scan codes are read as xkb keycodes only on these two platforms; elsewhere the Qt key
  // decides. The platform is asked once, on the first call.
  static const bool xkbCodes = QGuiApplication::platformName() == u"xcb" ||
                               QGuiApplication::platformName().startsWith(u"wayland");
  if (xkbCodes && event.nativeScanCode() != 0) {
    int key = VirtualKeyFromXkbKeycode(event.nativeScanCode());
    if (key != 0) return key;
  }
#endif
  return VirtualKeyFromQtKey(event.key(), event.modifiers());
}

// Follows the US layout whatever layout is on. Shift picks the upper sign or a capital letter, so
// 65 gives 'a' or 'A', while digits stay digits even with Shift.
QChar TextKeyChar(int key, bool shift) {
  switch (key) {
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    case VK_OEM_3: return shift ? u'~' : u'`';
    case VK_OEM_4: return shift ? u'{' : u'[';
    case VK_OEM_5: return shift ? u'|' : u'\\';
    case VK_OEM_6: return shift ? u'}' : u']';
    case VK_OEM_7: return shift ? u'"' : u'\'';
    default: break;
  }
  QChar c{char16_t(key)};
  return shift ? c : c.toLower();
}

// ---------------------------------------------------------------------------
// TScanKeys

void TScanKeys::SetEnabled(bool value) {
  // enabled_ starts out true, so SetEnabled(true) on a new object returns here without calling
  // SetTimerRunning.
  if (value == enabled_) return;
  enabled_ = value;
  SetTimerRunning(enabled_);
}

// Decides in order: keys arriving during a release queue up behind it; an overdue burst is closed;
// then the key is held as part of a burst, held to keep its place, or let through. held_ tells the
// derived class which of these happened.
void TScanKeys::KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift, bool autoRepeat) {
  held_ = THeld::No;
  if (enabled_ && sending_) {
    // Typed while held keys are on their way (a window one of them opened
    // runs its own loop): it goes after them.
    held_ = THeld::Passenger;
    key = 0;
  } else if (enabled_) {
    // A busy program runs the timer late, so the key after a pause may come
    // before the burst was ended: end it first. A key held down ends it as
    // typing, together with the keys held before it.
    if (LastKey != 0 && (autoRepeat || qint64(GetTickCount() - LastKeyTime) > qint64(ScanInterval)) &&
        !EndBurst(autoRepeat))
      return;  // a key sent on closed the form
    // Read after the possible EndBurst above, so a key that came after a long pause sees no burst
    // and starts afresh.
    const bool inBurst = LastKey != 0;
    if (autoRepeat) {
      // goes to the control
    } else if (key == VK_RETURN && inBurst && !IsKeyInList(key, SuffixCodes)) {
      // Held with the burst: a scan's Enter must not act on the control
      // (open the selected row, say); after hand typing it follows the keys.
      Hold(key);
    } else if (!(shift & Qt::ControlModifier) &&
               (IsTextKey(key) || IsKeyInList(key, PrefixCodes) || IsKeyInList(key, SuffixCodes))) {
      // Prefix and suffix keys that are not text keys are held but add nothing to Buffer, so they
      // do not count towards MinScanLength.
      if (IsTextKey(key)) Buffer += TextKeyChar(key, shift & Qt::ShiftModifier);
      Hold(key);
    } else {
      // Ctrl+] is how scanners type the GS1 group separator.
      if ((shift & Qt::ControlModifier) && key == VK_OEM_6) Buffer += u'~';
      // Any other key keeps its place behind the keys held before it.
      if (inBurst) {
        // Hold is not used here: LastKey and LastKeyTime stay as they were, so such a key does not
        // prolong the burst.
        held_ = THeld::Passenger;
        key = 0;
      }
    }
  }
  // Runs for held keys as well, with key already 0.
  if (SavedKeyDown) SavedKeyDown(sender, key, shift);
}

// Opens a burst or prolongs it by restarting the pause. LastKey must be taken before key is
// cleared, as 0 would mean that no burst is open.
void TScanKeys::Hold(int& key) {
  LastKey = quint16(key);
  key = 0;
  LastKeyTime = GetTickCount();
  held_ = THeld::ScanKey;
}

void TScanKeys::TimerTick() {
  if (LastKey == 0) return;
  // Unsigned subtraction stays right when the tick count wraps: from 4294967290 to 10 is 16 ms.
  quint32 elapsed = GetTickCount() - LastKeyTime;
  // A pause equal to the interval still belongs to the burst: with 50, it ends at 51 ms.
  if (qint64(elapsed) <= qint64(ScanInterval)) return;
  EndBurst(false);
}

// Length is judged before stripping, so prefix and suffix characters in Buffer count: a
// 4-character code with 2 prefix characters is a scan.
bool TScanKeys::EndBurst(bool typing) {
  const bool scan = !typing && Buffer.size() >= MinScanLength;
  if (scan) StripPrefixSuffix();
  // Buffer and LastKey are cleared before any key or callback runs, since those may open a window
  // whose event loop calls back into this object. The local code also outlives the scanner.
  const QString code = std::exchange(Buffer, QString());
  LastKey = 0;
  // The held keys go on at once, not queued behind keys typed since. Typed
  // by hand, all of them; after a scan, the keys that were no part of it.
  const std::shared_ptr<bool> alive = alive_;
  // While this is set, KeyDown queues new keys as passengers, and the loop sends them too before
  // it ends. The local copy of alive_ is checked after each key because a member may no longer be
  // touched once the scanner is gone.
  sending_ = true;
  while (SendHeldKey(!scan))
    if (!*alive) return false;
  // Cleared before OnScan, so keys pressed in a window the callback opens are collected as usual.
  sending_ = false;
  if (scan && OnScan) {
    OnScan(code);
    if (!*alive) return false;
  }
  return true;
}

// Removes a prefix or suffix only when the whole list matches character by character. With prefix
// codes {48}, "0123456" becomes "123456".
void TScanKeys::StripPrefixSuffix() {
  const int n = PrefixCodes.size();
  if (n > 0 && Buffer.size() >= n) {
    bool match = true;
    for (int i = 0; i < n && match; ++i) match = Buffer[i].unicode() == PrefixCodes[i];
    if (match) Buffer.remove(0, n);
  }
  const int m = SuffixCodes.size();
  // Measured after the prefix is gone, so the suffix cannot match characters already removed.
  const int l = Buffer.size();
  if (m > 0 && l >= m) {
    bool match = true;
    for (int i = 0; i < m && match; ++i) match = Buffer[l - m + i].unicode() == SuffixCodes[i];
    if (match) Buffer.chop(m);
  }
}

