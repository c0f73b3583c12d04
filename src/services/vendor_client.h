#pragma once
// TVendorClient: the one way to the vendor web service. It knows the
// service's address (VendorSiteUrl, set from the installation), the proxy
// settings, the Host header, the time-outs and the organisation key that
// every request carries. A client serves one request or a few in a row; make
// a new one for the next exchange, so that changed proxy settings apply.
//
//   TVendorClient vendor;
//   THttpResponse r = vendor.Get("/ean/to_zorny", {{"uuid", TVendorClient::OrgUuidText()}, {"ean", code}});
//
// https addresses are checked against the system's certificates (THttpClient
// never turns the check off).
#include <QString>

#include "core/http.h"
#include "core/misc.h"

class TVendorClient {
 public:
  // ViaProxy: the proxy of the settings and the Host header VendorSiteHost
  // (the usual way). Direct: neither (the error reports).
  enum TRoute { ViaProxy, Direct };

  // The read time-out also bounds the connection attempt.
  explicit TVendorClient(int readTimeout = ShortReadTimeout, TRoute route = ViaProxy);

  // The service's address of path with the query keys percent-encoded in order.
  static QString Url(const QString& path, const THttpFields& query = {});
  // The current organisation's key: CurrentOrgUuid as braced upper-case GUID
  // text, all zeros before an organisation is selected.
  static QString OrgUuidText();

  THttpResponse Get(const QString& path, const THttpFields& query = {}) const;
  THttpResponse PostForm(const QString& path, const THttpFields& query, const THttpFields& fields) const;
  THttpResponse PostMultipart(const QString& path, const THttpFields& query, const THttpFields& fields,
                              const QList<THttpFilePart>& files) const;

  // The HTTP client underneath, for the limits of one kind of request (a
  // package's size cap, a whole-transfer deadline).
  THttpClient& Http() { return http_; }
  const THttpClient& Http() const { return http_; }

 private:
  THttpClient http_;
};
