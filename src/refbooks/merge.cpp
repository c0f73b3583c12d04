#include "refbooks/merge.h"

#include <QList>
#include <QVariant>
#include <cstddef>
#include <functional>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/decimal.h"
#include "core/errors.h"
#include "core/misc.h"
#include "refbooks/rests.h"

namespace {

struct TColumnRef {
  const char* table;
  const char* column;
};

// Every column that refers to a producer, in the order of rewriting.
const TColumnRef kProizvRefs[] = {
    {"goods", "proizv"},    {"decl_11_1", "proizv"}, {"decl_11_2", "proizv"}, {"decl_12_1", "proizv"},
    {"decl_12_2", "proizv"}, {"decl_7_1", "proizv"},  {"decl_7_2", "proizv"},  {"decl_8_1", "proizv"},
    {"decl_8_2", "proizv"},  {"decl_2", "proizv"},    {"decl_3", "proizv"},    {"decl_4", "proizv"},
};

// Every column that refers to a supplier.
const TColumnRef kPostavRefs[] = {
    {"postav_lic", "postav"}, {"doc", "postav"},    {"decl_11_2", "postav"},
    {"decl_12_2", "postav"},  {"decl_7_2", "postav"}, {"decl_8_2", "postav"},
    {"decl_3", "poluch"},     {"decl_4", "postav"},   {"decl_kontr_addr", "kontr"},
};

// The subdivision's documents and declaration sheets move first; the
// declaration's own list of subdivisions loses the old one in between.
const TColumnRef kPodrDocRefs[] = {
    {"doc", "podr"},       {"doc", "podr_pol"},   {"decl_11_1", "podr"},
    {"decl_11_2", "podr"}, {"decl_12_1", "podr"}, {"decl_12_2", "podr"},
};
// The exchange rows, the cash workplaces and the later declaration sheets;
// the document exchange (upd) too, or its rows would keep a deleted
// subdivision.
const TColumnRef kPodrOtherRefs[] = {
    {"utm_ttn", "podr"},  {"utm_doc", "podr"},  {"utm_cheque", "podr"}, {"utm_tts", "podr"},
    {"unreg_marks", "podr"}, {"rmk_net", "podr"}, {"utm_mu", "podr"},   {"decl_7_1", "podr"},
    {"decl_7_2", "podr"}, {"decl_8_1", "podr"}, {"decl_8_2", "podr"},   {"decl_2", "podr"},
    {"decl_3", "podr"},   {"decl_4", "podr"},   {"upd", "podr"},
};

// The dialogs never pass these; a caller that does must not lose a row.
void CheckIds(const QString& oldId, const QString& newId, bool newMayBeEmpty) {
  if (oldId == newId) throw Exception(QStringLiteral("Значения совпадают!"));
  if (oldId.isEmpty() || (newId.isEmpty() && !newMayBeEmpty))
    throw Exception(QStringLiteral("Не задано значение!"));
}

QVariant IdValue(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

void Exec(const QString& sql, const QList<QVariant>& params) { dm->ExecSQL(TSqlText(sql, params), false); }

TQueryPtr Open(const QString& sql, const QList<QVariant>& params) { return dm->OpenSQL(TSqlText(sql, params)); }

// Sets every column of the list that holds the old id to the new one.
template <std::size_t N>
void Rewrite(const TColumnRef (&refs)[N], const QVariant& oldId, const QVariant& newId) {
  for (const TColumnRef& r : refs)
    Exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(QLatin1String(r.table), QLatin1String(r.column)),
         {newId, oldId});
}

// The stored amounts keep five decimals.
double Round5(double value) { return QString::number(value, 'f', 5).toDouble(); }

// A stored sum; a text that is no number counts as 0.
TDecimal SumValue(const QString& text) { return TDecimal::Parse(text).value_or(TDecimal()); }

// A correction document fixes one rest per goods: when it already has a line
// of the kept goods, the duplicate's lines are added to that line.
void MergeCorrectionLines(const QVariant& oldId, const QVariant& newId) {
  TQueryPtr docs = Open(QStringLiteral("SELECT DISTINCT doc_table.doc FROM doc_table "
                                       "INNER JOIN doc ON doc.id=doc_table.doc "
                                       "WHERE doc_table.goods=? AND doc.tip=? ORDER BY doc_table.doc"),
                        {oldId, int(DocCorrection)});
  for (docs->First(); !docs->Eof(); docs->Next()) {
    const QVariant doc = docs->Field(0).Value();
    TQueryPtr kept = Open(QStringLiteral("SELECT id, amount, sum FROM doc_table WHERE doc=? AND goods=? "
                                         "ORDER BY id LIMIT 1"),
                          {doc, newId});
    if (kept->IsEmpty()) {
      Exec(QStringLiteral("UPDATE doc_table SET goods=? WHERE doc=? AND goods=?"), {newId, doc, oldId});
      continue;
    }
    kept->First();
    double amount = kept->Field(1).AsFloat();
    TDecimal sum = SumValue(kept->Field(2).AsString());
    TQueryPtr lines = Open(QStringLiteral("SELECT amount, sum FROM doc_table WHERE doc=? AND goods=?"), {doc, oldId});
    for (lines->First(); !lines->Eof(); lines->Next()) {
      amount += lines->Field(0).AsFloat();
      sum += SumValue(lines->Field(1).AsString());
    }
    Exec(QStringLiteral("UPDATE doc_table SET amount=?, sum=? WHERE id=?"),
         {Round5(amount), sum.ToString(), kept->Field(0).Value()});
    Exec(QStringLiteral("DELETE FROM doc_table WHERE doc=? AND goods=?"), {doc, oldId});
  }
}

// The duplicate's requisites go to the kept goods where it has none of that
// name; the others go with the duplicate.
void MergeRequisites(const QVariant& oldId, const QVariant& newId) {
  Exec(QStringLiteral("UPDATE goods_rekv SET goods=? WHERE goods=? AND name NOT IN "
                      "(SELECT name FROM goods_rekv WHERE goods=? AND name IS NOT NULL)"),
       {newId, oldId, newId});
  Exec(QStringLiteral("DELETE FROM goods_rekv WHERE goods=?"), {oldId});
}

const QString& Warning(TMergeKind kind) {
  static const QString goods = QStringLiteral(
      "Внимание! Замена будет произведена во всех документах. Отменить операцию будет невозможно. Продолжить?");
  static const QString proizv = QStringLiteral(
      "Внимание! Замена будет произведена во всех декларациях. Отменить операцию будет невозможно. Продолжить?");
  static const QString postav = QStringLiteral(
      "Внимание! Замена будет произведена во всех декларациях и документах. Отменить операцию будет невозможно. "
      "Продолжить?");
  switch (kind) {
    case MergeKindProizv: return proizv;
    case MergeKindPostav: return postav;
    default: return goods;
  }
}

void ReportError(const std::exception& e) {
  if (Tdm::ErrorReportHook) Tdm::ErrorReportHook(e, QString());
}

// Runs the rewrites and commits; on a failure nothing is kept, the message
// (prefix + the error's text) is shown and the error reported, before the
// message when reportFirst.
bool RunAndCommit(const std::function<void()>& rewrite, const QString& prefix, bool reportFirst) {
  try {
    TUnitOfWork uow;
    rewrite();
    uow.Commit();
    return true;
  } catch (const std::exception& e) {
    // A failed commit leaves the released work in the open transaction;
    // nobody else may commit it later.
    if (dynamic_cast<const ECommitError*>(&e)) dm->Rollback();
    if (reportFirst) ReportError(e);
    ShowErrorMsg(prefix + ExceptionMessage(e));
    if (!reportFirst) ReportError(e);
    return false;
  }
}

}  // namespace

void MergeGoodsRows(const QString& oldText, const QString& newText) {
  CheckIds(oldText, newText, false);
  const QVariant oldId = IdValue(oldText), newId = IdValue(newText);
  TUnitOfWork uow;
  // The ledger is taken again below for the lines that changed hands.
  TOwnDocWrites own;
  // The kept goods takes the first barcode, alcohol code and price found,
  // the older row first.
  QString barcode, alccode, price;
  TQueryPtr g = Open(QStringLiteral("SELECT barcode, alccode, price FROM goods WHERE id IN (?, ?) ORDER BY id"),
                     {oldId, newId});
  for (g->First(); !g->Eof(); g->Next()) {
    if (barcode.isEmpty()) barcode = g->Field(0).AsString();
    if (alccode.isEmpty()) alccode = g->Field(1).AsString();
    if (price.isEmpty()) price = g->Field(2).AsString();
  }
  // Every line outside the correction documents changes hands as it is.
  Exec(QStringLiteral("UPDATE doc_table SET goods=? WHERE goods=? AND NOT EXISTS "
                      "(SELECT 1 FROM doc WHERE doc.id=doc_table.doc AND doc.tip=?)"),
       {newId, oldId, int(DocCorrection)});
  MergeCorrectionLines(oldId, newId);
  // The kept goods' ledger is made from the documents, which now hold both
  // goods' lines under its id: a correction of either absorbs the other's
  // earlier movements, as a rebuild has it, where the two ledgers added up
  // would keep them. The duplicate's rows go with it.
  Exec(QStringLiteral("DELETE FROM rests WHERE goods=?"), {oldId});
  RetakeGoodsRests(newText);
  MergeRequisites(oldId, newId);
  // The cash workplace's cancellation log keeps the goods id as text.
  Exec(QStringLiteral("UPDATE storno SET goods_id=? WHERE goods_id=?"), {newText, oldText});
  Exec(QStringLiteral("DELETE FROM goods WHERE id=?"), {oldId});
  auto noted = [](const QString& v) { return v.isEmpty() ? QVariant() : QVariant(v); };
  Exec(QStringLiteral("UPDATE goods SET alccode=IFNULL(?, alccode), barcode=IFNULL(?, barcode), "
                      "price=IFNULL(?, price) WHERE id=?"),
       {noted(alccode), noted(barcode), noted(price), newId});
  uow.Release();
}

void MergeProizvRows(const QString& oldText, const QString& newText) {
  CheckIds(oldText, newText, false);
  const QVariant oldId = IdValue(oldText), newId = IdValue(newText);
  TUnitOfWork uow;
  Rewrite(kProizvRefs, oldId, newId);
  Exec(QStringLiteral("DELETE FROM proizv WHERE id=?"), {oldId});
  uow.Release();
}

void MergePostavRows(const QString& oldText, const QString& newText) {
  CheckIds(oldText, newText, false);
  const QVariant oldId = IdValue(oldText), newId = IdValue(newText);
  TUnitOfWork uow;
  Rewrite(kPostavRefs, oldId, newId);
  Exec(QStringLiteral("DELETE FROM postav WHERE id=?"), {oldId});
  uow.Release();
}

void MergePodrRows(const QString& oldText, const QString& newText) {
  CheckIds(oldText, newText, true);
  const QVariant oldId = IdValue(oldText), newId = IdValue(newText);
  TUnitOfWork uow;
  Rewrite(kPodrDocRefs, oldId, newId);
  Exec(QStringLiteral("DELETE FROM decl_podr WHERE podr=?"), {oldId});
  Rewrite(kPodrOtherRefs, oldId, newId);
  // The stored settings that name a subdivision follow it too: a listed cash
  // register's subdivision and the documents filter's.
  Exec(QStringLiteral("UPDATE settings SET value=? WHERE value=? AND (name='PODR_ID' OR "
                      "(section='FormFilterParams' AND name='podr_id'))"),
       {newText, oldText});
  // Within this unit: a later failure must take the rebuilt rests back too.
  RebuildAllRests();
  Exec(QStringLiteral("DELETE FROM podr WHERE id=?"), {oldId});
  uow.Release();
}

bool RunMerge(TMergeKind kind, const QString& oldId, const QString& newId) {
  if (!AskYesNo(Warning(kind))) return false;
  const QString prefix = QStringLiteral("Не удалось произвести замену:");
  switch (kind) {
    case MergeKindProizv:
      return RunAndCommit([&] { MergeProizvRows(oldId, newId); }, prefix, true);
    case MergeKindPostav:
      return RunAndCommit([&] { MergePostavRows(oldId, newId); }, prefix, true);
    case MergeKindGoods:
      return RunAndCommit([&] { MergeGoodsRows(oldId, newId); }, prefix, false);
  }
  return false;
}

bool RunMergePodr(const QString& oldId, const QString& newId) {
  if (!AskYesNo(QStringLiteral("Внимание! Замена будет произведена во всех документах и декларациях. "
                               "Отменить операцию будет невозможно. Продолжить?")))
    return false;
  return RunAndCommit([&] { MergePodrRows(oldId, newId); }, QStringLiteral("Не удалось произвести перенос:"),
                      false);
}

QString MergeItemText(TMergeKind kind, const QString& id) {
  if (id.isEmpty()) return QString();
  if (kind == MergeKindGoods)
    return dm->GetFirstValue(TSqlText(QStringLiteral("SELECT name FROM goods WHERE id=?"), {IdValue(id)}),
                             QString());
  const QString table = kind == MergeKindProizv ? QStringLiteral("proizv") : QStringLiteral("postav");
  TQueryPtr q = Open(QStringLiteral("SELECT * FROM %1 WHERE id=?").arg(table), {IdValue(id)});
  if (q->IsEmpty()) return QString();
  q->First();
  TKontr kontr;
  dm->ReadKontr(*q, kontr);
  return KontrToText(kontr);
}

bool MergeLosesAlcoData(const QString& oldGoodsId, const QString& newGoodsId) {
  auto notAlco = [](const QString& id) {
    return dm->GetFirstValue(TSqlText(QStringLiteral("SELECT not_alco FROM goods WHERE id=?"), {IdValue(id)}),
                             QString());
  };
  return notAlco(oldGoodsId) == u"0" && notAlco(newGoodsId) != u"0";
}
