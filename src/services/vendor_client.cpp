/*
 * Builds request addresses for the vendor service and passes each exchange to the one HTTP client
 * the object holds. The constructor sets time-outs, proxy and Host header once; the three request
 * methods then differ in the HTTP call they make, and each gets its full address from Url.
 */
#include "services/vendor_client.h"

#include <QUrl>

#include "core/misc_codes.h"
#include "core/settings.h"
#include "services/current_org.h"

TVendorClient::TVendorClient(int readTimeout, TRoute route) {
  http_.ReadTimeout = readTimeout;
  // An address that swallows the connection attempt must not hold the
  // caller longer than a silent server would.
  http_.ConnectTimeout = readTimeout;
  if (route == ViaProxy) {
    TSettings::ApplyProxy(http_.Proxy);
    http_.Host = VendorSiteHost;
  }
}

QString TVendorClient::Url(const QString& path, const THttpFields& query) {
  QString url = VendorSiteUrl + path;
  // A path that already has a query is continued with '&': "/a?x=1" with {"y", "b c"} ends in
  // "/a?x=1&y=b%20c", while plain "/a" starts its query with '?'.
  QChar sep = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
  for (const auto& [key, value] : query) {
    url += sep + QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
    sep = QLatin1Char('&');
  }
  return url;
}

QString TVendorClient::OrgUuidText() { return GUIDToText(CurrentOrgUuid).toUpper(); }

THttpResponse TVendorClient::Get(const QString& path, const THttpFields& query) const {
  return http_.Get(Url(path, query));
}

THttpResponse TVendorClient::PostForm(const QString& path, const THttpFields& query,
                                      const THttpFields& fields) const {
  return http_.PostForm(Url(path, query), fields);
}

THttpResponse TVendorClient::PostMultipart(const QString& path, const THttpFields& query,
                                           const THttpFields& fields, const QList<THttpFilePart>& files) const {
  return http_.PostMultipart(Url(path, query), fields, files);
}
