#pragma once
// The cash workplace's own settings as plain values: read from the settings
// store, checked and written back in one batch. The settings window
// (forms/rmk_settings.cpp) only moves them to and from its controls.
#include <QString>
#include <functional>

#include "cashdesk/rmk_discounts.h"
#include "fiscal/fr_int.h"
#include "services/program_settings.h"
#include "services/sale_restrictions.h"

// Keys of the workplace's settings besides those of workplace.h, cpanel.h and
// the program-wide ones (services/program_settings.h, utm/utm_int.h).
inline constexpr TSettingKey kSettingRmkShowButton{"RMK", "", "SHOW_BUTTON"};
inline constexpr TSettingKey kSettingRmkSimpleInt{"RMK", "", "SIMPLE_INT"};
inline constexpr TSettingKey kSettingRmkObmen{"RMK", "OBMEN", ""};
inline constexpr TSettingKey kSettingRmkMixedPayments{"RMK", "", "MIXED_PAYMENTS"};
inline constexpr TSettingKey kSettingRmkDontRegisterEgais{"RMK", "", "DONT_REGISTER_EGAIS"};
inline constexpr TSettingKey kSettingRmkStoreMark{"RMK", "AWR", "STORE_MARK"};
inline constexpr TSettingKey kSettingRmkPlaySound{"RMK", "", "PLAY_SOUND"};
inline constexpr TSettingKey kSettingRmkChooseGoods{"RMK", "", "CHOOSE_GOODS"};
inline constexpr TSettingKey kSettingRmkQueryMarks{"RMK", "", "QUERY_MARKS"};
inline constexpr TSettingKey kSettingRmkRegStorno{"RMK", "", "REG_STORNO"};
inline constexpr TSettingKey kSettingRmkStornoMail{"RMK", "", "STORNO_MAIL"};
inline constexpr TSettingKey kSettingRmkUseMrc{"RMK", "", "USE_MRC"};
inline constexpr TSettingKey kSettingRmkAcquiring{"RMK", "", "ACQUIRING"};
inline constexpr TSettingKey kSettingTaxs{"FR", "VIKI", "TAXS"};
inline constexpr TSettingKey kSettingMultiTaxs{"SYSTEM", "", "MULTI_TAXS"};
inline constexpr TSettingKey kSettingMarkTaxs{"SYSTEM", "", "MARK_TAXS"};
inline constexpr TSettingKey kSettingObmenDirIn{"RMK", "OBMEN", "DIR_IN"};
inline constexpr TSettingKey kSettingObmenDirOut{"RMK", "OBMEN", "DIR_OUT"};
inline constexpr TSettingKey kSettingObmenTimeout{"RMK", "OBMEN", "TIMEOUT"};
inline constexpr TSettingKey kSettingObmenWeightBc{"RMK", "OBMEN", "WEIGHT_BC"};
inline constexpr TSettingKey kSettingAssistPath{"RMK", "ASSIST", "PATH"};
inline constexpr TSettingKey kSettingAssistIcon{"RMK", "ASSIST", "ICON"};
inline constexpr TSettingKey kSettingGepirConfirm{"RMK", "GEPIR", "CONFIRM"};
inline constexpr TSettingKey kSettingGepirMark{"RMK", "GEPIR", "MARK"};
inline constexpr TSettingKey kSettingUseAutoDiscount{"DISCOUNT", "", "USE_AUTO_DISCOUNT"};

// The tax-system boxes: items 0..5 are the systems, item 6 none.
inline constexpr int kTaxsNone = 6;
// The window sizes of RMK/RESOLUTION; 8, 9 and 10 are the large ones.
inline constexpr int kResolutionCount = 11;

struct TRmkSettings {
  int FrType = 0;      // 0..5; -1 none chosen
  int ShowButton = 0;  // 0 icons, 1 hotkeys
  QString KkmNum, Kpp, ShopName, ShopAddress;
  bool OpenDrawer = false;
  bool SimpleInt = false;
  bool Obmen = false;
  bool MixedPayments = false;
  bool DontRegisterEgais = false;
  bool StoreMark = true;  // not read: the window keeps it between shows
  bool PlaySound = false;
  bool ChooseGoods = false;
  bool QueryMarks = false;
  bool RegStorno = false;
  bool StornoMailOn = false;
  QString StornoMail;
  bool MultiCheq = false;
  int CheqNum = 1;  // 1..100
  bool Nds = false;
  bool UseAutoDiscount = false;  // not read either
  bool UseMrc = true;
  bool AlcoMarkirovkaFr = false;
  bool Acquiring = false;
  int Taxs = kTaxsNone;  // 0..6
  bool MultiTaxs = false;
  int MarkTaxs = kTaxsNone;  // 0..6
  QString DirIn, DirOut;
  int ObmenTimeout = 10;  // 1..600 seconds
  QString WeightBc = QStringLiteral("23GGGGGWWWWW");
  QString AssistPath, AssistIcon;
  QString Host = QStringLiteral("localhost");
  QString Port = QStringLiteral("8080");
  QString Timeout = QStringLiteral("20");
  bool CheckRest = false, CheckBeer = false;
  bool EgaisDoubleControl = false, Negais = false, NegaisRet = false, EgaisCheckMu = false;
  bool Gepir = true, GepirConfirm = false, GepirMark = false;
  int Resolution = 0;  // 0..10
  bool Scale = true;
  TSaleRestrictions Restrictions;
  TDiscountRules Discounts;  // checked only while UseAutoDiscount
  bool operator==(const TRmkSettings&) const = default;
};

// The stored values; FrType is FR/TYPE with proposedType as its default (0
// when neither is a type). The values the window does not read (StoreMark,
// UseAutoDiscount) come from kept; StoreMark is ticked when sales are not
// registered.
TRmkSettings LoadRmkSettings(int proposedType, const TRmkSettings& kept = TRmkSettings());

// What the checks need besides the values.
struct TRmkCheckContext {
  QString OrgInn;
  int RegisterCount = 0;  // rows of the register list (type 5)
  // The Shtrih-M link check of type 1, after the sale restrictions; it says
  // itself what is wrong (or asks) and gives false to keep the window open.
  std::function<bool()> ShtrihLinkOK;
};
// The problem of a failed Shtrih-M link check: no message of its own.
inline constexpr const char* kShtrihLinkControl = "tsShtrih";
// The first failed check; Control names the control to focus.
TSettingsProblem CheckRmkSettings(const TRmkSettings& s, const TRmkCheckContext& context);
// Whether a failed check is one of the main tab's, after which the window's
// register tabs no longer prepare their register.
bool IsMainRmkProblem(const TSettingsProblem& problem);
// The text as stored trimmed: no blanks or control characters at either end.
QString TrimSetting(const QString& text);

// Writes every value in the window's order as one batch, all or nothing.
// saveRegisters runs in the same batch where the registers' settings belong.
void SaveRmkSettings(const TRmkSettings& s, const std::function<void()>& saveRegisters = {});
