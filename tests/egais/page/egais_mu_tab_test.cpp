// The EGAIS page's mark accounting tab: which buttons a document offers,
// sending against the fake transport module, deletion, the once-per-database
// repair of the unread flags, the mark rests synchronisation queue and the
// recalculation question.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/settings.h"
#include "egais/page/egais_tabs.h"
#include "egais/marks.h"
#include "egais/page/forms/main_egais.h"
#include "services/show_messages.h"
#include "support/egais_page_context.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Drives a TPageEgais over a test database and a fake module, clicking buttons by object name and
// comparing the texts shown, the rows left and the requests received. A test writes its rows
// first, then Page() builds the page that reads them; rows written afterwards need
// RefreshEgaisDataset. Answers to questions are queued in p.ui.answers before the click that asks,
// 1 for yes and 2 for no. The test of the button rules needs no page and calls MuActions and
// MuStatusPicture directly.
const QString kOrgFsrar = QStringLiteral("030000194005");

// Each string holds one kind, each group one status, each digit one flag. For kind 1 the third
// group, 011, means that at status 3 the document cannot be sent but can be saved and repealed. A
// changed rule shows up as one differing digit.
TEST(MuActions, ByKindAndStatusWithPictures) {
  // send, save, repeal per status 0, 1, 3, 7
  const QString expected[4] = {"100 100 000 100", "100 100 011 101", "100 100 000 100", "000 000 000 000"};
  for (int vid = 0; vid < 4; ++vid) {
    QStringList got;
    for (int status : {0, 1, 3, 7}) {
      const TMuActions a = MuActions(vid, status, false);
      got << QString("%1%2%3").arg(int(a.Send)).arg(int(a.Save)).arg(int(a.Repeal));
    }
    EXPECT_EQ(got.join(' '), expected[vid]) << "kind " << vid;
  }
  // Kind and status are the same in both calls, so the third argument alone decides the caption.
  EXPECT_EQ(MuActions(1, 3, true).SaveCaption, "Открыть");
  EXPECT_EQ(MuActions(1, 3, false).SaveCaption, "Сохранить");
  const QString pictures[] = {"st_edit", "st_new", "st_mail", "", "st_stop", "", "", ""};
  for (int status = 0; status < 8; ++status) {
    EXPECT_EQ(MuStatusPicture(0, status), pictures[status]);
    EXPECT_EQ(MuStatusPicture(3, status), "");  // inventories have none
  }
}

class MuTab : public ::testing::Test {
 protected:
  // The order matters: the organisation row must exist before GetOrg loads it into ctx.org, and
  // ctx.org must be loaded before the client gets it as Org. Presetting the recalculation setting
  // to 1 keeps that question out of the tests which are not about it.
  void SetUp() override {
    // A fatal failure here makes the test body be skipped, so no test runs against a port that
    // does not answer.
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    TSettings::SetValue(kSettingUtmV4, "1");
    TSettings::SetValue(kSettingRecalcSoldMarks, "1");
    fake.SetFsrarId(kOrgFsrar);
    dm->ExecSQLFmt("INSERT INTO org (name, inn, kpp, fsrar_id, uuid) VALUES (\"ООО Магазин у дома\", \"5001000002\", "
                   "\"500101001\", \"%s\", randomblob(16))",
                   {kOrgFsrar}, true, &org);
    TSettings::SetValue("EGAIS", "TTN_INIT", kOrgFsrar, "1");
    TSettings::SetValue("EGAIS", "RESTS_INIT", kOrgFsrar, "1");
    dm->GetOrg(org, ctx.org);
    ctx.ReloadPodrs();
    ctx.utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    ctx.utm.Org = ctx.org;
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }
  // Builds a new page on each call and drops the one before. Button() and the direct uses of page
  // need this call first, as the pointer is empty until then.
  TPageEgais& Page() {
    page = std::make_unique<TPageEgais>(ctx);
    page->SetEgaisPodr(QString());
    return *page;
  }
  // Returns the new row's id. The fixed date 1709251200 is midnight UTC of 1 March 2024, which the
  // tests expect on screen as 01.03.2024.
  QString AddMu(int vid, int status, const QString& num, int newDocs = 0) {
    QString id;
    dm->ExecSQLFmt("INSERT INTO utm_mu (org, vid, num, date, status, new_docs, data) VALUES (%s, %d, \"%s\", 1709251200, "
                   "%d, %d, '<a/>')",
                   {org, vid, num, status, newDocs}, true, &id);
    return id;
  }
  QPushButton* Button(const char* name) { return page->findChild<QPushButton*>(name); }
  QString Value(const QString& sql) { return dm->GetFirstValue(sql, "<none>"); }
  // Every text shown, boxes and the headers of message logs alike (an
  // empty log shows its header as a box).
  QStringList Shown() const {
    // Boxes come first and log headers after them, so the order is that of time only within each
    // group. With a log present, last() gives a log header, not the latest box.
    QStringList out = p.ui.Texts();
    for (const auto& l : p.ui.logs) out << l.header;
    return out;
  }

  TTestProgram p;
  TFakeUtm fake;
  TTestEgaisContext ctx;
  QString org;
  // Declared last so that it is destroyed first, while the context it was built on, the fake and
  // the test program still exist.
  std::unique_ptr<TPageEgais> page;
};

TEST_F(MuTab, ButtonsFollowTheCurrentDocument) {
  Page();
  for (const char* name : {"btnSendMU", "btnOpenMU", "btnCancelAwr_v3", "btnDeleteMU", "btnSaveMU"})
    EXPECT_FALSE(Button(name)->isEnabled()) << name;
  EXPECT_EQ(Button("btnCancelAwr_v3")->text(), "Отмена ");
  const QString id = AddMu(muWriteOff, muStAccepted, "12");
  // The attached document has new set to 1. The page is already built, so both rows stay unseen
  // until the refresh below.
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, mu, vid, num, date, status, new) VALUES (%s, %s, 5, 'Т', 2, 0, 1)", {org, id},
                 true);
  page->RefreshEgaisDataset(elMu);
  EXPECT_FALSE(Button("btnSendMU")->isEnabled());
  EXPECT_TRUE(Button("btnSaveMU")->isEnabled());
  EXPECT_TRUE(Button("btnCancelAwr_v3")->isEnabled());
  EXPECT_TRUE(Button("btnDeleteMU")->isEnabled());
  EXPECT_EQ(page->DocGrids[elMu]->rowCount(), 1);
  EXPECT_FALSE(page->DocPanels[elMu]->isHidden());
  EXPECT_TRUE(page->st_TTN_Name3->text().startsWith("Документы ЕГАИС к Списание № 12 от 01.03.2024"));
}

TEST_F(MuTab, SendingAsksAndSaysHowItWent) {
  // The document starts as already sent, which is why each click asks two questions and takes two
  // answers.
  const QString id = AddMu(muFixBarCode, muStSent, "3");
  Page();
  p.ui.answers = {1, 1};
  Button("btnSendMU")->click();
  EXPECT_EQ(Shown(), (QStringList{"Отправить Фиксация марок № 3 от 01.03.2024 в ЕГАИС?",
                                  "Документ уже отправлен. Отправить еще раз?", "Документ отправлен в ЕГАИС!"}));
  EXPECT_EQ(fake.LastRequest().Path, "/opt/in/ActFixBarCode");

  p.ui.Clear();
  // From here each POST is refused with 400, whatever its path.
  fake.Answer("*", {"POST", 400});
  p.ui.answers = {1, 1};
  Button("btnSendMU")->click();
  EXPECT_EQ(Shown().last(), "Не удалось отправить документ в ЕГАИС!");
  // A no to the second question sends nothing.
  p.ui.Clear();
  fake.ClearRequests();
  p.ui.answers = {1, 2};
  Button("btnSendMU")->click();
  EXPECT_TRUE(fake.Requests().isEmpty());
  // Neither the refused sending nor the declined one moved the status away from sent.
  EXPECT_EQ(Value("SELECT status FROM utm_mu WHERE id=" + id), "1");
}

TEST_F(MuTab, DeleteGoesWithItsTicketsOrNotAtAll) {
  const QString id = AddMu(muFixBarCode, 0, "7");
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, mu, vid, num, date, status, new) VALUES (%s, %s, 5, 'T', 2, 0, 0)", {org, id},
                 true);
  Page();
  // RAISE(ABORT) undoes just the failing statement, not the deletes before it in the same
  // transaction. Tickets deleted ahead of the document therefore come back only if the page rolls
  // the whole deletion back.
  dm->ExecSQL("CREATE TEMP TRIGGER keep BEFORE DELETE ON utm_mu BEGIN SELECT RAISE(ABORT, 'занято'); END", true);
  p.ui.answers = {1};
  Button("btnDeleteMU")->click();
  EXPECT_EQ(p.ui.Texts().size(), 2);
  // The two counts are joined as text: 11 means one document and one ticket. A ticket lost on the
  // way would give 10.
  EXPECT_EQ(Value("SELECT count(*) FROM utm_mu") + Value("SELECT count(*) FROM utm_doc"), "11");
  dm->ExecSQL("DROP TRIGGER keep", true);
  p.ui.Clear();
  p.ui.answers = {1};
  Button("btnDeleteMU")->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить документ?"});
  EXPECT_EQ(Value("SELECT count(*) FROM utm_mu") + Value("SELECT count(*) FROM utm_doc"), "00");
  EXPECT_FALSE(Button("btnOpenMU")->isEnabled());
}

TEST_F(MuTab, UnreadFlagsAreRepairedOncePerDatabase) {
  // Both rows claim unread documents, but only the second gets one below, so the repair has to
  // clear the first and leave the second.
  const QString stale = AddMu(muFixBarCode, 0, "1", 1);
  const QString unread = AddMu(muFixBarCode, 0, "2", 1);
  dm->ExecSQLFmt("INSERT INTO utm_doc (org, mu, vid, num, date, status, new) VALUES (%s, %s, 5, 'T', 2, 0, 1)",
                 {org, unread}, true);
  Page();
  EXPECT_EQ(Value("SELECT group_concat(new_docs) FROM (SELECT new_docs FROM utm_mu ORDER BY id)"), "0,1");
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "EGAIS", "FIXMU", ""), "1");
  // Puts the wrong flag back after FIXMU was recorded. It survives the refresh, which shows the
  // repair is not repeated.
  dm->ExecSQL("UPDATE utm_mu SET new_docs=1 WHERE id=" + stale, true);
  page->RefreshEgaisDataset(elMu);
  EXPECT_EQ(Value("SELECT new_docs FROM utm_mu WHERE id=" + stale), "1");
}

TEST_F(MuTab, SynchronisationQueuesEachHeldFormTwoIdOnce) {
  dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, num, date) VALUES (10, %s, 1, 'Т-1', 1)", {org}, true);
  dm->ExecSQL("INSERT INTO utm_formb (id, ttn) VALUES ('FB-1', 10), ('FB-2', 10)", true);
  // M1, M2 and M3 belong to FB-1, M4 to FB-2. Three marks of one form must still give a single
  // query.
  for (const char* m : {"M1", "M2", "M3", "M4"}) {
    const QString id = QString::number(MarkIdValue(m));
    dm->ExecSQLFmt("INSERT INTO new_marks (id, marka) VALUES (%s, \"%s\")", {id, m}, true);
    dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f2, alccode) VALUES (%s, \"%s\", 'A')",
                   {id, QString(m) == "M4" ? "FB-2" : "FB-1"}, true);
  }
  // The only mark of FB-2 was sold.
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 1)", {QString::number(MarkIdValue("M4"))}, true);
  Page();
  // Drops whatever building the page may have queued, so that the list below comes from the click
  // alone.
  ctx.utm.Queue.clear();
  p.ui.answers = {1};
  Button("btnSendMU1")->click();
  QStringList queued;
  for (const TQueuedQuery& q : ctx.utm.Queue) queued << q.tip + " " + q.param;
  // The rests query has an empty parameter, hence the trailing space. FB-2 is absent because its
  // one mark is sold.
  EXPECT_EQ(queued, (QStringList{"queryrests_v2 ", "queryrestbcode FB-1"}));
  EXPECT_EQ(p.ui.LastText(), "Процедура синхронизации остатков марок запущена!");
  // Stops the client's timer so that it cannot fire for the queued queries after the checks.
  ctx.utm.Timer->stop();
}

TEST_F(MuTab, RecalculationIsOfferedAtEachShowingUntilItSucceeds) {
  TSettings::SetValue(kSettingRecalcSoldMarks, "0");
  Page();
  // Leaves the tab first: selecting the tab that is already current emits no change signal, and
  // the question would not come.
  page->PageControlEgais->setCurrentWidget(page->TabTTN);
  // The rebuild clears the sold marks first: a refusal there fails it.
  dm->ExecSQL("INSERT INTO sold_marks (marka, cheque_id) VALUES (1, 1)", true);
  // A row trigger fires per deleted row, so the sold mark inserted above is needed; on an empty
  // table the delete would succeed.
  dm->ExecSQL("CREATE TEMP TRIGGER keep BEFORE DELETE ON sold_marks BEGIN SELECT RAISE(ABORT, 'занято'); END", true);
  p.ui.answers = {1};
  page->PageControlEgais->setCurrentWidget(page->TabMU);
  ASSERT_EQ(p.ui.Texts().size(), 2);
  EXPECT_EQ(p.ui.Texts()[0], "Рекомендуем пересчитать остатки марок. Пересчет может занять продолжительное время");
  EXPECT_TRUE(p.ui.Texts()[1].startsWith("Не удалось пересчитать таблицу марок: "));
  dm->ExecSQL("DROP TRIGGER keep", true);
  p.ui.Clear();
  p.ui.answers = {1};
  page->PageControlEgais->setCurrentWidget(page->TabTTN);
  page->PageControlEgais->setCurrentWidget(page->TabMU);
  EXPECT_EQ(p.ui.LastText(), "Пересчет закончен!");
  p.ui.Clear();
  // After the success, leaving and coming back asks nothing. No answer is queued either.
  page->PageControlEgais->setCurrentWidget(page->TabTTN);
  page->PageControlEgais->setCurrentWidget(page->TabMU);
  EXPECT_TRUE(p.ui.Texts().isEmpty());
}

}  // namespace
