// The cash workplace's closing of a cheque: the checks before paying, the
// EGAIS registration of its marks, the payment, the printing on one register
// or several, and the storing of the sale.
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <cmath>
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

bool IsBeerKind(const QString& vid) {
  static const QStringList kBeer{"261", "262", "263", "500", "510", "520"};
  return kBeer.contains(vid);
}

// A quantity or price of zero or below would print a refund inside a sale.
bool PositiveNumber(const QString& text, double& value) { return TryTextToFloat(text, value) && value > 0; }

QString RegisterFailure(TFR* fr) {
  const QString error = fr->GetErrorText();
  return QStringLiteral("\r\nОшибка кассы: %1\r\nСостояние кассы: %2").arg(error, fr->GetModeText());
}

}  // namespace

// ---------------------------------------------------------------------------
// Checks before closing

bool TFormRMK::ValidateCheque() {
  const TChequeModel& c = *ActiveCheque;
  QStringList marks;
  double s = 0;
  auto select = [this](int row) { ActiveGrid->selectRow(row - 1); };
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
    if (c.GridRowCount() <= 1) {
      ShowError(QString(), false);
      break;
    }
    const TFR* fr = RegisterList()[k];
    for (int r = 1; r < c.GridRowCount(); ++r) {
      if (IsStornoRow(r) || !IsRowOfRegister(k, r)) continue;
      double quantity = 0, price = 0;
      if (!PositiveNumber(c.Cell(r, ccQuantity), quantity))
        return fail(r, Format(QStringLiteral("Неверное количество в строке %d!"), {r}), 7);
      if (!PositiveNumber(c.Cell(r, ccPrice), price))
        return fail(r, Format(QStringLiteral("Неверная цена в строке %d!"), {r}), 6);
      s += quantity * price;
      const QString goodsId = c.Cell(r, ccGoodsId);
      const QString mark = c.Cell(r, ccExciseMark);
      TGoods goods;
      if (!goodsId.isEmpty()) goods = dm->GetGoods(goodsId);
      if (!goodsId.isEmpty() && IsForm11KindCode(goods.VID)) {
        if (RegisterEgais && mark.isEmpty())
          return fail(r, Format(QStringLiteral("Не занесена акцизная марка в строке %d!"), {r}), 10);
        double minimum = 0;
        QString message;
        if (!CheckMinPrice(goods.VID, c.Cell(r, ccPrice), QStringLiteral("1"), goods.VOLUME, minimum, message))
          return fail(r, message + Format(QStringLiteral(" в строке %d!"), {r}), 6);
      }
      if (CheckBeer && !ReturnCheque && !goodsId.isEmpty() && IsBeerKind(goods.VID)) {
        const int rest = int(std::lround(GetGoodsRest(fr->Org.ID, fr->PODR_ID, goodsId)));
        const int n = countRows(r, [&](int row) { return c.Cell(row, ccGoodsId) == goodsId; });
        if (rest - n < 0)
          return fail(r,
                      Format(QStringLiteral("Строка %d: нет пива на остатках! Текущий остаток %d, в текущем чеке %d. "
                                            "Отключить контроль остатков пива можно в настройках на закладке ЕГАИС"),
                             {r, rest, n}),
                      -1);
      }
      if (mark.isEmpty() || !RegisterEgais) continue;
      if (CheckMu && IsMark150(mark)) marks << mark;
      if (!TSettings::IsSaleTimeAllowed()) return fail(0, QStringLiteral("Запрещено регистрировать продажу алкоголя в это время!"), -1);
      if (!TSettings::IsSaleDateAllowed()) return fail(0, QStringLiteral("Запрещено регистрировать продажу алкоголя сегодня!"), -1);
      if (CheckDoubleControl && !ReturnCheque && UTM) {
        QString message;
        if (!UTM->CheckSoldMarks(mark, r, message)) return fail(r, message, -1);
      }
      if (CheckRest && !ReturnCheque) {
        const QString alccode = GetMarkAlccode(mark);
        const int rest = int(std::lround(GetGoodsRest(fr->Org.ID, fr->PODR_ID, alccode)));
        const int n = countRows(r, [&](int row) {
          const QString m = c.Cell(row, ccExciseMark);
          return !m.isEmpty() && GetMarkAlccode(m) == alccode;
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
  if (s == 0) return fail(0, QStringLiteral("Пустой чек!"), -1);
  if (CheckMaxSum(s)) return true;
  return fail(0, QStringLiteral("Превышение максимальной суммы чека!"), -1);
}

// ---------------------------------------------------------------------------
// EGAIS registration

bool TFormRMK::RegisterChequeEgais(bool isReturn, bool cut) {
  const TChequeModel& c = *ActiveCheque;
  QList<int> marked;
  for (int r = 1; r < c.GridRowCount(); ++r)
    if (!IsStornoRow(r) && !c.Cell(r, ccExciseMark).isEmpty()) marked << r;
  if (marked.isEmpty()) return true;

  if (!RegisterEgais) {
    if (isReturn) return true;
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
  if (UTM->Org.ID != fr->Org.ID) UTM->Org = fr->Org;
  if (UTM->PodrId != fr->PODR_ID) UTM->PodrId = fr->PODR_ID;
  const QString serial = fr->GetSerialNumber();
  if (serial.isEmpty()) {
    ShowInfo(QStringLiteral("Не удалось получить номер фискального накопителя!") + RegisterFailure(fr));
    return false;
  }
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
  if (!UTM->SendChequeRMK(serial, QString::number(number), QString::number(shift), EgaisChequeLines(c), isReturn,
                          chequeId, reply)) {
    (void)ShowMessages(QString());
    return false;
  }
  if (!reply || !fr->PrintEgaisSlip(*reply, cut))
    ShowInfo(QStringLiteral("Не удалось напечатать квитанцию ЕГАИС!") + RegisterFailure(fr));
  try {
    TUnitOfWork unit;
    for (int r : marked) {
      const QString mark = c.Cell(r, ccExciseMark);
      const qint64 id = MarkIdValue(mark);
      if (isReturn) {
        TPreparedSQL(*dm, QStringLiteral("DELETE FROM sold_marks WHERE marka=?")).Exec({id});
        continue;
      }
      (void)RegisterNewMark(mark, QString());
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
  if (InputMode == 3) {
    EnterCashGiven();
    return;
  }
  if (InputMode != 2 && InputMode != 4) {
    ShowError(QString(), false);
    return;
  }
  if (ReturnCheque) {
    CloseCheque(true, 0);
    return;
  }
  if (!ValidateCheque()) return;
  QString text;
  (void)NormalizeDecimalPoint(ActiveEdit->text(), text);
  double given = 0;
  if (!TryTextToFloat(text, given) || given < 0) {
    SetInputMode(3);
    return;
  }
  if (given >= GetChequeTotal() ||
      (MixedPayments && Ask(QStringLiteral("Сумма оплаты наличными меньше суммы чека. Оплатить остаток картой?"))))
    CloseCheque(true, given);
  else
    SetInputMode(3);
}

void TFormRMK::EnterCashGiven() {
  const QString t = ActiveEdit->text();
  if (t.isEmpty()) {
    CloseCheque(true, 0);
    return;
  }
  QString text;
  (void)NormalizeDecimalPoint(t, text);
  double given = 0;
  // A negative amount would print a payment the buyer never made.
  if (!TryTextToFloat(text, given) || given < 0) {
    ShowInfo(QStringLiteral("Неверная сумма оплаты!"));
    return;
  }
  if (given >= GetChequeTotal())
    CloseCheque(true, given);
  else if (!MixedPayments)
    ShowInfo(QStringLiteral("Сумма оплаты наличными меньше суммы чека!"));
  else if (Ask(QStringLiteral("Сумма оплаты наличными меньше суммы чека. Оплатить остаток картой?")))
    CloseCheque(true, given);
}

void TFormRMK::OpPayCard() {
  if (!HasRmkRight(QStringLiteral("card"))) {
    ShowError(QStringLiteral("Нет прав на регистрацию оплаты картой!"), false);
    return;
  }
  if (InputMode == 2 || InputMode == 4)
    CloseCheque(false, 0);
  else
    ShowError(QString(), false);
}

// ---------------------------------------------------------------------------
// Closing

void TFormRMK::CloseCheque(bool cash, double given) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  if (!ValidateCheque()) return;
  const bool list = FrType == frList;
  for (TFR* fr : RegisterList()) {
    fr->Items = ChequeItemsFromGrid(*ActiveCheque);
    if (!fr->IsShiftExpired()) continue;
    if (list)
      ShowInfo(Format(QStringLiteral("Смена кассы %s превысила 24 часа. Нужно сделать отчет с гашением!"), {fr->UNAME}));
    else
      ShowInfo(QStringLiteral("Смена превысила 24 часа. Нужно сделать отчет с гашением!"));
    return;
  }
  if (!RegisterChequeEgais(ReturnCheque, false)) {
    SetInputMode(4);
    ShowError(QString(), false);
    return;
  }
  ShowChange(given);
  const TDecimal givenMoney = TDecimal::FromDouble(given, TDecimal::kMoneyScale).value_or(TDecimal());
  const bool drawer = TSettings::GetBool(kSettingRmkOpenDrawer, false);
  QList<TFR*> printed;
  TFR* failed = nullptr;
  if (list) {
    for (TFR* fr : RegisterList()) {
      bool has = false;
      for (int r = 1; r < ActiveCheque->GridRowCount() && !has; ++r)
        has = !IsStornoRow(r) && ActiveCheque->Cell(r, ccRegister) == fr->Name;
      if (!has) continue;
      if (!fr->PrintCheque(ReturnCheque, cash, drawer, CustomerContact, givenMoney, true)) {
        failed = fr;
        break;
      }
      printed << fr;
    }
  } else if (TFR* fr = RegisterList().value(0); fr && !fr->PrintCheque(ReturnCheque, cash, drawer, CustomerContact, givenMoney, false)) {
    failed = fr;
  }
  if (!failed) {
    if (!SaveCheque(cash)) ShowInfo(QStringLiteral("Не удалось сохранить чек в базе данных!"));
    SetInputMode(1);
    return;
  }
  const QString error = failed->GetErrorText();
  if (list) {
    ShowError(Format(QStringLiteral("Не удалось закрыть чек!\r\nОшибка кассы %s: %s\r\nСостояние кассы: %s"),
                     {failed->UNAME, error, failed->GetModeText()}),
              true);
    for (TFR* fr : printed) (void)fr->PrintCheque(!ReturnCheque, cash, false, CustomerContact, givenMoney, true);
  } else {
    ShowError(Format(QStringLiteral("Не удалось закрыть чек!\r\nОшибка кассы: %s\r\nСостояние кассы: %s"),
                     {error, failed->GetModeText()}),
              true);
  }
  if (RegisterEgais) {
    (void)RegisterChequeEgais(!ReturnCheque, true);
  } else {
    // The bottles of a sale that was not printed were not opened after all.
    TUnitOfWork unit;
    for (qint64 id : std::exchange(unregAdded_, {}))
      TPreparedSQL(*dm, QStringLiteral("DELETE FROM unreg_marks WHERE marka=?")).Exec({id});
    unit.Commit();
  }
}

// ---------------------------------------------------------------------------
// Storing

bool TFormRMK::SaveCheque(bool cash) {
  if (ActiveCheque->GridRowCount() <= 1) return true;
  const TParkedCheque parked{CurrentCheque, ChequeCount <= 1};
  TUnsavedSale kept;
  const bool again = FindUnsavedSale(parked, kept);
  TChequeSale sale;
  sale.isReturn = again ? kept.isReturn : ReturnCheque;
  sale.cash = again ? kept.cash : cash;
  sale.date = again ? kept.date : DateToUnix(QDate::currentDate());
  sale.time = again ? kept.time : NowUnix();
  sale.label = RegisterLabel;
  sale.user = CurrentUser.Id.toInt();
  sale.freePrice = !FreePriceMarker.isEmpty();
  sale.onlineLookup = OnlineLookup;
  TUnsavedSale first{sale.cash, sale.isReturn, sale.date, sale.time, {}};
  try {
    QList<TSaleRegisterPart> parts;
    const int count = FrType == frList ? RegisterList().Count() : qMin(1, RegisterList().Count());
    for (int k = 0; k < count; ++k) {
      TFR* fr = RegisterList()[k];
      TSaleRegisterPart part;
      part.org = fr->Org.ID;
      part.podr = fr->PODR_ID;
      if (part.org.isEmpty()) {
        SendErrorReportText(QStringLiteral("1134"), QString::number(FrType));
        if (TProgramRun::IsModeRmk()) SendErrorReportText(QStringLiteral("1136"), QStringLiteral("rmk_mode"));
        if (RmkSettingsShown()) SendErrorReportText(QStringLiteral("1136"), QStringLiteral("rmk_settings"));
      }
      if (again && kept.numbers.contains(fr->Name)) {
        part.docNumber = kept.numbers.value(fr->Name).first;
        part.shiftNumber = kept.numbers.value(fr->Name).second;
      } else {
        part.docNumber = fr->GetLastDocNumber();
        part.shiftNumber = fr->GetShiftNumber();
      }
      first.numbers.insert(fr->Name, {part.docNumber, part.shiftNumber});
      for (int r = 1; r < ActiveCheque->GridRowCount(); ++r)
        if (IsRowOfRegister(k, r)) part.rows << r;
      parts << part;
    }
    SaveSoldCheque(*ActiveCheque, sale, parts, parked);
    UnsavedCheque = false;
    SetTabPicture(false);
    return true;
  } catch (const std::exception& e) {
    ShowInfo(QStringLiteral("При сохранении чека в базе данных произошло исключение: ") + ExceptionMessage(e));
    SendErrorReport(e, QStringLiteral("SaveCheque"));
    UnsavedCheque = true;
    // The sale was printed: it stays parked with what this attempt read and
    // is stored again before the next cheque, never printed again.
    try {
      if (!again) KeepUnsavedSale(parked, first);
    } catch (const std::exception& e2) {
      SendErrorReport(e2, QStringLiteral("KeepUnsavedSale"));
    }
    return false;
  }
}

bool TFormRMK::SaveUnsavedCheque() {
  if (!UnsavedCheque) return true;
  if (SaveCheque(true)) return true;
  ShowInfo(QStringLiteral("Не удалось сохранить чек в базе данных!"));
  return false;
}

void TFormRMK::ResumeUnsavedCheque() {
  TUnsavedSale kept;
  if (!FindUnsavedSale({CurrentCheque, ChequeCount <= 1}, kept)) {
    UnsavedCheque = false;
    return;
  }
  // Known already while the window is shown: that attempt said why it failed.
  if (!UnsavedCheque) {
    UnsavedCheque = true;
    (void)SaveUnsavedCheque();
  }
  SetInputMode(1);
}
