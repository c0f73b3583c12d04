#include "reports/journal.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <limits>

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

// The period's rows in one statement each, by day: cost follows the rows,
// not the days. Only documents dated at a day's start belong to a day.
const QString kFrom = QStringLiteral(
    " FROM DOC INNER JOIN DOC_TABLE ON DOC.ID=DOC_TABLE.DOC INNER JOIN GOODS ON GOODS.ID=DOC_TABLE.GOODS"
    " WHERE DOC.TIP=2 AND GOODS.VID IN (%s) AND DOC.ORG=%s AND DOC.DATE>=%d AND DOC.DATE<=%d"
    " AND (%s OR (DOC.PODR=%s))");
const QString kDetailSql =
    QStringLiteral("SELECT DOC.DATE AS DATE, GOODS.NAME AS NAME, GOODS.VID AS VID, GOODS.VOLUME AS VOLUME,"
                   " DOC_TABLE.AMOUNT AS AMOUNT") +
    kFrom + QStringLiteral(" ORDER BY DOC.DATE, DOC.ID, DOC_TABLE.NUM");
const QString kKindSql = QStringLiteral(
                             "SELECT DOC.DATE AS DATE, GOODS.VID AS VID, SUM(DOC_TABLE.AMOUNT) AS AM_ITOGO") +
                         kFrom + QStringLiteral(" GROUP BY DOC.DATE, GOODS.VID ORDER BY DOC.DATE, GOODS.VID");
const QString kNameSql = QStringLiteral(
                             "SELECT DOC.DATE AS DATE, GOODS.NAME AS NAME, SUM(DOC_TABLE.AMOUNT) AS AMOUNT") +
                         kFrom + QStringLiteral(" GROUP BY DOC.DATE, GOODS.NAME ORDER BY DOC.DATE, GOODS.NAME");
const QString kWriteOffSql = QStringLiteral(
    "SELECT 0 AS vid, num, date, data, id FROM utm_tts WHERE status=3 AND vid=3 AND org=%s AND date>=%d"
    " AND date<=%d AND (%s OR (podr=%s)) UNION ALL SELECT 1 AS vid, num, date, data, id FROM utm_mu WHERE status=3"
    " AND vid=1 AND org=%s AND date>=%d AND date<=%d AND (%s OR (podr=%s)) ORDER BY date, id");

constexpr qint64 kDay = 86400;

QString Cell(const TPreparedSQL& q, int column) { return ReportValueText(q.Value(column)); }

const QString kSale = QStringLiteral("Реализация");

QString ValueAt(const TNode* node, const QString& path) { return NodeValueAt(node, path); }

TJournalLine Total(TJournalLine::Kind kind, const QString& caption, const QString& amount) {
  TJournalLine l;
  l.kind = kind;
  l.Caption = caption;
  l.Amount = amount;
  return l;
}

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
    if (q > 0) out_(Total(TJournalLine::DayTotal, QStringLiteral("Итого по количеству (штук)"), FloatToStrG(q)));
  }

  void Detail(qint64 date, const QString& name, const QString& vid, const QString& volume, const QString& amount) {
    TJournalLine l;
    l.Num = QString::number(num_++);
    // A day's lines share one text of its date.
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

  // The detail lines and the two sums, each read once over the period and
  // walked side by side day after day (every statement leads with the date).
  void SalesPeriod(qint64 from, qint64 to) {
    const QList<SqlArg> args = {SqlArg::Trusted(codes_), NullIfEmpty(o_.OrgId), from, to,
                                SqlArg::Trusted(o_.AllPodr ? "1" : "0"), NullIfEmpty(o_.PodrId)};
    const TSqlText detailSql = db_.FormatSQL(kDetailSql, args), kindSql = db_.FormatSQL(kKindSql, args),
                   nameSql = db_.FormatSQL(kNameSql, args);
    TPreparedSQL detail(db_, detailSql.Sql), kinds(db_, kindSql.Sql), names(db_, nameSql.Sql);
    bool d = Open(detail, detailSql), k = Open(kinds, kindSql), n = Open(names, nameSql);
    while (d || k || n) {
      qint64 day = std::numeric_limits<qint64>::max();
      if (d) day = detail.Int64(0);
      if (k) day = std::min(day, kinds.Int64(0));
      if (n) day = std::min(day, names.Int64(0));
      const bool counted = day % kDay == 0;
      double q = 0;
      for (; d && detail.Int64(0) == day; d = detail.Next()) {
        if (!counted) continue;
        const QString amount = Cell(detail, 4);
        Detail(day, Cell(detail, 1), Cell(detail, 2), Cell(detail, 3), amount);
        q += TextToFloatDef(amount, -1);
      }
      for (; k && kinds.Int64(0) == day; k = kinds.Next())
        if (counted)
          out_(Total(TJournalLine::KindTotal, QStringLiteral("Итого по коду ") + Cell(kinds, 1), Cell(kinds, 2)));
      for (; n && names.Int64(0) == day; n = names.Next())
        if (counted)
          out_(Total(TJournalLine::NameTotal, QStringLiteral("Итого по наименованию ") + Cell(names, 1),
                     Cell(names, 2)));
      DayTotal(q);
    }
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
        out_(Total(TJournalLine::KindTotal, QStringLiteral("Итого по коду ") + it.key(), it.value()));
      for (auto it = names.Sums().cbegin(); it != names.Sums().cend(); ++it)
        out_(Total(TJournalLine::NameTotal, QStringLiteral("Итого по наименованию ") + it.key(), it.value()));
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

  TEgaisSalesReader sales_;
  Tdm& db_;
  const TJournalOptions& o_;
  const std::function<void(const TJournalLine&)>& out_;
  int num_;
  qint64 textDate_ = 0;
  QString dateText_;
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

QString ReportValueText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType: return QString();
    // The C locale's 'g' with 15 digits, which FloatToStrG writes without the locale's machinery.
    case QMetaType::Double: return FloatToStrG(v.toDouble());
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}
