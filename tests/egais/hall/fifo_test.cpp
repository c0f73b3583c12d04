// The form-2 ids of a return, first in, first out, from the accepted
// transfers of the trading hall.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/datamodule.h"
#include "core/errors.h"
#include "egais/hall/fifo.h"
#include "services/show_messages.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// The codes differ in their last two digits, 45 and 90, which is all that Text prints of them.
const QString kA = "0000000000012345", kB = "0000000000067890";

// One position of a stored transfer.
struct TPos {
  // The quantity is text so that a case can store one that is no number.
  QString alccode, f2, quantity;
};
// A transfer (kind 0 to the hall, 1 back) on day of March 2024.
struct TTransfer {
  int kind, day, status;
  QList<TPos> positions;
};

// Each test builds a history of transfers in the database with Store, runs the filling over some
// lines and compares the outcome, condensed by Text.
class Reg2Fifo : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtmRegisterNodes();
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    utm.FsrarId = "030000194005";
    ClearMessages();
  }
  void Store(const QList<TTransfer>& history) {
    for (const TTransfer& t : history) {
      TUtmGridRows grid;
      for (const TPos& p : t.positions) grid.append({"1", "", "", "", "1", p.f2, p.alccode});
      QString id;
      // A fatal failure here only leaves Store; the calling test goes on and fails at its own
      // checks.
      ASSERT_TRUE(utm.SaveTransfer(id, t.kind, "1", QDateTime(QDate(2024, 3, t.day), QTime()), "", grid, ""));
      // The quantity as stored, readable or not.
      QByteArray data = dm->GetFirstValueFmt("SELECT data FROM utm_tts WHERE id=%s", {id}, "").toUtf8();
      qsizetype at = 0;
      for (const TPos& p : t.positions) {
        // Each position was saved with a quantity of 1, written as 1.0000. The 9 skips the length
        // of "Quantity>", so the replacement covers just the six characters of the number, and the
        // next search starts behind this tag and finds the following position.
        at = data.indexOf("Quantity>1.0000<", at) + 9;
        data.replace(at, 6, p.quantity.toUtf8());
      }
      dm->ExecSQLFmt("UPDATE utm_tts SET data=%s, status=%d WHERE id=%s", {SqlArg::Blob(data), t.status, id}, true);
    }
  }
  static QString Text(const QList<QStringList>& rows) {
    QStringList out;
    // Prints number, quantity, lot and the end of the product code. A line without a lot shows two
    // spaces in a row, as in "1 3  45".
    for (const QStringList& r : rows) out << r.value(0) + " " + r.value(4) + " " + r.value(5) + " " + r.value(6).right(2);
    return out.join(" | ");
  }

  TTestProgram p;
  TUTM utm;
};

}  // namespace

TEST_F(Reg2Fifo, ReturnsTakeTheNewestLotsLeftInTheHall) {
  // Lot F1 came on day 3 and F2 on day 2. A demand of 7 takes all 5 of F1 first and then 2 of F2,
  // and the lines are written in the reverse order, the older lot on top.
  const QList<TTransfer> base = {{0, 3, 3, {{kA, "F1", "5"}}}, {0, 2, 3, {{kA, "F2", "4"}}}};
  // Only status 3 counts. A later return lowers what its lot can give: 5 - 3 leaves 2 of F1, so a
  // demand of 4 needs 2 more from F2. A demand of 12 exceeds the 9 in the hall, and the missing 3
  // get a line without a lot.
  const struct {
    const char* name;
    QList<TTransfer> history;
    QList<QStringList> lines;  // number, quantity, alccode
    const char* result;
  } cases[] = {
      {"the demand takes the older lot last", base, {{"1", "7", kA}}, "1 2 F2 45 | 2 5 F1 45"},
      {"a newer return cancels part of its lot", base + QList<TTransfer>{{1, 4, 3, {{kA, "F1", "3"}}}},
       {{"1", "4", kA}}, "1 2 F2 45 | 2 2 F1 45"},
      {"two returns of a lot add up", base + QList<TTransfer>{{1, 5, 3, {{kA, "F1", "2"}}}, {1, 4, 3, {{kA, "F1", "1"}}}},
       {{"1", "4", kA}}, "1 2 F2 45 | 2 2 F1 45"},
      {"transfers not accepted count for nothing",
       base + QList<TTransfer>{{0, 9, 1, {{kA, "F9", "10"}}}, {1, 8, 4, {{kA, "F1", "5"}}}}, {{"1", "7", kA}},
       "1 2 F2 45 | 2 5 F1 45"},
      {"lines of a product merge, a 0 line goes", base, {{"1", "3", kA}, {"2", "0", kB}, {"3", "4,0", kA}},
       "1 2 F2 45 | 2 5 F1 45"},
      {"an uncovered rest comes first without an id", base, {{"1", "12", kA}},
       "1 3  45 | 2 5 F1 45 | 3 4 F2 45"},
      {"a product never transferred keeps its line", base, {{"1", "2.5", kB}, {"2", "1", kA}},
       "1 2.5  90 | 2 1 F1 45"},
      {"a return of a lot no transfer read carries stays unused",
       base + QList<TTransfer>{{1, 6, 3, {{kA, "F7", "4"}}}}, {{"1", "7", kA}}, "1 2 F2 45 | 2 5 F1 45"},
      {"the walk ends once the demand is met", base + QList<TTransfer>{{0, 1, 3, {{kA, "F0", "x"}}}},
       {{"1", "5", kA}}, "1 5 F1 45"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Transfers of the previous case would add to the lots of this one.
    dm->ExecSQL("DELETE FROM utm_tts", true);
    Store(c.history);
    QList<QStringList> rows;
    // The lot column starts as "old" to show that the filling replaces whatever stood there.
    for (const QStringList& l : c.lines) rows.append({l[0], "Товар", "200", "0.5", l[1], "old", l[2]});
    ASSERT_TRUE(FillF2ByFifo("1", "", rows));
    EXPECT_EQ(Text(rows), c.result);
  }
}

TEST_F(Reg2Fifo, QuantitiesThatAreNoNumbers) {
  // A line: the message, the lines as they were.
  QList<QStringList> rows = {{"1", "", "", "", "2", "a", kA}, {"2", "", "", "", "два", "b", kA}};
  const QList<QStringList> before = rows;
  EXPECT_FALSE(FillF2ByFifo("1", "", rows));
  // The first line was readable, yet it is untouched too: a bad quantity leaves no partly filled
  // list.
  EXPECT_EQ(rows, before);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Некорректное значение количества в строке 2"});

  // A stored transfer read on the way: raised, the lines as they were.
  Store({{0, 3, 3, {{kA, "F1", "1"}}}, {0, 2, 3, {{kA, "F2", "x"}}}});
  // The demand of 3 is more than the 1 of day 3, so the walk has to go on to day 2 and meets the
  // unreadable quantity there.
  rows = {{"1", "", "", "", "3", "a", kA}};
  try {
    FillF2ByFifo("1", "", rows);
    ADD_FAILURE() << "an unreadable quantity was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "\"x\" некорректное числовое значение");
  }
  EXPECT_EQ(rows, (QList<QStringList>{{"1", "", "", "", "3", "a", kA}}));

  // The lookups out of range.
  Treg2fifo fifo("1", "");
  // No transfers are read here, so the demand itself is the single entry, at index 0 with quantity
  // 1. Unknown products and indexes outside the list give 0 or an empty string.
  fifo.AddDemand(kA, 1);
  EXPECT_EQ(fifo.LotCount(kB), 0);
  EXPECT_EQ(fifo.LotF2(kA, 1), "");
  EXPECT_EQ(fifo.LotQuantity(kA, -1), "");
  EXPECT_EQ(fifo.LotQuantity(kA, 0), "1");
}
