/*
 * Plays the vendor service from a server on its own thread: the vendor globals are saved at
 * construction, the address is redirected once the server runs, and all are put back after the
 * thread has ended.
 */
#include "support/fake_vendor.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/misc.h"
#include "services/current_org.h"

TFakeVendor::TFakeVendor()
    : savedUrl_(VendorSiteUrl), savedHost_(VendorSiteHost), savedOrg_(CurrentOrgUuid) {}

TFakeVendor::~TFakeVendor() {
  Stop();
  VendorSiteUrl = savedUrl_;
  VendorSiteHost = savedHost_;
  CurrentOrgUuid = savedOrg_;
}

void TFakeVendor::Start() {
  // Binding before the thread starts makes the port known to Url() right away.
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ < 0) {  // never running: waiting for it would hang the test
    ADD_FAILURE() << "the fake vendor service found no port";
    return;
  }
  thread_ = std::thread([this] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  VendorSiteUrl = Url();
}

void TFakeVendor::Stop() {
  // Covers a Start() that found no port and a second call, as from the destructor.
  if (!thread_.joinable()) return;
  server.stop();
  thread_.join();
}

QString TFakeVendor::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
