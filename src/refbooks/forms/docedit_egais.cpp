// The document editor's one-shot EGAIS sources: a new document's header and
// lines from a stored waybill, a day's sold goods, an act or the registers'
// rests (the rules are in refbooks/docedit_egais).
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>

#include "refbooks/docedit_egais.h"
#include "refbooks/forms/docedit.h"
#include "services/show_messages.h"

bool TFormDocEdit::FillFromEgaisSources() {
  TEgaisDocFill fill;
  fill.Tip = Tip;
  fill.Num = edNum->text();
  fill.Date = edDate->date();
  const bool waybill = (Tip == DocPurchase || Tip == DocReturnToSupplier) && !TtnId.isEmpty();
  const bool sold = (Tip == DocSale || Tip == DocReturnFromBuyer) && SoldGoods;
  const bool chargeOn = Tip == DocOtherIncome && !ChargeOnActId.isEmpty();
  const bool rests = RestsNode1 || RestsNode2;
  if (!waybill && !sold && !chargeOn && ShopWriteOffActId.isEmpty() && WriteOffActId.isEmpty() && !rests)
    return false;
  // A run of automatic confirmations collects one log for all its waybills.
  const bool ownLog = !(waybill && AutoConfirm);
  if (ownLog) ClearMessages();
  if (waybill) {
    FillFromEgaisTtn(TtnId, fill);
  } else if (sold) {
    FillFromSoldGoods(*SoldGoods, SaleDate, fill);
    SoldGoods = nullptr;  // the caller's list
  } else if (chargeOn) {
    FillFromChargeOnAct(ChargeOnActId, fill);
  } else if (!ShopWriteOffActId.isEmpty()) {
    FillFromShopWriteOffAct(ShopWriteOffActId, fill);
  } else if (!WriteOffActId.isEmpty()) {
    FillFromWriteOffAct(WriteOffActId, fill);
  } else {
    FillFromEgaisRestsNodes(RestsNode1, RestsNode2, fill);
  }
  Tip = fill.Tip;
  edNum->setText(fill.Num);
  edTTN->setText(fill.Ttn);
  edDate->setDate(fill.Date);
  PostavId = fill.PostavId;
  edPostav->setText(fill.PostavName);
  SetRows(fill.Rows);
  if (ownLog) ShowMessages(QString());
  // A batch confirms the editor once it is up; one closed meanwhile stays closed.
  if (waybill && AutoConfirm)
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) accept();
    });
  return true;
}
