#pragma once
// The reference books' list queries (organisations, subdivisions, licences,
// producers, suppliers, goods, documents) with their display handlers and
// named variants; registered with the database module at start-up.
#include <QString>

#include "core/datamodule.h"
#include "core/settings.h"

class TQuery;

void RegisterRefbookLists();

// The stored sort orders of the suppliers, producers and goods lists (the
// main window reads them at creation and writes them at close).
inline constexpr TSettingKey kSettingPostavOrder{"MainForm", "sqPostav", "ORDER"};
inline constexpr TSettingKey kSettingProizvOrder{"MainForm", "sqProizv", "ORDER"};
inline constexpr TSettingKey kSettingGoodsOrder{"MainForm", "sqGoods", "ORDER"};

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
