#pragma once
// The vendor service played by a local server on 127.0.0.1 at a free port.
// Register the handlers on `server`, then Start(): the program-wide vendor
// address then points at it. VendorSiteUrl, VendorSiteHost and
// CurrentOrgUuid are kept as they were at construction and put back when it
// goes, so a test sets the Host header and the organisation it needs itself.
// Declare it after what its handlers use (and after the TTestProgram), so
// that it stops first.
//
//   TFakeVendor vendor;
//   vendor.server.Get("/zorny/ver", [](const httplib::Request&, httplib::Response& res) { ... });
//   vendor.Start();
//   VendorSiteHost = QStringLiteral("vendor.example");
#include <QString>
#include <QUuid>
#include <thread>

// OpenSSL, pulled in by the HTTP server, names a type UI, which is also our
// user-interface accessor.
#define UI OpenSslUI
#include <httplib.h>
#undef UI

class TFakeVendor {
 public:
  TFakeVendor();
  ~TFakeVendor();
  TFakeVendor(const TFakeVendor&) = delete;
  TFakeVendor& operator=(const TFakeVendor&) = delete;

  httplib::Server server;

  // Binds, listens (returning once the server runs) and sets VendorSiteUrl to Url().
  void Start();
  // Stops the server; VendorSiteUrl still names its port, now closed.
  void Stop();
  int Port() const { return port_; }
  QString Url() const;  // http://127.0.0.1:<port>

 private:
  std::thread thread_;
  int port_ = -1;
  QString savedUrl_, savedHost_;
  QUuid savedOrg_;
};
