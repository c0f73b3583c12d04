#pragma once
// A test of the declaration model in the small trading world: a program,
// the world made, a fixed today and the two grids of an editor.
#include <gtest/gtest.h>

#include <memory>

#include "decl/decl.h"
#include "decl/decl_grid.h"
#include "decl_world.h"
#include "support/test_env.h"

namespace decltest {

class TDeclFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeWorld();
    TDecl::Today = [] { return QDate(2021, 2, 15); };
  }
  void TearDown() override { TDecl::Today = nullptr; }

  // A saved declaration of the form with the grids.
  template <typename T>
  std::unique_ptr<T> Saved(int period) {
    auto d = std::make_unique<T>(QString(), kOrg);
    d->Period = period;
    EXPECT_TRUE(d->Save());
    d->Table1Grid = &grid1;
    d->Table2Grid = &grid2;
    return d;
  }

  TTestProgram p;
  TDeclGrid grid1{2, 12};
  TDeclGrid grid2{1, 7};
};

}  // namespace decltest
