// The EGAIS page: binding to the transport module, the first-run offers,
// loading, the lists and the shared helpers, against the fake transport
// module and a local vendor service.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>

#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "core/forms/ui_qt.h"
#include "egais/marks/forms/invent_mu.h"
#include "egais/page/forms/main_egais.h"
#include "egais/hall/forms/tts_egais.h"
#include "services/forms/hint.h"
#include "services/hint.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "services/users.h"
#include "shell/forms/main.h"
#include "support/egais_page_context.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// The id the fake module reports after SetUp. A test that stores the same id in an organisation or
// subdivision row makes the page bind to it; a test that stores another id, or none, leads to one
// of the failure roads.
const QString kOrgFsrar = QStringLiteral("030000194005");

// ADD_FAILURE is used because the fatal assertions need a void function. A fixture that can't be
// opened therefore marks the test failed, but the test runs on with an empty array.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

using TTestContext = TTestEgaisContext;

// The page with its browser calls recorded.
class TTestPage : public TPageEgais {
 public:
  using TPageEgais::TPageEgais;
  // Addresses in the order the page asked for them. A test that refreshes several times has to
  // clear the list itself, as ModuleFailures does before every case.
  QStringList opened;

 protected:
  // Overrides the page's virtual browser call, so an answer of "yes" to an offer of a web page
  // leaves a string to compare and starts no browser.
  void OpenBrowser(const QString& url) override { opened << url; }
};

// Base of the page tests. It joins a fake transport module, a vendor service and recorded message
// boxes to one page. A test first stores its organisation with AddOrg, then gets the page from
// Page(), then calls Refresh(), which does the binding that Offline() looks at.
class EgaisPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    TSettings::SetValue(kSettingUtmV4, "1");
    fake.SetFsrarId(kOrgFsrar);
    // One pattern accepts a POST to any path, so whatever the page sends to the vendor gets a
    // plain success. The route is registered before Start() so that it exists when the first
    // request arrives.
    vendor.server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    vendor.Start();
    ClearMessages();
  }
  // The messages are cleared at both ends of a test because they are reached through a free
  // function, not through a member that is destroyed with the fixture.
  void TearDown() override { ClearMessages(); }

  // Gives back the id of the new row. The place for the FSRAR id has no quotes in the template,
  // unlike the three texts before it, so that an empty id can go in as NULL and not as an empty
  // string. A fresh random uuid keeps the rows apart.
  QString AddOrg(const QString& name, const QString& inn, const QString& kpp, const QString& fsrar) {
    QString id;
    dm->ExecSQLFmt("INSERT INTO org (name, inn, kpp, fsrar_id, uuid) VALUES (\"%s\", \"%s\", \"%s\", %s, randomblob(16))",
                   {name, inn, kpp, NullIfEmptyLower(fsrar)}, true, &id);
    return id;
  }
  // The organisation is given by its row id, as AddOrg returns it, so the organisation has to be
  // stored first. An empty FSRAR id becomes NULL here too.
  QString AddPodr(const QString& org, const QString& name, const QString& kpp, const QString& fsrar) {
    QString id;
    dm->ExecSQLFmt("INSERT INTO podr (org, name, kpp, fsrar_id) VALUES (%s, \"%s\", \"%s\", %s)",
                   {org, name, kpp, NullIfEmptyLower(fsrar)}, true, &id);
    return id;
  }
  // The page of the organisation, bound to the fake (not yet shown).
  TTestPage& Page(const QString& orgId) {
    // The organisation is read from the database at this point. Changes made to its row must come
    // before this call, or be followed by another GetOrg into ctx.org, as the first-run test does.
    dm->GetOrg(orgId, ctx.org);
    ctx.ReloadPodrs();
    ctx.utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // A second call builds a new page and then destroys the old one, so a reference returned
    // earlier is dead after it. Tests that call this in a loop take the reference anew on every
    // turn.
    page = std::make_unique<TTestPage>(ctx);
    QStringList items;
    ctx.podrs.FillItems(items, "%s КПП %s FSRAR_ID %s", {"NAME", "KPP", "FSRAR_ID"});
    // The boxes get the same items in the same order, so one index means the same row in each of
    // them. Index 0 is the organisation itself, which the subdivision test relies on.
    for (QComboBox* box : page->PodrBoxes) box->addItems(items);
    return *page;
  }
  bool Offline() const {
    // isHidden() is asked, not isVisible(), because the page itself is not shown and its children
    // would count as invisible whatever their own state. Panel57 is the measure: the other four
    // panels must agree with it and the queries tab must be the opposite. A mismatch fails the
    // test without stopping it, and the state is still returned.
    const bool hidden = page->findChild<QFrame*>("Panel57")->isHidden();
    for (const char* name : {"Panel58", "Panel81", "Panel83", "Panel92"})
      EXPECT_EQ(page->findChild<QFrame*>(name)->isHidden(), hidden) << name;
    EXPECT_EQ(page->PageControlEgais->isTabVisible(page->PageControlEgais->indexOf(page->TabQueries)), !hidden);
    return hidden;
  }
  QStringList Requests() const {
    QStringList out;
    for (const auto& r : fake.Requests()) out << r.Method + " " + r.Path;
    return out;
  }
  // Every text shown: boxes, then the headers of message logs.
  QStringList Shown() const {
    // Boxes and logs are kept in separate lists, so the result doesn't tell whether a log came
    // before or after a box. The "log: " prefix keeps a log header from passing for a box text.
    QStringList out = p.ui.Texts();
    for (const auto& l : p.ui.logs) out << "log: " + l.header;
    return out;
  }
  QString Value(const QString& sql) { return dm->GetFirstValue(sql, "<none>"); }

  TTestProgram p;
  TFakeUtm fake;
  TFakeVendor vendor;
  TTestContext ctx;
  // Declared last, so it is destroyed first, while the context and the fake servers it works with
  // still exist.
  std::unique_ptr<TTestPage> page;
};

// The texts are compared whole, so a change of wording in the page has to be repeated here. They
// form two pairs: an offer, and the note that follows when the offer is declined.
const QString kTtnOffer = QStringLiteral(
    "Рекомендуем запустить процедуру повторного получения ТТН для заполнения информации о марочной продукции. "
    "Процедура будет выполняться в фоновом режиме");
const QString kTtnLater =
    QStringLiteral("Запустить процедуру позднее можно нажав кнопку Запросить ТТН на закладке ТТН входящие");
const QString kRestsOffer = QStringLiteral(
    "Рекомендуем запустить процедуру актуализации остатков марочной продукции. Процедура будет выполняться в "
    "фоновом режиме");
const QString kRestsLater =
    QStringLiteral("Запустить процедуру можно нажав кнопку Актуализировать на закладке Марочный учет");

// The whole road in the main window: menu, offers, loading, the list.
TEST_F(EgaisPage, MainRoadThroughTheMainWindow) {
  UseMinimalPasswordHashLimits();
  // The user is shared by the whole process, so it is reset here and again at the end to leave
  // nothing behind for other tests.
  CurrentUser.Reset();
  Hints().ShownHints = {4, 18, 19};
  TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
  TSettings::SetValue(kSettingShowMarkirovkaInfo, "0");
  // The address goes through the settings because the main form creates its own page here; the
  // fixture's Page(), which sets host and port directly, is not used.
  TSettings::SetValue(kSettingUtmHost, fake.Host());
  TSettings::SetValue(kSettingUtmPort, QString::number(fake.Port()));
  // The INN has ten digits, which the first-run offers require. A twelve-digit one would get
  // neither of them.
  AddOrg("ООО Магазин у дома", "5001000002", "500101001", kOrgFsrar);
  fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
  fake.AddOutDocument("FORM2REGINFO", Fixture("form2reginfo.xml"));
  TMainForm f;
  f.FormShow();
  // Drops whatever the start of the main form showed, so that the list below holds just what the
  // menu click brings.
  p.ui.Clear();

  p.ui.answers = {2, 1, 2};  // the offer: Нет; its note; the load: Нет
  f.MenuLabelClick(f.findChild<QToolButton*>("btn_egais1"));
  ASSERT_EQ(f.CurrentPageName(), "tpEgais");
  EXPECT_EQ(p.ui.Texts(),
            (QStringList{kTtnOffer, kTtnLater, "Во входящих документах ТТН: 1, справок 2: 1. Загрузить?"}));
  auto* egais = f.Page<TPageEgais>();
  EXPECT_FALSE(egais->findChild<QFrame*>("Panel57")->isHidden());
  // The offer counts as made although the answer was no. That is why the next reading goes on to
  // the rests offer and doesn't repeat this one.
  EXPECT_EQ(TSettings::GetValue("EGAIS", "TTN_INIT", kOrgFsrar, ""), "1");

  p.ui.Clear();
  // Answers are taken in the order of the boxes, so a box added or removed in the page shifts the
  // ones after it. In the questions 1 is yes and 2 is no; a plain note takes one answer as well.
  p.ui.answers = {2, 1, 1, 1};  // the rests offer: Нет; its note; load: Да; delete: Да
  egais->findChild<QPushButton*>("btnReadUTM")->click();
  QStringList shown = p.ui.Texts();
  for (const auto& l : p.ui.logs) shown << l.header;
  EXPECT_EQ(shown, (QStringList{kRestsOffer, kRestsLater, "Во входящих документах ТТН: 1, справок 2: 1. Загрузить?",
                                "Удалять данные из УТМ в случае успешной загрузки?", "Загрузка завершена!"}));
  const QAbstractItemModel* grid = egais->findChild<QTableView*>("TTNGrid")->model();
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->index(0, 2).data().toString(), "01.03.2024");
  EXPECT_EQ(grid->index(0, 3).data().toString(), "ТН-0042");
  EXPECT_EQ(grid->index(0, 4).data().toString(), "Винный склад");
  // Loading and then agreeing to the deletion empties the module: both the waybill and its form 2
  // are gone, which is what makes the next click report that nothing waits.
  EXPECT_TRUE(fake.Documents("out").isEmpty());

  p.ui.Clear();
  // Both offers are used up and the module is empty, so a single message is left.
  egais->findChild<QPushButton*>("btnReadUTM")->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Нет входящих документов!"});
  CurrentUser.Reset();
}

TEST_F(EgaisPage, OfflineBySettingsWithoutAskingTheModule) {
  const QString org = AddOrg("ООО Ромашка", "7701234567", "770101001", "");
  struct Case {
    const char* name;
    bool noUtm, manyUtm;
    QString orgFsrar, utmSetting;
    QStringList texts;
  };
  // Only the last case speaks. With no module there is nothing to set up, and with several modules
  // an organisation without an id has nothing to look an address up by. Once there is an id but no
  // address for it, the user is told which id lacks its settings.
  const QList<Case> cases = {
      {"no module", true, false, kOrgFsrar, "", {}},
      {"several modules, no id", false, true, "", "", {}},
      {"several modules, no address",
       false,
       true,
       kOrgFsrar,
       "",
       {"Не указаны настройки УТМ для FSRAR_ID 030000194005. Укажите их в настройках программы!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags are written on every turn because settings outlive the case that made them.
    TSettings::SetBool(kSettingNoUtm, c.noUtm);
    TSettings::SetBool(kSettingManyUtm, c.manyUtm);
    // There is one organisation, so no WHERE is needed. The update has to precede Page(), which
    // reads the row into the context.
    dm->ExecSQLFmt("UPDATE org SET fsrar_id=%s", {NullIfEmptyLower(c.orgFsrar)}, true);
    fake.ClearRequests();
    p.ui.Clear();
    Page(org).Refresh();
    EXPECT_TRUE(Offline());
    EXPECT_EQ(p.ui.Texts(), c.texts);
    // Page() did give the module a working address, so an empty request list shows that the
    // settings alone decided and the fake was never tried.
    EXPECT_TRUE(fake.Requests().isEmpty());
    // The lists stay readable.
    EXPECT_TRUE(EgaisList(elTtn).Active());
  }
}

TEST_F(EgaisPage, ModuleFailures) {
  const QString org = AddOrg("ООО Ромашка", "7701234567", "770101001", kOrgFsrar);
  // One page serves all the cases. Page() must not be called again inside the loop, since the
  // arranging functions hold this reference.
  TTestPage& pg = Page(org);
  struct Case {
    const char* name;
    // Runs after the loop has restored a working state, so a case describes just the one thing
    // that it breaks.
    std::function<void()> arrange;
    QStringList shown;
    QString opened;
  };
  const QList<Case> cases = {
      {"another FSRAR id under several modules",
       [&] {
         // An address is stored for the organisation's id, so the page gets past the
         // missing-settings message. It then fails because the module at that address reports a
         // different id.
         TSettings::SetBool(kSettingManyUtm, true);
         TSettings::SetValue("UTM", kOrgFsrar, fake.Host(), QString::number(fake.Port()));
         fake.SetFsrarId("030000000777");
       },
       {"Неверно указаны настройки УТМ для FSRAR_ID 030000194005. Укажите их в настройках программы!"},
       ""},
      {"no FSRAR id on the home page",
       [&] { fake.SetFsrarId(""); },
       {"Не удалось определить FSRAR_ID УТМ ЕГАИС. Возможно, УТМ установлена неправильно, попробуйте "
        "переустановить УТМ ЕГАИС!",
        "Открыть интернет-видео с инструкцией по установке УТМ ЕГАИС?"},
       UtmVideoUrl()},
      {"module of another organisation",
       [&] {
         // This organisation stays in the database for the case after it. That does no harm there,
         // because the loop gives the fake its usual id back.
         AddOrg("ООО Другая", "7702000000", "770201001", "030000000888");
         fake.SetFsrarId("030000000888");
       },
       {"УТМ ЕГАИС на этом компьютере настроен на организацию ООО Другая, текущая организация ООО Ромашка ИНН "
        "7701234567"},
       ""},
      {"module unreachable",
       [&] { pg.Utm().SetHostPort("127.0.0.1", "1"); },
       {"УТМ ЕГАИС по адресу http://127.0.0.1:1 не доступен!", "Перейти на страницу дежурной службы ЕГАИС?"},
       EgaisDutyUrl()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back what earlier cases changed: the mode, the id the fake reports and the address.
    // Without it the second case would still run under several modules.
    TSettings::SetBool(kSettingManyUtm, false);
    fake.SetFsrarId(kOrgFsrar);
    pg.Utm().SetHostPort(fake.Host(), QString::number(fake.Port()));
    c.arrange();
    p.ui.Clear();
    // Yes to whatever is asked, so a case that offers a web page also opens it. The cases with a
    // single message must leave the browser list empty.
    p.ui.defaultAnswer = 1;
    pg.opened.clear();
    pg.Refresh();
    EXPECT_TRUE(Offline());
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(pg.opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
  }
}

TEST_F(EgaisPage, TheModuleChoosesItsSubdivision) {
  const QString org = AddOrg("ООО Ромашка", "7701234567", "770101001", "030000000111");
  AddPodr(org, "Бар", "770102001", "030000000222");
  const QString shop = AddPodr(org, "Магазин", "770103001", kOrgFsrar);
  // Two waybills, one belonging to the subdivision and one to the organisation itself. The number
  // in the first row then tells whose list is on display: П-1 or О-1.
  dm->ExecSQLFmt("INSERT INTO utm_ttn (org, podr, inout, num, date) VALUES (%s, %s, 1, 'П-1', 10)", {org, shop}, true);
  dm->ExecSQLFmt("INSERT INTO utm_ttn (org, inout, num, date) VALUES (%s, 1, 'О-1', 10)", {org}, true);
  TTestPage& pg = Page(org);
  pg.Refresh();
  // The page starts with no choice made and settles on the shop because that row holds the id the
  // module reports. Neither the organisation (…111) nor the bar (…222) matches it.
  EXPECT_EQ(pg.PodrId, shop);
  for (QComboBox* box : pg.PodrBoxes) EXPECT_TRUE(box->currentText().startsWith("Магазин")) << box->objectName().toStdString();
  EXPECT_FALSE(Offline());
  EXPECT_EQ(pg.ListGrids[elTtn]->model()->index(0, 3).data().toString(), "П-1");
  EXPECT_EQ(pg.Utm().PodrId, shop);
  // The transport object works with the subdivision's KPP, not with the organisation's 770101001.
  EXPECT_EQ(pg.Utm().Org.KPP, "770103001");

  // The organisation's own row: its FSRAR id is not the module's.
  pg.cbPodrChange(elTtnR, 0);
  // Choosing row 0 in the box of one list moves the whole page: the subdivision becomes empty, the
  // waybill list changes although another list's box was used, and the other boxes follow.
  EXPECT_TRUE(pg.PodrId.isEmpty());
  EXPECT_TRUE(Offline());
  EXPECT_EQ(pg.ListGrids[elTtn]->model()->index(0, 3).data().toString(), "О-1");
  for (QComboBox* box : pg.PodrBoxes) EXPECT_EQ(box->currentIndex(), 0);
}

TEST_F(EgaisPage, AnUnknownFsrarIdIsStoredWhereTheKppSays) {
  struct Case {
    const char* name;
    QVariant kpp;  // invalid: KPP not asked
    QString orgKpp;
    QString orgFsrar, podrFsrar, shown;
    bool bound;
  };
  // An organisation without a KPP takes the id with no further question. Otherwise the KPP typed
  // in decides: 770101001 is the organisation's own, 770103001 is the shop's, 999999999 matches
  // nothing and is reported, and an empty answer ends quietly. In the last two cases nothing is
  // stored and the page stays offline.
  const QList<Case> cases = {
      {"organisation without KPP", QVariant(), "", kOrgFsrar, "", "", true},
      {"the organisation's own KPP", "770101001", "770101001", kOrgFsrar, "", "", true},
      {"a subdivision's KPP", "770103001", "770101001", "", kOrgFsrar, "", true},
      {"no such KPP", "999999999", "770101001", "", "", "Не найдено подразделение с таким КПП", false},
      {"no answer", "", "770101001", "", "", "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Organisations of earlier turns stay in the table. Unless their ids are cleared, the id
    // stored in the first turn would be found in the second, and the question under test would not
    // come up.
    dm->ExecSQL("UPDATE org SET fsrar_id=NULL; UPDATE podr SET fsrar_id=NULL", true);
    ++n;
    // The counter keeps names and INNs distinct: the first turn gives 7701000011, the second
    // 7701000012. The shop's KPP is the same on every turn, so the third case also shows that the
    // subdivision is looked for within the current organisation.
    const QString org = AddOrg("ООО " + QString::number(n), "77010000" + QString::number(10 + n), c.orgKpp, "");
    const QString podr = AddPodr(org, "Магазин", "770103001", "");
    TTestPage& pg = Page(org);
    p.ui.Clear();
    p.ui.answers = {1};  // store it: Да
    p.ui.values = {c.kpp.isValid() ? c.kpp : QVariant()};
    pg.Refresh();
    // Only the first text is compared, because a page that has just been bound may go on to make
    // its first-run offers.
    EXPECT_EQ(p.ui.Texts().value(0),
              "FSRAR_ID ЕГАИС 030000194005. Нет организаций и подразделений с таким FSRAR_ID!\r\n"
              "Занести его в реквизиты организации?");
    EXPECT_EQ(p.ui.asked.size(), c.kpp.isValid() ? 1 : 0);
    EXPECT_EQ(Value("SELECT ifnull(fsrar_id, '') FROM org WHERE id=" + org), c.orgFsrar);
    // The copy in the context has to change together with the row; a page working from the old
    // copy would still see an organisation without an id.
    EXPECT_EQ(ctx.org.FSRAR_ID, c.orgFsrar);
    EXPECT_EQ(Value("SELECT ifnull(fsrar_id, '') FROM podr WHERE id=" + podr), c.podrFsrar);
    EXPECT_EQ(pg.PodrId, c.podrFsrar.isEmpty() ? QString() : podr);
    // For an empty expectation this checks that no box with an empty text was shown.
    EXPECT_EQ(p.ui.Texts().contains(c.shown), !c.shown.isEmpty());
    EXPECT_EQ(Offline(), !c.bound);
  }
}

TEST_F(EgaisPage, FirstRunOffersOncePerFsrarIdAndOnlyForTenDigitInn) {
  // Twelve digits in the INN: the page binds as usual but offers nothing, and no trace of an offer
  // is stored.
  const QString org = AddOrg("ИП Иванов", "500100000012", "", kOrgFsrar);
  TTestPage& pg = Page(org);
  // The first showing tells that nothing waits; later ones say nothing.
  pg.Refresh();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Нет входящих документов!"});
  p.ui.Clear();
  pg.Refresh();
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  EXPECT_EQ(TSettings::GetValue("EGAIS", "TTN_INIT", kOrgFsrar, "<none>"), "<none>");

  dm->ExecSQLFmt("UPDATE org SET inn='5001000002' WHERE id=%s", {org}, true);
  // The update changed just the row, so the organisation is read into the context again before the
  // page is refreshed.
  dm->GetOrg(org, ctx.org);
  // A refresh makes at most one offer: first the waybills, then the rests, then nothing. In the
  // last turn the text list is empty and value(0) yields an empty string, which equals the
  // expected one.
  for (const QString& expected : {kTtnOffer, kRestsOffer, QString()}) {
    p.ui.Clear();
    p.ui.answers = {1};
    pg.Refresh();
    EXPECT_EQ(p.ui.Texts().value(0), expected);
  }
  // Each "yes" queued its rests query: the waybills' one, then the marks'.
  QStringList queued;
  // The parameter is what tells the two queries apart: "ttn" for the waybills' query and an empty
  // one for the marks', hence the bare slash at the end.
  for (const TQueuedQuery& q : pg.Utm().Queue) queued << q.tip + "/" + q.param;
  EXPECT_EQ(queued, (QStringList{"queryrests_v2/ttn", "queryrests_v2/"}));
}

TEST_F(EgaisPage, LoadQuestionsAndDeletion) {
  struct Case {
    TIncomingCounts counts;
    QString question;
  };
  // The counts go in the order waybills, form 2, tickets, supplier acts, waybill refusals. Zero
  // counts are left out of the question, as {3, 0, 0, 0, 2} shows. Tickets alone get a text of
  // their own, and no documents at all give no question.
  const QList<Case> cases = {
      {{}, ""},
      {{0, 0, 4, 0, 0},
       "Во входящих документах 4 квитанций. Загрузить?\r\nПрограмма сохраняет только квитанции, имеющие отношение к "
       "документам. Содержимое остальных квитанций можно видеть на закладке УТМ"},
      {{3, 0, 0, 0, 2}, "Во входящих документах ТТН: 3, отзывов ТТН: 2. Загрузить?"},
      {{1, 2, 3, 4, 5},
       "Во входящих документах ТТН: 1, справок 2: 2, квитанций: 3, актов поставщиков: 4, отзывов ТТН: 5. Загрузить?"},
  };
  for (const Case& c : cases) EXPECT_EQ(IncomingQuestion(c.counts), c.question);

  // Kept in the module: no question about deleting.
  const QString org = AddOrg("ИП Иванов", "500100000012", "", kOrgFsrar);
  fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
  TSettings::SetBool(kSettingDontCleanUtm, true);
  TTestPage& pg = Page(org);
  pg.Refresh();  // nothing asked but the load question, answered no
  EXPECT_EQ(p.ui.Texts(), QStringList{"Во входящих документах ТТН: 1. Загрузить?"});
  p.ui.Clear();
  p.ui.answers = {1};
  pg.btnReadUTMClick();
  EXPECT_EQ(p.ui.Texts().value(0), "Во входящих документах ТТН: 1. Загрузить?");
  EXPECT_FALSE(p.ui.Texts().contains("Удалять данные из УТМ в случае успешной загрузки?"));
  // The waybill is now in both places: stored in the database, and still waiting in the module
  // because cleaning is switched off.
  EXPECT_EQ(fake.Documents("out").size(), 1);
  EXPECT_EQ(Value("SELECT count(*) FROM utm_ttn"), "1");
}

// A waybill, its registration document and a return made from it.
class EgaisPageDocs : public EgaisPage {
 protected:
  void SetUp() override {
    EgaisPage::SetUp();
    // With the module switched off, Refresh() asks it nothing, so the tests start from these
    // stored rows alone and no offer or load question gets in the way.
    TSettings::SetBool(kSettingNoUtm, true);
    org = AddOrg("ООО Ромашка", "7701234567", "770101001", kOrgFsrar);
    // Dates are seconds since 1970, so 86400 is 02.01.1970. The waybill has two flags: new is its
    // own, and new_docs says that a document attached to it is unread. Both start at 1, which lets
    // a test see which of them an action clears.
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, num, date, new, new_docs, data) "
                   "VALUES (1, %s, 1, 'ТН-1', 86400, 1, 1, '<a/>')",
                   {org}, true);
    dm->ExecSQLFmt("INSERT INTO utm_doc (id, org, ttn, vid, num, date, new, data) VALUES (5, %s, 1, 1, 'R-1', 1, 1, '<b/>')",
                   {org}, true);
    dm->ExecSQLFmt("INSERT INTO ttn_marks (ttn, marka) VALUES (1, 77)", {}, true);
    Page(org).Refresh();
  }
  QString org;
};

TEST_F(EgaisPageDocs, DeleteTtn) {
  // A return refers to the waybill: nothing goes.
  dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, ttn, num, date) VALUES (2, %s, 2, 1, 'В-1', 5)", {org}, true);
  p.ui.answers = {1};
  page->DeleteTtn(elTtn);
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Удалить документ?",
                                       "Есть документы, созданные на основании этого. Удаление невозможно!"}));
  // The three counts are joined as text: two waybills, one document, one mark. Nothing was
  // deleted, even though the user had agreed.
  EXPECT_EQ(Value("SELECT count(*) FROM utm_ttn") + Value("SELECT count(*) FROM utm_doc") +
                Value("SELECT count(*) FROM ttn_marks"),
            "211");

  // Without it the waybill goes with its documents and marks.
  dm->ExecSQL("DELETE FROM utm_ttn WHERE id=2", true);
  p.ui.Clear();
  p.ui.answers = {1};
  page->DeleteTtn(elTtn);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить документ?"});
  EXPECT_EQ(Value("SELECT count(*) FROM utm_ttn") + Value("SELECT count(*) FROM utm_doc") +
                Value("SELECT count(*) FROM ttn_marks"),
            "000");
  EXPECT_EQ(page->ListGrids[elTtn]->model()->rowCount(), 0);

  // On an empty list the confirmation still comes first; the check for a chosen row follows the
  // answer.
  p.ui.Clear();
  p.ui.answers = {1};
  page->DeleteTtn(elTtn);
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Удалить документ?", "Не выбран документ"}));
}

TEST_F(EgaisPageDocs, MarkingReadAndItsFailure) {
  // A failure in the middle changes nothing.
  dm->ExecSQL("CREATE TEMP TRIGGER fail BEFORE UPDATE OF new_docs ON utm_ttn BEGIN SELECT RAISE(ABORT, 'сбой'); END",
              true);
  // RAISE(ABORT) undoes just the statement that fired the trigger. An update of the document's
  // flag made before it would survive without a transaction around both, so finding "11"
  // afterwards proves the rollback.
  page->MarkUtmDocRead(elTtn, "5");
  EXPECT_TRUE(p.ui.LastText().startsWith("Не удалось изменить статус документа:"));
  EXPECT_EQ(Value("SELECT new FROM utm_doc WHERE id=5") + Value("SELECT new_docs FROM utm_ttn WHERE id=1"), "11");
  dm->ExecSQL("DROP TRIGGER fail", true);

  page->MarkUtmDocRead(elTtn, "5");
  // Document 5 is the waybill's one unread document, so reading it clears the waybill's new_docs
  // flag along with its own.
  EXPECT_EQ(Value("SELECT new FROM utm_doc WHERE id=5") + Value("SELECT new_docs FROM utm_ttn WHERE id=1"), "00");
  // The id kept is the waybill's, not the document's: it is the row the list has to return to when
  // it is read again.
  EXPECT_EQ(page->Remembered[elTtn], "1");

  page->MarkTtnRead(elTtn);
  EXPECT_EQ(Value("SELECT new FROM utm_ttn WHERE id=1"), "0");
  // The list shows what was committed.
  EXPECT_EQ(EgaisList(elTtn).FieldByName("new").AsString(), "0");
}

TEST_F(EgaisPageDocs, TheListsLeaveTheDocumentOutAndComeBackToTheirRow) {
  dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, num, date) VALUES (3, %s, 1, 'ТН-3', 172800)", {org}, true);
  TListQuery& q = EgaisList(elTtn);
  page->RefreshEgaisDataset(elTtn);
  // The document body is not among the list's columns, so showing the list doesn't drag the stored
  // XML along.
  EXPECT_EQ(q.FieldIndex("data"), -1);
  // The newest waybill is first: 172800 is a day later than 86400. With no row remembered, the
  // list stands on it.
  EXPECT_EQ(q.FieldByName("num").AsString(), "ТН-3");
  page->Remembered[elTtn] = "1";
  // The changed number shows that the list was really read again. The remembered id then brings it
  // back to the same waybill, at row 1 under the newer one.
  dm->ExecSQL("UPDATE utm_ttn SET num='ТН-1а' WHERE id=1", true);
  page->RefreshEgaisDataset(elTtn);
  EXPECT_EQ(q.FieldByName("num").AsString(), "ТН-1а");
  EXPECT_EQ(page->ListGrids[elTtn]->currentIndex().row(), 1);
  // The list reads along its index, which holds the waybill's direction too.
  TQueryPtr plan = dm->OpenSQL(TSqlText("EXPLAIN QUERY PLAN " + q.BuildSql().Sql, q.BuildSql().Params));
  QString steps;
  for (plan->First(); !plan->Eof(); plan->Next()) steps += plan->FieldByName("detail").AsString() + ";";
  EXPECT_TRUE(steps.contains("ix_utm_ttn_inout")) << steps.toStdString();
  // SQLite names a temporary B-tree in its plan when it has to sort rows apart from the index. Its
  // absence means that the index supplies the order as well as the selection.
  EXPECT_FALSE(steps.contains("TEMP B-TREE")) << steps.toStdString();
}

TEST_F(EgaisPageDocs, ClearUtmSaysSoOnlyWhenItWorked) {
  // The returned address is kept so that the deletion of this very document can be made to fail
  // later on.
  const QString url = fake.AddOutDocument("Ticket", Fixture("ticket.xml"));
  // A row put in by hand as a marker: it must survive the failed attempts and vanish after the
  // successful one.
  page->UTMGrid->setRowCount(1);
  // The module switched off has cleared nothing.
  page->Utm().SetHostPort(fake.Host(), QString::number(TFakeUtm::ClosedPort()));
  p.ui.answers = {1};
  page->btnClearUTMClick();
  EXPECT_FALSE(p.ui.Texts().contains("УТМ очищен!"));
  EXPECT_EQ(page->UTMGrid->rowCount(), 1);

  page->Utm().SetHostPort(fake.Host(), QString::number(fake.Port()));
  // The second kind of failure: the module answers, but refuses to delete the document. The texts
  // are not cleared between the two attempts, so the check after this one covers both.
  fake.Answer(QUrl(url).path(), {.Method = "DELETE", .Status = 500});
  p.ui.answers = {1};
  page->btnClearUTMClick();
  EXPECT_FALSE(p.ui.Texts().contains("УТМ очищен!"));
  EXPECT_EQ(page->UTMGrid->rowCount(), 1);

  fake.ClearAnswers();
  p.ui.Clear();
  p.ui.answers = {1};
  page->btnClearUTMClick();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Очистить данные УТМ (перед очисткой обязательно загрузите новые документы)?",
                                       "УТМ очищен!"}));
  EXPECT_EQ(page->UTMGrid->rowCount(), 0);
  EXPECT_TRUE(fake.Documents("out").isEmpty());
}

TEST_F(EgaisPageDocs, OpeningADocumentRowMarksItsOwnRowRead) {
  // Documents that do not parse: the viewer only says so.
  dm->ExecSQL("UPDATE utm_ttn SET data='без разметки'; UPDATE utm_doc SET data='без разметки'", true);
  QTableWidget* grid = page->DocGrids[elTtn];
  // The fifth cell is the id and the sixth the unread flag. The id belongs to a different table
  // depending on the kind: 5 is a row of utm_doc, while 1 in the second row is the waybill itself.
  QStringList rows[] = {{"01.01.1970", "R-1", TUTM::GetVidName(2), "", "5", "1"},
                        {"02.01.1970", "ТН-1", TUTM::GetVidName(99), "", "1", "1"}};
  // The grid as a click fills it; an opening refreshes the list, which fills it again.
  auto fill = [&] {
    grid->setRowCount(2);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 6; ++c) grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
  };
  fill();
  grid->setCurrentCell(0, 0);
  page->OpenUtmDoc(elTtn, grid);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Некорректный XML!"});
  // In order: the document is read, the waybill has no unread documents left, and the waybill's
  // own flag is still set. Opening an attached document must not count as reading the waybill.
  EXPECT_EQ(Value("SELECT new FROM utm_doc WHERE id=5") + Value("SELECT new_docs FROM utm_ttn WHERE id=1") +
                Value("SELECT new FROM utm_ttn WHERE id=1"),
            "001");
  EXPECT_EQ(grid->item(0, TPageEgais::dcNew)->text(), "0");
  // A return waybill opens in its form; its row is the waybill's own flag.
  QStringList opened;
  // The hook is shared by all pages and this function refers to a local list, so it is removed
  // right after the call.
  TPageEgais::Windows().EditReturnWaybill = [&](QWidget*, const QString& id) {
    opened << id;
    return TEgaisFormResult{};
  };
  // fill() captures the rows by reference, so this change takes effect at the next filling. It
  // matches what the first opening has stored.
  rows[0][5] = "0";
  fill();
  grid->setCurrentCell(1, 0);
  p.ui.Clear();
  page->OpenUtmDoc(elTtn, grid);
  TPageEgais::Windows().EditReturnWaybill = nullptr;
  EXPECT_EQ(opened, QStringList{"1"});
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  EXPECT_EQ(Value("SELECT new FROM utm_ttn WHERE id=1") + Value("SELECT new FROM utm_doc WHERE id=5"), "00");
  // The refreshed list filled the grid again from what is stored.
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, TPageEgais::dcNew)->text(), "0");
}

// The transfer form is reached from the incoming waybills ("В зал"), the
// trading-hall list and the documents of a waybill; "Отправить" posts it.
TEST_F(EgaisPageDocs, TransferToTheHallFromAWaybill) {
  // The transfer is built from the waybill's contents, so the placeholder XML is replaced with a
  // real document, stored as a blob.
  dm->ExecSQLFmt("UPDATE utm_ttn SET url='http://x/opt/out/waybill_v4/1', data=%s WHERE id=1",
                 {SqlArg::Blob(Fixture("waybill_v4.xml"))}, true);
  dm->ExecSQL("DELETE FROM utm_doc", true);  // no registration notice
  page->RefreshEgaisDataset(elTtn);
  int shown = 0;
  const auto previous = DialogExec;
  // Stands in for the modal loop, so the form has to be filled in and closed from here. A dialog
  // of another type makes the reference cast throw, which fails the test. The old function is kept
  // and put back at the end because the hook is global.
  DialogExec = [&](QDialog& d) {
    auto& f = dynamic_cast<TFormTTS_egais&>(d);
    f.show();
    ++shown;
    if (f.ReadOnly()) {
      f.hide();
      return int(QDialog::Rejected);
    }
    // The registration notice was removed, so the form 2 numbers have to be entered by hand for
    // every row before sending, just as the message tells the user.
    for (int r = 0; r < f.grid->rowCount(); ++r) f.grid->item(r, tcF2)->setText("FB-" + QString::number(r));
    f.edNum->setText("7");
    f.btnSend->click();
    return f.result();
  };
  p.ui.answers = {1};
  page->btnTTN_to_TTSClick();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Создать Перемещение в торговый зал?",
                                       "Не найдена справка 2 к ТТН. Справки Б нужно будет заполнить самостоятельно!",
                                       "Документ отправлен в ЕГАИС!"}));
  ASSERT_EQ(shown, 1);
  // The id is found through the waybill and the number typed into the form, which shows that both
  // reached the stored transfer.
  const QString id = Value("SELECT id FROM utm_tts WHERE ttn=1 AND vid=0 AND num='7'");
  EXPECT_EQ(fake.LastRequest().Path, "/opt/in/TransferToShop");
  EXPECT_EQ(Value("SELECT status FROM utm_tts WHERE id=" + id), "1");
  // After sending, the page moves to the trading-hall tab and its list stands on the new transfer.
  EXPECT_EQ(page->PageControlEgais->currentWidget(), page->TabTTS);
  EXPECT_EQ(EgaisList(elTts).FieldByName("id").AsString(), id);

  // Opened again from the list, and as a document of its waybill.
  dm->ExecSQL("UPDATE utm_tts SET status=3", true);
  page->OpenTtsTransfer();
  QTableWidget* docs = page->DocGrids[elTtn];
  docs->setRowCount(1);
  const QStringList row = {"05.03.2024", "7", TUTM::GetVidName(101), "", id, "0"};
  for (int c = 0; c < 6; ++c) docs->setItem(0, c, new QTableWidgetItem(row[c]));
  docs->setCurrentCell(0, 0);
  page->OpenUtmDoc(elTtn, docs);
  DialogExec = previous;
  // One opening from the button, one from the list and one from the waybill's documents. Neither
  // of the last two may send anything, so the function above just closes a read-only form.
  EXPECT_EQ(shown, 3);
}

// The mark accounting tab opens a stored inventory of marks in its window;
// a write-off opens in the write-off form.
TEST_F(EgaisPageDocs, MarkTabOpensAStoredInventory) {
  const QByteArray doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Documents><Document><Header><Note>Зал</Note>"
                         "<consistent>0</consistent></Header><Реально/><ЕГАИС/><Недостача/><Излишки/></Document>"
                         "</Documents>";
  dm->ExecSQLFmt("INSERT INTO utm_mu (id, org, vid, num, date, status, data) VALUES (9, %s, 1, '4', 86400, 0, %s)",
                 {org, SqlArg::Blob(doc)}, true);
  page->RefreshEgaisDataset(elMu);
  QStringList shown;
  const auto previous = DialogExec;
  // Refuses whatever dialog is opened after noting it. The inventory form is noted by its number
  // and note, to show that the stored XML was read into it; another form by its object name.
  DialogExec = [&](QDialog& d) {
    if (auto* f = dynamic_cast<TFormInventMU*>(&d))
      shown << f->edNum->text() + " " + f->edNote->toPlainText();
    else
      shown << d.objectName();
    return int(QDialog::Rejected);
  };
  page->btnOpenMUClick();
  // The same row with another kind: vid 1 opened the write-off form, and vid 3 makes the list open
  // the inventory. The list must be read again, or it would still hold the old kind.
  dm->ExecSQL("UPDATE utm_mu SET vid=3", true);
  page->RefreshEgaisDataset(elMu);
  page->btnOpenMUClick();
  DialogExec = previous;
  EXPECT_EQ(shown, (QStringList{"FormAWR_v3", "4 Зал"}));
}

TEST_F(EgaisPageDocs, SupplierWaybillAndDiscrepancyActOpenInTheirForms) {
  // The waybill of the exchange's fixture, with a stored act on it and a
  // placeholder waybill whose act has no form.
  QFile f(FixturePath("egais/waybill_v4.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  dm->ExecSQLFmt("UPDATE utm_ttn SET data=%s, url='http://u/opt/out/waybill_v4/1' WHERE id=1",
                 {SqlArg::Blob(f.readAll())}, true);
  const QByteArray act =
      "<?xml version=\"1.0\"?><ns:Documents xmlns:ns=\"n\" xmlns:wa=\"w\"><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID>"
      "</ns:Owner><ns:Document><ns:WayBillAct_v4><wa:Header><wa:IsAccept>Differences</wa:IsAccept><wa:ACTNUMBER>1"
      "</wa:ACTNUMBER><wa:ActDate>2024-01-01</wa:ActDate><wa:WBRegId>R</wa:WBRegId></wa:Header></ns:WayBillAct_v4>"
      "</ns:Document></ns:Documents>";
  dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, num, date, data) VALUES (3, %s, 0, 'П-1', 5, '<a/>')", {org},
                 true);
  // Two acts of the same kind. Number 6 is complete and belongs to the real waybill; number 7
  // belongs to the placeholder, and its data breaks off inside a tag, so it can't be parsed.
  dm->ExecSQLFmt("INSERT INTO utm_doc (id, org, ttn, vid, num, date, new, data) VALUES (6, %s, 1, 43, 'А-1', 2, 1, "
                 "%s), (7, %s, 3, 43, 'А-2', 2, 1, '<c')",
                 {org, SqlArg::Blob(act), org}, true);
  QStringList opened;
  const auto previous = DialogExec;
  DialogExec = [&](QDialog& d) {
    // The title is cut before " от", which leaves the date that follows out of the comparison.
    opened << d.objectName() + ":" + d.windowTitle().section(" от", 0, 0);
    return int(QDialog::Rejected);
  };
  p.ui.Clear();
  QTableWidget* grid = page->DocGrids[elTtn];
  const QStringList rows[] = {{"02.01.1970", "ТН-1", TUTM::GetVidName(100), "", "1", "1"},
                              {"01.01.1970", "А-1", TUTM::GetVidName(43), "", "6", "1"},
                              {"01.01.1970", "А-2", TUTM::GetVidName(43), "", "7", "1"}};
  for (int r = 0; r < 3; ++r) {
    // Each opening refreshes the list, which fills the grid again.
    grid->setRowCount(3);
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 6; ++c) grid->setItem(row, c, new QTableWidgetItem(rows[row][c]));
    grid->setCurrentCell(r, 0);
    page->OpenUtmDoc(elTtn, grid);
  }
  DialogExec = previous;
    // The act on the placeholder has no form: its XML (none here) is shown.
  EXPECT_EQ(opened, QStringList({"FormTTN_egais:ТТН № ТН-1", "FormAct_egais:Акт расхождений к ТТН № ТН-1"}));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Некорректный XML!"});
  // Opening clears the flag in all three cases, including the act whose XML could not be shown.
  EXPECT_EQ(Value("SELECT new FROM utm_ttn WHERE id=1") + Value("SELECT new FROM utm_doc WHERE id=6") +
                Value("SELECT new FROM utm_doc WHERE id=7"),
            "000");

  // A double click on the list of received waybills opens the current one,
  // read from then on; a placeholder opens nothing.
  dm->ExecSQL("UPDATE utm_ttn SET new=1 WHERE id=1", true);
  page->RefreshEgaisDataset(elTtn);
  opened.clear();
  DialogExec = [&](QDialog& d) {
    opened << d.objectName();
    return int(QDialog::Rejected);
  };
  QTableView* list = page->ListGrids[elTtn];
  for (int r = 0; r < list->model()->rowCount(); ++r) {
    // The row is made current before the signal, since the page opens the list's current waybill.
    // The row count is asked for on each turn because an opening refreshes the list.
    list->setCurrentIndex(list->model()->index(r, 0));
    Q_EMIT list->doubleClicked(list->currentIndex());
  }
  DialogExec = previous;
  EXPECT_EQ(opened, QStringList{"FormTTN_egais"});
  EXPECT_EQ(Value("SELECT new FROM utm_ttn WHERE id=1"), "0");

  // "Создать акт" on the current waybill asks once, then opens the act
  // (without the fixture's unreadable registration).
  dm->ExecSQL("DELETE FROM utm_doc WHERE ttn=1 AND vid<>43", true);
  // Row 0 is the real waybill: its date of 86400 puts it above the placeholder, dated 5.
  list->setCurrentIndex(list->model()->index(0, 0));
  opened.clear();
  DialogExec = [&](QDialog& d) {
    opened << d.objectName();
    return int(QDialog::Rejected);
  };
  p.ui.Clear();
  p.ui.answers = {1};
  page->btnCreateActClick();
  DialogExec = previous;
  // The texts may hold other messages too, so just the number of times the question came is
  // checked.
  EXPECT_EQ(p.ui.Texts().count("Создать Акт расхождений?"), 1);
  EXPECT_EQ(opened, QStringList{"FormAct_egais"});
}

TEST_F(EgaisPageDocs, RegistrationsTicketsAndAnswersOpenReadOnly) {
  auto fixture = [](const char* name) {
    QFile f(FixturePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // A minimal answer to a discrepancy act, with the header fields in place and the decision
  // Accepted. It is written here, while the other two documents come from fixture files.
  const QByteArray answer =
      "<?xml version=\"1.0\"?><ns:Documents xmlns:ns=\"n\" xmlns:wt=\"w\"><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID>"
      "</ns:Owner><ns:Document><ns:ConfirmTicket><wt:Header><wt:IsConfirm>Accepted</wt:IsConfirm><wt:TicketNumber>7"
      "</wt:TicketNumber><wt:TicketDate>2024-03-04</wt:TicketDate><wt:WBRegId>R</wt:WBRegId></wt:Header>"
      "</ns:ConfirmTicket></ns:Document></ns:Documents>";
  // The kind in vid and the document type in the address agree in each row: 1 with FORM2REGINFO, 6
  // with Ticket, 7 with WayBillTicket.
  dm->ExecSQLFmt("INSERT INTO utm_doc (id, org, ttn, vid, num, date, new, url, data) VALUES "
                 "(50, %s, 1, 1, 'R-2', 1, 1, 'http://u/opt/out/FORM2REGINFO/2', %s), "
                 "(51, %s, 1, 6, 'К-1', 1, 1, 'http://u/opt/out/Ticket/3', %s), "
                 "(52, %s, 1, 7, 'О-1', 1, 1, 'http://u/opt/out/WayBillTicket/4', %s)",
                 {org, SqlArg::Blob(fixture("egais/form2reginfo.xml")), org, SqlArg::Blob(fixture("egais/ticket.xml")),
                  org, SqlArg::Blob(answer)},
                 true);
  QStringList opened;
  const auto previous = DialogExec;
  DialogExec = [&](QDialog& d) {
    opened << d.objectName() + ":" + d.windowTitle().section(" от", 0, 0);
    return int(QDialog::Rejected);
  };
  QTableWidget* grid = page->DocGrids[elTtn];
  const QStringList rows[] = {{"01.01.1970", "R-2", TUTM::GetVidName(1), "", "50", "1"},
                              {"01.01.1970", "К-1", TUTM::GetVidName(6), "", "51", "1"},
                              {"01.01.1970", "О-1", TUTM::GetVidName(7), "", "52", "1"}};
  // The grid as a click fills it; each opening refreshes the list, which fills it again.
  auto fill = [&] {
    grid->setRowCount(3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 6; ++c) grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
  };
  // The grid is filled before each opening so that row r is the intended document; the refresh
  // that follows an opening may leave other rows in it.
  for (int r = 0; r < 3; ++r) {
    fill();
    grid->setCurrentCell(r, 0);
    page->OpenUtmDoc(elTtn, grid);
  }
  DialogExec = previous;
  EXPECT_EQ(opened, (QStringList{"FormFB_egais:Справка 2 к ТТН № ТН-1", "FormTicket_egais:Квитанция к ТТН № ТН-1",
                                 "FormCticket_egais:К акту расхождений по ТТН № ТН-1"}));
  // The condition leaves out document 5 from SetUp, which nobody opened and which is still unread.
  // Three zeros mean that all three opened documents were marked read.
  EXPECT_EQ(Value("SELECT group_concat(new, '') FROM utm_doc WHERE id>=50"), "000");
  EXPECT_EQ(grid->item(2, TPageEgais::dcNew)->text(), "0");
}

}  // namespace
