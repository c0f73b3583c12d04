/*
 * Builds and runs one libcurl transfer per call and hands back its status, body and error. The
 * public methods differ only in what they give Perform, which makes a fresh handle each time, so
 * no connection or cookie carries over between calls. While curl_easy_perform blocks, libcurl
 * calls WriteBody for arriving bytes and, if it is installed, CheckIdle as time passes. Both
 * record why they stopped the transfer in structs on Perform's stack, which it reads afterwards to
 * choose the error text.
 */
#include "core/http.h"

#include <curl/curl.h>

#include <QUrl>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

// curl_global_init has to run once and before the first handle is made; clients starting in
// several threads at once wait here until that run is done.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the body goes, with what stopped it. Nothing may be thrown through
// libcurl: a failure is recorded and the transfer aborted by returning less
// than was offered.
struct TBodySink {
  QByteArray* body;
  qint64 limit;
  bool tooLarge = false;
  bool outOfMemory = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) noexcept {
  auto* sink = static_cast<TBodySink*>(user);
  const size_t n = size * count;
  // The body never outgrows limit, so the difference cannot go below zero before it turns
  // unsigned. With a limit of 10 and 8 bytes held, 2 more fit exactly and 3 abort the transfer.
  if (n > size_t(sink->limit - sink->body->size())) {
    sink->tooLarge = true;
    return 0;
  }
  try {
    sink->body->append(data, qsizetype(n));
  } catch (...) {
    sink->outOfMemory = true;
    return 0;
  }
  return n;
}

// The separator depends on the body so far, which is non-empty after the first field even if that
// one is blank, as '=' is written regardless. Fields a = "x y" and b = "1&2" give a=x%20y&b=1%262:
// a space becomes %20, not a plus.
QByteArray UrlEncodeFields(const THttpFields& fields) {
  QByteArray body;
  for (const auto& f : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
  }
  return body;
}

// The read time-out: no byte sent or received for limit ends the transfer.
// libcurl's own low-speed check averages over several seconds, so an upload
// followed by a silent server would run for seconds past the limit.
struct TIdleWatch {
  std::chrono::milliseconds limit;  // 0: no read time-out
  const std::function<void()>* progress = nullptr;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  curl_off_t down = 0, up = 0;
  bool expired = false;
};

// A non-zero return makes libcurl abort. The limit is noticed only when libcurl calls: with 5000
// ms and the last movement at 2000, a call at 6900 lets the transfer go on and one at 7100 ends
// it. Progress comes first, so it is served even without a read time-out.
int CheckIdle(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* w = static_cast<TIdleWatch*>(user);
  if (w->progress && *w->progress) (*w->progress)();
  if (w->limit.count() <= 0) return 0;
  const auto now = std::chrono::steady_clock::now();
  if (dlnow != w->down || ulnow != w->up) {
    w->down = dlnow;
    w->up = ulnow;
    w->last = now;
    return 0;
  }
  w->expired = now - w->last >= w->limit;
  return w->expired ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

}  // namespace

THttpResponse THttpClient::Get(const QString& url) const {
  return Perform(Method::Get, url, {}, {}, {}, {});
}

THttpResponse THttpClient::Delete(const QString& url) const {
  return Perform(Method::Delete, url, {}, {}, {}, {});
}

THttpResponse THttpClient::PostForm(const QString& url, const THttpFields& fields) const {
  return Perform(Method::Post, url, UrlEncodeFields(fields), "application/x-www-form-urlencoded", {}, {});
}

// No content type is passed: libcurl writes the multipart header itself, with the boundary it has
// chosen, which one given here would lack.
THttpResponse THttpClient::PostMultipart(const QString& url, const THttpFields& fields,
                                         const QList<THttpFilePart>& files) const {
  return Perform(Method::Multipart, url, {}, {}, fields, files);
}

THttpResponse THttpClient::Post(const QString& url, const QByteArray& body, const QByteArray& contentType) const {
  return Perform(Method::Post, url, body, contentType, {}, {});
}

// Post uses body and contentType, Multipart uses fields and files; the rest arrive empty. libcurl
// keeps pointers to the error buffer, both structs, the header list and the mime tree, so these
// locals must live until curl_easy_perform returns. The handle is declared before the two lists
// and is therefore freed after them.
THttpResponse THttpClient::Perform(Method method, const QString& url, const QByteArray& body,
                                   const QByteArray& contentType, const THttpFields& fields,
                                   const QList<THttpFilePart>& files) const {
  GlobalInit();
  THttpResponse response;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.Error = QStringLiteral("HTTP client could not be created");
    return response;
  }
  CURL* c = curl.get();
  char errorText[CURL_ERROR_SIZE] = {0};
  QByteArray encodedUrl = QUrl(url, QUrl::TolerantMode).toEncoded();
  curl_easy_setopt(c, CURLOPT_URL, encodedUrl.constData());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  TBodySink sink{&response.Body, qMax<qint64>(MaxBodySize, 0)};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // A reply that announces more than the cap fails before its body is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.limit));
  if (Deadline > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(Deadline));
  // Only web addresses, also after a redirect.
  const char* protocols = HttpsOnly ? "https" : "http,https";
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (FollowRedirects) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
  }
  if (ConnectTimeout > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeout));
  TIdleWatch idle{std::chrono::milliseconds(qMax(ReadTimeout, 0)), &Progress};
  if (ReadTimeout > 0 || Progress) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CheckIdle);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &idle);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }

  // The proxy comes from the settings only, never from the environment.
  QByteArray proxyHost = Proxy.Host.toUtf8(), proxyUser = Proxy.UserName.toUtf8(),
             proxyPassword = Proxy.Password.toUtf8();
  // Set even without a proxy host: an empty string switches proxies off, whereas an option left
  // unset would let libcurl look at variables such as http_proxy.
  curl_easy_setopt(c, CURLOPT_PROXY, proxyHost.constData());
  if (!Proxy.Host.isEmpty()) {
    if (Proxy.Port > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, long(Proxy.Port));
    if (!Proxy.UserName.isEmpty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
  }

  std::unique_ptr<curl_slist, CurlDeleter> headers;
  // Appending to a filled list returns the same head, so headers lets go of it before taking it
  // back; reset alone would free the very list it was given.
  auto addHeader = [&](const QByteArray& line) {
    curl_slist* l = curl_slist_append(headers.get(), line.constData());
    if (l) {
      (void)headers.release();
      headers.reset(l);
    }
  };
  if (!Host.isEmpty()) addHeader("Host: " + Host.toUtf8());
  for (const auto& h : Headers) addHeader(h.first + ": " + h.second);
  if (!contentType.isEmpty()) addHeader("Content-Type: " + contentType);

  std::unique_ptr<curl_mime, CurlDeleter> mime;
  switch (method) {
    case Method::Get:
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
      break;
    case Method::Delete:
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    case Method::Post:
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      // The size goes first because COPYPOSTFIELDS copies that many bytes at once; without it
      // libcurl would stop at the first zero byte of the body.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
      curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.constData());
      break;
    case Method::Multipart: {
      mime.reset(curl_mime_init(c));
      for (const auto& f : fields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, f.first.toUtf8().constData());
        QByteArray value = f.second.toUtf8();
        curl_mime_data(part, value.constData(), size_t(value.size()));
      }
      for (const auto& f : files) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, f.Name.toUtf8().constData());
        curl_mime_filename(part, f.FileName.toUtf8().constData());
        curl_mime_type(part, f.ContentType.isEmpty() ? "application/octet-stream"
                                                     : f.ContentType.toUtf8().constData());
        curl_mime_data(part, f.Data.constData(), size_t(f.Data.size()));
      }
      curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
      break;
    }
  }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.Status = int(status);
  // The flags are looked at as well as the code, since a callback that stops the transfer leaves
  // just a general write or abort error in rc. Status may be 200 although the body broke off;
  // Error is then set and the body dropped, so Success() is false and no partial reply gets out.
  if (rc != CURLE_OK) {
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
      response.Error = QStringLiteral("Ответ сервера больше допустимого размера (%1 байт)").arg(sink.limit);
    else if (sink.outOfMemory)
      response.Error = QStringLiteral("Недостаточно памяти для ответа сервера");
    else if (idle.expired)
      response.Error = QStringLiteral("Read timed out: no data for %1 ms").arg(ReadTimeout);
    else
      response.Error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
    response.Body.clear();
  }
  return response;
}
