/*
 * Moves the workplace's settings between the store and a plain TRmkSettings, and tells whether
 * such a set of values may be saved. Loading repairs what it reads: numbers out of range are
 * clamped or replaced by a default, and switches without a key of their own are derived from the
 * value they govern. Checking stops at the first problem. Saving does not check, so the caller has
 * to run the check first; it turns the derived switches back into the stored values that loading
 * derives them from, so the two must be changed together.
 */
#include "cashdesk/rmk_settings.h"

#include "cashdesk/cpanel.h"
#include "cashdesk/workplace.h"
#include "utm/utm_int.h"

namespace {

// Turns a stored number into a box item: 0 to 5 pass unchanged, and the rest, such as the -1 used
// for a missing value, becomes kTaxsNone (6).
int TaxsItem(int stored) { return stored >= 0 && stored < kTaxsNone ? stored : kTaxsNone; }
// The way back: item 3 is stored as "3", while kTaxsNone is stored as an empty text and not as the
// number 6.
QString TaxsText(int item) { return item >= 0 && item < kTaxsNone ? QString::number(item) : QString(); }

TSettingsProblem Problem(const char* message, const char* control) {
  return TSettingsProblem{QString::fromUtf8(message), QString::fromLatin1(control)};
}

// Gives the first problem of a trimmed format, or null when it is good. The loop starts at 1
// because the first character has its own test at the end. An empty format skips the loop and
// fails on its length, so format[0] is read only when there are 12 characters. "23GGGGGWWWWW"
// passes: twelve characters, a leading 2, then a digit and the two letters.
const char* WeightBarcodeProblem(const QString& format) {
  for (int i = 1; i < format.size(); ++i) {
    const QChar c = format[i];
    // Compares with '0' and '9' directly, so only ASCII digits pass, not the other digits Unicode
    // knows.
    if (c != u'G' && c != u'W' && !(c >= u'0' && c <= u'9'))
      return "Формат весового штрихкода должен содержать только цифры и буквы W и G!";
  }
  if (format.size() != 12) return "Формат весового штрихкода должен состоять из 12 символов!";
  if (format[0] != u'2') return "Формат весового штрихкода должен начинаться с цифры 2!";
  return nullptr;
}

}  // namespace

// Cuts off characters up to and including the space (code 32) at both ends; a no-break space
// stays. For " ab" followed by a tab, from ends at 1 and to at 3, which leaves "ab". In a text of
// blanks alone from meets to, and the result is empty.
QString TrimSetting(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && text[from].unicode() <= u' ') ++from;
  while (to > from && text[to - 1].unicode() <= u' ') --to;
  return text.mid(from, to - from);
}

// Some reads depend on earlier ones and must stay behind them: StoreMark uses DontRegisterEgais,
// StornoMailOn uses StornoMail, MarkTaxs uses MultiTaxs, and Scale uses the corrected Resolution.
TRmkSettings LoadRmkSettings(int proposedType, const TRmkSettings& kept) {
  TRmkSettings s;
  s.FrType = TSettings::GetInt(kSettingFrType, proposedType);
  if (s.FrType < frDemo || s.FrType > frList) s.FrType = frDemo;
  s.ShowButton = TSettings::GetBool(kSettingRmkShowButton, false) ? 1 : 0;
  s.KkmNum = TSettings::GetValue(kSettingChequeKkmNum);
  s.Kpp = TSettings::GetValue(kSettingRmkKpp);
  s.ShopName = TSettings::GetValue(kSettingChequeShopName);
  s.ShopAddress = TSettings::GetValue(kSettingChequeShopAddress);
  s.OpenDrawer = TSettings::GetBool(kSettingRmkOpenDrawer, false);
  s.SimpleInt = TSettings::GetBool(kSettingRmkSimpleInt, false);
  s.Obmen = TSettings::GetBool(kSettingRmkObmen, false);
  s.MixedPayments = TSettings::GetBool(kSettingRmkMixedPayments, false);
  s.DontRegisterEgais = TSettings::GetBool(kSettingRmkDontRegisterEgais, false);
  s.StoreMark = kept.StoreMark || s.DontRegisterEgais;
  s.PlaySound = TSettings::GetBool(kSettingRmkPlaySound, false);
  s.ChooseGoods = TSettings::GetBool(kSettingRmkChooseGoods, false);
  s.QueryMarks = TSettings::GetBool(kSettingRmkQueryMarks, false);
  s.RegStorno = TSettings::GetBool(kSettingRmkRegStorno, false);
  s.StornoMail = TSettings::GetValue(kSettingRmkStornoMail);
  s.StornoMailOn = !s.StornoMail.isEmpty();
  // The number is clamped, but MultiCheq below looks at the stored value: 250 gives 100 cheques
  // with the switch on, 0 gives 1 cheque with it off.
  s.CheqNum = qBound(1, TSettings::GetInt(kSettingRmkCheqNum, 1), 100);
  s.MultiCheq = TSettings::GetInt(kSettingRmkCheqNum, 1) > 1;
  s.Nds = TSettings::GetBool(kSettingNds, false);
  s.UseAutoDiscount = kept.UseAutoDiscount;
  s.UseMrc = TSettings::GetBool(kSettingRmkUseMrc, true);
  s.AlcoMarkirovkaFr = TSettings::GetBool(kSettingAlcoMarkirovkaFr, false);
  s.Acquiring = TSettings::GetBool(kSettingRmkAcquiring, false);
  s.Taxs = TaxsItem(TSettings::GetInt(kSettingTaxs, -1));
  s.MultiTaxs = TSettings::GetBool(kSettingMultiTaxs, false);
  s.MarkTaxs = s.MultiTaxs ? TaxsItem(TSettings::GetInt(kSettingMarkTaxs, -1)) : kTaxsNone;
  s.Discounts = LoadDiscounts();
  s.DirIn = TSettings::GetValue(kSettingObmenDirIn);
  s.DirOut = TSettings::GetValue(kSettingObmenDirOut);
  s.ObmenTimeout = qBound(1, TSettings::GetInt(kSettingObmenTimeout, 10), 600);
  s.WeightBc = TSettings::GetValue(kSettingObmenWeightBc, QStringLiteral("23GGGGGWWWWW"));
  s.AssistPath = TSettings::GetValue(kSettingAssistPath);
  s.AssistIcon = TSettings::GetValue(kSettingAssistIcon);
  s.Host = TSettings::GetValue(kSettingUtmHost, QStringLiteral("localhost"));
  s.Port = TSettings::GetValue(kSettingUtmPort, QStringLiteral("8080"));
  s.Timeout = TSettings::GetValue(kSettingUtmTimeout, QStringLiteral("20"));
  s.CheckRest = TSettings::GetBool(kSettingCheckRest, false);
  s.CheckBeer = TSettings::GetBool(kSettingCheckBeer, false);
  s.EgaisDoubleControl = TSettings::GetBool(kSettingEgaisDoubleControl, false);
  s.Negais = TSettings::GetBool(kSettingNegais, false);
  s.NegaisRet = TSettings::GetBool(kSettingNegaisRet, false);
  s.EgaisCheckMu = TSettings::GetBool(kSettingEgaisCheckMu, false);
  // A missing value switches the lookup on; only "0" switches it off.
  s.Gepir = TSettings::GetValue(kSettingGepir) != QLatin1String("0");
  s.GepirConfirm = TSettings::GetBool(kSettingGepirConfirm, false);
  s.GepirMark = TSettings::GetBool(kSettingGepirMark, false);
  s.Restrictions = LoadSaleRestrictions();
  s.Resolution = TSettings::GetInt(kSettingRmkResolution, 0);
  if (s.Resolution < 0 || s.Resolution >= kResolutionCount) s.Resolution = 0;
  // Without a stored value scaling is on for sizes 0 to 7 and off for the large ones, 8 to 10. A
  // size out of range has become 0 by now, so it counts as a small one.
  s.Scale = TSettings::GetBool(kSettingRmkScale, s.Resolution < 8);
  return s;
}

// The order of the tests decides which problem the user sees first. Texts are trimmed before the
// test for emptiness, so a field of blanks counts as not filled in.
TSettingsProblem CheckRmkSettings(const TRmkSettings& s, const TRmkCheckContext& context) {
  if (s.FrType < frDemo || s.FrType > frList) return Problem("Не выбрана модель кассы!", "cbFRType");
  if (s.FrType == frList && context.RegisterCount == 0) return Problem("Нет информации о кассах!", "GridFR");
  if (TrimSetting(s.ShopName).isEmpty()) return Problem("Не указано наименование торговой точки!", "edName");
  if (TrimSetting(s.ShopAddress).isEmpty()) return Problem("Не указан адрес торговой точки!", "edAddress");
  if (TrimSetting(s.KkmNum).isEmpty()) return Problem("Не указан номер кассы!", "edNum");
  // An INN of 10 digits belongs to a legal entity, which has a KPP; a sole proprietor's has 12
  // digits and no KPP goes with it. With the register list (frList) the field is not demanded
  // here.
  if (context.OrgInn.size() == 10 && TrimSetting(s.Kpp).isEmpty() && s.FrType != frList)
    return Problem("Не указан КПП!", "edKPP");
  if (TSettingsProblem p = CheckSaleRestrictions(s.Restrictions); !p.Ok()) return p;
  // Without a callback the link counts as good. After a failed one the message stays empty and
  // only the control name tells the caller what happened, since the callback has already spoken to
  // the user.
  if (s.FrType == frShtrih && context.ShtrihLinkOK && !context.ShtrihLinkOK())
    return TSettingsProblem{QString(), QString::fromLatin1(kShtrihLinkControl)};
  const QString weight = TrimSetting(s.WeightBc);
  // An empty format is accepted, and while the exchange is off the format is not looked at, just
  // as it is not saved then.
  if (s.Obmen && !weight.isEmpty())
    if (const char* message = WeightBarcodeProblem(weight)) return Problem(message, "edWSC");
  if (s.StornoMailOn && TrimSetting(s.StornoMail).isEmpty())
    return Problem("Не указан адрес электронной почты для отправки отчета!", "edStornoMail");
  // One cheque with the switch on would be stored as 1, which loading reads as switched off.
  if (s.MultiCheq && s.CheqNum < 2) return Problem("Неверное количество чеков!", "edCheqNum");
  if (s.UseAutoDiscount)
    if (TSettingsProblem p = CheckDiscounts(s.Discounts); !p.Ok()) return p;
  return {};
}

bool IsMainRmkProblem(const TSettingsProblem& problem) {
  // These names must match the controls CheckRmkSettings gives for its first tests; a new test for
  // the main tab needs its control added here as well.
  static const QStringList controls{"cbFRType", "GridFR", "edName", "edAddress", "edNum", "edKPP"};
  return controls.contains(problem.Control);
}

void SaveRmkSettings(const TRmkSettings& s, const std::function<void()>& saveRegisters) {
  TSettingsBatch batch;
  TSettings::SetInt(kSettingFrType, s.FrType);
  TSettings::SetInt(kSettingRmkShowButton, s.ShowButton);
  TSettings::SetBool(kSettingRmkOpenDrawer, s.OpenDrawer);
  TSettings::SetBool(kSettingRmkSimpleInt, s.SimpleInt);
  TSettings::SetValue(kSettingChequeShopName, TrimSetting(s.ShopName));
  TSettings::SetValue(kSettingChequeShopAddress, TrimSetting(s.ShopAddress));
  TSettings::SetValue(kSettingChequeKkmNum, TrimSetting(s.KkmNum));
  TSettings::SetValue(kSettingRmkKpp, TrimSetting(s.Kpp));
  TSettings::SetBool(kSettingRmkObmen, s.Obmen);
  TSettings::SetBool(kSettingRmkMixedPayments, s.MixedPayments);
  TSettings::SetBool(kSettingRmkDontRegisterEgais, s.DontRegisterEgais);
  // While sales are registered the stored mark setting is left as it was.
  if (s.DontRegisterEgais) TSettings::SetBool(kSettingRmkStoreMark, s.StoreMark);
  TSettings::SetBool(kSettingRmkPlaySound, s.PlaySound);
  TSettings::SetBool(kSettingRmkChooseGoods, s.ChooseGoods);
  TSettings::SetBool(kSettingRmkQueryMarks, s.QueryMarks);
  TSettings::SetBool(kSettingRmkRegStorno, s.RegStorno);
  // The switch has no key: an empty address stands for off, and loading derives StornoMailOn from
  // that. Switching it off therefore drops the stored address.
  TSettings::SetValue(kSettingRmkStornoMail, s.StornoMailOn ? s.StornoMail : QString());
  // A stored 1 stands for the switch being off, whatever number the field still shows.
  TSettings::SetInt(kSettingRmkCheqNum, s.MultiCheq ? s.CheqNum : 1);
  TSettings::SetBool(kSettingNds, s.Nds);
  TSettings::SetBool(kSettingUseAutoDiscount, s.UseAutoDiscount);
  TSettings::SetBool(kSettingAlcoMarkirovkaFr, s.AlcoMarkirovkaFr);
  TSettings::SetBool(kSettingRmkAcquiring, s.Acquiring);
  TSettings::SetBool(kSettingRmkUseMrc, s.UseMrc);
  TSettings::SetValue(kSettingTaxs, TaxsText(s.Taxs));
  TSettings::SetBool(kSettingMultiTaxs, s.MultiTaxs);
  if (s.MultiTaxs) TSettings::SetValue(kSettingMarkTaxs, TaxsText(s.MarkTaxs));
  // The exchange's values stay as stored while the exchange is off.
  if (s.Obmen) {
    TSettings::SetValue(kSettingObmenDirIn, TrimSetting(s.DirIn));
    TSettings::SetValue(kSettingObmenDirOut, TrimSetting(s.DirOut));
    TSettings::SetInt(kSettingObmenTimeout, s.ObmenTimeout);
    TSettings::SetValue(kSettingObmenWeightBc, TrimSetting(s.WeightBc));
  }
  TSettings::SetValue(kSettingAssistPath, TrimSetting(s.AssistPath));
  TSettings::SetValue(kSettingAssistIcon, TrimSetting(s.AssistIcon));
  TSettings::SetBool(kSettingEgaisDoubleControl, s.EgaisDoubleControl);
  TSettings::SetBool(kSettingNegais, s.Negais);
  TSettings::SetBool(kSettingNegaisRet, s.NegaisRet);
  TSettings::SetBool(kSettingEgaisCheckMu, s.EgaisCheckMu);
  TSettings::SetValue(kSettingUtmTimeout, s.Timeout);
  TSettings::SetValue(kSettingUtmHost, s.Host);
  TSettings::SetValue(kSettingUtmPort, s.Port);
  TSettings::SetBool(kSettingCheckRest, s.CheckRest);
  TSettings::SetBool(kSettingCheckBeer, s.CheckBeer);
  TSettings::SetBool(kSettingGepir, s.Gepir);
  TSettings::SetBool(kSettingRmkScale, s.Scale);
  TSettings::SetBool(kSettingGepirConfirm, s.GepirConfirm);
  TSettings::SetBool(kSettingGepirMark, s.GepirMark);
  SaveSaleRestrictions(s.Restrictions);
  // Has to run before Commit so that the registers' settings share the batch; an exception thrown
  // from it skips Commit.
  if (saveRegisters) saveRegisters();
  TSettings::SetInt(kSettingRmkResolution, s.Resolution);
  // The rules are written even while automatic discounts are off, a state in which
  // CheckRmkSettings does not test them.
  SaveDiscounts(s.Discounts);
  batch.Commit();
}
