#include "reports/vedomost.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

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

// The ledger's rests of a date (the day before the start, or the end) in
// the columns goods, amount: its snapshots of that date, found through the
// (org, date) index rather than by walking the ledger.
TSqlText RestsQuery(const TVedomostOptions& o, bool opening) {
  TSqlBuilder b;
  b << QStringLiteral("SELECT goods, amount FROM rests WHERE org=? AND date=?");
  b.Bind(IdValue(o.OrgId)).Bind(opening ? DateToUnix(o.From) - kDay : DateToUnix(o.To));
  if (!o.AllPodr) b.Bind(IdValue(o.PodrId)) << QStringLiteral(" AND podr IS ?");
  if (o.GoodsScope == TVedomostOptions::Goods) b.Bind(IdValue(o.GoodsId)) << QStringLiteral(" AND goods=?");
  return TSqlText(b.sql, b.params);
}

// Every document line of the period in one pass, in the columns goods, d,
// k, doc, date, tip, num, by date and document: receipts (purchases, returns from buyers, other
// receipts, transfers in) as d, issues (returns to suppliers, sales, other
// issues, transfers out) as k. Over all subdivisions a transfer stays
// inside and counts in neither.
TSqlText MovesQuery(const TVedomostOptions& o) {
  TSqlBuilder b;
  if (o.AllPodr) {
    b << QStringLiteral(
        "SELECT t.goods, CASE WHEN d.tip IN (0,3,4) THEN t.amount ELSE 0 END, "
        "CASE WHEN d.tip IN (1,2,5) THEN t.amount ELSE 0 END, d.id, d.date, d.tip, d.num "
        "FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.org=? AND d.date>=? AND d.date<=? "
        "AND d.tip BETWEEN 0 AND 5");
    b.Bind(IdValue(o.OrgId)).Bind(DateToUnix(o.From)).Bind(DateToUnix(o.To));
  } else {
    const QVariant podr = IdValue(o.PodrId);
    b << QStringLiteral(
        "SELECT t.goods, CASE WHEN d.tip IN (0,3,4) OR (d.tip=6 AND d.podr_pol IS ?) THEN t.amount "
        "ELSE 0 END, CASE WHEN (d.tip IN (1,2,5) AND d.podr IS ?) OR (d.tip=6 AND d.podr IS ?) THEN t.amount "
        "ELSE 0 END, d.id, d.date, d.tip, d.num FROM doc d JOIN doc_table t "
        "ON t.doc=d.id WHERE d.org=? AND d.date>=? AND d.date<=? AND ((d.tip BETWEEN 0 AND 5 AND d.podr IS ?) "
        "OR (d.tip=6 AND (d.podr_pol IS ? OR d.podr IS ?)))");
    b.Bind(podr).Bind(podr).Bind(podr).Bind(IdValue(o.OrgId)).Bind(DateToUnix(o.From)).Bind(DateToUnix(o.To));
    b.Bind(podr).Bind(podr).Bind(podr);
  }
  if (o.GoodsScope == TVedomostOptions::Goods) b.Bind(IdValue(o.GoodsId)) << QStringLiteral(" AND t.goods=?");
  // The order of the (org, date) index the lines are read by: no sorting.
  b << QStringLiteral(" ORDER BY d.date, d.id");
  return TSqlText(b.sql, b.params);
}

QString Text(const QVariant& v) { return ReportValueText(v); }

double Number(const QVariant& v) {
  double d = 0;
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
  return TryTextToFloat(Text(v), d) ? d : 0;
}

// The rows the sheet reads, in its order, column by column when asked: a
// document row needs few of them.
class TRows {
 public:
  virtual ~TRows() = default;
  virtual bool Next() = 0;
  virtual QVariant Value(int c) const = 0;
  virtual bool IsNull(int c) const = 0;
  virtual qint64 Int64(int c) const = 0;
  QString S(int c) const { return Text(Value(c)); }
  virtual double N(int c) const { return Number(Value(c)); }
  // An integer key (the ids), NULL apart from every number.
  static constexpr qint64 kNull = std::numeric_limits<qint64>::min();
  qint64 Key(int c) const { return IsNull(c) ? kNull : Int64(c); }
};

// The rows of a query that gives them in the sheet's order.
class TQueryRows final : public TRows {
 public:
  explicit TQueryRows(TPreparedSQL& q) : q_(q) {}
  bool Next() override { return q_.Next(); }
  QVariant Value(int c) const override { return q_.Value(c); }
  bool IsNull(int c) const override { return q_.IsNull(c); }
  qint64 Int64(int c) const override { return q_.Int64(c); }

 private:
  TPreparedSQL& q_;
};

// A document's figures of the goods being read.
struct TDocFigures {
  int text = 0;  // the document's id and caption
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
  bool Fill(TRows& r) {
    std::optional<qint64> goods;
    bool any = false;
    while (r.Next()) {
      any = true;
      if (const qint64 id = r.Key(cId); id != goods) {
        Flush();
        goods = id;
        Start(r);
      }
      if (r.IsNull(cDoc)) {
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
      f.text = DocText(r);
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
  void Start(const TRows& r) {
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

  // The id and caption of the row's document, made once per document: a
  // document moves many goods.
  int DocText(const TRows& r) {
    const qint64 key = r.Key(cDoc);
    if (const auto it = docTextAt_.constFind(key); it != docTextAt_.constEnd()) return *it;
    const QStringList& names = DocTipNames();
    const int tip = int(r.N(cTip));
    const qint64 date = qint64(r.N(cDate));
    // A month's documents fall on a few dozen days.
    auto day = dates_.constFind(date);
    if (day == dates_.constEnd()) day = dates_.insert(date, UnixToDateTimeText(date));
    docTexts_.push_back({r.S(cDoc), (tip >= 0 && tip < names.size() ? names[tip] : names.last()) +
                                        QStringLiteral(" № ") + r.S(cNum) + QStringLiteral(" от ") + *day});
    docTextAt_.insert(key, int(docTexts_.size()) - 1);
    return int(docTexts_.size()) - 1;
  }

  void DocumentRow(const TDocFigures& f) {
    const TDocText& text = docTexts_[size_t(f.text)];
    if (text.id.isEmpty()) return;
    TVedomostLine l;
    l.kind = TVedomostLine::Document;
    l.Cells[0] = text.id;
    l.Cells[1] = text.caption;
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
  qint64 group_ = TRows::kNull, groupKey_ = TRows::kNull;
  TGroup groupRow_;
  QList<TGroup> pending_;
  double sums_[15] = {};
  bool shown_ = false;
  QHash<qint64, QString> dates_;  // the document dates' texts
  struct TDocText {
    QString id, caption;
  };
  std::vector<TDocText> docTexts_;
  QHash<qint64, int> docTextAt_;  // by the document's id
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

// The goods of the scope with their group, in the name order: the goods'
// columns of the sheet's rows, then the group's place.
TSqlText GoodsQuery(const TVedomostOptions& o) {
  TSqlBuilder b;
  const QString goods = QStringLiteral(
      "g.id AS id, g.code AS code, g.barcode AS barcode, g.alccode AS alccode, g.vid AS vid, g.name AS name, "
      "g.volume AS volume, g.price AS price");
  if (o.GoodsScope == TVedomostOptions::Goods) {
    b << QStringLiteral("SELECT NULL, NULL, NULL, NULL, ") << goods << QStringLiteral(", 0 FROM goods g WHERE g.id=?");
    b.Bind(IdValue(o.GoodsId));
    return TSqlText(b.sql, b.params);
  }
  // Goods reach their group by its key; goods without a group come first
  // under the unnamed group 0 (only over all goods), goods of a group that
  // no longer exists appear nowhere.
  b << QStringLiteral(
           "SELECT gg.id AS group_id, CASE WHEN gg.id IS NULL THEN '' ELSE gg.name END AS group_name, "
           "gg.parent AS group_parent, CASE WHEN gg.id IS NULL THEN 0 ELSE gg.level END AS level, ")
    << goods
    << QStringLiteral(
           ", CASE WHEN gg.id IS NULL THEN 0 ELSE gg.num END AS group_num FROM goods g "
           "LEFT JOIN goods_group gg ON gg.id=g.parent WHERE ");
  if (o.GoodsScope == TVedomostOptions::Group) {
    const QString ids = IntIdList(o.GroupIds);
    b << QStringLiteral("gg.id IN (") << (ids.isEmpty() ? QStringLiteral("NULL") : ids) << QStringLiteral(")");
  } else {
    b << QStringLiteral("(g.parent IS NULL OR gg.id IS NOT NULL)");
  }
  // In the name order, read off the name index rather than by comparing
  // names (by the collation) row against row; the groups' order is laid
  // over it here.
  b << QStringLiteral(" ORDER BY g.name, g.id");
  return TSqlText(b.sql, b.params);
}

// The sheet's rows made here rather than by one grouping query: sorting
// the wide joined rows cost more than reading them. The goods come in the
// sheet's order from a query of their own; the ledger's rests and the
// document lines are read plainly and added up per goods (with documents:
// per goods and document, the rests on a row of their own first, then the
// documents by date and id).
class TOrderedRows final : public TRows {
 public:
  TOrderedRows(Tdm& db, const TVedomostOptions& o) {
    ReadGoods(db, o);
    for (bool opening : {true, false}) ReadRests(db, o, opening);
    ReadMoves(db, o);
  }

  bool Next() override {
    for (;;) {
      if (line_ < lineEnd_) {
        // The goods' next document, its lines added up.
        figures_[0] = figures_[1] = figures_[2] = figures_[3] = 0;
        docAt_ = lines_[line_].docAt;
        for (; line_ < lineEnd_ && lines_[line_].docAt == docAt_; ++line_) {
          figures_[1] += lines_[line_].d;
          figures_[2] += lines_[line_].k;
        }
        return true;
      }
      if (++place_ >= int(byPlace_.size())) return false;
      goods_ = byPlace_[size_t(place_)];
      for (lineEnd_ = line_; lineEnd_ < lines_.size() && lines_[lineEnd_].place == place_;) ++lineEnd_;
      const TSums& s = sums_[size_t(goods_)];
      if (s.present) {
        std::copy(std::begin(s.v), std::end(s.v), figures_);
        docAt_ = -1;
        return true;
      }
    }
  }
  QVariant Value(int c) const override {
    if (c < cB) return goodsColumns_[size_t(goods_)][c];
    if (c < cDoc) return figures_[c - cB];
    if (docAt_ < 0) return QVariant();
    const TDoc& doc = docs_[size_t(docAt_)];
    switch (c) {
      case cDoc: return doc.id;
      case cNum: return doc.num;
      case cDate: return doc.date;
      default: return doc.tip;
    }
  }
  bool IsNull(int c) const override {
    if (c >= cDoc) return docAt_ < 0;
    return c >= cB ? false : !goodsColumns_[size_t(goods_)][c].isValid();
  }
  qint64 Int64(int c) const override {
    if (docAt_ >= 0 && c == cDoc) return docs_[size_t(docAt_)].id;
    if (docAt_ >= 0 && c == cDate) return docs_[size_t(docAt_)].date;
    return Value(c).toLongLong();
  }
  double N(int c) const override {
    if (c >= cB && c < cDoc) return figures_[c - cB];
    if (docAt_ >= 0 && c == cDate) return double(docs_[size_t(docAt_)].date);
    if (docAt_ >= 0 && c == cTip) return docs_[size_t(docAt_)].tip;
    return TRows::N(c);
  }

 private:
  // The goods by their group's place, then by name (a stable sort of the
  // name order), NULL first.
  void ReadGoods(Tdm& db, const TVedomostOptions& o) {
    const TSqlText sql = GoodsQuery(o);
    TPreparedSQL q(db, sql.Sql);
    q.Open(sql.Params);
    std::vector<std::pair<qint64, int>> byGroup;
    while (q.Next()) {
      TGoodsColumns g;
      for (int c = 0; c < cB; ++c) g[c] = q.Value(c);
      byGroup.emplace_back(q.IsNull(cB) ? TRows::kNull : q.Int64(cB), int(goodsColumns_.size()));
      goodsAt_.insert(q.Int64(cId), int(goodsColumns_.size()));
      goodsColumns_.push_back(std::move(g));
    }
    std::stable_sort(byGroup.begin(), byGroup.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    goodsPlace_.resize(goodsColumns_.size());
    byPlace_.resize(goodsColumns_.size());
    for (size_t i = 0; i < byGroup.size(); ++i) {
      goodsPlace_[size_t(byGroup[i].second)] = int(i);
      byPlace_[i] = byGroup[i].second;
    }
    sums_.resize(goodsColumns_.size());
  }

  // A goods of the scope by its id; -1 for any other.
  int GoodsAt(const TPreparedSQL& q) const {
    if (q.IsNull(0)) return -1;
    return goodsAt_.value(q.Int64(0), -1);
  }

  void ReadRests(Tdm& db, const TVedomostOptions& o, bool opening) {
    const TSqlText sql = RestsQuery(o, opening);
    TPreparedSQL q(db, sql.Sql);
    q.Open(sql.Params);
    while (q.Next()) {
      const int at = GoodsAt(q);
      if (at < 0) continue;
      TSums& s = sums_[size_t(at)];
      s.v[opening ? 0 : 3] += q.Double(1);
      s.present = true;
    }
  }

  void ReadMoves(Tdm& db, const TVedomostOptions& o) {
    const TSqlText sql = MovesQuery(o);
    TPreparedSQL q(db, sql.Sql);
    q.Open(sql.Params);
    while (q.Next()) {
      const int at = GoodsAt(q);
      if (at < 0) continue;
      if (!o.ByDocs) {
        TSums& s = sums_[size_t(at)];
        s.v[1] += q.Double(1);
        s.v[2] += q.Double(2);
        s.present = true;
        continue;
      }
      // A document's lines come together.
      if (const qint64 doc = q.Int64(3); docs_.empty() || doc != docs_.back().id)
        docs_.push_back({doc, q.Int64(4), q.IsNull(6) ? QVariant() : QVariant(q.Text(6)), int(q.Int64(5))});
      lines_.push_back({goodsPlace_[size_t(at)], int(docs_.size()) - 1, q.Double(1), q.Double(2)});
    }
    // By the goods' place, keeping the date order within a goods.
    std::vector<size_t> start(byPlace_.size() + 1, 0);
    for (const TLine& l : lines_) ++start[size_t(l.place) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<TLine> sorted(lines_.size());
    for (const TLine& l : lines_) sorted[start[size_t(l.place)]++] = l;
    lines_ = std::move(sorted);
  }

  using TGoodsColumns = std::array<QVariant, cB>;
  struct TSums {
    double v[4] = {};  // b, d, k, e
    bool present = false;
  };
  struct TLine {
    int place;  // the goods' place in the sheet
    int docAt;  // its document in docs_
    double d, k;
  };
  struct TDoc {
    qint64 id, date;
    QVariant num;
    int tip;
  };
  std::vector<TGoodsColumns> goodsColumns_;  // in the name order
  QHash<qint64, int> goodsAt_;               // a goods' index by its id
  std::vector<int> goodsPlace_;              // each goods' place in the sheet
  std::vector<int> byPlace_;                 // the goods at each place
  std::vector<TSums> sums_;                  // per goods: rests, and without documents its movements
  std::vector<TLine> lines_;                 // with documents: by place, date and document
  std::vector<TDoc> docs_;
  // Reading: the place and goods, the next line and the end of the goods'.
  int place_ = -1, goods_ = 0;
  size_t line_ = 0, lineEnd_ = 0;
  // The row: its figures and document (docAt_ -1: the goods' own row).
  double figures_[4] = {};
  int docAt_ = -1;
};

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

bool FillVedomost(TPreparedSQL& q, const TVedomostOptions& o,
                  const std::function<void(const TVedomostLine&)>& out) {
  TQueryRows rows(q);
  return TVedomostFiller(o, out).Fill(rows);
}

bool MakeVedomost(Tdm& db, const TVedomostOptions& o, const std::function<void(const TVedomostLine&)>& out) {
  TOrderedRows rows(db, o);
  return TVedomostFiller(o, out).Fill(rows);
}
