#include "services/errorreport.h"

#include <execinfo.h>

#include <QStringList>
#include <algorithm>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/myxmlwrite.h"
#include "core/settings.h"
#include "services/vendor_client.h"

int ErrorReportTimeout = LongReadTimeout;

namespace {

// Set while a report is built or sent: a fault inside the reporting (a
// failing read of the settings) must not report itself again.
bool reporting = false;

// The return addresses of the reporting call: C++ keeps no record of the
// place an exception was raised, so the handler's callers stand for it.
QString StackText() {
  void* frames[32];
  const int n = backtrace(frames, int(std::size(frames)));
  QString text;
  for (int i = 1; i < n; ++i)
    text += QLatin1Char('$') + QString::number(quintptr(frames[i]), 16).toUpper();
  return text;
}

// The secrets of the settings in plain text: the proxy password and every
// other value stored encrypted. Read with a prepared statement, which never
// shows or reports anything.
QStringList SecretValues() {
  QStringList secrets;
  auto add = [&](const QString& s) {
    if (!s.isEmpty() && !secrets.contains(s)) secrets << s;
  };
  if (!dm || !dm->Handle()) return secrets;
  try {
    TPreparedSQL q(*dm, QStringLiteral("SELECT value FROM settings WHERE section=? AND subsection=? AND name=?"));
    add(q.FirstValue({QString::fromLatin1(kSettingProxyPassword.Section),
                      QString::fromLatin1(kSettingProxyPassword.Subsection),
                      QString::fromLatin1(kSettingProxyPassword.Name)}));
  } catch (...) {
  }
  try {
    TPreparedSQL q(*dm, QStringLiteral("SELECT value FROM settings"));
    q.Open();
    while (q.Next()) {
      const QString stored = q.Value(0).toString();
      if (!IsProtectedSecret(stored)) continue;
      add(stored);
      try {
        add(UnprotectSecret(stored));
      } catch (...) {
      }
    }
  } catch (...) {
  }
  // The longest first, so that a secret inside another is cut out with it.
  std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return secrets;
}

QString WithoutSecrets(QString text, const QStringList& secrets) {
  for (const QString& s : secrets) text.replace(s, QStringLiteral("***"));
  return text;
}

void Send(const QString& type, const QString& message, const QString& stack) {
  const QString uuid = TVendorClient::OrgUuidText();
  const QStringList secrets = SecretValues();
  const QByteArray xml =
      BuildErrorReport(uuid, WithoutSecrets(type, secrets), WithoutSecrets(message, secrets), stack);
  // Reports go straight to the service: no proxy, no Host header of our own.
  TVendorClient vendor(ErrorReportTimeout, TVendorClient::Direct);
  vendor.Http().Deadline = ErrorReportTimeout;
  (void)vendor.PostMultipart(QStringLiteral("/zorny/register_error"), {{QStringLiteral("uuid"), uuid}}, {},
                             {THttpFilePart{QStringLiteral("xml_file"), QStringLiteral("error.xml"), xml,
                                            QStringLiteral("text/xml")}});
}

}  // namespace

QByteArray BuildErrorReport(const QString& uuidText, const QString& type, const QString& message,
                            const QString& stack) {
  TXMLWrite xml(QStringLiteral("utf-8"));
  xml.OpenNode(QStringLiteral("ZornyException"));
  xml.WriteNode(QStringLiteral("uuid"), uuidText);
  xml.WriteNode(QStringLiteral("type"), type);
  xml.WriteNode(QStringLiteral("message"), message);
  xml.WriteNode(QStringLiteral("stack"), stack);
  xml.WriteNode(QStringLiteral("version"), GetProgramVersion());
  xml.Close();
  return xml.Bytes();
}

QString ExceptionText(const std::exception& e) { return ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e); }

void SendErrorReport(const std::exception& e, const QString& message) {
  if (reporting) return;
  reporting = true;
  try {
    QString ru;
    const QString own = ExceptionMessage(e);
    if (!TranslateSQLiteError(own, ru)) Send(ExceptionText(e), message.isEmpty() ? own : message, StackText());
  } catch (...) {
  }
  reporting = false;
}

void SendErrorReportText(const QString& typeText, const QString& message) {
  if (reporting) return;
  reporting = true;
  try {
    Send(typeText, message, QString());
  } catch (...) {
  }
  reporting = false;
}
