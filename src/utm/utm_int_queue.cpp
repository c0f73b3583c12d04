// The query queue: queries that go out one a minute from a timer, the mark
// and waybill re-requests no closer than 630 s apart, their replies matched
// by replyId and stored. It survives restarts in queries_queue.
#include <QTimer>

#include "core/datamodule.h"
#include "services/errorreport.h"
#include "utm/utm_int.h"

namespace {

const QString kForm2 = QStringLiteral("queryform2");
const QString kRestBCode = QStringLiteral("queryrestbcode");
const QString kRests = QStringLiteral("queryrests_v2");
const QString kForm2History = QStringLiteral("queryform2history");
const QString kResendDoc = QStringLiteral("queryresenddoc");

}  // namespace

void TUTM::LoadQueue() {
  Queue.clear();
  const qint64 now = NowSecs();
  TQueryPtr q = dm->OpenSQL("SELECT uuid, tip, param, fsrar_id, date FROM queries_queue ORDER BY date");
  for (q->First(); !q->Eof(); q->Next()) {
    TQueuedQuery row{q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString(), q->Field(3).AsString(),
                     q->Field(4).AsLargeInt()};
    // A query sent long before the last stop is asked again.
    if (now - row.date >= kQueueLoadResendAfter) row.uuid.clear();
    Queue.append(row);
  }
  if (!Queue.isEmpty() && !Timer->isActive()) Timer->start();
}

void TUTM::SaveQueue() {
  TUnitOfWork work;
  dm->ExecSQL("DELETE FROM queries_queue", false);
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO queries_queue (uuid, tip, param, fsrar_id, date) "
                                          "VALUES (?, ?, ?, ?, ?)"));
  for (const TQueuedQuery& row : Queue) insert.Exec({row.uuid, row.tip, row.param, row.fsrar_id, row.date});
  work.Commit();
}

void TUTM::EnqueueQuery(const QString& tip, const QString& param) {
  const QString fsrarId = GetFsrarId();
  for (const TQueuedQuery& row : Queue)
    if (row.uuid.isEmpty() && row.tip == tip && row.param == param && row.fsrar_id == fsrarId) return;
  Queue.append({QString(), tip, param, fsrarId, NowSecs()});
  if (!Timer->isActive()) Timer->start();
}

void TUTM::QueueTimer() {
  // A box shown inside an exchange or inside a tick runs its own event loop,
  // where this timer fires too: the operation under way owns the module.
  if (Busy()) return;
  TBusy busy(*this);
  try {
    if (Queue.isEmpty() || !CheckConnection()) {
      Timer->stop();
      return;
    }
    ProcessQueueReplies();
    // Rows queued for another organisation wait for its module: sent here,
    // its answer would speak of this one's register.
    const QString fsrarId = GetFsrarId();
    for (qsizetype i = 0; i < Queue.size() && !fsrarId.isEmpty(); ++i) {
      TQueuedQuery& row = Queue[i];
      if (row.fsrar_id != fsrarId) continue;
      const qint64 now = NowSecs();
      if (!row.uuid.isEmpty()) {
        if (now - row.date > kQueueResendAfter) {
          row.uuid.clear();
          row.date = now;
        }
        continue;
      }
      QString replyId;
      bool sent = false;
      if (row.tip == kForm2) {
        sent = SendQueryFormF2(row.param, replyId);
      } else if (row.tip == kRestBCode) {
        if (now - LastRestBCodeSent > kQueueThrottle && (sent = SendQueryRestBCode(row.param, replyId)))
          LastRestBCodeSent = now;
      } else if (row.tip == kRests) {
        sent = SendQueryRests(replyId);
      } else if (row.tip == kForm2History) {
        sent = SendQueryForm2History(row.param, replyId);
      } else if (row.tip == kResendDoc) {
        // Answered by the waybill itself: nothing to wait for.
        if (now - LastResendDocSent > kQueueThrottle && SendQueryResendDoc(row.param)) {
          LastResendDocSent = now;
          Queue.removeAt(i);
          break;
        }
      }
      if (sent) {
        row.uuid = replyId;
        row.date = now;
        break;
      }
    }
    if (Queue.isEmpty()) Timer->stop();
  } catch (const std::exception& e) {
    // A tick runs from the event loop: nothing may escape into it.
    SendErrorReport(e, QString());
  }
}

void TUTM::ProcessQueueReplies() {
  if (Queue.isEmpty()) return;
  std::unique_ptr<TNode> list;
  if (!GetOutList(list)) return;
  const QString fsrarId = GetFsrarId();
  const QList<const TNode*> urls = UtmListUrls(*list);
  for (qsizetype i = urls.size() - 1; i >= 0 && !Queue.isEmpty(); --i) {
    const QString replyId = urls[i]->GetValue(QStringLiteral("replyId"));
    if (replyId.isEmpty()) continue;
    qsizetype at = -1;
    for (qsizetype r = 0; r < Queue.size() && at < 0; ++r)
      if (Queue[r].uuid == replyId && Queue[r].fsrar_id == fsrarId) at = r;
    if (at < 0) continue;
    // Whatever answers the query ends the wait, a ticket included; the row
    // goes first, since a handler may queue follow-ups.
    const QString param = Queue[at].param;
    Queue.removeAt(at);
    const QString url = urls[i]->Text;
    const QString lower = UtmLower(url);
    if (lower.contains(QLatin1String("replyform2")))
      ProcessReplyForm2(url, param);
    else if (lower.contains(QLatin1String("replyrestbcode")))
      ProcessReplyRestBCode(url, param);
    else if (lower.contains(QLatin1String("replyrests_v2")))
      ProcessReplyRests(url, param);
    else if (lower.contains(QLatin1String("replyhistform2")))
      ProcessReplyHistForm2(url, param);
  }
}

bool TUTM::HasPendingQueries() {
  if (!Timer->isActive()) return false;
  const QString fsrarId = GetFsrarId();
  const qint64 now = NowSecs();
  for (const TQueuedQuery& row : Queue) {
    if (row.fsrar_id != fsrarId) continue;
    if (row.tip != kRests && row.tip != kRestBCode && row.tip != kForm2History && row.tip != kResendDoc) continue;
    if (row.uuid.isEmpty() || now - row.date < kQueueResendAfter) return true;
  }
  return false;
}
