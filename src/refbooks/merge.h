#pragma once
// Removing duplicates from the reference books: every reference to the
// duplicate (the old id) is rewritten to the item that stays (the new id)
// and the duplicate is deleted. Each merge is one unit of work, so a merge
// that fails halfway leaves the database as it was. The dialogs that pick
// the two items are refbooks/forms/merge.
#include <QString>

enum TMergeKind : int { MergeKindProizv = 1, MergeKindPostav = 2, MergeKindGoods = 3 };

// The rewrites of one merge inside a unit of work of their own; they commit
// nothing and raise on the first failing statement, with nothing left behind.
void MergeGoodsRows(const QString& oldId, const QString& newId);
void MergeProizvRows(const QString& oldId, const QString& newId);
void MergePostavRows(const QString& oldId, const QString& newId);
// newId empty: the organisation itself, the moved rows get no subdivision.
// The stock rests are rebuilt from the moved documents within the same unit.
void MergePodrRows(const QString& oldId, const QString& newId);

// What follows the dialog: the warning (Да/Нет), the rewrites and the commit.
// A failure shows its message, goes to the error report and changes nothing.
// True when the merge was carried out.
bool RunMerge(TMergeKind kind, const QString& oldId, const QString& newId);
bool RunMergePodr(const QString& oldId, const QString& newId);

// How a dialog shows an item: the counterparty text of a producer or
// supplier, the name of a goods; empty for an unknown id.
QString MergeItemText(TMergeKind kind, const QString& id);
// True when the duplicate is alcohol goods and the kept goods is not: its
// alcohol data would be lost.
bool MergeLosesAlcoData(const QString& oldGoodsId, const QString& newGoodsId);
