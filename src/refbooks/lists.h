#pragma once
// The reference books' list queries (organisations, subdivisions, licences,
// producers, suppliers, goods, documents) with their display handlers and
// named variants; registered with the database module at start-up.
#include <QString>

#include "core/datamodule.h"
#include "core/settings.h"

// The names of the reference books' list queries, declared once: a lookup by
// a mistyped name fails to compile instead of at run time.
namespace ListName {
inline constexpr char sqOrg[] = "sqOrg";
inline constexpr char sqPodr[] = "sqPodr";
inline constexpr char sqLic[] = "sqLic";
inline constexpr char sqProizv[] = "sqProizv";
inline constexpr char sqPostav[] = "sqPostav";
inline constexpr char sqPostavLic[] = "sqPostavLic";
inline constexpr char sqGoods[] = "sqGoods";
inline constexpr char sqGoods1[] = "sqGoods1";
inline constexpr char sqDoc[] = "sqDoc";
inline constexpr char sqDocTable[] = "sqDocTable";
}  // namespace ListName

class TQuery;

void RegisterRefbookLists();

// The stored sort orders of the suppliers, producers and goods lists (the
// main window reads them at creation and writes them at close).
inline constexpr TSettingKey kSettingPostavOrder{"MainForm", ListName::sqPostav, "ORDER"};
inline constexpr TSettingKey kSettingProizvOrder{"MainForm", ListName::sqProizv, "ORDER"};
inline constexpr TSettingKey kSettingGoodsOrder{"MainForm", ListName::sqGoods, "ORDER"};

// The macro "order" of sqPostav, sqProizv, sqGoods and sqGoods1: field names
// of the list's grid separated by commas, each optionally followed by ASC or
// DESC ("name, kpp", "inn DESC, name"). SetListOrder takes a text only when
// it names nothing but those fields; otherwise it leaves the order as it was
// and returns false. ListOrder gives the text as set.
[[nodiscard]] bool SetListOrder(Tdm::TListQuery& q, const QString& text);
QString ListOrder(const Tdm::TListQuery& q);
// Every sorted list takes its stored order (a text that is not a valid order
// gives the default: "name, kpp" for suppliers and producers, "name" for
// goods), and writes it back.
void LoadListOrders(Tdm& db);
void SaveListOrders(const Tdm& db);

// Display texts of the lists (one row).
QString sqDoctip_nameGetText(const TQuery& q, int row);
QString sqDocdate_pGetText(const TQuery& q, int row);
QString sqLicbegin_p1GetText(const TQuery& q, int row);
QString sqLicend_p1GetText(const TQuery& q, int row);
QString sqPostavLicbegin_p1GetText(const TQuery& q, int row);
QString sqPostavLicend_p1GetText(const TQuery& q, int row);
