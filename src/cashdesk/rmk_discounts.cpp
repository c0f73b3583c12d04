/*
 * Loads, checks and stores the discount rules as a whole, with the settings table as their
 * storage. The sum, time and date rules share LoadRule, CheckRule and SaveRuleGoods for their use
 * box, filter and goods, and differ in how their grid is kept; the goods rule has only a list with
 * percents. Saving clears each stored list before writing it anew, so what LoadDiscounts later
 * finds is the last saved state. Goods and groups are stored by id, and their names are looked up
 * in the database at each load.
 */
#include "cashdesk/rmk_discounts.h"

#include <functional>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "services/sale_restrictions.h"

namespace {

// These texts are the storage keys themselves: changing one leaves the values already stored under
// it unread.
const QString kSum = QStringLiteral("DS");
const QString kTime = QStringLiteral("DT");
const QString kDate = QStringLiteral("DD");
const QString kGoodsRule = QStringLiteral("DG");
// The time rule's table: section DT_GRID, subsection start, name end = percent.
const QString kTimeGrid = QStringLiteral("DT_GRID");
const QString kUse = QStringLiteral("USE");
const QString kGrid = QStringLiteral("GRID");
const QString kFilter = QStringLiteral("GOODS_FILTER");
const QString kGoods = QStringLiteral("GOODS");
const QString kGroup = QStringLiteral("GROUP");

TDiscountGoods GroupRow(const QString& id, const QString& percent = QString()) {
  return TDiscountGoods{dm->GetGoodsGroupName(id), id, true, percent};
}

TDiscountGoods GoodsRow(const QString& id, const QString& percent = QString()) {
  return TDiscountGoods{dm->GetGoods(id).NAME, id, false, percent};
}

QStringList Names(const QString& section, const QString& subsection) {
  QStringList names;
  TSettings::LoadNames(section, subsection, names);
  return names;
}

// The rule's use box, filter and goods list; its table is the caller's.
TDiscountRule LoadRule(const QString& section, bool groupsFirst) {
  TDiscountRule rule;
  rule.Use = TSettings::GetBool(section, QString(), kUse, false);
  // INCLUDE wins if both flags are set; with neither, the rule keeps its default, dfAllGoods.
  if (TSettings::GetBool(section, kFilter, QStringLiteral("INCLUDE"), false))
    rule.Filter = dfIncluded;
  else if (TSettings::GetBool(section, kFilter, QStringLiteral("EXCLUDE"), false))
    rule.Filter = dfExcluded;
  // Groups and goods lie in separate subsections, so a list that mixed them comes back as two
  // blocks, in the order groupsFirst gives.
  QList<TDiscountGoods> groups, goods;
  for (const QString& id : Names(section, kGroup)) groups << GroupRow(id);
  for (const QString& id : Names(section, kGoods)) goods << GoodsRow(id);
  rule.Goods = groupsFirst ? groups + goods : goods + groups;
  return rule;
}

void SaveRuleGoods(const QString& section, const TDiscountRule& rule) {
  // Both flags are written each time. Were only the chosen one set, an old INCLUDE would outlive a
  // change to EXCLUDE and win in LoadRule.
  TSettings::SetBool(section, kFilter, QStringLiteral("EXCLUDE"), rule.Filter == dfExcluded);
  TSettings::SetBool(section, kFilter, QStringLiteral("INCLUDE"), rule.Filter == dfIncluded);
  // Cleared first, since the loop below only writes the present rows and a removed item would
  // otherwise stay stored.
  TSettings::DeleteSection(section, kGoods);
  TSettings::DeleteSection(section, kGroup);
  for (const TDiscountGoods& g : rule.Goods)
    TSettings::SetValue(section, g.Group ? kGroup : kGoods, g.Id, QStringLiteral("1"));
}

void SaveNameValueGrid(const QString& section, const TDiscountRule& rule) {
  TSettings::DeleteSection(section, kGrid);
  for (const QStringList& r : rule.Grid) TSettings::SetValue(section, kGrid, r.value(0), r.value(1));
}

bool IsNumber(const QString& text) {
  double v = 0;
  return TryTextToFloat(text, v);
}

// A missing column reads as empty through value(), so a short row counts as unfilled. The row
// checks below call this first and may then index the columns directly.
bool Filled(const QStringList& row, int columns) {
  for (int c = 0; c < columns; ++c)
    if (row.value(c).isEmpty()) return false;
  return true;
}

// One rule's check: the table's rows by rowProblem, then the goods list.
TSettingsProblem CheckRule(const TDiscountRule& rule, const char* grid, const char* goods,
                           const std::function<QString(const QStringList&, int&)>& rowProblem) {
  const QString gridName = QString::fromLatin1(grid);
  if (rule.Grid.isEmpty()) return TSettingsProblem{QStringLiteral("Не заполнена таблица скидок!"), gridName};
  for (int i = 0; i < rule.Grid.size(); ++i) {
    int column = 0;
    const QString message = rowProblem(rule.Grid[i], column);
    // The message shows the row counted from 1, while the problem carries the index from 0: a
    // fault in the first row says 1 and returns 0. The column stays 0 unless rowProblem moved it.
    if (!message.isEmpty()) return TSettingsProblem{message.arg(i + 1), gridName, i, column};
  }
  // An empty goods list matters only when the filter names goods to include or exclude.
  if (rule.Filter != dfAllGoods && rule.Goods.isEmpty())
    return TSettingsProblem{QStringLiteral("Не выбраны товары!"), QString::fromLatin1(goods)};
  return {};
}

const QString kBadRow = QStringLiteral("Неверно заполнена строка %1 таблицы скидок");

}  // namespace

TDiscountRules LoadDiscounts() {
  TDiscountRules d;
  d.Unite = TSettings::GetBool(kSettingDiscountUnite, false);
  d.Max = TSettings::GetInt(kSettingDiscountMax, 0);
  // There is no stored flag for the limit: 0 means none. A limit of 15 switched off is saved as 0,
  // so the 15 does not come back.
  d.MaxOn = d.Max != 0;

  d.Sum = LoadRule(kSum, true);
  d.Sum.Grid = LoadSettingRows(kSum, kGrid);

  d.Time = LoadRule(kTime, false);
  // A time row has three parts, spread over subsection, name and value: "08:00", "12:00" and "5"
  // give 5 percent from 08:00 to 12:00. The query sets no order for the rows.
  TPreparedSQL q(*dm, QStringLiteral("SELECT subsection, name, value FROM settings WHERE section=?"));
  q.Open({kTimeGrid});
  while (q.Next()) d.Time.Grid.append({q.Text(0), q.Text(1), q.Text(2)});

  d.Date = LoadRule(kDate, true);
  d.Date.Grid = LoadSettingRows(kDate, kGrid);

  d.UseGoods = TSettings::GetBool(kGoodsRule, QString(), kUse, false);
  for (const QStringList& r : LoadSettingRows(kGoodsRule, kGroup)) d.Goods << GroupRow(r[0], r[1]);
  for (const QStringList& r : LoadSettingRows(kGoodsRule, kGoods)) d.Goods << GoodsRow(r[0], r[1]);
  return d;
}

TSettingsProblem CheckDiscounts(const TDiscountRules& d) {
  if (d.Sum.Use) {
    const TSettingsProblem p = CheckRule(d.Sum, "GridDS", "GoodsDS", [](const QStringList& r, int&) {
      return Filled(r, 2) && IsNumber(r[0]) && IsNumber(r[1]) ? QString() : kBadRow;
    });
    if (!p.Ok()) return p;
  }
  if (d.Time.Use) {
    const TSettingsProblem p = CheckRule(d.Time, "GridDT", "GoodsDT", [](const QStringList& r, int& column) {
      if (!Filled(r, 3) || !IsNumber(r[2])) return kBadRow;
      int h = 0, m = 0;
      if (!TryParseHourMinute(r[0], h, m)) return QStringLiteral("Неверное время начала в строке %1!");
      // Set before the end time is parsed, so that a failure there points at the second cell; a
      // bad start time leaves the column at 0.
      column = 1;
      if (!TryParseHourMinute(r[1], h, m)) return QStringLiteral("Неверное время окончания в строке %1!");
      return QString();
    });
    if (!p.Ok()) return p;
  }
  if (d.Date.Use) {
    const TSettingsProblem p = CheckRule(d.Date, "GridDD", "GoodsDD", [](const QStringList& r, int&) {
      if (!Filled(r, 2) || !IsNumber(r[1])) return kBadRow;
      // The first column may hold a weekday name or a date; the message about the date appears
      // only when it is neither.
      if (!IsWeekdayName(r[0]) && !IsValidDateText(r[0])) return QStringLiteral("Неверная дата в строке %1!");
      return QString();
    });
    if (!p.Ok()) return p;
  }
  return {};
}

void SaveDiscounts(const TDiscountRules& d) {
  // The deletions and the writes that replace them belong to one batch, committed after the last
  // rule.
  TSettingsBatch batch;
  TSettings::SetBool(kSum, QString(), kUse, d.Sum.Use);
  TSettings::SetBool(kTime, QString(), kUse, d.Time.Use);
  TSettings::SetBool(kDate, QString(), kUse, d.Date.Use);
  TSettings::SetBool(kGoodsRule, QString(), kUse, d.UseGoods);
  TSettings::SetBool(kSettingDiscountUnite, d.Unite);
  TSettings::SetInt(kSettingDiscountMax, d.MaxOn ? d.Max : 0);

  SaveNameValueGrid(kSum, d.Sum);
  SaveRuleGoods(kSum, d.Sum);

  TSettings::DeleteSection(kTimeGrid, QString());
  // The same layout the query in LoadDiscounts reads back: start as subsection, end as name,
  // percent as value.
  for (const QStringList& r : d.Time.Grid) TSettings::SetValue(kTimeGrid, r.value(0), r.value(1), r.value(2));
  SaveRuleGoods(kTime, d.Time);

  SaveNameValueGrid(kDate, d.Date);
  SaveRuleGoods(kDate, d.Date);

  TSettings::DeleteSection(kGoodsRule, kGoods);
  TSettings::DeleteSection(kGoodsRule, kGroup);
  // Here the value is the item's own percent, not the marker SaveRuleGoods writes.
  for (const TDiscountGoods& g : d.Goods) TSettings::SetValue(kGoodsRule, g.Group ? kGroup : kGoods, g.Id, g.Percent);
  batch.Commit();
}
