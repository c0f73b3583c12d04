/*
 * Turns the rests replies of the two registers into rows of strings for the grids, and looks up
 * what the program's own database adds to them. For register 1, WriteRestsSources first writes the
 * sender fields into the positions and BuildRests1Rows then filters and groups by them.
 * FillGoodsBarcodes and FillProgramRests work on finished rows, matching them by alccode. The
 * grouped builders keep a sorted key list beside the rows, and index i must mean the same row in
 * both.
 */
#include "egais/views/rests_view.h"

#include <QHash>
#include <QSet>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "egais/egais_refs.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

QList<TNode*> ChildrenOf(TNode* node, const QString& name) {
  QList<TNode*> list;
  if (!node) return list;
  for (const auto& c : node->Children)
    if (SameNodeName(c->Name, name)) list << c.get();
  return list;
}

// Accepts a null node, so a position without a Product node still yields a row, with empty product
// cells.
QString Value(const TNode* node, const QString& name) { return node ? node->GetValue(name) : QString(); }

// The volume a grid shows: the capacity, or 10 for a product sold by volume.
QString VolumeText(const TNode* product) {
  const QString capacity = Value(product, QStringLiteral("Capacity"));
  return capacity.isEmpty() ? QStringLiteral("10") : capacity;
}

// A quantity in litres: bottles by capacity, an unpacked product in decalitres.
double Litres(const QString& quantity, const TNode* product) {
  // 20 bottles of 0.5 give 10 litres; 3 decalitres of an unpacked product, whose volume text is
  // "10", give 30.
  return TextToFloatDef(quantity, -1) * TextToFloatDef(VolumeText(product), -1);
}

// Only the value is lowered here, so the filter has to arrive in lower case or it will not match.
bool Contains(const QString& value, const QString& filter) { return value.toLower().contains(filter); }

// Form-1 and form-2 ids under either reply format's names.
QString F1Of(const TNode* p) {
  const QString v = p->GetValue(QStringLiteral("InformF1RegId"));
  return v.isEmpty() ? p->GetValue(QStringLiteral("InformARegId")) : v;
}
QString F2Of(const TNode* p) {
  const QString v = p->GetValue(QStringLiteral("InformF2RegId"));
  return v.isEmpty() ? p->GetValue(QStringLiteral("InformBRegId")) : v;
}

}  // namespace

QString RestsNumberText(double value) { return FloatToStrG(value); }

QList<TNode*> RestsPositions(TNode* rests) {
  return ChildrenOf(rests ? rests->FindNode(QStringLiteral("Products")) : nullptr, QStringLiteral("StockPosition"));
}

QList<TNode*> ShopPositions(TNode* rests) {
  return ChildrenOf(rests ? rests->FindNode(QStringLiteral("Products")) : nullptr, QStringLiteral("ShopPosition"));
}

QString RestsProducerText(TNode* product) {
  TNode* org = product ? GetOrgNode(product->FindNode(QStringLiteral("Producer"))) : nullptr;
  // The labels stay even without an organisation, so the text is never empty. A search for "инн"
  // therefore hits every position while the producer column is visible.
  if (!org) return Format(QStringLiteral("%s ИНН %s КПП %s"), {QString(), QString(), QString()});
  const QString shortName = org->GetValue(QStringLiteral("ShortName"));
  return Format(QStringLiteral("%s ИНН %s КПП %s"),
                {shortName.isEmpty() ? org->GetValue(QStringLiteral("FullName")) : shortName,
                 org->GetValue(QStringLiteral("INN")), org->GetValue(QStringLiteral("KPP"))});
}

// Has to run before BuildRests1Rows, which reads the three values written here for its supplier
// filter and its sender and waybill columns. The ids are collected first so that all batches are
// looked up in one call.
void WriteRestsSources(const TUTM& utm, TNode* rests) {
  const QList<TNode*> positions = RestsPositions(rests);
  QStringList ids;
  for (const TNode* p : positions) ids << F2Of(p);
  const auto sources = utm.GetFormBSources(ids);
  for (TNode* p : positions) {
    const auto found = sources.constFind(F2Of(p));
    // A position of unknown origin is left as it is; without a sender_id it later passes any
    // supplier filter.
    if (found == sources.constEnd()) continue;
    p->SetValue(QStringLiteral("sender_id"), found->SenderId);
    p->SetValue(QStringLiteral("ttn_info"), found->Description);
    p->SetValue(QStringLiteral("sender"), found->Sender);
  }
}

bool Rests1Grouped(const TRests1Filter& filter) {
  for (bool v : filter.Visible)
    if (!v) return true;
  return false;
}

// Takes each position through the supplier, beer and text filters, then either appends it as it
// stands or adds it to a group. Ungrouped rows keep document order; grouped rows are ordered by
// their key. alcoPresent is only ever set to true here, so the caller has to clear it beforehand.
QList<QStringList> BuildRests1Rows(TNode* rests, const TRests1Filter& filter, bool& alcoPresent) {
  const bool grouped = Rests1Grouped(filter);
  const auto& vis = filter.Visible;
  const QList<TNode*> positions = RestsPositions(rests);
  QSet<QString> marks150;
  // The flag belongs to a form-2 id, so with that column hidden the lookup is skipped and the flag
  // cell stays empty.
  if (vis[riF2]) {
    QStringList ids;
    for (const TNode* p : positions) ids << F2Of(p);
    marks150 = F2sWithMarks150(ids);
  }
  const auto flag = [&marks150](const QString& f2) { return marks150.contains(f2) ? QStringLiteral("1") : QStringLiteral("0"); };
  QList<QStringList> rows;
  TUnicodeStringList keys;
  keys.SetSorted(true);
  // Different groups may share a key, for example one product name with two form-2 ids, so equal
  // keys must be accepted or the two lists would get out of step.
  keys.SetDuplicates(TDuplicates::dupAccept);
  for (TNode* p : positions) {
    if (!filter.SupplierId.isEmpty()) {
      const QString senderId = p->GetValue(QStringLiteral("sender_id"));
      // A batch with no known sender is kept: it may have come from this supplier.
      if (!senderId.isEmpty() && senderId != filter.SupplierId) continue;
    }
    TNode* product = p->FindNode(QStringLiteral("Product"));
    const QString kind = Value(product, QStringLiteral("ProductVCode"));
    const bool alco = IsAlcoKindCode(kind);
    if (filter.OnlyBeer && alco) continue;
    // Set before the text filter, so alcohol is reported even when the search text hides its rows.
    // Positions dropped by the supplier filter do not count.
    if (alco) alcoPresent = true;
    const QString name = Value(product, QStringLiteral("FullName")), alccode = Value(product, QStringLiteral("AlcCode"));
    const QString producer = RestsProducerText(product), f1 = F1Of(p), f2 = F2Of(p);
    const QString sender = p->GetValue(QStringLiteral("sender")), ttn = p->GetValue(QStringLiteral("ttn_info"));
    const QString quantity = p->GetValue(QStringLiteral("Quantity"));
    // Only visible columns are searched, so a row is not kept for a match the user cannot see.
    // Kind and quantity are not searched at all.
    if (!filter.Text.isEmpty()) {
      const QString& t = filter.Text;
      const bool hit = (vis[riGoods] && (Contains(name, t) || Contains(alccode, t))) ||
                       (vis[riProducer] && Contains(producer, t)) || (vis[riF1] && Contains(f1, t)) ||
                       (vis[riF2] && Contains(f2, t)) || (vis[riSender] && Contains(sender, t)) ||
                       (vis[riTtn] && Contains(ttn, t));
      if (!hit) continue;
    }
    if (!grouped) {
      // The cells must follow the order of TRests1Col. The quantity stays the reply's own text,
      // and the barcode cell is left for FillGoodsBarcodes.
      rows << QStringList{name, alccode, kind,     VolumeText(product), producer, f1, f2, sender, ttn,
                          quantity, QString(), flag(f2),
                          QString()};
      continue;
    }
    // Grouped: hidden values are empty, so positions that differ only in
    // them fall together.
    QStringList row{vis[riGoods] ? name : QString(),
                    vis[riGoods] ? alccode : QString(),
                    kind,
                    vis[riGoods] ? VolumeText(product) : QString(),
                    vis[riProducer] ? producer : QString(),
                    vis[riF1] ? f1 : QString(),
                    vis[riF2] ? f2 : QString(),
                    vis[riSender] ? sender : QString(),
                    vis[riTtn] ? ttn : QString(),
                    QString(),
                    QString(),
                    vis[riF2] ? flag(f2) : QString(),
                    QString()};
    // With goods visible a group holds one product and its quantities add up as they are. With
    // goods hidden it mixes capacities, so each quantity is first turned into litres: 10 bottles
    // of 0.5 and 10 of 0.7 make 12.
    const double amount = vis[riGoods] ? TextToFloatDef(quantity, -1) : Litres(quantity, product);
    // The producer is taken from the row, not from the position, so when that column is hidden the
    // key is the kind alone.
    const QString key = vis[riGoods] ? name : kind + row[r1Producer];
    int at = -1;
    if (keys.Find(key, at)) {
      // The scan only goes forward, so it counts on Find giving the first of several equal keys.
      for (int r = at; r < rows.size(); ++r) {
        // Rows of one name stand together, so another name ends the search. With goods hidden the
        // names are all empty and the scan may run to the last row; the cell comparison alone
        // decides.
        if (vis[riGoods] && rows[r][r1Name] != name) break;
        bool same = true;
        // Every cell from alccode to waybill has to agree. Hidden cells are empty on both sides
        // and never keep rows apart.
        for (int c = r1Alccode; c <= r1Ttn && same; ++c) same = rows[r][c] == row[c];
        if (!same) continue;
        rows[r][r1Quantity] = RestsNumberText(TextToFloatDef(rows[r][r1Quantity], -1) + amount);
        // Marks the position as merged, because a continue in this inner loop could not skip to
        // the next position. If the key was found but no row agreed, at keeps its index and a new
        // row is inserted below.
        at = -2;
        break;
      }
      if (at == -2) continue;
    }
    row[r1Quantity] = RestsNumberText(amount);
    // Add returns the place the key took in the sorted list, and the row goes to the same place,
    // which keeps both lists parallel.
    rows.insert(keys.Add(key), row);
  }
  return rows;
}

// Reads the goods once into a hash instead of querying for each row. The barcode cell is always
// overwritten, with an empty text for an unknown alccode or for a row whose goods are hidden.
void FillGoodsBarcodes(QList<QStringList>& rows, int alccodeCol, int barcodeCol) {
  if (rows.isEmpty()) return;
  QHash<QString, QString> barcodes;
  TQueryPtr q = dm->OpenSQL(QStringLiteral("SELECT alccode, barcode FROM goods WHERE alccode<>'' ORDER BY alccode"));
  for (; !q->Eof(); q->Next()) {
    const QString alccode = q->Field(0).AsString();
    if (!barcodes.contains(alccode)) barcodes.insert(alccode, q->Field(1).AsString());
  }
  for (QStringList& row : rows) row[barcodeCol] = barcodes.value(row[alccodeCol]);
}

QStringList BatchMarks(const QString& f2, bool all) {
  QStringList marks;
  // Each LEFT JOIN leaves nulls where a mark has no entry in that table, so the IS NULL tests keep
  // marks found in none of the three. The join to new_marks turns the stored mark id into the
  // mark's text.
  TQueryPtr q = dm->OpenSQLFmt(
      all ? QStringLiteral("SELECT n.marka FROM marks_f2 m JOIN new_marks n ON n.id=m.marka WHERE m.f2=%s")
          : QStringLiteral("SELECT n.marka FROM marks_f2 m JOIN new_marks n ON n.id=m.marka "
                           "LEFT JOIN sold_marks s ON s.marka=m.marka LEFT JOIN returned_marks r ON r.marka=m.marka "
                           "LEFT JOIN lost_marks l ON l.marka=m.marka "
                           "WHERE m.f2=%s AND s.marka IS NULL AND r.marka IS NULL AND l.marka IS NULL"),
      {f2});
  for (; !q->Eof(); q->Next()) marks << q->Field(0).AsString();
  return marks;
}

QString ShopOrgText(TNode* product) {
  if (!product) return QString();
  TNode* holder = product->FindNode(QStringLiteral("Importer"));
  if (!holder) holder = product->FindNode(QStringLiteral("Producer"));
  // Stays empty when the product has neither importer nor producer.
  QString text;
  if (holder) GetOrgName(holder, text);
  return text;
}

// Without consolidation each matching position gets its own row. With it, positions of equal kind
// and organisation are added up in litres and the rows end up ordered by that key, not in document
// order.
QList<QStringList> BuildRests2Rows(TNode* rests, const QString& filter, bool consolidated) {
  QList<QStringList> rows;
  TUnicodeStringList keys;
  keys.SetSorted(true);
  keys.SetDuplicates(TDuplicates::dupAccept);
  const QList<TNode*> positions = ShopPositions(rests);
  // From the last to the first, each row put first: the rows end in
  // document order.
  for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
    TNode* p = *it;
    TNode* product = p->FindNode(QStringLiteral("Product"));
    const QString name = Value(product, QStringLiteral("FullName")), alccode = Value(product, QStringLiteral("AlcCode"));
    const QString kind = Value(product, QStringLiteral("ProductVCode"));
    const QString org = ShopOrgText(product);
    if (!filter.isEmpty() && !Contains(name, filter) && !Contains(alccode, filter) && !Contains(kind, filter) &&
        !Contains(Value(product, QStringLiteral("Capacity")), filter) && !Contains(org, filter))
      continue;
    const QString quantity = p->GetValue(QStringLiteral("Quantity"));
    if (!consolidated) {
      rows.prepend({name, alccode, kind, VolumeText(product), org,
                    RestsNumberText(TextToFloatDef(quantity, -1)), QString(), QString()});
      continue;
    }
    const double litres = Litres(quantity, product);
    const QString key = kind + org;
    int at = -1;
    // A found key is always merged, so there is one row per key and its index in keys is its index
    // in rows. A group at "10" that gets 6 bottles of 0.75 becomes "14.5".
    if (keys.Find(key, at)) {
      rows[at][r2Quantity] = RestsNumberText(TextToFloatDef(rows[at][r2Quantity], -1) + litres);
      continue;
    }
    // The alccode cell is empty because the row covers several products, so FillProgramRests finds
    // nothing for it.
    rows.insert(keys.Add(key),
                {QString(), QString(), kind, QString(), org, RestsNumberText(litres), QString(), QString()});
  }
  return rows;
}

// Fills rows that BuildRests2Rows made without consolidation, since the match is by alccode.
void FillProgramRests(QList<QStringList>& rows, const QString& orgId, const QString& podrId) {
  if (rows.isEmpty()) return;
  QHash<QString, QPair<QString, QString>> rests;
  // IS is used instead of = because an empty id is passed as NULL, and in SQL a comparison = NULL
  // holds for no row.
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT g.alccode, r.amount, g.barcode FROM rests r JOIN goods g ON g.id=r.goods "
                     "WHERE r.date=0 AND r.org IS %s AND r.podr IS %s AND g.alccode<>'' ORDER BY g.alccode"),
      {NullIfEmpty(orgId), NullIfEmpty(podrId)});
  for (; !q->Eof(); q->Next()) {
    const QString alccode = q->Field(0).AsString();
    if (!rests.contains(alccode))
      rests.insert(alccode, {RestsNumberText(q->Field(1).AsFloat()), q->Field(2).AsString()});
  }
  for (QStringList& row : rows) {
    const auto found = rests.constFind(row[r2Alccode]);
    // Goods without a program rest keep both cells empty, which differs from a rest of "0".
    if (found == rests.constEnd()) continue;
    row[r2Program] = found->first;
    row[r2Barcode] = found->second;
  }
}

QString GoodsPriceByAlccode(const QString& alccode) {
  return dm->GetFirstValueFmt(
      QStringLiteral("SELECT price FROM goods WHERE alccode=%s AND price<>'' ORDER BY id LIMIT 1"), {alccode},
      QString());
}
