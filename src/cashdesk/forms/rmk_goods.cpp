// The cash workplace's positions: what the input line and the scanner add
// to the cheque, with each position's kind, register, tax system and the
// input mode that follows.
#include <QLineEdit>
#include <QTableView>
#include <functional>
#include <memory>

#include "cashdesk/cheque_items.h"
#include "cashdesk/forms/rmk.h"
#include "cashdesk/forms/rmk_name.h"
#include "cashdesk/keysettings.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "core/sound.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "fiscal/fr_int.h"
#include "refbooks/barcode_utils.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/gepir.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "services/users.h"
#include "utm/utm_int.h"

namespace {

const QString kRightGoods = QStringLiteral("goods");

// A goods price that is asked at each sale starts the position unpriced.
QString ShownPrice(const QString& price) {
  // An empty price cell makes RowPriced answer false, which is how such goods end up in input mode
  // 6, where OpPrice takes the price from the cashier. Other prices pass through StoredNumberText.
  return price == u"свободная" || price == u"разная" ? QString() : StoredNumberText(price);
}

// A register that is not set gives an empty name instead of a null access, so callers may pass
// DefaultFR, AlcoFR and the others unchecked.
QString RegisterName(const TFR* fr) { return fr ? fr->Name : QString(); }

bool IsPackCode(const QString& code) { return !code.isEmpty() && GetCodeKind(code) == ckPackMark; }

// A pack code or an excise mark: goods under the marked goods' tax system.
bool IsMarkedCode(const QString& code) {
  // Plain goods arrive here with an empty marking code, so the empty text is answered before
  // GetCodeKind is asked about it.
  if (code.isEmpty()) return false;
  const int kind = GetCodeKind(code);
  return kind == ckPackMark || kind == ckExciseOld || kind == ckExciseNew;
}

// Accepts the ASCII digits alone, where QChar::isDigit would also take digits of other scripts.
// Empty text is not a number here, so callers need no separate test for it.
bool IsDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// An online lookup under the busy cursor.
bool FindOnline(const std::function<bool()>& find) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  return find();
}

// The weight in grams as kilograms in plain decimal text.
QString WeightText(double kilograms) {
  // Three decimals keep single grams: 1.25 becomes "1.250" and then "1.25". The zeros stop being
  // cut at the point, which goes last, so 100 gives "100.000", "100." and "100", not "1".
  QString text = QString::number(kilograms, 'f', 3);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Positions

bool TFormRMK::RowPriced(int row) const {
  // Row 0 is not a position, and cheque rows count from 1. A price that cannot be read counts as
  // missing, the same as zero or less.
  double price = 0;
  return TryTextToFloat(ActiveCheque->Cell(row, ccPrice), price) && price > 0;
}

// Must run after the goods' own price is written and before the sum is counted, because the price
// in the pack code replaces the one in the cell. With UseMrc off the pack code is not looked at.
void TFormRMK::SetPackPrice(int row, const QString& packCode) {
  // A pack without a readable price keeps the price the position has.
  const QString mrc = UseMrc ? GetPackCodePrice(packCode) : QString();
  if (!mrc.isEmpty()) ActiveCheque->SetCell(row, ccPrice, mrc);
}

// Returns the row of a new, numbered and otherwise empty position. The last row is reused while
// its number cell is empty; otherwise the grid grows by one, so with rows 1 and 2 filled the count
// goes from 3 to 4 and row 3 is returned. CheckTaxSystem has to come first: it reads
// ClosedChequeShown, which is reset here, and would compare the new row's still empty tax system
// too.
int TFormRMK::AppendPosition() {
  TChequeModel& cheque = *ActiveCheque;
  // The closed cheque still shown leaves the grid with its totals; a return
  // chosen meanwhile stays.
  if (ClosedChequeShown) {
    ClosedChequeShown = false;
    cheque.Clear();
    ResetTotals();
  }
  int row = cheque.GridRowCount() - 1;
  if (row == 0 || !cheque.Cell(row, ccNumber).isEmpty()) cheque.SetGridRowCount(++row + 1);
  // Every cell is emptied because a reused row may hold old text, and the callers fill just the
  // cells they have values for.
  for (int col = 0; col < kChequeColumns; ++col) cheque.SetCell(row, col, QString());
  cheque.SetCell(row, ccNumber, QString::number(row));
  return row;
}

// Common end of adding or changing a position: a priced row goes to mode 2, an unpriced one to
// mode 6 for its price. Pass recalc as false when the sum in the row already matches its price and
// quantity.
void TFormRMK::FinishPosition(int row, bool recalc) {
  // The view counts positions from 0 and the cheque from 1, hence the minus one here and at the
  // other selectRow calls.
  ActiveGrid->selectRow(row - 1);
  const bool priced = RowPriced(row);
  if (priced && recalc) RecalcRowSum(row);
  SetInputMode(priced ? 2 : 6);
  ParkRows(row);
}

// Keeps one tax system in a cheque when several are in use. It compares the new position with each
// numbered row that is not a storno row, and one mismatch refuses it. The message is shown here,
// so callers just stop, and they must do so before AppendPosition changes the cheque.
bool TFormRMK::CheckTaxSystem(const QString& taxSystem) {
  // A closed cheque still shown is no longer the one being filled.
  if (taxSystem.isEmpty() || !MultiTaxSystems || ClosedChequeShown) return true;
  for (int row = 1; row < ActiveCheque->GridRowCount(); ++row) {
    if (ActiveCheque->Cell(row, ccNumber).isEmpty() || IsStornoRow(row)) continue;
    if (ActiveCheque->Cell(row, ccTaxSystem) != taxSystem) {
      ShowInfo(QStringLiteral("Нельзя добавить в чек товар с другой системой налогообложения!"));
      return false;
    }
  }
  return true;
}

// Adds a position for goods with a known card. The tax system is settled first, since a refusal
// must leave the cheque untouched; then the cells are filled, the mark or marking code adjusts
// kind, register and price, and the input mode asks for whatever is still lacking.
void TFormRMK::AddGoodsRow(const TGoods& goods, const QString& mark, const QString& markingCode) {
  QString tax;
  if (goods.NOT_ALCO == u"0" || goods.NOT_ALCO == u"5")
    tax = MarkTaxSystem;
  else if (MultiTaxSystems)
    tax = goods.TAXS;
  // Goods without a tax system of their own, and marked goods when MarkTaxSystem is empty, fall
  // back to the general one.
  if (tax.isEmpty()) tax = TaxSystem;
  if (!CheckTaxSystem(tax)) return;

  const int row = AppendPosition();
  TChequeModel& c = *ActiveCheque;
  c.SetCell(row, ccName, goods.NAME);
  c.SetCell(row, ccQuantity, QStringLiteral("1"));
  c.SetCell(row, ccPrice, ShownPrice(goods.PRICE));
  c.SetCell(row, ccVat, goods.NDS);
  c.SetCell(row, ccGoodsId, goods.ID);
  c.SetCell(row, ccExciseMark, mark);
  c.SetCell(row, ccBarcode, goods.BARCODE);
  c.SetCell(row, ccQuickCode, goods.CODE);
  c.SetCell(row, ccMarkingCode, markingCode);
  c.SetCell(row, ccRegister, RegisterName(DefaultFR));
  c.SetCell(row, ccTaxSystem, tax);
  // The first match decides, so an excise mark outweighs a marking code, and both outweigh the
  // kind in the goods card. The branches for kind "4" and for the card's own kind set no register
  // and so keep DefaultFR, written above.
  if (!mark.isEmpty()) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("0"));
    c.SetCell(row, ccRegister, RegisterName(AlcoFR));
  } else if (IsPackCode(markingCode)) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("5"));
    c.SetCell(row, ccRegister, RegisterName(TabaccoFR));
    SetPackPrice(row, markingCode);
  } else if (!markingCode.isEmpty()) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("4"));
  } else if (IsDeclKindCode(goods.VID)) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("0"));
    c.SetCell(row, ccRegister, RegisterName(PivoFR));
  } else {
    c.SetCell(row, ccGoodsKind, goods.NOT_ALCO);
  }

  ActiveGrid->selectRow(row - 1);
  // Such goods came by barcode, code or choice but must be sold with a mark. Mode 10 waits for it,
  // and AddMarkedCode then writes it into this row.
  const bool needsMark = mark.isEmpty() && IsForm11KindCode(goods.VID) && RegisterEgais;
  int mode;
  // The order matters: a missing barcode is asked before anything else, then the quantity for kind
  // "6". Neither branch counts the sum, because AddBarcode in mode 14 and OpAmount in mode 7 do so
  // for a priced row. In mode 10 an unpriced row is asked for its price after the mark, through
  // FinishPosition.
  if (!mark.isEmpty() && goods.BARCODE.isEmpty()) {
    mode = 14;
  } else if (goods.NOT_ALCO == u"6") {
    mode = 7;
  } else if (RowPriced(row)) {
    RecalcRowSum(row);
    mode = needsMark ? 10 : 2;
  } else {
    mode = needsMark ? 10 : 6;
  }
  SetInputMode(mode);
  ParkRows(row);
}

// Takes the short code typed by hand; EnterInput sends longer digit texts to AddScannedCode
// instead.
void TFormRMK::AddGoodsByCode(const QString& code) {
  TGoods goods;
  if (!GetGoodsByCode(code, goods)) {
    ShowInfoFmt(QStringLiteral("Товар с кодом %s не найден!"), code);
  } else if (goods.NOT_ALCO == u"5") {
    // Tobacco is sold by its pack code.
    ShowInfo(QStringLiteral("Сканируйте марку табачной продукции!"));
  } else {
    AddGoodsRow(goods, QString(), QString());
  }
}

// The barcode carries both the goods' code and the weight, and SplitWeightBarcode parts them by
// the WeightBarcode setting. The first part is looked up as an ordinary barcode. Each scan makes
// its own position, since AddBarcode comes here before it searches for a repeated barcode.
void TFormRMK::AddWeightGoods(const QString& barcode) {
  QString code, digits;
  SplitWeightBarcode(WeightBarcode, barcode, code, digits);
  double grams = 0;
  if (!TryTextToFloat(digits, grams)) {
    ShowInfoFmt(QStringLiteral("Некорректный вес %s!"), digits);
    grams = 0;
  }
  TGoods goods;
  if (!GetGoodsByBarcode(code, goods)) {
    ShowInfoFmt(
        QStringLiteral("Весовой товар с кодом %s не найден! Код весового товара должен быть занесен в поле Штрихкод!"), code);
    return;
  }
  QString tax = MultiTaxSystems ? goods.TAXS : QString();
  if (tax.isEmpty()) tax = TaxSystem;
  if (!CheckTaxSystem(tax)) return;
  const int row = AppendPosition();
  TChequeModel& c = *ActiveCheque;
  c.SetCell(row, ccName, goods.NAME);
  // The weight is read in grams and the quantity kept in kilograms: 1250 grams become 1.25.
  c.SetCell(row, ccQuantity, WeightText(grams / 1000));
  c.SetCell(row, ccPrice, ShownPrice(goods.PRICE));
  c.SetCell(row, ccVat, goods.NDS);
  c.SetCell(row, ccGoodsId, goods.ID);
  c.SetCell(row, ccBarcode, goods.BARCODE);
  c.SetCell(row, ccQuickCode, goods.CODE);
  c.SetCell(row, ccGoodsKind, QStringLiteral("1"));
  c.SetCell(row, ccRegister, RegisterName(DefaultFR));
  c.SetCell(row, ccTaxSystem, tax);
  FinishPosition(row, true);
}

// Adds a position by its name. Goods already stored under exactly this name lend their id, price,
// code and kind; otherwise the position has a name and no goods id. After a scan of unknown goods
// AddBarcode has left the barcode in NamedBarcode and the marking code in NamingText, and both go
// into the row here.
void TFormRMK::AddNamedGoods(const QString& name) {
  if (!HasRmkRight(kRightGoods)) {
    ShowInfo(QStringLiteral("Нет прав на добавление товаров!"));
    return;
  }
  TGoods goods;
  const QString id = dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM goods WHERE name=\"%s\""), {name}, QString());
  if (!id.isEmpty()) goods = dm->GetGoods(id);
  const QString markingCode = NamingText;
  QString tax;
  if (!id.isEmpty())
    tax = goods.NOT_ALCO == u"0" || goods.NOT_ALCO == u"5" ? MarkTaxSystem : MultiTaxSystems ? goods.TAXS : QString();
  else if (IsMarkedCode(markingCode))
    tax = MarkTaxSystem;
  // This fallback also covers goods that are not stored and carry no pack or excise code.
  if (tax.isEmpty()) tax = TaxSystem;
  if (!CheckTaxSystem(tax)) return;

  const int row = AppendPosition();
  TChequeModel& c = *ActiveCheque;
  c.SetCell(row, ccName, name);
  c.SetCell(row, ccQuantity, QStringLiteral("1"));
  c.SetCell(row, ccPrice, ShownPrice(goods.PRICE));
  c.SetCell(row, ccGoodsId, id);
  c.SetCell(row, ccBarcode, NamedBarcode);
  c.SetCell(row, ccQuickCode, goods.CODE);
  c.SetCell(row, ccMarkingCode, markingCode);
  c.SetCell(row, ccRegister, RegisterName(DefaultFR));
  c.SetCell(row, ccTaxSystem, tax);
  if (IsPackCode(markingCode)) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("5"));
    c.SetCell(row, ccRegister, RegisterName(TabaccoFR));
  } else if (!markingCode.isEmpty()) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("4"));
  } else {
    c.SetCell(row, ccGoodsKind, id.isEmpty() ? QStringLiteral("1") : goods.NOT_ALCO);
  }
  if (c.Cell(row, ccQuickCode).isEmpty() && c.Cell(row, ccBarcode).isEmpty()) {
    // Known only by its name: the cashier gives it a quick code next.
    ActiveGrid->selectRow(row - 1);
    SetInputMode(9);
    ParkRows(row);
  } else {
    FinishPosition(row, true);
  }
}

// Ends mode 9, which AddNamedGoods sets for a position with neither barcode nor quick code. An
// empty line means no code is wanted. A refused code clears the line and stays in mode 9 for
// another try; a code must be digits and not yet belong to other goods.
void TFormRMK::AssignQuickCode() {
  const QString code = ActiveEdit->text().trimmed();
  if (code.isEmpty()) {
    SetInputMode(6);
    return;
  }
  if (!IsDigits(code)) {
    ShowInfo(QStringLiteral("Код должен состоять из цифр. Выберите другой код!"));
    ActiveEdit->clear();
    return;
  }
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT name FROM goods WHERE code=\"%s\""), {code});
  if (!q->IsEmpty()) {
    ShowInfo(QStringLiteral("Этот код уже назначен товару ") + q->FieldByName(QStringLiteral("name")).AsString() +
             QStringLiteral(". Выберите другой код!"));
    ActiveEdit->clear();
    return;
  }
  // The marker lasts for the run: every goods the saving creates without a
  // price of its own is sold at a free price from now on.
  if (!Ask(QStringLiteral("Сохранить цену этого товара для следующих продаж?")))
    FreePriceMarker = QStringLiteral("свободная сумма");
  const int row = SelectedRow();
  if (row > 0) {
    ActiveCheque->SetCell(row, ccQuickCode, code);
    ParkRows(row);
  }
  // The price step follows even if the row has a price: there an empty Enter keeps it and OpPrice
  // moves on to mode 2.
  SetInputMode(6);
}

// Adds goods known just from the online lookup, so there is no goods id, and no price unless the
// pack code gives one. False means that the tax system was refused and no row was added.
bool TFormRMK::AddFoundProduct(const TEAN& product, const QString& markingCode) {
  const QString tax = MultiTaxSystems && IsMarkedCode(markingCode) ? MarkTaxSystem : TaxSystem;
  if (!CheckTaxSystem(tax)) return false;
  const int row = AppendPosition();
  TChequeModel& c = *ActiveCheque;
  c.SetCell(row, ccName, product.name);
  c.SetCell(row, ccQuantity, QStringLiteral("1"));
  c.SetCell(row, ccBarcode, product.ean);
  c.SetCell(row, ccMarkingCode, markingCode);
  c.SetCell(row, ccRegister, RegisterName(DefaultFR));
  c.SetCell(row, ccTaxSystem, tax);
  if (markingCode.isEmpty()) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("1"));
  } else if (IsPackCode(markingCode)) {
    c.SetCell(row, ccGoodsKind, QStringLiteral("5"));
    c.SetCell(row, ccRegister, RegisterName(TabaccoFR));
    SetPackPrice(row, markingCode);
  } else {
    c.SetCell(row, ccGoodsKind, QStringLiteral("4"));
  }
  // The lookup may say that the product needs a mark. Mode 10 then comes before the price, which
  // is asked once the mark is in.
  if (LookupNeedsMark && product.mark) {
    ActiveGrid->selectRow(row - 1);
    SetInputMode(10);
    ParkRows(row);
  } else {
    FinishPosition(row, true);
  }
  return true;
}

// Adds a product known by its mark's code but absent from the goods. Neither barcode nor price is
// known yet: mode 14 takes the barcode, and FinishPosition then moves on to the price. False means
// a refused tax system and an unchanged cheque.
bool TFormRMK::AddAlcoProduct(const TALCO& product, const QString& mark) {
  if (!CheckTaxSystem(MarkTaxSystem)) return false;
  const int row = AppendPosition();
  TChequeModel& c = *ActiveCheque;
  c.SetCell(row, ccName, product.name);
  c.SetCell(row, ccQuantity, QStringLiteral("1"));
  c.SetCell(row, ccExciseMark, mark);
  c.SetCell(row, ccGoodsKind, QStringLiteral("0"));
  c.SetCell(row, ccRegister, RegisterName(AlcoFR));
  c.SetCell(row, ccTaxSystem, MarkTaxSystem);
  ActiveGrid->selectRow(row - 1);
  SetInputMode(14);
  ParkRows(row);
  return true;
}

// Needs just the full name from the node. The result can be dropped because CheckTaxSystem has
// already told the cashier about a refusal.
void TFormRMK::AddEgaisProduct(TNode& product, const QString& mark) {
  TALCO alco;
  alco.name = product.GetValue(QStringLiteral("FullName"));
  (void)AddAlcoProduct(alco, mark);
}

void TFormRMK::OpChooseGoods() {
  if (InputMode < 0 || InputMode > 2) {
    ShowError(QString(), true);
    return;
  }
  if (InputMode == 1 && !SaveUnsavedCheque()) return;
  TFormGoodsChoice* chooser = FormGoodsChoice();
  // The goods buttons are switched off for this one choice if the cashier lacks the right, and
  // switched on again after it whether or not goods were chosen, so the limit does not stay on the
  // form.
  chooser->GoodsButtons->setEnabled(HasRmkRight(kRightGoods));
  TGoods goods;
  const bool chosen = ChooseGoodsEx(goods, QString(), true, Org.ID, PodrId);
  chooser->GoodsButtons->setEnabled(true);
  if (chosen) AddGoodsRow(goods, QString(), QString());
}

// ---------------------------------------------------------------------------
// The input line

void TFormRMK::EnterInput() {
  // Enter means something different in each input mode: the mode that earlier steps left decides
  // which method gets the line. Modes not listed ignore the key.
  const QString t = ActiveEdit->text();
  switch (InputMode) {
    case 0:
    case 1:
    case 2: {
      // If the unsaved cheque is not dealt with, the break leaves the typed text on the line, as
      // the clearing below is skipped.
      if (InputMode == 1 && !t.isEmpty() && !SaveUnsavedCheque()) break;
      if (t.isEmpty()) {
        ShowInfo(QStringLiteral("Укажите наименование товара, его штрихкод или код!"));
      } else if (IsDigits(t.left(14))) {
        // Up to 7 digits are a quick code and 8 or more a barcode: "1234567" goes to
        // AddGoodsByCode, "12345678" to AddScannedCode. Only the first 14 characters were tested,
        // so a long marking code with letters further on also counts as scanned.
        if (t.size() > 7)
          AddScannedCode(t);
        else
          AddGoodsByCode(t);
      } else if (HasRmkRight(kRightGoods)) {
        AddNamedGoods(t);
      } else {
        ShowInfo(QStringLiteral("Нет прав на создание новых товаров!"));
      }
      ActiveEdit->clear();
      break;
    }
    case 8:
      if (!HasRmkRight(kRightGoods))
        ShowInfo(QStringLiteral("Нет прав на создание новых товаров!"));
      else if (t.isEmpty())
        ShowInfo(QStringLiteral("Укажите наименование товара!"));
      else
        AddNamedGoods(t);
      break;
    case 3: EnterCashGiven(); break;
    case 9: AssignQuickCode(); break;
    case 14:
      // This mode waits for a barcode, so the whole text must be digits here, and at least 9 of
      // them.
      if (IsDigits(t) && t.size() >= 9)
        AddScannedCode(t);
      else
        ShowError(QString(), true);
      break;
    case 10:
    case 11:
    case 15: AddScannedCode(FixMarkLayout(t)); break;
    case 5: OpContact(); break;
    case 6: OpPrice(); break;
    case 7: OpAmount(); break;
    case 16: OpDiscount(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Scanned codes

QString TFormRMK::ConfirmedName(const QString& code, const QString& name) {
  // With confirmation on, the result starts empty and the dialog fills it. Callers take an empty
  // name as "not found" and add nothing.
  if (!ConfirmLookup) return name;
  QString result;
  (void)ConfirmProductName(code, name, *KeySetting, result);
  return result;
}

// Sorts a scanned or typed code: excise marks go to AddMarkedCode, a QR code read while a mark is
// awaited to AddUnreadableMark if QueryMarks is on, and the rest to AddBarcode.
void TFormRMK::AddScannedCode(const QString& code) {
  if (code.isEmpty()) return;
  if (InputMode == 1 && !SaveUnsavedCheque()) return;
  const int kind = GetCodeKind(code);
  if (kind == ckExciseOld || kind == ckExciseNew) {
    const QString mark = FixMarkLayout(code);
    for (int row = 1; row < ActiveCheque->GridRowCount(); ++row) {
      // One bottle may stand in the cheque once, but a storno row does not block scanning its
      // bottle again. The mark is compared after FixMarkLayout, and that same text is passed on to
      // be stored.
      if (IsStornoRow(row) || ActiveCheque->Cell(row, ccExciseMark) != mark) continue;
      PlayExclamation();
      ShowInfo(QStringLiteral("Эта бутылка уже занесена в строку ") + QString::number(row));
      return;
    }
    AddMarkedCode(mark);
  } else if (kind == ckExciseQR && (InputMode == 10 || InputMode == 11) && QueryMarks) {
    AddUnreadableMark(code);
  } else {
    AddBarcode(code);
  }
  ActiveEdit->setFocus();
}

// What a mark does depends on the mode: in 15 it records an opened bottle, in 10 and 11 it
// completes the selected row, and in 0 to 2 it starts a new position.
void TFormRMK::AddMarkedCode(const QString& mark) {
  if (InputMode == 15) {
    const QString id = GetMarkId(mark);
    if (!dm->GetFirstValueFmt(QStringLiteral("SELECT date FROM unreg_marks WHERE marka=%s"), {id}, QString()).isEmpty()) {
      ShowInfo(QStringLiteral("Вскрытие этой бутылки уже было зарегистрировано!"));
    } else {
      // The mark and its opening record are written in one unit, so that one is not kept without
      // the other.
      TUnitOfWork unit;
      (void)RegisterNewMark(mark, QString());
      const qint64 today = DateToUnix(QDate::currentDate());
      TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO unreg_marks (marka, org, podr, date) VALUES (?, ?, ?, ?)"));
      insert.Exec({MarkIdValue(mark), Org.ID.toLongLong(), PodrId.isEmpty() ? QVariant() : QVariant(PodrId.toLongLong()),
                   today});
      unit.Commit();
    }
    SetInputMode(1);
    return;
  }
  if (InputMode == 10 || InputMode == 11) {
    const int row = SelectedRow();
    if (row == 0) {
      ShowError(QString(), true);
      return;
    }
    TChequeModel& c = *ActiveCheque;
    c.SetCell(row, ccExciseMark, mark);
    c.SetCell(row, ccRegister, RegisterName(AlcoFR));
    QString key = mark;
    TGoods goods;
    if (GetGoodsByMarkOrAlccode(key, goods) && goods.ID != c.Cell(row, ccGoodsId)) {
      // The line becomes the mark's goods: nothing of the goods it held
      // (barcode, marking code, price) stays to be stored onto the other.
      c.SetCell(row, ccGoodsId, goods.ID);
      c.SetCell(row, ccName, goods.NAME);
      c.SetCell(row, ccPrice, ShownPrice(goods.PRICE));
      c.SetCell(row, ccVat, goods.NDS);
      c.SetCell(row, ccBarcode, goods.BARCODE);
      c.SetCell(row, ccQuickCode, goods.CODE);
      c.SetCell(row, ccMarkingCode, QString());
      c.SetCell(row, ccGoodsKind, QStringLiteral("0"));
      if (RowPriced(row))
        RecalcRowSum(row);
      else
        c.SetCell(row, ccSum, QString());
    }
    // No recount is needed: if the goods changed, the sum was settled above, and otherwise neither
    // price nor quantity was touched.
    FinishPosition(row, false);
    return;
  }
  if (InputMode < 0 || InputMode > 2) {
    ShowInfo(QStringLiteral("Считана не акцизная марка!"));
    return;
  }
  // The sources are tried from nearest to farthest: own goods, then the UTM module, then the
  // online lookup if it is allowed. The first hit ends the search, and a mark without an alcohol
  // code skips all three.
  const QString alccode = GetMarkAlccode(mark);
  TGoods goods;
  std::unique_ptr<TNode> card;
  if (!alccode.isEmpty() && GetGoodsByAlccode(alccode, goods)) {
    AddGoodsRow(goods, mark, QString());
    return;
  }
  if (!alccode.isEmpty() && LoadUtmProduct(alccode, card)) {
    AddEgaisProduct(*card, mark);
    return;
  }
  bool added = false;
  if (!alccode.isEmpty() && OnlineLookup) {
    if (FindOnline([&] { return TGepir::FindByAlccode(alccode); })) {
      // A copy is taken because the confirmed name may differ from the one the lookup left in
      // ALCO.
      TALCO product = TGepir::ALCO;
      product.name = ConfirmedName(alccode, product.name);
      if (!product.name.isEmpty()) added = AddAlcoProduct(product, mark);
    }
  }
  if (!added)
    ShowInfo(QStringLiteral("Товар с алкокодом сканированной марки не найден. Начните со сканирования штрихкода!"));
}

void TFormRMK::AddUnreadableMark(const QString& code) {
  if (Ask(QStringLiteral("ВНИМАНИЕ! Считана не акцизная марка! Вы считали qr-код марки по ошибке?"))) return;
  // The answers waiting in the module may know this mark already.
  if (UTM) UTM->ProcessReplyBarcode();
  // Joins the first three characters and the number with a dash, dropping the character between
  // them. A code starting with 1 has 12 characters after the dash, others 11: "1010123456789012"
  // gives "101-123456789012".
  const QString number = code.left(3) + u'-' + code.mid(4, code.startsWith(u'1') ? 12 : 11);
  const QString id =
      dm->GetFirstValueFmt(QStringLiteral("SELECT marka FROM unreadable_marks WHERE number=\"%s\""), {number}, QString());
  const QString mark = id.isEmpty() ? QString() : GetMarkById(id);
  const int row = SelectedRow();
  if (!mark.isEmpty() && row > 0) {
    ActiveCheque->SetCell(row, ccExciseMark, mark);
    FinishPosition(row, false);
    return;
  }
  if (!Ask(QStringLiteral("Нет информации об этой нечитаемой марке. Запросить информацию в ЕГАИС (в таком случае вы "
                          "сможете продать эту бутылку позднее)?")))
    return;
  if (UTM && UTM->SendQueryBarcodeMark(number))
    ShowInfo(QStringLiteral("Запрос успешно отправлен! Сканируйте и продайте другую бутылку или отмените продажу!"));
  else
    (void)ShowMessages(QStringLiteral("Не удалось отправить запрос!"));
}

// Handles every code that is not taken as an excise mark. From a marking code the GTIN serves as
// the barcode for the search, while the full code is kept for the row.
void TFormRMK::AddBarcode(const QString& code) {
  const int kind = GetCodeKind(code);
  const bool marked = kind == ckPackMark || kind == ckGS1;
  const QString barcode = marked ? GetCodeGtin(code) : code;
  const QString markingCode = marked ? code : QString();
  TChequeModel& c = *ActiveCheque;

  if (InputMode == 14) {
    const int row = SelectedRow();
    if (row == 0) {
      ShowError(QString(), true);
      return;
    }
    c.SetCell(row, ccBarcode, barcode);
    c.SetCell(row, ccMarkingCode, markingCode);
    if (kind == ckPackMark) {
      c.SetCell(row, ccGoodsKind, QStringLiteral("5"));
      SetPackPrice(row, markingCode);
    } else if (marked) {
      c.SetCell(row, ccGoodsKind, QStringLiteral("4"));
    }
    // Rows that reached mode 14 have no sum yet, so it is counted here if the price is known.
    FinishPosition(row, true);
    return;
  }
  if (InputMode == 10 || InputMode == 11) {
    ShowInfo(QStringLiteral("Считана не акцизная марка!"));
    return;
  }
  if (InputMode < 0 || InputMode > 2) {
    ShowError(QString(), true);
    return;
  }
  if (IsWeightBarcode(barcode)) {
    AddWeightGoods(barcode);
    return;
  }
  // A second scan of a goods raises its quantity; the closed cheque still
  // shown is not the one being filled.
  if (markingCode.isEmpty() && !ClosedChequeShown) {
    // Rows with an excise mark are passed over because each stands for a single bottle. Marked
    // goods do not get here at all, as each code needs its own row. A quantity of 2 becomes 3, and
    // 1.5 becomes 2.5.
    for (int row = 1; row < c.GridRowCount(); ++row) {
      if (IsStornoRow(row) || !c.Cell(row, ccExciseMark).isEmpty() || c.Cell(row, ccBarcode) != barcode) continue;
      double quantity = 0;
      if (TryTextToFloat(c.Cell(row, ccQuantity), quantity)) c.SetCell(row, ccQuantity, FloatToStrG(quantity + 1));
      RecalcRowSum(row);
      ActiveGrid->selectRow(row - 1);
      SetInputMode(2);
      ParkRows(row);
      return;
    }
  }

  TGoods goods;
  bool haveGoods = false;
  bool added = false;
  // Several goods may share a barcode, and the cashier then picks one. The choice is skipped when
  // the goods found will need an excise mark, because AddMarkedCode later replaces them with the
  // mark's own goods. Cancelling the choice adds nothing.
  if (ChooseGoods && CountGoodsByBarcode(barcode) > 1 &&
      !(GetGoodsByBarcode(barcode, goods) && IsForm11KindCode(goods.VID) && RegisterEgais)) {
    if (!ChooseGoodsEx(goods, barcode, true, Org.ID, PodrId)) return;
    haveGoods = true;
  } else {
    haveGoods = GetGoodsByBarcode(barcode, goods);
    if (!haveGoods) {
      if (!IsValidBarcode(barcode)) {
        ShowInfoFmt(QStringLiteral("Некорректный штрихкод %s!"), barcode);
        return;
      }
      // Barcodes starting with 2 are internal numbers, so an online search for them would be
      // pointless.
      if (barcode.startsWith(u'2')) {
        ShowInfoFmt(QStringLiteral("Не найден товар с внутренним штрихкодом %s!"), barcode);
        return;
      }
      if (OnlineLookup) {
        if (FindOnline([&] { return TGepir::FindByBarcode(barcode); })) {
          TEAN product = TGepir::EAN;
          product.name = ConfirmedName(barcode, product.name);
          if (!product.name.isEmpty()) added = AddFoundProduct(product, markingCode);
        }
      }
    }
  }
  if (added) return;
  if (haveGoods) {
    if (goods.NOT_ALCO == u"5" && markingCode.isEmpty())
      ShowInfo(QStringLiteral("Сканируйте марку табачной продукции!"));
    else
      AddGoodsRow(goods, QString(), markingCode);
  } else if (HasRmkRight(kRightGoods)) {
    // Both values must be set before the name is typed: AddNamedGoods reads them when Enter is
    // pressed in mode 8.
    NamedBarcode = barcode;
    NamingText = markingCode;
    SetInputMode(8);
  } else {
    ShowInfoFmt(QStringLiteral("Не найден товар с штрихкодом %s. Нет прав на создание новых товаров!"), barcode);
  }
}
