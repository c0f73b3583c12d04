// Vendor messages against a local vendor service on 127.0.0.1, and the
// messages window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUuid>
#include <mutex>

#include <sys/stat.h>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "services/current_org.h"
#include "shell/forms/main.h"
#include "shell/forms/site_messages.h"
#include "shell/site_messages.h"
#include "services/hint.h"
#include "support/fake_vendor.h"
#include "support/limited_run.h"
#include "support/test_env.h"

namespace {

// Checks the vendor message service and the messages window with a local HTTP server in place of
// the vendor. A test sets the reply fields, calls CheckSiteMessages or selects an organisation in
// the main window, then compares the result with the requests the two handlers recorded and with
// the rows of the messages table. The first handler answers with the newest message id, the second
// with the messages themselves, so a recorded second request means that a download was tried. The
// window tests need no reply: they insert rows with AddRow, drive TFormSiteMessages and look at
// what it shows, opens and marks as read.
class SiteMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vendor.server.Get("/zorny/last_message", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      // Replaced on each request, in the order uuid, ver, c; tests rely on that order, as with
      // value(0) for the uuid.
      lastQuery = {QString::fromStdString(req.get_param_value("uuid")),
                   QString::fromStdString(req.get_param_value("ver")),
                   QString::fromStdString(req.get_param_value("c"))};
      res.status = lastStatus;
      res.set_content(lastBody, "text/plain");
    });
    vendor.server.Get("/zorny/messages", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      // Appended, not replaced, so the list's length also tells how many downloads were asked for,
      // and an empty list that there was none.
      messagesLast << QString::fromStdString(req.get_param_value("last"));
      res.set_content(messagesBody, "application/json");
    });
    vendor.Start();
    // Written in lower case here, while the request is expected to carry it in upper case with the
    // braces kept.
    CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
    p.db->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'ООО Ромашка', '7701234567')", true);
    p.db->ExecSQL("INSERT INTO org (id, name, inn) VALUES (2, 'ООО Лютик', '7701234568')", true);
  }
  // The hook is global and a test may have set a lambda that refers to its own local list, so it
  // must not outlive the test.
  void TearDown() override {
    SiteMessageOpenUrl = [](const QUrl&) {};
  }
  // Inserts one message whose date and theme follow from its id: id 1 gets 86400 seconds, which is
  // 02.01.1970, and the theme "Тема 1". A null org is stored as SQL NULL, a message that belongs
  // to no organisation.
  void AddRow(qint64 id, const char* org, int read, const QByteArray& content = "<p>x</p>") {
    p.db->ExecSQL(TSqlText("INSERT INTO messages (id, org, date, read, theme, content) VALUES (?, ?, ?, ?, ?, ?)",
                           {id, org ? QVariant(QString::fromLatin1(org)) : QVariant(), 86400 * id, read,
                            QStringLiteral("Тема %1").arg(id), content}),
                  true);
  }
  // Gives the table as one text per message in id order, fields joined by a bar, so that tests
  // compare whole rows at once. A NULL date is spelled out as NULL to tell it from a real date.
  QStringList Rows() {
    TQueryPtr q = p.db->OpenSQL("SELECT id, org, date, read, theme, content FROM messages ORDER BY id");
    QStringList out;
    for (q->First(); !q->Eof(); q->Next())
      out << QStringList{q->Field(0).AsString(), q->Field(1).AsString(),
                         q->Field(2).IsNull() ? "NULL" : UnixToDateText(q->Field(2).AsLargeInt()),
                         q->Field(3).AsString(), q->Field(4).AsString(), QString::fromUtf8(q->Field(5).AsBlob())}
                 .join('|');
    return out;
  }

  TTestProgram p;
  std::mutex mutex;
  int lastStatus = 200;
  std::string lastBody, messagesBody;
  QStringList lastQuery, messagesLast;
  // Declared after the fields its handlers reach through this, and therefore destroyed before
  // them.
  TFakeVendor vendor;
};

TEST_F(SiteMessagesTest, RequestCarriesOrganisationBuildAndInstallation) {
  // An empty table counts as newest id 0, so the answer 0 means nothing new and no download
  // follows.
  lastBody = "0";
  EXPECT_EQ(CheckSiteMessages("1"), smNone);
  EXPECT_EQ(lastQuery, (QStringList{"{00112233-4455-6677-8899-AABBCCDDEEFF}", "343",
                                    QString::number(InstallationId())}));
  EXPECT_EQ(InstallationId(), InstallationId());
  EXPECT_TRUE(messagesLast.isEmpty());
}

// The newest id stored for the organisation is held against the service's answer. With 3 stored
// and 8 answered, messages are asked for with last=3; with 8 stored, nothing is asked. When the
// download is not made or cannot be used, the result comes from the stored rows: unread, all read
// or none. A readable messages array gives smNew even if it adds no row, as when id 7 is already
// stored under organisation 2.
TEST_F(SiteMessagesTest, RepliesByCase) {
  // One element per parsing rule: an id may be a number or a numeric text, a created date in
  // another layout is stored as NULL, and an element with an unusable id is skipped without losing
  // the others.
  const std::string two =
      R"({"messages":[{"id":7,"created":"05.03.2024","theme":"Новости","content":"<b>Привет</b>"},)"
      R"({"id":"8","created":"2024-03-06","theme":"Ещё","content":""},)"
      R"({"id":"x9","created":"06.03.2024","theme":"Плохой id","content":"-"}]})";
  struct Case {
    const char* name;
    QList<std::tuple<qint64, const char*, int>> stored;  // id, org, read
    int lastStatus;
    std::string last, messages;
    int result;
    QStringList askedLast;  // the last= of the messages request; empty: not asked
    QStringList newRows;    // rows beyond the stored ones
  } cases[] = {
      {"new messages stored, bad id skipped, unreadable date NULL",
       {{3, "1", 1}},
       200,
       "8\n",
       two,
       smNew,
       {"3"},
       {"7|1|05.03.2024|0|Новости|<b>Привет</b>", "8|1|NULL|0|Ещё|"}},
      {"same newest id: no download", {{8, "1", 1}}, 200, "8", two, smAllRead, {}, {}},
      {"answer no integer", {{3, "1", 0}}, 200, "восемь", two, smUnread, {}, {}},
      {"service error counts as no answer", {{3, "1", 0}}, 500, "8", two, smUnread, {}, {}},
      {"nothing anywhere", {}, 200, "", two, smNone, {}, {}},
      {"broken JSON stores nothing", {{3, "1", 1}}, 200, "8", R"({"messages":[{"id":7,)", smAllRead, {"3"}, {}},
      {"JSON without messages", {}, 200, "8", R"({"news":[]})", smNone, {"0"}, {}},
      {"JSON array is no object", {}, 200, "8", R"([{"id":7}])", smNone, {"0"}, {}},
      {"messages no array", {{3, "1", 1}}, 200, "8", R"({"messages":{"id":7,"content":"x"}})", smAllRead, {"3"}, {}},
      {"messages a string", {}, 200, "8", R"({"messages":"[]"})", smNone, {"0"}, {}},
      {"empty messages answer", {}, 200, "8", "", smNone, {"0"}, {}},
      {"all elements stored already still new", {{7, "2", 1}}, 200, "7",
       R"({"messages":[{"id":7,"created":"05.03.2024","theme":"t","content":"c"}]})", smNew, {"0"}, {}},
      {"empty array still new", {}, 200, "7", R"({"messages":[]})", smNew, {"0"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database and one request list, so leftovers would change the newest id
    // and the expected requests.
    p.db->ExecSQL("DELETE FROM messages", true);
    messagesLast.clear();
    for (const auto& [id, org, read] : c.stored) AddRow(id, org, read);
    const QStringList before = Rows();
    lastStatus = c.lastStatus;
    lastBody = c.last;
    messagesBody = c.messages;
    EXPECT_EQ(CheckSiteMessages("1"), c.result);
    EXPECT_EQ(messagesLast, c.askedLast);
    QStringList added = Rows();
    // Takes out one match per earlier row. In the first case the row of id 3 goes and those of 7
    // and 8 remain; an earlier row whose text had changed would stay and fail the comparison.
    for (const QString& r : before) added.removeOne(r);
    EXPECT_EQ(added, c.newRows);
  }
}

TEST_F(SiteMessagesTest, UnreachableServiceFallsBackToStoredState) {
  VendorSiteUrl = QStringLiteral("http://127.0.0.1:9");
  AddRow(1, "1", 1);
  AddRow(2, "2", 0);
  EXPECT_EQ(CheckSiteMessages("1"), smAllRead);
  // The same table gives another result here because the unread row belongs to organisation 2.
  EXPECT_EQ(CheckSiteMessages("2"), smUnread);
  // Unread rows of nobody in particular count for every organisation.
  EXPECT_FALSE(HasUnreadSiteMessages("1"));
  AddRow(3, nullptr, 0);
  EXPECT_TRUE(HasUnreadSiteMessages("1"));
}

TEST_F(SiteMessagesTest, MainWindowStoresUnderTheCurrentOrganisation) {
  Hints().ShownHints = {4, 19};
  // Sixteen bytes of 0x11 read back as the uuid made of ones that the last request must carry.
  p.db->ExecSQL(TSqlText("UPDATE org SET uuid=? WHERE id=1", {QByteArray(16, '\x11')}), true);
  lastBody = "5";
  messagesBody = R"({"messages":[{"id":5,"created":"01.02.2024","theme":"t","content":"c"}]})";
  TMainForm f;
  f.SelectOrg("1");
  EXPECT_FALSE(f.btnMessages->isHidden());
  // An id that no organisation has keeps the current one, also for its messages.
  p.db->ExecSQL("DELETE FROM messages", true);
  // The table was just emptied, so message 5 can only be back if this call ran the check again,
  // and its org column shows whom it was stored for.
  f.SelectOrg("999");
  EXPECT_EQ(Rows(), QStringList{"5|1|01.02.2024|0|t|c"});
  EXPECT_EQ(lastQuery.value(0), "{11111111-1111-1111-1111-111111111111}");
}

TEST(SiteMessageLinks, OnlyWebAddressesOpen) {
  QList<QUrl> opened;
  SiteMessageOpenUrl = [&opened](const QUrl& url) { opened << url; };
  const struct {
    const char* url;
    bool opens;
  } cases[] = {
      {"http://vendor.example/news", true},
      {"HTTPS://vendor.example/a?b=c", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:x@example.com", false},
      {"smb://server/share/run.exe", false},
      {"/local/path", false},
      {"page.html", false},
      {"http:///no-host", false},
  };
  for (const auto& c : cases) {
    opened.clear();
    EXPECT_EQ(OpenSiteMessageLink(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.url;
  }
  // This test has no fixture to reset the hook, which still refers to the local list.
  SiteMessageOpenUrl = [](const QUrl&) {};
}

TEST_F(SiteMessagesTest, WindowListsNewestFirstAndMarksOpenedOnClose) {
  QList<QUrl> opened;
  SiteMessageOpenUrl = [&opened](const QUrl& url) { opened << url; };
  AddRow(1, "1", 0, "<a href=\"https://vendor.example/1\">ссылка</a>");
  AddRow(2, "1", 0, QByteArray());
  AddRow(3, "1", 1);
  AddRow(4, "2", 0);
  TFormSiteMessages form;
  // Set before show, because the title and the list depend on the organisation.
  form.Org.ID = "1";
  form.Org.NAME = "ООО Ромашка";
  form.show();
  EXPECT_EQ(form.windowTitle(), "Сообщения для ООО Ромашка");
  QAbstractItemModel* model = form.StringGrid1->model();
  // Message 4 belongs to organisation 2 and is left out; the rows are ids 3, 2 and 1 from the top.
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->index(0, 2).data().toString(), "Тема 3");
  EXPECT_EQ(model->index(2, 1).data().toString(), "02.01.1970");
  // The newest row is shown at once; it was read already.
  EXPECT_TRUE(form.ReadIds.isEmpty());
  EXPECT_FALSE(form.HtmlPanel1->isHidden());
  // A message without a body hides the panel.
  form.StringGrid1->setCurrentIndex(model->index(1, 2));
  EXPECT_TRUE(form.HtmlPanel1->isHidden());
  form.StringGrid1->setCurrentIndex(model->index(2, 2));
  EXPECT_FALSE(form.HtmlPanel1->isHidden());
  EXPECT_TRUE(form.HtmlPanel1->toHtml().contains("https://vendor.example/1"));
  form.StringGrid1->setCurrentIndex(model->index(1, 2));  // twice in one showing
  // Ids stand in the order of opening, without a repeat for message 2 and without message 3, which
  // was read before. A message with no body counts as opened too.
  EXPECT_EQ(form.ReadIds, (QList<qint64>{2, 1}));
  // Links: only web addresses reach the desktop.
  Q_EMIT form.HtmlPanel1->anchorClicked(QUrl("file:///etc/passwd"));
  Q_EMIT form.HtmlPanel1->anchorClicked(QUrl("https://vendor.example/1"));
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://vendor.example/1")});
  // Nothing is marked before the window closes.
  EXPECT_EQ(p.db->GetFirstValue("SELECT COUNT(*) FROM messages WHERE read=1", ""), "1");
  form.reject();
  // Message 4 stays unread because closing marks just the ids collected in this window.
  EXPECT_EQ(p.db->GetFirstValue("SELECT group_concat(id) FROM (SELECT id FROM messages WHERE read=0 ORDER BY id)",
                                ""),
            "4");
  EXPECT_FALSE(HasUnreadSiteMessages("1"));
}

// The vendor's HTML names resources; only the program's own and small inline
// images load, never a local file, whatever the window shows.
TEST_F(SiteMessagesTest, MessageLoadsOnlyOwnAndSmallInlineImages) {
  QTemporaryDir dir;
  const QString png = dir.filePath("a.png");
  // Four pixels a side, so that the real picture cannot be mistaken for the 1x1 placeholder.
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(png));
  QFile file(png);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray inline_ = "data:image/png;base64," + file.readAll().toBase64();
  // 3145728 base64 characters, which stand for 2359296 bytes of image data.
  const QByteArray oversize = "data:image/png;base64," + QByteArray(3 << 20, 'A');
  AddRow(1, "1", 0, "<img src=\"" + png.toUtf8() + "\"><img src=\"/etc/passwd\"><img src=\"" + inline_ + "\">");
  TFormSiteMessages form;
  form.Org.ID = "1";
  form.show();
  EXPECT_FALSE(form.HtmlPanel1->isHidden());
  const int image = QTextDocument::ImageResource, css = QTextDocument::StyleSheetResource;
  struct Case {
    const char* what;
    int type;
    QUrl url;
    bool loads;
  } cases[] = {
      {"a local path", image, QUrl(png), false},
      {"a file address", image, QUrl::fromLocalFile(png), false},
      {"a system file", image, QUrl("/etc/passwd"), false},
      {"a system file as style", css, QUrl("/etc/passwd"), false},
      {"a web address", image, QUrl("http://127.0.0.1:9/a.png"), false},
      {"the program's own", image, QUrl("qrc:/res/1c"), true},
      {"a small inline image", image, QUrl(QString::fromLatin1(inline_)), true},
      {"an oversize inline image", image, QUrl(QString::fromLatin1(oversize)), false},
      {"inline style", css, QUrl("data:text/css,p{color:red}"), false},
  };
  for (const Case& c : cases) {
    // Whatever is refused still gets a value: an empty one would send the
    // name on to Qt's own loaders.
    const QVariant v = form.HtmlPanel1->loadResource(c.type, c.url);
    ASSERT_FALSE(v.isNull()) << c.what;
    // A refused style is an empty text, yet not a null value.
    if (c.type == css) {
      EXPECT_EQ(v.toString().isEmpty(), !c.loads) << c.what;
    } else {
      // The image may arrive as a QImage or a QPixmap, so both are tried before its size is
      // compared with the placeholder's.
      const QImage loaded = v.value<QImage>().isNull() ? v.value<QPixmap>().toImage() : v.value<QImage>();
      EXPECT_EQ(loaded.size() != QSize(1, 1), c.loads) << c.what;
    }
  }
  form.reject();
}

// The window lays the message out: a device, a FIFO, a local picture or a
// relative path each become the 1x1 placeholder, read from nowhere. Run
// apart, under a memory and time limit: /dev/zero or the FIFO would take the
// test with them.
TEST_F(SiteMessagesTest, LaidOutMessageReadsNoLocalFile) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  QTemporaryDir dir;
  const QString png = dir.filePath("a.png"), fifo = dir.filePath("fifo.png");
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(png));
  // Opening a FIFO for reading blocks while nobody writes to it, so an attempt to load it would
  // show as a hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString sources[] = {"/dev/zero", fifo, png, "a.png"};
  QByteArray html;
  for (const QString& src : sources) html += "<img src=\"" + src.toUtf8() + "\">";
  AddRow(1, "1", 0, html);
  // The working directory belongs to the whole process; it is put back before the result is
  // checked, so a failure does not leave later tests in the temporary folder.
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir.path());  // where the relative path would be looked for
  const int rc = RunLimited(
      [&] {
        TFormSiteMessages form;
        form.Org.ID = "1";
        form.show();
        QTextDocument* doc = form.HtmlPanel1->document();
        (void)doc->size();  // lays out: every image is asked for
        (void)form.HtmlPanel1->grab();
        int wrong = 0;
        for (const QString& src : sources) {
          const QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(src));
          // Both type and size must fit: the local picture is 4x4 and would be counted as wrong if
          // it had been read.
          if (v.typeId() != QMetaType::QImage || v.value<QImage>().size() != QSize(1, 1)) ++wrong;
        }
        // The count comes back through RunLimited as rc, so 0 means that each of the four sources
        // gave the placeholder.
        return wrong;
      },
      512, 20);
  QDir::setCurrent(cwd);
  EXPECT_EQ(rc, 0);
}

}  // namespace
