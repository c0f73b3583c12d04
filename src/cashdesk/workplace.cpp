/*
 * Answers small questions for the cash workplace from settings, the screen, an organisation or
 * scanned text, without touching a window. The functions are independent of each other, and nearly
 * all work purely from their arguments. Shared state exists only for the keyboard layouts:
 * KeyboardLayouts returns an installed service or a built-in default, and SetKeyboardLayouts
 * chooses between them. For weight barcodes, IsWeightBarcode tests the fixed digits of a pattern,
 * while SplitWeightBarcode reads its letter places without making that test itself.
 */
#include "cashdesk/workplace.h"

#include <QProcess>
#include <cmath>

#include "core/datamodule_records.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"

// Picks the page first, so it holds even when the window size is then rejected. Resolution 2 on a
// 1920x1080 screen gives page 1 in a 1280x800 window; resolution 3 on a 1366x768 screen gives page
// 1 full screen.
TRmkLayout RmkLayoutFor(int resolution, const QSize& screen) {
  static const QSize kSizes[] = {{0, 0},       {1024, 600},  {1280, 800},  {1366, 768}, {1600, 1080},
                                 {1600, 1200}, {1920, 1080}, {1920, 1200}, {1920, 1080}, {1920, 1200}};
  TRmkLayout result;
  if (resolution < 0 || resolution > 9) return result;
  result.layout = resolution <= 7 ? 1 : 2;
  const QSize size = kSizes[resolution];
  // A size is only worth a window when the screen is larger in some direction
  // and not smaller in either.
  if (resolution == 0 || screen.width() < size.width() || screen.height() < size.height() || screen == size)
    return result;
  result.fullScreen = false;
  result.size = size;
  return result;
}

bool RmkScaled() {
  const QString stored = TSettings::GetValue(kSettingRmkScale);
  if (!stored.isEmpty()) return TSettings::GetBool(kSettingRmkScale, true);
  const int resolution = TSettings::GetInt(kSettingRmkResolution, -1);
  return resolution < 8 || resolution > 10;
}

QString RmkClockText(const QDateTime& now) {
  // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 moves Sunday to index 0.
  static const char* const kDays[] = {"воскресенье", "понедельник", "вторник", "среда",
                                      "четверг",     "пятница",     "суббота"};
  const QDate d = now.date();
  const QTime t = now.time();
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return QStringLiteral(" %1:%2 %3 %4.%5.%6")
      .arg(two(t.hour()), two(t.minute()), QString::fromUtf8(kDays[d.dayOfWeek() % 7]), two(d.day()),
           two(d.month()), two(d.year() - 2000));
}

QString RmkOrgText(const TOrg& org) {
  if (org.INN.size() == 10)
    return QStringLiteral("%1 ИНН %2 КПП %3   ").arg(org.NAME, org.INN, org.KPP);
  return QStringLiteral("%1 ИНН %2   ").arg(org.NAME, org.INN);
}

QString WithTrailingSlash(const QString& dir) {
  return dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/';
}

bool IsWeightBarcode(const QString& pattern, const QString& code) {
  const QString c = code.trimmed();
  if (c.size() != 13) return false;
  bool compared = false;
  for (int i = 0; i < pattern.size(); ++i) {
    if (!pattern[i].isDigit()) continue;
    if (i >= c.size() || c[i] != pattern[i]) return false;
    compared = true;
  }
  return compared;
}

// With pattern "22GGGGGWWWWWC", code "2200123004567" gives goods code "123" and weight digits
// "456". A zero is dropped only while its part is still empty, so a part made up of zeros stays
// empty.
void SplitWeightBarcode(const QString& pattern, const QString& code, QString& goodsCode, QString& weightDigits) {
  goodsCode.clear();
  weightDigits.clear();
  const QString c = code.trimmed();
  for (int i = 0; i < pattern.size() && i < c.size(); ++i) {
    QString* part = pattern[i] == u'G' ? &goodsCode : pattern[i] == u'W' ? &weightDigits : nullptr;
    if (!part || (part->isEmpty() && c[i] == u'0')) continue;
    part->append(c[i]);
  }
}

QString CashierText(const QString& name, const QString& inn, QString& message) {
  message.clear();
  if (inn.isEmpty())
    message = QStringLiteral("Не указан ИНН кассира. Указать его можно в настройках");
  else if (inn.size() != 12 || !IsValidINN(inn))
    message = QStringLiteral("Неверно указан ИНН кассира. Исправить его можно в настройках");
  return message.isEmpty() ? inn + u'&' + name : name;
}

bool IsFractionalQuantity(const QString& text) {
  double value = 0;
  if (!TryTextToFloat(text, value)) return false;
  return value - std::trunc(value) > 0.001;
}

namespace {
// A borrowed pointer: the installed object must live until SetKeyboardLayouts replaces it.
TKeyboardLayouts* installedLayouts = nullptr;
}

TKeyboardLayouts& KeyboardLayouts() {
  static TKeyboardLayouts defaultLayouts;
  return installedLayouts ? *installedLayouts : defaultLayouts;
}

void SetKeyboardLayouts(TKeyboardLayouts* layouts) { installedLayouts = layouts; }

bool StartSupportProgram(const QString& path) { return QProcess::startDetached(path, {}); }
