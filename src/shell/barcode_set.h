#pragma once
// Learning the scanner's settings from one test scan of a 13-digit barcode:
// the keys before the digits are its prefix, the keys after them its suffix,
// and half the time the digits took is the interval that tells a scan from
// typing.
#include <QString>

struct TScannerLearner {
  qint64 LearnKeyTime = -1;  // tick of the last key; -1 = no test scan in progress
  QString LearnDigits;
  QString LearnPrefix;
  QString LearnSuffix;
  int DigitGaps[14] = {};  // 1..13: the pauses before the 2nd to 14th digit
  int DigitCount = 0;

  void Reset();
  // One key of the test scan (Esc is handled by the dialog). True when it
  // starts a test scan, so the dialog starts its timer.
  bool KeyDown(int key, qint64 now);

  enum TResult { Waiting, Learned, NotThirteenDigits };
  // The dialog's timer check. Learned fills interval, prefix, suffix and
  // digits; either end resets the state.
  TResult TimerTick(qint64 now, QString& interval, QString& prefix, QString& suffix, QString& digits);
};

// Caption of the keyboard-mode button.
QString KeyboardModeButtonCaption(bool showKeyboardMode);
// "Сохранить": False when the user keeps keyboard mode (nothing saved).
[[nodiscard]] bool SaveScannerSetup(bool showKeyboardMode, const QString& interval, const QString& prefix,
                      const QString& suffix);
// The keyboard-mode switch.
void ToggleKeyboardMode();
