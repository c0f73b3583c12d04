#include "reports/journal.h"

#include <QMap>
#include <QSet>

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

const QString kFrom = QStringLiteral(
    " FROM DOC INNER JOIN DOC_TABLE ON DOC.ID=DOC_TABLE.DOC INNER JOIN GOODS ON GOODS.ID=DOC_TABLE.GOODS"
    " WHERE DOC.TIP=2 AND GOODS.VID IN (%s) AND DOC.ORG=%s AND DOC.DATE=%d AND (%s OR (DOC.PODR=%s))");
const QString kDetailSql =
    QStringLiteral("SELECT GOODS.NAME AS NAME, GOODS.VID AS VID, DOC.DATE AS DATE, GOODS.VOLUME AS VOLUME,"
                   " DOC_TABLE.AMOUNT AS AMOUNT, DOC.PODR AS PODR") +
    kFrom + QStringLiteral(" ORDER BY DOC.DATE, DOC.ID, DOC_TABLE.NUM");
const QString kKindSql = QStringLiteral(
                             "SELECT GOODS.VID AS VID, SUM(GOODS.VOLUME*DOC_TABLE.AMOUNT) AS ITOGO,"
                             " SUM(DOC_TABLE.AMOUNT) AS AM_ITOGO") +
                         kFrom + QStringLiteral(" GROUP BY GOODS.VID ORDER BY GOODS.VID");
const QString kNameSql = QStringLiteral(
                             "SELECT GOODS.NAME AS NAME, GOODS.VID AS VID, SUM(DOC_TABLE.AMOUNT) AS AMOUNT,"
                             " SUM(GOODS.VOLUME*DOC_TABLE.AMOUNT) AS ITOGO") +
                         kFrom + QStringLiteral(" GROUP BY GOODS.NAME ORDER BY GOODS.NAME");
const QString kWriteOffSql = QStringLiteral(
    "SELECT 0 AS vid, num, date, data, id FROM utm_tts WHERE status=3 AND vid=3 AND org=%s AND date=%d"
    " AND (%s OR (podr=%s)) UNION ALL SELECT 1 AS vid, num, date, data, id FROM utm_mu WHERE status=3 AND vid=1"
    " AND org=%s AND date=%d AND (%s OR (podr=%s)) ORDER BY date, id");

const QString kSale = QStringLiteral("Реализация");

// The value at a path of nodes ("Product/FullName"); empty when missing.
QString ValueAt(const TNode* node, const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  if (node && slash >= 0) node = node->FindNode(path.left(slash));
  return node ? node->GetValue(path.mid(slash + 1)) : QString();
}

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
    for (QDate d = o_.From; d.isValid() && d <= o_.To; d = d.addDays(1)) {
      double q = 0;
      const qint64 day = DateToUnix(d);
      if (o_.Egais)
        EgaisDay(day, q);
      else
        SalesDay(day, q);
      if (q > 0) out_(Total(TJournalLine::DayTotal, QStringLiteral("Итого по количеству (штук)"), FloatToStrG(q)));
    }
  }

 private:
  QList<SqlArg> Args(qint64 day) const {
    return {SqlArg::Trusted(codes_), NullIfEmpty(o_.OrgId), day, SqlArg::Trusted(o_.AllPodr ? "1" : "0"),
            NullIfEmpty(o_.PodrId)};
  }

  void Detail(qint64 date, const QString& name, const QString& vid, const QString& volume, const QString& amount) {
    TJournalLine l;
    l.Num = QString::number(num_++);
    l.Date = UnixToDateText(date);
    l.Name = name;
    l.Vid = vid;
    l.Volume = volume;
    l.Amount = amount;
    out_(l);
  }

  void SalesDay(qint64 day, double& q) {
    const QList<SqlArg> args = Args(day);
    TQueryPtr r = db_.OpenSQLFmt(kDetailSql, args);
    for (r->First(); !r->Eof(); r->Next()) {
      const QString amount = r->FieldByName(QStringLiteral("AMOUNT")).AsString();
      Detail(r->FieldByName(QStringLiteral("DATE")).AsLargeInt(), r->FieldByName(QStringLiteral("NAME")).AsString(),
             r->FieldByName(QStringLiteral("VID")).AsString(), r->FieldByName(QStringLiteral("VOLUME")).AsString(),
             amount);
      q += TextToFloatDef(amount, -1);
    }
    r = db_.OpenSQLFmt(kKindSql, args);
    for (r->First(); !r->Eof(); r->Next())
      out_(Total(TJournalLine::KindTotal, QStringLiteral("Итого по коду ") + r->FieldByName("VID").AsString(),
                 r->FieldByName(QStringLiteral("AM_ITOGO")).AsString()));
    r = db_.OpenSQLFmt(kNameSql, args);
    for (r->First(); !r->Eof(); r->Next())
      out_(Total(TJournalLine::NameTotal,
                 QStringLiteral("Итого по наименованию ") + r->FieldByName(QStringLiteral("NAME")).AsString(),
                 r->FieldByName(QStringLiteral("AMOUNT")).AsString()));
  }

  // The write-off read as its class; nullptr (and the message shown) when
  // it cannot be read.
  static std::unique_ptr<TNode> ReadWriteOff(const char* cls, const TQuery& r) {
    try {
      return TNode::CreateFromBlob(TNodeClass(cls), r.FieldByName(QStringLiteral("data")).AsBlob(), false, false);
    } catch (const Exception&) {
      ShowMsgFmt(QStringLiteral("Не удалось прочитать списание № %s от %s. Продажи, зафиксированные в этом документе "
                                "не были включены в отчет!"),
                 r.FieldByName(QStringLiteral("num")).AsString(),
                 UnixToDateText(r.FieldByName(QStringLiteral("date")).AsLargeInt()));
      return nullptr;
    }
  }

  void EgaisDay(qint64 day, double& q) {
    TDaySums kinds, names;
    QList<SqlArg> args = Args(day).mid(1);
    args += args;
    TQueryPtr r = db_.OpenSQLFmt(kWriteOffSql, args);
    for (r->First(); !r->Eof(); r->Next()) {
      const qint64 date = r->FieldByName(QStringLiteral("date")).AsLargeInt();
      if (r->FieldByName(QStringLiteral("vid")).AsInteger() == 0) {
        std::unique_ptr<TNode> act = ReadWriteOff("TN_AWR", *r);
        if (!act || ValueAt(act.get(), QStringLiteral("Document/ActWriteOffShop_v2/Header/TypeWriteOff")) != kSale) continue;
        TNode* content = act->FindNode(QStringLiteral("Document/ActWriteOffShop_v2/Content"));
        if (!content) continue;
        for (TNodeIterator it = content->GetIterator(QStringLiteral("Position")); it.Next();) {
          if (!it.GetValue(QStringLiteral("Alccode")).isEmpty()) continue;
          const QString vcode = ValueAt(it.Current(), QStringLiteral("Product/ProductVCode"));
          if (!codeSet_.contains(vcode)) continue;
          const QString name = ValueAt(it.Current(), QStringLiteral("Product/FullName"));
          const QString quantity = it.GetValue(QStringLiteral("Quantity"));
          Detail(date, name, vcode, ValueAt(it.Current(), QStringLiteral("Product/Capacity")), quantity);
          q += TextToFloatDef(quantity, -1);
          kinds.Add(vcode, quantity);
          names.Add(name, quantity);
        }
      } else if (o_.Alco) {
        std::unique_ptr<TNode> act = ReadWriteOff("TN_AWRv3", *r);
        if (!act || ValueAt(act.get(), QStringLiteral("Document/ActWriteOff_v3/Header/TypeWriteOff")) != kSale) continue;
        TNode* content = act->FindNode(QStringLiteral("Document/ActWriteOff_v3/Content"));
        if (!content) continue;
        for (TNodeIterator it = content->GetIterator(QStringLiteral("Position")); it.Next();) {
          TNode* info = it.FindNode(QStringLiteral("MarkCodeInfo"));
          if (!info) continue;
          for (TNode* mark : GetMarkNodes(info)) MarkLine(mark, *r, date, q, kinds, names);
        }
      }
    }
    for (auto it = kinds.Sums().cbegin(); it != kinds.Sums().cend(); ++it)
      out_(Total(TJournalLine::KindTotal, QStringLiteral("Итого по коду ") + it.key(), it.value()));
    for (auto it = names.Sums().cbegin(); it != names.Sums().cend(); ++it)
      out_(Total(TJournalLine::NameTotal, QStringLiteral("Итого по наименованию ") + it.key(), it.value()));
  }

  void MarkLine(TNode* amc, const TQuery& r, qint64 date, double& q, TDaySums& kinds, TDaySums& names) {
    if (!amc) return;
    const QString mark = amc->Text;
    const QString alccode = GetMarkAlccode(mark);
    if (alccode.isEmpty()) {
      AddMessageFmt(QStringLiteral("Не удалось определить алкокод товара для марки %s из документа Списание № %s от %s!"),
                    mark, r.FieldByName(QStringLiteral("num")).AsString(), UnixToDateText(date));
      return;
    }
    std::unique_ptr<TNode> product;
    if (!LoadUtmProduct(alccode, product)) {
      AddMessageFmt(
          QStringLiteral("Не найдена информация о товаре с алкокодом %s. Сделайте запрос об этом товаре в ЕГАИС!"),
          alccode);
      return;
    }
    const QString name = product->GetValue(QStringLiteral("FullName"));
    const QString vcode = product->GetValue(QStringLiteral("ProductVCode"));
    Detail(date, name, vcode, product->GetValue(QStringLiteral("Capacity")), QStringLiteral("1"));
    q += 1;
    kinds.Add(vcode, QStringLiteral("1"));
    names.Add(name, QStringLiteral("1"));
  }

  Tdm& db_;
  const TJournalOptions& o_;
  const std::function<void(const TJournalLine&)>& out_;
  int num_;
  QString codes_;
  QSet<QString> codeSet_;
};

}  // namespace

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
