// The transport-client services that the core needs already.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "egais/marks.h"
#include "support/test_env.h"
#include "utm/utm_int.h"

// Checks two free functions: GetDocVersion, which takes a format number from a type name, URL or
// tag and gives 1 when it finds no marker, and RehashMarkIds, which recomputes stored mark ids in
// the test database.
TEST(UtmInt, DocVersion) {
  EXPECT_EQ(GetDocVersion("WayBill_v4"), 4);
  EXPECT_EQ(GetDocVersion("http://localhost:8080/opt/out/WayBill_v3/12"), 3);
  EXPECT_EQ(GetDocVersion("<ns:WayBill_v2>"), 2);
  EXPECT_EQ(GetDocVersion("WayBill"), 1);
  EXPECT_EQ(GetDocVersion(""), 1);
  EXPECT_EQ(GetDocVersion("WayBill_V4"), 1);  // the marker is case-sensitive
}

// A mark's id is what GetMarkId derives from its text, and other tables refer to the mark by that
// id, so a corrected id must reach them too or their rows would point at nothing.
TEST(UtmInt, RehashMovesChangedIdsThroughEveryMarkTable) {
  TTestProgram p;
  const QString markA(68, 'A'), markB(68, 'B');
  const QString idA = GetMarkId(markA), idB = GetMarkId(markB);
  // markA carries a stale id (say, from an older hash); markB is right already.
  dm->ExecSQLFmt("INSERT INTO new_marks (id, marka) VALUES (%d, \"%s\")", {777, markA}, false);
  dm->ExecSQLFmt("INSERT INTO new_marks (id, marka) VALUES (%s, \"%s\")", {idB, markB}, false);
  // Each table gets one stale and one correct reference, so a rehash that moves too much shows up
  // as well.
  for (const char* t : {"sold_marks", "unreg_marks", "marks_f2", "returned_marks"}) {
    dm->ExecSQLFmt("INSERT INTO %s (marka) VALUES (777)", {SqlArg::Trusted(t)}, false);
    dm->ExecSQLFmt("INSERT INTO %s (marka) VALUES (%s)", {SqlArg::Trusted(t), idB}, false);
  }
  dm->ExecSQL("INSERT INTO unreadable_marks (number, marka) VALUES (\"1\", 777)", false);
  dm->Commit();
  RehashMarkIds();
  dm->Commit();
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT marka FROM new_marks WHERE id=%s", {idA}, ""), markA);
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM new_marks WHERE id=777", ""), "0");
  for (const char* t : {"sold_marks", "unreg_marks", "marks_f2", "returned_marks", "unreadable_marks"}) {
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM %s WHERE marka=777", {SqlArg::Trusted(t)}, ""), "0") << t;
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM %s WHERE marka=%s", {SqlArg::Trusted(t), idA}, ""), "1")
        << t;
  }
  // The id of markB was right from the start, so its reference must survive unchanged.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM sold_marks WHERE marka=%s", {idB}, ""), "1");
}
