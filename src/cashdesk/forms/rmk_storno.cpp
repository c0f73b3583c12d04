// The cash workplace's operations on the cheque as a whole or on the
// register without goods: storno of a position, the return cheque,
// cancelling the cheque and opening the cash drawer.
#include <QLineEdit>
#include <QTableView>

#include "cashdesk/cheque_edit.h"
#include "cashdesk/cheque_items.h"
#include "cashdesk/forms/rmk.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "fiscal/fr_int.h"
#include "services/users.h"

void TFormRMK::OpStorno() {
  static const QList<int> kModes = {2, 4, 5, 6, 7, 9, 10, 11, 14, 16};
  if (!kModes.contains(InputMode)) {
    ShowError(QString(), true);
    return;
  }
  const int row = SelectedRow();
  if (row >= 1 && row < ActiveCheque->GridRowCount()) {
    if (LogStorno) LogStornoRow(*dm, *ActiveCheque, row, NowUnix());
    ActiveCheque->SetCell(row, ccStorno, QStringLiteral("1"));
    // The storno flag's own column is hidden: the whole row turns red.
    ActiveGrid->viewport()->update();
    ParkRows(row);
  }
  SetInputMode(2);
}

void TFormRMK::OpReturn() {
  // The printed cheque still shown is stored before the next one is marked.
  if (InputMode == 1 && !SaveUnsavedCheque()) return;
  if (InputMode == 0 || InputMode == 1)
    SetReturnMode(!ReturnCheque);
  else
    ShowInfo(QStringLiteral("Необходимо закрыть или отменить чек!"));
}

void TFormRMK::OpCancelCheque() {
  if (!HasRmkRight(QStringLiteral("cancel"))) {
    ShowInfo(QStringLiteral("Нет прав на отмену чека!"));
    return;
  }
  if (InputMode == 0 || InputMode == 1) {
    ClearInput();
    return;
  }
  if (!Ask(QStringLiteral("Отменить текущий чек?"))) return;
  TFR* fr = RegisterList().value(0);
  if (!fr || fr->CancelCheck()) {
    SetInputMode(0);
    return;
  }
  // The register hands its error text out once.
  const QString error = fr->GetErrorText();
  if (Ask(QStringLiteral("Операция отмены чека на кассе завершилась с ошибкой: ") + error +
          QStringLiteral(". Отменить чек все равно?")))
    SetInputMode(0);
  else
    ShowInfoFmt(QStringLiteral("Не удалось отменить чек\r\nОшибка кассы: %s\r\nСостояние кассы: %s"), error,
                fr->GetModeText());
}

void TFormRMK::OpDrawer() {
  TFR* fr = ChooseOperationRegister(QStringLiteral("Выберите кассу для открытия ящика"));
  if (!fr || fr->OpenDrawer()) return;
  const QString error = fr->GetErrorText();
  ShowInfoFmt(QStringLiteral("Не удалось открыть ящик\r\nОшибка кассы: %s\r\nСостояние кассы: %s"), error,
              fr->GetModeText());
}
