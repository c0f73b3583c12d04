// The HTTP client against a local cpp-httplib server on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>
#include <chrono>
#include <thread>

#include "core/http.h"
#include "support/limited_run.h"

namespace {

// A local server on a random port of 127.0.0.1, run in its own thread for
// the lifetime of the object.
class LocalServer {
 public:
  // Binding comes before the thread starts, so port_ is set before anything can ask for an
  // address. The constructor returns only once the server runs, so a request made right after it
  // finds a listener.
  LocalServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, hence the thread.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    // Stop has to come before join: it is what makes listen_after_bind return, and join would
    // otherwise wait forever. Without the join, destroying a running std::thread would end the
    // program.
    server_.stop();
    thread_.join();
  }
  // The path is appended as it stands, so it starts with a slash and is already percent-encoded
  // where needed. An empty path gives the bare address.
  QString Url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
  // Tests add their handlers here after the server has started, so each handler is registered
  // before the request that needs it.
  httplib::Server& server() { return server_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(Http, GetWithHostHeaderAndRedirect) {
  LocalServer s;
  // Echoes the Host header and the decoded query, so the body shows what reached the server.
  s.server().Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("host=" + req.get_header_value("Host") + " q=" + req.get_param_value("q"), "text/plain");
  });
  s.server().Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello?q=moved"); });
  s.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no", "text/plain");
  });

  THttpClient http;
  http.Host = "vendor.example";
  // The query is the UTF-8 percent-encoding of "д a". Getting it back decoded once shows that the
  // client did not encode the percent signs again.
  THttpResponse r = http.Get(s.Url("/hello?q=%D0%B4%20a"));
  EXPECT_TRUE(r.Success()) << r.Error.toStdString();
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(QString::fromUtf8(r.Body), QStringLiteral("host=vendor.example q=д a"));

  r = http.Get(s.Url("/old"));
  EXPECT_EQ(r.Status, 200);
  // The body comes from the second hop, so the Host set on the client is sent there too.
  EXPECT_EQ(r.Body, "host=vendor.example q=moved");

  THttpClient noRedirect;
  noRedirect.FollowRedirects = false;
  r = noRedirect.Get(s.Url("/old"));
  // With redirects off the 302 itself is the result, and it is not an error.
  EXPECT_EQ(r.Status, 302);
  EXPECT_TRUE(r.Error.isEmpty());

  // A client held to https does not speak plain http (nor follow a redirect to it).
  THttpClient httpsOnly;
  httpsOnly.HttpsOnly = true;
  r = httpsOnly.Get(s.Url("/hello"));
  // Status stays 0 when no HTTP reply was taken; the reason is in Error.
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(r.Error.isEmpty());

  r = http.Get(s.Url("/missing"));
  EXPECT_EQ(r.Status, 404);
  // An HTTP error status leaves Error empty, as the exchange itself worked. Success() is false all
  // the same, so a caller that looks only at Error would miss a 404.
  EXPECT_TRUE(r.Error.isEmpty());
  EXPECT_FALSE(r.Success());
}

TEST(Http, FormPostMultipartAndDelete) {
  LocalServer s;
  s.server().Post("/form", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Content-Type") + "|" + req.get_param_value("uuid") + "|" +
                        req.get_param_value("name"),
                    "text/plain");
  });
  s.server().Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
    // A missing part gives 400, which the status check in the test then reports. The plain comment
    // field is looked up with the file calls too, since httplib keeps every multipart part there.
    if (!req.is_multipart_form_data() || !req.has_file("file") || !req.has_file("comment")) {
      res.status = 400;
      return;
    }
    const auto& f = req.get_file_value("file");
    res.set_content(f.filename + "|" + f.content_type + "|" + f.content + "|" + req.get_file_value("comment").content,
                    "text/plain");
  });
  s.server().Delete("/item/7", [](const httplib::Request&, httplib::Response& res) { res.set_content("deleted", "text/plain"); });

  THttpClient http;
  // The name holds characters with a meaning in a form body. Sent raw, the ampersand would end the
  // value after "Водка ".
  THttpResponse r = http.PostForm(s.Url("/form"), {{"uuid", "{00112233-4455-6677-8899-aabbccddeeff}"},
                                                   {"name", QStringLiteral("Водка & вино=1")}});
  ASSERT_EQ(r.Status, 200) << r.Error.toStdString();
  EXPECT_EQ(QString::fromUtf8(r.Body),
            QStringLiteral("application/x-www-form-urlencoded|{00112233-4455-6677-8899-aabbccddeeff}|Водка & вино=1"));

  // The length is given because the data holds a zero byte, where a C string would stop. The last
  // byte is not valid UTF-8, so any pass through text would change it.
  QByteArray binary("PK\x03\x04\x00\xff", 6);
  r = http.PostMultipart(s.Url("/upload"), {{"comment", QStringLiteral("ошибка")}},
                         {{"file", "report.zip", binary, "application/zip"}});
  ASSERT_EQ(r.Status, 200) << r.Error.toStdString();
  EXPECT_EQ(r.Body, QByteArray("report.zip|application/zip|") + binary + "|" + QStringLiteral("ошибка").toUtf8());

  r = http.Delete(s.Url("/item/7"));
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "deleted");
}

TEST(Http, FailuresComeBackAsErrors) {
  LocalServer s;
  s.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    res.set_content("late", "text/plain");
  });
  THttpClient http;
  // Shorter than the handler's 2500 ms sleep, so the client gives up first.
  http.ReadTimeout = 1000;
  auto started = std::chrono::steady_clock::now();
  THttpResponse r = http.Get(s.Url("/slow"));
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(r.Error.isEmpty());
  EXPECT_FALSE(r.Success());
  EXPECT_TRUE(r.Body.isEmpty());
  // Below the handler's sleep: a client that waited for the reply and only then reported an error
  // would fail here.
  EXPECT_LT(took, std::chrono::milliseconds(2400));

  // A port nobody listens on: take a free one and close it again.
  int port = 0;
  {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the system pick a free one; getsockname then reads
    // which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    // The socket never listened and is now closed, so connecting to its port is refused.
    close(fd);
  }
  THttpClient refused;
  r = refused.Get(QStringLiteral("http://127.0.0.1:%1/").arg(port));
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(r.Error.isEmpty());

  // Only web addresses are fetched.
  r = refused.Get(QStringLiteral("file:///etc/passwd"));
  EXPECT_FALSE(r.Error.isEmpty());
  EXPECT_TRUE(r.Body.isEmpty());
}

// Replies a hostile or broken server may send; each fails with an error and
// no body, in bounded time and memory.
TEST(Http, HostileRepliesAreCutOff) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  LocalServer s;
  const std::string chunk(64 * 1024, 'x');
  // Announces 2 GB (and would send them).
  s.server().Get("/huge", [&](const httplib::Request&, httplib::Response& res) {
    // The cast comes before the shift because 2 << 30 does not fit a 32-bit int.
    res.set_content_provider(size_t(2) << 30, "application/octet-stream",
                             [&](size_t, size_t, httplib::DataSink& sink) { return sink.write(chunk.data(), chunk.size()); });
  });
  // No length announced; 256 MB in chunks.
  s.server().Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
      // The offset is the number of bytes already sent, so the reply ends after 4096 chunks of 64
      // KB.
      if (offset >= (size_t(256) << 20)) {
        sink.done();
        return true;
      }
      return sink.write(chunk.data(), chunk.size());
    });
  });
  // One byte every 200 ms: never slow enough for the read time-out.
  s.server().Get("/trickle", [](const httplib::Request& req, httplib::Response& res) {
    // The default 50 bytes take about 10 s, well past the 1000 ms deadline in the table; n=3 takes
    // about 0.6 s.
    const size_t n = req.has_param("n") ? std::stoul(req.get_param_value("n")) : 50;
    res.set_chunked_content_provider("text/plain", [n](size_t offset, httplib::DataSink& sink) {
      if (offset >= n) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return sink.write("x", 1);
    });
  });
  // The number in the text is the 1 << 20 given as maxBody in the rows that expect it.
  const QString tooLarge = QStringLiteral("Ответ сервера больше допустимого размера (1048576 байт)");
  struct Case {
    const char* path;
    qint64 maxBody;
    // Only the trickle row sets one; the others are to fail on size or memory.
    int deadline;
    QString error;  // contained in Error
  } cases[] = {
      {"/huge", 1 << 20, 0, tooLarge},
      {"/huge", kHttpReplyMaxBody, 0, QStringLiteral("(%1 байт)").arg(kHttpReplyMaxBody)},
      {"/endless", 1 << 20, 0, tooLarge},
      {"/trickle", 1 << 20, 1000, QStringLiteral("timed out")},
      // The cap is above the memory the process may take: the failed
      // allocation comes back as an error, not through libcurl.
      {"/endless", qint64(1) << 30, 0, QStringLiteral("Недостаточно памяти для ответа сервера")},
  };
  for (const Case& c : cases) {
    // The result code tells the failures apart: 1 is a missing error or a body left behind, 2 an
    // error with another text, 0 the expected outcome.
    const int rc = RunLimited(
        [&] {
          THttpClient http;
          // Far above the 200 ms between trickled bytes, so that row can only be stopped by the
          // deadline.
          http.ReadTimeout = 5000;
          http.MaxBodySize = c.maxBody;
          http.Deadline = c.deadline;
          const THttpResponse r = http.Get(s.Url(c.path));
          if (r.Error.isEmpty() || !r.Body.isEmpty()) return 1;
          return r.Error.contains(c.error) ? 0 : 2;
        },
        96, 5);
    EXPECT_EQ(rc, 0) << c.path << " " << c.maxBody;
  }
  // Within the caps a reply arrives whole.
  THttpClient http;
  // Exactly the size of the reply, so the cap itself is still allowed.
  http.MaxBodySize = 3;
  http.Deadline = 5000;
  const THttpResponse r = http.Get(s.Url("/trickle?n=3"));
  EXPECT_TRUE(r.Success()) << r.Error.toStdString();
  EXPECT_EQ(r.Body, QByteArray(3, 'x'));
}

TEST(Http, ProxyIsUsedWithItsCredentials) {
  // The local server plays the proxy: a proxied request carries the whole
  // address in its request line and the credentials in Proxy-Authorization.
  LocalServer proxy;
  // The pattern matches any path, because a proxied request line holds the whole address and not
  // just a path.
  proxy.server().Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Proxy-Authorization"), "text/plain");
  });
  // Built only to read the server's port back out of it.
  QString proxyUrl = proxy.Url("");
  THttpClient http;
  http.Proxy.Host = "127.0.0.1";
  http.Proxy.Port = QUrl(proxyUrl).port();
  http.Proxy.UserName = "ivan";
  http.Proxy.Password = "secret";
  // Names under .invalid never resolve, so a 200 can only have come through the proxy.
  THttpResponse r = http.Get("http://vendor.invalid/zorny/current_version");
  ASSERT_EQ(r.Status, 200) << r.Error.toStdString();
  // Basic authentication is the Base64 of the user name and password joined by a colon.
  EXPECT_EQ(r.Body, "Basic " + QByteArray("ivan:secret").toBase64());
}

}  // namespace
