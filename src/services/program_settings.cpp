/*
 * Holds the section names of the settings grids and the rules for single values in them.
 */
#include "services/program_settings.h"

#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"

const QString kUtmSection = QStringLiteral("UTM");
const QString kEgaisSection = QStringLiteral("EGAIS");
const QString kPeriodSubsection = QStringLiteral("PERIOD");

// CheckMinPrices names the bottle sizes by the same index, so both lists must keep one order:
// index 0, MINPRICE, is the half litre.
const QStringList& MinPriceSubsections() {
  static const QStringList subs = {"MINPRICE",     "MINPRICE_01", "MINPRICE_025", "MINPRICE_0375",
                                   "MINPRICE_07", "MINPRICE_075", "MINPRICE_1"};
  return subs;
}

bool IsValidMinPriceCode(const QString& code) { return IsDeclKindCode(code); }

bool IsValidMinPriceText(const QString& text) {
  // No bottle costs more; beyond this a price is a slip or a broken answer.
  constexpr double kMaxMinPrice = 1e6;
  double v = 0;
  // Empty text passes before any parsing, so a price cell may stay blank.
  return text.isEmpty() || (TryTextToFloat(text, v) && v >= 0 && v <= kMaxMinPrice);
}

bool IsValidSaleTimeText(const QString& text) {
  int h = 0, m = 0;
  return TryParseHourMinute(text, h, m);
}

QString HelpSiteUrl() { return TSettings::GetValue(kSettingHelpSiteUrl, VendorSiteUrl + QStringLiteral("/help")); }
