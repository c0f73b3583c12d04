/*
 * Turns the goods_group table into a flat list with parents before children, decides which goods a
 * group view shows, and numbers, reads, checks and saves groups. Ids travel as text: empty means
 * no group limit, a top group's parent or a group not yet stored, and NoGroupMarker means goods
 * without a group. A saved group moves one process-wide stamp; a tree owner keeps the stamp it
 * loaded at and compares it later to learn whether to reload.
 */
#include "refbooks/goods_groups.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/settings.h"

// Not a number, so it can't equal a group id; code that takes a node id has to test for it before
// parsing the id.
const QString NoGroupMarker = QStringLiteral("Вне групп");

namespace {

double NowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

// The one stamp behind reading, touching and comparing; it takes the current time on first use.
double& Stamp() {
  static double stamp = NowMs();
  return stamp;
}

// An id from the table for an IN list or a bare number: digits only.
bool ToId(const QString& text, qint64& id) { return TryStrToInt64(text, id); }

}  // namespace

QList<TGroupTreeRow> LoadGroupTreeRows() {
  TQueryPtr q = dm->OpenSQL(
      "SELECT GOODS_GROUP.ID AS ID, GOODS_GROUP.NAME AS NAME, GOODS_GROUP.PARENT AS PARENT, "
      "GOODS_GROUP_1.ID AS PARENT_ID FROM GOODS_GROUP LEFT JOIN GOODS_GROUP AS GOODS_GROUP_1 "
      "ON GOODS_GROUP.PARENT=GOODS_GROUP_1.ID ORDER BY PARENT, NAME");
  QList<TGroupTreeRow> pending;
  for (q->First(); !q->Eof(); q->Next()) {
    TGroupTreeRow row{q->FieldByName("ID").AsString(), q->FieldByName("NAME").AsString(),
                      q->FieldByName("PARENT").AsString()};
    // A parent row deleted outside the program: the group becomes a top group.
    if (q->FieldByName("PARENT_ID").IsNull()) row.Parent.clear();
    pending.append(row);
  }
  QList<TGroupTreeRow> placed;
  QSet<QString> placedIds;
  bool progress = true;
  // Each pass places the rows whose parent is already placed, and a pass that places nothing ends
  // the loop, which is how parent cycles drop out. Example: the query gives 8 (top), 7 (parent 3),
  // 3 (parent 8). The first pass places 8, skips 7 and places 3; the second places 7.
  while (progress && !pending.isEmpty()) {
    progress = false;
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->Parent.isEmpty() || placedIds.contains(it->Parent)) {
        placedIds.insert(it->Id);
        placed.append(*it);
        it = pending.erase(it);
        progress = true;
      } else {
        ++it;
      }
    }
  }
  return placed;
}

QString GetGroupIds(const QString& groupId) {
  qint64 id = 0;
  if (!ToId(groupId, id)) return QString();
  QString ids = QString::number(id) + QLatin1Char(',');
  // The walk starts from the id itself, hence its second appearance: group 3 with one child 7
  // gives "3,3,7". UNION ALL keeps repeated rows, so the LIMIT is what ends the walk when parents
  // form a cycle.
  TQueryPtr q = dm->OpenSQLFmt(
      "WITH RECURSIVE groups(id, n) AS (VALUES(%d, 0) UNION ALL SELECT goods_group.id, n+1 "
      "FROM goods_group JOIN groups ON (goods_group.parent=groups.id) OR (groups.id IS NULL AND "
      "goods_group.parent IS NULL) ORDER BY 1 DESC LIMIT 10000) SELECT id FROM groups",
      {id});
  for (q->First(); !q->Eof(); q->Next()) ids += QString::number(q->Field(0).AsLargeInt()) + QLatin1Char(',');
  ids.chop(1);
  return ids;
}

bool IsGoodsInGroupView(const QString& goodsId, const QString& groupId) {
  if (groupId.isEmpty()) return true;
  auto found = [](const QString& tmpl, const QList<SqlArg>& args) {
    return !dm->GetFirstValueFmt(tmpl, args, QString()).isEmpty();
  };
  // The outer join also counts goods whose parent id has no group row, not just those with a NULL
  // parent.
  if (groupId == NoGroupMarker)
    return found("SELECT goods.id FROM goods LEFT JOIN goods_group ON goods.parent=goods_group.id "
                 "WHERE goods.id=%s AND goods_group.id ISNULL",
                 {goodsId});
  const QString mode = TSettings::GetValue("SYSTEM", "", "GOODS_GRID_VARIANT", "0");
  if (mode == QLatin1String("0"))
    return found("SELECT goods.id FROM goods INNER JOIN goods_group ON goods.parent=goods_group.id "
                 "WHERE goods.id=%s AND goods_group.id=%s",
                 {goodsId, groupId});
  if (mode == QLatin1String("1")) {
    const QString ids = GetGroupIds(groupId);
    // A group id that is not a number gives no list; answer here, as there is nothing to put into
    // IN.
    if (ids.isEmpty()) return false;
    return found("SELECT goods.id FROM goods INNER JOIN goods_group ON goods.parent=goods_group.id "
                 "WHERE goods.id=%s AND goods_group.id IN (%s)",
                 {goodsId, SqlArg::Trusted(ids)});
  }
  // Other modes don't limit the list by group, so every goods row belongs to the view;
  // BuildGoodsChoiceCondition likewise adds no group condition then.
  return true;
}

bool RenumberGoodsGroups() {
  // The ORDER BY inside the recursion picks the next row to expand: higher parent ids first, then
  // the old num, so siblings keep their order. Top groups have a NULL parent, which sorts last
  // under DESC.
  TQueryPtr q = dm->OpenSQL(
      "WITH RECURSIVE groups(id, num, parent, level, n) AS (VALUES(NULL, 0, NULL, 0, 0) UNION ALL "
      "SELECT goods_group.id, goods_group.num, goods_group.parent, goods_group.level, n+1 "
      "FROM goods_group JOIN groups ON (goods_group.parent=groups.id) OR (groups.id IS NULL AND "
      "goods_group.parent IS NULL) ORDER BY 3 DESC, 2 LIMIT 10000) SELECT id, num, level, n FROM groups");
  TUnitOfWork work;
  bool changed = false;
  int count = 0;
  for (q->First(); !q->Eof(); q->Next(), ++count) {
    // The skipped root still advances count, so groups are numbered from 1. Top group A with one
    // child B gets num 1, level 1, and B gets num 2, level 2.
    if (q->Field(0).IsNull()) continue;  // the virtual root
    const int depth = q->Field(3).AsInteger();
    // Rows that already hold the right values are not written; NULL is tested first so that an
    // unset num or level is always filled in.
    if (!q->Field(1).IsNull() && q->Field(1).AsInteger() == count && !q->Field(2).IsNull() &&
        q->Field(2).AsInteger() == depth)
      continue;
    dm->ExecSQLFmt("UPDATE goods_group SET num=%d, level=%d WHERE id=%d", {count, depth, q->Field(0).AsLargeInt()},
                   false);
    changed = true;
  }
  if (changed) work.Commit();
  else work.Release();
  return changed;
}

double GroupChangeStamp() { return Stamp(); }

// The +1 keeps the stamp growing when two touches fall into one millisecond or the clock is set
// back: at stamp 1000 and clock 1000 the new stamp is 1001.
void TouchGoodsGroups() { Stamp() = std::max(NowMs(), Stamp() + 1); }

bool GoodsGroupsChanged(double loadStamp) { return loadStamp != Stamp(); }

bool ReadGoodsGroup(const QString& id, TGoodsGroupData& group) {
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT GOODS_GROUP.ID AS ID, GOODS_GROUP.NAME AS NAME, GOODS_GROUP.CODE AS CODE, "
      "GOODS_GROUP.PARENT AS PARENT, GOODS_GROUP1.NAME AS PARENT_NAME FROM GOODS_GROUP "
      "LEFT JOIN GOODS_GROUP AS GOODS_GROUP1 ON GOODS_GROUP1.ID=GOODS_GROUP.PARENT WHERE GOODS_GROUP.ID=%s",
      {id});
  // Leaves the caller's group untouched when the row is missing.
  if (q->IsEmpty()) return false;
  group.Id = q->FieldByName("ID").AsString();
  group.Name = q->FieldByName("NAME").AsString();
  group.Code = q->FieldByName("CODE").AsString();
  group.ParentId = q->FieldByName("PARENT").AsString();
  group.ParentName = q->FieldByName("PARENT_NAME").AsString();
  return true;
}

// Collects the group and everything below it, then looks for parentId among them. With 7 under 3,
// moving 3 under 7 finds a row and is refused. A new group has nothing below it and an empty
// parent makes a top group, so neither needs the query.
bool IsAllowedGroupParent(const QString& groupId, const QString& parentId) {
  if (groupId.isEmpty() || parentId.isEmpty()) return true;
  // UNION (not UNION ALL) ends the walk on a parent cycle; no row limit, so a
  // deep or wide subtree is searched to its end.
  return dm->GetFirstValueFmt(
               "WITH RECURSIVE groups(n) AS (VALUES(%s) UNION SELECT ID FROM goods_group, groups "
               "WHERE goods_group.parent=groups.n) SELECT id FROM goods_group WHERE id IN groups AND id=%s",
               {groupId, parentId}, QString())
      .isEmpty();
}

bool SaveGoodsGroup(TGoodsGroupData& group, QString* failField) {
  auto fail = [failField](const QString& message, const char* field) {
    ShowMsg(message);
    if (failField) *failField = QString::fromLatin1(field);
    return false;
  };
  if (group.Name.isEmpty()) return fail(QStringLiteral("Не указано наименование!"), "edName");
  if (!IsAllowedGroupParent(group.Id, group.ParentId))
    return fail(QStringLiteral("Некорректный родитель!"), "edGroup");
  if (!group.Id.isEmpty()) {
    dm->ExecSQLFmt("UPDATE goods_group SET NAME=\"%s\", CODE=\"%s\", PARENT=%s WHERE ID=%s",
                   {group.Name, group.Code, NullIfEmptyLower(group.ParentId), group.Id}, true);
  } else {
    // The new row's id is written into group.Id, so saving the same object again takes the UPDATE
    // branch.
    dm->ExecSQLFmt("INSERT INTO goods_group (NAME, CODE, PARENT) VALUES (\"%s\", \"%s\", %s)",
                   {group.Name, group.Code, NullIfEmptyLower(group.ParentId)}, true, &group.Id);
  }
  TouchGoodsGroups();
  return true;
}
