/*
 * Keeps the hotkey table of the cash workplace and translates between key events, stored settings
 * and display text. DefaultKeyTable supplies the built-in operations; TKeySetting copies a leading
 * part of them and lays the stored keys over the defaults, and SetKey changes both the copy and
 * the settings. KeyShiftOf turns Qt's modifiers into the bits the table uses, so FindHandler and
 * FindKey can compare key and modifiers for plain equality.
 */
#include "cashdesk/keysettings.h"

#include "core/errors.h"
#include "core/keys.h"
#include "core/settings.h"

namespace {

const QString kRmk = QStringLiteral("RMK");
const QString kKeySub = QStringLiteral("KEY");
const QString kShiftSub = QStringLiteral("SHIFT");

constexpr int F(int n) { return 111 + n; }  // F1 = 112

// The key names of codes 8..123; the codes not listed have none.
QString KeyName(int key) {
  if (key >= 48 && key <= 57) return QString(QChar(key));
  if (key >= 65 && key <= 90) return QString(QChar(key));
  // Numeric keypad digits: code 101 gives '0' + 5, the same text as the main key 53.
  if (key >= 96 && key <= 105) return QString(QChar('0' + key - 96));
  if (key >= 112 && key <= 123) return QStringLiteral("F%1").arg(key - 111);
  switch (key) {
    case 8: return QStringLiteral("BS");
    case 9: return QStringLiteral("TAB");
    case 13: return QStringLiteral("Enter");
    case 16: return QStringLiteral("Shift");
    case 17: return QStringLiteral("Ctrl");
    case 18: return QStringLiteral("Alt");
    case 19: return QStringLiteral("Pause");
    case 20: return QStringLiteral("CapsLock");
    case 27: return QStringLiteral("Esc");
    case 32: return QStringLiteral("\" \"");
    case 35: return QStringLiteral("End");
    case 36: return QStringLiteral("Home");
    case 37: return QStringLiteral("◄");
    case 38: return QStringLiteral("↑");
    case 39: return QStringLiteral("►");
    case 40: return QStringLiteral("↓");
    case 45: return QStringLiteral("Insert");
    case 46: return QStringLiteral("Delete");
    case 106: return QStringLiteral("*");
    case 107: return QStringLiteral("+");
    case 108: return QStringLiteral("/");
    case 109: return QStringLiteral("-");
    case 110: return QStringLiteral(".");
    case 111: return QStringLiteral("/");
    default: return QString();
  }
}

bool IsNamedKey(int key) { return (key >= 8 && key <= 123) || (key >= 187 && key <= 190); }

}  // namespace

// An operation's name is also the name its key is stored under, so rewording one leaves its stored
// key unfound; the caption plays no part in storage.
QList<TKS> DefaultKeyTable() {
  auto e = [](const char* name, int key, int shift, const char* caption, const char* picture) {
    return TKS{QString::fromUtf8(name), quint16(key), shift, QString::fromUtf8(caption), QString::fromUtf8(picture), {}};
  };
  return {
      e("ВВОД КОЛИЧЕСТВА", F(1), 0, "кол-во", "amount"),
      e("ВВОД ЦЕНЫ", F(2), 0, "цена", "price"),
      e("СТОРНО ПОЗИЦИИ", F(3), 0, "сторно", "storno"),
      e("ЧЕК ВОЗВРАТА", F(6), 0, "возврат", "return"),
      e("ОТМЕНА ЧЕКА", F(5), 0, "отмена", "delete"),
      e("ВНИЗ", VK_DOWN, 0, "вниз", "down"),
      e("ВВЕРХ", VK_UP, 0, "вверх", "up"),
      e("ВВОД АДРЕСА ИЛИ ТЕЛЕФОНА", F(9), ksAlt, "почта", "email"),
      e("ОПЛАТА ЧЕКА НАЛИЧНЫМИ", F(12), 0, "наличные", "change"),
      e("ОПЛАТА ЧЕКА КАРТОЙ", F(11), 0, "карта", "card"),
      e("ТОЧКА", 110, 0, "", ""),
      e("СБРОС", VK_ESCAPE, 0, "сброс", "clear"),
      e("СТЕРЕТЬ СИМВОЛ", VK_BACK, 0, "стереть", "backspace"),
      e("ВВОД", VK_RETURN, 0, "ввод", "enter"),
      e("ПЕРЕКЛЮЧЕНИЕ РУССКОЙ И ЛАТИНСКОЙ РАСКЛАДКИ", F(5), ksAlt, "РУС", ""),
      e("ВВОД АКЦИЗНОЙ МАРКИ", F(7), 0, "марка", "egais"),
      e("ОТКРЫТИЕ ДЕНЕЖНОГО ЯЩИКА", F(8), 0, "ящик", "drawer"),
      e("ВНЕСЕНИЕ ДЕНЕГ", F(1), ksAlt, "внесение", "cash"),
      e("ИЗЪЯТИЕ ДЕНЕГ", F(2), ksAlt, "выплата", "funds"),
      e("ВЫБОР ТОВАРА", F(4), 0, "товар", "groceries"),
      e("НАСТРОЙКИ ПРОГРАММЫ", F(1), ksShift, "настройки", "big_tools"),
      e("НАСТРОЙКИ КНОПКИ", F(2), ksShift, "настройки кнопки", "key"),
      e("ОТОБРАЖЕНИЕ ЭКРАННОЙ КЛАВИАТУРЫ", F(3), ksShift, "клавиатура", "keyboard"),
      e("СМЕННЫЙ ОТЧЕТ С ГАШЕНИЕМ", F(10), ksShift, "Z-отчет", "zreport"),
      e("ВЫХОД ИЗ ПРОГРАММЫ", F(4), ksAlt, "выход", "exit"),
      e("ЗАПУСК ПРОГРАММЫ В ОСНОВНОМ РЕЖИМЕ", F(6), ksShift, "основной режим", "program"),
      e("X-ОТЧЕТ", F(10), ksAlt, "X-отчет", "xreport"),
      e("СКИДКА", F(9), ksCtrl, "скидка", "discount"),
  };
}

TKeySetting::TKeySetting(const QList<TKS>& table, int highIndex) {
  // highIndex is the last index taken, not a count: 27 keeps all 28 operations and -1 keeps none.
  items_ = table.mid(0, highIndex + 1);
  for (TKS& item : items_) {
    const int key = TSettings::GetInt(kRmk, kKeySub, item.name, -1);
    const int shift = TSettings::GetInt(kRmk, kShiftSub, item.name, -1);
    // -1 stands for not stored, since 0 is a real value in both places: no key, or no modifiers. A
    // key stored without its modifiers is ignored and the default pair stays whole.
    if (key != -1 && shift != -1) {
      item.key = quint16(key);
      item.shift = shift;
    }
  }
}

TKS TKeySetting::GetButton(int index) const {
  if (index < 0 || index >= items_.size())
    throw Exception(QStringLiteral("Неверный индекс настраиваемой кнопки!"));
  return items_[index];
}

// The index must lie within the table; unlike GetButton, this makes no check. Nor is another
// holder of the combination looked for: with two, the searches below return the one earlier in the
// table.
void TKeySetting::SetKey(int index, int key, int shift) {
  TKS& item = items_[index];
  item.key = quint16(key);
  item.shift = shift;
  // The narrowed value is stored, so the settings and the table hold the same key.
  TSettings::SetValue(kRmk, kKeySub, item.name, QString::number(item.key));
  TSettings::SetValue(kRmk, kShiftSub, item.name, QString::number(shift));
}

// The handler given back may be empty, as DefaultKeyTable sets none, so true alone does not mean
// it can be called. On false the caller's variable is left untouched.
bool TKeySetting::FindHandler(int key, int shift, std::function<void()>& handler) const {
  for (const TKS& item : items_)
    if (item.key == key && item.shift == shift) {
      handler = item.handler;
      return true;
    }
  return false;
}

int TKeySetting::FindKey(int key, int shift) const {
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].key == key && items_[i].shift == shift) return i;
  // Digits and letters need Alt or Ctrl, because alone or with Shift they are ordinary typing.
  // Unheld, A (65, 0) and Shift+A (65, 1) give -2 and Ctrl+A (65, 4) gives -1, while F1 gives -1
  // even without a modifier. A combination already in the table was returned above, whatever this
  // rule says.
  const bool digitOrLetter = (key >= 48 && key <= 57) || (key >= 65 && key <= 90);
  const bool realModifier = shift != 0 && shift != ksShift;
  return IsNamedKey(key) && (realModifier || !digitOrLetter) ? -1 : -2;
}

QString KeyToText(int key, int shift) {
  if (key == 0) return QString();
  QString text;
  // Key 112 with shift 3 reads "shft+alt+F1".
  if (shift & ksShift) text = QStringLiteral("shft+");
  if (shift & ksAlt) text += QStringLiteral("alt+");
  if (shift & ksCtrl) text += QStringLiteral("ctrl+");
  if (key >= 8 && key <= 123) return text + KeyName(key);
  switch (key) {
    case 187: return text + QStringLiteral("+");
    case 188: return text + QStringLiteral(",");
    case 189: return text + QStringLiteral("-");
    case 190: return text + QStringLiteral(".");
    default: return QStringLiteral("???");
  }
}

// Other Qt modifiers, such as the keypad flag, are dropped: the searches compare for equality, so
// an extra bit would keep a key from matching.
int KeyShiftOf(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ksShift;
  if (modifiers & Qt::AltModifier) shift |= ksAlt;
  if (modifiers & Qt::ControlModifier) shift |= ksCtrl;
  return shift;
}
