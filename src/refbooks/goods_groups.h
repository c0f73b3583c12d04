#pragma once
// The goods-group tree as the model sees it: the rows in the order a tree
// view places them, subtree ids, group membership of a goods row, the tree
// order numbers, the change stamp that tells tree owners to reload, and the
// group editor's reading, checks and saving.
#include <QList>
#include <QString>

// The id carried by the node of the goods without a group.
extern const QString NoGroupMarker;  // "Вне групп"

// One group as placed in the tree. Parent is empty for a top group (also for
// one whose parent row no longer exists); otherwise it names a group placed
// before this one.
struct TGroupTreeRow {
  QString Id, Name, Parent;
};

// The groups in placement order: children of one parent in name order, top
// groups with a missing parent after the proper ones. Groups in a parent
// cycle can never be placed and are left out.
QList<TGroupTreeRow> LoadGroupTreeRows();

// The group's id followed by the ids of every group below it, joined by ","
// for an SQL IN list (the group's own id comes twice). Empty for an id that
// is not a number.
QString GetGroupIds(const QString& groupId);
// Whether the goods row belongs to the goods view of that group, under the
// view mode SYSTEM//GOODS_GRID_VARIANT.
bool IsGoodsInGroupView(const QString& goodsId, const QString& groupId);
// Rewrites num and level of every group in tree order; True when anything changed.
bool RenumberGoodsGroups();

// The time of the last change of the group table, in milliseconds; every
// touch makes it larger than before.
double GroupChangeStamp();
void TouchGoodsGroups();
// True when a tree loaded at loadStamp must be loaded again (a stamp never
// filled, 0, differs from every stamp).
bool GoodsGroupsChanged(double loadStamp);

// One group as the group editor edits it.
struct TGoodsGroupData {
  QString Id;  // empty for a new group
  QString Name, Code, ParentId, ParentName;
};

// Reads the group and its parent's name; False when there is no such row.
bool ReadGoodsGroup(const QString& id, TGoodsGroupData& group);
// False when parentId is the group itself or lies anywhere below it.
bool IsAllowedGroupParent(const QString& groupId, const QString& parentId);
// Checks and stores the group: an empty name ("Не указано наименование!",
// failField "edName") and a parent below the group itself ("Некорректный
// родитель!", failField "edGroup") are refused with nothing stored. A new
// group takes its id; the change stamp moves.
bool SaveGoodsGroup(TGoodsGroupData& group, QString* failField = nullptr);
