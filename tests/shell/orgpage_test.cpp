// The organisation page and the current organisation.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <functional>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/errors.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/licedit.h"
#include "refbooks/forms/page_rekvizity.h"
#include "refbooks/forms/merge.h"
#include "refbooks/forms/podredit.h"
#include "core/address.h"
#include <QDateEdit>
#include <QPushButton>
#include "reports/forms/main_reports.h"
#include "services/current_org.h"
#include "services/forms/addredit.h"
#include "services/forms/hint.h"
#include "services/hint.h"
#include "shell/forms/main.h"
#include "refbooks/org_page.h"
#include "services/users.h"
#include "services/addredit.h"
#include "support/test_env.h"

namespace {

// Fixture with two organisations: a, a company with two subdivisions and two licences, and b, a
// person with neither. The difference lets a test see from row counts alone whose lists are open,
// 2 and 2 for a, 0 and 0 for b.
class OrgPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
    Hints().ShownHints = {4, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    a = AddOrg("ООО Ромашка", "7707083893", "770101001", "00112233445566778899AABBCCDDEEFF");
    b = AddOrg("ИП Васильков", "770708389389", "", "FFEEDDCCBBAA99887766554433221100");
    p.db->ExecSQLFmt("UPDATE org SET ruk=\"Иванов И.И.\", buh=\"Петрова А.А.\", phone=\"123\" WHERE id=%s", {a},
                     true);
    // Inserted in reverse name order, so "Магазин 2" is the older row. A list that comes out as 1,
    // 2 is therefore sorted by name and not by insertion. Both rows share the KPP 770102001 and
    // the FSRAR_ID 0301, which the duplicate check and the KPP cases below rely on.
    for (const char* name : {"Магазин 2", "Магазин 1"})
      p.db->ExecSQLFmt("INSERT INTO podr (org, kpp, name, fsrar_id) VALUES (%s, \"770102001\", \"%s\", \"0301\")",
                       {a, name}, true);
    p.db->ExecSQLFmt("INSERT INTO lic (org, ser, vidano, begin, end) VALUES (%s, \"АА 1\", \"Мэрия\", %d, %d)",
                     {a, DateToUnix(QDate(2024, 1, 15)), DateToUnix(QDate(2029, 1, 14))}, true);
    // The second licence leaves out begin and end, so the lists also have to cope with a row that
    // was given no dates.
    p.db->ExecSQLFmt("INSERT INTO lic (org, ser, vidano) VALUES (%s, \"АА 2\", \"Мэрия\")", {a}, true);
    // Makes a the organisation that FormShow comes up with; the tests expect its details on the
    // page without selecting it first.
    TSettings::SetValue(kSettingMainOrg, a);
  }
  void TearDown() override {
    CurrentUser.Reset();
    // DialogExec is a global that tests replace with lambdas, and some of these refer to locals of
    // the test body. Putting the real exec back here keeps a later test from calling into
    // variables that are gone.
    DialogExec = [](QDialog& d) { return d.exec(); };
  }
  // Inserts an organisation and returns its new row id. The uuid goes in as raw bytes decoded from
  // hex, so 32 digits give the 16 bytes of a full key, and a shorter string makes a damaged one.
  QString AddOrg(const char* name, const char* inn, const char* kpp, const char* uuidHex) {
    QString id;
    p.db->ExecSQL(TSqlText("INSERT INTO org (name, inn, kpp, uuid) VALUES (?, ?, ?, ?)",
                           {QString(name), QString(inn), QString(kpp), QByteArray::fromHex(uuidHex)}),
                  true, &id);
    return id;
  }
  TTestProgram p;
  QString a, b;
};

QStringList Items(QComboBox* cb) {
  QStringList out;
  for (int i = 0; i < cb->count(); ++i) out << cb->itemText(i);
  return out;
}

TEST_F(OrgPageTest, SelectOrgReopensAndResets) {
  TMainForm f;
  QComboBox* cbPlain = f.Page<TPageJournal>()->cbPodr1;
  // A second box made by the test as a child of the EGAIS page. The form is handed no pointer to
  // it, so a refill has to find it on the page. It must exist before FormShow and the SelectOrg
  // calls whose result is checked.
  auto* cbFsrar = new QComboBox(f.Page("tpEgais"));
  cbFsrar->setObjectName("cbPodr5");
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  EXPECT_EQ(page->edOrg->text(), "ООО Ромашка");
  EXPECT_EQ(page->edRuk->text(), "Иванов И.И.");
  EXPECT_EQ(page->modelPodr->rowCount(), 2);
  EXPECT_EQ(page->modelLic->rowCount(), 2);

  // Leave the window on the journal with built reports and unsaved edits.
  f.SetPageIndex(7);
  // Marks the three reports as built without building them. The cast is unchecked, so each name
  // listed here must be a page derived from TPageReport.
  for (const char* r : {"tpJournal", "tpVedomost", "tpSales"}) static_cast<TPageReport*>(f.Page(r))->Made = true;
  // Opened by hand so that the "declarations closed" check has something to see closing.
  p.db->ListQuery("sqDecl").Open();
  page->edPhone->setText("999");
  ASSERT_TRUE(page->RekvChanged);

  // One expected effect of the switch. The predicates capture by reference and run after
  // SelectOrg, so they read the state of that moment and not the state in which the table was
  // built.
  struct Check {
    const char* what;
    std::function<bool()> holds;
  };
  // B has no KPP and no FSRAR_ID, so its box texts keep the labels with nothing after them: "КПП "
  // ends in a space, and the longer form has two spaces before FSRAR_ID.
  const QList<Check> afterB = {
      {"page 0 shown", [&] { return f.CurrentPageName() == "tpRekvizity"; }},
      {"details of B", [&] { return page->edOrg->text() == "ИП Васильков" && page->edRuk->text().isEmpty(); }},
      {"edits dropped", [&] { return !page->RekvChanged && page->edPhone->text().isEmpty(); }},
      {"header", [&] { return f.lbOrg->text() == "ИП Васильков ИНН 770708389389"; }},
      {"program-wide values",
       [&] {
         // The stored bytes map to the uuid text in plain order, FF EE DD CC becoming FFEEDDCC.
         // Swapping the bytes of the first three groups, as some binary GUID layouts do, would
         // fail here.
         return CurrentOrgName == "ИП Васильков" &&
                CurrentOrgUuid == QUuid::fromString(QString("{FFEEDDCC-BBAA-9988-7766-554433221100}"));
       }},
      {"subdivisions reopened for B",
       [&] { return p.db->ListQuery("sqPodr").Active() && page->modelPodr->rowCount() == 0; }},
      {"licences reopened for B", [&] { return p.db->ListQuery("sqLic").Active() && page->modelLic->rowCount() == 0; }},
      {"declarations closed", [&] { return !p.db->ListQuery("sqDecl").Active(); }},
      {"boxes refilled", [&] { return Items(cbPlain) == QStringList{"ИП Васильков КПП "}; }},
      {"boxes with FSRAR_ID", [&] { return Items(cbFsrar) == QStringList{"ИП Васильков КПП  FSRAR_ID "}; }},
      {"reports not built",
       [&] {
         for (const char* r : {"tpJournal", "tpVedomost", "tpSales"})
           if (static_cast<TPageReport*>(f.Page(r))->Made) return false;
         return true;
       }},
  };
  f.SelectOrg(b);
  for (const Check& c : afterB) EXPECT_TRUE(c.holds()) << c.what;

  // Back to A: its subdivisions by name fill the boxes after the organisation.
  f.SelectOrg(a);
  EXPECT_EQ(Items(cbPlain), (QStringList{"ООО Ромашка КПП 770101001", "Магазин 1 КПП 770102001",
                                         "Магазин 2 КПП 770102001"}));
  // Entry 0 is the organisation itself, so the first subdivision by name is entry 1.
  EXPECT_EQ(Items(cbFsrar)[1], "Магазин 1 КПП 770102001 FSRAR_ID 0301");
  EXPECT_EQ(page->modelPodr->rowCount(), 2);

  // The same organisation again drops unsaved edits.
  page->edOrg->setText("черновик");
  // Selecting the current organisation must not be skipped as a change to nothing: it reloads the
  // page from the database, which is what replaces the draft name.
  f.SelectOrg(a);
  EXPECT_EQ(page->edOrg->text(), "ООО Ромашка");
  EXPECT_FALSE(page->RekvChanged);

  // An unknown id keeps the organisation; the lists still reopen, page 0 comes up.
  f.SetPageIndex(7);
  f.Page<TPageJournal>()->Made = true;
  f.SelectOrg("999999");
  EXPECT_EQ(f.Org.ID, a);
  EXPECT_EQ(CurrentOrgName, "ООО Ромашка");
  EXPECT_EQ(f.CurrentPageName(), "tpRekvizity");
  EXPECT_FALSE(f.Page<TPageJournal>()->Made);
  EXPECT_EQ(page->modelPodr->rowCount(), 2);

  // A damaged key raises before anything changes.
  const QString bad = AddOrg("Битая", "7707083893", "770101001", "0011");
  // The key holds 2 bytes where 16 are needed, while the INN and KPP are the same good ones as
  // A's, so the key alone is what can raise. The checks after it show that the form still holds A.
  EXPECT_THROW(f.SelectOrg(bad), Exception);
  EXPECT_EQ(f.Org.ID, a);
  EXPECT_EQ(page->edOrg->text(), "ООО Ромашка");
}

TEST_F(OrgPageTest, DetailsAreWrittenAndReadBack) {
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  page->edOrg->setText("ООО Ромашка и К");
  page->edEmail->setText("shop@example.ru");
  page->edAddress->setText("Москва, ул. Ленина, 1");
  page->edFSRAR_ID->setText("030000123456");
  page->edBuh->setText("Сидорова");
  // Setting the texts from code is enough to mark the details as changed; the save must then clear
  // the mark.
  EXPECT_TRUE(f.RekvChanged());
  f.btnSaveOrgClick();
  EXPECT_TRUE(p.ui.Texts().isEmpty()) << p.ui.Texts().join("|").toStdString();
  EXPECT_FALSE(f.RekvChanged());
  TOrgDetails d;
  // Reads the row back from the database, past the page's fields, so a value that stayed in the
  // edit and was never written is noticed.
  ASSERT_TRUE(ReadOrgDetails(a, d));
  EXPECT_EQ(d.Name, "ООО Ромашка и К");
  EXPECT_EQ(d.Email, "shop@example.ru");
  EXPECT_EQ(d.Address, "Москва, ул. Ленина, 1");
  EXPECT_EQ(d.FsrarId, "030000123456");
  EXPECT_EQ(d.Buh, "Сидорова");
  // This field was not touched, so the save has to carry the loaded value through and not blank
  // it.
  EXPECT_EQ(d.Ruk, "Иванов И.И.");
  EXPECT_EQ(f.lbOrg->text(), "ООО Ромашка и К ИНН 7707083893");

  // Each case breaks one value and keeps the other good. For the INN 770708389 the weighted digit
  // sum is 267, and 267 mod 11 is 3, so the last digit must be 3 and 7707083894 fails. The KPP
  // 7701 has four characters where nine are needed.
  struct Case {
    const char *inn, *kpp, *message;
  } bad[] = {{"7707083894", "770101001", "Неверный ИНН. Данные не изменены!"},
             {"7707083893", "7701", "Неверный КПП. Данные не изменены!"}};
  for (const auto& c : bad) {
    p.ui.Clear();
    page->edINN->setText(c.inn);
    page->edKPP->setText(c.kpp);
    f.btnSaveOrgClick();
    EXPECT_EQ(p.ui.Texts(), QStringList{c.message});
    // After a refusal the typed values stay on the page as unsaved edits, ready to be corrected.
    EXPECT_TRUE(f.RekvChanged());
    // INN and KPP are compared as one string, 7707083893 followed by 770101001, so a partial write
    // of either would show.
    EXPECT_EQ(p.db->GetFirstValueFmt("SELECT inn || kpp FROM org WHERE id=%s", {a}, ""), "7707083893770101001");
  }
}

// The address is typed in the address editor: a text key opens it and does
// not reach the field; Enter in another field moves on.
TEST_F(OrgPageTest, AddressGoesThroughTheAddressEditor) {
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  page->edAddress->setText("старый");
  bool opened = false;
  // Has to be queued before the key press, because that call does not return until the editor
  // closes. The timer runs in the editor's own event loop, notes that it is visible and rejects
  // it; without it the test would wait for a user.
  QTimer::singleShot(0, [&] {
    opened = FormAddrEdit()->isVisible();
    FormAddrEdit()->reject();
  });
  QTest::keyClick(page->edAddress, Qt::Key_M, Qt::NoModifier);
  EXPECT_TRUE(opened);
  EXPECT_EQ(page->edAddress->text(), "старый");
  // Focus moves between controls of a visible window, so the form is really shown before the Enter
  // key is tried.
  f.show();
  page->edPhone->setFocus();
  QTest::keyClick(page->edPhone, Qt::Key_Return);
  EXPECT_EQ(page->edPhone->text(), "123");
  EXPECT_NE(QApplication::focusWidget(), page->edPhone);
}

// Answers the next card with fill, then OK; a card that stays open (a failed
// check) is closed as cancelled.
template <class T>
void AnswerCard(std::function<void(T&)> fill) {
  // The handler keeps its own copy of fill, but whatever fill captured by reference must outlive
  // the dialog call. It stays installed until it is replaced or TearDown runs. A dialog of another
  // type makes the reference cast throw, which fails the test.
  DialogExec = [fill](QDialog& d) {
    // The card must be shown first, since visibility is used below to tell whether OK closed it.
    // On a card never shown, a refused save would look like a closed card.
    d.show();
    auto& card = dynamic_cast<T&>(d);
    fill(card);
    card.btnOk->click();
    if (!card.isVisible()) return card.result();
    card.hide();
    return int(QDialog::Rejected);
  };
}

TEST_F(OrgPageTest, SubdivisionsAreEditedInTheirCard) {
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  TQueryModel* podr = page->modelPodr;
  // Gives B the FSRAR_ID that the first case tries to use, so the check is seen to reach other
  // organisations as well as subdivisions.
  p.db->ExecSQLFmt("UPDATE org SET fsrar_id=\"0200\" WHERE id=%s", {b}, true);
  EXPECT_EQ(podr->data(podr->index(0, 1)).toString(), "Магазин 1");
  // Empty messages mean that the save must succeed; otherwise they are the exact texts in order,
  // first the reason and then the general failure. In the fourth case row "Магазин 1" keeps its
  // own 0301 and is still refused, because "Магазин 2" holds the same one.
  struct Case {
    bool edit;  // the first row, else a new one
    QString name, kpp, fsrar, region;
    QStringList messages;
  } cases[] = {
      {false, "Магазин 3", "770103001", "0200", "77",
       {"Этот FSRAR_ID уже установлен организации ИП Васильков", "Не удалось записать данные!"}},
      {false, "Магазин 3", "77", "", "77", {"Неверный КПП!", "Не удалось записать данные!"}},
      {false, "", "770103001", "", "77", {"Не указано наименование!", "Не удалось записать данные!"}},
      {true, "Магазин 1", "770101001", "0301",
       "77", {"Этот FSRAR_ID уже установлен подразделению Магазин 2", "Не удалось записать данные!"}},
      {false, "Магазин 3", "770103001", "0303", "Москва", {}},
      {true, "Магазин 1 (центр)", "770101001", "0311", "Санкт-Петербург", {}},
  };
  for (const Case& c : cases) {
    p.ui.Clear();
    // All rows joined into one string. Comparing it after a refusal shows both that no row was
    // added and that none was altered.
    const QString before = p.db->GetFirstValue(TSqlText("SELECT group_concat(name||kpp||fsrar_id) FROM podr"), "");
    // The edit button works on the grid's current row, and an earlier case may have moved it, so
    // the first row is chosen anew each time.
    page->DBGridPodr->setCurrentIndex(podr->index(0, 0));
    QString shownName;
    AnswerCard<TFormPodrEdit>([&](TFormPodrEdit& card) {
      // Taken before the field is overwritten: an edited row must arrive with its stored name, a
      // new one with an empty field.
      shownName = card.edName->text();
      card.edName->setText(c.name);
      card.edKpp->setText(c.kpp);
      card.edFSRAR_ID->setText(c.fsrar);
      card.cbRegion->setEditText(c.region);
      // Setting the text from code does not count as leaving the box, so the handler that looks up
      // the region is called directly.
      card.cbRegionEditingDone();
      card.edDom->setText("5");
    });
    if (c.edit) page->btnEditPodrClick(); else page->btnAddPodrClick();
    EXPECT_EQ(p.ui.Texts(), c.messages) << c.name.toStdString();
    EXPECT_EQ(shownName, c.edit ? QString("Магазин 1") : QString());
    if (!c.messages.isEmpty()) {
      EXPECT_EQ(p.db->GetFirstValue(TSqlText("SELECT group_concat(name||kpp||fsrar_id) FROM podr"), ""), before);
      continue;
    }
    const QString address =
        p.db->GetFirstValueFmt("SELECT address FROM podr WHERE name=\"%s\" AND kpp=\"%s\" AND fsrar_id=\"%s\"",
                               {c.name, c.kpp, c.fsrar}, "?");
    // The region is typed as a name and stored as a code. Two cases get this far, Москва giving 77
    // and Санкт-Петербург giving 78.
    EXPECT_EQ(TAddress(address).GetPart("КодРегион"), c.region == "Москва" ? "77" : "78") << c.name.toStdString();
    EXPECT_EQ(TAddress(address).GetPart("Дом"), "5");
    // After a save the current row must be the saved one, wherever its name sorts; column 1 is the
    // name.
    EXPECT_EQ(podr->data(podr->index(podr->RowOfId(podr->CurrentId()), 1)).toString(), c.name);
  }
  // Two rows at the start and one successful addition; the successful edit must not add another.
  EXPECT_EQ(podr->rowCount(), 3);
}

// A region that is no code is stored as typed and the save warns, naming the
// field.
TEST_F(OrgPageTest, ASubdivisionKeepsAnUnknownRegionWithAWarning) {
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  // The two regions differ in their messages: the unknown name gives a lookup failure and then the
  // save's warning, while "7" gives the warning alone.
  const struct {
    QString name, region;
    QStringList texts;
  } cases[] = {
      {"Магазин 3", "Атлантида", {"Не найден код региона!", RegionCodeWarning("Атлантида")}},
      {"Магазин 4", "7", {RegionCodeWarning("7")}},
  };
  for (const auto& c : cases) {
    p.ui.Clear();
    AnswerCard<TFormPodrEdit>([&](TFormPodrEdit& card) {
      card.edName->setText(c.name);
      card.edKpp->setText("770103001");
      card.cbRegion->setEditText(c.region);
      card.cbRegionEditingDone();
    });
    page->btnAddPodrClick();
    EXPECT_EQ(p.ui.Texts(), c.texts) << c.region.toStdString();
    // Guards the expectation itself: an empty warning text would make the comparison above prove
    // little.
    EXPECT_FALSE(RegionCodeWarning(c.region).isEmpty());
    const QString address = p.db->GetFirstValueFmt("SELECT address FROM podr WHERE name=\"%s\"", {c.name}, "?");
    EXPECT_EQ(TAddress(address).GetPart("КодРегион"), c.region);
  }
}

TEST_F(OrgPageTest, LicencesAreEditedInTheirCard) {
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  TQueryModel* lic = page->modelLic;
  // A licence without an expiry date is refused and nothing is stored.
  p.ui.Clear();
  // The expiry date is left alone on purpose. The issuer is blank too, yet the date is what the
  // refusal names.
  AnswerCard<TFormLicEdit>([](TFormLicEdit& card) {
    card.edSer->setText("ББ 7");
    card.deBegin->setDate(QDate(2025, 3, 1));
  });
  page->btnAddLicClick();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Не указана дата окончания лицензии!", "Не удалось записать данные!"}));
  EXPECT_EQ(lic->rowCount(), 2);
  // Added through the card.
  AnswerCard<TFormLicEdit>([](TFormLicEdit& card) {
    EXPECT_EQ(card.windowTitle(), "Добавление лицензии на розничную торговлю алкоголем");
    card.edSer->setText("ББ 7");
    card.edVidano->setText("Правительство");
    card.deBegin->setDate(QDate(2025, 3, 1));
    card.deEnd->setDate(QDate(2030, 2, 28));
  });
  p.ui.Clear();
  page->btnAddLicClick();
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  EXPECT_EQ(lic->rowCount(), 3);
  auto q = p.db->OpenSQLFmt("SELECT vidano, begin, end FROM lic WHERE ser=\"ББ 7\" AND org=%s", {a});
  ASSERT_FALSE(q->IsEmpty());
  EXPECT_EQ(q->Field(0).AsString(), "Правительство");
  // Dates are kept as Unix time, so they are compared as numbers made by the same conversion that
  // SetUp uses.
  EXPECT_EQ(q->Field(1).AsString().toLongLong(), DateToUnix(QDate(2025, 3, 1)));
  EXPECT_EQ(q->Field(2).AsString().toLongLong(), DateToUnix(QDate(2030, 2, 28)));
  // Edited: the card shows the stored row and writes the change back.
  const QString id = p.db->GetFirstValueFmt("SELECT id FROM lic WHERE ser=\"АА 1\"", {}, "");
  // The row is looked up by id, because the licence added above may have changed the positions.
  page->DBGridLic->setCurrentIndex(lic->index(lic->RowOfId(id), 0));
  AnswerCard<TFormLicEdit>([](TFormLicEdit& card) {
    EXPECT_EQ(card.edSer->text(), "АА 1");
    EXPECT_EQ(card.deBegin->date(), QDate(2024, 1, 15));
    card.deEnd->setDate(QDate(2030, 2, 1));
  });
  page->btnEditLicClick();
  EXPECT_EQ(p.db->GetFirstValueFmt("SELECT end FROM lic WHERE id=%s", {id}, "").toLongLong(),
            DateToUnix(QDate(2030, 2, 1)));
  EXPECT_EQ(lic->rowCount(), 3);
}

TEST_F(OrgPageTest, DeletionsAndTheirRefusals) {
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  const QString podrId = page->modelPodr->IdAt(0);
  // A single document that refers to the subdivision is enough to block its deletion. The other
  // subdivision has none, and below it goes without a question or a message.
  p.db->ExecSQLFmt("INSERT INTO doc (tip, org, podr) VALUES (1, %s, %s)", {a, podrId}, true);
  page->DBGridPodr->setCurrentIndex(page->modelPodr->index(0, 0));
  page->btnDeletePodrClick();  // no question, the refusal
  EXPECT_EQ(p.ui.Texts(),
            QStringList{"Существуют документы или декларации по этому подразделению. Удаление невозможно!"});
  EXPECT_EQ(page->modelPodr->rowCount(), 2);
  p.ui.Clear();
  page->DBGridPodr->setCurrentIndex(page->modelPodr->index(1, 0));
  page->btnDeletePodrClick();
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  EXPECT_EQ(page->modelPodr->rowCount(), 1);

  // A licence: the question comes first; Нет keeps it, Да deletes it.
  p.ui.answers = {2, 1};
  page->btnDeleteLicClick();
  EXPECT_EQ(page->modelLic->rowCount(), 2);
  page->btnDeleteLicClick();
  EXPECT_EQ(page->modelLic->rowCount(), 1);
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Удалить лицензию?", "Удалить лицензию?"}));
}

// "Перенести" hands the subdivision's data to the one chosen and removes it.
TEST_F(OrgPageTest, MoveHandsTheSubdivisionOver) {
  TMainForm f;
  f.FormShow();
  auto* page = f.Page<TPageRekvizity>();
  // Both ids are read before the move, since afterwards the first row is gone and the positions
  // shift.
  const QString from = page->modelPodr->IdAt(0), to = page->modelPodr->IdAt(1);
  p.db->ExecSQLFmt("INSERT INTO doc (tip, org, podr) VALUES (1, %s, %s)", {a, from}, true);
  page->DBGridPodr->setCurrentIndex(page->modelPodr->index(0, 0));
  DialogExec = [](QDialog& d) {
    auto& m = dynamic_cast<TFormMergePodr&>(d);
    m.show();
    m.cbPodr->setCurrentIndex(2);  // after the organisation: Магазин 1, Магазин 2
    // Calling done sets the result and closes the dialog without an event loop, so result can be
    // returned at once.
    m.done(QDialog::Accepted);
    return m.result();
  };
  p.ui.answers = {1};
  page->btnMovePodrClick();
  EXPECT_EQ(page->modelPodr->rowCount(), 1);
  EXPECT_EQ(page->modelPodr->IdAt(0), to);
  EXPECT_EQ(p.db->GetFirstValue(TSqlText("SELECT podr FROM doc"), ""), to);
}

TEST_F(OrgPageTest, CashWorkplaceKpp) {
  TOrg orgA, orgB;
  p.db->GetOrg(a, orgA);
  p.db->GetOrg(b, orgB);
  // One way of settling the KPP of the cash workplace: the stored settings and the typed answer go
  // in, and asked, goesOn, kpp and message are what must come out. For 770199001, which neither
  // the organisation nor a subdivision has, the function returns false and the stored value stays
  // empty.
  struct Case {
    const TOrg* org;
    QString frType, storedKpp;
    QVariant typed;  // invalid: the dialog is cancelled
    bool asked, goesOn;
    QString kpp, message;
  } cases[] = {
      {&orgB, "0", "770101001", {}, false, true, "", ""},       // a person: emptied, nothing asked
      {&orgB, "5", "770101001", {}, false, true, "770101001", ""},  // a register list: untouched
      {&orgA, "0", "", {}, true, true, "770101001", ""},        // cancelled: the organisation's KPP
      {&orgA, "0", "", "770101001", true, true, "770101001", ""},
      {&orgA, "0", "", "770102001", true, true, "770102001", ""},
      {&orgA, "0", "", "770199001", true, false, "",
       "Нет подразделения с таким КПП! Внесите его в список подразделений или введите другой КПП!"},
      {&orgA, "0", "770102001", {}, false, true, "770102001", ""},  // already settled
  };
  for (const auto& c : cases) {
    p.ui.Clear();
    // The record of questions outlives a case, so it is emptied for the count below to be 0 or 1.
    p.ui.asked.clear();
    TSettings::SetValue(kSettingFrType, c.frType);
    TSettings::SetValue(kSettingRmkKpp, c.storedKpp);
    p.ui.values = {c.typed};
    EXPECT_EQ(SettleRmkKpp(*c.org), c.goesOn);
    EXPECT_EQ(p.ui.asked.size(), c.asked ? 1 : 0);
    EXPECT_EQ(TSettings::GetValue(kSettingRmkKpp), c.kpp) << c.typed.toString().toStdString();
    EXPECT_EQ(p.ui.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
  // Without subdivisions the organisation's KPP, unasked.
  p.db->ExecSQL("DELETE FROM podr", true);
  // The last case left 770102001 stored, which would count as settled, so it is cleared to force a
  // fresh choice.
  TSettings::SetValue(kSettingRmkKpp, "");
  p.ui.asked.clear();
  EXPECT_TRUE(SettleRmkKpp(orgA));
  EXPECT_TRUE(p.ui.asked.isEmpty());
  EXPECT_EQ(TSettings::GetValue(kSettingRmkKpp), "770101001");
}

TEST(OrgPage, SiteAddressAndBoxHeights) {
  // This test has no fixture, so it saves the global address and puts it back itself.
  const QString saved = VendorSiteUrl;
  VendorSiteUrl = "https://vendor.example";
  CurrentOrgUuid = QUuid::fromString(QString("{00112233-4455-6677-8899-aabbccddeeff}"));
  // The uuid is written in upper case although it was parsed from lower case, and its braces are
  // percent-encoded as %7B and %7D.
  EXPECT_EQ(OrgSitePageUrl(),
            "https://vendor.example/zorny/company?uuid=%7B00112233-4455-6677-8899-AABBCCDDEEFF%7D");
  CurrentOrgUuid = QUuid();
  VendorSiteUrl = saved;
  // The two heights must add up to the space left. Half goes to the subdivisions, with ties
  // rounded to the even number: 5 / 2 = 2.5 gives 2 and leaves 3, while 7 / 2 = 3.5 gives 4 and
  // leaves 3.
  struct Case {
    int left, podr, lic;
  } cases[] = {{400, 200, 200}, {5, 2, 3}, {7, 4, 3}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(SplitPodrLicHeight(c.left), std::make_pair(c.podr, c.lic)) << c.left;
}

}  // namespace
