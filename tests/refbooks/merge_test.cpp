// Merging duplicates: every reference moves to the kept item, the rests add
// up, and a merge that fails halfway leaves the database as it was.
#include "refbooks/merge.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "refbooks/doc_save.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/merge.h"
#include "refbooks/rests.h"
#include "support/ledger_rows.h"
#include "support/test_env.h"

namespace {

constexpr qint64 kBase = 1704067200;  // 01.01.2024
// Midnight k days after kBase, in seconds: Day(1) is 1704153600. None of the dates is 0, the value
// that marks the current rests in the ledger.
qint64 Day(int k) { return kBase + qint64(k) * 86400; }

// Reads a single value as text, so counts are compared with "0" or "1" and not with numbers.
QString First(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }

// Every row of every table, as text.
QStringList DumpAll() {
  // Each line starts with its table name and both queries are ordered, so two dumps of an
  // unchanged database compare equal. Ordering by rowid needs every table to have one.
  QStringList out;
  TQueryPtr tables = dm->OpenSQL(TSqlText("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
  for (tables->First(); !tables->Eof(); tables->Next()) {
    const QString t = tables->Field(0).AsString();
    TQueryPtr rows = dm->OpenSQL(TSqlText("SELECT * FROM " + t + " ORDER BY rowid"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
      QStringList cells{t};
      // NULL gets its own mark; without it, a merge that turned NULL into an empty string would
      // not show in the comparison.
      for (int c = 0; c < rows->FieldCount(); ++c)
        cells << (rows->Field(c).IsNull() ? QStringLiteral("<null>") : rows->Field(c).AsString());
      out << cells.join('|');
    }
  }
  return out;
}

// SQLite's check scans the stored rows themselves, so it finds dangling references even when
// enforcement was off while they were written. Column 0 is the table holding the bad row, which is
// enough to name it in a failure.
QStringList ForeignKeyViolations() {
  QStringList out;
  TQueryPtr q = dm->OpenSQL(TSqlText("PRAGMA foreign_key_check"));
  for (q->First(); !q->Eof(); q->Next()) out << q->Field(0).AsString();
  return out;
}

// Current rests as "podr:goods=amount".
QStringList CurrentRests() {
  // SQLite sorts NULL first, so rests without a subdivision, shown as "-", lead the list. Zero
  // amounts are left out: goods bought and fully sold do not appear, and a test that wants no row
  // at all has to count rows itself.
  QStringList out;
  TQueryPtr q = dm->OpenSQL(TSqlText(
      "SELECT IFNULL(podr,'-'), goods, amount FROM rests WHERE date=0 AND amount<>0 ORDER BY podr, goods"));
  for (q->First(); !q->Eof(); q->Next())
    out << QString("%1:%2=%3").arg(q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString());
  return out;
}

// Seeds a small set of reference rows where id 2 duplicates id 1 among goods, producers and
// suppliers. Documents are added by each test.
class MergeTest : public ::testing::Test {
 protected:
  // Besides the framework, the looping tests call this by hand after creating another
  // TTestProgram. It inserts fixed ids, so it has to run against an empty database.
  void SetUp() override {
    CreateRestsIndexes(*dm);
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Орг')", false);
    dm->ExecSQL("INSERT INTO podr (id, org, name, kpp, fsrar_id) VALUES (1, 1, 'Магазин 1', '111', 'F1'), "
                "(2, 1, 'Магазин 2', '222', 'F2'), (3, 1, 'Магазин 3', '333', 'F3')",
                false);
    dm->ExecSQL("INSERT INTO proizv (id, name, inn, kpp) VALUES (1, 'Завод', '7700000001', '770001001'), "
                "(2, 'Завод (дубль)', '7700000002', '770001002')",
                false);
    dm->ExecSQL("INSERT INTO postav (id, name, inn, kpp) VALUES (1, 'Опт', '5000000001', '500001001'), "
                "(2, 'Опт (дубль)', '5000000002', '500001002')",
                false);
    // Goods 1 and 2 differ in each field a merge has to settle: only 1 has a barcode and an
    // alcohol code, the prices are 50 and 100, and not_alco is opposite. Goods 3 has no producer
    // and serves as a bystander.
    dm->ExecSQL("INSERT INTO goods (id, name, proizv, barcode, alccode, price, not_alco) VALUES "
                "(1, 'Вино', 1, '4600000000001', '0000000000000000001', '50', 0), "
                "(2, 'Вино (дубль)', 2, '', NULL, '100', 1), (3, 'Сок', NULL, '4600000000003', NULL, '', 1)",
                true);
  }

  // Goes through SaveDocument, not plain inserts, so the rests ledger is filled along with the
  // document. The id is read back from the record after saving. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  QString Doc(int tip, const QString& podr, int day, QVector<TDocLine> lines, const QString& podrPol = QString()) {
    TDocRecord d;
    d.tip = tip;
    d.podr = podr;
    d.podrPol = podrPol;
    d.date = Day(day);
    d.lines = std::move(lines);
    EXPECT_TRUE(SaveDocument(d, nullptr));
    return d.id;
  }

  TTestProgram p;
};

TEST_F(MergeTest, GoodsMergeSumsRestsAndMovesEveryReference) {
  // In subdivision 1 the correction replaces the purchased 5 and 3 with 4 and 6, and the sale then
  // leaves 3 and 6. Subdivision 2 ends with 7 - 2.5 = 4.5 of goods 1 only, and the purchase
  // without a subdivision has goods 2 only, so summing, moving and leaving alone are all covered.
  Doc(DocPurchase, "1", 1, {{1, 5}, {2, 3}});
  TDocLine c1(1, 4), c2(2, 6);
  c1.sum = QStringLiteral("40");
  c2.sum = QStringLiteral("нет");  // not a number: counts as 0
  const QString corr = Doc(DocCorrection, "1", 2, {c1, c2});
  Doc(DocSale, "1", 3, {{1, 1}});
  Doc(DocPurchase, "2", 1, {{1, 7}});
  Doc(DocSale, "2", 2, {{1, 2.5}});
  Doc(DocPurchase, "", 1, {{2, 1}});
  // "Цвет" is set on both goods and "Страна" only on the duplicate: the first tests a conflict,
  // the second a plain move.
  dm->ExecSQL("INSERT INTO goods_rekv (goods, name, value) VALUES (1, 'Цвет', 'красный'), "
              "(1, 'Страна', 'Франция'), (2, 'Цвет', 'белый')",
              false);
  dm->ExecSQL("INSERT INTO storno (goods, goods_id) VALUES ('Вино', '1')", true);
  // Fixes the starting rests, so a later mismatch can be blamed on the merge and not on the saved
  // documents.
  ASSERT_EQ(CurrentRests(), (QStringList{"-:2=1", "1:1=3", "1:2=6", "2:1=4.5"}));

  // The first id disappears, the second is kept.
  MergeGoodsRows("1", "2");
  dm->Commit();

  // 3 + 6 = 9 in subdivision 1. In subdivision 2 the 4.5 is renamed to goods 2, which had no row
  // there.
  EXPECT_EQ(CurrentRests(), (QStringList{"-:2=1", "1:2=9", "2:2=4.5"}));
  // Counts rows of every date and amount, since CurrentRests would hide dated or zero rows left
  // under the old goods.
  EXPECT_EQ(First("SELECT COUNT(*) FROM rests WHERE goods=1"), "0");
  // The ledger's rows moved with the lines: no place waits for a rebuild.
  EXPECT_EQ(First("SELECT COUNT(*) FROM rests_stale"), "0");
  // The merged ledger agrees with one rebuilt from the documents.
  RebuildAllRests();
  // The rebuild starts from the merged correction: 4 + 6 = 10 on day 2, less 1 sold on day 3,
  // gives the same 9.
  EXPECT_EQ(CurrentRests(), (QStringList{"-:2=1", "1:2=9", "2:2=4.5"}));
  // The correction keeps one line of the kept goods with the summed amount and sum.
  TQueryPtr lines = dm->OpenSQL(TSqlText("SELECT goods, amount, sum FROM doc_table WHERE doc=" + corr));
  // Fatal, because the field reads below need a row to stand on.
  ASSERT_EQ(lines->RecordCount(), 1);
  EXPECT_EQ(lines->Field(0).AsString(), "2");
  EXPECT_DOUBLE_EQ(lines->Field(1).AsFloat(), 10);
  EXPECT_EQ(lines->Field(2).AsString(), "40");
  EXPECT_EQ(First("SELECT COUNT(*) FROM doc_table WHERE goods=1"), "0");
  EXPECT_EQ(First("SELECT COUNT(*) FROM goods WHERE id=1"), "0");
  // Barcode, alcohol code and price: the first non-empty, the older row first.
  EXPECT_EQ(First("SELECT barcode || '|' || alccode || '|' || price FROM goods WHERE id=2"),
            "4600000000001|0000000000000000001|50");
  // On the conflict the kept goods' value wins, so "белый" stays, while the missing "Страна" is
  // taken over.
  EXPECT_EQ(First("SELECT group_concat(name || '=' || value, ',') FROM "
                  "(SELECT name, value FROM goods_rekv WHERE goods=2 ORDER BY name)"),
            "Страна=Франция,Цвет=белый");
  EXPECT_EQ(First("SELECT COUNT(*) FROM goods_rekv WHERE goods=1"), "0");
  EXPECT_EQ(First("SELECT goods_id FROM storno"), "2");
  EXPECT_TRUE(ForeignKeyViolations().isEmpty());
}

// After a goods merge the kept goods' rests, checkpoints and snapshots are
// those a rebuild from the documents makes, whichever goods had a
// correction: a correction absorbs the movements before it of both goods.
TEST_F(MergeTest, GoodsMergeLeavesTheRestsARebuildMakes) {
  // In each case adding up the two current rests would give a wrong answer. In the first, the
  // goods end at 40 and 18, but the merged goods is set to 30 on day 5 and gains 14 on day 7, so a
  // rebuild gives 44 and not 58.
  const struct {
    const char* what;
    std::function<void()> docs;  // goods 2 merges into goods 1
  } kCases[] = {
      {"the kept goods counted, the duplicate moved before",
       [this] {
         Doc(DocPurchase, "1", 1, {{2, 20}});
         Doc(DocSale, "1", 3, {{2, 6}});
         Doc(DocCorrection, "1", 5, {{1, 30}});
         Doc(DocPurchase, "1", 7, {{1, 10}, {2, 4}});
       }},
      {"the duplicate counted, the kept goods moved before",
       [this] {
         // The correction sets the merged goods to 3, dropping the earlier 12, and the sales of 2
         // and 1 bring it to exactly 0.
         Doc(DocPurchase, "1", 1, {{1, 12}});
         Doc(DocCorrection, "1", 4, {{2, 3}});
         Doc(DocSale, "1", 6, {{1, 2}, {2, 1}});
       }},
      {"both counted on other days",
       [this] {
         // The later correction wins: 4 on day 3, 8 on day 6, then 7 after the sale, where the
         // separate rests would add up to 11.
         Doc(DocPurchase, "1", 1, {{1, 5}, {2, 9}});
         Doc(DocCorrection, "1", 3, {{1, 4}});
         Doc(DocCorrection, "1", 6, {{2, 8}});
         Doc(DocSale, "1", 7, {{1, 1}});
       }},
      {"a transfer into a place where the kept goods is counted",
       [this] {
         // The 5 transferred on day 2 reaches subdivision 1 before its correction to 7, so the
         // merged rest there is 7 and not 12. Subdivision 2 keeps 10.
         Doc(DocPurchase, "2", 1, {{2, 15}});
         Doc(DocTransfer, "2", 2, {{2, 5}}, "1");
         Doc(DocCorrection, "1", 4, {{1, 7}});
         Doc(DocPurchase, "", 5, {{1, 2}, {2, 3}});
       }},
  };
  const QStringList places = {"", "1", "2"};
  // The dates fall before, between and after the corrections; Day(8) is later than every document
  // in the cases.
  const std::vector<qint64> dates = {Day(2), Day(4), Day(5), Day(8)};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own database, and it has to exist before SetUp fills it.
    TTestProgram fresh;
    SetUp();
    c.docs();
    // Snapshots of a report before the merge.
    RecalcSnapshots("1", places, dates, "");
    dm->Commit();
    MergeGoodsRows("2", "1");
    dm->Commit();
    RecalcSnapshots("1", places, dates, "");
    // Taken before the rebuild, which rewrites the ledger. Snapshots are recalculated the same way
    // on both sides, so a difference comes from the merge.
    const QString merged = LedgerAsOf(dates);
    RebuildAllRests();
    RecalcSnapshots("1", places, dates, "");
    EXPECT_EQ(merged.toStdString(), LedgerAsOf(dates).toStdString());
    EXPECT_EQ(First("SELECT COUNT(*) FROM rests WHERE goods=2"), "0");
  }
}

// A subdivision (the organisation itself when the new id is empty) takes
// over every row of the old one.
TEST_F(MergeTest, EveryReferenceMovesToTheKeptRow) {
  struct Case {
    const char* target;  // the referenced table
    QString oldId, newId;
    std::function<void(const QString&, const QString&)> merge;
    QStringList extra;  // references the schema does not declare: "table.column"
  };
  const QList<Case> cases = {
      {"proizv", "2", "1", MergeProizvRows, {}},
      {"postav", "2", "1", MergePostavRows, {}},
      {"podr", "3", "1", MergePodrRows, {"unreg_marks.podr", "rmk_net.podr", "doc.podr_pol"}},
      {"podr", "3", "", MergePodrRows, {"unreg_marks.podr", "rmk_net.podr", "doc.podr_pol"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2 -> %3").arg(c.target, c.oldId, c.newId).toStdString());
    TTestProgram fresh;
    SetUp();
    // One row per referring column, holding the duplicate.
    QStringList refs = c.extra;
    // The referring columns are read from the schema, so a foreign key added later is tested
    // without touching this list.
    TQueryPtr tables = dm->OpenSQL(TSqlText("SELECT name FROM sqlite_master WHERE type='table'"));
    for (tables->First(); !tables->Eof(); tables->Next()) {
      const QString t = tables->Field(0).AsString();
      TQueryPtr fk = dm->OpenSQL(TSqlText("PRAGMA foreign_key_list(" + t + ")"));
      // The target's references to itself are skipped; rows are planted only in other tables.
      for (fk->First(); !fk->Eof(); fk->Next())
        if (fk->FieldByName("table").AsString() == QLatin1String(c.target) && t != QLatin1String(c.target))
          refs << t + "." + fk->FieldByName("from").AsString();
    }
    int marka = 1;
    for (const QString& ref : refs) {
      const QString t = ref.section('.', 0, 0), col = ref.section('.', 1);
      // unreg_marks also needs its marka filled, with a new number for each row. The statement
      // becomes "(marka, podr) VALUES (1, 3)" there and just "(podr) VALUES (3)" for rmk_net.
      const QString key = (t == "unreg_marks") ? "marka, " : QString();
      dm->ExecSQL(TSqlText("INSERT INTO " + t + " (" + key + col + ") VALUES (" +
                           (key.isEmpty() ? QString() : QString::number(marka++) + ", ") + c.oldId + ")"),
                  false);
    }
    if (QLatin1String(c.target) == "podr") {
      // Both subdivisions hold goods 3, so a move to subdivision 1 has to add 5 and 2, while a
      // move to the organisation has to keep them apart.
      Doc(DocPurchase, "3", 1, {{3, 5}});
      Doc(DocPurchase, "1", 1, {{3, 2}});
      // Settings naming the subdivision: a listed register's, the documents
      // filter's; an unrelated "3" stays.
      dm->ExecSQL(TSqlText("INSERT INTO settings (section, subsection, name, value) VALUES "
                           "('FR', 'Касса 1', 'PODR_ID', '3'), ('FormFilterParams', '', 'podr_id', '3'), "
                           "('FormFilterParams', '', 'tip', '3')"),
                  false);
    }
    dm->Commit();

    c.merge(c.oldId, c.newId);
    dm->Commit();

    EXPECT_EQ(First(QString("SELECT COUNT(*) FROM %1 WHERE id=%2").arg(c.target, c.oldId)), "0");
    for (const QString& ref : refs) {
      const QString t = ref.section('.', 0, 0), col = ref.section('.', 1);
      SCOPED_TRACE(ref.toStdString());
      EXPECT_EQ(First("SELECT COUNT(*) FROM " + t + " WHERE " + col + "=" + c.oldId), "0");
      if (t == "decl_podr") continue;  // the old subdivision leaves the declaration
      // An empty new id is stored as NULL in the referring column, and NULL has to be tested with
      // IS NULL because "=" does not match it.
      const QString kept = c.newId.isEmpty() ? col + " IS NULL" : col + "=" + c.newId;
      EXPECT_NE(First("SELECT COUNT(*) FROM " + t + " WHERE " + kept), "0");
    }
    if (QLatin1String(c.target) == "podr") {
      EXPECT_EQ(CurrentRests(), c.newId.isEmpty() ? (QStringList{"-:3=5", "1:3=2"}) : (QStringList{"1:3=7"}));
      // Moving to the organisation leaves an empty setting value, so the expected text is then
      // "PODR_ID= podr_id= tip=3". Upper case sorts before lower case, which puts PODR_ID first.
      EXPECT_EQ(First("SELECT group_concat(name || '=' || value, ' ') FROM (SELECT * FROM settings WHERE "
                      "section IN ('FR', 'FormFilterParams') ORDER BY name)"),
                "PODR_ID=" + c.newId + " podr_id=" + c.newId + " tip=3");
    }
    EXPECT_TRUE(ForeignKeyViolations().isEmpty()) << ForeignKeyViolations().join(',').toStdString();
  }
}

// A statement near the end of each merge is refused: the database keeps
// every row as it was, nothing waits for a commit, and the user is told.
TEST_F(MergeTest, FailedMergeChangesNothing) {
  Doc(DocPurchase, "1", 1, {{1, 5}, {2, 3}});
  Doc(DocPurchase, "3", 1, {{1, 2}});
  Doc(DocCorrection, "2", 2, {{1, 4}, {2, 1}});
  // These rows give the merges dependent data to move before the refused statement, so there is
  // something to undo.
  dm->ExecSQL("INSERT INTO goods_rekv (goods, name, value) VALUES (1, 'Цвет', 'красный')", false);
  dm->ExecSQL("INSERT INTO postav_lic (postav, ser) VALUES (2, 'Л-1')", false);
  dm->ExecSQL("INSERT INTO upd (org, podr) VALUES (1, 3)", true);
  struct Case {
    const char* trigger;
    std::function<bool()> run;
    const char* prefix;
  };
  // The cases share one database and run in turn, which works only because each failed merge
  // restores it for the next.
  const QList<Case> cases = {
      {"BEFORE UPDATE ON goods", [] { return RunMerge(MergeKindGoods, "1", "2"); }, "Не удалось произвести замену:"},
      {"BEFORE DELETE ON proizv", [] { return RunMerge(MergeKindProizv, "2", "1"); }, "Не удалось произвести замену:"},
      {"BEFORE DELETE ON postav", [] { return RunMerge(MergeKindPostav, "2", "1"); }, "Не удалось произвести замену:"},
      // After the rests were rebuilt: they come back too.
      {"BEFORE DELETE ON podr", [] { return RunMergePodr("3", "1"); }, "Не удалось произвести перенос:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    // ABORT undoes just the refused statement and leaves the transaction open, so the merge's
    // earlier changes disappear only if the merge itself rolls back.
    dm->ExecSQL(TSqlText(QString("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'отказ'); END").arg(c.trigger)),
                true);
    const QStringList before = DumpAll();
    // Drops the texts of the previous case, so LastText below belongs to this merge.
    p.ui.Clear();
    p.ui.answers = {1};  // Да to the warning
    EXPECT_FALSE(c.run());
    EXPECT_TRUE(p.ui.LastText().startsWith(QString::fromUtf8(c.prefix))) << p.ui.LastText().toStdString();
    // The trigger's own message has to reach the user, not just the general prefix.
    EXPECT_TRUE(p.ui.LastText().contains("отказ"));
    EXPECT_EQ(DumpAll(), before);
    dm->ExecSQL(TSqlText("DROP TRIGGER refuse"), true);
  }
  // Without the refusal the same merge goes through once Да is answered.
  p.ui.answers = {2};
  EXPECT_FALSE(RunMergePodr("3", "1"));
  EXPECT_EQ(First("SELECT COUNT(*) FROM podr WHERE id=3"), "1");
  p.ui.answers = {1};
  EXPECT_TRUE(RunMergePodr("3", "1"));
  EXPECT_EQ(First("SELECT podr FROM upd"), "1");
  EXPECT_FALSE(dm->InTransaction() && dm->PendingCommit);
}

TEST_F(MergeTest, GoodsDialogChecksTheChoice) {
  // Takes the place of the modal loop: the lambda drives the form and returns its result as the
  // user's choice. Checks run in done(), which leaves the result at Rejected when it refuses to
  // close.
  DialogExec = [](QDialog& d) {
    auto& f = static_cast<TFormMerge&>(d);
    f.setResult(QDialog::Rejected);  // the dialog is reused
    f.show();
    EXPECT_EQ(f.EditOld->text(), "Вино");
    f.MergeNewId = f.MergeOldId;
    f.done(QDialog::Accepted);  // the same item twice
    EXPECT_EQ(f.result(), QDialog::Rejected);
    // Goods 1 is alcohol and goods 2 is not, so the form offers to swap them. After the swap the
    // old id is 2 and the kept one 1, and the next accept passes without a question.
    f.MergeNewId = "2";
    f.done(QDialog::Accepted);  // alcohol into non-alcohol: Да swaps and stays
    EXPECT_EQ(f.MergeOldId, "2");
    EXPECT_EQ(f.EditNew->text(), "Вино");
    f.done(QDialog::Accepted);
    return f.result();
  };
  p.ui.answers = {1, 1, 1};  // the message, the swap, the warning
  EXPECT_TRUE(MergeGoods("1"));
  // The hook outlives this test, so the normal execution is put back for whatever opens a dialog
  // next.
  DialogExec = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Значения совпадают!",
                                       "Данные об алкогольной продукции будут потеряны! Возможно, стоит поменять "
                                       "товары местами?",
                                       "Внимание! Замена будет произведена во всех документах. Отменить операцию "
                                       "будет невозможно. Продолжить?"}));
  // Goods 1 survives although it was the one passed in as the duplicate, which proves the swap
  // reached the merge.
  EXPECT_EQ(First("SELECT group_concat(id) FROM goods WHERE id IN (1, 2)"), "1");
}

TEST_F(MergeTest, SubdivisionDialogListsTheOrganisationFirst) {
  TPodrList list;
  list.Load("1");
  QStringList items;
  DialogExec = [&](QDialog& d) {
    auto& f = static_cast<TFormMergePodr&>(d);
    f.setResult(QDialog::Rejected);  // the dialog is reused
    f.show();
    for (int i = 0; i < f.cbPodr->count(); ++i) items << f.cbPodr->itemText(i);
    EXPECT_EQ(f.Edit1->text(), "Магазин 3 КПП 333 FSRAR_ID F3");
    // Index 0 is the organisation, so index 3 is subdivision 3 itself, the one being merged, and
    // the form has to refuse it.
    f.cbPodr->setCurrentIndex(3);
    f.done(QDialog::Accepted);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    f.cbPodr->setCurrentIndex(0);
    f.done(QDialog::Accepted);
    return f.result();
  };
  p.ui.answers = {1, 1};  // the message, the warning
  EXPECT_TRUE(MergePodr(list, "3"));
  // The lambda above holds references to this test's locals and must not stay installed after they
  // are gone.
  DialogExec = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(items, (QStringList{"Орг КПП  FSRAR_ID ", "Магазин 1 КПП 111 FSRAR_ID F1",
                                "Магазин 2 КПП 222 FSRAR_ID F2", "Магазин 3 КПП 333 FSRAR_ID F3"}));
  EXPECT_EQ(p.ui.Texts().first(), "Подразделения совпадают!");
  // Subdivision 3 went into the organisation, which has no row in podr, so the first two remain.
  EXPECT_EQ(First("SELECT COUNT(*) FROM podr"), "2");
}

}  // namespace
