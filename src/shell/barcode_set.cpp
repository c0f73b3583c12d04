/*
 * Works out scanner settings from the keys of one test scan, stores them, and switches keyboard
 * mode. KeyDown sorts each key into prefix, digits or suffix and notes its time; TimerTick, called
 * again and again, decides when the scan is over and hands out the result. Both share the
 * learner's fields, which TimerTick clears once a scan has ended.
 */
#include "shell/barcode_set.h"

#include <algorithm>

#include "core/misc.h"
#include "core/settings.h"
#include "services/scanner.h"

namespace {
bool KeyboardModeOn() { return TSettings::GetBool(kSettingScannerOff, false); }
}  // namespace

void TScannerLearner::Reset() {
  LearnKeyTime = -1;
  LearnDigits.clear();
  LearnPrefix.clear();
  LearnSuffix.clear();
  std::fill(std::begin(DigitGaps), std::end(DigitGaps), 0);
  DigitCount = 0;
}

bool TScannerLearner::KeyDown(int key, qint64 now) {
  bool started = false;
  qint64 gap = 0;
  if (LearnKeyTime == -1) {
    LearnKeyTime = now;
    started = true;
  } else {
    gap = now - LearnKeyTime;
    LearnKeyTime = now;
  }
  if (IsDigitKey(key)) {
    // The first digit's gap is left out, since it belongs to the prefix or to nothing. The upper
    // bound keeps a longer run of digits inside the array.
    if (DigitCount >= 1 && DigitCount <= 13) DigitGaps[DigitCount] = int(gap);
    ++DigitCount;
    LearnDigits += DigitKeyToChar(key);
  } else if (LearnDigits.isEmpty()) {
    LearnPrefix += u'#' + QString::number(key);
  } else if (LearnDigits.size() == 13) {
    // Other keys between the digits are dropped, and a digit after the suffix makes the count 14,
    // so the scan fails.
    LearnSuffix += u'#' + QString::number(key);
  }
  return started;
}

TScannerLearner::TResult TScannerLearner::TimerTick(qint64 now, QString& interval, QString& prefix,
                                                    QString& suffix, QString& digits) {
  // More than 500 ticks without a key end the scan.
  if (LearnKeyTime == -1 || now - LearnKeyTime <= 500) return Waiting;
  TResult result = NotThirteenDigits;
  if (LearnDigits.size() == 13) {
    int sum = 0;
    for (int i = 1; i <= 13; ++i) sum += DigitGaps[i];
    // Thirteen digits 10 apart have 12 gaps, sum 120, interval 60; 2 apart the sum is 24 and its
    // half, 12, is raised to 30.
    interval = QString::number(std::max(sum / 2, 30));
    prefix = LearnPrefix;
    suffix = LearnSuffix;
    digits = LearnDigits;
    result = Learned;
  }
  Reset();
  return result;
}

QString KeyboardModeButtonCaption(bool showKeyboardMode) {
  return showKeyboardMode && KeyboardModeOn() ? QStringLiteral("Включить")
                                              : QStringLiteral("Не работает");
}

bool SaveScannerSetup(bool showKeyboardMode, const QString& interval, const QString& prefix,
                      const QString& suffix) {
  if (showKeyboardMode && KeyboardModeOn()) {
    if (!AskYesNo(QStringLiteral("Сканер используется в режиме клавиатуры. Отменить клавиатурный режим?")))
      return false;
    TSettings::SetValue(kSettingScannerOff, "0");
  }
  SaveScannerSettings(interval, prefix, suffix);
  return true;
}

void ToggleKeyboardMode() {
  if (KeyboardModeOn()) {
    TSettings::SetValue(kSettingScannerOff, "0");
  } else {
    TSettings::SetValue(kSettingScannerOff, "1");
    ShowMsg(QStringLiteral("Сканер переключен в клавиатурный режим!"));
  }
}
