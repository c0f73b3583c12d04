// The Viki Print register's printing: the fiscal cheque, free text and the
// receipt of a registered EGAIS cheque.
#include "core/misc_codes.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "fiscal/viki.h"
#include "services/errorreport.h"

namespace {

// The tax index of a position by its VAT code; without VAT "3".
QByteArray TaxIndexOf(int vat, bool nds) {
  // With NDS off the VAT code is not looked at; with it on, a code outside the five cases gets the
  // same index as no VAT.
  if (!nds) return "3";
  switch (vat) {
    case vat20: return "0";
    case vat10: return "1";
    case vat0: return "2";
    case vat20_120: return "4";
    case vat10_110: return "5";
    default: return "3";
  }
}

// 2 excise or marked goods, 4 a service, 1 anything else.
QByteArray ItemKindOf(const TChequeItem& item) {
  // A mark outranks goodsKind: a marked position with kind 3 is sent as "2", not as a service.
  if (!item.markingCode.isEmpty() || !item.exciseMark.isEmpty()) return "2";
  if (item.goodsKind == u"0" || item.goodsKind == u"2" || item.goodsKind == u"5") return "2";
  if (item.goodsKind == u"3") return "4";
  return "1";
}

// "$" and two hex digits for every byte.
QByteArray DollarHex(const QByteArray& value) {
  QByteArray text;
  // toHex pads to two digits, so the bytes 0x41 0x0A become "$41$0A".
  for (const char c : value) text += '$' + QByteArray(1, c).toHex().toUpper();
  return text;
}

// The start of the error report of a mark the register refused.
QString MarkFailureType(const TChequeItem& item) {
  // An excise mark is preferred to a marking code, the same choice as the report's second argument
  // in PrintCheque.
  switch (GetCodeKind(item.exciseMark.isEmpty() ? item.markingCode : item.exciseMark)) {
    case ckExciseOld: return QStringLiteral("viki fail old alco ");
    case ckExciseNew: return QStringLiteral("viki fail new alco ");
    case ckPackMark: return QStringLiteral("viki fail tabacco ");
    default: return QStringLiteral("viki fail foot wear ");
  }
}

}  // namespace

bool TViki::PrintCheque(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                        const TDecimal& cashGiven, bool byRegister) {
  const QList<TChequeItem> items = ChequeItems(byRegister);
  // One position with a marking code refuses the whole cheque here, before this method has sent
  // anything.
  if (!USE_FN)
    for (const TChequeItem& item : items)
      if (!item.markingCode.isEmpty()) {
        SetErrorText(QStringLiteral("Для регистрации маркировки необходимо в настройках на закладке Viki Print включить "
                                    "режим Использовать функции ФН 1.05!"));
        return false;
      }
  if (!EnsureConnected()) return false;
  const QByteArray type = isReturn ? "3" : "2";
  QString taxSystem;
  if (!ChequeTaxSystem(items, taxSystem)) return false;
  QList<QByteArray> open{type, "0", CashierOem(), "0"};
  // The tax system is an optional fifth field: "1" is appended, while an empty or longer text
  // leaves four fields and the cheque still opens.
  if (taxSystem.size() == 1 && taxSystem[0] >= u'0' && taxSystem[0] <= u'5') open << taxSystem.toLatin1();
  if (!Send("30", open)) return false;

  const bool sendExciseMarks = TSettings::GetBool(kSettingAlcoMarkirovkaFr, false);
  TDecimal sum;
  for (const TChequeItem& item : items) {
    // Each position is brought to the money scale before it is added, and this sum is what the
    // payments below must cover.
    sum += item.quantity.Mul(item.price, TDecimal::kMoneyScale);
    if (USE_FN) {
      const TProductCode code = ChequeItemProductCode(item, sendExciseMarks);
      // The mark goes out just ahead of its own position's "42"; a position without a code value
      // skips this step.
      if (!code.value.isEmpty() && !Send("24", {DollarHex(code.value)})) {
        SendErrorReportText(MarkFailureType(item) + ErrorCode,
                            item.exciseMark.isEmpty() ? item.markingCode : item.exciseMark);
        SetErrorText(code.exciseMark
                         ? QStringLiteral("Не удалось зарегистрировать марку. Возможно, эта функция не активирована в "
                                          "онлайн-кассе. Отключить регистрацию марки можно в настройках на закладке "
                                          "Режимы!")
                         : QStringLiteral("Не удалось зарегистрировать марку. Возможно, эта функция не активирована в "
                                          "онлайн-кассе. Для регистрации продажи сканируйте штрихкод!"));
        return false;
      }
    }
    // The empty entries hold their places so that later fields keep their positions. Without
    // USE_FN the tax index is "3" whatever the position's VAT code.
    QList<QByteArray> params{ToOem(item.name),
                             "",
                             FormatNumber(4, item.quantity).toLatin1(),
                             FormatNumber(2, item.price).toLatin1(),
                             USE_FN ? TaxIndexOf(item.vat, NDS) : QByteArray("3"),
                             QByteArray::number(item.row),
                             "0",
                             "",
                             "",
                             ""};
    if (USE_FN) params << "4" << ItemKindOf(item);  // full payment
    if (!Send("42", params)) return false;
  }

  // Zero cashGiven means the exact amount was handed over.
  const TDecimal given = cashGiven.IsZero() ? sum : cashGiven;
  const auto pay = [this](const char* kind, const TDecimal& amount) {
    return Send("47", {kind, FormatNumber(2, amount).toLatin1(), "0", ""});
  };
  // For a sum of 500, cash given of 300 sends "0" with 300.00 and then "1" with 200.00; 1000 sends
  // a single "0" with 1000.00, the full amount handed over. The second payment is sent only if the
  // first succeeded. A card payment ignores cashGiven.
  bool paid = false;
  if (!cash)
    paid = pay("1", sum);
  else if (given < sum)
    paid = pay("0", given) && pay("1", sum - given);
  else
    paid = pay("0", given);
  if (!paid || !Send("31", {"0", ToOem(customerContact), "0"})) return false;
  // The cheque is already closed, so a drawer that does not open must not turn the result into a
  // failure.
  if (openDrawer) (void)OpenDrawer();
  return true;
}

// The text is cut by bytes after conversion, without regard to words. At width 32, 70 bytes give
// lines of 32, 32 and 6; only the short last one is padded, by 13 spaces when centred and 26 when
// right-aligned. Empty text sends no line at all.
bool TViki::PrintText(const QString& text, int alignment) {
  QByteArray rest = ToOem(text);
  const int width = LineWidth > 0 ? LineWidth : 32;
  while (!rest.isEmpty()) {
    QByteArray line = rest.left(width);
    if (rest.size() < width && alignment != 0) {
      const int room = width - int(rest.size());
      line = QByteArray(alignment == 1 ? room / 2 : room, ' ') + rest;
    }
    if (!Command("40", {line, "0"})) return false;
    rest = rest.mid(width);
  }
  return true;
}

bool TViki::PrintEgaisSlip(const TNode& reply, bool) {
  if (!EnsureConnected()) return false;
  // A document that is already open is continued instead of opening another.
  if (!IsDocumentOpen() && !Send("30", {"1", "0", CashierOem(), ""})) return false;
  // A space, because PrintText would print nothing for an empty string.
  const QString blank = QStringLiteral(" ");
  const QString url = reply.GetValue(QStringLiteral("url"));
  // The chain stops at the first failure, and the closing "31" is sent only after every part has
  // printed.
  const bool printed = PrintText(QStringLiteral("Квитанция ЕГАИС"), 1) && PrintText(blank, 0) &&
                       Send("41", {"2", "5", "60", "8", ToOem(url)}) && PrintText(blank, 0) && PrintText(url, 0) &&
                       PrintText(blank, 0) && PrintText(reply.GetValue(QStringLiteral("sign")), 0) &&
                       PrintText(blank, 0);
  return printed && Send("31", {"0", "", "0"});
}
