// The Shtrih-M register's printing: the fiscal cheque, free text, QR codes
// and the receipt of a registered EGAIS cheque.
#include "core/misc_codes.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "fiscal/shtrih.h"
#include "platform/driver_object.h"

namespace {

// Tax1 by the position's VAT code; -1 leaves it unset.
int TaxOfVat(int vat) {
  switch (vat) {
    case vat20: return 1;
    case vat10: return 2;
    case vat0: return 3;
    case vat20_120: return 5;
    case vat10_110: return 6;
    case vatNone: return 0;
    default: return -1;
  }
}

// TaxType by the cheque's tax system; -1 leaves it unset.
int TaxTypeOf(const QString& taxSystem) {
  // The system number becomes a bit: "0" gives 1, "2" gives 4, "5" gives 32. The size check
  // refuses forms that toInt would accept, such as "05" or "+2".
  bool ok = false;
  const int system = taxSystem.toInt(&ok);
  return ok && taxSystem.size() == 1 && system >= 0 && system <= 5 ? 1 << system : -1;
}

// The first match wins: an item with an excise mark is 2 even when its goodsKind is "3", and the
// marking code is looked at only when the earlier tests did not settle it.
int PaymentItemSignOf(const TChequeItem& item) {
  if (!item.exciseMark.isEmpty()) return 2;  // excise goods
  if (item.goodsKind == u"0" || item.goodsKind == u"2" || item.goodsKind == u"5") return 2;
  if (item.goodsKind == u"3") return 4;  // service
  if (!item.markingCode.isEmpty() && GetCodeKind(item.markingCode) == ckPackMark) return 2;
  return 1;
}

// Tag 1162 as the driver takes it: the tag, the length low byte first, the value.
QString TlvHex(const QByteArray& value) {
  // 1162 is 0x048A, hence "8A04". A value of bytes 41 42 gives "8A0402004142", and a length of 300
  // (0x012C) is written "2C01".
  const int size = int(value.size());
  return QStringLiteral("8A04%1%2")
             .arg(size & 0xFF, 2, 16, QLatin1Char('0'))
             .arg((size >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
             .toUpper() +
         QString::fromLatin1(value.toHex().toUpper());
}

}  // namespace

bool TShtrih::PrintCheque(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                          const TDecimal& cashGiven, bool byRegister) {
  if (!ReadStatus()) return false;
  if (GetInt(QStringLiteral("ECRMode")) == 3) {  // the shift is over 24 hours
    // Closes the expired shift but still reports failure, since no cheque was printed; the caller
    // has to print it again.
    ZReport();
    return false;
  }
  // The result of the opening is dropped and the status read again, because the test for an open
  // document below needs the mode as it is now.
  if (GetInt(QStringLiteral("ECRMode")) == 4) {  // shift closed
    (void)OpenShift(true);
    if (!RunWithRetry(QStringLiteral("GetECRStatus"))) return false;
  }
  if (GetInt(QStringLiteral("ECRMode")) == 8) {  // a document left open
    if (!CancelCheck() || !RunWithRetry(QStringLiteral("GetECRStatus"))) return false;
  }

  const QList<TChequeItem> items = ChequeItems(byRegister);
  QString taxSystem;
  // Marks are sent only in the USE_FN branch, so a marked item is refused here, before anything is
  // opened on the device.
  if (!USE_FN) {
    for (const TChequeItem& item : items)
      if (!item.markingCode.isEmpty()) {
        SetErrorText(QStringLiteral("Для регистрации пачки необходимо в настройках на закладке Штрих-М включить режим "
                                    "Использовать функции ФН 1.05!"));
        return false;
      }
  } else if (!ChequeTaxSystem(items, taxSystem)) {
    return false;
  }

  QString itemMethod = QStringLiteral("FNOperation");
  if (!USE_FN) {
    // A sale is CheckType 0 in this mode but 1 in the USE_FN branch below; a return is 2 in both.
    // With USE_FN no separate opening call is made.
    Put(QStringLiteral("CheckType"), isReturn ? 2 : 0);
    Call(QStringLiteral("OpenCheck"));
    itemMethod = isReturn ? QStringLiteral("ReturnSale") : QStringLiteral("Sale");
  }

  const bool sendExciseMarks = TSettings::GetBool(kSettingAlcoMarkirovkaFr, false);
  TDecimal subtotal;
  for (const TChequeItem& item : items) {
    Put(QStringLiteral("Quantity"), item.quantity.ToDouble());
    Put(QStringLiteral("Price"), item.price.ToDouble());
    Put(QStringLiteral("Department"), 1);
    // With NDS off every position goes out with 0, the same code as vatNone.
    const int tax = NDS ? TaxOfVat(item.vat) : 0;
    if (tax >= 0) Put(QStringLiteral("Tax1"), tax);
    Put(QStringLiteral("StringForPrinting"), item.name.left(MAXLENGTH));
    if (USE_FN) {
      Put(QStringLiteral("CheckType"), isReturn ? 2 : 1);
      Put(QStringLiteral("PaymentTypeSign"), 4);  // full payment
      Put(QStringLiteral("PaymentItemSign"), PaymentItemSignOf(item));
    } else {
      for (const char* zero : {"Tax2", "Tax3", "Tax4", "DiscountValue", "ChargeValue"})
        Put(QString::fromLatin1(zero), 0);
    }
    // Leaves the document unfinished. If the device still has it open, the next PrintCheque sees
    // mode 8 and cancels it first.
    if (!RunWithRetry(itemMethod)) return false;
    if (USE_FN) {
      // The product code has to follow its own FNOperation, before the next position is
      // registered.
      const TProductCode code = ChequeItemProductCode(item, sendExciseMarks);
      if (!code.value.isEmpty()) {
        try {
          Put(QStringLiteral("TLVDataHex"), TlvHex(code.value));
          Call(QStringLiteral("FNSendTLVOperation"));
        } catch (const EDriverObjectError&) {
          SetErrorText(code.exciseMark
                           ? QStringLiteral("Для регистрации марки в ОФД необходимо установить драйвер версии "
                                            "4.14.0.801 или новее!")
                           : QStringLiteral("Для регистрации марки необходимо установить драйвер версии 4.14.0.801 "
                                            "или новее!"));
          return false;
        }
      }
    }
    Call(QStringLiteral("CheckSubTotal"));
    // The device's own subtotal is read after each position, and the last one is the total to be
    // paid, so its rounding decides and not a sum made here.
    subtotal = TDecimal::FromDouble(Get(QStringLiteral("Summ1")).toDouble(), TDecimal::kMoneyScale).value_or(TDecimal());
  }

  if (!customerContact.isEmpty()) {
    Put(QStringLiteral("CustomerEmail"), customerContact);
    Call(QStringLiteral("FNSendCustomerEmail"));
  }
  if (!CashierInn.isEmpty()) {
    try {
      Put(QStringLiteral("TagNumber"), 1203);
      Put(QStringLiteral("TagType"), 7);
      Put(QStringLiteral("TagValueStr"), CashierInn);
      Call(QStringLiteral("FNSendTag"));
    } catch (const EDriverObjectError&) {
      // The INN stays empty until SetCashier sets it again, and the cheque goes on without the
      // tag.
      CashierInn.clear();  // an older driver: not tried again
    }
  }

  const TDecimal total = subtotal;
  Put(QStringLiteral("StringforPrinting"), QString());
  TDecimal inCash, byCard;
  if (cash) {
    // No cash given means the exact sum. For a total of 500, 300 given makes 300 in cash and 200
    // by card, while 1000 given is sent whole with nothing by card.
    const TDecimal given = cashGiven.IsZero() ? total : cashGiven;
    inCash = given;
    if (given < total) byCard = total - given;  // the rest by card; else the device gives change
  } else {
    byCard = total;
  }
  Put(QStringLiteral("Summ1"), inCash.ToDouble());
  Put(QStringLiteral("Summ2"), byCard.ToDouble());
  // The properties outlive the calls: Tax1 may still hold the last position's value and must not
  // reach the closing command.
  for (const char* zero : {"Summ3", "Summ4", "Tax1", "Tax2", "Tax3", "Tax4"}) Put(QString::fromLatin1(zero), 0);
  Put(QStringLiteral("StringforPrinting"), QString());
  if (USE_FN) {
    const int taxType = TaxTypeOf(taxSystem);
    if (taxType >= 0) Put(QStringLiteral("TaxType"), taxType);
  }
  if (!RunWithRetry(USE_FN ? QStringLiteral("FNCloseCheckEx") : QStringLiteral("CloseCheck"))) return false;
  // The cheque is already closed, so a drawer that fails to open must not make it look unprinted.
  if (cash && openDrawer) (void)OpenDrawer();
  return true;
}

bool TShtrih::PrintText(const QString& text, int alignment) {
  // The width is 20 at the least, so each pass shortens the text and the loop ends.
  const int width = GetLineLength();
  QString rest = text;
  while (!rest.isEmpty()) {
    if (!SelectLogicalDevice()) return false;
    Put(QStringLiteral("Password"), Password);
    QString line = rest.left(width);
    // Only a last piece shorter than the line is aligned. With 15 characters on a line of 40 the
    // room is 25: 12 spaces go in front to centre it, 25 to set it right.
    if (rest.size() < width && alignment != 0) {
      const int room = width - int(rest.size());
      line = QString(alignment == 1 ? room / 2 : room, QLatin1Char(' ')) + rest;
    }
    Put(QStringLiteral("StringForPrinting"), line);
    if (!RunWithRetry(QStringLiteral("PrintString"))) return false;
    rest = rest.mid(width);
  }
  return true;
}

bool TShtrih::PrintQRCode(const QString& text, int method) {
  const QByteArray bytes = text.toUtf8();
  if (method == 0) {
    Put(QStringLiteral("BarCodeType"), 3);
    Put(QStringLiteral("LineNumber"), 260);
    Put(QStringLiteral("FirstLineNumber"), 1);
    Put(QStringLiteral("BarCode"), text);
    Call(QStringLiteral("PrintBarCodeGraph"));
    return GetInt(QStringLiteral("ResultCode")) == 0;
  }
  const QString hex = QString::fromLatin1(bytes.toHex().toUpper());
  // Counted in hex digits, so a block carries 64 bytes. A text of 100 bytes makes 200 digits:
  // block 0 takes 128 and block 1 the other 72.
  constexpr int kBlock = 128;
  for (int block = 0; block <= hex.size() / kBlock; ++block) {
    Put(QStringLiteral("BlockType"), 0);
    Put(QStringLiteral("BlockNumber"), block);
    Put(QStringLiteral("BlockDataHex"), hex.mid(block * kBlock, kBlock));
    Call(QStringLiteral("LoadBlockData"));
    if (GetInt(QStringLiteral("ResultCode")) != 0) return false;
  }
  Put(QStringLiteral("BarcodeType"), 3);
  // The length is in UTF-8 bytes, neither hex digits nor characters; a Cyrillic letter counts as
  // 2.
  Put(QStringLiteral("BarcodeDataLength"), int(bytes.size()));
  Put(QStringLiteral("BarcodeStartBlockNumber"), 0);
  Put(QStringLiteral("BarcodeParameter1"), 0);
  Put(QStringLiteral("BarcodeParameter2"), 0);
  Put(QStringLiteral("BarcodeParameter3"), 5);
  Put(QStringLiteral("BarcodeParameter5"), 0);
  Put(QStringLiteral("BarcodeAlignment"), 0);
  Call(QStringLiteral("Print2DBarcode"));
  return GetInt(QStringLiteral("ResultCode")) == 0;
}

bool TShtrih::PrintEgaisSlip(const TNode& reply, bool cut) {
  // Besides the mode, the fresh status gives GetLineLength the model on which the line width
  // depends.
  if (!ReadStatus()) return false;
  if (GetInt(QStringLiteral("ECRMode")) == 4) (void)OpenShift(true);
  // PrintText prints nothing for an empty text, so an empty line needs a space.
  const QString blank = QStringLiteral(" ");
  const QString url = reply.GetValue(QStringLiteral("url"));
  // The chain stops at the first part that fails, and what was printed before it stays on the
  // paper.
  const bool printed = PrintText(QStringLiteral("Квитанция ЕГАИС"), 1) && PrintText(blank, 0) &&
                       PrintQRCode(url, QR) && PrintText(blank, 0) && PrintText(url, 0) && PrintText(blank, 0) &&
                       PrintText(reply.GetValue(QStringLiteral("sign")), 0) && PrintText(blank, 0);
  if (!printed) return false;
  // The slip is complete by now, so the outcome of the cut does not change the result.
  if (cut) Call(QStringLiteral("CutCheck"));
  return true;
}
