// The filling settings of a document: stored as bits, read back per
// document, and edited in their dialog as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "core/datamodule.h"
#include "core/ref_codes.h"
#include "refbooks/doc_settings.h"
#include "refbooks/forms/docsettings.h"
#include "support/test_env.h"

namespace {

// Each array position is one bit of the stored number, position i adding 1 << i: flags 0 and 4
// give 1 + 16 = 17, flag 2 alone gives 4, and all five give 31.
TEST(DocSettingsStore, FlagsAndReadingBackPerDocument) {
  TTestProgram p;
  struct {
    bool flags[5];
    int stored;
  } cases[] = {{{true, true, true, true, true}, 31}, {{true, false, false, false, true}, 17},
               {{false, false, true, false, false}, 4}};
  // Incremented before each save, so the three cases go to documents 11, 12 and 13; document 11 is
  // saved again below.
  int doc = 10;
  for (const auto& c : cases) {
    TDocSettings s;
    std::copy(std::begin(c.flags), std::end(c.flags), s.Flags);
    SaveDocSettings(s, QString::number(++doc));
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT flags FROM doc_settings WHERE doc=%d", {doc}, ""),
              QString::number(c.stored));
  }
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM doc_settings", ""), "3");
  SaveDocSettings(TDocSettings(), "11");  // a second save replaces the row
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM doc_settings WHERE doc=11", ""), "1");

  // A, B, A: each time its own settings.
  TDocSettings a, b;
  a.Name = "вод";
  b.Vid = "261";
  SaveDocSettings(a, "21");
  SaveDocSettings(b, "22");
  // Going back to 21 after 22 would catch settings left over from the document read last. A field
  // that was never set reads back as empty, hence "вод|" and "|261".
  for (const char* id : {"21", "22", "21"}) {
    TDocSettings got;
    LoadDocSettings(id, got);
    EXPECT_EQ(got.Name + "|" + got.Vid, QString(id) == "21" ? "вод|" : "|261") << id;
  }
}

class DocSettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs after the dialog member is constructed, so the name of group 7 can reach the form
    // only through a later lookup by GroupId.
    dm->ExecSQL("INSERT INTO goods_group (id, name) VALUES (7, 'Крепкий алкоголь')", true);
  }
  // Declared before dlg because members are constructed in order and destroyed in reverse: the
  // test program is up before the dialog is built and outlives it.
  TTestProgram p;
  TFormDocSettings dlg;
};

TEST_F(DocSettingsDialog, KindsOfTheDeclarationsInTableOrder) {
  QStringList expected;
  for (const TAlco_code& k : AlcoCodes)
    if (IsDeclKindCode(k.code)) expected << k.code + ", " + k.name;
  // ASSERT rather than EXPECT, as the loop below indexes both lists by the same position.
  ASSERT_EQ(dlg.cbVid->count(), expected.size());
  for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(dlg.cbVid->itemText(i), expected[i]);
  // A fixed value beside the computed list: two empty lists would match each other, but not this.
  EXPECT_TRUE(dlg.cbVid->itemText(0).startsWith("200, "));
}

TEST_F(DocSettingsDialog, ShowsStoredChoicesAndKeepsThemOnOk) {
  TDocSettings s;
  // Flags 0, 2 and 4 are cleared while 1 and 3 keep their default of true, so the alternating
  // pattern expected at the end shows up a swapped or inverted flag.
  s.Flags[0] = false;
  s.Flags[2] = false;
  s.Flags[4] = false;
  s.Vid = "261";
  s.GroupId = 7;
  s.Name = "пиво";
  s.AmountVar = 1;
  dlg.SetUp("5", true, s);
  EXPECT_TRUE(dlg.chbVid->isChecked());
  EXPECT_TRUE(dlg.cbVid->currentText().startsWith("261, "));
  EXPECT_TRUE(dlg.cbGroup->isChecked());
  EXPECT_EQ(dlg.edGroup->text(), "Крепкий алкоголь");
  EXPECT_EQ(dlg.edName->text(), "пиво");
  EXPECT_TRUE(dlg.cbEmpty->isChecked()) << "shown as the inverse of leaving zero rests out";
  EXPECT_TRUE(dlg.rbAmount[1]->isChecked());
  EXPECT_TRUE(dlg.cbAlco->isEnabled()) << "kinds are free while \"Все товары\" is off";
  // Filling the controls from stored settings must not count as an edit, or closing an untouched
  // dialog would ask about saving.
  EXPECT_FALSE(dlg.IsModified());
  dlg.done(QDialog::Accepted);
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  // Read after the dialog is accepted, so the values have gone from the settings to the controls
  // and back.
  const TDocSettings r = dlg.Settings();
  EXPECT_EQ(r.GroupId, 7) << "the group is kept without choosing it again";
  EXPECT_EQ(r.Vid, "261");
  EXPECT_EQ(r.Name, "пиво");
  EXPECT_EQ(r.AmountVar, 1);
  EXPECT_EQ(QList<bool>(r.Flags, r.Flags + 5), QList<bool>({false, true, false, true, false}));
}

TEST_F(DocSettingsDialog, RefusalsKeepItOpen) {
  struct {
    // A pointer to member lets the table name the checkbox without an object; it is applied to dlg
    // inside the loop.
    QCheckBox* TFormDocSettings::*box;
    QString message;
  } cases[] = {{&TFormDocSettings::chbVid, "Не выбран вид алкогольной продукции!"},
               {&TFormDocSettings::cbGroup, "Не выбрана группа!"},
               {&TFormDocSettings::cbName, "Не указано наименование!"}};
  for (const auto& c : cases) {
    // One dialog serves all the cases, so default settings are loaded again each time to drop the
    // tick of the case before.
    dlg.SetUp("5", false, TDocSettings());
    // A refused done() leaves the result as it was. Setting it to Rejected first means that
    // Accepted could come only from this call.
    dlg.setResult(QDialog::Rejected);
    (dlg.*c.box)->setChecked(true);
    dlg.done(QDialog::Accepted);
    EXPECT_EQ(p.ui.LastText(), c.message);
    EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.message.toStdString();
  }
}

TEST_F(DocSettingsDialog, OnlyCorrectionsEditZeroRestsAndQuantities) {
  // Going from true to false on the same dialog also shows that SetUp disables again what it had
  // enabled.
  for (bool correction : {true, false}) {
    dlg.SetUp("", correction, TDocSettings());
    EXPECT_EQ(dlg.cbEmpty->isEnabled(), correction);
    EXPECT_EQ(dlg.rgAmount->isEnabled(), correction);
    // The dialog is never shown here, so isVisible() would be false in any case; isVisibleTo()
    // tells whether the group itself was hidden.
    EXPECT_TRUE(dlg.rgAmount->isVisibleTo(&dlg)) << "disabled, not hidden";
    EXPECT_FALSE(dlg.cbAlco->isEnabled()) << "\"Все товары\" on";
    EXPECT_FALSE(dlg.cbVid->isEnabled());
    EXPECT_FALSE(dlg.edName->isEnabled());
    dlg.cbName->setChecked(true);
    EXPECT_TRUE(dlg.edName->isEnabled());
  }
}

TEST_F(DocSettingsDialog, CloseAsksOnlyAfterAChange) {
  dlg.SetUp("5", true, TDocSettings());
  dlg.done(QDialog::Rejected);
  EXPECT_TRUE(p.ui.boxes.isEmpty());

  struct {
    int answer;  // 1 Да, 2 Нет, 3 Отмена
    // -1 is neither Accepted nor Rejected, so it survives only if done() did not close the dialog,
    // which is what "Отмена" must do.
    int result;
    int amountVar;
  } cases[] = {{3, -1, 0}, {2, QDialog::Rejected, 0}, {1, QDialog::Accepted, 2}};
  for (const auto& c : cases) {
    dlg.SetUp("5", true, TDocSettings());
    dlg.setResult(-1);
    // Moves the choice from the default 0 to 2. Only "Да" carries the 2 into Settings(); the other
    // two answers leave 0 there.
    dlg.rbAmount[2]->setChecked(true);
    // Queued before done(), which asks its question during the call.
    p.ui.answers = {c.answer};
    dlg.done(QDialog::Rejected);
    EXPECT_EQ(p.ui.LastText(), "Сохранить изменения?");
    EXPECT_EQ(dlg.result(), c.result) << c.answer;
    EXPECT_EQ(dlg.Settings().AmountVar, c.amountVar) << c.answer;
  }
}

}  // namespace
