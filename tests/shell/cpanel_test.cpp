// The web control panel client against a local vendor service on 127.0.0.1.
#include <gtest/gtest.h>

#include <QUuid>
#include <mutex>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/settings.h"
#include "cashdesk/cpanel.h"
#include "services/current_org.h"
#include "services/program_settings.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/utm_int.h"

namespace {

// The handler copies each request into this record, because httplib's own request object lives
// only for the length of the handler call. Params is a multimap since a query may repeat a name.
// The HTTP method is not kept, so a test cannot tell a GET from a POST.
struct TRequest {
  std::string path;
  std::multimap<std::string, std::string> params;
  std::string host, contentType, body;
};

// A test sets answers with Answer(), runs the client code, then compares what arrived (Requests),
// what the user was shown (p.ui.Texts) and what was stored in the settings. The handler runs on
// the server's thread, so it appends to requests under the mutex and tests read them through a
// copy.
class CPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      // The request is recorded before its answer is looked up, so a call to a path that no test
      // prepared still shows up in Requests() although the client gets a 404.
      requests.push_back({req.path, req.params, req.get_header_value("Host"),
                          req.get_header_value("Content-Type"), req.body});
      const auto it = answers.find(req.path);
      if (it == answers.end()) {
        res.status = 404;
        return;
      }
      // The status applies to each path that has an answer. An unprepared path gives 404 whatever
      // status holds.
      res.status = status;
      res.set_content(it->second, "text/plain");
    };
    // The routes must be in place before Start(), since the client may call as soon as the server
    // listens.
    vendor.server.Get(R"(/zorny/cpanel/.*)", handler);
    vendor.server.Post(R"(/zorny/cpanel/.*)", handler);
    vendor.Start();
    VendorSiteHost = QStringLiteral("vendor.example");
    // Given in lower case on purpose: the requests and the stored setting are expected in upper
    // case with braces.
    CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
  }
  // A second call for the same path replaces the first body. The path is relative, so "regcopy"
  // answers /zorny/cpanel/regcopy.
  void Answer(const std::string& path, const std::string& body) { answers["/zorny/cpanel/" + path] = body; }
  // Returns a snapshot. Requests that arrive later do not appear in a copy already taken, so call
  // it again after each further step.
  std::vector<TRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }
  static std::string Param(const TRequest& r, const char* name) {
    auto it = r.params.find(name);
    return it == r.params.end() ? std::string("<none>") : it->second;
  }
  // The settings the panel controls, as "section/subsection/name=value".
  QStringList Controlled() {
    // Takes the whole EGAIS section but only the six named controls of SYSTEM. Sorting by the
    // joined text gives a fixed order: "SYSTEM//CHECK_REST=1" comes before "SYSTEM/EGAIS/TIME=0"
    // because "/" sorts before "E". The expected lists must be in that same order.
    TQueryPtr q = p.db->OpenSQL(
        "SELECT section || '/' || subsection || '/' || name || '=' || value FROM settings "
        "WHERE section='EGAIS' OR (section='SYSTEM' AND name IN "
        "('CHECK_REST', 'CHECK_BEER', 'EGAIS_CHECK_MU', 'PRICE', 'TIME', 'CHECK_DATE')) ORDER BY 1");
    QStringList out;
    for (q->First(); !q->Eof(); q->Next()) out << q->Field(0).AsString();
    return out;
  }

  TTestProgram p;
  std::mutex mutex;
  std::vector<TRequest> requests;
  std::map<std::string, std::string> answers;
  int status = 200;
  // Declared last so that it is destroyed first, before the mutex, requests and answers that its
  // handler reaches through this.
  TFakeVendor vendor;
};

// Expected when there is no usable answer at all, that is an empty body or a status other than
// 200. kNotDecoded is for an answer that did arrive but is not one of the known codes, such as "6"
// or "ok".
const QString kSiteError = "При обработке запроса на сайте произошла ошибка!";
const QString kNotDecoded = "Ответ от сервера не расшифрован. Статус установки не изменен!";

TEST_F(CPanelTest, JoinAndLeaveAnswers) {
  // The same code means different things in each direction: "4" is a success when joining and a
  // failure when leaving. The row with "3" and status 500 shows that the status outranks the body,
  // and "3\n" that a trailing line break does not spoil the code.
  struct Case {
    bool join;
    std::string answer;
    int status;
    QString text;
    bool result;
  } cases[] = {
      {true, "", 200, kSiteError, false},
      {true, "3", 500, kSiteError, false},
      {true, "1", 200, "Неверно введен код!", false},
      {true, "2", 200, "Информация о программе не найдена в базе данных!", false},
      {true, "3\n", 200, "Программа успешно присоединена к панели управления с заданным кодом!", true},
      {true, "4", 200, "Программа уже была присоединена к этой панели!", true},
      {true, "5", 200, "Ранее установленная панель управления для этой Программа успешно изменена на новую!", true},
      {true, "6", 200, kNotDecoded, false},
      {true, "ok", 200, kNotDecoded, false},
      {false, "", 200, kSiteError, false},
      {false, "1", 200, "Информация о программе не найдена в базе данных!", false},
      {false, "2", 200, "Программа ранее не была присоединена к какой-либо панели управления!", false},
      {false, "3", 200, "Программа успешно отсоединена от панели управления!", true},
      {false, "4", 200, "При отсоединении программы от панели управления на сервере произошла ошибка!", false},
      {false, "0", 200, kNotDecoded, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + (c.join ? " join" : " leave"));
    // Each row must see only its own message, since the final check compares the whole list with
    // exactly one text.
    p.ui.Clear();
    status = c.status;
    // Both paths get the row's answer, and c.join decides which of them is called.
    Answer("regcopy", c.answer);
    Answer("delcopy", c.answer);
    const bool result = c.join ? TCPanel::Join("123-456", "030000000001", "АТОЛ 30Ф", 7) : TCPanel::Leave("{X}");
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(p.ui.Texts(), QStringList{c.text});
  }
}

TEST_F(CPanelTest, JoinLeaveRoundTrip) {
  Answer("regcopy", "3");
  Answer("delcopy", "3");
  EXPECT_FALSE(TCPanel::IsJoined());
  // The space and "&" in the code word, the Cyrillic and "№" in the device name and the negative
  // number would each come out changed on the server side if the query were not encoded properly.
  ASSERT_TRUE(JoinControlPanel("123 456&789", "030000000001", "АТОЛ 30Ф №1", -5));
  EXPECT_TRUE(TCPanel::IsJoined());
  EXPECT_EQ(TSettings::GetValue(kSettingCPanelUuid), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(TSettings::GetValue(kSettingCPanelCword), "123 456&789");
  // A later organisation change does not change the panel it left.
  CurrentOrgUuid = QUuid();
  // CurrentOrgUuid is null by now, so the uuid expected in the second request has to come from the
  // one stored at joining.
  LeaveControlPanel();
  EXPECT_FALSE(TCPanel::IsJoined());
  EXPECT_EQ(TSettings::GetValue(kSettingCPanelCword), "");
  const auto r = Requests();
  // Exactly two requests, although IsJoined() was asked three times: it answers without calling
  // the service.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].path, "/zorny/cpanel/regcopy");
  EXPECT_EQ(Param(r[0], "uuid"), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(Param(r[0], "cword"), "123 456&789");
  EXPECT_EQ(Param(r[0], "fsrar_id"), "030000000001");
  EXPECT_EQ(Param(r[0], "fr_info"), "АТОЛ 30Ф №1");
  EXPECT_EQ(Param(r[0], "fr_id"), "-5");
  EXPECT_EQ(r[0].host, "vendor.example");
  EXPECT_EQ(r[1].path, "/zorny/cpanel/delcopy");
  EXPECT_EQ(Param(r[1], "uuid"), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Программа успешно присоединена к панели управления с заданным кодом!",
                                       "Программа успешно отсоединена от панели управления!"}));

  // A refused join stores nothing; leaving forgets the panel even when the
  // service cannot be reached.
  Answer("regcopy", "1");
  EXPECT_FALSE(JoinControlPanel("1", "2", "3", 4));
  EXPECT_FALSE(TCPanel::IsJoined());
  // The refused join left nothing stored, so the joined state is written by hand before leaving is
  // tried again.
  TSettings::SetValue(kSettingCPanelUuid, "{X}");
  TSettings::SetValue(kSettingCPanelCword, "1");
  VendorSiteUrl = "http://127.0.0.1:9";
  LeaveControlPanel();
  EXPECT_FALSE(TCPanel::IsJoined());
  EXPECT_EQ(TSettings::GetValue(kSettingCPanelCword), "");
}

TEST_F(CPanelTest, PushedSettingsByCase) {
  // Before: every control off except the rest check, one row in each list.
  auto preset = [this] {
    // Both sections are emptied first, because the previous case may have added rows that the five
    // values below would not overwrite.
    p.db->ExecSQL("DELETE FROM settings WHERE section IN ('EGAIS', 'SYSTEM')", true);
    TSettings::SetValue("SYSTEM", "", "CHECK_REST", "1");
    TSettings::SetValue("SYSTEM", "EGAIS", "TIME", "0");
    TSettings::SetValue("EGAIS", "MINPRICE", "200", "99");
    TSettings::SetValue("EGAIS", "PERIOD", "1", "2");
    TSettings::SetValue("EGAIS", "DATE", "01/01/2024", "1");
  };
  // The rows that preset() writes, in the order Controlled() returns them. The loop asserts this
  // match before each case.
  const QStringList before = {"EGAIS/DATE/01/01/2024=1", "EGAIS/MINPRICE/200=99", "EGAIS/PERIOD/1=2",
                              "SYSTEM//CHECK_REST=1", "SYSTEM/EGAIS/TIME=0"};
  // Bodies are glued together from head, prices, times and dates. Only dates closes the object, so
  // head + prices alone is the broken JSON case. In a control 1 means off and 2 means on:
  // check_balance_alco 1 gives CHECK_REST=0, check_balance_beer 2 gives CHECK_BEER=1.
  const std::string head = R"({"success":true,"check_balance_alco":1,"check_balance_beer":2,)"
                           R"("check_newmark_balance":2,)";
  // One code is a string and the other a number, and both must be accepted. The code becomes the
  // row's name and the price its value, as in EGAIS/MINPRICE/262=90.
  const std::string prices = R"("check_min_price":2,"prices":[{"code":"200","price":150},{"code":262,"price":90}],)";
  // The start becomes the row's name and the finish its value, giving EGAIS/PERIOD/22=8:30.
  const std::string times = R"("check_time":2,"times":[{"start":"22","finish":"8:30"}],)";
  const std::string dates = R"("check_date":2,"dates":["09/05/2025"]})";
  const QStringList three = {"SYSTEM//CHECK_BEER=1", "SYSTEM//CHECK_REST=0", "SYSTEM//EGAIS_CHECK_MU=1"};
  const QStringList minPrice = {"EGAIS/MINPRICE/200=150", "EGAIS/MINPRICE/262=90", "SYSTEM/EGAIS/PRICE=1"};
  const QStringList time = {"EGAIS/PERIOD/22=8:30", "SYSTEM/EGAIS/TIME=1"};
  const QStringList date = {"EGAIS/DATE/09/05/2025=1", "SYSTEM/EGAIS/CHECK_DATE=1"};
  // Builds an expected table from before by taking rows out and adding others, then sorts to match
  // the query. For example with(oldThree, {three}) drops CHECK_REST=1 and adds three rows, so five
  // rows become seven.
  auto with = [&before](QStringList removed, QList<QStringList> added) {
    QStringList out = before;
    for (const QString& r : removed) out.removeOne(r);
    for (const QStringList& a : added) out += a;
    out.sort();
    return out;
  };
  // Of the first three controls only CHECK_REST has a row beforehand, so it is the only one to
  // take out when they are applied.
  const QStringList oldThree = {"SYSTEM//CHECK_REST=1"};
  // Groups are applied in order: the three balance checks, prices, times, dates. A bad member
  // stops the run with false, keeps the groups before it and leaves its own group untouched. With
  // prices 200 (valid) and 999 (refused) neither is written, MINPRICE/200=99 stays and no PRICE
  // row appears. Broken JSON or a success that is not true changes nothing.
  struct Case {
    const char* name;
    std::string body;
    bool result;
    // The complete table after the call, so a row that should have stayed or gone is caught as
    // well as a missing new one.
    QStringList after;
    // Only the empty answer shows the user a message. The other failures are reported by the
    // result alone.
    QStringList texts;
  } cases[] = {
      {"all applied", head + prices + times + dates, true,
       with(oldThree + QStringList{"EGAIS/MINPRICE/200=99", "EGAIS/PERIOD/1=2", "EGAIS/DATE/01/01/2024=1",
                                   "SYSTEM/EGAIS/TIME=0"},
            {three, minPrice, time, date}),
       {}},
      {"refusal code", "3", false, before, {}},
      {"no answer", "", false, before, {kSiteError}},
      {"broken JSON", head + prices, false, before, {}},
      {"not an object", "[1,2]", false, before, {}},
      {"success false", R"({"success":false,"check_balance_alco":2})", false, before, {}},
      {"success missing", R"({"check_balance_alco":2})", false, before, {}},
      {"check_date missing: five applied", head + prices + times + R"("x":0})", false,
       with(oldThree + QStringList{"EGAIS/MINPRICE/200=99", "EGAIS/PERIOD/1=2", "SYSTEM/EGAIS/TIME=0"},
            {three, minPrice, time}),
       {}},
      {"malformed member stops there", head + prices + R"("check_time":"2",)" + dates, false,
       with(oldThree + QStringList{"EGAIS/MINPRICE/200=99"}, {three, minPrice}), {}},
      {"malformed element stops there", head + R"("check_min_price":2,"prices":[{"code":"200"}],)" + times + dates,
       false, with(oldThree, {three}), {}},
      {"kind code the settings window refuses", head + R"("check_min_price":2,"prices":[{"code":"200","price":1},)"
       R"({"code":"999","price":2}],)" + times + dates,
       false, with(oldThree, {three}), {}},
      {"hour out of range", head + prices + R"("check_time":2,"times":[{"start":"25","finish":"8"}],)" + dates,
       false, with(oldThree + QStringList{"EGAIS/MINPRICE/200=99"}, {three, minPrice}), {}},
      {"price below zero", head + R"("check_min_price":2,"prices":[{"code":"200","price":-500}],)" + times + dates,
       false, with(oldThree, {three}), {}},
      {"price beyond any price", head + R"("check_min_price":2,"prices":[{"code":"200","price":1e18}],)" + times +
       dates, false, with(oldThree, {three}), {}},
      {"time past the day's end", head + prices + R"("check_time":2,"times":[{"start":"22","finish":"24:59"}],)" +
       dates, false, with(oldThree + QStringList{"EGAIS/MINPRICE/200=99"}, {three, minPrice}), {}},
      {"signed date", head + prices + times + R"("check_date":2,"dates":["+1/+1/2024"]})", false,
       with(oldThree + QStringList{"EGAIS/MINPRICE/200=99", "EGAIS/PERIOD/1=2", "SYSTEM/EGAIS/TIME=0"},
            {three, minPrice, time}),
       {}},
      {"no such date", head + prices + times + R"("check_date":2,"dates":["31/02/2025"]})", false,
       with(oldThree + QStringList{"EGAIS/MINPRICE/200=99", "EGAIS/PERIOD/1=2", "SYSTEM/EGAIS/TIME=0"},
            {three, minPrice, time}),
       {}},
      {"other values leave things alone; empty prices empty the list",
       R"({"success":true,"check_balance_alco":0,"check_balance_beer":-1,"check_newmark_balance":3,)"
       R"("check_min_price":2,"prices":[],"check_time":0,"times":7,"check_date":1})",
       true, with({"EGAIS/MINPRICE/200=99"}, {{"SYSTEM/EGAIS/PRICE=1", "SYSTEM/EGAIS/CHECK_DATE=0"}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preset();
    ASSERT_EQ(Controlled(), before);
    p.ui.Clear();
    Answer("get_settings", c.body);
    EXPECT_EQ(TCPanel::LoadSettings("{PANEL}"), c.result);
    EXPECT_EQ(Controlled(), c.after);
    EXPECT_EQ(p.ui.Texts(), c.texts);
  }
  // LoadSettings asks for the panel it is given, not for CurrentOrgUuid, which SetUp filled with
  // another value.
  EXPECT_EQ(Param(Requests().back(), "uuid"), "{PANEL}");
}

TEST_F(CPanelTest, KeyDatesGoStraightToTheServiceWhenTheWorkplaceOpens) {
  // A proxy that does not exist: the key dates must not go through it.
  TSettings::SetValue(kSettingProxy, "1");
  TSettings::SetValue(kSettingProxyAddress, "127.0.0.1");
  TSettings::SetValue(kSettingProxyPort, "9");
  // Both paths have answers, so a request that fails does so because of its route and not because
  // of a 404.
  Answer("reginfo", "ok");
  Answer("get_settings", R"({"success":true,"check_balance_alco":2})");
  TFakeUtm fake;
  // The first pair of dates is expected as RSA and the second as GOST, while the body sent to the
  // service lists GOST first.
  fake.SetCertificates("2024-01-01", "2025-01-01", "2024-02-02", "2025-02-02");
  TUTM utm;
  utm.SetHostPort(fake.Host(), QString::number(fake.Port()));

  SyncControlPanel(utm);  // not joined: nothing asked
  EXPECT_TRUE(Requests().empty());

  // A stored panel uuid is enough to count as joined. No code word is set here.
  TSettings::SetValue(kSettingCPanelUuid, "{PANEL}");
  SyncControlPanel(utm);
  const auto r = Requests();
  ASSERT_EQ(r.size(), 1u);  // settings through the dead proxy never arrive
  EXPECT_EQ(r[0].path, "/zorny/cpanel/reginfo");
  EXPECT_EQ(Param(r[0], "uuid"), "{PANEL}");
  EXPECT_EQ(Param(r[0], "fsrar_id"), fake.FsrarId().toStdString());
  EXPECT_EQ(r[0].host, "vendor.example");
  EXPECT_EQ(r[0].contentType, "application/x-www-form-urlencoded");
  // The body holds the four dates and nothing else, so uuid and fsrar_id must travel in the
  // address.
  EXPECT_EQ(r[0].body,
            "GOST_START=2024-02-02&GOST_FINISH=2025-02-02&RSA_START=2024-01-01&RSA_FINISH=2025-01-01");
  // One message for two attempted calls: the key dates got through, and the settings request
  // failed at the proxy.
  EXPECT_EQ(p.ui.Texts(), QStringList{kSiteError});

  // Without the proxy the pushed settings arrive too.
  TSettings::SetValue(kSettingProxy, "0");
  SyncControlPanel(utm);
  // Comes from check_balance_alco 2 in the prepared answer, so it proves that the settings were
  // applied and not merely requested.
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "CHECK_REST", ""), "1");

  // "Не подключаться к УТМ": the settings still come, the module is not asked.
  TSettings::SetBool(kSettingNoUtm, true);
  // Forgets what the earlier syncs asked of the module, so that the empty list below speaks for
  // the next call only.
  fake.ClearRequests();
  const size_t before = Requests().size();
  SyncControlPanel(utm);
  EXPECT_TRUE(fake.Requests().isEmpty());
  // One request instead of two: with the module switched off no reginfo is sent.
  ASSERT_EQ(Requests().size(), before + 1);
  EXPECT_EQ(Requests().back().path, "/zorny/cpanel/get_settings");
}

}  // namespace
