#include "refbooks/rests.h"

#include <sqlite3.h>

#include <QLocale>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/errors.h"
#include "core/misc_numbers.h"

namespace {

constexpr qint64 kDay = 86400;
constexpr qint64 kMaxDate = 2147483647;

// The start of the day a date falls on: a fixed point or a movement is
// placed by its day, so a checkpoint dated d covers every movement of day d.
qint64 DayStart(qint64 date) { return date - (((date % kDay) + kDay) % kDay); }

qint64 IdValue(const QString& id) {
  qint64 v = 0;
  if (!TryStrToInt64(id.trimmed(), v))
    throw EConvertError(QStringLiteral("\"%1\" не является целым числом").arg(id));
  return v;
}

// An id for a condition written as col=%s: empty gives IS NULL.
SqlArg IdCond(const QString& id) {
  return id.isEmpty() ? NullIfEmpty(id) : SqlArg(IdValue(id));
}

// An id for a VALUES list: empty gives NULL.
SqlArg IdValueArg(const QString& id) {
  return id.isEmpty() ? SqlArg::NullValue() : SqlArg(IdValue(id));
}

// A comma-joined goods id list rebuilt from integers, so that it can stand
// in an IN list of the statement text.
QString SafeIdList(const QString& ids) {
  QStringList out;
  for (const QString& part : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (part.trimmed().isEmpty()) continue;
    out << QString::number(IdValue(part));
  }
  return out.join(QLatin1Char(','));
}

// "col IN(ids)", or "1" (every goods) for an empty list.
QString GoodsCondText(const QString& column, const QString& safeIds) {
  if (safeIds.isEmpty()) return QStringLiteral("1");
  return column + QStringLiteral(" IN(") + safeIds + QLatin1Char(')');
}

SqlArg GoodsCond(const QString& column, const QString& safeIds) {
  return SqlArg::Trusted(GoodsCondText(column, safeIds));
}

// The list as a JSON array of [goods, amount] pairs, amounts multiplied by
// sign; zero amounts are left out unless keepZero.
QString ListJson(const TRestList& list, int sign, bool keepZero) {
  QString s;
  s.reserve(list.Count() * 16 + 2);
  s += QLatin1Char('[');
  bool first = true;
  for (const TRestItem& it : list.Items()) {
    if (!keepZero && it.amount == 0) continue;
    if (!first) s += QLatin1Char(',');
    first = false;
    s += QLatin1Char('[') + QString::number(it.goods) + QLatin1Char(',') +
         QString::number(it.amount * sign, 'g', 17) + QLatin1Char(']');
  }
  s += QLatin1Char(']');
  return s;
}

bool SameAmount(double a, double b) { return std::llround(a * 1e5) == std::llround(b * 1e5); }

// The name of the first goods of ids that another correction document
// already fixes on this date, organisation and subdivision.
QString FindCheckpointConflict(const QString& org, const QString& podr, const QString& doc,
                               qint64 date, const QString& safeIds) {
  if (safeIds.isEmpty()) return QString();
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT goods.name AS name FROM rests INNER JOIN goods ON rests.goods=goods.id "
      "WHERE rests.date=%d AND rests.org=%s AND rests.podr=%s AND rests.doc<>%s "
      "AND NOT rests.doc IS NULL AND rests.goods IN(%s) ORDER BY rests.goods LIMIT 1",
      {date, IdCond(org), IdCond(podr), IdCond(doc), SqlArg::Trusted(safeIds)});
  if (q->Eof()) return QString();
  QString name = q->FieldByName(QStringLiteral("name")).AsString();
  // An empty name still marks a conflict.
  return name.isEmpty() ? QStringLiteral(" ") : name;
}

}  // namespace

// ---------------------------------------------------------------------------
// TRestList

bool CompareRestItems(const TRestItem& a, const TRestItem& b) { return a.goods < b.goods; }

void TRestList::Clear() {
  items_.clear();
  index_.clear();
}

TRestList* TRestList::Clone() const { return new TRestList(*this); }

void TRestList::Add(int goods, double amount) {
  auto it = index_.constFind(goods);
  if (it != index_.constEnd()) {
    items_[*it].amount += amount;
    return;
  }
  index_.insert(goods, Count());
  items_.push_back({goods, amount});
}

void TRestList::AddSigned(const TRestItem& item, int sign) {
  Add(item.goods, sign <= 0 ? -item.amount : item.amount);
}

void TRestList::AddAmount(const QString& goodsId, double amount) {
  int goods = 0;
  if (!TryStrToInt(goodsId.trimmed(), goods))
    throw EConvertError(QStringLiteral("\"%1\" не является целым числом").arg(goodsId));
  Add(goods, amount);
}

void TRestList::AddAmountText(const QString& goodsId, const QString& amountText) {
  AddAmount(goodsId, TextToFloatDef(amountText, -1));
}

void TRestList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), CompareRestItems);
  index_.clear();
  for (int i = 0; i < Count(); ++i) index_.insert(items_[i].goods, i);
}

QString TRestList::GoodsIdList() const {
  QStringList ids;
  ids.reserve(Count());
  for (const TRestItem& it : items_) ids << QString::number(it.goods);
  return ids.join(QLatin1Char(','));
}

void TRestList::GetItem(int index, TRestItem& item, std::source_location where) const {
  if (index < 0 || index >= Count())
    throw Exception(QStringLiteral("TRestList.get_item: Неверный индекс! ") +
                    QString::fromUtf8(where.file_name()) + QLatin1Char(':') +
                    QString::number(where.line()) + QLatin1Char(' ') +
                    QString::fromUtf8(where.function_name()));
  item = items_[index];
}

void TRestList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw Exception(QStringLiteral("TRestList.get_item: Неверный индекс"));
}

double TRestList::GetAmount(int index) const {
  CheckIndex(index);
  return items_[index].amount;
}

void TRestList::SetAmount(int index, double amount) {
  CheckIndex(index);
  items_[index].amount = amount;
}

// ---------------------------------------------------------------------------
// Moving the rests

void SubtractDocRests(const QString& org, const QString& podr, qint64 date, TRestList& list) {
  ApplyDocRests(org, podr, date, list, -1);
}

void AddDocRests(const QString& org, const QString& podr, qint64 date, TRestList& list) {
  ApplyDocRests(org, podr, date, list, 1);
}

// Every row of the goods dated on or after the document's day moves by the
// amount, up to the first checkpoint on or after that day: a checkpoint has
// counted the stock, so it absorbs the change for itself and every later row,
// the current row included. Goods without a current row and not absorbed get
// one. Set-based: one UPDATE and one INSERT for the whole list.
void ApplyDocRests(const QString& org, const QString& podr, qint64 date, TRestList& list,
                   int sign) {
  if (list.Count() == 0) return;
  list.Sort();
  const QString json = ListJson(list, sign > 0 ? 1 : -1, false);
  if (json.size() > 2) {
    const qint64 from = std::max<qint64>(DayStart(date), 1);
    TUnitOfWork uow;
    dm->ExecSQLFmt(
        "WITH lst(goods, amt) AS MATERIALIZED (SELECT json_extract(value,'$[0]'), json_extract(value,'$[1]') "
        "FROM json_each(%s)), "
        "cp AS MATERIALIZED (SELECT l.goods AS goods, l.amt AS amt, (SELECT MIN(c.date) FROM rests c "
        "WHERE c.org=%s AND c.podr=%s AND c.goods=l.goods AND c.date>=%d AND c.doc IS NOT NULL) "
        "AS cpd FROM lst l) "
        "UPDATE rests SET amount=ROUND(rests.amount+cp.amt,5) FROM cp "
        "WHERE rests.goods IN (SELECT goods FROM lst) AND rests.org=%s AND rests.podr=%s AND rests.goods=cp.goods AND rests.doc IS NULL "
        "AND ((rests.date=0 AND cp.cpd IS NULL) "
        "OR (rests.date>=%d AND (cp.cpd IS NULL OR rests.date<cp.cpd)))",
        {json, IdCond(org), IdCond(podr), from, IdCond(org), IdCond(podr), from}, false);
    dm->ExecSQLFmt(
        "WITH lst(goods, amt) AS MATERIALIZED (SELECT json_extract(value,'$[0]'), json_extract(value,'$[1]') "
        "FROM json_each(%s)) "
        "INSERT INTO rests (date, org, podr, goods, amount) "
        "SELECT 0, %s, %s, l.goods, ROUND(l.amt,5) FROM lst l WHERE NOT EXISTS "
        "(SELECT 1 FROM rests r WHERE r.org=%s AND r.podr=%s AND r.goods=l.goods "
        "AND (r.date=0 OR (r.date>=%d AND r.doc IS NOT NULL)))",
        {json, IdValueArg(org), IdValueArg(podr), IdCond(org), IdCond(podr), from}, false);
    uow.Release();
  }
  for (int i = 0; i < list.Count(); ++i) list.SetAmount(i, 0);
}

void ChangeDocRests(const QString& org, const QString& podr, qint64 date, TRestList& first,
                    TRestList& second) {
  if (first.Count() == 0 && second.Count() == 0) return;
  first.Sort();
  second.Sort();
  TRestList diff;
  for (int i = 0; i < second.Count(); ++i) {
    TRestItem s;
    second.GetItem(i, s);
    const int j = first.IndexOfGoods(s.goods);
    if (j >= 0) {
      first.SetAmount(j, first.GetAmount(j) - s.amount);
      second.SetAmount(i, 0);
    }
  }
  for (const TRestItem& it : first.Items())
    if (it.amount != 0) diff.AddSigned(it, 1);
  for (const TRestItem& it : second.Items())
    if (it.amount != 0) diff.AddSigned(it, -1);
  if (diff.Count() > 0) ApplyDocRests(org, podr, date, diff, -1);
}

// ---------------------------------------------------------------------------
// Checkpoints

void InsertDocRests(const QString& org, const QString& podr, const QString& doc, qint64 date,
                    TRestList& list, QString& conflictName) {
  conflictName.clear();
  if (list.Count() == 0) return;
  list.Sort();
  const QString ids = list.GoodsIdList();
  TUnitOfWork uow;
  conflictName = FindCheckpointConflict(org, podr, doc, date, ids);
  if (!conflictName.isEmpty()) {
    uow.Release();
    return;
  }
  dm->ExecSQLFmt(
      "INSERT INTO rests (date, org, podr, doc, goods, amount) "
      "SELECT %d, %s, %s, %s, json_extract(value,'$[0]'), ROUND(json_extract(value,'$[1]'),5) "
      "FROM json_each(%s)",
      {date, IdValueArg(org), IdValueArg(podr), IdValueArg(doc), ListJson(list, 1, true)},
      false);
  DropStaleSnapshots(org, podr, date, ids, doc);
  RecalcRests(org, podr, 0, ids);
  uow.Release();
}

void UpdateDocCheckpoints(const QString& org, const QString& podr, const QString& doc,
                          qint64 date, TRestList& oldList, TRestList& newList,
                          QString& conflictName) {
  conflictName.clear();
  if (oldList.Count() == 0 && newList.Count() == 0) return;
  oldList.Sort();
  newList.Sort();
  TUnitOfWork uow;
  conflictName = FindCheckpointConflict(org, podr, doc, date, newList.GoodsIdList());
  if (!conflictName.isEmpty()) {
    uow.Release();
    return;
  }
  // The changed goods are deleted and written by one statement each, so a
  // long correction costs no more per line than a short one.
  std::set<int> changed;
  QStringList dropped;
  TRestList written;
  for (const TRestItem& o : oldList.Items()) {
    const int j = newList.IndexOfGoods(o.goods);
    if (j < 0) {
      dropped << QString::number(o.goods);
      changed.insert(o.goods);
    } else if (!SameAmount(o.amount, newList.GetAmount(j))) {
      // Rewritten as one row: a rebuild may have left one row per document
      // line, and an update of each would multiply the count.
      dropped << QString::number(o.goods);
      written.Add(o.goods, newList.GetAmount(j));
      changed.insert(o.goods);
    }
  }
  for (const TRestItem& n : newList.Items()) {
    if (oldList.IndexOfGoods(n.goods) >= 0) continue;
    written.Add(n.goods, n.amount);
    changed.insert(n.goods);
  }
  if (!dropped.isEmpty())
    dm->ExecSQLFmt("DELETE FROM rests WHERE doc=%s AND %s",
                   {IdCond(doc), GoodsCond(QStringLiteral("goods"), dropped.join(QLatin1Char(',')))}, false);
  if (written.Count() > 0)
    dm->ExecSQLFmt(
        "INSERT INTO rests (date, org, podr, doc, goods, amount) "
        "SELECT %d, %s, %s, %s, json_extract(value,'$[0]'), ROUND(json_extract(value,'$[1]'),5) "
        "FROM json_each(%s)",
        {date, IdValueArg(org), IdValueArg(podr), IdValueArg(doc), ListJson(written, 1, true)}, false);
  if (!changed.empty()) {
    QStringList ids;
    for (int g : changed) ids << QString::number(g);
    const QString joined = ids.join(QLatin1Char(','));
    DropStaleSnapshots(org, podr, date, joined, doc);
    RecalcRests(org, podr, 0, joined);
  }
  uow.Release();
}

void DeleteDocCheckpoints(const QString& doc) {
  TUnitOfWork uow;
  TQueryPtr q = dm->OpenSQLFmt("SELECT org, podr, date, goods FROM rests WHERE doc=%s",
                               {IdCond(doc)});
  if (q->IsEmpty()) {
    uow.Release();
    return;
  }
  q->First();
  const QString org = q->FieldByName(QStringLiteral("org")).AsString();
  const QString podr = q->FieldByName(QStringLiteral("podr")).AsString();
  const qint64 date = q->FieldByName(QStringLiteral("date")).AsLargeInt();
  QStringList ids;
  QSet<qint64> seen;
  for (; !q->Eof(); q->Next()) {
    const qint64 g = q->FieldByName(QStringLiteral("goods")).AsLargeInt();
    if (!seen.contains(g)) {
      seen.insert(g);
      ids << QString::number(g);
    }
  }
  dm->ExecSQLFmt("DELETE FROM rests WHERE doc=%s", {IdCond(doc)}, false);
  const QString joined = ids.join(QLatin1Char(','));
  DropStaleSnapshots(org, podr, date, joined, doc);
  RecalcRests(org, podr, 0, joined);
  uow.Release();
}

// Snapshots of the goods from the checkpoint's day on were computed through
// the changed checkpoint, unless another document's checkpoint stands between
// them (on or before the snapshot's date): those stay.
void DropStaleSnapshots(const QString& org, const QString& podr, qint64 fromDate,
                        const QString& goodsIds, const QString& doc) {
  const qint64 from = std::max<qint64>(DayStart(fromDate), 1);
  const QString ids = SafeIdList(goodsIds);
  TUnitOfWork uow;
  dm->ExecSQLFmt(
      "DELETE FROM rests WHERE org=%s AND podr=%s AND date>=%d AND doc IS NULL AND %s "
      "AND NOT EXISTS (SELECT 1 FROM rests c WHERE c.org=rests.org AND c.podr IS rests.podr "
      "AND c.goods=rests.goods AND c.doc IS NOT NULL AND c.doc<>%s AND c.date>=%d "
      "AND c.date<=rests.date)",
      {IdCond(org), IdCond(podr), from, GoodsCond(QStringLiteral("goods"), ids), IdCond(doc),
       from},
      false);
  uow.Release();
}

// ---------------------------------------------------------------------------
// Calculations

// The rest as of the date (0: now) of every goods of the list (every goods of
// the goods table when the list is empty): the latest checkpoint or snapshot
// on or before the date, plus the movements of later days up to the date.
bool RecalcRests(const QString& org, const QString& podr, qint64 date, const QString& goodsIds) {
  if (date != 0) return RecalcSnapshots(org, {podr}, {date}, goodsIds);
  // The current rows from here on: the bound of "now" is open.
  const QString ids = SafeIdList(goodsIds);
  const qint64 upTo = kMaxDate + 1;
  TUnitOfWork uow;
  dm->ExecSQLFmt("DELETE FROM rests WHERE org=%s AND podr=%s AND date=0 AND %s",
                   {IdCond(org), IdCond(podr), GoodsCond(QStringLiteral("goods"), ids)}, false);
  // When one day holds both checkpoints and a snapshot, the checkpoints
  // (summed, one per line after a rebuild) are the counted rest. Without a
  // starting row the start date is 1: every movement dated after it counts,
  // as it does when a document moves the current row. The documents are
  // read from the earliest day any goods needs ("lb"), along the date
  // index: a new period's snapshot costs the period's lines, not those of
  // every earlier year.
  dm->ExecSQLFmt(
      "WITH g AS (SELECT id FROM goods WHERE %s), "
      "sd AS (SELECT r.goods AS goods, MAX(r.date) AS sdate FROM rests r "
      "WHERE r.org=%s AND r.podr=%s AND r.date>0 AND r.date<%d AND %s GROUP BY r.goods), "
      "st AS (SELECT sd.goods AS goods, sd.sdate AS sdate, (SELECT CASE WHEN COUNT(r.doc)>0 "
      "THEN TOTAL(CASE WHEN r.doc IS NOT NULL THEN r.amount END) ELSE MAX(r.amount) END "
      "FROM rests r WHERE r.org=%s AND r.podr=%s AND r.goods=sd.goods AND r.date=sd.sdate) "
      "AS amt FROM sd), "
      "sg AS MATERIALIZED (SELECT sdate FROM st WHERE goods IN (SELECT id FROM g)), "
      "lb AS MATERIALIZED (SELECT CASE WHEN (SELECT COUNT(*) FROM g)=(SELECT COUNT(*) FROM sg) "
      "THEN IFNULL((SELECT MIN(sdate-(sdate%%86400)+86400) FROM sg),2) ELSE 2 END AS day), "
      "mv AS (SELECT t.goods AS goods, TOTAL("
      "CASE WHEN d.podr=%s THEN (CASE WHEN is_income(d.tip) THEN t.amount "
      "WHEN (is_outcome(d.tip) OR d.tip=6) THEN -t.amount ELSE 0 END) ELSE 0 END"
      "+CASE WHEN d.tip=6 AND d.podr_pol=%s THEN t.amount ELSE 0 END) AS q "
      "FROM doc d JOIN doc_table t ON t.doc=d.id LEFT JOIN st ON st.goods=t.goods "
      "WHERE d.org=%s AND (d.podr=%s OR (d.tip=6 AND d.podr_pol=%s)) AND d.date<%d "
      "AND d.date>=(SELECT day FROM lb) "
      "AND d.date>=IFNULL(st.sdate-(st.sdate%%86400)+86400,2) AND %s GROUP BY t.goods) "
      "INSERT INTO rests (org, podr, date, goods, amount) "
      "SELECT %s, %s, %d, g.id, ROUND(IFNULL(st.amt,0)+IFNULL(mv.q,0),5) "
      "FROM g LEFT JOIN st ON st.goods=g.id LEFT JOIN mv ON mv.goods=g.id "
      "WHERE IFNULL(st.sdate,1)<>%d",
      {GoodsCond(QStringLiteral("id"), ids), IdCond(org), IdCond(podr), upTo,
       GoodsCond(QStringLiteral("r.goods"), ids), IdCond(org), IdCond(podr), IdCond(podr),
       IdCond(podr), IdCond(org), IdCond(podr), IdCond(podr), upTo,
       GoodsCond(QStringLiteral("t.goods"), ids), IdValueArg(org), IdValueArg(podr), date, date},
      false);
  const bool written = sqlite3_changes(dm->Handle()) > 0;
  uow.Release();
  return written;
}

namespace {

// The snapshots that the places and dates lack, written as RecalcRests
// would one by one. The starting row of each goods (the latest row before
// the date's day ends) is looked up by one step into the index per goods and
// date; the starting row of a later date is the earlier date's snapshot when
// nothing stands after it. The documents are then read once, by date, from
// the earliest day any goods needs, each line added to the goods of its
// subdivision at the first date whose day it falls on or before; the
// snapshots are written date after date. True when a row was written.
bool WriteSnapshots(const QVariant& orgId, const std::vector<QVariant>& podrIds, const std::vector<qint64>& dates,
                    const std::vector<qint64>& upTo, const QString& ids) {
  const QString goodsCond = GoodsCondText(QStringLiteral("id"), ids);
  const size_t nDates = dates.size(), nPodrs = podrIds.size();
  // Per subdivision and date, per goods: where its movements start (0: the
  // snapshot is not written), the starting amount, whether it starts from
  // the earlier date's snapshot and the movements' sum.
  struct TCell {
    qint64 from = 0;
    double base = 0, q = 0;
    bool chained = false;
  };
  std::vector<qint64> goods;
  QHash<qint64, int> goodsAt;
  std::vector<std::vector<TCell>> cells(nPodrs * nDates);
  TPreparedSQL start(*dm,
      QStringLiteral("SELECT b.id, b.sdate, (SELECT CASE WHEN COUNT(r.doc)>0 "
                     "THEN TOTAL(CASE WHEN r.doc IS NOT NULL THEN r.amount END) ELSE MAX(r.amount) END "
                     "FROM rests r WHERE r.org IS ?1 AND r.podr IS ?2 AND r.goods=b.id AND r.date=b.sdate) "
                     "FROM (SELECT id, (SELECT MAX(r.date) FROM rests r WHERE r.org IS ?1 AND r.podr IS ?2 "
                     "AND r.goods=goods.id AND r.date>0 AND r.date<?3) AS sdate FROM goods WHERE ") +
      goodsCond + QStringLiteral(") b ORDER BY b.id"));
  qint64 lo = kMaxDate + 1, hi = 0;
  for (size_t p = 0; p < nPodrs; ++p) {
    for (size_t k = 0; k < nDates; ++k) {
      std::vector<TCell>& row = cells[p * nDates + k];
      start.Open({orgId, podrIds[p], upTo[k]});
      for (size_t g = 0; start.Next(); ++g) {
        if (p == 0 && k == 0) {
          goodsAt.insert(start.Int64(0), int(goods.size()));
          goods.push_back(start.Int64(0));
        }
        TCell c;
        qint64 sdate = start.IsNull(1) ? 0 : start.Int64(1);
        c.base = start.Double(2);
        if (k > 0 && dates[k - 1] > sdate) {
          sdate = dates[k - 1];
          c.chained = true;
        }
        if ((sdate == 0 ? 1 : sdate) != dates[k]) {
          c.from = sdate == 0 ? 2 : DayStart(sdate) + kDay;
          lo = std::min(lo, c.from);
          hi = std::max(hi, upTo[k]);
        }
        row.push_back(c);
      }
    }
  }
  if (hi == 0) return false;

  // The movements, as RecalcRests sums them: a transfer leaves the
  // sender and comes to the receiver; other kinds move their own place.
  TPreparedSQL lines(*dm,
      QStringLiteral("SELECT d.date, d.tip, d.podr, d.podr_pol, t.goods, t.amount "
                     "FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.org IS ?1 AND d.date>=?2 "
                     "AND d.date<?3 AND ") +
      GoodsCondText(QStringLiteral("t.goods"), ids) +
      QStringLiteral(" ORDER BY d.date"));
  // A subdivision by its index, -1 for one not asked; none is -1 as an id.
  std::vector<qint64> placeIds(nPodrs);
  for (size_t p = 0; p < nPodrs; ++p) placeIds[p] = podrIds[p].isNull() ? -1 : podrIds[p].toLongLong();
  auto placeOf = [&](int col) -> int {
    const qint64 id = lines.IsNull(col) ? -1 : lines.Int64(col);
    for (size_t p = 0; p < nPodrs; ++p)
      if (placeIds[p] == id) return int(p);
    return -1;
  };
  lines.Open({orgId, lo, hi});
  size_t k = 0;
  while (lines.Next()) {
    if (lines.IsNull(5)) continue;
    const qint64 date = lines.Int64(0);
    while (upTo[k] <= date) ++k;
    const auto g = goodsAt.constFind(lines.Int64(4));
    if (g == goodsAt.constEnd()) continue;
    const int tip = lines.IsNull(1) ? -1 : int(lines.Int64(1));
    const int from = placeOf(2), to = tip == DocTransfer ? placeOf(3) : -1;
    const double a = lines.Double(5);
    const double out = IsIncomeDocTip(tip) ? a : (IsOutcomeDocTip(tip) || tip == DocTransfer) ? -a : 0;
    auto add = [&](int p, double v) {
      TCell& c = cells[size_t(p) * nDates + k][size_t(*g)];
      if (c.from != 0 && date >= c.from) c.q += v;
    };
    if (from >= 0) add(from, out + (to == from ? a : 0));
    if (to >= 0 && to != from) add(to, a);
  }

  constexpr int kRowsPerInsert = 200;
  auto insertText = [](int rows) {
    QString sql = QStringLiteral("INSERT INTO rests (org, podr, date, goods, amount) VALUES ");
    for (int i = 0; i < rows; ++i)
      sql += (i ? QStringLiteral(",") : QString()) + QStringLiteral("(?1,?2,?3,?,ROUND(?,5))");
    return sql;
  };
  TPreparedSQL& written = dm->Prepared(QStringLiteral(
      "SELECT goods, amount FROM rests WHERE org IS ?1 AND date=?2 AND podr IS ?3 AND doc IS NULL"));
  bool any = false;
  for (size_t p = 0; p < nPodrs; ++p) {
    for (size_t k = 0; k < nDates; ++k) {
      std::vector<TCell>& row = cells[p * nDates + k];
      // A snapshot started from is read back as it was stored.
      if (k > 0 && std::any_of(row.begin(), row.end(), [](const TCell& c) { return c.chained && c.from; })) {
        written.Open({orgId, dates[k - 1], podrIds[p]});
        while (written.Next())
          if (const auto g = goodsAt.constFind(written.Int64(0)); g != goodsAt.constEnd() && row[size_t(*g)].chained)
            row[size_t(*g)].base = written.Double(1);
      }
      QList<QVariant> params{orgId, podrIds[p], dates[k]};
      auto flush = [&] {
        const int rows = int(params.size() - 3) / 2;
        if (rows == 0) return;
        if (rows == kRowsPerInsert)
          dm->Prepared(insertText(rows)).Exec(params);
        else
          TPreparedSQL(*dm, insertText(rows)).Exec(params);
        params.resize(3);
        any = true;
      };
      for (size_t g = 0; g < goods.size(); ++g) {
        if (!row[g].from) continue;
        params << goods[g] << row[g].base + row[g].q;
        if (params.size() == 3 + 2 * kRowsPerInsert) flush();
      }
      flush();
    }
  }
  return any;
}

int ownDocWrites = 0;  // TOwnDocWrites standing

// A place's rows of the goods (every goods when ids is empty) from the day of
// date on, taken again from the documents: its checkpoints and snapshots
// from that day go, the checkpoints come back from the corrections, and the
// current rows are made after them; before that day nothing has moved.
// Snapshots are made again when next asked for.
void RetakeRests(const QVariant& org, const QVariant& podr, qint64 date, const QString& ids) {
  const qint64 from = std::max<qint64>(DayStart(date), 1);
  dm->ExecSQL(TSqlText(QStringLiteral("DELETE FROM rests WHERE org IS ? AND podr IS ? AND date>=? AND ") +
                           GoodsCondText(QStringLiteral("goods"), ids),
                       {org, podr, from}),
              false);
  dm->ExecSQL(TSqlText(QStringLiteral("INSERT INTO rests (org, podr, date, goods, amount, doc) "
                                      "SELECT d.org, d.podr, d.date, t.goods, ROUND(IFNULL(t.amount,0),5), d.id "
                                      "FROM doc d CROSS JOIN doc_table t ON t.doc=d.id "
                                      "WHERE d.org IS ? AND d.podr IS ? AND d.date>=? AND d.tip=? AND ") +
                           GoodsCondText(QStringLiteral("t.goods"), ids),
                       {org, podr, from, int(DocCorrection)}),
              false);
  RecalcRests(org.toString(), podr.toString(), 0, ids);
}

// Documents changed by a writer that did not move the ledger (the SQL
// console, another program) leave their places marked from the earliest date
// the change reaches (triggers, see CreateRestsIndexes); those places are
// taken again from that day. While the program moves the ledger itself the
// marks wait: its documents and its rows are out of step until the move is
// done. True when a place was marked.
bool RefreshStaleRests() {
  if (ownDocWrites > 0) return false;
  TPreparedSQL& stale =
      dm->Prepared(QStringLiteral("SELECT org, podr, MIN(date) FROM rests_stale GROUP BY org, podr"));
  std::vector<std::array<QVariant, 3>> places;
  stale.Open();
  while (stale.Next()) places.push_back({stale.Value(0), stale.Value(1), stale.Value(2)});
  if (places.empty()) return false;
  TUnitOfWork uow;
  for (const auto& [org, podr, date] : places) RetakeRests(org, podr, date.toLongLong(), QString());
  dm->Prepared(QStringLiteral("DELETE FROM rests_stale")).Exec();
  uow.Release();
  return true;
}

}  // namespace


// A report asks again and again for the same dates. A place and date whose
// snapshots were found whole carry a mark, and any write to the goods, the
// documents, their lines or the ledger clears every mark (triggers, see
// CreateRestsIndexes): a marked one costs one look-up. The others are
// looked at goods by goods: when every goods has a row of the date and none
// later that day, nothing is to be written. The latest row from the date to
// the day's end being of the date says both, found by one step into the
// index per goods.
bool RecalcSnapshots(const QString& org, QStringList podrs, std::vector<qint64> dates,
                     const QString& goodsIds) {
  podrs.removeDuplicates();
  std::erase_if(dates, [](qint64 d) { return d == 0; });
  std::sort(dates.begin(), dates.end());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
  if (dates.empty() || podrs.isEmpty()) return false;
  const bool refreshed = RefreshStaleRests();
  const QString ids = SafeIdList(goodsIds);
  auto idVariant = [](const QString& id) { return id.isEmpty() ? QVariant() : QVariant(IdValue(id)); };
  const QVariant orgId = idVariant(org);
  const size_t nDates = dates.size(), nPodrs = size_t(podrs.size());
  std::vector<QVariant> podrIds(nPodrs);
  for (size_t p = 0; p < nPodrs; ++p) podrIds[p] = idVariant(podrs[int(p)]);
  std::vector<qint64> upTo(nDates);
  for (size_t k = 0; k < nDates; ++k) upTo[k] = DayStart(dates[k]) + kDay;
  TPreparedSQL& marked =
      dm->Prepared(QStringLiteral("SELECT 1 FROM rests_checked WHERE org IS ?1 AND podr IS ?2 AND date=?3"));
  auto isMarked = [&](size_t p, size_t k) { return !marked.FirstValue({orgId, podrIds[p], dates[k]}).isEmpty(); };
  std::vector<std::pair<size_t, size_t>> unmarked;
  for (size_t p = 0; p < nPodrs; ++p)
    for (size_t k = 0; k < nDates; ++k)
      if (!isMarked(p, k)) unmarked.emplace_back(p, k);
  if (unmarked.empty()) return refreshed;
  TPreparedSQL taken(*dm, QStringLiteral("SELECT 1 FROM goods WHERE ") + GoodsCondText(QStringLiteral("id"), ids) +
                              QStringLiteral(" AND IFNULL((SELECT MAX(r.date) FROM rests r WHERE r.org IS ?1 AND r.podr IS ?2 "
                                             "AND r.goods=goods.id AND r.date>=?3 AND r.date<?4), -1)<>?3 LIMIT 1"));
  bool missing = false;
  for (const auto& [p, k] : unmarked)
    if ((missing = !taken.FirstValue({orgId, podrIds[p], dates[k], upTo[k]}).isEmpty())) break;
  TUnitOfWork uow;
  // The snapshots written here leave those of other days as they were, and
  // so their marks, which the writes clear, are put back after them.
  std::vector<std::array<QVariant, 3>> standing;
  if (missing) {
    TPreparedSQL& marks = dm->Prepared(QStringLiteral("SELECT org, podr, date FROM rests_checked"));
    marks.Open();
    while (marks.Next()) {
      const qint64 day = DayStart(marks.Int64(2));
      if (std::none_of(upTo.begin(), upTo.end(), [&](qint64 end) { return end - kDay == day; }))
        standing.push_back({marks.Value(0), marks.Value(1), marks.Value(2)});
    }
  }
  bool any = missing && WriteSnapshots(orgId, podrIds, dates, upTo, ids);
  TPreparedSQL& mark = dm->Prepared(QStringLiteral("INSERT INTO rests_checked (org, podr, date) VALUES (?1, ?2, ?3)"));
  if (any)
    for (const auto& m : standing) mark.Exec({m[0], m[1], m[2]});
  // Every goods now has its row of each date; a list of some goods proves
  // nothing of the others. Rows written have cleared the earlier marks too.
  if (ids.isEmpty()) {
    for (size_t p = 0; p < nPodrs; ++p)
      for (size_t k = 0; k < nDates; ++k)
        if (!isMarked(p, k)) {
          mark.Exec({orgId, podrIds[p], dates[k]});
          any = true;
        }
  }
  uow.Release();
  return any || refreshed;
}

// The aggregate of the full rebuild: the current rest of every organisation
// and subdivision (or none) and goods that has a checkpoint or a movement.
// The subdivision is keyed as -1 for none, so that every join is an
// equality that SQLite can index; the checkpoints' day sum is taken at the
// latest day of each place (the bare column beside MAX comes from that row).
static const char* const kAllRestsSelect =
    "WITH cpa AS MATERIALIZED (SELECT org, pk, goods, MAX(date) AS cdate, amt FROM "
    "(SELECT org, IFNULL(podr,-1) AS pk, goods, date, TOTAL(amount) AS amt FROM rests "
    "WHERE doc IS NOT NULL GROUP BY 1,2,3,4) GROUP BY org, pk, goods), "
    "mv AS (SELECT d.org AS org, IFNULL(d.podr,-1) AS pk, t.goods AS goods, d.date AS date, "
    "CASE WHEN is_income(d.tip) THEN t.amount ELSE 0 END AS deb, "
    "CASE WHEN (is_outcome(d.tip) OR d.tip=6) THEN t.amount ELSE 0 END AS cred "
    "FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.tip BETWEEN 0 AND 6 "
    "UNION ALL SELECT d.org, IFNULL(d.podr_pol,-1), t.goods, d.date, t.amount, 0 "
    "FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.tip=6), "
    "agg AS MATERIALIZED (SELECT m.org AS org, m.pk AS pk, m.goods AS goods, "
    "TOTAL(m.deb) AS deb, TOTAL(m.cred) AS cred FROM mv m LEFT JOIN cpa c "
    "ON c.org=m.org AND c.pk=m.pk AND c.goods=m.goods "
    "WHERE c.cdate IS NULL OR m.date>=c.cdate-(c.cdate%86400)+86400 "
    "GROUP BY m.org, m.pk, m.goods), "
    "keys AS (SELECT org, pk, goods FROM agg UNION SELECT org, pk, goods FROM cpa) "
    "SELECT k.org AS org, NULLIF(k.pk,-1) AS podr, k.goods AS goods, "
    "ROUND(IFNULL(c.amt,0)+IFNULL(a.deb,0)-IFNULL(a.cred,0),5) AS amount "
    "FROM keys k LEFT JOIN cpa c ON c.org=k.org AND c.pk=k.pk AND c.goods=k.goods "
    "LEFT JOIN agg a ON a.org=k.org AND a.pk=k.pk AND a.goods=k.goods "
    "WHERE (IFNULL(c.amt,0)<>0 OR IFNULL(a.deb,0)<>0 OR IFNULL(a.cred,0)<>0) "
    "AND EXISTS (SELECT 1 FROM goods g WHERE g.id=k.goods) "
    "AND (k.pk=-1 OR EXISTS (SELECT 1 FROM podr p WHERE p.id=k.pk AND p.org=k.org))";

void RebuildAllRests() {
  TUnitOfWork uow;
  dm->ExecSQL(TSqlText("DELETE FROM rests"), false);
  // One checkpoint per line of every correction document. CROSS JOIN keeps
  // the few corrections outside and reaches their lines by the doc index;
  // the planner would walk every document line otherwise.
  dm->ExecSQL(TSqlText("INSERT INTO rests (org, podr, date, goods, amount, doc) "
                       "SELECT doc.org, doc.podr, doc.date, doc_table.goods, "
                       "ROUND(IFNULL(doc_table.amount,0),5), doc.id "
                       "FROM doc CROSS JOIN doc_table ON doc_table.doc=doc.id "
                       "WHERE doc.tip=7 ORDER BY doc.date DESC"),
              false);
  dm->ExecSQL(TSqlText(QStringLiteral("INSERT INTO rests (org, podr, date, goods, amount) "
                                      "SELECT org, podr, 0, goods, amount FROM (") +
                       QString::fromUtf8(kAllRestsSelect) + QLatin1Char(')')),
              false);
  // Everything is taken from the documents as they stand now. The upgrade
  // rebuilds the rests before the ledger's own tables are made.
  if (!dm->GetFirstValue("SELECT 1 FROM sqlite_master WHERE type='table' AND name='rests_stale'", "").isEmpty())
    dm->ExecSQL(TSqlText("DELETE FROM rests_stale"), false);
  uow.Release();
}

void RecalcAllRests() {
  RebuildAllRests();
  dm->Commit();
}

// Each place from the first day the goods moved there: the documents' places
// (a transfer's receiver too), and those where only rows of the ledger stand
// (taken from the start: no document moves the goods there).
void RetakeGoodsRests(const QString& goodsId) {
  const qint64 goods = IdValue(goodsId);
  TUnitOfWork uow;
  TPreparedSQL places(*dm, QStringLiteral(
      "SELECT org, podr, MIN(day) FROM (SELECT d.org AS org, d.podr AS podr, d.date AS day "
      "FROM doc_table t JOIN doc d ON d.id=t.doc WHERE t.goods=?1 "
      "UNION ALL SELECT d.org, d.podr_pol, d.date FROM doc_table t JOIN doc d ON d.id=t.doc "
      "WHERE t.goods=?1 AND d.tip=?2 "
      "UNION ALL SELECT org, podr, NULL FROM rests WHERE goods=?1) GROUP BY org, podr"));
  std::vector<std::array<QVariant, 3>> found;
  places.Open({goods, int(DocTransfer)});
  while (places.Next()) found.push_back({places.Value(0), places.Value(1), places.Value(2)});
  for (const auto& [org, podr, day] : found)
    RetakeRests(org, podr, day.isNull() ? 1 : day.toLongLong(), QString::number(goods));
  uow.Release();
}

void ReverseDocRests(const QString& docId) {
  TQueryPtr d = dm->OpenSQLFmt("SELECT * FROM DOC WHERE ID=%s", {IdCond(docId)});
  if (d->IsEmpty()) return;
  d->First();
  const QString org = d->FieldByName(QStringLiteral("org")).AsString();
  const QString podr = d->FieldByName(QStringLiteral("podr")).AsString();
  const QString podrPol = d->FieldByName(QStringLiteral("podr_pol")).AsString();
  const int tip = d->FieldByName(QStringLiteral("tip")).AsInteger();
  const qint64 date = d->FieldByName(QStringLiteral("date")).AsLargeInt();
  TUnitOfWork uow;
  if (tip == DocCorrection) {
    DeleteDocCheckpoints(docId);
  } else {
    TRestList lines;
    TQueryPtr q = dm->OpenSQLFmt("SELECT goods, amount FROM DOC_TABLE WHERE DOC=%s",
                                 {IdCond(docId)});
    for (q->First(); !q->Eof(); q->Next())
      lines.Add(q->Field(0).AsInteger(), q->Field(1).AsFloat());
    if (lines.Count() > 0) {
      if (IsIncomeDocTip(tip)) {
        ApplyDocRests(org, podr, date, lines, -1);
      } else if (IsOutcomeDocTip(tip)) {
        ApplyDocRests(org, podr, date, lines, 1);
      } else if (tip == DocTransfer) {
        TRestList copy(lines);
        ApplyDocRests(org, podrPol, date, copy, -1);
        ApplyDocRests(org, podr, date, lines, 1);
      }
    }
  }
  uow.Release();
}

double GetGoodsRest(const QString& org, const QString& podr, const QString& key) {
  QString id = key;
  if (key.size() == 19)
    id = dm->GetFirstValueFmt("SELECT id FROM goods WHERE alccode=\"%s\"", {key}, QString());
  else if (key.size() > 7)
    id = dm->GetFirstValueFmt("SELECT id FROM goods WHERE barcode=\"%s\"", {key}, QString());
  if (id.isEmpty() || org.isEmpty()) return 0;
  qint64 orgId = 0;
  if (!TryStrToInt64(org.trimmed(), orgId)) return 0;
  qint64 podrId = 0;
  if (!podr.isEmpty() && !TryStrToInt64(podr.trimmed(), podrId)) return 0;
  const QString v = dm->GetFirstValueFmt(
      "SELECT amount FROM rests WHERE org=%s AND podr=%s AND goods=%s AND date=0",
      {orgId, podr.isEmpty() ? NullIfEmpty(podr) : SqlArg(podrId), id}, QString());
  bool ok = false;
  const double amount = QLocale::c().toDouble(v.trimmed(), &ok);
  return ok ? amount : 0;
}

namespace {

// True when the triggers whose names start with prefix are all there.
bool TriggersStand(Tdm& db, const QString& prefix, int count) {
  TPreparedSQL q(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND name LIKE ?1 "
                                    "ESCAPE '\\'"));
  return q.FirstValue({QString(prefix).replace(QLatin1Char('_'), QStringLiteral("\\_")) + QLatin1Char('%')})
             .toInt() == count;
}

// The marks of the places and dates whose snapshots were found whole
// (RecalcSnapshots). Whatever writes goods, documents, their lines or the
// ledger clears them all: triggers, so that no writer (the editor, an
// import, the workplace, an older program on the same file) can leave one
// standing over a change.
void CreateCheckedMarks(Tdm& db) {
  db.ExecSQL(TSqlText("CREATE TABLE IF NOT EXISTS rests_checked(org INTEGER, podr INTEGER, date INTEGER)"), false);
  static const char* const kWatched[] = {"goods", "doc", "doc_table", "rests"};
  static const char* const kEvents[] = {"INSERT", "UPDATE", "DELETE"};
  if (TriggersStand(db, QStringLiteral("rests_checked_"), int(std::size(kWatched) * std::size(kEvents)))) return;
  for (const char* table : kWatched)
    for (const char* event : kEvents)
      // Only when there is a mark: clearing the table writes its page even
      // when it is empty, and bulk writes fire the trigger on every row.
      db.ExecSQL(TSqlText(QStringLiteral("CREATE TRIGGER IF NOT EXISTS rests_checked_%1_%2 AFTER %3 ON %1 "
                                         "WHEN EXISTS (SELECT 1 FROM rests_checked) "
                                         "BEGIN DELETE FROM rests_checked; END")
                              .arg(QLatin1String(table), QLatin1String(event).toString().toLower(),
                                   QLatin1String(event))),
                 false);
  // Marks made while a trigger was missing (a table rebuilt by the upgrade
  // takes its triggers with it) prove nothing.
  db.ExecSQL(TSqlText("DELETE FROM rests_checked"), false);
}

// The row that stands while the program writes documents itself
// (TOwnDocWrites): it lives only inside the program's own transaction, so no
// other connection ever sees it, and it goes before every commit.
bool HasOwnWritesTable(Tdm& db) {
  return db.Handle() && sqlite3_table_column_metadata(db.Handle(), "main", "rests_own_writes", nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void ClearOwnWrites(Tdm& db) {
  // Without changes held the row is not there, and a delete would begin a
  // write transaction for nothing.
  if (db.HoldsChanges()) db.Prepared(QStringLiteral("DELETE FROM rests_own_writes")).Exec();
}

// Readers of current rests (the goods lists and chooser, the till, the EGAIS
// views) see the stale places taken again first; one look-up when none is
// marked. The refresh waits for the program's own moves to end.
void RefreshBeforeReading(Tdm& db) {
  if (&db != dm || ownDocWrites > 0) return;
  if (db.Prepared(QStringLiteral("SELECT 1 FROM rests_stale LIMIT 1")).FirstValue().isEmpty()) return;
  try {
    RefreshStaleRests();
  } catch (const EDatabaseError& e) {
    // Another program is writing the file: the places stay marked for the
    // next reader, and this one reads the rows as they stand.
    const int code = e.Code() & 0xff;
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED) throw;
  }
}

// The places whose rests a write to the documents left stale, each from the
// earliest date it reaches: the old and the new date, place and lines of a
// document (a transfer's receiving place too), whoever wrote it. A place
// already marked from that date or earlier gets no second row. The
// program's own writes, which move the ledger themselves, pass unmarked and
// at the cost of one look-up per line: the triggers stay quiet while the row
// of rests_own_writes stands. Another writer's line costs one look-up too
// once its document is noted in rests_stale_docs (its places are marked from
// its date or earlier, as it stands): a bulk insert marks once per
// document. A note goes when its document is written or deleted, and all go
// with any mark. The triggers call no function of the program's, so any
// SQLite client can write the file.
void CreateStaleMarks(Tdm& db) {
  db.ExecSQL(TSqlText("CREATE TABLE IF NOT EXISTS rests_stale(org INTEGER, podr INTEGER, date INTEGER)"), false);
  db.ExecSQL(TSqlText("CREATE TABLE IF NOT EXISTS rests_stale_docs(doc INTEGER PRIMARY KEY)"), false);
  db.ExecSQL(TSqlText("CREATE TABLE IF NOT EXISTS rests_own_writes(writing INTEGER)"), false);
  // Nothing may stand there outside the program's transaction; the notes
  // only spare work, and one left by an earlier form of the triggers is not
  // trusted.
  db.ExecSQL(TSqlText("DELETE FROM rests_own_writes"), false);
  db.ExecSQL(TSqlText("DELETE FROM rests_stale_docs"), false);
  db.SetCommitHook(QStringLiteral("rests_own_writes"), ClearOwnWrites);
  db.SetReadHook(QStringLiteral("rests"), RefreshBeforeReading);
  const QString others = QStringLiteral("NOT EXISTS (SELECT 1 FROM rests_own_writes)");
  // The rows a document stands for: its own (a NEW or OLD row) or a line's.
  auto own = [](const char* row) {
    return QStringLiteral("SELECT %1.org AS org, %1.podr AS podr, %1.podr_pol AS podr_pol, %1.tip AS tip, "
                          "IFNULL(%1.date,0) AS day")
        .arg(QLatin1String(row));
  };
  auto lineDoc = [](const char* row) {
    return QStringLiteral("SELECT org, podr, podr_pol, tip, IFNULL(date,0) AS day FROM doc WHERE id=%1.doc")
        .arg(QLatin1String(row));
  };
  auto mark = [&](const QString& doc) {
    return QStringLiteral("INSERT INTO rests_stale (org, podr, date) SELECT org, place, day FROM "
                          "(SELECT org, podr AS place, day FROM (%1) "
                          "UNION ALL SELECT org, podr_pol, day FROM (%1) WHERE tip=%2) s "
                          "WHERE %3 AND NOT EXISTS (SELECT 1 FROM rests_stale t WHERE t.org IS s.org "
                          "AND t.podr IS s.place AND t.date<=s.day); ")
        .arg(doc)
        .arg(int(DocTransfer))
        .arg(others);
  };
  // A line's document noted, or not to be noted again.
  auto noted = [](const char* row) {
    return QStringLiteral("EXISTS (SELECT 1 FROM rests_stale_docs WHERE doc=%1.doc)").arg(QLatin1String(row));
  };
  auto note = [](const char* row) {
    return QStringLiteral("INSERT OR IGNORE INTO rests_stale_docs (doc) SELECT id FROM doc WHERE id=%1.doc; ")
        .arg(QLatin1String(row));
  };
  auto forget = [](const char* id) {
    return QStringLiteral("DELETE FROM rests_stale_docs WHERE doc=%1; ").arg(QLatin1String(id));
  };
  // The triggers on doc do not look at its lines: the upgrade renames and
  // drops doc_table, and a trigger naming it would be left naming the
  // dropped table. A document without lines marks its place needlessly.
  const struct {
    const char* name;
    QString when, body;
    bool watchesDocuments = true;
  } kTriggers[] = {
      {"doc_insert", QStringLiteral("AFTER INSERT ON doc"), forget("NEW.id") + mark(own("NEW"))},
      {"doc_update",
       QStringLiteral("AFTER UPDATE OF id, org, podr, podr_pol, tip, date ON doc WHEN OLD.id IS NOT NEW.id "
                      "OR OLD.org IS NOT NEW.org OR OLD.podr IS NOT NEW.podr OR OLD.podr_pol IS NOT NEW.podr_pol "
                      "OR OLD.tip IS NOT NEW.tip OR OLD.date IS NOT NEW.date"),
       forget("OLD.id") + forget("NEW.id") + mark(own("OLD")) + mark(own("NEW"))},
      {"doc_delete", QStringLiteral("AFTER DELETE ON doc"), forget("OLD.id") + mark(own("OLD"))},
      {"doc_table_insert", QStringLiteral("AFTER INSERT ON doc_table WHEN %1 AND NOT %2").arg(others, noted("NEW")),
       note("NEW")},
      {"doc_table_update",
       QStringLiteral("AFTER UPDATE OF doc, goods, amount ON doc_table WHEN (OLD.doc IS NOT NEW.doc "
                      "OR OLD.goods IS NOT NEW.goods OR OLD.amount IS NOT NEW.amount) AND %1 AND NOT (%2 AND %3)")
           .arg(others, noted("OLD"), noted("NEW")),
       note("OLD") + note("NEW")},
      {"doc_table_delete", QStringLiteral("AFTER DELETE ON doc_table WHEN %1 AND NOT %2").arg(others, noted("OLD")),
       note("OLD")},
      // A document noted has its places marked. Apart from the lines'
      // triggers, whose body then stays one short statement: SQLite sets up
      // a trigger's whole body for every row it fires on, its condition
      // false or not, and the program's own lines pay that.
      {"noted", QStringLiteral("AFTER INSERT ON rests_stale_docs"), mark(lineDoc("NEW")), false},
      {"cleared", QStringLiteral("AFTER DELETE ON rests_stale WHEN EXISTS (SELECT 1 FROM rests_stale_docs)"),
       QStringLiteral("DELETE FROM rests_stale_docs; "), false},
  };
  // An older layout lacks columns they name, and a trigger naming a missing
  // column fails every write to its table: they come once the upgrade is done.
  TPreparedSQL columns(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM pragma_table_info('doc') WHERE name IN "
                                          "('id', 'org', 'podr', 'podr_pol', 'tip', 'date')) + (SELECT COUNT(*) FROM "
                                          "pragma_table_info('doc_table') WHERE name IN ('doc', 'goods', 'amount'))"));
  if (columns.FirstValue().toInt() != 9) return;
  // A trigger of an earlier form (a file written by an earlier version) is
  // put in this form; one that is missing comes anew.
  TPreparedSQL stored(db, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type='trigger' AND name=?1"));
  bool missed = false;
  for (const auto& t : kTriggers) {
    const QString name = QStringLiteral("rests_stale_") + QLatin1String(t.name);
    const QString sql = QStringLiteral("CREATE TRIGGER %1 %2 BEGIN %3END").arg(name, t.when, t.body);
    const QString was = stored.FirstValue({name});
    if (was == sql) continue;
    if (was.isEmpty())
      missed = missed || t.watchesDocuments;
    else
      db.ExecSQL(TSqlText(QStringLiteral("DROP TRIGGER ") + name), false);
    db.ExecSQL(TSqlText(sql), false);
  }
  // Changes made while a trigger was missing are not known: the snapshots
  // are made anew when next asked for.
  if (missed) db.ExecSQL(TSqlText("DELETE FROM rests WHERE doc IS NULL AND date>0"), false);
}

}  // namespace

TOwnDocWrites::TOwnDocWrites() {
  if (ownDocWrites == 0 && dm && HasOwnWritesTable(*dm))
    dm->Prepared(QStringLiteral("INSERT INTO rests_own_writes (writing) VALUES (1)")).Exec();
  ++ownDocWrites;
}

TOwnDocWrites::~TOwnDocWrites() {
  if (--ownDocWrites > 0 || !dm || !HasOwnWritesTable(*dm)) return;
  try {
    ClearOwnWrites(*dm);
  } catch (const std::exception&) {
    // The commit hook takes the row before any commit all the same.
  }
}

void CreateRestsIndexes(Tdm& db) {
  static const char* const kIndexes[] = {
      "CREATE INDEX IF NOT EXISTS ix_rests_org_podr_goods ON rests(org, podr, goods, date)",
      "CREATE INDEX IF NOT EXISTS ix_rests_doc ON rests(doc)",
      // The rests of every goods as of one date (the reports' snapshots).
      "CREATE INDEX IF NOT EXISTS ix_rests_org_date ON rests(org, date, podr)",
      "CREATE INDEX IF NOT EXISTS ix_doc_table_doc ON doc_table(doc)",
      "CREATE INDEX IF NOT EXISTS ix_doc_table_goods ON doc_table(goods)",
      "CREATE INDEX IF NOT EXISTS ix_doc_org_date ON doc(org, date)",
      // The cash workplace's day document takes its next line number at every sale.
      "CREATE INDEX IF NOT EXISTS ix_doc_table_doc_num ON doc_table(doc, num)",
  };
  // The caller commits them together with the tables.
  for (const char* sql : kIndexes) db.ExecSQL(TSqlText(sql), false);
  CreateCheckedMarks(db);
  CreateStaleMarks(db);
}
