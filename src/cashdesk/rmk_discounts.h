#pragma once
// The automatic discount rules of the workplace settings window: by cheque
// sum, by time of sale, by weekday or date, and per goods item or group, with
// an overall limit. They are edited and stored only: the workplace itself
// gives manual discounts.
#include <QList>
#include <QString>
#include <QStringList>

#include "services/program_settings.h"

inline constexpr TSettingKey kSettingDiscountUnite{"DISCOUNT", "", "UNITE"};  // several discounts add up
inline constexpr TSettingKey kSettingDiscountMax{"DISCOUNT", "", "MAX"};      // percent, 0 = no limit

// One row of a rule's goods list: a goods item or a goods group.
struct TDiscountGoods {
  QString Name;
  QString Id;
  bool Group = false;
  QString Percent;  // the goods rule's own discount
  bool operator==(const TDiscountGoods&) const = default;
};

// Which goods a rule applies to.
enum TDiscountFilter { dfAllGoods, dfIncluded, dfExcluded };

// The sum, time and date rules: the table of the rule (sum and percent;
// start, end and percent; weekday or date and percent) and its goods.
struct TDiscountRule {
  bool Use = false;
  QList<QStringList> Grid;
  int Filter = dfAllGoods;
  QList<TDiscountGoods> Goods;
  bool operator==(const TDiscountRule&) const = default;
};

struct TDiscountRules {
  bool Unite = false;
  bool MaxOn = false;
  int Max = 0;
  TDiscountRule Sum, Time, Date;
  bool UseGoods = false;
  QList<TDiscountGoods> Goods;  // the goods rule: each item's or group's percent
  bool operator==(const TDiscountRules&) const = default;
};

// A goods id that no longer exists loads with an empty name.
TDiscountRules LoadDiscounts();
// The rules in use, in order sum, time, date. Grid problems name GridDS,
// GridDT or GridDD with the row; "Не выбраны товары!" names GoodsDS, GoodsDT
// or GoodsDD.
TSettingsProblem CheckDiscounts(const TDiscountRules& d);
// Writes every rule whether in use or not; inside the caller's batch when
// there is one.
void SaveDiscounts(const TDiscountRules& d);
