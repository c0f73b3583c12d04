#pragma once
// egais/views/: what EGAIS tells when asked: the replies to queries, the
// organisation and product cards, the tickets and the rests of both
// registers; their windows are in forms/.
//
// The queries, transport-module and cheques tabs of the EGAIS page without a
// window: the list of sent queries with their replies, the query queue's
// caption, the deletions that keep the database and the module in step, and a
// day's EGAIS cheques gathered for a sale or return document.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TNamedStringList;
class TUTM;

// A query sent from the program, recorded until its reply is deleted.
void RecordQuery(const QString& replyId, qint64 date, const QString& note, const QString& vid, bool commit);

// One row of the queries list; Url is empty while the reply is awaited and
// "В базе данных" for a mark check stored in the database.
struct TQueryListRow {
  QString Vid, Note, DateText, Status, Id, Url;
  QString SortKey;  // the Unix date as text, "0" for a reply without a query
};
inline const QString kStoredReply = QStringLiteral("В базе данных");
// The list row of the stored query replyId while its reply is awaited, as
// the list reading shows it: the row a sent query adds at once is the same.
// False when no such query is stored.
bool AwaitedQueryRow(const QString& replyId, TQueryListRow& row);
// The replies waiting in the module (each answering a listed query, or of a
// reply kind of its own), the queries still awaited and the stored mark
// checks, newest first. A reply found for an awaited query marks it ready.
// pending: some query still awaits its reply.
QList<TQueryListRow> ReadQueryList(TUTM& utm, bool& pending);

// Minutes until the throttled queue may send again (10 when it may now).
int QueueMinutes(qint64 lastSent, qint64 now);
// The caption above the queue's grid.
QString QueueCaption(int count, qint64 lastSent, qint64 now);

// Deletions: the database row goes only when the module's part went too.
// Database errors raise.
bool DeleteQuery(TUTM& utm, const QString& replyId);
bool DeleteAllQueries(TUTM& utm);
bool DeleteUtmDocument(TUTM& utm, const QString& url, const QString& replyId);

// A day's EGAIS cheques of the organisation (podr empty: itself), the sales
// (prices above 0) or the returns (0 or less), as entries goods/price sorted
// by goods. Bottles whose product is not in the goods directory give their
// alccodes in missing, once each; a bottle whose mark gives no alccode and
// whose barcode no goods carries is told in the message log. alccodes caches
// each mark's alccode across the runs of one gathering.
void CollectChequeDay(const QString& org, const QString& podr, const QDate& day, bool isReturn,
                      TNamedStringList& entries, QStringList& missing, QHash<QString, QString>& alccodes);
