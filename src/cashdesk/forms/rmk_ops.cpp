// The cash workplace's message layer, input modes, key routing and the
// cashier operations that are not about a cheque.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include "cashdesk/cheque_items.h"
#include "cashdesk/forms/bigmessage.h"
#include "cashdesk/forms/rmk.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/cheque_park.h"
#include "cashdesk/keysettings.h"
#include "cashdesk/storno_report.h"
#include "core/datamodule.h"
#include "cashdesk/workplace.h"
#include "core/keys.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "core/sound.h"
#include "fiscal/fr_int.h"
#include "core/misc.h"
#include "services/forms/scanner_hook.h"
#include "services/program_run.h"
#include "services/users.h"

namespace {

// Indexed by InputMode, 0 to 16, so the order is fixed and a new mode needs both a row here and a
// wider range check in GetModePrompt. Row 8 takes the barcode in place of %s; row 13 ends with a
// line break because the name of the operation is appended to it.
const char* const kModePrompts[] = {
    "Сканируйте штрихкод\r\nили введите название товара, код или штрихкод и нажмите Enter",
    "Сканируйте штрихкод\r\nили введите название товара, код или штрихкод и нажмите Enter",
    "Занесите следующий товар\r\nили укажите способ оплаты для печати чека",
    "Расчет наличными\r\nВведите сумму оплаты для расчета сдачи\r\n",
    "Не удалось зарегистрировать продажу в ЕГАИС\r\nоткорректируйте чек или отмените его",
    "Введите адрес почты или телефон покупателя\r\nи нажмите Enter",
    "Введите цену товара\r\nи нажмите Enter",
    "Введите количество товара\r\nи нажмите Enter",
    "Введите наименование товара с штрихкодом %s\r\nи нажмите Enter",
    "Введите цифровой код для быстрого набора этого товара в дальнейшем\r\nи нажмите Enter",
    "Сканируйте акцизную марку\r\n",
    "Сканируйте акцизную марку\r\nили еще раз нажмите кнопку для отмены",
    "Режим настройки клавиатуры\r\nКликните мышью кнопку на экране с названием настраиваемой операции",
    "Нажмите клавишу или сочетание клавиш на клавиатуре для операции\r\n",
    "Сканируйте штрихкод бутылки\r\n",
    "Сканируйте акцизную марку\r\nдля последующего списания из остатков ЕГАИС или еще раз нажмите кнопку Марка для отмены",
    "Введите процент скидки и нажмите Enter\r\nили еще раз нажмите кнопку Скидка для отмены",
};

// Labels show the program's CR LF texts as plain lines.
QString LabelText(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Puts the same text and colour on both labels. Each palette is copied and changed in one role, so
// the label's other colours survive.
void SetLabels(QLabel* a, QLabel* b, const QString& text, const QColor& color) {
  for (QLabel* l : {a, b}) {
    l->setText(LabelText(text));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
  }
}

// The colour tells the two uses of the same labels apart: ShowPrompt writes in the first,
// ShowError in the second.
const QColor kPromptColor(0, 64, 128);
const QColor kErrorColor(255, 0, 0);


}  // namespace

QIcon TFormRMK::Picture(const QString& name) {
  QPixmap pm;
  pm.loadFromData(LoadResource(name));
  // Data that gives no picture yields a null icon, which callers can set on a button without a
  // check.
  return pm.isNull() ? QIcon() : QIcon(pm);
}

// ---------------------------------------------------------------------------
// Message layer

void TFormRMK::ShowInfo(const QString& text) {
  // Page 0 of the notebook uses the ordinary message window, the other pages the big one. Ask
  // follows the same rule, so messages and questions match the page in view.
  if (Notebook1->currentIndex() != 0)
    ShowBigMessage(text);
  else
    ShowMsg(text);
}

bool TFormRMK::Ask(const QString& text) {
  return Notebook1->currentIndex() != 0 ? AskBig(text) : AskYesNo(text);
}

// An empty text means that the action does not fit the current mode: the mode's own prompt is
// repeated in red to show what is expected. With inLabels the text replaces the prompt until the
// next ShowPrompt; otherwise it goes to a message window.
void TFormRMK::ShowError(const QString& text, bool inLabels) {
  PlayExclamation();
  if (text.isEmpty())
    SetLabels(LabelInfo, ActiveInfoShort, GetModePrompt(), kErrorColor);
  else if (inLabels)
    SetLabels(LabelInfo, ActiveInfoShort, text, kErrorColor);
  else
    ShowInfo(text);
}

// ---------------------------------------------------------------------------
// Input modes and the input line

QString TFormRMK::GetModePrompt() const {
  // Guards the array access below; a mode outside the table has an empty prompt.
  if (InputMode < 0 || InputMode > 16) return QString();
  const QString prompt = QString::fromUtf8(kModePrompts[InputMode]);
  switch (InputMode) {
    case 8: return Format(prompt, {NamedBarcode});
    case 10: return QueryMarks ? prompt : QStringLiteral("Сканируйте акцизную марку");
    // Reads ConfiguredOperation, so that has to be set before mode 13 is entered. A negative value
    // or a missing key table leaves the name off.
    case 13: return prompt + (KeySetting && ConfiguredOperation >= 0 ? KeySetting->GetButton(ConfiguredOperation).name : QString());
    default: return prompt;
  }
}

void TFormRMK::ShowPrompt() { SetLabels(LabelInfo, ActiveInfoShort, GetModePrompt(), kPromptColor); }

void TFormRMK::ClearInput() {
  ActiveEdit->clear();
  ShowPrompt();
}

void TFormRMK::PlayBeep() {
  if (PlaySound) PlayBeepResource();
}

// The one place that moves the workplace between modes and does each mode's entry work. The first
// block runs on a real change only, while the switch runs on every call, so setting the current
// mode again repeats its entry work: SetInputMode(0) in mode 0 still resets the totals.
void TFormRMK::SetInputMode(int mode) {
  if (mode != InputMode) {
    // Clears and hides the exchange log, which belongs to the time before the change.
    Button67Click();
    InputMode = mode;
    ActiveEdit->clear();
    ActiveEdit->setFocus();
  }
  ShowPrompt();
  switch (mode) {
    case 0:
      // Has to come before the resets below. If the printed cheque cannot be stored, the workplace
      // goes to mode 1 instead, with the cheque still shown and its parked rows kept; the prompt
      // is written again because the mode has just changed under it.
      if (!SaveUnsavedCheque()) {
        InputMode = 1;
        ClosedChequeShown = true;
        ShowPrompt();
        break;
      }
      SetReturnMode(false);
      NamedBarcode.clear();
      NamingText.clear();
      CustomerContact.clear();
      ActiveEdit->clear();
      ActiveEdit->setFocus();
      ClearParkedCheque();
      ResetTotals();
      if (KeyboardLayouts().Active() != 1049) KeyboardLayouts().Activate(1049);
      break;
    case 1:
      // The closed cheque stays on the screen; its parked rows go.
      ClosedChequeShown = true;
      SetReturnMode(false);
      NamedBarcode.clear();
      NamingText.clear();
      CustomerContact.clear();
      // A printed cheque not stored yet stays parked until it is stored.
      if (!UnsavedCheque) {
        DeleteParkedRows(*dm, {CurrentCheque, ChequeCount <= 1});
        SetTabPicture(false);
      }
      break;
    case 2:
      NamedBarcode.clear();
      NamingText.clear();
      ShowChange(TDecimal());
      break;
    case 5:
      if (KeyboardLayouts().Active() != 1033) KeyboardLayouts().Activate(1033);
      break;
    case 6:
    case 7:
    case 16:
      ShowChange(TDecimal());
      break;
    case 8:
      if (KeyboardLayouts().Active() != 1049) SwitchKeyboardLayout();
      break;
    case 12:
      ResetTotals();
      break;
    case 13:
      if (Scanner) Scanner->SetEnabled(false);
      ShowPrompt();
      break;
    default:
      break;
  }
}

// setText moves the cursor to the end, so the position is read first and set again afterwards.
// Example: inserting a point into 125 with the cursor at 1 gives 1.25 and the cursor at 2.
void TFormRMK::InsertInputText(const QString& text) {
  const int pos = ActiveEdit->cursorPosition();
  const QString old = ActiveEdit->text();
  ActiveEdit->setText(old.left(pos) + text + old.mid(pos));
  ActiveEdit->setCursorPosition(pos + text.size());
}

void TFormRMK::TypeDigit(int digit) { InsertInputText(QString::number(digit)); }

void TFormRMK::OpPoint() { InsertInputText(QStringLiteral(".")); }

void TFormRMK::OpBackspace() {
  const int pos = ActiveEdit->cursorPosition();
  // At the start of the line there is nothing to the left to remove, and pos - 1 would be
  // negative.
  if (pos <= 0) return;
  ActiveEdit->setText(ActiveEdit->text().remove(pos - 1, 1));
  ActiveEdit->setCursorPosition(pos - 1);
}

// Works in two steps: a filled line is just emptied, and a further press on the empty line leaves
// the naming mode 8. In other modes an empty line stays as it is. The exchange log is closed in
// either case.
void TFormRMK::OpClear() {
  Button67Click();
  if (!ActiveEdit->text().isEmpty())
    ActiveEdit->clear();
  else if (InputMode == 8)
    // Not naming the goods goes back to the cheque: a closed one stays closed.
    SetInputMode(ClosedChequeShown ? 1 : 2);
}

// Cheque rows count from 1, with row 0 left out of the selection, while the view counts from 0;
// hence the final - 1. Example: with GridRowCount 4, row 3 gives min(4, 3) - 1 = 2, so the last
// row stays selected.
void TFormRMK::OpDown() {
  const int row = SelectedRow();
  if (ActiveCheque->GridRowCount() > 1) ActiveGrid->selectRow(qMin(row + 1, ActiveCheque->GridRowCount() - 1) - 1);
}

void TFormRMK::OpUp() {
  const int row = SelectedRow();
  // The mirror of OpDown: from row 1, max(0, 1) - 1 = 0 keeps the first row of the view selected.
  if (ActiveCheque->GridRowCount() > 1) ActiveGrid->selectRow(qMax(row - 1, 1) - 1);
}

// Capitalises the first character typed into an empty line. Mode 5 is exempt because a mail
// address is entered there as typed.
void TFormRMK::Edit1UTF8KeyPress(QLineEdit* edit, QString& character) {
  if (InputMode != 5 && edit->text().isEmpty()) character = character.toUpper();
}

// ---------------------------------------------------------------------------
// Buttons and keys

void TFormRMK::UpdatePanelButtons(QWidget* panel) {
  // A button is tied to its entry of the key table by the dynamic property Tag. Buttons without
  // it, and entries without a caption, keep the look they have. KeySetting must be set before this
  // runs.
  for (QToolButton* b : panel->findChildren<QToolButton*>()) {
    const QVariant tag = b->property("Tag");
    if (!tag.isValid()) continue;
    const TKS item = KeySetting->GetButton(tag.toInt());
    if (item.caption.isEmpty()) continue;
    if (ShowHotkeys) {
      b->setIcon(QIcon());
      b->setText(KeyToText(item.key, item.shift) + QStringLiteral("~~") + item.caption);
    } else {
      // Buttons at least 110 pixels high take the larger picture, whose name has 64 appended: a
      // picture named x becomes x64 at height 110 and stays x at 109.
      if (!item.picture.isEmpty())
        b->setIcon(Picture(item.picture + (b->height() >= 110 ? QStringLiteral("64") : QString())));
      // The page names these two buttons itself.
      if (tag.toInt() != 15 && tag.toInt() != 27) b->setText(item.caption);
    }
  }
}

// Called with false it switches between key texts and pictures; with true it redraws the buttons
// in the present style, as after a key was reassigned. Panels that are not found are skipped.
void TFormRMK::UpdateButtonCaptions(bool refreshOnly) {
  if (!refreshOnly) {
    ShowHotkeys = !ShowHotkeys;
    LayoutLabel.clear();
  }
  for (const char* name : {"PanelButton1", "PanelButton2", "PanelButton3", "PanelButtonLong1", "PanelButtonLong2",
                           "PanelButtonLong3", "PanelButtonSimple1", "PanelButtonSimple2", "PanelButtonSimple3",
                           "PanelBottom", "PanelButtonBig1", "PanelButtonBig2", "PanelButtonBig3", "PanelBottomBig"})
    if (auto* panel = findChild<QWidget*>(QString::fromLatin1(name))) UpdatePanelButtons(panel);
}

// Works on its own copy of the handler, so the call does not depend on the table entry staying
// unchanged while the operation runs. An entry without a handler does nothing.
void TFormRMK::RunOperation(int n) {
  const std::function<void()> handler = KeySetting->GetButton(n).handler;
  if (handler) handler();
}

void TFormRMK::ProgramButtonClick(int tag) {
  if (tag < 20) PlayBeep();
  if (InputMode == 12) {
    // In mode 12 a click picks the operation to configure instead of running it. The number is
    // stored before the mode changes because the prompt of mode 13 shows the operation's name.
    ConfiguredOperation = tag;
    SetInputMode(13);
  } else {
    RunOperation(tag);
  }
  ActiveEdit->setFocus();
}

void TFormRMK::ButtonNumClick(int digit) {
  PlayBeep();
  // Digits have no entry to configure, so the click is refused and the setup mode stays on.
  if (InputMode == 12) {
    ShowInfo(QStringLiteral("Эта кнопка не настраивается!"));
    return;
  }
  TypeDigit(digit);
  ActiveEdit->setFocus();
}

// The key is passed by reference, and setting it to 0 tells the caller that it was consumed. In
// mode 13 the key is assigned to the chosen operation; otherwise the handler bound to it is run.
void TFormRMK::FormKeyDown(int& key, Qt::KeyboardModifiers modifiers) {
  if (key == 0) return;
  const int shift = KeyShiftOf(modifiers);
  // Shift, Ctrl and Alt alone are not taken as the new key, otherwise a combination could not be
  // entered: its modifier is pressed first.
  if (InputMode == 13 && key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) {
    // Of the possible answers, -1 means a free key and -2 one that may not be assigned; another
    // number is the entry that already holds it. Pressing the operation's present key again is
    // accepted as well.
    const int holder = KeySetting->FindKey(key, shift);
    const int pressed = key;
    key = 0;
    if (holder == -1 || holder == ConfiguredOperation) {
      KeySetting->SetKey(ConfiguredOperation, pressed, shift);
      SetInputMode(0);
      // Mode 13 has turned the scanner off; it is turned on here unless the setting keeps it off.
      if (Scanner) Scanner->SetEnabled(TSettings::GetValue(kSettingScannerOff) != QLatin1String("1"));
      UpdateButtonCaptions(true);
    } else if (holder == -2) {
      ShowInfo(shift == 0 ? QStringLiteral("Нельзя использовать эту клавишу для операций! Выберите другую клавишу или их сочетание!")
                          : QStringLiteral("Нельзя использовать это сочетание клавиш для операций! Выберите другую клавишу или их сочетание!"));
    } else {
      ShowInfo(shift == 0 ? QStringLiteral("Эта клавиша уже используется! Выберите другую клавишу или их сочетание!")
                          : QStringLiteral("Это сочетание клавиш уже используется! Выберите другую клавишу или их сочетание!"));
    }
    return;
  }
  std::function<void()> handler;
  // A known key is consumed even if its entry has no handler, so it does not end up as text in the
  // input line.
  if (KeySetting->FindHandler(key, shift, handler)) {
    key = 0;
    if (handler) handler();
  }
}

// ---------------------------------------------------------------------------
// Cashier operations

TFR* TFormRMK::ChooseOperationRegister(const QString& caption) {
  // Without a register list there is nothing to choose, so the first register is taken. A null
  // result covers a cancelled choice, and callers check for it.
  if (FrType != frList) return RegisterList().value(0);
  const int index = ChooseRegister(caption, QString());
  return index < 0 ? nullptr : RegisterList().value(index);
}

// Deposit and payout share these steps and differ in the right needed, the texts and the register
// call. The sum is whatever stands in the input line, so it is typed before the operation is
// started.
void TFormRMK::CashOperation(bool income) {
  if (!HasRmkRight(income ? QStringLiteral("money_in") : QStringLiteral("money_out"))) {
    ShowError(income ? QStringLiteral("Нет прав на регистрацию внесения!") : QStringLiteral("Нет прав на регистрацию выплаты!"),
              false);
    return;
  }
  // Modes above 1 use the input line for something else, such as a cheque in progress, so its text
  // must not be taken as a sum.
  if (InputMode > 1) {
    ShowError(QString(), false);
    return;
  }
  // The payout asks with the deposit's caption too.
  TFR* fr = ChooseOperationRegister(QStringLiteral("Выберите кассу для внесения"));
  if (!fr) return;
  QString text;
  (void)NormalizeDecimalPoint(ActiveEdit->text(), text);
  const std::optional<TDecimal> sum = TDecimal::Parse(text);
  if (!sum) {
    ShowError(income ? QStringLiteral("Неверная сумма внесения!") : QStringLiteral("Неверная сумма выплаты!"), false);
    return;
  }
  if (income ? fr->CashIncome(*sum) : fr->CashOutcome(*sum)) {
    ClearInput();
    return;
  }
  // Fetched into a variable first: C++ does not fix the order in which arguments are evaluated,
  // and asking for the mode could replace the error of the failed operation. The typed sum stays
  // in the line for another try.
  const QString error = fr->GetErrorText();
  ShowErrorFmt(income ? QStringLiteral("Операция внесения не выполнена\r\nОшибка кассы: %s\r\nСостояние кассы: %s")
                      : QStringLiteral("Операция выплаты не выполнена\r\nОшибка кассы: %s\r\nСостояние кассы: %s"),
               true, error, fr->GetModeText());
}

void TFormRMK::CashIncome() { CashOperation(true); }
void TFormRMK::CashOutcome() { CashOperation(false); }

void TFormRMK::XReport() {
  if (!HasRmkRight(QStringLiteral("xreport"))) {
    ShowError(QStringLiteral("Нет прав на выполнение x-отчета!"), false);
    return;
  }
  TFR* fr = nullptr;
  // Choosing a register from the list already serves as consent; with a single one the cashier is
  // asked instead. Either way a refusal leaves fr null.
  if (FrType == frList) {
    fr = ChooseOperationRegister(QStringLiteral("Выберите кассу для выполнения x-отчета"));
  } else if (Ask(QStringLiteral("Сделать x-отчет?"))) {
    fr = RegisterList().value(0);
  }
  if (!fr || fr->XReport()) return;
  const QString error = fr->GetErrorText();
  ShowInfoFmt(QStringLiteral("Не удалось сделать x-отчет!\r\nОшибка кассы: %s\r\nСостояние кассы: %s"), error, fr->GetModeText());
}

void TFormRMK::ZReport() {
  if (!HasRmkRight(QStringLiteral("zreport"))) {
    ShowError(QStringLiteral("Нет прав на выполнение z-отчета!"), false);
    return;
  }
  TFR* fr = nullptr;
  if (FrType == frList) {
    fr = ChooseOperationRegister(QStringLiteral("Выберите кассу для выполнения отчета с гашением"));
  } else if (Ask(QStringLiteral("Сделать отчет с гашением?"))) {
    fr = RegisterList().value(0);
  }
  if (!fr) return;
  if (!fr->ZReport()) {
    const QString error = fr->GetErrorText();
    ShowInfoFmt(QStringLiteral("Не удалось сделать отчет с гашением!\r\nОшибка кассы: %s\r\nСостояние кассы: %s"), error,
                fr->GetModeText());
    return;
  }
  QString code;
  // Runs after the shift was closed successfully and only when a mail address is set. A failure to
  // send does not undo the closing; the cashier is just told the code.
  if (!TSettings::GetValue(kSettingRmkStornoMail).isEmpty() && !SendStornoReport(code))
    ShowInfo(QStringLiteral("Не удалось отправить отчет по операциям сторно. Отчет будет отправлен при следующем "
                            "закрытии смены! Код ошибки: ") +
             code);
}

// Pressing the button again leads back. With RegisterEgais set, mode 2 goes to 11 and returns to
// 2; without it, modes 0 and 1 go to 15, which returns to 1. Other modes get their prompt in red.
void TFormRMK::ToggleMarkInput() {
  if (InputMode == 2) {
    if (RegisterEgais)
      SetInputMode(11);
    else
      ShowError(QStringLiteral("Для регистрации вскрытия бутылки закройте или отмените текущий чек и еще раз нажмите кнопку Марка!"), false);
  } else if (InputMode == 11) {
    SetInputMode(2);
  } else if (InputMode == 15) {
    SetInputMode(1);
  } else if (!RegisterEgais && (InputMode == 0 || InputMode == 1)) {
    SetInputMode(15);
  } else {
    ShowError(QString(), false);
  }
}

void TFormRMK::ToggleButtonSetup() {
  if (!HasRmkRight(QStringLiteral("button_set"))) {
    ShowError(QStringLiteral("Нет прав на изменение настроек!"), false);
    return;
  }
  // Tested before the check for modes above 1, since 12 and 13 would fail it and the setup could
  // not be left with this button.
  if (InputMode == 12 || InputMode == 13) {
    SetInputMode(0);
    return;
  }
  if (InputMode > 1) {
    ShowError(QStringLiteral("Для перехода в режим настройки клавиатуры завершите текущую операцию и закройте чек"), false);
    return;
  }
  // The question is skipped once it has been answered with yes, for as long as SetupConfirmed
  // stays set.
  if (!SetupConfirmed && !Ask(QStringLiteral("Включить режим изменения настроек экранных кнопок?"))) return;
  SetupConfirmed = true;
  SetInputMode(12);
}

void TFormRMK::OpenSettings() {
  if (!HasRight(RightAdmin)) {
    ShowError(QStringLiteral("Для настройки необходимо зайти в программу с правами администратора!"), false);
    return;
  }
  if (InputMode >= 2) {
    ShowError(QStringLiteral("Для открытия формы настроек завершите текущую операцию и закройте чек"), false);
    return;
  }
  // A window that freed registers the workplace holds needs them set up again.
  const quint64 registers = RegisterList().Changes();
  if (!ShowRmkSettings(Org, -1) && RegisterList().Changes() == registers) return;
  const int type = TSettings::GetInt(kSettingFrType, -1);
  FrType = type;
  // FrType takes the stored value in any case, but a connection is attempted only for a type
  // within the known range; a missing setting reads as -1. ApplySettings follows, so it works with
  // the new type.
  if (type >= frDemo && type <= frList) (void)ConnectByType(type);
  ApplySettings();
}

void TFormRMK::ExitWorkplace() {
  // Evaluated from left to right, so the question about parking appears only if a cheque or
  // another input is in progress and the setting allows no more than one cheque.
  if (InputMode == 0 || InputMode == 1 || InputMode == 12 || InputMode == 13 ||
      TSettings::GetInt(kSettingRmkCheqNum, 1) > 1 || Ask(QStringLiteral("Отложить чек?")))
    close();
  else
    ShowError(QStringLiteral("Необходимо закрыть или отменить чек!"), false);
}

void TFormRMK::RestartInMainMode() {
  if (!HasRmkRight(QStringLiteral("main_mode"))) {
    ShowError(QStringLiteral("Нет прав на запуск программы в основном режиме!"), false);
    return;
  }
  if (!Ask(QStringLiteral("Перезапустить программу в основном режиме?"))) return;
  // The mode is switched after the last question, so a refusal leaves it untouched, and before the
  // restart, so the new run can start in it.
  TProgramRun::SetModeEgais();
  close();
  (void)TProgramRun::RestartProgram(10);
}

void TFormRMK::ToggleScreenKeyboard() {
  // Pages 0 and 1 have a keyboard panel each, shown or hidden on its own; on other pages the call
  // does nothing.
  if (Notebook1->currentIndex() == 0)
    PanelKeyboard->setVisible(!PanelKeyboard->isVisible());
  else if (Notebook1->currentIndex() == 1)
    PanelKeyboard1->setVisible(!PanelKeyboard1->isVisible());
}

void TFormRMK::SwitchKeyboardLayout() { KeyboardLayouts().ActivateNext(); }

void TFormRMK::sbAssistClick() {
  if (InputMode == 12) {
    ShowError(QStringLiteral("Эта кнопка не настраивается!"), false);
    return;
  }
  const QString path = TSettings::GetValue(QStringLiteral("RMK"), QStringLiteral("ASSIST"), QStringLiteral("PATH"), QString());
  // An unset path and a path to a file that is gone get separate messages, because the first has
  // to be entered and the second corrected.
  if (path.isEmpty())
    ShowInfo(QStringLiteral("Не задан путь программы удаленной поддержки. Задать его можно на закладке Партнеры в настройках"));
  else if (!QFileInfo::exists(path))
    ShowInfo(QStringLiteral("Не найден файл программы удаленной поддержки. Исправить нахождение файла можно на закладке Партнеры в настройках"));
  else
    (void)StartSupportProgram(path);
}

bool TFormRMK::IsWeighedRow(int row) const { return IsFractionalQuantity(ActiveCheque->Cell(row, ccQuantity)); }

// The leading :: is needed: inside the class the bare name finds this member, which hides the free
// function with two parameters.
bool TFormRMK::IsWeightBarcode(const QString& code) const { return ::IsWeightBarcode(WeightBarcode, code); }
