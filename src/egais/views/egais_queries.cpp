/*
 * Keeps the list of queries sent to EGAIS and gathers a day's cheques for a primary document. A
 * query is stored in utm_queries with ready=0 and shown as awaited until ReadQueryList meets its
 * reply in the transport module's list, where the two are matched by reply id and the row is set
 * to ready=1. The delete functions drop both the stored row and the module's document.
 * CollectChequeDay stands apart from the queries: it reads stored cheques and turns their items
 * into goods and price entries.
 */
#include "egais/views/egais_queries.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

// The row starts with ready=0, which is what makes AwaitedQueryRow and ReadQueryList show it as
// awaited.
void RecordQuery(const QString& replyId, qint64 date, const QString& note, const QString& vid, bool commit) {
  dm->ExecSQLFmt(QStringLiteral("INSERT INTO utm_queries (id, date, note, ready, vid) VALUES (\"%s\", %s, \"%s\", 0, \"%s\")"),
                 {replyId, date, note, vid}, commit);
}

namespace {

// The list's date text: day, month and year joined by the time separator,
// as the list has always shown them.
QString QueryDateText(qint64 date) {
  // For example, 5 March 2024, 14:07 is shown as "05:03:24 14:07".
  return UnixToDateTime(date).toString(QStringLiteral("dd:MM:yy hh:mm"));
}

// A stored query awaiting its reply: vid, note, date and id, in this order.
TQueryListRow AwaitedRow(const TQuery& q) {
  const qint64 date = q.Field(2).AsLargeInt();
  // The reply address stays empty while there is no reply. The raw date goes last as the sort key,
  // because the shown text starts with the day and would not sort by time.
  return {q.Field(0).AsString(), q.Field(1).AsString(), QueryDateText(date), QStringLiteral("Ожидание ЕГАИС..."),
          q.Field(3).AsString(), QString(), QString::number(date)};
}

}  // namespace

bool AwaitedQueryRow(const QString& replyId, TQueryListRow& row) {
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT vid, note, date, id FROM utm_queries WHERE id=\"%s\" AND ready=0"),
                               {replyId});
  // Without an awaited query of this id, row is left as the caller passed it.
  if (q->IsEmpty()) return false;
  q->First();
  row = AwaitedRow(*q);
  return true;
}

QList<TQueryListRow> ReadQueryList(TUTM& utm, bool& pending) {
  pending = false;
  QList<TQueryListRow> rows;
  const QString ready = QStringLiteral("Готово");
  std::unique_ptr<TNode> list;
  // When the module's list cannot be had, the rows come from the database alone.
  if (utm.GetOutList(list)) {
    for (const TNode* url : UtmListUrls(*list)) {
      const QString caption = TUTM::GetQueryCaption(url->Text);
      if (caption.isEmpty()) continue;
      const QString replyId = url->GetValue(QStringLiteral("replyId"));
      TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT note, date, vid, ready FROM utm_queries WHERE id=\"%s\""),
                                   {replyId});
      QString note, dateText;
      qint64 date = 0;
      // A ticket is listed only when its query is stored, and then under that query's vid. Any
      // other captioned reply is listed in either case, with no note and date 0 when its query is
      // unknown.
      if (!q->IsEmpty()) {
        note = q->Field(0).AsString();
        date = q->Field(1).AsLargeInt();
        dateText = QueryDateText(date);
        // A ticket stands for the query it answers.
        if (caption == QStringLiteral("Квитанция"))
          rows.append({q->Field(2).AsString(), note, dateText, ready, replyId, url->Text, QString::number(date)});
        // Must happen before the ready=0 rows are selected below, or an answered query would be
        // listed a second time as awaited and would set pending.
        if (q->Field(3).AsInteger() == 0)
          dm->ExecSQLFmt(QStringLiteral("UPDATE utm_queries SET ready=1 WHERE id=\"%s\""), {replyId}, true);
      }
      if (caption != QStringLiteral("Квитанция"))
        rows.append({caption, note, dateText, ready, replyId, url->Text, QString::number(date)});
    }
  }
  TQueryPtr waiting = dm->OpenSQL(TSqlText("SELECT vid, note, date, id FROM utm_queries WHERE ready=0 ORDER BY date DESC"));
  for (waiting->First(); !waiting->Eof(); waiting->Next()) {
    rows.append(AwaitedRow(*waiting));
    pending = true;
  }
  TQueryPtr stored = dm->OpenSQL(
      TSqlText("SELECT vid, note, date, id FROM utm_queries WHERE vid=\"Наличие марок\" ORDER BY date DESC"));
  for (stored->First(); !stored->Eof(); stored->Next()) {
    const qint64 date = stored->Field(2).AsLargeInt();
    // kStoredReply takes the place of the reply's address, which marks the row as one read from
    // the database.
    rows.append({stored->Field(0).AsString(), stored->Field(1).AsString(), QueryDateText(date), QString(),
                 stored->Field(3).AsString(), kStoredReply, stored->Field(2).AsString()});
  }
  // Newest first; replies without a query (date 0) last.
  std::stable_sort(rows.begin(), rows.end(), [](const TQueryListRow& a, const TQueryListRow& b) {
    // Compared as numbers, since as text "999" would come before "1000". Rows of equal date keep
    // the order they were added in: replies, awaited, stored.
    return a.SortKey.toLongLong() > b.SortKey.toLongLong();
  });
  return rows;
}

int QueueMinutes(qint64 lastSent, qint64 now) {
  // The time left until the throttle period after the last sending is over. 100 seconds give 1.67
  // and so 2 minutes, 150 give 2.5 and also 2; a result of zero or less is replaced by 10.
  const double seconds = double(lastSent + TUTM::kQueueThrottle - now);
  const int minutes = int(std::nearbyint(seconds / 60.0));  // halves to even
  return minutes <= 0 ? 10 : minutes;
}

QString QueueCaption(int count, qint64 lastSent, qint64 now) {
  const int minutes = QueueMinutes(lastSent, now);
  // Completes the word «минут»: 1 gives «минуту», 3 gives «минуты», 10 leaves it as it is.
  const QString ending = minutes == 1                  ? QStringLiteral("у")
                         : minutes >= 2 && minutes <= 4 ? QStringLiteral("ы")
                                                        : QString();
  return Format(QStringLiteral("Очередь запросов. В очереди %d запросов. Следующий запрос возможен через %d минут%s."),
                {count, minutes, ending});
}

bool DeleteQuery(TUTM& utm, const QString& replyId) {
  TUnitOfWork work;
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM utm_queries WHERE id=\"%s\""), {replyId}, false);
  // The row's deletion above is not committed by itself. Commit is reached only once the module
  // has deleted its side, so a refusal there does not commit the loss of the row.
  if (!utm.DeleteByReplyId(replyId)) return false;
  work.Commit();
  return true;
}

bool DeleteAllQueries(TUTM& utm) {
  TUnitOfWork work;
  // Takes every stored query, awaited and answered alike; the commit again waits for the module.
  dm->ExecSQL(TSqlText("DELETE FROM utm_queries"), false);
  if (!utm.DeleteQueryDocuments()) return false;
  work.Commit();
  return true;
}

bool DeleteUtmDocument(TUTM& utm, const QString& url, const QString& replyId) {
  TUnitOfWork work;
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM utm_queries WHERE id=\"%s\""), {replyId}, false);
  // The document is found by its address; replyId serves only to remove the query's row, if there
  // is one.
  if (!utm.DeleteDocument(url)) return false;
  work.Commit();
  return true;
}

// Adds to entries, missing and alccodes without clearing them, so alccodes can carry known marks
// from one call to the next. An empty podr is passed as NULL and selects the cheques without a
// subdivision; the query compares with IS because = never matches NULL.
void CollectChequeDay(const QString& org, const QString& podr, const QDate& day, bool isReturn,
                      TNamedStringList& entries, QStringList& missing, QHash<QString, QString>& alccodes) {
  RegisterUtmDocNodes();
  const qint64 from = DateToUnix(day);
  // A day is [00:00, next 00:00): a cheque at midnight belongs to the new day.
  TQueryPtr cheques = dm->OpenSQLFmt(
      QStringLiteral("SELECT data FROM utm_cheque WHERE org=%s AND podr IS %s AND date>=%s AND date<%s ORDER BY date, id"),
      {org, podr.isEmpty() ? SqlArg::NullValue() : SqlArg(podr), from, from + 86400});
  auto taken = [isReturn](const QString& text) {
    double price = 0;
    if (!TryTextToFloat(text, price)) RaiseNotANumber(text);
    // The sign of the price tells the two apart: 250 is a sale, -250 a return, and 0 counts as a
    // return.
    return isReturn ? price <= 0 : price > 0;
  };
  // A day repeats few products over many bottles: each lookup runs once.
  TPreparedSQL byAlccode(*dm, QStringLiteral("SELECT id FROM goods WHERE alccode=? ORDER BY id LIMIT 1"));
  // When several goods share a code, the one with the lowest id is taken, here and in the query
  // above.
  TPreparedSQL byBarcode(*dm, QStringLiteral("SELECT id FROM goods WHERE barcode=? ORDER BY id LIMIT 1"));
  TPreparedSQL knownMark(*dm, QStringLiteral("SELECT alccode FROM new_marks WHERE id=?"));
  QHash<QString, QString> goodsOfAlccode, goodsOfBarcode;
  auto goodsBy = [](TPreparedSQL& q, QHash<QString, QString>& seen, const QString& value) {
    if (value.isEmpty()) return QString();
    auto it = seen.constFind(value);
    // An empty result is remembered too, so an unknown code is not looked up again. Each query has
    // its own cache, as an alccode and a barcode are different keys.
    if (it == seen.constEnd()) it = seen.insert(value, q.FirstValue({value}));
    return *it;
  };
  auto alccodeOf = [&](const QString& mark) {
    // The cache is keyed by the mark as the cheque holds it; the corrected layout is used only for
    // the registry lookup. Marks without an alccode are cached as well.
    auto known = alccodes.constFind(mark);
    if (known != alccodes.constEnd()) return *known;
    // The registry of known marks answers most; the rest take the full way.
    QString code = knownMark.FirstValue({MarkIdValue(FixMarkLayout(mark))});
    if (code.isEmpty()) code = GetMarkAlccode(mark);
    alccodes.insert(mark, code);
    return code;
  };
  // Entries go in at the end, in key order: a sorted list moves every row
  // after the place of each row it takes, and a day's rows come unordered.
  QList<QStringList> found;
  for (cheques->First(); !cheques->Eof(); cheques->Next()) {
    const std::unique_ptr<TNode> cheque = TNode::CreateFromBlob("TN_CHEQUE", cheques->Field(0).AsBlob(), false, false);
    for (TNodeIterator it = cheque->GetIterator(QStringLiteral("Bottle")); it.Next();) {
      const QString price = it.GetValue(QStringLiteral("price"));
      if (!taken(price)) continue;
      const QString mark = it.GetValue(QStringLiteral("barcode"));
      const QString alccode = alccodeOf(mark);
      QString goods = goodsBy(byAlccode, goodsOfAlccode, alccode);
      // The bottle's ean is tried only when the alccode led to no goods.
      if (goods.isEmpty()) goods = goodsBy(byBarcode, goodsOfBarcode, it.GetValue(QStringLiteral("ean")));
      // A bottle ends in one of three ways: an entry, a message naming the mark when it has no
      // alccode, or its alccode in missing, listed once however many bottles share it.
      if (!goods.isEmpty())
        found.append({goods, price});
      else if (alccode.isEmpty())
        AddMessageFmt(QStringLiteral("Не удалось определить товар по марке %s"), mark);
      else if (!missing.contains(alccode))
        missing.append(alccode);
    }
    // These items are looked up by ean alone; one that matches no goods adds neither an entry nor
    // a message.
    for (TNodeIterator it = cheque->GetIterator(QStringLiteral("nopdf")); it.Next();) {
      const QString price = it.GetValue(QStringLiteral("price"));
      if (!taken(price)) continue;
      const QString goods = goodsBy(byBarcode, goodsOfBarcode, it.GetValue(QStringLiteral("ean")));
      if (!goods.isEmpty()) found.append({goods, price});
    }
  }
  // Stable, so rows of one key keep the order one-by-one adding gives them.
  const int key = int(entries.ColNames.indexOf(entries.KeyName));
  // If the key name is not among the columns, the entries keep the order of the cheques.
  if (key >= 0) {
    const TMyStringList& keys = *entries.Columns[key];
    // Uses the key column's own comparison, so the order agrees with the one the list itself works
    // by. Rows are {goods, price}, so key must be 0 or 1.
    std::stable_sort(found.begin(), found.end(), [&keys, key](const QStringList& a, const QStringList& b) {
      return keys.CompareStrings(a[key], b[key]) < 0;
    });
  }
  // One entry per item, so two bottles of the same goods make two entries. Adding starts after the
  // last cheque is read, so an exception raised while reading leaves entries unchanged.
  for (const QStringList& row : found) entries.Add(row);
}
