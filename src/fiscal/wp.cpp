/*
 * Draws a sales or return cheque with QPainter on the printer chosen in the settings. PrintCheque
 * opens the printer, sets PageWidth and canvas_, and hands over to DrawCheque, which works down
 * the page by passing the bottom of one DrawLine as the top of the next. The font lives in the
 * painter between lines, so the order of the lines also decides their look. Failures leave a text
 * in ErrorText, which GetErrorText hands out once.
 */
#include "fiscal/wp.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>

#include "core/misc_dates.h"
#include "core/settings.h"
#include "services/program_settings.h"
#include "services/slip_paint.h"

namespace {

const QString kPrinterError = QStringLiteral("Ошибка принтера");
const QString kCourier = QStringLiteral("Courier New");

}  // namespace

TWP::TWP() { LoadSettings(); }

// Always gives false, so an override can return it directly as its own failed result.
bool TWP::Refuse() {
  SetErrorText(QStringLiteral("Эту операцию можно выполнить только на кассовых аппаратах"));
  return false;
}

// Reading clears the text: a second call gives an empty string until another error is set.
QString TWP::GetErrorText() { return std::exchange(ErrorText, QString()); }

QDateTime TWP::GetDate() { return QDateTime(NowLocal().date(), QTime(0, 0)); }

QTime TWP::GetTime() { return NowLocal().time(); }

void TWP::LoadSettings() {
  ShopName = TSettings::GetValue(kSettingChequeShopName);
  ShopAddress = TSettings::GetValue(kSettingChequeShopAddress);
  Kpp = TSettings::GetValue(kSettingRmkKpp);
  KkmNum = TSettings::GetValue(kSettingChequeKkmNum);
  PrinterName = TSettings::GetValue(kSettingChequePrinter);
  A4 = TSettings::GetBool(kSettingChequeA4, false);
}

// Only the printer and the paper choice are written back; the shop's details are just read by
// LoadSettings.
void TWP::SaveSettings() {
  TSettings::SetValue(kSettingChequePrinter, PrinterName.trimmed());
  TSettings::SetBool(kSettingChequeA4, A4);
}

// Looks at the stored key, not at PrinterName, so a name not yet saved does not count.
bool TWP::IsConfigured() { return !TSettings::GetValue(kSettingChequePrinter).isEmpty(); }

int TWP::DrawLine(const QString& text, int top, int size, const QString& fontName, int alignment) {
  QPainter& p = *canvas_;
  QFont font = p.font();
  // Only whether fontName is empty matters, since SlipFont picks the face. Size 0 keeps the
  // current point size.
  if (!fontName.isEmpty()) font = SlipFont(size != 0 ? size : font.pointSize());
  else if (size != 0) font.setPointSize(size);
  p.setFont(font);
  const Qt::Alignment align = alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft;
  return DrawSlipBlock(p, text, top, PageWidth, align);
}

bool TWP::PrintCheque(bool isReturn, bool cash, bool /*openDrawer*/, const QString& /*customerContact*/,
                      const TDecimal& cashGiven, bool /*byRegister*/) {
  // A name that is not installed is refused: the cheque never goes to
  // another printer than the one chosen.
  const std::unique_ptr<QPagedPaintDevice> printer = PrinterByName(PrinterName);
  if (!printer) {
    SetErrorText(kPrinterError);
    return false;
  }
  // Declared after printer, so it is destroyed first and never outlives the device it paints on.
  QPainter painter;
  if (!painter.begin(printer.get())) {
    SetErrorText(kPrinterError);
    return false;
  }
  // DrawLine needs both PageWidth and canvas_, so they are set before any drawing.
  PageWidth = SlipColumnWidth(*printer, A4);
  canvas_ = &painter;
  bool ok = DrawCheque(isReturn, cash, cashGiven);
  // The receipt tape is fed past the cheque; an A4 sheet is not.
  if (ok && !A4 && !printer->newPage()) ok = false;
  // The painter is local; the pointer to it must not survive this call.
  canvas_ = nullptr;
  // Ending the painter can fail too, so its result counts towards success.
  if (!painter.end()) ok = false;
  if (!ok) SetErrorText(kPrinterError);
  return ok;
}

bool TWP::DrawCheque(bool isReturn, bool cash, const TDecimal& cashGiven) {
  auto money = [](const TDecimal& value) { return value.ToString(2) + QStringLiteral(" руб."); };
  int y = DrawLine(ShopName, 0, 10, kCourier, 1);
  y = DrawLine(QStringLiteral("ИНН:   %1").arg(Org.INN), y, 8, kCourier, 0);
  // Size 0 and no font name carry on the size 8 of the line above.
  if (!Kpp.isEmpty()) y = DrawLine(QStringLiteral("КПП:   %1").arg(Kpp), y, 0, QString(), 0);
  if (!KkmNum.isEmpty()) y = DrawLine(QStringLiteral("Касса: %1").arg(KkmNum), y, 0, QString(), 0);
  y = DrawLine(isReturn ? QStringLiteral("ВОЗВРАТ") : QStringLiteral("ПРОДАЖА"), y + 10, 12, kCourier, 1) + 10;

  int n = 1;
  TDecimal total;
  const TDecimal one = TDecimal::FromInt(1);
  for (const TChequeItem& item : ChequeItems(false)) {
    y = DrawLine(QStringLiteral("%1. %2").arg(n).arg(item.name), y, 8, kCourier, 0);
    // The product is exact: its scale is the sum of the two.
    const TDecimal sum = item.quantity.Mul(item.price, item.quantity.Scale() + item.price.Scale());
    if (item.quantity == one)
      y = DrawLine(money(item.price), y, 0, QString(), 2);
    else
      y = DrawLine(QStringLiteral("%1 * %2 =  %3").arg(item.quantity.ToString(3), money(item.price), money(sum)), y, 0,
                   QString(), 2);
    ++n;
    // Unrounded products are added: two positions of 0.5 * 99.99 are 49.995 each and make 99.99
    // together. Only money() cuts the text to two decimals.
    total += sum;
  }

  (void)DrawLine(QStringLiteral("ИТОГО"), y + 10, 10, kCourier, 0);
  // The label's bottom was dropped, so the amount starts at the same top and stands on the label's
  // row, at the right and still in size 10.
  y = DrawLine(money(total), y + 10, 0, QString(), 2);

  if (isReturn) {
    y = DrawLine(cash ? QStringLiteral("Возвращено наличными") : QStringLiteral("Возвращено на карту"), y + 10, 0,
                 QString(), 0);
  } else if (!cash) {
    y = DrawLine(QStringLiteral("Оплачено картой"), y, 0, QString(), 0);
  } else {
    // For a total of 500, cash of 300 prints 200 by card and 300 in cash; 1000 prints the cash and
    // 500 change; 500 or zero prints only that it was paid in cash.
    const TDecimal given = cashGiven.IsZero() ? total : cashGiven;
    if (given < total) {
      y = DrawLine(QStringLiteral("Картой    ") + money(total - given), y + 10, 0, QString(), 0);
      y = DrawLine(QStringLiteral("Наличными ") + money(given), y, 0, QString(), 0);
    } else if (total < given) {
      y = DrawLine(QStringLiteral("Наличными ") + money(given), y + 10, 0, QString(), 0);
      y = DrawLine(QStringLiteral("Сдача     ") + money(given - total), y, 0, QString(), 0);
    } else {
      y = DrawLine(QStringLiteral("Оплачено наличными"), y, 0, QString(), 0);
    }
  }
  (void)DrawLine(QStringLiteral("ПОДПИСЬ______________"), y + 20, 0, QString(), 0);
  return true;
}
