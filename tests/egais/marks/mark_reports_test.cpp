// The mark reports over a small hand-made set of marks: which marks are held
// and how they group, the movements of one mark, the receipt of marks.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "egais/marks/mark_reports.h"
#include "support/test_env.h"
#include "utm/utm_marks.h"

namespace {

// Nine marks over four form 2 ids, of which organisation 1 holds M1 to M4. The others are each
// left out for a reason of their own: another shop, no waybill row, sold, returned or lost.
class MarkReports : public ::testing::Test {
 protected:
  void SetUp() override {
    dm->ExecSQL("INSERT INTO org (id, name, uuid) VALUES (1, 'ООО Ромашка', randomblob(16)), "
                "(2, 'ООО Василек', randomblob(16))",
                true);
    // Two waybills of ours (the later one first by id) and one of another shop.
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, sender, sender_id, num, date) VALUES "
                   "(10, 1, 1, 'ООО Винторг', '010000000001', 'Т-2', %d), "
                   "(11, 1, 1, 'ООО Винторг', '010000000001', 'Т-1', %d), "
                   "(12, 2, 1, 'ООО Винторг', '010000000001', 'Т-3', %d), "
                   "(20, 1, 2, 'ООО Винторг', '010000000001', 'В-1', %d), "
                   "(21, 1, 2, 'ООО Ромашка', '030000000002', 'П-1', %d)",
                   {kDay2, kDay1, kDay1, kDay2, kDay2}, true);
    // FB-A leads to the earlier waybill and FB-B to the later one, though their ids run the other
    // way, so sorting by id would show. FB-X points at a waybill that does not exist.
    dm->ExecSQL("INSERT INTO utm_formb (id, ttn) VALUES ('FB-A', 11), ('FB-B', 10), ('FB-C', 12), ('FB-X', 999)", true);
    // alccode, form 2, mark
    const QList<QStringList> marks = {{"A1", "FB-B", "M1"}, {"A1", "FB-B", "M2"}, {"A1", "FB-A", "M3"},
                                      {"A2", "FB-A", "M4"}, {"A2", "FB-C", "M5"}, {"A2", "FB-X", "M6"},
                                      {"A1", "FB-A", "M7"}, {"A1", "FB-A", "M8"}, {"A1", "FB-A", "M9"}};
    for (const QStringList& m : marks) {
      // The same hashed id is the key in new_marks and in marks_f2 and in the three tables of
      // marks gone, so the reports can join on it.
      const qint64 id = MarkIdValue(m[2]);
      dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, \"%s\", \"%s\")",
                     {QString::number(id), m[2], m[0]}, true);
      dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f1, f2, alccode) VALUES (%s, \"F1-%s\", \"%s\", \"%s\")",
                     {QString::number(id), m[1], m[1], m[0]}, true);
    }
    // M7 sold, M8 returned, M9 lost: none of them is held.
    dm->ExecSQLFmt("INSERT INTO sold_marks (marka, cheque_id) VALUES (%s, 1)", {QString::number(MarkIdValue("M7"))}, true);
    dm->ExecSQLFmt("INSERT INTO returned_marks (marka, ttn_id) VALUES (%s, 1)", {QString::number(MarkIdValue("M8"))},
                   true);
    dm->ExecSQLFmt("INSERT INTO lost_marks (marka, f2) VALUES (%s, 'FB-A')", {QString::number(MarkIdValue("M9"))}, true);
  }
  // The report's lines below its header rows, cells joined by "|".
  static QStringList Lines(const TMarkReport& r) {
    QStringList out;
    // Starting at FixedRows skips the headings, so index 0 of the result is the first data row;
    // tests that look at r.Rows directly must add FixedRows.
    for (int i = r.FixedRows; i < r.Rows.size(); ++i) {
      QStringList cells;
      for (const TMarkReportCell& c : r.Rows[i]) cells << c.Text;
      out << cells.join('|');
    }
    return out;
  }
  static constexpr qint64 kDay1 = 1709251200;  // 01.03.2024
  static constexpr qint64 kDay2 = 1709337600;  // 02.03.2024
  TTestProgram p;
};

// Three levels are checked: product, form 2 with its waybill, mark. The counts add up: 1 in FB-A
// and 2 in FB-B make the 3 of A1.
TEST_F(MarkReports, RestsGroupByAlccodeThenByWaybillDate) {
  const QString t1 = "ООО Винторг ТТН № Т-1 от " + UnixToDateTimeText(kDay1);
  const QString t2 = "ООО Винторг ТТН № Т-2 от " + UnixToDateTimeText(kDay2);
  const TMarkReport r = MarkRestsReport("1", "", "", "");
  ASSERT_EQ(r.FixedRows, 3);
  EXPECT_EQ(r.Rows[0][2].Text, "Остаток");
  EXPECT_EQ(r.Rows[0][2].Rows, 2);
  EXPECT_EQ(r.Rows[1][1].Text, "Справка 2 ");
  EXPECT_EQ(r.Rows[2][0].Columns, 3);
  // The other shop's M5, M6 without a known waybill, and the sold, returned
  // and lost marks stay out; the earlier waybill's form 2 comes first.
  EXPECT_EQ(Lines(r), (QStringList{"|A1|3", t1 + "|FB-A|1", "M3||", t2 + "|FB-B|2", "M1||", "M2||", "|A2|1",
                                   t1 + "|FB-A|1", "M4||"}));
  // With three header rows, row 3 is the product line, row 4 the form 2 line and row 5 the first
  // mark.
  EXPECT_EQ(r.Rows[3][0].Style, TMarkCellStyle::SilverBold);
  EXPECT_EQ(r.Rows[3][2].Style, TMarkCellStyle::SilverBoldRight);
  EXPECT_EQ(r.Rows[4][1].Style, TMarkCellStyle::CreamBold);
  EXPECT_EQ(r.Rows[4][2].Style, TMarkCellStyle::CreamBoldRight);
  EXPECT_EQ(r.Rows[5][0].Columns, 3);

  struct Case {
    QString org, podr, alccode, form2;
    QStringList marks;
  };
  // The alccode is trimmed before use. Filters combine, so A2 with FB-B finds nothing, although
  // each of them alone has marks.
  const QList<Case> cases = {
      {"1", "", " A2 ", "", {"M4"}},
      {"1", "", "", "FB-B", {"M1", "M2"}},
      {"1", "", "A2", "FB-B", {}},
      {"2", "", "", "", {"M5"}},
      {"1", "7", "", "", {}},  // a subdivision has none of the organisation's marks
  };
  for (const Case& c : cases) {
    QStringList got;
    const TMarkReport f = MarkRestsReport(c.org, c.podr, c.alccode, c.form2);
    // Only mark lines end in two bars, as the group lines end in a count. Cutting those two
    // characters leaves the mark itself.
    for (const QString& line : Lines(f))
      if (line.endsWith("||")) got << line.chopped(2);
    EXPECT_EQ(got, c.marks) << c.alccode.toStdString() << " " << c.form2.toStdString();
  }
}

// The filter gets all held marks in one call, in report order, and edits the list in place. Its
// return value decides whether the edited list is used.
TEST_F(MarkReports, TheModulesFilterCutsTheRestsAndAFailedOneCutsNothing) {
  QStringList asked;
  const TMarkReport cut = MarkRestsReport("1", "", "", "", [&](QStringList& marks) {
    asked = marks;
    marks.removeAll("M1");
    return true;
  });
  EXPECT_EQ(asked, (QStringList{"M3", "M1", "M2", "M4"}));
  // Dropping M1 lowers both levels: A1 from 3 to 2 and FB-B from 2 to 1. Index 3 is the FB-B line,
  // after the A1 line, the FB-A line and M3.
  EXPECT_EQ(Lines(cut)[0], "|A1|2");
  EXPECT_EQ(Lines(cut)[3].section('|', 2), "1");
  EXPECT_FALSE(Lines(cut).contains("M1||"));

  const TMarkReport kept = MarkRestsReport("1", "", "", "", [](QStringList& marks) {
    marks.clear();  // what a broken answer might leave behind
    return false;
  });
  // A false result must discard the emptied list, so the report equals the one made without a
  // filter.
  EXPECT_EQ(Lines(kept), Lines(MarkRestsReport("1", "", "", "")));
}

// The first four lines of the report are the same in each case; the last line tells how the mark
// left. Each kind of document is tried with its row present, giving number and date, and with the
// row gone, giving the kind alone.
TEST_F(MarkReports, MovementsOfAMarkEachWayOut) {
  dm->ExecSQL("INSERT INTO utm_cheque (id, org, num, date) VALUES (1, 1, '15', 1709424000)", true);
  dm->ExecSQL("INSERT INTO utm_tts (id, org, vid, num, date) VALUES (3, 1, 3, '8', 1709424000)", true);
  dm->ExecSQL("INSERT INTO utm_mu (id, org, vid, num, date) VALUES (4, 1, 1, '9', 1709424000)", true);
  const QString m1 = QString::number(MarkIdValue("M1"));
  // The texts are pasted as the values of one insert, in the column order noted here. A null
  // pointer means that no row is written, so with both null the mark is still held.
  struct Case {
    const char* sold;      // cheque_id, awr_id, mu_id
    const char* returned;  // ttn_id, ttnr_id, act_id
    QString last;
  };
  // Waybills 20 and 21 are both outgoing. Number 20 names the supplier as its sender and reads as
  // a return, while 21 names ООО Ромашка, which is organisation 1 itself, and reads as a move.
  const QList<Case> cases = {
      {"1, NULL, NULL", nullptr, "Выбыл:|Чек № 15 от 03.03.2024"},
      {"2, NULL, NULL", nullptr, "Выбыл:|Чек"},  // the cheque row was deleted
      {"NULL, 3, NULL", nullptr, "Выбыл:|Списание из 2 регистра № 8 от 03.03.2024"},
      {"NULL, 5, NULL", nullptr, "Выбыл:|Списание из 2 регистра"},
      {"NULL, NULL, 4", nullptr, "Выбыл:|Списание № 9 от 03.03.2024"},
      {"NULL, NULL, 6", nullptr, "Выбыл:|Списание"},
      {nullptr, "1, NULL, NULL", "ТТН отвергнута|"},
      {nullptr, "NULL, NULL, 2", "Отправлен акт расхождений|"},
      {nullptr, "NULL, 20, NULL", "Возвращен:|ТТН № В-1 от 02.03.2024"},
      {nullptr, "NULL, 21, NULL", "Перемещен:|ТТН № П-1 от 02.03.2024"},
      {nullptr, "NULL, 22, NULL", "Возвращен|"},
      {nullptr, nullptr, "Справка 2:|FB-B"},  // held: nothing more
  };
  for (const Case& c : cases) {
    // Both tables are cleared for M1, so that one case's way out does not mix with the next.
    dm->ExecSQL("DELETE FROM sold_marks WHERE marka=" + m1, true);
    dm->ExecSQL("DELETE FROM returned_marks WHERE marka=" + m1, true);
    if (c.sold)
      dm->ExecSQL("INSERT INTO sold_marks (marka, cheque_id, awr_id, mu_id) VALUES (" + m1 + ", " + c.sold + ")", true);
    if (c.returned)
      dm->ExecSQL("INSERT INTO returned_marks (marka, ttn_id, ttnr_id, act_id) VALUES (" + m1 + ", " + c.returned + ")",
                  true);
    // Typed in the Russian layout and lower case, as a keyboard may give it.
    const QStringList lines = Lines(MarkMovementsReport(QStringLiteral(" ь1 ")));
    // The lines are indexed below, so a short report has to end the test here.
    ASSERT_GE(lines.size(), 4);
    // The letter ь shares a key with M, so the padded " ь1 " has to be trimmed, converted and
    // raised to M1 before the lookup.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Марка:|M1", "alccode:|A1",
                                            "Поступил:|ООО Винторг ТТН № Т-2 от " + UnixToDateTimeText(kDay2),
                                            "Справка 2:|FB-B"}));
    EXPECT_EQ(lines.last(), c.last) << c.last.toStdString();
  }
  const TMarkReport unknown = MarkMovementsReport("NOSUCH");
  EXPECT_EQ(Lines(unknown), (QStringList{"Марка:|NOSUCH", "Нет информации об этой марке|"}));
  EXPECT_EQ(unknown.Rows[1][0].Columns, 2);
  // A blank mark gives no rows at all, while an unknown one still gives its text and a notice.
  EXPECT_TRUE(MarkMovementsReport("  ").Rows.isEmpty());
}

// Receipt looks at what came in, so all nine marks count: the sold, returned and lost ones, the
// other shop's M5 and M6 without a waybill.
TEST_F(MarkReports, ReceiptListsEveryOrganisationsMarks) {
  const TMarkReport all = MarkReceiptReport("", "");
  EXPECT_EQ(all.FixedRows, 1);
  EXPECT_EQ(Lines(all).size(), 9);
  EXPECT_EQ(Lines(MarkReceiptReport("A2", "")),
            (QStringList{"M4|A2|F1-FB-A|FB-A", "M5|A2|F1-FB-C|FB-C", "M6|A2|F1-FB-X|FB-X"}));
  EXPECT_EQ(Lines(MarkReceiptReport("A1", "FB-B")), (QStringList{"M1|A1|F1-FB-B|FB-B", "M2|A1|F1-FB-B|FB-B"}));
}

// Each id is held through two marks, FB-A by M3 and M4, FB-B by M1 and M2, and still appears once.
// FB-C and FB-X stay out for the same reasons as in the rests.
TEST_F(MarkReports, HeldFormTwoIdsOncePerId) {
  EXPECT_EQ(HeldMarkForm2Ids("1", ""), (QStringList{"FB-A", "FB-B"}));
}

}  // namespace
