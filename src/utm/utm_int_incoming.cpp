// The incoming exchange: counting what waits in opt/out, then loading each
// known type in a fixed order, oldest document first, each through its
// handler, and deleting from the module what was stored.
#include <QSet>
#include <algorithm>

#include "core/datamodule.h"
#include "core/settings.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// A waiting document: its URL as listed (what requests use) and lower-cased
// (what handlers and stored rows get).
struct TListedDoc {
  QString Listed;
  QString Lower;
  QString Key;
};

// Numbers padded so that text order is numeric order (9 before 10 before
// 100); wide enough for any 64-bit id.
QString SortKey(const QString& lastPart) {
  const bool number =
      !lastPart.isEmpty() && std::all_of(lastPart.begin(), lastPart.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
      });
  return number ? lastPart.rightJustified(20, QLatin1Char('0')) : lastPart;
}

// The documents of one type (a part of the URL path equal to it) in the
// order of their ids.
QList<TListedDoc> DocsOfType(const TNode& list, const QString& type) {
  QList<TListedDoc> docs;
  QSet<QString> seen;  // a list of tens of thousands: no search per address
  for (const TNode* url : UtmListUrls(list)) {
    const QString lower = UtmLower(url->Text);
    const QStringList parts = lower.split(QLatin1Char('/'));
    if (!parts.contains(type)) continue;
    if (seen.contains(lower)) continue;
    seen.insert(lower);
    docs.append({url->Text, lower, SortKey(parts.last())});
  }
  std::stable_sort(docs.begin(), docs.end(), [](const TListedDoc& a, const TListedDoc& b) {
    return a.Key.compare(b.Key, Qt::CaseInsensitive) < 0;
  });
  return docs;
}

// Tickets that answer the queue's queries: nothing stores them.
bool IsQueueTicket(const TNode& tree) {
  const TNode* ticket = tree.FindNode(QStringLiteral("Document/Ticket"));
  if (!ticket) return false;
  const QString docType = ticket->GetValue(QStringLiteral("DocType"));
  return docType == QLatin1String("QueryResendDoc") || docType == QLatin1String("QueryRestBCode");
}

}  // namespace

QList<TUTM::TIncomingType> TUTM::IncomingTypes() {
  QList<TIncomingType> types;
  for (const TUtmDocFamily* family : UtmDocFamilies())
    for (const TUtmIncomingDoc& doc : family->Incoming) {
      const QString type = QString::fromLatin1(doc.Type);
      const auto it = installedHandlers_.constFind(type);
      TDocumentHandler handler;
      if (it != installedHandlers_.cend())
        handler = *it;
      else
        handler = [this, own = doc.Handler](TNode& tree, const QByteArray& stream, const QString& url) {
          return own(*this, tree, stream, url);
        };
      types.append({type, doc.NodeClass, std::move(handler)});
    }
  return types;
}

void TUTM::SetDocumentHandler(const QString& type, TDocumentHandler handler) {
  installedHandlers_.insert(UtmLower(type), std::move(handler));
}

void TUTM::CountIncoming(TIncomingCounts& counts) const {
  counts = TIncomingCounts();
  std::unique_ptr<TNode> list;
  if (!GetOutList(list)) return;
  for (const TNode* url : UtmListUrls(*list)) {
    const QString u = UtmLower(url->Text);
    // Substring tests in this order: a waybill ticket counts as a waybill.
    if (u.contains(QLatin1String("waybillact")))
      ++counts.Acts;
    else if (u.contains(QLatin1String("waybill")))
      ++counts.WayBills;
    else if (u.contains(QLatin1String("formbreginfo")) || u.contains(QLatin1String("form2reginfo")))
      ++counts.Registrations;
    else if (u.contains(QLatin1String("ticket")))
      ++counts.Tickets;
    else if (u.contains(QLatin1String("requestrepealwb")))
      ++counts.Repeals;
  }
}

bool TUTM::GetDocUrls(const QString& type, QStringList& urls) const {
  urls.clear();
  std::unique_ptr<TNode> list;
  if (!GetOutList(list)) return false;
  for (const TListedDoc& d : DocsOfType(*list, UtmLower(type))) urls.append(d.Lower);
  return true;
}

bool TUTM::ProcessDocs(bool deletion, const QString& type, const TDocumentHandler& handler,
                       const TNodeClass& nodeClass) {
  const TBusy busy(*this);
  // The list is read afresh for each type: what arrived meanwhile is taken too.
  std::unique_ptr<TNode> list;
  if (!GetOutList(list)) return false;
  const QList<TListedDoc> docs = DocsOfType(*list, UtmLower(type));
  list.reset();
  const bool tickets = UtmLower(type) == QLatin1String("ticket");
  bool result = true;
  QByteArray stream;
  for (qsizetype i = 0; i < docs.size(); ++i) {
    const TListedDoc& doc = docs[i];
    if (ExchangeExpired()) return false;
    if (!exchange_.isForever())
      ShowProgress(QStringLiteral("Загрузка из УТМ: %1, документ %2 из %3").arg(type).arg(i + 1).arg(docs.size()));
    // Fetched by the address as listed, so a module that minds letter case
    // finds it too.
    std::unique_ptr<TNode> tree;
    if (!GetNodeStream(doc.Listed, nodeClass, stream, tree)) continue;  // stays in the module, reported
    if (tickets && IsQueueTicket(*tree)) {
      (void)DeleteDocument(doc.Listed);  // a failure has been shown
      continue;
    }
    bool stored = false;
    KeepWritesOnFailure = false;
    try {
      // Stored for good before it may leave the module; a handler that fails
      // leaves nothing behind unless it asks to keep what it wrote.
      TUnitOfWork work;
      stored = handler(*tree, stream, doc.Lower);
      if (stored || KeepWritesOnFailure) work.Commit();
    } catch (const Exception& e) {
      AddMessage(e.Message());
      stored = false;
    } catch (const std::exception& e) {
      AddMessage(QString::fromUtf8(e.what()));
      stored = false;
    }
    if (!stored) {
      result = false;
      continue;
    }
    if (deletion) (void)DeleteDocument(doc.Listed);
  }
  return result;
}

void TUTM::ProcessIncoming(bool deletion) {
  const TBusy busy(*this);
  exchange_.setRemainingTime(qMax(ExchangeDeadline, 1));
  struct TEnd {
    TUTM& utm;
    ~TEnd() {
      utm.exchange_ = QDeadlineTimer(QDeadlineTimer::Forever);
      utm.ShowProgress(QString());
    }
  } end{*this};
  for (const TIncomingType& t : IncomingTypes()) {
    if (ExchangeExpired()) break;
    ShowProgress(QStringLiteral("Загрузка из УТМ: %1").arg(t.Type));
    ProcessDocs(deletion, t.Type, t.Handler, t.NodeClass);
  }
  if (!ExchangeExpired() && TSettings::GetValue(kSettingUtmV4) != QLatin1String("1")) SendInfoVersionTTN();
  if (ExchangeExpired())
    AddMessage(QStringLiteral("Обмен с УТМ прерван: модуль не передал документы за %1 с. "
                              "Оставшиеся документы будут загружены при следующем обмене")
                   .arg(ExchangeDeadline / 1000));
}
