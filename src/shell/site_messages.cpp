/*
 * Polls a service for messages addressed to an organisation, keeps them in the table messages and
 * reduces the outcome to a state for the caller. CheckSiteMessages drives the path: a first
 * request gives the newest id, which is compared with the highest stored one, and a second request
 * fetches the rows only when the service is ahead. A failed request arrives as an empty body, so
 * it ends in the same branch as having nothing new, where the state is read from the table. Links
 * in messages pass a scheme test before they reach a replaceable opener.
 */
#include "shell/site_messages.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <limits>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "services/mouse_cursor.h"
#include "services/vendor_client.h"

std::function<void(const QUrl&)> SiteMessageOpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

namespace {

// The smallest qint64 doubles as the mark for "no id", so a message carrying that very number
// would be skipped too.
constexpr qint64 kNoInteger = std::numeric_limits<qint64>::min();

// The body of an answer, empty for any failure of the request.
QByteArray Answer(const THttpResponse& r) { return r.Success() ? r.Body : QByteArray(); }

// A message id: a whole JSON number or a text of one; kNoInteger otherwise.
qint64 JsonId(const QJsonValue& v) {
  // The default comes back for a fraction as well: 12.0 gives 12, while 12.5 gives kNoInteger.
  if (v.isDouble()) return v.toInteger(kNoInteger);
  qint64 id = 0;
  if (v.isString() && TryStrToInt64(v.toString().trimmed(), id)) return id;
  return kNoInteger;
}

// An id that reads as a number is passed as a number and any other as text, because SQLite does
// not hold the integer 5 and the text '5' equal unless a column's affinity converts one of them.
SqlArg OrgArg(const QString& orgId) {
  qint64 id = 0;
  return TryStrToInt64(orgId, id) ? SqlArg(id) : SqlArg(orgId);
}

// MAX over no rows yields one NULL row, not an empty result. Whatever text comes back for it,
// anything that is no number ends as 0, and the service is then asked for everything after 0.
qint64 NewestStoredId(const QString& orgId) {
  qint64 id = 0;
  const QString text = dm->GetFirstValueFmt(QStringLiteral("SELECT MAX(id) FROM messages WHERE org=%s"),
                                            {OrgArg(orgId)}, QStringLiteral("0"));
  return TryStrToInt64(text, id) ? id : 0;
}

// Stores the elements of the answer's "messages" that are new. False when the
// answer is no JSON object with that member as an array (nothing is stored
// then).
bool StoreMessages(const QByteArray& body, const QString& orgId) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject root = doc.object();
  if (!root.value(QLatin1String("messages")).isArray()) return false;
  const QJsonArray list = root.value(QLatin1String("messages")).toArray();
  // The inserts share this unit of work and are committed once, after the loop. The checks that
  // can refuse the whole answer come before it is opened.
  TUnitOfWork work;
  for (const QJsonValue& item : list) {
    // An element that is no object becomes an empty one here, has no id and is skipped by the test
    // below, without spoiling the rest of the list.
    const QJsonObject m = item.toObject();
    const qint64 id = JsonId(m.value(QLatin1String("id")));
    if (id == kNoInteger) continue;
    // The lookup goes by id alone, whatever organisation the stored row belongs to.
    if (!dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM messages WHERE id=%d"), {id}, QString()).isEmpty())
      continue;
    // A date in another format than the program's is unknown: stored as NULL.
    QDate date;
    const bool dated = TryTextToDate(m.value(QLatin1String("created")).toString().trimmed(), date);
    // A row starts with read=0, the value StoredState and MarkSiteMessagesRead look for. The
    // content is kept as UTF-8 bytes, which SiteMessageHtml decodes again.
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO messages(id, org, date, read, theme, content) "
                                  "VALUES(%d, %s, %s, 0, \"%s\", %s)"),
                   {id, OrgArg(orgId), dated ? SqlArg(DateToUnix(date)) : SqlArg::NullValue(),
                    m.value(QLatin1String("theme")).toString(),
                    SqlArg::Blob(m.value(QLatin1String("content")).toString().toUtf8())},
                   false);
  }
  work.Commit();
  return true;
}

// The order of the two queries matters: the second also matches unread rows, so it means "all
// read" only after the first has found none.
int StoredState(const QString& orgId) {
  if (!dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM messages WHERE org=%s AND read=0 LIMIT 1"),
                            {OrgArg(orgId)}, QString())
           .isEmpty())
    return smUnread;
  if (!dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM messages WHERE org=%s LIMIT 1"), {OrgArg(orgId)},
                            QString())
           .isEmpty())
    return smAllRead;
  return smNone;
}

}  // namespace

qint32 InstallationId() {
  // The folder is part of the seed, so two copies of the program on one machine hash different
  // texts.
  const QByteArray seed = QSysInfo::machineUniqueId() + '\n' + ProgramFolder.toUtf8();
  return static_cast<qint32>(HashText(seed));
}

int CheckSiteMessages(const QString& orgId) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  const QString uuid = TVendorClient::OrgUuidText();
  TVendorClient vendor(ShortReadTimeout);
  const QString last = QString::fromUtf8(
      Answer(vendor.Get(QStringLiteral("/zorny/last_message"),
                        {{QStringLiteral("uuid"), uuid},
                         {QStringLiteral("ver"), QString::number(GetBuildNumber())},
                         {QStringLiteral("c"), QString::number(InstallationId())}}))
          .trimmed());
  qint64 newest = 0;
  // With 40 stored, an answer of "42" leads to a request for what follows 40; an answer of "40"
  // goes straight to the stored state.
  if (TryStrToInt64(last, newest)) {
    const qint64 stored = NewestStoredId(orgId);
    if (stored < newest) {
      const QByteArray body =
          Answer(vendor.Get(QStringLiteral("/zorny/messages"),
                            {{QStringLiteral("uuid"), uuid}, {QStringLiteral("last"), QString::number(stored)}}));
      if (!body.isEmpty() && StoreMessages(body, orgId)) return smNew;
    }
  }
  return StoredState(orgId);
}

// Rows without an organisation count here, unlike in StoredState, whose org= comparison never
// matches NULL.
bool HasUnreadSiteMessages(const QString& orgId) {
  return !dm->GetFirstValueFmt(
                QStringLiteral("SELECT id FROM messages WHERE read=0 AND (org IS NULL OR org=%s) LIMIT 1"),
                {OrgArg(orgId)}, QString())
              .isEmpty();
}

void MarkSiteMessagesRead(const QList<qint64>& ids) {
  if (ids.isEmpty()) return;
  try {
    TUnitOfWork work;
    // An exception from one UPDATE leaves the loop before the Commit, so it affects the whole list
    // and not just its own id.
    for (qint64 id : ids) dm->ExecSQLFmt(QStringLiteral("UPDATE messages SET read=1 WHERE id=%d AND read=0"), {id}, false);
    work.Commit();
  } catch (const std::exception&) {
    // The rows stay unread and are marked at a later close.
  }
}

QString SiteMessageHtml(const QByteArray& content) { return QString::fromUtf8(content); }

bool IsWebLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool OpenSiteMessageLink(const QUrl& url) {
  if (!IsWebLink(url)) return false;
  SiteMessageOpenUrl(url);
  return true;
}
