// The EGAIS page's waybill and trading-hall tabs: the actions a waybill
// offers, the incoming and outgoing roads against the fake transport module,
// and sending, saving, repairing and deleting trading-hall documents.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "egais/page/egais_tabs.h"
#include "egais/page/forms/main_egais.h"
#include "egais/hall/forms/tts_egais.h"
#include "refbooks/forms/docedit.h"
#include "services/forms/hint.h"
#include "services/hint.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "services/users.h"
#include "shell/forms/startup.h"
#include "support/egais_page_context.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// The same digits are written out as the owner in ChargeOnXml, and the fixture uses this value for
// the fake module, the org row and the two INIT settings, so change them together.
const QString kOrgFsrar = QStringLiteral("030000194005");

// Packs the flags returned by TtnActions into a string of eleven digits per case. Status 6 gives
// "10000100111": repeal on, repeal1 off, both accept flags and reject off, the create-act button
// shown but disabled, no send-act, then open, based and delete on.
TEST(EgaisTabs, TtnActionsFollowStatusPlaceholderAndDocuments) {
  struct Case {
    int status;
    bool placeholder;
    QList<int> docKinds;
    // repeal, repeal1, accept shown, accept, reject, create act shown, create act,
    // send act shown, open, based, delete
    QString expected;
  };
  // One status appears in several rows where the waybill's documents change the outcome: 7 with
  // one registration forbids acceptance ("01100100101"), while 7 with two allows it and rejection
  // ("01111100101").
  const QList<Case> cases = {
      {0, false, {}, "00111110100"},
      {1, false, {}, "00110100100"},
      {2, false, {}, "00101100100"},
      {3, false, {}, "00111100100"},
      {4, false, {}, "00100100100"},
      {6, false, {}, "10000100111"},
      {7, false, {}, "01100100101"},
      {8, false, {}, "10000100111"},
      {9, false, {}, "10000100100"},
      {11, false, {}, "00111100100"},
      {16, false, {}, "11000100100"},
      {17, false, {}, "11000100100"},
      {19, false, {}, "00111110100"},
      {-1, false, {}, "00111110100"},
      // A placeholder: no act, nothing opened, but deleted whatever its status.
      {0, true, {}, "00111100001"},
      // A discrepancy act on the waybill: "Отправить акт" instead, but not at 9.
      {3, false, {41}, "00111001100"},
      {0, false, {4}, "00111011100"},
      {9, false, {43}, "10000100100"},
      // Two registrations let a refused waybill be answered again; not at 6.
      {7, false, {1, 1}, "01111100101"},
      {6, false, {1, 1}, "10000100111"},
      {7, false, {1}, "01100100101"},
  };
  for (const Case& c : cases) {
    QList<TEgaisDocRow> docs;
    // Here the third field, the document kind, is what varies; the others are fixed filler.
    for (int kind : c.docKinds) docs.append({0, "", kind, 0, "1", "0"});
    const TTtnActions a = TtnActions(c.status, c.placeholder, false, docs);
    QString got;
    // The order of this list must match the order of digits in the expected strings. A flag added
    // to one has to be added at the same place in the other, or the digits after it shift.
    for (bool b : {a.Repeal, a.Repeal1, a.AcceptVisible, a.AcceptEnabled, a.RejectEnabled, a.CreateActVisible,
                   a.CreateActEnabled, a.SendActVisible, a.Open, a.Based, a.Delete})
      got += b ? '1' : '0';
    EXPECT_EQ(got, c.expected) << "status " << c.status << " placeholder " << c.placeholder;
    // SendActEnabled has no digit of its own, because it is expected to equal SendActVisible in
    // each case.
    EXPECT_EQ(a.SendActEnabled, a.SendActVisible);
  }
  // The third argument switches the caption of the save button and nothing else is checked for it
  // here; the page test sees the same change once utm_ttn.saved becomes 1.
  EXPECT_EQ(TtnActions(0, false, true, {}).SaveCaption, "Закупка");
  EXPECT_EQ(TtnActions(0, false, false, {}).SaveCaption, "Сохранить");
  // An empty name means that no picture is expected for that status, as with waybill status 6 and
  // trading-hall status 3.
  EXPECT_EQ(TtnStatusPicture(0), "st_mail1");
  EXPECT_EQ(TtnStatusPicture(6), "");
  EXPECT_EQ(TtnMarksPicture(2), "qr-code_err");
  EXPECT_EQ(TtsStatusPicture(3), "");
  EXPECT_EQ(TtsStatusPicture(4), "st_stop");
}

TEST(EgaisTabs, MarkIdsAreRecomputedOncePerDatabaseAndTheLookupsHaveIndexes) {
  TTestProgram p;
  // The "1" left under FIXMARKAREGISTER is what records that the recomputation was done for this
  // database.
  RehashMarkIdsOnce();
  EXPECT_EQ(TSettings::GetValue("EGAIS", "", "FIXMARKAREGISTER", ""), "1");
  // The names are looked up in sqlite_master, so renaming an index in the schema breaks this list.
  // SQLite reads the double-quoted name in the query as a string, since no column is called that.
  for (const char* index :
       {"ix_utm_ttn_ttn", "ix_utm_tts_ttn", "ix_utm_doc_tts", "ix_utm_doc_mu", "ix_utm_ttn_inout"})
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM sqlite_master WHERE name=\"%s\"", {index}, ""), "1") << index;
}

using TTestContext = TTestEgaisContext;

// Gives each test a database, a fake transport module, one organisation and a context pointing at
// both. Tests store their rows, call Page(), click buttons by name and then compare the messages,
// the recorded requests and the tables.
class EgaisTabsPage : public ::testing::Test {
 protected:
  // The organisation row has to exist before GetOrg loads it into the context, and the context has
  // to be filled and aimed at the fake module before Page() builds a page over it.
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    CurrentUser.Reset();
    // The hint list is shared beyond this object, so the old one is kept for TearDown before it is
    // replaced.
    savedHints = Hints().ShownHints;
    Hints().ShownHints = {4, 8, 10, 18, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    TSettings::SetValue(kSettingUtmV4, "1");
    fake.SetFsrarId(kOrgFsrar);
    // The last argument receives the id of the new row. Tests use it as the org column of the
    // waybills and documents they insert.
    dm->ExecSQLFmt("INSERT INTO org (name, inn, kpp, fsrar_id, uuid) VALUES (\"ООО Магазин у дома\", \"5001000002\", "
                   "\"500101001\", \"%s\", randomblob(16))",
                   {kOrgFsrar}, true, &org);
    TSettings::SetValue("EGAIS", "TTN_INIT", kOrgFsrar, "1");
    TSettings::SetValue("EGAIS", "RESTS_INIT", kOrgFsrar, "1");
    dm->GetOrg(org, ctx.org);
    ctx.ReloadPodrs();
    // The port comes from the running fake, so requests made through ctx.utm arrive there and show
    // up in Requests().
    ctx.utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    ClearMessages();
  }
  // DialogExec, the page windows, the senders and the hints outlive the test. Many of the hooks
  // capture this or locals of a test body by reference, so leaving one installed would let a later
  // test call into destroyed objects.
  void TearDown() override {
    DialogExec = [](QDialog& d) { return d.exec(); };
    TPageEgais::Windows() = TEgaisPageWindows();
    TtsSenders() = savedSenders;
    Hints().ShownHints = savedHints;
    ClearMessages();
  }
  // Builds a new page over the present contents of the database and drops the previous one. Rows
  // should be stored before the call; after a later direct SQL change the tests call
  // RefreshEgaisDataset. It must run before Button() or Select(), which use page.
  TPageEgais& Page() {
    page = std::make_unique<TPageEgais>(ctx);
    page->SetEgaisPodr(QString());
    return *page;
  }
  // Finds a button by its Qt object name. The result is null for a name that matches nothing and
  // callers use it directly, so a renamed button must be renamed here too.
  QPushButton* Button(const char* name) { return page->findChild<QPushButton*>(name); }
  // Each request becomes its method, a space and its path, for example "POST /opt/in/QueryAP".
  QStringList Requests() const {
    QStringList out;
    for (const auto& r : fake.Requests()) out << r.Method + " " + r.Path;
    return out;
  }
  // Message texts come first and log headers after them, whatever order they appeared in. An
  // expected list therefore puts its "log: " entries last.
  QStringList Shown() const {
    QStringList out = p.ui.Texts();
    for (const auto& l : p.ui.logs) out << "log: " + l.header;
    return out;
  }
  QString Value(const QString& sql) { return dm->GetFirstValue(sql, "<none>"); }
  // Makes a row current, which is the row the list's buttons then act on.
  void Select(TEgaisList list, int row) {
    QTableView* grid = page->ListGrids[list];
    grid->setCurrentIndex(grid->model()->index(row, 2));
  }

  // Members are built in this order and destroyed in reverse, so page goes first, while the
  // context, the fake module and the test program it was built over still exist.
  TTestProgram p;
  TFakeUtm fake;
  TTestContext ctx;
  // Copied while the fixture is being constructed, before any SetUp runs, so it holds the original
  // senders even though TradingHall overwrites them later.
  TTtsSenders savedSenders = TtsSenders();
  decltype(Hints().ShownHints) savedHints;
  QString org;
  std::unique_ptr<TPageEgais> page;
};

// ADD_FAILURE marks the test as failed without stopping it, which a function returning a value
// needs; a missing fixture then yields empty data.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// The document editor run as its user would: OK at once.
void EditorSaysOk() {
  // Dialogs other than the document editor get 0, the same value as QDialog::Rejected. For the
  // editor the result is read back after accept(), so the caller sees what the form itself
  // decided.
  DialogExec = [](QDialog& d) -> int {
    auto* e = qobject_cast<TFormDocEdit*>(&d);
    if (!e) return 0;
    e->show();
    e->accept();
    e->hide();
    return e->result();
  };
}

// Follows one waybill from the transport module to saved purchases: received, acceptance sent,
// accepted, saved singly, then saved in bulk by period.
TEST_F(EgaisTabsPage, IncomingRoadAcceptSaveAndSaveAll) {
  fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
  fake.AddOutDocument("FORM2REGINFO", Fixture("form2reginfo.xml"));
  // The organisation is set before the incoming documents are processed, and both steps precede
  // Page() so that the page loads the waybill when it is built.
  ctx.utm.Org = ctx.org;
  ctx.utm.ProcessIncoming(true);
  Page();
  ASSERT_EQ(page->ListGrids[elTtn]->model()->rowCount(), 1);
  // The two columns are concatenated: "10" is new = 1 followed by status = 0, not the number ten.
  EXPECT_EQ(Value("SELECT new || status FROM utm_ttn"), "10");  // drawn bold with "st_mail1"
  EXPECT_EQ(page->ListGrids[elTtn]->model()->index(0, 3).data().toString(), "ТН-0042");
  // The registration stands below the waybill.
  ASSERT_EQ(page->DocGrids[elTtn]->rowCount(), 1);
  EXPECT_EQ(page->DocGrids[elTtn]->item(0, TPageEgais::dcVid)->text(), "Справка 2");
  EXPECT_FALSE(page->DocPanels[elTtn]->isHidden());
  EXPECT_TRUE(page->st_TTN_Name->text().startsWith("Документы ЕГАИС к ТТН № ТН-0042 от 01.03.2024"));

  fake.ClearRequests();
  // Queued answers are taken one per question: 1 agrees and 2 declines. The closing message is
  // also recorded as a text but takes no answer, so one entry is enough for the two texts
  // expected.
  p.ui.answers = {1};
  Button("btnAcceptTTN")->click();
  EXPECT_EQ(Shown(), (QStringList{"Подтвердить приемку товара по ТТН № ТН-0042 от 01.03.2024?",
                                  "Акт приемки отправлен!"}));
  EXPECT_TRUE(Requests().contains("POST /opt/in/WayBillAct_v4"));
  EXPECT_EQ(page->ListGrids[elTtn]->model()->index(0, 5).data().toString(), "Отправлен акт приемки");
  p.ui.Clear();
  // The act has already been sent, so the question changes to the repeated one. Declining it
  // leaves that question as the single text.
  p.ui.answers = {2};
  Button("btnAcceptTTN")->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Отправить повторно акт приемки по ТТН № ТН-0042 от 01.03.2024?"});

  // Accepted: repeal instead of acceptance, return and transfer open.
  dm->ExecSQL("UPDATE utm_ttn SET status=6", true);
  // The status was changed straight in the database; the buttons follow it only after the list is
  // reloaded.
  page->RefreshEgaisDataset(elTtn);
  EXPECT_TRUE(Button("btnAcceptTTN")->isHidden());
  EXPECT_FALSE(Button("btnRepealTTN")->isHidden());
  EXPECT_TRUE(Button("btnRepealTTN1")->isHidden());
  EXPECT_TRUE(Button("btnReturnTTN")->isEnabled());
  EXPECT_TRUE(Button("btnTTN_to_TTS")->isEnabled());

  // "Сохранить": a purchase from the waybill.
  InstallEgaisPageWindows();
  // With the real page windows installed, saving opens the document editor through DialogExec.
  // Without this replacement the click would wait in a modal dialog.
  EditorSaysOk();
  p.ui.Clear();
  Button("btnSaveTTN")->click();
  const QString ttn = Value("SELECT id FROM utm_ttn");
  // A purchase is tip 0, and ttn_id ties it to its waybill; the return to the supplier in the
  // outgoing test has tip 1.
  EXPECT_EQ(Value("SELECT tip || '|' || ttn_id FROM doc"), "0|" + ttn);
  EXPECT_EQ(Value("SELECT saved FROM utm_ttn"), "1");
  EXPECT_EQ(Button("btnSaveTTN")->text(), "Закупка");
  EXPECT_EQ(page->ListGrids[elTtn]->model()->rowCount(), 1);

  // "Все" over a period of two unsaved waybills saves both; an empty period
  // says it is done.
  const QByteArray data = Value("SELECT data FROM utm_ttn").toUtf8();
  // The table holds one row here, so the INSERT from SELECT adds exactly one copy, with another
  // number but the same date and contents.
  dm->ExecSQLFmt("INSERT INTO utm_ttn (org, inout, num, date, status, data, url) SELECT org, 1, 'ТН-0043', date, 6, "
                 "data, url FROM utm_ttn",
                 {}, true);
  // Both waybills become unsaved again and the purchase made above is removed, so the count of 2
  // below can come only from the bulk save.
  dm->ExecSQL("UPDATE utm_ttn SET saved=0", true);
  dm->ExecSQL("DELETE FROM doc_table", true);
  dm->ExecSQL("DELETE FROM doc", true);
  page->RefreshEgaisDataset(elTtn);
  p.ui.Clear();
  p.ui.answers = {1};
  // The two values answer the period prompt, start and end. Both waybills are dated 01.03.2024 and
  // so fall inside March.
  p.ui.values = {QDate(2024, 3, 1), QDate(2024, 3, 31)};
  Button("btnSaveAllTTN")->click();
  EXPECT_EQ(Value("SELECT count(*) FROM doc WHERE ttn_id IS NOT NULL"), "2");
  EXPECT_EQ(Value("SELECT sum(saved) FROM utm_ttn"), "2");
  p.ui.Clear();
  p.ui.answers = {1};
  // January 2023 contains no waybill; the run still has to end with its closing message.
  p.ui.values = {QDate(2023, 1, 1), QDate(2023, 1, 31)};
  Button("btnSaveAllTTN")->click();
  EXPECT_EQ(p.ui.LastText(), "Обработка завершена!");
}

// The waybills' status columns show their longest status whole.
TEST_F(EgaisTabsPage, StatusColumnsFitTheirLongestStatus) {
  Page();
  QStringList statuses;
  FillTtnStatusNames(statuses);
  int longest = 0;
  // Widths are measured in the page's own font, so the check doesn't depend on a pixel size. The
  // comparison below is strict, because a column exactly as wide as the text would leave no room
  // for the cell's margins.
  for (const QString& s : statuses) longest = qMax(longest, page->fontMetrics().horizontalAdvance(s));
  EXPECT_GT(page->ListGrids[elTtn]->columnWidth(5), longest);
  // The status is column 5 in the incoming list and column 4 in the outgoing one.
  EXPECT_GT(page->ListGrids[elTtnR]->columnWidth(4), longest);
}

TEST_F(EgaisTabsPage, StatusByHandAndTheRepealSeam) {
  // The date is in seconds since 1970, so 86400 is one day after the epoch, shown as 02.01.1970 in
  // the question below.
  dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, num, date, status) VALUES (1, %s, 1, 'ТН-1', 86400, 6)", {org},
                 true);
  Page();
  // The button reveals the status box with the waybill's present status already chosen: 6 reads
  // "Принята".
  Button("btnChStatus")->click();
  EXPECT_FALSE(page->cbStatus->isHidden());
  EXPECT_EQ(page->cbStatus->count(), 21);
  EXPECT_EQ(page->cbStatus->currentText(), "Принята");
  page->cbStatus->setCurrentText("Статус неопределен");
  p.ui.answers = {1};
  // The handler is called directly after the choice. The exact comparison below also proves that
  // choosing the text did not ask the question a second time.
  page->cbStatusChange();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Изменить статус ТТН?"});
  // The undefined status is stored as 9999, not as null or zero.
  EXPECT_EQ(Value("SELECT status FROM utm_ttn"), "9999");
  EXPECT_TRUE(page->cbStatus->isHidden());

  dm->ExecSQL("UPDATE utm_ttn SET status=7", true);
  page->RefreshEgaisDataset(elTtn);
  QStringList calls;
  // Replaces the repeal window with one that records its arguments and reports failure, so the
  // click has to reach the failure message and pass both the waybill's id and its number.
  TPageEgais::Windows().RepealWaybill = [&](TUTM&, const QString& id, const QString& num) {
    calls << id + ":" + num;
    return false;
  };
  p.ui.Clear();
  p.ui.answers = {1};
  // At status 7 the second repeal button is the one in use: it withdraws a refusal, while the
  // first withdraws an acceptance.
  Button("btnRepealTTN1")->click();
  EXPECT_EQ(calls, QStringList{"1:ТН-1"});
  EXPECT_EQ(Shown(), (QStringList{"Отозвать акт отказа для ТТН № ТН-1 от 02.01.1970?", "Не удалось отозвать акт отказа!"}));
}

// The stored charge-on act of the system's own layout, and of the older one.
QByteArray ChargeOnXml(const QString& num, const QString& position) {
  // The number and the position are pasted in without escaping, so they must already be valid XML.
  // The root declares the acs and pref prefixes so that a position of the older layout can use
  // them.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"n\" xmlns:ainp=\"a\" "
                         "xmlns:acs=\"c\" xmlns:pref=\"p\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>"
                         "<ns:Document><ns:ActChargeOnShop_v2><ainp:Identity>1</ainp:Identity><ainp:Header>"
                         "<ainp:ActDate>2024-03-01</ainp:ActDate><ainp:Number>") +
          num +
          QStringLiteral("</ainp:Number><ainp:TypeChargeOn>Пересортица</ainp:TypeChargeOn><ainp:Note>-</ainp:Note>"
                         "</ainp:Header><ainp:Content><ainp:Position><ainp:Identity>1</ainp:Identity>") +
          position +
          QStringLiteral("<ainp:Quantity>2</ainp:Quantity></ainp:Position></ainp:Content></ns:ActChargeOnShop_v2>"
                         "</ns:Document></ns:Documents>"))
      .toUtf8();
}
// Serves as the product code in the acts and as the id of the stored card; the two must be equal
// for a send to find the card.
const QString kAlc = QStringLiteral("0000000000012345");
// The position in the system's own layout: a bare Alccode element with no Product around it. The
// digits repeat kAlc.
const QString kBare = QStringLiteral("<Alccode>0000000000012345</Alccode>");

// Adds recorded senders and helpers for storing acts to the page fixture. The order of entries in
// calls shows which steps a click took and in what order.
class TradingHall : public EgaisTabsPage {
 protected:
  void SetUp() override {
    // The base fixture goes first, since it prepares the organisation and the transport address
    // that the senders and AddAct rely on.
    EgaisTabsPage::SetUp();
    // The senders of the transport client, recorded; sending posts the act.
    TtsSenders().RebuildChargeOn = [this](TUTM&, const QString& id, const QString& regId) {
      // The registration number follows the id after a space, so an act without one leaves a
      // trailing space: "rebuild 5 ".
      calls << "rebuild " + id + " " + regId;
      return true;
    };
    TtsSenders().RebuildWriteOff = [this](TUTM&, const QString& id) {
      calls << "rebuild awr " + id;
      return true;
    };
    TtsSenders().SendStored = [this](TUTM& utm, const QString& id) {
      // Recorded before anything is posted, so the entry proves that the click got as far as
      // sending, not that the sending succeeded.
      calls << "send " + id;
      QString replyId;
      const bool ok = utm.SendXml(Value("SELECT data FROM utm_tts WHERE id=" + id).toUtf8(),
                                  utm.GetURL(QStringLiteral("opt/in/ActChargeOnShop_v2")), replyId,
                                  QStringLiteral("ActChargeOnShop.xml"));
      // The act is marked as sent only if the post succeeded; that mark is what turns the list's
      // status into "Отправлен".
      return ok && utm.MarkTTSSent(id, replyId);
    };
  }
  // Stores an act and returns its row id. In these tests vid 2 is a charge-on and 3 a write-off.
  // The date 1709251200 is midnight UTC on 01.03.2024, the day the questions show and the one in
  // ChargeOnXml.
  QString AddAct(int vid, const QString& num, const QByteArray& data, int status = 0) {
    QString id;
    dm->ExecSQLFmt("INSERT INTO utm_tts (org, vid, num, date, status, data, new_docs) VALUES (%s, %d, \"%s\", 1709251200, "
                   "%d, %s, 0)",
                   {org, vid, num, status, SqlArg::Blob(data)}, true, &id);
    return id;
  }
  // Without this row a charge-on for kAlc isn't sent; the page offers to request the product from
  // EGAIS instead.
  void StoreCard() {
    dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES (\"%s\", 'Вино', '<a/>')", {kAlc}, true);
  }
  QStringList calls;
};

TEST_F(TradingHall, ChargeOnWithoutCardAsksEgaisThenSendsOnceItIsStored) {
  const QString id = AddAct(2, "12", ChargeOnXml("12", kBare));
  Page();
  ASSERT_TRUE(Button("btnSendTTS")->isEnabled());
  fake.ClearRequests();
  // Agrees to send and then to request the missing product. The third text is a plain message
  // telling the user to repeat the sending later.
  p.ui.answers = {1, 1};
  Button("btnSendTTS")->click();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Отправить Оприходование № 12 от 01.03.2024 в ЕГАИС?",
                                       "Нет информации о 1 товарах, запросить информацию в ЕГАИС для последующей "
                                       "отправки?",
                                       "Повторите отправку после получения информации от ЕГАИС!"}));
  // The filter leaves out requests made with other methods. A single QueryAP post shows that the
  // act itself did not go out.
  EXPECT_EQ(Requests().filter("POST"), QStringList{"POST /opt/in/QueryAP"});
  // The query is remembered with ready = 0, as its answer has not arrived.
  EXPECT_EQ(Value("SELECT note || '|' || vid || '|' || ready FROM utm_queries"), "AlcCode: " + kAlc + "|Товар|0");
  EXPECT_TRUE(calls.isEmpty());

  // Storing the card by hand takes the place of the answer from EGAIS, after which the same button
  // sends the act.
  StoreCard();
  fake.ClearRequests();
  p.ui.Clear();
  p.ui.answers = {1};
  Button("btnSendTTS")->click();
  // The act is rebuilt before it is sent, and the registration number is empty because this one is
  // not a regrading.
  EXPECT_EQ(calls, (QStringList{"rebuild " + id + " ", "send " + id}));
  EXPECT_EQ(Requests().filter("POST"), QStringList{"POST /opt/in/ActChargeOnShop_v2"});
  EXPECT_EQ(page->ListGrids[elTts]->model()->index(0, 4).data().toString(), "Отправлен");
  EXPECT_EQ(Shown(), (QStringList{"Отправить Оприходование № 12 от 01.03.2024 в ЕГАИС?", "Документ отправлен в ЕГАИС!"}));

  // Sent once: asked again.
  p.ui.Clear();
  // The first answer agrees to send and the second declines to send again, so the repeat question
  // remains the last text.
  p.ui.answers = {1, 2};
  Button("btnSendTTS")->click();
  EXPECT_EQ(p.ui.LastText(), "Документ уже отправлен. Отправить еще раз?");
}

TEST_F(TradingHall, AcceptedActMakesItsPrimaryDocumentOnce) {
  // Status 3 means accepted: sending is closed and making the primary document is open.
  AddAct(2, "12", ChargeOnXml("12", kBare), 3);
  Page();
  EXPECT_FALSE(Button("btnSendTTS")->isEnabled());
  EXPECT_TRUE(Button("btnSaveTTS")->isEnabled());
  EXPECT_EQ(Button("btnSaveTTS")->text(), "Сохранить");
  QList<TEgaisDocEditRequest> asked;
  // Stands in for the document editor and returns the id of the document it would have saved. The
  // page stores this id in doc_id, which is what turns "Сохранить" into "Открыть".
  TPageEgais::Windows().EditDocument = [&](QWidget*, const TEgaisDocEditRequest& r) {
    asked << r;
    return QStringLiteral("77");
  };
  Button("btnSaveTTS")->click();
  EXPECT_EQ(Value("SELECT doc_id FROM utm_tts"), "77");
  EXPECT_EQ(Button("btnSaveTTS")->text(), "Открыть");
  // The second click passes the stored id, so the existing document is opened and no second one is
  // made.
  Button("btnSaveTTS")->click();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].Tip, 4);  // "Прочее поступление"
  EXPECT_EQ(asked[0].ChargeOnActId, Value("SELECT id FROM utm_tts"));
  EXPECT_EQ(asked[1].DocId, "77");
}

// The act differs from the plain charge-on of the earlier test just in its number, PS-1 instead of
// 12, and that is enough to bring up the write-off questions. The write-off carries the same
// number.
TEST_F(TradingHall, RegradingChargeOnCarriesItsWriteOffsRegistration) {
  StoreCard();
  struct Case {
    const char* name;
    bool writeOff, ticket;
    QList<int> answers;
    QStringList question;
    bool sent;
    QString regId;
  };
  const QString noWriteOff = "Не найден акт списания. Оприходование будет некорректным. Прервать отправку?";
  const QString noRegId = "Не удалось определить регистрационный номер списания. Необходимо сначала отправить в ЕГАИС "
                          "акт на списание. Прервать отправку?";
  // These questions ask whether to stop, so the answers read the other way round: {1, 1} agrees to
  // send and then breaks off, while {1, 2} declines to stop and the act goes out.
  const QList<Case> cases = {
      {"no write-off, stop", false, false, {1, 1}, {noWriteOff}, false, ""},
      {"no write-off, go on", false, false, {1, 2}, {noWriteOff}, true, ""},
      {"write-off without ticket, stop", true, false, {1, 1}, {noRegId}, false, ""},
      {"write-off registered", true, true, {1}, {}, true, "TEST-AWR-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so each begins by removing the acts and tickets of the one
    // before.
    dm->ExecSQL("DELETE FROM utm_doc", true);
    dm->ExecSQL("DELETE FROM utm_tts", true);
    // The charge-on is the newer, so the list's first row.
    if (c.writeOff) {
      // The write-off's contents don't matter here; its number and its ticket do. The ticket's
      // registration number is replaced by TEST-AWR-1, which the charge-on must then carry.
      const QString awr = AddAct(3, "PS-1", "<a/>");
      if (c.ticket)
        dm->ExecSQLFmt("INSERT INTO utm_doc (org, tts, vid, num, date, status, new, data) VALUES (%s, %s, 17, 'T', 2, "
                       "0, 0, %s)",
                       {org, awr, SqlArg::Blob(Fixture("ticket.xml").replace("TTN-0123456789", "TEST-AWR-1"))},
                       true);
    }
    const QString id = AddAct(2, "PS-1", ChargeOnXml("PS-1", kBare));
    // A new page is needed for each case because the rows were changed behind the previous one.
    Page();
    calls.clear();
    p.ui.Clear();
    p.ui.answers = c.answers;
    Button("btnSendTTS")->click();
    QStringList expected = c.question;
    if (c.sent) expected << "Документ отправлен в ЕГАИС!";
    // The first text is the usual question about sending and is the same in all four cases, so it
    // is skipped.
    EXPECT_EQ(p.ui.Texts().mid(1), expected);
    EXPECT_EQ(calls.contains("send " + id), c.sent);
    // A registration number is expected only in the last case; there the rebuild step must receive
    // it, as in "rebuild 5 TEST-AWR-1".
    if (!c.regId.isEmpty()) {
      EXPECT_TRUE(calls.contains("rebuild " + id + " " + c.regId)) << calls.join(", ").toStdString();
    }
  }
}

TEST_F(TradingHall, OlderLayoutIsRepairedOnlyWhenEveryProductHasItsAlccode) {
  // The older layout wraps the code in a Product together with the name. This act has the code and
  // can be converted; the one below has just the name.
  const QString good = AddAct(2, "1", ChargeOnXml("1", "<acs:Product><pref:AlcCode>" + kAlc + "</pref:AlcCode>"
                                                        "<pref:FullName>Вино</pref:FullName></acs:Product>"));
  // Kept in a variable so that the stored bytes can be compared with it after the refused repair.
  const QByteArray broken = ChargeOnXml("2", "<acs:Product><pref:FullName>Вино</pref:FullName></acs:Product>");
  const QString bad = AddAct(2, "2", broken);
  Page();
  // Answers a single question, the one about sending. Neither act is expected to get further in
  // this test.
  auto send = [&](int row) {
    Select(elTts, row);
    p.ui.Clear();
    p.ui.answers = {1};
    Button("btnSendTTS")->click();
  };
  send(1);  // the list runs newest first: "1" is the second row
  // A successful repair ends the operation and asks for a repeat, so the corrected act is not sent
  // by the same click.
  EXPECT_EQ(p.ui.LastText(), "Найдены и исправлены некорректные или отсутствующие записи. Повторите операцию еще раз!");
  // The act is stored as a blob, so it is cast to text before comparison.
  const QString fixed = Value("SELECT CAST(data AS TEXT) FROM utm_tts WHERE id=" + good);
  EXPECT_FALSE(fixed.contains("acs:Product"));
  EXPECT_FALSE(fixed.contains("FullName"));
  EXPECT_TRUE(fixed.contains(kBare));
  EXPECT_TRUE(calls.isEmpty());

  send(0);
  // Repair is all or nothing: an act with a product lacking its code must stay byte for byte as it
  // was, with the reason given in the log.
  EXPECT_EQ(Value("SELECT CAST(data AS TEXT) FROM utm_tts WHERE id=" + bad), QString::fromUtf8(broken));
  ASSERT_EQ(p.ui.logs.size(), 1);
  EXPECT_TRUE(p.ui.logs[0].lines.join("").contains("нет AlcCode"));
  EXPECT_TRUE(calls.isEmpty());
}

// A new document offers the newest stored rests of its register with their
// date; declined, the current rests may be asked for.
TEST_F(TradingHall, NewDocumentsOfferTheRestsOfTheirDate) {
  // Two replies are queued, one per register, dated half an hour apart. The test can thus tell
  // which rests each kind of document picks: 09:00 for a transfer, 09:30 for a regrading.
  fake.AddOutDocument("ReplyRests_v2", Fixture("reply_rests_v2.xml"));
  fake.AddOutDocument("ReplyRestsShop_v2", Fixture("reply_rests_shop_v2.xml"));
  bool filledFromShopRests = false;
  // Checks that the rests handed to the form are those of the shop register. The default result it
  // returns means that no document was made.
  TPageEgais::Windows().Regrading = [&](QWidget*, const QString&, TNode* rests) {
    filledFromShopRests = rests && rests->FindNode("Document/ReplyRestsShop_v2");
    return TEgaisFormResult();
  };
  Page();
  p.ui.Clear();
  // Declines both the stored rests and the request for current ones. Accepting the first, as the
  // regrading below does, leaves out the second question.
  p.ui.answers = {2, 2};
  page->btnCreateTTSClick();
  // The expected date goes through the same formatter as the page, so the check holds whatever
  // form that gives the time.
  EXPECT_EQ(p.ui.Texts(), QStringList({"Обнаружены остатки регистра 1 по состоянию на " +
                                           FormatXmlDateTime("2024-03-05T09:00:00") +
                                           ". Заполнить Перемещение на основании этих остатков?",
                                       "Сделать запрос текущих остатков?"}));
  p.ui.Clear();
  p.ui.answers = {1};
  page->btnCreatePeresortClick();
  EXPECT_EQ(p.ui.Texts(), QStringList({"Обнаружены остатки регистра 2 по состоянию на " +
                                       FormatXmlDateTime("2024-03-05T09:30:00") +
                                       ". Заполнить Пересорт на основании этих остатков?"}));
  EXPECT_TRUE(filledFromShopRests);
}

// A document and its tickets have to be deleted together. The test makes the second half fail and
// checks that the first half is undone.
TEST_F(TradingHall, DeleteGoesWithItsTicketsOrNotAtAll) {
  const QString id = AddAct(0, "7", "<a/>");
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, tts, vid, num, date, status, new) VALUES (%s, %s, 5, 'T', 2, 0, 1)",
                 {org, id}, true);
  Page();
  EXPECT_EQ(page->DocGrids[elTts]->rowCount(), 1);
  // Makes SQLite refuse to delete from utm_tts while deletion from utm_doc still works. If the two
  // were not one transaction, the ticket would be lost and the document would stay.
  dm->ExecSQL("CREATE TEMP TRIGGER keep BEFORE DELETE ON utm_tts BEGIN SELECT RAISE(ABORT, 'занято'); END", true);
  p.ui.answers = {1};
  Button("btnDeleteTTS")->click();
  // The two texts are the question and the report of the failure.
  EXPECT_EQ(p.ui.Texts().size(), 2);
  // The counts are joined as strings: "11" is one document and one ticket, and "00" below means
  // that both are gone.
  EXPECT_EQ(Value("SELECT count(*) FROM utm_tts") + Value("SELECT count(*) FROM utm_doc"), "11");
  dm->ExecSQL("DROP TRIGGER keep", true);
  p.ui.Clear();
  p.ui.answers = {1};
  Button("btnDeleteTTS")->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить документ?"});
  EXPECT_EQ(Value("SELECT count(*) FROM utm_tts") + Value("SELECT count(*) FROM utm_doc"), "00");
  EXPECT_FALSE(Button("btnOpenTTS")->isEnabled());
}


// Does for the outgoing list what the first test does for the incoming one, then checks which kind
// of answer a waybill awaits and which picture it gets.
TEST(EgaisTabs, OutgoingActionsFollowStatusPlaceholderAndDocuments) {
  struct Case {
    int status;
    bool placeholder, saved;
    QList<int> docs;  // kinds of the waybill's rows
    const char* expect;  // repeal open answer send fromHall caption
  };
  // The digits follow the order given beside expect. Status 18 with document 19 gives "0 1 1 1 1":
  // no repeal, but open, answer, send and from-hall are on. The same document at status 10 gives
  // no answer. The caption depends on saved alone.
  const Case cases[] = {
      {0, false, false, {}, "0 1 0 1 1 Сохранить Возврат"},
      {2, false, true, {}, "1 1 0 1 1 Открыть Возврат"},
      {6, false, false, {}, "1 1 0 0 0 Сохранить Возврат"},
      {14, false, false, {}, "0 1 1 0 1 Сохранить Возврат"},
      {18, false, false, {19}, "0 1 1 1 1 Сохранить Возврат"},
      {10, false, false, {19}, "0 1 0 1 1 Сохранить Возврат"},  // a repeal request alone
      {7, false, false, {41}, "0 1 1 1 1 Сохранить Возврат"},
      {10, false, false, {vidListFromShop, vidListReceivedTtn}, "0 1 0 1 1 Сохранить Возврат"},
      {10, true, false, {}, "0 0 0 0 0 Сохранить Возврат"},
  };
  for (const Case& c : cases) {
    QList<TEgaisDocRow> docs;
    for (int vid : c.docs) docs.append({0, "", vid, 0, "1", "0"});
    const TTtnRActions a = TtnRActions(c.status, c.placeholder, c.saved, docs);
    // Each bool is formatted as 0 or 1, so the string can be compared with the table directly.
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4 %5 %6")
                  .arg(a.Repeal)
                  .arg(a.Open)
                  .arg(a.Answer)
                  .arg(a.Send)
                  .arg(a.FromHall)
                  .arg(a.SaveCaption),
              QString::fromUtf8(c.expect))
        << c.status;
  }
  struct Kind {
    int status;
    QList<int> docs;
    TTtnRAnswer kind;
  };
  // Statuses 14 and 18 decide by themselves, whatever the document. At 7 the first listed document
  // decides: {19, 41} calls for the repeal and {43, 19} for the act.
  for (const Kind& k : {Kind{14, {19}, TTtnRAnswer::Act}, Kind{18, {41}, TTtnRAnswer::Repeal},
                        Kind{7, {19, 41}, TTtnRAnswer::Repeal}, Kind{7, {43, 19}, TTtnRAnswer::Act},
                        Kind{10, {vidListFromShop}, TTtnRAnswer::None}}) {
    QList<TEgaisDocRow> docs;
    for (int vid : k.docs) docs.append({0, "", vid, 0, "1", "0"});
    EXPECT_EQ(TtnRAnswerKind(k.status, docs), k.kind) << k.status;
  }
  // Matched by position with the statuses in the loop below: 0 is "st_edit", 6 has no picture, 8
  // is "st_ok3" and so on. Insert into both lists at the same place.
  const QStringList pictures{"st_edit", "", "st_ok3", "st_!", "st_new", "", "st_redx", "st_stop", "st_mail", ""};
  QStringList drawn;
  for (int s : {0, 6, 8, 9, 10, 11, 12, 13, 14, 18}) drawn << TtnRStatusPicture(s);
  EXPECT_EQ(drawn, pictures);
}

// The outgoing tab over a return of the fixture's waybill, with the
// transport client's senders recorded (sending the waybill posts it).
class OutgoingTab : public EgaisTabsPage {
 protected:
  // Receives the supplier's waybill, marks it accepted, installs the hooks and makes a return from
  // it through the page's own button. Tests therefore start on the outgoing tab with one return,
  // ret, made from base.
  void SetUp() override {
    EgaisTabsPage::SetUp();
    fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
    fake.AddOutDocument("FORM2REGINFO", Fixture("form2reginfo.xml"));
    ctx.utm.Org = ctx.org;
    ctx.utm.ProcessIncoming(true);
    // The return button is open for an accepted waybill, so the status must be set before the page
    // is built and the button clicked.
    dm->ExecSQL("UPDATE utm_ttn SET status=6", true);
    // Read while the table holds a single waybill; after the return is stored the same query would
    // match two rows.
    base = Value("SELECT id FROM utm_ttn");
    TEgaisPageWindows& w = TPageEgais::Windows();
    // The return waybill's form, answered OK: it stores the return.
    w.ReturnWaybill = [this](QWidget*, const QString& baseId) {
      QString id;
      const QByteArray data = dm->GetFirstValueFmt("SELECT data FROM utm_ttn WHERE id=%s", {baseId}, "").toUtf8();
      // Stores a real return numbered В-1 and dated 12.03.2024 10:00, the number and date that the
      // expected texts below rely on. The id it fills in goes back to the page in the result.
      const bool ok = ctx.utm.SaveReturnWayBill(id, baseId, data, QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC),
                                                "WBReturnToMe", "В-1", "1", "ООО Поставщик", "020000123456");
      return TEgaisFormResult{ok, id, false};
    };
    w.SendStoredWayBill = [this](TUTM& utm, const QString& id) {
      calls << "send " + id;
      QString replyId;
      const QByteArray data = dm->GetFirstValueFmt("SELECT data FROM utm_ttn WHERE id=%s", {id}, "").toUtf8();
      // The waybill is marked as sent only when the post succeeded, so a refused one keeps its
      // status.
      return utm.SendXml(data, utm.GetURL("opt/in/WayBill_v4"), replyId, "WayBill_v4.xml") &&
             utm.MarkTTNSent(id, replyId);
    };
    w.SendConfirmTicket = [this](TUTM&, const QString& id, bool accept) {
      // The flag is written as 1 or 0: "ticket 5 1" confirms the act and "ticket 5 0" rejects it.
      calls << QStringLiteral("ticket %1 %2").arg(id).arg(accept);
      return true;
    };
    w.SendConfirmRepealWB = [this](TUTM&, const QString& id, bool agree) {
      calls << QStringLiteral("repeal %1 %2").arg(id).arg(agree);
      return true;
    };
    // The hooks are in place before this point because the click that follows already uses
    // ReturnWaybill.
    Page();
    p.ui.answers = {1};
    Button("btnReturnTTN")->click();
    p.ui.Clear();
    // Outgoing waybills have inout = 2, incoming ones 1, and placeholders are made with 3 further
    // down.
    ret = Value("SELECT id FROM utm_ttn WHERE inout=2");
  }
  QString Cell(int col) { return page->ListGrids[elTtnR]->model()->index(0, col).data().toString(); }
  // Puts the return into a given status, reloads the list and forgets earlier texts and calls.
  // Tests queue their answers after this call, not before.
  void SetStatus(int status) {
    dm->ExecSQLFmt("UPDATE utm_ttn SET status=%d WHERE id=%s", {status, ret}, true);
    page->RefreshEgaisDataset(elTtnR);
    p.ui.Clear();
    calls.clear();
  }
  QString base, ret;
  QStringList calls;
};

TEST_F(OutgoingTab, ReturnIsSentAfterTheHallQuestions) {
  // Making a return moves the user to the outgoing tab.
  EXPECT_EQ(page->PageControlEgais->currentWidget(), page->TabTTNR);
  ASSERT_EQ(page->ListGrids[elTtnR]->model()->rowCount(), 1);
  EXPECT_EQ(Cell(2), "В-1");
  EXPECT_EQ(TtnRStatusPicture(Value("SELECT status FROM utm_ttn WHERE id=" + ret).toInt()), "st_edit");
  // The supplier's waybill stands below, named by its waybill status.
  QTableWidget* docs = page->DocGrids[elTtnR];
  ASSERT_EQ(docs->rowCount(), 1);
  EXPECT_EQ(docs->item(0, TPageEgais::dcVid)->text(), "ТТН поставщика");
  EXPECT_EQ(docs->item(0, TPageEgais::dcStatus)->text(), "Принята");
  EXPECT_EQ(docs->item(0, TPageEgais::dcId)->text(), base);
  EXPECT_FALSE(page->DocPanels[elTtnR]->isHidden());
  EXPECT_TRUE(page->st_TTN_Name1->text().startsWith("Документы ЕГАИС к ТТН № В-1 от 12.03.2024 10:00"));
  for (const char* name : {"btnSendTTN1", "btnOpenTTN1", "btnSaveTTN1", "btnTTN_to_TTS1", "btnDeleteTTN1"})
    EXPECT_TRUE(Button(name)->isEnabled()) << name;
  EXPECT_FALSE(Button("btnAcceptTTN1")->isEnabled());
  EXPECT_FALSE(Button("btnRepealTTN2")->isEnabled());

  const QString question = "Отправить ТТН № В-1 от 12.03.2024 в ЕГАИС?";
  const QString noHallReturn =
      "Если товары из этой ТТН уже были перемещены в торговый зал, перед отправкой ТТН необходимо оформить Возврат "
      "из зала и отправить его в ЕГАИС, иначе ТТН будет отклонена. Продолжить отправку?";
  // A "no" to the hall question sends nothing.
  p.ui.answers = {1, 2};
  Button("btnSendTTN1")->click();
  EXPECT_EQ(p.ui.Texts(), (QStringList{question, noHallReturn}));
  EXPECT_TRUE(calls.isEmpty());

  fake.ClearRequests();
  // Resets the status and the recorded texts, so the second attempt starts from an unsent waybill.
  SetStatus(0);
  p.ui.answers = {1, 1};
  Button("btnSendTTN1")->click();
  EXPECT_EQ(Shown(), (QStringList{question, noHallReturn, "ТТН отправлена!"}));
  EXPECT_TRUE(Requests().contains("POST /opt/in/WayBill_v4"));
  EXPECT_EQ(Cell(4), "Отправлена");
  EXPECT_EQ(TtnRStatusPicture(Value("SELECT status FROM utm_ttn WHERE id=" + ret).toInt()), "st_new");

  // A return from the hall made for it but not accepted: the second question.
  dm->ExecSQLFmt("INSERT INTO utm_tts (org, ttn, vid, num, date, status) VALUES (%s, %s, 1, 5, 0, 2)", {org, ret},
                 true);
  // Also reloads the documents below the waybill, where the new hall return now takes the first
  // row.
  SetStatus(0);
  EXPECT_EQ(page->DocGrids[elTtnR]->item(0, TPageEgais::dcVid)->text(), "Возврат из торгового зала");
  p.ui.answers = {1, 2};
  Button("btnSendTTN1")->click();
  EXPECT_EQ(p.ui.Texts(),
            (QStringList{question, "Возврат из торгового зала еще не принят ЕГАИС, ТТН может быть отклонена. "
                                   "Продолжить отправку?"}));
  // Accepted by EGAIS: no question at all.
  dm->ExecSQL("UPDATE utm_tts SET status=3", true);
  SetStatus(0);
  p.ui.answers = {1};
  Button("btnSendTTN1")->click();
  EXPECT_EQ(Shown(), (QStringList{question, "ТТН отправлена!"}));
  EXPECT_EQ(calls, QStringList{"send " + ret});
}

// A return stored without a party's region code (an older version saved
// returns without the consignee's) is not posted from the list: the log
// under the failure says what to fill in and where.
TEST_F(OutgoingTab, AReturnWithoutARegionCodeIsRefusedBeforeSending) {
  // Each case starts again from this untouched copy, so just one party lacks its code at a time.
  const QByteArray stored = Value("SELECT data FROM utm_ttn WHERE id=" + ret).toUtf8();
  const struct {
    const char* party;
    QByteArray region;  // the party's region as it stands, to be taken out
    QString missing, where;
  } cases[] = {
      {"<wb:Shipper>", "<oref:RegionCode>77</oref:RegionCode>", "у отправителя (вашей организации) не заполнено: код региона.",
       "«Отправитель:» и заполните «Регион»."},
      {"<wb:Consignee>", "<oref:RegionCode>50</oref:RegionCode>", "у получателя не заполнено: код региона.",
       "«Получатель:» и заполните «Регион»."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.party);
    QByteArray data = stored;
    // Searches from the party's own tag onward, because both parties have a region element. The
    // codes 77 and 50 must match the stored return, otherwise the assertion below stops the test.
    const qsizetype at = data.indexOf(c.region, data.indexOf(c.party));
    ASSERT_GE(at, 0);
    // The element is left empty rather than removed, which must count as not filled in too.
    data.replace(at, c.region.size(), "<oref:RegionCode/>");
    dm->ExecSQLFmt("UPDATE utm_ttn SET data=%s WHERE id=%s", {SqlArg::Blob(data), ret}, true);
    SetStatus(0);
    fake.ClearRequests();
    calls.clear();
    p.ui.Clear();
    p.ui.answers = {1, 1};
    Button("btnSendTTN1")->click();
    // The sender records its call before posting, so this entry together with the missing POST
    // shows that the refusal happens inside SendXml.
    EXPECT_EQ(calls, QStringList{"send " + ret});
    EXPECT_FALSE(Requests().contains("POST /opt/in/WayBill_v4"));
    ASSERT_EQ(p.ui.logs.size(), 1);
    EXPECT_EQ(p.ui.logs[0].header, "Не удалось отправить ТТН в ЕГАИС!");
    const QString lines = p.ui.logs[0].lines.join("\n");
    EXPECT_TRUE(lines.contains(c.missing)) << lines.toStdString();
    EXPECT_TRUE(lines.contains(c.where)) << lines.toStdString();
    // Nothing was posted, so the status must stay at 0 and the user can correct the return and
    // send it again.
    EXPECT_EQ(Value("SELECT status FROM utm_ttn WHERE id=" + ret), "0");
  }
}

// The same two buttons answer different things: a discrepancy act at status 14, the buyer's act at
// 7 and a repeal request at 18.
TEST_F(OutgoingTab, AnswersToTheBuyer) {
  const QString act = "Подтвердить акт расхождений для ТТН № В-1 от 12.03.2024?";
  SetStatus(14);
  EXPECT_TRUE(Button("btnAcceptTTN1")->isEnabled());
  EXPECT_TRUE(Button("btnRejectTTN1")->isEnabled());
  EXPECT_FALSE(Button("btnSendTTN1")->isEnabled());
  p.ui.answers = {1};
  Button("btnAcceptTTN1")->click();
  EXPECT_EQ(Shown(), (QStringList{act, "Квитанция отправлена!!"}));
  p.ui.Clear();
  p.ui.answers = {1};
  Button("btnRejectTTN1")->click();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Отвергнуть акт расхождений для ТТН № В-1 от 12.03.2024?", "Квитанция отправлена!!"}));
  // Calls accumulate over both clicks, because only the texts were cleared between them: first the
  // confirmation, then the rejection.
  EXPECT_EQ(calls, (QStringList{"ticket " + ret + " 1", "ticket " + ret + " 0"}));

  // Status 7 with the buyer's act among the documents: confirming answers
  // the act, refusing only shows the log.
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, ttn, vid, num, date, status) VALUES (%s, %s, 41, 'А-1', 0, 0)", {org, ret},
                 true);
  SetStatus(7);
  EXPECT_TRUE(Button("btnAcceptTTN1")->isEnabled());
  EXPECT_TRUE(Button("btnRejectTTN1")->isEnabled());
  // One answer is queued for two clicks; the rejection asks no question here and sends no ticket.
  p.ui.answers = {1};
  Button("btnAcceptTTN1")->click();
  Button("btnRejectTTN1")->click();
  EXPECT_EQ(Shown(), (QStringList{act, "Квитанция отправлена!!"}));
  EXPECT_EQ(calls, QStringList{"ticket " + ret + " 1"});

  // A repeal request alone enables nothing; at status 18 it is confirmed.
  dm->ExecSQL("UPDATE utm_doc SET vid=19", true);
  SetStatus(10);
  EXPECT_FALSE(Button("btnAcceptTTN1")->isEnabled());
  SetStatus(18);
  EXPECT_TRUE(Button("btnAcceptTTN1")->isEnabled());
  p.ui.answers = {1};
  Button("btnAcceptTTN1")->click();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Подтвердить отзыв на ТТН № В-1 от 12.03.2024?", "Квитанция отправлена!!"}));
  EXPECT_EQ(calls, QStringList{"repeal " + ret + " 1"});

  // Nothing to confirm.
  dm->ExecSQL("DELETE FROM utm_doc", true);
  SetStatus(10);
  // The button is disabled at this status and a click on it would do nothing, so the handler is
  // called directly to reach its own check.
  page->btnAcceptTTN1Click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Нет актов для подтверждения!"});
  EXPECT_TRUE(calls.isEmpty());
}

// Takes one return through saving, the form for a return from the hall, repeal, the placeholder
// state and deletion. The steps build on each other, so their order matters.
TEST_F(OutgoingTab, ReturnDocumentHallReturnPlaceholderAndRepeal) {
  // "Сохранить Возврат": a return to the supplier from the waybill.
  InstallEgaisPageWindows();
  EditorSaysOk();
  Button("btnSaveTTN1")->click();
  // Tip 1 is a return to the supplier, tied to the outgoing waybill and not to the one it was made
  // from.
  EXPECT_EQ(Value("SELECT tip || '|' || ttn_id FROM doc"), "1|" + ret);
  EXPECT_EQ(Value("SELECT saved FROM utm_ttn WHERE id=" + ret), "1");
  EXPECT_EQ(Button("btnSaveTTN1")->text(), "Открыть Возврат");

  // "Из зала": the trading-hall form for a return from the hall of this waybill.
  QStringList forms;
  // Replaces the editor's answer set above. It notes which form was opened and with what source,
  // then rejects it, so no trading-hall document is stored.
  DialogExec = [&](QDialog& d) {
    auto* f = dynamic_cast<TFormTTS_egais*>(&d);
    forms << (f ? QStringLiteral("%1 %2").arg(f->Kind).arg(f->SourceTtnId) : QStringLiteral("other"));
    return int(QDialog::Rejected);
  };
  p.ui.answers = {1};
  Button("btnTTN_to_TTS1")->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Создать Возврат из торгового зала?"});
  EXPECT_EQ(forms, QStringList{"1 " + ret});
  // The form was rejected, so the page stays on the outgoing tab.
  EXPECT_EQ(page->PageControlEgais->currentWidget(), page->TabTTNR);

  // Repeal of a sent waybill goes as a rejection act (no registration here:
  // the client refuses it).
  SetStatus(2);
  EXPECT_TRUE(Button("btnRepealTTN2")->isEnabled());
  p.ui.answers = {1};
  Button("btnRepealTTN2")->click();
  EXPECT_EQ(Shown(), (QStringList{"Отозвать отправленную ТТН № В-1 от 12.03.2024?",
                                  "log: Не удалось отправить акт отказа в ЕГАИС!"}));

  // A placeholder: nothing opens, sends, saves or moves.
  dm->ExecSQLFmt("UPDATE utm_ttn SET inout=3 WHERE id=%s", {ret}, true);
  SetStatus(10);
  for (const char* name : {"btnOpenTTN1", "btnXMLUtmTTN1", "btnSaveTTN1", "btnSendTTN1", "btnTTN_to_TTS1"})
    EXPECT_FALSE(Button(name)->isEnabled()) << name;
  forms.clear();
  // The buttons are disabled, so the handlers are called directly: they must refuse a placeholder
  // on their own and open no dialog.
  page->btnOpenTTN1Click();
  page->btnXMLUtmTTN1Click();
  EXPECT_TRUE(forms.isEmpty());

  // Deleted, the list is empty and every action stands still.
  p.ui.answers = {1};
  // Removes the documents made earlier in the test, leaving the waybill alone for the deletion.
  dm->ExecSQL("DELETE FROM doc_table", true);
  dm->ExecSQL("DELETE FROM doc", true);
  dm->ExecSQL("DELETE FROM utm_tts", true);
  Button("btnDeleteTTN1")->click();
  EXPECT_EQ(page->ListGrids[elTtnR]->model()->rowCount(), 0);
  // With no current row the buttons must be disabled, since their handlers would have no waybill
  // to act on.
  for (const char* name : {"btnSendTTN1", "btnOpenTTN1", "btnDeleteTTN1", "btnExcelTTN1", "btnAcceptTTN1"})
    EXPECT_FALSE(Button(name)->isEnabled()) << name;
}
}  // namespace
