// Every multi-row write of the declarations is one unit: a failure halfway
// leaves every table as it was, also after someone else's later commit.
#include <gtest/gtest.h>

#include <functional>

#include "core/datamodule.h"
#include "decl/decl_7_8.h"
#include "decl/decl_grid.h"
#include "decl_world.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// Checks that a write of several rows which fails partway leaves the tables unchanged. The context
// saves a declaration with one section-1 row and one invoice; a case may prepare more data, then a
// temporary trigger makes a chosen statement abort, or the operation refuses by itself. The tables
// are dumped before the operation and again after a commit, and the two dumps must match.
struct TContext {
  // The declaration is given pointers to both grids, so they are declared before it and destroyed
  // after it.
  TDeclGrid grid1{2, 12};
  TDeclGrid grid2{1, 7};
  std::unique_ptr<TDecl_11> decl;

  // A saved form-11 declaration of the fourth quarter of 2020 with a section-1
  // row of A and an invoice of W with one line.
  void Saved() {
    decl = std::make_unique<TDecl_11>(QString(), kOrg);
    decl->Period = 20204;
    // Saved first, because section-1 rows and invoices belong to a declaration that already has
    // its id.
    ASSERT_TRUE(decl->Save());
    decl->Table1Grid = &grid1;
    decl->Table2Grid = &grid2;
    decl->LoadTable1ForCode("200");
    Block(2, kProizvA, "1");
    ASSERT_TRUE(decl->SaveTable1ForCode("200"));
    TKontr w;
    w.ID = kW;
    decl->AddInvoice(w, TInvoice{"W-1", At(2020, 11, 1), 0, false});
    decl->LoadTable2();
    Line(kProizvA, "1");
    // The result is the volume with five decimals, so 1 gives 100000; a refused invoice gives -1.
    ASSERT_EQ(decl->SaveCurrentInvoice(), 100000);
  }
  void Block(int r, const QString& proizv, const QString& opening) {
    // One block is there after loading, in rows 2 and 3; a block at row 4 needs two more rows
    // first.
    if (r >= grid1.RowCount()) decl->AddGridRows();
    grid1.SetCell(0, r, proizv);
    grid1.SetCell(2, r, opening);
  }
  void Line(const QString& proizv, const QString& volume) {
    // Writes just past the last row, so lines pile up unless the grid is cleared beforehand.
    const int row = grid2.RowCount();
    grid2.SetCell(0, row, "200");
    grid2.SetCell(2, row, volume);
    grid2.SetCell(5, row, proizv);
  }
};

}  // namespace

TEST(DeclAtomic, AFailureHalfwayLeavesEveryTableAsItWas) {
  struct Case {
    const char* name;
    const char* trigger;  // empty: the operation refuses by itself
    std::function<void(TContext&)> act;
    std::function<void(TContext&)> prepare = [](TContext&) {};
  };
  const QList<Case> cases = {
      {"section 1",
       "CREATE TEMP TRIGGER boom BEFORE INSERT ON decl_11_1 WHEN NEW.proizv=2 BEGIN SELECT RAISE(ABORT,'boom'); END",
       [](TContext& c) {
         // Producer 1 changes from 1 to 3 and would be written before the trigger stops producer
         // 2, so a half-done save would show in the dump.
         c.Block(2, kProizvA, "3");
         c.Block(4, kProizvB, "4");
         // Section 1 reports the failure by its result and LastError, whereas saving an invoice
         // lets the database exception through.
         EXPECT_FALSE(c.decl->SaveTable1ForCode("200"));
         EXPECT_NE(c.decl->LastError.indexOf("boom"), -1);
       }},
      {"an invoice",
       "CREATE TEMP TRIGGER boom BEFORE INSERT ON decl_11_2 WHEN NEW.proizv=2 BEGIN SELECT RAISE(ABORT,'boom'); END",
       [](TContext& c) {
         ClearGrid(c.grid2);
         c.Line(kProizvA, "2");
         c.Line(kProizvB, "3");
         EXPECT_THROW(c.decl->SaveCurrentInvoice(), EDatabaseError);
       }},
      {"an invoice with a bad third line", "",
       [](TContext& c) {
         ClearGrid(c.grid2);
         c.Line(kProizvA, "2");
         c.Line(kProizvB, "3");
         // The line without a producer comes after two good ones, so a refusal must not leave
         // those behind.
         c.Line(QString(), "4");
         EXPECT_EQ(c.decl->SaveCurrentInvoice(), -1);
       }},
      {"a making",
       "CREATE TEMP TRIGGER boom BEFORE INSERT ON decl_podr WHEN NEW.podr IS NOT NULL BEGIN "
       "SELECT RAISE(ABORT,'boom'); END",
       [](TContext&) { EXPECT_THROW(TDecl_11::CreateFromDocuments(20204, kOrg, 2), EDatabaseError); },
       [](TContext&) { SaveDoc(0, kPodr, At(2020, 10, 10), {{kVodkaB, 10}}, kP, kPLic, "P-7"); }},
      {"an adjustment",
       "CREATE TEMP TRIGGER boom BEFORE UPDATE ON decl_11_1 WHEN OLD.proizv=2 BEGIN SELECT RAISE(ABORT,'boom'); END",
       [](TContext& c) { EXPECT_THROW(AdjustDecl11ToRests(c.decl->Id), EDatabaseError); },
       [](TContext& c) {
         // The trigger fires only on the row of producer 2, so that row has to exist before the
         // adjustment.
         c.Block(4, kProizvB, "4");
         ASSERT_TRUE(c.decl->SaveTable1ForCode("200"));
       }},
      {"deleting a declaration",
       "CREATE TEMP TRIGGER boom BEFORE DELETE ON decl_lic BEGIN SELECT RAISE(ABORT,'boom'); END",
       [](TContext& c) { EXPECT_THROW(DeleteDecl(c.decl->Id), EDatabaseError); }},
      {"recalculating",
       "CREATE TEMP TRIGGER boom BEFORE UPDATE OF recalc ON decl WHEN NEW.recalc=0 BEGIN "
       "SELECT RAISE(ABORT,'boom'); END",
       [](TContext& c) { EXPECT_THROW(c.decl->Recalc(), EDatabaseError); }},
  };
  for (const Case& k : cases) {
    TTestProgram p;
    MakeWorld();
    TContext c;
    c.Saved();
    k.prepare(c);
    // Set up after the preparation, whose own writes would otherwise hit the trigger.
    if (*k.trigger) dm->ExecSQL(TSqlText(QString::fromUtf8(k.trigger)), true);
    const QString before = DumpTables();
    k.act(c);
    // This commit would make lasting whatever a failed operation left in an open transaction, so a
    // missing rollback shows in the dump.
    dm->Commit();
    EXPECT_EQ(DumpTables(), before) << k.name;
  }
}
