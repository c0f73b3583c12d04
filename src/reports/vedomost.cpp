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
#include "core/decimal.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "refbooks/goods_groups.h"
#include "refbooks/rests.h"
#include "reports/journal.h"

namespace {

constexpr qint64 kDay = 86400;

// The two reports' differences: the figures per goods (in the query's
// order), the grid columns they fill and which of them are money.
struct TShape {
  int figures;
  int columns;
  int opening, closing;  // the ledger's rests
  // A triple of grid columns from column 4 on: quantity, litres and money.
  // Its quantity figure (kCalc: opening + receipts - issues) and its money
  // figure (-1: the quantity at the current price).
  struct TTriple {
    int q, m;
  };
  std::vector<TTriple> triples;
  int docTriples;  // document rows fill the triples 1 to docTriples
  bool IsMoney(int figure) const {
    for (const TTriple& t : triples)
      if (t.m == figure) return true;
    return false;
  }
};

constexpr int kCalc = -2;
constexpr int kMaxFigures = 14;

// b, d, k, e.
const TShape kTurnover = {4, kVedomostColumns, 0, 3, {{0, -1}, {1, -1}, {2, -1}, {kCalc, -1}, {3, -1}}, 2};
// b, e, then quantity and line sum of each kind 0 to 5.
const TShape kSales = {
    14, kSalesColumns, 0, 1, {{0, -1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}, {1, -1}}, 6};

const TShape& ShapeOf(const TVedomostOptions& o) { return o.Kind == TVedomostOptions::Sales ? kSales : kTurnover; }

// Money is summed in fixed point; a hundredth of a kopeck keeps a line sum
// as entered and a quantity at a price as the double product shows it.
constexpr int kMoneyPlaces = 4;

TDecimal Money(double v) { return TDecimal::FromDouble(v, kMoneyPlaces).value_or(TDecimal()); }

// A goods' or document's figures: quantities as doubles, money exact.
struct TFigures {
  double q[kMaxFigures] = {};
  TDecimal m[kMaxFigures];  // the money figures
  void Add(const TFigures& o, int n) {
    for (int i = 0; i < n; ++i) {
      q[i] += o.q[i];
      if (!o.m[i].IsZero()) m[i] += o.m[i];
    }
  }
  bool IsZero(int n) const {
    for (int i = 0; i < n; ++i)
      if (q[i] != 0 || !m[i].IsZero()) return false;
    return true;
  }
};

// The columns of the query, in its order; the figures from cFig, then the
// document's identity.
enum { cGroupId, cGroupName, cGroupParent, cLevel, cId, cCode, cBarcode, cAlccode, cVid, cName, cVolume, cPrice,
       cFig };

// The column of the code the sheet shows; -1 for none.
int CodeColumn(const TVedomostOptions& o) {
  static const int codeColumns[] = {cCode, cBarcode, cAlccode, cVid};
  return o.CodeIndex >= 0 && o.CodeIndex < 4 ? codeColumns[o.CodeIndex] : -1;
}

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

// Every document line of the period in one pass, in the columns goods,
// two figures, doc, date, tip, num, by date and document. The turnover
// sheet's figures are receipts (purchases, returns from buyers, other
// receipts, transfers in) as d and issues (returns to suppliers, sales,
// other issues, transfers out) as k; over all subdivisions a transfer stays
// inside and counts in neither. The sales report's are the line's quantity
// and its sum read as SQLite reads a text for a number (its leading
// number, else 0); transfers are none of its kinds.
TSqlText MovesQuery(const TVedomostOptions& o) {
  TSqlBuilder b;
  if (o.Kind == TVedomostOptions::Sales) {
    b << QStringLiteral(
        "SELECT t.goods, t.amount, CAST(t.sum AS REAL), d.id, d.date, d.tip, d.num FROM doc d JOIN doc_table t "
        "ON t.doc=d.id WHERE d.org=? AND d.date>=? AND d.date<=? AND d.tip BETWEEN 0 AND 5");
    b.Bind(IdValue(o.OrgId)).Bind(DateToUnix(o.From)).Bind(DateToUnix(o.To));
    if (!o.AllPodr) b.Bind(IdValue(o.PodrId)) << QStringLiteral(" AND d.podr IS ?");
  } else if (o.AllPodr) {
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
  explicit TRows(const TShape& shape) : shape_(shape) {}
  virtual ~TRows() = default;
  virtual bool Next() = 0;
  virtual QVariant Value(int c) const = 0;
  virtual bool IsNull(int c) const = 0;
  virtual qint64 Int64(int c) const = 0;
  virtual QString S(int c) const { return Text(Value(c)); }
  virtual double N(int c) const { return Number(Value(c)); }
  // The row's figures; the money as the query's total gives it.
  virtual void Figures(TFigures& f) const {
    for (int i = 0; i < shape_.figures; ++i) {
      if (shape_.IsMoney(i))
        f.m[i] = Money(N(cFig + i));
      else
        f.q[i] = N(cFig + i);
    }
  }
  // An integer key (the ids), NULL apart from every number.
  static constexpr qint64 kNull = std::numeric_limits<qint64>::min();
  qint64 Key(int c) const { return IsNull(c) ? kNull : Int64(c); }
  // The row's document as a number from 0 up, the same for each of its
  // rows (-1: ask by its id).
  virtual int DocIndex() const { return -1; }
  // The document's identity after the figures.
  int Doc() const { return cFig + shape_.figures; }
  int Num() const { return Doc() + 1; }
  int Date() const { return Doc() + 2; }
  int Tip() const { return Doc() + 3; }

 protected:
  const TShape& shape_;
};

// The rows of a query that gives them in the sheet's order.
class TQueryRows final : public TRows {
 public:
  TQueryRows(TPreparedSQL& q, const TShape& shape) : TRows(shape), q_(q) {}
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
  TFigures f;
};

// The query gives per goods its rests row (no document) and, with
// documents, a row per document; the goods row adds them up here, so the
// query groups once. Rows whose figures are all zero stay out, as do the
// goods with nothing left, except for one goods asked for by name.
class TVedomostFiller {
 public:
  TVedomostFiller(const TVedomostOptions& o, const std::function<void(const TVedomostLine&)>& out)
      : o_(o),
        s_(ShapeOf(o)),
        out_(out),
        everyRow_(o.GoodsScope == TVedomostOptions::Goods),
        codeColumn_(CodeColumn(o)) {}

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
      TDocFigures d;
      r.Figures(d.f);
      // A document row holds no rests.
      figures_.Add(d.f, s_.figures);
      if (r.IsNull(r.Doc())) continue;
      if (!o_.ByDocs || (!everyRow_ && d.f.IsZero(s_.figures))) continue;
      d.text = DocText(r);
      docs_.append(d);
    }
    Flush();
    if (everyRow_) return any;
    TVedomostLine total;
    total.kind = TVedomostLine::Total;
    total.Cells[1] = QStringLiteral("Итого");
    for (int c = 4; c < s_.columns; ++c)
      total.Cells[c] = FloatToStrOrEmpty(IsMoneyColumn(c) ? money_[c].ToDouble() : sums_[c]);
    total.Marker = QStringLiteral("5");
    out_(total);
    return shown_;
  }

 private:
  static bool IsMoneyColumn(int c) { return c >= 4 && (c - 4) % 3 == 2; }

  // The goods' own columns and its group, from its first row.
  void Start(const TRows& r) {
    // The line is kept from goods to goods: every cell is set again (the
    // figures' by Triple), and the figures' cells keep their room.
    line_.kind = TVedomostLine::Goods;
    line_.Cells[0] = QLatin1Char('%') + r.S(cId);
    line_.Cells[1] = codeColumn_ >= 0 ? r.S(codeColumn_) : QString();
    line_.Cells[2] = r.S(cName);
    line_.Cells[3] = r.S(cVolume);
    if (!TryTextToFloat(line_.Cells[3], volume_)) volume_ = 0;
    double price = 0;
    if (!TryTextToFloat(r.S(cPrice), price)) price = 0;
    price_ = TDecimal::FromDouble(price).value_or(TDecimal());
    line_.Marker = o_.ByDocs ? QStringLiteral("4") : QString();
    groupKey_ = r.Key(cGroupId);
    if (groupKey_ != group_) {
      // Level and names read only where the group changes.
      const int level = int(r.N(cLevel));
      groupRow_ = {r.S(cGroupId), r.S(cGroupName), r.S(cGroupParent),
                   level >= 1 && level <= 4 ? QString::number(level) : QString()};
    }
    figures_ = TFigures();
    docs_.clear();
  }

  // The quantity × the current price, in fixed point.
  TDecimal Cost(double q) const {
    return TDecimal::FromDouble(q, 6).value_or(TDecimal()).Mul(price_, kMoneyPlaces);
  }

  // The cells of triple i from the figures; with sum, added to the totals.
  void Triple(TVedomostLine& l, const TFigures& f, int i, bool sum) {
    const TShape::TTriple& t = s_.triples[size_t(i)];
    const double q = t.q == kCalc ? f.q[s_.opening] + f.q[1] - f.q[2] : f.q[t.q];
    // Nothing moved costs nothing: a document row fills one side.
    const TDecimal money = t.m >= 0 ? f.m[t.m] : q == 0 ? TDecimal() : Cost(q);
    const int c = 4 + 3 * i;
    FloatToStrOrEmpty(q, l.Cells[c]);
    FloatToStrOrEmpty(q * volume_, l.Cells[c + 1]);
    FloatToStrOrEmpty(money.ToDouble(), l.Cells[c + 2]);
    if (!sum) return;
    sums_[c] += q;
    sums_[c + 1] += q * volume_;
    money_[c + 2] += money;
  }

  // The goods row, the headers of the groups it opens, its document rows.
  void Flush() {
    if (line_.Cells[0].isEmpty()) return;
    const TFigures* f = &figures_;
    if (!everyRow_ && figures_.IsZero(s_.figures)) {
      // A goods whose figures cancel out: its first document row stands in
      // for its own, as the rows of the sheet are filtered one by one.
      if (docs_.isEmpty()) {
        line_.Cells[0].clear();
        return;
      }
      f = &docs_.first().f;
    }
    if (!everyRow_) Headers();
    for (int i = 0; i < int(s_.triples.size()); ++i) Triple(line_, *f, i, true);
    out_(line_);
    shown_ = true;
    for (const TDocFigures& d : docs_) DocumentRow(d);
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
    const int index = r.DocIndex();
    if (index >= 0 && size_t(index) < docTextOf_.size() && docTextOf_[size_t(index)] >= 0)
      return docTextOf_[size_t(index)];
    const qint64 key = r.Key(r.Doc());
    if (index < 0)
      if (const auto it = docTextAt_.constFind(key); it != docTextAt_.constEnd()) return *it;
    const QStringList& names = DocTipNames();
    const int tip = int(r.N(r.Tip()));
    const qint64 date = qint64(r.N(r.Date()));
    // A month's documents fall on a few dozen days.
    auto day = dates_.constFind(date);
    if (day == dates_.constEnd()) day = dates_.insert(date, UnixToDateTimeText(date));
    docTexts_.push_back({r.S(r.Doc()), (tip >= 0 && tip < names.size() ? names[tip] : names.last()) +
                                           QStringLiteral(" № ") + r.S(r.Num()) + QStringLiteral(" от ") + *day});
    const int at = int(docTexts_.size()) - 1;
    if (index < 0) {
      docTextAt_.insert(key, at);
    } else {
      if (size_t(index) >= docTextOf_.size()) docTextOf_.resize(size_t(index) + 1, -1);
      docTextOf_[size_t(index)] = at;
    }
    return at;
  }

  // The movements' columns only; the rests' stay empty.
  void DocumentRow(const TDocFigures& d) {
    const TDocText& text = docTexts_[size_t(d.text)];
    if (text.id.isEmpty()) return;
    // One line for all of them: each row sets every cell it shows.
    TVedomostLine& l = docLine_;
    l.kind = TVedomostLine::Document;
    l.Cells[0] = text.id;
    l.Cells[1] = text.caption;
    for (int i = 1; i <= s_.docTriples; ++i) Triple(l, d.f, i, false);
    out_(l);
  }

  struct TGroup {
    QString id, name, parent, level;
  };
  const TVedomostOptions& o_;
  const TShape& s_;
  const std::function<void(const TVedomostLine&)>& out_;
  const bool everyRow_;  // one goods asked for: shown whatever its figures
  const int codeColumn_;
  TVedomostLine line_;   // the goods being read; no id before the first
  TVedomostLine docLine_;  // the document rows' line
  double volume_ = 0;
  TDecimal price_;
  TFigures figures_;
  QList<TDocFigures> docs_;
  // Ids compare as integers; before the first row the group is none, so
  // the goods without a group get no header.
  qint64 group_ = TRows::kNull, groupKey_ = TRows::kNull;
  TGroup groupRow_;
  QList<TGroup> pending_;
  // The total's columns: quantities and litres, and the money exact.
  double sums_[kSalesColumns] = {};
  TDecimal money_[kSalesColumns];
  bool shown_ = false;
  QHash<qint64, QString> dates_;  // the document dates' texts
  struct TDocText {
    QString id, caption;
  };
  std::vector<TDocText> docTexts_;
  QHash<qint64, int> docTextAt_;  // by the document's id
  std::vector<int> docTextOf_;    // by the rows' document index (-1: none yet)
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
  TOrderedRows(Tdm& db, const TVedomostOptions& o) : TRows(ShapeOf(o)) {
    ReadGoods(db, o);
    for (bool opening : {true, false}) ReadRests(db, o, opening);
    ReadMoves(db, o);
  }

  bool Next() override {
    for (;;) {
      if (line_ < lineEnd_) {
        // The goods' next document, its lines added up.
        figures_ = TFigures();
        docAt_ = lines_[line_].docAt;
        for (; line_ < lineEnd_ && lines_[line_].docAt == docAt_; ++line_) AddLine(figures_, lines_[line_]);
        return true;
      }
      if (++place_ >= int(byPlace_.size())) return false;
      goods_ = byPlace_[size_t(place_)];
      for (lineEnd_ = line_; lineEnd_ < lines_.size() && lines_[lineEnd_].place == place_;) ++lineEnd_;
      const TSums& s = sums_[size_t(goods_)];
      if (s.present) {
        figures_ = s.f;
        docAt_ = -1;
        return true;
      }
    }
  }
  QVariant Value(int c) const override {
    if (c < cFig) {
      const TGoods& g = goodsList_[size_t(goods_)];
      if (c <= cLevel) return groups_[size_t(g.group)].columns[size_t(c)];
      if (c == cId) return g.id;
      const QString* text = GoodsText(g, c);
      return !text || text->isNull() ? QVariant() : QVariant(*text);
    }
    if (c < Doc()) return Figure(c - cFig);
    if (docAt_ < 0) return QVariant();
    const TDoc& doc = docs_[size_t(docAt_)];
    if (c == Doc()) return doc.id;
    if (c == Num()) return doc.num;
    if (c == Date()) return doc.date;
    return doc.tip;
  }
  bool IsNull(int c) const override {
    if (c >= Doc()) return docAt_ < 0;
    if (c == cId) return false;
    return c >= cFig ? false : !Value(c).isValid();
  }
  qint64 Int64(int c) const override {
    if (c == cId) return goodsList_[size_t(goods_)].id;
    if (c < cFig) return Value(c).toLongLong();
    if (docAt_ >= 0 && c == Doc()) return docs_[size_t(docAt_)].id;
    if (docAt_ >= 0 && c == Date()) return docs_[size_t(docAt_)].date;
    return Value(c).toLongLong();
  }
  int DocIndex() const override { return docAt_; }
  double N(int c) const override {
    if (c >= cFig && c < Doc()) return Figure(c - cFig);
    if (docAt_ >= 0 && c == Date()) return double(docs_[size_t(docAt_)].date);
    if (docAt_ >= 0 && c == Tip()) return docs_[size_t(docAt_)].tip;
    return TRows::N(c);
  }
  void Figures(TFigures& f) const override { f = figures_; }
  QString S(int c) const override {
    if (c < cFig && c > cLevel) {
      const TGoods& g = goodsList_[size_t(goods_)];
      if (c == cId) return QString::number(g.id);
      const QString* text = GoodsText(g, c);
      return text ? *text : QString();
    }
    return TRows::S(c);
  }

 private:
  double Figure(int i) const { return shape_.IsMoney(i) ? figures_.m[i].ToDouble() : figures_.q[i]; }

  // A goods of the scope: its id, its group (in groups_) and the texts the
  // sheet shows of it, made as it is read. Of the four code columns only
  // the one shown is kept, and a group's columns are read once.
  struct TGoods {
    qint64 id;
    int group;
    QString code, name, volume, price;
  };
  struct TGroupColumns {
    std::array<QVariant, cLevel + 1> columns;  // id, name, parent, level
  };
  const QString* GoodsText(const TGoods& g, int c) const {
    if (c == cName) return &g.name;
    if (c == cVolume) return &g.volume;
    if (c == cPrice) return &g.price;
    return c == codeColumn_ ? &g.code : nullptr;
  }

  // The goods by their group's place, then by name (a stable sort of the
  // name order), NULL first.
  void ReadGoods(Tdm& db, const TVedomostOptions& o) {
    codeColumn_ = CodeColumn(o);
    const TSqlText sql = GoodsQuery(o);
    TPreparedSQL q(db, sql.Sql);
    q.Open(sql.Params);
    std::vector<std::pair<qint64, int>> byGroup;
    QHash<qint64, int> groupAt;
    qint64 top = 0;
    while (q.Next()) {
      const qint64 groupKey = q.IsNull(cGroupId) ? TRows::kNull : q.Int64(cGroupId);
      auto group = groupAt.constFind(groupKey);
      if (group == groupAt.constEnd()) {
        TGroupColumns columns;
        for (int c = 0; c <= cLevel; ++c) columns.columns[size_t(c)] = q.Value(c);
        groups_.push_back(std::move(columns));
        group = groupAt.insert(groupKey, int(groups_.size()) - 1);
      }
      const qint64 id = q.Int64(cId);
      top = std::max(top, id);
      byGroup.emplace_back(q.IsNull(cFig) ? TRows::kNull : q.Int64(cFig), int(goodsList_.size()));
      goodsList_.push_back({id, *group, codeColumn_ >= 0 ? Text(q.Value(codeColumn_)) : QString(),
                            Text(q.Value(cName)), Text(q.Value(cVolume)), Text(q.Value(cPrice))});
    }
    // Ids as the program gives them run from 1 without many gaps: a goods
    // is then found by its id as an index, not hashed for every line.
    if (top < 4 * qint64(goodsList_.size()) + 1024 && top < (qint64(1) << 28)) {
      goodsById_.assign(size_t(top) + 1, -1);
      for (size_t i = 0; i < goodsList_.size(); ++i)
        if (goodsList_[i].id >= 0) goodsById_[size_t(goodsList_[i].id)] = int(i);
    } else {
      for (size_t i = 0; i < goodsList_.size(); ++i) goodsAt_.insert(goodsList_[i].id, int(i));
    }
    std::stable_sort(byGroup.begin(), byGroup.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    goodsPlace_.resize(goodsList_.size());
    byPlace_.resize(goodsList_.size());
    for (size_t i = 0; i < byGroup.size(); ++i) {
      goodsPlace_[size_t(byGroup[i].second)] = int(i);
      byPlace_[i] = byGroup[i].second;
    }
    sums_.resize(goodsList_.size());
  }

  // A goods of the scope by its id; -1 for any other.
  int GoodsAt(const TPreparedSQL& q) const {
    if (q.IsNull(0)) return -1;
    const qint64 id = q.Int64(0);
    if (!goodsById_.empty()) return id >= 0 && quint64(id) < goodsById_.size() ? goodsById_[size_t(id)] : -1;
    return goodsAt_.value(id, -1);
  }

  void ReadRests(Tdm& db, const TVedomostOptions& o, bool opening) {
    const TSqlText sql = RestsQuery(o, opening);
    TPreparedSQL q(db, sql.Sql);
    q.Open(sql.Params);
    while (q.Next()) {
      const int at = GoodsAt(q);
      if (at < 0) continue;
      TSums& s = sums_[size_t(at)];
      s.f.q[opening ? shape_.opening : shape_.closing] += q.Double(1);
      s.present = true;
    }
  }

  // A line's two values and the figures they feed.
  struct TLine {
    int place;  // the goods' place in the sheet
    int docAt;  // its document in docs_
    qint8 fa, fb;
    double a, b;
  };
  void AddLine(TFigures& f, const TLine& l) const {
    f.q[l.fa] += l.a;
    if (moneyB_)
      f.m[l.fb] += Money(l.b);
    else
      f.q[l.fb] += l.b;
  }

  void ReadMoves(Tdm& db, const TVedomostOptions& o) {
    const TSqlText sql = MovesQuery(o);
    const bool sales = o.Kind == TVedomostOptions::Sales;
    moneyB_ = sales;
    TPreparedSQL q(db, sql.Sql);
    q.Open(sql.Params);
    while (q.Next()) {
      const int at = GoodsAt(q);
      if (at < 0) continue;
      TLine l{goodsPlace_[size_t(at)], -1, 1, 2, q.Double(1), q.Double(2)};
      if (sales) {
        // Quantity and sum of the kind: figures 2 + 2 × kind and the next.
        l.fa = qint8(2 + 2 * q.Int64(5));
        l.fb = qint8(l.fa + 1);
      }
      if (!o.ByDocs) {
        TSums& s = sums_[size_t(at)];
        AddLine(s.f, l);
        s.present = true;
        continue;
      }
      // A document's lines come together.
      if (const qint64 doc = q.Int64(3); docs_.empty() || doc != docs_.back().id)
        docs_.push_back({doc, q.Int64(4), q.IsNull(6) ? QVariant() : QVariant(q.Text(6)), int(q.Int64(5))});
      l.docAt = int(docs_.size()) - 1;
      lines_.push_back(l);
    }
    // By the goods' place, keeping the date order within a goods.
    std::vector<size_t> start(byPlace_.size() + 1, 0);
    for (const TLine& l : lines_) ++start[size_t(l.place) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<TLine> sorted(lines_.size());
    for (const TLine& l : lines_) sorted[start[size_t(l.place)]++] = l;
    lines_ = std::move(sorted);
  }

  struct TSums {
    TFigures f;  // the rests, and without documents the movements
    bool present = false;
  };
  struct TDoc {
    qint64 id, date;
    QVariant num;
    int tip;
  };
  bool moneyB_ = false;                      // a line's second value is money
  int codeColumn_ = -1;                      // the code column shown
  std::vector<TGoods> goodsList_;            // in the name order
  std::vector<TGroupColumns> groups_;
  QHash<qint64, int> goodsAt_;               // a goods' index by its id, when ids are sparse
  std::vector<int> goodsById_;               // the same by id as an index, when ids are dense
  std::vector<int> goodsPlace_;              // each goods' place in the sheet
  std::vector<int> byPlace_;                 // the goods at each place
  std::vector<TSums> sums_;                  // per goods
  std::vector<TLine> lines_;                 // with documents: by place, date and document
  std::vector<TDoc> docs_;
  // Reading: the place and goods, the next line and the end of the goods'.
  int place_ = -1, goods_ = 0;
  size_t line_ = 0, lineEnd_ = 0;
  // The row: its figures and document (docAt_ -1: the goods' own row).
  TFigures figures_;
  int docAt_ = -1;
};

}  // namespace

void PrepareVedomost(const QString& orgId, const QStringList& podrIds, qint64 start, qint64 end,
                     const QString& goodsId, bool renumberGroups) {
  TUnitOfWork uow;
  bool changed = renumberGroups && RenumberGoodsGroups();
  changed = RecalcSnapshots(orgId, podrIds, {start - kDay, end}, goodsId) || changed;
  if (changed)
    uow.Commit();
  else
    uow.Release();
}

bool FillVedomost(TPreparedSQL& q, const TVedomostOptions& o,
                  const std::function<void(const TVedomostLine&)>& out) {
  TQueryRows rows(q, ShapeOf(o));
  return TVedomostFiller(o, out).Fill(rows);
}

bool MakeVedomost(Tdm& db, const TVedomostOptions& o, const std::function<void(const TVedomostLine&)>& out) {
  TOrderedRows rows(db, o);
  return TVedomostFiller(o, out).Fill(rows);
}

std::vector<TSqlText> VedomostStatements(const TVedomostOptions& o) {
  return {GoodsQuery(o), RestsQuery(o, true), RestsQuery(o, false), MovesQuery(o)};
}
