#include "refbooks/barcode_utils.h"

bool IsNotInStoreBarcode(const QString& code) { return !code.startsWith(QLatin1Char('2')); }

bool CalcCheckDigit(const QString& digits, QChar& check) {
  const int n = digits.size();
  if (n != 7 && n != 11 && n != 12) return false;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    const QChar c = digits[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    // Weights 3 and 1 alternate from the right, the rightmost data digit weighing 3.
    sum += (c.unicode() - '0') * (((n - 1 - i) % 2 == 0) ? 3 : 1);
  }
  check = QChar('0' + (10 - sum % 10) % 10);
  return true;
}

bool IsValidBarcode(const QString& code) {
  QString digits = code;
  digits.remove(QLatin1Char(' '));
  const int n = digits.size();
  if (n != 8 && n != 12 && n != 13) return false;
  QChar check;
  return CalcCheckDigit(digits.left(n - 1), check) && check == digits[n - 1];
}
