/*
 * Builds the goods list's condition from the filter and puts the list query into one of four
 * variants, by rests mode and by whether a condition exists. ApplyGoodsChoiceFilter closes the
 * list, carries the sort order over into the new variant and leaves opening to the caller.
 * DeleteGoodsRow removes a row together with its dependent rows.
 */
#include "refbooks/goodschoice.h"

#include "core/errors.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/goods_groups.h"
#include "refbooks/search.h"

TSqlText BuildGoodsChoiceCondition(const TGoodsChoiceFilter& filter) {
  // A barcode limit replaces the group and the fast filter rather than joining them.
  if (!filter.BarcodeFilter.isEmpty()) return TSqlText(QStringLiteral("goods.barcode = ?"), {filter.BarcodeFilter});
  TSqlText group;
  const QString mode = TSettings::GetValue("SYSTEM", "", "GOODS_GRID_VARIANT", "0");
  if (!filter.GroupId.isEmpty() && (mode == u"0" || mode == u"1")) {
    if (filter.GroupId == NoGroupMarker) {
      group.Sql = QStringLiteral("goods.parent IS NULL");
    } else {
      bool ok = false;
      const qint64 id = filter.GroupId.toLongLong(&ok);
      // The ids are integers read from the table: a trusted IN list.
      const QString ids = mode == u"1" ? GetGroupIds(filter.GroupId) : (ok ? QString::number(id) : QString());
      // "0" is a condition that is false for every row: a group id that is not a number shows an
      // empty list instead of all goods.
      group.Sql = ids.isEmpty() ? QStringLiteral("0") : QStringLiteral("goods.parent IN (%1)").arg(ids);
    }
  }
  TSqlText text;
  if (!filter.FastText.isEmpty()) {
    const QString t = PrepareSearchText(filter.FastText);
    // The name matches on any part of it, code and barcode only as a whole. With group 3 in mode
    // "0" the result is "goods.parent IN (3) AND (lower(goods.name) LIKE ? OR ...)".
    text = TSqlText(QStringLiteral("(lower(goods.name) LIKE ? OR goods.code = ? OR goods.barcode = ?)"),
                    {QStringLiteral("%") + t + QStringLiteral("%"), t, t});
  }
  return JoinSql({group, text}, QStringLiteral(" AND "));
}

void ApplyGoodsChoiceFilter(TListQuery& list, const TGoodsChoiceFilter& filter) {
  list.Close();  // the caller opens it once, with the new variant
  const TSqlText cond = BuildGoodsChoiceCondition(filter);
  // Read before the variant is replaced, because the current order lives in the list's own macro.
  QString order = Tdm::GetMacro(list, QStringLiteral("order")).trimmed();
  // Drops the 7-character prefix that an earlier call may have added; otherwise it would be
  // doubled below and the column name not recognised.
  if (order.startsWith(QLatin1String("+goods."))) order.remove(0, 7);
  if (order.isEmpty() || order.startsWith(QLatin1Char(':'))) order = SortOrderWithId(QStringLiteral("name"), QStringLiteral("goods.id"));
  // The samount sort has a meaning only in rests mode, so leaving that mode falls back to name.
  if (!filter.RestsMode && order.contains(QLatin1String("samount"), Qt::CaseInsensitive))
    order = SortOrderWithId(QStringLiteral("name"), QStringLiteral("goods.id"));
  // A filtered list sorts its few rows; walking the whole sort index to find
  // them costs more. "+" keeps the column's collation and leaves the index out.
  static const QStringList goodsColumns = {"name", "code", "barcode", "vid", "volume", "price", "alccode", "gradus"};
  // Only the first sort term is tested and prefixed: "name,goods.id" becomes
  // "+goods.name,goods.id".
  if (!cond.Sql.isEmpty() && !filter.RestsMode &&
      goodsColumns.contains(order.section(QLatin1Char(','), 0, 0).trimmed(), Qt::CaseInsensitive))
    order.prepend(QLatin1String("+goods."));
  const TMacroValue orderValue = ListOrderValue(list, order);
  if (filter.RestsMode) {
    // The macro is the reverse of the flag: OnlyRests gives 0, otherwise 1.
    const TMacroValue all(filter.OnlyRests ? 0 : 1);
    const TMacroValue org{SqlArg(filter.RestsOrgId.toLongLong())};
    const TMacroValue podr{NullIfEmpty(filter.RestsPodrId)};
    if (!cond.Sql.isEmpty())
      Tdm::SetSqlVariantMacros(list, QStringLiteral("--rests-filter--"),
                               {"filter", "all", "org", "podr", "order"}, {TMacroValue(cond), all, org, podr, orderValue});
    else
      Tdm::SetSqlVariantMacros(list, QStringLiteral("--rests--"), {"all", "org", "podr", "order"},
                               {all, org, podr, orderValue});
  } else if (!cond.Sql.isEmpty()) {
    Tdm::SetSqlVariantMacros(list, QStringLiteral("--filter--"), {"filter", "order"}, {TMacroValue(cond), orderValue});
  } else {
    Tdm::SetSqlVariantMacros(list, QStringLiteral("--main--"), {"order"}, {orderValue});
  }
}

bool DeleteGoodsRow(const QString& id) {
  const qint64 n = id.toLongLong();
  try {
    TUnitOfWork work;
    // Dependent rows go first, the goods row last. If documents still refer to it, the last DELETE
    // throws and the commit is skipped, so the first two deletions don't stay either.
    dm->ExecSQLFmt("DELETE FROM goods_rekv WHERE goods=%s", {n}, false);
    dm->ExecSQLFmt("DELETE FROM rests WHERE goods=%s", {n}, false);
    dm->ExecSQLFmt("DELETE FROM goods WHERE id=%s", {n}, false);
    work.Commit();
  } catch (const EDatabaseError& e) {
    // The kind of failure is recognised by the database's message text; anything without "FOREIGN
    // KEY" is shown as it came.
    if (e.Message().contains(QLatin1String("FOREIGN KEY")))
      ShowMsg(QStringLiteral("Существуют документы с этим товаром. Удаление невозможно!"));
    else
      ShowMsg(QStringLiteral("Не получилось удалить элемент. Сообщение БД:") + e.Message());
    return false;
  }
  return true;
}
