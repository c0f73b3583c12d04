// The queries, transport-module and cheques tabs of the EGAIS page: the
// list of queries and replies, the queue caption, deletions kept in step with
// the module, the replies opened in their cards, and a day's cheques turned
// into a document; against the fake transport module.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTimeZone>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/views/egais_queries.h"
#include "egais/page/forms/main_egais.h"
#include "egais/views/forms/utm_replycards.h"
#include "services/show_messages.h"
#include "support/egais_page_context.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// Checks the tabs from two sides: the list, caption and deletion functions are called directly,
// and a shown TTestPage is driven through its click and timer handlers. In both cases the test
// puts documents into the fake module's in and out folders, lets the code read or delete them, and
// compares grid columns, utm_queries rows and the requests received. A query and its reply are
// tied together by the reply id, which is also the id of the row in utm_queries. Scripted inputs
// and answers must be set before the handler that asks for them. The cheque tests add stored
// cheques and follow them to the list of goods handed to the document editor.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// Opens the Documents and Document elements that kTail closes, so a body always goes between the
// two. The prefixes used by the reply bodies written in this file are declared here; a body with
// an undeclared prefix would not be well-formed XML.
const QByteArray kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
    "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:rap=\"http://fsrar.ru/WEGAIS/ReplyAP_v2\" "
    "xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" xmlns:oref=\"http://fsrar.ru/WEGAIS/ClientRef_v2\" "
    "xmlns:bk=\"urn:bk\" xmlns:hf=\"urn:hf\" xmlns:s=\"urn:s\">"
    "<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document>";
const QByteArray kTail = "</ns:Document></ns:Documents>";

// A product reply of the given products, each the first product of the
// register-1 rests fixture under its own alccode and name.
QByteArray ReplyAP(const QList<QPair<QByteArray, QString>>& products) {
  // The offset 13 is the length of the opening product tag, so the slice holds what lies inside
  // the first product, without its own tags.
  const QByteArray rests = Fixture("reply_rests_v2.xml");
  const qsizetype from = rests.indexOf("<rst:Product>") + 13, to = rests.indexOf("</rst:Product>");
  const QByteArray one = rests.mid(from, to - from);
  QByteArray list;
  for (const auto& [code, name] : products) {
    // Starts from a fresh copy for each product, because the replacements look for the fixture's
    // own code and name, which are gone after the first use. The new name goes in unescaped, so it
    // must not contain an ampersand or an angle bracket.
    QByteArray p = one;
    p.replace("0000000000012345", code);
    p.replace(QStringLiteral("Водка \"Пшеничная\"").toUtf8(), name.toUtf8());
    list += "<rap:Product>" + p + "</rap:Product>";
  }
  // An empty product list still gives a well-formed reply with no products in it, which is the
  // case of nothing found.
  return kHead + "<ns:ReplyAP_v2><rap:Products>" + list + "</rap:Products></ns:ReplyAP_v2>" + kTail;
}

// Replaces the two points where the page depends on its surroundings: whether the queries tab
// counts as showing, set here by a flag, and the opening of a browser, recorded here as an
// address.
class TTestPage : public TPageEgais {
 public:
  using TPageEgais::TPageEgais;
  bool showing = true;
  bool QueriesTabShowing() const override { return showing; }
  QStringList opened;

 protected:
  void OpenBrowser(const QString& url) override { opened << url; }
};

// Fixes the client's clock and replaces the running of dialogs, so that dates are repeatable and
// no modal window waits for a user. Tests that need the page call Page(); the others work on
// ctx.utm and the database alone.
class EgaisQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    RegisterUtmReplyNodes();
    ctx.utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // The clock reads the member at each call, so times stay equal within a test. Without that, a
    // row made at sending and the same row read back could differ in their dates.
    ctx.utm.Clock = [this] { return now; };
    previousExec = DialogExec;
    // Stands in for the modal loop: notes the dialog's object name, lets the test look inside
    // through onDialog, then returns as if the dialog was cancelled. A test must read the dialog
    // within onDialog, while it is certain to exist.
    DialogExec = [this](QDialog& d) {
      shown << d.objectName();
      if (onDialog) onDialog(d);
      return int(QDialog::Rejected);
    };
    ClearMessages();
  }
  void TearDown() override {
    // The replacement captures this fixture, so leaving it in place would let a later dialog call
    // into a destroyed object.
    DialogExec = previousExec;
    ClearMessages();
  }
  // Inserts the organisation under the fixed id 1, the id the cheque tests also use, and loads it
  // into the context before the page is built. Meant to be called once in a test.
  TTestPage& Page() {
    dm->ExecSQL(TSqlText("INSERT INTO org (id, name, inn, kpp, fsrar_id) VALUES (1, 'ООО Ромашка', '7701000001', "
                         "'770101001', '030000000001')"),
                true);
    dm->GetOrg("1", ctx.org);
    page = std::make_unique<TTestPage>(ctx);
    page->resize(1100, 700);
    // The page is really shown because a child widget reports itself visible only when its parents
    // are, and the test of the kind list relies on that.
    page->show();
    page->PageControlEgais->setCurrentWidget(page->TabQueries);
    return *page;
  }
  // A cell without an item gives an empty string, so the result has one entry per row and indexes
  // match between columns.
  QStringList Column(QTableWidget* g, int col) const {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, col) ? g->item(r, col)->text() : QString());
    return out;
  }
  // Gives entries such as GET /opt/out, in the order received, so tests can look for one or filter
  // by method.
  QStringList Requests() const {
    QStringList out;
    for (const auto& r : fake.Requests()) out << r.Method + " " + r.Path;
    return out;
  }
  QString Value(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), "<none>"); }

  TTestProgram p;
  TFakeUtm fake;
  TTestEgaisContext ctx;
  std::unique_ptr<TTestPage> page;
  QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
  std::function<int(QDialog&)> previousExec;
  std::function<void(QDialog&)> onDialog;
  QStringList shown;
};

TEST_F(EgaisQueries, QueueCaptionCountsDownTheThrottle) {
  // Hides the fixture's member of the same name. Both times are passed in as seconds, so neither
  // the clock nor the page is involved.
  const qint64 now = 1'000'000;
  struct {
    qint64 ago;
    int minutes;
    // The expected values follow a period of 600 seconds: below it, the whole minutes left plus
    // one. So 540 seconds ago leaves 60, giving 2, and 450 leaves 150, giving 3. At 600 and beyond
    // the full 10 is shown. The ending follows the number: 1, then 2 and 3, then the larger ones.
    const char* ending;
  } cases[] = {{300, 6, ""}, {540, 2, "ы"}, {570, 1, "у"}, {600, 10, ""}, {700, 10, ""}, {450, 3, "ы"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ago);
    EXPECT_EQ(QueueMinutes(now - c.ago, now), c.minutes);
    EXPECT_EQ(QueueCaption(1, now - c.ago, now),
              QStringLiteral("Очередь запросов. В очереди 1 запросов. Следующий запрос возможен через %1 минут%2.")
                  .arg(c.minutes)
                  .arg(QString::fromUtf8(c.ending)));
  }
}

TEST_F(EgaisQueries, TheListJoinsRepliesQueriesAndStoredChecks) {
  // The query times are offsets from one reading of the clock, and their order differs from the
  // order of insertion, so the sorting is really tested.
  const qint64 t = ctx.utm.NowSecs();
  RecordQuery("r-ap", t - 100, "AlcCode: 0000000000012345", "Товар", true);
  RecordQuery("r-wait", t - 50, "ИНН: 7701000001", "Контрагент", true);
  RecordQuery("r-ticket", t - 200, "Справка 2", "Справка 2", true);
  dm->ExecSQL(TSqlText("INSERT INTO utm_queries (id, date, note, ready, vid) VALUES ('r-check', 5, 'Проверка', 1, "
                       "'Наличие марок')"),
              true);
  fake.AddOutDocument("ReplyAP_v2", ReplyAP({{"0000000000012345", "Водка"}}), "r-ap");
  fake.AddOutDocument("Ticket", Fixture("ticket.xml"), "r-ticket");
  fake.AddOutDocument("Ticket", Fixture("ticket.xml"), "r-foreign");            // answers no query of ours
  fake.AddOutDocument("ReplyAP_v2", ReplyAP({{"0000000000099999", "Вино"}}), "r-other");  // nor does this
  // Starts as false, so the true expected below must have been set by the reading: r-wait has no
  // reply yet.
  bool pending = false;
  const QList<TQueryListRow> rows = ReadQueryList(ctx.utm, pending);
  EXPECT_TRUE(pending);
  QStringList got;
  // Reduces the address to three cases, none, kept in the database, or held by the module, because
  // the module's real address changes with its port.
  for (const TQueryListRow& r : rows) got << r.Vid + "|" + r.Note + "|" + r.Status + "|" + r.Id + "|" + (r.Url.isEmpty() ? "" : r.Url == kStoredReply ? "db" : "url");
  // Queries come newest first, with the stored check last among them at date 5. The product reply
  // that belongs to no query follows with an empty note, its kind taken from the reply itself,
  // while the foreign ticket is left out.
  EXPECT_EQ(got.join("\n").toStdString(),
            QStringList({"Контрагент|ИНН: 7701000001|Ожидание ЕГАИС...|r-wait|",
                         "Товар|AlcCode: 0000000000012345|Готово|r-ap|url", "Справка 2|Справка 2|Готово|r-ticket|url",
                         "Наличие марок|Проверка||r-check|db", "Товар||Готово|r-other|url"})
                .join("\n")
                .toStdString());
  // Reading also writes: r-ap and r-ticket were recorded with the same arguments as r-wait, yet
  // only they are marked ready, as their replies were found.
  EXPECT_EQ(Value("SELECT group_concat(id || ready, ',') FROM (SELECT id, ready FROM utm_queries ORDER BY id)"),
            "r-ap1,r-check1,r-ticket1,r-wait0");
}

TEST_F(EgaisQueries, ADeleteTheModuleRefusesKeepsTheRow) {
  RecordQuery("r-1", 1, "AlcCode: 1", "Товар", true);
  const QString url = fake.AddOutDocument("ReplyAP_v2", ReplyAP({{"0000000000012345", "Водка"}}), "r-1");
  // Refuses deletions on any path but leaves other methods alone, so the lists can still be read.
  fake.Answer("*", {.Method = "DELETE", .Status = 500});
  EXPECT_FALSE(DeleteQuery(ctx.utm, "r-1"));
  EXPECT_FALSE(DeleteUtmDocument(ctx.utm, url, "r-1"));
  // The local row may go only after the module agreed. Otherwise the reply would stay in the
  // module with no query to describe it.
  EXPECT_EQ(Value("SELECT count(*) FROM utm_queries"), "1");
  fake.ClearAnswers();
  EXPECT_TRUE(DeleteQuery(ctx.utm, "r-1"));
  EXPECT_EQ(Value("SELECT count(*) FROM utm_queries"), "0");
  EXPECT_TRUE(Requests().contains("DELETE /opt/out/ReplyAP_v2/" + fake.Documents("out").value(0).Id) ||
              fake.Documents("out").isEmpty());
}

// The road: a product query sent from the list, its reply read by the
// countdown label, opened in the product list, then deleted.
// The list's close-up follows an opened list only: the box hides with its
// page too (also while the page is destroyed, when the page's own functions
// are no longer to be called).
TEST_F(EgaisQueries, KindListClosesUpOnlyWhenItWasOpen) {
  TTestPage& pg = Page();
  auto* kinds = pg.cbEgaisQueryType;
  ASSERT_TRUE(kinds->isVisible());
  // Started by hand, as no query waits here to start it. Hiding the closed list must then leave it
  // running.
  pg.Timer1->start();
  kinds->hide();
  EXPECT_TRUE(pg.Timer1->isActive());
  kinds->show();
  kinds->showPopup();  // the countdown waits while the list is open
  EXPECT_FALSE(pg.Timer1->isActive());
  kinds->hidePopup();  // and no query waits: it stays stopped
  EXPECT_FALSE(pg.Timer1->isActive());
  kinds->showPopup();
  page.reset();
}

TEST_F(EgaisQueries, ProductQueryFromSendToDelete) {
  TTestPage& pg = Page();
  // Prepares the product code that the input asks for. It must be in place before the kind is
  // activated, since the question comes from within that signal.
  p.ui.values = {QVariant("0000000000012345")};
  auto* kinds = pg.cbEgaisQueryType;
  // The list is opened and closed first because an activation counts as a choice only after that;
  // the closed-list step further down activates without it and sends nothing.
  kinds->showPopup();
  kinds->hidePopup();
  Q_EMIT kinds->activated(0);
  ASSERT_FALSE(fake.Requests().isEmpty());
  EXPECT_EQ(fake.LastRequest().Path.toStdString(), "/opt/in/QueryAP") << Requests().join(",").toStdString() << p.ui.Texts().join(",").toStdString();
  EXPECT_EQ(fake.LastRequest().FileName, "QueryAPSingle.xml");
  // The id the module gave to this post. The reply added later must carry it, or the list would
  // not join the two.
  const QString replyId = fake.LastRequest().ReplyId;
  EXPECT_EQ(Column(pg.QueriesGrid, 0), QStringList{"Товар"});
  EXPECT_EQ(Column(pg.QueriesGrid, 1), QStringList{"AlcCode: 0000000000012345"});
  EXPECT_EQ(Column(pg.QueriesGrid, 3), QStringList{"Ожидание ЕГАИС..."});
  EXPECT_EQ(Value("SELECT ready FROM utm_queries WHERE id='" + replyId + "'"), "0");
  EXPECT_TRUE(pg.Timer1->isActive());

  // Stepping the closed list with the keys sends nothing.
  const int before = int(fake.Requests().size());
  // Turns the event loop once, so that events still pending from the first choice are handled
  // before the list is activated again.
  QTimer::singleShot(0, [] {});
  QCoreApplication::processEvents();
  Q_EMIT kinds->activated(1);
  EXPECT_EQ(int(fake.Requests().size()), before);

  fake.AddOutDocument("ReplyAP_v2",
                      ReplyAP({{"0000000000000001", "Водка «Первая»"}, {"0000000000000002", "Коньяк «Второй»"},
                               {"0000000000000003", "Вино «Третье»"}}),
                      replyId);
  // Reads at once instead of waiting for the countdown. The reply is found, the row and its ready
  // flag change, and with nothing left to wait for the timer stops.
  pg.Timer1WorkingClick();
  EXPECT_EQ(Column(pg.QueriesGrid, 3), QStringList{"Готово"});
  EXPECT_EQ(Value("SELECT ready FROM utm_queries WHERE id='" + replyId + "'"), "1");
  EXPECT_FALSE(pg.Timer1->isActive());

  QStringList names;
  // The assertion leaves only this lambda when it fails; the test goes on and then fails on the
  // empty list of names.
  onDialog = [&](QDialog& d) {
    auto* list = qobject_cast<TFormProductsInfo*>(&d);
    ASSERT_TRUE(list);
    for (int r = 0; r < list->GoodsGrid->rowCount(); ++r) names << list->GoodsGrid->item(r, 0)->text();
  };
  // Opening and deleting act on the current row, so one has to be selected first.
  pg.QueriesGrid->setCurrentCell(0, 0);
  pg.btnOpenQueryClick();
  // The products appear in the reverse of the reply's order, third to first. This is not
  // alphabetical order, in which the second and third names here would change places.
  EXPECT_EQ(names, QStringList({"Вино «Третье»", "Коньяк «Второй»", "Водка «Первая»"}));

  p.ui.answers = {2};  // not confirmed: nothing goes
  pg.btnDeleteQueryClick();
  EXPECT_EQ(pg.QueriesGrid->rowCount(), 1);
  p.ui.answers = {1};
  pg.btnDeleteQueryClick();
  EXPECT_EQ(pg.QueriesGrid->rowCount(), 0);
  EXPECT_EQ(Value("SELECT count(*) FROM utm_queries"), "0");
  // Counts over the whole test, so it also proves that the declined question sent no deletion.
  EXPECT_TRUE(Requests().filter("DELETE /opt/out/ReplyAP_v2/").size() == 1);
}

// The row a sent query adds at once is the stored query, as the next reading
// lists it: deleting it deletes the query here and in the module, and it
// stays deleted after the list is read again.
TEST_F(EgaisQueries, ARowAddedAtSendingIsTheStoredQuery) {
  TTestPage& pg = Page();
  struct {
    int kind;
    QList<QVariant> values;
    QList<int> answers;
  } cases[] = {
      {0, {QVariant("0000000000012345")}, {}},
      {4, {}, {1}},  // the rests queries, recorded by the client itself
      {5, {}, {1}},
      {6, {}, {1}},
  };
  auto cells = [&](int row) {
    QStringList out;
    for (int c = 0; c < pg.QueriesGrid->columnCount(); ++c)
      out << (pg.QueriesGrid->item(row, c) ? pg.QueriesGrid->item(row, c)->text() : QString());
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Reads the list again to start from an empty grid, which also proves that the round before
    // left nothing behind.
    pg.TabQueriesShow();
    ASSERT_EQ(pg.QueriesGrid->rowCount(), 0);
    fake.ClearRequests();
    p.ui.values = c.values;
    p.ui.answers = c.answers;
    pg.cbEgaisQueryType->setCurrentIndex(c.kind);
    pg.btnSendQueryClick();
    const QString replyId = fake.LastRequest().ReplyId;
    ASSERT_FALSE(replyId.isEmpty()) << Requests().join(",").toStdString();
    ASSERT_EQ(pg.QueriesGrid->rowCount(), 1);
    // Taken before anything is read from the module, so these are the cells written at sending.
    const QStringList sent = cells(0);

    bool pending = false;
    // Reads the list apart from the grid, which keeps its row from the sending and can be compared
    // with the fresh one.
    const QList<TQueryListRow> listed = ReadQueryList(ctx.utm, pending);
    ASSERT_EQ(listed.size(), 1);
    const TQueryListRow& r = listed[0];
    // Compares all the columns in order, not just the readable ones: the id and the address are
    // what deletion works with, so a difference there would delete the wrong thing or nothing.
    EXPECT_EQ(sent, QStringList({r.Vid, r.Note, r.DateText, r.Status, r.Id, r.Url, r.SortKey}));
    EXPECT_EQ(r.Id, replyId);

    // The path is looked up before the deletion, because afterwards the document is gone from the
    // module's folder.
    QString posted;
    for (const TFakeUtmDocument& d : fake.Documents("in"))
      if (d.ReplyId == replyId) posted = d.Path();
    ASSERT_FALSE(posted.isEmpty());
    pg.QueriesGrid->setCurrentCell(0, 0);
    p.ui.answers = {1};
    pg.btnDeleteQueryClick();
    EXPECT_EQ(pg.QueriesGrid->rowCount(), 0);
    EXPECT_TRUE(Requests().contains("DELETE " + posted)) << Requests().join(",").toStdString();
    EXPECT_EQ(Value("SELECT count(*) FROM utm_queries"), "0");
    // A second reading would bring the row back if the query had been removed from the grid alone.
    pg.TabQueriesShow();
    EXPECT_EQ(pg.QueriesGrid->rowCount(), 0);
  }
}

TEST_F(EgaisQueries, TheCountdownRunsOnlyWhileTheTabShows) {
  TTestPage& pg = Page();
  // An unanswered query is needed before the tab is read, since the countdown runs only while
  // something is awaited.
  RecordQuery("r-1", 1, "", "Товар", true);
  pg.TabQueriesShow();
  ASSERT_TRUE(pg.Timer1->isActive());
  EXPECT_EQ(pg.Countdown, 30);
  pg.showing = false;
  // Ticks are called directly, so no real seconds pass. With the tab hidden a tick neither lowers
  // the count nor writes the label.
  pg.Timer1Timer();
  EXPECT_EQ(pg.Countdown, 30);
  EXPECT_EQ(pg.Timer1Working->text(), "");
  pg.showing = true;
  // From 30, twenty-eight ticks leave 2, the number in the label. The next leaves 1, and the one
  // after reads the module and sets 30 again.
  for (int i = 0; i < 28; ++i) pg.Timer1Timer();
  EXPECT_EQ(pg.Timer1Working->text(), "Обращение к УТМ через 2 секунд. Обратиться сейчас");
  pg.Timer1Timer();
  EXPECT_EQ(pg.Countdown, 1);
  fake.ClearRequests();
  pg.Timer1Timer();  // the thirtieth tick reads again
  EXPECT_TRUE(Requests().contains("GET /opt/out"));
  EXPECT_EQ(pg.Countdown, 30);
}

TEST_F(EgaisQueries, TheQueueViewListsNewestFirstAndHidesWhenEmpty) {
  TTestPage& pg = Page();
  // The entry numbered 100 stands before the one numbered 200, so the view has to reverse them to
  // show the newest first.
  ctx.utm.Queue = {{"", "queryrestbcode", "FB-1", "030000000001", 100}, {"u2", "queryresenddoc", "TTN-2", "030000000001", 200}};
  // The later sending was 540 seconds ago, so 60 of the 600 seconds remain and the caption says 2
  // minutes. Counting from the one 900 seconds ago would have given 10.
  ctx.utm.LastRestBCodeSent = ctx.utm.NowSecs() - 540;
  ctx.utm.LastResendDocSent = ctx.utm.NowSecs() - 900;  // the later one counts
  pg.ShowQueryQueue();
  EXPECT_FALSE(pg.Panel98->isHidden());
  EXPECT_EQ(Column(pg.QueueGrid, 1), QStringList({"TTN-2", "FB-1"}));
  EXPECT_EQ(pg.stQueue->text().toStdString(), "Очередь запросов. В очереди 2 запросов. Следующий запрос возможен через 2 минуты.");
  p.ui.answers = {1};
  // Clearing empties the queue after a yes, and with it the panel hides and its timer stops.
  pg.btnClearQueueQueryClick();
  EXPECT_TRUE(pg.Panel98->isHidden());
  EXPECT_FALSE(pg.Timer2->isActive());
}

TEST_F(EgaisQueries, TheKindsSendOrSayWhy) {
  TTestPage& pg = Page();
  struct {
    int kind;
    QList<QVariant> values;
    QList<int> answers;
    QString path;   // the query posted, empty: none
    bool countdown;
  } cases[] = {
      {0, {QVariant(QString(67, QChar('1')))}, {}, "/opt/in/QueryAP", true},  // 67 characters: an alccode
      {1, {QVariant("7701000001")}, {}, "/opt/in/QueryAP_v2", true},
      {2, {QVariant()}, {}, "", false},  // cancelled
      {4, {}, {1}, "/opt/in/QueryRests_v2", false},
      {5, {}, {1}, "/opt/in/QueryRestsShop_v2", true},
      {6, {}, {1}, "/opt/in/QueryNATTN", false},
      {9, {QVariant("FB-000000012345678")}, {}, "/opt/in/QueryFormF2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fake.ClearRequests();
    // Without this a countdown started by the case before would still run, and the cases expecting
    // none would fail.
    pg.StopTimer1();
    p.ui.values = c.values;
    p.ui.answers = c.answers;
    pg.cbEgaisQueryType->setCurrentIndex(c.kind);
    pg.btnSendQueryClick();
    QStringList posts = Requests().filter("POST");
    // value(0) gives an empty string when nothing was posted, so the cancelled case needs no
    // branch of its own.
    EXPECT_EQ(posts.value(0), c.path.isEmpty() ? QString() : "POST " + c.path);
    EXPECT_EQ(pg.Timer1->isActive(), c.countdown);
  }
  EXPECT_TRUE(p.ui.Texts().contains("Запрос отправлен! Ответ можно будет увидеть на закладке Запросы ЕГАИС"));
  // A mark whose alccode cannot be found sends nothing.
  fake.ClearRequests();
  // One character longer than the 67 of the first case, so the text is taken for a mark and its
  // code has to be worked out, which fails for this one.
  p.ui.values = {QVariant(QString(68, QChar('Z')))};
  pg.cbEgaisQueryType->setCurrentIndex(0);
  pg.btnSendQueryClick();
  EXPECT_TRUE(Requests().filter("POST").isEmpty());
  EXPECT_EQ(p.ui.LastText(), "Не удалось определить Alccode из марки!");
}

// "Удалить все" clears from the module every kind of query the page sends,
// with the replies to them, and nothing else.
TEST_F(EgaisQueries, DeleteAllLeavesNoQueryOfAnyKindSent) {
  TTestPage& pg = Page();
  // Kinds 11 and 14 ask for two values, the product code and then the month; the scripted values
  // are given in that order.
  const QVariant alccode("0000000000012345"), month(QDate(2026, 3, 1));
  const struct {
    int kind;
    QList<QVariant> values;
    QList<int> answers;
  } sends[] = {
      {0, {alccode}, {}},
      {1, {QVariant("7701000001")}, {}},
      {2, {QVariant("7701000001")}, {}},
      {4, {}, {1}},
      {5, {}, {1}},
      {6, {}, {1}},
      {8, {QVariant("FA-000000012345678")}, {}},
      {9, {QVariant("FB-000000012345678")}, {}},
      {10, {QVariant("FB-000000012345678")}, {}},
      {11, {alccode, month}, {}},
      {12, {QVariant("FB-000000012345678")}, {}},
      {14, {alccode, month}, {}},
  };
  for (const auto& c : sends) {
    p.ui.values = c.values;
    p.ui.answers = c.answers;
    pg.cbEgaisQueryType->setCurrentIndex(c.kind);
    pg.btnSendQueryClick();
  }
  // The query of unreadable marks goes from its own window, and the queue on
  // this tab asks for a waybill again.
  QString replyId;
  // Called on the client directly, since no kind in the table above sends these two.
  ASSERT_TRUE(ctx.utm.SendQueryBarcode({"100-123123456789"}, replyId));
  ASSERT_TRUE(ctx.utm.SendQueryResendDoc("TTN-0000000001"));

  // The module answers each under its own type.
  const QHash<QString, QString> replyType = {
      {"QueryAP", "ReplyAP"},
      {"QueryAP_v2", "ReplyAP_v2"},
      {"QueryClients_v2", "ReplyClient_v2"},
      {"QueryRests_v2", "ReplyRests_v2"},
      {"QueryRestsShop_v2", "ReplyRestsShop_v2"},
      {"QueryNATTN", "ReplyNATTN"},
      {"QueryFormF1", "ReplyForm1"},
      {"QueryFormF2", "ReplyForm2"},
      {"QueryForm2History", "ReplyHistForm2"},
      {"QueryHistoryRestShop", "ReplyHistoryShop"},
      {"QueryRestBCode", "ReplyRestBCode"},
      {"QueryWriteOffCheque", "ReplyWriteOffCheque"},
      {"QueryBarcode", "ReplyBarcode"},
      {"QueryResendDoc", ""},  // answered by the waybill itself
  };
  QStringList sent;
  for (const TFakeUtmDocument& d : fake.Documents("in")) {
    sent << d.Type;
    if (!replyType.value(d.Type).isEmpty()) fake.AddOutDocument(replyType.value(d.Type), "<A/>", d.ReplyId);
  }
  // Both lists are sorted because the keys of a QHash come in no fixed order. Equality then
  // demands each type exactly once, so a send that quietly failed stops the test here, before the
  // deletion could pass for lack of documents.
  sent.sort();
  QStringList kinds = replyType.keys();
  kinds.sort();
  ASSERT_EQ(sent, kinds) << p.ui.Texts().join("\n").toStdString();
  // What is no query stays.
  fake.AddInDocument("WayBill_v4", "<A/>", "ours");
  fake.AddOutDocument("WayBill_v4", "<A/>");
  fake.AddOutDocument("Ticket", Fixture("ticket.xml"), "theirs");

  pg.TabQueriesShow();
  p.ui.answers = {1};
  pg.btnDeleteAllQueriesClick();
  auto types = [&](const char* folder) {
    QStringList out;
    for (const TFakeUtmDocument& d : fake.Documents(folder)) out << d.Type;
    return out;
  };
  // The kept documents are compared by type, so deleting too much fails as well as deleting too
  // little.
  EXPECT_EQ(types("in"), QStringList{"WayBill_v4"});
  EXPECT_EQ(types("out"), QStringList({"WayBill_v4", "Ticket"}));
  EXPECT_EQ(Value("SELECT count(*) FROM utm_queries"), "0");
  EXPECT_EQ(pg.QueriesGrid->rowCount(), 0);
}

// "Удалить все" while the module keeps any of its part (switched off, a list
// it does not give, a deletion it refuses) deletes nothing here: the list is
// read again and says why in one window. Once the module is back the replies
// come with their descriptions, and the same button deletes both sides.
TEST_F(EgaisQueries, DeleteAllKeepsTheQueriesUntilTheModuleDeletedItsPart) {
  TTestPage& pg = Page();
  const int closed = TFakeUtm::ClosedPort();
  // Declared ahead of the table because the last fault refers to it; its path is read when the
  // fault is applied, after the round has set it.
  QString reply;
  const struct {
    const char* name;
    std::function<void()> fault;
  } faults[] = {
      {"module off", [&] { ctx.utm.SetHostPort(fake.Host(), QString::number(closed)); }},
      {"opt/in not given", [&] { fake.Answer("/opt/in", {.Method = "GET", .Status = 500}); }},
      {"opt/out not given", [&] { fake.Answer("/opt/out", {.Method = "GET", .Status = 500}); }},
      {"a deletion refused", [&] { fake.Answer(QUrl(reply).path(), {.Method = "DELETE", .Status = 500}); }},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    // Each round records its own two queries, as the round before ends with both sides empty.
    RecordQuery("r-1", 1000, "AlcCode: 0000000000012345", "Товар", true);
    RecordQuery("r-2", 2000, "ИНН: 7701000001", "Контрагент", true);
    fake.AddInDocument("QueryAP", "<A/>", "r-1");
    fake.AddInDocument("QueryClients_v2", "<A/>", "r-2");
    reply = fake.AddOutDocument("ReplyAP_v2", ReplyAP({{"0000000000012345", "Водка"}}), "r-1");
    pg.TabQueriesShow();
    // Column 4 holds the ids, newest first: r-2 at 2000 stands before r-1 at 1000.
    ASSERT_EQ(Column(pg.QueriesGrid, 4), QStringList({"r-2", "r-1"}));

    // Applied only after the list was read, so the failure meets a filled list, as it would if the
    // module stopped in the middle of work.
    f.fault();
    p.ui.Clear();
    p.ui.answers = {1};
    pg.btnDeleteAllQueriesClick();
    // The notes of both queries must still be there. The module's part comes first, and any
    // failure in it leaves the local rows alone.
    EXPECT_EQ(Value("SELECT group_concat(note, '; ') FROM (SELECT note FROM utm_queries ORDER BY id)"),
              "AlcCode: 0000000000012345; ИНН: 7701000001");
    EXPECT_TRUE(Column(pg.QueriesGrid, 4).contains("r-2"));
    // The button has to be usable again, or the user could not repeat the deletion once the module
    // is back.
    EXPECT_TRUE(pg.findChild<QPushButton*>("btnDeleteAllQueries")->isEnabled());
    const QString failed = "Не удалось очистить список запросов!";
    QStringList windows;
    for (const auto& log : p.ui.logs) windows << log.header;
    // The confirmation is left out, since it is expected and is no report. What remains must name
    // the failure exactly once, whether in a log or in a box.
    for (const TShownBox& box : p.ui.boxes)
      if (box.text != "Удалить все запросы?") windows << box.text;
    EXPECT_EQ(windows.filter(failed).size(), 1) << windows.join(" | ").toStdString();
    EXPECT_LE(p.ui.logs.size(), 1);  // the reasons of the deletion and of the reading together

    // Undoes whichever fault was applied: the address for the first, the scripted answers for the
    // others.
    ctx.utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    fake.ClearAnswers();
    // Depending on the fault, the reply may already have been deleted in the first attempt. Only a
    // surviving one can be checked for its description.
    if (!fake.Documents("out").isEmpty()) {  // the reply is still there: it comes with its query's words
      pg.TabQueriesShow();
      ASSERT_FALSE(Column(pg.QueriesGrid, 5).isEmpty());
      // Finds the row by its address in column 5. If it is not there, indexOf gives -1 and value
      // returns an empty string, so the comparison fails instead of reading out of range.
      EXPECT_EQ(Column(pg.QueriesGrid, 1).value(Column(pg.QueriesGrid, 5).indexOf(reply)), "AlcCode: 0000000000012345");
    }
    p.ui.answers = {1};
    pg.btnDeleteAllQueriesClick();
    EXPECT_EQ(Value("SELECT count(*) FROM utm_queries"), "0");
    EXPECT_TRUE(fake.Documents("in").isEmpty());
    EXPECT_TRUE(fake.Documents("out").isEmpty());
    EXPECT_EQ(pg.QueriesGrid->rowCount(), 0);
  }
}

TEST_F(EgaisQueries, RepliesOpenTheirCardsOrSayTheyAreEmpty) {
  TTestPage& pg = Page();
  // Each case expects either a dialog's object name or a message, and the other stays empty. One
  // product opens its own card, while the three of the earlier test opened a list.
  struct {
    QString vid, type;
    QByteArray body;
    QString dialog, message;
  } cases[] = {
      {"Товар", "ReplyAP_v2", ReplyAP({}), "", "В базе данных ЕГАИС нет информации о таких товарах!"},
      {"Товар", "ReplyAP_v2", ReplyAP({{"0000000000000001", "Водка"}}), "FormProductInfo", ""},
      {"Марки", "ReplyBarcode",
       kHead + "<ns:ReplyBarcode><bk:QueryNumber>1</bk:QueryNumber><bk:Date>2026-03-10</bk:Date><bk:Marks><bk:Mark>"
               "<bk:Identity>1</bk:Identity><bk:Type>100</bk:Type><bk:Rank>123</bk:Rank><bk:Number>123456789</bk:Number>"
               "<bk:Barcode>ABC</bk:Barcode></bk:Mark></bk:Marks></ns:ReplyBarcode>" + kTail,
       "FormPrintMark", ""},
      {"Движения", "ReplyHistForm2",
       kHead + "<s:ReplyHistForm2><hf:InformF2RegId>FB-1</hf:InformF2RegId><hf:HistForm2Date>2026-03-10T10:00:00"
               "</hf:HistForm2Date><hf:HistoryF2/></s:ReplyHistForm2>" + kTail,
       "", "Движений нет!"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE((c.dialog + c.message).toStdString());
    shown.clear();
    p.ui.Clear();
    // The counter gives each document its own reply id, x1, x2 and so on, so the cases do not
    // share one.
    const QString url = fake.AddOutDocument(c.type, c.body, "x" + QString::number(++n));
    pg.OpenQueryReply(c.vid, url, "x");
    // With no dialog shown, value(0) is empty, which is what the cases with a message expect.
    EXPECT_EQ(shown.value(0), c.dialog);
    EXPECT_EQ(p.ui.LastText(), c.message);
  }
}

// ---- A day's cheques

class EgaisChequeDay : public EgaisQueries {
 protected:
  // Stores a cheque as the program keeps it, the XML as a blob beside its date. The items go in as
  // written, so they must be well-formed elements.
  void AddCheque(const QString& date, const QByteArray& items) {
    // OR IGNORE lets a test add several cheques, and add them after Page() has inserted the same
    // organisation.
    dm->ExecSQL(TSqlText("INSERT OR IGNORE INTO org (id, name) VALUES (1, 'ООО Ромашка')"), true);
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Cheque inn=\"1\" kpp=\"1\" address=\"a\" "
                           "name=\"n\" kassa=\"1\" shift=\"1\" number=\"1\" datetime=\"1\">" +
                           items + "</Cheque>";
    dm->ExecSQLFmt("INSERT INTO utm_cheque (org, podr, date, num, shift, url, data) VALUES (1, NULL, %s, '1', '1', '', %s)",
                   {DateTimeToUnix(QDateTime::fromString(date, "yyyy-MM-dd hh:mm")), SqlArg::Blob(xml)}, true);
  }
  // Always collects 10 March 2026 and returns entries such as 7:350.00, goods id and price. The
  // cache is new for each call, while missing belongs to the caller and is not emptied here.
  QStringList Collect(bool isReturn, QStringList& missing) {
    TNamedStringList entries({"goods", "price"}, "goods");
    QHash<QString, QString> cache;
    CollectChequeDay("1", "", QDate(2026, 3, 10), isReturn, entries, missing, cache);
    QStringList out;
    for (int i = 0; i < entries.Count(); ++i) out << entries.Get("goods", i) + ":" + entries.Get("price", i);
    return out;
  }
};

TEST_F(EgaisChequeDay, SalesReturnsAndTheDaysBounds) {
  dm->ExecSQL(TSqlText("INSERT INTO goods (id, name, barcode, alccode) VALUES (7, 'Водка', '4600000000007', "
                       "'0000000000012345'), (8, 'Сок', '4600000000008', '')"),
              true);
  // One sale holds both forms of item, a bottle with a mark and a plain item without one, and both
  // must be found.
  const QByteArray sale = "<Bottle price=\"350.00\" barcode=\"" + QByteArray(68, '1') + "\" ean=\"4600000000007\"/>"
                          "<nopdf code=\"1\" price=\"80.00\" bname=\"Сок\" volume=\"1\" ean=\"4600000000008\" count=\"1\"/>";
  // The price of 0 is what puts this bottle among the returns and not the sales.
  const QByteArray back = "<Bottle price=\"0\" barcode=\"" + QByteArray(68, '2') + "\" ean=\"4600000000007\"/>";
  // The first minute of the day belongs to it, while midnight of the next day does not. Of the
  // three identical sales one is counted; a wrong bound would list its entries twice.
  AddCheque("2026-03-10 00:00", sale);
  AddCheque("2026-03-10 18:30", back);
  AddCheque("2026-03-11 00:00", sale);  // midnight: the next day's
  AddCheque("2026-03-09 23:59", sale);
  QStringList missing;
  EXPECT_EQ(Collect(false, missing), QStringList({"7:350.00", "8:80.00"}));
  EXPECT_EQ(Collect(true, missing), QStringList({"7:0"}));
  EXPECT_TRUE(missing.isEmpty());
}

TEST_F(EgaisChequeDay, UnknownProductsAreAskedOnceAndABadPriceStops) {
  // A mark of zeros yields a product code of nineteen zeros, which no goods row has. A mark of Z
  // characters yields no code at all, so there is nothing to ask about.
  const QByteArray unknown = "<Bottle price=\"120.00\" barcode=\"" + QByteArray(68, '0') + "\" ean=\"1\"/>";
  const QByteArray noCode = "<Bottle price=\"90.00\" barcode=\"" + QByteArray(68, 'Z') + "\" ean=\"2\"/>";
  AddCheque("2026-03-10 10:00", unknown + unknown);
  AddCheque("2026-03-10 11:00", unknown + noCode);
  QStringList missing;
  EXPECT_TRUE(Collect(false, missing).isEmpty());
  // The same unknown product is sold three times over two cheques, yet it is listed once, so one
  // query will do.
  EXPECT_EQ(missing, QStringList{"0000000000000000000"});
  // A mark without alccode is told in the log, never asked with an empty code.
  EXPECT_EQ(MessageList().size(), 1);
  ClearMessages();
  // A price that is no number ends the collecting with an exception instead of being skipped,
  // since a document without that sale would be short.
  AddCheque("2026-03-10 12:00", "<Bottle price=\"abc\" barcode=\"1\" ean=\"1\"/>");
  EXPECT_THROW(Collect(false, missing), Exception);
}


TEST_F(EgaisChequeDay, ADayGoesToTheEditorOrItsProductsAreAskedFor) {
  TTestPage& pg = Page();
  // The goods have no alccode here, so the cheque's items can only be matched through their ean.
  dm->ExecSQL(TSqlText("INSERT INTO goods (id, name, barcode, alccode) VALUES (7, 'Водка', '4600000000007', ''), "
                       "(8, 'Сок', '4600000000008', '')"),
              true);
  AddCheque("2026-03-10 09:00",
            "<Bottle price=\"350.00\" barcode=\"" + QByteArray(68, '1') + "\" ean=\"4600000000007\"/>"
            "<Bottle price=\"0\" barcode=\"" + QByteArray(68, '2') + "\" ean=\"4600000000007\"/>"
            "<nopdf code=\"1\" price=\"80.00\" bname=\"Сок\" volume=\"1\" ean=\"4600000000008\" count=\"1\"/>");
  // Holds copies of what each request carried, so the checks can be made after the editor's call
  // has returned.
  struct TRun {
    int tip = 0;
    QStringList entries;
    QDate date;
  };
  QList<TRun> runs;
  // Replaces the editor window for the whole program, not just this page. The lambda refers to
  // local variables, so it has to be taken out again before the test ends.
  TPageEgais::Windows().EditDocument = [&](QWidget*, const TEgaisDocEditRequest& r) {
    TRun run{r.Tip, {}, r.SaleDate};
    for (int i = 0; i < r.SoldGoods->Count(); ++i)
      run.entries << r.SoldGoods->Get("goods", i) + ":" + r.SoldGoods->Get("price", i);
    runs << run;
    return QString();
  };
  p.ui.values = {QVariant(QDate(2026, 3, 10))};
  pg.btnSaveChequeClick();
  p.ui.values = {QVariant(QDate(2026, 3, 10))};
  // The same cheque day gives two documents: this button takes the return at price 0, the one
  // before took the two sales.
  pg.btnSaveCheque2Click();
  // There are no cheques on 11 March, so the editor must not open and a message says there is
  // nothing to form.
  p.ui.values = {QVariant(QDate(2026, 3, 11))};
  pg.btnSaveChequeClick();
  TPageEgais::Windows().EditDocument = nullptr;
  // Stops here unless the editor was opened exactly twice, as the lines below index both runs.
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].tip, 2);
  EXPECT_EQ(runs[0].entries, QStringList({"7:350.00", "8:80.00"}));
  EXPECT_EQ(runs[0].date, QDate(2026, 3, 10));
  EXPECT_EQ(runs[1].tip, 3);
  EXPECT_EQ(runs[1].entries, QStringList({"7:0"}));
  EXPECT_EQ(p.ui.LastText(), "Данных для формирования документа нет");

  // An unknown product: asked of EGAIS by its code, recorded as a query.
  AddCheque("2026-03-12 09:00", "<Bottle price=\"120.00\" barcode=\"" + QByteArray(68, '0') + "\" ean=\"1\"/>");
  // One answer confirms that the product should be asked for. The document itself is not made: the
  // user is told to repeat the operation once the reply has come.
  p.ui.values = {QVariant(QDate(2026, 3, 12))};
  p.ui.answers = {1};
  pg.btnSaveChequeClick();
  EXPECT_EQ(p.ui.Texts().filter("Обнаружены продажи 1 видов товаров").size(), 1);
  EXPECT_EQ(p.ui.LastText(), "Запросы отправлены. Повторите эту операцию после получения ответа от ЕГАИС!");
  EXPECT_EQ(Value("SELECT note || '/' || vid FROM utm_queries"), "AlcCode: 0000000000000000000/Товар");
  // The requests were not cleared, so the first POST of the whole test is this query; making the
  // documents before it sent nothing.
  EXPECT_EQ(Requests().filter("POST").value(0), "POST /opt/in/QueryAP_v2");
}

}  // namespace
