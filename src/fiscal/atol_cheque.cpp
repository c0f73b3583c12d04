// The ATOL register's printing: the fiscal cheque on either driver, free
// text and the receipt of a registered EGAIS cheque.
#include "core/misc_codes.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "fiscal/atol.h"
#include "platform/driver_object.h"
#include "services/errorreport.h"

namespace {

// LIBFPTR_PARAM_TAX_TYPE of a position; null sends none.
const char* TaxTypeOf(const TChequeItem& item, bool nds) {
  // With nds off each position goes out as TAX_NO whatever its vat. With it on, a vat outside the
  // cases gives null, and PrintCheque10 then leaves the tax parameter unset for that position.
  if (!nds) return "LIBFPTR_TAX_NO";
  switch (item.vat) {
    case vat20: return "LIBFPTR_TAX_VAT20";
    case vat10: return "LIBFPTR_TAX_VAT10";
    case vat0: return "LIBFPTR_TAX_VAT0";
    case vat20_120: return "LIBFPTR_TAX_VAT120";
    case vat10_110: return "LIBFPTR_TAX_VAT110";
    case vatNone: return "LIBFPTR_TAX_NO";
    default: return nullptr;
  }
}

// Tag 1055 of the cheque's tax system; null sends none.
const char* TaxSystemOf(const QString& taxSystem) {
  // The digit is used directly as the index, so the order of this table is the mapping: "0" gives
  // OSN, "2" gives USN_INCOME_OUTCOME, "5" gives PATENT. Reordering it would send another tax
  // system.
  static const char* const kSystems[] = {"LIBFPTR_TT_OSN",  "LIBFPTR_TT_USN_INCOME", "LIBFPTR_TT_USN_INCOME_OUTCOME",
                                         "LIBFPTR_TT_ENVD", "LIBFPTR_TT_ESN",        "LIBFPTR_TT_PATENT"};
  // Exactly one character is accepted: an empty text or "12" gives null. Below, "6" gives index 6,
  // past the six entries, and a character under '0' gives a negative index; both end as null too.
  if (taxSystem.size() != 1) return nullptr;
  const int index = taxSystem.at(0).unicode() - u'0';
  return index >= 0 && index < int(std::size(kSystems)) ? kSystems[index] : nullptr;
}

// Tag 1212, the subject of calculation: 2 excise goods, 4 service, 1 goods.
uchar SubjectOf(const TChequeItem& item) {
  // The marks are looked at before goodsKind, so an item with a pack mark or an excise mark is 2
  // even when its goodsKind is "3".
  if (!item.markingCode.isEmpty() && GetCodeKind(item.markingCode) == ckPackMark) return 2;
  if (!item.exciseMark.isEmpty()) return 2;
  if (item.goodsKind == u"0" || item.goodsKind == u"2" || item.goodsKind == u"5") return 2;
  if (item.goodsKind == u"3") return 4;
  return 1;
}

// Blanks and control characters off both ends.
QString TrimControls(const QString& text) {
  // begin and end bound a half-open range. For a space, CR, LF, "abc", LF the bounds go from 0 and
  // 7 to 3 and 6, leaving "abc". A text of blanks alone meets at begin == end and gives an empty
  // string; blanks inside the text stay.
  qsizetype begin = 0, end = text.size();
  while (begin < end && text.at(begin) <= QLatin1Char(' ')) ++begin;
  while (end > begin && text.at(end - 1) <= QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

}  // namespace

bool TAtol::PrintCheque(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                        const TDecimal& cashGiven, bool byRegister) {
  if (DriverKind == 8) return PrintCheque8(isReturn, cash, openDrawer, customerContact, cashGiven, byRegister);
  return PrintCheque10(isReturn, cash, openDrawer, customerContact, cashGiven, byRegister);
}

// Runs operatorLogin, openReceipt, one registration per item, one or two payments, closeReceipt
// and the closed check. Parameters are set before the method that uses them, so a SetParam moved
// past its Call would miss that call.
bool TAtol::PrintCheque10(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                          const TDecimal& cashGiven, bool byRegister) {
  const QList<TChequeItem> items = ChequeItems(byRegister);
  if (!CashierName.isEmpty()) SetParam(1021, CashierName);
  if (!CashierInn.isEmpty()) SetParam(1203, CashierInn);
  Call(QStringLiteral("operatorLogin"));
  SetParamC("LIBFPTR_PARAM_RECEIPT_TYPE", isReturn ? "LIBFPTR_RT_SELL_RETURN" : "LIBFPTR_RT_SELL");
  if (!customerContact.isEmpty()) SetParam(1008, customerContact);
  QString taxSystem;
  // Stops here before openReceipt, so a refused tax system leaves no receipt to cancel.
  if (!ChequeTaxSystem(items, taxSystem)) return false;
  if (const char* system = TaxSystemOf(taxSystem)) SetParam(1055, C(system));
  // A failure below leaves the receipt open; the workplace's CancelCheck ends it.
  if (Call(QStringLiteral("openReceipt")) != 0) return false;

  const bool sendExciseMarks = TSettings::GetBool(kSettingAlcoMarkirovkaFr, false);
  TDecimal total;
  for (const TChequeItem& item : items) {
    const TProductCode code = ChequeItemProductCode(item, sendExciseMarks);
    if (!code.value.isEmpty()) SetParam(1162, code.value);
    // Wrapped as uchar so that the variant holds a byte rather than an int; SubjectOf returns only
    // 1, 2 or 4.
    SetParam(1212, QVariant::fromValue<uchar>(SubjectOf(item)));
    // The limit counts bytes: Cyrillic letters take two each in UTF-8, so 100 holds 50 of them.
    SetParam("LIBFPTR_PARAM_COMMODITY_NAME", CutUtf8(item.name, MAXLENGTH));
    SetParam("LIBFPTR_PARAM_PRICE", item.price.ToDouble());
    try {
      SetParam("LIBFPTR_PARAM_QUANTITY", item.quantity.ToDouble());
    } catch (const EDriverObjectError& e) {
      // Some driver builds refuse a double here. The same quantity as a
      // single-precision number, never another one: a wrong quantity would
      // make a wrong fiscal document.
      SendErrorReportText(QStringLiteral("atol 320"), item.quantity.ToString());
      SendErrorReport(e, QString());
      try {
        SetParam("LIBFPTR_PARAM_QUANTITY", QVariant(float(item.quantity.ToDouble())));
      } catch (const EDriverObjectError& again) {
        // The second refusal ends the cheque with the driver's message as the error text, before
        // this item is registered.
        SetErrorText(again.Message());
        return false;
      }
    }
    if (const char* tax = TaxTypeOf(item, NDS)) SetParam("LIBFPTR_PARAM_TAX_TYPE", C(tax));
    if (Call(QStringLiteral("registration")) != 0) return false;
    // Each line is brought to the money scale before it is added, so total is the sum of the line
    // amounts: 2 x 10.50 and 1 x 5.00 give 26.00. The payments below are worked out from it.
    total += item.quantity.Mul(item.price, TDecimal::kMoneyScale);
  }

  // No cash stated, or byRegister, counts as the exact sum: with a total of 150 and cashGiven 0,
  // given is 150 and there is neither change nor a card part.
  const TDecimal given = cashGiven.IsZero() || byRegister ? total : cashGiven;
  const auto pay = [this](const char* type, const TDecimal& sum) {
    SetParamC("LIBFPTR_PARAM_PAYMENT_TYPE", type);
    SetParam("LIBFPTR_PARAM_PAYMENT_SUM", sum.ToDouble());
    return Call(QStringLiteral("payment")) == 0;
  };
  bool paid = false;
  // A cashless cheque ignores given and pays the total. For a cash sale of 500 with 300 given, 300
  // goes as cash and 200 electronically, and the second payment is tried only if the first
  // succeeds. With 1000 given, the whole 1000 is sent as cash.
  if (!cash)
    paid = pay("LIBFPTR_PT_ELECTRONICALLY", total);
  else if (!isReturn && given < total)  // the rest by card
    paid = pay("LIBFPTR_PT_CASH", given) && pay("LIBFPTR_PT_ELECTRONICALLY", total - given);
  else  // above the total the register gives the change
    paid = pay("LIBFPTR_PT_CASH", given);
  if (!paid) return false;

  if (Call(QStringLiteral("closeReceipt")) != 0) return false;
  if (!CheckDocumentClosed()) {
    // The error text is taken before cancelReceipt, so it belongs to the failed check and not to
    // the cancelling, whose own result is not used.
    SetErrorText(Get(QStringLiteral("Error")).toString());
    Call(QStringLiteral("cancelReceipt"));
    return false;
  }
  // The drawer comes after the document is closed, and its result is dropped: a stuck drawer must
  // not report a finished cheque as failed.
  if (cash && openDrawer) (void)OpenDrawer();
  return true;
}

bool TAtol::PrintCheque8(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                         const TDecimal& cashGiven, bool byRegister) {
  const QList<TChequeItem> items = ChequeItems(byRegister);
  // All items are checked before the first driver call, so one marked item refuses the whole
  // cheque with nothing begun on the register.
  for (const TChequeItem& item : items)
    if (!item.markingCode.isEmpty()) {
      SetErrorText(QStringLiteral("Для регистрации пачки необходимо в настройках на закладке Атол включить режим "
                                  "Использовать функции ФН 1.05!"));
      return false;
    }
  PutPassword();
  Put(QStringLiteral("Mode"), 1);
  if (Call(QStringLiteral("NewDocument")) != 0) return false;
  const auto attribute = [this](int tag, const QString& value, bool print) {
    Put(QStringLiteral("AttrNumber"), tag);
    Put(QStringLiteral("AttrValue"), value);
    if (print) Put(QStringLiteral("AttrPrint"), 1);
    // The result is not used, so a refused attribute does not stop the cheque.
    Call(QStringLiteral("WriteAttribute"));
  };
  if (!CashierName.isEmpty()) attribute(1021, CashierName, true);
  if (!CashierInn.isEmpty()) attribute(1203, CashierInn, true);
  if (!customerContact.isEmpty()) attribute(1008, customerContact, false);

  TDecimal total;
  for (const TChequeItem& item : items) {
    Put(QStringLiteral("Quantity"), item.quantity.ToDouble());
    Put(QStringLiteral("Price"), item.price.ToDouble());
    Put(QStringLiteral("Department"), 1);
    Put(QStringLiteral("TaxTypeNumber"), TAXTYPE);
    Put(QStringLiteral("Name"), CutUtf8(item.name, MAXLENGTH));
    // The direction is chosen by the method for each item, where driver 10 gets it once as the
    // receipt type. The properties above must be put first, as the call takes the item from them.
    if (Call(isReturn ? QStringLiteral("Return") : QStringLiteral("Registration")) != 0) return false;
    total += item.quantity.Mul(item.price, TDecimal::kMoneyScale);
  }

  const TDecimal given = cashGiven.IsZero() || byRegister ? total : cashGiven;
  // Type 0 carries the cash part and 1 the card part; the method decides whether the call only
  // adds a payment or also ends the cheque.
  const auto close = [this](int type, const TDecimal& sum, const QString& method) {
    Put(QStringLiteral("TypeClose"), type);
    Put(QStringLiteral("summ"), sum.ToDouble());
    return Call(method) == 0;
  };
  bool closed = false;
  // Cash above the total closes through Delivery with the full sum given, say 1000 for a total of
  // 500.
  if (cash && !isReturn && given > total) {
    closed = close(0, given, QStringLiteral("Delivery"));
  } else if (cash && !isReturn && given < total) {
    // A split payment needs three calls: for a total of 500 with 300 given, Payment of 300 as type
    // 0, Payment of 200 as type 1, then CloseCheck without a sum.
    if (!close(0, given, QStringLiteral("Payment")) || !close(1, total - given, QStringLiteral("Payment")))
      return false;
    closed = Call(QStringLiteral("CloseCheck")) == 0;
  } else if (cash) {
    closed = close(0, given, QStringLiteral("CloseCheck"));
  } else {
    closed = close(1, total, QStringLiteral("CloseCheck"));
  }
  if (closed && cash && openDrawer) (void)OpenDrawer();
  return closed;
}

bool TAtol::PrintText(const QString& text, int alignment) {
  if (DriverKind == 8) {
    Put(QStringLiteral("TextWrap"), 2);
    Put(QStringLiteral("Caption"), text);
    Put(QStringLiteral("Alignment"), alignment);
    return Call(QStringLiteral("PrintString")) == 0;
  }
  SetParamC("LIBFPTR_PARAM_TEXT_WRAP", "LIBFPTR_TW_CHARS");
  SetParam("LIBFPTR_PARAM_TEXT", text);
  SetParamC("LIBFPTR_PARAM_ALIGNMENT", alignment == 0   ? "LIBFPTR_ALIGNMENT_LEFT"
                                       : alignment == 1 ? "LIBFPTR_ALIGNMENT_CENTER"
                                                        : "LIBFPTR_ALIGNMENT_RIGHT");
  return Call(QStringLiteral("printText")) == 0;
}

bool TAtol::PrintEgaisSlip(const TNode& reply, bool cut) {
  // The slip needs an open shift, so one is opened when there is none; a failure ends here before
  // anything is printed.
  if (!IsSessionOpened() && !OpenShift(true)) {
    SetErrorText(QStringLiteral("Не удалось открыть смену"));
    return false;
  }
  const QString blank = QStringLiteral(" ");
  const QString url = reply.GetValue(QStringLiteral("url"));
  if (!PrintText(QStringLiteral("Квитанция ЕГАИС"), 1) || !PrintText(blank, 0)) return false;
  if (DriverKind == 8) {
    Put(QStringLiteral("BarCodeType"), 84);  // QR
    Put(QStringLiteral("Scale"), 500);
    Put(QStringLiteral("Alignment"), 1);
    Put(QStringLiteral("BarCode"), url);
    if (Call(QStringLiteral("PrintBarCode")) != 0) return false;
  } else {
    // The QR code through the device's own command; its bytes are the maker's.
    QByteArray buffer = QByteArray::fromHex("C10002050000010100000000000000");
    // Trimmed because the bytes after the fixed head become the content of the code, and a stray
    // line break at the end of the url would be encoded with it.
    buffer += TrimControls(url).toUtf8();
    SetParam("LIBFPTR_PARAM_COMMAND_BUFFER", buffer);
    SetParam("LIBFPTR_PARAM_TIMEOUT_ENQ", 10000);
    // The result is not used: if the code is refused, the url still follows as plain text below.
    Call(QStringLiteral("runCommand"));
  }
  for (const QString& line : {blank, url, blank, reply.GetValue(QStringLiteral("sign")), blank})
    if (!PrintText(line, 0)) return false;
  // Cutting comes last and cannot fail the slip, which is already printed by then.
  if (cut) {
    if (DriverKind == 8) {
      Call(QStringLiteral("FullCut"));
    } else {
      SetParamC("LIBFPTR_PARAM_CUT_TYPE", "LIBFPTR_CT_FULL");
      Call(QStringLiteral("cut"));
    }
  }
  return true;
}
