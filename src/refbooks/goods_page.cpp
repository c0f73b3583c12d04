/*
 * Finds goods by a scanned code, moves a goods row between groups, rebuilds all groups from the
 * goods' kind codes and deletes a group. Node ids arrive as text and are parsed to numbers before
 * they reach SQL. Changes to the group table end with TouchGoodsGroups, so trees reload; moving a
 * goods row changes only goods and leaves the stamp alone.
 */
#include "refbooks/goods_page.h"

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"
#include "fiscal/fr_int.h"
#include "refbooks/goods_groups.h"

TGoodsScanResult FindScannedGoods(const QString& code) {
  TGoodsScanResult r;
  if (code.isEmpty()) return r;
  const int kind = GetCodeKind(code);
  if (kind == ckExciseOld || kind == ckExciseNew) {
    // A working copy, because the lookup may overwrite its argument and the message below needs
    // the original code too.
    QString alccode = code;
    TGoods goods;
    if (GetGoodsByMarkOrAlccode(alccode, goods)) {
      r.Kind = TGoodsScanResult::One;
      r.Id = goods.ID;
    } else {
      r.Kind = TGoodsScanResult::NotFound;
      // The mark was replaced by its alcohol code (empty when none is known).
      r.Message = Format(QStringLiteral("Товар с алкокодом %s не найден!"), {code.size() >= 68 ? alccode : code});
    }
    return r;
  }
  const QString barcode = GetCodeGtin(code);
  // Counting first keeps a shared barcode from silently picking one of its goods: Id is filled
  // only for exactly one match, and for several the caller gets the barcode to filter by.
  const int count = CountGoodsByBarcode(barcode);
  if (count == 0) {
    r.Kind = TGoodsScanResult::NotFound;
    r.Message = Format(QStringLiteral("Товар с штрихкодом %s не найден!"), {barcode});
  } else if (count == 1) {
    r.Kind = TGoodsScanResult::One;
    r.Id = GetGoodsIdByBarcode(barcode);
  } else {
    r.Kind = TGoodsScanResult::Several;
    r.Code = barcode;
    r.Message = Format(QStringLiteral("Найдено несколько товаров с штрихкодом %s. Для возврата к полному "
                                      "справочнику нажмите кнопку \"Все\""),
                       {barcode});
  }
  return r;
}

bool DropGoodsOnGroup(const QString& goodsId, const QString& targetNodeId, const QString& caption) {
  qint64 goods = 0;
  if (!TryStrToInt64(goodsId, goods)) return false;
  // The marker becomes empty text, the same form the default gives for the current parent, so
  // dropping ungrouped goods on that node counts as no move.
  const QString target = targetNodeId == NoGroupMarker ? QString() : targetNodeId;
  const QString current = dm->GetFirstValueFmt("SELECT parent FROM goods WHERE id=%s", {goods}, QString());
  if (current == target) {
    ShowMsg(QStringLiteral("Товар уже находится в этой группе!"));
    return false;
  }
  if (!AskYesNo(QStringLiteral("Перенести товар в группу ") + caption + QStringLiteral(" ?"))) return false;
  qint64 group = 0;
  // An empty target does not parse, and the parent is then set to NULL.
  const bool toGroup = TryStrToInt64(target, group);
  try {
    TUnitOfWork work;
    dm->ExecSQLFmt("UPDATE goods SET parent=%s WHERE id=%s",
                   {toGroup ? SqlArg(group) : SqlArg::NullValue(), goods}, false);
    work.Commit();
  } catch (const Exception&) {
    ShowMsg(QStringLiteral("Не удалось перенести товар в новую группу!"));
  }
  // Also reached after a failed move: the result tells that the user agreed, not that the row
  // moved.
  return true;
}

namespace {

// A kind code as a group's name: a bare number when it is one.
QString KindGroupName(const QString& vid) {
  qint64 n = 0;
  return TryStrToInt64(vid.trimmed(), n) ? QString::number(n) : vid;
}

}  // namespace

bool MakeGroupsByVid() {
  try {
    TUnitOfWork work;
    // Goods must let go of their groups before the groups are deleted, since a group still
    // referred to can't be removed.
    dm->ExecSQL(TSqlText(QStringLiteral("UPDATE goods SET parent=NULL"), {}), false);
    dm->ExecSQL(TSqlText(QStringLiteral("DELETE FROM goods_group"), {}), false);
    // Rows come by kind, so one pass opens a group at every new kind.
    TQueryPtr q = dm->OpenSQL(TSqlText(QStringLiteral("SELECT id, vid FROM goods ORDER BY vid"), {}));
    TPreparedSQL addGroup(*dm, QStringLiteral("INSERT INTO goods_group (name) VALUES (?)"));
    TPreparedSQL setParent(*dm, QStringLiteral("UPDATE goods SET parent=? WHERE id=?"));
    // Both start empty, so the rows without a kind, which sort first, open no group and get no
    // parent. Kinds "", "200", "200", "500" make two groups and leave the first row ungrouped.
    QString previous, group;
    for (q->First(); !q->Eof(); q->Next()) {
      const QString vid = q->Field(1).AsString();
      if (vid != previous) {
        addGroup.Exec({KindGroupName(vid)});
        group = dm->GetLastInsertId();
        previous = vid;
      }
      // Writes only parent, which the open query neither reads nor sorts by, so the run of kinds
      // is not disturbed.
      if (!group.isEmpty()) setParent.Exec({group.toLongLong(), q->Field(0).AsLargeInt()});
    }
    work.Commit();
  } catch (const Exception& e) {
    ShowMsg(e.Message());
    return false;
  }
  // After the commit, so a failed rebuild doesn't make trees reload.
  TouchGoodsGroups();
  return true;
}

bool DeleteGoodsGroup(const QString& groupId) {
  qint64 id = 0;
  if (!TryStrToInt64(groupId, id)) return false;
  QString message;
  // message is filled by ExecDelete; when it stays empty, the refusal is explained as a group that
  // is not empty.
  if (!dm->ExecDelete(dm->FormatSQL("DELETE FROM goods_group WHERE id=%s", {id}), message, true)) {
    ShowMsg(message.isEmpty() ? QStringLiteral("Группа товаров не пустая. Удалить можно только пустую группу!!")
                              : message);
    return false;
  }
  TouchGoodsGroups();
  return true;
}
