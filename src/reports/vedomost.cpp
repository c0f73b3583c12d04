#include "reports/vedomost.h"

#include <QHash>
#include <QLocale>
#include <limits>
#include <optional>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "refbooks/goods_groups.h"
#include "refbooks/rests.h"
#include "reports/journal.h"

namespace {

constexpr qint64 kDay = 86400;

// The columns of the query, in its order.
enum { cGroupId, cGroupName, cGroupParent, cLevel, cId, cCode, cBarcode, cAlccode, cVid, cName, cVolume, cPrice,
       cB, cD, cK, cE, cDoc, cNum, cDate, cTip };

// Builds the statement text and its bound values side by side.
struct TSqlBuilder {
  QString sql;
  QList<QVariant> params;
  TSqlBuilder& operator<<(const QString& text) {
    sql += text;
    return *this;
  }
  TSqlBuilder& Bind(const QVariant& v) {
    params << v;
    return *this;
  }
};

QVariant IdValue(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

// Opening and closing rests of the ledger: its snapshots of the two dates,
// found through the (org, date) index rather than by walking the ledger.
void AddRests(TSqlBuilder& b, const TVedomostOptions& o, bool opening) {
  b << (opening ? QStringLiteral("SELECT goods, amount AS b, 0 AS e") : QStringLiteral("SELECT goods, 0, amount"))
    << QStringLiteral(" FROM rests WHERE org=? AND date=?");
  b.Bind(IdValue(o.OrgId)).Bind(opening ? DateToUnix(o.From) - kDay : DateToUnix(o.To));
  if (!o.AllPodr) b.Bind(IdValue(o.PodrId)) << QStringLiteral(" AND podr IS ?");
  if (o.GoodsScope == TVedomostOptions::Goods) b.Bind(IdValue(o.GoodsId)) << QStringLiteral(" AND goods=?");
}

// Every document line of the period in one pass: receipts (purchases,
// returns from buyers, other receipts, transfers in) as d, issues (returns
// to suppliers, sales, other issues, transfers out) as k. Over all
// subdivisions a transfer stays inside and counts in neither.
void AddMoves(TSqlBuilder& b, const TVedomostOptions& o) {
  if (o.AllPodr) {
    b << QStringLiteral(
        "SELECT t.goods AS goods, CASE WHEN d.tip IN (0,3,4) THEN t.amount ELSE 0 END AS d, "
        "CASE WHEN d.tip IN (1,2,5) THEN t.amount ELSE 0 END AS k, d.id AS doc, d.num AS num, d.date AS date, "
        "d.tip AS tip FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.org=? AND d.date>=? AND d.date<=? "
        "AND d.tip BETWEEN 0 AND 5");
    b.Bind(IdValue(o.OrgId)).Bind(DateToUnix(o.From)).Bind(DateToUnix(o.To));
  } else {
    const QVariant podr = IdValue(o.PodrId);
    b << QStringLiteral(
        "SELECT t.goods AS goods, CASE WHEN d.tip IN (0,3,4) OR (d.tip=6 AND d.podr_pol IS ?) THEN t.amount "
        "ELSE 0 END AS d, CASE WHEN (d.tip IN (1,2,5) AND d.podr IS ?) OR (d.tip=6 AND d.podr IS ?) THEN t.amount "
        "ELSE 0 END AS k, d.id AS doc, d.num AS num, d.date AS date, d.tip AS tip FROM doc d JOIN doc_table t "
        "ON t.doc=d.id WHERE d.org=? AND d.date>=? AND d.date<=? AND ((d.tip BETWEEN 0 AND 5 AND d.podr IS ?) "
        "OR (d.tip=6 AND (d.podr_pol IS ? OR d.podr IS ?)))");
    b.Bind(podr).Bind(podr).Bind(podr).Bind(IdValue(o.OrgId)).Bind(DateToUnix(o.From)).Bind(DateToUnix(o.To));
    b.Bind(podr).Bind(podr).Bind(podr);
  }
  if (o.GoodsScope == TVedomostOptions::Goods) b.Bind(IdValue(o.GoodsId)) << QStringLiteral(" AND t.goods=?");
}

QString Text(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::Double: return QLocale::c().toString(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}

double Number(const QVariant& v) {
  double d = 0;
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
  return TryTextToFloat(Text(v), d) ? d : 0;
}

// The current result row as the sheet reads it, column by column when
// asked: a document row needs few of them.
struct TRow {
  explicit TRow(const TPreparedSQL& q) : q(q) {}
  QString S(int c) const { return Text(q.Value(c)); }
  double N(int c) const { return Number(q.Value(c)); }
  // An integer key (the ids), NULL apart from every number.
  static constexpr qint64 kNull = std::numeric_limits<qint64>::min();
  qint64 Key(int c) const { return q.IsNull(c) ? kNull : q.Int64(c); }
  const TPreparedSQL& q;
};

// A document's figures of the goods being read.
struct TDocFigures {
  QString doc, num;
  qint64 date = 0;
  int tip = 0;
  double d = 0, k = 0;
};

// The query gives per goods its rests row (no document) and, with
// documents, a row per document; the goods row adds them up here, so the
// query groups once. Rows whose figures are all zero stay out, as do the
// goods with nothing left, except for one goods asked for by name.
class TVedomostFiller {
 public:
  TVedomostFiller(const TVedomostOptions& o, const std::function<void(const TVedomostLine&)>& out)
      : o_(o), out_(out), everyRow_(o.GoodsScope == TVedomostOptions::Goods) {}

  // Reads every row; false when there was none (over groups: none shown).
  bool Fill(TPreparedSQL& q) {
    const TRow r(q);
    std::optional<qint64> goods;
    bool any = false;
    while (q.Next()) {
      any = true;
      if (const qint64 id = r.Key(cId); id != goods) {
        Flush();
        goods = id;
        Start(r);
      }
      if (r.q.IsNull(cDoc)) {
        b_ += r.N(cB);
        e_ += r.N(cE);
        d_ += r.N(cD);
        k_ += r.N(cK);
        continue;
      }
      TDocFigures f;
      f.d = r.N(cD);
      f.k = r.N(cK);
      d_ += f.d;
      k_ += f.k;
      if (!o_.ByDocs || (!everyRow_ && f.d == 0 && f.k == 0)) continue;
      f.doc = r.S(cDoc);
      f.num = r.S(cNum);
      f.date = qint64(r.N(cDate));
      f.tip = int(r.N(cTip));
      docs_.append(f);
    }
    Flush();
    if (everyRow_) return any;
    TVedomostLine total;
    total.kind = TVedomostLine::Total;
    total.Cells[1] = QStringLiteral("Итого");
    for (int i = 0; i < 15; ++i) total.Cells[4 + i] = FloatToStrOrEmpty(sums_[i]);
    total.Marker = QStringLiteral("5");
    out_(total);
    return shown_;
  }

 private:
  // The goods' own columns and its group, from its first row.
  void Start(const TRow& r) {
    line_ = TVedomostLine();
    line_.kind = TVedomostLine::Goods;
    line_.Cells[0] = QLatin1Char('%') + r.S(cId);
    static const int codeColumns[] = {cCode, cBarcode, cAlccode, cVid};
    if (o_.CodeIndex >= 0 && o_.CodeIndex < 4) line_.Cells[1] = r.S(codeColumns[o_.CodeIndex]);
    line_.Cells[2] = r.S(cName);
    line_.Cells[3] = r.S(cVolume);
    if (!TryTextToFloat(line_.Cells[3], volume_)) volume_ = 0;
    if (!TryTextToFloat(r.S(cPrice), price_)) price_ = 0;
    if (o_.ByDocs) line_.Marker = QStringLiteral("4");
    groupKey_ = r.Key(cGroupId);
    if (groupKey_ != group_) {
      // Level and names read only where the group changes.
      const int level = int(r.N(cLevel));
      groupRow_ = {r.S(cGroupId), r.S(cGroupName), r.S(cGroupParent),
                   level >= 1 && level <= 4 ? QString::number(level) : QString()};
    }
    b_ = d_ = k_ = e_ = 0;
    docs_.clear();
  }

  // The goods row, the headers of the groups it opens, its document rows.
  void Flush() {
    if (line_.Cells[0].isEmpty()) return;
    double q4[] = {b_, d_, k_, e_};
    if (!everyRow_ && b_ == 0 && d_ == 0 && k_ == 0 && e_ == 0) {
      // A goods whose figures cancel out: its first document row stands in
      // for its own, as the rows of the sheet are filtered one by one.
      if (docs_.isEmpty()) {
        line_.Cells[0].clear();
        return;
      }
      q4[1] = docs_.first().d;
      q4[2] = docs_.first().k;
    }
    if (!everyRow_) Headers();
    const double q[] = {q4[0], q4[1], q4[2], q4[0] + q4[1] - q4[2], q4[3]};
    for (int i = 0; i < 5; ++i) {
      const double f[] = {q[i], q[i] * volume_, q[i] * price_};
      for (int j = 0; j < 3; ++j) {
        sums_[3 * i + j] += f[j];
        line_.Cells[4 + 3 * i + j] = FloatToStrOrEmpty(f[j]);
      }
    }
    out_(line_);
    shown_ = true;
    for (const TDocFigures& f : docs_) DocumentRow(f);
    line_.Cells[0].clear();
  }

  // Goods without a group (no id) come first and get no header; a group's
  // header comes with its first goods shown, after those of the groups
  // above it that have not had theirs.
  void Headers() {
    if (groupKey_ != group_) {
      group_ = groupKey_;
      while (!pending_.isEmpty() && pending_.last().id != groupRow_.parent) pending_.removeLast();
      pending_.append(groupRow_);
    }
    for (const TGroup& h : pending_) {
      TVedomostLine l;
      l.kind = TVedomostLine::GroupHeader;
      l.Cells[1] = h.name;
      l.Marker = h.level;
      out_(l);
    }
    pending_.clear();
  }

  void DocumentRow(const TDocFigures& f) {
    if (f.doc.isEmpty()) return;
    TVedomostLine l;
    l.kind = TVedomostLine::Document;
    l.Cells[0] = f.doc;
    const QStringList& names = DocTipNames();
    // A month's documents fall on a few dozen days.
    auto day = dates_.constFind(f.date);
    if (day == dates_.constEnd()) day = dates_.insert(f.date, UnixToDateTimeText(f.date));
    l.Cells[1] = (f.tip >= 0 && f.tip < names.size() ? names[f.tip] : names.last()) + QStringLiteral(" № ") +
                 f.num + QStringLiteral(" от ") + *day;
    const double v[] = {f.d, f.d * volume_, f.d * price_, f.k, f.k * volume_, f.k * price_};
    for (int j = 0; j < 6; ++j) l.Cells[7 + j] = FloatToStrOrEmpty(v[j]);
    out_(l);
  }

  struct TGroup {
    QString id, name, parent, level;
  };
  const TVedomostOptions& o_;
  const std::function<void(const TVedomostLine&)>& out_;
  const bool everyRow_;  // one goods asked for: shown whatever its figures
  TVedomostLine line_;   // the goods being read; no id before the first
  double volume_ = 0, price_ = 0;
  double b_ = 0, d_ = 0, k_ = 0, e_ = 0;
  QList<TDocFigures> docs_;
  // Ids compare as integers; before the first row the group is none, so
  // the goods without a group get no header.
  qint64 group_ = TRow::kNull, groupKey_ = TRow::kNull;
  TGroup groupRow_;
  QList<TGroup> pending_;
  double sums_[15] = {};
  bool shown_ = false;
  QHash<qint64, QString> dates_;  // the document dates' texts
};

// The ids of a GetGroupIds list as an IN list of integers (nothing else
// reaches the statement); empty when none is a number.
QString IntIdList(const QString& ids) {
  QStringList out;
  for (const QString& part : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    qint64 id = 0;
    if (TryStrToInt64(part.trimmed(), id)) out << QString::number(id);
  }
  out.removeDuplicates();
  return out.join(QLatin1Char(','));
}

}  // namespace

void PrepareVedomost(const QString& orgId, const QStringList& podrIds, qint64 start, qint64 end,
                     const QString& goodsId, bool renumberGroups) {
  TUnitOfWork uow;
  bool changed = renumberGroups && RenumberGoodsGroups();
  for (const QString& podr : podrIds) {
    changed = RecalcRests(orgId, podr, start - kDay, goodsId) || changed;
    changed = RecalcRests(orgId, podr, end, goodsId) || changed;
  }
  if (changed)
    uow.Commit();
  else
    uow.Release();
}

TSqlText VedomostQuery(const TVedomostOptions& o) {
  TSqlBuilder b;
  b << QStringLiteral("WITH rb AS (");
  AddRests(b, o, true);
  b << QStringLiteral(" UNION ALL ");
  AddRests(b, o, false);
  b << QStringLiteral("), mvd AS (");
  AddMoves(b, o);
  // The rests and the movements fold in one grouping: by goods, and with
  // documents by goods and document, the rests then on a row of their own
  // (no document). The goods' sums are added up by the filler.
  b << QStringLiteral(
           "), mv AS (SELECT goods, TOTAL(b) AS b, TOTAL(d) AS d, TOTAL(k) AS k, TOTAL(e) AS e, doc, num, date, tip "
           "FROM (SELECT goods, b, 0 AS d, 0 AS k, e, NULL AS doc, NULL AS num, NULL AS date, NULL AS tip FROM rb "
           "UNION ALL SELECT goods, 0, d, k, 0, ")
    << (o.ByDocs ? QStringLiteral("doc, num, date, tip") : QStringLiteral("NULL, NULL, NULL, NULL"))
    << QStringLiteral(" FROM mvd) GROUP BY goods") << (o.ByDocs ? QStringLiteral(", doc)") : QStringLiteral(")"));
  // With documents the rows are many: they sort by the goods' place in the
  // name order, read once off the name index, rather than by comparing
  // names (by the collation) row against row.
  if (o.ByDocs && o.GoodsScope != TVedomostOptions::Goods)
    b << QStringLiteral(", rk AS MATERIALIZED (SELECT id, ROW_NUMBER() OVER (ORDER BY name, id) AS r FROM goods)");
  const QString figures = QStringLiteral(
      "g.id AS id, g.code AS code, g.barcode AS barcode, g.alccode AS alccode, g.vid AS vid, g.name AS name, "
      "g.volume AS volume, g.price AS price, mv.b AS b, mv.d AS d, mv.k AS k, mv.e AS e, mv.doc AS doc, "
      "mv.num AS num, mv.date AS date, mv.tip AS tip");
  const QString order = o.ByDocs ? QStringLiteral(", date, doc") : QString();
  if (o.GoodsScope == TVedomostOptions::Goods) {
    b << QStringLiteral(" SELECT NULL, NULL, NULL, NULL, ") << figures
      << QStringLiteral(" FROM goods g JOIN mv ON mv.goods=g.id WHERE g.id=? ORDER BY name") << order;
    b.Bind(IdValue(o.GoodsId));
  } else {
    // Goods reach their group by its key; goods without a group come first
    // under the unnamed group 0 (only over all goods), goods of a group that
    // no longer exists appear nowhere.
    b << QStringLiteral(
             " SELECT gg.id AS group_id, CASE WHEN gg.id IS NULL THEN '' ELSE gg.name END AS group_name, "
             "gg.parent AS group_parent, CASE WHEN gg.id IS NULL THEN 0 ELSE gg.level END AS level, ")
      << figures
      << QStringLiteral(
             ", CASE WHEN gg.id IS NULL THEN 0 ELSE gg.num END AS group_num FROM mv JOIN goods g ON g.id=mv.goods "
             "LEFT JOIN goods_group gg ON gg.id=g.parent")
      << (o.ByDocs ? QStringLiteral(" JOIN rk ON rk.id=g.id") : QString())
      << QStringLiteral(" WHERE ");
    if (o.GoodsScope == TVedomostOptions::Group) {
      const QString ids = IntIdList(o.GroupIds);
      b << QStringLiteral("gg.id IN (") << (ids.isEmpty() ? QStringLiteral("NULL") : ids) << QStringLiteral(")");
    } else {
      b << QStringLiteral("(g.parent IS NULL OR gg.id IS NOT NULL)");
    }
    b << (o.ByDocs ? QStringLiteral(" ORDER BY group_num, rk.r") : QStringLiteral(" ORDER BY group_num, name, g.id"))
      << order;
  }
  return TSqlText(b.sql, b.params);
}

bool FillVedomost(TPreparedSQL& q, const TVedomostOptions& o,
                  const std::function<void(const TVedomostLine&)>& out) {
  return TVedomostFiller(o, out).Fill(q);
}

bool MakeVedomost(Tdm& db, const TVedomostOptions& o, const std::function<void(const TVedomostLine&)>& out) {
  const TSqlText sql = VedomostQuery(o);
  TPreparedSQL q(db, sql.Sql);
  q.Open(sql.Params);
  return FillVedomost(q, o, out);
}
