#include "reports/journal.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/collation_ru.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"

namespace {

// The period's detail rows in one statement, by day: cost follows the rows,
// not the days, and a day's sums are made from the rows as they are read.
// Only documents dated at a day's start belong to a day.
const QString kDetailSql = QStringLiteral(
    "SELECT DOC.DATE AS DATE, GOODS.NAME AS NAME, GOODS.VID AS VID, GOODS.VOLUME AS VOLUME,"
    " DOC_TABLE.AMOUNT AS AMOUNT, GOODS.ID AS GOODS_ID"
    " FROM DOC INNER JOIN DOC_TABLE ON DOC.ID=DOC_TABLE.DOC INNER JOIN GOODS ON GOODS.ID=DOC_TABLE.GOODS"
    " WHERE DOC.TIP=2 AND GOODS.VID IN (%s) AND DOC.ORG=%s AND DOC.DATE>=%d AND DOC.DATE<=%d"
    " AND (%s OR (DOC.PODR=%s)) ORDER BY DOC.DATE, DOC.ID, DOC_TABLE.NUM");
const QString kWriteOffSql = QStringLiteral(
    "SELECT 0 AS vid, num, date, data, id FROM utm_tts WHERE status=3 AND vid=3 AND org=%s AND date>=%d"
    " AND date<=%d AND (%s OR (podr=%s)) UNION ALL SELECT 1 AS vid, num, date, data, id FROM utm_mu WHERE status=3"
    " AND vid=1 AND org=%s AND date>=%d AND date<=%d AND (%s OR (podr=%s)) ORDER BY date, id");

constexpr qint64 kDay = 86400;

QString Cell(const TPreparedSQL& q, int column) { return ReportValueText(q.Value(column)); }

const QString kSale = QStringLiteral("Реализация");

QString ValueAt(const TNode* node, const QString& path) { return NodeValueAt(node, path); }


// SQL's SUM over values added one at a time, as SQLite adds them: whole
// numbers exactly while every value is one, then in double precision; a
// text (or blob) read as SQLite reads it for a number; NULLs left out.
class TSqlSum {
 public:
  void Add(const QVariant& v) {
    switch (v.typeId()) {
      case QMetaType::UnknownType: return;
      case QMetaType::LongLong: AddWhole(v.toLongLong()); return;
      case QMetaType::Double: AddReal(v.toDouble()); return;
      case QMetaType::QByteArray: AddText(v.toByteArray(), false); return;
      default: AddText(v.toString().toUtf8(), true);
    }
  }
  // What SUM gives: NULL without a value, else a whole number or a real.
  // An overflow of whole numbers raises as the statement does.
  QVariant Value() const {
    if (count_ == 0) return QVariant();
    if (overflow_) throw EDatabaseError(QStringLiteral("integer overflow"));
    return approx_ ? QVariant(real_) : QVariant(whole_);
  }

 private:
  void AddWhole(qint64 v) {
    ++count_;
    real_ += double(v);
    if (!approx_ && !overflow_ && __builtin_add_overflow(whole_, v, &whole_)) approx_ = overflow_ = true;
  }
  void AddReal(double v) {
    ++count_;
    real_ += v;
    approx_ = true;
  }
  // A text that is all one number (spaces around it allowed) counts as that
  // number, whole when it has no point or exponent and fits; otherwise (and
  // a blob always) its leading number, or 0, as a real.
  void AddText(const QByteArray& t, bool text) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && space(t[i])) ++i;
    const qsizetype start = i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0;
    bool whole = true;
    for (; i < n && digit(t[i]); ++i) ++digits;
    if (i < n && t[i] == '.') {
      whole = false;
      for (++i; i < n && digit(t[i]); ++i) ++digits;
    }
    if (digits > 0 && i < n && (t[i] == 'e' || t[i] == 'E')) {
      qsizetype e = i + 1;
      if (e < n && (t[e] == '+' || t[e] == '-')) ++e;
      if (e < n && digit(t[e])) {
        whole = false;
        for (i = e; i < n && digit(t[i]); ++i) {
        }
      }
    }
    const QByteArray number = t.mid(start, i - start);
    while (i < n && space(t[i])) ++i;
    const double value = digits > 0 ? number.toDouble() : 0;
    if (!text || digits == 0 || i < n) return AddReal(value);
    bool fits = false;
    const qint64 v = whole ? number.toLongLong(&fits) : 0;
    if (whole && fits) return AddWhole(v);
    AddReal(value);
  }

  double real_ = 0;
  qint64 whole_ = 0, count_ = 0;
  bool approx_ = false, overflow_ = false;
};

// A day's quantities by key (kind code or name), in key order.
class TDaySums {
 public:
  void Add(const QString& key, const QString& quantity) {
    auto it = sums_.find(key);
    if (it == sums_.end())
      sums_.insert(key, quantity);
    else
      *it = FloatToStrG(TextToFloatDef(*it, -1) + TextToFloatDef(quantity, -1));
  }
  const QMap<QString, QString>& Sums() const { return sums_; }

 private:
  QMap<QString, QString> sums_;
};

class TJournalMaker {
 public:
  TJournalMaker(Tdm& db, const TJournalOptions& o, const std::function<void(const TJournalLine&)>& out)
      : db_(db), o_(o), out_(out), num_(o.FirstNum) {
    codes_ = JournalKindCodes(o.Alco, o.Pivo);
    for (const QString& c : codes_.split(QLatin1Char(','), Qt::SkipEmptyParts)) codeSet_.insert(c.trimmed());
  }

  void Run() {
    if (!o_.From.isValid() || !o_.To.isValid() || o_.From > o_.To) return;
    const qint64 from = DateToUnix(o_.From), to = DateToUnix(o_.To);
    if (o_.Egais)
      EgaisPeriod(from, to);
    else
      SalesPeriod(from, to);
  }

 private:
  // A statement of the period, opened; true when it has a first row.
  bool Open(TPreparedSQL& st, const TSqlText& sql) {
    st.Open(sql.Params);
    return st.Next();
  }

  void DayTotal(double q) {
    if (q > 0) OutTotal(TJournalLine::DayTotal, QStringLiteral("Итого по количеству (штук)"), FloatToStrG(q));
  }

  void Detail(qint64 date, const QString& name, const QString& vid, const QString& volume, const QString& amount) {
    // The line's texts are views of what the maker holds: its number is
    // written into one buffer (a year has hundreds of thousands of lines),
    // and a day's lines share one text of its date.
    TJournalLine l;
    l.Num = SetNumber(num_++);
    if (date != textDate_ || dateText_.isEmpty()) {
      textDate_ = date;
      dateText_ = UnixToDateText(date);
    }
    l.Date = dateText_;
    l.Name = name;
    l.Vid = vid;
    l.Volume = volume;
    l.Amount = amount;
    out_(l);
  }

  // The number's decimal text, in the maker's buffer.
  QStringView SetNumber(qint64 n) {
    char16_t* const end = numText_ + std::size(numText_);
    char16_t* at = end;
    quint64 u = n < 0 ? 0 - quint64(n) : quint64(n);
    do {
      *--at = char16_t(u'0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (n < 0) *--at = u'-';
    return QStringView(at, end - at);
  }

  // A value's text as the journal shows it; the few whole quantities a
  // journal has are made once.
  const QString& ValueText(const QVariant& v) {
    if (const int n = KeptWhole(v); n >= 0) {
      QString& kept = wholeTexts_[size_t(n)];
      if (kept.isNull()) kept = QString::number(n);  // a whole real's shortest text is the same
      return kept;
    }
    valueText_ = ReportValueText(v);
    return valueText_;
  }
  // The value as one of the kept whole numbers, or -1.
  static int KeptWhole(const QVariant& v) {
    if (v.typeId() == QMetaType::LongLong) {
      const qint64 n = v.toLongLong();
      return n >= 0 && n < kKeptWhole ? int(n) : -1;
    }
    if (v.typeId() == QMetaType::Double) {
      const double d = v.toDouble();
      return d >= 0 && d < kKeptWhole && d == double(int(d)) && !std::signbit(d) ? int(d) : -1;
    }
    return -1;
  }

  void OutTotal(TJournalLine::Kind kind, QStringView caption, QStringView amount) {
    TJournalLine l;
    l.kind = kind;
    l.Caption = caption;
    l.Amount = amount;
    out_(l);
  }

  // The detail lines in one statement over the period; each day's sums by
  // kind and by name are added up from its lines, as the SQL's SUM would
  // add them, and given in the order its GROUP BY would
  // (kind codes as text; names by the collation RU, equal names as one,
  // shown as first met).
  void SalesPeriod(qint64 from, qint64 to) {
    const QList<SqlArg> args = {SqlArg::Trusted(codes_), NullIfEmpty(o_.OrgId), from, to,
                                SqlArg::Trusted(o_.AllPodr ? "1" : "0"), NullIfEmpty(o_.PodrId)};
    const TSqlText sql = db_.FormatSQL(kDetailSql, args);
    TPreparedSQL detail(db_, sql.Sql);
    bool more = Open(detail, sql);
    // The rows are read a run of whole days at a time, then made into
    // lines: reading and filling in turns over a long period would have
    // each push the other's memory out of the processor's caches.
    constexpr size_t kRun = 32768, kAhead = 8;
    std::vector<TRead> run;
    while (more) {
      run.clear();
      while (more && run.size() < kRun) {
        const qint64 day = detail.Int64(0);
        if (day % kDay != 0) {
          while ((more = detail.Next()) && detail.Int64(0) == day) {
          }
          continue;
        }
        for (; more && detail.Int64(0) == day; more = detail.Next())
          run.push_back({day, GoodsOf(detail), detail.Value(4)});
      }
      for (size_t i = 0; i < run.size();) {
        const qint64 day = run[i].day;
        double q = 0;
        for (; i < run.size() && run[i].day == day; ++i) {
          // The goods of the lines ahead are asked of memory now: with tens
          // of thousands of goods their records are rarely in the cache.
          if (i + kAhead < run.size()) __builtin_prefetch(&goods_[size_t(run[i + kAhead].goods)]);
          if (i + kAhead / 2 < run.size()) __builtin_prefetch(goods_[size_t(run[i + kAhead / 2].goods)].name.constData());
          const QVariant& value = run[i].value;
          TGoods& g = goods_[size_t(run[i].goods)];
          const QString& amount = ValueText(value);
          Detail(day, g.name, g.vid, g.volume, amount);
          // A small whole number's text reads back as the number itself.
          const int whole = KeptWhole(value);
          q += whole >= 0 ? double(whole) : TextToFloatDef(amount, -1);
          KindSum(g.vid).Add(value);
          NameSum(g).Add(value);
        }
        DaySums();
        DayTotal(q);
      }
    }
  }
  // A row as read: its day, goods and quantity.
  struct TRead {
    qint64 day;
    int goods;  // in goods_
    QVariant value;
  };

  // A day's sum of a kind code.
  TSqlSum& KindSum(const QString& vid) {
    for (auto& k : kinds_)
      if (k.code == vid) return k.sum;
    kinds_.push_back({vid, KindCaption(vid), TSqlSum()});
    return kinds_.back().sum;
  }

  // "Итого по коду " and the code, made once per code.
  const QString& KindCaption(const QString& vid) {
    auto it = kindCaptions_.constFind(vid);
    if (it == kindCaptions_.constEnd()) it = kindCaptions_.insert(vid, QStringLiteral("Итого по коду ") + vid);
    return *it;
  }

  // A goods' texts as the journal shows them and its name's class, read
  // from its first line: the period's statement gives the same for each.
  struct TGoods {
    QString name, vid, volume;
    int cls;
    QString caption;  // of its name's total, made when first needed
  };
  int GoodsOf(const TPreparedSQL& detail) {
    const qint64 id = detail.Int64(5);
    // Ids as the database gives them, from 1 up, are places in a table (a
    // hash lookup a line costs more at tens of thousands of goods); others
    // are looked up.
    const bool small = id >= 0 && id < kSmallIds;
    if (small && size_t(id) < goodsById_.size() && goodsById_[size_t(id)] >= 0) return goodsById_[size_t(id)];
    if (!small)
      if (const auto it = goodsAt_.constFind(id); it != goodsAt_.constEnd()) return *it;
    TGoods g{Cell(detail, 1), Cell(detail, 2), Cell(detail, 3), 0, QString()};
    if (!detail.IsNull(1)) g.cls = NameClass(g.name);  // else 0: NULL, before every name
    goods_.push_back(std::move(g));
    const int at = int(goods_.size()) - 1;
    if (small) {
      if (size_t(id) >= goodsById_.size()) goodsById_.resize(size_t(id) + 1, -1);
      goodsById_[size_t(id)] = at;
    } else {
      goodsAt_.insert(id, at);
    }
    return at;
  }

  // The class of a name: names equal by the collation share one (from 1).
  int NameClass(const QString& name) {
    auto known = classOf_.constFind(name);
    if (known == classOf_.constEnd()) {
      const auto [at, added] = classByKey_.emplace(RuCollator().sortKey(name), int(classKeys_.size()) + 1);
      if (added) {
        classKeys_.push_back(&at->first);
        ranksStale_ = true;
      }
      known = classOf_.insert(name, at->second);
    }
    return *known;
  }

  // A day's sum of a goods' name: names equal by the collation share it,
  // shown as first met.
  TSqlSum& NameSum(TGoods& g) {
    if (size_t(g.cls) >= slotOf_.size()) slotOf_.resize(size_t(g.cls) + 1, -1);
    int& slot = slotOf_[size_t(g.cls)];
    if (slot < 0) {
      slot = int(names_.size());
      if (g.caption.isNull()) g.caption = QStringLiteral("Итого по наименованию ") + g.name;
      names_.push_back({g.cls, &g.caption, TSqlSum()});
    }
    return names_[size_t(slot)].sum;
  }

  // The day's sums by kind, then by name; then they are cleared.
  void DaySums() {
    std::sort(kinds_.begin(), kinds_.end(), [](const TKindSum& a, const TKindSum& b) { return a.code < b.code; });
    for (const TKindSum& k : kinds_) OutTotal(TJournalLine::KindTotal, k.caption, ValueText(k.sum.Value()));
    kinds_.clear();
    // The classes' places in the collation's order, from the ordered map
    // of their keys, made anew only when new names came.
    if (ranksStale_) {
      rank_.assign(classKeys_.size() + 1, 0);
      int place = 0;
      for (const auto& [key, cls] : classByKey_) rank_[size_t(cls)] = ++place;  // 0 stays NULL's, before all
      ranksStale_ = false;
    }
    std::sort(names_.begin(), names_.end(),
              [this](const TNameSum& a, const TNameSum& b) { return rank_[size_t(a.cls)] < rank_[size_t(b.cls)]; });
    for (const TNameSum& n : names_) {
      OutTotal(TJournalLine::NameTotal, *n.caption, ValueText(n.sum.Value()));
      slotOf_[size_t(n.cls)] = -1;
    }
    names_.clear();
  }

  // The period's accepted write-offs in one statement, by date: a day's
  // sums are given when its last write-off is read.
  void EgaisPeriod(qint64 from, qint64 to) {
    const QList<SqlArg> place = {NullIfEmpty(o_.OrgId), from, to, SqlArg::Trusted(o_.AllPodr ? "1" : "0"),
                                 NullIfEmpty(o_.PodrId)};
    const TSqlText sql = db_.FormatSQL(kWriteOffSql, place + place);
    TPreparedSQL r(db_, sql.Sql);
    bool more = Open(r, sql);
    while (more) {
      const qint64 day = r.Int64(2);
      double q = 0;
      TDaySums kinds, names;
      for (; more && r.Int64(2) == day; more = r.Next())
        if (day % kDay == 0) WriteOff(r, day, q, kinds, names);
      for (auto it = kinds.Sums().cbegin(); it != kinds.Sums().cend(); ++it)
        OutTotal(TJournalLine::KindTotal, QString(QStringLiteral("Итого по коду ") + it.key()), it.value());
      for (auto it = names.Sums().cbegin(); it != names.Sums().cend(); ++it)
        OutTotal(TJournalLine::NameTotal, QString(QStringLiteral("Итого по наименованию ") + it.key()), it.value());
      DayTotal(q);
    }
  }

  void WriteOff(const TPreparedSQL& r, qint64 date, double& q, TDaySums& kinds, TDaySums& names) {
    sales_.Read(r, date, o_.Alco, QStringLiteral("отчет"), [&](const TEgaisSale& s) {
      const QString vcode = ValueAt(s.Product, QStringLiteral("ProductVCode"));
      // A position counts by its kind code; a mark is alcohol.
      if (!s.ByMark && !codeSet_.contains(vcode)) return;
      const QString name = ValueAt(s.Product, QStringLiteral("FullName"));
      const QString quantity = s.ByMark ? QStringLiteral("1") : s.Quantity;
      Detail(date, name, vcode, ValueAt(s.Product, QStringLiteral("Capacity")), quantity);
      q += TextToFloatDef(quantity, -1);
      kinds.Add(vcode, quantity);
      names.Add(name, quantity);
    });
  }

  // The day's sums by kind code, in the order first met.
  struct TKindSum {
    QString code, caption;
    TSqlSum sum;
  };
  std::vector<TKindSum> kinds_;
  QHash<QString, QString> kindCaptions_;
  // Names by the collation: each text's class (1 on; 0 is NULL), the
  // classes by sort key, each class's key, and the day's sum of a class.
  struct TKeyLess {
    bool operator()(const QCollatorSortKey& a, const QCollatorSortKey& b) const { return a.compare(b) < 0; }
  };
  struct TNameSum {
    int cls;
    const QString* caption;  // of the name shown, the first met today: its goods' own
    TSqlSum sum;
  };
  std::vector<TGoods> goods_;  // as first met in the period's statement
  static constexpr qint64 kSmallIds = 1 << 22;
  std::vector<int> goodsById_;  // by a small id: the place in goods_, -1 when not met
  QHash<qint64, int> goodsAt_;  // by another id
  QHash<QString, int> classOf_;
  std::map<QCollatorSortKey, int, TKeyLess> classByKey_;
  std::vector<const QCollatorSortKey*> classKeys_;
  std::vector<int> rank_;  // per class: its place by the collation (NULL's 0 first)
  bool ranksStale_ = false;
  std::vector<int> slotOf_;  // per class: its place in names_, -1 when none today
  std::vector<TNameSum> names_;

  TEgaisSalesReader sales_;
  Tdm& db_;
  const TJournalOptions& o_;
  const std::function<void(const TJournalLine&)>& out_;
  int num_;
  qint64 textDate_ = 0;
  QString dateText_;
  char16_t numText_[24];
  static constexpr int kKeptWhole = 1000;
  std::vector<QString> wholeTexts_ = std::vector<QString>(kKeptWhole);
  QString valueText_;
  QString codes_;
  QSet<QString> codeSet_;
};

}  // namespace

QString NodeValueAt(const TNode* node, const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  if (node && slash >= 0) node = node->FindNode(path.left(slash));
  return node ? node->GetValue(path.mid(slash + 1)) : QString();
}

TEgaisSalesReader::TEgaisSalesReader() = default;
TEgaisSalesReader::~TEgaisSalesReader() = default;

void TEgaisSalesReader::Read(const TPreparedSQL& r, qint64 date, bool marks, const QString& lostIn,
                             const std::function<void(const TEgaisSale&)>& out) {
  const bool shop = r.Int64(0) == 0;
  if (!shop && !marks) return;
  std::unique_ptr<TNode> act;
  try {
    act = TNode::CreateFromBlob(TNodeClass(shop ? "TN_AWR" : "TN_AWRv3"), r.Value(3).toByteArray(), false, false);
  } catch (const Exception&) {
    ShowMsgFmt(QStringLiteral("Не удалось прочитать списание № %s от %s. Продажи, зафиксированные в этом документе "
                              "не были включены в %s!"),
               Cell(r, 1), UnixToDateText(date), shop ? lostIn : QStringLiteral("отчет"));
    return;
  }
  const QString root = shop ? QStringLiteral("Document/ActWriteOffShop_v2") : QStringLiteral("Document/ActWriteOff_v3");
  if (ValueAt(act.get(), root + QStringLiteral("/Header/TypeWriteOff")) != kSale) return;
  TNode* content = act->FindNode(root + QStringLiteral("/Content"));
  if (!content) return;
  for (TNodeIterator it = content->GetIterator(QStringLiteral("Position")); it.Next();) {
    TEgaisSale s;
    s.Quantity = it.GetValue(QStringLiteral("Quantity"));
    s.SumSale = it.GetValue(QStringLiteral("SumSale"));
    TNode* info = it.FindNode(QStringLiteral("MarkCodeInfo"));
    if (shop) {
      if (!it.GetValue(QStringLiteral("Alccode")).isEmpty()) continue;
      s.Product = it.FindNode(QStringLiteral("Product"));
      s.AlcCode = ValueAt(s.Product, QStringLiteral("AlcCode"));
      s.HasMarkInfo = info != nullptr;
      // Every MarkCode of the list, as many as it holds.
      if (info)
        for (int i = 0; i < info->ElemNames.Count(); ++i)
          if (info->ElemNames.At(i).section(QLatin1Char(':'), -1).compare(QLatin1String("MarkCode"), Qt::CaseInsensitive) == 0)
            s.Marks << info->ElemValues.At(i);
      out(s);
      continue;
    }
    if (!info) continue;
    s.ByMark = true;
    const QString document = QStringLiteral("Списание № ") + Cell(r, 1) + QStringLiteral(" от ") + UnixToDateText(date);
    for (TNode* amc : GetMarkNodes(info)) {
      if (!amc) continue;
      s.Marks = QStringList{amc->Text};
      s.Product = MarkCard(amc->Text, document, s.AlcCode);
      if (s.Product) out(s);
    }
  }
}

const TNode* TEgaisSalesReader::MarkCard(const QString& mark, const QString& document, QString& alccode) {
  alccode = GetMarkAlccode(mark);
  if (alccode.isEmpty()) {
    AddMessageFmt(QStringLiteral("Не удалось определить алкокод товара для марки %s из документа %s!"), mark, document);
    return nullptr;
  }
  auto it = cards_.constFind(alccode);
  if (it == cards_.constEnd()) {
    std::unique_ptr<TNode> product;
    it = cards_.insert(alccode, LoadUtmProduct(alccode, product) ? std::shared_ptr<TNode>(std::move(product))
                                                                  : std::shared_ptr<TNode>());
  }
  if (!*it)
    AddMessageFmt(
        QStringLiteral("Не найдена информация о товаре с алкокодом %s. Сделайте запрос об этом товаре в ЕГАИС!"),
        alccode);
  return it->get();
}

QString JournalKindCodes(bool alco, bool pivo) {
  if (alco && pivo) return GetAllKindCodes();
  if (alco) return GetForm11KindCodesAll();
  if (pivo) return GetForm12KindCodesNo260();
  return QString();
}

void MakeJournal(Tdm& db, const TJournalOptions& options, const std::function<void(const TJournalLine&)>& out) {
  TJournalMaker(db, options, out).Run();
}

QString FloatToStrOrEmpty(double value) { return value == 0 ? QString() : FloatToStrG(value); }

void FloatToStrOrEmpty(double value, QString& into) {
  if (value != 0)
    FloatToStrG(value, into);
  else if (into.isDetached())
    into.resize(0);  // its room kept for the next row's
  else
    into.clear();
}

QString ReportValueText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType: return QString();
    // The C locale's 'g' with 15 digits, which FloatToStrG writes without the locale's machinery.
    case QMetaType::Double: return FloatToStrG(v.toDouble());
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}
