// The cash workplace's register set-up: one routine per FR/TYPE, each
// leaving the register list connected with a usable shift and the four
// category registers chosen. Every failure says why and gives False.
#include "cashdesk/forms/rmk.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "fiscal/fr_int.h"
#include "services/users.h"

// True means the settings window succeeded and the register list is still the same. After false a
// caller must not touch its register pointer, which may have been freed.
bool TFormRMK::OpenRegisterSettings(int type) {
  if (!HasRight(RightAdmin)) return false;
  // The change count taken before the window opens is compared afterwards to learn whether
  // registers were replaced.
  const quint64 before = RegisterList().Changes();
  bool ok = false;
  switch (type) {
    case frShtrih: ok = ShowRmkSettingsShtrih(Org); break;
    case frViki: ok = ShowRmkSettingsViki(Org); break;
    case frAtol: ok = ShowRmkSettingsAtol(Org); break;
    case frWinPrinter: ok = ShowRmkSettingsWP(Org); break;
    default: ok = ShowRmkSettingsFRList(Org); break;
  }
  if (RegisterList().Changes() == before) return ok;
  // The window freed registers this set-up holds: it starts over.
  AlcoFR = TabaccoFR = PivoFR = DefaultFR = nullptr;
  // Returning false unwinds the whole set-up, and this flag makes ConnectByType run it again
  // instead of reporting failure.
  restartSetUp_ = true;
  return false;
}

bool TFormRMK::ConnectByType(int type) {
  bool ok = false;
  do {
    // Cleared on each pass, so that only a settings window opened in this pass can ask for
    // another. A false result with the flag unset is a real failure and ends the loop.
    restartSetUp_ = false;
    ok = ConnectByTypeOnce(type);
  } while (restartSetUp_);
  return ok;
}

bool TFormRMK::ConnectByTypeOnce(int type) {
  switch (type) {
    case frDemo: return ConnectDemo();
    case frShtrih: return ConnectShtrih();
    case frViki: return ConnectViki();
    case frAtol: return ConnectAtol();
    case frWinPrinter: return ConnectWinPrinter();
    case frList: return ConnectRegisterList();
    default: return false;
  }
}

TFR* TFormRMK::ConnectSingle(int type, const QString& kind, const QString& name) {
  FrType = type;
  TRegisterList& list = RegisterList();
  // Null for an empty list, which the test below treats like a register of another kind.
  TFR* fr = list.value(0);
  // A register of the same kind keeps its link and state between shows.
  if (!fr || list.Count() != 1 || fr->Kind != kind || fr->Name != name) {
    // Made before the old list is cleared, so a kind without a maker leaves the existing registers
    // in place.
    std::unique_ptr<TFR> made = MakeFR(kind, name);
    if (!made) return nullptr;
    // A list of several belongs to list mode and goes with slot 0.
    list.Clear();
    // The list takes ownership; fr is a borrowed pointer, valid until the list drops the register.
    fr = list.Add(std::move(made));
  }
  // Also needed after list.Clear, as the four pointers may still lead to the registers just
  // removed.
  AlcoFR = TabaccoFR = PivoFR = DefaultFR = fr;
  // A single register keeps no organisation in its settings: it is the workplace's.
  fr->Org = Org;
  fr->PODR_ID = PodrId;
  return fr;
}

// True means either that the link works or that the settings were accepted and reloaded. The link
// is not tried again after the window, so callers that need one call Connect themselves.
bool TFormRMK::ConfigureRegister(TFR* fr, int type, const QString& notConfigured, const QString& noLink) {
  QString reason;
  if (!fr->IsConfigured())
    reason = notConfigured;
  else if (!fr->Connect())
    reason = noLink;
  if (reason.isEmpty()) return true;
  ShowInfo(reason);
  if (!OpenRegisterSettings(type)) return false;
  fr->LoadSettings();
  return true;
}

void TFormRMK::SetUpCashier(TFR* fr) {
  QString message;
  const QString text = CashierText(CurrentUser.Name, CurrentUser.Inn, message);
  if (!message.isEmpty()) ShowInfo(message);
  // List mode passes null: the text is then only kept in Cashier, to be given to the registers
  // later.
  if (fr) fr->SetCashier(text);
  Cashier = text;
}

bool TFormRMK::SetUpDevice(TFR* fr, int type, const QString& label) {
  const bool viki = type == frViki;
  // Viki gets its cashier before the first Connect, the other devices only after the INN check.
  if (viki) SetUpCashier(fr);
  if (!ConfigureRegister(fr, type, Format(QStringLiteral("Необходимо установить параметры кассы %s!"), {label}),
                         Format(QStringLiteral("Не удалось связаться с кассой %s. Необходимо установить параметры кассы!"),
                                {label})))
    return false;
  // Repeated because ConfigureRegister may have just changed the settings without connecting.
  if (!fr->Connect()) {
    ShowInfoFmt(QStringLiteral("Не удалось связаться с кассой %s!"), label);
    return false;
  }
  if (!fr->CheckPrinterState()) {
    // Fetched into a local first: C++ leaves the order of evaluating arguments open, and this way
    // the error is read before the mode text.
    const QString error = fr->GetErrorText();
    if (type == frShtrih) {
      ShowInfoFmt(QStringLiteral("Ошибка кассы: %s\r\nСостояние кассы: %s"), error, fr->GetModeText());
      return false;
    }
    // ATOL's check has shown its own message; Viki's cashier may go on.
    if (!viki || !AskFmt(QStringLiteral("Ошибка кассы: %s\r\nСостояние кассы: %s#\r\nПопытаться начать работу?"), error,
                         fr->GetModeText()))
      return false;
  }
  const QString inn = fr->GetINN();
  // A register that reports no INN passes; only a different one stops the set-up.
  if (!inn.isEmpty() && inn != Org.INN) {
    ShowInfoFmt(QStringLiteral("ИНН кассы %s не соответствует ИНН организации %s!"), inn, Org.INN);
    return false;
  }
  if (!viki) SetUpCashier(fr);
  if (fr->IsShiftExpired()) {
    // Declining the report ends the set-up here, unlike in list mode.
    if (!Ask(QStringLiteral("Смена превысила 24 часа. Необходимо сделать отчет с гашением!"))) return false;
    if (!fr->ZReport()) {
      const QString error = fr->GetErrorText();
      ShowInfoFmt(QStringLiteral("Не удалось сделать отчет с гашением на кассе %s. Ошибка кассы: %s\r\nСостояние кассы: %s"),
                  label, error, fr->GetModeText());
      return false;
    }
  }
  return true;
}

// Only the register itself is needed: no link, INN, cashier or shift step follows.
bool TFormRMK::ConnectDemo() { return ConnectSingle(frDemo, kDemoFrKind, QString()) != nullptr; }

bool TFormRMK::ConnectShtrih() {
  // Set before the driver check, so FrType holds the chosen type even when the check fails.
  FrType = frShtrih;
  if (!IsShtrihDriverInstalled() || !HasFRMaker(kShtrihFrName)) {
    ShowInfo(QStringLiteral("Не установлен драйвер Штрих-М!"));
    return false;
  }
  TFR* fr = ConnectSingle(frShtrih, kShtrihFrName, kShtrihFrName);
  return fr && SetUpDevice(fr, frShtrih, QStringLiteral("Штрих-М"));
}

bool TFormRMK::ConnectViki() {
  TFR* fr = ConnectSingle(frViki, kVikiFrName, kVikiFrName);
  return fr && SetUpDevice(fr, frViki, QStringLiteral("Viki"));
}

bool TFormRMK::ConnectAtol() {
  FrType = frAtol;
  if (!IsAtolDriverInstalled() || !HasFRMaker(kAtolFrName)) {
    ShowInfo(QStringLiteral("Не установлен драйвер Атол!"));
    return false;
  }
  TFR* fr = ConnectSingle(frAtol, kAtolFrName, kAtolFrName);
  return fr && SetUpDevice(fr, frAtol, QStringLiteral("Атол"));
}

bool TFormRMK::ConnectWinPrinter() {
  TFR* fr = ConnectSingle(frWinPrinter, kWinPrinterFrKind, QString());
  if (!fr) return false;
  // For a printer being configured is enough; neither Connect nor the shift is checked.
  if (fr->IsConfigured()) return true;
  ShowInfo(QStringLiteral("Необходимо установить параметры принтера!"));
  if (!OpenRegisterSettings(frWinPrinter)) return false;
  fr->LoadSettings();
  return true;
}

bool TFormRMK::ConnectRegisterList() {
  FrType = frList;
  // Cleared before loading, so an empty list leaves no register chosen.
  AlcoFR = TabaccoFR = PivoFR = DefaultFR = nullptr;
  // A kind whose driver is not installed has no maker and adds nothing.
  LoadFRList();
  TRegisterList& list = RegisterList();
  if (list.IsEmpty()) {
    ShowInfo(QStringLiteral("Нет информации о кассах!"));
    (void)OpenRegisterSettings(frList);
    // False even if the window succeeded; registers changed there still lead to a new pass through
    // restartSetUp_.
    return false;
  }
  // The cashier text is worked out once, so its message appears once and not for each register.
  SetUpCashier(nullptr);
  for (int i = 0; i < list.Count(); ++i) {
    TFR* fr = list[i];
    const int n = i + 1;
    // The first register takes all four roles, and flagged ones then replace it. With three
    // registers and PIVO on the second only, PivoFR is the second and the rest stay with the
    // first; if two carry the same flag, the later wins.
    if (n == 1) AlcoFR = TabaccoFR = PivoFR = DefaultFR = fr;
    if (fr->ALCO) AlcoFR = fr;
    if (fr->TABACCO) TabaccoFR = fr;
    if (fr->PIVO) PivoFR = fr;
    if (fr->DEFAULT) DefaultFR = fr;
    // On false the loop must end at once, since the settings window may have freed the registers
    // it walks through.
    if (!ConfigureRegister(fr, frList, Format(QStringLiteral("Необходимо установить параметры кассы № %d!"), {n}),
                           Format(QStringLiteral("Не удалось связаться с кассой № %d. Необходимо установить параметры кассы!"),
                                  {n})))
      return false;
    // A register that already has a cashier of its own keeps it.
    if (fr->Cashier.isEmpty()) fr->SetCashier(Cashier);
    if (!fr->Connect()) {
      ShowInfoFmt(QStringLiteral("Не удалось связаться с кассой № %d!"), n);
      return false;
    }
    if (!fr->CheckPrinterState()) {
      const QString error = fr->GetErrorText();
      ShowInfoFmt(QStringLiteral("Ошибка кассы № %d: %s\r\nСостояние кассы: %s"), n, error, fr->GetModeText());
      return false;
    }
    // A declined shift report stops only this register's turn, not the start.
    if (fr->IsShiftExpired() &&
        AskFmt(QStringLiteral("Смена кассы № %d превысила 24 часа. Необходимо сделать отчет с гашением!"), n) &&
        !fr->ZReport()) {
      // Read before GetModeText for the same reason as in SetUpDevice.
      const QString error = fr->GetErrorText();
      ShowInfoFmt(QStringLiteral("Не удалось сделать отчет с гашением на кассе № %d. Ошибка кассы: %s\r\nСостояние кассы: %s"),
                  n, error, fr->GetModeText());
      return false;
    }
  }
  return true;
}
