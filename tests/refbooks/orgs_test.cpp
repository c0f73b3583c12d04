// Organisations: creation checks and key, deletion all or nothing, FSRAR id
// uniqueness of subdivisions, and the organisation dialogs offscreen.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/orgs.h"
#include "services/current_org.h"
#include "support/test_env.h"

namespace {

// Both numbers carry valid INN check digits. kInn10 sums to 267 over its weights, 267 mod 11 is 3,
// and 3 is its last digit, so the variant ending in 0 in the first test is refused.
const QString kInn10 = "7707083893";
const QString kInn12 = "500100732259";

// The table name goes into the SQL text itself, so pass fixed names from this code. The "?"
// fallback cannot be mistaken for a count, not even for "0".
QString Count(const QString& table) {
  return dm->GetFirstValueFmt("SELECT count(*) FROM %s", {SqlArg::Trusted(table)}, "?");
}

// The cases share one database and run in order. The first four add nothing, the fifth stores
// kInn10, and the sixth is refused for that INN although its KPP differs. A 10-digit INN needs a
// KPP, while a 12-digit one must come without it.
TEST(Orgs, CreationChecksInOrder) {
  TTestProgram p;
  struct Case {
    QString name, inn, kpp;
    bool ok;
    QString field, message;
  } cases[] = {
      {"", kInn10, "770701001", false, "edName", "Не указано наименование!"},
      {"А", "7707083890", "770701001", false, "edINN", "Неверный ИНН!"},
      {"А", kInn12, "770701001", false, "edKPP", "Неверный КПП!"},
      {"А", kInn10, "", false, "edKPP", "Неверный КПП!"},
      {"ООО Первая", kInn10, "770701001", true, "", ""},
      {"ООО Вторая", kInn10, "770702002", false, "edINN", "Организация с таким ИНН уже занесена!"},
      {"ИП Петров", kInn12, "", true, "", ""},
  };
  for (const Case& c : cases) {
    // Without this, boxes.first() below would still be the message of an earlier case.
    p.ui.Clear();
    TOrg org;
    QString field;
    const QString before = Count("org");
    EXPECT_EQ(CreateOrg(c.name, c.inn, c.kpp, org, &field), c.ok) << c.name.toStdString();
    EXPECT_EQ(field, c.field) << c.name.toStdString();
    // The isEmpty() test guards first() on an empty list and also makes a successful creation
    // prove that it showed no message.
    EXPECT_EQ(p.ui.boxes.isEmpty() ? QString() : p.ui.boxes.first().text, c.message);
    if (!c.ok) {
      EXPECT_EQ(Count("org"), before);
      continue;
    }
    EXPECT_FALSE(org.ID.isEmpty());
    EXPECT_EQ(org.NAME, c.name);
    EXPECT_EQ(org.INN, c.inn);
    // A 16-byte random key, now the program's current one.
    const QString hex = dm->GetFirstValueFmt("SELECT hex(uuid) FROM org WHERE id=%s", {org.ID.toLongLong()}, "");
    // hex() writes two digits per byte, so 16 bytes give 32 characters.
    EXPECT_EQ(hex.size(), 32);
    // hex() would also give 32 digits for a 16-character text, so the storage type is checked on
    // its own.
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT typeof(uuid) FROM org WHERE id=%s", {org.ID.toLongLong()}, ""), "blob");
    // Creating an organisation also makes it the current one. The stored bytes must convert back
    // to the same GUID that the global holds.
    EXPECT_EQ(CurrentOrgUuid, BytesToGUID(QByteArray::fromHex(hex.toLatin1())));
    EXPECT_EQ(CurrentOrgName, c.name);
  }
  // Two organisations exist by now, from the fifth and seventh cases. Their smallest and largest
  // keys differ only if the two keys are different.
  EXPECT_NE(dm->GetFirstValue(TSqlText(QStringLiteral("SELECT min(hex(uuid)) FROM org")), ""),
            dm->GetFirstValue(TSqlText(QStringLiteral("SELECT max(hex(uuid)) FROM org")), ""));
}

// Both organisations get a subdivision and a licence, but a document refers to just the first.
// Deleting that one must fail with its dependent rows intact, and deleting the other must take its
// rows along.
TEST(Orgs, DeletionIsAllOrNothing) {
  TTestProgram p;
  TOrg a, b;
  ASSERT_TRUE(CreateOrg("А", kInn10, "770701001", a));
  ASSERT_TRUE(CreateOrg("Б", kInn12, "", b));
  for (const TOrg* o : {&a, &b}) {
    dm->ExecSQLFmt("INSERT INTO podr (org, name) VALUES (%s, \"Магазин\")", {o->ID.toLongLong()}, true);
    dm->ExecSQLFmt("INSERT INTO lic (org, ser) VALUES (%s, \"12\")", {o->ID.toLongLong()}, true);
  }
  dm->ExecSQLFmt("INSERT INTO doc (tip, org) VALUES (4, %s)", {a.ID.toLongLong()}, true);
  p.ui.Clear();
  EXPECT_FALSE(DeleteOrg(a.ID));
  EXPECT_EQ(p.ui.LastText(), "Существуют документы или декларации по этой организации. Удаление невозможно!");
  // Counts of 2 in the dependent tables show that the refusal left no half-done deletion behind.
  EXPECT_EQ(Count("org"), "2");
  EXPECT_EQ(Count("podr"), "2");
  EXPECT_EQ(Count("lic"), "2");
  EXPECT_TRUE(DeleteOrg(b.ID));
  // One row left in each table means that b went with its own subdivision and licence, and that
  // those of a stayed.
  EXPECT_EQ(Count("org"), "1");
  EXPECT_EQ(Count("podr"), "1");
  EXPECT_EQ(Count("lic"), "1");
}

TEST(Orgs, AnOrganisationWithoutKeyGetsOneAndTheLogSaysSo) {
  TTestProgram p;
  TOrg a;
  ASSERT_TRUE(CreateOrg("А", kInn10, "770701001", a));
  // Kept to show below that filling in missing keys does not replace a key that exists.
  const QString keyA = dm->GetFirstValue("SELECT hex(uuid) FROM org", "");
  // A direct insert bypasses CreateOrg, so this row has no key.
  dm->ExecSQL("INSERT INTO org (name, inn) VALUES (\"ООО Ромашка\", \"500100732259\")", true);
  p.ui.Clear();
  EXPECT_TRUE(GiveOrgsMissingKeys());
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM org WHERE length(uuid)=16", ""), "2");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT hex(uuid) FROM org WHERE id=%s", {a.ID.toLongLong()}, ""), keyA);
  // The new key must already be committed when the call returns.
  EXPECT_FALSE(dm->PendingCommit);
  // ASSERT rather than EXPECT, because the next check indexes the first log.
  ASSERT_EQ(p.ui.logs.size(), 1);
  EXPECT_EQ(p.ui.logs[0].lines,
            QStringList{"У организации \"ООО Ромашка\" (ИНН 500100732259) не было идентификатора, присвоен новый"});
  TOrg b;
  // The row inserted last has the highest id, so this loads the organisation that had no key.
  dm->GetOrg(dm->GetFirstValue("SELECT max(id) FROM org", ""), b);
  EXPECT_FALSE(b.UUID.isEmpty());
  EXPECT_FALSE(GiveOrgsMissingKeys());  // nothing left to do
}

// An FSRAR id may belong to one organisation or one subdivision. An empty podr stands for a
// subdivision not saved yet, an empty fsrar conflicts with nothing, and an empty message means
// there is no conflict. A saved subdivision may keep its own id, as the last case shows.
TEST(Orgs, FsrarIdUniqueness) {
  TTestProgram p;
  TOrg a;
  ASSERT_TRUE(CreateOrg("ООО Альфа", kInn10, "770701001", a));
  dm->ExecSQLFmt("UPDATE org SET fsrar_id=\"010000000001\" WHERE id=%s", {a.ID.toLongLong()}, true);
  QString shop;
  // The last argument receives the id of the new row, which the cases use as an existing
  // subdivision.
  dm->ExecSQLFmt("INSERT INTO podr (org, name, fsrar_id) VALUES (%s, \"Магазин 1\", \"010000000002\")",
                 {a.ID.toLongLong()}, true, &shop);
  struct Case {
    QString podr, fsrar, message;
  } cases[] = {
      {"", "", ""},
      {"", "010000000009", ""},
      {"", "010000000001", "Этот FSRAR_ID уже установлен организации ООО Альфа"},
      {shop, "010000000001", "Этот FSRAR_ID уже установлен организации ООО Альфа"},
      {"", "010000000002", "Этот FSRAR_ID уже установлен подразделению Магазин 1"},
      {shop, "010000000002", ""},  // its own id
  };
  for (const Case& c : cases) EXPECT_EQ(PodrFsrarIdConflict(c.podr, c.fsrar), c.message) << c.fsrar.toStdString();
  EXPECT_EQ(FindLicenseInRegister(kInn10, "123"), 0);
}

TEST(Orgs, CreateDialogKeepsOpenOnErrorsAndAsksOnCancel) {
  TTestProgram p;
  TFormOrgCreate d;
  d.ExitOnCancel = true;
  // show() returns at once, unlike exec(), so the test can go on working the open dialog.
  d.show();
  d.edName->setText("ООО Новая");
  d.edINN->setText("123");
  // click() runs the button's handler before it returns, so the outcome can be checked on the next
  // line.
  d.btnOK->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(p.ui.LastText(), "Неверный ИНН!");
  // An empty ID shows that the refused attempt stored no organisation in the dialog.
  EXPECT_TRUE(d.Org.ID.isEmpty());
  p.ui.Clear();
  p.ui.defaultAnswer = 2;  // Нет: stays open
  d.btnCancel->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(p.ui.LastText(), "Завершить работу программы?");
  // The same dialog is corrected and confirmed, so neither the error nor the refused cancel may
  // have spoilt its state.
  d.edINN->setText(kInn10);
  d.edKPP->setText("770701001");
  d.btnOK->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.Org.NAME, "ООО Новая");
}

// The names are created in reverse alphabetical order, so the list order and the id order differ
// and the final check can tell them apart.
TEST(Orgs, ChooserSelectsAndRefusesToCloseWithoutChoice) {
  TTestProgram p;
  TOrg a, b;
  ASSERT_TRUE(CreateOrg("Бета", kInn10, "770701001", a));
  ASSERT_TRUE(CreateOrg("Альфа", kInn12, "", b));
  TFormOrgChoice c;
  c.show();
  // Sorted by name: Альфа first.
  c.btnCancel->click();
  EXPECT_TRUE(c.isVisible());
  EXPECT_EQ(p.ui.LastText(), "Организация не выбрана!");
  EXPECT_FALSE(c.pnFastChoice->isVisible());
  // No row is clicked first: the dialog opens with its first row current, and that is Альфа,
  // stored as b.
  c.btnSelect->click();
  EXPECT_FALSE(c.isVisible());
  EXPECT_EQ(c.SelectedOrgId, b.ID);
}

}  // namespace
