// The documents journal filter dialog: its checks, the journal it gives
// against a small set of documents, persistence and the organisation switch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "refbooks/doc_journal.h"
#include "refbooks/forms/filterparams.h"
#include "support/test_env.h"

namespace {

void Exec(const QString& sql) { dm->ExecSQL(TSqlText(sql), true); }

class FilterParamsTest : public ::testing::Test {
 protected:
  // Subdivision 1 belongs to organisation 1 and subdivision 2 to organisation 2, while all the
  // documents belong to organisation 1. Document 1 has no subdivision and document 3 no supplier,
  // which gives the filters rows to leave out.
  void SetUp() override {
    Exec("INSERT INTO org (id, name, inn, kpp) VALUES (1, 'ООО Альфа', '7707083893', '770701001')");
    Exec("INSERT INTO org (id, name, inn) VALUES (2, 'ИП Бета', '500100732259')");
    Exec("INSERT INTO podr (id, org, name, kpp) VALUES (1, 1, 'Магазин', '770702002')");
    Exec("INSERT INTO podr (id, org, name, kpp) VALUES (2, 2, 'Ларёк', '')");
    Exec("INSERT INTO postav (id, name, inn) VALUES (1, 'Оптовик', '7707083893')");
    Exec("INSERT INTO postav (id, name, inn) VALUES (2, 'Завод', '500100732259')");
    Exec("INSERT INTO goods_group (id, name) VALUES (1, 'Пиво')");
    Exec("INSERT INTO goods (id, name, parent) VALUES (1, 'Пиво светлое', 1)");
    Exec("INSERT INTO goods (id, name) VALUES (2, 'Вода')");
    // id, tip, day in May 2024, podr, postav, goods
    const struct {
      int id, tip, day;
      // Text rather than numbers, so that NULL can be put into the statement as a bare word.
      const char *podr, *postav;
      int goods;
    } docs[] = {{1, 0, 1, "NULL", "1", 1}, {2, 4, 10, "1", "2", 2}, {3, 5, 20, "1", "NULL", 1}};
    for (const auto& d : docs) {
      Exec(QString("INSERT INTO doc (id, tip, date, org, podr, postav) VALUES (%1, %2, %3, 1, %4, %5)")
               .arg(d.id)
               .arg(d.tip)
               .arg(DateToUnix(QDate(2024, 5, d.day)))
               .arg(d.podr, d.postav));
      Exec(QString("INSERT INTO doc_table (doc, goods, amount) VALUES (%1, %2, 1)").arg(d.id).arg(d.goods));
    }
  }
  TTestProgram p;
};

TOrg Org(const QString& id) {
  TOrg o;
  dm->GetOrg(id, o);
  return o;
}

// Reads the journal through the dialog's own Filter(), so a wrong choice in the form shows up as
// wrong documents. The ids are sorted as strings, which makes the comparison independent of the
// journal's order and suits the one-digit ids used here.
QStringList Journal(const TFormFilterParams& d, int kind = 0) {
  TListQuery& q = dm->ListQuery("sqDoc");
  OpenDocJournal(q, kind, d.FilterOrg.ID, d.Filter());
  QStringList ids;
  for (q.First(); !q.Eof(); q.Next()) ids << q.FieldByName("id").AsString();
  ids.sort();
  return ids;
}

// A refresh of the open journal (after a save, a kind switch, a filter)
// runs its statement once, not once to reopen and once more to open.
TEST_F(FilterParamsTest, AnOpenJournalRefreshRunsItsStatementOnce) {
  // The same query object stays in use through all the cases, so each one after the first
  // refreshes a journal that is already open; the order of the table matters.
  TListQuery& q = dm->ListQuery("sqDoc");
  TDocJournalFilter on;
  on.FilterOn = true;
  on.FilterOrg = "1";
  on.cbFilterGoods = true;
  on.FilterGoodsId = "1";
  const struct {
    const char* what;
    int kind;
    TDocJournalFilter filter;
    // Goods 1 is in documents 1 and 3, so the filter leaves 2 rows. The last case has 0 because of
    // kind 2, which none of the documents belongs to, not because of a filter.
    int rows;
  } cases[] = {{"first open", 0, {}, 3}, {"refresh", 0, {}, 3}, {"kind switch", 1, {}, 1},
               {"filter on", 0, on, 2}, {"filter off", 2, {}, 0}};
  for (const auto& c : cases) {
    // The counter is cumulative, so only the difference around the call is compared.
    const quint64 before = dm->StatementsRun();
    OpenDocJournal(q, c.kind, "1", c.filter);
    EXPECT_EQ(dm->StatementsRun() - before, 1u) << c.what;
    EXPECT_EQ(q.RecordCount(), c.rows) << c.what;
  }
}

TEST_F(FilterParamsTest, TableOfChoicesAgainstTheJournal) {
  struct Case {
    const char* what;
    bool period = false;
    int podrLine = -1;  // cbPodr line: 0 the organisation, 1 "Магазин"
    QString goods, group, postav;
    // A position in cbTip, not the stored tip: position 3 finds document 3, whose tip is 5.
    int tipIndex = -1;
    QStringList ids;
  } cases[] = {
      {"nothing ticked: filter off", false, -1, "", "", "", -1, {"1", "2", "3"}},
      {"period 5..15 May", true, -1, "", "", "", -1, {"2"}},
      {"the organisation itself", false, 0, "", "", "", -1, {"1"}},
      {"subdivision", false, 1, "", "", "", -1, {"2", "3"}},
      {"goods", false, -1, "2", "", "", -1, {"2"}},
      {"group", false, -1, "", "1", "", -1, {"1", "3"}},
      {"supplier", false, -1, "", "", "1", -1, {"1"}},
      {"kind: other outgo", false, -1, "", "", "", 3, {"3"}},
      {"subdivision and group", false, 1, "", "1", "", -1, {"3"}},
  };
  for (const Case& c : cases) {
    // A new dialog restores what the previous one saved, so every case sets all the boxes and
    // values, the unticked ones too; otherwise choices would leak from case to case.
    TFormFilterParams d;
    d.SetOrg(Org("1"));
    // Shown first, so that isVisible() being false after the click proves that the button closed
    // the dialog.
    d.show();
    d.cbFilterPeriod->setChecked(c.period);
    // The dates are set in all the cases, though only the period case may be narrowed by them: of
    // days 1, 10 and 20 it keeps the 10th.
    d.DateEdit1->setDate(QDate(2024, 5, 5));
    d.DateEdit2->setDate(QDate(2024, 5, 15));
    d.cbFilterPodr->setChecked(c.podrLine >= 0);
    d.cbPodr->setCurrentIndex(c.podrLine);
    d.cbFilterGoods->setChecked(!c.goods.isEmpty());
    // The ids are assigned directly, in place of choosing from a list.
    d.FilterGoodsId = c.goods;
    d.cbFilterGroup->setChecked(!c.group.isEmpty());
    d.FilterGroupId = c.group;
    d.cbFilterPostav->setChecked(!c.postav.isEmpty());
    d.FilterPostavId = c.postav;
    d.cbFilterTip->setChecked(c.tipIndex >= 0);
    d.cbTip->setCurrentIndex(c.tipIndex);
    d.btnFilter->click();
    EXPECT_FALSE(d.isVisible()) << c.what;
    // Pressing the filter button with nothing ticked still closes the dialog, but leaves the
    // filter off.
    EXPECT_EQ(d.FilterOn, QString(c.what) != "nothing ticked: filter off") << c.what;
    EXPECT_EQ(Journal(d), c.ids) << c.what;
  }
}

TEST_F(FilterParamsTest, ChecksControlsAndRows) {
  TFormFilterParams d;
  d.SetOrg(Org("1"));
  // Set before show(), after which the supplier and kind rows are expected to be hidden.
  d.JournalKind = 2;
  d.show();
  // Sales: no supplier and no kind row.
  EXPECT_FALSE(d.cbFilterPostav->isVisible());
  EXPECT_FALSE(d.cbFilterTip->isVisible());
  // The organisation and its one subdivision; "Ларёк" belongs to organisation 2 and must not be
  // listed.
  ASSERT_EQ(d.cbPodr->count(), 2);
  EXPECT_EQ(d.cbPodr->itemText(0), "ООО Альфа КПП 770701001");
  EXPECT_EQ(d.cbTip->count(), 6);
  // Group and goods exclude each other: ticking either one unticks the other, tried here in both
  // directions.
  d.cbFilterGroup->setChecked(true);
  d.cbFilterGoods->setChecked(true);
  EXPECT_FALSE(d.cbFilterGroup->isChecked());
  EXPECT_TRUE(d.edGoods->isEnabled());
  EXPECT_FALSE(d.edGroup->isEnabled());
  d.cbFilterGroup->setChecked(true);
  EXPECT_FALSE(d.cbFilterGoods->isChecked());
  const struct {
    QCheckBox* box;
    QString message;
  } checks[] = {{d.cbFilterGroup, "Не выбрана группа!"},
                {d.cbFilterPodr, "Не выбрано подразделение!"},
                {d.cbFilterTip, "Не выбран тип!"},
                {d.cbFilterPostav, "Не выбран поставщик!"}};
  for (const auto& c : checks) {
    for (QCheckBox* b : d.findChildren<QCheckBox*>()) b->setChecked(false);
    // setChecked() works on hidden boxes as well, so the kind and supplier checks are reached even
    // in this journal, which does not show their rows.
    c.box->setChecked(true);
    // With no line selected, a ticked subdivision box has nothing to filter by and is refused.
    d.cbPodr->setCurrentIndex(-1);
    // Cleared so that LastText() can only be the message of this click, not one left by the case
    // before.
    p.ui.Clear();
    d.btnFilter->click();
    EXPECT_TRUE(d.isVisible()) << c.message.toStdString();
    EXPECT_EQ(p.ui.LastText(), c.message);
  }
  // "Отключить" keeps the choices.
  for (QCheckBox* b : d.findChildren<QCheckBox*>()) b->setChecked(false);
  d.cbFilterPodr->setChecked(true);
  d.cbPodr->setCurrentIndex(1);
  d.btnFilter->click();
  ASSERT_TRUE(d.FilterOn);
  d.show();
  // Switches off FilterOn alone: the tick and the subdivision id stay, ready for the filter to be
  // switched on again.
  d.btnFilter1->click();
  EXPECT_FALSE(d.FilterOn);
  EXPECT_TRUE(d.cbFilterPodr->isChecked());
  EXPECT_EQ(d.FilterPodrId, "1");
}

TEST_F(FilterParamsTest, PersistsAcrossARestartAndAnOrgSwitchResetsOnlyTheSubdivision) {
  {
    // The inner block destroys this dialog before the next is built, so whatever the second one
    // knows has come from storage.
    TFormFilterParams d;
    d.SetOrg(Org("1"));
    d.show();
    d.cbFilterPodr->setChecked(true);
    d.cbPodr->setCurrentIndex(1);
    d.cbFilterPostav->setChecked(true);
    d.FilterPostavId = "2";
    // The text is stored beside the id and must come back unchanged, including the space left at
    // its end by an empty КПП.
    d.edPostav->setText("Завод ИНН 500100732259 КПП ");
    d.cbFilterPeriod->setChecked(true);
    d.DateEdit1->setDate(QDate(2024, 5, 5));
    d.DateEdit2->setDate(QDate(2024, 5, 15));
    d.btnFilter->click();
    ASSERT_TRUE(d.FilterOn);
  }
  TFormFilterParams d;  // the next run
  // Checked before any SetOrg() or show(), so the constructor alone has restored the filter and
  // its organisation.
  EXPECT_TRUE(d.FilterOn);
  EXPECT_EQ(d.FilterOrg.ID, "1");
  EXPECT_EQ(d.FilterPodrId, "1");
  EXPECT_EQ(d.FilterPostavId, "2");
  EXPECT_TRUE(d.cbFilterPodr->isChecked());
  EXPECT_TRUE(d.cbFilterPostav->isChecked());
  EXPECT_EQ(d.DateEdit1->date(), QDate(2024, 5, 5));
  EXPECT_EQ(d.edPostav->text(), "Завод ИНН 500100732259 КПП ");
  // Subdivision 1 has documents 2 and 3; supplier 2 and the period 5 to 15 May both leave only
  // document 2.
  EXPECT_EQ(Journal(d), QStringList{"2"});
  d.SetOrg(Org("1"));  // the same organisation: nothing changes
  EXPECT_TRUE(d.cbFilterPodr->isChecked());
  // A subdivision belongs to one organisation, so its tick and id are dropped; the supplier and
  // the period do not depend on the organisation and stay.
  d.SetOrg(Org("2"));
  EXPECT_FALSE(d.cbFilterPodr->isChecked());
  EXPECT_TRUE(d.FilterPodrId.isEmpty());
  EXPECT_TRUE(d.cbFilterPostav->isChecked());
  EXPECT_TRUE(d.cbFilterPeriod->isChecked());
  EXPECT_EQ(d.FilterPostavId, "2");
  d.show();
  ASSERT_EQ(d.cbPodr->count(), 2);
  EXPECT_EQ(d.cbPodr->itemText(1), "Ларёк КПП ");
}

}  // namespace
