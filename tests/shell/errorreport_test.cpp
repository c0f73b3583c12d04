// Error reports against a local vendor service on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/settings.h"
#include "services/current_org.h"
#include "services/errorreport.h"
#include "services/users.h"
#include "services/vendor_client.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"

namespace {

// What the service received.
struct TReceived {
  // Counts every report, while the other fields describe only the latest one.
  int count = 0;
  std::string uuid, host, fileName, contentType, xml;
  // Lists every part of the upload, so an extra part beside xml_file would be noticed.
  QStringList partNames;
};

// The handler fills got on the server's thread, and tests read it through Received() or Xml(),
// which copy it under the mutex. Tests read straight after sending, so they rely on the send call
// returning only once the service has the report.
class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the key file in this test's own temporary directory. TearDown sets the path back to
    // empty.
    SetSecretKeyFile(keys.filePath("secret.key"));
    vendor.server.Post("/zorny/register_error", [this](const httplib::Request& req, httplib::Response& res) {
      // Sleeps before taking the lock, so a hanging service does not block a test that calls
      // Received().
      if (hang) std::this_thread::sleep_for(std::chrono::milliseconds(hang));
      std::lock_guard<std::mutex> lock(mutex);
      ++got.count;
      got.uuid = req.get_param_value("uuid");
      got.host = req.get_header_value("Host");
      got.partNames.clear();
      for (const auto& [name, part] : req.files) got.partNames << QString::fromStdString(name);
      // Gives an empty record when there is no such part, so the checks then fail on empty
      // strings.
      const httplib::MultipartFormData f = req.get_file_value("xml_file");
      got.fileName = f.filename;
      got.contentType = f.content_type;
      got.xml = f.content;
      res.set_content("ok", "text/plain");
    });
    vendor.Start();
    // A Host header of the vendor's own name would show up at the server.
    VendorSiteHost = QStringLiteral("vendor.example");
    CurrentOrgUuid = QUuid();
    // Short enough to keep the hanging service test quick. It is a global, so TearDown has to
    // restore it for later tests.
    ErrorReportTimeout = 1000;
  }
  void TearDown() override {
    ErrorReportTimeout = LongReadTimeout;
    SetSecretKeyFile(QString());
  }
  TReceived Received() {
    std::lock_guard<std::mutex> lock(mutex);
    return got;
  }
  QString Xml() { return QString::fromStdString(Received().xml); }

  QTemporaryDir keys;
  TTestProgram p;
  std::mutex mutex;
  TReceived got;
  int hang = 0;  // ms the service waits before answering
  // Last member, so it is destroyed first, while the mutex and got that its handler uses still
  // exist.
  TFakeVendor vendor;
};

TEST_F(ErrorReportTest, ExceptionReportIsOneXmlFilePartWithoutProxyOrHost) {
  // A proxy that does not exist: a report sent through it would never arrive.
  TSettings::SetValue(kSettingProxy, "1");
  TSettings::SetValue(kSettingProxyAddress, "127.0.0.1");
  TSettings::SetValue(kSettingProxyPort, "1");
  CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
  SendErrorReport(Exception("Нет такого товара"), "btnSave");
  const TReceived r = Received();
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.uuid, "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // The address and port actually connected to, not the name set in VendorSiteHost.
  EXPECT_EQ(QString::fromStdString(r.host), QStringLiteral("127.0.0.1:%1").arg(vendor.Port()));
  EXPECT_EQ(r.partNames, QStringList{"xml_file"});
  EXPECT_EQ(r.fileName, "error.xml");
  const QString xml = Xml();
  // The stack differs between builds, so the text is compared exactly only up to its first
  // character, and the end is checked separately.
  EXPECT_TRUE(xml.startsWith(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ZornyException>\r\n"
      "<uuid>{00112233-4455-6677-8899-AABBCCDDEEFF}</uuid>\r\n"
      "<type>Exception: Нет такого товара</type>\r\n<message>btnSave</message>\r\n<stack>$"))
      << xml.toStdString();
  EXPECT_TRUE(xml.endsWith("<version>" + GetProgramVersion() + "</version>\r\n</ZornyException>\r\n"))
      << xml.toStdString();
}

TEST_F(ErrorReportTest, MessageTypeAndOrganisationKeyByCase) {
  // With an empty second argument the exception's own text becomes the message. The text form
  // takes its type and message as given and has no stack. Markup in a message must be escaped, as
  // "<b>" is here.
  struct Case {
    std::function<void()> send;
    QString type, message;
    bool stack;
  } cases[] = {
      {[] { SendErrorReport(EDatabaseError("no such table: x"), ""); }, "EDatabaseError: no such table: x",
       "no such table: x", true},
      {[] { SendErrorReport(std::runtime_error("boom"), ""); }, "std::runtime_error: boom", "boom", true},
      {[] { SendErrorReportText("UTM", "Неожиданный ответ <b>"); }, "UTM", "Неожиданный ответ &lt;b&gt;", false},
  };
  for (const Case& c : cases) {
    c.send();
    const QString xml = Xml();
    EXPECT_TRUE(xml.contains("<uuid>{00000000-0000-0000-0000-000000000000}</uuid>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<type>" + c.type + "</type>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<message>" + c.message + "</message>")) << xml.toStdString();
    // Checks both directions: the empty element must be there for the text form and absent for
    // exceptions.
    EXPECT_EQ(xml.contains("<stack/>"), !c.stack) << xml.toStdString();
  }
  EXPECT_EQ(Received().uuid, "{00000000-0000-0000-0000-000000000000}");
}

TEST_F(ErrorReportTest, KnownSQLiteConditionsSendNothing) {
  // The condition is placed after a prefix, so it must be recognised inside a longer message and
  // not only as the whole text.
  for (const char* text : {"database is locked", "database or disk is full", "disk I/O error"})
    SendErrorReport(EDatabaseError(QString("При выполнении запроса: ") + text), "");
  EXPECT_EQ(Received().count, 0);
  // The text form checks no condition.
  SendErrorReportText("SQL", "database is locked");
  EXPECT_EQ(Received().count, 1);
}

// A service that hangs or refuses changes nothing for the caller: the call
// returns within the time-out, raises nothing and shows nothing.
TEST_F(ErrorReportTest, HungOrAbsentServiceHoldsTheCallerNoLongerThanTheTimeout) {
  // The service answers after 3000 ms, the time-out is 1000 ms and the limit checked is 2500 ms. A
  // call that waited for the answer would therefore fail the check.
  hang = 3000;
  QElapsedTimer t;
  t.start();
  EXPECT_NO_THROW(SendErrorReport(Exception("x"), ""));
  EXPECT_LT(t.elapsed(), 2500);
  hang = 0;
  vendor.Stop();
  // Restarted after Stop(), so the time taken to stop the server is not counted against the call.
  t.restart();
  EXPECT_NO_THROW(SendErrorReportText("x", "y"));
  EXPECT_LT(t.elapsed(), 2500);
  EXPECT_TRUE(p.ui.Texts().isEmpty());
}

// A user save that fails reaches the report without the typed password, and
// no report carries the proxy password, even when a message holds it.
TEST_F(ErrorReportTest, ReportsCarryNoPasswords) {
  TSettings::SetProxyPassword("Прокси-секрет-42");
  // Makes the database itself reject the insert, so the save fails at the point where the user's
  // data is already in the statement.
  p.db->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON users BEGIN SELECT RAISE(ABORT, 'refused'); END", true);
  TUserData user;
  user.Name = "Кассир";
  user.Password = user.Confirm = "Пароль-кассира-7";
  user.Rights = 1;
  try {
    (void)SaveUser(user);
    // Ends the test if the save succeeds, since there would be no error to report.
    FAIL() << "the save should fail";
  } catch (const std::exception& e) {
    SendErrorReport(e, "");
  }
  QString xml = Xml();
  // Proves that this is the report of the failed save. Without it the two checks for absent text
  // could pass on an empty report.
  EXPECT_TRUE(xml.contains("refused")) << xml.toStdString();
  EXPECT_FALSE(xml.contains("Пароль-кассира-7"));
  // The hash of the password must not leak either.
  EXPECT_FALSE(xml.contains("$argon2"));
  SendErrorReport(Exception("proxy auth failed for user:Прокси-секрет-42"), "");
  xml = Xml();
  EXPECT_FALSE(xml.contains("Прокси-секрет-42")) << xml.toStdString();
  // The proxy password is masked in place and the rest of the message stays readable.
  EXPECT_TRUE(xml.contains("user:***")) << xml.toStdString();
}

TEST(VendorClient, UrlsAndRoutes) {
  TTestProgram p;
  // VendorSiteUrl is shared by the whole program, so it is put back at the end of the test.
  const QString savedUrl = VendorSiteUrl;
  VendorSiteUrl = "https://vendor.example";
  // Values are percent-encoded: braces become %7B and %7D, and a space becomes %20, not a plus.
  // When the path already has a query, as in the next check, further parameters are joined with
  // "&".
  EXPECT_EQ(TVendorClient::Url("/ean/to_zorny", {{"uuid", "{AB}"}, {"ean", "46 07"}}),
            "https://vendor.example/ean/to_zorny?uuid=%7BAB%7D&ean=46%2007");
  EXPECT_EQ(TVendorClient::Url("/zorny/ver?cv=1", {{"x", "&"}}), "https://vendor.example/zorny/ver?cv=1&x=%26");
  TSettings::SetValue(kSettingProxy, "1");
  TSettings::SetValue(kSettingProxyAddress, "proxy.local");
  TSettings::SetValue(kSettingProxyPort, "3128");
  // The default route takes the proxy from the settings and sends the vendor's name as Host. One
  // time-out value serves both connecting and reading.
  const TVendorClient via(ShortReadTimeout);
  EXPECT_EQ(via.Http().Proxy.Host, "proxy.local");
  EXPECT_EQ(via.Http().Host, VendorSiteHost);
  EXPECT_EQ(via.Http().ReadTimeout, ShortReadTimeout);
  EXPECT_EQ(via.Http().ConnectTimeout, ShortReadTimeout);
  // The proxy is still switched on in the settings, so the empty proxy and Host here come from
  // Direct alone.
  const TVendorClient direct(LongReadTimeout, TVendorClient::Direct);
  EXPECT_TRUE(direct.Http().Proxy.Host.isEmpty());
  EXPECT_TRUE(direct.Http().Host.isEmpty());
  VendorSiteUrl = savedUrl;
}

}  // namespace
