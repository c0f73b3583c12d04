#include "egais/marks.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <vector>

#include "core/datamodule.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "services/vendor_client.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"

namespace {

bool IsAlccode(const QString& s) {
  if (s.size() != 19) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// The vendor service knows the product code of a long mark by its id. Only a
// code of 19 digits is taken: an error page or a stray text is no product.
QString AskVendorAlccode(const QString& markId) {
  const THttpResponse r = TVendorClient(LongReadTimeout)
                              .Get(QStringLiteral("/ean/alcode_to_zorny"),
                                   {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()}, {QStringLiteral("id"), markId}});
  if (!r.Success()) return QString();
  const QString reply = QString::fromUtf8(r.Body).trimmed();
  return IsAlccode(reply) ? reply : QString();
}

// Characters 4 to 19 of a 68-character mark are the product code in base 36.
QString AlccodeFromShortMark(const QString& mark) {
  const QString part = mark.mid(3, 16);
  unsigned __int128 v = 0;
  for (QChar c : part) {
    int d;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) d = c.unicode() - 'A' + 10;
    else return QString();
    v = v * 36 + unsigned(d);
    // A code is a signed 64-bit number.
    if (v > static_cast<unsigned __int128>(INT64_MAX)) return QString();
  }
  return QString::number(qint64(v)).rightJustified(19, QLatin1Char('0'));
}

// The code of a mark in canonical form from what this program knows, without
// asking anyone: new_marks, the certificate marks, a short mark's own text.
QString LocalAlccode(const QString& mark, qint64 id, bool& askVendor) {
  askVendor = false;
  QString code = dm->GetFirstValueFmt("SELECT alccode FROM new_marks WHERE id=%s", {id}, QString());
  if (!code.isEmpty()) return code;
  code = dm->GetFirstValueFmt("SELECT alccode FROM marks_f2 WHERE marka=%s", {id}, QString());
  if (!code.isEmpty()) return code;
  if (mark.size() == 150) {
    askVendor = true;
    return QString();
  }
  return AlccodeFromShortMark(mark);
}

}  // namespace

bool IsMark150(const QString& text) { return FixMarkLayout(text).size() == 150; }

QString GetMarkById(const QString& id) {
  bool ok = false;
  const qint64 v = id.toLongLong(&ok);
  if (!ok) return QString();
  return dm->GetFirstValueFmt("SELECT marka FROM new_marks WHERE id=%s", {v}, QString());
}

QString GetMarkAlccode(const QString& text) {
  if (text.size() < 68) return QString();
  const QString mark = FixMarkLayout(text);
  const qint64 id = MarkIdValue(mark);
  bool askVendor = false;
  const QString code = LocalAlccode(mark, id, askVendor);
  return askVendor ? AskVendorAlccode(QString::number(id)) : code;
}

namespace {

// The sold marks being rebuilt: each mark once, with the document it left by.
// A returned mark is dropped and may be sold again later.
class TSoldMarks {
 public:
  enum TSource { Cheque, ShopWriteOff, MarkingWriteOff };

  explicit TSoldMarks(TMarkRegistrar& registrar) : registrar_(registrar) {
    TPreparedSQL known(*dm, QStringLiteral("SELECT id FROM new_marks"));
    known.Open();
    while (known.Next()) known_.insert(known.Value(0).toLongLong());
  }

  // The id of a mark, registered in new_marks when it is new.
  qint64 Meet(const QString& text, const std::function<QString(const QString&)>& alccodeOf) {
    const QString mark = FixMarkLayout(text);
    const qint64 id = MarkIdValue(mark);
    if (!known_.contains(id)) {
      known_.insert(id);
      registrar_.RegisterCanonical(mark, alccodeOf ? alccodeOf(mark) : QString());
    }
    return id;
  }
  void Sell(qint64 id, qint64 doc, TSource source) {
    if (index_.contains(id)) return;
    index_.insert(id, int(sold_.size()));
    sold_.push_back({id, doc, source});
  }
  void Return(qint64 id) {
    const auto it = index_.constFind(id);
    if (it == index_.cend()) return;
    sold_[*it].Returned = true;
    index_.erase(it);
  }
  void Write() {
    static const char* const columns[] = {"cheque_id", "awr_id", "mu_id"};
    for (int s = Cheque; s <= MarkingWriteOff; ++s) {
      TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO sold_marks (marka, %1) VALUES (?, ?)")
                                   .arg(QLatin1String(columns[s])));
      for (const TEntry& e : sold_)
        if (!e.Returned && e.Source == s) insert.Exec({e.Id, e.Doc});
    }
  }

 private:
  struct TEntry {
    qint64 Id;
    qint64 Doc;
    TSource Source;
    bool Returned = false;
  };
  TMarkRegistrar& registrar_;
  QSet<qint64> known_;
  QHash<qint64, int> index_;
  std::vector<TEntry> sold_;
};

std::unique_ptr<TNode> ReadDoc(const char* cls, const QVariant& data) {
  const QByteArray bytes = data.typeId() == QMetaType::QByteArray ? data.toByteArray() : data.toString().toUtf8();
  return TNode::CreateFromBlob(TNodeClass(cls), bytes, false, false);
}

}  // namespace

bool RecalcSoldMarks(QString& error) {
  try {
    RegisterUtmDocNodes();
    TUnitOfWork work;
    dm->ExecSQL(TSqlText("DELETE FROM sold_marks"), false);
    TMarkRegistrar registrar;
    TSoldMarks sold(registrar);

    // Cheques in date order: a return takes the mark back, a later sale
    // sells it again.
    TPreparedSQL cheques(*dm, QStringLiteral("SELECT id, data FROM utm_cheque ORDER BY date"));
    cheques.Open();
    while (cheques.Next()) {
      const qint64 doc = cheques.Value(0).toLongLong();
      const auto cheque = ReadDoc("TN_CHEQUE", cheques.Value(1));
      for (TNodeIterator it = cheque->GetIterator(QStringLiteral("Bottle")); it.Next();) {
        const qint64 id = sold.Meet(it.GetValue(QStringLiteral("barcode")), nullptr);
        if (it.GetValue(QStringLiteral("price")).contains(QLatin1Char('-')))
          sold.Return(id);
        else
          sold.Sell(id, doc, TSoldMarks::Cheque);
      }
    }

    // Accepted write-offs of the trading hall: one mark per position.
    ForEachMarkedPosition(QStringLiteral("SELECT id, data FROM utm_tts WHERE vid=3 AND status=3"), {}, "TN_AWR",
                          QStringLiteral("Document/ActWriteOffShop_v2/Content"),
                          [&](qint64 doc, const TNodeIterator& pos, TNode* info) {
                            TNode* product = pos.FindNode(QStringLiteral("Product"));
                            const QString alccode = product ? product->GetValue(QStringLiteral("AlcCode")) : QString();
                            const qint64 id = sold.Meet(info->GetValue(QStringLiteral("MarkCode")),
                                                        [&](const QString&) { return alccode; });
                            sold.Sell(id, doc, TSoldMarks::ShopWriteOff);
                          });

    // Accepted marking write-offs; the product of a new mark is looked up
    // here, never asked of the vendor (thousands of marks, one request each).
    const auto localCode = [](const QString& mark) {
      bool askVendor = false;
      return LocalAlccode(mark, MarkIdValue(mark), askVendor);
    };
    ForEachMarkedPosition(QStringLiteral("SELECT id, data FROM utm_mu WHERE vid=1 AND status=3"), {}, "TN_AWRv3",
                          QStringLiteral("Document/ActWriteOff_v3/Content"),
                          [&](qint64 doc, const TNodeIterator&, TNode* info) {
                            for (const TNode* amc : GetMarkNodes(info))
                              sold.Sell(sold.Meet(amc->Text, localCode), doc, TSoldMarks::MarkingWriteOff);
                          });

    sold.Write();
    work.Commit();
    TSettings::SetValue(kSettingRecalcSoldMarks, QStringLiteral("1"));
    return true;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    return false;
  }
}
