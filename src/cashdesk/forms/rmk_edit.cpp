// The cash workplace's changes to a position or the whole cheque: quantity,
// price, discount, and the buyer's contact for the electronic cheque.
#include <QLineEdit>

#include "cashdesk/cheque_edit.h"
#include "cashdesk/cheque_items.h"
#include "cashdesk/forms/rmk.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_numbers.h"
#include "services/users.h"

namespace {

const QString kRightPrice = QStringLiteral("price");
const QString kWrongPrice = QStringLiteral("Неверное значение цены!");
const QString kNoPriceRight = QStringLiteral("Нет прав на изменение цены!");
// Longer texts are scans or typing slips, never a quantity or price.
constexpr int kMaxNumberText = 8;

// A quantity or price: only above zero. Zero or less would turn a sale into
// a hidden refund, so it is refused as a text that is no number.
bool PositiveNumber(const QString& text, QString& normalised) {
  double value = 0;
  return TypedNumber(text, normalised, value) && value > 0;
}

}  // namespace

void TFormRMK::OpAmount() {
  const QString t = ActiveEdit->text();
  const int row = SelectedRow();
  QString amount;
  const auto refuse = [this] {
    ActiveEdit->setFocus();
    ShowError(QString(), true);
  };
  if (t.size() >= kMaxNumberText) {
    refuse();
  } else if (InputMode == 7) {
    if (row == 0 || !PositiveNumber(t, amount)) {
      refuse();
      return;
    }
    ActiveCheque->SetCell(row, ccQuantity, amount);
    const bool priced = RowPriced(row);
    if (priced) RecalcRowSum(row);
    ParkRows(row);
    SetInputMode(priced ? 2 : 6);
  } else if (InputMode == 2) {
    if (row == 0 || !PositiveNumber(t, amount)) {
      SetInputMode(7);
      return;
    }
    ActiveCheque->SetCell(row, ccQuantity, amount);
    RecalcRowSum(row);
    ParkRows(row);
    SetInputMode(2);
    ActiveEdit->clear();
  } else {
    refuse();
  }
}

void TFormRMK::OpPrice() {
  const QString t = ActiveEdit->text();
  const int row = SelectedRow();
  const auto refuse = [this] {
    ActiveEdit->setFocus();
    ShowInfo(kWrongPrice);
  };
  const auto apply = [&](const QString& price) {
    ActiveCheque->SetCell(row, ccPrice, price);
    RecalcRowSum(row);
    ParkRows(row);
    ActiveEdit->clear();
    SetInputMode(2);
  };
  QString price;
  // "1 234,50" is a price of seven characters, as people write it.
  if (TypedNumberLength(t) >= kMaxNumberText) {
    refuse();
  } else if (InputMode == 6) {
    if (row > 0 && PositiveNumber(t, price))
      apply(price);
    else if (t.isEmpty() && RowPriced(row))
      SetInputMode(2);  // the price it has stays
    else
      refuse();
  } else if (InputMode == 2) {
    if (!HasRmkRight(kRightPrice)) {
      ShowInfo(kNoPriceRight);
    } else if (row > 0 && PositiveNumber(t, price)) {
      apply(price);
    } else {
      ActiveEdit->setFocus();
      SetInputMode(6);
    }
  } else {
    ShowError(QString(), true);
  }
}

void TFormRMK::OpDiscount() {
  if (InputMode != 2 && InputMode != 16) {
    ShowError(QString(), true);
    return;
  }
  if (!HasRmkRight(kRightPrice)) {
    ShowInfo(kNoPriceRight);
    return;
  }
  const int row = SelectedRow();
  double price = 0;
  if (!TryTextToFloat(ActiveCheque->Cell(row, ccPrice), price)) {
    ShowInfo(kWrongPrice);
    SetInputMode(6);
    return;
  }
  const QString t = ActiveEdit->text();
  if (t.isEmpty()) {
    SetInputMode(InputMode == 16 ? 2 : 16);
    return;
  }
  QString normalised;
  double d = 0;
  // A negative discount would raise the price.
  if (!TypedNumber(t, normalised, d) || d < 0 || d >= 100) {
    ShowInfo(QStringLiteral("Неверное значение скидки!"));
    ActiveEdit->setFocus();
    return;
  }
  const int last = ActiveCheque->GridRowCount() - 1;
  const bool wholeCheque =
      row == last && row > 1 &&
      Ask(d != 0 ? QStringLiteral("Сделать скидку на весь чек?") : QStringLiteral("Отменить скидку для всего чека?"));
  if (wholeCheque) {
    for (int r = 1; r <= last; ++r) {
      ApplyDiscount(r, d);
      RecalcRowSum(r);
    }
    ParkRows(0);
  } else {
    ApplyDiscount(row, d);
    RecalcRowSum(row);
    ParkRows(row);
  }
  ShowDiscountColumn(d != 0);
  ActiveEdit->clear();
  SetInputMode(2);
}

void TFormRMK::ApplyDiscount(int row, double percent) {
  QString price = ActiveCheque->Cell(row, ccPrice);
  QString discount = ActiveCheque->Cell(row, ccDiscount);
  QString kind, volume;
  const QString goodsId = ActiveCheque->Cell(row, ccGoodsId);
  if (!goodsId.isEmpty()) {
    const TGoods goods = dm->GetGoods(goodsId);
    kind = goods.VID;
    volume = goods.VOLUME;
  }
  if (!DiscountCells(price, discount, percent, kind, volume)) return;
  ActiveCheque->SetCell(row, ccDiscount, discount);
  ActiveCheque->SetCell(row, ccPrice, price);
}

void TFormRMK::OpContact() {
  const QString t = ActiveEdit->text();
  if (InputMode == 5) {
    CustomerContact = t;
    SetInputMode(2);
  } else if (InputMode == 2) {
    if (t.isEmpty()) {
      SetInputMode(5);
      return;
    }
    CustomerContact = t;
    // Left on the line, Enter would take the contact for a goods name.
    ClearInput();
  } else {
    ShowError(QString(), true);
  }
}
