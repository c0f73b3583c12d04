// The cash workplace's closing of a cheque: the checks before paying, the
// EGAIS registration of its marks, the payment, the printing on one register
// or several, and the storing of the sale.
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <cmath>
#include <QSet>
#include <functional>
#include <memory>

#include "cashdesk/cheque_items.h"
#include "cashdesk/cheque_park.h"
#include "cashdesk/cheque_save.h"
#include "cashdesk/forms/rmk.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "fiscal/fr_int.h"
#include "refbooks/rests.h"
#include "services/errorreport.h"
#include "services/mouse_cursor.h"
#include "services/program_run.h"
#include "services/show_messages.h"
#include "services/users.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// The kind code is compared as text against the whole entry, so "261" matches while "0261" or "26"
// does not. Codes outside the list skip the beer stock check in ValidateCheque.
bool IsBeerKind(const QString& vid) {
  static const QStringList kBeer{"261", "262", "263", "500", "510", "520"};
  return kBeer.contains(vid);
}

// A quantity or price of zero or below would print a refund inside a sale.
bool PositiveNumber(const QString& text, TDecimal& value) {
  // The output is written after both tests pass, so a text that is not a number, a zero or a
  // negative leaves the caller's variable as it was.
  const auto v = ChequeNumber(text);
  if (!v || v->Sign() <= 0) return false;
  value = *v;
  return true;
}

// Gives null when no register carries the name, which can happen when a stored sale names a
// register that has since left the list. SettleCheque answers that with srUnknown.
TFR* RegisterByName(const QString& name) {
  for (TFR* fr : RegisterList())
    if (fr->Name == name) return fr;
  return nullptr;
}

// These texts are shown alone for the open cheque and behind a prefix such as "Чек 3: " for the
// other tabs, so each has to read well in both places.
const QString kNotPrintedText = QStringLiteral("Чек не был напечатан кассой и снова открыт. Проверьте его и оплатите снова.");
const QString kPartlyPrintedText = QStringLiteral(
    "Чек был напечатан не на всех кассах: продажа напечатавших касс сохранена, остальные позиции остались в чеке.");
const QString kUnknownPrintText = QStringLiteral(
    "Не удалось узнать у кассы, был ли напечатан чек. Проверьте связь с кассой: пока она не ответит, чек не будет "
    "оплачен снова.");

// The error text is fetched in a statement of its own, because C++ does not fix the order in which
// arguments are evaluated and the mode request could otherwise reach the register first.
QString RegisterFailure(TFR* fr) {
  const QString error = fr->GetErrorText();
  return QStringLiteral("\r\nОшибка кассы: %1\r\nСостояние кассы: %2").arg(error, fr->GetModeText());
}

}  // namespace

// ---------------------------------------------------------------------------
// Checks before closing

bool TFormRMK::ValidateCheque() {
  // Walks the registers and, for each, the rows that belong to it, adding up one total for the
  // whole cheque. The first broken rule ends the check through fail, which shows the text, moves
  // the selection and sets the input mode. Row 0 of the model is not a position, so row r of the
  // model is row r - 1 of the grid view.
  const TChequeModel& c = *ActiveCheque;
  QStringList marks;
  TDecimal s;
  auto select = [this](int row) { ActiveGrid->selectRow(row - 1); };
  // Returns false so that a check can report and leave in one statement. A row of 0 leaves the
  // selection alone and a mode of -1 leaves the input mode alone.
  auto fail = [&](int row, const QString& text, int mode) {
    ShowInfo(text);
    if (row > 0) select(row);
    if (mode >= 0) SetInputMode(mode);
    return false;
  };
  // The positions up to this one: the message names the first row the rest no longer covers.
  auto countRows = [&](int upTo, const std::function<bool(int)>& same) {
    int n = 0;
    for (int row = 1; row <= upTo; ++row)
      if (!IsStornoRow(row) && same(row)) ++n;
    return n;
  };
  for (int k = 0; k < RegisterList().Count(); ++k) {
    // A count of 1 means no positions. Leaving the loop here keeps the total at zero, so the test
    // for an empty cheque further down still refuses it.
    if (c.GridRowCount() <= 1) {
      ShowError(QString(), false);
      break;
    }
    const TFR* fr = RegisterList()[k];
    for (int r = 1; r < c.GridRowCount(); ++r) {
      if (IsStornoRow(r) || !IsRowOfRegister(k, r)) continue;
      TDecimal quantity, price;
      if (!PositiveNumber(c.Cell(r, ccQuantity), quantity))
        return fail(r, Format(QStringLiteral("Неверное количество в строке %d!"), {r}), 7);
      if (!PositiveNumber(c.Cell(r, ccPrice), price))
        return fail(r, Format(QStringLiteral("Неверная цена в строке %d!"), {r}), 6);
      // Each row is rounded to the money scale before it is added: 2 pieces at 150.50 add 301.00.
      // Cancelled rows were skipped above and do not count towards the maximum sum.
      s += quantity.Mul(price, TDecimal::kMoneyScale);
      const QString goodsId = c.Cell(r, ccGoodsId);
      const QString mark = c.Cell(r, ccExciseMark);
      TGoods goods;
      if (!goodsId.isEmpty()) goods = dm->GetGoods(goodsId);
      if (!goodsId.isEmpty() && IsForm11KindCode(goods.VID)) {
        // A missing mark is an error while EGAIS registration is on. The minimum price below is
        // checked whether it is on or off.
        if (RegisterEgais && mark.isEmpty())
          return fail(r, Format(QStringLiteral("Не занесена акцизная марка в строке %d!"), {r}), 10);
        double minimum = 0;
        QString message;
        if (!CheckMinPrice(goods.VID, c.Cell(r, ccPrice), QStringLiteral("1"), goods.VOLUME, minimum, message))
          return fail(r, message + Format(QStringLiteral(" в строке %d!"), {r}), 6);
      }
      if (CheckBeer && !ReturnCheque && !goodsId.isEmpty() && IsBeerKind(goods.VID)) {
        // The remainder is compared with the number of positions of these goods from the top down
        // to this row. With a remainder of 2 and three such rows, the first two give 1 and 0 and
        // pass, and the third gives -1 and is the one named.
        const int rest = int(std::lround(GetGoodsRest(fr->Org.ID, fr->PODR_ID, goodsId)));
        const int n = countRows(r, [&](int row) { return c.Cell(row, ccGoodsId) == goodsId; });
        if (rest - n < 0)
          return fail(r,
                      Format(QStringLiteral("Строка %d: нет пива на остатках! Текущий остаток %d, в текущем чеке %d. "
                                            "Отключить контроль остатков пива можно в настройках на закладке ЕГАИС"),
                             {r, rest, n}),
                      -1);
      }
      // The rest of the loop body concerns registered marks. The hours and days of sale are
      // therefore tested for a row that has a mark, and a cheque without marks is not held back by
      // them.
      if (mark.isEmpty() || !RegisterEgais) continue;
      if (CheckMu && IsMark150(mark)) marks << mark;
      if (!TSettings::IsSaleTimeAllowed()) return fail(0, QStringLiteral("Запрещено регистрировать продажу алкоголя в это время!"), -1);
      if (!TSettings::IsSaleDateAllowed()) return fail(0, QStringLiteral("Запрещено регистрировать продажу алкоголя сегодня!"), -1);
      if (CheckDoubleControl && !ReturnCheque && UTM) {
        QString message;
        if (!UTM->CheckSoldMarks(mark, r, message)) return fail(r, message, -1);
      }
      if (CheckRest && !ReturnCheque) {
        // The lookup goes through the cache because countRows asks for the same marks again for
        // each later row. Without it a cheque of n marks would repeat the lookup about n * n / 2
        // times.
        const QString alccode = MarkAlccode(mark);
        const int rest = int(std::lround(GetGoodsRest(fr->Org.ID, fr->PODR_ID, alccode)));
        const int n = countRows(r, [&](int row) {
          const QString m = c.Cell(row, ccExciseMark);
          return !m.isEmpty() && MarkAlccode(m) == alccode;
        });
        if (rest - n < 0)
          return fail(r,
                      Format(QStringLiteral("Строка %d: нет алкоголя на остатках! Текущий остаток %d, в текущем чеке "
                                            "%d. Отключить контроль остатков алкоголя можно в настройках на закладке ЕГАИС"),
                             {r, rest, n}),
                      -1);
      }
    }
  }
  if (CheckMu && !ReturnCheque && !marks.isEmpty() && UTM) {
    // The query narrows a copy, so a mark missing from the copy was not found in the stock. If
    // three marks go in and two come back, the loop looks for the first live row whose mark is the
    // absent one. Equal sizes mean nothing was dropped and the loop is skipped.
    QStringList left = marks;
    // A failed query lets the cheque pass.
    if (UTM->FilterMarks(left) && left.size() < marks.size())
      for (int r = 1; r < c.GridRowCount(); ++r) {
        const QString mark = c.Cell(r, ccExciseMark);
        if (IsStornoRow(r) || mark.size() != 150 || left.contains(mark)) continue;
        return fail(r,
                    Format(QStringLiteral("Марка %s в строке %d не найдена в остатках ЕГАИС. Отключить контроль можно в настройках"),
                           {mark, r}),
                    -1);
      }
  }
  // The total also stays at zero when each position is cancelled or when there is no register to
  // walk, so those cases end here too.
  if (s.IsZero()) return fail(0, QStringLiteral("Пустой чек!"), -1);
  if (CheckMaxSum(s.ToDouble())) return true;
  return fail(0, QStringLiteral("Превышение максимальной суммы чека!"), -1);
}

// ---------------------------------------------------------------------------
// EGAIS registration

QString TFormRMK::MarkAlccode(const QString& mark) {
  // The answer is kept in markAlccodes_ whatever it is, so an empty one is not asked for again.
  // The payment methods clear the cache when a payment starts, so that an answer from an earlier
  // cheque is not reused.
  auto it = markAlccodes_.constFind(mark);
  if (it == markAlccodes_.cend()) it = markAlccodes_.insert(mark, GetMarkAlccode(mark));
  return *it;
}

// The form used for a payment in progress: the open cheque with no row left out.
bool TFormRMK::RegisterChequeEgais(bool isReturn, bool cut) { return RegisterChequeEgais(isReturn, cut, *ActiveCheque, {}); }

// Registers the marks of a cheque, or takes them back when isReturn is the opposite of the
// original operation. The model is passed in because SettleCheque also calls this for cheques of
// other tabs, and for the same reason the cancelled rows are read from c itself. False means the
// caller must not print; a cheque with no marks to register gives true.
bool TFormRMK::RegisterChequeEgais(bool isReturn, bool cut, const TChequeModel& c, const QSet<int>& leaveOut) {
  QList<int> marked;
  for (int r = 1; r < c.GridRowCount(); ++r)
    if (c.Cell(r, ccStorno) != u"1" && !c.Cell(r, ccExciseMark).isEmpty() && !leaveOut.contains(r)) marked << r;
  if (marked.isEmpty()) return true;

  if (!RegisterEgais) {
    if (isReturn) return true;
    // The list names just the marks this attempt inserts. CloseCheque deletes exactly these if the
    // cheque does not print, so a mark that was in the table before must not get into it.
    unregAdded_.clear();
    for (int r : marked) {
      const QString mark = c.Cell(r, ccExciseMark);
      const qint64 id = MarkIdValue(mark);
      if (!TPreparedSQL(*dm, QStringLiteral("SELECT date FROM unreg_marks WHERE marka=?")).FirstValue({id}).isEmpty()) continue;
      TUnitOfWork unit;
      (void)RegisterNewMark(mark, QString());
      TPreparedSQL(*dm, QStringLiteral("INSERT INTO unreg_marks (marka, org, podr, date, price) VALUES (?, ?, ?, ?, ?)"))
          .Exec({id, Org.ID.toLongLong(), PodrId.isEmpty() ? QVariant() : QVariant(PodrId.toLongLong()),
                 DateToUnix(QDate::currentDate()), c.Cell(r, ccPrice)});
      unit.Commit();
      // Added after the commit, so the list does not name a row that failed to be written.
      unregAdded_ << id;
    }
    return true;
  }

  if (FrType == frDemo) return true;
  if (FrType == frWinPrinter) {
    ShowInfo(QStringLiteral("Для продажи алкоголя необходимо использовать кассовый аппарат, для печати квитанций ЕГАИС "
                            "на windows-принтере в разделе ЕГАИС перейдите на закладку Чеки!"));
    return false;
  }
  TFR* fr = AlcoFR;
  if (!fr || !UTM) {
    ShowInfo(QStringLiteral("Не удалось получить номер фискального накопителя!"));
    return false;
  }
  // The UTM object is shared, so before sending it is switched to the organisation and division of
  // the register that will carry the alcohol.
  if (UTM->Org.ID != fr->Org.ID) UTM->Org = fr->Org;
  if (UTM->PodrId != fr->PODR_ID) UTM->PodrId = fr->PODR_ID;
  const QString serial = fr->GetSerialNumber();
  if (serial.isEmpty()) {
    ShowInfo(QStringLiteral("Не удалось получить номер фискального накопителя!") + RegisterFailure(fr));
    return false;
  }
  // The next number is taken, not the last, because registration comes before printing: the cheque
  // it describes does not exist on the register yet.
  const int number = fr->GetNextDocNumber();
  if (number == -1) {
    ShowInfo(QStringLiteral("Не удалось получить номер чека от кассы!") + RegisterFailure(fr));
    return false;
  }
  const int shift = fr->GetCheckShiftNumber();
  if (shift == -1) {
    ShowInfo(QStringLiteral("Не удалось получить номер смены от кассы!") + RegisterFailure(fr));
    return false;
  }
  QString chequeId;
  std::unique_ptr<TNode> reply;
  QList<TEgaisChequeLine> lines = EgaisChequeLines(c);
  // Lines left out (sold after all) are not part of this cheque.
  lines.removeIf([&](const TEgaisChequeLine& l) { return leaveOut.contains(l.Row); });
  if (!UTM->SendChequeRMK(serial, QString::number(number), QString::number(shift), lines, isReturn,
                          chequeId, reply)) {
    (void)ShowMessages(QString());
    return false;
  }
  // By now the cheque has been accepted, so from here on the result is true. A slip that fails to
  // print or a failed write of the marks is reported but does not stop the payment.
  if (!reply || !fr->PrintEgaisSlip(*reply, cut))
    ShowInfo(QStringLiteral("Не удалось напечатать квитанцию ЕГАИС!") + RegisterFailure(fr));
  try {
    TUnitOfWork unit;
    for (int r : marked) {
      const QString mark = c.Cell(r, ccExciseMark);
      const qint64 id = MarkIdValue(mark);
      // A cancelled sale is sent as a return as well, so this also removes the marks that the
      // registration before the failed printing had put in the table.
      if (isReturn) {
        TPreparedSQL(*dm, QStringLiteral("DELETE FROM sold_marks WHERE marka=?")).Exec({id});
        continue;
      }
      // The alccode this payment looked up already is kept with the mark.
      (void)RegisterNewMark(mark, markAlccodes_.value(mark));
      // A mark already in the table keeps its row and the cheque_id it was first stored with.
      if (TPreparedSQL(*dm, QStringLiteral("SELECT marka FROM sold_marks WHERE marka=?")).FirstValue({id}).isEmpty())
        TPreparedSQL(*dm, QStringLiteral("INSERT INTO sold_marks (marka, cheque_id) VALUES (?, ?)")).Exec({id, chequeId.toLongLong()});
    }
    unit.Commit();
  } catch (const std::exception& e) {
    ShowInfo(QStringLiteral("Ошибка при записи марок в таблицу контроля дублей:") + ExceptionMessage(e));
    SendErrorReport(e, QStringLiteral("sold_marks"));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Payment

void TFormRMK::OpPayCash() {
  // In mode 3 the input field holds the cash handed over. Modes 2 and 4 can start a payment, and
  // any other mode is refused.
  if (InputMode == 3) {
    EnterCashGiven();
    return;
  }
  if (InputMode != 2 && InputMode != 4) {
    ShowError(QString(), false);
    return;
  }
  markAlccodes_.clear();
  if (ReturnCheque) {
    CloseCheque(true, TDecimal());
    return;
  }
  // Checked here so that the cashier hears of a bad position before being asked for money.
  // CloseCheque checks again, since card payments, returns and the amount entered in mode 3 reach
  // it without this call.
  if (!ValidateCheque()) return;
  QString text;
  (void)NormalizeDecimalPoint(ActiveEdit->text(), text);
  const std::optional<TDecimal> given = TDecimal::Parse(text);
  if (!given || given->Sign() < 0) {
    SetInputMode(3);
    return;
  }
  // The question appears when the cash is short and mixed payments are on. For a cheque of 500
  // with 300 given, "yes" closes it with 300 in cash and the rest on the card; "no", or mixed
  // payments being off, leads to mode 3 to enter the amount again.
  if (*given >= GetChequeTotal() ||
      (MixedPayments && Ask(QStringLiteral("Сумма оплаты наличными меньше суммы чека. Оплатить остаток картой?"))))
    CloseCheque(true, *given);
  else
    SetInputMode(3);
}

void TFormRMK::EnterCashGiven() {
  markAlccodes_.clear();
  const QString t = ActiveEdit->text();
  // An empty field differs from a typed 0: it closes the cheque with no amount named, while 0 is
  // compared with the total and treated as too little cash.
  if (t.isEmpty()) {
    CloseCheque(true, TDecimal());
    return;
  }
  QString text;
  (void)NormalizeDecimalPoint(t, text);
  const std::optional<TDecimal> given = TDecimal::Parse(text);
  // A negative amount would print a payment the buyer never made.
  if (!given || given->Sign() < 0) {
    ShowInfo(QStringLiteral("Неверная сумма оплаты!"));
    return;
  }
  if (*given >= GetChequeTotal())
    CloseCheque(true, *given);
  else if (!MixedPayments)
    ShowInfo(QStringLiteral("Сумма оплаты наличными меньше суммы чека!"));
  else if (Ask(QStringLiteral("Сумма оплаты наличными меньше суммы чека. Оплатить остаток картой?")))
    CloseCheque(true, *given);
}

void TFormRMK::OpPayCard() {
  if (!HasRmkRight(QStringLiteral("card"))) {
    ShowError(QStringLiteral("Нет прав на регистрацию оплаты картой!"), false);
    return;
  }
  markAlccodes_.clear();
  if (InputMode == 2 || InputMode == 4)
    CloseCheque(false, TDecimal());
  else
    ShowError(QString(), false);
}

// ---------------------------------------------------------------------------
// Closing

void TFormRMK::CloseCheque(bool cash, const TDecimal& given) {
  // The order of steps matters: settle an earlier unfinished sale, validate, check the shifts,
  // register the marks, record the sale as being printed, print, store. Each step before printing
  // can stop the closing with no fiscal cheque printed. After the first printed cheque, a failure
  // has to be undone register by register.
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  const TParkedCheque parked{CurrentCheque, ChequeCount <= 1};
  // A sale still marked as being printed is settled first: paying it now
  // could print it a second time.
  if (TUnsavedSale kept; FindUnsavedSale(parked, kept)) {
    ResumeUnsavedCheque(false);
    return;
  }
  if (!ValidateCheque()) return;
  const bool list = FrType == frList;
  for (TFR* fr : RegisterList()) {
    fr->Items = ChequeItemsFromGrid(*ActiveCheque);
    // One expired shift stops the whole cheque, even on a register with no positions in it, and
    // does so before any mark is registered.
    if (!fr->IsShiftExpired()) continue;
    if (list)
      ShowInfo(Format(QStringLiteral("Смена кассы %s превысила 24 часа. Нужно сделать отчет с гашением!"), {fr->UNAME}));
    else
      ShowInfo(QStringLiteral("Смена превысила 24 часа. Нужно сделать отчет с гашением!"));
    return;
  }
  if (!RegisterChequeEgais(ReturnCheque, false)) {
    // Mode 4 still accepts both payment keys, so the cashier can try again without re-entering the
    // cheque.
    SetInputMode(4);
    ShowError(QString(), false);
    return;
  }
  ShowChange(given);

  // Who prints, and which part of the payment each one takes.
  QList<TFR*> printers;
  QList<TRegisterPayment> payments;
  if (list) {
    // printers, totals and payments run in parallel: index i means the same register in all three.
    // A register without live positions is left out, so it is neither asked for a number nor told
    // to print. Rows worth 300 and 200 on two registers give totals of 300 and 200, and
    // SplitPayment divides the cash between them.
    QList<TDecimal> totals;
    for (TFR* fr : RegisterList()) {
      bool has = false;
      TDecimal total;
      for (int r = 1; r < ActiveCheque->GridRowCount(); ++r) {
        if (IsStornoRow(r) || ActiveCheque->Cell(r, ccRegister) != fr->Name) continue;
        has = true;
        total += ChequeNumber(ActiveCheque->Cell(r, ccSum)).value_or(TDecimal());
      }
      if (!has) continue;
      printers << fr;
      totals << total;
    }
    payments = SplitPayment(totals, cash, given);
  } else if (TFR* fr = RegisterList().value(0)) {
    printers << fr;
    payments << TRegisterPayment{cash, given};
  }

  // Written before anything is printed: whatever happens after the first
  // register prints, the sale is known at the next start.
  TUnsavedSale mark;
  mark.cash = cash;
  mark.isReturn = ReturnCheque;
  mark.egais = RegisterEgais;
  // The date and time are fixed now and travel with the record, so a sale stored after a restart
  // keeps the moment of its payment.
  mark.date = DateToUnix(QDate::currentDate());
  mark.time = NowUnix();
  QString failure;
  try {
    for (int i = 0; i < printers.size() && failure.isEmpty(); ++i) {
      TUnsavedRegister r;
      // This number is the yardstick for SettleCheque: if it is 41 here and the register later
      // reports 42, the cheque was printed.
      r.before = printers[i]->GetLastDocNumber();
      r.payment = payments[i];
      mark.registers.insert(printers[i]->Name, r);
      // Without it nothing could tell later whether the cheque printed.
      if (r.before < 0)
        failure = QStringLiteral("Не удалось закрыть чек!\r\nЧек не напечатан: не удалось получить номер документа от кассы ") +
                  printers[i]->UNAME + RegisterFailure(printers[i]);
    }
    if (failure.isEmpty()) KeepUnsavedSale(parked, mark);
  } catch (const std::exception& e) {
    SendErrorReport(e, QStringLiteral("KeepUnsavedSale"));
    failure = QStringLiteral("Не удалось закрыть чек!\r\nЧек не напечатан: не удалось записать его в базу данных: ") +
              ExceptionMessage(e);
  }

  const bool drawer = TSettings::GetBool(kSettingRmkOpenDrawer, false);
  QList<TFR*> printed;
  TFR* failed = nullptr;
  // A non-empty failure means that the record could not be prepared or written, and then nothing
  // is printed. Otherwise printing ends at the first register that fails, and the ones after it
  // are not tried.
  for (int i = 0; i < printers.size() && failure.isEmpty(); ++i) {
    if (!printers[i]->PrintCheque(ReturnCheque, payments[i].cash, drawer, CustomerContact, payments[i].given, list)) {
      failed = printers[i];
      break;
    }
    printed << printers[i];
  }
  if (failure.isEmpty() && !failed) {
    for (TFR* fr : printed) mark.registers[fr->Name].printed = true;
    // The fiscal cheques exist at this point, so a failed write does not lead back to payment.
    // UnsavedCheque is raised instead, and SaveUnsavedCheque repeats the storing without printing.
    if (!StoreMarkedSale(*ActiveCheque, parked, mark, cash)) {
      UnsavedCheque = true;
      ShowInfo(QStringLiteral("Не удалось сохранить чек в базе данных!"));
    } else {
      UnsavedCheque = false;
      SetTabPicture(false);
    }
    SetInputMode(1);
    markAlccodes_.clear();
    return;
  }

  // Not printed, or printed in part: the registers that printed take their
  // part back; one that cannot keeps it as a sale.
  QStringList kept;
  // With no failed register the error arose before printing, so there is nothing to reverse and
  // the text is already set.
  if (failed) {
    const QString error = failed->GetErrorText();
    failure = list ? Format(QStringLiteral("Не удалось закрыть чек!\r\nОшибка кассы %s: %s\r\nСостояние кассы: %s"),
                            {failed->UNAME, error, failed->GetModeText()})
                   : Format(QStringLiteral("Не удалось закрыть чек!\r\nОшибка кассы: %s\r\nСостояние кассы: %s"),
                            {error, failed->GetModeText()});
    for (TFR* fr : printed) {
      const TRegisterPayment& pay = payments[printers.indexOf(fr)];
      TUnsavedRegister& r = mark.registers[fr->Name];
      bool reversed = false;
      try {
        // Without its number nothing could tell later whether the reversal
        // printed: the sale then stays.
        r.reversal = fr->GetLastDocNumber();
        if (r.reversal >= 0) {
          // The record is written again with the reversal number before the opposite cheque
          // prints. If the program stops in between, SettleCheque can then tell a sale that stands
          // from one that was taken back.
          KeepUnsavedSale(parked, mark);
          reversed = fr->PrintCheque(!ReturnCheque, pay.cash, false, CustomerContact, pay.given, true);
        }
      } catch (const std::exception& e) {
        // Unrecorded, the reversal is not printed: the sale stays.
        SendErrorReport(e, QStringLiteral("KeepUnsavedSale"));
      }
      if (reversed) continue;
      // Clearing the reversal number and setting printed makes this a plain finished sale, which
      // SettleCheque accepts without asking the register again.
      r.reversal = -1;
      r.printed = true;
      kept << fr->Name;
      failure += Format(QStringLiteral("\r\nНе удалось отменить чек на кассе %s: %s\r\nПродажа кассы %s сохранена."),
                        {fr->UNAME, fr->GetErrorText(), fr->UNAME});
    }
  }
  ShowError(failure, true);

  QSet<int> soldRows;
  for (int k = 0; k < RegisterList().Count(); ++k)
    if (kept.contains(RegisterList()[k]->Name))
      for (int r = 1; r < ActiveCheque->GridRowCount(); ++r)
        if (IsRowOfRegister(k, r)) soldRows << r;
  // The EGAIS registration is answered by the opposite cheque, but for the
  // bottles a register kept as sold.
  if (RegisterEgais) {
    (void)RegisterChequeEgais(!ReturnCheque, true, *ActiveCheque, soldRows);
  } else {
    // The bottles of a sale that was not printed were not opened after all.
    QSet<qint64> sold;
    for (int r : soldRows) sold << MarkIdValue(ActiveCheque->Cell(r, ccExciseMark));
    TUnitOfWork unit;
    // std::exchange empties the member while handing over its ids, so a later failure cannot
    // delete the same marks a second time.
    for (qint64 id : std::exchange(unregAdded_, {}))
      if (!sold.contains(id)) TPreparedSQL(*dm, QStringLiteral("DELETE FROM unreg_marks WHERE marka=?")).Exec({id});
    unit.Commit();
  }
  // When no register kept its part, the record has to go, otherwise the next payment would stop to
  // settle it. When some did, their rows are stored as a sale and the remaining ones are loaded
  // back as the open cheque.
  if (kept.isEmpty()) {
    try {
      DropUnsavedSale(parked);
    } catch (const std::exception& e) {
      SendErrorReport(e, QStringLiteral("DropUnsavedSale"));
    }
  } else if (StoreMarkedSale(*ActiveCheque, parked, mark, cash)) {
    (void)LoadParkedCheque();
  } else {
    UnsavedCheque = true;
  }
  markAlccodes_.clear();
}

// ---------------------------------------------------------------------------
// Storing

bool TFormRMK::SaveCheque(bool cash) {
  const TParkedCheque parked{CurrentCheque, ChequeCount <= 1};
  TUnsavedSale mark;
  // An existing record is preferred because it holds the payment and the numbers of each register.
  // Without one, the registers in use are taken as printed, and StoreMarkedSale reads their
  // document numbers itself.
  if (!FindUnsavedSale(parked, mark)) {
    // Printed just now on every register.
    mark.cash = cash;
    mark.isReturn = ReturnCheque;
    mark.date = DateToUnix(QDate::currentDate());
    mark.time = NowUnix();
    const int count = FrType == frList ? RegisterList().Count() : qMin(1, RegisterList().Count());
    for (int k = 0; k < count; ++k) {
      TUnsavedRegister r;
      r.printed = true;
      r.payment.cash = cash;
      mark.registers.insert(RegisterList()[k]->Name, r);
    }
  }
  if (!StoreMarkedSale(*ActiveCheque, parked, mark, cash)) {
    UnsavedCheque = true;
    return false;
  }
  UnsavedCheque = false;
  SetTabPicture(false);
  return true;
}

// Turns each printed register into one part of the sale and leaves the rows of the others as the
// open cheque. The record is taken by value: numbers read here go into the copy, which is written
// back if storing fails, so the caller's record does not change. A cheque without positions counts
// as stored.
bool TFormRMK::StoreMarkedSale(const TChequeModel& c, const TParkedCheque& parked, TUnsavedSale mark, bool cash) {
  if (c.GridRowCount() <= 1) return true;
  TChequeSale sale;
  sale.isReturn = mark.isReturn;
  sale.date = mark.date ? mark.date : DateToUnix(QDate::currentDate());
  sale.time = mark.time ? mark.time : NowUnix();
  sale.label = RegisterLabel;
  sale.user = CurrentUser.Id.toInt();
  sale.freePrice = !FreePriceMarker.isEmpty();
  sale.onlineLookup = OnlineLookup;
  sale.alccodes = markAlccodes_;
  try {
    QList<TSaleRegisterPart> parts;
    QSet<int> stored;
    bool leftOver = false;
    const int count = FrType == frList ? RegisterList().Count() : qMin(1, RegisterList().Count());
    for (int k = 0; k < count; ++k) {
      TFR* fr = RegisterList()[k];
      const auto it = mark.registers.find(fr->Name);
      QList<int> rows;
      for (int r = 1; r < c.GridRowCount(); ++r)
        if (RowOfRegister(c, k, r)) rows << r;
      if (it == mark.registers.end() || !it->printed) {
        // A register that is in the record but did not print is passed over, and its rows make a
        // remainder. One that the record does not name goes on and gets a part.
        leftOver = leftOver || (it != mark.registers.end() && !rows.isEmpty());
        if (it != mark.registers.end()) continue;
      }
      TSaleRegisterPart part;
      part.org = fr->Org.ID;
      part.podr = fr->PODR_ID;
      if (part.org.isEmpty()) {
        SendErrorReportText(QStringLiteral("1134"), QString::number(FrType));
        if (TProgramRun::IsModeRmk()) SendErrorReportText(QStringLiteral("1136"), QStringLiteral("rmk_mode"));
        if (RmkSettingsShown()) SendErrorReportText(QStringLiteral("1136"), QStringLiteral("rmk_settings"));
      }
      // Numbers already in the record win over asking the register, whose last document may by now
      // be a different one.
      if (it != mark.registers.end() && (it->docNumber || it->shiftNumber)) {
        part.docNumber = it->docNumber;
        part.shiftNumber = it->shiftNumber;
      } else {
        part.docNumber = fr->GetLastDocNumber();
        part.shiftNumber = fr->GetShiftNumber();
      }
      part.cash = it != mark.registers.end() ? it->payment.cash : cash;
      if (it != mark.registers.end()) {
        // Kept in the copy so that a repeated attempt uses the same numbers.
        it->printed = true;
        it->docNumber = part.docNumber;
        it->shiftNumber = part.shiftNumber;
      }
      part.rows = rows;
      for (int r : rows) stored << r;
      parts << part;
    }
    // The positions of the registers that did not print stay as the open cheque.
    TChequeModel left;
    if (leftOver) {
      // The remaining rows are copied without gaps and numbered afresh: if rows 1 and 3 of four
      // were stored, rows 2 and 4 become 1 and 2.
      int n = 0;
      for (int r = 1; r < c.GridRowCount(); ++r) {
        if (stored.contains(r)) continue;
        ++n;
        for (int col = 0; col < kChequeColumns; ++col) left.SetCell(n, col, c.Cell(r, col));
        left.SetCell(n, ccNumber, QString::number(n));
      }
    }
    SaveSoldCheque(c, sale, parts, parked, leftOver ? &left : nullptr);
    return true;
  } catch (const std::exception& e) {
    ShowInfo(QStringLiteral("При сохранении чека в базе данных произошло исключение: ") + ExceptionMessage(e));
    SendErrorReport(e, QStringLiteral("SaveCheque"));
    // The sale was printed: it stays parked with what this attempt read and
    // is stored again before the next cheque, never printed again.
    try {
      KeepUnsavedSale(parked, mark);
    } catch (const std::exception& e2) {
      SendErrorReport(e2, QStringLiteral("KeepUnsavedSale"));
    }
    return false;
  }
}

// True means that nothing is waiting to be stored any more. The cash flag passed here matters only
// if no record is found, since a record carries its own payment.
bool TFormRMK::SaveUnsavedCheque() {
  if (!UnsavedCheque) return true;
  if (SaveCheque(true)) {
    // Positions of a register that did not print are the open cheque now.
    if (LoadParkedCheque()) SetInputMode(2);
    return true;
  }
  ShowInfo(QStringLiteral("Не удалось сохранить чек в базе данных!"));
  return false;
}

// Finds out from the registers' document numbers what became of a sale recorded as being printed,
// and prints no fiscal sale itself. With nothing printed the record is dropped and the marks are
// taken back; with something printed the sale is stored, and srLeft tells that rows remain.
int TFormRMK::SettleCheque(const TParkedCheque& parked, TChequeModel& c, bool isReturn) {
  TUnsavedSale mark;
  if (!FindUnsavedSale(parked, mark)) return srNone;
  bool any = false, all = true;
  for (auto it = mark.registers.begin(); it != mark.registers.end(); ++it) {
    TUnsavedRegister& r = it.value();
    if (r.printed) {
      any = true;
      continue;
    }
    TFR* fr = FrType == frList ? RegisterByName(it.key()) : RegisterList().value(0);
    // One silent register makes the whole cheque unknown. The changes so far are in a local copy,
    // so the stored record stays and the question is asked again at the next payment.
    if (!fr || r.before < 0) return srUnknown;
    // Say the number was 41 before the sale and 42 before its reversal. If the register now
    // reports 42, the sale stands; 43 means the reversal printed too and the sale is gone; 41 with
    // no reversal recorded means nothing was printed.
    const int now = fr->GetLastDocNumber();
    if (now < 0) return srUnknown;
    // A reversal the register printed took the sale back.
    const bool printed = now > r.before && !(r.reversal >= 0 && now > r.reversal);
    any = any || printed;
    all = all && printed;
    if (!printed) continue;
    r.printed = true;
    // The number taken before a reversal is the sale's own document number, so it is used when
    // there is one.
    r.docNumber = r.reversal >= 0 ? r.reversal : now;
    r.shiftNumber = fr->GetShiftNumber();
  }
  if (!any) {
    DropUnsavedSale(parked);
    if (mark.egais && RegisterEgais) (void)RegisterChequeEgais(!isReturn, true, c, {});
    return srOpen;
  }
  if (!StoreMarkedSale(c, parked, mark, mark.cash)) return srFailed;
  return all ? srStored : srLeft;
}

// Settles unfinished sales and tells the cashier the outcome. At the start it goes through the
// other tabs first, then the open cheque; from CloseCheque it handles the open cheque alone.
void TFormRMK::ResumeUnsavedCheque(bool atStart) {
  if (atStart) {
    // Cheques of the other tabs marked as being printed are settled now,
    // while the registers' numbers still tell what they printed.
    for (int n : UnsavedSaleCheques()) {
      // The open cheque is left to the code after the loop, which also has to reload its rows and
      // set the input mode.
      if (ChequeCount <= 1 || n == CurrentCheque) continue;
      const TParkedCheque parked{n, false};
      TChequeModel other;
      bool isReturn = false;
      (void)LoadParkedRows(*dm, parked, other, isReturn);
      const int result = SettleCheque(parked, other, isReturn);
      const QString prefix = QStringLiteral("Чек %1: ").arg(n);
      if (result == srOpen) ShowInfo(prefix + kNotPrintedText);
      if (result == srLeft) ShowInfo(prefix + kPartlyPrintedText);
      if (result == srUnknown) ShowInfo(prefix + kUnknownPrintText);
      if (result == srFailed) ShowInfo(prefix + QStringLiteral("Не удалось сохранить чек в базе данных!"));
    }
  }
  // Known already while the window is shown: that attempt said why it failed.
  if (UnsavedCheque) {
    SetInputMode(1);
    return;
  }
  switch (SettleCheque({CurrentCheque, ChequeCount <= 1}, *ActiveCheque, ReturnCheque)) {
    case srStored: SetInputMode(1); break;
    case srLeft:
      (void)LoadParkedCheque();
      SetInputMode(2);
      ShowInfo(kPartlyPrintedText);
      break;
    case srOpen: ShowInfo(kNotPrintedText); break;
    case srUnknown: ShowInfo(kUnknownPrintText); break;
    case srFailed:
      // With the flag set, SaveUnsavedCheque tries the storing again, and a further call of this
      // method does not ask the registers once more.
      UnsavedCheque = true;
      ShowInfo(QStringLiteral("Не удалось сохранить чек в базе данных!"));
      SetInputMode(1);
      break;
    default: break;
  }
}
