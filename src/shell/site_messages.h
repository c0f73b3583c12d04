#pragma once
// Messages of the vendor service for the users of an organisation: fetched
// into the table messages when an organisation becomes current, listed by
// the messages window (forms/site_messages.h) and marked read when it closes.
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

// What CheckSiteMessages found, for the main window's messages button.
enum TSiteMessagesState {
  smNone = 0,     // no messages
  smAllRead = 1,  // messages, all read
  smUnread = 2,   // unread messages
  smNew = 3,      // new messages were just received
};

// An identifier of this installation, the same from run to run (the
// machine's id and the program folder, hashed).
qint32 InstallationId();

// Asks the vendor service for messages of the organisation newer than the
// stored ones and stores them. A failed or malformed answer falls back to the
// stored state; only a database error leaves the routine.
int CheckSiteMessages(const QString& orgId);
// An unread row addressed to the organisation or to every organisation.
bool HasUnreadSiteMessages(const QString& orgId);
// Marks the rows read (those still unread), in one commit; a database error
// is swallowed and the rows stay unread.
void MarkSiteMessagesRead(const QList<qint64>& ids);

// The body of a message, as HTML text.
QString SiteMessageHtml(const QByteArray& content);

// A link of a message is opened only when it leads to a web page (http or
// https with a host): a message comes from outside, and any other scheme
// would hand a file or a program to the desktop.
bool IsWebLink(const QUrl& url);
// Opens a web link through SiteMessageOpenUrl; False (nothing opened) for any other.
bool OpenSiteMessageLink(const QUrl& url);
// The desktop's opener (QDesktopServices); tests put a recorder in its place.
extern std::function<void(const QUrl&)> SiteMessageOpenUrl;
