#pragma once
// A small synchronous HTTP client (libcurl). Network failures never raise:
// they come back as a response with Error set. An HTTP status of any value
// is a response (Error empty); callers look at Status.
//
//   THttpClient http;
//   TSettings::ApplyProxy(http.Proxy);
//   http.Host = VendorSiteHost;
//   http.ReadTimeout = ShortReadTimeout;
//   THttpResponse r = http.Get(url);
//   if (r.Success()) ... r.Body ...
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

struct THttpProxy {
  QString Host;  // empty = no proxy
  int Port = 0;
  QString UserName;  // empty = no proxy authentication
  QString Password;
};

struct THttpFilePart {
  QString Name;      // form field name
  QString FileName;  // file name sent with the part
  QByteArray Data;
  QString ContentType;  // empty = application/octet-stream
};

struct THttpResponse {
  int Status = 0;     // HTTP status; 0 when no response arrived
  QByteArray Body;
  QString Error;      // transport failure (connection, timeout, TLS); empty otherwise
  bool Success() const { return Error.isEmpty() && Status >= 200 && Status < 300; }
};

using THttpFields = QList<QPair<QString, QString>>;

// Limits by kind of request. A reply body longer than the cap, or a transfer
// that outlasts the deadline (a server trickling a byte now and then passes
// the read time-out), fails with Error set and no body.
constexpr qint64 kHttpReplyMaxBody = 32ll * 1024 * 1024;     // API replies: XML and JSON
constexpr int kHttpReplyDeadline = 5 * 60 * 1000;            // ms
constexpr qint64 kHttpPackageMaxBody = 512ll * 1024 * 1024;  // update packages
constexpr int kHttpPackageDeadline = 60 * 60 * 1000;         // ms

class THttpClient {
 public:
  THttpProxy Proxy;
  QString Host;                  // Host header; empty = taken from the URL
  bool FollowRedirects = true;
  bool HttpsOnly = false;        // refuse plain http, also on a redirect (downloads of code)
  int ConnectTimeout = 0;        // ms; 0 = the library's default
  int ReadTimeout = 0;           // ms without any data sent or received; 0 = none
  qint64 MaxBodySize = kHttpReplyMaxBody;  // bytes of the reply body
  int Deadline = kHttpReplyDeadline;       // ms for the whole transfer, redirects included; 0 = none
  QList<QPair<QByteArray, QByteArray>> Headers;  // further request headers
  // Called now and then while a transfer runs (about once a second while
  // nothing arrives), so a caller can keep its window painted.
  std::function<void()> Progress;

  THttpResponse Get(const QString& url) const;
  THttpResponse Delete(const QString& url) const;
  // A form POST with the fields URL-encoded.
  THttpResponse PostForm(const QString& url, const THttpFields& fields) const;
  // A multipart/form-data POST with plain fields and file parts.
  THttpResponse PostMultipart(const QString& url, const THttpFields& fields,
                              const QList<THttpFilePart>& files) const;
  // A POST of a ready body.
  THttpResponse Post(const QString& url, const QByteArray& body, const QByteArray& contentType) const;

 private:
  enum class Method { Get, Delete, Post, Multipart };
  THttpResponse Perform(Method method, const QString& url, const QByteArray& body,
                        const QByteArray& contentType, const THttpFields& fields,
                        const QList<THttpFilePart>& files) const;
};
