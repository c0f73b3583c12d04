// The product cards and mark bookkeeping that many screens share: cards of
// the register's products with their form-2 ids, printed mark numbers,
// marks sold without registration, and the check of sold marks.
#include <QSet>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "services/errorreport.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// An empty id becomes a null value, which the IS comparisons in PurgeUnregMarks match to rows with
// no org or podr. With = such rows would never match.
QVariant OptionalId(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

}  // namespace

// Goes through the children named itemName in one unit of work, so a failure on the third item
// leaves the first two uncommitted as well. A parent without such children still gives true. With
// force, existing cards are rewritten even when nothing marks them as incomplete.
bool TUTM::StoreProduct(TNode& parent, const QString& itemName, bool force) {
  try {
    TUnitOfWork work;
    // The first alccode stored for a form-2 id stays: a later item with the same id and another
    // alccode changes nothing here.
    TPreparedSQL f2Code(*dm, QStringLiteral("INSERT INTO f2_alccodes (f2, alccode) VALUES (?, ?) "
                                            "ON CONFLICT(f2) DO NOTHING"));
    TPreparedSQL card(*dm, QStringLiteral("SELECT egais, producer_id FROM utm_goods WHERE id=?"));
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO utm_goods (id, name, data, egais, producer_id) "
                                            "VALUES (?, ?, ?, 1, ?)"));
    TPreparedSQL update(*dm, QStringLiteral("UPDATE utm_goods SET name=?, data=?, egais=1, producer_id=? WHERE id=?"));
    for (TNode* item : utmdoc::ChildrenNamed(&parent, itemName)) {
      const QString f2 = item->GetValue(QStringLiteral("InformF2RegId"));
      // The item is either the product itself, with AlcCode directly under it, or a position that
      // holds a Product node. The form-2 id is read from the item in both cases.
      TNode* product =
          item->GetValue(QStringLiteral("AlcCode")).isEmpty() ? item->FindNode(QStringLiteral("Product")) : item;
      const QString alccode = product ? product->GetValue(QStringLiteral("AlcCode")) : QString();
      // Without an alccode there is no card to key.
      if (alccode.isEmpty()) continue;
      const TNode* producer = GetOrgNode(product->FindNode(QStringLiteral("Producer")));
      const QString producerId = producer ? producer->GetValue(QStringLiteral("ClientRegId")) : QString();
      if (!f2.isEmpty()) f2Code.Exec({f2, alccode});
      const QString name = product->GetValue(QStringLiteral("FullName"));
      // The product node alone is kept as XML, not the whole position; LoadUtmProduct rebuilds the
      // node from this column.
      const QByteArray data = product->ToXml().toUtf8();
      card.Open({alccode});
      // An alccode repeated within one parent finds here the card its first occurrence inserted,
      // so the insert is not tried twice.
      if (!card.Next()) {
        insert.Exec({alccode, name, data, producerId});
        continue;
      }
      // A card from a waybill alone, or of another producer, is completed.
      const bool rewrite = force || card.IsNull(0) || card.Text(1) != producerId;
      // Without force, a complete card of the same producer keeps its old name and data even if
      // the incoming ones differ.
      if (rewrite) update.Exec({name, data, producerId, alccode});
    }
    work.Commit();
    return true;
  } catch (const std::exception& e) {
    SendErrorReport(e, QString());
    return false;
  }
}

// Keeps one row per number, and the latest call wins: a number first stored with 0 gets the mark's
// id once it is passed with a mark. Errors are not caught here but reach the caller.
bool TUTM::StoreUnreadableMark(const QString& number, const QString& mark) {
  TUnitOfWork work;
  // An empty mark is 0: the register has not answered yet.
  const qint64 id = mark.isEmpty() ? 0 : TMarkRegistrar().RegisterCanonical(FixMarkLayout(mark), QString());
  dm->ExecSQLFmt("INSERT INTO unreadable_marks (number, marka) VALUES (\"%s\", %s) "
                 "ON CONFLICT(number) DO UPDATE SET marka=excluded.marka",
                 {number, id}, false);
  work.Commit();
  return true;
}

// Removes from unreg_marks those marks of one org and podr that accepted write-offs already
// contain. The date of the oldest remaining mark limits how far back documents are read; with no
// marks left, none are read.
void TUTM::PurgeUnregMarks(const QString& orgId, const QString& podrId) {
  const QString oldest =
      dm->GetFirstValueFmt("SELECT date FROM unreg_marks WHERE org IS %s AND podr IS %s ORDER BY date LIMIT 1",
                           {NullIfEmpty(orgId), NullIfEmpty(podrId)}, QString());
  if (oldest.isEmpty()) return;
  RegisterUtmDocNodes();
  // Bound in this order by both document queries; the delete reuses the first two values.
  const QList<QVariant> scope{OptionalId(orgId), OptionalId(podrId), oldest.toLongLong()};
  // Marks written off since then by accepted write-offs of either kind.
  QSet<qint64> written;
  // Here a position carries a single mark, as the text of MarkCode.
  ForEachMarkedPosition(QStringLiteral("SELECT id, data FROM utm_tts WHERE org IS ? AND podr IS ? AND date>=? "
                                       "AND vid=3 AND status=3"),
                        scope, "TN_AWR", QStringLiteral("Document/ActWriteOffShop_v2/Content"),
                        [&](qint64, const TNodeIterator&, TNode* info) {
                          written.insert(MarkIdValue(info->GetValue(QStringLiteral("MarkCode"))));
                        });
  // Here a position may carry several marks, one per node. A mark met in both kinds of document
  // enters the set once.
  ForEachMarkedPosition(QStringLiteral("SELECT id, data FROM utm_mu WHERE org IS ? AND podr IS ? AND date>=? "
                                       "AND vid=1 AND status=3"),
                        scope, "TN_AWRv3", QStringLiteral("Document/ActWriteOff_v3/Content"),
                        [&](qint64, const TNodeIterator&, TNode* info) {
                          for (const TNode* amc : GetMarkNodes(info)) written.insert(MarkIdValue(amc->Text));
                        });
  if (written.isEmpty()) return;
  TUnitOfWork work;
  TPreparedSQL drop(*dm, QStringLiteral("DELETE FROM unreg_marks WHERE org IS ? AND podr IS ? AND marka=?"));
  for (const qint64 id : written) drop.Exec({scope[0], scope[1], id});
  work.Commit();
}

// Returns true when the mark has no row in sold_marks, or a row naming no document. Message is set
// only along with false.
bool TUTM::CheckSoldMarks(const QString& mark, int lineNo, QString& message) {
  TQueryPtr q = dm->OpenSQLFmt("SELECT cheque_id, awr_id, mu_id FROM sold_marks WHERE marka=%s", {MarkIdValue(mark)});
  if (q->IsEmpty()) return true;
  q->First();
  // The first document that holds the mark tells how it went.
  struct TSource {
    const char* sql;
    const char* found;
    const char* gone;
  };
  // The order must follow the columns of the sold_marks query, since the column number picks the
  // entry: with cheque_id null and awr_id 7, entry 1 looks for id 7 in utm_tts.
  static const TSource sources[] = {
      {"SELECT num, date FROM utm_cheque WHERE id=%s",
       "Товар в строке %1 был ранее продан по чеку № %2 от %3. Отключить контроль можно в настройках",
       "Товар в строке %1 был ранее продан! Найти продажу можно в списке чеков, отключить контроль можно в настройках"},
      {"SELECT num, date, vid FROM utm_tts WHERE id=%s",
       "Товар в строке %1 был ранее списан из 2 регистра документом № %2 от %3. Отключить контроль можно в настройках",
       "Товар в строке %1 был ранее списан из 2 регистра! Отключить контроль можно в настройках"},
      {"SELECT num, date, vid FROM utm_mu WHERE id=%s",
       "Товар в строке %1 был ранее списан документом марочного учета № %2 от %3. Отключить контроль можно в настройках",
       "Товар в строке %1 был ранее списан документом марочного учета! Отключить контроль можно в настройках"},
  };
  for (int col = 0; col < 3; ++col) {
    if (q->Field(col).IsNull()) continue;
    const TSource& s = sources[col];
    TQueryPtr doc = dm->OpenSQLFmt(QString::fromLatin1(s.sql), {q->Field(col).AsLargeInt()});
    // The mark's row can outlive its document. The sale is still refused, with a text that has no
    // number or date.
    if (doc->IsEmpty()) {
      message = QString::fromUtf8(s.gone).arg(lineNo);
    } else {
      doc->First();
      // The line number fills %1 first, then number and date go in together, so a document number
      // that itself contains %3 is not filled in with the date.
      message = QString::fromUtf8(s.found).arg(lineNo).arg(doc->Field(0).AsString(),
                                                           UnixToDateText(doc->Field(1).AsLargeInt()));
    }
    return false;
  }
  return true;
}

// Gives false both for an unknown alccode and for a card that neither class can read; product is
// then null, whatever it held before.
bool LoadUtmProduct(const QString& alccode, std::unique_ptr<TNode>& product) {
  product.reset();
  TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM utm_goods WHERE id=\"%s\"", {alccode});
  if (q->IsEmpty()) return false;
  q->First();
  const QByteArray data = q->Field(0).AsBlob();
  // The V2 class is tried first, and an exception from it leads to the older one. Product is
  // assigned only after a successful read.
  for (const char* cls : {"TN_PRODUCT_V2", "TN_PRODUCT"}) {
    try {
      product = TNode::CreateFromBlob(TNodeClass(cls), data, false, false);
      return true;
    } catch (const Exception&) {
      // the other format, or no card at all
    }
  }
  return false;
}
