#pragma once
// The goods chooser's model: the condition of its list (barcode limitation,
// group, fast filter), the query variant it runs in and out of rests mode,
// and deleting a goods row with everything that hangs on it. The window is
// refbooks/forms/goodschoice.
#include <QString>

#include "core/datamodule_queries.h"

struct TGoodsChoiceFilter {
  QString BarcodeFilter;  // only goods whose barcode equals it; empty: none
  QString GroupId;        // the selected tree node: empty = the root, NoGroupMarker = no group
  QString FastText;       // the fast filter's text
  bool RestsMode = false;
  QString RestsOrgId, RestsPodrId;  // empty subdivision = the organisation itself
  bool OnlyRests = false;
};

// The list's condition; empty when nothing limits it. The group part follows
// SYSTEM//GOODS_GRID_VARIANT ("0" the group, "1" with its subgroups, else none).
TSqlText BuildGoodsChoiceCondition(const TGoodsChoiceFilter& filter);
// Closes the list (sqGoods1) and puts it into its variant with the
// condition, keeping its sort order; outside rests mode a sort by samount
// becomes one by name. The caller opens it.
void ApplyGoodsChoiceFilter(TListQuery& list, const TGoodsChoiceFilter& filter);

// Deletes the goods row with its requisites and rests in one unit of work,
// committed. A goods row that documents use is refused ("Существуют
// документы с этим товаром. Удаление невозможно!") and nothing changes;
// another database failure shows its message. True when deleted.
bool DeleteGoodsRow(const QString& id);
